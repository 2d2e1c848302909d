// The method file repository over 10,000 method files whose tokens are cached: finding a known
// file's identifier (_GetMethodID) and handing out its cached tokens (RetainTokens), beside a
// std::unordered_map from the same path texts to identifiers as the floor of a lookup by path.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "ScratchFolder.h"
#include "VFileMethodRepository.h"
#include "VZqDatabase.h"
#include "VZqFormulaBuilder.h"
#include "VZqFormulaCache.h"
#include "VZqProject.h"
#include "VZqTokens.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"

using namespace nuxo;

namespace {

constexpr int kFiles = 10000;

// Every line becomes one comment token: enough for the cache to hold something per file.
class OneTokenPerLine : public IFormulaTokenizer {
public:
    calcrec** Tokenize(ILanguageTable*, const VString& text, ILanguageDatabase*, bool, bool) override {
        VZqFormulaBuilder builder;
        builder.PutComment(text);
        return builder.Create();
    }
    void GetTableName(ILanguageTable*, VString& outName) override { outName.Clear(); }
};

struct Fixture {
    Fixture() {
        folder = MakeScratchFolderRemovedAtExit("methods");
        const std::string methods = folder + "/Project/Sources/Methods/";
        std::filesystem::create_directories(methods);
        std::ofstream(folder + "/Project/Bench.ZqProject") << "{}";
        SetFormulaTokenizer(&tokenizer);
        VFile projectFile(VString((folder + "/Project/Bench.ZqProject").c_str()), FPS_POSIX);
        project = VRefPtr<VZqProject>::Adopt(VZqProject::Create(&projectFile, nullptr, false));
        database = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
        database->SetZqProject(project.Get());
        repository = VRefPtr<VFileMethodRepository>::Adopt(new VFileMethodRepository(database.Get()));
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = methods + "Method_" + std::to_string(i) + ".zqm";
            std::ofstream(path) << "//%attributes = {}\n$a:=" << i << "\n$b:=$a*2\n";
            files.push_back(VRefPtr<IFile>::Adopt(new VFile(VString(path.c_str()), FPS_POSIX)));
            const int32_t id = repository->_GetMethodID(files.back().Get(), true, nullptr, true);
            ids.push_back(id);
            VString text;
            files.back()->GetPlatformPath(text, FPS_POSIX);
            byPath.emplace(std::u16string(text.GetCPointer(), size_t(text.GetLength())), id);
            paths.push_back(text);
            int16_t error = 0;
            VZqTokens* tokens = repository->RetainTokens(id, nullptr, &error);
            if (tokens == nullptr) std::abort();
            tokens->Release();
        }
        SetFormulaTokenizer(nullptr);
    }
    ~Fixture() { std::filesystem::remove_all(folder); }

    std::string folder;
    OneTokenPerLine tokenizer;
    VRefPtr<VZqProject> project;
    VRefPtr<VZqDatabase> database;
    VRefPtr<VFileMethodRepository> repository;
    std::vector<VRefPtr<IFile>> files;
    std::vector<int32_t> ids;
    std::vector<VString> paths;
    std::unordered_map<std::u16string, int32_t> byPath;
};

Fixture& Shared() {
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void BM_GetMethodID(benchmark::State& state) {
    Fixture& f = Shared();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.repository->_GetMethodID(f.files[i].Get(), false, nullptr, false));
        if (++i == f.files.size()) i = 0;
    }
}
BENCHMARK(BM_GetMethodID);

void BM_RetainTokens(benchmark::State& state) {
    Fixture& f = Shared();
    size_t i = 0;
    for (auto _ : state) {
        int16_t error = 0;
        VZqTokens* tokens = f.repository->RetainTokens(f.ids[i], nullptr, &error);
        benchmark::DoNotOptimize(tokens);
        tokens->Release();
        if (++i == f.ids.size()) i = 0;
    }
}
BENCHMARK(BM_RetainTokens);

// The floor: the path text of the file, then a hash lookup of it.
void BM_UnorderedMapByPath(benchmark::State& state) {
    Fixture& f = Shared();
    size_t i = 0;
    for (auto _ : state) {
        VString text;
        f.files[i]->GetPlatformPath(text, FPS_POSIX);
        auto found = f.byPath.find(std::u16string(text.GetCPointer(), size_t(text.GetLength())));
        benchmark::DoNotOptimize(found);
        if (++i == f.files.size()) i = 0;
    }
}
BENCHMARK(BM_UnorderedMapByPath);

// The floor without the path text: a lookup by a text already made.
void BM_UnorderedMapByKnownText(benchmark::State& state) {
    Fixture& f = Shared();
    size_t i = 0;
    for (auto _ : state) {
        const VString& text = f.paths[i];
        auto found = f.byPath.find(std::u16string(text.GetCPointer(), size_t(text.GetLength())));
        benchmark::DoNotOptimize(found);
        if (++i == f.paths.size()) i = 0;
    }
}
BENCHMARK(BM_UnorderedMapByKnownText);

}  // namespace
