// Messages between tasks. A message is addressed to an IMessageable and always executed by the
// task that owns it: a send blocks until then (or runs at once on the sender's own task), a post
// only queues it, a delayed post waits in the task manager until due.
// The message's context is the single token of pendingness: whoever takes it atomically (the
// executing task, a sender that timed out, a cancellation) is the only one to act on the message.
#pragma once

#include <atomic>
#include <functional>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"

namespace nuxo {

class IMessageable;
class VMessage;
class VMessageQueue;
class VSyncEvent;
class VTask;

// The binding of a target to its task; it outlives the target, so that messages in flight find
// out safely that their target is gone.
class VMessagingContext : public VObject, public IRefCountable {
public:
    explicit VMessagingContext(IMessageable* inTarget);

    IMessageable* GetTarget() const { return fTarget.load(); }
    int32_t GetMessagingTask() const { return GetTarget() == nullptr ? 0 : fTaskID.load(); }
    bool IsActive() const { return fActive.load(); }

private:
    friend class IMessageable;
    std::atomic<IMessageable*> fTarget;  // cleared when the target is destroyed
    std::atomic<int32_t> fTaskID;
    std::atomic<bool> fActive{true};
};

// An object that receives messages, on the task that created it unless told otherwise.
class IMessageable {
public:
    IMessageable();
    virtual ~IMessageable();
    IMessageable(const IMessageable&) = delete;
    IMessageable& operator=(const IMessageable&) = delete;

    // Called for messages whose DoExecute is not overridden.
    virtual void DoMessage(VMessage&) {}

    int32_t GetMessagingTask() const;
    void SetMessagingTask(int32_t inTaskID);
    void StartMessaging();
    // Later sends and posts to this object fail at once.
    void StopMessaging();
    VMessagingContext* RetainMessagingContext() const;

private:
    VMessagingContext* fMessagingContext;  // owned reference
};

class VMessage : public VObject, public IRefCountable {
public:
    VMessage();
    ~VMessage() override;

    // Messages with the same non-zero signature may be merged while queued (see DoCoalesce).
    virtual uint32_t GetCoalescingSignature() const { return 0; }
    // By default the target's DoMessage, when the target still exists.
    virtual void DoExecute();
    // Called on the queued message with a new one of the same signature; false drops the new one.
    virtual bool DoCoalesce(const VMessage&) { return true; }

    // Sends and waits without limit, or at most inTimeoutMs; false when the message is pending,
    // the target is gone or ended, or the message was given up.
    bool SendTo(IMessageable* inTarget);
    bool SendTo(IMessageable* inTarget, int32_t inTimeoutMs);
    // Queues the message (after inDelayMs milliseconds when not 0); run at once when
    // inExecuteIfSameTask and the target's task is the caller's. True without doing anything
    // when the message is already pending.
    bool PostTo(IMessageable* inTarget, bool inExecuteIfSameTask = false, int32_t inDelayMs = 0);
    // Posts, then waits for the answer while executing the caller's own messages; inTimeoutMs
    // below 0 waits without limit. Result: answered.
    bool PostToAndWaitExecutingMessages(IMessageable* inTarget, int32_t inTimeoutMs = -1);
    // For a caller that already holds a context (retained by the caller).
    bool SendOrPostTo(VMessagingContext* inContext, int32_t inDelayMs, bool inExecuteIfSameTask, bool inSend,
                      int32_t inSendTimeoutMs);

    // Queues a pending delayed message in its task's queue; called by the task manager when due.
    void RePost();
    // Binds the message to the target's context (unbinds when it has none); true when bound.
    bool ActivateContext(IMessageable* inTarget);
    // Clears answered and aborted; binds a usable context and returns its task, retained; else
    // releases the context and returns null.
    VTask* _InstallContextAndRetainTask(VMessagingContext* inContext);

    bool Answered() const { return fAnswered.load(); }
    void AnswerIt() { fAnswered.store(true); }
    bool Aborted() const { return fAborted.load(); }
    bool IsPending() const { return fContext.load() != nullptr; }

    // Run by the target's task.
    void Execute();
    // Gives the message up, waking whoever waits for it.
    void Abort();

    // The target the message is being executed for or is pending for; null when gone.
    IMessageable* GetTarget() const;
    // True when the pending message is addressed to inTarget (a message without context counts
    // as addressed to null).
    bool IsFor(const IMessageable* inTarget) const;

private:
    bool _Send(VMessagingContext* inContext, int32_t inTimeoutMs, bool inForever);
    bool _Post(VMessagingContext* inContext, bool inExecuteIfSameTask);
    bool _PostDelayed(VMessagingContext* inContext, int32_t inDelayMs);
    bool _WaitAnswerExecutingMessages(int32_t inTimeoutMs);
    VMessagingContext* _TakeContext() { return fContext.exchange(nullptr); }
    void _ReleaseTakenContext();
    void _Signal();

    std::atomic<VMessagingContext*> fContext{nullptr};   // retained while pending
    std::atomic<VSyncEvent*> fSyncEvent{nullptr};        // retained; a blocking sender waits on it
    std::atomic<VMessageQueue*> fReplyQueue{nullptr};    // retained; a sender that executes messages
    VMessagingContext* fExecutingContext = nullptr;      // the context taken by Execute, while it runs
    std::atomic<bool> fAnswered{false};
    std::atomic<bool> fAborted{false};
};

// A message that runs a function on another task, usually the main task.
class VFunctionMessage : public VMessage {
public:
    explicit VFunctionMessage(std::function<void()>&& inFunction) : fFunction(std::move(inFunction)) {}
    // Calling an empty function throws std::bad_function_call.
    void DoExecute() override { fFunction(); }

    // Runs inFunction on inTask and waits, executing the caller's messages meanwhile.
    static void PostToAndWait(VTask* inTask, std::function<void()>&& inFunction);
    // On the main task and waits; at once on the caller when inRunHere or when the caller is the
    // main task.
    static void PostToMainTaskAndWait(std::function<void()>&& inFunction, bool inRunHere = false);
    // Queued to the main task without waiting (never run at once, even from the main task);
    // at once on the caller when inRunHere.
    static void PostToMainTask(std::function<void()>&& inFunction, bool inRunHere = false);

private:
    std::function<void()> fFunction;
};

}  // namespace nuxo
