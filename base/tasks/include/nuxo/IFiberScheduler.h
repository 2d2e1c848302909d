// The cooperative scheduler that the task manager calls for fiber tasks, and the one that stands
// in until the program installs its own: it switches no fiber, and a fiber that waits blocks its
// own thread until the flag changes (its writer calls WakeUpSystemEventPolling) or time is up.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"

namespace nuxo {

class VTask;

class IFiberScheduler : public IRefCountable {
public:
    // Lets the other cooperative tasks of the group run for a while.
    virtual void Yield() = 0;
    // Switches to the other cooperative tasks at once.
    virtual void YieldNow() = 0;
    // Returns once *inFlag differs from inValue (at once when it already does), running other
    // fibers meanwhile.
    virtual void WaitFlag(std::atomic<int32_t>* inFlag, int32_t inValue) = 0;
    // The same, returning also when inTimeoutMs milliseconds have passed.
    virtual void WaitFlagWithTimeout(std::atomic<int32_t>* inFlag, int32_t inValue, int32_t inTimeoutMs) = 0;
    virtual void SetSystemEventPolling(bool inPolling) = 0;
    virtual bool WithSystemEventPolling() const = 0;
    virtual void PollAndExecuteUpdateEvent() = 0;
    virtual void SetDirectUpdate(bool inDirect) = 0;
    // May be called from any thread: a scheduler blocked waiting for system events returns and
    // looks at its waiting fibers again.
    virtual void WakeUpSystemEventPolling() = 0;
    virtual void RequiresSystemEventPolling() = 0;
    // Offered every cooperative task that starts. A scheduler that takes the start over clears
    // *ioContinue and returns its own result; left true, the task starts its fiber itself.
    virtual bool RunFiber(VTask* inTask, bool* ioContinue) = 0;
    virtual void SetSystemCallCFRunloop(bool inSet) = 0;
    virtual bool ExecuteInProcess0() = 0;
    virtual void SetDirectUpdateAllowedEvenIfWaitingForFlag(bool inAllowed) = 0;
};

class VScheduler_void : public VObject, public IFiberScheduler {
public:
    void Yield() override {}
    void YieldNow() override {}
    void WaitFlag(std::atomic<int32_t>* inFlag, int32_t inValue) override;
    void WaitFlagWithTimeout(std::atomic<int32_t>* inFlag, int32_t inValue, int32_t inTimeoutMs) override;
    void SetSystemEventPolling(bool) override {}
    bool WithSystemEventPolling() const override { return true; }
    void PollAndExecuteUpdateEvent() override {}
    void SetDirectUpdate(bool) override {}
    // Wakes every waiting fiber, which looks at its flag again.
    void WakeUpSystemEventPolling() override;
    void RequiresSystemEventPolling() override {}
    bool RunFiber(VTask*, bool*) override { return false; }
    void SetSystemCallCFRunloop(bool) override {}
    bool ExecuteInProcess0() override { return false; }
    void SetDirectUpdateAllowedEvenIfWaitingForFlag(bool) override {}

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
};

}  // namespace nuxo
