// The system framework's semaphore: a reference-counted object that records the process number of
// its holder and can be signalled, waking every task that waits on it. A cooperative fiber waits
// through the fiber scheduler on a signal counter, so that the other fibers of the main thread
// (one of which must signal) go on; a thread waits on a condition variable.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"

namespace nuxo {

class VSemaphore : public VObject, public IRefCountable {
public:
    explicit VSemaphore(int32_t inOwner) : fOwner(inOwner) {}

    int32_t GetOwner() const { return fOwner.load(); }
    bool IsSignaled() const { return fSignals.load() != 0; }
    // Marks it signalled and wakes every waiter.
    void Signal();
    // True when it is or becomes signalled within the time (milliseconds; 0 or less only tests).
    bool WaitSignaled(int32_t inTimeoutMs);
    // Ready for a new holder: not signalled, held by the owner.
    void Recycle(int32_t inOwner);

private:
    std::atomic<int32_t> fOwner;
    // 0 while not signalled; each signal makes it a new non-zero value, which fibers wait on.
    std::atomic<int32_t> fSignals{0};
    std::mutex fMutex;
    std::condition_variable fCondition;
};

}  // namespace nuxo
