// The per-task state of the debug manager, embedded in every task: the low-level-mode counter
// and the busy flag that keeps a report raised while reporting from being handled again.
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

private:
    int32_t fLowLevelMode = 0;
    bool fBusy = false;
};

}  // namespace nuxo
