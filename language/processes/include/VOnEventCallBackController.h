// The event method: a project method called for every mouse click and key press in any window of
// the program, before the window's own process sees the event; it may filter the event out. The
// controller runs it in a process of its own, the event-call process, which claims every
// dispatched event (the priority process), publishes each through six process variables
// ("Mousedown", "Mousex", "Mousey", "Mouseproc", "Keycode", "Modifiers"), calls the method and
// then passes the event on to its owner unless the method filtered it.
#pragma once

#include <atomic>
#include <cstdint>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

class ILanguageDatabase;
class ILanguageMethod;
class VZqEvent;
class VZqTaskConcrete;

// Set to 1 before each event; the filter command clears it. Still 1 after the method: the event
// goes on to its owner.
extern uint8_t gardeevent;

class VOnEventCallBackController : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // The type of the event-call process.
    static constexpr int32_t kProcessType = -8;
    // How long a new start waits for the death of a process that is ending.
    static constexpr int32_t kDeathWaitMs = 20000;

    VOnEventCallBackController() = default;
    ~VOnEventCallBackController() override;

    // Installs the method of that name (exchanged atomically: the running process reads it) and
    // makes sure an event-call process runs, renamed when one runs already; false when no process
    // could be made.
    bool Start(ILanguageDatabase* inDatabase, const nuxo::VString& inProcessName, const nuxo::VString& inMethodName);
    // Whether the event-call process exists and runs.
    bool IsActive() const;
    void KillTask();
    const nuxo::VString& GetMethodName() const { return fMethodName; }
    // The event-call process's number, -1 when none.
    int32_t GetProcessNumber() const { return fProcess.load(); }

    // The procedure of the event-call process; the parameter is the controller.
    static void _RunProc(VZqTaskConcrete* inProcess, nuxo::IRefCountable* inParam);

private:
    void _Run(VZqTaskConcrete* inProcess);
    // Calls the method for the event (a failure ends the process), then passes the event on
    // unless it was filtered.
    void _CallOnEventProc(VZqTaskConcrete* inProcess, VZqEvent* inEvent);

    nuxo::VString fMethodName;
    // The process by number: a number outlives the process record it would point to.
    std::atomic<int32_t> fProcess{-1};
    std::atomic<ILanguageMethod*> fMethod{nullptr};  // retained
};
