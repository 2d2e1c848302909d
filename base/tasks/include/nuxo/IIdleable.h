// Idle handlers: objects that a task calls in its idle rounds, and the message through which a
// handler keeps idling by re-posting itself every 16 ms.
#pragma once

#include "nuxo/VMessage.h"

namespace nuxo {

class VTask;

class IIdleable {
public:
    IIdleable();
    virtual ~IIdleable();
    IIdleable(const IIdleable&) = delete;
    IIdleable& operator=(const IIdleable&) = delete;

    virtual void DoIdle() {}

    // Idles on inTask (registers with it), or on the current task; null registers nowhere.
    void StartIdling(VTask* inTask);
    void StartIdling();
    void StopIdling();
    bool IsIdling() const { return fIdling; }
    VTask* GetIdlingTask() const { return fTask; }
    // Calls DoIdle when idling.
    void Idle();

private:
    VTask* fTask = nullptr;  // retained
    bool fIdling = false;
};

// Runs its handler's DoIdle, then posts a new one for the same handler to the current task with
// a delay of 16 ms. Nothing in the library posts the first one.
class XIdleMessage : public VMessage {
public:
    explicit XIdleMessage(IIdleable* inIdler) : fIdler(inIdler) {}
    void DoExecute() override;

private:
    IIdleable* fIdler;  // not retained
};

}  // namespace nuxo
