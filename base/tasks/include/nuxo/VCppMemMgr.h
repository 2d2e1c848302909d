// The process memory manager: every raw block of the base library (string buffers, array storage,
// memory buffers, sort tables) goes through it, tagged with four characters that name its use.
// It is a facade over one implementation: the C library's allocator, or the library's own
// allocator with several arenas. The manager object itself lives in virtual memory.
#pragma once

#include <pthread.h>

#include <cstdio>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "nuxo/Kernel.h"
#include "nuxo/VSyncObject.h"

namespace nuxo {

class VCppMemMgr;
class VMemCppImpl;
class VSyncEvent;
class VStream;
class XMacStackCrawl;

// A task that holds much memory registers itself, with a lock of its own.
class VMemoryHog {
public:
    explicit VMemoryHog(int32_t taskID) : fTaskID(taskID) {}
    VCriticalSection& GetLock() { return fLock; }
    int32_t GetTaskID() const { return fTaskID; }

private:
    VCriticalSection fLock;
    int32_t fTaskID;
};

enum EAllocatorKind { eAllocatorDefault = 0, eAllocatorStdlib = 1, eAllocatorOwn = 2 };

// Statistics of the allocator, gathered by VCppMemMgr::GetStatistics.
class VMemStats {
public:
    struct ClassUsage {
        int32_t fCount = 0;
        uint64_t fBytes = 0;
    };
    struct UsedFree {
        int32_t fUsed = 0;
        int32_t fFree = 0;
    };
    struct FullPartial {
        int32_t fFull = 0;
        int32_t fPartial = 0;
    };
    struct LayoutEntry {
        uint64_t fAddressOrSize = 0;
        int16_t fKind = 0;  // -2 first block of a region, 0 free big block, -1 used big block
        int16_t fArena = 0;
    };
    struct TypeInfoLess {
        bool operator()(const std::type_info* a, const std::type_info* b) const { return a->before(*b); }
    };

    // Zeroes the scalar part only; the maps are left as they are.
    void Clear();

    // Writes the used and free figures and the counts by class and by tag as text; returns the
    // stream's error.
    VError DumpToStream(VStream* stream) const;

    // The long report serves a debugging output that this system does not have.
    void Dump() const {}

    uint64_t fFreeMem = 0;
    uint64_t fUsedMem = 0;
    int32_t fNbPages = 0;
    int32_t fNbObjects = 0;
    int32_t fNbSmallBlocks = 0;
    int32_t fNbFreeSmallBlocks = 0;
    int32_t fNbUsedSmallBlocks = 0;
    int32_t fNbBigBlocks = 0;
    int32_t fNbFreeBigBlocks = 0;
    int32_t fNbUsedBigBlocks = 0;
    uint64_t fBiggestBlock = 0;
    uint64_t fBiggestFreeBlock = 0;

    std::map<const std::type_info*, ClassUsage, TypeInfoLess> fObjectClasses;
    std::map<int32_t, ClassUsage> fTags;
    std::map<uint64_t, UsedFree> fSmallBlockSizes;
    std::map<uint64_t, FullPartial> fPageSizes;
    std::map<uint64_t, UsedFree> fOtherBigBlocks;
    std::vector<LayoutEntry> fLayout;
};

// Counts the blocks registered with a stack crawl and writes the leak dump file.
class VLeaksChecker {
public:
    VLeaksChecker() = default;
    virtual ~VLeaksChecker() = default;

    // Returns the previous setting.
    bool SetLeaksCheck(bool enabled);
    void SetStackFramesToSkip(int32_t frames) { fFramesToSkip = frames; }
    int32_t GetLeakCount() const { return fLeakCount; }

    // While enabled, loads the caller's stack (at most 8 frames past the ones to skip) into the
    // crawl and counts a leak when it holds a frame.
    void RegisterBlock(XMacStackCrawl& crawl);
    // Counts one leak less for a crawl that holds a frame.
    void UnregisterBlock(XMacStackCrawl& crawl);

    // Opens "<bundle path without its extension>.<suffix>.leaks" for writing, headed by the date and
    // the number of leaks; the caller writes the crawls and closes it. Null when there is no bundle
    // path or the file cannot be opened.
    FILE* OpenDumpFile(const char* suffix) const;
    // The same below an explicit base path (the bundle path without its extension).
    FILE* OpenDumpFileAt(const char* basePath, const char* suffix) const;

private:
    int32_t fFramesToSkip = 4;
    int32_t fLeakCount = 0;
    bool fEnabled = false;
};

// What an implementation of the manager provides.
class XMemCppImpl {
public:
    virtual ~XMemCppImpl() = default;
    virtual void Init(VCppMemMgr* manager) = 0;
    virtual void* Malloc(size_t size, uint8_t pageMark, uint8_t objectMark, int32_t tag) = 0;
    virtual void Free(void* block) = 0;
    virtual void* Realloc(void* block, size_t size) = 0;
    virtual size_t GetPtrSize(const void* block) = 0;
    virtual bool CheckPtr(const void* block) = 0;
    virtual bool Check(void* block) = 0;
    virtual bool AddAllocation(size_t size, const void* hint, uint8_t physical) = 0;
    virtual int32_t CountAllocations() = 0;
    virtual void SetAutoAllocationState(bool enabled) = 0;
    virtual void GetStats(VMemStats& stats, int16_t arenaIndex) = 0;
    virtual size_t GetTotalAllocation() const = 0;
    virtual void GetMemUsageInfo(size_t& reserved, size_t& used) = 0;
};

// The C library's allocator.
class VMemCppImpl_stdlib : public XMemCppImpl {
public:
    void Init(VCppMemMgr*) override {}
    void* Malloc(size_t size, uint8_t pageMark, uint8_t objectMark, int32_t tag) override;
    void Free(void* block) override;
    void* Realloc(void* block, size_t size) override;
    size_t GetPtrSize(const void* block) override;
    bool CheckPtr(const void*) override { return true; }
    bool Check(void*) override { return true; }
    bool AddAllocation(size_t, const void*, uint8_t) override { return false; }
    int32_t CountAllocations() override { return 1; }
    void SetAutoAllocationState(bool) override {}
    void GetStats(VMemStats&, int16_t) override {}
    // The C library gives no figures; these constants stand for them.
    size_t GetTotalAllocation() const override { return 1048576; }
    void GetMemUsageInfo(size_t& reserved, size_t& used) override {
        reserved = 1048576;
        used = 0;
    }
};

class VCppMemMgr {
public:
    // Called with the arena being purged, the size asked (0 for an explicit purge) and whether this
    // is the request's first call; the result is not used.
    using PurgeHandlerProc = size_t (*)(int32_t arena, size_t size, bool firstCall);

    explicit VCppMemMgr(EAllocatorKind kind);
    VCppMemMgr(EAllocatorKind kind, bool option1, bool option2);
    virtual ~VCppMemMgr();
    VCppMemMgr(const VCppMemMgr&) = delete;
    VCppMemMgr& operator=(const VCppMemMgr&) = delete;

    // The manager comes from virtual memory, not from itself nor from the C heap.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* object);

    // Null on failure; no error is pushed. Callers pass false and -1 for the last two.
    void* Malloc(size_t size, bool isObject, int32_t tag, int32_t arenaHint = -1);
    void* Calloc(int32_t count, size_t size, int32_t tag);
    void Free(void* block);
    // Null block: allocates. Zero size: frees and gives null. Otherwise moves the block to a new one
    // keeping the first bytes; on failure gives null and the old block stays valid.
    void* Realloc(void* block, size_t size);
    size_t GetPtrSize(const char* block);
    void* TryToMalloc(size_t size, bool isObject, int32_t tag, int32_t arenaHint = -1);

    void PurgeMem(int32_t arena);
    PurgeHandlerProc SetPurgeHandlerProc(PurgeHandlerProc handler);

    bool AddVirtualAllocation(size_t total, const void* hint, bool physical);
    int32_t CountVirtualAllocations();
    int32_t GetAllocationBlockNumber(void* block);

    size_t GetAllocatedMem();
    size_t GetUsedMem();
    size_t GetFreeMemory();
    size_t GetMaxFree();
    size_t GetMaxUsed();
    void GetMemStatistics(size_t& s1, size_t& s2, size_t& allocated, size_t& s4, size_t& s5, size_t& s6,
                          size_t& s7, size_t& s8, size_t& s9);
    void GetMemUsageInfo(size_t& reserved, size_t& used);
    void GetStatistics(VMemStats& stats, int32_t arena);

    // Records the current task as a holder of much memory; null when the record cannot be stored.
    VMemoryHog* RegisterMemHog();
    // Removes and destroys the record; an unknown one changes nothing.
    void UnRegisterMemHog(VMemoryHog* hog);

    bool UsesStdlib() const { return fUsesStdlib; }
    VLeaksChecker& GetLeaksChecker() { return fLeaksChecker; }

    // Debugging hooks with fixed answers.
    bool Check() { return true; }
    bool CheckNow() { return true; }
    bool CheckPtr(const void*) { return true; }
    bool IsAPtr(const void*) { return true; }
    template <class T>
    T* CheckVObject(T* object) {
        return object;
    }

    // Whether the value of the bundle key "MemoryAllocator" (null when absent) selects the own allocator.
    static bool ValueSelectsOwnAllocator(const char* value);
    // The value that chooses the allocator of eAllocatorDefault: the environment variable
    // ZQ_MEMORY_ALLOCATOR when set (so that a test run can pick one), else the key "MemoryAllocator"
    // of the main bundle's Info.plist; empty when neither is there.
    static std::string GetAllocatorSetting();

    // What the own allocator reserves for its arenas when nobody gave them regions before the
    // first request, and the least it settles for when the system refuses that much.
    static constexpr size_t kOwnFirstRegions = size_t(4) << 30;
    static constexpr size_t kOwnFirstRegionsMinimum = size_t(64) << 20;

private:
    void _Init(EAllocatorKind kind, bool option1, bool option2);
    void* _OwnMalloc(size_t size, bool isObject, int32_t tag, int32_t arenaHint);
    // Tries the arenas from fCursor round to it again, skipping inSkip and the arena being purged.
    void* _TryArenasFromCursor(size_t size, uint8_t objectMark, int32_t tag, int32_t inSkip);
    void _GiveFirstRegions();
    void _Lock() { pthread_mutex_lock(&fMutex); }
    void _Unlock() { pthread_mutex_unlock(&fMutex); }

    pthread_mutex_t fMutex;
    VMemCppImpl_stdlib fStdlib;
    std::vector<VMemCppImpl*> fArenas;
    int32_t fArenaCount = 0;
    int32_t fRequestedArenas = 4;
    int32_t fCursor = 0;
    int32_t fPurgingArena = -1;
    uint64_t fMaxRequest = 0;
    VSyncEvent* fPurgeEvent = nullptr;
    PurgeHandlerProc fPurgeHandler = nullptr;
    pthread_t fPurgingThread{};  // the thread running the purge handler, while fPurgingArena != -1
    bool fUsesStdlib = true;
    bool fRegionsGiven = false;  // set once the arenas have regions, given or taken by themselves
    VLeaksChecker fLeaksChecker;
    VCriticalSection fHogsLock;
    std::vector<VMemoryHog*> fHogs;
    bool fOption1 = false;
    bool fOption2 = false;
};

}  // namespace nuxo
