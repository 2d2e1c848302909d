// The table of language processes: gives every new process the lowest free number from 1,
// creates the base task that runs it (a fiber of the cooperative scheduler or a thread), keeps a
// reference to each process until it has died, remembers the names of dead processes and passes
// sleep, freeze and wake-up requests on. One instance, made and owned by the application object.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "VZqTask.h"
#include "ZqLaunch.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VTaskMgr.h"

class VZqTaskManager : public nuxo::VObject {
public:
    VZqTaskManager();
    ~VZqTaskManager() override;

    // The program's manager, null until one is made.
    static VZqTaskManager* Get();

    // The task stack of a process type.
    static size_t GetStackSizeFromTaskType(taskusertype inType);
    // The base task's stack for a requested size: half as much again plus 128 KiB.
    static size_t GetBaseTaskStackSize(size_t inRequested) { return inRequested + inRequested / 2 + 131072; }

    // A new process with one reference for the caller, or null (out unique ID 0).
    VZqTaskConcrete* CreateTask(ZqTaskProc inProc, size_t inStackSize, const nuxo::VString& inName,
                                taskusertype inType, VTaskStartupOptions* inOptions, nuxo::IRefCountable* inToken,
                                nuxo::IRefCountable* inParam, VZqWorker* inWorker, uint32_t* outUniqueID);

    VZqTaskConcrete* GetTask(int32_t inNumber);
    VZqTaskConcrete* GetTaskByUniqueID(uint32_t inID);
    // The life state of the process in the slot, dead or not (-1 for an empty slot); the slot is
    // left as it is.
    int32_t PeekLifeState(int32_t inNumber);
    bool GetTaskName(int32_t inNumber, nuxo::VString& outName);
    bool IsValidPID(int32_t inNumber);
    int32_t GetGreatestPID();
    bool HasActiveTasks();
    int32_t CountActiveTasks();

    void SleepTask(int32_t inNumber, int32_t inTicks);
    void FreezeTask(int32_t inNumber);
    void AwakeTask(int32_t inNumber);

    // The calling task's process (read from its data slot), not retained.
    VZqTaskConcrete* GetCurrentTask() const;

    // ---- workers by name (names equal unit for unit)
    // The live worker of the name, retained, or null.
    VZqWorker* RetainWorker(const nuxo::VString& inName);
    // The live worker of the name, else a new persistent one registered under it (the successor of
    // a killed worker of that name whose process has not ended); retained. Null for an empty name.
    VZqWorker* RetainWorkerOrCreatePersistent(const nuxo::VString& inName, ILanguageMethod* inMethod);
    // A new worker that runs one message and is never registered; the caller's reference.
    VZqWorker* CreatePrivateWorker(const nuxo::VString& inName, ILanguageMethod* inMethod,
                                   nuxo::IRefCountable* inServerUser);
    // A new worker of the existing process, registered; the caller's reference.
    VZqWorker* CreateVolatileWorkerForTask(VZqTaskConcrete* inProcess);
    // Registers a public worker unless its name is held by another worker that is still in use.
    void RegisterWorker(VZqWorker* inWorker);
    bool HasZombieWorker(const nuxo::VString& inName);
    // A persistent worker is killed and unregistered (kept as a zombie of its name while its
    // process lives); a volatile one only loses its messages; a private one is left alone.
    void KillPublicWorker(VZqWorker* inWorker);
    // Empties the live workers (the zombies stay).
    void ForgetAllWorkers();
    // Called by every process as it dies: its worker forgets it, leaves the registry when its
    // work is over, and the successor (or the worker) starts a process for what still waits.
    void TaskWillDie(VZqTaskConcrete* inProcess);

    // Whether the code of a database opened from a server may run on preemptive threads: unless
    // "noRemotePreemptiveProcesses.prm" lay beside the executable when the manager was made.
    bool AreRemotePreemptiveProcessesAllowed() const { return fRemotePreemptiveAllowed; }

private:
    static void _TaskZqProc(VZqTaskManager* inManager);
    void _PurgeDeadTasks();
    // A dead process's slot is emptied and its name kept.
    void _ForgetDead(int32_t inNumber);

    std::vector<VZqTaskConcrete*> fTable;  // retained; slot 0 always empty
    std::vector<nuxo::VString> fDeadNames;
    nuxo::VTaskDataKey fDataKey;
    nuxo::VCriticalSection fLock;
    bool fRemotePreemptiveAllowed = true;

    using WorkerMap = std::unordered_map<std::u16string, VZqWorker*>;  // retained
    static std::u16string _WorkerKey(const nuxo::VString& inName);
    WorkerMap fWorkers;
    WorkerMap fZombieWorkers;
    nuxo::VCriticalSection fWorkersLock;
};

