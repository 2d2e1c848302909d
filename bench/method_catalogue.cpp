// The project method catalogue of 5,000 method files: building it cold (every file read) and from
// a cache that matches the files, and looking a method up by number, by name and by a wildcard
// name, beside std::unordered_map from the same numbers and names as the floor of a lookup.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "VMethodInfo.h"
#include "VMethodList_json.h"
#include "VZqDatabase.h"
#include "VZqProject.h"
#include "nuxo/VFile.h"

using namespace nuxo;

namespace {

constexpr int kMethods = 5000;

struct Fixture {
    Fixture() {
        char pattern[] = "/tmp/zq-bench-catalogue-XXXXXX";
        folder = mkdtemp(pattern);
        const std::string methods = folder + "/Project/Sources/Methods/";
        std::filesystem::create_directories(methods);
        std::ofstream(folder + "/Project/Bench.ZqProject") << "{}";
        for (int i = 0; i < kMethods; ++i)
            std::ofstream(methods + "Method_" + std::to_string(i) + ".zqm")
                << "//%attributes = {\"shared\":" << (i % 2 == 0 ? "true" : "false") << "}\n$a:=" << i << "\n";
        VFile projectFile(VString((folder + "/Project/Bench.ZqProject").c_str()), FPS_POSIX);
        project = VRefPtr<VZqProject>::Adopt(VZqProject::Create(&projectFile, nullptr, false));
        database = Open();
        list = VMethodList_json::Create(database.Get(), false);
        database->SetProjectMethodList(list);
        for (int32_t position = 1; position <= list->GetCount(); ++position) {
            VRefPtr<VMethodInfo> info = VRefPtr<VMethodInfo>::Adopt(list->RetainNthMethodInfo(position));
            VString name;
            info->GetName(name);
            numbers.push_back(info->GetID());
            names.push_back(name);
            byNumber.emplace(info->GetID(), size_t(position - 1));
            byName.emplace(std::u16string(name.GetCPointer(), size_t(name.GetLength())), info->GetID());
        }
    }
    ~Fixture() { std::filesystem::remove_all(folder); }

    // A new opening: a new method-file store, no catalogue.
    VRefPtr<VZqDatabase> Open() const {
        VRefPtr<VZqDatabase> opened = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
        opened->SetZqProject(project.Get());
        if (!opened->_Init_Repository(false)) std::abort();
        return opened;
    }
    std::string CachePath() const { return folder + "/Project/DerivedData/methodAttributes.json"; }

    std::string folder;
    VRefPtr<VZqProject> project;
    VRefPtr<VZqDatabase> database;
    VMethodList_json* list = nullptr;  // the database's
    std::vector<int32_t> numbers;
    std::vector<VString> names;
    std::unordered_map<int32_t, size_t> byNumber;
    std::unordered_map<std::u16string, int32_t> byName;
};

Fixture& Shared() {
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void Build(benchmark::State& state, bool cold) {
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) std::filesystem::remove(f.CachePath());
        VRefPtr<VZqDatabase> database = f.Open();
        state.ResumeTiming();
        std::unique_ptr<VMethodList_json> list(VMethodList_json::Create(database.Get(), false));
        if (list->GetCount() != kMethods) std::abort();
    }
    state.SetItemsProcessed(state.iterations() * kMethods);
}

void BM_BuildCold(benchmark::State& state) { Build(state, true); }
BENCHMARK(BM_BuildCold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BuildFromCache(benchmark::State& state) { Build(state, false); }
BENCHMARK(BM_BuildFromCache)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LookupByNumber(benchmark::State& state) {
    Fixture& f = Shared();
    size_t i = 0;
    for (auto _ : state) {
        VMethodInfo* info = f.list->RetainMethodInfo(f.numbers[i]);
        benchmark::DoNotOptimize(info);
        info->Release();
        if (++i == f.numbers.size()) i = 0;
    }
}
BENCHMARK(BM_LookupByNumber);

void BM_LookupByName(benchmark::State& state) {
    Fixture& f = Shared();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.list->GetMethodIDFromName(f.names[i]));
        if (++i == f.names.size()) i = 0;
    }
}
BENCHMARK(BM_LookupByName);

// A wildcard walks the names in order: the pattern matches one name half-way along.
void BM_LookupByWildcard(benchmark::State& state) {
    Fixture& f = Shared();
    const VString pattern("Method_5@");
    for (auto _ : state) benchmark::DoNotOptimize(f.list->GetMethodIDFromName(pattern));
}
BENCHMARK(BM_LookupByWildcard);

void BM_UnorderedMapByNumber(benchmark::State& state) {
    Fixture& f = Shared();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.byNumber.find(f.numbers[i]));
        if (++i == f.numbers.size()) i = 0;
    }
}
BENCHMARK(BM_UnorderedMapByNumber);

void BM_UnorderedMapByName(benchmark::State& state) {
    Fixture& f = Shared();
    size_t i = 0;
    for (auto _ : state) {
        const VString& name = f.names[i];
        benchmark::DoNotOptimize(f.byName.find(std::u16string(name.GetCPointer(), size_t(name.GetLength()))));
        if (++i == f.names.size()) i = 0;
    }
}
BENCHMARK(BM_UnorderedMapByName);

}  // namespace
