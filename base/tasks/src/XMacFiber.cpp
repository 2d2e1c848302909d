// The fiber functions. A fiber thread is created parked on its semaphore; SwitchToFiber posts the
// target's semaphore before waiting on its own, so the hand-over can never be lost even when the
// target has not reached its wait yet. A deleted fiber leaves through pthread_exit from its wait.
#include "nuxo/XMacFiber.h"

#include <cassert>

#include "XThreadErrors.h"

namespace nuxo {

namespace {

thread_local XMacFiber* tCurrentFiber = nullptr;

void* FiberThreadStart(void* inArg) {
    XMacFiber* fiber = static_cast<XMacFiber*>(inArg);
    tCurrentFiber = fiber;
    fiber->fSemaphore.Wait();
    if (fiber->fAbort.load())
        return nullptr;
    fiber->fRoutine(fiber->fData);
    // No other fiber of the group is resumed here: task fibers leave through their Exit instead.
    tCurrentFiber = nullptr;
    return nullptr;
}

}  // namespace

XMacFiber* ConvertThreadToFiber(void* inData) {
    XMacFiber* fiber = new XMacFiber(nullptr, inData);
    if (!fiber->fSemaphore.IsValid()) {
        ThrowPosixError(fiber->fSemaphore.GetInitError());
        delete fiber;
        return nullptr;
    }
    fiber->fThread = pthread_self();
    tCurrentFiber = fiber;
    return fiber;
}

XMacFiber* CreateFiberEx(size_t, size_t inStackSize, uint32_t, FiberRoutine inRoutine, void* inData) {
    XMacFiber* fiber = new XMacFiber(inRoutine, inData);
    int error = fiber->fSemaphore.IsValid() ? 0 : fiber->fSemaphore.GetInitError();
    if (error == 0)
        error = fiber->fStack.Allocate(inStackSize);
    if (error == 0)
        error = fiber->fStack.CreateThread(FiberThreadStart, fiber, &fiber->fThread);
    if (error != 0) {
        ThrowPosixError(error);
        delete fiber;
        return nullptr;
    }
    fiber->fHasThread = true;
    return fiber;
}

void SwitchToFiber(XMacFiber* inFiber) {
    XMacFiber* current = tCurrentFiber;
    if (inFiber == nullptr || inFiber == current)
        return;
    assert(current != nullptr && "SwitchToFiber from a thread that is not a fiber");
    if (current == nullptr)
        return;
    inFiber->fSemaphore.Signal();
    current->fSemaphore.Wait();
    if (current->fAbort.load()) {
        tCurrentFiber = nullptr;
        pthread_exit(nullptr);
    }
}

void DeleteFiber(XMacFiber* inFiber) {
    if (inFiber == nullptr)
        return;
    if (inFiber->fRoutine != nullptr) {
        if (inFiber == tCurrentFiber)
            return;
        if (inFiber->fHasThread) {
            inFiber->fAbort.store(true);
            inFiber->fSemaphore.Signal();
            pthread_join(inFiber->fThread, nullptr);
        }
    } else if (inFiber == tCurrentFiber) {
        tCurrentFiber = nullptr;
    }
    delete inFiber;
}

void ConvertFiberToThread() { tCurrentFiber = nullptr; }

XMacFiber* GetCurrentFiber() { return tCurrentFiber; }

void* GetFiberData() { return tCurrentFiber == nullptr ? nullptr : tCurrentFiber->fData; }

}  // namespace nuxo
