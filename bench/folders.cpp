// Listing a folder and reading whole files, beside the plain system calls they stand on: the
// iterators build one file object per entry, and whole-file reads size the buffer once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "nuxo/VFile.h"
#include "nuxo/VFileIterator.h"
#include "nuxo/VFolder.h"

using namespace nuxo;

namespace {

// A folder of 1000 small files and one file of 1 MiB, made once and removed at exit.
struct Fixture {
    std::string fPath;
    Fixture() {
        char pattern[] = "/tmp/zqbench-folders-XXXXXX";
        fPath = mkdtemp(pattern);
        ::mkdir((fPath + "/many").c_str(), 0755);
        for (int i = 0; i < 1000; ++i) {
            std::string name = fPath + "/many/file" + std::to_string(i) + ".txt";
            if (FILE* f = std::fopen(name.c_str(), "w")) {
                std::fputs("x", f);
                std::fclose(f);
            }
        }
        if (FILE* f = std::fopen((fPath + "/big.txt").c_str(), "w")) {
            std::string line(1023, 'a');
            line += '\n';
            for (int i = 0; i < 1024; ++i) std::fputs(line.c_str(), f);
            std::fclose(f);
        }
    }
    ~Fixture() {
        nftw(fPath.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
             FTW_DEPTH | FTW_PHYS);
    }
};

Fixture& Files() {
    static Fixture sFixture;
    return sFixture;
}

VFilePath PosixFolder(const std::string& posix) {
    VString text(posix.c_str());
    text.AppendUniChar(u'/');
    return VFilePath(text, FPS_POSIX);
}

}  // namespace

static void BM_IterateFolderOfFiles(benchmark::State& state) {
    VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(new VFolder(PosixFolder(Files().fPath + "/many")));
    for (auto _ : state) {
        int count = 0;
        for (VFileIterator it(folder.Get(), FI_WANT_FILES); it.IsValid(); ++it) ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_IterateFolderOfFiles);

static void BM_ReaddirFolderOfFiles(benchmark::State& state) {
    std::string path = Files().fPath + "/many";
    for (auto _ : state) {
        int count = 0;
        DIR* dir = opendir(path.c_str());
        while (struct dirent* e = readdir(dir)) {
            if (e->d_type == DT_REG) ++count;
        }
        closedir(dir);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ReaddirFolderOfFiles);

static void BM_GetContentOneMiB(benchmark::State& state) {
    VFile file(VFilePath(VString((Files().fPath + "/big.txt").c_str()), FPS_POSIX));
    VMemoryBuffer<> buffer;
    for (auto _ : state) {
        VError err = file.GetContent(buffer);
        benchmark::DoNotOptimize(err);
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_GetContentOneMiB);

static void BM_FreadOneMiB(benchmark::State& state) {
    std::string path = Files().fPath + "/big.txt";
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_FreadOneMiB);

static void BM_GetContentAsStringOneMiB(benchmark::State& state) {
    VFile file(VFilePath(VString((Files().fPath + "/big.txt").c_str()), FPS_POSIX));
    VString text;
    for (auto _ : state) {
        VError err = file.GetContentAsString(text, VTC_UTF_8, eCRM_NONE);
        benchmark::DoNotOptimize(err);
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_GetContentAsStringOneMiB);
