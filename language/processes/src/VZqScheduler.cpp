#include "VZqScheduler.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "VZqCoreApplication.h"
#include "VZqTask.h"
#include "VZqWindowManager.h"
#include "ZqEventLoop.h"
#include "ZqEvents.h"
#include "ZqProcessEvents.h"
#include "nuxo/VMessage.h"
#include "nuxo/VSystem.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

VZqScheduler* VZqScheduler::sInstance = nullptr;
int32_t theprocessid = 0;
std::atomic<int32_t> noDirectUpdate{0};
bool ProcessTrapped = false;
int64_t gProcessTimer = 0;

int32_t frontProcess = -1;

namespace {

nuxo::IFiberScheduler* sPreviousScheduler = nullptr;
std::atomic<int32_t> sPriorityEventProcess{-1};

constexpr int64_t kNsPerMs = 1000000;
// One tick of a slice: trunc(1000 / 60) ms.
constexpr int64_t kTickNs = 16 * kNsPerMs;
// The earliest deadline a pass looks at lies at most this far ahead.
constexpr int64_t kLongestIdleNs = 1666 * kNsPerMs;

// The slice test reads the coarse clock: its grain is far below a tick and it costs a few
// nanoseconds.
int64_t CoarseNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool InMainGroup() { return nuxo::VTaskMgr::_IsCurrentCooperative(); }

bool IsMainTask() {
    nuxo::VTask* current = nuxo::VTask::GetCurrent();
    return current != nullptr && current == nuxo::VTask::GetMain();
}

}  // namespace

int64_t ZqTime::Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace {
std::atomic<ZqTime::TickSource> sTickSource{nullptr};
}  // namespace

uint32_t ZqTime::Ticks() {
    TickSource source = sTickSource.load();
    return source != nullptr ? source() : nuxo::VSystem::GetCurrentTicks();
}

ZqTime::TickSource ZqTime::SetTickSource(TickSource inSource) { return sTickSource.exchange(inSource); }

int64_t ZqTime::DeadlineAfterTicks(double inTicks) {
    return Now() + int64_t(std::trunc(inTicks * 1000.0 / 60.0)) * kNsPerMs;
}

// ---- processinfo

processinfo::processinfo(int32_t inNumber, nuxo::VTask* inTask, double inSlice)
    : fNumber(inNumber), fTask(inTask), fSlice(inSlice), fEventQueue(new VZqEventQueue) {
    if (fTask != nullptr)
        fTask->Retain();
}

processinfo::~processinfo() {
    if (fMessageToRun != nullptr)
        fMessageToRun->Release();
    if (fCurrentEvent != nullptr)
        fCurrentEvent->Release();
    delete fEventQueue;
    if (fTask != nullptr) {
        if (fTask->IsCooperative() && fTask != nuxo::VTask::GetMain())
            nuxo::VTaskMgr::FiberStoppedBeingScheduled(fTask);
        fTask->Release();
    }
}

// ---- VZqScheduler

VZqScheduler::VZqScheduler() { fTable.push_back(new processinfo(0, nuxo::VTask::GetMain(), 1)); }

VZqScheduler::~VZqScheduler() {
    for (processinfo* record : fTable)
        delete record;
    for (processinfo* record : fPending)
        delete record;
}

void VZqScheduler::SetSettings(int16_t inBusyInterval, int16_t inBusyWait, int16_t inIdleWait) {
    fBusyInterval = inBusyInterval;
    fBusyWait = inBusyWait;
    fIdleWait = inIdleWait;
}

void VZqScheduler::GetSettings(int16_t& outBusyInterval, int16_t& outBusyWait, int16_t& outIdleWait) const {
    outBusyInterval = fBusyInterval;
    outBusyWait = fBusyWait;
    outIdleWait = fIdleWait;
}

processinfo* VZqScheduler::GetProcess(int32_t inNumber) const {
    return inNumber >= 0 && inNumber < int32_t(fTable.size()) ? fTable[inNumber] : nullptr;
}

processinfo* VZqScheduler::GetCurrentProcess() {
    // Other threads never read the table: it belongs to the main thread's group.
    if (!InMainGroup())
        return nullptr;
    nuxo::VTask* current = nuxo::VTask::GetCurrent();
    if (current == nuxo::VTask::GetMain())
        return fTable[0];
    processinfo* record = GetProcess(theprocessid);
    if (record != nullptr && record->fTask == current)
        return record;
    for (processinfo* candidate : fTable)
        if (candidate != nullptr && candidate->fTask == current)
            return candidate;
    return nullptr;
}

void VZqScheduler::ExitScheduler(int32_t inReason) {
    --fLevel;
    fLastExitReason.store(inReason);
}

// ---- passes

bool VZqScheduler::NeedsToPullEvent(int32_t inBusyCode, double& outWaitTicks) {
    const int64_t now = ZqTime::Now();
    bool ready = inBusyCode == 2;
    if (!ready) {
        nuxo::VTask* main = nuxo::VTask::GetMain();
        ready = main != nullptr && main->IsAnyMessagePending();
        int64_t earliest = now + kLongestIdleNs;
        const size_t first = fTable.size() == 1 ? 0 : 1;
        for (size_t n = first; n < fTable.size(); ++n) {
            processinfo* record = fTable[n];
            if (record == nullptr)
                continue;
            if (record->fWaitFlag != nullptr) {
                if (record->fWaitFlag->load() != record->fWaitValue)
                    ready = true;
            } else if (record->fIOCounter != nullptr) {
                if (record->fIOCounter->load() <= 0)
                    ready = true;
            } else if (record->fWaitDuration <= 0) {
                ready = true;
            }
            if (record->fWaitingForEvent && record->fTask->GetMessageQueueStamp() != record->fQueueStamp)
                ready = true;
            if (record->fWaitDuration != 0) {
                if (record->fWakeDeadline <= now)
                    ready = true;
                else
                    earliest = std::min(earliest, record->fWakeDeadline);
            }
        }
        if (!ready) {
            outWaitTicks = std::min(ZqTime::NanosecondsToTicks(earliest - now), fIdleWait / 256.0);
            return true;
        }
    }
    const double sinceLastPull = ZqTime::NanosecondsToTicks(now - fLastPull);
    if (sinceLastPull >= std::max<int32_t>(fBusyInterval, 1)) {
        outWaitTicks = fBusyWait / 256.0;
        return true;
    }
    return false;
}

bool VZqScheduler::_IsRunnable(processinfo* inRecord, int32_t inMode, int64_t inNow) {
    if (inRecord->fSuspendCount != 0)
        return false;
    const bool timed = inRecord->fWaitDuration != 0;
    const bool deadlinePassed = timed && inRecord->fWakeDeadline <= inNow;
    bool run;
    if (inRecord->fWaitFlag != nullptr) {
        run = inRecord->fWaitFlag->load() != inRecord->fWaitValue ||
              (inRecord->fIOCounter != nullptr && inRecord->fIOCounter->load() <= 0) || deadlinePassed;
    } else if (inRecord->fIOCounter != nullptr) {
        run = inRecord->fIOCounter->load() <= 0 || deadlinePassed;
    } else if (!timed) {
        return true;
    } else if (inMode == 1) {
        run = !inRecord->fWaitingForEvent && deadlinePassed;
    } else if (deadlinePassed) {
        run = true;
    } else {
        run = false;
        if (inRecord->fWaitingForEvent) {
            VZqWindowManager* windows = VZqWindowManager::Get();
            run = inRecord->fTask->GetMessageQueueStamp() != inRecord->fQueueStamp ||
                  !inRecord->fEventQueue->IsEmpty() ||
                  (windows != nullptr && noDirectUpdate.load() == 0 && WithSystemEventPolling() &&
                   windows->GetFirstDirtyWindowStateEligibleForUpdate(inRecord->fNumber) != nullptr) ||
                  inRecord->fMessageToRun != nullptr;
        }
    }
    if (run)
        inRecord->fWaitDuration = 0;
    return run;
}

void VZqScheduler::_RunSlice(processinfo* inRecord) {
    escape = inRecord->fSavedEscape;
    theprocessid = inRecord->fNumber;
    gProcessTimer = CoarseNow() + int64_t(inRecord->fSlice) * kTickNs;
    ExitScheduler(1);
    nuxo::VTaskMgr::YieldToFiber(inRecord->fTask);
    EnterScheduler();
    inRecord->fSavedEscape = escape;
    theprocessid = 0;
}

void VZqScheduler::_RemoveDead(int32_t inNumber) {
    processinfo* record = fTable[inNumber];
    if (sPriorityEventProcess.load() == inNumber)
        sPriorityEventProcess.store(-1);
    if (frontProcess == inNumber)
        frontProcess = -1;
    if (VZqWindowManager* windows = VZqWindowManager::Get())
        windows->RemoveStatesOfProcess(inNumber);
    fTable[inNumber] = nullptr;
    delete record;
}

bool VZqScheduler::ScheduleOneProcess(int32_t inNumber, int32_t inMode) {
    if (inNumber < 1 || inNumber >= int32_t(fTable.size()) || fTable[inNumber] == nullptr)
        return false;
    processinfo* record = fTable[inNumber];
    if (record->fTask->GetState() == nuxo::TS_DEAD) {
        _RemoveDead(inNumber);
        return false;
    }
    if (!_IsRunnable(record, inMode, ZqTime::Now()))
        return false;
    _RunSlice(record);
    if (record->fTask->GetState() == nuxo::TS_DEAD)
        _RemoveDead(inNumber);
    return true;
}

void VZqScheduler::_GiveBackAndRunMessages(processinfo* inRecord) {
    for (;;) {
        nuxo::VTaskMgr::YieldToFiber(nuxo::VTask::GetMain());
        nuxo::VMessage* message = inRecord->fMessageToRun;
        if (message == nullptr || inRecord->fRunningMessage)
            return;
        inRecord->fRunningMessage = true;
        message->Execute();
        inRecord->fMessageToRun = nullptr;
        inRecord->fRunningMessage = false;
        message->Release();
    }
}

template <class Done>
void VZqScheduler::_MainWait(Done inDone, int64_t inDeadline) {
    const bool outside = fLevel == 0;
    const int32_t savedReason = fLastExitReason.load();
    if (outside)
        EnterScheduler();
    while (!inDone()) {
        const int64_t now = ZqTime::Now();
        if (inDeadline != 0 && now >= inDeadline)
            break;
        scanprocess(false, false);
        if (inDone())
            break;
        // Nothing to run: sleep in the event wait until a deadline, a wake-up or the end of the
        // wait, instead of spinning.
        double waitTicks = 0;
        if (NeedsToPullEvent(1, waitTicks) && waitTicks > 0) {
            double seconds = waitTicks / 60.0;
            if (inDeadline != 0)
                seconds = std::min(seconds, double(inDeadline - ZqTime::Now()) / 1e9);
            ExitScheduler(2);
            if (!inDone() && seconds > 0)
                ReceiveNextNSEvent(seconds);
            EnterScheduler();
        }
    }
    if (outside) {
        ExitScheduler(savedReason);
    }
}

void VZqScheduler::Yield() {
    if (CoarseNow() < gProcessTimer)
        return;
    YieldNow();
    if (IsMainTask())
        gProcessTimer = CoarseNow() + kTickNs;
}

void VZqScheduler::YieldNow() {
    if (!InMainGroup())
        return;
    if (!IsMainTask()) {
        if (processinfo* record = GetCurrentProcess())
            _GiveBackAndRunMessages(record);
        return;
    }
    if (fLevel != 0) {
        scanprocess(false, false);
        return;
    }
    const int32_t savedReason = fLastExitReason.load();
    EnterScheduler();
    SetSystemEventPolling(false);
    for (int32_t n = 1; n < int32_t(fTable.size()); ++n)
        ScheduleOneProcess(n, 1);
    scanprocess_comm();
    SetSystemEventPolling(true);
    ExitScheduler(savedReason);
}

void VZqScheduler::WaitFlag(std::atomic<int32_t>* inFlag, int32_t inValue) {
    if (inFlag->load() != inValue || !InMainGroup())
        return;
    if (IsMainTask()) {
        _MainWait([&] { return inFlag->load() != inValue; }, 0);
        return;
    }
    processinfo* record = GetCurrentProcess();
    if (record == nullptr)
        return;
    record->fWaitFlag = inFlag;
    record->fWaitValue = inValue;
    while (inFlag->load() == inValue)
        _GiveBackAndRunMessages(record);
    record->fWaitFlag = nullptr;
}

void VZqScheduler::WaitFlagWithTimeout(std::atomic<int32_t>* inFlag, int32_t inValue, int32_t inTimeoutMs) {
    if (inFlag->load() != inValue || !InMainGroup())
        return;
    if (IsMainTask()) {
        _MainWait([&] { return inFlag->load() != inValue; },
                  ZqTime::Now() + int64_t(std::max(inTimeoutMs, 0)) * kNsPerMs);
        return;
    }
    processinfo* record = GetCurrentProcess();
    if (record == nullptr || inTimeoutMs <= 0)
        return;
    const double ticks = std::max(1.0, std::trunc(double(inTimeoutMs) * 60.0 / 1000.0));
    record->fWaitFlag = inFlag;
    record->fWaitValue = inValue;
    record->fWaitDuration = ticks;
    record->fWakeDeadline = ZqTime::DeadlineAfterTicks(ticks);
    _GiveBackAndRunMessages(record);
    record->fWaitFlag = nullptr;
    record->fWaitDuration = 0;
}

void VZqScheduler::WaitForEvent(double inTicks) {
    processinfo* record = GetCurrentProcess();
    if (record == nullptr)
        return;
    ++fEventWaiters;
    record->fWaitingForEvent = true;
    record->fWaitDuration = inTicks;
    record->fQueueStamp = record->fTask->GetMessageQueueStamp();
    record->fWakeDeadline = ZqTime::DeadlineAfterTicks(inTicks);
    int32_t previousState = 0;
    record->fTask->_SetUserStateIfNone(kTaskUserStateWaitingForEvent, previousState);
    if (record->fNumber != 0) {
        _GiveBackAndRunMessages(record);
    } else if (fLevel == 0) {
        const int32_t savedReason = fLastExitReason.load();
        EnterScheduler();
        scanprocess(true, true);
        ExitScheduler(savedReason);
    } else if (fTable.size() > 1) {
        scanprocess(true, true);
    } else {
        ExitScheduler(2);
        fLastPull = ZqTime::Now();
        ReceiveNextNSEvent(inTicks / 60.0);
        EnterScheduler();
    }
    record->fWaitDuration = 0;
    record->fWaitingForEvent = false;
    --fEventWaiters;
    record->fTask->SetUserState(previousState);
}

void VZqScheduler::SetSystemEventPolling(bool inPolling) {
    processinfo* record = GetCurrentProcess();
    const int32_t step = inPolling ? -1 : 1;
    fPollingOff += step;
    if (record != nullptr)
        record->fPollingOff += step;
}

void VZqScheduler::SetCurrentProcessSystemEventPolling(int32_t inCount) {
    processinfo* record = GetCurrentProcess();
    if (record == nullptr)
        return;
    fPollingOff += inCount - record->fPollingOff;
    record->fPollingOff = inCount;
}

int32_t VZqScheduler::GetCurrentProcessSystemEventPolling() {
    processinfo* record = GetCurrentProcess();
    return record == nullptr ? 0 : record->fPollingOff;
}

bool VZqScheduler::WithSystemEventPolling() const {
    auto* self = const_cast<VZqScheduler*>(this);
    if (self->fPaused) {
        if (ZqTime::Now() < self->fPauseDeadline)
            return false;
        self->fPaused = false;
    }
    return fPollingOff.load() == 0;
}

void VZqScheduler::PauseSystemEventPolling() {
    fPauseDeadline = ZqTime::Now() + 200 * kNsPerMs;
    fPaused = true;
}

void VZqScheduler::PollAndExecuteUpdateEvent() {
    processinfo* record = GetCurrentProcess();
    if (record == nullptr)
        return;
    if (VZqEvent* update = PollZqUpdateEvent(record->fNumber, false)) {
        update->Execute();
        update->Release();
    }
}

void VZqScheduler::SetDirectUpdate(bool inAllow) {
    if (processinfo* record = GetCurrentProcess())
        record->fDirectUpdateOff += inAllow ? -1 : 1;
}

void VZqScheduler::SetDirectUpdateAllowedEvenIfWaitingForFlag(bool inOn) {
    if (processinfo* record = GetCurrentProcess())
        record->fDirectUpdateWhileWaiting += inOn ? 1 : -1;
}

void VZqScheduler::WakeUpSystemEventPolling() {
    if (!InMainGroup() && fLastExitReason.load() == 2)
        NSWakeUpEventLoop();
}

void VZqScheduler::RequiresSystemEventPolling() { fLastPull = 0; }

bool VZqScheduler::ExecuteInProcess0() { return !IsMainTask(); }

bool VZqScheduler::RunFiber(nuxo::VTask* inTask, bool* ioContinue) {
    if (inTask == nullptr || inTask->GetKind() != nuxo::MakeOsType("zqut") || inTask->GetOwnerObject() == nullptr ||
        inTask->GetState() != nuxo::TS_CREATED)
        return false;
    const int32_t number = int32_t(inTask->GetOwnerValue());
    if (InMainGroup()) {
        processinfo* record = GetProcess(number);
        // Only the record made for this very task lets the base library start the fiber.
        if (record != nullptr && record->fTask == inTask)
            return true;
        *ioContinue = false;
        return CreateProcess(number, inTask, 1) > 0;
    }
    {
        std::lock_guard<std::mutex> guard(fPendingLock);
        fPending.push_back(new processinfo(number, inTask, 1));
    }
    *ioContinue = false;
    NSWakeUpEventLoop();
    return true;
}

int32_t VZqScheduler::CreateProcess(int32_t inNumber, nuxo::VTask* inTask, double inSlice) {
    auto* record = new processinfo(inNumber, inTask, inSlice);
    if (InMainGroup())
        return _ActivateProcess(record);
    std::lock_guard<std::mutex> guard(fPendingLock);
    fPending.push_back(record);
    return 0;
}

int32_t VZqScheduler::_ActivateProcess(processinfo* inRecord) {
    const int32_t number = inRecord->fNumber;
    if (number >= 1 && number < int32_t(fTable.size()) && fTable[number] != nullptr) {
        // A number comes back only once the record of its previous process is gone.
        if (fTable[number]->fTask->GetState() == nuxo::TS_DEAD && fTable[number]->fTask != inRecord->fTask)
            _RemoveDead(number);
    }
    if (number < 1 || (number < int32_t(fTable.size()) && fTable[number] != nullptr)) {
        delete inRecord;
        return -1;
    }
    if (number >= int32_t(fTable.size()))
        fTable.resize(size_t(number) + 1, nullptr);
    fTable[number] = inRecord;
    nuxo::VTask* previousStarter = fStarter;
    fStarter = nuxo::VTask::GetCurrent();
    const bool started = inRecord->fTask->Run();
    fStarter = previousStarter;
    if (!started) {
        fTable[number] = nullptr;
        delete inRecord;
        return -1;
    }
    return number;
}

void VZqScheduler::ActivatePendingProcesses() {
    std::vector<processinfo*> pending;
    {
        std::lock_guard<std::mutex> guard(fPendingLock);
        pending.swap(fPending);
    }
    for (processinfo* record : pending)
        _ActivateProcess(record);
}

// ---- free functions

void initprocesses() {
    if (VZqScheduler::sInstance != nullptr)
        return;
    VZqScheduler::sInstance = new VZqScheduler;
    frontProcess = -1;
    sPriorityEventProcess.store(-1);
    theprocessid = 0;
    ProcessTrapped = true;
    if (noDirectUpdate.load() != 0)
        --noDirectUpdate;
    sPreviousScheduler = nuxo::VTaskMgr::RetainFiberScheduler();
    nuxo::VTaskMgr::SetFiberScheduler(VZqScheduler::sInstance);
    int16_t busyInterval, busyWait, idleWait;
    ConvertSettingToSchedulerValues(GetDatabaseSchedulerSetting(), busyInterval, busyWait, idleWait);
    VZqScheduler::sInstance->SetSettings(busyInterval, busyWait, idleWait);
}

void deinitprocesses() {
    if (VZqScheduler::sInstance == nullptr)
        return;
    ProcessTrapped = false;
    ++noDirectUpdate;
    if (sPreviousScheduler != nullptr) {
        nuxo::VTaskMgr::SetFiberScheduler(sPreviousScheduler);
        sPreviousScheduler->Release();
        sPreviousScheduler = nullptr;
    }
    frontProcess = -1;
    VZqScheduler::sInstance->Release();
    VZqScheduler::sInstance = nullptr;
}

int32_t scanprocess_comm() { return 1; }

void scanprocess(bool inPollEvents, bool inRunMessages) {
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (scheduler == nullptr || !IsMainTask())
        return;
    int32_t busy = scanprocess_comm();
    if (inPollEvents) {
        double waitTicks = 0;
        while (scheduler->WithSystemEventPolling() && scheduler->fEventWaiters > 0 &&
               scheduler->NeedsToPullEvent(busy, waitTicks)) {
            scheduler->fLastPull = ZqTime::Now();
            scheduler->ExitScheduler(2);
            bool got = ReceiveNextNSEvent(waitTicks / 60.0);
            scheduler->EnterScheduler();
            if (!got) {
                scheduler->fLastWaitTimedOut = true;
                break;
            }
            scheduler->fLastWaitTimedOut = false;
            bool drained = false;
            while (scheduler->WithSystemEventPolling() && scheduler->fEventWaiters > 0) {
                scanprocess_comm();
                scheduler->fLastPull = ZqTime::Now();
                scheduler->ExitScheduler(2);
                got = ReceiveNextNSEvent(0);
                scheduler->EnterScheduler();
                if (!got) {
                    drained = true;
                    break;
                }
            }
            if (drained)
                break;
            busy = scanprocess_comm();
        }
    }
    if (inRunMessages) {
        if (scheduler->fCallRunLoop) {
            // One pass of the run loop: one drain of the main task's queue.
            scheduler->ExitScheduler(2);
            nuxo::VTask::ExecuteMessages(false);
            scheduler->EnterScheduler();
        }
        nuxo::VTask::ExecuteMessages(scheduler->fLastWaitTimedOut);
    }
    sched_yield();
    // The size is read again after every process: one added meanwhile runs in this pass.
    for (int32_t n = 1; n < scheduler->GetTableSize(); ++n)
        scheduler->ScheduleOneProcess(n, 0);
    if (inRunMessages)
        scheduler->ActivatePendingProcesses();
}

void ConvertSettingToSchedulerValues(int32_t inSetting, int16_t& outBusyInterval, int16_t& outBusyWait,
                                     int16_t& outIdleWait) {
    switch (inSetting) {
        case -3: outBusyInterval = 0; outBusyWait = 256; outIdleWait = 4096; return;
        case -2: outBusyInterval = 0; outBusyWait = 0; outIdleWait = 2048; return;
        case -1: outBusyInterval = 5; outBusyWait = 0; outIdleWait = 256; return;
        default: break;
    }
    outBusyInterval = int16_t(std::min(inSetting & 0x7F, 20));
    outIdleWait = int16_t(std::min((inSetting >> 8) & 0x7F, 100) * 256);
    outBusyWait = int16_t(std::min((inSetting >> 16) & 0x7F, 100) * 256);
    if (outBusyWait > outIdleWait) {
        int16_t busyInterval = 0, busyWait = 0, idleWait = 0;
        if (VZqScheduler::sInstance != nullptr)
            VZqScheduler::sInstance->GetSettings(busyInterval, busyWait, idleWait);
        outBusyWait = busyWait;
    }
}

void GetStdSchedulerValues(int32_t inKind, int16_t& outBusyInterval, int16_t& outBusyWait, int16_t& outIdleWait) {
    if (inKind >= 0 && inKind <= 2) {
        ConvertSettingToSchedulerValues(inKind - 3, outBusyInterval, outBusyWait, outIdleWait);
        return;
    }
    outBusyInterval = outBusyWait = outIdleWait = 0;
}

int32_t ConvertSchedulerValuesToSetting(int16_t inBusyInterval, int16_t inBusyWait, int16_t inIdleWait) {
    for (int32_t setting = -3; setting <= -1; ++setting) {
        int16_t busyInterval, busyWait, idleWait;
        ConvertSettingToSchedulerValues(setting, busyInterval, busyWait, idleWait);
        if (busyInterval == inBusyInterval && busyWait == inBusyWait && idleWait == inIdleWait)
            return setting;
    }
    int32_t result = std::min<int32_t>(inBusyInterval, 20);
    result |= std::min((inIdleWait / 256) & 0x7F, 100) << 8;
    result |= std::min((inBusyWait / 256) & 0x7F, 100) << 16;
    return result < -3 ? -2 : result;
}

int32_t GetDatabaseSchedulerSetting() { return -2; }

void SetProcessSuspended(int32_t inNumber, bool inSuspend) {
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (scheduler == nullptr || !InMainGroup())
        return;
    if (processinfo* record = scheduler->GetProcess(inNumber))
        record->fSuspendCount += inSuspend ? 1 : -1;
}

void WakeUpFiberEventQueue(int32_t inNumber) {
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (scheduler == nullptr || !InMainGroup())
        return;
    if (processinfo* record = scheduler->GetProcess(inNumber); record != nullptr && record->fWaitingForEvent)
        record->fWakeDeadline = ZqTime::Now();
}

void waitIO(std::atomic<int32_t>* inCounter) {
    if (VZqScheduler::sInstance != nullptr)
        if (processinfo* record = VZqScheduler::sInstance->GetCurrentProcess())
            record->fIOCounter = inCounter;
}

void AbandonProcessIO(int32_t inNumber) {
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (scheduler == nullptr || !InMainGroup())
        return;
    if (processinfo* record = scheduler->GetProcess(inNumber); record != nullptr && record->fIOCounter != nullptr)
        record->fIOCounter->store(-10052);
}

int32_t GetMinFreeStack(int32_t inNumber) {
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    processinfo* record = scheduler != nullptr && InMainGroup() ? scheduler->GetProcess(inNumber) : nullptr;
    if (record == nullptr || record->fLowestFreeStack < 0)
        return int32_t(std::min<size_t>(nuxo::VTaskMgr::GetCurrentFreeStackSize(), INT32_MAX));
    return record->fLowestFreeStack;
}

void setpriorityevent(int32_t inNumber) { sPriorityEventProcess.store(inNumber); }

int32_t getpriorityevent() { return sPriorityEventProcess.load(); }
