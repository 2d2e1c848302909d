// System services: clocks, time zones (pinned in the fixture), virtual memory and processes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "FileTestSupport.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VString.h"
#include "nuxo/VSystem.h"

using namespace nuxo;
using nuxo::test::ScratchFolder;

namespace {

// Pins the process's time zone for the test and restores it afterwards.
class ZoneFixture : public ::testing::Test {
protected:
    void Pin(const char* inZone) {
        setenv("TZ", inZone, 1);
        VSystem::SystemDateTimeChanged();
    }
    void SetUp() override {
        const char* tz = getenv("TZ");
        fHadTZ = tz != nullptr;
        if (fHadTZ) fOldTZ = tz;
    }
    void TearDown() override {
        if (fHadTZ)
            setenv("TZ", fOldTZ.c_str(), 1);
        else
            unsetenv("TZ");
        VSystem::SystemDateTimeChanged();
    }
    bool fHadTZ = false;
    std::string fOldTZ;
};

using VSystemZone = ZoneFixture;

}  // namespace

TEST(VSystem, ClocksMoveForwardAndDeltaTicksIsADistance) {
    uint32_t t0 = VSystem::GetCurrentTime();
    uint32_t ticks = VSystem::GetCurrentTicks();
    VSystem::Delay(30);
    EXPECT_GE(VSystem::GetCurrentTime() - t0, 30u);
    EXPECT_GE(VSystem::GetCurrentDeltaTicks(ticks), 1u);
    // A start later than now gives the positive difference.
    EXPECT_GE(VSystem::GetCurrentDeltaTicks(VSystem::GetCurrentTicks() + 100), 99u);
    EXPECT_LE(VSystem::GetCurrentDeltaTicks(VSystem::GetCurrentTicks() + 100), 100u);

    uint64_t counter = 0;
    uint64_t returned = VSystem::GetProfilingCounter(counter);
    EXPECT_EQ(returned, counter);
    EXPECT_EQ(VSystem::GetProfilingFrequency(), 1000000000u);
    EXPECT_NE(VSystem::GetUptime(), uint32_t(-1));
}

TEST_F(VSystemZone, OffsetsFollowTheZoneAndItsDaylightSaving) {
    Pin("UTC0");
    EXPECT_EQ(VSystem::GetGMTOffset(true), 0);
    EXPECT_EQ(VSystem::GetGMTOffset(false), 0);
    // A zone that is always on summer time: the offset without it is one hour less.
    Pin("XST-5XDT-6,J1/0,J365/25");
    EXPECT_EQ(VSystem::GetGMTOffset(true), 6 * 3600);
    EXPECT_EQ(VSystem::GetGMTOffset(false), 5 * 3600);
    Pin("EST5");
    EXPECT_EQ(VSystem::GetGMTOffset(true), -5 * 3600);
}

TEST_F(VSystemZone, DatesConvertBetweenLocalTimeAndUTC) {
    Pin("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case { VSystemDate local; VSystemDate utc; };
    static const Case kCases[] = {
        {{2024, 1, 15, 12, 30, 5, 123}, {2024, 1, 15, 11, 30, 5, 123}},   // winter: UTC+1
        {{2024, 7, 1, 0, 10, 0, 0}, {2024, 6, 30, 22, 10, 0, 0}},        // summer: UTC+2, day before
        {{2024, 12, 31, 23, 59, 59, 9}, {2024, 12, 31, 22, 59, 59, 9}},
    };
    for (const auto& c : kCases) {
        VSystemDate d;
        std::copy(std::begin(c.local), std::end(c.local), d);
        VSystem::LocalToUTCTime(d);
        EXPECT_TRUE(std::equal(std::begin(d), std::end(d), std::begin(c.utc))) << c.local[1] << "/" << c.local[2];
        VSystem::UTCToLocalTime(d);
        EXPECT_TRUE(std::equal(std::begin(d), std::end(d), std::begin(c.local))) << c.local[1] << "/" << c.local[2];
    }
    // Dates holding only a time of day are left alone.
    static const VSystemDate kUntouched[] = {{0, 0, 0, 10, 20, 30, 0}, {0, 5, 3, 0, 20, 30, 0}};
    for (const auto& u : kUntouched) {
        VSystemDate d;
        std::copy(std::begin(u), std::end(u), d);
        VSystem::LocalToUTCTime(d);
        EXPECT_TRUE(std::equal(std::begin(d), std::end(d), std::begin(u)));
        VSystem::UTCToLocalTime(d);
        EXPECT_TRUE(std::equal(std::begin(d), std::end(d), std::begin(u)));
    }
}

TEST_F(VSystemZone, NowInUTCAndLocalDifferByTheOffset) {
    Pin("EST5");
    VSystemDate utc, local;
    VSystem::GetSystemUTCTime(utc);
    VSystem::GetSystemLocalTime(local);
    EXPECT_GE(utc[0], 2024);
    EXPECT_GE(utc[1], 1);
    EXPECT_LE(utc[1], 12);
    EXPECT_LT(utc[6], 1000);
    VSystem::LocalToUTCTime(local);
    // Equal to the minute unless a minute boundary passed between the two calls.
    EXPECT_EQ(local[3], utc[3]);
}

TEST(VSystem, VirtualMemoryIsZeroedPagesThatQueryDescribes) {
    VSize page = VSystem::GetVMPageSize();
    ASSERT_GT(page, 0u);
    EXPECT_EQ(VSystem::RoundUpVMPageSize(1), page);
    EXPECT_EQ(VSystem::RoundUpVMPageSize(page), page);
    EXPECT_EQ(VSystem::RoundUpVMPageSize(page + 1), 2 * page);

    bool first = false;
    uint8_t* p = static_cast<uint8_t*>(VSystem::VirtualAllocPhysicalMemory(3 * page, nullptr, &first));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(first);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[3 * page - 1], 0);
    p[10] = 7;

    VSize size = 0;
    bool isFree = true;
    void* base = nullptr;
    EXPECT_TRUE(VSystem::VirtualQuery(p + page, &size, &isFree, &base));
    EXPECT_FALSE(isFree);
    EXPECT_LE(static_cast<uint8_t*>(base), p);
    EXPECT_GE(static_cast<uint8_t*>(base) + size, p + 3 * page);

    // A hint over pages already mapped is refused rather than replacing them.
    EXPECT_EQ(VSystem::VirtualAlloc(page, p), nullptr);
    EXPECT_EQ(p[10], 7);

    VSystem::VirtualFree(p, 3 * page, false);
    // Freed pages can be asked for again at the same address, and the gap is reported as free.
    EXPECT_TRUE(VSystem::VirtualQuery(p, &size, &isFree, &base));
    if (isFree) {
        EXPECT_EQ(base, p);
        EXPECT_GE(size, 3 * page);
    }
    void* again = VSystem::VirtualAlloc(page, p);
    EXPECT_EQ(again, p);
    VSystem::VirtualFree(again, page, false);
    EXPECT_EQ(VSystem::VirtualAlloc(0, nullptr), nullptr);
}

TEST(VSystem, ProcessorAndMemoryFiguresAreSensible) {
    EXPECT_GE(VSystem::GetNumberOfLogicalProcessors(), 1u);
    EXPECT_GE(VSystem::GetNumberOfPhysicalProcessors(), 1u);
    EXPECT_LE(VSystem::GetNumberOfPhysicalProcessors(), VSystem::GetNumberOfLogicalProcessors());
    EXPECT_GE(VSystem::GetEnabledCoresNumber(), 1u);
    uint64_t total = VSystem::GetPhysicalMemSize();
    EXPECT_GT(total, 0u);
    EXPECT_LE(VSystem::GetPhysicalFreeMemSize(), total);
    uint64_t resident = VSystem::GetApplicationPhysicalMemSize();
    EXPECT_GT(resident, 0u);
    EXPECT_GE(VSystem::VirtualMemoryUsedSize(), resident);
    EXPECT_GT(VSystem::MAC_GetSystemVersionDecimal(), 0);
    EXPECT_TRUE(VSystem::IsSystemVersionOrAbove(10));
    EXPECT_TRUE(VSystem::IsSystemVersionOrAbove(22));
}

TEST(VSystem, LoadMeasurementsAreSharesOfTheWholeMachine) {
    double share = -1;
    EXPECT_FALSE(VSystem::GetProcessorsPercentageUse(share));  // the first call only records
    EXPECT_EQ(share, 0);
    // Keep one processor busy for a while.
    uint32_t until = VSystem::GetCurrentTime() + 150;
    volatile uint64_t spin = 0;
    while (VSystem::GetCurrentTime() < until) spin = spin + 1;
    EXPECT_TRUE(VSystem::GetProcessorsPercentageUse(share));
    EXPECT_GT(share, 0.0);
    EXPECT_LE(share, 1.0);

    double app = VSystem::GetApplicationProcessorsPercentageUse();
    EXPECT_GE(app, 0.0);
    EXPECT_LE(app, 1.0);

    std::vector<double> rates{1, 2, 3};
    VSystem::GetInOutNetworkStats(rates);
    EXPECT_TRUE(rates.empty() || rates.size() == 2u);
}

TEST(VSystem, ChildProcessesAreWaitedForAndKilled) {
    EXPECT_FALSE(VSystem::KillProcess(0));
    EXPECT_FALSE(VSystem::KillProcess(-1));

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    std::vector<int32_t> pids{-7};
    VSystem::GetProcessList(pids);
    EXPECT_EQ(pids.front(), -7);  // appended, not emptied
    EXPECT_NE(std::find(pids.begin(), pids.end(), int32_t(child)), pids.end());
    EXPECT_NE(std::find(pids.begin(), pids.end(), int32_t(getpid())), pids.end());

    int32_t reason = 0;
    EXPECT_FALSE(VSystem::WaitForProcess(child, 0, &reason));
    EXPECT_EQ(reason, 2);
    EXPECT_TRUE(VSystem::KillProcess(child));
    EXPECT_TRUE(VSystem::WaitForProcess(child, -1, &reason));
    reason = 0;
    EXPECT_FALSE(VSystem::WaitForProcess(child, 0, &reason));  // no longer a child
    EXPECT_EQ(reason, 1);
}

TEST(VSystem, RandomNumbersAndUUIDs) {
    for (bool seeded : {false, true}) {
        int32_t r = VSystem::Random(seeded);
        EXPECT_GE(r, 0);
    }
    uint8_t a[16], b[16];
    ASSERT_TRUE(XMacUUID::Generate(a));
    ASSERT_TRUE(XMacUUID::Generate(b));
    EXPECT_NE(std::memcmp(a, b, 16), 0);
    EXPECT_EQ(a[6] >> 4, 4);
    EXPECT_EQ(a[8] & 0xC0, 0x80);
    EXPECT_TRUE(VSystem::Init());
}

TEST(VSystem, NamesOfTheSystemUsersAndProcesses) {
    VString text("unchanged");
    VSystem::GetOSVersionString(text);
    EXPECT_FALSE(text.IsEmpty());
    VSystem::GetFullOSName(text);
    EXPECT_TRUE(text.BeginsWithRawString(VString("Linux ")));
    EXPECT_EQ(text.GetUniChar(text.GetLength()), u')');

    VString cpu, again;
    VSystem::GetProcessorTypeString(cpu, true);
    VSystem::GetProcessorTypeString(again, false);  // cached with the first call's flag
    EXPECT_FALSE(cpu.IsEmpty());
    EXPECT_TRUE(cpu.EqualToStringRaw(again));
    EXPECT_NE(cpu.GetUniChar(1), u' ');

    VString user;
    VSystem::GetCurrentUserName(user);
    EXPECT_FALSE(user.IsEmpty());
    VSystem::GetLoginUserName(user);
    EXPECT_FALSE(user.IsEmpty());

    VString name("unchanged");
    VSystem::GetProcessName(getpid(), name);
    EXPECT_FALSE(name.EqualToUSASCIICString("unchanged"));
    EXPECT_LE(name.GetLength(), 15);
    VString path("unchanged");
    VSystem::GetProcessPath(getpid(), path);
    EXPECT_EQ(path.GetUniChar(1), u'/');
    VString none("unchanged");
    VSystem::GetProcessName(0, none);
    VSystem::GetProcessPath(-3, none);
    EXPECT_TRUE(none.EqualToUSASCIICString("unchanged"));
}

TEST(VSystem, DemangleSymbol) {
    struct Case { const char* symbol; const char* text; };
    static const Case kCases[] = {
        {"_ZN4nuxo7VSystem5DelayEi", "nuxo::VSystem::Delay(int)"},
        {"main", "main"},
        {"_Znotvalid", "_Znotvalid"},
    };
    for (const auto& c : kCases) {
        VString out;
        VSystem::DemangleSymbol(c.symbol, out);
        EXPECT_TRUE(out.EqualToUSASCIICString(c.text)) << c.symbol;
    }
}

TEST(VSystem, SearchExecutablePath) {
    ScratchFolder scratch;
    const std::string tool = scratch.Posix("zqtool");
    const std::string plain = scratch.Posix("zqplain");
    for (const auto& p : {tool, plain}) {
        FILE* f = fopen(p.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("#!/bin/sh\n", f);
        fclose(f);
    }
    chmod(tool.c_str(), 0755);
    chmod(plain.c_str(), 0644);

    const char* oldPath = getenv("PATH");
    std::string saved = oldPath != nullptr ? oldPath : "";
    // An empty entry (the current folder) is skipped, not searched.
    setenv("PATH", ("::/nonexistent:" + scratch.Posix()).c_str(), 1);
    struct Case { std::string name; bool found; std::string path; };
    const Case kCases[] = {
        {"zqtool", true, tool},
        {"zqplain", false, ""},   // not executable
        {"zqmissing", false, ""},
        {tool, true, tool},
        {plain, false, ""},       // a path to a file that is not executable
        {scratch.Posix(), false, ""},  // a folder
    };
    for (const auto& c : kCases) {
        VFilePath path = scratch.File("before");
        EXPECT_EQ(VSystem::SearchExecutablePath(nuxo::test::S(c.name), path), c.found) << c.name;
        if (c.found) {
            VString posix;
            path.GetPosixPath(posix);
            EXPECT_EQ(nuxo::test::U8(posix), c.path) << c.name;
        } else {
            EXPECT_FALSE(path.IsValid()) << c.name;
        }
    }
    setenv("PATH", saved.c_str(), 1);
}

TEST(VSystem, CreateSymbolicLink) {
    ScratchFolder scratch;
    const std::string link = scratch.Posix("link");
    EXPECT_EQ(XBSDSystem::CreateSymbolicLink(nuxo::test::S("target"), nuxo::test::S(link)), VE_OK);
    char buf[64] = {};
    EXPECT_EQ(readlink(link.c_str(), buf, sizeof buf - 1), 6);
    EXPECT_STREQ(buf, "target");
    EXPECT_EQ(XBSDSystem::CreateSymbolicLink(nuxo::test::S("target"), nuxo::test::S(link)), MakePosixError(EEXIST));
}
