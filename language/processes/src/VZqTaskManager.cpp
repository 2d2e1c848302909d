#include "VZqTaskManager.h"

#include "LegacyHandles.h"
#include "VZqCoreApplication.h"
#include "VZqScheduler.h"
#include "VZqWorker.h"
#include "ZqEventLoop.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VMessageQueue.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTask.h"

namespace {

std::atomic<VZqTaskManager*> sManager{nullptr};

using TableLock = nuxo::StLocker<nuxo::VCriticalSection>;

bool IsDead(const VZqTaskConcrete* inProcess) {
    return inProcess->GetBaseTask() == nullptr || inProcess->GetBaseTask()->GetState() == nuxo::TS_DEAD;
}

}  // namespace

VZqTaskManager::VZqTaskManager() : fTable(1, nullptr), fDataKey(nuxo::VTaskMgr::CreateDataKey(nullptr)) {
    // A marker file beside the executable keeps the code of a remote database off preemptive
    // threads.
    if (nuxo::VProcess::sInstance != nullptr) {
        nuxo::VFilePath path = nuxo::VProcess::sInstance->GetExecutableFolderPath();
        if (!path.IsEmpty()) {
            path.ToSubFile(nuxo::VString("noRemotePreemptiveProcesses.prm"));
            nuxo::VFile marker(path);
            fRemotePreemptiveAllowed = !marker.Exists();
        }
    }
    VZqTaskManager* expected = nullptr;
    sManager.compare_exchange_strong(expected, this);
}

VZqTaskManager::~VZqTaskManager() {
    VZqTaskManager* expected = this;
    sManager.compare_exchange_strong(expected, nullptr);
    ForgetAllWorkers();
    for (auto& entry : fZombieWorkers)
        entry.second->Release();
    for (VZqTaskConcrete* process : fTable)
        if (process != nullptr)
            process->Release();
    nuxo::VTaskMgr::DeleteDataKey(fDataKey);
}

VZqTaskManager* VZqTaskManager::Get() { return sManager.load(); }

size_t VZqTaskManager::GetStackSizeFromTaskType(taskusertype) { return 512 * 1024; }

VZqTaskConcrete* VZqTaskManager::CreateTask(ZqTaskProc inProc, size_t inStackSize, const nuxo::VString& inName,
                                            taskusertype inType, VTaskStartupOptions* inOptions,
                                            nuxo::IRefCountable* inToken, nuxo::IRefCountable* inParam,
                                            VZqWorker* inWorker, uint32_t* outUniqueID) {
    if (outUniqueID != nullptr)
        *outUniqueID = 0;
    const uint32_t flags = inOptions != nullptr ? inOptions->fFlags : 0;
    const size_t stackSize = inStackSize == 0 ? GetStackSizeFromTaskType(inType) : inStackSize;
    VZqTaskConcrete* process = nullptr;
    {
        TableLock lock(fLock);
        _PurgeDeadTasks();
        int32_t number = 1;
        while (number < int32_t(fTable.size()) && fTable[number] != nullptr)
            ++number;
        if (number == int32_t(fTable.size()))
            fTable.push_back(nullptr);
        const nuxo::ETaskStyle style =
            (flags & kTaskOptionPreemptive) != 0 ? nuxo::eTaskStylePreemptive : nuxo::eTaskStyleCooperative;
        auto* task = new nuxo::VTask(GetBaseTaskStackSize(stackSize), style, [this] { _TaskZqProc(this); });
        task->SetKind(nuxo::MakeOsType("zqut"));
        task->SetOwnerValue(uint64_t(number));
        task->SetName(inName);
        process = new VZqTaskConcrete(number, task, inProc, inType, inToken, inOptions, inParam, inWorker);
        process->SetName(inName);
        task->Release();  // the process holds it
        fTable[number] = process;
        process->Retain();  // the caller's
    }
    if ((flags & kTaskOptionDontStart) == 0 && !process->GetBaseTask()->Run()) {
        // A task that cannot start is dead already; the next purge empties its slot.
    }
    if ((flags & kTaskOptionWaitStarted) != 0) {
        while (process->GetLifeState() == kTaskLifeCreated && !IsDead(process))
            nuxo::VTask::ExecuteMessagesWithTimeout(500, true);
        if (process->GetLifeState() == kTaskLifeFailed || process->GetLifeState() == kTaskLifeCreated) {
            {
                TableLock lock(fLock);
                if (fTable[process->GetNumber()] == process) {
                    fTable[process->GetNumber()] = nullptr;
                    process->Release();
                }
            }
            process->Release();
            return nullptr;
        }
    }
    if (outUniqueID != nullptr)
        *outUniqueID = process->GetUniqueID();
    return process;
}

void VZqTaskManager::_PurgeDeadTasks() {
    // Dead processes at the end shorten the table; their numbers keep no name.
    while (fTable.size() > 1 && (fTable.back() == nullptr || IsDead(fTable.back()))) {
        const size_t number = fTable.size() - 1;
        if (fTable.back() != nullptr)
            fTable.back()->Release();
        fTable.pop_back();
        if (number < fDeadNames.size())
            fDeadNames[number].Clear();
    }
    for (int32_t number = int32_t(fTable.size()) - 1; number >= 1; --number)
        if (fTable[number] != nullptr && IsDead(fTable[number]))
            _ForgetDead(number);
}

void VZqTaskManager::_ForgetDead(int32_t inNumber) {
    VZqTaskConcrete* process = fTable[inNumber];
    if (fDeadNames.size() < size_t(inNumber) + 1)
        fDeadNames.resize(size_t(inNumber) + 1);
    process->GetBaseTask()->GetName(fDeadNames[inNumber]);
    fTable[inNumber] = nullptr;
    process->Release();
}

VZqTaskConcrete* VZqTaskManager::GetTask(int32_t inNumber) {
    TableLock lock(fLock);
    if (inNumber < 1 || inNumber >= int32_t(fTable.size()) || fTable[inNumber] == nullptr)
        return nullptr;
    if (IsDead(fTable[inNumber])) {
        _ForgetDead(inNumber);
        return nullptr;
    }
    fTable[inNumber]->Retain();
    return fTable[inNumber];
}

VZqTaskConcrete* VZqTaskManager::GetTaskByUniqueID(uint32_t inID) {
    TableLock lock(fLock);
    for (int32_t number = 1; number < int32_t(fTable.size()); ++number) {
        VZqTaskConcrete* process = fTable[number];
        if (process == nullptr || process->GetUniqueID() != inID)
            continue;
        if (IsDead(process)) {
            _ForgetDead(number);
            continue;
        }
        process->Retain();
        return process;
    }
    return nullptr;
}

int32_t VZqTaskManager::PeekLifeState(int32_t inNumber) {
    TableLock lock(fLock);
    if (inNumber < 1 || inNumber >= int32_t(fTable.size()) || fTable[inNumber] == nullptr)
        return -1;
    return fTable[inNumber]->GetLifeState();
}

bool VZqTaskManager::GetTaskName(int32_t inNumber, nuxo::VString& outName) {
    outName.Clear();
    TableLock lock(fLock);
    if (inNumber < 0)
        return false;
    if (inNumber < int32_t(fTable.size()) && fTable[inNumber] != nullptr) {
        fTable[inNumber]->GetBaseTask()->GetName(outName);
        return true;
    }
    if (inNumber < int32_t(fDeadNames.size()))
        outName = fDeadNames[inNumber];
    return !outName.IsEmpty();
}

bool VZqTaskManager::IsValidPID(int32_t inNumber) {
    TableLock lock(fLock);
    return inNumber >= 0 && inNumber < int32_t(fTable.size()) && fTable[inNumber] != nullptr;
}

int32_t VZqTaskManager::GetGreatestPID() {
    TableLock lock(fLock);
    return int32_t(fTable.size()) - 1;
}

bool VZqTaskManager::HasActiveTasks() { return CountActiveTasks() > 0; }

int32_t VZqTaskManager::CountActiveTasks() {
    TableLock lock(fLock);
    int32_t count = 0;
    for (VZqTaskConcrete* process : fTable)
        if (process != nullptr && !IsDead(process))
            ++count;
    return count;
}

VZqTaskConcrete* VZqTaskManager::GetCurrentTask() const {
    return static_cast<VZqTaskConcrete*>(nuxo::VTask::GetCurrentData(fDataKey));
}

void VZqTaskManager::SleepTask(int32_t inNumber, int32_t inTicks) {
    if (inTicks < 1)
        return;
    const int32_t milliseconds = int32_t(int64_t(inTicks) * 1000 / 60);
    VZqTaskConcrete* current = GetCurrentTask();
    if (current != nullptr && current->GetNumber() == inNumber) {
        current->FreezeOrSleep(milliseconds);
        return;
    }
    if (VZqTaskConcrete* process = GetTask(inNumber)) {
        process->AskToSleep(milliseconds);
        const int32_t state = process->GetBaseTask()->GetUserState();
        if (state == kTaskUserStateSleeping || state == kTaskUserStateFrozen)
            process->GetBaseTask()->SetMessageQueueEvent();
        process->Release();
    }
}

void VZqTaskManager::FreezeTask(int32_t inNumber) {
    VZqTaskConcrete* current = GetCurrentTask();
    if (current != nullptr && current->GetNumber() == inNumber) {
        // Frozen until a wake-up clears the mark (AwakeTask).
        current->fFreezeAsked.store(true);
        current->FreezeOrSleep(-1);
        return;
    }
    if (VZqTaskConcrete* process = GetTask(inNumber)) {
        process->AskToFreeze();
        process->Release();
    }
}

void VZqTaskManager::AwakeTask(int32_t inNumber) {
    VZqTaskConcrete* current = GetCurrentTask();
    if (current != nullptr && current->GetNumber() == inNumber)
        return;
    if (VZqTaskConcrete* process = GetTask(inNumber)) {
        process->ClearAskToFreeze();
        process->GetBaseTask()->SetMessageQueueEvent();
        process->Release();
    }
}

void VZqTaskManager::_TaskZqProc(VZqTaskManager* inManager) {
    nuxo::VTask* task = nuxo::VTask::GetCurrent();
    const bool fiber = task->IsCooperative();
    // The creator goes on; the process starts when the scheduler runs it.
    if (fiber) {
        nuxo::VTask* starter = VZqScheduler::sInstance != nullptr ? VZqScheduler::sInstance->GetFiberStarter() : nullptr;
        nuxo::VTaskMgr::YieldToFiber(starter != nullptr ? starter : nuxo::VTask::GetMain());
    }
    [[maybe_unused]] CocoaNSAutoReleasePool pool;
    VZqTaskConcrete* process = nullptr;
    {
        TableLock lock(inManager->fLock);
        const int32_t number = int32_t(task->GetOwnerValue());
        if (number >= 1 && number < int32_t(inManager->fTable.size()) &&
            inManager->fTable[number] != nullptr && inManager->fTable[number]->GetBaseTask() == task) {
            process = inManager->fTable[number];
            process->Retain();
        }
    }
    if (process == nullptr)
        return;
    nuxo::VTask::SetCurrentData(inManager->fDataKey, process);
    curtu = process;
    erreure = 0;
    if (fiber)
        escape = 0;
    TaskZqProc(process);
    process->Close();
    inManager->TaskWillDie(process);
    nuxo::VTask::SetCurrentData(inManager->fDataKey, nullptr);
    curtu = nullptr;
    process->Release();
}

// ---- workers

std::u16string VZqTaskManager::_WorkerKey(const nuxo::VString& inName) {
    return std::u16string(reinterpret_cast<const char16_t*>(inName.GetCPointer()), size_t(inName.GetLength()));
}

VZqWorker* VZqTaskManager::RetainWorker(const nuxo::VString& inName) {
    TableLock lock(fWorkersLock);
    auto found = fWorkers.find(_WorkerKey(inName));
    if (found == fWorkers.end())
        return nullptr;
    found->second->Retain();
    return found->second;
}

VZqWorker* VZqTaskManager::RetainWorkerOrCreatePersistent(const nuxo::VString& inName, ILanguageMethod* inMethod) {
    TableLock lock(fWorkersLock);
    const std::u16string key = _WorkerKey(inName);
    if (auto found = fWorkers.find(key); found != fWorkers.end()) {
        found->second->Retain();
        return found->second;
    }
    if (key.empty())
        return nullptr;
    auto* worker = new VZqWorker(inName, inMethod, true, nullptr);
    worker->Retain();  // the registry's
    fWorkers[key] = worker;
    if (auto zombie = fZombieWorkers.find(key); zombie != fZombieWorkers.end())
        zombie->second->SetSuccessor(worker);
    return worker;
}

VZqWorker* VZqTaskManager::CreatePrivateWorker(const nuxo::VString& inName, ILanguageMethod* inMethod,
                                               nuxo::IRefCountable* inServerUser) {
    return new VZqWorker(inName, inMethod, false, inServerUser);
}

VZqWorker* VZqTaskManager::CreateVolatileWorkerForTask(VZqTaskConcrete* inProcess) {
    auto* worker = new VZqWorker(inProcess);
    RegisterWorker(worker);
    return worker;
}

void VZqTaskManager::RegisterWorker(VZqWorker* inWorker) {
    if (inWorker == nullptr || !inWorker->IsPublic())
        return;
    TableLock lock(fWorkersLock);
    const std::u16string key = _WorkerKey(inWorker->GetName());
    auto found = fWorkers.find(key);
    if (found == fWorkers.end()) {
        inWorker->Retain();
        fWorkers[key] = inWorker;
    } else if (found->second != inWorker && found->second->CanRecycle()) {
        inWorker->Retain();
        found->second->Release();
        found->second = inWorker;
    }
}

bool VZqTaskManager::HasZombieWorker(const nuxo::VString& inName) {
    TableLock lock(fWorkersLock);
    return fZombieWorkers.count(_WorkerKey(inName)) != 0;
}

void VZqTaskManager::KillPublicWorker(VZqWorker* inWorker) {
    if (inWorker == nullptr || !inWorker->IsPublic())
        return;
    if (!inWorker->IsPersistent()) {
        inWorker->PurgeMessages();
        return;
    }
    TableLock lock(fWorkersLock);
    const bool alive = inWorker->KillWorkerTask();
    const std::u16string key = _WorkerKey(inWorker->GetName());
    auto found = fWorkers.find(key);
    if (found != fWorkers.end() && found->second == inWorker) {
        if (alive && fZombieWorkers.count(key) == 0)
            fZombieWorkers[key] = inWorker;  // takes the live map's reference
        else
            inWorker->Release();
        fWorkers.erase(found);
    }
}

void VZqTaskManager::ForgetAllWorkers() {
    WorkerMap workers;
    {
        TableLock lock(fWorkersLock);
        workers.swap(fWorkers);
    }
    for (auto& entry : workers)
        entry.second->Release();
}

void VZqTaskManager::TaskWillDie(VZqTaskConcrete* inProcess) {
    VZqWorker* worker = inProcess->GetWorker();
    if (worker == nullptr)
        return;
    worker->TaskWillDie(inProcess);
    VZqWorker* next = nullptr;
    if (worker->IsPublic()) {
        std::vector<VZqWorker*> dropped;
        {
            TableLock lock(fWorkersLock);
            const std::u16string key = _WorkerKey(worker->GetName());
            if (!worker->IsPersistent() || worker->IsKilled()) {
                if (auto found = fWorkers.find(key); found != fWorkers.end() && found->second == worker) {
                    dropped.push_back(found->second);
                    fWorkers.erase(found);
                }
            }
            if (auto zombie = fZombieWorkers.find(key); zombie != fZombieWorkers.end() && zombie->second == worker) {
                dropped.push_back(zombie->second);
                fZombieWorkers.erase(zombie);
            }
            next = worker->RetainSuccessor();
        }
        for (VZqWorker* gone : dropped)
            gone->Release();
    }
    // Outside the registry's lock: starting a process takes the table's lock.
    if (next != nullptr) {
        next->CreateTaskIfNecessary(nullptr);
        next->Release();
    } else {
        worker->CreateTaskIfNecessary(nullptr);
    }
}
