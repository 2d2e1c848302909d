// Message queues. The event is set while messages are queued or a wake-up is pending; it is reset
// only when the queue is empty and no wake-up is pending, so that a wake-up is never lost. Messages
// taken out of the queue are aborted and released after the lock is dropped.
#include "nuxo/VMessageQueue.h"

#include <algorithm>
#include <new>
#include <vector>

#include "nuxo/VMessage.h"
#include "nuxo/VSyncObject.h"

namespace nuxo {

VMessageQueue::VMessageQueue() : fLock(new VCriticalSection), fEvent(new VSyncEvent) {}

VMessageQueue::~VMessageQueue() {
    for (VMessage* message : fMessages)
        message->Release();
    delete fLock;
    fEvent->Release();
}

bool VMessageQueue::AddMessage(VMessage* inMessage) {
    if (inMessage == nullptr)
        return false;
    const uint32_t signature = inMessage->GetCoalescingSignature();
    StLocker<VCriticalSection> lock(fLock);
    if (signature != 0) {
        auto same = std::find_if(fMessages.begin(), fMessages.end(), [signature](VMessage* queued) {
            return queued->GetCoalescingSignature() == signature;
        });
        if (same != fMessages.end() && !(*same)->DoCoalesce(*inMessage))
            return false;
    }
    try {
        fMessages.push_back(inMessage);
    } catch (const std::bad_alloc&) {
        return false;
    }
    inMessage->Retain();
    if (fMessages.size() == 1)
        fEvent->Unlock();
    ++fStamp;
    return true;
}

void VMessageQueue::_ResetEventIfIdle() {
    if (fMessages.empty() && !fWakeUpPending)
        fEvent->Reset();
}

VMessage* VMessageQueue::_RetainMessage() {
    if (fMessages.empty())
        return nullptr;
    VMessage* message = fMessages.front();  // the queue's reference passes to the caller
    fMessages.pop_front();
    _ResetEventIfIdle();
    return message;
}

VMessage* VMessageQueue::RetainMessage() {
    StLocker<VCriticalSection> lock(fLock);
    return _RetainMessage();
}

VMessage* VMessageQueue::RetainMessageWithTimeout(int32_t inTimeoutMs, bool* outTimedOut) {
    {
        StLocker<VCriticalSection> lock(fLock);
        ++fWaiters;
    }
    bool set = fEvent->Lock(inTimeoutMs);
    if (outTimedOut != nullptr)
        *outTimedOut = !set;
    StLocker<VCriticalSection> lock(fLock);
    --fWaiters;
    if (fWakeUpPending) {
        fWakeUpPending = false;
        if (outTimedOut != nullptr)
            *outTimedOut = false;
        _ResetEventIfIdle();
        return nullptr;
    }
    return set ? _RetainMessage() : nullptr;
}

void VMessageQueue::SetEvent() {
    StLocker<VCriticalSection> lock(fLock);
    ++fStamp;
    fWakeUpPending = true;
    fEvent->Unlock();
}

template <class Predicate>
void VMessageQueue::_Cancel(Predicate inMatches) {
    std::vector<VMessage*> cancelled;
    {
        StLocker<VCriticalSection> lock(fLock);
        auto kept = std::stable_partition(fMessages.begin(), fMessages.end(),
                                          [&](VMessage* message) { return !inMatches(message); });
        cancelled.assign(kept, fMessages.end());
        fMessages.erase(kept, fMessages.end());
        _ResetEventIfIdle();
    }
    for (VMessage* message : cancelled) {
        message->Abort();
        message->Release();
    }
}

void VMessageQueue::CancelMessages() {
    _Cancel([](VMessage*) { return true; });
}

void VMessageQueue::CancelMessages(const IMessageable* inTarget) {
    _Cancel([inTarget](VMessage* message) { return message->IsFor(inTarget); });
}

bool VMessageQueue::RemoveMessage(VMessage* inMessage) {
    VMessage* removed = nullptr;
    {
        StLocker<VCriticalSection> lock(fLock);
        auto found = std::find(fMessages.begin(), fMessages.end(), inMessage);
        if (found == fMessages.end())
            return false;
        removed = *found;
        fMessages.erase(found);
        _ResetEventIfIdle();
    }
    removed->Release();
    return true;
}

int32_t VMessageQueue::CountMessages() const {
    StLocker<VCriticalSection> lock(fLock);
    return int32_t(fMessages.size());
}

int32_t VMessageQueue::CountMessagesFor(const IMessageable* inTarget) const {
    StLocker<VCriticalSection> lock(fLock);
    return int32_t(std::count_if(fMessages.begin(), fMessages.end(),
                                 [inTarget](VMessage* message) { return message->IsFor(inTarget); }));
}

bool VMessageQueue::IsEmpty() const {
    StLocker<VCriticalSection> lock(fLock);
    return fMessages.empty();
}

}  // namespace nuxo
