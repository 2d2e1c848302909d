// What processes ask of layers that are not built yet: the plug-in host's selectors, printing, the
// debugger's windows and traces, the call log and the engine's release of a process's context.
// None of them does anything here but leave a record of the call, so that the order in which a
// process starts and ends can be seen; the records are bounded (the newest 256 are kept).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VDBLanguageContext;

struct ZqNeighbourCall {
    std::string fWhat;
    int32_t fValue;  // a process number, a selector or a reason
    bool operator==(const ZqNeighbourCall&) const = default;
};

// Appends a record.
void RecordNeighbourCall(const char* inWhat, int32_t inValue);
// The records so far, taken (oldest first).
std::vector<ZqNeighbourCall> TakeNeighbourCalls();

// The plug-ins hear of a process: selector -3 it started, -4 it ends, with its number.
void callpacks(int32_t inSelector, int32_t inProcessNumber);
// Printing stops at once for the calling process.
void KillPrinting(int32_t inProcessNumber);
// The print job the process has under way is cancelled (its language context is reset).
void CancelPrinting(int32_t inProcessNumber);
// The debugger's window of a context goes (the debugger keeps none yet).
void HideDebugWindow(VDBLanguageContext* inContext, bool inHide);
// The call log notes a process's start and end.
void GlobalLogTaskDidStart(int32_t inProcessNumber);
void GlobalLogTaskWillDie(int32_t inProcessNumber);
// The engine lets go of what it keeps for a process's context (0: for no context).
void ReleaseEngineContext(int32_t inProcessNumber);
