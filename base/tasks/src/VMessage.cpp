// Messaging contexts, messageable objects, and the sending and posting of messages.
// The message's context pointer is taken with an atomic exchange by whoever executes, aborts or
// gives up the message; answered and aborted are written before the waiter's event is set or its
// queue woken, so a woken sender reads them settled.
#include "nuxo/VMessage.h"

#include <algorithm>

#include "nuxo/VMessageQueue.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VSystem.h"
#include "nuxo/VTask.h"

namespace nuxo {

namespace {

constexpr int32_t kWaitSliceMs = 1000;
constexpr int32_t kExecutingPollMs = 10;

// A context is usable while active, bound to a target and a task that is alive; the task is
// returned retained.
VTask* RetainTaskOfUsableContext(VMessagingContext* inContext) {
    if (inContext == nullptr || !inContext->IsActive() || inContext->GetTarget() == nullptr)
        return nullptr;
    int32_t taskID = inContext->GetMessagingTask();
    return taskID == 0 ? nullptr : VTaskMgr::RetainTaskByID(taskID);
}

}  // namespace

// ---- VMessagingContext and IMessageable

VMessagingContext::VMessagingContext(IMessageable* inTarget)
    : fTarget(inTarget), fTaskID(VTaskMgr::GetCurrentTaskID()) {}

IMessageable::IMessageable() : fMessagingContext(new VMessagingContext(this)) {}

IMessageable::~IMessageable() {
    fMessagingContext->fTarget.store(nullptr);
    fMessagingContext->Release();
}

int32_t IMessageable::GetMessagingTask() const { return fMessagingContext->GetMessagingTask(); }

void IMessageable::SetMessagingTask(int32_t inTaskID) { fMessagingContext->fTaskID.store(inTaskID); }

void IMessageable::StartMessaging() { fMessagingContext->fActive.store(true); }

void IMessageable::StopMessaging() { fMessagingContext->fActive.store(false); }

VMessagingContext* IMessageable::RetainMessagingContext() const {
    fMessagingContext->Retain();
    return fMessagingContext;
}

// ---- VMessage

VMessage::VMessage() = default;

VMessage::~VMessage() {
    _ReleaseTakenContext();
    if (VSyncEvent* event = fSyncEvent.exchange(nullptr))
        event->Release();
    if (VMessageQueue* queue = fReplyQueue.exchange(nullptr))
        queue->Release();
}

void VMessage::_ReleaseTakenContext() {
    if (VMessagingContext* context = _TakeContext())
        context->Release();
}

IMessageable* VMessage::GetTarget() const {
    VMessagingContext* context = fExecutingContext != nullptr ? fExecutingContext : fContext.load();
    return context == nullptr ? nullptr : context->GetTarget();
}

bool VMessage::IsFor(const IMessageable* inTarget) const {
    VMessagingContext* context = fContext.load();
    return (context == nullptr ? nullptr : context->GetTarget()) == inTarget;
}

void VMessage::DoExecute() {
    if (IMessageable* target = GetTarget())
        target->DoMessage(*this);
}

VTask* VMessage::_InstallContextAndRetainTask(VMessagingContext* inContext) {
    fAnswered.store(false);
    fAborted.store(false);
    if (inContext == nullptr)
        return nullptr;
    VTask* task = RetainTaskOfUsableContext(inContext);
    VMessagingContext* expected = nullptr;
    if (task == nullptr || !fContext.compare_exchange_strong(expected, inContext)) {
        if (task != nullptr)
            task->Release();
        inContext->Release();
        return nullptr;
    }
    return task;
}

bool VMessage::ActivateContext(IMessageable* inTarget) {
    VMessagingContext* context = inTarget == nullptr ? nullptr : inTarget->RetainMessagingContext();
    if (VMessagingContext* old = fContext.exchange(context))
        old->Release();
    return context != nullptr;
}

bool VMessage::SendTo(IMessageable* inTarget) {
    if (inTarget == nullptr || IsPending())
        return false;
    return _Send(inTarget->RetainMessagingContext(), 0, true);
}

bool VMessage::SendTo(IMessageable* inTarget, int32_t inTimeoutMs) {
    if (inTarget == nullptr || IsPending())
        return false;
    return _Send(inTarget->RetainMessagingContext(), inTimeoutMs, false);
}

bool VMessage::PostTo(IMessageable* inTarget, bool inExecuteIfSameTask, int32_t inDelayMs) {
    if (inTarget == nullptr)
        return false;
    if (IsPending())
        return true;
    VMessagingContext* context = inTarget->RetainMessagingContext();
    return inDelayMs != 0 ? _PostDelayed(context, inDelayMs) : _Post(context, inExecuteIfSameTask);
}

bool VMessage::SendOrPostTo(VMessagingContext* inContext, int32_t inDelayMs, bool inExecuteIfSameTask, bool inSend,
                            int32_t inSendTimeoutMs) {
    if (inContext == nullptr || IsPending())
        return false;
    inContext->Retain();  // the caller keeps its own reference
    if (inDelayMs != 0)
        return _PostDelayed(inContext, inDelayMs);
    if (inSend)
        return _Send(inContext, inSendTimeoutMs, false);
    return _Post(inContext, inExecuteIfSameTask);
}

bool VMessage::_PostDelayed(VMessagingContext* inContext, int32_t inDelayMs) {
    fAnswered.store(false);
    fAborted.store(false);
    VMessagingContext* expected = nullptr;
    if (!fContext.compare_exchange_strong(expected, inContext)) {
        inContext->Release();  // pending meanwhile
        return true;
    }
    return VTaskMgr::RegisterDelayedMessage(this, inDelayMs);
}

bool VMessage::_Send(VMessagingContext* inContext, int32_t inTimeoutMs, bool inForever) {
    VTask* task = _InstallContextAndRetainTask(inContext);
    if (task == nullptr)
        return false;
    bool result;
    if (task == VTask::GetCurrent()) {
        DoExecute();
        fAnswered.store(true);
        result = true;
    } else {
        VSyncEvent* event = new VSyncEvent;  // the sender's reference
        event->Retain();                     // the message's, dropped by whoever answers
        fSyncEvent.store(event);
        if (!task->AddMessage(this)) {
            result = false;
        } else {
            VTask* caller = VTask::GetCurrent();
            TaskUserState previous = eTaskUserStateNone;
            if (caller != nullptr)
                caller->_SetUserStateIfNone(eTaskUserStateWaitingForAnswer, previous);
            bool set = inForever ? event->Lock() : event->Lock(inTimeoutMs);
            if (!set) {
                if (VMessagingContext* context = _TakeContext()) {
                    // Not started: give it up; its task will find no context and skip it.
                    fAborted.store(true);
                    context->Release();
                } else {
                    event->Lock();  // being executed now: a started message is waited for to its end
                }
            }
            if (caller != nullptr)
                caller->SetUserState(previous);
            result = !fAborted.load() && fAnswered.load();
        }
        if (VSyncEvent* own = fSyncEvent.exchange(nullptr))
            own->Release();
        event->Release();
    }
    task->Release();
    _ReleaseTakenContext();
    return result;
}

bool VMessage::_Post(VMessagingContext* inContext, bool inExecuteIfSameTask) {
    VTask* task = _InstallContextAndRetainTask(inContext);
    if (task == nullptr)
        return false;
    bool result = true;
    if (inExecuteIfSameTask && task == VTask::GetCurrent()) {
        DoExecute();
        fAnswered.store(true);
        _ReleaseTakenContext();
    } else if (!task->AddMessage(this)) {
        _ReleaseTakenContext();
        result = false;
    }
    task->Release();
    return result;
}

bool VMessage::PostToAndWaitExecutingMessages(IMessageable* inTarget, int32_t inTimeoutMs) {
    if (inTarget == nullptr || IsPending())
        return false;
    VTask* caller = VTask::GetCurrent();
    if (caller == nullptr) {
        // A thread without a task has no messages of its own to execute: it simply sends.
        return inTimeoutMs < 0 ? SendTo(inTarget) : SendTo(inTarget, inTimeoutMs);
    }
    VMessageQueue* queue = caller->RetainMessageQueue();
    queue->Retain();
    fReplyQueue.store(queue);
    const uint32_t start = VSystem::GetCurrentTime();
    if (_Post(inTarget->RetainMessagingContext(), true)) {
        while (!Answered() && !Aborted()) {
            int32_t slice = kWaitSliceMs;
            if (inTimeoutMs >= 0) {
                int64_t left = int64_t(inTimeoutMs) - int64_t(VSystem::GetCurrentTime() - start);
                if (left <= 0)
                    break;
                slice = int32_t(std::min<int64_t>(left, kWaitSliceMs));
            }
            if (caller->GetState() >= TS_DYING)
                break;
            TaskUserState previous;
            caller->_SetUserStateIfNone(eTaskUserStateWaitingForAnswer, previous);
            VTask::ExecuteMessagesWithTimeout(slice, true);
            caller->SetUserState(previous);
        }
        if (!Answered()) {
            if (VMessagingContext* context = _TakeContext()) {
                fAborted.store(true);
                context->Release();
            } else {
                while (!Answered() && !Aborted())
                    VTask::Sleep(kExecutingPollMs);
            }
        }
    }
    if (VSyncEvent* event = fSyncEvent.exchange(nullptr))
        event->Release();
    if (VMessageQueue* reply = fReplyQueue.exchange(nullptr))
        reply->Release();
    queue->Release();
    return Answered();
}

void VMessage::_Signal() {
    if (VSyncEvent* event = fSyncEvent.exchange(nullptr)) {
        event->Unlock();
        event->Release();
    }
    if (VMessageQueue* queue = fReplyQueue.exchange(nullptr)) {
        queue->SetEvent();
        queue->Release();
    }
}

void VMessage::Execute() {
    VMessagingContext* context = _TakeContext();
    if (context == nullptr)
        return;
    fExecutingContext = context;
    DoExecute();
    fExecutingContext = nullptr;
    fAnswered.store(true);
    _Signal();
    context->Release();
}

void VMessage::Abort() {
    VMessagingContext* context = _TakeContext();
    if (context == nullptr)
        return;
    fAborted.store(true);
    _Signal();
    context->Release();
}

void VMessage::RePost() {
    VMessagingContext* context = _TakeContext();
    if (context == nullptr)
        return;
    VRefPtr<VTask> task;
    if (context->IsActive() && context->GetTarget() != nullptr)
        task = VTaskMgr::GetTaskByID(context->GetMessagingTask());
    VMessagingContext* expected = nullptr;
    if (!task || !fContext.compare_exchange_strong(expected, context)) {
        context->Release();
        return;
    }
    if (!task->AddMessage(this))
        _ReleaseTakenContext();  // refused: the message is no longer pending
}

// ---- VFunctionMessage

void VFunctionMessage::PostToAndWait(VTask* inTask, std::function<void()>&& inFunction) {
    VFunctionMessage* message = new VFunctionMessage(std::move(inFunction));
    message->PostToAndWaitExecutingMessages(inTask);
    message->Release();
}

void VFunctionMessage::PostToMainTaskAndWait(std::function<void()>&& inFunction, bool inRunHere) {
    VTask* main = VTask::GetMain();
    if (!inRunHere && main != nullptr && !VTask::IsCurrentMain())
        PostToAndWait(main, std::move(inFunction));
    else
        inFunction();
}

void VFunctionMessage::PostToMainTask(std::function<void()>&& inFunction, bool inRunHere) {
    if (inRunHere) {
        inFunction();
        return;
    }
    VTask* main = VTask::GetMain();
    if (main == nullptr)
        return;
    VFunctionMessage* message = new VFunctionMessage(std::move(inFunction));
    message->PostTo(main, false, 0);
    message->Release();
}

}  // namespace nuxo
