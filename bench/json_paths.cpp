// Property paths and cloning of nuxo's JSON layer: reading a value four levels deep, filling a
// collection element by element through paths (each write grows the array by one), and a deep
// copy of a record graph whose records share one sub-object.
#include <benchmark/benchmark.h>

#include <string>

#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONCloner.h"
#include "nuxo/VJSONObject.h"

namespace {

using nuxo::VJSONValue;
using nuxo::VString;

VJSONValue MakeRecords(int inCount) {
    std::string text = "{\"shared\":{\"unit\":\"kg\"},\"records\":[";
    for (int i = 0; i < inCount; ++i) {
        if (i) text += ',';
        text += "{\"id\":" + std::to_string(i) + ",\"name\":\"record\",\"address\":{\"city\":\"Springfield\",\"geo\":[45.1,-73.2]}}";
    }
    text += "]}";
    VJSONValue value;
    value.ParseFromString(VString(text.c_str()));
    // Every record refers to the one shared object: the copy must keep that.
    nuxo::VJSONArray* records = value.GetObject()->GetProperty(VString("records")).GetArray();
    VJSONValue shared = value.GetObject()->GetProperty(VString("shared"));
    for (size_t i = 0; i < records->GetCount(); ++i) records->GetAt(i).GetObject()->SetProperty(VString("shared"), shared);
    return value;
}

void BM_GetPropertyWithPath(benchmark::State& state) {
    VJSONValue value = MakeRecords(100);
    const VString path("records[57].address.geo[1]");
    for (auto _ : state) benchmark::DoNotOptimize(value.GetObject()->GetPropertyWithPath(path));
}

void BM_SetPropertyWithPathAppends(benchmark::State& state) {
    std::vector<VString> paths;
    for (int64_t i = 0; i < state.range(0); ++i) paths.push_back(VString(("list[" + std::to_string(i) + "]").c_str()));
    for (auto _ : state) {
        VJSONValue value(nuxo::kJSONObject);
        for (const VString& path : paths) value.GetObject()->SetPropertyWithPath(path, VJSONValue(1.0));
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_CloneRecords(benchmark::State& state) {
    VJSONValue value = MakeRecords(int(state.range(0)));
    for (auto _ : state) {
        nuxo::VJSONCloner cloner;
        VJSONValue copy(value);
        cloner.CloneValue(copy);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_GetPropertyWithPath);
BENCHMARK(BM_SetPropertyWithPathAppends)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(BM_CloneRecords)->Arg(1000)->Arg(10000);
