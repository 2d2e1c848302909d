// Time stamps: validation, the packed stamp, day numbers and the calendar, arithmetic (null stays
// null), Julian dates, comparisons, stored forms and local time under pinned time zones.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "TimeTestSupport.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VTime.h"

using namespace nuxo;
using nuxo::test::StTimeZone;
using Fields = nuxo::test::TimeFields;
using nuxo::test::LocalFields;
using nuxo::test::UTCFields;

TEST(VTime, FromUTCTimeValidates) {
    struct Case { Fields in; bool valid; };
    static const Case kCases[] = {
        {{2000, 2, 29, 0, 0, 0, 0}, true},     {{1900, 2, 29, 0, 0, 0, 0}, false},
        {{2001, 2, 29, 0, 0, 0, 0}, false},    {{2000, 13, 1, 0, 0, 0, 0}, false},
        {{2000, 1, 1, 24, 0, 0, 0}, false},    {{2000, 4, 31, 0, 0, 0, 0}, false},
        {{2000, 1, 1, 23, 59, 59, 999}, true}, {{2000, 1, 1, 0, 0, 0, 1000}, false},
        {{-1, 1, 1, 0, 0, 0, 0}, false},       {{0, 1, 1, 0, 0, 0, 0}, true},
        {{2000, 0, 1, 0, 0, 0, 0}, false},     {{2000, 1, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : kCases) {
        VTime t = test::MakeUTC(2020, 1, 1, 1);
        t.FromUTCTime(c.in.year, c.in.month, c.in.day, c.in.hour, c.in.minute, c.in.second, c.in.millisecond);
        EXPECT_EQ(!t.IsNull(), c.valid) << c.in;
        // Invalid fields leave the time stamp cleared, so its fields read as zeros whatever.
        EXPECT_EQ(t.GetStamp() != 0, c.valid) << c.in;
    }
    // A zero date stores the time of day unchecked.
    VTime t;
    t.FromUTCTime(0, 0, 0, 25, 0, 0, 0);
    EXPECT_FALSE(t.IsNull());
    EXPECT_EQ(t.GetStamp(), 90000000u);
    EXPECT_EQ(t.GetMilliseconds(), 0);
}

TEST(VTime, StampPacksTheFields) {
    VTime t = test::MakeUTC(2020, 3, 4, 5, 6, 7, 89);
    EXPECT_EQ(t.GetStamp(), 0x07E4030401184271ULL);
    VTime back(0x07E4030401184271ULL);
    EXPECT_EQ(UTCFields(back), (Fields{2020, 3, 4, 5, 6, 7, 89}));
    EXPECT_EQ(t.GetReal(), double(0x07E4030401184271ULL));
    uint64_t raw = 0;
    EXPECT_EQ(t.WriteToPtr(&raw), &raw + 1);
    EXPECT_EQ(raw, 0x07E4030401184271ULL);
    VTime fromPtr(&raw, false), zero(&raw, true);
    EXPECT_EQ(fromPtr, t);
    EXPECT_EQ(zero.GetStamp(), 0u);
    std::unique_ptr<VValue> loaded(t.GetValueInfo()->LoadFromPtr(&raw));
    EXPECT_TRUE(static_cast<VTime*>(loaded.get())->EqualToSameKind(&t));
    EXPECT_TRUE(t.EqualToSameKindPtr(&raw));
    EXPECT_EQ(VTime::ComputeJulianDay(2020, 3, 4), t.GetJulianDay());
}

TEST(VTime, DayNumbersAndTheCalendar) {
    EXPECT_EQ(VTime::ComputeJulianDay(2000, 1, 1), 2451544);
    EXPECT_EQ(VTime::ComputeJulianDay(1970, 1, 1), 2440587);
    EXPECT_EQ(VTime::ComputeWeekDay(2000, 1, 1), 6);
    EXPECT_EQ(VTime::ComputeWeekDay(2020, 3, 1), 0);
    EXPECT_EQ(VTime::ComputeYearDay(2000, 12, 31), 366);
    EXPECT_EQ(VTime::ComputeYearDay(2001, 3, 1), 60);
    EXPECT_EQ(test::MakeUTC(2000, 1, 1).GetWeekDay(), 6);
    EXPECT_EQ(test::MakeUTC(2001, 3, 1).GetYearDay(), 60);
    EXPECT_TRUE(VTime::IsLeapYear(2000));
    EXPECT_FALSE(VTime::IsLeapYear(1900));
    EXPECT_TRUE(VTime::IsLeapYear(2024));

    VTime null;
    null.SetNull(true);
    EXPECT_EQ(null.GetWeekDay(), -1);
    EXPECT_EQ(null.GetYearDay(), -1);
    EXPECT_EQ(null.GetJulianDay(), -1);
    EXPECT_EQ(null.GetMilliseconds(), -1);

    VTime y2k = test::MakeUTC(2000, 1, 1);
    EXPECT_EQ(y2k.GetMilliseconds(), 2451544LL * 86400000);
    VTime back;
    back.FromMilliseconds(2451544LL * 86400000 + 1234);
    EXPECT_EQ(UTCFields(back), (Fields{2000, 1, 1, 0, 0, 1, 234}));

    // Day numbers and dates match one to one over the ages, leap days included.
    for (int32_t year : {0, 1, 4, 99, 100, 400, 1582, 1899, 1900, 1999, 2000, 2024, 2100, 9999}) {
        int32_t first = VTime::ComputeJulianDay(year, 1, 1);
        int32_t expected = first;
        for (int32_t month = 1; month <= 12; ++month) {
            for (int32_t day = 1; VTime::CheckDate(year, month, day); ++day, ++expected) {
                ASSERT_EQ(VTime::ComputeJulianDay(year, month, day), expected) << year << "-" << month << "-" << day;
                VTime t;
                t.FromJulianDay(expected);
                ASSERT_EQ(UTCFields(t), (Fields{int16_t(year), int16_t(month), int16_t(day), 0, 0, 0, 0})) << expected;
            }
        }
        EXPECT_EQ(VTime::ComputeJulianDay(year + 1, 1, 1), expected) << year;
    }
}

TEST(VTime, Arithmetic) {
    struct Case { VTime start; std::function<void(VTime&)> step; Fields result; };
    const Case kCases[] = {
        {test::MakeUTC(2000, 2, 28), [](VTime& t) { t.AddDays(1); }, {2000, 2, 29, 0, 0, 0, 0}},
        {test::MakeUTC(2001, 2, 28), [](VTime& t) { t.AddDays(1); }, {2001, 3, 1, 0, 0, 0, 0}},
        {test::MakeUTC(2000, 1, 1, 0, 30), [](VTime& t) { t.AddHours(-1); }, {1999, 12, 31, 23, 30, 0, 0}},
        {test::MakeUTC(2000, 1, 1), [](VTime& t) { t.AddMilliseconds(-1); }, {1999, 12, 31, 23, 59, 59, 999}},
        {test::MakeUTC(2000, 12, 31, 23, 59, 59), [](VTime& t) { t.AddSeconds(1); }, {2001, 1, 1, 0, 0, 0, 0}},
        {test::MakeUTC(2000, 3, 1), [](VTime& t) { t.Substract(VDuration(60000)); }, {2000, 2, 29, 23, 59, 0, 0}},
        {test::MakeUTC(2000, 3, 1), [](VTime& t) { t.Add(VDuration(-86400000)); }, {2000, 2, 29, 0, 0, 0, 0}},
        {test::MakeUTC(2001, 1, 31), [](VTime& t) { t.AddMonths(1); }, {2001, 2, 31, 0, 0, 0, 0}},
        {test::MakeUTC(2001, 12, 15), [](VTime& t) { t.AddMonths(13); }, {2003, 1, 15, 0, 0, 0, 0}},
        {test::MakeUTC(2001, 1, 15), [](VTime& t) { t.AddMonths(-1); }, {2000, 12, 15, 0, 0, 0, 0}},
        {test::MakeUTC(2001, 1, 15), [](VTime& t) { t.AddMonths(-13); }, {1999, 12, 15, 0, 0, 0, 0}},
        {test::MakeUTC(2000, 2, 29), [](VTime& t) { t.AddYears(1); }, {2001, 2, 29, 0, 0, 0, 0}},
        {test::MakeUTC(2000, 1, 2), [](VTime& t) { t.Substract(VDuration(t.GetMilliseconds())); }, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        VTime t = c.start;
        c.step(t);
        EXPECT_EQ(UTCFields(t), c.result);
        EXPECT_FALSE(t.IsNull());
    }

    VDuration difference;
    test::MakeUTC(2000, 1, 2).Substract(test::MakeUTC(2000, 1, 1), difference);
    EXPECT_EQ(difference.ConvertToMilliseconds(), 86400000);
    EXPECT_FALSE(difference.IsNull());
}

TEST(VTime, ArithmeticOnANullTimeStampKeepsItNull) {
    VTime null = test::MakeUTC(2010, 5, 6, 7);
    null.SetNull(true);
    uint64_t stamp = null.GetStamp();
    for (auto step : std::vector<std::function<void(VTime&)>>{
             [](VTime& t) { t.Add(VDuration(1000)); }, [](VTime& t) { t.Substract(VDuration(1000)); },
             [](VTime& t) { t.AddDays(3); }, [](VTime& t) { t.AddMilliseconds(0); }}) {
        VTime t = null;
        step(t);
        EXPECT_TRUE(t.IsNull());
        EXPECT_EQ(t.GetStamp(), stamp);
    }
    // A difference with a null time stamp is null too.
    VDuration difference(5);
    test::MakeUTC(2000, 1, 2).Substract(null, difference);
    EXPECT_TRUE(difference.IsNull());
    null.Substract(test::MakeUTC(2000, 1, 2), difference);
    EXPECT_TRUE(difference.IsNull());
    // Counts: 0 is the zero time stamp, -1 makes it null and keeps the fields.
    VTime t = test::MakeUTC(2000, 1, 1);
    t.FromMilliseconds(-1);
    EXPECT_TRUE(t.IsNull());
    EXPECT_EQ(t.GetStamp(), test::MakeUTC(2000, 1, 1).GetStamp());
    t.FromMilliseconds(0);
    EXPECT_FALSE(t.IsNull());
    EXPECT_EQ(t.GetStamp(), 0u);
}

TEST(VTime, JulianCalendar) {
    int16_t year, month, day;
    test::MakeUTC(2000, 1, 1).GetJulianDate(year, month, day);
    EXPECT_EQ((Fields{year, month, day, 0, 0, 0, 0}), (Fields{1999, 12, 19, 0, 0, 0, 0}));
    test::MakeUTC(1582, 10, 15).GetJulianDate(year, month, day);
    EXPECT_EQ((Fields{year, month, day, 0, 0, 0, 0}), (Fields{1582, 10, 5, 0, 0, 0, 0}));

    VTime t;
    t.FromJulianDate(1999, 12, 19);
    EXPECT_EQ(UTCFields(t), (Fields{2000, 1, 1, 0, 0, 0, 0}));
    // 1900 is a leap year of the Julian calendar only.
    t.FromJulianDate(1900, 2, 29);
    EXPECT_EQ(UTCFields(t), (Fields{1900, 3, 13, 0, 0, 0, 0}));
    t.FromJulianDate(1901, 2, 29);
    EXPECT_TRUE(t.IsNull());
    t.FromJulianDate(2000, 13, 1);
    EXPECT_TRUE(t.IsNull());
}

TEST(VTime, Comparisons) {
    VTime a = test::MakeUTC(2000, 1, 2, 3), b = test::MakeUTC(2000, 1, 2, 3);
    b.SetNull(true);
    EXPECT_EQ(a.CompareTo(b), CR_EQUAL);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.EqualToSameKind(&b));
    for (const VTime& later : {test::MakeUTC(2001, 1, 1), test::MakeUTC(2000, 2, 1), test::MakeUTC(2000, 1, 3), test::MakeUTC(2000, 1, 2, 3, 0, 0, 1)}) {
        EXPECT_EQ(later.CompareTo(a), CR_BIGGER);
        EXPECT_EQ(a.CompareTo(later), CR_SMALLER);
        EXPECT_TRUE(a < later);
        EXPECT_TRUE(later >= a);
        EXPECT_EQ(a.CompareToSameKind(&later), CR_SMALLER);
        uint64_t raw = later.GetStamp();
        EXPECT_EQ(a.CompareToSameKindPtr(&raw), CR_SMALLER);
        EXPECT_FALSE(a.EqualToSameKindPtr(&raw));
        EXPECT_EQ(a.GetValueInfo()->CompareTwoPtrToData(&raw, &raw), CR_EQUAL);
        EXPECT_EQ(a.CompareTo(static_cast<const VValueSingle&>(later)), CR_SMALLER);
    }

    // Copies take the null flag; FromValue takes the source's.
    VTime copy(b);
    EXPECT_TRUE(copy.IsNull());
    VTime assigned;
    assigned = b;
    EXPECT_TRUE(assigned.IsNull());
    VTime fromValue;
    fromValue.FromValue(b);
    EXPECT_TRUE(fromValue.IsNull());
    EXPECT_EQ(fromValue, a);
    std::unique_ptr<VValue> clone(b.Clone());
    EXPECT_TRUE(clone->IsNull());
    EXPECT_TRUE(static_cast<VTime*>(clone.get())->EqualToSameKind(&a));

    VTime zero = test::MakeUTC(2000, 1, 1);
    zero.NullIfZero();
    EXPECT_FALSE(zero.IsNull());
    VTime timeOnly;
    timeOnly.FromUTCTime(0, 0, 0, 10, 0, 0, 0);
    timeOnly.NullIfZero();
    EXPECT_TRUE(timeOnly.IsNull());
}

TEST(VTime, StreamForm) {
    VTime t = test::MakeUTC(2000, 1, 2, 0, 0, 1);
    for (bool swap : {true, false}) {
        VPtrStream out;
        out.OpenWriting();
        out.SetNeedSwap(swap);
        EXPECT_EQ(t.WriteToStream(&out), VE_OK);
        out.CloseWriting();
        const auto* p = static_cast<const uint8_t*>(out.GetDataPtr());
        std::vector<uint8_t> bytes(p, p + out.GetDataSize());
        EXPECT_EQ(bytes, swap ? (std::vector<uint8_t>{0x07, 0xD0, 1, 2, 0, 0, 0x03, 0xE8})
                              : (std::vector<uint8_t>{0xD0, 0x07, 1, 2, 0xE8, 0x03, 0, 0}));

        VTime read;
        read.SetNull(true);
        read.SetDirty(false);
        VConstPtrStream in(bytes.data(), bytes.size());
        in.OpenReading();
        in.SetNeedSwap(swap);
        EXPECT_EQ(read.ReadFromStream(&in), VE_OK);
        EXPECT_EQ(UTCFields(VTime(read.GetStamp())), (Fields{2000, 1, 2, 0, 0, 1, 0}));
        EXPECT_TRUE(read.IsNull());
        EXPECT_FALSE(read.IsDirty());
    }
    // A short read changes nothing and shows in the error.
    const uint8_t few[3] = {7, 0xD0, 1};
    VConstPtrStream in(few, sizeof few);
    in.OpenReading();
    VTime read = test::MakeUTC(2010, 1, 1);
    EXPECT_NE(read.ReadFromStream(&in), VE_OK);
    EXPECT_EQ(UTCFields(read), (Fields{2010, 1, 1, 0, 0, 0, 0}));
}

TEST(VTime, LocalTimeInAZoneWithSummerTime) {
    StTimeZone zone("Europe/Paris");
    VTime summer = test::MakeUTC(2000, 7, 1, 12);
    EXPECT_EQ(LocalFields(summer), (Fields{2000, 7, 1, 14, 0, 0, 0}));
    EXPECT_EQ(summer.GetLocalHour(), 14);
    EXPECT_EQ(summer.GetLocalDurationSinceMidnight().ConvertToMilliseconds(), 14 * 3600000);
    EXPECT_EQ(summer.GetLocalUnixTime(), 962452800);

    VTime t;
    t.FromLocalTime(2000, 1, 1, 0, 0, 0, 250);
    EXPECT_EQ(UTCFields(t), (Fields{1999, 12, 31, 23, 0, 0, 250}));

    // The local setters work on local fields; days, hours... roll over, an impossible date is null.
    struct Case { std::function<void(VTime&)> set; Fields local; bool null; };
    const Case kCases[] = {
        {[](VTime& v) { v.SetLocalDay(32); }, {2000, 2, 1, 14, 0, 0, 0}, false},
        {[](VTime& v) { v.SetLocalDay(0); }, {1999, 12, 31, 14, 0, 0, 0}, false},
        {[](VTime& v) { v.SetLocalHour(25); }, {2000, 1, 16, 1, 0, 0, 0}, false},
        {[](VTime& v) { v.SetLocalMinute(-30); }, {2000, 1, 15, 13, 30, 0, 0}, false},
        {[](VTime& v) { v.SetLocalSecond(61); }, {2000, 1, 15, 14, 1, 1, 0}, false},
        {[](VTime& v) { v.SetLocalMillisecond(1500); }, {2000, 1, 15, 14, 0, 1, 500}, false},
        {[](VTime& v) { v.SetLocalMonth(14); }, {2001, 2, 15, 14, 0, 0, 0}, false},
        {[](VTime& v) { v.SetLocalMonth(0); }, {1999, 12, 15, 14, 0, 0, 0}, false},
        {[](VTime& v) { v.SetLocalMonth(7); }, {2000, 7, 15, 14, 0, 0, 0}, false},
        {[](VTime& v) { v.SetLocalYear(2004); }, {2004, 1, 15, 14, 0, 0, 0}, false},
    };
    for (const Case& c : kCases) {
        VTime v;
        v.FromLocalTime(2000, 1, 15, 14, 0, 0, 0);
        c.set(v);
        EXPECT_EQ(v.IsNull(), c.null);
        EXPECT_EQ(LocalFields(v), c.local);
    }
    VTime leap;
    leap.FromLocalTime(2000, 2, 29, 12, 0, 0, 0);
    leap.SetLocalYear(2001);
    EXPECT_TRUE(leap.IsNull());
    // Local fields are checked as they are, before the system could roll them over.
    t.FromLocalTime(2001, 2, 29, 12, 0, 0, 0);
    EXPECT_TRUE(t.IsNull());
    t.FromLocalTime(2001, 3, 1, 24, 0, 0, 0);
    EXPECT_TRUE(t.IsNull());
}

TEST(VTime, NowAndToday) {
    StTimeZone zone("America/New_York");
    VTime now(eInitWithCurrentTime);
    EXPECT_FALSE(now.IsNull());
    std::time_t seconds = std::time(nullptr);
    VTime epoch = test::MakeUTC(1970, 1, 1);
    VDuration since;
    now.Substract(epoch, since);
    EXPECT_NEAR(double(since.ConvertToSeconds()), double(seconds), 5.0);

    // Local midnight of today, plus an hour; now lies within the day that began then.
    VTime today;
    today.FromToday(3600000);
    EXPECT_EQ(today.GetLocalHour(), 1);
    EXPECT_EQ(today.GetLocalMinute(), 0);
    VDuration sinceMidnight;
    now.Substract(today, sinceMidnight);
    EXPECT_GE(sinceMidnight.ConvertToMilliseconds(), -3600000 - 5000);
    EXPECT_LT(sinceMidnight.ConvertToMilliseconds(), 25 * 3600000);
    VTime system;
    system.FromSystemTime();
    EXPECT_LE(system.CompareTo(VTime(eInitWithCurrentTime)), 0);
}
