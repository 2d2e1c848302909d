// Formula records: walking a line with the pointer and the copying readers beside a plain walk
// over the same bytes with a size table; building a line with the builder beside appending the
// same token bytes to a std::vector; formula cache hits beside a std::unordered_map lookup by the
// same UTF-16 text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "VZqFormulaBuilder.h"
#include "VZqFormulaCache.h"
#include "ZqArrays.h"
#include "nuxo/VString.h"
#include "vzqtokens.h"

namespace {

// A line like most method lines: $total := $total + [Lines]Price * Round($rate{3}; 2) // note
calcrec** MakeLine() {
    VZqFormulaBuilder builder;
    vardef total{};
    total.index1 = total.index2 = -1;
    total.name[0] = 5;
    std::memcpy(total.name + 1, "total", 5);
    vardef rate{};
    rate.index1 = 3;
    rate.index2 = -1;
    rate.name[0] = 4;
    std::memcpy(rate.name + 1, "rate", 4);
    builder.PutVariable(total);
    builder.PutKeyword(assigne);
    builder.PutVariable(total);
    builder.PutOperation(op_plus);
    builder.PutField(4, 2);
    builder.PutOperation(op_multiply);
    builder.PutCommand(94);
    builder.PutKeyword(pareng);
    builder.PutVariable(rate);
    builder.PutKeyword(virgule);
    builder.PutConstant(2.0);
    builder.PutKeyword(parend);
    builder.PutComment(nuxo::VString("note"));
    return builder.Create();
}

// The plain floor: the stored size of each type, variable sizes read inline, no bounds beyond the
// token length.
int32_t FloorSize(const uint8_t* t) {
    switch (t[0]) {
        case operation: case fonction: case parametre: case tokenPrimitiveType: return 4;
        case constante: return t[2] == 1 ? 14 : t[2] == 0 ? 4 + ((t[4] + 2) & ~1) : 8;
        case xcritere: return 8 + 2 * t[6];
        case comment: case errchar: case codeSQL: return 4 + ((t[4] + 2) & ~1);
        case variab: case xproc: case localvar: case globglobvar: case tokenMember: return 2 + ((t[2] + 2) & ~1);
        default: return 2;
    }
}

void BM_WalkPointerReader(benchmark::State& state) {
    calcrec** line = MakeLine();
    for (auto _ : state) {
        int16_t position = 0;
        int32_t sum = 0;
        champoper* token;
        for (get2champ(line, &token, &position); token->type != plusrien; get2champ(line, &token, &position))
            sum += token->type;
        benchmark::DoNotOptimize(sum);
    }
    DisposeFormula(line);
}
BENCHMARK(BM_WalkPointerReader);

void BM_WalkCopyingReader(benchmark::State& state) {
    calcrec** line = MakeLine();
    champoper token;
    for (auto _ : state) {
        int16_t position = 0;
        int32_t sum = 0;
        for (getchamp(line, &token, &position); token.type != plusrien; getchamp(line, &token, &position))
            sum += token.type;
        benchmark::DoNotOptimize(sum);
    }
    DisposeFormula(line);
}
BENCHMARK(BM_WalkCopyingReader);

void BM_WalkFloor_SizeTable(benchmark::State& state) {
    calcrec** line = MakeLine();
    std::vector<uint8_t> bytes(FormulaTokens(line), FormulaTokens(line) + GetFormulaTokenLength(line));
    for (auto _ : state) {
        const uint8_t* t = bytes.data();
        const uint8_t* end = t + bytes.size();
        int32_t sum = 0;
        while (t < end) {
            sum += t[0];
            t += FloorSize(t);
        }
        benchmark::DoNotOptimize(sum);
    }
    DisposeFormula(line);
}
BENCHMARK(BM_WalkFloor_SizeTable);

void BM_BuildLine(benchmark::State& state) {
    calcrec** line = MakeLine();
    int16_t position = 0;
    std::vector<champoper> tokens;
    champoper token;
    for (getchampWithComment(line, &token, &position); token.type != plusrien;
         getchampWithComment(line, &token, &position))
        tokens.push_back(token);
    VZqFormulaBuilder builder;
    for (auto _ : state) {
        builder.Clear();
        for (const champoper& t : tokens) builder.Put(&t);
        benchmark::DoNotOptimize(builder.GetTokens());
    }
    DisposeFormula(line);
}
BENCHMARK(BM_BuildLine);

void BM_BuildFloor_VectorAppend(benchmark::State& state) {
    calcrec** line = MakeLine();
    std::vector<std::vector<uint8_t>> tokens;
    int16_t position = 0;
    for (;;) {
        int16_t start = position;
        champoper* token;
        get2champWithComment(line, &token, &position);
        if (token->type == plusrien) break;
        tokens.emplace_back(FormulaTokens(line) + start, FormulaTokens(line) + position);
    }
    std::vector<uint8_t> out;
    out.reserve(1024);
    for (auto _ : state) {
        out.clear();
        for (const auto& t : tokens) out.insert(out.end(), t.begin(), t.end());
        benchmark::DoNotOptimize(out.data());
    }
    DisposeFormula(line);
}
BENCHMARK(BM_BuildFloor_VectorAppend);

// Tokenises every text into one string constant: the cache's misses are not measured here.
class ConstantTokenizer : public IFormulaTokenizer {
public:
    calcrec** Tokenize(ILanguageTable*, const nuxo::VString& text, ILanguageDatabase*, bool, bool) override {
        VZqFormulaBuilder builder;
        builder.PutConstant(text);
        return builder.Create();
    }
    void GetTableName(ILanguageTable*, nuxo::VString& outName) override { outName.Clear(); }
};

std::vector<nuxo::VString> FormulaTexts() {
    std::vector<nuxo::VString> texts;
    for (int i = 0; i < 100; ++i) {
        std::string text = "[Invoices]Total*(1+vRate" + std::to_string(i) + ")";
        texts.emplace_back(text.c_str());
    }
    return texts;
}

void BM_CacheHit(benchmark::State& state) {
    ConstantTokenizer tokenizer;
    SetFormulaTokenizer(&tokenizer);
    std::vector<nuxo::VString> texts = FormulaTexts();
    VZqFormulaCache cache(nullptr, 128, false);
    for (const auto& text : texts) cache.GetFormula(nullptr, text, false);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.GetFormula(nullptr, texts[i], false));
        i = (i + 1) % texts.size();
    }
    SetFormulaTokenizer(nullptr);
}
BENCHMARK(BM_CacheHit);

void BM_CacheFloor_UnorderedMap(benchmark::State& state) {
    std::vector<nuxo::VString> texts = FormulaTexts();
    std::unordered_map<std::u16string, calcrec**> map;
    for (const auto& text : texts)
        map.emplace(std::u16string(text.GetCPointer(), size_t(text.GetLength())), nullptr);
    std::u16string key;
    size_t i = 0;
    for (auto _ : state) {
        const nuxo::VString& text = texts[i];
        key.assign(text.GetCPointer(), size_t(text.GetLength()));
        benchmark::DoNotOptimize(map.find(key));
        i = (i + 1) % texts.size();
    }
}
BENCHMARK(BM_CacheFloor_UnorderedMap);

}  // namespace
