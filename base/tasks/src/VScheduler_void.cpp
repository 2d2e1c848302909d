// The scheduler that stands in until the program installs its own: a waiting fiber sleeps on a
// condition that every flag writer's WakeUpSystemEventPolling signals. The writer changes the flag
// before it takes the lock to signal, and the waiter tests the flag under that lock, so no wake-up
// is lost between the test and the wait.
#include "nuxo/IFiberScheduler.h"

#include <chrono>

namespace nuxo {

void VScheduler_void::WaitFlag(std::atomic<int32_t>* inFlag, int32_t inValue) {
    if (inFlag == nullptr)
        return;
    std::unique_lock<std::mutex> lock(fMutex);
    fChanged.wait(lock, [&] { return inFlag->load() != inValue; });
}

void VScheduler_void::WaitFlagWithTimeout(std::atomic<int32_t>* inFlag, int32_t inValue, int32_t inTimeoutMs) {
    if (inFlag == nullptr || inTimeoutMs <= 0)
        return;
    std::unique_lock<std::mutex> lock(fMutex);
    fChanged.wait_for(lock, std::chrono::milliseconds(inTimeoutMs), [&] { return inFlag->load() != inValue; });
}

void VScheduler_void::WakeUpSystemEventPolling() {
    std::lock_guard<std::mutex> lock(fMutex);
    fChanged.notify_all();
}

}  // namespace nuxo
