#include "corelay/VSemaphore.h"

#include <chrono>
#include <ctime>

#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

namespace nuxo {

namespace {

int64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

void VSemaphore::Signal() {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        int32_t next = fSignals.load() + 1;
        fSignals.store(next == 0 ? 1 : next);
    }
    fCondition.notify_all();
}

bool VSemaphore::WaitSignaled(int32_t inTimeoutMs) {
    if (IsSignaled())
        return true;
    if (inTimeoutMs <= 0)
        return false;
    VTask* task = VTask::GetCurrent();
    if (task != nullptr && task->IsCooperative()) {
        // A blocking wait would stop the fiber that holds the semaphore: wait through the
        // scheduler until the counter moves or the time runs out.
        const int64_t deadline = NowMs() + inTimeoutMs;
        for (;;) {
            if (IsSignaled())
                return true;
            const int64_t left = deadline - NowMs();
            if (left <= 0)
                return false;
            VTaskMgr::CurrentFiberWaitFlagWithTimeout(&fSignals, 0, int32_t(left));
        }
    }
    std::unique_lock<std::mutex> lock(fMutex);
    return fCondition.wait_for(lock, std::chrono::milliseconds(inTimeoutMs), [this] { return IsSignaled(); });
}

void VSemaphore::Recycle(int32_t inOwner) {
    std::lock_guard<std::mutex> lock(fMutex);
    fSignals.store(0);
    fOwner.store(inOwner);
}

}  // namespace nuxo
