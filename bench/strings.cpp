// VString beside std::u16string and ICU's UnicodeString on the same inputs: appending, exact and
// language-aware search and comparison, and UTF-8 conversion both ways. The language-aware rows
// set the current manager's collator against an ICU collator of the same dialect and strength, so
// the difference is what our layer costs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "nuxo/VIntlMgr.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

using namespace nuxo;

namespace {

// The same texts for every contender.
struct Inputs {
    std::u16string fPiece = u"r\u00e9sum\u00e9 ";  // appended again and again
    std::u16string fHaystack;                         // 64 Ki units with the needle near the end
    std::u16string fNeedle = u"needle";
    std::u16string fNeedleAccented = u"N\u00c9EDLE";  // found without diacritics only
    std::u16string fLeft = u"Customer record number 10234, R\u00e9sum\u00e9";
    std::u16string fRight = u"Customer record number 10234, r\u00e9sume";
    std::string fUtf8;  // the haystack in UTF-8

    Inputs() {
        while (fHaystack.size() < 65536) fHaystack += u"Caf\u00e9 cr\u00e8me br\u00fbl\u00e9e, ";
        fHaystack += u"a needle in it";
        icu::UnicodeString(false, fHaystack.data(), int32_t(fHaystack.size())).toUTF8String(fUtf8);
    }
};

const Inputs& In() {
    static const Inputs sInputs;
    return sInputs;
}

VIntlMgr* English() {
    static VRefPtr<VIntlMgr> sManager = [] {
        VRefPtr<VIntlMgr> manager = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1033, 1033, 1));
        VIntlMgr::SetDefaultMgr(manager.Get());
        return manager;
    }();
    return sManager.Get();
}

// Primary strength ignores case and accents (our "without diacritics"), tertiary does not.
std::unique_ptr<icu::Collator> IcuCollator(bool diacritical) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("en", "US"), status));
    collator->setStrength(diacritical ? icu::Collator::TERTIARY : icu::Collator::PRIMARY);
    return collator;
}

VString Text(const std::u16string& units) {
    VString text;
    text.FromUniString(units.data(), int32_t(units.size()));
    return text;
}

// ---- appending

void Append_VString(benchmark::State& state) {
    const std::u16string& piece = In().fPiece;
    for (auto _ : state) {
        VString text;
        for (int64_t i = 0; i < state.range(0); ++i) text.AppendUniChars(piece.data(), int32_t(piece.size()));
        benchmark::DoNotOptimize(text.GetCPointer());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Append_VString)->Arg(8)->Arg(4096);

void Append_u16string(benchmark::State& state) {
    const std::u16string& piece = In().fPiece;
    for (auto _ : state) {
        std::u16string text;
        for (int64_t i = 0; i < state.range(0); ++i) text.append(piece);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Append_u16string)->Arg(8)->Arg(4096);

void Append_UnicodeString(benchmark::State& state) {
    const std::u16string& piece = In().fPiece;
    for (auto _ : state) {
        icu::UnicodeString text;
        for (int64_t i = 0; i < state.range(0); ++i) text.append(piece.data(), 0, int32_t(piece.size()));
        benchmark::DoNotOptimize(text.getBuffer());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Append_UnicodeString)->Arg(8)->Arg(4096);

// ---- exact search

void FindRaw_VString(benchmark::State& state) {
    VString haystack = Text(In().fHaystack), needle = Text(In().fNeedle);
    for (auto _ : state)
        benchmark::DoNotOptimize(VString::FindRawString(haystack.GetCPointer(), haystack.GetLength(),
                                                        needle.GetCPointer(), needle.GetLength()));
    state.SetBytesProcessed(state.iterations() * int64_t(In().fHaystack.size() * 2));
}
BENCHMARK(FindRaw_VString);

void FindRaw_u16string(benchmark::State& state) {
    const std::u16string& haystack = In().fHaystack;
    for (auto _ : state) benchmark::DoNotOptimize(haystack.find(In().fNeedle));
    state.SetBytesProcessed(state.iterations() * int64_t(haystack.size() * 2));
}
BENCHMARK(FindRaw_u16string);

void FindRaw_UnicodeString(benchmark::State& state) {
    icu::UnicodeString haystack(false, In().fHaystack.data(), int32_t(In().fHaystack.size()));
    icu::UnicodeString needle(false, In().fNeedle.data(), int32_t(In().fNeedle.size()));
    for (auto _ : state) benchmark::DoNotOptimize(haystack.indexOf(needle));
    state.SetBytesProcessed(state.iterations() * int64_t(In().fHaystack.size() * 2));
}
BENCHMARK(FindRaw_UnicodeString);

// ---- language-aware search, without diacritics

void FindLanguage_VString(benchmark::State& state) {
    English();
    VString haystack = Text(In().fHaystack), needle = Text(In().fNeedleAccented);
    for (auto _ : state) benchmark::DoNotOptimize(haystack.Find(needle, 1, false));
    state.SetBytesProcessed(state.iterations() * int64_t(In().fHaystack.size() * 2));
}
BENCHMARK(FindLanguage_VString);

void FindLanguage_UnicodeString(benchmark::State& state) {
    std::unique_ptr<icu::Collator> collator = IcuCollator(false);
    icu::UnicodeString haystack(false, In().fHaystack.data(), int32_t(In().fHaystack.size()));
    icu::UnicodeString needle(false, In().fNeedleAccented.data(), int32_t(In().fNeedleAccented.size()));
    UErrorCode status = U_ZERO_ERROR;
    icu::StringSearch search(needle, haystack, static_cast<icu::RuleBasedCollator*>(collator.get()), nullptr, status);
    for (auto _ : state) {
        search.reset();
        benchmark::DoNotOptimize(search.first(status));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(In().fHaystack.size() * 2));
}
BENCHMARK(FindLanguage_UnicodeString);

// ---- exact comparison

void CompareRaw_VString(benchmark::State& state) {
    VString a = Text(In().fLeft), b = Text(In().fRight);
    for (auto _ : state) benchmark::DoNotOptimize(a.CompareToStringRaw(b));
}
BENCHMARK(CompareRaw_VString);

void CompareRaw_u16string(benchmark::State& state) {
    const std::u16string &a = In().fLeft, &b = In().fRight;
    for (auto _ : state) benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(CompareRaw_u16string);

void CompareRaw_UnicodeString(benchmark::State& state) {
    icu::UnicodeString a(false, In().fLeft.data(), int32_t(In().fLeft.size()));
    icu::UnicodeString b(false, In().fRight.data(), int32_t(In().fRight.size()));
    for (auto _ : state) benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(CompareRaw_UnicodeString);

// ---- language-aware comparison, with and without diacritics

void CompareLanguage_VString(benchmark::State& state) {
    English();
    VString a = Text(In().fLeft), b = Text(In().fRight);
    bool diacritical = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(a.CompareToString(b, diacritical));
}
BENCHMARK(CompareLanguage_VString)->ArgName("diacritical")->Arg(0)->Arg(1);

void CompareLanguage_UnicodeString(benchmark::State& state) {
    std::unique_ptr<icu::Collator> collator = IcuCollator(state.range(0) != 0);
    icu::UnicodeString a(false, In().fLeft.data(), int32_t(In().fLeft.size()));
    icu::UnicodeString b(false, In().fRight.data(), int32_t(In().fRight.size()));
    UErrorCode status = U_ZERO_ERROR;
    for (auto _ : state) benchmark::DoNotOptimize(collator->compare(a, b, status));
}
BENCHMARK(CompareLanguage_UnicodeString)->ArgName("diacritical")->Arg(0)->Arg(1);

// ---- from UTF-8

void FromUTF8_VString(benchmark::State& state) {
    const char* utf8 = In().fUtf8.c_str();
    for (auto _ : state) {
        VString text(utf8);
        benchmark::DoNotOptimize(text.GetCPointer());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(In().fUtf8.size()));
}
BENCHMARK(FromUTF8_VString);

void FromUTF8_u16string(benchmark::State& state) {
    const std::string& utf8 = In().fUtf8;
    for (auto _ : state) {
        std::u16string text(utf8.size(), u'\0');
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(text.data(), int32_t(text.size()), &length, utf8.data(), int32_t(utf8.size()), 0xFFFD,
                             nullptr, &status);
        text.resize(size_t(length));
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(utf8.size()));
}
BENCHMARK(FromUTF8_u16string);

void FromUTF8_UnicodeString(benchmark::State& state) {
    const std::string& utf8 = In().fUtf8;
    for (auto _ : state) {
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
        benchmark::DoNotOptimize(text.getBuffer());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(utf8.size()));
}
BENCHMARK(FromUTF8_UnicodeString);

// ---- to UTF-8, into a buffer that is already large enough

void ToUTF8_VString(benchmark::State& state) {
    VString text = Text(In().fHaystack);
    std::string utf8(In().fUtf8.size() + 16, '\0');
    for (auto _ : state) benchmark::DoNotOptimize(text.ToBlock(utf8.data(), utf8.size(), VTC_UTF_8, false, false));
    state.SetBytesProcessed(state.iterations() * int64_t(In().fUtf8.size()));
}
BENCHMARK(ToUTF8_VString);

void ToUTF8_u16string(benchmark::State& state) {
    const std::u16string& text = In().fHaystack;
    std::string utf8(In().fUtf8.size() + 16, '\0');
    for (auto _ : state) {
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strToUTF8WithSub(utf8.data(), int32_t(utf8.size()), &length, text.data(), int32_t(text.size()), 0xFFFD,
                           nullptr, &status);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(In().fUtf8.size()));
}
BENCHMARK(ToUTF8_u16string);

void ToUTF8_UnicodeString(benchmark::State& state) {
    icu::UnicodeString text(false, In().fHaystack.data(), int32_t(In().fHaystack.size()));
    std::string utf8;
    utf8.reserve(In().fUtf8.size() + 16);
    for (auto _ : state) {
        utf8.clear();
        text.toUTF8String(utf8);
        benchmark::DoNotOptimize(utf8.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(In().fUtf8.size()));
}
BENCHMARK(ToUTF8_UnicodeString);

// ---- numbers, which every value rendering goes through

void RealText_VString(benchmark::State& state) {
    VString text;
    double value = 1234.5678;
    for (auto _ : state) {
        text.FromReal(value);
        benchmark::DoNotOptimize(text.GetCPointer());
    }
}
BENCHMARK(RealText_VString);

void RealText_snprintf(benchmark::State& state) {
    char text[32];
    double value = 1234.5678;
    for (auto _ : state) {
        snprintf(text, sizeof(text), "%.14G", value);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(RealText_snprintf);

}  // namespace
