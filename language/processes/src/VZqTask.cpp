#include "VZqTask.h"

#include <utility>

#include "LanguageDatabase.h"
#include "VDBLanguageContext.h"
#include "VZqScheduler.h"
#include "VZqTaskManager.h"
#include "VZqWorker.h"
#include "ZqNeighbourServices.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VLogger.h"
#include "nuxo/VMessageQueue.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

thread_local VZqTask* curtu = nullptr;

namespace {

std::atomic<uint32_t> sNextUniqueID{0};

void ReleaseIfAny(nuxo::IRefCountable* inObject) {
    if (inObject != nullptr)
        inObject->Release();
}

void RetainIfAny(nuxo::IRefCountable* inObject) {
    if (inObject != nullptr)
        inObject->Retain();
}

}  // namespace

// ---- start-up options

VTaskStartupOptions::VTaskStartupOptions(uint32_t inFlags, ILanguageDatabase* inDatabase, int32_t inMenuBarOwner)
    : VTaskStartupOptions(inFlags, inDatabase, nuxo::VUUID(), nuxo::VUUID(), inMenuBarOwner) {}

VTaskStartupOptions::VTaskStartupOptions(uint32_t inFlags, ILanguageDatabase* inDatabase,
                                         const nuxo::VUUID& inContextID,
                                         const nuxo::VUUID& inSecondID, int32_t inMenuBarOwner)
    : fFlags(inFlags), fDatabase(inDatabase), fContextID(inContextID), fSecondID(inSecondID),
      fMenuBarOwner(inMenuBarOwner) {
    if (nuxo::VTask* task = nuxo::VTask::GetCurrent())
        fCreatorQueue = task->RetainMessageQueue();
}

VTaskStartupOptions::~VTaskStartupOptions() { ReleaseIfAny(fCreatorQueue); }

// ---- VZqTask

std::atomic<VZqTask::CloseObserver> VZqTask::sCloseObserver{nullptr};

VZqTask::VZqTask(int32_t inNumber, nuxo::VTask* inTask, ZqTaskProc inProc, taskusertype inType,
                 nuxo::IRefCountable* inToken, VTaskStartupOptions* inOptions, nuxo::IRefCountable* inParam,
                 VZqWorker* inWorker)
    : fNumber(inNumber), fUniqueID(++sNextUniqueID), fType(inType), fTask(inTask), fOptions(inOptions),
      fParam(inParam), fProc(std::move(inProc)), fLoginToken(inToken),
      fMenuBarController(new VTaskMenuBarController(this)), fWorker(inWorker) {
    RetainIfAny(fTask);
    RetainIfAny(fOptions);
    RetainIfAny(fParam);
    RetainIfAny(fLoginToken);
    RetainIfAny(fWorker);
    if (fTask != nullptr)
        fTask->SetOwnerObject(this);
}

VZqTask::~VZqTask() {
    SetLanguageContext(nullptr);
    SetDatabaseContext(nullptr);
    SetEngineContext(nullptr);
    if (fTask != nullptr && fTask->GetOwnerObject() == this)
        fTask->SetOwnerObject(nullptr);
    ReleaseIfAny(fParam);
    ReleaseIfAny(fOptions);
    ReleaseIfAny(fTask);
    ReleaseIfAny(fWorker);
    ReleaseIfAny(fLoginToken);
    delete fNotifications;
    delete fMenuBarController;
}

bool VZqTask::IsPreemptive() const { return fTask != nullptr && fTask->IsPreemptive(); }

void VZqTask::SetLanguageContext(VDBLanguageContext* inContext) {
    if (inContext != nullptr)
        inContext->Retain();
    VDBLanguageContext* old;
    {
        nuxo::StLocker<nuxo::VCriticalSection> lock(fLock);
        old = fLanguageContext;
        fLanguageContext = inContext;
    }
    if (old == inContext) {
        if (old != nullptr)
            old->Release();
    } else if (old != nullptr) {
        // The context holds itself among its components' contexts until they are let go.
        old->ReleaseComponentContexts();
        old->Release();
    }
}

void VZqTask::SetDatabaseContext(nuxo::IRefCountable* inContext) {
    RetainIfAny(inContext);
    nuxo::IRefCountable* old = std::exchange(fDatabaseContext, inContext);
    ReleaseIfAny(old);
}

void VZqTask::SetEngineContext(nuxo::IRefCountable* inContext) {
    RetainIfAny(inContext);
    nuxo::IRefCountable* old = std::exchange(fEngineContext, inContext);
    ReleaseIfAny(old);
}

VDBLanguageContext* VZqTask::RetainLanguageContext() const {
    nuxo::StLocker<nuxo::VCriticalSection> lock(fLock);
    if (fLanguageContext != nullptr)
        fLanguageContext->Retain();
    return fLanguageContext;
}

VDBLanguageContext* VZqTask::RetainFiberLanguageContext() const {
    if (IsPreemptive())
        return nullptr;
    nuxo::VTask* caller = nuxo::VTask::GetCurrent();
    if (caller != nullptr && caller->IsPreemptive() && caller != nuxo::VTask::GetMain())
        return nullptr;
    return RetainLanguageContext();
}

void VZqTask::SetCloseObserver(CloseObserver inObserver) { sCloseObserver.store(inObserver); }

void VZqTask::SetLoginToken(nuxo::IRefCountable* inToken) {
    RetainIfAny(inToken);
    nuxo::IRefCountable* old;
    {
        nuxo::StLocker<nuxo::VCriticalSection> lock(fLock);
        old = fLoginToken;
        fLoginToken = inToken;
    }
    ReleaseIfAny(old);
}

nuxo::IRefCountable* VZqTask::RetainLoginToken() const {
    nuxo::StLocker<nuxo::VCriticalSection> lock(fLock);
    RetainIfAny(fLoginToken);
    return fLoginToken;
}

void VZqTask::PostResourceNotification(ZqResourceCallback inCallback, uint32_t inType, int32_t inID,
                                       int16_t inFlag) {
    nuxo::StLocker<nuxo::VCriticalSection> lock(fLock);
    if (fNotifications == nullptr)
        fNotifications = new std::vector<ResourceNotification>;
    fNotifications->push_back({inCallback, inType, inID, inFlag});
}

int32_t VZqTask::CountResourceNotifications() const {
    nuxo::StLocker<nuxo::VCriticalSection> lock(fLock);
    return fNotifications == nullptr ? 0 : int32_t(fNotifications->size());
}

void VZqTask::Abort() {
    if (fWorker != nullptr)
        if (VZqTaskManager* manager = VZqTaskManager::Get())
            manager->KillPublicWorker(fWorker);
    if (getpriorityevent() == fNumber)
        setpriorityevent(-1);
    if (fLanguageContext != nullptr)
        fRequests.fetch_or(kRequestAbort);
    if (fTask != nullptr) {
        fTask->Kill();
        fTask->SetMessageQueueEvent();
    }
    if (fType == kTaskTypeWeb || fType == kTaskTypeWebPool)
        AbandonProcessIO(fNumber);
}

void VZqTask::AskToSleep(int32_t inMilliseconds) {
    if (inMilliseconds <= 0)
        return;
    fSleepRequest.store(inMilliseconds);
    fRequests.fetch_or(kRequestSleep);
}

void VZqTask::AskToFreeze() {
    fFreezeAsked.store(true);
    fSleepRequest.store(-1);
    fRequests.fetch_or(kRequestSleep);
}

void VZqTask::ClearAskToFreeze() { fFreezeAsked.store(false); }

void VZqTask::AskToUpdateExtraData() {
    fRequests.fetch_or(kRequestExtraData);
    if (fTask != nullptr)
        fTask->SetMessageQueueEvent();
}

// ---- VZqTaskConcrete

VZqTaskConcrete::~VZqTaskConcrete() = default;

void VZqTaskConcrete::CheckThingsToDo() {
    if (fRequests.load() == 0)
        return;
    // Each bit is cleared before it is tested; the first one set is handled, the others wait.
    if (fRequests.fetch_and(~kRequestSleep) & kRequestSleep) {
        FreezeOrSleep(fSleepRequest.exchange(0));
        return;
    }
    if (fRequests.fetch_and(~kRequestAbort) & kRequestAbort) {
        if (fLanguageContext != nullptr)
            fLanguageContext->Abort(true);
        return;
    }
    if (fRequests.fetch_and(~kRequestMessages) & kRequestMessages) {
        nuxo::VTask::ExecuteMessages(true);
        return;
    }
    // The engine's extra data of the process's context: no engine context is held yet.
    fRequests.fetch_and(~kRequestExtraData);
}

void VZqTaskConcrete::FreezeOrSleep(int32_t inMilliseconds) {
    nuxo::VTask* task = nuxo::VTask::GetCurrent();
    if (task == nullptr)
        return;
    if (fLanguageContext != nullptr) {
        // A long sleep lets the engine free what it keeps for the process meanwhile.
        if (fLanguageContext->GetDatabase() != nullptr && inMilliseconds >= 1001)
            ReleaseEngineContext(fNumber);
        HideDebugWindow(fLanguageContext, true);
    }
    int32_t previous = 0;
    task->_SetUserStateIfNone(inMilliseconds < 1 ? kTaskUserStateFrozen : kTaskUserStateSleeping, previous);
    nuxo::VTask::ExecuteMessages(true);
    if (inMilliseconds < 1) {
        // A freeze ends when a wake-up finds the request cleared, or when the task is dying (so
        // that an abort or a kill ends it).
        while (fFreezeAsked.load() && !task->IsDying())
            nuxo::VTask::WaitAndExecuteMessages();
    } else {
        const int64_t deadline = ZqTime::Now() + int64_t(inMilliseconds) * 1000000;
        for (;;) {
            const int64_t left = deadline - ZqTime::Now();
            if (left <= 0 || task->IsDying())
                break;
            nuxo::VTask::WaitAndExecuteMessages(int32_t((left + 999999) / 1000000));
            if (fFreezeAsked.load())  // a sleep is only shortened by a wake-up with a new request
                break;
        }
    }
    task->SetUserState(previous);
}

void VZqTaskConcrete::ExecuteResourceNotifications() {
    std::vector<ResourceNotification>* pending;
    {
        nuxo::StLocker<nuxo::VCriticalSection> lock(fLock);
        pending = fNotifications;
        fNotifications = nullptr;
    }
    if (pending == nullptr)
        return;
    for (const ResourceNotification& notification : *pending)
        if (notification.fCallback != nullptr)
            notification.fCallback(notification.fType, notification.fID, notification.fFlag);
    delete pending;
}

bool VZqTaskConcrete::MakeLanguageContext(const nuxo::VUUID& inID, bool inFlag) {
    if (fLanguageContext != nullptr)
        return inID.IsNull() || inID == fEngineContextID;
    ILanguageDatabase* database = fOptions != nullptr ? fOptions->fDatabase : nullptr;
    if (database == nullptr)
        return false;
    const nuxo::VUUID& id = inID.IsNull() && fOptions != nullptr ? fOptions->fContextID : inID;
    if (!database->CreateLanguageContextsForCurrentTask(id, inFlag))
        return false;
    GlobalLogTaskDidStart(fNumber);
    callpacks(-3, fNumber);
    return true;
}

void VZqTaskConcrete::MakeVolatileWorkerIfNecessary() {
    if (fWorker != nullptr)
        return;
    if (VZqTaskManager* manager = VZqTaskManager::Get())
        fWorker = manager->CreateVolatileWorkerForTask(this);
}

void VZqTaskConcrete::Close() {
    if (fLanguageContext != nullptr)
        callpacks(-4, fNumber);
    KillPrinting(fNumber);
    if (fLanguageContext != nullptr) {
        HideDebugWindow(fLanguageContext, true);
        fLanguageContext->AbortSemaphoresForAllDatabases(fNumber);
        // The windows of the process's window stack: the stack is not built yet.
    }
    bool logged = false;
    while (fMenuBarUsers.load() != 0) {
        if (!logged) {
            logged = true;
            if (nuxo::VProcess::sInstance != nullptr && nuxo::VProcess::sInstance->GetLogger() != nullptr)
                nuxo::VProcess::sInstance->GetLogger()->LogMessage(
                    nuxo::EML_Trace, nuxo::VString("Closing a process while its menubar is being used. Will wait."),
                    nuxo::VString("MenuBarController"));
        }
        nuxo::VTaskMgr::YieldNow();
    }
    {
        nuxo::StLocker<nuxo::VCriticalSection> lock(fLock);
        delete fNotifications;
        fNotifications = nullptr;
    }
    if (CloseObserver observer = sCloseObserver.load())
        observer(fNumber);
    if (fLanguageContext != nullptr) {
        ILanguageDatabase* database = fLanguageContext->GetDatabase();
        // The engine hears that the process's context ends, unless the process is dying.
        nuxo::VTask* task = nuxo::VTask::GetCurrent();
        const bool dying = task != nullptr && task->IsDying();
        SetLanguageContext(nullptr);
        SetDatabaseContext(nullptr);
        SetEngineContext(nullptr);
        if (database != nullptr && !dying) {
            ReleaseEngineContext(fNumber);
            if (!database->IsHostDatabaseRemote())
                ReleaseEngineContext(0);
        }
    }
    SetLoginToken(nullptr);
    ReleaseIfAny(fParam);
    fParam = nullptr;
}

// ---- menu bar sharing

VTaskMenuBarControllerPtr::VTaskMenuBarControllerPtr(VZqTask* inProcess) {
    if (inProcess == nullptr)
        return;
    VZqTask* holder = nullptr;
    const int32_t owner = inProcess->GetOptions() != nullptr ? inProcess->GetOptions()->fMenuBarOwner : -1;
    if (owner != -1)
        holder = GetZqTask(owner);
    if (holder == nullptr) {
        holder = inProcess;
        holder->Retain();
    }
    fHolder = holder;
    if (holder->GetLifeState() <= kTaskLifeRunning) {
        ++holder->fMenuBarUsers;
        fController = holder->fMenuBarController;
    }
}

VTaskMenuBarControllerPtr::VTaskMenuBarControllerPtr(VTaskMenuBarControllerPtr&& inOther) noexcept
    : fHolder(std::exchange(inOther.fHolder, nullptr)), fController(std::exchange(inOther.fController, nullptr)) {}

VTaskMenuBarControllerPtr& VTaskMenuBarControllerPtr::operator=(VTaskMenuBarControllerPtr&& inOther) noexcept {
    if (this != &inOther) {
        _Drop();
        fHolder = std::exchange(inOther.fHolder, nullptr);
        fController = std::exchange(inOther.fController, nullptr);
    }
    return *this;
}

VTaskMenuBarControllerPtr::~VTaskMenuBarControllerPtr() { _Drop(); }

void VTaskMenuBarControllerPtr::_Drop() {
    if (fHolder == nullptr)
        return;
    if (fController != nullptr)
        --fHolder->fMenuBarUsers;
    fHolder->Release();
    fHolder = nullptr;
    fController = nullptr;
}

// ---- StMessageOffSetter

StMessageOffSetter::StMessageOffSetter(uint8_t inOff) {
    if (auto* process = static_cast<VZqTaskConcrete*>(GetCurrentZqTask())) {
        fNumber = process->GetNumber();
        fPrevious = process->GetMessagesOff();
        process->SetMessagesOff(inOff);
    }
}

StMessageOffSetter::~StMessageOffSetter() {
    auto* process = static_cast<VZqTaskConcrete*>(GetCurrentZqTask());
    if (fNumber != 0 && process != nullptr && process->GetNumber() == fNumber)
        process->SetMessagesOff(fPrevious);
}

// ---- iterator

VZqTaskIterator::VZqTaskIterator() = default;

VZqTaskIterator::~VZqTaskIterator() { ReleaseIfAny(fTask); }

VZqTask* VZqTaskIterator::Next() {
    ReleaseIfAny(fTask);
    fTask = nullptr;
    if (fNumber < 0)
        return nullptr;
    const int32_t greatest = GetGreatestZqTaskID();
    while (++fNumber <= greatest) {
        if ((fTask = GetZqTask(fNumber)) != nullptr)
            return fTask;
    }
    fNumber = -1;
    return nullptr;
}

// ---- queries

VZqTask* GetCurrentZqTask() {
    VZqTaskManager* manager = VZqTaskManager::Get();
    return manager == nullptr ? nullptr : manager->GetCurrentTask();
}

VZqTask* GetZqTask(int32_t inNumber) {
    VZqTaskManager* manager = VZqTaskManager::Get();
    return manager == nullptr ? nullptr : manager->GetTask(inNumber);
}

VZqTask* GetZqTaskByUniqueID(uint32_t inID) {
    VZqTaskManager* manager = VZqTaskManager::Get();
    return manager == nullptr ? nullptr : manager->GetTaskByUniqueID(inID);
}

bool IsValidTaskID(int32_t inNumber) {
    VZqTaskManager* manager = VZqTaskManager::Get();
    return manager != nullptr && manager->IsValidPID(inNumber);
}

int32_t GetGreatestZqTaskID() {
    VZqTaskManager* manager = VZqTaskManager::Get();
    return manager == nullptr ? 0 : manager->GetGreatestPID();
}

bool HasActiveZqTasks() {
    VZqTaskManager* manager = VZqTaskManager::Get();
    return manager != nullptr && manager->HasActiveTasks();
}

int32_t CountActiveZqTasks() {
    VZqTaskManager* manager = VZqTaskManager::Get();
    return manager == nullptr ? 0 : manager->CountActiveTasks();
}

bool GetTaskName(int32_t inNumber, nuxo::VString& outName) {
    VZqTaskManager* manager = VZqTaskManager::Get();
    if (manager == nullptr) {
        outName.Clear();
        return false;
    }
    return manager->GetTaskName(inNumber, outName);
}

int32_t FindZqTaskByName(const nuxo::VString& inName) {
    VZqTaskIterator processes;
    while (VZqTask* process = processes.Next()) {
        nuxo::VString name;
        process->GetBaseTask()->GetName(name);
        if (name.EqualToString_Like(inName, false))
            return process->GetNumber();
    }
    return 0;
}

taskusertype getprocesstype(int32_t inNumber) {
    VZqTask* process = GetZqTask(inNumber);
    if (process == nullptr)
        return 0;
    taskusertype type = process->GetType();
    process->Release();
    return type;
}

void settasktype(int32_t inNumber, taskusertype inType) {
    if (VZqTask* process = GetZqTask(inNumber)) {
        process->SetType(inType);
        process->Release();
    }
}

VZqTask* GetTaskuserForTask(nuxo::VTask* inTask) {
    if (inTask == nullptr || inTask->GetKind() != nuxo::MakeOsType("zqut"))
        return nullptr;
    VZqTask* process = GetZqTask(int32_t(inTask->GetOwnerValue()));
    if (process != nullptr && process->GetBaseTask() != inTask) {
        process->Release();
        process = nullptr;
    }
    return process;
}

VZqTask* GetTaskuserForIndexAndID(int32_t inNumber, uint32_t inID) {
    VZqTask* process = GetZqTask(inNumber);
    if (process != nullptr && (process->GetUniqueID() != inID || process->GetLifeState() != kTaskLifeRunning)) {
        process->Release();
        process = nullptr;
    }
    return process;
}

bool UserCanKillTask(taskusertype inType) {
    switch (inType) {
        case -25: case -24: case -13: case -9: case -5: case -4: case -2: case -1: case 5:
            return false;
        default:
            return true;
    }
}

int32_t CountUserProcesses() {
    int32_t count = 0;
    VZqTaskIterator processes;
    while (VZqTask* process = processes.Next()) {
        const taskusertype type = process->GetType();
        if (type != -31 && type != -25 && type != -15)
            ++count;
    }
    return count;
}

nuxo::IRefCountable* RetainCurrentLoginToken() {
    if (VZqTask* current = GetCurrentZqTask())
        if (nuxo::IRefCountable* token = current->RetainLoginToken())
            return token;
    VZqTaskIterator processes;
    while (VZqTask* process = processes.Next())
        if (nuxo::IRefCountable* token = process->RetainLoginToken())
            return token;
    return nullptr;
}

void WaitTaskTermination(int32_t inNumber, uint32_t inID) {
    VZqTask* process = GetZqTask(inNumber);
    if (process == nullptr)
        return;
    if (process->GetUniqueID() == inID) {
        nuxo::VTask* task = process->GetBaseTask();
        const bool onMain = nuxo::VTask::GetCurrent() == nuxo::VTask::GetMain();
        while (task->GetState() != nuxo::TS_DEAD) {
            if (onMain && VZqScheduler::sInstance != nullptr) {
                scanprocess(true, true);
            } else {
                nuxo::VTask::ExecuteMessages(true);
                nuxo::VTaskMgr::YieldNow();
            }
        }
    }
    process->Release();
}

int32_t HideZqTask(int32_t inNumber) {
    if (inNumber <= 1)
        return 0;
    VZqTask* process = GetZqTask(inNumber);
    if (process == nullptr)
        return 0;
    // The process's windows are hidden by the window layer; it has none to hide yet.
    const int32_t result = 0;
    if (result == 0)
        process->SetHidden(true);
    process->Release();
    return result;
}

void ShowZqTask(int32_t inNumber) {
    if (VZqTask* process = GetZqTask(inNumber)) {
        process->SetHidden(false);
        process->Release();
    }
}

void GetTaskSystemID(nuxo::VTask* inTask, nuxo::VString& outText) {
    outText.Clear();
    if (inTask != nullptr)
        outText.FromLong(int32_t(inTask->GetID()));
}

int32_t TaskUserStateToZqProcessState(int32_t inUserState) {
    switch (inUserState) {
        case 1: return 1;
        case 2: return 5;
        case 3: case 4: return 2;
        case 5: return 4;
        case 6: return 3;
        case 7: case 8: return 4;
        case 9: return 7;
        default: return 0;
    }
}

int32_t GetZqProcessState(int32_t inNumber) {
    if (inNumber <= 0)
        return -100;
    VZqTask* process = GetZqTask(inNumber);
    if (process == nullptr)
        return inNumber > GetGreatestZqTaskID() ? -100 : -1;
    const int32_t state = TaskUserStateToZqProcessState(process->GetBaseTask()->GetUserState());
    process->Release();
    return state;
}

namespace {

int32_t TypeOfBaseTask(nuxo::VTask* inTask) {
    struct KindType {
        nuxo::OsType fKind;
        int32_t fType;
    };
    static const KindType kTypes[] = {
        {nuxo::MakeOsType("DBZC"), -49}, {nuxo::MakeOsType("DBZF"), -46}, {nuxo::MakeOsType("DBZG"), -47}, {nuxo::MakeOsType("DBZI"), -45}, {nuxo::MakeOsType("DBZL"), -51}, {nuxo::MakeOsType("DBZM"), -50},
        {nuxo::MakeOsType("DBZU"), -48}, {nuxo::MakeOsType("HTLF"), -58}, {nuxo::MakeOsType("HTLS"), -56}, {nuxo::MakeOsType("HTTP"), -55}, {nuxo::MakeOsType("LOGG"), -57}, {nuxo::MakeOsType("SNET"), -43},
        {nuxo::MakeOsType("SNSM"), -44}, {nuxo::MakeOsType("SQLL"), -54}, {nuxo::MakeOsType("SQLN"), -53}, {nuxo::MakeOsType("SQLS"), -52}, {nuxo::MakeOsType("WKPL"), -41}, {nuxo::MakeOsType("WKPS"), -42},
    };
    const nuxo::OsType kind = inTask->GetKind();
    for (const KindType& entry : kTypes)
        if (entry.fKind == kind)
            return entry.fType;
    return inTask == nuxo::VTask::GetMain() && kind == 0 ? -39 : -40;
}

}  // namespace

nuxo::VJSONArray* CreateProcessesJSONArray() {
    auto* array = new nuxo::VJSONArray;
    std::vector<nuxo::VRefPtr<nuxo::VTask>> tasks;
    nuxo::VTaskMgr::GetTasks(tasks);
    for (const nuxo::VRefPtr<nuxo::VTask>& task : tasks) {
        VZqTask* process = GetTaskuserForTask(task.Get());
        auto* object = new nuxo::VJSONObject;
        nuxo::VString name;
        task->GetName(name);
        if (name.IsEmpty() && task.Get() == nuxo::VTask::GetMain())
            name = nuxo::VString("Main");
        object->SetProperty(nuxo::VString("name"), nuxo::VJSONValue(name));
        object->SetProperty(nuxo::VString("number"), nuxo::VJSONValue(double(process ? process->GetNumber() : 0)));
        object->SetProperty(nuxo::VString("ID"), nuxo::VJSONValue(double(process ? process->GetUniqueID() : 0)));
        object->SetProperty(nuxo::VString("visible"),
                            process != nullptr && !process->IsHidden() ? nuxo::VJSONValue::sTrue
                                                                       : nuxo::VJSONValue::sFalse);
        nuxo::VString systemID;
        GetTaskSystemID(task.Get(), systemID);
        object->SetProperty(nuxo::VString("systemID"), nuxo::VJSONValue(systemID));
        int32_t type;
        if (process != nullptr)
            type = task->GetKind() == nuxo::MakeOsType("zqut") ? process->GetType() : 0;
        else
            type = TypeOfBaseTask(task.Get());
        object->SetProperty(nuxo::VString("type"), nuxo::VJSONValue(double(type)));
        object->SetProperty(nuxo::VString("state"),
                            nuxo::VJSONValue(double(TaskUserStateToZqProcessState(task->GetUserState()))));
        double usage = 0;
        task->GetCPUUsage(usage);
        object->SetProperty(nuxo::VString("cpuUsage"), nuxo::VJSONValue(usage));
        double systemSeconds = 0, userSeconds = 0;
        task->GetCPUTimes(systemSeconds, userSeconds);
        object->SetProperty(nuxo::VString("cpuTime"), nuxo::VJSONValue(userSeconds + systemSeconds));
        object->SetProperty(nuxo::VString("preemptive"),
                            task->IsPreemptive() ? nuxo::VJSONValue::sTrue : nuxo::VJSONValue::sFalse);
        if (process != nullptr && (process->GetType() == kTaskTypeWeb || process->GetType() == kTaskTypeWebSession))
            object->SetProperty(nuxo::VString("url"), nuxo::VJSONValue(nuxo::VString()));
        object->SetProperty(nuxo::VString("sessionID"), nuxo::VJSONValue(nuxo::VString()));
        array->Push(nuxo::VJSONValue(object));
        object->Release();
        if (process != nullptr)
            process->Release();
        nuxo::VTaskMgr::Yield();
    }
    return array;
}

void traceProcess(int32_t inNumber) {
    if (VZqTask* process = GetZqTask(inNumber)) {
        if (VDBLanguageContext* context = process->RetainLanguageContext()) {
            context->Trace(2, nullptr);
            context->Release();
        }
        process->Release();
    }
}

int32_t processid() { return getprocessid(nuxo::VTask::GetCurrent()); }

int32_t getprocessid(nuxo::VTask* inTask) {
    if (inTask == nullptr)
        return -1;
    if (inTask == nuxo::VTask::GetMain())
        return 0;
    VZqTask* process = GetTaskuserForTask(inTask);
    if (process == nullptr)
        return -1;
    const int32_t number = process->GetNumber();
    process->Release();
    return number;
}

nuxo::VTask* getprocessVTask(int32_t inNumber) {
    VZqTask* process = GetZqTask(inNumber);
    if (process == nullptr)
        return nullptr;
    nuxo::VTask* task = process->GetBaseTask();
    process->Release();
    return task;
}
