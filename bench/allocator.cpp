// Small-block churn from several threads through the library's own allocator, the C library's,
// and mimalloc and jemalloc when their Debian libraries are installed, all in one run.
// mimalloc and jemalloc replace malloc when linked, which would change the C library's figures:
// they are opened with dlopen and called by their own entry points only. jemalloc needs more
// static TLS than glibc keeps for dlopen, so the program restarts itself once with more.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nuxo/VCppMemMgr.h"
#include "nuxo/VMemory.h"

using namespace nuxo;

namespace {

constexpr int32_t kTag = kMemTagString;
constexpr size_t kLiveBlocks = 512;  // per thread

struct Allocator {
    void* (*fAlloc)(size_t);
    void (*fFree)(void*);
};

VCppMemMgr* OwnManager() {
    static VCppMemMgr* sManager = [] {
        auto* manager = new VCppMemMgr(eAllocatorOwn);
        manager->AddVirtualAllocation(size_t(1) << 30, nullptr, false);
        return manager;
    }();
    return sManager;
}

VCppMemMgr* StdlibManager() {
    static VCppMemMgr* sManager = new VCppMemMgr(eAllocatorStdlib);
    return sManager;
}

void* OwnAlloc(size_t size) { return OwnManager()->Malloc(size, false, kTag); }
void OwnFree(void* block) { OwnManager()->Free(block); }
void* StdlibAlloc(size_t size) { return StdlibManager()->Malloc(size, false, kTag); }
void StdlibFree(void* block) { StdlibManager()->Free(block); }

void* (*sMiMalloc)(size_t) = nullptr;
void (*sMiFree)(void*) = nullptr;
void* MiAlloc(size_t size) { return sMiMalloc(size); }
void MiFree(void* block) { sMiFree(block); }

void* (*sJeMallocx)(size_t, int) = nullptr;
void (*sJeDallocx)(void*, int) = nullptr;
void* JeAlloc(size_t size) { return sJeMallocx(size == 0 ? 1 : size, 0); }  // mallocx refuses 0
void JeFree(void* block) { sJeDallocx(block, 0); }

// Sizes of strings, small arrays and the odd buffer: mostly below 256 bytes, some up to 4 KiB.
size_t NextSize(uint32_t& ioSeed) {
    ioSeed = ioSeed * 1664525u + 1013904223u;
    uint32_t r = ioSeed >> 8;
    if ((r & 31) == 0) return 1024 + r % 3072;
    return 8 + r % 248;
}

// Each thread keeps a window of live blocks and replaces one at a random place per iteration,
// touching the new block as a string copy would.
void Churn(benchmark::State& state, Allocator allocator) {
    uint32_t seed = 12345u + uint32_t(state.thread_index()) * 7919u;
    std::vector<void*> live(kLiveBlocks, nullptr);
    for (void*& block : live) block = allocator.fAlloc(NextSize(seed));
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        void*& slot = live[(seed >> 8) % kLiveBlocks];
        allocator.fFree(slot);
        size_t size = NextSize(seed);
        slot = allocator.fAlloc(size);
        if (slot == nullptr) {
            state.SkipWithError("allocation failed");
            break;
        }
        memset(slot, 0x5A, size < 64 ? size : 64);
        benchmark::DoNotOptimize(slot);
    }
    for (void* block : live) allocator.fFree(block);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Opens a library without letting its malloc replace the process's.
void* OpenLocal(const char* library) { return dlopen(library, RTLD_NOW | RTLD_LOCAL); }

bool StaticTLSWasRaised() {
    const char* tunables = getenv("GLIBC_TUNABLES");
    return tunables != nullptr && strstr(tunables, "glibc.rtld.optional_static_tls") != nullptr;
}

// Restarts the program once with more static TLS when jemalloc is there but cannot be opened.
void RestartForJemallocIfNeeded(char** argv) {
    if (StaticTLSWasRaised()) return;
    if (void* jemalloc = OpenLocal("libjemalloc.so.2")) {
        dlclose(jemalloc);
        return;
    }
    const char* error = dlerror();
    if (error == nullptr || strstr(error, "static TLS") == nullptr) return;  // absent, or another fault
    std::string tunables = "glibc.rtld.optional_static_tls=65536";
    if (const char* previous = getenv("GLIBC_TUNABLES")) tunables = std::string(previous) + ":" + tunables;
    setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
    execv("/proc/self/exe", argv);  // returns only on failure: go on without jemalloc
}

void RegisterChurn(const char* name, Allocator allocator) {
    benchmark::RegisterBenchmark((std::string("SmallBlockChurn/") + name).c_str(), Churn, allocator)
        ->Threads(1)
        ->Threads(2)
        ->Threads(4)
        ->Threads(8)
        ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
    RestartForJemallocIfNeeded(argv);

    RegisterChurn("nuxo", {OwnAlloc, OwnFree});
    RegisterChurn("stdlib", {StdlibAlloc, StdlibFree});
    if (void* mimalloc = OpenLocal("libmimalloc.so.2")) {
        sMiMalloc = reinterpret_cast<void* (*)(size_t)>(dlsym(mimalloc, "mi_malloc"));
        sMiFree = reinterpret_cast<void (*)(void*)>(dlsym(mimalloc, "mi_free"));
    }
    if (sMiMalloc != nullptr && sMiFree != nullptr)
        RegisterChurn("mimalloc", {MiAlloc, MiFree});
    else
        fprintf(stderr, "mimalloc not measured: libmimalloc.so.2 cannot be opened (package libmimalloc-dev)\n");
    if (void* jemalloc = OpenLocal("libjemalloc.so.2")) {
        sJeMallocx = reinterpret_cast<void* (*)(size_t, int)>(dlsym(jemalloc, "mallocx"));
        sJeDallocx = reinterpret_cast<void (*)(void*, int)>(dlsym(jemalloc, "dallocx"));
    }
    if (sJeMallocx != nullptr && sJeDallocx != nullptr)
        RegisterChurn("jemalloc", {JeAlloc, JeFree});
    else
        fprintf(stderr, "jemalloc not measured: libjemalloc.so.2 cannot be opened (package libjemalloc-dev)\n");

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
