// String storage hot paths: copies share buffers, short texts stay inline, growth is amortised,
// and raw search and comparison touch no heap for short patterns.
#include <benchmark/benchmark.h>

#include "nuxo/VString.h"

using namespace nuxo;

static void BM_CopySharedString(benchmark::State& state) {
    VString source("a text long enough to live in a counted heap buffer");
    for (auto _ : state) {
        VString copy(source);
        benchmark::DoNotOptimize(copy.GetCPointer());
    }
}
BENCHMARK(BM_CopySharedString);

static void BM_ShortInlineString(benchmark::State& state) {
    for (auto _ : state) {
        VStr<31> text("short name");
        text.AppendUniChar(u'!');
        benchmark::DoNotOptimize(text.GetCPointer());
    }
}
BENCHMARK(BM_ShortInlineString);

static void BM_AppendUnitByUnit(benchmark::State& state) {
    const int64_t count = state.range(0);
    for (auto _ : state) {
        VString text;
        for (int64_t i = 0; i < count; ++i) text.AppendUniChar(u'x');
        benchmark::DoNotOptimize(text.GetCPointer());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AppendUnitByUnit)->Arg(64)->Arg(4096)->Arg(1 << 20);

static void BM_FindRawString(benchmark::State& state) {
    VString text;
    for (int i = 0; i < 10000; ++i) text.AppendUniChars(u"abcabd", 6);
    text.AppendUniChars(u"needle", 6);
    const VString pattern("needle");
    for (auto _ : state) {
        benchmark::DoNotOptimize(VString::FindRawString(text.GetCPointer(), text.GetLength(), pattern.GetCPointer(),
                                                        pattern.GetLength()));
    }
}
BENCHMARK(BM_FindRawString);

static void BM_ExchangeRawStringLonger(benchmark::State& state) {
    VString source;
    for (int i = 0; i < 10000; ++i) source.AppendUniChars(u"a-b-", 4);
    const VString pattern("-");
    const VString replacement("<->");
    for (auto _ : state) {
        VString text(source);
        benchmark::DoNotOptimize(text.ExchangeRawString(pattern, replacement));
    }
}
BENCHMARK(BM_ExchangeRawStringLonger);

static void BM_CompareToStringRaw(benchmark::State& state) {
    VString a("a moderately long text that differs only at the very end: A");
    VString b("a moderately long text that differs only at the very end: B");
    for (auto _ : state) benchmark::DoNotOptimize(a.CompareToStringRaw(b));
}
BENCHMARK(BM_CompareToStringRaw);
