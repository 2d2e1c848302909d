// Progress calls: without a reader's request one must cost a comparison, a counter increment and
// the yield; a request costs one snapshot of the session records, made by the working task.
// Also the export of a delta for a peer, which runs at every tick of a remote progress display.
#include <benchmark/benchmark.h>

#include "nuxo/VProgressIndicator.h"
#include "nuxo/VRemoteProgressSessionInfo.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

void ProgressIncrement(benchmark::State& state) {
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    progress->BeginSession(int64_t(1) << 60, VString("Copying"));
    progress->Increment();  // the first call of a session always builds a snapshot
    for (auto _ : state) benchmark::DoNotOptimize(progress->Increment());
    progress->EndSession();
}
BENCHMARK(ProgressIncrement);

// A reader asking before every call: the worst case, one snapshot of every record per call.
void ProgressIncrementWithReader(benchmark::State& state) {
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    for (int64_t i = 0; i < state.range(0); ++i) progress->BeginSession(int64_t(1) << 60, VString("Copying"));
    for (auto _ : state) {
        progress->UpdateSessionsInfos();
        benchmark::DoNotOptimize(progress->Increment());
    }
    for (int64_t i = 0; i < state.range(0); ++i) progress->EndSession();
}
BENCHMARK(ProgressIncrementWithReader)->Arg(1)->Arg(3);

void RemoteDeltaExport(benchmark::State& state) {
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    progress->BeginSession(int64_t(1) << 60, VString("Copying {curValue} of {maxValue}"));
    VRemoteProgressSessionInfo previous;
    progress->GetProgressInfo(previous, nullptr);
    for (auto _ : state) {
        progress->Increment();
        VRemoteProgressSessionInfo info;
        progress->GetProgressInfo(info, &previous);
        VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
        VString kind;
        info.SaveToBag(*bag, kind, &previous);
        previous = info;
        benchmark::DoNotOptimize(bag.Get());
    }
    progress->EndSession();
}
BENCHMARK(RemoteDeltaExport);

}  // namespace
