// Thread building blocks of the platform layer: a counting semaphore, stacks with a guard page,
// and the creation of a joinable thread on such a stack.
// Waits retry when a signal interrupts them, and timed waits run on the monotonic clock, so that
// neither signals nor a change of the wall clock end a wait early.
#pragma once

#include <pthread.h>
#include <semaphore.h>

#include "nuxo/Kernel.h"

namespace nuxo {

class XPosixSemaphore {
public:
    explicit XPosixSemaphore(unsigned inValue = 0);
    ~XPosixSemaphore();
    XPosixSemaphore(const XPosixSemaphore&) = delete;
    XPosixSemaphore& operator=(const XPosixSemaphore&) = delete;

    // False when the system refused to make the semaphore; every other call then does nothing.
    bool IsValid() const { return fValid; }
    int GetInitError() const { return fInitError; }

    void Signal();
    void Wait();
    // True when the semaphore was taken within the given milliseconds (0 or less only tries).
    bool WaitFor(int32_t inMilliseconds);
    bool TryWait();

private:
    sem_t fSem;
    bool fValid;
    int fInitError;
};

// A stack region: one inaccessible guard page at the lowest address, then the stack, so that an
// overflow faults instead of writing over whatever lies below.
class XThreadStack {
public:
    static size_t GetPageSize();
    // The usable stack bytes for a requested size: rounded up to whole pages, and never below the
    // least stack the thread library can start a thread on.
    static size_t RoundStackSize(size_t inRequested);

    XThreadStack() = default;
    ~XThreadStack() { Free(); }
    XThreadStack(const XThreadStack&) = delete;
    XThreadStack& operator=(const XThreadStack&) = delete;

    // 0, or the system error number when the region cannot be had.
    int Allocate(size_t inRequested);
    void Free();
    // Forgets the region without unmapping it, for a thread that still runs on it.
    void Release() {
        fRegion = nullptr;
        fRegionSize = 0;
    }

    void* GetRegion() const { return fRegion; }
    size_t GetRegionSize() const { return fRegionSize; }
    void* GetStackBottom() const;
    size_t GetStackSize() const;

    // Creates a joinable thread running inRoutine(inArg) on this stack; 0 or the error number.
    int CreateThread(void* (*inRoutine)(void*), void* inArg, pthread_t* outThread) const;

private:
    void* fRegion = nullptr;
    size_t fRegionSize = 0;
};

}  // namespace nuxo
