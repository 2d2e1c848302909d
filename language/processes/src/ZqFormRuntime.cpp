#include "ZqFormRuntime.h"

#include "ZqNeighbourServices.h"

namespace {
// Without forms a process that waits for events looks again every second.
constexpr double kNoFormsIdlePeriod = 60;
}  // namespace

bool drivesaisie(saisierec*, VZqEvent*) { return false; }

double GetIdlingPeriodForAllFormsInCurrentProcess() { return kNoFormsIdlePeriod; }

void CloseAutoCloseModelessDialogs(bool inAll) { RecordNeighbourCall("CloseAutoCloseModelessDialogs", inAll ? 1 : 0); }

bool EventDialZqPalette(VZqEvent*) { return false; }
