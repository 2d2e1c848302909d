// Synchronisation between tasks, not threads: a manual-reset event, a recursive critical section
// owned by a task ID, and a broadcast-only condition variable. A cooperative task (a fiber) waits
// through the fiber scheduler, so the other fibers of its group keep running, the owner included;
// a thread waits on a system condition.
// The spin flag of a section or condition variable is held for a few field updates only, never
// while waiting.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "nuxo/IRefCountable.h"

namespace nuxo {

class VSyncObject {};

// A manual-reset event: Unlock sets it and wakes every waiter; it stays set until Reset.
class VSyncEvent : public VSyncObject, public IRefCountable {
public:
    VSyncEvent();
    ~VSyncEvent() override;

    // Waits until the event is set; true.
    bool Lock();
    // True when the event is or becomes set within inTimeoutMs milliseconds; 0 or less only tests.
    bool Lock(int32_t inTimeoutMs);
    bool Unlock();
    bool Reset();

private:
    bool _WaitAsFiber(int32_t inTimeoutMs, bool inForever);

    std::atomic<int32_t> fFiberWaiters{0};
    std::mutex fMutex;
    std::condition_variable fCondition;
    std::atomic<bool> fIsSet{false};
    std::atomic<int32_t> fGeneration{0};  // raised at every Unlock; fibers wait for it to change
};

// A recursive lock whose owner is a task ID, so that it excludes the fibers of one thread group
// from each other. Uncontended, Lock and Unlock cost one compare-and-swap and two stores; the wait
// event exists only while tasks contend, and all waiters race again when it is set.
class VCriticalSection {
public:
    VCriticalSection() = default;
    ~VCriticalSection();
    VCriticalSection(const VCriticalSection&) = delete;
    VCriticalSection& operator=(const VCriticalSection&) = delete;

    bool Lock();
    bool TryToLock();
    // Only the owner may call it, once per successful Lock or TryToLock.
    bool Unlock();

private:
    friend class VConditionVariable;
    uint32_t _TakeSpin();
    void _DropSpin(uint32_t inCount) { fLockWord.store(inCount, std::memory_order_release); }

    static constexpr uint32_t kSpinFlag = 0x80000000u;

    VSyncEvent* fWaitEvent = nullptr;  // owned; guarded by the spin flag
    int32_t fOwner = 0;                // 0 when free; guarded by the spin flag
    std::atomic<uint32_t> fLockWord{0};  // bit 31 the spin flag, bits 0-30 the recursion count
};

// Locks in its constructor and unlocks in its destructor.
template <class Lockable>
class StLocker {
public:
    explicit StLocker(Lockable* inLock) : fLock(inLock) {
        if (fLock != nullptr)
            fLock->Lock();
    }
    explicit StLocker(Lockable& inLock) : StLocker(&inLock) {}
    ~StLocker() {
        if (fLock != nullptr)
            fLock->Unlock();
    }
    StLocker(const StLocker&) = delete;
    StLocker& operator=(const StLocker&) = delete;

private:
    Lockable* fLock;
};

// Broadcast-only condition variable, bound while tasks wait to the one section they all hold.
class VConditionVariable {
public:
    VConditionVariable() = default;
    ~VConditionVariable();
    VConditionVariable(const VConditionVariable&) = delete;
    VConditionVariable& operator=(const VConditionVariable&) = delete;

    // The caller holds inSection once. Releases it, waits for a broadcast (at most inTimeoutMs
    // when inWithTimeout), takes it back and tells whether the broadcast came. False at once, the
    // section still held, when others wait on this variable with a different section.
    bool _Wait(VCriticalSection* inSection, bool inWithTimeout, int32_t inTimeoutMs);
    bool Wait(VCriticalSection* inSection) { return _Wait(inSection, false, 0); }
    bool Wait(VCriticalSection* inSection, int32_t inTimeoutMs) { return _Wait(inSection, true, inTimeoutMs); }
    // Wakes every task that waits now; true.
    bool Broadcast();

private:
    void _TakeSpin();
    void _DropSpin() { fLockWord.store(0, std::memory_order_release); }

    VSyncEvent* fWaitEvent = nullptr;      // made at the first wait, kept until destruction
    VCriticalSection* fBoundSection = nullptr;
    std::atomic<uint32_t> fLockWord{0};    // bit 31: spin flag guarding the fields
    uint16_t fWaiters = 0;
    uint16_t fBroadcasts = 0;
};

}  // namespace nuxo
