#include "ZqNeighbourServices.h"

#include <deque>
#include <mutex>

#include "VDBLanguageContext.h"

namespace {

constexpr size_t kKept = 256;

std::mutex sLock;
std::deque<ZqNeighbourCall> sCalls;

}  // namespace

void RecordNeighbourCall(const char* inWhat, int32_t inValue) {
    std::lock_guard<std::mutex> lock(sLock);
    if (sCalls.size() == kKept)
        sCalls.pop_front();
    sCalls.push_back({inWhat, inValue});
}

std::vector<ZqNeighbourCall> TakeNeighbourCalls() {
    std::lock_guard<std::mutex> lock(sLock);
    std::vector<ZqNeighbourCall> calls(sCalls.begin(), sCalls.end());
    sCalls.clear();
    return calls;
}

void callpacks(int32_t inSelector, int32_t inProcessNumber) {
    RecordNeighbourCall(inSelector == -3 ? "plugins: process started" : "plugins: process ends", inProcessNumber);
}

void KillPrinting(int32_t inProcessNumber) { RecordNeighbourCall("printing: killed", inProcessNumber); }

void CancelPrinting(int32_t inProcessNumber) { RecordNeighbourCall("printing: cancelled", inProcessNumber); }

void HideDebugWindow(VDBLanguageContext* inContext, bool) {
    RecordNeighbourCall("debugger: window hidden", inContext != nullptr ? int32_t(inContext->GetContextID()) : 0);
}

void GlobalLogTaskDidStart(int32_t inProcessNumber) { RecordNeighbourCall("call log: started", inProcessNumber); }

void GlobalLogTaskWillDie(int32_t inProcessNumber) { RecordNeighbourCall("call log: will die", inProcessNumber); }

void ReleaseEngineContext(int32_t inProcessNumber) { RecordNeighbourCall("engine: released", inProcessNumber); }
