// The task's message loop: executing queued messages, idle rounds (DoIdle, idle handlers, due
// delayed messages), waits for messages with a time-out, and the queue's lazy creation.
// Messages are executed only by the task that owns the queue, one at a time, in queue order.
#include <cstdlib>

#include "nuxo/VErrorContext.h"
#include "nuxo/VMessageQueue.h"
#include "nuxo/VSystem.h"
#include "nuxo/VTask.h"

namespace nuxo {

namespace {

constexpr uint32_t kRespondingMs = 1000;
constexpr int32_t kWaitSliceMs = 1000;

}  // namespace

bool VTask::_AllocateMessageQueueIfNeeded() {
    if (fMessageQueue.load() != nullptr)
        return true;
    VMessageQueue* queue = new VMessageQueue;
    VMessageQueue* expected = nullptr;
    if (!fMessageQueue.compare_exchange_strong(expected, queue))
        queue->Release();  // another thread made it first
    return true;
}

VMessageQueue* VTask::RetainMessageQueue() {
    _AllocateMessageQueueIfNeeded();
    VMessageQueue* queue = fMessageQueue.load();
    queue->Retain();
    return queue;
}

bool VTask::AddMessage(VMessage* inMessage) {
    _AllocateMessageQueueIfNeeded();
    return fMessageQueue.load()->AddMessage(inMessage);
}

void VTask::CancelMessages(IMessageable* inTarget) {
    if (VMessageQueue* queue = fMessageQueue.load())
        queue->CancelMessages(inTarget);
}

int32_t VTask::CountMessagesFor(IMessageable* inTarget) const {
    VMessageQueue* queue = fMessageQueue.load();
    return queue == nullptr ? 0 : queue->CountMessagesFor(inTarget);
}

bool VTask::IsAnyMessagePending() const {
    VMessageQueue* queue = fMessageQueue.load();
    return queue != nullptr && !queue->IsEmpty();
}

int32_t VTask::GetMessageQueueStamp() const {
    VMessageQueue* queue = fMessageQueue.load();
    return queue == nullptr ? 0 : queue->GetStamp();
}

void VTask::SetMessageQueueEvent() {
    _AllocateMessageQueueIfNeeded();
    ++fQueueEventStamp;
    fMessageQueue.load()->SetEvent();
}

bool VTask::IsResponding() const { return VSystem::GetCurrentTime() - fLastMessageTime.load() < kRespondingMs; }

bool VTask::_ExecuteMessages(VMessage* inMessage, bool inWithIdle) {
    bool executed = inMessage != nullptr;
    if (executed) {
        VMessageQueue* queue = fMessageQueue.load();
        for (VMessage* message = inMessage; message != nullptr;) {
            {
                // Errors of one message do not leak into the next nor into the loop's caller.
                StErrorContextInstaller errors(false, false);
                message->Execute();
            }
            message->Release();
            message = queue == nullptr ? nullptr : queue->RetainMessage();
        }
    } else {
        bool handledSystemMessages = VTaskMgr::GetCheckSystemMessages() && fPlatformTask != nullptr &&
                                     fPlatformTask->CheckSystemMessages();
        if (!handledSystemMessages && inWithIdle)
            _CheckIdleEvents();
    }
    fLastMessageTime.store(VSystem::GetCurrentTime());
    return executed;
}

bool VTask::_CheckIdleEvents() {
    const uint32_t now = VSystem::GetCurrentTicks();
    if (fInIdle || uint32_t(std::abs(int32_t(now - fLastIdleTime))) <= fIdlePeriod)
        return false;
    fInIdle = true;
    fLastIdleTime = now;
    DoIdle();
    CallIdlers();
    VTaskMgr::_CheckDelayedMessages();
    fInIdle = false;
    return true;
}

VMessage* VTask::_RetainMessageWithTimeout(int32_t inTimeoutMs, bool* outTimedOut) {
    IFiberScheduler* scheduler = VTaskMgr::RetainFiberScheduler();
    if (scheduler != nullptr)
        scheduler->SetDirectUpdateAllowedEvenIfWaitingForFlag(true);
    TaskUserState previous;
    _SetUserStateIfNone(eTaskUserStateWaitingForMessage, previous);
    _AllocateMessageQueueIfNeeded();
    VMessage* message = fMessageQueue.load()->RetainMessageWithTimeout(inTimeoutMs, outTimedOut);
    fUserState.store(previous);
    if (scheduler != nullptr) {
        scheduler->SetDirectUpdateAllowedEvenIfWaitingForFlag(false);
        scheduler->Release();
    }
    return message;
}

bool VTask::ExecuteMessages(bool inWithIdle) {
    VTask* task = GetCurrent();
    if (task == nullptr)
        return false;
    VMessageQueue* queue = task->fMessageQueue.load();
    VMessage* message = queue == nullptr ? nullptr : queue->RetainMessage();
    return task->_ExecuteMessages(message, inWithIdle);
}

bool VTask::ExecuteMessagesWithTimeout(int32_t inTimeoutMs, bool inWithIdle) {
    VTask* task = GetCurrent();
    if (task == nullptr)
        return false;
    VMessage* message = task->_RetainMessageWithTimeout(inTimeoutMs, nullptr);
    return task->_ExecuteMessages(message, inWithIdle);
}

VMessage* VTask::RetainMessageWithTimeout(int32_t inTimeoutMs) {
    VTask* task = GetCurrent();
    return task == nullptr ? nullptr : task->_RetainMessageWithTimeout(inTimeoutMs, nullptr);
}

bool VTask::WaitAndExecuteMessages(int32_t inTimeoutMs, bool* outTimedOut) {
    bool result = false;
    VTask* task = GetCurrent();
    if (inTimeoutMs < 1) {
        result = false;
        if (outTimedOut != nullptr)
            *outTimedOut = true;
        return result;
    }
    if (task == nullptr) {
        if (outTimedOut != nullptr)
            *outTimedOut = false;
        return false;
    }
    const int32_t stamp = task->fQueueEventStamp.load();
    const uint32_t start = VSystem::GetCurrentTime();
    for (;;) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (task->GetState() > TS_RUNNING || task->fQueueEventStamp.load() != stamp)
            break;
        int64_t left = int64_t(inTimeoutMs) - int64_t(VSystem::GetCurrentTime() - start);
        int32_t slice = int32_t(left < kWaitSliceMs ? (left < 0 ? 0 : left) : kWaitSliceMs);
        bool timedOut = false;
        VMessage* message = task->_RetainMessageWithTimeout(slice, &timedOut);
        if (message == nullptr && !timedOut)
            break;  // woken without a message
        task->_ExecuteMessages(message, true);
        if (int64_t(VSystem::GetCurrentTime() - start) >= inTimeoutMs) {
            result = true;
            break;
        }
    }
    if (outTimedOut != nullptr)
        *outTimedOut = result;
    return result;
}

void VTask::WaitAndExecuteMessages() {
    VTask* task = GetCurrent();
    if (task == nullptr)
        return;
    const int32_t stamp = task->fQueueEventStamp.load();
    for (;;) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (task->GetState() > TS_RUNNING || task->fQueueEventStamp.load() != stamp)
            break;
        bool timedOut = false;
        VMessage* message = task->_RetainMessageWithTimeout(kWaitSliceMs, &timedOut);
        if (message == nullptr && !timedOut)
            break;
        task->_ExecuteMessages(message, true);
    }
}

}  // namespace nuxo
