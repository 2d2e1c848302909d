// Tasks: construction, life (run, kill, death, exit), identity, data slots and idle handlers.
// After _SetStateDead moves a task to dead, another thread may purge and release it at once, so
// nothing there touches the task after that step; the platform task's destructor joins the
// task's thread before any field goes away.
#include "nuxo/VTask.h"

#include <sched.h>

#include <algorithm>

#include "nuxo/IIdleable.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VMessageQueue.h"
#include "nuxo/VProcess.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VString.h"
#include "nuxo/VSystem.h"
#include "nuxo/XMacTask.h"

namespace nuxo {

namespace {

using TableLock = std::lock_guard<std::recursive_mutex>;

std::recursive_mutex& TaskTableLock() { return VTaskMgr::_GetTaskTableLock(); }

}  // namespace

// ---- construction

VTask::VTask(size_t inStackSize, ETaskStyle inStyle, Procedure&& inProcedure)
    : fStyle(inStyle),
      fManager(&VTaskMgr::sInstance),
      fProcedure(std::move(inProcedure)),
      fStackSize(inStackSize),
      fCooperative(inStyle == eTaskStyleCooperative),
      fPreemptive(inStyle == eTaskStylePreemptive) {
    fPlatformTask = VTaskMgr::GetPlatformTaskMgr()->Create(this, inStyle);
    fID = VTaskMgr::GetNewTaskID(this);
    SetMessagingTask(fID);
}

VTask::VTask(VObject*, size_t inStackSize, ETaskStyle inStyle, TaskRoutine inRoutine)
    : VTask(inStackSize, inStyle, Procedure()) {
    if (inRoutine != nullptr)
        fProcedure = [inRoutine] { inRoutine(VTask::GetCurrent()); };
}

VTask::VTask(VTaskMgr* inManager)
    : fStyle(eTaskStylePreemptive),
      fManager(inManager),
      fStackSize(VTaskMgr::GetStackSizeForMainTask()),
      fCooperative(inManager->fPlatformTaskMgr.AreFibersOn()),
      fPreemptive(!inManager->fPlatformTaskMgr.AreFibersOn()) {
    char here = 0;
    fStackMark = &here;
    fState.store(TS_RUNNING);
    fPlatformTask = inManager->fPlatformTaskMgr.CreateMain(this);
    fID = VTaskMgr::GetNewTaskID(this);
    SetMessagingTask(fID);
    XMacFiber* fiber = fPlatformTask->GetFiber();
    if (fiber != nullptr && fiber->fData != nullptr)
        static_cast<_FiberData*>(fiber->fData)->SetTask(this);
}

VTask::~VTask() {
    // First: a thread or fiber that still ends its run may use the task until it is joined.
    delete fPlatformTask;
    fPlatformTask = nullptr;
    if (VMessageQueue* queue = fMessageQueue.exchange(nullptr)) {
        queue->CancelMessages();
        queue->Release();
    }
    if (fDeathWaiters != nullptr) {
        for (VMessageQueue* queue : *fDeathWaiters)
            queue->Release();
        delete fDeathWaiters;
    }
    delete fName;
    if (fErrorContext != nullptr)
        fErrorContext->Release();
    if (VActivityToken* token = fActivityToken.exchange(nullptr))
        token->Release();
    if (fProperties != nullptr)
        fProperties->Release();
    _SetIntlManager(nullptr);
}

// ---- life

bool VTask::Run() {
    if (fPlatformTask == nullptr)
        return false;
    if (fStyle == eTaskStyleCooperative) {
        bool goOn = true;
        bool result = false;
        if (IFiberScheduler* scheduler = VTaskMgr::RetainFiberScheduler()) {
            result = scheduler->RunFiber(this, &goOn);
            scheduler->Release();
        }
        if (!goOn)
            return result;
    }
    TaskState expected = TS_CREATED;
    if (!fState.compare_exchange_strong(expected, TS_STARTING))
        return false;
    if (VProcess::sInstance != nullptr) {
        VString name("Running task ");
        VString taskName;
        GetName(taskName);
        name.AppendString(taskName);
        VActivityToken* old = fActivityToken.exchange(new VActivityToken(name));
        if (old != nullptr)
            old->Release();
    }
    VTaskMgr::RegisterTask(this);
    bool started = fPlatformTask->Run();
    if (!started) {
        expected = TS_STARTING;
        fState.compare_exchange_strong(expected, TS_DYING);
        _SetStateDead();
    }
    return started;
}

void VTask::_Run() {
    char here = 0;
    fStackMark = &here;
    TaskState expected = TS_STARTING;
    if (!fState.compare_exchange_strong(expected, TS_RUNNING))
        return;
    fManager->fPlatformTaskMgr.TaskStarted(this);
    {
        VString name;
        GetName(name);
        XMacTaskMgr::SetCurrentThreadName(name, fID);
    }
    if (fProcedure) {
        fProcedure();
        expected = TS_RUNNING;
        fState.compare_exchange_strong(expected, TS_DYING);
    } else {
        DoInit();
        do {
            if (fCooperative)
                VTaskMgr::Yield();
            if (!DoRun()) {
                Kill();
                break;
            }
            ExecuteMessages(true);
        } while (GetState() < TS_DYING);
        DoDeInit();
    }
    _Exit();
}

void VTask::_Exit() {
    StopMessaging();
    if (VMessageQueue* queue = fMessageQueue.load())
        queue->CancelMessages();
    DisposeAllData();
    fManager->fPlatformTaskMgr.TaskStopped(this);
    VTaskMgr::PurgeDeadTasks();
}

void VTask::Exit(VTask* inTaskToResume) {
    VTask* task = GetCurrent();
    if (task == nullptr)
        return;
    TaskState state = task->GetState();
    if (state < TS_STARTING || state > TS_DYING || task->fPlatformTask == nullptr)
        return;
    task->fState.exchange(TS_DYING);
    task->_Exit();
    task->fPlatformTask->Exit(inTaskToResume);
}

void VTask::Kill() {
    if (this != GetCurrent()) {
        while (GetState() == TS_STARTING)
            VTaskMgr::YieldNow();
    }
    DoPrepareToDie();
    TaskState expected = TS_RUNNING;
    if (fState.compare_exchange_strong(expected, TS_DYING))
        fKillTime.store(VSystem::GetCurrentTicks());
}

bool VTask::IsDying(int32_t* outTicksSinceKill) const {
    TaskState state = GetState();
    if (outTicksSinceKill != nullptr)
        *outTicksSinceKill = state < TS_DYING ? 0 : int32_t(VSystem::GetCurrentTicks() - fKillTime.load());
    return state >= TS_DYING;
}

void VTask::_SetStateDead() {
    if (VActivityToken* token = fActivityToken.exchange(nullptr))
        token->Release();
    std::vector<VMessageQueue*>* waiters;
    {
        TableLock lock(TaskTableLock());
        waiters = fDeathWaiters;
        fDeathWaiters = nullptr;
        TaskState expected = TS_DYING;
        fState.compare_exchange_strong(expected, TS_DEAD);
    }
    // The task may be gone from here on: only the taken list is used.
    if (waiters != nullptr) {
        for (VMessageQueue* queue : *waiters) {
            queue->SetEvent();
            queue->Release();
        }
        delete waiters;
    }
}

bool VTask::WaitForDeath(int32_t inTimeoutMs) {
    VTask* caller = GetCurrent();
    if (caller == this)
        return false;
    // A thread without a task waits on a queue of its own, which only the death wakes.
    VMessageQueue* queue = caller != nullptr ? caller->RetainMessageQueue() : new VMessageQueue;
    {
        TableLock lock(TaskTableLock());
        if (GetState() != TS_DEAD) {
            if (fDeathWaiters == nullptr)
                fDeathWaiters = new std::vector<VMessageQueue*>;
            queue->Retain();
            fDeathWaiters->push_back(queue);
        }
    }
    TaskUserState previous = eTaskUserStateNone;
    if (caller != nullptr)
        caller->_SetUserStateIfNone(eTaskUserStateWaitingForDeath, previous);
    const uint32_t start = VSystem::GetCurrentTime();
    while (GetState() != TS_DEAD) {
        int64_t left = int64_t(inTimeoutMs) - int64_t(VSystem::GetCurrentTime() - start);
        if (left <= 0)
            break;
        if (caller != nullptr) {
            VMessage* message = caller->_RetainMessageWithTimeout(int32_t(left), nullptr);
            caller->_ExecuteMessages(message, true);
        } else if (VMessage* message = queue->RetainMessageWithTimeout(int32_t(left))) {
            message->Release();
        }
    }
    if (caller != nullptr)
        caller->fUserState.store(previous);
    {
        TableLock lock(TaskTableLock());
        if (fDeathWaiters != nullptr) {
            auto found = std::find(fDeathWaiters->begin(), fDeathWaiters->end(), queue);
            if (found != fDeathWaiters->end()) {
                fDeathWaiters->erase(found);
                queue->Release();
            }
        }
    }
    queue->Release();
    return GetState() == TS_DEAD;
}

void VTask::_SetUserStateIfNone(TaskUserState inState, TaskUserState& outPrevious) {
    outPrevious = fUserState.load();
    if (outPrevious == eTaskUserStateNone)
        fUserState.store(inState);
}

// ---- identity and resources

void VTask::SetName(const VString& inName) {
    {
        TableLock lock(TaskTableLock());
        if (fName == nullptr)
            fName = new VString(inName);
        else
            *fName = inName;
    }
    if (this == GetCurrent())
        XMacTaskMgr::SetCurrentThreadName(inName, fID);
}

void VTask::GetName(VString& outName) const {
    TableLock lock(TaskTableLock());
    if (fName != nullptr)
        outName = *fName;
    else
        outName.Clear();
}

size_t VTask::GetStackSize() {
    if (fStackSize == 0)
        fStackSize = this == VTaskMgr::GetMainTask() ? VTaskMgr::GetStackSizeForMainTask()
                                                     : VTaskMgr::GetDefaultStackSize();
    return fStackSize;
}

pthread_t VTask::GetSystemID() const {
    return fPlatformTask == nullptr ? pthread_t() : fPlatformTask->GetThread();
}

bool VTask::GetCPUUsage(double& outUsage) const {
    return fPlatformTask != nullptr && fPlatformTask->GetCPUUsage(outUsage);
}

bool VTask::GetCPUTimes(double& outSystemSeconds, double& outUserSeconds) const {
    return fPlatformTask != nullptr && fPlatformTask->GetCPUTimes(outSystemSeconds, outUserSeconds);
}

VTask* VTask::GetCurrent() { return VTaskMgr::sInstanceInited.load() ? XMacTaskMgr::GetCurrentTask() : nullptr; }

VTask* VTask::GetMain() { return VTaskMgr::sInstanceInited.load() ? VTaskMgr::GetMainTask() : nullptr; }

bool VTask::IsCurrentMain() {
    if (!VTaskMgr::sInstanceInited.load())
        return VTaskMgr::GetMainTask() == nullptr;
    VTask* current = XMacTaskMgr::GetCurrentTask();
    return current != nullptr && current == VTaskMgr::GetMainTask();
}

// ---- international settings
// The managers live with VIntlMgr: each task's own clone is made at its first use and released
// with the task's data.

VIntlMgr* VTask::GetCurrentIntlManager() { return VIntlMgr::GetDefaultMgr(); }

UniChar VTask::GetWildChar() {
    VIntlMgr* manager = GetCurrentIntlManager();
    return manager == nullptr ? UniChar('@') : manager->GetWildChar();
}

void VTask::SetCurrentIntlManager(VIntlMgr* inManager) { VIntlMgr::SetDefaultMgr(inManager); }

void VTask::_SetIntlManager(VIntlMgr* inManager) {
    if (inManager != nullptr)
        inManager->Retain();
    VIntlMgr* old = fIntlMgr;
    fIntlMgr = inManager;
    if (old != nullptr)
        old->Release();
}

void VTask::SetCurrentDialectCode(DialectCode inDialect, uint8_t inCollatorOptions) {
    VIntlMgr* manager = VIntlMgr::Create(inDialect, inDialect, inCollatorOptions);
    if (manager == nullptr)
        return;
    SetCurrentIntlManager(manager);
    manager->Release();
}

// ---- data slots

void* VTask::GetCurrentData(VTaskDataKey inKey) {
    VTask* task = GetCurrent();
    if (task == nullptr || inKey == 0 || inKey > task->fData.size())
        return nullptr;
    return task->fData[inKey - 1];
}

void VTask::SetCurrentData(VTaskDataKey inKey, void* inValue) {
    VTask* task = GetCurrent();
    if (task == nullptr || inKey == 0)
        return;
    if (task->fData.size() < inKey)
        task->fData.resize(inKey, nullptr);
    task->fData[inKey - 1] = inValue;
}

void VTask::DisposeAllData() {
    VTaskMgr::DisposeData(fData);
    fData.clear();
    _SetIntlManager(nullptr);
}

// ---- idle handlers

void VTask::RegisterIdler(IIdleable* inIdler) {
    TableLock lock(TaskTableLock());
    if (std::find(fIdlers.begin(), fIdlers.end(), inIdler) == fIdlers.end())
        fIdlers.push_back(inIdler);
    fIdlersUnchanged.store(false);
}

void VTask::UnregisterIdler(IIdleable* inIdler) {
    TableLock lock(TaskTableLock());
    auto found = std::find(fIdlers.begin(), fIdlers.end(), inIdler);
    if (found != fIdlers.end())
        fIdlers.erase(found);
    fIdlersUnchanged.store(false);
}

void VTask::CallIdlers() {
    if (this != GetCurrent())
        return;
    std::vector<IIdleable*> idlers;
    {
        TableLock lock(TaskTableLock());
        idlers = fIdlers;
        fIdlersUnchanged.store(true);
    }
    for (IIdleable* idler : idlers) {
        idler->Idle();
        if (!fIdlersUnchanged.load())
            break;
    }
}

// ---- sleeping

void VTask::Sleep(int32_t inMilliseconds) {
    VTask* task = GetCurrent();
    if (task == nullptr || inMilliseconds <= 0)
        return;
    bool wasInIdle = task->fInIdle;
    task->fInIdle = true;
    if (task->fPreemptive) {
        if (task->fPlatformTask != nullptr)
            task->fPlatformTask->Sleep(inMilliseconds);
    } else {
        task->fSleepFlag.store(0);
        VTaskMgr::CurrentFiberWaitFlagWithTimeout(&task->fSleepFlag, 0, inMilliseconds);
    }
    task->fInIdle = wasInIdle;
}

void VTask::WakeUp() {
    if (fPreemptive) {
        if (fPlatformTask != nullptr)
            fPlatformTask->WakeUp();
    } else {
        fSleepFlag.store(1);
        VTaskMgr::WakeUpSystemEventPolling();  // a scheduler that blocks the sleeper looks again
    }
}

}  // namespace nuxo
