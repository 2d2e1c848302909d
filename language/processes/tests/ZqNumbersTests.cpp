// Reals written as text in the international form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "LegacyServices.h"
#include "ZqNumbers.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VTask.h"
#include "nuxo/VTime.h"

namespace {

std::string Text(double value) {
    nuxo::VString text;
    strreel(nullptr, value, text, true);
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i) out += char(text.GetUniChar(i));
    return out;
}

}  // namespace

TEST(Strreel, InternationalForm) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3"},
        {-0.0, "0"},
        {-2147483648.0, "-2147483648"},
        {3000000000.0, "3000000000"},
        {1e20, "1e+20"},
        {1.5, "1.5"},
        {-1.25, "-1.25"},
        {1.234567890123e14, "1.234567890123e+14"},
        {2.0 / 3.0 + 1, "1.666666666667"},
        {0.05, "0.05"},
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {0.9999999999999999, "1"},
        {-0.9999999999999999, "-1"},
        {1.0 / 3.0, "0.3333333333333"},
        {1e-10, "0.0000000001"},
        {1e-17, "1e-17"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.value), c.text) << c.text;
}

namespace {

// The current international settings for one test: the date order of a dialect.
class StDialect {
public:
    explicit StDialect(nuxo::DialectCode dialect) : fPrevious(nuxo::VTask::GetCurrentIntlManager()) {
        if (fPrevious != nullptr) fPrevious->Retain();
        nuxo::VIntlMgr* manager = nuxo::VIntlMgr::Create(dialect, dialect, 1);
        nuxo::VTask::SetCurrentIntlManager(manager);
        manager->Release();
    }
    ~StDialect() {
        if (fPrevious == nullptr) return;
        nuxo::VTask::SetCurrentIntlManager(fPrevious);
        fPrevious->Release();
    }
    StDialect(const StDialect&) = delete;
    StDialect& operator=(const StDialect&) = delete;

private:
    nuxo::VIntlMgr* fPrevious;
};

class StDefaultCentury {
public:
    explicit StDefaultCentury(int32_t setting) : fPrevious(DefaultCenturyAndPivotYear.exchange(setting)) {}
    ~StDefaultCentury() { DefaultCenturyAndPivotYear = fPrevious; }
    StDefaultCentury(const StDefaultCentury&) = delete;
    StDefaultCentury& operator=(const StDefaultCentury&) = delete;

private:
    int32_t fPrevious;
};

}  // namespace

TEST(EvalDate, DateOrderCenturyAndDateTime) {
    struct Case {
        nuxo::DialectCode dialect;
        int32_t century;  // century x 65536 + pivot
        const char16_t* text;
        datum date;
    } cases[] = {
        {1031, 0, u"31/12/99", {31, 12, 1999}},
        {1031, 0, u"1.2.3", {1, 2, 2003}},
        {1031, 0, u"1.2.29", {1, 2, 2029}},
        {1031, 0, u"1.2.30", {1, 2, 1930}},
        {1031, 0, u"1.2.00", {1, 2, 2000}},
        {1031, 0, u"12/2020", {0, 0, 0}},
        {1031, 0, u"0/0/0", {0, 0, 0}},
        {1031, 0, u"0/5/2020", {0, 0, 0}},
        {1031, 0, u"3/0/2020", {0, 0, 0}},
        {1031, 0, u"31/2/2020", {31, 2, 2020}},  // not checked against the month
        {1031, 0, u"1/1/99999999999999999999", {0, 0, 0}},
        {1033, 0, u"12/31/1999", {31, 12, 1999}},
        {1041, 0, u"2020/3/4", {4, 3, 2020}},
        {1031, 0, u"0/0/5", {0, 0, 0}},
        // A window of the century 20 from the pivot 50: 2050 to 2149.
        {1031, (20 << 16) | 50, u"1.2.49", {1, 2, 2149}},
        {1031, (20 << 16) | 50, u"1.2.50", {1, 2, 2050}},
        {1031, (20 << 16) | 50, u"1.2.1850", {1, 2, 1850}},
        // Century 0 leaves the default window, whatever the pivot.
        {1031, 70, u"1.2.29", {1, 2, 2029}},
        {1031, 0, u"2021-07-08T09:10:11", {8, 7, 2021}},
        {1031, 0, u"2021-07-08T09:10:11.250", {8, 7, 2021}},
        {1031, 0, u"2021-07-08X09:10:11", {2021, 7, 2008}},  // not the ISO form: three numbers, day first
    };
    for (const Case& c : cases) {
        StDialect dialect(c.dialect);
        StDefaultCentury century(c.century);
        datum date{7, 7, 7};
        EvalDate(nuxo::VString(c.text), date);
        EXPECT_EQ(date.day, c.date.day) << c.dialect << " " << c.century;
        EXPECT_EQ(date.month, c.date.month) << c.dialect << " " << c.century;
        EXPECT_EQ(date.year, c.date.year) << c.dialect << " " << c.century;
    }
}

TEST(EvalTime, ClockWordsAndLimits) {
    struct Case {
        const char16_t* text;
        bool read;
        int32_t seconds;
    } cases[] = {
        {u"12:30 AM", true, 1800},
        {u"12:30 PM", true, 45000},
        {u"1:05:07 pm", true, 47107},
        {u"1:05:07", true, 3907},
        {u"12:00", true, 43200},
        {u"13:00 pm", true, 46800},
        {u"30:00:00", true, 108000},
        {u"596523:14:07", true, 2147483647},
        {u"596523:14:08", false, 0},
        {u"10:75", false, 40500},
        {u"10:00:60", false, 36060},
        {u"", true, 0},
        {u"7", true, 25200},
        {u"2021-07-08T09:10:11", true, 33011},
        {u"0000-00-00T26:05:07", true, 93907},
        {u"2021-07-08T09:10:1x", true, 2021 * 3600 + 7 * 60 + 8},  // not the ISO form
    };
    for (const Case& c : cases) {
        int32_t seconds = -1;
        EXPECT_EQ(EvalTime(nuxo::VString(c.text), seconds), c.read) << std::u16string(c.text).size();
        EXPECT_EQ(seconds, c.seconds) << std::u16string(c.text).size();
    }
}

TEST(EvalTime, LocalizedAfternoonWord) {
    auto* manager = new nuxo::VLocalizationManager(1033);
    manager->_InsertSTRSharpCodeAndString(nuxo::STRSharpCodes(149, 10), nuxo::VString(u"PM"), true);
    VZqStringLocalization::SetManager(manager);
    manager->Release();
    int32_t seconds = 0;
    EXPECT_TRUE(EvalTime(nuxo::VString(u"1:05 PM"), seconds));
    EXPECT_EQ(seconds, 13 * 3600 + 300);
    EXPECT_TRUE(EvalTime(nuxo::VString(u"1:05 AM"), seconds));
    EXPECT_EQ(seconds, 3900);
    VZqStringLocalization::SetManager(nullptr);
    EXPECT_TRUE(EvalTime(nuxo::VString(u"1:05 PM"), seconds));
    EXPECT_EQ(seconds, 3900);
}

TEST(EvalTimeDateT, IsoFormsAndZones) {
    datum date{};
    int32_t seconds = -1;
    EXPECT_TRUE(EvalTimeDateT(nuxo::VString(u"2020-02-03T04:05:06.5"), date, seconds));
    EXPECT_EQ(date.year, 2020);
    EXPECT_EQ(date.month, 2);
    EXPECT_EQ(date.day, 3);
    EXPECT_EQ(seconds, 4 * 3600 + 5 * 60 + 6);
    // A zone: the local date and time of day of that instant.
    ASSERT_TRUE(EvalTimeDateT(nuxo::VString(u"2020-02-03T23:30:00Z"), date, seconds));
    nuxo::VTime instant;
    instant.FromUTCTime(2020, 2, 3, 23, 30, 0, 0);
    int16_t year, month, day, hour, minute, second, millisecond;
    instant.GetLocalTime(year, month, day, hour, minute, second, millisecond);
    EXPECT_EQ(date.year, year);
    EXPECT_EQ(date.month, month);
    EXPECT_EQ(date.day, day);
    EXPECT_EQ(seconds, hour * 3600 + minute * 60 + second);
    for (const char16_t* text : {u"2020-02-03T04:05:0", u"2020-02-03 04:05:06", u"2020/02/03T04:05:06",
                                 u"2020-02-03T04-05:06", u"2020-0a-03T04:05:06", u"2020-02-03Tab:cd:ef+01:00"})
        EXPECT_FALSE(EvalTimeDateT(nuxo::VString(text), date, seconds)) << std::u16string(text).size();
}
