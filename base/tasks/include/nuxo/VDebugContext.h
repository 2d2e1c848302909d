// The per-task state of the debug manager, embedded in every task: the low-level-mode counter,
// the busy flag that keeps a report raised while reporting from being handled again, and the two
// counters that keep breaks from stopping the task in a debugger while either is above 0.
#pragma once

#include "nuxo/VObject.h"

namespace nuxo {

class VDebugContext : public VObject {
public:
    bool IsLowLevelMode() const { return fLowLevelMode != 0; }
    void StartLowLevelMode() { ++fLowLevelMode; }
    void StopLowLevelMode() { --fLowLevelMode; }
    bool IsBusy() const { return fBusy; }
    void SetBusy(bool inBusy) { fBusy = inBusy; }

    // Work that expects failures (reading settings that may be malformed) raises both counters
    // and lowers them again, in pairs; counters above 0 keep the debug manager from breaking.
    enum EBreakCounter : int32_t { kNoBreakOnAssert = 0, kNoBreakOnError = 1 };
    void RaiseBreakCounter(EBreakCounter inCounter) { ++fNoBreak[inCounter]; }
    void LowerBreakCounter(EBreakCounter inCounter) { --fNoBreak[inCounter]; }
    int32_t GetBreakCounter(EBreakCounter inCounter) const { return fNoBreak[inCounter]; }
    bool IsBreakSuppressed() const { return fNoBreak[0] > 0 || fNoBreak[1] > 0; }

private:
    int32_t fLowLevelMode = 0;
    bool fBusy = false;
    int32_t fNoBreak[2] = {0, 0};
};

}  // namespace nuxo
