// Tasks: the unit of execution. A task is preemptive (a thread of its own) or cooperative (a
// fiber, which runs only while the fibers of its group hand control to it). It has an ID, a name,
// a state, a message queue, per-task data slots and idle handlers.
// The state only moves forward (0 created, 1 starting, 2 running, 3 dying, 4 dead), each step by
// compare-and-swap, so Run, Kill and the end of the task race safely. Static operations act on
// the current task and do nothing (or answer null, 0, false) without one.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VDebugContext.h"
#include "nuxo/VMessage.h"
#include "nuxo/VObject.h"
#include "nuxo/VTaskMgr.h"

namespace nuxo {

class IIdleable;
class VActivityToken;
class VErrorBase;
class VErrorContext;
class VErrorTaskContext;
class VValueBag;
class VIntlMgr;
class VMessageQueue;
class VString;
class XMacTask;

enum ETaskStyle : int32_t {
    eTaskStylePreemptive = 1,   // a thread of its own
    eTaskStyleCooperative = 3,  // a fiber, only when fibers are on
};

using TaskState = int32_t;
enum : TaskState {
    TS_CREATED = 0,
    TS_STARTING = 1,
    TS_RUNNING = 2,
    TS_DYING = 3,
    TS_DEAD = 4,
};

// What a task waits for; set only when 0, and set back to 0 after.
using TaskUserState = int32_t;
enum : TaskUserState {
    eTaskUserStateNone = 0,
    eTaskUserStateWaitingForMessage = 4,
    eTaskUserStateWaitingForAnswer = 5,
    eTaskUserStateWaitingForDeath = 8,
};

class VTask : public VObject, public IMessageable, public IRefCountable {
public:
    using Procedure = std::function<void()>;
    using TaskRoutine = int32_t (*)(VTask*);

    // Not running until Run. inStackSize 0 takes the default; a style other than 1 or 3 (or 3
    // with fibers off) gives a task that cannot run.
    VTask(size_t inStackSize, ETaskStyle inStyle, Procedure&& inProcedure = Procedure());
    // inCreator is not used; inRoutine is called with the task, its result ignored.
    VTask(VObject* inCreator, size_t inStackSize, ETaskStyle inStyle, TaskRoutine inRoutine);
    // The main task, made by the task manager for the thread that starts the program.
    explicit VTask(VTaskMgr* inManager);
    ~VTask() override;

    // ---- life
    bool Run();
    // Asks the task to die: it leaves its loop at its next check.
    void Kill();
    // True in states 3 and 4; outTicksSinceKill gets the ticks since Kill (0 before).
    bool IsDying(int32_t* outTicksSinceKill = nullptr) const;
    // Waits for the task's death, executing the caller's messages; true when it is dead.
    bool WaitForDeath(int32_t inTimeoutMs);
    TaskState GetState() const { return fState.load(); }
    // Ends the current task at once; a cooperative caller switches to inTaskToResume's fiber.
    static void Exit(VTask* inTaskToResume);
    void _Exit();
    // Runs on the task's own thread or fiber.
    void _Run();
    void _SetStateDead();

    // ---- identity and resources
    int32_t GetID() const { return fID; }
    ETaskStyle GetStyle() const { return fStyle; }
    bool IsCooperative() const { return fCooperative; }
    bool IsPreemptive() const { return fPreemptive; }
    void SetName(const VString& inName);
    void GetName(VString& outName) const;
    OsType GetKind() const { return fKind; }
    void SetKind(OsType inKind) { fKind = inKind; }
    uint64_t GetOwnerValue() const { return fOwnerValue; }
    void SetOwnerValue(uint64_t inValue) { fOwnerValue = inValue; }
    void* GetOwnerObject() const { return fOwnerObject; }
    void SetOwnerObject(void* inObject) { fOwnerObject = inObject; }
    TaskUserState GetUserState() const { return fUserState.load(); }
    void SetUserState(TaskUserState inState) { fUserState.store(inState); }
    // Sets the user state when it is 0; outPrevious gets the state to restore afterwards.
    void _SetUserStateIfNone(TaskUserState inState, TaskUserState& outPrevious);
    size_t GetStackSize();
    const char* GetStackMark() const { return fStackMark; }
    XMacTask* GetPlatformTask() const { return fPlatformTask; }
    // The thread that runs the task; 0 without a platform task.
    pthread_t GetSystemID() const;
    bool GetCPUUsage(double& outUsage) const;
    bool GetCPUTimes(double& outSystemSeconds, double& outUserSeconds) const;

    static VTask* GetCurrent();
    static VTask* GetMain();
    static int32_t GetCurrentID() { return VTaskMgr::GetCurrentTaskID(); }
    // Without a task manager: true exactly when there is no main task.
    static bool IsCurrentMain();

    // ---- international settings of the current task
    // The current task's manager (its own clone of the process's); the process's without a task.
    static VIntlMgr* GetCurrentIntlManager();
    // The wild-card character of that manager; '@' when there is none.
    static UniChar GetWildChar();
    // Installs (retains) the manager; null is ignored.
    static void SetCurrentIntlManager(VIntlMgr* inManager);
    // Installs a new manager for the dialect, collating by the same dialect with inCollatorOptions.
    static void SetCurrentDialectCode(DialectCode inDialect, uint8_t inCollatorOptions);
    // The task's own manager, null until its first language-aware call; kept apart from the data
    // slots so that callers' keys stay their own.
    VIntlMgr* _GetIntlManager() const { return fIntlMgr; }
    // Retains the new manager and releases the old one.
    void _SetIntlManager(VIntlMgr* inManager);

    // HOOK(bags): RetainProperties and SetProperties, a value bag of the program's own kept under
    // the task table lock, come with value bags.
    // HOOK(errors): GetErrorContext, PushError, PushRetainedError, PushErrors, FlushErrors,
    // GetLastError and FailedForMemory come with the task's stack of error contexts.
    // HOOK(process): ReleaseCurrentActivityToken comes with the process object's activity tokens.

    // ---- data slots (keys from VTaskMgr::CreateDataKey)
    static void* GetCurrentData(VTaskDataKey inKey);
    static void SetCurrentData(VTaskDataKey inKey, void* inValue);
    void DisposeAllData();

    // ---- idle handlers
    void RegisterIdler(IIdleable* inIdler);
    void UnregisterIdler(IIdleable* inIdler);
    // Only for the current task: calls the handlers in order, stopping when the list changes.
    void CallIdlers();
    uint32_t GetIdlePeriod() const { return fIdlePeriod; }
    void SetIdlePeriod(uint32_t inTicks) { fIdlePeriod = inTicks; }

    // ---- messages
    bool AddMessage(VMessage* inMessage);
    VMessageQueue* RetainMessageQueue();
    bool _AllocateMessageQueueIfNeeded();
    void CancelMessages(IMessageable* inTarget);
    int32_t CountMessagesFor(IMessageable* inTarget) const;
    bool IsAnyMessagePending() const;
    int32_t GetMessageQueueStamp() const;
    // Wakes the task's wait without a message.
    void SetMessageQueueEvent();
    // The task executed messages less than 1000 ms ago.
    bool IsResponding() const;

    static bool ExecuteMessages(bool inWithIdle = true);
    static bool ExecuteMessagesWithTimeout(int32_t inTimeoutMs, bool inWithIdle = true);
    static VMessage* RetainMessageWithTimeout(int32_t inTimeoutMs);
    // Runs the message loop until SetMessageQueueEvent is called for the task or it is dying.
    static void WaitAndExecuteMessages();
    // The same for at most inTimeoutMs; true (also in outTimedOut) when the whole time passed.
    static bool WaitAndExecuteMessages(int32_t inTimeoutMs, bool* outTimedOut = nullptr);

    // ---- errors of the current task (VErrorContext.h)
    // The task's stack of error contexts, made when missing and asked for; null without a task.
    static VErrorTaskContext* GetErrorContext(bool inCreate);
    // Pushes on the current task's stack; a push that was not silent reaches the debug manager.
    static bool PushError(VErrorBase* inError);
    // PushError, then releases the caller's reference.
    static bool PushRetainedError(VErrorBase* inError);
    static void PushErrors(const VErrorContext* inContext);
    static void FlushErrors();
    // 0 and false without a task or an error context.
    static VError GetLastError();
    static bool FailedForMemory();

    // ---- debugging state, activity and the program's own properties
    VDebugContext& GetDebugContext() { return fDebugContext; }
    static void ReleaseCurrentActivityToken();
    // A retained bag of the program's own, or null.
    const VValueBag* RetainProperties() const;
    void SetProperties(const VValueBag* inProperties);

    // ---- sleeping
    static void Sleep(int32_t inMilliseconds);
    void WakeUp();
    // The fiber scheduler's wait flag of a sleeping cooperative task.
    std::atomic<int32_t>* GetSleepFlag() { return &fSleepFlag; }

protected:
    virtual void DoInit() {}
    virtual void DoDeInit() {}
    // Called repeatedly while the task runs its virtual operations; false ends the task.
    virtual bool DoRun() { return true; }
    virtual void DoIdle() {}
    virtual void DoPrepareToDie() {}

private:
    friend class VTaskMgr;
    friend class XMacTask_fiber;
    friend class XMacTask_preemptive;

    void _InitCommon();
    bool _ExecuteMessages(VMessage* inMessage, bool inWithIdle);
    bool _CheckIdleEvents();
    VMessage* _RetainMessageWithTimeout(int32_t inTimeoutMs, bool* outTimedOut);

    XMacTask* fPlatformTask = nullptr;  // owned
    int32_t fID = 0;
    ETaskStyle fStyle;
    VTaskMgr* fManager;
    std::atomic<TaskState> fState{TS_CREATED};
    std::atomic<TaskUserState> fUserState{eTaskUserStateNone};
    std::atomic<uint32_t> fKillTime{0};
    VTask* fNext = nullptr;             // the task list's link
    uint32_t fLastIdleTime = 0;
    uint32_t fIdlePeriod = 1;
    const char* fStackMark = nullptr;
    OsType fKind = 0;
    uint64_t fOwnerValue = 0;
    Procedure fProcedure;
    VString* fName = nullptr;           // owned; guarded by the task table lock
    std::atomic<VMessageQueue*> fMessageQueue{nullptr};  // retained, made on first need
    std::atomic<int32_t> fQueueEventStamp{0};
    size_t fStackSize;
    bool fCooperative;
    bool fPreemptive;
    std::vector<IIdleable*> fIdlers;    // not retained; guarded by the task table lock
    std::atomic<bool> fIdlersUnchanged{false};
    bool fInIdle = false;
    std::vector<void*> fData;
    VIntlMgr* fIntlMgr = nullptr;       // retained; touched only by the task itself
    std::vector<VMessageQueue*>* fDeathWaiters = nullptr;  // retained queues; guarded by the lock
    std::atomic<int32_t> fSleepFlag{0};
    std::atomic<uint32_t> fLastMessageTime{0};
    void* fOwnerObject = nullptr;
    VErrorTaskContext* fErrorContext = nullptr;  // retained; touched only by the task itself
    VDebugContext fDebugContext;
    std::atomic<VActivityToken*> fActivityToken{nullptr};  // retained while the task runs
    const VValueBag* fProperties = nullptr;      // retained; guarded by the task table lock
};

}  // namespace nuxo
