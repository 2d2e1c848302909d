// Fibers made of threads: every fiber is a system thread with its own stack that runs only after
// another fiber of its group switched to it; the switcher wakes the target's semaphore and parks
// on its own, so exactly one fiber of a group runs at a time and thread-specific values are
// private to each fiber. A parked fiber ends its thread when it is deleted.
#pragma once

#include <atomic>

#include "nuxo/XPosixThread.h"

namespace nuxo {

using FiberRoutine = void (*)(void*);

class XMacFiber {
public:
    XMacFiber(FiberRoutine inRoutine, void* inData) : fRoutine(inRoutine), fData(inData) {}
    XMacFiber(const XMacFiber&) = delete;
    XMacFiber& operator=(const XMacFiber&) = delete;

    FiberRoutine fRoutine;         // null for a fiber made from a running thread
    void* fData;                   // handed to the routine and returned by GetFiberData
    XPosixSemaphore fSemaphore;    // the fiber parks on it while another fiber of its group runs
    XThreadStack fStack;           // empty for a converted thread
    pthread_t fThread{};
    bool fHasThread = false;
    std::atomic<bool> fAbort{false};  // asks the parked fiber to end its thread
};

// Makes a fiber of the calling thread; null when its semaphore cannot be made.
XMacFiber* ConvertThreadToFiber(void* inData);
// A parked fiber that runs inRoutine(inData) on a stack of inStackSize bytes at the first switch
// to it. The commit size and the flags are not used. Null on failure (the error is pushed).
XMacFiber* CreateFiberEx(size_t inCommitSize, size_t inStackSize, uint32_t inFlags, FiberRoutine inRoutine,
                         void* inData);
// Runs inFiber and parks the caller until some fiber switches back to it.
void SwitchToFiber(XMacFiber* inFiber);
// Ends a parked fiber's thread and frees it; a converted thread's record is only freed. Nothing
// for null or for the caller's own fiber when it has a routine.
void DeleteFiber(XMacFiber* inFiber);
// The calling thread stops being a fiber; the record made by ConvertThreadToFiber stays with its
// owner, who still frees it with DeleteFiber.
void ConvertFiberToThread();
XMacFiber* GetCurrentFiber();
void* GetFiberData();

}  // namespace nuxo
