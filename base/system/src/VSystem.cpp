// Clocks, time zones, delays and random numbers over POSIX.
// The UTC offsets are cached with the moment of the next daylight-saving change, found by probing
// the zone ahead of time, so that no timer is needed to know when they go stale.
#include "nuxo/VSystem.h"

#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace nuxo {

int16_t VSystem::sCenturyPivotYear = 0;
std::atomic<int32_t> VSystem::sGMTOffset{0};
std::atomic<int32_t> VSystem::sGMTOffsetWithDayLight{0};
std::atomic<bool> VSystem::sGMTOffsetValid{false};
std::atomic<int64_t> VSystem::sGMTOffsetValidUntil{0};

namespace {

uint64_t MonotonicNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

void DateFromTm(const tm& inTm, VSystemDate& outDate) {
    outDate[0] = int16_t(inTm.tm_year + 1900);
    outDate[1] = int16_t(inTm.tm_mon + 1);
    outDate[2] = int16_t(inTm.tm_mday);
    outDate[3] = int16_t(inTm.tm_hour);
    outDate[4] = int16_t(inTm.tm_min);
    outDate[5] = int16_t(inTm.tm_sec);
}

tm TmFromDate(const VSystemDate& inDate) {
    tm t{};
    t.tm_year = inDate[0] - 1900;
    t.tm_mon = inDate[1] - 1;
    t.tm_mday = inDate[2];
    t.tm_hour = inDate[3];
    t.tm_min = inDate[4];
    t.tm_sec = inDate[5];
    t.tm_isdst = -1;
    return t;
}

// Dates that hold only a time of day (or nothing) are not moved between zones.
bool IsConvertible(const VSystemDate& inDate) {
    return !(inDate[0] == 0 && (inDate[1] == 0 || inDate[3] == 0));
}

void FillNow(VSystemDate& outDate, bool inLocal) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    if (inLocal)
        localtime_r(&ts.tv_sec, &t);
    else
        gmtime_r(&ts.tv_sec, &t);
    DateFromTm(t, outDate);
    outDate[6] = int16_t(ts.tv_nsec / 1000000);
}

long OffsetAt(time_t inWhen, int* outIsDST) {
    tm t{};
    localtime_r(&inWhen, &t);
    if (outIsDST != nullptr) *outIsDST = t.tm_isdst;
    return t.tm_gmtoff;
}

// The first second after inFrom at which the zone's offset or daylight flag changes, looked for
// one year ahead; a year ahead when the zone has no change in that time.
time_t NextZoneChange(time_t inFrom) {
    const time_t kDay = 86400;
    int dst0;
    long off0 = OffsetAt(inFrom, &dst0);
    time_t low = inFrom;
    for (int day = 1; day <= 366; ++day) {
        time_t probe = inFrom + day * kDay;
        int dst;
        long off = OffsetAt(probe, &dst);
        if (off != off0 || dst != dst0) {
            time_t high = probe;  // changed at some second in (low, high]
            while (high - low > 1) {
                time_t mid = low + (high - low) / 2;
                int dstMid;
                long offMid = OffsetAt(mid, &dstMid);
                if (offMid != off0 || dstMid != dst0)
                    high = mid;
                else
                    low = mid;
            }
            return high;
        }
        low = probe;
    }
    return inFrom + 366 * kDay;
}

}  // namespace

bool VSystem::Init() {
    Random(false);
    return true;
}

// ---- clocks

uint32_t VSystem::GetCurrentTime() { return uint32_t(MonotonicNanoseconds() / 1000000u); }

uint32_t VSystem::GetCurrentTicks() { return uint32_t(MonotonicNanoseconds() * 60u / 1000000000u); }

uint32_t VSystem::GetCurrentDeltaTicks(uint32_t inStartTicks) {
    uint32_t now = GetCurrentTicks();
    return now >= inStartTicks ? now - inStartTicks : inStartTicks - now;
}

uint32_t VSystem::GetUptime() {
    // Boot time, suspended time included, as the system counts it.
    timespec ts;
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return uint32_t(-1);
    return uint32_t(ts.tv_sec);
}

uint64_t VSystem::GetProfilingCounter(uint64_t& outCounter) {
    outCounter = MonotonicNanoseconds();
    return outCounter;
}

uint64_t VSystem::GetProfilingFrequency() { return 1000000000u; }

uint64_t VSystem::GetMicrosecFromProfilingCounter() { return MonotonicNanoseconds() / 1000u; }

void VSystem::Delay(int32_t inMilliseconds) {
    if (inMilliseconds <= 0) return;
    timespec want{inMilliseconds / 1000, long(inMilliseconds % 1000) * 1000000L};
    timespec left{};
    while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
}

// ---- time zones

void VSystem::GetSystemUTCTime(VSystemDate& outDate) { FillNow(outDate, false); }

void VSystem::GetSystemLocalTime(VSystemDate& outDate) { FillNow(outDate, true); }

void VSystem::LocalToUTCTime(VSystemDate& ioDate) {
    if (!IsConvertible(ioDate)) return;
    tm t = TmFromDate(ioDate);
    time_t when = mktime(&t);
    tm utc{};
    if (gmtime_r(&when, &utc) != nullptr) DateFromTm(utc, ioDate);
}

void VSystem::UTCToLocalTime(VSystemDate& ioDate) {
    if (!IsConvertible(ioDate)) return;
    tm t = TmFromDate(ioDate);
    t.tm_isdst = 0;
    time_t when = timegm(&t);
    tm local{};
    if (localtime_r(&when, &local) != nullptr) DateFromTm(local, ioDate);
}

void VSystem::ComputeGMTOffsets() {
    time_t now = time(nullptr);
    int isDST = 0;
    long withDST = OffsetAt(now, &isDST);
    sGMTOffsetWithDayLight.exchange(int32_t(withDST));
    sGMTOffset.exchange(int32_t(isDST > 0 ? withDST - 3600 : withDST));
    sGMTOffsetValidUntil.store(int64_t(NextZoneChange(now)));
    sGMTOffsetValid.store(true);
}

int32_t VSystem::GetGMTOffset(bool inWithDayLight) {
    if (!sGMTOffsetValid.load() || int64_t(time(nullptr)) >= sGMTOffsetValidUntil.load()) ComputeGMTOffsets();
    return inWithDayLight ? sGMTOffsetWithDayLight.load() : sGMTOffset.load();
}

void VSystem::UpdateGMTOffset() { ComputeGMTOffsets(); }

void VSystem::SystemDateTimeChanged() {
    tzset();
    ComputeGMTOffsets();
}

// ---- user interface and versions

uint32_t VSystem::GetDoubleClicTicks() {
    // No desktop-wide double-click preference is read here: the usual half second.
    return 30;
}

bool VSystem::IsSystemVersionOrAbove(int32_t) {
    // Every Linux this program builds on is recent enough.
    return true;
}

int32_t VSystem::MAC_GetSystemVersionDecimal() {
    utsname u;
    if (uname(&u) != 0) return 0;
    int major = 0, minor = 0, patch = 0;
    if (std::sscanf(u.release, "%d.%d.%d", &major, &minor, &patch) < 1) return 0;
    return major * 10000 + minor * 100 + patch;
}

// ---- utilities

int32_t VSystem::Random(bool inSeeded) {
    if (inSeeded) return int32_t(random() & 0x7FFFFFFF);
    uint32_t value = 0;
    if (getrandom(&value, sizeof value, 0) != ssize_t(sizeof value)) value = uint32_t(random());
    return int32_t(value & 0x7FFFFFFF);
}

void VSystem::Beep() {
    // The terminal bell is the only alert sound a headless Linux has.
    if (isatty(STDERR_FILENO)) {
        ssize_t n = write(STDERR_FILENO, "\a", 1);
        (void)n;
    }
}

bool XMacUUID::Generate(uint8_t* outBytes) {
    uint8_t bytes[16];
    if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) return false;
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::memcpy(outBytes, bytes, sizeof bytes);
    return true;
}

}  // namespace nuxo
