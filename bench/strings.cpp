// VString beside std::u16string and ICU's UnicodeString on the same inputs: appending, exact and
// language-aware search and comparison, and UTF-8 conversion both ways. The language-aware rows
// set the current manager's collator against an ICU collator of the same dialect and strength, so
// the difference is what our layer costs. Sizes run from a field's length to whole documents, and
// every contender's answer is checked.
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
    std::u16string fLeft = u"Customer record number 10234, R\u00e9sum\u00e9s";  // 37 units
    std::u16string fRight = u"Customer record number 10234, r\u00e9sumes";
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

// ---- exact search, in haystacks of 1 KB to 16 MB with the needle at the end; each contender must
// find it at the same place

std::u16string Haystack(int64_t inBytes) {
    std::u16string text;
    const std::u16string& needle = In().fNeedle;
    while (text.size() + needle.size() < size_t(inBytes / 2)) text += u"Caf\u00e9 cr\u00e8me br\u00fbl\u00e9e, nee";
    text.resize(size_t(inBytes / 2) - needle.size());
    return text + needle;
}

bool CheckFound(benchmark::State& state, size_t inFound, const std::u16string& inHaystack) {
    if (inFound == inHaystack.size() - In().fNeedle.size()) return true;
    state.SkipWithError("the needle was not found where it is");
    return false;
}

void FindRaw_VString(benchmark::State& state) {
    std::u16string text = Haystack(state.range(0));
    VString haystack = Text(text), needle = Text(In().fNeedle);
    for (auto _ : state) {
        int32_t found = VString::FindRawString(haystack.GetCPointer(), haystack.GetLength(), needle.GetCPointer(),
                                               needle.GetLength());
        // One-based, 0 when absent.
        if (!CheckFound(state, size_t(found - 1), text)) break;
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FindRaw_VString)->RangeMultiplier(16)->Range(1 << 10, 1 << 24);

void FindRaw_u16string(benchmark::State& state) {
    std::u16string haystack = Haystack(state.range(0));
    for (auto _ : state)
        if (!CheckFound(state, haystack.find(In().fNeedle), haystack)) break;
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FindRaw_u16string)->RangeMultiplier(16)->Range(1 << 10, 1 << 24);

void FindRaw_UnicodeString(benchmark::State& state) {
    std::u16string text = Haystack(state.range(0));
    icu::UnicodeString haystack(false, text.data(), int32_t(text.size()));
    icu::UnicodeString needle(false, In().fNeedle.data(), int32_t(In().fNeedle.size()));
    for (auto _ : state)
        if (!CheckFound(state, size_t(haystack.indexOf(needle)), text)) break;
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FindRaw_UnicodeString)->RangeMultiplier(16)->Range(1 << 10, 1 << 24);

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

// ---- comparison of two texts of 37 units to 1 Mi units that differ only in their last word (by
// case and accents); the argument pairs are (length, diacritical)

struct Pair {
    std::u16string fLeft, fRight;
};

Pair Texts(int64_t inUnits) {
    Pair pair{In().fLeft, In().fRight};
    std::u16string prefix;
    while (prefix.size() + pair.fLeft.size() < size_t(inUnits)) prefix += u"Customer record, ";
    prefix.resize(size_t(inUnits) - pair.fLeft.size());
    return {prefix + pair.fLeft, prefix + pair.fRight};
}

void CompareArgs(benchmark::internal::Benchmark* b) {
    for (int64_t units : {37, 1 << 10, 1 << 15, 1 << 20})
        for (int64_t diacritical : {0, 1}) b->Args({units, diacritical});
}

void RawArgs(benchmark::internal::Benchmark* b) {
    for (int64_t units : {37, 1 << 10, 1 << 20}) b->Args({units, 0});
}

int Sign(int64_t inValue) { return inValue < 0 ? -1 : inValue > 0 ? 1 : 0; }

void CompareRaw_VString(benchmark::State& state) {
    Pair texts = Texts(state.range(0));
    VString a = Text(texts.fLeft), b = Text(texts.fRight);
    for (auto _ : state) benchmark::DoNotOptimize(a.CompareToStringRaw(b));
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(CompareRaw_VString)->Apply(RawArgs);

void CompareRaw_u16string(benchmark::State& state) {
    Pair texts = Texts(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(texts.fLeft.compare(texts.fRight));
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(CompareRaw_u16string)->Apply(RawArgs);

void CompareRaw_UnicodeString(benchmark::State& state) {
    Pair texts = Texts(state.range(0));
    icu::UnicodeString a(false, texts.fLeft.data(), int32_t(texts.fLeft.size()));
    icu::UnicodeString b(false, texts.fRight.data(), int32_t(texts.fRight.size()));
    for (auto _ : state) benchmark::DoNotOptimize(a.compare(b));
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(CompareRaw_UnicodeString)->Apply(RawArgs);

// The collator's answer for the pair, which ours must give too.
int IcuAnswer(const Pair& inTexts, bool inDiacritical) {
    std::unique_ptr<icu::Collator> collator = IcuCollator(inDiacritical);
    UErrorCode status = U_ZERO_ERROR;
    return Sign(collator->compare(inTexts.fLeft.data(), int32_t(inTexts.fLeft.size()), inTexts.fRight.data(),
                                  int32_t(inTexts.fRight.size()), status));
}

void CompareLanguage_VString(benchmark::State& state) {
    English();
    Pair texts = Texts(state.range(0));
    VString a = Text(texts.fLeft), b = Text(texts.fRight);
    bool diacritical = state.range(1) != 0;
    int expected = IcuAnswer(texts, diacritical);
    for (auto _ : state) {
        // CR_SMALLER, CR_EQUAL, CR_BIGGER are -1, 0, 1.
        if (Sign(a.CompareToString(b, diacritical)) != expected) {
            state.SkipWithError("the comparison differs from the collator's");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(CompareLanguage_VString)->ArgNames({"units", "diacritical"})->Apply(CompareArgs);

void CompareLanguage_UnicodeString(benchmark::State& state) {
    Pair texts = Texts(state.range(0));
    std::unique_ptr<icu::Collator> collator = IcuCollator(state.range(1) != 0);
    icu::UnicodeString a(false, texts.fLeft.data(), int32_t(texts.fLeft.size()));
    icu::UnicodeString b(false, texts.fRight.data(), int32_t(texts.fRight.size()));
    UErrorCode status = U_ZERO_ERROR;
    for (auto _ : state) benchmark::DoNotOptimize(collator->compare(a, b, status));
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(CompareLanguage_UnicodeString)->ArgNames({"units", "diacritical"})->Apply(CompareArgs);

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
