#include "ZqLaunch.h"

#include <atomic>

#include "LanguageDatabase.h"
#include "LegacyHandles.h"
#include "LegacyServices.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageRoot.h"
#include "VZqApplication.h"
#include "VZqScheduler.h"
#include "VZqTaskManager.h"
#include "VZqWorker.h"
#include "ZqEvents.h"
#include "ZqNeighbourServices.h"
#include "ZqProcessEvents.h"
#include "calculs.h"
#include "nuxo/VMessageQueue.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

namespace {

void SignalCreator(VTaskStartupOptions* inOptions) {
    if (inOptions != nullptr && inOptions->fCreatorQueue != nullptr)
        inOptions->fCreatorQueue->SetEvent();
}

}  // namespace

ZqWindowBounds GetProcessBaseWindowBounds(int32_t inNumber, int32_t inToolBarHeight, int32_t inScreenRight,
                                          int32_t inScreenBottom) {
    ZqWindowBounds bounds{50, 50 + inToolBarHeight, 540, 310 + inToolBarHeight};
    const int32_t dx = 10 * inNumber - 30, dy = 20 * inNumber - 60;
    bounds.fLeft += dx;
    bounds.fRight += dx;
    bounds.fTop += dy;
    bounds.fBottom += dy;
    if (bounds.fRight > inScreenRight - 5)
        bounds.fRight = inScreenRight - 5;
    if (bounds.fBottom > inScreenBottom - 5)
        bounds.fBottom = inScreenBottom - 5;
    if (bounds.fBottom - bounds.fTop < 200)
        bounds.fTop = bounds.fBottom - 200;
    if (bounds.fRight - bounds.fLeft < 350)
        bounds.fLeft = bounds.fRight - 350;
    return bounds;
}

void TaskZqProc(VZqTaskConcrete* inProcess) {
    VTaskStartupOptions* options = inProcess->GetOptions();
    uint32_t flags = options != nullptr ? options->fFlags : 0;
    ILanguageDatabase* database = options != nullptr ? options->fDatabase : nullptr;
    const int32_t number = inProcess->GetNumber();
    bool started = true;
    if ((flags & kTaskOptionMakeContexts) != 0 && database != nullptr) {
        started = database->CreateLanguageContextsForCurrentTask(options->fContextID,
                                                                 (flags & kTaskOptionNoContextCreation) == 0);
        if (started) {
            GlobalLogTaskDidStart(number);
            if ((flags & kTaskOptionTrace) != 0 && inProcess->GetLanguageContext() != nullptr)
                inProcess->GetLanguageContext()->Trace(0, nullptr);
        }
    }
    if (VZqApplication::IsHeadLess())
        flags &= ~kTaskOptionBaseWindow;
    if (!started) {
        inProcess->SetLifeState(kTaskLifeFailed);
        SignalCreator(options);
        return;
    }
    // With windows, the base window's bounds are GetProcessBaseWindowBounds'; the window and the
    // window stack that would hold it are not built yet, so the process goes on without one.
    VDBLanguageContext* context = inProcess->GetLanguageContext();
    if (context != nullptr)
        callpacks(-3, number);
    erreure = 0;
    inProcess->SetLifeState(kTaskLifeRunning);
    if ((flags & kTaskOptionWaitStarted) != 0)
        SignalCreator(options);
    if (inProcess->GetProc())
        inProcess->GetProc()(inProcess, inProcess->GetParam());
    inProcess->SetLifeState(kTaskLifeFinished);
    // What the run left goes before the process ends (no window stack holds a first window and no
    // debugger keeps a trace window yet).
    if (VDBLanguageContext* ending = inProcess->GetLanguageContext())
        ending->Reset(1);
    GlobalLogTaskWillDie(number);
}

// ---- starting processes

bool stopnewprocess = false;

int32_t NewZqTask(ZqTaskProc inProc, size_t inStackSize, const nuxo::VString& inName, taskusertype inType,
                  VTaskStartupOptions* inOptions, nuxo::IRefCountable* inToken, nuxo::IRefCountable* inParam,
                  uint32_t* outUniqueID) {
    if (outUniqueID != nullptr)
        *outUniqueID = 0;
    VZqTaskManager* manager = VZqTaskManager::Get();
    if (manager == nullptr)
        return -1;
    VZqTaskConcrete* process =
        manager->CreateTask(std::move(inProc), inStackSize, inName, inType, inOptions, inToken, inParam, nullptr,
                            outUniqueID);
    if (process == nullptr)
        return -1;
    const int32_t number = process->GetNumber();
    process->Release();
    return number;
}

int32_t NewZqTask(ZqTaskProc inProc, size_t inStackSize, const nuxo::VString& inName, taskusertype inType,
                  uint32_t inFlags, nuxo::IRefCountable* inParam, uint32_t* outUniqueID) {
    auto* options = new VTaskStartupOptions(inFlags, gLanguageDatabase, -1);
    nuxo::IRefCountable* token = RetainCurrentLoginToken();
    const int32_t number = NewZqTask(std::move(inProc), inStackSize, inName, inType, options, token, inParam,
                                     outUniqueID);
    options->Release();
    if (token != nullptr)
        token->Release();
    return number;
}

bool ShouldLaunchCodeInPreemptiveThread(ILanguageDatabase* inDatabase, int32_t inMethodID, int32_t inThreadSafety) {
    if (inDatabase == nullptr || inThreadSafety != 2 || !inDatabase->WithUnicodeLanguage())
        return false;
    if (inDatabase->IsHostDatabaseRemote()) {
        VZqTaskManager* manager = VZqTaskManager::Get();
        if (manager == nullptr || !manager->AreRemotePreemptiveProcessesAllowed())
            return false;
        // The legacy network layer is off (never in use) here.
    }
    VDBLanguageRoot* root = inDatabase->GetLanguageRoot();
    VDBLanguageRoot* compiled = root != nullptr ? root->GetRoot_compiled() : nullptr;
    if (compiled == nullptr)
        return false;
    // No compiled code exists yet to say which of its methods are thread-safe: only the whole
    // database (method 0) qualifies.
    return inMethodID == 0;
}

bool ShouldLaunchMethodInPreemptiveThread(ILanguageMethod* inMethod) {
    return inMethod != nullptr &&
           ShouldLaunchCodeInPreemptiveThread(inMethod->GetDatabase(), inMethod->GetID(), inMethod->GetThreadSafety());
}

int32_t LaunchMethodTask(ILanguageMethod* inMethod, size_t inStackSize, const nuxo::VString& inName,
                         taskusertype inType, uint32_t inFlags, VLanguageParameterList* ioParams,
                         uint32_t* outUniqueID, ZqTaskProc inProc, nuxo::IRefCountable* inServerUser,
                         const nuxo::VUUID& inID) {
    if (outUniqueID != nullptr)
        *outUniqueID = 0;
    VZqTaskManager* manager = VZqTaskManager::Get();
    if (manager == nullptr || inMethod == nullptr)
        return -1;
    const nuxo::VString name(inName);
    uint32_t flags = inFlags;
    // A preemptive process never gets a base window.
    if (ShouldLaunchMethodInPreemptiveThread(inMethod))
        flags = (flags & ~(kTaskOptionBaseWindow | kTaskOptionPreemptive)) | kTaskOptionPreemptive;
    auto* options = new VTaskStartupOptions(flags, inMethod->GetDatabase(), nuxo::VUUID(), inID, -1);
    VZqWorker* worker = manager->CreatePrivateWorker(name, inMethod, inServerUser);
    VLanguageParameterList empty;
    VZqWorkerMessage* message =
        VZqWorkerMessage::CreateProjectMethodMessage(inMethod, ioParams != nullptr ? ioParams : &empty, stopnewprocess);
    worker->PostMessage(message);
    message->Release();
    stopnewprocess = false;
    nuxo::IRefCountable* token = RetainCurrentLoginToken();
    VZqTaskConcrete* process = manager->CreateTask(inProc ? std::move(inProc) : ZqTaskProc(TaskZqMethodProc),
                                                   inStackSize, name, inType, options, token,
                                                   worker->GetStartupParameters(), worker, outUniqueID);
    options->Release();
    if (token != nullptr)
        token->Release();
    worker->Release();
    if (process == nullptr)
        return -1;
    const int32_t number = process->GetNumber();
    process->Release();
    return number;
}

// ---- the utility process

namespace {

std::atomic<int32_t> sUtilityTask{-1};
// How long the utility process waits for an event before it looks at its idle time again.
constexpr double kUtilityIdleCheckTicks = 60;

}  // namespace

int32_t GetUtilityTaskNumber() { return sUtilityTask.load(); }

int32_t LaunchUtilityTask() {
    if (sUtilityTask.load() != -1)
        return sUtilityTask.load();
    if (application == 0 || quitglobal != 0)
        return -1;
    nuxo::VString name;
    gs(name, 178, 1);
    if (name.IsEmpty())
        name = nuxo::VString("Utility");
    const int32_t number =
        NewZqTask(UtilityTaskProc, 0, name, kTaskTypeUtility, kTaskOptionNoContextCreation | kTaskOptionBaseWindow |
                                                                  0x04 | kTaskOptionMakeContexts,
                  nullptr, nullptr);
    if (number > 0) {
        int32_t none = -1;
        sUtilityTask.compare_exchange_strong(none, number);
    }
    return number;
}

void UtilityTaskProc(VZqTaskConcrete* inProcess, nuxo::IRefCountable*) {
    sUtilityTask.store(inProcess->GetNumber());
    if (nuxo::IRefCountable* own = inProcess->RetainLoginToken()) {
        own->Release();
    } else if (application != 0) {
        if (VZqTask* first = GetZqTask(1)) {
            nuxo::IRefCountable* token = first->RetainLoginToken();
            inProcess->SetLoginToken(token);
            if (token != nullptr)
                token->Release();
            first->Release();
        }
    }
    nuxo::VTask* task = inProcess->GetBaseTask();
    VDBLanguageContext* context = inProcess->GetLanguageContext();
    ILanguageDatabase* database = context != nullptr ? context->GetDatabase() : nullptr;
    uint32_t lastActivity = ZqTime::Ticks();
    while (!task->IsDying()) {
        VZqEvent* event = RetainNextZqEvent(kUtilityIdleCheckTicks);
        if (event != nullptr) {
            lastActivity = ZqTime::Ticks();
            if (VZqCommand* command = event->GetCommand(); command != nullptr && event->GetKind() == VZqEvent::kCommandKind) {
                const nuxo::OsType code = command->GetCode();
                if (code == nuxo::MakeOsType("ApMB") || code == nuxo::MakeOsType("ApMF")) {
                    if (database != nullptr && database->IsDatabaseMethodDefined(14)) {
                        champvar values[3];
                        values[0].kind = typkind_undefined;
                        values[0].flags = 0;
                        const int32_t longs[2] = {0, code == nuxo::MakeOsType("ApMB") ? 1 : 2};
                        for (int i = 1; i <= 2; ++i) {
                            values[i].kind = typkind_longint;
                            values[i].flags = 0;
                            values[i].u.longint = longs[i - 1];
                        }
                        champvar* params[3] = {&values[0], &values[1], &values[2]};
                        database->ExecuteDatabaseMethod(context, 14, -1, 2, params);
                        for (champvar& value : values)
                            effcv(&value);
                    }
                } else if (VZqCoreApplication::sSingleton != nullptr) {
                    VZqCoreApplication::sSingleton->ProcessZqCommand(command);
                }
            }
            // Other events would go to the process's forms and drops, which are not built yet.
            event->Release();
        }
        // With no windows, nothing shows a modeless form: a long idle period ends the process.
        if (ZqTime::TicksBetween(ZqTime::Ticks(), lastActivity) > kUtilityIdleTicks)
            break;
    }
    int32_t own = inProcess->GetNumber();
    sUtilityTask.compare_exchange_strong(own, -1);
}

void KillZqTaskAndWake(int32_t inNumber) {
    if (VZqTask* process = GetZqTask(inNumber)) {
        process->GetBaseTask()->Kill();
        process->Release();
    }
    WakeUpFiberEventQueue(inNumber);
}

void KillUtilityTask() {
    const int32_t number = sUtilityTask.load();
    if (number == -1)
        return;
    KillZqTaskAndWake(number);
    nuxo::VTaskMgr::YieldNow();
}
