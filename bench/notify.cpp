// The two costs of a batch of file-system events: comparing a changed folder with the watch's
// snapshot (beside re-reading the whole watched tree, which a batch no longer does), and handing
// the pending changes to the handler in runs of one kind with repeats dropped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "nuxo/VFileSystemNotifier.h"
#include "nuxo/XMacFileSystemNotification.h"

using namespace nuxo;

namespace {

// A tree of 10 folders of 100 files each, made once and removed at exit.
struct Tree {
    std::string fRoot;
    Tree() {
        char pattern[] = "/tmp/zqbench-notify-XXXXXX";
        fRoot = std::string(mkdtemp(pattern)) + "/";
        for (int d = 0; d < 10; ++d) {
            std::string folder = fRoot + "folder" + std::to_string(d) + "/";
            ::mkdir(folder.c_str(), 0755);
            for (int f = 0; f < 100; ++f) {
                if (FILE* file = std::fopen((folder + "file" + std::to_string(f) + ".txt").c_str(), "w")) {
                    std::fputs("x", file);
                    std::fclose(file);
                }
            }
        }
    }
    ~Tree() {
        nftw(fRoot.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
             FTW_DEPTH | FTW_PHYS);
    }
};

Tree& Files() {
    static Tree sTree;
    return sTree;
}

class NullHandler : public VFileSystemNotifier::IEventHandler {
public:
    void HandleFileSystemChanges(const std::vector<VFilePath>& inPaths, uint32_t) override { fCount += inPaths.size(); }
    size_t fCount = 0;
};

}  // namespace

static void BM_CompareChangedFolder(benchmark::State& state) {
    VFileSystemNotifier notifier;
    XMacFileSystemNotification platform(&notifier);
    auto* watch = new XMacFileSystemNotification::XMacChangeData(VFilePath(), VFileSystemNotifier::kFileAdded, nullptr,
                                                                 nullptr, &platform, Files().fRoot, 0);
    XMacFileSystemNotification::CreateDirectorySnapshot(Files().fRoot, watch->GetSnapshot(), true);
    const std::string folder = Files().fRoot + "folder3/";
    for (auto _ : state)
        benchmark::DoNotOptimize(platform.BuildChangeList(watch, folder));
    state.SetItemsProcessed(state.iterations() * 100);
    watch->Release();
}
BENCHMARK(BM_CompareChangedFolder);

static void BM_SnapshotWholeTree(benchmark::State& state) {
    for (auto _ : state) {
        XMacFileSystemNotification::Snapshot snapshot;
        XMacFileSystemNotification::CreateDirectorySnapshot(Files().fRoot, snapshot, true);
        benchmark::DoNotOptimize(snapshot.size());
    }
    state.SetItemsProcessed(state.iterations() * 1010);
}
BENCHMARK(BM_SnapshotWholeTree);

// 10000 pending changes: runs of 100 of one kind, each path twice in a row.
static void BM_DeliverPendingChanges(benchmark::State& state) {
    VFileSystemNotifier notifier;
    NullHandler handler;
    auto* watch = new VFileSystemNotifier::VChangeData(VFilePath(), 7, &handler, nullptr, nullptr);
    std::vector<VFilePath> paths;
    for (int i = 0; i < 50; ++i)
        paths.emplace_back(VString(("/tmp/w/file" + std::to_string(i) + ".txt").c_str()), FPS_POSIX);
    const uint32_t kinds[] = {VFileSystemNotifier::kFileAdded, VFileSystemNotifier::kFileModified,
                              VFileSystemNotifier::kFileDeleted};
    for (auto _ : state) {
        state.PauseTiming();
        for (int run = 0; run < 100; ++run) {
            for (const VFilePath& path : paths) {
                notifier.AddChange(watch, path, kinds[run % 3]);
                notifier.AddChange(watch, path, kinds[run % 3]);
            }
        }
        state.ResumeTiming();
        notifier.EventSignaledCallback(watch);
    }
    benchmark::DoNotOptimize(handler.fCount);
    state.SetItemsProcessed(state.iterations() * 10000);
    watch->Release();
}
BENCHMARK(BM_DeliverPendingChanges);
