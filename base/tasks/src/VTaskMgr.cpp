// The task manager. The task table lock is a lock of threads (fibers are threads here), held for
// short updates only: references that a purge or a cancellation takes out of the tables are
// released after it is dropped, so no destructor ever runs under it.
#include "nuxo/VTaskMgr.h"

#include <sched.h>

#include <algorithm>

#include "nuxo/VMessage.h"
#include "nuxo/VString.h"
#include "nuxo/VSystem.h"
#include "nuxo/VTask.h"

namespace nuxo {

VTaskMgr VTaskMgr::sInstance;
std::atomic<bool> VTaskMgr::sInstanceInited{false};

namespace {

using TableLock = std::lock_guard<std::recursive_mutex>;

constexpr size_t kFallbackMainStackSize = 65536;
constexpr size_t kMaxDefaultStackSize = 1048576;

}  // namespace

VTaskMgr::VTaskMgr() = default;

VTaskMgr::~VTaskMgr() = default;

// ---- life

bool VTaskMgr::Init(VProcess*, bool inFibered) {
    if (sInstanceInited.load())
        return true;
    bool ok = sInstance._Init(inFibered);
    sInstanceInited.store(ok);
    return ok;
}

void VTaskMgr::DeInit() {
    if (!sInstanceInited.load())
        return;
    sInstance._DeInit();
    sInstanceInited.store(false);
}

bool VTaskMgr::_Init(bool inFibered) {
    fScheduler = new VScheduler_void;
    if (!fPlatformTaskMgr.Init(inFibered)) {
        fScheduler->Release();
        fScheduler = nullptr;
        return false;
    }
    fMainStackSize = 0;
    GetStackSizeForMainTask();  // measured now, on the main thread
    fMainTask = new VTask(this);
    fPlatformTaskMgr.TaskStarted(fMainTask);
    VString name;
    XMacTaskMgr::SetCurrentThreadName(name, fMainTask->GetID());
    return true;
}

void VTaskMgr::_DeInit() {
    PurgeDeadTasks();
    VTask* main = fMainTask;
    main->DisposeAllData();
    main->fState.store(TS_DEAD);
    XMacTaskMgr::SetCurrentTask(nullptr);
    {
        TableLock lock(fTaskTableLock);
        fMainTask = nullptr;
    }
    main->Release();

    std::vector<DelayedMessage> delayed;
    IFiberScheduler* scheduler;
    {
        TableLock lock(fTaskTableLock);
        delayed.swap(fDelayedMessages);
        scheduler = fScheduler;
        fScheduler = nullptr;
    }
    for (auto& entry : delayed) {
        entry.fMessage->Abort();
        entry.fMessage->Release();
    }
    if (scheduler != nullptr)
        scheduler->Release();
    fPlatformTaskMgr.Deinit();
}

// ---- IDs

int32_t VTaskMgr::GetNewTaskID(VTask* inTask) {
    if (inTask == nullptr || inTask->fPlatformTask == nullptr)
        return 0;
    int32_t value = inTask->fPlatformTask->GetValueForVTaskID();
    if (value != 0)
        return value;
    {
        TableLock lock(sInstance.fTaskTableLock);
        if (!sInstance.fFreeIDs.empty()) {
            int32_t id = sInstance.fFreeIDs.back();
            sInstance.fFreeIDs.pop_back();
            return id;
        }
    }
    return XMacTaskMgr::NewNegativeID();
}

int32_t VTaskMgr::GetCurrentTaskID() {
    if (!sInstanceInited.load())
        return 0;
    VTask* task = XMacTaskMgr::GetCurrentTask();
    return task != nullptr ? task->fID : XMacTaskMgr::GetCurrentThreadID();
}

int32_t VTaskMgr::_GetLockOwnerID() {
    if (sInstanceInited.load()) {
        VTask* task = XMacTaskMgr::GetCurrentTask();
        if (task != nullptr)
            return task->fID;
    }
    return XMacTaskMgr::GetCurrentThreadID();
}

bool VTaskMgr::_IsCurrentCooperative() {
    if (!sInstanceInited.load())
        return false;
    VTask* task = XMacTaskMgr::GetCurrentTask();
    return task != nullptr && task->fCooperative;
}

// ---- task list

void VTaskMgr::RegisterTask(VTask* inTask) {
    if (inTask == nullptr)
        return;
    PurgeDeadTasks();
    TableLock lock(sInstance.fTaskTableLock);
    VTask* main = sInstance.fMainTask;
    if (main == nullptr)
        return;
    inTask->Retain();
    inTask->fNext = main->fNext;
    main->fNext = inTask;
    ++sInstance.fListChangeCount;
}

void VTaskMgr::PurgeDeadTasks() {
    // HOOK(debug): the current task's debug context goes to low-level mode for the duration, once
    // tasks have one.
    std::vector<VTask*> dead;
    {
        TableLock lock(sInstance.fTaskTableLock);
        VTask* previous = sInstance.fMainTask;
        if (previous == nullptr)
            return;
        for (VTask* task = previous->fNext; task != nullptr;) {
            if (task->GetState() != TS_DEAD) {
                previous = task;
                task = task->fNext;
                continue;
            }
            previous->fNext = task->fNext;
            task->fNext = nullptr;
            XMacTask* platform = task->fPlatformTask;
            if (platform != nullptr && task->fID != platform->GetValueForVTaskID())
                sInstance.fFreeIDs.push_back(task->fID);
            dead.push_back(task);
            ++sInstance.fListChangeCount;
            task = previous->fNext;
        }
    }
    for (VTask* task : dead)
        task->Release();
}

void VTaskMgr::FiberStoppedBeingScheduled(VTask* inTask) {
    if (inTask == nullptr)
        return;
    if (inTask->fStyle == eTaskStyleCooperative && inTask != XMacTaskMgr::GetCurrentTask() &&
        inTask->GetState() != TS_DEAD)
        inTask->_SetStateDead();
    PurgeDeadTasks();
}

int32_t VTaskMgr::GetTaskCount(bool inNotDying) {
    TableLock lock(sInstance.fTaskTableLock);
    int32_t count = 0;
    for (VTask* task = sInstance.fMainTask; task != nullptr; task = task->fNext) {
        TaskState state = task->GetState();
        if (inNotDying ? state < TS_DYING : (state == TS_RUNNING || state == TS_DYING))
            ++count;
    }
    return count;
}

VTask* VTaskMgr::RetainTaskByID(int32_t inID) {
    TableLock lock(sInstance.fTaskTableLock);
    for (VTask* task = sInstance.fMainTask; task != nullptr; task = task->fNext) {
        if (task->fID == inID && task->GetState() != TS_DEAD) {
            task->Retain();
            return task;
        }
    }
    return nullptr;
}

VRefPtr<VTask> VTaskMgr::GetTaskByID(int32_t inID) { return VRefPtr<VTask>(RetainTaskByID(inID), false); }

void VTaskMgr::GetTasks(std::vector<VRefPtr<VTask>>& outTasks) {
    TableLock lock(sInstance.fTaskTableLock);
    for (VTask* task = sInstance.fMainTask; task != nullptr; task = task->fNext)
        outTasks.push_back(VRefPtr<VTask>(task));
}

int32_t VTaskMgr::CountMessagesFor(IMessageable* inTarget) {
    TableLock lock(sInstance.fTaskTableLock);
    int32_t count = 0;
    for (const auto& entry : sInstance.fDelayedMessages) {
        if (entry.fMessage->IsFor(inTarget))
            ++count;
    }
    for (VTask* task = sInstance.fMainTask; task != nullptr; task = task->fNext)
        count += task->CountMessagesFor(inTarget);
    return count;
}

void VTaskMgr::CancelMessages(IMessageable* inTarget) {
    for (;;) {
        VMessage* message = nullptr;
        {
            TableLock lock(sInstance.fTaskTableLock);
            auto& delayed = sInstance.fDelayedMessages;
            auto found = std::find_if(delayed.begin(), delayed.end(),
                                      [inTarget](const DelayedMessage& e) { return e.fMessage->IsFor(inTarget); });
            if (found != delayed.end()) {
                message = found->fMessage;
                delayed.erase(found);
            }
        }
        if (message == nullptr)
            break;
        message->Abort();
        message->Release();
    }
    TableLock lock(sInstance.fTaskTableLock);
    for (VTask* task = sInstance.fMainTask; task != nullptr; task = task->fNext)
        task->CancelMessages(inTarget);
}

bool VTaskMgr::KillAllTasks(int32_t inTimeoutMs) {
    auto mainIsAlone = [] {
        TableLock lock(sInstance.fTaskTableLock);
        VTask* main = sInstance.fMainTask;
        return main != nullptr && main->fNext == nullptr;
    };
    if (!VTask::IsCurrentMain() || XMacTaskMgr::GetCurrentTask() == nullptr)
        return mainIsAlone();
    const uint32_t start = VSystem::GetCurrentTime();
    for (;;) {
        {
            TableLock lock(sInstance.fTaskTableLock);
            for (VTask* task = sInstance.fMainTask->fNext; task != nullptr; task = task->fNext) {
                if (task->GetState() > TS_STARTING)
                    task->Kill();
            }
        }
        PurgeDeadTasks();
        if (mainIsAlone())
            return true;
        if (int64_t(VSystem::GetCurrentTime() - start) >= inTimeoutMs)
            return false;
        YieldNow();
        VTask::ExecuteMessages(false);
    }
}

// ---- delayed messages

bool VTaskMgr::RegisterDelayedMessage(VMessage* inMessage, int32_t inDelayMs) {
    if (inMessage == nullptr)
        return true;
    uint32_t due = VSystem::GetCurrentTicks() + uint32_t(int64_t(inDelayMs) * 60 / 1000);
    TableLock lock(sInstance.fTaskTableLock);
    inMessage->Retain();
    sInstance.fDelayedMessages.push_back({inMessage, due});
    return true;
}

void VTaskMgr::_CheckDelayedMessages() {
    const uint32_t now = VSystem::GetCurrentTicks();
    for (;;) {
        VMessage* message = nullptr;
        {
            TableLock lock(sInstance.fTaskTableLock);
            auto& delayed = sInstance.fDelayedMessages;
            // Compared as a signed distance, so that due times survive the wrap of the tick counter.
            auto due = std::find_if(delayed.begin(), delayed.end(),
                                    [now](const DelayedMessage& e) { return int32_t(e.fDueTicks - now) < 0; });
            if (due != delayed.end()) {
                message = due->fMessage;
                delayed.erase(due);
            }
        }
        if (message == nullptr)
            break;
        message->RePost();
        message->Release();
    }
}

// ---- yielding, waiting and the fiber scheduler

IFiberScheduler* VTaskMgr::_RetainSchedulerFast() {
    TableLock lock(sInstance.fTaskTableLock);
    IFiberScheduler* scheduler = sInstance.fScheduler;
    if (scheduler != nullptr)
        scheduler->Retain();
    return scheduler;
}

IFiberScheduler* VTaskMgr::RetainFiberScheduler() { return _RetainSchedulerFast(); }

void VTaskMgr::SetFiberScheduler(IFiberScheduler* inScheduler) {
    if (inScheduler == nullptr)
        return;
    IFiberScheduler* old = nullptr;
    {
        TableLock lock(sInstance.fTaskTableLock);
        if (inScheduler == sInstance.fScheduler)
            return;
        inScheduler->Retain();
        old = sInstance.fScheduler;
        sInstance.fScheduler = inScheduler;
    }
    if (old != nullptr)
        old->Release();
}

void VTaskMgr::Yield() {
    if (!_IsCurrentCooperative())
        return;
    VRefPtr<IFiberScheduler> scheduler(_RetainSchedulerFast(), false);
    if (scheduler)
        scheduler->Yield();
}

void VTaskMgr::YieldNow() {
    if (_IsCurrentCooperative()) {
        VRefPtr<IFiberScheduler> scheduler(_RetainSchedulerFast(), false);
        if (scheduler)
            scheduler->YieldNow();
    } else {
        sched_yield();
    }
}

void VTaskMgr::YieldToFiber(VTask* inTask) { sInstance.fPlatformTaskMgr.YieldToFiber(inTask); }

void VTaskMgr::CurrentFiberWaitFlag(std::atomic<int32_t>* inFlag, int32_t inValue) {
    VRefPtr<IFiberScheduler> scheduler(_RetainSchedulerFast(), false);
    if (scheduler)
        scheduler->WaitFlag(inFlag, inValue);
}

void VTaskMgr::CurrentFiberWaitFlagWithTimeout(std::atomic<int32_t>* inFlag, int32_t inValue, int32_t inTimeoutMs) {
    VRefPtr<IFiberScheduler> scheduler(_RetainSchedulerFast(), false);
    if (scheduler)
        scheduler->WaitFlagWithTimeout(inFlag, inValue, inTimeoutMs);
}

void VTaskMgr::SetSystemEventPolling(bool inPolling) {
    VRefPtr<IFiberScheduler> scheduler(_RetainSchedulerFast(), false);
    if (scheduler)
        scheduler->SetSystemEventPolling(inPolling);
}

void VTaskMgr::WakeUpSystemEventPolling() {
    VRefPtr<IFiberScheduler> scheduler(_RetainSchedulerFast(), false);
    if (scheduler)
        scheduler->WakeUpSystemEventPolling();
}

void VTaskMgr::PollAndExecuteUpdateEvent() {
    VRefPtr<IFiberScheduler> scheduler(_RetainSchedulerFast(), false);
    if (scheduler)
        scheduler->PollAndExecuteUpdateEvent();
}

void VTaskMgr::SetDirectUpdate(bool inDirect) {
    VRefPtr<IFiberScheduler> scheduler(_RetainSchedulerFast(), false);
    if (scheduler)
        scheduler->SetDirectUpdate(inDirect);
}

// ---- update-events-only mode
// Linux has no modal system event loop running on a task's thread, so no timer is installed:
// the mode only turns the scheduler's polling of system events off and back on.

void VTaskMgr::MAC_BeginHandlingUpdateEventsOnly() {
    bool first;
    {
        TableLock lock(sInstance.fTaskTableLock);
        first = ++sInstance.fUpdateNesting == 1;
    }
    if (first)
        SetSystemEventPolling(false);
}

void VTaskMgr::MAC_StopHandlingUpdateEventsOnly() {
    bool last;
    {
        TableLock lock(sInstance.fTaskTableLock);
        if (sInstance.fUpdateNesting == 0)
            return;
        last = --sInstance.fUpdateNesting == 0;
    }
    if (last)
        SetSystemEventPolling(true);
}

void VTaskMgr::MAC_RunLoopTimerCallback() {
    Yield();
    PollAndExecuteUpdateEvent();
}

int32_t VTaskMgr::GetUpdateEventsOnlyNesting() {
    TableLock lock(sInstance.fTaskTableLock);
    return sInstance.fUpdateNesting;
}

// ---- stack sizes

size_t VTaskMgr::GetStackSizeForMainTask() {
    TableLock lock(sInstance.fTaskTableLock);
    if (sInstance.fMainStackSize == 0) {
        size_t size = XMacTaskMgr::ComputeMainTaskStackSize();
        sInstance.fMainStackSize = size == 0 ? kFallbackMainStackSize : size;
    }
    return sInstance.fMainStackSize;
}

size_t VTaskMgr::GetDefaultStackSize() {
    size_t main = GetStackSizeForMainTask();
    TableLock lock(sInstance.fTaskTableLock);
    if (sInstance.fDefaultStackSize == 0)
        sInstance.fDefaultStackSize = std::min(main, kMaxDefaultStackSize);
    return sInstance.fDefaultStackSize;
}

void VTaskMgr::SetDefaultStackSize(size_t inSize) {
    TableLock lock(sInstance.fTaskTableLock);
    sInstance.fDefaultStackSize = inSize;
}

size_t VTaskMgr::GetCurrentFreeStackSize() { return XMacTaskMgr::GetCurrentFreeStackSize(); }

// ---- data keys

VTaskDataKey VTaskMgr::CreateDataKey(VTaskDataDestructor inDestructor) {
    TableLock lock(sInstance.fTaskTableLock);
    auto& keys = sInstance.fDataKeys;
    auto slot = std::find_if(keys.begin(), keys.end(), [](const DataKeySlot& s) { return s.fFree; });
    if (slot == keys.end())
        slot = keys.insert(keys.end(), DataKeySlot());
    slot->fDestructor = inDestructor;
    slot->fFree = false;
    return VTaskDataKey(slot - keys.begin()) + 1;
}

void VTaskMgr::DeleteDataKey(VTaskDataKey inKey) {
    if (inKey == 0 || !sInstanceInited.load())
        return;
    TableLock lock(sInstance.fTaskTableLock);
    if (inKey <= sInstance.fDataKeys.size()) {
        sInstance.fDataKeys[inKey - 1].fFree = true;
        sInstance.fDataKeys[inKey - 1].fDestructor = nullptr;
    }
}

bool VTaskMgr::CheckDataKey(VTaskDataKey inKey) {
    TableLock lock(sInstance.fTaskTableLock);
    return inKey != 0 && inKey <= sInstance.fDataKeys.size() && !sInstance.fDataKeys[inKey - 1].fFree;
}

void VTaskMgr::DisposeData(std::vector<void*>& ioValues) {
    for (size_t i = 0; i < ioValues.size(); ++i) {
        void* value = ioValues[i];
        if (value == nullptr)
            continue;
        VTaskDataDestructor destructor = nullptr;
        {
            TableLock lock(sInstance.fTaskTableLock);
            if (i < sInstance.fDataKeys.size() && !sInstance.fDataKeys[i].fFree)
                destructor = sInstance.fDataKeys[i].fDestructor;
        }
        ioValues[i] = nullptr;
        if (destructor != nullptr)
            destructor(value);
    }
}

}  // namespace nuxo
