// Language-aware comparison, pattern matching, search, case mapping and character classes: the
// paths that sorting, queries and string code take for every pair of texts.
#include <benchmark/benchmark.h>

#include <string>

#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

using namespace nuxo;

namespace {

VIntlMgr* Manager() {
    static VRefPtr<VIntlMgr> sManager = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1033, 1033, 1));
    return sManager.Get();
}

const std::u16string kName1 = u"Customer record number 10234";
const std::u16string kName2 = u"Customer record number 10235";
const std::u16string kAccented = u"R\u00e9sum\u00e9 of the customer r\u00e9cord";
const std::u16string kFullWidth = u"\uff23ustomer record number 10235";

void Compare(benchmark::State& state, const std::u16string& a, const std::u16string& b, bool diacritics) {
    VIntlMgr* manager = Manager();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            manager->CompareString(a.data(), VIndex(a.size()), b.data(), VIndex(b.size()), diacritics));
}
BENCHMARK_CAPTURE(Compare, ascii_without_diacritics, kName1, kName2, false);
BENCHMARK_CAPTURE(Compare, ascii_with_diacritics, kName1, kName2, true);
BENCHMARK_CAPTURE(Compare, accented_with_diacritics, kAccented, kName2, true);
BENCHMARK_CAPTURE(Compare, full_width_with_diacritics, kFullWidth, kName2, true);

void EqualLike(benchmark::State& state, const std::u16string& pattern) {
    VIntlMgr* manager = Manager();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager->EqualString_Like(kName1.data(), VIndex(kName1.size()), pattern.data(),
                                                           VIndex(pattern.size()), false));
}
BENCHMARK_CAPTURE(EqualLike, ascii_prefix, std::u16string(u"customer record@"));
BENCHMARK_CAPTURE(EqualLike, wildcard_in_middle, std::u16string(u"cust@number@"));

void Find(benchmark::State& state, bool diacritics) {
    VCollator* collator = Manager()->GetCollator();
    const std::u16string pattern = u"number";
    for (auto _ : state) {
        VIndex length = 0;
        benchmark::DoNotOptimize(collator->FindString(kName1.data(), VIndex(kName1.size()), pattern.data(),
                                                      VIndex(pattern.size()), diacritics, &length));
    }
}
BENCHMARK_CAPTURE(Find, without_diacritics, false);
BENCHMARK_CAPTURE(Find, with_diacritics, true);

void UpperCase(benchmark::State& state) {
    VIntlMgr* manager = Manager();
    VString source;
    source.FromUniString(kAccented.data(), VIndex(kAccented.size()));
    for (auto _ : state) {
        VString text(source);
        manager->ToUpperLowerCase(text, false, true);
        benchmark::DoNotOptimize(text.GetCPointer());
    }
}
BENCHMARK(UpperCase);

void CharClasses(benchmark::State& state) {
    for (auto _ : state) {
        int letters = 0;
        for (UniChar c : kAccented) letters += VIntlMgr::IsAlpha(c) + VIntlMgr::IsDigit(c);
        benchmark::DoNotOptimize(letters);
    }
}
BENCHMARK(CharClasses);

}  // namespace
