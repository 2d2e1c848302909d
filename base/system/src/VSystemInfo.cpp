// Processors, memory, virtual memory, processes and load measurements, read from /proc and /sys.
// The cached counts are filled on first use without a lock: two tasks that fill them at once store
// the same value. The measurement states are shared by all callers, who serialise them.
#include <dirent.h>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <net/if.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "nuxo/VSystem.h"

namespace nuxo {

std::atomic<uint32_t> VSystem::sLogicalProcessors{0};
std::atomic<uint32_t> VSystem::sPhysicalProcessors{0};
std::atomic<VSize> VSystem::sPageSize{0};

namespace {

bool ReadFirstLine(const char* inPath, std::string& outLine) {
    std::ifstream in(inPath);
    return bool(std::getline(in, outLine));
}

// The CPU numbers of a kernel CPU list such as "0-3,6,8-9".
std::set<int> ParseCPUList(const std::string& inList) {
    std::set<int> cpus;
    std::stringstream ss(inList);
    std::string part;
    while (std::getline(ss, part, ',')) {
        int a = 0, b = 0;
        int n = std::sscanf(part.c_str(), "%d-%d", &a, &b);
        if (n == 1) b = a;
        if (n >= 1)
            for (int c = a; c <= b && c - a < 65536; ++c) cpus.insert(c);
    }
    return cpus;
}

// Distinct (package, core) pairs among the CPUs of a list file; 0 when unreadable.
uint32_t CountCores(const char* inListPath) {
    std::string list;
    if (!ReadFirstLine(inListPath, list)) return 0;
    std::set<std::pair<std::string, std::string>> cores;
    for (int cpu : ParseCPUList(list)) {
        std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        std::string package, core;
        if (!ReadFirstLine((base + "physical_package_id").c_str(), package) ||
            !ReadFirstLine((base + "core_id").c_str(), core))
            return 0;
        cores.emplace(package, core);
    }
    return uint32_t(cores.size());
}

// A "Name:  value kB" line of /proc/meminfo, in bytes; 0 when absent.
uint64_t MemInfoBytes(const char* inKey) {
    std::ifstream in("/proc/meminfo");
    std::string line;
    size_t keyLen = std::strlen(inKey);
    while (std::getline(in, line)) {
        if (line.compare(0, keyLen, inKey) == 0 && line.size() > keyLen && line[keyLen] == ':') {
            unsigned long long kb = 0;
            if (std::sscanf(line.c_str() + keyLen + 1, "%llu", &kb) == 1) return uint64_t(kb) * 1024u;
            return 0;
        }
    }
    return 0;
}

// Field inIndex (0-based) of /proc/self/statm, in pages; false when unreadable.
bool StatmPages(int inIndex, uint64_t& outPages) {
    std::ifstream in("/proc/self/statm");
    uint64_t v = 0;
    for (int i = 0; i <= inIndex; ++i)
        if (!(in >> v)) return false;
    outPages = v;
    return true;
}

struct CPUTicks {
    uint64_t user = 0, system = 0, idle = 0, nice = 0;
};

// Machine-wide tick counters, summed over all processors (the "cpu" line of /proc/stat).
bool ReadMachineTicks(CPUTicks& outTicks) {
    std::ifstream in("/proc/stat");
    std::string label;
    unsigned long long user, nice, system, idle;
    if (!(in >> label >> user >> nice >> system >> idle) || label != "cpu") return false;
    outTicks = {user, system, idle, nice};
    return true;
}

bool gHavePreviousTicks = false;
CPUTicks gPreviousTicks;

// This process's user + system time and the moment it was read, in seconds.
bool ReadProcessTimes(double& outCPUSeconds, double& outStartSeconds) {
    std::ifstream in("/proc/self/stat");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks and parentheses: fields start after the last ')'.
    size_t close = content.rfind(')');
    if (close == std::string::npos) return false;
    std::stringstream ss(content.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0, starttime = 0;
    for (int i = 3; ss >> field; ++i) {
        if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 22) {
            starttime = std::strtoull(field.c_str(), nullptr, 10);
            break;
        }
    }
    long hz = sysconf(_SC_CLK_TCK);
    if (hz <= 0) return false;
    outCPUSeconds = double(utime + stime) / double(hz);
    outStartSeconds = double(starttime) / double(hz);
    return true;
}

bool gHavePreviousProcess = false;
double gPreviousProcessCPU = 0;
double gPreviousProcessWhen = 0;

uint64_t gPreviousNetIn = 0, gPreviousNetOut = 0;
uint32_t gPreviousNetTime = 0;
bool gHavePreviousNet = false;

}  // namespace

// ---- processors

uint32_t VSystem::GetNumberOfLogicalProcessors() {
    uint32_t n = sLogicalProcessors.load();
    if (n == 0) {
        long conf = sysconf(_SC_NPROCESSORS_CONF);
        n = conf > 0 ? uint32_t(conf) : 1;
        sLogicalProcessors.store(n);
    }
    return n;
}

uint32_t VSystem::GetNumberOfPhysicalProcessors() {
    uint32_t n = sPhysicalProcessors.load();
    if (n == 0) {
        n = CountCores("/sys/devices/system/cpu/present");
        if (n == 0) n = 1;
        sPhysicalProcessors.store(n);
    }
    return n;
}

uint32_t VSystem::GetEnabledCoresNumber() {
    uint32_t n = CountCores("/sys/devices/system/cpu/online");
    return n == 0 ? 1 : n;
}

// ---- memory

uint64_t VSystem::GetPhysicalMemSize() { return MemInfoBytes("MemTotal"); }

uint64_t VSystem::GetPhysicalFreeMemSize() { return MemInfoBytes("MemFree"); }

uint64_t VSystem::GetApplicationPhysicalMemSize() {
    uint64_t pages = 0;
    return StatmPages(1, pages) ? pages * GetVMPageSize() : 0;
}

uint64_t VSystem::VirtualMemoryUsedSize() {
    uint64_t pages = 0;
    return StatmPages(0, pages) ? pages * GetVMPageSize() : 0;
}

// ---- measurements

bool VSystem::GetProcessorsPercentageUse(double& outPercentage) {
    outPercentage = 0;
    CPUTicks now;
    if (!ReadMachineTicks(now)) return false;
    if (!gHavePreviousTicks) {
        gPreviousTicks = now;
        gHavePreviousTicks = true;
        return false;
    }
    uint64_t user = now.user - gPreviousTicks.user;
    uint64_t system = now.system - gPreviousTicks.system;
    uint64_t idle = now.idle - gPreviousTicks.idle;
    uint64_t nice = now.nice - gPreviousTicks.nice;
    uint64_t total = user + system + idle + nice;
    if (total == 0) total = 1;
    // The counters are already summed over every processor: the ratio is the machine's share.
    outPercentage = double(total - idle) / double(total);
    gPreviousTicks = now;
    return true;
}

double VSystem::GetApplicationProcessorsPercentageUse() {
    double cpu = 0, start = 0;
    if (!ReadProcessTimes(cpu, start)) return -1;
    timespec ts;
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return -1;
    double when = double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    double fromCPU = gHavePreviousProcess ? gPreviousProcessCPU : 0;
    double fromWhen = gHavePreviousProcess ? gPreviousProcessWhen : start;
    gPreviousProcessCPU = cpu;
    gPreviousProcessWhen = when;
    gHavePreviousProcess = true;
    double elapsed = when - fromWhen;
    if (elapsed <= 0) return 0;
    double share = (cpu - fromCPU) / elapsed;
    uint32_t processors = GetNumberOfLogicalProcessors();
    if (processors > 1) share /= double(processors);
    return share < 0 ? 0 : share;
}

bool VSystem::GetInOutNetworkStats(std::vector<double>& outStats) {
    outStats.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    uint64_t in = 0, out = 0;
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        // Link-level entries carry the interface's counters.
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET || a->ifa_data == nullptr) continue;
        if (a->ifa_flags & IFF_LOOPBACK) continue;
        const rtnl_link_stats* stats = static_cast<const rtnl_link_stats*>(a->ifa_data);
        in += stats->rx_bytes;
        out += stats->tx_bytes;
    }
    freeifaddrs(list);

    uint32_t now = GetCurrentTime();
    bool appended = false;
    if (in >= gPreviousNetIn && out >= gPreviousNetOut) {
        // The first call measures from zero over the time since the machine started.
        uint32_t elapsed = gHavePreviousNet ? now - gPreviousNetTime : now;
        if (elapsed == 0) elapsed = 1;
        outStats.push_back(double(in - gPreviousNetIn) / double(elapsed) * 1000.0);
        outStats.push_back(double(out - gPreviousNetOut) / double(elapsed) * 1000.0);
        appended = true;
    }
    gPreviousNetIn = in;
    gPreviousNetOut = out;
    gPreviousNetTime = now;
    gHavePreviousNet = true;
    return appended;
}

// ---- virtual memory

VSize VSystem::GetVMPageSize() {
    VSize size = sPageSize.load();
    if (size == 0) {
        long page = sysconf(_SC_PAGESIZE);
        size = page > 0 ? VSize(page) : 4096;
        sPageSize.store(size);
    }
    return size;
}

VSize VSystem::RoundUpVMPageSize(VSize inSize) {
    VSize page = GetVMPageSize();
    return (inSize + page - 1) / page * page;
}

void* VSystem::VirtualAlloc(VSize inSize, const void* inHint) {
    VSize size = RoundUpVMPageSize(inSize);
    if (size == 0) return nullptr;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
    // At a given address, never replace what is already mapped there.
    if (inHint != nullptr) flags |= MAP_FIXED_NOREPLACE;
    void* p = mmap(const_cast<void*>(inHint), size, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (inHint != nullptr && p != inHint) {  // kernels that ignore the flag treat it as a hint
        munmap(p, size);
        return nullptr;
    }
    return p;
}

void* VSystem::VirtualAllocPhysicalMemory(VSize inSize, const void* inHint, bool* outFirstTry) {
    void* p = VirtualAlloc(inSize, inHint);
    if (outFirstTry != nullptr) *outFirstTry = p != nullptr;
    if (p == nullptr) p = VirtualAlloc(inSize, inHint);
    return p;
}

void VSystem::VirtualFree(void* inAddress, VSize inSize, bool) {
    if (inAddress == nullptr) return;
    munmap(inAddress, RoundUpVMPageSize(inSize));
}

bool VSystem::VirtualQuery(const void* inAddress, VSize* outSize, bool* outFree, void** outBase) {
    uintptr_t address = reinterpret_cast<uintptr_t>(inAddress);
    VSize size = 0;
    bool isFree = false;
    void* base = nullptr;
    std::ifstream in("/proc/self/maps");
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx", &start, &end) != 2) continue;
        if (end <= address) continue;
        if (address < start) {
            size = VSize(start - address);
            isFree = true;
            base = const_cast<void*>(inAddress);
        } else {
            size = VSize(end - start);
            base = reinterpret_cast<void*>(uintptr_t(start));
        }
        break;
    }
    if (outSize != nullptr) *outSize = size;
    if (outFree != nullptr) *outFree = isFree;
    if (outBase != nullptr) *outBase = base;
    return size != 0;
}

// ---- processes

void VSystem::GetProcessList(std::vector<int32_t>& ioPids) {
    DIR* dir = opendir("/proc");
    if (dir == nullptr) return;
    std::vector<int32_t> found;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (end != e->d_name && *end == '\0' && pid > 0) found.push_back(int32_t(pid));
    }
    closedir(dir);
    ioPids.insert(ioPids.end(), found.begin(), found.end());
}

bool VSystem::KillProcess(int32_t inPid) {
    // 0 and negative ids name process groups (-1: every process we may signal): never those.
    if (inPid <= 0) return false;
    return kill(pid_t(inPid), SIGKILL) == 0;
}

bool VSystem::WaitForProcess(int32_t inPid, int32_t inTimeoutMs, int32_t* outReason) {
    if (inPid <= 0) {
        if (outReason != nullptr) *outReason = 1;
        return false;
    }
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_t(inPid), &status, inTimeoutMs < 0 ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_t(inPid)) return true;
    if (outReason != nullptr) {
        if (r == 0)
            *outReason = 2;
        else if (errno == ECHILD)
            *outReason = 1;
    }
    return false;
}

}  // namespace nuxo
