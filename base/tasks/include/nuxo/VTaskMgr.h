// The task manager: the list of tasks (the main task first, the others newest first), task IDs,
// the data keys of per-task values, delayed messages and the fiber scheduler.
// Everything here is guarded by the task table lock, a lock of threads; nothing waits, sleeps or
// switches fibers while holding it (except the Kill calls of KillAllTasks), and the destructors of
// tasks, data values and messages always run after it is dropped.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "nuxo/IFiberScheduler.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/XMacTask.h"

namespace nuxo {

class IMessageable;
class VMessage;
class VProcess;
class VTask;

using VTaskDataKey = uint32_t;  // keys start at 1; 0 is never a key
using VTaskDataDestructor = void (*)(void*);

class VTaskMgr : public VObject {
public:
    static VTaskMgr sInstance;
    static std::atomic<bool> sInstanceInited;

    VTaskMgr();
    ~VTaskMgr() override;

    static VTaskMgr* Get() { return &sInstance; }

    // Makes the main task for the calling thread, which becomes a fiber when inFibered (the
    // process's fibered mode). Called once by the process object at start-up.
    static bool Init(VProcess* inProcess, bool inFibered = false);
    static void DeInit();

    static VTask* GetMainTask() { return sInstance.fMainTask; }
    // The task table lock, for the per-task fields it guards.
    static std::recursive_mutex& _GetTaskTableLock() { return sInstance.fTaskTableLock; }
    static XMacTaskMgr* GetPlatformTaskMgr() { return &sInstance.fPlatformTaskMgr; }

    // ---- IDs
    static int32_t GetNewTaskID(VTask* inTask);
    static int32_t GetCurrentTaskID();
    // The owner ID for locks: the current task's ID, and before Init a per-thread ID, so that
    // locks exclude threads even before tasks exist.
    static int32_t _GetLockOwnerID();
    static bool _IsCurrentCooperative();

    // ---- task list
    static void RegisterTask(VTask* inTask);
    static void PurgeDeadTasks();
    static void FiberStoppedBeingScheduled(VTask* inTask);
    // With true the tasks not dying (state below 3); with false those started and not dead.
    static int32_t GetTaskCount(bool inNotDying);
    static VTask* RetainTaskByID(int32_t inID);
    static VRefPtr<VTask> GetTaskByID(int32_t inID);
    static void GetTasks(std::vector<VRefPtr<VTask>>& outTasks);
    // Raised at every registration and every purge.
    static int32_t GetListChangeCount() { return sInstance.fListChangeCount.load(); }
    static int32_t CountMessagesFor(IMessageable* inTarget);
    static void CancelMessages(IMessageable* inTarget);
    // From the main task only: kills the other tasks until they are gone or inTimeoutMs passed;
    // true when the main task is alone.
    static bool KillAllTasks(int32_t inTimeoutMs);

    // ---- delayed messages (due at ticks of 1/60 s)
    static bool RegisterDelayedMessage(VMessage* inMessage, int32_t inDelayMs);
    static void _CheckDelayedMessages();

    // ---- yielding, waiting and the fiber scheduler
    static void Yield();
    static void YieldNow();
    static void YieldToFiber(VTask* inTask);
    static void CurrentFiberWaitFlag(std::atomic<int32_t>* inFlag, int32_t inValue);
    static void CurrentFiberWaitFlagWithTimeout(std::atomic<int32_t>* inFlag, int32_t inValue, int32_t inTimeoutMs);
    static void SetFiberScheduler(IFiberScheduler* inScheduler);
    static IFiberScheduler* RetainFiberScheduler();
    static void SetSystemEventPolling(bool inPolling);
    static void WakeUpSystemEventPolling();
    static void PollAndExecuteUpdateEvent();
    static void SetDirectUpdate(bool inDirect);
    static void SetCheckSystemMessages(bool inCheck) { sInstance.fCheckSystemMessages.store(inCheck); }
    static bool GetCheckSystemMessages() { return sInstance.fCheckSystemMessages.load(); }

    // ---- update-events-only mode, entered and left in nested pairs
    static void MAC_BeginHandlingUpdateEventsOnly();
    static void MAC_StopHandlingUpdateEventsOnly();
    static void MAC_RunLoopTimerCallback();
    static int32_t GetUpdateEventsOnlyNesting();

    // ---- stack sizes (bytes)
    static size_t GetStackSizeForMainTask();
    static size_t GetDefaultStackSize();
    static void SetDefaultStackSize(size_t inSize);
    static size_t GetCurrentFreeStackSize();

    // ---- data keys
    static VTaskDataKey CreateDataKey(VTaskDataDestructor inDestructor);
    static void DeleteDataKey(VTaskDataKey inKey);
    static bool CheckDataKey(VTaskDataKey inKey);
    // Calls each non-null value's key destructor (read under the lock, called after it).
    static void DisposeData(std::vector<void*>& ioValues);

private:
    friend class VTask;

    bool _Init(bool inFibered);
    void _DeInit();
    static IFiberScheduler* _RetainSchedulerFast();

    struct DataKeySlot {
        VTaskDataDestructor fDestructor = nullptr;
        bool fFree = true;
    };
    struct DelayedMessage {
        VMessage* fMessage;  // retained
        uint32_t fDueTicks;
    };

    VTask* fMainTask = nullptr;  // retained; head of the task list
    size_t fMainStackSize = 0;
    size_t fDefaultStackSize = 0;
    std::recursive_mutex fTaskTableLock;
    XMacTaskMgr fPlatformTaskMgr;
    std::vector<DelayedMessage> fDelayedMessages;
    std::deque<int32_t> fFreeIDs;  // purged fiber IDs, reused last in, first out
    std::vector<DataKeySlot> fDataKeys;
    IFiberScheduler* fScheduler = nullptr;  // retained; never null between Init and DeInit
    std::atomic<bool> fCheckSystemMessages{false};
    std::atomic<int32_t> fListChangeCount{0};
    int32_t fUpdateNesting = 0;
};

}  // namespace nuxo
