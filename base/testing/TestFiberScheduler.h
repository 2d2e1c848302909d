// A round-robin fiber scheduler for tests, standing in for the program's cooperative scheduler:
// the main task and every fiber task it starts form one group; Yield passes control to the next
// live member, and a fiber that waits for a flag keeps passing control until the flag changes.
#pragma once

#include <sched.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "nuxo/IFiberScheduler.h"
#include "nuxo/VTask.h"

namespace nuxo_test {

class RoundRobinScheduler : public nuxo::VObject, public nuxo::IFiberScheduler {
public:
    explicit RoundRobinScheduler(nuxo::VTask* inMain) { _Add(inMain); }
    ~RoundRobinScheduler() override {
        for (nuxo::VTask* task : fTasks)
            task->Release();
    }

    void Yield() override { _SwitchToNext(); }
    void YieldNow() override { _SwitchToNext(); }
    void WaitFlag(std::atomic<int32_t>* inFlag, int32_t inValue) override {
        while (inFlag->load() == inValue) {
            if (!_SwitchToNext())
                sched_yield();
        }
    }
    void WaitFlagWithTimeout(std::atomic<int32_t>* inFlag, int32_t inValue, int32_t inTimeoutMs) override {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(inTimeoutMs);
        while (inFlag->load() == inValue && std::chrono::steady_clock::now() < deadline) {
            if (!_SwitchToNext())
                sched_yield();
        }
    }
    void SetSystemEventPolling(bool inPolling) override { fPolling = inPolling; }
    bool WithSystemEventPolling() const override { return fPolling; }
    void PollAndExecuteUpdateEvent() override {}
    void SetDirectUpdate(bool) override {}
    void WakeUpSystemEventPolling() override { ++fWakeUps; }
    void RequiresSystemEventPolling() override {}
    bool RunFiber(nuxo::VTask* inTask, bool*) override {
        _Add(inTask);
        return false;  // the task starts its fiber itself
    }
    void SetSystemCallCFRunloop(bool) override {}
    bool ExecuteInProcess0() override { return false; }
    void SetDirectUpdateAllowedEvenIfWaitingForFlag(bool) override {}

    int32_t CountSwitches() const { return fSwitches; }
    int32_t CountWakeUps() const { return fWakeUps.load(); }
    bool IsPolling() const { return fPolling; }

private:
    void _Add(nuxo::VTask* inTask) {
        std::lock_guard<std::mutex> lock(fMutex);
        inTask->Retain();
        fTasks.push_back(inTask);
    }

    // Runs the next live member after the current one; false when there is none.
    bool _SwitchToNext() {
        nuxo::VTask* current = nuxo::VTask::GetCurrent();
        nuxo::VTask* next = nullptr;
        {
            std::lock_guard<std::mutex> lock(fMutex);
            size_t count = fTasks.size();
            size_t at = 0;
            while (at < count && fTasks[at] != current)
                ++at;
            if (at == count)
                return false;
            for (size_t step = 1; step < count && next == nullptr; ++step) {
                nuxo::VTask* candidate = fTasks[(at + step) % count];
                nuxo::TaskState state = candidate->GetState();
                if (state == nuxo::TS_RUNNING || state == nuxo::TS_DYING)
                    next = candidate;
            }
        }
        if (next == nullptr)
            return false;
        ++fSwitches;
        nuxo::VTaskMgr::YieldToFiber(next);
        return true;
    }

    std::mutex fMutex;  // the group's members; one member runs at a time, but tests read from elsewhere
    std::vector<nuxo::VTask*> fTasks;  // retained
    int32_t fSwitches = 0;
    std::atomic<int32_t> fWakeUps{0};
    bool fPolling = true;
};

}  // namespace nuxo_test
