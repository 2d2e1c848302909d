// Semaphores, guarded stacks and thread creation over POSIX.
// sem_clockwait takes an absolute deadline on CLOCK_MONOTONIC; the deadline is computed once, so
// that retries after EINTR do not stretch the wait.
#include "nuxo/XPosixThread.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace nuxo {

XPosixSemaphore::XPosixSemaphore(unsigned inValue) {
    fValid = sem_init(&fSem, 0, inValue) == 0;
    fInitError = fValid ? 0 : errno;
}

XPosixSemaphore::~XPosixSemaphore() {
    if (fValid)
        sem_destroy(&fSem);
}

void XPosixSemaphore::Signal() {
    if (fValid)
        sem_post(&fSem);
}

void XPosixSemaphore::Wait() {
    if (!fValid)
        return;
    while (sem_wait(&fSem) != 0 && errno == EINTR) {
    }
}

bool XPosixSemaphore::TryWait() {
    if (!fValid)
        return false;
    int result;
    while ((result = sem_trywait(&fSem)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

bool XPosixSemaphore::WaitFor(int32_t inMilliseconds) {
    if (!fValid)
        return false;
    if (inMilliseconds <= 0)
        return TryWait();
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += inMilliseconds / 1000;
    deadline.tv_nsec += long(inMilliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    for (;;) {
        if (sem_clockwait(&fSem, CLOCK_MONOTONIC, &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

size_t XThreadStack::GetPageSize() {
    static const size_t sPageSize = size_t(sysconf(_SC_PAGESIZE));
    return sPageSize;
}

size_t XThreadStack::RoundStackSize(size_t inRequested) {
    const size_t page = GetPageSize();
    long least = sysconf(_SC_THREAD_STACK_MIN);
    size_t size = inRequested;
    if (least > 0 && size < size_t(least))
        size = size_t(least);
    if (size == 0)
        size = page;
    return (size + page - 1) / page * page;
}

int XThreadStack::Allocate(size_t inRequested) {
    Free();
    const size_t page = GetPageSize();
    size_t regionSize = page + RoundStackSize(inRequested);
    void* region = mmap(nullptr, regionSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED)
        return errno;
    if (mprotect(region, page, PROT_NONE) != 0) {
        int error = errno;
        munmap(region, regionSize);
        return error;
    }
    fRegion = region;
    fRegionSize = regionSize;
    return 0;
}

void XThreadStack::Free() {
    if (fRegion != nullptr)
        munmap(fRegion, fRegionSize);
    fRegion = nullptr;
    fRegionSize = 0;
}

void* XThreadStack::GetStackBottom() const {
    return fRegion == nullptr ? nullptr : static_cast<char*>(fRegion) + GetPageSize();
}

size_t XThreadStack::GetStackSize() const { return fRegion == nullptr ? 0 : fRegionSize - GetPageSize(); }

int XThreadStack::CreateThread(void* (*inRoutine)(void*), void* inArg, pthread_t* outThread) const {
    if (fRegion == nullptr)
        return EINVAL;
    pthread_attr_t attr;
    int error = pthread_attr_init(&attr);
    if (error != 0)
        return error;
    error = pthread_attr_setstack(&attr, GetStackBottom(), GetStackSize());
    if (error == 0)
        error = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    if (error == 0)
        error = pthread_create(outThread, &attr, inRoutine, inArg);
    pthread_attr_destroy(&attr);
    return error;
}

}  // namespace nuxo
