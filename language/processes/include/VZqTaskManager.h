// The table of language processes: gives every new process the lowest free number from 1,
// creates the base task that runs it (a fiber of the cooperative scheduler or a thread), keeps a
// reference to each process until it has died, remembers the names of dead processes and passes
// sleep, freeze and wake-up requests on. One instance, made and owned by the application object.
#pragma once

#include <cstdint>
#include <vector>

#include "VZqTask.h"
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
                                nuxo::IRefCountable* inParam, nuxo::IRefCountable* inWorker, uint32_t* outUniqueID);

    VZqTaskConcrete* GetTask(int32_t inNumber);
    VZqTaskConcrete* GetTaskByUniqueID(uint32_t inID);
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

private:
    static void _TaskZqProc(VZqTaskManager* inManager);
    void _PurgeDeadTasks();
    // A dead process's slot is emptied and its name kept.
    void _ForgetDead(int32_t inNumber);

    std::vector<VZqTaskConcrete*> fTable;  // retained; slot 0 always empty
    std::vector<nuxo::VString> fDeadNames;
    nuxo::VTaskDataKey fDataKey;
    nuxo::VCriticalSection fLock;
};

// What a process runs: sets the life states around the procedure and tells the creator.
void TaskZqProc(VZqTaskConcrete* inProcess);
