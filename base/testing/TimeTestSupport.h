// Test helpers for time stamps: their UTC and local fields as one comparable record, a time stamp
// made from UTC fields, and the pinning of the process's time zone: the C library's (TZ, and the
// offsets VSystem caches) and ICU's default zone, which it otherwise reads once. Zones are named
// by their tz database names, which both understand.
#pragma once

#include <unicode/ucal.h>

#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>

#include "nuxo/VSystem.h"
#include "nuxo/VTime.h"

namespace nuxo::test {

struct TimeFields {
    int16_t year, month, day, hour, minute, second, millisecond;
    bool operator==(const TimeFields&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TimeFields& f) {
    return out << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute << ":" << f.second
               << "." << f.millisecond;
}

inline TimeFields UTCFields(const VTime& t) {
    TimeFields f{};
    t.GetUTCTime(f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond);
    return f;
}

inline TimeFields LocalFields(const VTime& t) {
    TimeFields f{};
    t.GetLocalTime(f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond);
    return f;
}

inline VTime MakeUTC(int16_t year, int16_t month, int16_t day, int16_t hour = 0, int16_t minute = 0,
                     int16_t second = 0, int16_t millisecond = 0) {
    VTime t;
    t.FromUTCTime(year, month, day, hour, minute, second, millisecond);
    return t;
}

class StTimeZone {
public:
    explicit StTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            fHadTZ = true;
            fOldTZ = old;
        }
        UErrorCode status = U_ZERO_ERROR;
        fOldICUZoneLength = ucal_getDefaultTimeZone(fOldICUZone, kZoneCapacity - 1, &status);
        if (U_FAILURE(status)) fOldICUZoneLength = -1;
        Pin(zone);
    }
    ~StTimeZone() {
        if (fHadTZ)
            setenv("TZ", fOldTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        VSystem::SystemDateTimeChanged();
        if (fOldICUZoneLength >= 0) {
            UErrorCode status = U_ZERO_ERROR;
            fOldICUZone[fOldICUZoneLength] = 0;
            ucal_setDefaultTimeZone(fOldICUZone, &status);
        }
    }
    StTimeZone(const StTimeZone&) = delete;
    StTimeZone& operator=(const StTimeZone&) = delete;

    static void Pin(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
        VSystem::SystemDateTimeChanged();
        UChar id[kZoneCapacity];
        int32_t length = 0;
        for (; zone[length] != 0 && length < kZoneCapacity - 1; ++length) id[length] = UChar(zone[length]);
        id[length] = 0;
        UErrorCode status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(id, &status);
    }

private:
    static constexpr int32_t kZoneCapacity = 64;
    bool fHadTZ = false;
    std::string fOldTZ;
    UChar fOldICUZone[kZoneCapacity];
    int32_t fOldICUZoneLength = -1;
};

}  // namespace nuxo::test
