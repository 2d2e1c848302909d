// JSON parsing and writing of documents of three shapes (nested records, a number-heavy array, a
// string-heavy document) and of nested records from 100 KB to 10 MB, by nuxo beside nlohmann
// ordered_json (keeps insertion order, as nuxo does), RapidJSON with a UTF-16 document (nuxo's
// strings are UTF-16) and simdjson. All run on the same texts in one run.
// Fair terms: every contender starts from the same UTF-8 bytes (nuxo decodes them to its UTF-16
// text inside the timed loop), walks the DOM it built once, and must find the same number of
// values as the others, else the row is marked failed.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <map>
#include <string>

#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONWriter.h"

namespace {

// Nested objects: records with sub-objects and short arrays (about 190 bytes a record).
std::string MakeNested(int records) {
    std::string s = "{\"records\":[";
    for (int i = 0; i < records; ++i) {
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

// The same number of levels (about 1.5 MB) as chains of inDepth objects, each level with three
// scalars and the next level: the cost per byte should not depend on the depth.
std::string MakeDeep(int inDepth) {
    std::string s = "[";
    for (int chain = 0; chain < 24000 / inDepth; ++chain) {
        if (chain) s += ',';
        for (int level = 0; level < inDepth; ++level)
            s += "{\"level\":" + std::to_string(level) + ",\"label\":\"level " + std::to_string(level) +
                 "\",\"weight\":" + std::to_string(level * 0.5) + ",\"next\":";
        s += "null";
        for (int level = 0; level < inDepth; ++level) s += '}';
    }
    return s + "]";
}

// Documents 0-2: the three shapes; 3-5: nested records of about 100 KB, 1 MB and 10 MB; 6-8:
// chains of objects 4, 64 and 256 deep.
const std::string& Doc(int64_t kind) {
    static const std::string docs[] = {MakeNested(12000), MakeNumbers(), MakeStrings(),
                                       MakeNested(530),   MakeNested(5300), MakeNested(53000),
                                       MakeDeep(4),       MakeDeep(64),     MakeDeep(256)};
    return docs[kind];
}

const char* const kNames[] = {"nested", "numbers", "strings", "nested 100 KB", "nested 1 MB", "nested 10 MB",
                              "depth 4", "depth 64", "depth 256"};

// ---------------------------------------------------------------------------------------------
// One walk of each DOM: the number of values, containers included.

size_t Walk(const nuxo::VJSONValue& value) {
    size_t n = 1;
    if (const nuxo::VJSONObject* object = value.GetObject()) {
        for (const auto& entry : object->_GetProperties()) n += Walk(entry.second.first);
    } else if (const nuxo::VJSONArray* array = value.GetArray()) {
        for (const nuxo::VJSONValue& element : array->_GetValues()) n += Walk(element);
    }
    return n;
}

template <class Json>
size_t WalkNlohmann(const Json& value) {
    size_t n = 1;
    if (value.is_structured())
        for (const auto& element : value) n += WalkNlohmann(element);
    return n;
}

template <class Value>
size_t WalkRapid(const Value& value) {
    size_t n = 1;
    if (value.IsObject()) {
        for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) n += WalkRapid(member->value);
    } else if (value.IsArray()) {
        for (const auto& element : value.GetArray()) n += WalkRapid(element);
    }
    return n;
}

size_t WalkSimdjson(simdjson::dom::element e) {
    size_t n = 1;
    simdjson::dom::array array;
    simdjson::dom::object object;
    if (e.get(array) == simdjson::SUCCESS) {
        for (simdjson::dom::element child : array) n += WalkSimdjson(child);
    } else if (e.get(object) == simdjson::SUCCESS) {
        for (simdjson::dom::key_value_pair field : object) n += WalkSimdjson(field.value);
    }
    return n;
}

// The number of values every contender must find, counted once by nlohmann.
size_t ExpectedNodes(int64_t kind) {
    static std::map<int64_t, size_t> sCounts;
    auto found = sCounts.find(kind);
    if (found != sCounts.end()) return found->second;
    size_t n = WalkNlohmann(nlohmann::ordered_json::parse(Doc(kind)));
    sCounts[kind] = n;
    return n;
}

bool Check(benchmark::State& state, size_t inNodes) {
    if (inNodes == ExpectedNodes(state.range(0))) return true;
    state.SkipWithError(("found " + std::to_string(inNodes) + " values instead of " +
                         std::to_string(ExpectedNodes(state.range(0)))).c_str());
    return false;
}

void Label(benchmark::State& state) {
    state.SetLabel(kNames[state.range(0)]);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Doc(state.range(0)).size()));
}

// ---------------------------------------------------------------------------------------------
// nuxo

bool NuxoParse(const std::string& inUtf8, nuxo::VJSONValue& outValue) {
    nuxo::VString text(inUtf8.c_str());
    return nuxo::VJSONImporter::ParseString(text, outValue, 0) == nuxo::VE_OK;
}

void BM_NuxoParse(benchmark::State& state) {
    const std::string& bytes = Doc(state.range(0));
    ExpectedNodes(state.range(0));
    for (auto _ : state) {
        nuxo::VJSONValue value;
        if (!NuxoParse(bytes, value) || !Check(state, Walk(value))) break;
    }
    Label(state);
}

void NuxoWrite(benchmark::State& state, uint32_t options) {
    nuxo::VJSONValue value;
    if (!NuxoParse(Doc(state.range(0)), value)) {
        state.SkipWithError("the document did not parse");
        return;
    }
    for (auto _ : state) {
        nuxo::VString out;
        nuxo::VJSONWriter writer(options);
        if (writer.StringifyValue(value, out) != nuxo::VE_OK || out.GetLength() < int32_t(Doc(state.range(0)).size() / 2)) {
            state.SkipWithError("the text was not written whole");
            break;
        }
    }
    Label(state);
}
void BM_NuxoWriteCompact(benchmark::State& state) { NuxoWrite(state, nuxo::kJSONWriteQuoted); }
void BM_NuxoWriteIndented(benchmark::State& state) { NuxoWrite(state, nuxo::kJSONWriteQuoted | nuxo::kJSONWriteIndented); }

// ---------------------------------------------------------------------------------------------
// nlohmann ordered_json

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& text = Doc(state.range(0));
    ExpectedNodes(state.range(0));
    for (auto _ : state) {
        auto value = nlohmann::ordered_json::parse(text);
        if (!Check(state, WalkNlohmann(value))) break;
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
// RapidJSON, UTF-16 document of char16_t (its default UTF16 unit is wchar_t, 32 bits here)

using Utf16 = rapidjson::UTF16<char16_t>;
using Utf16Document = rapidjson::GenericDocument<Utf16>;

void BM_RapidParse(benchmark::State& state) {
    const std::string& text = Doc(state.range(0));
    ExpectedNodes(state.range(0));
    for (auto _ : state) {
        Utf16Document document;
        document.Parse<rapidjson::kParseDefaultFlags, rapidjson::UTF8<>>(text.c_str());
        if (document.HasParseError()) {
            state.SkipWithError("the document did not parse");
            break;
        }
        if (!Check(state, WalkRapid(document))) break;
    }
    Label(state);
}

template <template <class, class, class, class, unsigned> class WriterT>
void RapidWrite(benchmark::State& state) {
    Utf16Document document;
    document.Parse<rapidjson::kParseDefaultFlags, rapidjson::UTF8<>>(Doc(state.range(0)).c_str());
    for (auto _ : state) {
        rapidjson::GenericStringBuffer<Utf16> buffer;
        WriterT<decltype(buffer), Utf16, Utf16, rapidjson::CrtAllocator, rapidjson::kWriteDefaultFlags> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
    Label(state);
}
void BM_RapidWriteCompact(benchmark::State& state) { RapidWrite<rapidjson::Writer>(state); }
void BM_RapidWriteIndented(benchmark::State& state) { RapidWrite<rapidjson::PrettyWriter>(state); }

// ---------------------------------------------------------------------------------------------
// simdjson (UTF-8 DOM, for scale)

void BM_SimdjsonParse(benchmark::State& state) {
    const std::string& text = Doc(state.range(0));
    ExpectedNodes(state.range(0));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        // The copy into padded memory is part of starting from the same bytes.
        simdjson::padded_string padded(text);
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("the document did not parse");
            break;
        }
        if (!Check(state, WalkSimdjson(root))) break;
    }
    Label(state);
}

}  // namespace

BENCHMARK(BM_NuxoParse)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidParse)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonParse)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NuxoWriteCompact)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannWriteCompact)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidWriteCompact)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NuxoWriteIndented)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannWriteIndented)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidWriteIndented)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
