// The shutdown of the application (`ferme`): every process is asked to close its windows, the
// On Exit method runs in a process of its own, backups finish, the processes are aborted within
// fixed tick limits and those that do not stop are frozen; then the database is let go, or, when
// processes did not stop, left open (`fermepourquit`). Also the aborts of one process.
#pragma once

#include <cstdint>

class VZqTaskConcrete;
namespace nuxo {
class IRefCountable;
}

// ---- the program-wide flags shutdown reads and writes (the others are the shell's)
extern bool dejacallexitproc;      // the On Exit method runs
extern bool instartup;             // the database's On Startup phase runs
extern int32_t countDialPendantQuit;  // open dialogs that hold quitting up
extern bool okkillpremieretache;   // the first process may end
extern int32_t numprocessauto;     // the numbering of processes started from menus

// The limits of shutdown, in ticks from the kill mark.
constexpr uint32_t kShutdownKillTicks = 781;
constexpr uint32_t kFirstProcessAbortTicks = 600;
constexpr uint32_t kFirstProcessFreezeTicks = 780;
// Dialogs that hold quitting up are waited for at most this long (ten times the kill limit).
constexpr uint32_t kShutdownDialogTicks = 10 * kShutdownKillTicks;

void ferme();
// Runs the On Exit method once, in process "$xx" of type -16, and waits for it.
void CallExitProc();
void TaskZqExitMethodProc(VZqTaskConcrete* inProcess, nuxo::IRefCountable* inParam);
// Aborts the process and waits up to 20 s for its end.
void aborttask(int32_t inNumber);
// Aborts the process without waiting; whether it existed.
bool aborttask_async(int32_t inNumber);
// Restarts both countdowns of the shutdown from these ticks.
void SetTimeToKill_t0(uint32_t inTicks);
// Stops the client's controller task (none runs here: only recorded).
void AbortControlerTask();
