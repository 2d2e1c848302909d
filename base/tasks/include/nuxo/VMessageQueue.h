// A task's queue of messages, first in, first out. Its event is set while messages are queued or
// a wake-up without a message is pending; the task waits on the event outside the queue's lock.
#pragma once

#include <atomic>
#include <deque>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"

namespace nuxo {

class IMessageable;
class VCriticalSection;
class VMessage;
class VSyncEvent;

class VMessageQueue : public VObject, public IRefCountable {
public:
    VMessageQueue();
    // Releases the queued messages without aborting them.
    ~VMessageQueue() override;

    // Queues the message (retained) unless a queued message of the same coalescing signature
    // refuses it; true when queued.
    bool AddMessage(VMessage* inMessage);
    // The first message, retained for the caller; null when empty.
    VMessage* RetainMessage();
    // Waits up to inTimeoutMs for a message or a wake-up. Null after a wake-up (outTimedOut false)
    // or a time-out (outTimedOut true).
    VMessage* RetainMessageWithTimeout(int32_t inTimeoutMs, bool* outTimedOut = nullptr);
    // A wake-up without a message.
    void SetEvent();

    void CancelMessages();
    // Aborts and removes the messages addressed to inTarget (no context counts as null).
    void CancelMessages(const IMessageable* inTarget);
    bool RemoveMessage(VMessage* inMessage);
    int32_t CountMessages() const;
    int32_t CountMessagesFor(const IMessageable* inTarget) const;
    bool IsEmpty() const;
    int32_t GetStamp() const { return fStamp.load(); }

private:
    VMessage* _RetainMessage();
    void _ResetEventIfIdle();
    template <class Predicate>
    void _Cancel(Predicate inMatches);

    std::deque<VMessage*> fMessages;  // retained
    VCriticalSection* fLock;          // guards every field here
    VSyncEvent* fEvent;
    std::atomic<int32_t> fStamp{0};   // raised by every added message and every wake-up
    int32_t fWaiters = 0;
    bool fWakeUpPending = false;
};

}  // namespace nuxo
