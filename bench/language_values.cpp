// The language's values: copying and freeing a real, a text and a longint array beside a
// std::variant of the same three; Mac Roman text both ways beside ICU's "macintosh" converter on
// the same texts; filling and summing arrays of 10^6 elements through the element operations
// beside std::vector.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

#include "CVConversions.h"
#include "VUniToMacConverter.h"
#include "ZqArrays.h"
#include "calculs.h"
#include "nuxo/VString.h"

namespace {

using Variant = std::variant<double, std::u16string, std::vector<int32_t>>;

// The staged converter files beside the benchmark programs: <build>/Zq.app/.../Language Support.
void UseStagedConverters() {
    static bool done = false;
    if (done) return;
    done = true;
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe(path, n > 0 ? size_t(n) : 0);
    std::string build = exe.substr(0, exe.rfind('/'));  // <build>/bench
    build = build.substr(0, build.rfind('/'));
    VUniToMacConverter::SetLanguageSupportFolder(build + "/Zq.app/Contents/Resources/Language Support/");
    SetDefaultScript(0);
}

champvar MakeValue(int which) {
    champvar v{};
    v.kind = typkind_undefined;
    if (which == 0) {
        v.kind = typkind_real;
        v.u.real = 3.25;
    } else if (which == 1) {
        VStringToCV(nuxo::VString(u"a text value of moderate length"), &v);
    } else {
        NewLongArray(&v, 100);
    }
    return v;
}

Variant MakeVariant(int which) {
    if (which == 0) return 3.25;
    if (which == 1) return std::u16string(u"a text value of moderate length");
    return std::vector<int32_t>(101, 0);
}

const char* const kNames[] = {"real", "text", "longint array"};

std::string MacRomanText(size_t bytes) {
    std::string text;
    const char piece[] = "caf\x8E \xA5 na\x95ve r\x8Esum\x8E plain words ";
    while (text.size() < bytes) text += piece;
    return text.substr(0, bytes);
}

}  // namespace

static void BM_CopyValue(benchmark::State& state) {
    champvar source = MakeValue(int(state.range(0)));
    for (auto _ : state) {
        champvar copy;
        copy.kind = typkind_undefined;
        copycv(&source, &copy);
        benchmark::DoNotOptimize(&copy);
        DisposeCV(&copy);
    }
    effcv(&source);
    state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_CopyValue)->DenseRange(0, 2);

static void BM_CopyVariant(benchmark::State& state) {
    Variant source = MakeVariant(int(state.range(0)));
    for (auto _ : state) {
        Variant copy = source;
        benchmark::DoNotOptimize(&copy);
    }
    state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_CopyVariant)->DenseRange(0, 2);

static void BM_MacRomanToUnicode(benchmark::State& state) {
    UseStagedConverters();
    const std::string bytes = MacRomanText(size_t(state.range(0)));
    for (auto _ : state) {
        nuxo::VString text;
        MacStringToVString(bytes.data(), int32_t(bytes.size()), text);
        benchmark::DoNotOptimize(text.GetCPointer());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_MacRomanToUnicode)->Arg(255)->Arg(32000);

static void BM_MacRomanToUnicodeWithICU(benchmark::State& state) {
    const std::string bytes = MacRomanText(size_t(state.range(0)));
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("macintosh", &status);
    std::vector<UChar> units(bytes.size() + 1);
    for (auto _ : state) {
        status = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(converter, units.data(), int32_t(units.size()), bytes.data(), int32_t(bytes.size()), &status);
        benchmark::DoNotOptimize(n);
    }
    ucnv_close(converter);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_MacRomanToUnicodeWithICU)->Arg(255)->Arg(32000);

static void BM_UnicodeToMacRoman(benchmark::State& state) {
    UseStagedConverters();
    const std::string bytes = MacRomanText(size_t(state.range(0)));
    nuxo::VString text;
    MacStringToVString(bytes.data(), int32_t(bytes.size()), text);
    std::vector<uint8_t> out(bytes.size());
    VUniToMacConverter* converter = GetDefaultUniToMacConverter();
    for (auto _ : state) {
        const UniChar* s = text.GetCPointer();
        uint8_t* d = out.data();
        converter->Uni2Mac(s, d, out.data() + out.size(), text.GetLength());
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_UnicodeToMacRoman)->Arg(255)->Arg(32000);

static void BM_UnicodeToMacRomanWithICU(benchmark::State& state) {
    const std::string bytes = MacRomanText(size_t(state.range(0)));
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("macintosh", &status);
    std::vector<UChar> units(bytes.size() + 1);
    int32_t count = ucnv_toUChars(converter, units.data(), int32_t(units.size()), bytes.data(), int32_t(bytes.size()), &status);
    std::vector<char> out(bytes.size() + 1);
    for (auto _ : state) {
        status = U_ZERO_ERROR;
        int32_t n = ucnv_fromUChars(converter, out.data(), int32_t(out.size()), units.data(), count, &status);
        benchmark::DoNotOptimize(n);
    }
    ucnv_close(converter);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_UnicodeToMacRomanWithICU)->Arg(255)->Arg(32000);

// Fill by appending one element at a time, then sum through the element operations: read each
// element, add one, write it back.
template <uint8_t kKind>
static void BM_ArrayFillAndSum(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        champvar array;
        array.kind = typkind_undefined;
        NewArray(&array, kKind, 0, 0);
        champvar element{};
        for (int32_t i = 1; i <= n; ++i) {
            InsertArrayElems(&array, i, 1);
            if (kKind == typkind_arrayReal) {
                element.kind = typkind_real;
                element.u.real = i;
            } else {
                element.kind = typkind_longint;
                element.u.longint = i;
            }
            SetArrayCVElem(&array, i, -1, &element, 0);
        }
        double sum = 0;
        for (int32_t i = 1; i <= n; ++i) {
            champvar view;
            bool owned;
            GetArrayCVElem(&array, i, -1, &view, &owned, false);
            if (kKind == typkind_arrayReal) {
                sum += view.u.real;
                view.u.real += 1;
            } else {
                sum += view.u.longint;
                view.u.longint += 1;
            }
            SetArrayCVElem(&array, i, -1, &view, 0);
        }
        benchmark::DoNotOptimize(sum);
        effcv(&array);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_TEMPLATE(BM_ArrayFillAndSum, typkind_arrayLongint)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ArrayFillAndSum, typkind_arrayReal)->Arg(1000000)->Unit(benchmark::kMillisecond);

template <class T>
static void BM_VectorFillAndSum(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        std::vector<T> v;
        for (int32_t i = 1; i <= n; ++i) v.push_back(T(i));
        double sum = 0;
        for (int32_t i = 0; i < n; ++i) {
            sum += v[size_t(i)];
            v[size_t(i)] += 1;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_TEMPLATE(BM_VectorFillAndSum, int32_t)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_VectorFillAndSum, double)->Arg(1000000)->Unit(benchmark::kMillisecond);
