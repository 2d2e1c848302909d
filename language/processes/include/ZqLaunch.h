// Starting language processes and what every process does from its first instruction to its end:
// its language contexts, its base window, its life states around the process function.
#pragma once

#include <cstdint>

#include "VZqTask.h"

class ILanguageDatabase;
class ILanguageMethod;
class VLanguageParameterList;

// What a process runs around its process function: makes its contexts when the options ask
// (a failure ends it with life state 1 and tells the creator), gives it its base window, runs the
// function with life state 2 and ends with 3.
void TaskZqProc(VZqTaskConcrete* inProcess);

// The bounds of a process's base window on a screen (right and bottom exclusive): 490 × 260 at
// (50, 50) below the tool bar, moved by (10 n − 30, 20 n − 60) for process n, kept 5 points inside
// the screen's right and bottom with at least 350 × 200.
struct ZqWindowBounds {
    int32_t fLeft, fTop, fRight, fBottom;
    bool operator==(const ZqWindowBounds&) const = default;
};
ZqWindowBounds GetProcessBaseWindowBounds(int32_t inNumber, int32_t inToolBarHeight, int32_t inScreenRight,
                                          int32_t inScreenBottom);

// A new process running the function: options of these flags in the application database, the
// calling process's login token; the process number and its unique ID, or -1 and 0.
int32_t NewZqTask(ZqTaskProc inProc, size_t inStackSize, const nuxo::VString& inName, taskusertype inType,
                  uint32_t inFlags, nuxo::IRefCountable* inParam, uint32_t* outUniqueID);
// The same with the caller's options and login token.
int32_t NewZqTask(ZqTaskProc inProc, size_t inStackSize, const nuxo::VString& inName, taskusertype inType,
                  VTaskStartupOptions* inOptions, nuxo::IRefCountable* inToken, nuxo::IRefCountable* inParam,
                  uint32_t* outUniqueID);
// Runs the method in a new process: a message to a private worker whose process is the new one
// (the parameters are taken over). The process number, or -1.
int32_t LaunchMethodTask(ILanguageMethod* inMethod, size_t inStackSize, const nuxo::VString& inName,
                         taskusertype inType, uint32_t inFlags, VLanguageParameterList* ioParams,
                         uint32_t* outUniqueID, ZqTaskProc inProc, nuxo::IRefCountable* inServerUser,
                         const nuxo::VUUID& inID);
// Whether the code may run on a preemptive thread: declared thread-safe (2) in a Unicode database,
// not on a client kept cooperative, with a compiled root that says the method is thread-safe.
// Interpreted code therefore always runs cooperatively.
bool ShouldLaunchMethodInPreemptiveThread(ILanguageMethod* inMethod);
bool ShouldLaunchCodeInPreemptiveThread(ILanguageDatabase* inDatabase, int32_t inMethodID, int32_t inThreadSafety);

// The program-wide request that the next launched method should stop at its start.
extern bool stopnewprocess;

// Kills the process's task and wakes its event wait, so that it ends at once.
void KillZqTaskAndWake(int32_t inNumber);

// The utility process relays application events ("ApMB", "ApMF") to the database method 14.
// Its number, or -1 when no application database is open or the application quits.
int32_t LaunchUtilityTask();
void UtilityTaskProc(VZqTaskConcrete* inProcess, nuxo::IRefCountable* inParam);
void KillUtilityTask();
// The utility process's number, -1 when it does not run.
int32_t GetUtilityTaskNumber();
// A utility process with no activity for this many ticks ends.
constexpr uint32_t kUtilityIdleTicks = 36000;
