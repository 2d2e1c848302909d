// The program's localization manager resolving ":xliff:" references beside the base library's
// manager looking the bare key up, over 1000 units; and a choice-list store's FindByName over
// 1000 lists (the name written in other letter case, so the comparison ignores case and accents).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ResourceHandles.h"
#include "VEnumManager.h"
#include "VZqLocalizationManager.h"
#include "nuxo/VFolder.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"

using namespace nuxo;

namespace {

constexpr int32_t kUnits = 1000;

void EnsureProcess() {
    static VProcess* process = [] {
        auto* p = new VProcess;
        p->Init(0);
        return p;
    }();
    (void)process;
}

struct LocalizationFixture {
    LocalizationFixture() {
        EnsureProcess();
        char pattern[] = "/tmp/zq-bench-localization-XXXXXX";
        fFolder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        mkdir((fFolder + "/en.lproj").c_str(), 0755);
        std::ofstream out(fFolder + "/en.lproj/Bench.xlf");
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\"><file original=\"B\" "
               "source-language=\"en\" target-language=\"en\" datatype=\"plaintext\"><body>\n";
        for (int32_t i = 0; i < kUnits; ++i)
            out << "<trans-unit resname=\"key" << i << "\"><source>Text " << i << "</source><target>Text " << i
                << "</target></trans-unit>\n";
        out << "</body></file></xliff>\n";
        out.close();
        VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(new VFolder(VString((fFolder + "/").c_str()), FPS_POSIX));
        fManager = VZqLocalizationManager::Create(nullptr, 1033, folder.Get());
        for (int32_t i = 0; i < kUnits; ++i) {
            fKeys.push_back(VString(("key" + std::to_string(i)).c_str()));
            fReferences.push_back(VString((":xliff:key" + std::to_string(i)).c_str()));
        }
    }
    ~LocalizationFixture() {
        fManager->Release();
        std::filesystem::remove_all(fFolder);
    }
    std::string fFolder;
    VZqLocalizationManager* fManager;
    std::vector<VString> fKeys, fReferences;
};

LocalizationFixture& Fixture() {
    static LocalizationFixture* fixture = new LocalizationFixture;
    return *fixture;
}

void BM_LocalizeString_XliffReference(benchmark::State& state) {
    LocalizationFixture& f = Fixture();
    VString text;
    for (auto _ : state) {
        for (const VString& reference : f.fReferences) f.fManager->LocalizeString(reference, nullptr, nullptr, text);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_LocalizeString_XliffReference);

void BM_BaseManager_LocalizeStringWithKey(benchmark::State& state) {
    LocalizationFixture& f = Fixture();
    VLocalizationManager* base = f.fManager->GetBaseLocalizationManager();
    VString text;
    for (auto _ : state) {
        for (const VString& key : f.fKeys) base->LocalizeStringWithKey(key, text);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_BaseManager_LocalizeStringWithKey);

// A store of 1000 lists from a legacy name table ("List 0" ... "List 999", numbered 1 up).
VEnumManager_resource* MakeStore() {
    std::string bytes(6 + 34 * kUnits, '\0');
    const int16_t count = kUnits;
    std::memcpy(bytes.data(), &count, 2);
    for (int32_t k = 0; k < kUnits; ++k) {
        const std::string name = "List " + std::to_string(k);
        bytes[6 + 34 * k] = char(name.size());
        std::memcpy(bytes.data() + 6 + 34 * k + 1, name.data(), name.size());
        const int16_t number = int16_t(k + 1);
        std::memcpy(bytes.data() + 6 + 34 * k + 32, &number, 2);
    }
    Handle table = NewHandle(int32_t(bytes.size()));
    std::memcpy(*table, bytes.data(), bytes.size());
    VEnumManager_resource* store = VEnumManager_resource::CreateFromOldData(table);
    DisposeHandle(table);
    return store;
}

void BM_FindByName_1000Lists(benchmark::State& state) {
    EnsureProcess();
    static VEnumManager_resource* store = MakeStore();
    const VString names[] = {VString("LIST 0"), VString("list 499"), VString("LIST 999"), VString("missing")};
    int32_t number = 0;
    for (auto _ : state) {
        for (const VString& name : names) store->FindByName(name, &number);
        benchmark::DoNotOptimize(number);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_FindByName_1000Lists);

}  // namespace
