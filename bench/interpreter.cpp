// The interpreter's hot paths: finding a variable in a store of 1,000 by the name as written
// (the exact hash) and in another case (the collator), beside std::unordered_map with UTF-16 keys;
// the binary operators on pairs of reals, longints and texts, beside plain C++ arithmetic and
// std::u16string concatenation.
#include <benchmark/benchmark.h>

#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "CVConversions.h"
#include "VZqVariables.h"
#include "calculs.h"
#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VProcess.h"
#include "nuxo/VString.h"
#include "opers.h"

namespace {

constexpr int kVariables = 1000;

const nuxo::VCollator* Collator() {
    static const nuxo::VCollator* collator = [] {
        auto* process = new nuxo::VProcess;
        process->Init(0);
        nuxo::VIntlMgr* intl = nuxo::VIntlMgr::GetDefaultMgr();
        return intl == nullptr ? nullptr : intl->GetCollator();
    }();
    return collator;
}

std::string NameOf(int i) { return "customerTotal" + std::to_string(i); }

std::vector<uint8_t> TokenString(const std::string& name) {
    std::vector<uint8_t> t(name.size() + 1);
    t[0] = uint8_t(name.size());
    for (size_t i = 0; i < name.size(); ++i) t[i + 1] = uint8_t(name[i]);
    return t;
}

// A store of 1,000 reals, and the token strings of their names as written or upper-cased.
struct Store {
    VZqVariables variables{true};
    std::vector<std::vector<uint8_t>> exact;
    std::vector<std::vector<uint8_t>> upper;
    Store() {
        for (int i = 0; i < kVariables; ++i) {
            std::string name = NameOf(i);
            exact.push_back(TokenString(name));
            for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            upper.push_back(TokenString(name));
            champvar v;
            v.kind = typkind_real;
            v.flags = 0;
            v.u.real = i;
            variables.SetValue(Collator(), exact.back().data(), &v, 0);
        }
    }
};

Store& TheStore() {
    static Store store;
    return store;
}

void Lookups(benchmark::State& state, const std::vector<std::vector<uint8_t>>& names) {
    const nuxo::VCollator* collator = Collator();
    VZqVariables& variables = TheStore().variables;
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        VZqAttributedValue* record = variables.GetVariableAttributedValue(collator, names[i].data());
        sum += record->value.u.real;
        if (++i == names.size()) i = 0;
    }
    benchmark::DoNotOptimize(sum);
}

void BM_VariablesExactName(benchmark::State& state) { Lookups(state, TheStore().exact); }
void BM_VariablesOtherCase(benchmark::State& state) { Lookups(state, TheStore().upper); }

void BM_UnorderedMapU16(benchmark::State& state) {
    std::unordered_map<std::u16string, double> map;
    std::vector<std::u16string> keys;
    for (int i = 0; i < kVariables; ++i) {
        std::string name = NameOf(i);
        keys.emplace_back(name.begin(), name.end());
        map[keys.back()] = i;
    }
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        sum += map.find(keys[i])->second;
        if (++i == keys.size()) i = 0;
    }
    benchmark::DoNotOptimize(sum);
}

champvar Real(double r) {
    champvar v;
    v.kind = typkind_real;
    v.flags = 0;
    v.u.real = r;
    return v;
}

champvar Longint(int32_t l) {
    champvar v;
    v.kind = typkind_longint;
    v.flags = 0;
    v.u.longint = l;
    return v;
}

void BM_DoOperReal(benchmark::State& state) {
    champvar a = Real(1.5);
    champvar b = Real(2.25);
    for (auto _ : state) {
        champvar r;
        do_oper(&a, &b, kOperAdd, &r, false, nullptr);
        benchmark::DoNotOptimize(r);
    }
}

void BM_PlainReal(benchmark::State& state) {
    double a = 1.5;
    double b = 2.25;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        double r = a + b;
        benchmark::DoNotOptimize(r);
    }
}

void BM_DoOperLongint(benchmark::State& state) {
    champvar a = Longint(7);
    champvar b = Longint(35);
    for (auto _ : state) {
        champvar r;
        do_oper(&a, &b, kOperAdd, &r, false, nullptr);
        benchmark::DoNotOptimize(r);
    }
}

void BM_PlainLongint(benchmark::State& state) {
    int32_t a = 7;
    int32_t b = 35;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        int32_t r = int32_t(uint32_t(a) + uint32_t(b));
        benchmark::DoNotOptimize(r);
    }
}

void BM_DoOperText(benchmark::State& state) {
    champvar a;
    champvar b;
    a.kind = b.kind = typkind_undefined;
    VStringToCV(nuxo::VString(u"a customer name "), &a);
    VStringToCV(nuxo::VString(u"and a city"), &b);
    for (auto _ : state) {
        champvar r;
        do_oper(&a, &b, kOperAdd, &r, false, nullptr);
        benchmark::DoNotOptimize(r);
        DisposeCV(&r);
    }
    DisposeCV(&a);
    DisposeCV(&b);
}

void BM_U16Concat(benchmark::State& state) {
    std::u16string a = u"a customer name ";
    std::u16string b = u"and a city";
    for (auto _ : state) {
        std::u16string r = a + b;
        benchmark::DoNotOptimize(r);
    }
}

}  // namespace

BENCHMARK(BM_VariablesExactName);
BENCHMARK(BM_VariablesOtherCase);
BENCHMARK(BM_UnorderedMapU16);
BENCHMARK(BM_DoOperReal);
BENCHMARK(BM_PlainReal);
BENCHMARK(BM_DoOperLongint);
BENCHMARK(BM_PlainLongint);
BENCHMARK(BM_DoOperText);
BENCHMARK(BM_U16Concat);
