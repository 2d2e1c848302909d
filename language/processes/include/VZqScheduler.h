// The cooperative scheduler. Every cooperative language process is a fiber of the main thread;
// the main fiber is the scheduler: each pass (scanprocess) pulls system events when a process
// waits for them, runs the main task's messages, then gives every ready process one slice of one
// tick (1/60 s) by switching to its fiber. A process gives the main fiber back when its slice is
// over (Yield), when it waits (for a flag, an I/O counter or an event) or when it ends. Fibers
// never switch to each other directly. The base library reaches the scheduler through
// nuxo::IFiberScheduler. All passes, records and switches belong to the main thread; other
// threads only queue new fibers (RunFiber), change the polling counts and wake the event wait.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "nuxo/IFiberScheduler.h"
#include "nuxo/VObject.h"

namespace nuxo {
class VMessage;
class VTask;
}  // namespace nuxo

class VZqEvent;
class VZqEventQueue;
class VZqTask;

// Monotonic time in nanoseconds and the tick arithmetic.
namespace ZqTime {
int64_t Now();
// A duration of ticks as a deadline: trunc(ticks × 1000 / 60) milliseconds from now.
int64_t DeadlineAfterTicks(double inTicks);
// Elapsed nanoseconds as fractional ticks.
inline double NanosecondsToTicks(int64_t inNs) { return double(inNs) / (1e9 / 60.0); }
// The program's tick count (1/60 s), by which the shutdown and the utility process count their
// limits; tests give their own source (null: the system's), and the previous one is answered.
uint32_t Ticks();
using TickSource = uint32_t (*)();
TickSource SetTickSource(TickSource inSource);
// The distance between two tick values, taken as an absolute difference.
inline uint32_t TicksBetween(uint32_t inFirst, uint32_t inSecond) {
    return inFirst > inSecond ? inFirst - inSecond : inSecond - inFirst;
}
}  // namespace ZqTime

// The scheduler's record of one process.
class processinfo : public nuxo::VObject {
public:
    processinfo(int32_t inNumber, nuxo::VTask* inTask, double inSlice);
    ~processinfo() override;

    int32_t fNumber;
    bool fWaitingForEvent = false;
    int32_t fSuspendCount = 0;
    double fWaitDuration = 0;  // ticks; 0: no time-out
    int64_t fWakeDeadline = 0;
    std::atomic<int32_t>* fIOCounter = nullptr;  // positive while an I/O is pending
    int32_t fQueueStamp = 0;
    std::atomic<int32_t>* fWaitFlag = nullptr;
    int32_t fWaitValue = 0;
    nuxo::VTask* fTask;  // retained
    double fSlice;
    int32_t fDirectUpdateOff = 0;
    int32_t fLowestFreeStack = -1;
    int32_t fPollingOff = 0;
    int32_t fFrontStamp = 0;
    nuxo::VMessage* fMessageToRun = nullptr;     // retained
    bool fRunningMessage = false;
    nuxo::VMessage* fMessageToAnswer = nullptr;  // not retained: its sender waits for it
    int32_t fDirectUpdateWhileWaiting = 0;
    VZqEventQueue* fEventQueue;  // owned
    VZqEvent* fCurrentEvent = nullptr;  // retained
    bool fLastWasUpdate = false;
    // The interpreter's per-process globals, saved while the fiber does not run.
    VZqTask* fSavedCurtu = nullptr;
    int16_t fSavedErreure = 0;
    uint8_t fSavedEscape = 0;
};

class VZqScheduler : public nuxo::VObject, public nuxo::IFiberScheduler {
public:
    static VZqScheduler* sInstance;

    VZqScheduler();
    ~VZqScheduler() override;

    // ---- nuxo::IFiberScheduler
    void Yield() override;
    void YieldNow() override;
    void WaitFlag(std::atomic<int32_t>* inFlag, int32_t inValue) override;
    void WaitFlagWithTimeout(std::atomic<int32_t>* inFlag, int32_t inValue, int32_t inTimeoutMs) override;
    void SetSystemEventPolling(bool inPolling) override;
    bool WithSystemEventPolling() const override;
    void PollAndExecuteUpdateEvent() override;
    void SetDirectUpdate(bool inAllow) override;
    void WakeUpSystemEventPolling() override;
    void RequiresSystemEventPolling() override;
    bool RunFiber(nuxo::VTask* inTask, bool* ioContinue) override;
    void SetSystemCallCFRunloop(bool inOn) override { fCallRunLoop = inOn; }
    bool ExecuteInProcess0() override;
    void SetDirectUpdateAllowedEvenIfWaitingForFlag(bool inOn) override;

    // ---- settings (busy interval in ticks, waits in 1/256 tick)
    void SetSettings(int16_t inBusyInterval, int16_t inBusyWait, int16_t inIdleWait);
    void GetSettings(int16_t& outBusyInterval, int16_t& outBusyWait, int16_t& outIdleWait) const;

    // ---- passes
    // Whether a pass pulls a system event, and for how many ticks it may wait.
    bool NeedsToPullEvent(int32_t inBusyCode, double& outWaitTicks);
    // Runs one slice of the process when its wake condition holds (mode 0 ordinary, 1 nested).
    bool ScheduleOneProcess(int32_t inNumber, int32_t inMode);
    int32_t CreateProcess(int32_t inNumber, nuxo::VTask* inTask, double inSlice);
    void ActivatePendingProcesses();
    // The calling process's record (the main task's for the main fiber), or null.
    processinfo* GetCurrentProcess();
    processinfo* GetProcess(int32_t inNumber) const;
    int32_t GetTableSize() const { return int32_t(fTable.size()); }
    // Waits for a user event for at most that many ticks.
    void WaitForEvent(double inTicks);
    int32_t GetEventWaiters() const { return fEventWaiters; }

    void PauseSystemEventPolling();
    void CancelPauseSystemEventPolling() { fPaused = false; }
    void SetCurrentProcessSystemEventPolling(int32_t inCount);
    int32_t GetCurrentProcessSystemEventPolling();
    int32_t GetPollingOffCount() const { return fPollingOff.load(); }

    // The nesting level: 1 while the main fiber runs scheduler code.
    int32_t GetLevel() const { return fLevel; }
    void ExitScheduler(int32_t inReason);
    void EnterScheduler() { ++fLevel; }
    int32_t GetLastExitReason() const { return fLastExitReason.load(); }
    int64_t GetLastPull() const { return fLastPull; }
    // The fiber that is starting a process: the new fiber gives control back to it first, so that
    // a process that starts another one goes on with its slice.
    nuxo::VTask* GetFiberStarter() const { return fStarter; }

private:
    friend void scanprocess(bool, bool);
    friend class processinfo;

    bool _IsRunnable(processinfo* inRecord, int32_t inMode, int64_t inNow);
    void _RunSlice(processinfo* inRecord);
    // A dead process's record leaves the table.
    void _RemoveDead(int32_t inNumber);
    int32_t _ActivateProcess(processinfo* inRecord);
    // The fiber side after it resumes: runs the messages to run that it finds.
    void _GiveBackAndRunMessages(processinfo* inRecord);
    // The main fiber's waits: passes until the condition holds or the deadline (0: none) passed.
    template <class Done>
    void _MainWait(Done inDone, int64_t inDeadline);

    std::vector<processinfo*> fTable;  // slot 0: the main task
    std::vector<processinfo*> fPending;
    std::mutex fPendingLock;
    std::atomic<int32_t> fPollingOff{0};
    int64_t fPauseDeadline = 0;
    bool fPaused = false;
    bool fCallRunLoop = false;
    int32_t fEventWaiters = 0;
    int64_t fLastPull = 0;
    int16_t fBusyInterval = 0;
    int16_t fIdleWait = 2048;
    int16_t fBusyWait = 0;
    int32_t fLevel = 1;
    std::atomic<int32_t> fLastExitReason{0};
    bool fLastWaitTimedOut = false;
    nuxo::VTask* fStarter = nullptr;
};

// ---- program-wide state
// The process whose fiber runs; 0 in the main fiber.
extern int32_t theprocessid;
// The process that owns the front window (process 1 without one); -1 until known.
extern int32_t frontProcess;
// Direct updates anywhere are off while it is not 0.
extern std::atomic<int32_t> noDirectUpdate;
extern bool ProcessTrapped;
// The absolute end of the current slice (coarse monotonic nanoseconds).
extern int64_t gProcessTimer;

// Creates the scheduler with process 0's record and installs it as the base library's fiber
// scheduler; deinitprocesses puts the previous one back.
void initprocesses();
void deinitprocesses();
// One pass.
void scanprocess(bool inPollEvents, bool inRunMessages);
// The network part of a pass; 1 idle, 2 busy. The legacy network layer is off: always 1.
int32_t scanprocess_comm();

// ---- settings
void ConvertSettingToSchedulerValues(int32_t inSetting, int16_t& outBusyInterval, int16_t& outBusyWait,
                                     int16_t& outIdleWait);
// Kinds 0, 1, 2 give the standard settings -3, -2, -1; others zeros.
void GetStdSchedulerValues(int32_t inKind, int16_t& outBusyInterval, int16_t& outBusyWait, int16_t& outIdleWait);
int32_t ConvertSchedulerValuesToSetting(int16_t inBusyInterval, int16_t inBusyWait, int16_t inIdleWait);
// The CPU setting of the open database (the database is not open yet here: -2, the standard).
int32_t GetDatabaseSchedulerSetting();

// ---- processes
void SetProcessSuspended(int32_t inNumber, bool inSuspend);
void WakeUpFiberEventQueue(int32_t inNumber);
// Stores the counter in the calling process's record (null clears it); the caller then yields
// while the counter is positive.
void waitIO(std::atomic<int32_t>* inCounter);
// Ends a process's pending I/O wait with the status -10052.
void AbandonProcessIO(int32_t inNumber);
int32_t GetMinFreeStack(int32_t inNumber);
// The priority-event process: while set, every event goes to it. -1: none.
void setpriorityevent(int32_t inNumber);
int32_t getpriorityevent();
