#include "ZqShutdown.h"

#include "LanguageDatabase.h"
#include "VDBLanguageContext.h"
#include "VZqCoreApplication.h"
#include "VZqScheduler.h"
#include "VZqTaskManager.h"
#include "ZqEvents.h"
#include "ZqLaunch.h"
#include "ZqNeighbourServices.h"
#include "ZqNumbers.h"
#include "ZqProcessEvents.h"
#include "nuxo/VLogger.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

bool dejacallexitproc = false;
bool instartup = false;
int32_t countDialPendantQuit = 0;
bool okkillpremieretache = false;
int32_t numprocessauto = 0;

namespace {

uint32_t sAbortMark = 0;
uint32_t sKillMark = 0;

bool NeverAborted(taskusertype inType) { return inType == -25 || inType == -15 || inType == -31 || inType == -32; }

bool NeverFrozen(taskusertype inType) { return inType == -31 || inType == -25 || inType == -15 || inType == -1; }

// Lets the other fibers and the main task's messages go on while shutdown waits (the main fiber
// runs a pass of the scheduler).
void ExecuteMessagesAndYield() {
    nuxo::VTask::ExecuteMessages(true);
    if (nuxo::VTask::GetCurrent() == nuxo::VTask::GetMain() && VZqScheduler::sInstance != nullptr)
        scanprocess(true, true);
    else
        nuxo::VTaskMgr::YieldNow();
}

}  // namespace

void SetTimeToKill_t0(uint32_t inTicks) {
    sAbortMark = inTicks;
    sKillMark = inTicks;
}

void AbortControlerTask() { RecordNeighbourCall("client: controller stopped", 0); }

bool aborttask_async(int32_t inNumber) {
    VZqTask* process = GetZqTask(inNumber);
    if (process == nullptr)
        return false;
    process->Abort();
    process->Release();
    return true;
}

void aborttask(int32_t inNumber) {
    VZqTask* process = GetZqTask(inNumber);
    if (process == nullptr)
        return;
    process->Abort();
    nuxo::VTask* task = process->GetBaseTask();
    task->Retain();
    process->Release();
    // The main fiber must keep the cooperative processes going while it waits.
    if (nuxo::VTask::GetCurrent() == nuxo::VTask::GetMain() && VZqScheduler::sInstance != nullptr) {
        const int64_t end = ZqTime::Now() + int64_t(20000) * 1000000;
        while (task->GetState() != nuxo::TS_DEAD && ZqTime::Now() < end)
            scanprocess(true, true);
    } else {
        task->WaitForDeath(20000);
    }
    task->Release();
}

void TaskZqExitMethodProc(VZqTaskConcrete* inProcess, nuxo::IRefCountable*) {
    VDBLanguageContext* context = inProcess->GetLanguageContext();
    ILanguageDatabase* database = context != nullptr ? context->GetDatabase() : nullptr;
    if (database == nullptr)
        return;
    database->ExecuteComponentsOnHostDatabaseEvent(context, 3);
    database->ExecuteDatabaseMethod(context, 3, -1, 0, nullptr);
    database->ExecuteComponentsOnHostDatabaseEvent(context, 4);
    context->Reset(1);
}

void CallExitProc() {
    if (dejacallexitproc)
        return;
    ILanguageDatabase* database = gLanguageDatabase;
    if (!((database != nullptr && database->GetStartupStatus() == 2) || instartup))
        return;
    dejacallexitproc = true;
    if (application != 0) {
        const uint8_t savedQuit = quit, savedPeutquit = peutquit;
        quit = 0;
        peutquit = 0;
        uint32_t id = 0;
        const int32_t number = NewZqTask(TaskZqExitMethodProc, 0, nuxo::VString("$xx"), kTaskTypeExitMethod,
                                         kTaskOptionBaseWindow | 0x04 | kTaskOptionMakeContexts, nullptr, &id);
        if (number > 0)
            WaitTaskTermination(number, id);
        quit = savedQuit;
        peutquit = savedPeutquit;
    }
    dejacallexitproc = false;
}

void ferme() {
    quitglobal = 1;
    countDialPendantQuit = 0;
    RecordNeighbourCall("client: client-to-client calls unregistered", 0);

    // Every other process closes its windows.
    const int32_t current = processid();
    {
        VZqTaskIterator processes;
        while (VZqTask* process = processes.Next())
            if (process->GetBaseTask() != nuxo::VTask::GetCurrent())
                PostZqCommand(process->GetNumber(), nuxo::MakeOsType("cALP"));
    }

    if (dejacallexitproc) {
        while (dejacallexitproc)
            ExecuteMessagesAndYield();
    } else {
        CallExitProc();
    }

    ILanguageDatabase* database = gLanguageDatabase;
    if (database != nullptr) {
        while (database->IsBackupRunning())
            nuxo::VTask::Sleep(100);
        numprocessauto = 0;
        RecordNeighbourCall("engine: base notified", 0);
        // No web server runs here.
    } else {
        numprocessauto = 0;
    }

    nuxo::VTaskMgr::PurgeDeadTasks();
    quit = 1;

    SetTimeToKill_t0(ZqTime::Ticks());
    VZqTaskManager* manager = VZqTaskManager::Get();
    bool allDone;
    for (;;) {
        allDone = true;
        const int32_t greatest = GetGreatestZqTaskID();
        for (int32_t number = 1; number <= greatest; ++number) {
            if (number == current)
                continue;
            const int32_t state = manager != nullptr ? manager->PeekLifeState(number) : -1;
            if (VZqTask* process = GetZqTask(number)) {
                const taskusertype type = process->GetType();
                if (!NeverAborted(type)) {
                    process->Abort();
                    // The first process does not hold the loop once aborted.
                    if (type != kTaskTypeFirst)
                        allDone = false;
                }
                process->Release();
            } else if (state == kTaskLifeCreated || state == kTaskLifeRunning) {
                allDone = false;
            }
        }
        scanprocess(true, true);
        const uint32_t waited = ZqTime::TicksBetween(ZqTime::Ticks(), sKillMark);
        if (countDialPendantQuit <= 0 && (allDone || waited >= kShutdownKillTicks))
            break;
        // A dialog that never closes must not keep the application from quitting.
        if (countDialPendantQuit > 0 && waited >= kShutdownDialogTicks) {
            if (nuxo::VProcess::sInstance != nullptr && nuxo::VProcess::sInstance->GetLogger() != nullptr)
                nuxo::VProcess::sInstance->GetLogger()->LogMessage(
                    nuxo::EML_Warning,
                    nuxo::VString("Quitting went on although dialogs that hold it up were still open."),
                    nuxo::VString("Shutdown"));
            break;
        }
    }

    bool stopped = allDone;
    if (!allDone) {
        quit = 0;
        VZqTaskIterator processes;
        while (VZqTask* process = processes.Next())
            if (process->GetNumber() != current && !NeverFrozen(process->GetType()))
                process->AskToFreeze();
    }
    countDialPendantQuit = 0;
    okkillpremieretache = true;

    if (GetGreatestZqTaskID() > 0 && current != 1) {
        SetTimeToKill_t0(ZqTime::Ticks());
        bool aborted = false;
        for (VZqTask* first = GetZqTask(1); first != nullptr; first = GetZqTask(1)) {
            if (ZqTime::TicksBetween(ZqTime::Ticks(), sKillMark) > kFirstProcessFreezeTicks) {
                first->AskToFreeze();
                first->Release();
                stopped = false;
                break;
            }
            if (!aborted && ZqTime::TicksBetween(ZqTime::Ticks(), sAbortMark) > kFirstProcessAbortTicks) {
                aborted = true;
                first->Abort();
            }
            first->Release();
            ExecuteMessagesAndYield();
        }
    }

    // One run-loop pass is one drain of the main task's messages.
    while (nuxo::VTask::ExecuteMessages(true)) {
    }
    RecordNeighbourCall("engine: manager notified", 100);
    if (manager != nullptr)
        manager->ForgetAllWorkers();
    curtu = nullptr;

    if (!stopped) {
        fermepourquit = 1;
        return;
    }
    // The object libraries, the object mover, the plug-ins and printing have no layer yet.
    if (application != 0) {
        RecordNeighbourCall("plugins: unloaded", 0);
        DefaultCenturyAndPivotYear.store(0);
    }
    if (gLanguageDatabase != nullptr) {
        // The caller lets the database go once it is no longer the application's.
        application = 0;
        gLanguageDatabase = nullptr;
    }
}
