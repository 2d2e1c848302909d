// The binary JSON form beside JSON text for the same documents: writing a value into bytes or
// text, and reading it back into a value. Two shapes: nested records (objects, short arrays,
// strings) and a number-heavy array. Bytes per second count the binary form's size or the text's
// UTF-16 size, so that the two sides read as throughput on what they produce.
#include <benchmark/benchmark.h>

#include <string>

#include "nuxo/VJSONBinary.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONWriter.h"

using namespace nuxo;

namespace {

std::string MakeNested() {
    std::string s = "{\"records\":[";
    for (int i = 0; i < 5000; ++i) {
        if (i) s += ',';
        s += "{\"id\":" + std::to_string(i) + ",\"name\":\"record " + std::to_string(i) +
             "\",\"active\":" + (i % 3 ? "true" : "false") + ",\"address\":{\"street\":\"" +
             std::to_string(i * 7) + " Main Street\",\"city\":\"Springfield\",\"geo\":{\"lat\":" +
             std::to_string(45.0 + i * 1e-4) + ",\"lon\":" + std::to_string(-73.0 - i * 1e-4) +
             "}},\"tags\":[\"a\",\"b\",\"c\"],\"score\":null}";
    }
    return s + "]}";
}

std::string MakeNumbers() {
    std::string s = "[";
    for (int i = 0; i < 100000; ++i) {
        if (i) s += ',';
        s += std::to_string((i * 2654435761u % 1000003) / 7.0);
    }
    return s + "]";
}

const VJSONValue& Doc(int64_t kind) {
    static const VJSONValue docs[] = {
        [] { VJSONValue v; VJSONImporter::ParseString(VString(MakeNested().c_str()), v); return v; }(),
        [] { VJSONValue v; VJSONImporter::ParseString(VString(MakeNumbers().c_str()), v); return v; }(),
    };
    return docs[kind];
}

const char* const kNames[] = {"nested", "numbers"};

void BM_WriteBinary(benchmark::State& state) {
    const VJSONValue& doc = Doc(state.range(0));
    VSize size = 0;
    for (auto _ : state) {
        VMemoryBuffer<> buffer;
        VJSONBinaryWriter writer;
        if (writer.StreamValue(doc, buffer) != VE_OK) state.SkipWithError("write failed");
        size = buffer.GetDataSize();
        benchmark::DoNotOptimize(buffer.GetDataPtr());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    state.SetLabel(kNames[state.range(0)]);
}

void BM_WriteText(benchmark::State& state) {
    const VJSONValue& doc = Doc(state.range(0));
    VSize size = 0;
    for (auto _ : state) {
        VString text;
        VJSONWriter writer(kJSONWriteQuoted);
        if (writer.StringifyValue(doc, text) != VE_OK) state.SkipWithError("write failed");
        size = VSize(text.GetLength()) * sizeof(UniChar);
        benchmark::DoNotOptimize(text.GetCPointer());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    state.SetLabel(kNames[state.range(0)]);
}

void BM_ReadBinary(benchmark::State& state) {
    VMemoryBuffer<> buffer;
    VJSONBinaryWriter writer;
    writer.StreamValue(Doc(state.range(0)), buffer);
    for (auto _ : state) {
        VJSONValue value;
        VJSONBinaryImporter importer(buffer.GetDataPtr(), buffer.GetDataSize());
        if (importer.GetValue(value) != VE_OK) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(value.GetType());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.GetDataSize()));
    state.SetLabel(kNames[state.range(0)]);
}

void BM_ReadText(benchmark::State& state) {
    VString text;
    VJSONWriter writer(kJSONWriteQuoted);
    writer.StringifyValue(Doc(state.range(0)), text);
    for (auto _ : state) {
        VJSONValue value;
        if (VJSONImporter::ParseString(text, value) != VE_OK) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(value.GetType());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.GetLength()) * int64_t(sizeof(UniChar)));
    state.SetLabel(kNames[state.range(0)]);
}

}  // namespace

BENCHMARK(BM_WriteBinary)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteText)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinary)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadText)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
