// Text conversion hot paths: UTF-8 to and from strings (ASCII and mixed text), the system's 8-bit
// set through ICU, a C string into a string, the scoped converter, and Base64 both ways.
// ICU's own UTF-8 conversion runs beside ours as the yardstick.
#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

#include "nuxo/Base64Coder.h"
#include "nuxo/StStringConverter.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VString.h"
#include "nuxo/VTextConverters.h"

using namespace nuxo;

namespace {

std::string Text(int64_t bytes, bool mixed) {
    const char* piece = mixed ? "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 text " : "plain ascii text ";
    std::string text;
    while (int64_t(text.size()) < bytes) text += piece;
    return text;
}

}  // namespace

static void BM_DecodeUTF8(benchmark::State& state) {
    const std::string bytes = Text(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        VString text;
        text.FromBlock(bytes.data(), bytes.size(), VTC_UTF_8);
        benchmark::DoNotOptimize(text.GetCPointer());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeUTF8)->Args({64, 0})->Args({64, 1})->Args({1 << 16, 0})->Args({1 << 16, 1});

static void BM_DecodeUTF8WithICU(benchmark::State& state) {
    const std::string bytes = Text(state.range(0), state.range(1) != 0);
    std::vector<UChar> out(bytes.size() + 1);
    for (auto _ : state) {
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(out.data(), int32_t(out.size()), &length, bytes.data(), int32_t(bytes.size()), 0xFFFD,
                             nullptr, &status);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeUTF8WithICU)->Args({1 << 16, 0})->Args({1 << 16, 1});

static void BM_EncodeUTF8(benchmark::State& state) {
    const std::string bytes = Text(state.range(0), state.range(1) != 0);
    VString text;
    text.FromBlock(bytes.data(), bytes.size(), VTC_UTF_8);
    std::vector<char> out(bytes.size() + 16);
    for (auto _ : state) {
        VIndex consumed = 0;
        VSize produced = 0;
        VTextConverters::Get()->ConvertFromVString(text, consumed, out.data(), out.size(), produced, VTC_UTF_8);
        benchmark::DoNotOptimize(produced);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_EncodeUTF8)->Args({1 << 16, 0})->Args({1 << 16, 1});

static void BM_SystemCharSetRoundTrip(benchmark::State& state) {
    VString text;
    while (text.GetLength() < state.range(0)) text.AppendCString("caf\xC3\xA9 \xE2\x80\xA0 text ");
    std::vector<char> bytes(size_t(text.GetLength()) + 16);
    for (auto _ : state) {
        VIndex consumed = 0;
        VSize produced = 0;
        VTextConverters::Get()->ConvertFromVString(text, consumed, bytes.data(), bytes.size(), produced, VTC_SYSTEM);
        VString back;
        back.FromBlock(bytes.data(), produced, VTC_SYSTEM);
        benchmark::DoNotOptimize(back.GetCPointer());
    }
    state.SetItemsProcessed(state.iterations() * text.GetLength());
}
BENCHMARK(BM_SystemCharSetRoundTrip)->Arg(64)->Arg(1 << 16);

static void BM_ShortCString(benchmark::State& state) {
    for (auto _ : state) {
        VStr<31> text("caf\xC3\xA9 name");
        benchmark::DoNotOptimize(text.GetCPointer());
    }
}
BENCHMARK(BM_ShortCString);

static void BM_ScopedConverterUTF8(benchmark::State& state) {
    VString text("a short text for a C interface \xC3\xA9");
    for (auto _ : state) {
        StStringConverter<char> bytes(VTC_UTF_8);
        benchmark::DoNotOptimize(bytes.ConvertString(text));
    }
}
BENCHMARK(BM_ScopedConverterUTF8);

static void BM_Base64(benchmark::State& state) {
    const std::string bytes = Text(state.range(0), true);
    VMemoryBuffer<> encoded, decoded;
    for (auto _ : state) {
        Base64Coder::_Encode(bytes.data(), bytes.size(), encoded, 0, false);
        Base64Coder::Decode(encoded.GetDataPtr(), encoded.GetDataSize(), decoded, false);
        benchmark::DoNotOptimize(decoded.GetDataPtr());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_Base64)->Arg(48)->Arg(1 << 16);
