// Sync events, critical sections and condition variables.
// A critical section's wait event, once detached by the unlock that ends a contention, is set for
// good and never reset, so a waiter that reaches its wait late still finds it set: no wake-up can
// be lost between dropping the spin flag and waiting.
#include "nuxo/VSyncObject.h"

#include <sched.h>

#include <cassert>
#include <chrono>

#include "nuxo/VTaskMgr.h"

namespace nuxo {

namespace {

using Clock = std::chrono::steady_clock;

int32_t MillisecondsUntil(Clock::time_point inDeadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(inDeadline - Clock::now()).count();
    return left <= 0 ? 0 : left > INT32_MAX ? INT32_MAX : int32_t(left);
}

}  // namespace

VSyncEvent::VSyncEvent() = default;

VSyncEvent::~VSyncEvent() = default;

bool VSyncEvent::Lock() {
    if (VTaskMgr::_IsCurrentCooperative())
        return _WaitAsFiber(0, true);
    std::unique_lock<std::mutex> lock(fMutex);
    fCondition.wait(lock, [this] { return fIsSet.load(); });
    return true;
}

bool VSyncEvent::Lock(int32_t inTimeoutMs) {
    if (fIsSet.load())
        return true;
    if (inTimeoutMs <= 0)
        return false;
    if (VTaskMgr::_IsCurrentCooperative())
        return _WaitAsFiber(inTimeoutMs, false);
    // Waits again after a wake-up that came without an Unlock, until the deadline.
    std::unique_lock<std::mutex> lock(fMutex);
    return fCondition.wait_for(lock, std::chrono::milliseconds(inTimeoutMs), [this] { return fIsSet.load(); });
}

bool VSyncEvent::_WaitAsFiber(int32_t inTimeoutMs, bool inForever) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(inTimeoutMs);
    ++fFiberWaiters;
    bool result;
    for (;;) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        int32_t generation = fGeneration.load();
        if (fIsSet.load()) {
            result = true;
            break;
        }
        if (inForever) {
            VTaskMgr::CurrentFiberWaitFlag(&fGeneration, generation);
        } else {
            int32_t left = MillisecondsUntil(deadline);
            if (left <= 0) {
                result = fIsSet.load();
                break;
            }
            VTaskMgr::CurrentFiberWaitFlagWithTimeout(&fGeneration, generation, left);
        }
    }
    --fFiberWaiters;
    return result;
}

bool VSyncEvent::Unlock() {
    Retain();  // a woken waiter may drop the last other reference while this still runs
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fIsSet.store(true);
        fCondition.notify_all();
    }
    fGeneration.fetch_add(1);
    if (fFiberWaiters.load() > 0)
        VTaskMgr::WakeUpSystemEventPolling();
    Release();
    return true;
}

bool VSyncEvent::Reset() {
    std::lock_guard<std::mutex> lock(fMutex);
    fIsSet.store(false);
    return true;
}

uint32_t VCriticalSection::_TakeSpin() {
    for (;;) {
        uint32_t word = fLockWord.load(std::memory_order_relaxed);
        if ((word & kSpinFlag) == 0 &&
            fLockWord.compare_exchange_weak(word, word | kSpinFlag, std::memory_order_acquire))
            return word;
        if ((word & kSpinFlag) != 0)
            sched_yield();
    }
}

bool VCriticalSection::Lock() {
    const int32_t caller = VTaskMgr::_GetLockOwnerID();
    uint32_t count = _TakeSpin();
    for (;;) {
        if (fOwner == 0 || fOwner == caller) {
            fOwner = caller;
            _DropSpin(count + 1);
            return true;
        }
        if (fWaitEvent != nullptr) {
            VSyncEvent* event = fWaitEvent;
            event->Retain();
            _DropSpin(count);
            event->Lock();
            event->Release();
            count = _TakeSpin();
            continue;
        }
        _DropSpin(count);
        VSyncEvent* event = new VSyncEvent;
        count = _TakeSpin();
        if (fOwner == 0) {
            fOwner = caller;
            _DropSpin(count + 1);
            event->Release();
            return true;
        }
        if (fWaitEvent == nullptr) {
            fWaitEvent = event;  // the section keeps the reference; the next turn waits on it
            continue;
        }
        _DropSpin(count);
        event->Release();
        sched_yield();
        count = _TakeSpin();
    }
}

bool VCriticalSection::TryToLock() {
    const int32_t caller = VTaskMgr::_GetLockOwnerID();
    uint32_t count = _TakeSpin();
    if (fOwner == 0 || fOwner == caller) {
        fOwner = caller;
        _DropSpin(count + 1);
        return true;
    }
    _DropSpin(count);
    return false;
}

bool VCriticalSection::Unlock() {
    uint32_t count = _TakeSpin();
    if (count == 0) {
        _DropSpin(0);  // an unbalanced unlock must not wrap the count and lock the section for good
        return false;
    }
    if (--count > 0) {
        _DropSpin(count);
        return true;
    }
    VSyncEvent* event = fWaitEvent;
    fWaitEvent = nullptr;
    fOwner = 0;
    _DropSpin(0);
    if (event != nullptr) {
        event->Unlock();
        event->Release();
    }
    return true;
}

VCriticalSection::~VCriticalSection() {
    // Tasks that still wait would wake up on freed memory: destroying a section they wait for is a
    // programming error, not a hand-over.
    assert(fWaitEvent == nullptr && "VCriticalSection destroyed while tasks wait for it");
    if (fWaitEvent != nullptr) {
        fWaitEvent->Unlock();
        fWaitEvent->Release();
        fWaitEvent = nullptr;
    }
}

void VConditionVariable::_TakeSpin() {
    for (;;) {
        uint32_t expected = 0;
        if (fLockWord.compare_exchange_weak(expected, 0x80000000u, std::memory_order_acquire))
            return;
        sched_yield();
    }
}

VConditionVariable::~VConditionVariable() {
    if (fWaitEvent != nullptr)
        fWaitEvent->Release();
}

bool VConditionVariable::_Wait(VCriticalSection* inSection, bool inWithTimeout, int32_t inTimeoutMs) {
    _TakeSpin();
    if (fWaiters > 0) {
        if (fBoundSection != inSection) {
            _DropSpin();
            return false;
        }
    } else {
        if (fWaitEvent == nullptr)
            fWaitEvent = new VSyncEvent;
        fBoundSection = inSection;
    }
    ++fWaiters;
    VSyncEvent* event = fWaitEvent;
    _DropSpin();

    inSection->Unlock();
    bool result = inWithTimeout ? event->Lock(inTimeoutMs) : event->Lock();

    _TakeSpin();
    if (--fWaiters == 0) {
        if (fBroadcasts == 0)
            event->Reset();
        fBoundSection = nullptr;
    }
    _DropSpin();
    inSection->Lock();
    return result;
}

bool VConditionVariable::Broadcast() {
    _TakeSpin();
    if (fWaitEvent == nullptr) {
        _DropSpin();
        return true;
    }
    ++fBroadcasts;
    VSyncEvent* event = fWaitEvent;
    _DropSpin();
    event->Unlock();
    _TakeSpin();
    if (--fBroadcasts == 0 && fWaiters == 0)
        event->Reset();
    _DropSpin();
    return true;
}

}  // namespace nuxo
