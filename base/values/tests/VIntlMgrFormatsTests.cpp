// Locale formats: dates, times and durations in the styles of English (United States), French
// (France) and German (Germany), checked against what ICU gives for the manager's own patterns;
// calendar names; and the library's own pattern formatting.
#include <gtest/gtest.h>

#include <unicode/udat.h>

#include <string>

#include "DialectTestSupport.h"
#include "TimeTestSupport.h"
#include "nuxo/VDuration.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VTime.h"

using namespace nuxo;

namespace {

std::u16string Units(const VString& s) { return std::u16string(s.GetCPointer(), size_t(s.GetLength())); }

VRefPtr<VIntlMgr> Manager(DialectCode dialect) {
    return VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(dialect, dialect, 1));
}


// What ICU writes for a pattern in a locale and zone.
std::u16string ICUText(const char* locale, const VString& pattern, UDate date, const UChar* zone) {
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale, zone, -1, pattern.GetCPointer(),
                                    pattern.GetLength(), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    UChar buffer[256];
    int32_t length = udat_format(format, date, buffer, 256, nullptr, &status);
    udat_close(format);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return std::u16string(buffer, size_t(length));
}

struct Dialect {
    DialectCode code;
    const char* locale;
    const char16_t* shortDate;
    const char16_t* shortTime;
    const char16_t* january;
    const char16_t* januaryShort;
    const char16_t* tuesday;
    const char16_t* tuesdayShort;
};

const Dialect kDialects[] = {
    {1033, "en_US", u"3/4/20", u"5:06\u202FAM", u"January", u"Jan", u"Tuesday", u"Tue"},
    {1036, "fr_FR", u"04/03/2020", u"05:06", u"janvier", u"janv.", u"mardi", u"mar."},
    {1031, "de_DE", u"04.03.20", u"05:06", u"Januar", u"Jan.", u"Dienstag", u"Di."},
};

}  // namespace

TEST(VIntlMgrFormats, DatesAndTimesFollowTheLocaleStyles) {
    VTime t = test::MakeUTC(2020, 3, 4, 5, 6, 7);
    UDate date = UDate(int64_t(VTime::ComputeJulianDay(2020, 3, 4) - 2440587) * 86400000 + (5 * 3600 + 6 * 60 + 7) * 1000);
    for (const Dialect& d : kDialects) {
        VRefPtr<VIntlMgr> manager = Manager(d.code);
        ASSERT_NE(manager.Get(), nullptr);
        VString text;
        manager->FormatDate(t, text, eOS_SHORT_FORMAT, true);
        EXPECT_EQ(Units(text), d.shortDate) << d.locale;
        manager->FormatTime(t, text, eOS_SHORT_FORMAT, true);
        EXPECT_EQ(Units(text), d.shortTime) << d.locale;

        // Each style is the locale's own pattern (full for the long date).
        struct Style { EOSFormats format; int32_t datePattern; int32_t timePattern; };
        static const Style kStyles[] = {{eOS_SHORT_FORMAT, 0, 0}, {eOS_MEDIUM_FORMAT, 1, 1}, {eOS_LONG_FORMAT, 3, 2}};
        for (const Style& s : kStyles) {
            manager->FormatDate(t, text, s.format, true);
            EXPECT_EQ(Units(text), ICUText(d.locale, manager->GetDatePattern(s.datePattern), date, u"GMT")) << d.locale;
            manager->FormatTime(t, text, s.format, true);
            EXPECT_EQ(Units(text), ICUText(d.locale, manager->GetTimePattern(s.timePattern), date, u"GMT")) << d.locale;
        }

        // Outside the three formats a date is left alone and a time is empty.
        text.FromUniString(u"keep", 4);
        manager->FormatDate(t, text, EOSFormats(3), true);
        EXPECT_EQ(Units(text), u"keep");
        manager->FormatTime(t, text, EOSFormats(3), true);
        EXPECT_TRUE(text.IsEmpty());
    }
}

TEST(VIntlMgrFormats, LocalStylesUseTheProcessZone) {
    test::StTimeZone zone("Europe/Berlin");
    VRefPtr<VIntlMgr> manager = Manager(1031);
    VString text;
    manager->FormatTime(test::MakeUTC(2020, 7, 4, 22, 30), text, eOS_SHORT_FORMAT, false);
    EXPECT_EQ(Units(text), u"00:30");
    manager->FormatDate(test::MakeUTC(2020, 7, 4, 22, 30), text, eOS_SHORT_FORMAT, false);
    EXPECT_EQ(Units(text), u"05.07.20");
    // The manager keeps its formatters, but not past a change of the zone.
    test::StTimeZone::Pin("America/New_York");
    manager->FormatTime(test::MakeUTC(2020, 7, 4, 22, 30), text, eOS_SHORT_FORMAT, false);
    EXPECT_EQ(Units(text), u"18:30");
    manager->FormatTime(test::MakeUTC(2020, 7, 4, 22, 30), text, eOS_SHORT_FORMAT, true);
    EXPECT_EQ(Units(text), u"22:30");
}

TEST(VIntlMgrFormats, TemplatesGiveTheLocalesBestPattern) {
    struct Case { DialectCode dialect; const char16_t* text; };
    static const Case kCases[] = {{1033, u"Mar 4, 2020"}, {1036, u"4 mars 2020"}, {1031, u"4. M\u00E4rz 2020"}};
    for (const Case& c : kCases) {
        VString text;
        Manager(c.dialect)->GetPlatformPart().FormatVTimeWithTemplate(test::MakeUTC(2020, 3, 4, 5), text,
                                                                      VString(u"yMMMd"), true);
        EXPECT_EQ(Units(text), std::u16string(c.text)) << c.dialect;
    }
}

TEST(VIntlMgrFormats, DurationsShowAsATimeOfDay) {
    VRefPtr<VIntlMgr> german = Manager(1031);
    VString text;
    german->FormatDuration(VDuration(5400000 + 5000), text, eOS_MEDIUM_FORMAT);
    EXPECT_EQ(Units(text), u"01:30:05");
    VRefPtr<VIntlMgr> english = Manager(1033);
    english->FormatDuration(VDuration(13 * 3600000 + 60000), text, eOS_SHORT_FORMAT);
    EXPECT_EQ(Units(text), u"1:01\u202FPM");
}

TEST(VIntlMgrFormats, CalendarNames) {
    for (const Dialect& d : kDialects) {
        VRefPtr<VIntlMgr> manager = Manager(d.code);
        VString name;
        manager->GetMonthName(1, false, name);
        EXPECT_EQ(Units(name), d.january) << d.locale;
        manager->GetMonthName(1, true, name);
        EXPECT_EQ(Units(name), d.januaryShort) << d.locale;
        manager->GetWeekDayName(2, false, name);
        EXPECT_EQ(Units(name), d.tuesday) << d.locale;
        manager->GetWeekDayName(2, true, name);
        EXPECT_EQ(Units(name), d.tuesdayShort) << d.locale;
        manager->GetMonthName(13, false, name);
        EXPECT_TRUE(name.IsEmpty());
        name.FromUniString(u"x", 1);
        manager->GetWeekDayName(7, false, name);
        EXPECT_TRUE(name.IsEmpty());
    }
    // A clone (each task has one) loads its own names.
    VRefPtr<VIntlMgr> french = Manager(1036);
    VRefPtr<VIntlMgr> clone = VRefPtr<VIntlMgr>::Adopt(french->Clone());
    VString name;
    clone->GetMonthName(12, false, name);
    EXPECT_EQ(Units(name), u"d\u00E9cembre");
}

TEST(VIntlMgrFormats, PatternsFollowTheLibrarysRules) {
    VRefPtr<VIntlMgr> english = Manager(1033);
    VTime tuesday = test::MakeUTC(2024, 3, 5, 0, 30, 9);  // a Tuesday, day 65 of a leap year
    VTime morning = test::MakeUTC(2024, 3, 5, 9, 0, 0);
    VTime evening = test::MakeUTC(2024, 3, 5, 21, 7, 0);
    struct Case { const VTime* time; const char16_t* pattern; const char16_t* text; };
    const Case kCases[] = {
        {&tuesday, u"dd/MM/yyyy", u"05/03/2024"},
        {&tuesday, u"d MMM y", u"5 Mar 2024"},
        {&tuesday, u"yy", u"2024"},
        {&tuesday, u"yyyyy", u"02024"},
        {&tuesday, u"MMMM MMMMM", u"March M"},
        {&tuesday, u"EEEE EEEEE EEEEEE EEE", u"Tuesday T Tu Tue"},
        {&tuesday, u"GGGG G GGGGG", u"Anno Domini AD A"},
        {&tuesday, u"hh:mm a", u"12:30 AM"},
        {&tuesday, u"kk KK HH", u"24 00 00"},
        {&tuesday, u"D DDD", u"65 065"},
        {&tuesday, u"ddd", u"055"},
        {&tuesday, u"g", u"2460374"},
        {&tuesday, u"m:ss", u"30:09"},
        {&morning, u"'at' HH", u"'AMt' 09"},
        {&evening, u"h:mm a", u"9:07 PM"},
        {&evening, u"QqZzVvWwFASceu[x]", u"[x]"},
        {&evening, u"B\u00E9 T", u"B\u00E9 T"},
    };
    for (const Case& c : kCases) {
        VString text;
        english->FormatDateTimeWithPattern(*c.time, VString(c.pattern), true, nullptr, text);
        EXPECT_EQ(Units(text), c.text) << "case " << (&c - kCases);
    }
    VString mars(u"Mars"), text;
    english->FormatDateTimeWithPattern(tuesday, VString(u"d MMMM"), true, &mars, text);
    EXPECT_EQ(Units(text), u"5 Mars");
    VRefPtr<VIntlMgr> french = Manager(1036);
    french->FormatDateTimeWithPattern(tuesday, VString(u"EEEE d MMMM"), true, nullptr, text);
    EXPECT_EQ(Units(text), u"mardi 5 mars");
}

TEST(VIntlMgrFormats, PatternsInLocalTime) {
    test::StTimeZone zone("Asia/Tokyo");
    VRefPtr<VIntlMgr> english = Manager(1033);
    VString text;
    english->FormatDateTimeWithPattern(test::MakeUTC(2024, 3, 5, 20), VString(u"yyyy-MM-dd HH"), false, nullptr, text);
    EXPECT_EQ(Units(text), u"2024-03-06 05");
}
