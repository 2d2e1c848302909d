// Value bags and arrays on their common paths: building and reading small bags (no hash index) and
// wide ones (indexed), the 'VBAG' stream form both ways, the JSON text, and sorting arrays with the
// inline number sort, the multi-criteria engine and std::sort for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "nuxo/VArrayValue.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

std::vector<std::string> Names(int64_t count) {
    std::vector<std::string> names;
    for (int64_t i = 0; i < count; ++i) names.push_back("attribute" + std::to_string(i));
    return names;
}

VValueBag* MakeBag(const std::vector<std::string>& names) {
    VValueBag* bag = new VValueBag();
    VLong value;
    for (size_t i = 0; i < names.size(); ++i) {
        value.FromLong(int32_t(i));
        bag->SetAttribute(StPackedDictionaryKey(names[i].c_str()), value);
    }
    for (int i = 0; i < 4; ++i) {
        VValueBag* child = new VValueBag();
        child->SetAttribute("name", VString("child"));
        bag->AddElement("item", child);
        child->Release();
    }
    return bag;
}

}  // namespace

static void BM_BagSetAttributes(benchmark::State& state) {
    std::vector<std::string> names = Names(state.range(0));
    for (auto _ : state) {
        VValueBag* bag = MakeBag(names);
        benchmark::DoNotOptimize(bag);
        bag->Release();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BagSetAttributes)->Arg(5)->Arg(50)->Arg(1000);

static void BM_BagGetAttribute(benchmark::State& state) {
    std::vector<std::string> names = Names(state.range(0));
    VValueBag* bag = MakeBag(names);
    VLong out;
    size_t i = 0;
    for (auto _ : state) {
        bag->GetAttribute(StPackedDictionaryKey(names[i].c_str()), out);
        benchmark::DoNotOptimize(out.GetLong());
        if (++i == names.size()) i = 0;
    }
    bag->Release();
}
BENCHMARK(BM_BagGetAttribute)->Arg(5)->Arg(50)->Arg(1000);

static void BM_BagStreamRoundTrip(benchmark::State& state) {
    VValueBag* bag = MakeBag(Names(state.range(0)));
    for (auto _ : state) {
        VPtrStream stream;
        stream.OpenWriting();
        bag->WriteToStream(&stream);
        stream.CloseWriting();
        stream.OpenReading();
        VValueBag* back = new VValueBag();
        back->ReadFromStream(&stream);
        stream.CloseReading();
        benchmark::DoNotOptimize(back);
        back->Release();
    }
    bag->Release();
}
BENCHMARK(BM_BagStreamRoundTrip)->Arg(5)->Arg(50)->Arg(1000);

static void BM_BagJSONText(benchmark::State& state) {
    VValueBag* bag = MakeBag(Names(state.range(0)));
    VString json;
    for (auto _ : state) {
        bag->GetJSONString(json);
        benchmark::DoNotOptimize(json.GetCPointer());
    }
    bag->Release();
}
BENCHMARK(BM_BagJSONText)->Arg(5)->Arg(50);

static std::vector<int32_t> RandomLongs(int64_t count) {
    std::mt19937 random(3);
    std::vector<int32_t> values(static_cast<size_t>(count));
    for (int32_t& v : values) v = int32_t(random());
    return values;
}

static void BM_SortLongsTyped(benchmark::State& state) {
    std::vector<int32_t> values = RandomLongs(state.range(0));
    VArrayLong array(int32_t(values.size()));
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < values.size(); ++i) array.FromLong(values[i], int32_t(i + 1));
        state.ResumeTiming();
        array.Sort(1, array.GetCount(), 0);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortLongsTyped)->Arg(1000)->Arg(100000);

static void BM_SortLongsMultiCriteria(benchmark::State& state) {
    std::vector<int32_t> values = RandomLongs(state.range(0));
    VArrayLong array(int32_t(values.size()));
    VArrayLong companion(int32_t(values.size()));
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < values.size(); ++i) array.FromLong(values[i], int32_t(i + 1));
        state.ResumeTiming();
        VArrayValue::SynchronizedSort(0, &array, &companion, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortLongsMultiCriteria)->Arg(1000)->Arg(100000);

static void BM_SortLongsStd(benchmark::State& state) {
    std::vector<int32_t> values = RandomLongs(state.range(0));
    std::vector<int32_t> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = values;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortLongsStd)->Arg(1000)->Arg(100000);
