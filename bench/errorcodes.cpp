// Error-code packing sits on every failure path; this keeps it a few instructions.
#include <benchmark/benchmark.h>

#include "nuxo/Kernel.h"

static void BM_MakeAndSplitError(benchmark::State& state) {
    int32_t n = 0;
    for (auto _ : state) {
        nuxo::VError e = nuxo::MakeVError(nuxo::kNuxoSignature, n++);
        benchmark::DoNotOptimize(nuxo::VErrorNumber(e) + int32_t(nuxo::VErrorSignature(e)));
    }
}
BENCHMARK(BM_MakeAndSplitError);
