// The main loop of the application object: each pass creates the first process, gives the
// cooperative processes their slices until the first process is done, a quit is asked or no
// process is left, and runs the shutdown; a restart held at that point starts the next pass.
// Interrupt signals are watched on a thread of their own for the length of the loop, so that they
// are answered also while the shutdown waits for processes.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "LanguageDatabase.h"
#include "LegacyServices.h"
#include "VDatabaseStartupParameters.h"
#include "VZqApplication.h"
#include "VZqDatabase_application.h"
#include "VZqScheduler.h"
#include "ZqEventLoop.h"
#include "ZqEvents.h"
#include "ZqFirstProcess.h"
#include "ZqLaunch.h"
#include "ZqProcessEvents.h"
#include "ZqShutdown.h"
#include "ZqSignals.h"
#include "nuxo/VLogger.h"
#include "nuxo/VMessage.h"
#include "nuxo/VTask.h"

using nuxo::VString;

namespace {

constexpr nuxo::OsType kQuitCommand = nuxo::MakeOsType("QUIT");
// A quit asked by an interrupt that the processes have not carried out by then is done directly.
constexpr int kInterruptQuitDelayMs = 2000;

void LogInterrupt(const char* inText) {
    nuxo::VProcess* process = nuxo::VProcess::Get();
    nuxo::VLogger* logger = process != nullptr ? process->GetLogger() : nullptr;
    if (logger == nullptr) return;
    logger->LogMessage(nuxo::EML_Warning, VString(inText), VString("Zq"));
    logger->Flush();
}

}  // namespace

bool VZqApplication::Start() {
    bool ok = _Init_EngineSettings();
    if (ok) ok = _Init_CommonProgressIndicators();
    if (ok) ok = ReadSystemStartupParameters();
    ShowCustomDialogIfNecessary();
    if (!ok) LogError(VString("Zq: no database to open"));
    return ok;
}

void VZqApplication::RunFirstProcess(VZqTaskConcrete* inProcess, nuxo::IRefCountable* inParam) {
    premieretache(inProcess, inParam);
}

void VZqApplication::DoRun() {
    if (!Start()) {
        SetExitStatus(kExitStartFailed);
        return;
    }
    void* activity = CreateNSActivityDisablingAppNap(false);
    fRestartCauses.clear();
    const int stop = eventfd(0, EFD_CLOEXEC);
    std::thread watcher;
    if (stop >= 0 && GetInterruptEvent() >= 0) watcher = std::thread([this, stop] { _WatchInterrupts(stop); });
    while (_RunPass()) {
    }
    if (watcher.joinable()) {
        const uint64_t one = 1;
        ssize_t written = write(stop, &one, sizeof(one));
        (void)written;  // the counter cannot be full: it is written once
        watcher.join();
    }
    if (stop >= 0) close(stop);
    NSReleaseActivity(activity);
}

bool VZqApplication::_RunPass() {
    quitglobal = quit = peutquit = 0;
    instartup = okkillpremieretache = dejacallexitproc = false;
    structprocess = -1;
    VString name = gs(170, 2);
    if (name.IsEmpty()) name = VString("Main process");
    uint32_t id = 0;
    const int32_t first = NewZqTask(
        [this](VZqTaskConcrete* process, nuxo::IRefCountable* param) { RunFirstProcess(process, param); }, 0, name,
        kTaskTypeFirst, 0, nullptr, &id);
    if (first <= 0) {
        LogError(VString("Zq: the first process could not be created"));
        SetExitStatus(kExitStartFailed);
        if (fNextStartupParameters != nullptr) fNextStartupParameters->Release();
        fNextStartupParameters = nullptr;
        return false;
    }
    do {
        [[maybe_unused]] CocoaNSAutoReleasePool pool;
        scanprocess(true, true);
    } while (!(quit != 0 && peutquit != 0) && quitglobal == 0 && HasActiveZqTasks());

    const bool restarting = fNextStartupParameters != nullptr;
    fermepourquit = restarting ? 0 : 1;
    ferme();
    // The shutdown sets fermepourquit when processes outlived it: the program must quit, and
    // starting again beside them would run two databases' processes at once.
    if (restarting && fermepourquit != 0 && fNextStartupParameters != nullptr) {
        LogError(VString("Zq: processes did not end: the restart is dropped"));
        fNextStartupParameters->Release();
        fNextStartupParameters = nullptr;
    }
    _CloseApplicationDatabase();
    return fNextStartupParameters != nullptr && _AcceptRestart();
}

void VZqApplication::_CloseApplicationDatabase() {
    VZqDatabase_application* database = GetDatabaseApplication();
    if (database == nullptr) return;
    TellDatabaseWillClose(database);
    SetApplicationDatabase(nullptr);
    database->Release();
}

bool VZqApplication::_AcceptRestart() {
    const VString cause = fRestartCause;
    fRestartCause.Clear();
    bool seen = false;
    for (const VString& earlier : fRestartCauses)
        if (earlier.EqualToStringRaw(cause)) seen = true;
    if (!seen) {
        fRestartCauses.push_back(cause);
        return true;
    }
    if (!IsHeadLess()) return true;
    // Nobody can break a loop of restarts of a run without interface.
    VString line("Zq: restart asked again for the same cause (");
    line.AppendString(cause.IsEmpty() ? VString("no reason given") : cause).AppendCString("): quitting");
    LogError(line);
    fNextStartupParameters->Release();
    fNextStartupParameters = nullptr;
    SetExitStatus(kExitStartFailed);
    return false;
}

void VZqApplication::_WatchInterrupts(int inStopEvent) {
    using Clock = std::chrono::steady_clock;
    uint32_t requests = 0;
    bool deadlineSet = false;
    Clock::time_point deadline;
    for (;;) {
        int timeout = -1;
        if (deadlineSet) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = left > 0 ? int(left) : 0;
        }
        struct pollfd events[2] = {{GetInterruptEvent(), POLLIN, 0}, {inStopEvent, POLLIN, 0}};
        const int ready = poll(events, 2, timeout);
        if (ready < 0) continue;  // interrupted by a signal: look again
        if (events[1].revents != 0) return;
        if (deadlineSet && Clock::now() >= deadline) {
            deadlineSet = false;
            nuxo::VFunctionMessage::PostToMainTask([] {
                VZqApplication* application = VZqApplication::Get();
                if (application != nullptr && !application->IsQuitting()) application->QuitAsynchronously(nullptr);
            });
            NSWakeUpEventLoop();
        }
        if (events[0].revents == 0) continue;
        for (uint32_t taken = TakeInterruptRequests(); taken > 0; --taken) {
            ++requests;
            if (requests == 1) {
                LogInterrupt("Zq: interrupted: quitting");
                // The processes quit the way the menu command does; when none can take the
                // command, or it has not made the program quit in time, the loop quits itself.
                nuxo::VFunctionMessage::PostToMainTask([] {
                    VZqApplication* application = VZqApplication::Get();
                    if (application != nullptr && !PostZqCommand(-1, kQuitCommand, -1, 0, VString()))
                        application->QuitAsynchronously(nullptr);
                });
                deadline = Clock::now() + std::chrono::milliseconds(kInterruptQuitDelayMs);
                deadlineSet = true;
            } else if (requests == 2) {
                LogInterrupt("Zq: interrupted again: quitting at once");
                deadlineSet = false;
                QuitAsynchronously(nullptr);
            } else {
                LogError(VString("Zq: interrupted a third time: ending without waiting for the processes"));
                EndProcess(kExitTasksLeft);
                return;
            }
            NSWakeUpEventLoop();
        }
    }
}

// ---- quitting and restarting

void VZqApplication::QuitAsynchronously(const VString* inReason) {
    // A remote application database's server monitor stops here once clients exist.
    VZqCoreApplication::QuitAsynchronously(inReason);
}

void VZqApplication::RestartAsynchronously(const VString* inReason, VDatabaseStartupParameters* inParameters) {
    if (inParameters != fNextStartupParameters) {
        if (inParameters != nullptr) inParameters->Retain();
        if (fNextStartupParameters != nullptr) fNextStartupParameters->Release();
        fNextStartupParameters = inParameters;
    }
    fRestartCause = inReason != nullptr ? *inReason : VString();
    QuitAsynchronously(inReason);
}

void VZqApplication::RestartAsynchronouslyWithTimeout(int32_t, const VString* inReason,
                                                      VDatabaseStartupParameters* inParameters) {
    RestartAsynchronously(inReason, inParameters);
}

void VZqApplication::ConfirmAndRestart(VDatabaseStartupParameters* inParameters) {
    RestartAsynchronously(nullptr, inParameters);
}

VDatabaseStartupParameters* VZqApplication::ForgetNextStartupParameters() {
    VDatabaseStartupParameters* parameters = fNextStartupParameters;
    fNextStartupParameters = nullptr;
    return parameters;
}

bool VZqApplication::ProcessZqCommand(VZqCommand* inCommand) {
    if (inCommand == nullptr) return false;
    if (inCommand->GetCode() == kQuitCommand) {
        // The design process, which would take the command first, does not exist.
        switch (inCommand->GetParam1()) {
            case -1: QuitAsynchronously(nullptr); break;
            case -2: ConfirmAndQuit(); break;
            default: RestartAsynchronouslyWithTimeout(inCommand->GetParam1(), nullptr, nullptr); break;
        }
        return true;
    }
    return VZqCoreApplication::ProcessZqCommand(inCommand);
}

void VZqApplication::DoInBackgroundChanged() {
    VZqCoreApplication::DoInBackgroundChanged();
    const bool background = IsInBackground();
    // The design process would save its editors ('sALL') or reload its texts ('XLIF'): it does
    // not exist, so structprocess stays -1.
    if (structprocess > 0) PostZqCommand(structprocess, nuxo::MakeOsType(background ? "sALL" : "XLIF"));
    ILanguageDatabase* database = gLanguageDatabase;
    if (database == nullptr || application == 0 || !database->IsDatabaseMethodDefined(14)) return;
    const int32_t utility = LaunchUtilityTask();
    if (utility != -1) PostZqCommand(utility, nuxo::MakeOsType(background ? "ApMB" : "ApMF"));
}
