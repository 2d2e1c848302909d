// Reading typed keys through a chain of three preference layers (the value in the lowest one, the
// worst case of a settings read) beside reading the same attribute straight from its value bag.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <string>

#include "SettingsKeys.h"
#include "markfold/VPreferences.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VXMLParser.h"

using namespace nuxo;

namespace {

// Layers over files that do not exist: empty documents, never written.
VRefPtr<VPreferences> Layer(const char* name, VPreferences* parent) {
    std::string path = std::string("/tmp/zq-bench-missing-") + name + ".xml";
    VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(VString(path.c_str()), FPS_POSIX));
    return VRefPtr<VPreferences>::Adopt(VPreferences::Create(file.Get(), parent));
}

struct Chain {
    Chain() {
        VXMLParser::Init();
        root = Layer("root", nullptr);
        root->SetValue(SettingsCacheDBZq::size_maximum, 512, false);
        middle = Layer("middle", root.Get());
        top = Layer("top", middle.Get());
    }
    VRefPtr<VPreferences> root, middle, top;
};

void BM_KeyThroughThreeLayers(benchmark::State& state) {
    Chain chain;
    for (auto _ : state) benchmark::DoNotOptimize(chain.top->GetValue(SettingsCacheDBZq::size_maximum));
}
BENCHMARK(BM_KeyThroughThreeLayers);

void BM_KeyDefaultThroughThreeLayers(benchmark::State& state) {
    Chain chain;
    for (auto _ : state) benchmark::DoNotOptimize(chain.top->GetValue(SettingsCacheDBZq::size_minimum));
}
BENCHMARK(BM_KeyDefaultThroughThreeLayers);

void BM_DirectBagRead(benchmark::State& state) {
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    VLong value;
    value.FromLong(512);
    bag->GetElementByPathAndCreateIfDontExists(SettingsCacheDBZq::size_maximum.GetPath())
        ->SetAttribute(SettingsCacheDBZq::size_maximum, value);
    for (auto _ : state) {
        const VValueBag* element = bag->GetUniqueElementByPath(SettingsCacheDBZq::size_maximum.GetPath());
        VLong read;
        element->GetAttribute(SettingsCacheDBZq::size_maximum, read);
        benchmark::DoNotOptimize(read.GetLong());
    }
}
BENCHMARK(BM_DirectBagRead);

}  // namespace
