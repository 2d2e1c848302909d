// System services: clocks and time zones, user-interface timings, processors and memory, virtual
// memory, other processes and random numbers. All static and callable from any task.
// Queries never push errors: failures show as 0, false, null or an unchanged output.
#pragma once

#include <atomic>
#include <vector>

#include "nuxo/Kernel.h"

namespace nuxo {

class VString;
class VFilePath;
class VJSONArray;

// A broken-down date: year, month (1-12), day, hour, minute, second, millisecond.
using VSystemDate = int16_t[7];

class VSystem {
public:
    static bool Init();
    static void DeInit() {}

    // ---- clocks and time
    // Milliseconds and 1/60 s ticks of the monotonic clock (time since the machine started),
    // wrapping at 2^32.
    static uint32_t GetCurrentTime();
    static uint32_t GetCurrentTicks();
    // The distance in ticks between now and inStartTicks, whichever comes first.
    static uint32_t GetCurrentDeltaTicks(uint32_t inStartTicks);
    // Seconds since the system started; uint32_t(-1) when that cannot be read.
    static uint32_t GetUptime();
    // The raw monotonic counter (nanoseconds), also stored in outCounter.
    static uint64_t GetProfilingCounter(uint64_t& outCounter);
    static uint64_t GetProfilingFrequency();
    static uint64_t GetMicrosecFromProfilingCounter();

    static void GetSystemUTCTime(VSystemDate& outDate);
    static void GetSystemLocalTime(VSystemDate& outDate);
    // Convert the first six fields in place between the default time zone and UTC; the
    // millisecond is left alone, and a date with year 0 and month or hour 0 is not touched.
    static void LocalToUTCTime(VSystemDate& ioDate);
    static void UTCToLocalTime(VSystemDate& ioDate);
    // Seconds east of UTC, with or without the daylight-saving shift now in force.
    static int32_t GetGMTOffset(bool inWithDayLight);
    static void UpdateGMTOffset();
    // Forgets the cached time zone (after the user changed it) and recomputes the offsets.
    static void SystemDateTimeChanged();
    static void SetCenturyPivotYear(int16_t inYear) { sCenturyPivotYear = inYear; }
    static int16_t GetCenturyPivotYear() { return sCenturyPivotYear; }
    // Sleeps that long; an interrupted sleep goes on with the time that is left.
    static void Delay(int32_t inMilliseconds);

    // ---- user-interface timings, in ticks or pixels
    static uint32_t GetDoubleClicTicks();
    static int32_t GetDoubleClicOffsetWidth() { return 2; }
    static int32_t GetDoubleClicOffsetHeight() { return 2; }
    static int32_t GetDragOffset() { return 2; }
    static uint32_t GetCaretTicks() { return 60; }
    static uint32_t GetTipsDelayTicks() { return 60; }
    static uint32_t GetTipsTimeoutTicks() { return 600; }
    static uint32_t GetSelectDelayTicks() { return 15; }

    // ---- versions
    static bool IsSystemVersionOrAbove(int32_t inVersion);
    // The running kernel's version as major * 10000 + minor * 100 + patch; 0 when unknown.
    static int32_t MAC_GetSystemVersionDecimal();

    // The distribution's name and version with the kernel's, computed once.
    static void GetOSVersionString(VString& outText);
    // "Linux " with the kernel's major.minor.patch and, in parentheses, its build text.
    static void GetFullOSName(VString& outText);
    static void GetSystemBuildNumber(VString& outText);
    // The machine's model as the firmware names it; unchanged when unknown.
    static void GetComputerManufacturer(VString& outText);
    // The processor's model name, "-" when unknown; with inCompact, blanks are trimmed at both ends
    // and runs of them reduced to one. Computed once, with the flag of the first call.
    static void GetProcessorTypeString(VString& outText, bool inCompact = true);
    // Unchanged when the machine has no name.
    static void GetHostName(VString& outText);
    // The full name of the user who runs the process (the account name when none is set).
    static void GetLoginUserName(VString& outText);
    static void GetCurrentUserName(VString& outText);
    // The demangled form of a compiler symbol, or the name itself.
    static void DemangleSymbol(const char* inName, VString& outText);

    // ---- processors and memory
    static uint32_t GetNumberOfLogicalProcessors();
    static uint32_t GetNumberOfPhysicalProcessors();
    static uint32_t GetEnabledCoresNumber();
    static uint64_t GetPhysicalMemSize();
    static uint64_t GetPhysicalFreeMemSize();
    static uint64_t GetApplicationPhysicalMemSize();
    static uint64_t VirtualMemoryUsedSize();
    // The share (0 to 1) of non-idle processor time of the whole machine since the previous
    // call; false with 0 on the first call and on failure.
    static bool GetProcessorsPercentageUse(double& outPercentage);
    // This process's share (0 to 1) of the whole machine's processor time since the previous
    // call (since the process started, on the first call); -1 on failure.
    static double GetApplicationProcessorsPercentageUse();
    // Empties the vector, then appends the input and output rates in bytes per second of the
    // non-loopback interfaces since the previous call; true when it appended them.
    static bool GetInOutNetworkStats(std::vector<double>& outStats);
    static bool AllowedToGetSystemInfo() { return true; }

    // ---- virtual memory; sizes are rounded up to whole pages
    static VSize GetVMPageSize();
    static VSize RoundUpVMPageSize(VSize inSize);
    // Zero-filled pages, at inHint when given (never over pages already mapped); null on failure.
    static void* VirtualAlloc(VSize inSize, const void* inHint);
    static void* VirtualAllocPhysicalMemory(VSize inSize, const void* inHint, bool* outFirstTry);
    static void VirtualFree(void* inAddress, VSize inSize, bool inPhysicalMemory);
    // Describes the region at or after inAddress: a gap before the next region (outFree true,
    // outBase = inAddress) or the region itself (outFree false, outBase = its start).
    static bool VirtualQuery(const void* inAddress, VSize* outSize, bool* outFree, void** outBase);

    // ---- processes
    // Appends the ids of all processes of the machine.
    static void GetProcessList(std::vector<int32_t>& ioPids);
    // The short command name (at most 15 characters); unchanged when there is no such process.
    static void GetProcessName(int32_t inPid, VString& outName);
    // The path of the process's executable; unchanged when it cannot be read.
    static void GetProcessPath(int32_t inPid, VString& outPath);
    // Sends the kill signal; false for an id that does not name one process.
    static bool KillProcess(int32_t inPid);
    // Waits for a child to end: a negative time-out waits, any other only looks. On false,
    // outReason (when given) is 1 when inPid is not a child of this process, 2 while it runs.
    static bool WaitForProcess(int32_t inPid, int32_t inTimeoutMs, int32_t* outReason);

    // ---- alerts and descriptions of the system (see XMacSystem)
    static bool DisplayNotification(const VString& inTitle, const VString& inMessage, uint32_t inFlags, int32_t* outResponse = nullptr);
    static void CancelAllPendingUserNotifications();
    static void GetNetworkAdaptersInformations(VJSONArray& ioArray);
    static void GetDiskPartitionsInfos(VJSONArray& ioArray);

    // ---- utilities
    // Finds an executable regular file: a name holding "/" names it; any other name is looked for
    // in the folders of PATH, in order. False, with the path cleared, when none is found.
    static bool SearchExecutablePath(const VString& inName, VFilePath& outPath);
    // With inSeeded, the next number of the process's seeded generator; else a number from the
    // system's strong generator. Both are non-negative 31-bit.
    static int32_t Random(bool inSeeded = true);
    static void Beep();

private:
    static void ComputeGMTOffsets();

    static int16_t sCenturyPivotYear;
    static std::atomic<int32_t> sGMTOffset;
    static std::atomic<int32_t> sGMTOffsetWithDayLight;
    static std::atomic<bool> sGMTOffsetValid;
    // Wall-clock second at which the offsets stop being current (the next daylight-saving change).
    static std::atomic<int64_t> sGMTOffsetValidUntil;
    static std::atomic<uint32_t> sLogicalProcessors;
    static std::atomic<uint32_t> sPhysicalProcessors;
    static std::atomic<VSize> sPageSize;
};

// POSIX services that take paths.
class XBSDSystem {
public:
    // Makes inLinkPath a symbolic link to inTargetPath (both POSIX paths). On failure pushes and
    // returns the system's error.
    static VError CreateSymbolicLink(const VString& inTargetPath, const VString& inLinkPath);
};

// Random UUIDs from the system's generator.
class XMacUUID {
public:
    // Fills 16 bytes with a new version-4 UUID in canonical order; false, the buffer untouched,
    // when the system gives no random bytes.
    static bool Generate(uint8_t* outBytes);
};

}  // namespace nuxo
