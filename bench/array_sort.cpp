// Array sort beside std::stable_sort on the same data: 10^6 longints, 10^6 reals, 10^5 texts
// (both with the ICU collator), and a longint key with a real partner (for the standard library a
// permutation of indexes sorted by the key, then applied to both). Each iteration sorts the same
// unsorted data again; restoring it is not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "ArrayAppend.h"
#include "ArraySort.h"
#include "ZqArrays.h"
#include "calculs.h"
#include "nuxo/VCollator.h"
#include "nuxo/VString.h"

namespace {

constexpr int32_t kNumbers = 1000000;
constexpr int32_t kTexts = 100000;

std::vector<int32_t> RandomLongs() {
    std::mt19937 random(28);
    std::vector<int32_t> values(kNumbers);
    for (int32_t& v : values) v = int32_t(random());
    return values;
}

std::vector<double> RandomReals() {
    std::mt19937_64 random(28);
    std::uniform_real_distribution<double> uniform(-1e6, 1e6);
    std::vector<double> values(kNumbers);
    for (double& v : values) v = uniform(random);
    return values;
}

std::vector<nuxo::VString> RandomTexts() {
    std::mt19937 random(28);
    std::vector<nuxo::VString> values;
    for (int32_t i = 0; i < kTexts; ++i) {
        std::u16string text;
        int length = 6 + int(random() % 10);
        for (int k = 0; k < length; ++k) text += char16_t((k == 0 && random() % 4 == 0 ? 'A' : 'a') + random() % 26);
        values.emplace_back(text.c_str());
    }
    return values;
}

nuxo::VCollator* Collator() {
    static nuxo::VCollator* collator = nuxo::VCollator_system::Create(nuxo::DC_ENGLISH_US);
    return collator;
}

// An array whose block is put back to its first state before each sort.
class StArray {
public:
    StArray() {
        std::memset(&fValue, 0, sizeof fValue);
        fValue.kind = typkind_undefined;
    }
    ~StArray() { effcv(&fValue); }
    champvar* get() { return &fValue; }
    void Keep() {
        char* data = *fValue.u.array.block;
        fSaved.assign(data, data + GetHandleSize(fValue.u.array.block));
    }
    void Restore() { std::memcpy(*fValue.u.array.block, fSaved.data(), fSaved.size()); }

private:
    champvar fValue;
    std::vector<char> fSaved;
};

// One array of numbers sorted by the language and, beside it, a copy sorted by std::stable_sort.
template <class T, class NewArray, class Add>
void SortNumbersZq(benchmark::State& state, const std::vector<T>& values, NewArray newArray, Add add) {
    StArray array;
    newArray(array.get(), 0);
    for (T v : values) add(array.get(), v);
    array.Keep();
    for (auto _ : state) {
        state.PauseTiming();
        array.Restore();
        state.ResumeTiming();
        SortOneArrayCV(array.get(), true, nullptr);
    }
}

template <class T>
void SortNumbersStableSort(benchmark::State& state, const std::vector<T>& values) {
    std::vector<T> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = values;
        state.ResumeTiming();
        std::stable_sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
}

void BM_SortLongints_Zq(benchmark::State& state) {
    SortNumbersZq(state, RandomLongs(), NewLongArray, AddLongToArray);
}
BENCHMARK(BM_SortLongints_Zq)->Unit(benchmark::kMillisecond);

void BM_SortLongints_StableSort(benchmark::State& state) { SortNumbersStableSort(state, RandomLongs()); }
BENCHMARK(BM_SortLongints_StableSort)->Unit(benchmark::kMillisecond);

void BM_SortReals_Zq(benchmark::State& state) { SortNumbersZq(state, RandomReals(), NewRealArray, AddRealToArray); }
BENCHMARK(BM_SortReals_Zq)->Unit(benchmark::kMillisecond);

void BM_SortReals_StableSort(benchmark::State& state) { SortNumbersStableSort(state, RandomReals()); }
BENCHMARK(BM_SortReals_StableSort)->Unit(benchmark::kMillisecond);

void BM_SortTexts_Zq(benchmark::State& state) {
    auto values = RandomTexts();
    StArray array;
    NewStrUnicodeArray(array.get(), 0);
    for (const auto& v : values) AddStringToArray(array.get(), v);
    array.Keep();
    for (auto _ : state) {
        state.PauseTiming();
        array.Restore();
        state.ResumeTiming();
        SortOneArrayCV(array.get(), true, Collator());
    }
}
BENCHMARK(BM_SortTexts_Zq)->Unit(benchmark::kMillisecond);

void BM_SortTexts_StableSort(benchmark::State& state) {
    auto values = RandomTexts();
    const nuxo::VCollator* collator = Collator();
    std::vector<const nuxo::VString*> work;
    for (auto _ : state) {
        state.PauseTiming();
        work.clear();
        for (const auto& v : values) work.push_back(&v);
        state.ResumeTiming();
        std::stable_sort(work.begin(), work.end(), [collator](const nuxo::VString* a, const nuxo::VString* b) {
            return collator->CompareString(a->GetCPointer(), a->GetLength(), b->GetCPointer(), b->GetLength(), true) < 0;
        });
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_SortTexts_StableSort)->Unit(benchmark::kMillisecond);

void BM_SortKeyWithPartner_Zq(benchmark::State& state) {
    auto keys = RandomLongs();
    auto partners = RandomReals();
    StArray key, partner;
    NewLongArray(key.get(), 0);
    NewRealArray(partner.get(), 0);
    for (int32_t i = 0; i < kNumbers; ++i) {
        AddLongToArray(key.get(), keys[size_t(i)] % 1000);  // many equal keys: stability matters
        AddRealToArray(partner.get(), partners[size_t(i)]);
    }
    key.Keep();
    partner.Keep();
    for (auto _ : state) {
        state.PauseTiming();
        key.Restore();
        partner.Restore();
        state.ResumeTiming();
        SortTwoArrayCV(key.get(), partner.get(), true, nullptr);
    }
}
BENCHMARK(BM_SortKeyWithPartner_Zq)->Unit(benchmark::kMillisecond);

void BM_SortKeyWithPartner_StableSort(benchmark::State& state) {
    auto keys = RandomLongs();
    for (int32_t& k : keys) k %= 1000;
    auto partners = RandomReals();
    std::vector<int32_t> order(keys.size()), sortedKeys(keys.size());
    std::vector<double> sortedPartners(keys.size());
    for (auto _ : state) {
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&keys](int32_t a, int32_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
        for (size_t i = 0; i < order.size(); ++i) {
            sortedKeys[i] = keys[size_t(order[i])];
            sortedPartners[i] = partners[size_t(order[i])];
        }
        benchmark::DoNotOptimize(sortedKeys.data());
        benchmark::DoNotOptimize(sortedPartners.data());
    }
}
BENCHMARK(BM_SortKeyWithPartner_StableSort)->Unit(benchmark::kMillisecond);

}  // namespace
