// JSON parsing and writing of a few-MB document of three shapes (nested objects, a number-heavy
// array, a string-heavy document), by nuxo beside nlohmann ordered_json (keeps insertion order,
// as nuxo does), RapidJSON with a UTF-16 document (nuxo's strings are UTF-16) and simdjson (parse,
// then one walk of the DOM). All run on the same texts in one run.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <string>

#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONWriter.h"

namespace {

// Nested objects: records with sub-objects and short arrays.
std::string MakeNested() {
    std::string s = "{\"records\":[";
    for (int i = 0; i < 12000; ++i) {
        if (i) s += ',';
        s += "{\"id\":" + std::to_string(i) + ",\"name\":\"record " + std::to_string(i) +
             "\",\"active\":" + (i % 3 ? "true" : "false") + ",\"address\":{\"street\":\"" +
             std::to_string(i * 7) + " Main Street\",\"city\":\"Springfield\",\"zip\":\"" +
             std::to_string(10000 + i % 9000) + "\",\"geo\":{\"lat\":" + std::to_string(45.0 + i * 1e-4) +
             ",\"lon\":" + std::to_string(-73.0 - i * 1e-4) + "}},\"tags\":[\"a\",\"b\",\"c\"],\"score\":null}";
    }
    return s + "]}";
}

std::string MakeNumbers() {
    std::string s = "[";
    for (int i = 0; i < 200000; ++i) {
        if (i) s += ',';
        s += std::to_string((i * 2654435761u % 1000003) / 7.0);
    }
    return s + "]";
}

std::string MakeStrings() {
    std::string s = "{\"texts\":[";
    for (int i = 0; i < 30000; ++i) {
        if (i) s += ',';
        s += "\"Line " + std::to_string(i) +
             ": caf\xC3\xA9 na\xC3\xAFve \\\"quoted\\\" text with a tab\\t and some more words to read\"";
    }
    return s + "]}";
}

const std::string& Doc(int64_t kind) {
    static const std::string docs[] = {MakeNested(), MakeNumbers(), MakeStrings()};
    return docs[kind];
}

const char* const kNames[] = {"nested", "numbers", "strings"};

void Label(benchmark::State& state) {
    state.SetLabel(kNames[state.range(0)]);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Doc(state.range(0)).size()));
}

// ---------------------------------------------------------------------------------------------
// nuxo

void BM_NuxoParse(benchmark::State& state) {
    nuxo::VString text(Doc(state.range(0)).c_str());
    for (auto _ : state) {
        nuxo::VJSONValue value;
        nuxo::VJSONImporter::ParseString(text, value, 0);
        benchmark::DoNotOptimize(value.GetType());
    }
    Label(state);
}

void NuxoWrite(benchmark::State& state, uint32_t options) {
    nuxo::VJSONValue value;
    nuxo::VJSONImporter::ParseString(nuxo::VString(Doc(state.range(0)).c_str()), value, 0);
    for (auto _ : state) {
        nuxo::VString out;
        nuxo::VJSONWriter writer(options);
        writer.StringifyValue(value, out);
        benchmark::DoNotOptimize(out.GetLength());
    }
    Label(state);
}
void BM_NuxoWriteCompact(benchmark::State& state) { NuxoWrite(state, nuxo::kJSONWriteQuoted); }
void BM_NuxoWriteIndented(benchmark::State& state) { NuxoWrite(state, nuxo::kJSONWriteQuoted | nuxo::kJSONWriteIndented); }

// ---------------------------------------------------------------------------------------------
// nlohmann ordered_json

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& text = Doc(state.range(0));
    for (auto _ : state) {
        auto value = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(value.size());
    }
    Label(state);
}

void BM_NlohmannWriteCompact(benchmark::State& state) {
    auto value = nlohmann::ordered_json::parse(Doc(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(value.dump().size());
    Label(state);
}

void BM_NlohmannWriteIndented(benchmark::State& state) {
    auto value = nlohmann::ordered_json::parse(Doc(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(value.dump(1, '\t').size());
    Label(state);
}

// ---------------------------------------------------------------------------------------------
// RapidJSON, UTF-16 document

using Utf16Document = rapidjson::GenericDocument<rapidjson::UTF16<>>;

void BM_RapidParse(benchmark::State& state) {
    const std::string& text = Doc(state.range(0));
    for (auto _ : state) {
        Utf16Document document;
        document.Parse<rapidjson::kParseDefaultFlags, rapidjson::UTF8<>>(text.c_str());
        benchmark::DoNotOptimize(document.IsObject());
    }
    Label(state);
}

template <template <class, class, class, class, unsigned> class WriterT>
void RapidWrite(benchmark::State& state) {
    Utf16Document document;
    document.Parse<rapidjson::kParseDefaultFlags, rapidjson::UTF8<>>(Doc(state.range(0)).c_str());
    for (auto _ : state) {
        rapidjson::GenericStringBuffer<rapidjson::UTF16<>> buffer;
        WriterT<decltype(buffer), rapidjson::UTF16<>, rapidjson::UTF16<>, rapidjson::CrtAllocator, rapidjson::kWriteDefaultFlags> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
    Label(state);
}
void BM_RapidWriteCompact(benchmark::State& state) { RapidWrite<rapidjson::Writer>(state); }
void BM_RapidWriteIndented(benchmark::State& state) { RapidWrite<rapidjson::PrettyWriter>(state); }

// ---------------------------------------------------------------------------------------------
// simdjson: parse, then one walk of the DOM

size_t Walk(simdjson::dom::element e) {
    size_t n = 1;
    simdjson::dom::array array;
    simdjson::dom::object object;
    if (e.get(array) == simdjson::SUCCESS) {
        for (simdjson::dom::element child : array) n += Walk(child);
    } else if (e.get(object) == simdjson::SUCCESS) {
        for (simdjson::dom::key_value_pair field : object) n += field.key.size() + Walk(field.value);
    }
    return n;
}

void BM_SimdjsonParseAndWalk(benchmark::State& state) {
    simdjson::padded_string text(Doc(state.range(0)));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text).get(root) == simdjson::SUCCESS) benchmark::DoNotOptimize(Walk(root));
    }
    Label(state);
}

}  // namespace

BENCHMARK(BM_NuxoParse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidParse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonParseAndWalk)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NuxoWriteCompact)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannWriteCompact)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidWriteCompact)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NuxoWriteIndented)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannWriteIndented)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidWriteIndented)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
