// The process memory manager: the C library's allocator by default, or the library's own arenas
// when the settings ask for them. The manager is made during static initialisation, before any
// other static object of the library, so every string and array, static ones included, gets its
// blocks from it; the choice is made then and never changes, since a block must go back to the
// allocator it came from.
#include "nuxo/VCppMemMgr.h"

#include <malloc.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "nuxo/VMemCppImpl.h"
#include "nuxo/VMemory.h"
#include "nuxo/VObject.h"
#include "nuxo/VProcess.h"
#include "nuxo/VStream.h"
#include "nuxo/VString.h"
#include "nuxo/VSystem.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/XMacStackCrawl.h"

namespace nuxo {

namespace {

// The fields that the common path reads without the manager's mutex are changed under it; both
// sides go through atomic references.
template <class T>
std::atomic_ref<T> Atomic(T& inField) {
    return std::atomic_ref<T>(inField);
}

void* MallocFromArena(VMemCppImpl* inArena, size_t size, uint8_t objectMark, int32_t tag) {
    std::lock_guard<std::mutex> lock(inArena->GetLock());
    return inArena->Malloc(size, 0, objectMark, tag);
}

}  // namespace

// ---- the C library implementation

void* VMemCppImpl_stdlib::Malloc(size_t size, uint8_t, uint8_t, int32_t) { return malloc(size); }
void VMemCppImpl_stdlib::Free(void* block) { free(block); }
void* VMemCppImpl_stdlib::Realloc(void* block, size_t size) { return realloc(block, size); }
size_t VMemCppImpl_stdlib::GetPtrSize(const void* block) {
    return block == nullptr ? 0 : malloc_usable_size(const_cast<void*>(block));
}

// ---- statistics

void VMemStats::Clear() {
    fFreeMem = fUsedMem = 0;
    fNbPages = fNbObjects = fNbSmallBlocks = fNbFreeSmallBlocks = fNbUsedSmallBlocks = 0;
    fNbBigBlocks = fNbFreeBigBlocks = fNbUsedBigBlocks = 0;
    fBiggestBlock = fBiggestFreeBlock = 0;
}

VError VMemStats::DumpToStream(VStream* stream) const {
    auto put = [stream](const std::string& text) { stream->PutText(VString(text.c_str())); };
    auto usageLine = [&put](const std::string& name, const ClassUsage& usage) {
        put(name);
        put(" : ");
        put(std::to_string(usage.fCount));
        put("   ,  mem = ");
        put(std::to_string(usage.fBytes));
        put("\n");
    };
    put("Used Mem = ");
    put(std::to_string(fUsedMem));
    put("\n");
    put("Free Mem = ");
    put(std::to_string(fFreeMem));
    put("\n");
    put("Biggest Free Block = ");
    put(std::to_string(fBiggestFreeBlock));
    put("\n");
    put("\n\n");
    put("Nb Objects = ");
    put(std::to_string(fNbObjects));
    put("\n");
    put("\n\n");
    for (const auto& [type, usage] : fObjectClasses) usageLine(type->name(), usage);
    put("\n\n");
    put("Blocks by Tags");
    put("\n\n");
    for (const auto& [tag, usage] : fTags) {
        const char name[5] = {char(uint32_t(tag) >> 24), char(uint32_t(tag) >> 16), char(uint32_t(tag) >> 8),
                              char(tag), 0};
        usageLine(name, usage);
    }
    return stream->GetLastError();
}

namespace {

// The main bundle's folder from the executable's path (<bundle>/Contents/Linux/<exe>), without
// its extension when inWithoutExtension; empty when the executable is not in a bundle.
std::string MainBundlePath(bool inWithoutExtension) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return std::string();
    std::string path(exe, size_t(n));
    const std::string inBundle = "/Contents/Linux/";
    size_t pos = path.rfind(inBundle);
    if (pos == std::string::npos || path.find('/', pos + inBundle.size()) != std::string::npos) return std::string();
    std::string bundle = path.substr(0, pos);
    if (inWithoutExtension) {
        size_t slash = bundle.rfind('/');
        size_t dot = bundle.rfind('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) bundle.resize(dot);
    }
    return bundle;
}

}  // namespace

// ---- leak checker

bool VLeaksChecker::SetLeaksCheck(bool enabled) {
    bool previous = fEnabled;
    fEnabled = enabled;
    return previous;
}

void VLeaksChecker::RegisterBlock(XMacStackCrawl& crawl) {
    if (!fEnabled) return;
    crawl.LoadFrames(uint32_t(fFramesToSkip > 0 ? fFramesToSkip : 0), 8);
    if (crawl.GetCount() > 0) ++fLeakCount;
}

void VLeaksChecker::UnregisterBlock(XMacStackCrawl& crawl) {
    if (crawl.GetCount() > 0) --fLeakCount;
}

FILE* VLeaksChecker::OpenDumpFileAt(const char* basePath, const char* suffix) const {
    if (basePath == nullptr || *basePath == 0) return nullptr;
    std::string path = std::string(basePath) + "." + (suffix != nullptr ? suffix : "") + ".leaks";
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) return nullptr;

    char date[256];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    if (strftime(date, sizeof(date), "%A, %B %d, %Y %I:%M:%S %p\n", &local) > 0) fputs(date, file);
    if (fLeakCount == 0)
        fputs("No memory leaks.\n", file);
    else if (fLeakCount == 1)
        fputs("You have one leak:\n\n", file);
    else
        fprintf(file, "You have %i leaks:\n\n", fLeakCount);
    return file;
}

FILE* VLeaksChecker::OpenDumpFile(const char* suffix) const {
    return OpenDumpFileAt(MainBundlePath(true).c_str(), suffix);
}

// ---- the manager

VCppMemMgr::VCppMemMgr(EAllocatorKind kind) : VCppMemMgr(kind, false, false) {}

VCppMemMgr::VCppMemMgr(EAllocatorKind kind, bool option1, bool option2) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&fMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    _Init(kind, option1, option2);
}

VCppMemMgr::~VCppMemMgr() {
    // An arena gives nothing back: its regions stay mapped until the process ends.
    for (VMemCppImpl* arena : fArenas) delete arena;
    pthread_mutex_destroy(&fMutex);
}

bool VCppMemMgr::ValueSelectsOwnAllocator(const char* value) {
    return value != nullptr && strcasecmp(value, "stdlib") != 0 && strcasecmp(value, "nuxo") == 0;
}

std::string VCppMemMgr::GetAllocatorSetting() {
    if (const char* fromEnvironment = getenv("ZQ_MEMORY_ALLOCATOR")) return fromEnvironment;
    std::string bundle = MainBundlePath(false);
    if (bundle.empty()) return std::string();
    // Plain C reading: this runs before any object of the library exists.
    FILE* file = fopen((bundle + "/Contents/Info.plist").c_str(), "r");
    if (file == nullptr) return std::string();
    std::string plist;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) plist.append(buffer, n);
    fclose(file);
    return VProcess::PlistValue(plist, "MemoryAllocator");
}

void VCppMemMgr::_Init(EAllocatorKind kind, bool option1, bool option2) {
    fPurgeHandler = nullptr;
    bool own = kind == eAllocatorOwn;
    if (kind == eAllocatorDefault) {
        std::string setting = GetAllocatorSetting();
        own = !setting.empty() && ValueSelectsOwnAllocator(setting.c_str());
    }
    fUsesStdlib = !own;
    if (own) {
        for (int32_t i = 0; i < fRequestedArenas; ++i) {
            auto* arena = new VMemCppImpl(i);
            arena->Init(this);
            fArenas.push_back(arena);
        }
        fArenaCount = int32_t(fArenas.size());
    } else {
        fStdlib.Init(this);
        fArenaCount = 0;
    }
    Atomic(fCursor).store(0);
    Atomic(fPurgingArena).store(-1);
    Atomic(fMaxRequest).store(0);
    fPurgeEvent = nullptr;
    Atomic(fRegionsGiven).store(false);
    fOption1 = option1;
    fOption2 = option2;
}

void* VCppMemMgr::operator new(size_t size) noexcept {
    size_t total = size + 8;
    void* region = VSystem::VirtualAlloc(total, nullptr);
    if (region == nullptr) return nullptr;
    *static_cast<uint64_t*>(region) = total;
    return static_cast<char*>(region) + 8;
}

void VCppMemMgr::operator delete(void* object) {
    if (object == nullptr) return;
    char* region = static_cast<char*>(object) - 8;
    VSystem::VirtualFree(region, size_t(*reinterpret_cast<uint64_t*>(region)), false);
}

void* VCppMemMgr::Malloc(size_t size, bool isObject, int32_t tag, int32_t arenaHint) {
    if (fUsesStdlib) return fStdlib.Malloc(size, 0, isObject ? 1 : 0, tag);
    return _OwnMalloc(size, isObject, tag, arenaHint);
}

void VCppMemMgr::_GiveFirstRegions() {
    // Nobody gave the arenas regions before the first request: take them here, rather than refuse
    // every block, settling for less when the system refuses the full reservation.
    Atomic(fRegionsGiven).store(true, std::memory_order_release);
    for (size_t total = kOwnFirstRegions; total >= kOwnFirstRegionsMinimum; total /= 2) {
        if (AddVirtualAllocation(total, nullptr, false)) return;
    }
}


void* VCppMemMgr::_TryArenasFromCursor(size_t size, uint8_t objectMark, int32_t tag, int32_t inSkip) {
    const int32_t cursor = Atomic(fCursor).load(std::memory_order_relaxed);
    int32_t index = cursor;
    do {
        if (index != inSkip && index != Atomic(fPurgingArena).load(std::memory_order_relaxed)) {
            if (void* block = MallocFromArena(fArenas[size_t(index)], size, objectMark, tag)) return block;
        }
        index = (index + 1) % fArenaCount;
    } while (index != cursor);
    return nullptr;
}

namespace {

// The arena a thread starts from, for one manager: the cursor's at first; a thread moves to another
// arena only when it finds its own held by another thread, so that one thread alone always starts
// where the cursor says.
struct ThreadArena {
    const VCppMemMgr* fManager = nullptr;
    int32_t fIndex = 0;
};
thread_local ThreadArena tThreadArena;

// The common path, without the manager's mutex: the hinted arena, then the calling thread's arena,
// then any other that no thread holds at this moment; null when they are full (or all were held
// and the one waited for is full).
void* TryWithoutWaiting(const VCppMemMgr* inManager, const std::vector<VMemCppImpl*>& arenas, int32_t inCursor,
                        int32_t inPurging, size_t size, uint8_t objectMark, int32_t tag, int32_t arenaHint) {
    const int32_t count = int32_t(arenas.size());
    const int32_t purging = inPurging;
    const bool hinted = arenaHint >= 0 && arenaHint < count;
    if (hinted && arenaHint != purging) {
        if (void* block = MallocFromArena(arenas[size_t(arenaHint)], size, objectMark, tag)) return block;
    }
    ThreadArena& mine = tThreadArena;
    if (mine.fManager != inManager) {
        mine.fManager = inManager;
        mine.fIndex = inCursor;
    }
    const int32_t first = mine.fIndex % count;
    int32_t firstBusy = -1;
    for (int32_t step = 0; step < count; ++step) {
        const int32_t index = (first + step) % count;
        if (index == purging || (hinted && index == arenaHint)) continue;
        VMemCppImpl* arena = arenas[size_t(index)];
        if (!arena->GetLock().try_lock()) {
            if (firstBusy < 0) firstBusy = index;
            continue;
        }
        void* block = arena->Malloc(size, 0, objectMark, tag);
        arena->GetLock().unlock();
        if (block != nullptr) {
            if (firstBusy == first) mine.fIndex = index;  // its own was held: it moves
            return block;
        }
    }
    // The free ones were full: wait for the first that was held rather than for the manager.
    if (firstBusy >= 0) return MallocFromArena(arenas[size_t(firstBusy)], size, objectMark, tag);
    return nullptr;
}

}  // namespace

void* VCppMemMgr::_OwnMalloc(size_t size, bool isObject, int32_t tag, int32_t arenaHint) {
    uint8_t objectMark = isObject ? 1 : 0;
    if (!Atomic(fRegionsGiven).load(std::memory_order_acquire)) {
        _Lock();
        if (!Atomic(fRegionsGiven).load(std::memory_order_relaxed)) _GiveFirstRegions();
        _Unlock();
    }
    if (size > Atomic(fMaxRequest).load(std::memory_order_acquire) || fArenaCount == 0) return nullptr;
    // The common path takes no process-wide lock: only the lock of the arena that serves.
    if (void* block = TryWithoutWaiting(this, fArenas, Atomic(fCursor).load(std::memory_order_relaxed),
                                        Atomic(fPurgingArena).load(std::memory_order_relaxed), size, objectMark,
                                        tag, arenaHint))
        return block;

    // Every arena is full or was held: the full round, then purges, under the manager's mutex.
    _Lock();
    const int32_t startCursor = Atomic(fCursor).load(std::memory_order_relaxed);
    bool firstCall = true;
    int32_t purges = 0;
    void* block = nullptr;
    for (;;) {
        bool hinted = arenaHint >= 0 && arenaHint < fArenaCount;
        if (hinted && arenaHint != Atomic(fPurgingArena).load(std::memory_order_relaxed))
            block = MallocFromArena(fArenas[size_t(arenaHint)], size, objectMark, tag);
        if (block == nullptr) block = _TryArenasFromCursor(size, objectMark, tag, hinted ? arenaHint : -1);
        if (block != nullptr) break;

        if (Atomic(fPurgingArena).load(std::memory_order_relaxed) == -1) {
            // This request purges; the others that fail meanwhile wait for it.
            VSyncEvent* event = new VSyncEvent();
            fPurgeEvent = event;
            const int32_t purging = Atomic(fCursor).load(std::memory_order_relaxed);
            Atomic(fPurgingArena).store(purging, std::memory_order_relaxed);
            fPurgingThread = pthread_self();
            PurgeHandlerProc handler = fPurgeHandler;
            _Unlock();
            if (handler != nullptr) {
                handler(purging, size, firstCall);
                firstCall = false;
            }
            _Lock();
            event->Unlock();
            event->Release();
            if (fPurgeEvent == event) fPurgeEvent = nullptr;
            Atomic(fPurgingArena).store(-1, std::memory_order_relaxed);
            ++purges;
            Atomic(fCursor).store((Atomic(fCursor).load(std::memory_order_relaxed) + 1) % fArenaCount, std::memory_order_relaxed);
            block = _TryArenasFromCursor(size, objectMark, tag, -1);
            if (block != nullptr) break;
        } else if (pthread_equal(fPurgingThread, pthread_self())) {
            // The purge handler itself ran short: waiting for its own purge would never end.
            break;
        } else {
            VSyncEvent* event = fPurgeEvent;
            if (event != nullptr) event->Retain();
            _Unlock();
            if (event != nullptr) {
                event->Lock();
                event->Release();
            }
            _Lock();
        }
        arenaHint = -1;
        // Back at the start, or as many purges as arenas (other tasks may move the cursor too).
        if (Atomic(fCursor).load(std::memory_order_relaxed) == startCursor || purges >= fArenaCount) break;
    }
    _Unlock();
    return block;
}

void* VCppMemMgr::Calloc(int32_t count, size_t size, int32_t tag) {
    if (count < 0 || (size != 0 && size_t(count) > SIZE_MAX / size)) return nullptr;
    size_t bytes = size_t(count) * size;
    void* block = Malloc(bytes, false, tag, -1);
    if (block != nullptr) memset(block, 0, bytes);
    return block;
}

void VCppMemMgr::Free(void* block) {
    if (fUsesStdlib) {
        fStdlib.Free(block);
        return;
    }
    if (block == nullptr || fArenaCount == 0) return;
    // Straight to the arena that owns the block, under that arena's lock only.
    VMemCppImpl* owner = VMemCppImpl::OwnerOf(block);
    if (owner == nullptr) return;
    std::lock_guard<std::mutex> lock(owner->GetLock());
    owner->Free(block);
}

void* VCppMemMgr::Realloc(void* block, size_t size) {
    if (block == nullptr) return Malloc(size, false, 0, -1);
    if (size == 0) {
        Free(block);
        return nullptr;
    }
    void* moved = Malloc(size, false, kMemTagGrow, -1);
    if (moved == nullptr) return nullptr;
    size_t old = GetPtrSize(static_cast<const char*>(block));
    memcpy(moved, block, size < old ? size : old);
    Free(block);
    return moved;
}

size_t VCppMemMgr::GetPtrSize(const char* block) {
    if (fUsesStdlib) return fStdlib.GetPtrSize(block);
    if (block == nullptr || fArenaCount == 0) return 0;
    // The size is read from the block's header, which does not change while the block is in use.
    return fArenas[0]->GetPtrSize(block);
}

void* VCppMemMgr::TryToMalloc(size_t size, bool isObject, int32_t tag, int32_t arenaHint) {
    if (fUsesStdlib) return fStdlib.Malloc(size, 0, isObject ? 1 : 0, tag);
    if (fArenaCount == 0) return nullptr;
    uint8_t objectMark = isObject ? 1 : 0;
    bool hinted = arenaHint >= 0 && arenaHint < fArenaCount;
    if (hinted && arenaHint != Atomic(fPurgingArena).load(std::memory_order_relaxed)) {
        if (void* block = MallocFromArena(fArenas[size_t(arenaHint)], size, objectMark, tag)) return block;
    }
    return _TryArenasFromCursor(size, objectMark, tag, hinted ? arenaHint : -1);
}

void VCppMemMgr::PurgeMem(int32_t arena) {
    if (fUsesStdlib) return;  // the C library has nothing to give back
    _Lock();
    while (Atomic(fPurgingArena).load(std::memory_order_relaxed) != -1) {
        VSyncEvent* event = fPurgeEvent;
        if (event == nullptr || pthread_equal(fPurgingThread, pthread_self())) {
            _Unlock();  // called from the purge handler: that purge is this one
            return;
        }
        event->Retain();
        _Unlock();
        event->Lock();
        event->Release();
        _Lock();
    }
    VSyncEvent* event = new VSyncEvent();
    fPurgeEvent = event;
    const int32_t purging = arena == -1 ? 0 : arena;
    Atomic(fPurgingArena).store(purging, std::memory_order_relaxed);
    fPurgingThread = pthread_self();
    PurgeHandlerProc handler = fPurgeHandler;
    _Unlock();
    if (handler != nullptr) handler(purging, 0, true);
    _Lock();
    event->Unlock();
    event->Release();
    if (fPurgeEvent == event) fPurgeEvent = nullptr;
    Atomic(fPurgingArena).store(-1, std::memory_order_relaxed);
    _Unlock();
}

VCppMemMgr::PurgeHandlerProc VCppMemMgr::SetPurgeHandlerProc(PurgeHandlerProc handler) {
    PurgeHandlerProc previous = fPurgeHandler;
    fPurgeHandler = handler;
    return previous;
}

bool VCppMemMgr::AddVirtualAllocation(size_t total, const void* hint, bool physical) {
    if (fUsesStdlib) return false;
    if (total < 10485760 || fArenaCount == 0) return true;
    size_t each = total / size_t(fArenaCount);
    bool ok = true;
    _Lock();
    for (int32_t i = 0; i < fArenaCount; ++i) {
        // The regions follow one another from the hint, each on whole pages.
        const void* at =
            hint != nullptr ? static_cast<const char*>(hint) + size_t(i) * VSystem::RoundUpVMPageSize(each) : nullptr;
        void* region;
        bool mark = false;
        if (physical) {
            bool firstTry = false;
            region = VSystem::VirtualAllocPhysicalMemory(each, at, &firstTry);
            mark = firstTry;
        } else {
            region = VSystem::VirtualAlloc(each, at);
        }
        if (region == nullptr) {
            ok = false;
            break;
        }
        {
            std::lock_guard<std::mutex> lock(fArenas[size_t(i)]->GetLock());
            fArenas[size_t(i)]->AddAlreadyAllocatedMem(region, each, mark);
        }
        Atomic(fRegionsGiven).store(true, std::memory_order_release);
        if (Atomic(fMaxRequest).load(std::memory_order_relaxed) < each) Atomic(fMaxRequest).store(each, std::memory_order_release);
    }
    _Unlock();
    return ok;
}

int32_t VCppMemMgr::CountVirtualAllocations() {
    if (fUsesStdlib) return fStdlib.CountAllocations();
    int32_t count = 0;
    for (VMemCppImpl* arena : fArenas) {
        std::lock_guard<std::mutex> lock(arena->GetLock());
        count += arena->CountAllocations();
    }
    return count;
}

int32_t VCppMemMgr::GetAllocationBlockNumber(void* block) {
    if (fUsesStdlib || block == nullptr || fArenaCount == 0) return 0;
    return fArenas[0]->GetAllocationBlockNumber(block);
}

size_t VCppMemMgr::GetAllocatedMem() {
    if (fUsesStdlib) return fStdlib.GetTotalAllocation();
    _Lock();
    size_t total = 0;
    for (VMemCppImpl* arena : fArenas) {
        std::lock_guard<std::mutex> lock(arena->GetLock());
        total += arena->GetTotalAllocation();
    }
    _Unlock();
    return total;
}

size_t VCppMemMgr::GetUsedMem() {
    GetAllocatedMem();
    return 0;
}
size_t VCppMemMgr::GetFreeMemory() {
    GetAllocatedMem();
    return 0;
}
size_t VCppMemMgr::GetMaxFree() {
    GetAllocatedMem();
    return 0;
}
size_t VCppMemMgr::GetMaxUsed() {
    GetAllocatedMem();
    return 0;
}

void VCppMemMgr::GetMemStatistics(size_t& s1, size_t& s2, size_t& allocated, size_t& s4, size_t& s5, size_t& s6,
                                  size_t& s7, size_t& s8, size_t& s9) {
    s1 = s2 = s4 = s5 = s6 = s7 = s8 = s9 = 0;
    allocated = GetAllocatedMem();
}

void VCppMemMgr::GetMemUsageInfo(size_t& reserved, size_t& used) {
    if (fUsesStdlib) {
        fStdlib.GetMemUsageInfo(reserved, used);
        return;
    }
    reserved = used = 0;
    for (VMemCppImpl* arena : fArenas) {
        size_t arenaReserved = 0, arenaUsed = 0;
        std::lock_guard<std::mutex> lock(arena->GetLock());
        arena->GetMemUsageInfo(arenaReserved, arenaUsed);
        reserved += arenaReserved;
        used += arenaUsed;
    }
}

void VCppMemMgr::GetStatistics(VMemStats& stats, int32_t arena) {
    _Lock();
    stats.Clear();
    if (!fUsesStdlib) {
        // Every arena held for the whole walk: the figures are of one moment.
        for (VMemCppImpl* each : fArenas) each->GetLock().lock();
        if (arena >= 0 && arena < fArenaCount) {
            fArenas[size_t(arena)]->GetStats(stats, int16_t(arena));
        } else {
            for (int32_t i = 0; i < fArenaCount; ++i) fArenas[size_t(i)]->GetStats(stats, int16_t(i));
        }
        for (auto each = fArenas.rbegin(); each != fArenas.rend(); ++each) (*each)->GetLock().unlock();
    }
    _Unlock();
}

VMemoryHog* VCppMemMgr::RegisterMemHog() {
    auto* hog = new (std::nothrow) VMemoryHog(VTaskMgr::GetCurrentTaskID());
    if (hog == nullptr) return nullptr;
    StLocker<VCriticalSection> lock(&fHogsLock);
    try {
        fHogs.push_back(hog);
    } catch (const std::bad_alloc&) {
        delete hog;
        return nullptr;
    }
    return hog;
}

void VCppMemMgr::UnRegisterMemHog(VMemoryHog* hog) {
    StLocker<VCriticalSection> lock(&fHogsLock);
    auto found = std::find(fHogs.begin(), fHogs.end(), hog);
    if (found == fHogs.end()) return;
    fHogs.erase(found);
    delete hog;
    // The manager lives outside the C heap: an empty list gives its block back, so that no heap
    // block is left reachable only from there.
    if (fHogs.empty()) std::vector<VMemoryHog*>().swap(fHogs);
}

// ---- VMemory

void* VMemory::NewPtrClear(size_t size, int32_t tag) {
    void* block = NewPtr(size, tag);
    if (block != nullptr) memset(block, 0, size);
    return block;
}

// ---- the process's manager

namespace {

struct StCppMemMgrMaker {
    StCppMemMgrMaker() {
        if (VObject::sCppMemMgr == nullptr) VObject::sCppMemMgr = new VCppMemMgr(eAllocatorDefault);
    }
};

// Runs before the library's other static constructors (default priority), strings included.
StCppMemMgrMaker sCppMemMgrMaker __attribute__((init_priority(101)));

}  // namespace

}  // namespace nuxo
