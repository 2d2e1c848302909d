// The process memory manager over the C library's allocator.
// The manager is made during static initialisation, before any other static object of the
// library, so every string and array, static ones included, gets its blocks from it.
#include "nuxo/VCppMemMgr.h"

#include <malloc.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "nuxo/VMemory.h"
#include "nuxo/VObject.h"
#include "nuxo/VStream.h"
#include "nuxo/VString.h"
#include "nuxo/VSystem.h"
#include "nuxo/VTaskMgr.h"

namespace nuxo {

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

// ---- leak checker

bool VLeaksChecker::SetLeaksCheck(bool enabled) {
    bool previous = fEnabled;
    fEnabled = enabled;
    return previous;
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
    // The main bundle is the folder above Contents/Linux, where the executable is staged.
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return nullptr;
    std::string path(exe, size_t(n));
    const std::string inBundle = "/Contents/Linux/";
    size_t pos = path.rfind(inBundle);
    if (pos == std::string::npos || path.find('/', pos + inBundle.size()) != std::string::npos) return nullptr;
    std::string bundle = path.substr(0, pos);
    size_t slash = bundle.rfind('/');
    size_t dot = bundle.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) bundle.resize(dot);
    return OpenDumpFileAt(bundle.c_str(), suffix);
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
    for (XMemCppImpl* arena : fArenas) delete arena;
    pthread_mutex_destroy(&fMutex);
}

bool VCppMemMgr::ValueSelectsOwnAllocator(const char* value) {
    return value != nullptr && strcasecmp(value, "stdlib") != 0 && strcasecmp(value, "nuxo") == 0;
}

void VCppMemMgr::_Init(EAllocatorKind kind, bool option1, bool option2) {
    fPurgeHandler = nullptr;
    // eAllocatorDefault asks ValueSelectsOwnAllocator about the bundle's "MemoryAllocator" key
    // once bundle information can be read (absent means the C library). The own allocator's
    // arenas are made here when it exists; until then every kind runs on the C library.
    (void)kind;
    fUsesStdlib = true;
    fStdlib.Init(this);
    fArenaCount = 0;
    fCursor = 0;
    fPurgingArena = -1;
    fMaxRequest = 0;
    fPurgeEvent = nullptr;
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
    return fStdlib.Malloc(size, 0, isObject ? 1 : 0, tag);
}

void* VCppMemMgr::Calloc(int32_t count, size_t size, int32_t tag) {
    if (count < 0 || (size != 0 && size_t(count) > SIZE_MAX / size)) return nullptr;
    size_t bytes = size_t(count) * size;
    void* block = Malloc(bytes, false, tag, -1);
    if (block != nullptr) memset(block, 0, bytes);
    return block;
}

void VCppMemMgr::Free(void* block) { fStdlib.Free(block); }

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

size_t VCppMemMgr::GetPtrSize(const char* block) { return fStdlib.GetPtrSize(block); }

void* VCppMemMgr::TryToMalloc(size_t size, bool isObject, int32_t tag, int32_t arenaHint) {
    return Malloc(size, isObject, tag, arenaHint);
}

void VCppMemMgr::PurgeMem(int32_t) {
    // Only the own allocator purges; the C library has nothing to give back.
}

VCppMemMgr::PurgeHandlerProc VCppMemMgr::SetPurgeHandlerProc(PurgeHandlerProc handler) {
    PurgeHandlerProc previous = fPurgeHandler;
    fPurgeHandler = handler;
    return previous;
}

bool VCppMemMgr::AddVirtualAllocation(size_t, const void*, bool) { return false; }

int32_t VCppMemMgr::CountVirtualAllocations() { return fStdlib.CountAllocations(); }

int32_t VCppMemMgr::GetAllocationBlockNumber(void*) { return 0; }

size_t VCppMemMgr::GetAllocatedMem() { return fStdlib.GetTotalAllocation(); }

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

void VCppMemMgr::GetMemUsageInfo(size_t& reserved, size_t& used) { fStdlib.GetMemUsageInfo(reserved, used); }

void VCppMemMgr::GetStatistics(VMemStats& stats, int32_t) {
    pthread_mutex_lock(&fMutex);
    stats.Clear();
    pthread_mutex_unlock(&fMutex);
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
