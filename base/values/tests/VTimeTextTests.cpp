// Texts of time stamps: RFC 3339 written and read (exact offsets, whatever today's offset is), the
// "!" form, JSON, RFC 822 (numeric zones applied), the local debugging text and the build date.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DialectTestSupport.h"
#include "TimeTestSupport.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VTime.h"

using namespace nuxo;
using nuxo::test::StTimeZone;
using Fields = nuxo::test::TimeFields;
using nuxo::test::LocalFields;
using nuxo::test::UTCFields;

namespace {

std::string Text(const VString& s) {
    std::string out;
    for (int32_t i = 1; i <= s.GetLength(); ++i) {
        UniChar c = s.GetUniChar(i);
        if (c < 0x80) {
            out += char(c);
        } else {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(c));
            out += buffer;
        }
    }
    return out;
}

std::string Rfc3339(const VTime& t, uint32_t options) {
    VString text;
    t.GetRfc3339String(text, options);
    return Text(text);
}

}  // namespace

TEST(VTimeText, WritesRfc3339InUTC) {
    VTime t = test::MakeUTC(2000, 1, 2, 3, 4, 5, 6);
    struct Case { uint32_t options; const char* text; };
    static const Case kCases[] = {
        {0x01, "2000-01-02T03:04:05.006Z"}, {0x21, "2000-01-02T03:04:05Z"}, {0x09, "2000-01-02"},
        {0x05, "03:04:05Z"},                {0x0D, "03:04:05Z"},            {0x11, "0000-00-00T03:04:05.006Z"},
        {0x03, "2000-01-02T03:04:05.006Z"},
    };
    for (const Case& c : kCases) EXPECT_EQ(Rfc3339(t, c.options), c.text) << c.options;
    VTime null = t;
    null.SetNull(true);
    EXPECT_EQ(Rfc3339(null, 0x01), "0000-00-00T00:00:00Z");
    EXPECT_EQ(Rfc3339(null, 0x06), "0000-00-00T00:00:00Z");
}

TEST(VTimeText, WritesLocalTimeWithTheOffsetOfThatMoment) {
    {
        StTimeZone zone("Etc/GMT-1");  // one hour east of Greenwich, no summer time
        VTime t = test::MakeUTC(2000, 1, 2, 3, 4, 5, 6);
        EXPECT_EQ(Rfc3339(t, 0), "2000-01-02T04:04:05+01:00");
        EXPECT_EQ(Rfc3339(t, 0x02), "2000-01-02T04:04:05.006");
        EXPECT_EQ(Rfc3339(t, 0x22), "2000-01-02T04:04:05");
        EXPECT_EQ(Rfc3339(t, 0x06), "04:04:05");
        EXPECT_EQ(Rfc3339(t, 0x04), "04:04:05+01:00");
        EXPECT_EQ(Rfc3339(t, 0x08), "2000-01-02+01:00");
        EXPECT_EQ(Rfc3339(t, 0x10), "0000-00-00T04:04:05+01:00");
        VString text;
        t.GetStringLocalTime(text);
        EXPECT_EQ(Text(text), "2000-01-02 04:04:05:006");
    }
    {
        // Summer and winter dates carry their own offsets, whatever the season today.
        StTimeZone zone("Europe/Paris");
        EXPECT_EQ(Rfc3339(test::MakeUTC(2000, 7, 1, 12), 0), "2000-07-01T14:00:00+02:00");
        EXPECT_EQ(Rfc3339(test::MakeUTC(2000, 1, 1, 12), 0), "2000-01-01T13:00:00+01:00");
    }
    {
        StTimeZone zone("America/St_Johns");
        EXPECT_EQ(Rfc3339(test::MakeUTC(2000, 1, 1, 12), 0), "2000-01-01T08:30:00-03:30");
    }
}

TEST(VTimeText, ReadsRfc3339) {
    StTimeZone zone("Etc/GMT-1");
    struct Case { const char* text; bool result; bool null; Fields utc; };
    static const Case kCases[] = {
        {"2000-01-02T03:04:05.5Z", true, false, {2000, 1, 2, 3, 4, 5, 500}},
        {"2000-01-02T03:04:05.006Z", true, false, {2000, 1, 2, 3, 4, 5, 6}},
        {"2000-01-02T03:04:05Z", true, false, {2000, 1, 2, 3, 4, 5, 0}},
        {"2000-01-02T03:04Z", false, true, {}},
        {"0000-00-00T00:00:00Z", true, true, {}},
        {"2000-02-30T10:00:00Z", true, true, {}},
        {"2000-01-02T24:00:00Z", true, true, {}},
        {"2000-02-30", true, false, {0, 0, 0, 0, 0, 0, 0}},
        {"12:30:45.250", true, false, {0, 0, 0, 12, 30, 45, 250}},
        {"3725", true, false, {0, 0, 0, 1, 2, 0, 0}},
        {"2000-01-02", true, false, {2000, 1, 2, 0, 0, 0, 0}},
        {"2000-01-02T03:04:05+02:00", true, false, {2000, 1, 2, 1, 4, 5, 0}},
        {"2000-01-02T03:04:05.250-05:30", true, false, {2000, 1, 2, 8, 34, 5, 250}},
        {"2000-07-01T14:00:00+02:00", true, false, {2000, 7, 1, 12, 0, 0, 0}},
        {"2000-01-02+02:00", false, true, {}},
        {"2000-01-02T03:04:05+02", false, true, {}},
        // Neither "Z" nor an offset: local time (here one hour east of UTC).
        {"2000-01-02T03:04:05.5", true, false, {2000, 1, 2, 2, 4, 5, 500}},
        {"", false, true, {}},
        {"junk", false, true, {}},
    };
    for (const Case& c : kCases) {
        VTime t = test::MakeUTC(2010, 10, 10);
        EXPECT_EQ(t.FromRfc3339String(VString(c.text)), c.result) << c.text;
        EXPECT_EQ(t.IsNull(), c.null) << c.text;
        if (!c.null) {
            EXPECT_EQ(UTCFields(t), c.utc) << c.text;
        }
    }
    // What is written is read back.
    for (uint32_t options : {0x01u, 0x00u, 0x02u, 0x21u}) {
        VTime t = test::MakeUTC(2021, 6, 30, 23, 59, 58, options == 0 ? 0 : 123);
        if (options & 0x20) t.FromUTCTime(2021, 6, 30, 23, 59, 58, 0);
        VString text;
        t.GetRfc3339String(text, options);
        VTime back;
        EXPECT_TRUE(back.FromRfc3339String(text)) << Text(text);
        EXPECT_EQ(back, t) << Text(text);
    }
}

TEST(VTimeText, ReadsXMLAndPlainTexts) {
    StTimeZone zone("UTC");
    struct Case { const char* text; bool null; Fields utc; };
    static const Case kXML[] = {
        {"!!2000-01-02T00:00:00Z!!", false, {2000, 1, 2, 0, 0, 0, 0}},
        {"!!2000-01-02!!", false, {2000, 1, 2, 0, 0, 0, 0}},
        {"2!1!2000", false, {2000, 1, 2, 0, 0, 0, 0}},
        {"2000-01-02T03:04:05Z", false, {2000, 1, 2, 3, 4, 5, 0}},
    };
    for (const Case& c : kXML) {
        VTime t;
        EXPECT_TRUE(t.FromXMLString(VString(c.text))) << c.text;
        EXPECT_EQ(t.IsNull(), c.null) << c.text;
        EXPECT_EQ(UTCFields(t), c.utc) << c.text;
    }
    static const Case kPlain[] = {
        {"2000-01-02 03:04:05", false, {2000, 1, 2, 3, 4, 5, 0}},
        {"2000/01/02 03:04:05:678", false, {2000, 1, 2, 3, 4, 5, 678}},
        {"2000/13/01", true, {}},
        {"5!3!2020", false, {2020, 3, 5, 0, 0, 0, 0}},
        {"!5!3!2020", false, {2020, 3, 5, 0, 0, 0, 0}},
        {"0!0!0", false, {0, 0, 0, 0, 0, 0, 0}},
        {"31!2!2000", true, {}},
        // A "!" after the first number stops the reading and drops the digits being read.
        {"2000-01-02!5", true, {}},
        {"2000-01-02 !5", false, {2000, 1, 2, 0, 0, 0, 0}},
        {"99999-01-02", true, {}},
    };
    for (const Case& c : kPlain) {
        VTime t = test::MakeUTC(2010, 10, 10);
        t.FromString(VString(c.text));
        EXPECT_EQ(t.IsNull(), c.null) << c.text;
        EXPECT_EQ(UTCFields(t), c.utc) << c.text;
    }

    VString text;
    test::MakeUTC(2020, 3, 5).toSimpleDateString(text);
    EXPECT_EQ(Text(text), "5!3!2020");
    VTime null;
    null.SetNull(true);
    null.toSimpleDateString(text);
    EXPECT_TRUE(text.IsNull());
}

TEST(VTimeText, JSON) {
    VTime midnight = test::MakeUTC(2000, 1, 2);
    struct Case { uint32_t options; const char* text; };
    static const Case kCases[] = {
        {0x201, "\"2000-01-02\""},
        {0x200, "2000-01-02"},
        {0x1000, "!!2000-01-02T00:00:00.000Z!!"},
        {0x1001, "\"!!2000-01-02T00:00:00.000Z!!\""},
        {0x01, "\"2000-01-02T00:00:00.000Z\""},
    };
    for (const Case& c : kCases) {
        VString text;
        EXPECT_EQ(midnight.GetJSONString(text, c.options), VE_OK);
        EXPECT_EQ(Text(text), c.text) << c.options;
    }
    VString text;
    test::MakeUTC(2000, 1, 2, 0, 0, 0, 1).GetJSONString(text, 0x200);
    EXPECT_EQ(Text(text), "2000-01-02T00:00:00.001Z");
    VTime null;
    null.SetNull(true);
    null.GetJSONString(text, 0x1001);
    EXPECT_EQ(Text(text), "\"!!0000-00-00T00:00:00Z!!\"");

    VJSONValue json;
    test::MakeUTC(2000, 1, 2, 3).GetJSONValue(json, kTimeJSONAsDate);
    EXPECT_TRUE(json.IsDate());
    EXPECT_EQ(json.GetDateWord(), 2000 * 65536 + 1 * 256 + 2);
    test::MakeUTC(2000, 1, 2, 3).GetJSONValue(json, 0);
    json.GetString(text);
    EXPECT_EQ(Text(text), "2000-01-02T03:00:00.000Z");
    null.GetJSONValue(json, kTimeJSONAsDate);
    EXPECT_TRUE(json.IsNull());

    VTime t;
    t.FromJSONValue(json);
    EXPECT_TRUE(t.IsNull());
    VJSONValue date;
    date.SetDate(2000, 1, 2);
    t.FromJSONValue(date);
    EXPECT_EQ(UTCFields(t), (Fields{2000, 1, 2, 0, 0, 0, 0}));
    t.FromJSONValue(VJSONValue(VString("2000-01-02T03:04:05.5Z")));
    EXPECT_EQ(UTCFields(t), (Fields{2000, 1, 2, 3, 4, 5, 500}));
    EXPECT_EQ(t.FromJSONString(VString("!!2001-02-03!!")), VE_OK);
    EXPECT_EQ(UTCFields(t), (Fields{2001, 2, 3, 0, 0, 0, 0}));

    // The JSON value's own conversions go through the time stamp.
    json.SetTime(test::MakeUTC(1999, 12, 31, 23));
    EXPECT_EQ(json.GetDateWord(), 1999 * 65536 + 12 * 256 + 31);
    json.GetTime(t);
    EXPECT_EQ(UTCFields(t), (Fields{1999, 12, 31, 0, 0, 0, 0}));
    VJSONValue(3.0).GetTime(t);
    EXPECT_TRUE(t.IsNull());
}

TEST(VTimeText, Rfc822) {
    VString text;
    test::MakeUTC(2000, 1, 1).GetRfc822String(text);
    EXPECT_EQ(Text(text), "Sat, 01 Jan 2000 00:00:00 GMT");
    test::MakeUTC(2021, 12, 31, 23, 59, 58).GetRfc822String(text);
    EXPECT_EQ(Text(text), "Fri, 31 Dec 2021 23:59:58 GMT");
    VTime null;
    null.SetNull(true);
    null.GetRfc822String(text);
    EXPECT_EQ(Text(text), ", 00  0000 00:00:00 GMT");

    struct Case { const char* text; bool null; Fields utc; };
    static const Case kCases[] = {
        {"Sat, 01 Jan 2000 10:20:30 GMT", false, {2000, 1, 1, 10, 20, 30, 0}},
        {"Sat, 01 Jan 2000 10:20:30 +0200", false, {2000, 1, 1, 8, 20, 30, 0}},
        {"Tue, 15 Nov 1994 08:12:31 -0500", false, {1994, 11, 15, 13, 12, 31, 0}},
        {"Sat, 01 Jan 2000 00:20:30 +0100", false, {1999, 12, 31, 23, 20, 30, 0}},
        {"1 jan 2000", false, {2000, 1, 1, 0, 0, 0, 0}},
        {"Sunday, 06-Nov-1994 08:49:37 GMT", false, {1994, 11, 6, 8, 49, 37, 0}},
        {"01 January 2000", true, {}},
        {"no digits at all", false, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        VTime t = test::MakeUTC(2010, 10, 10);
        t.FromRfc822String(VString(c.text));
        EXPECT_EQ(t.IsNull(), c.null) << c.text;
        EXPECT_EQ(UTCFields(t), c.utc) << c.text;
    }
}

TEST(VTimeText, CompilerDateIsLocalTime) {
    StTimeZone zone("Etc/GMT-1");
    VTime t;
    t.FromCompilerDateTime("Feb 12 2020", "10:20:30");
    EXPECT_EQ(UTCFields(t), (Fields{2020, 2, 12, 9, 20, 30, 0}));
    t.FromCompilerDateTime("dec  2 1999", "00:00:01");
    EXPECT_EQ(UTCFields(t), (Fields{1999, 12, 1, 23, 0, 1, 0}));
    t.FromCompilerDateTime("Foo 12 2020", "10:20:30");
    EXPECT_TRUE(t.IsNull());
}

TEST(VTimeText, DisplayTextFollowsTheDialect) {
    test::StCurrentDialect dialect(1036);  // French (France)
    VString text, date, time;
    test::MakeUTC(2020, 3, 4, 5, 6, 7).GetString(text);
    EXPECT_EQ(Text(text), "04/03/2020 05:06");
    test::MakeUTC(2020, 3, 4, 5, 6, 7).FormatByOS(date, time, true);
    EXPECT_EQ(Text(date), "04/03/2020");
    EXPECT_EQ(Text(time), "05:06");
    VTime null;
    null.SetNull(true);
    null.GetString(text);
    EXPECT_TRUE(text.IsEmpty());

    // Strings take the display text, and give their text to the time stamp's reader.
    std::unique_ptr<VValue> converted(test::MakeUTC(2020, 3, 4, 5, 6, 7).ConvertTo(VK_STRING));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(Text(*static_cast<VString*>(converted.get())), "04/03/2020 05:06");
    VTime fromText;
    VString("2000-01-02 03:04:05").GetValue(fromText);
    EXPECT_EQ(UTCFields(fromText), (Fields{2000, 1, 2, 3, 4, 5, 0}));
    VDuration duration;
    VString("90").GetValue(duration);
    EXPECT_EQ(duration.ConvertToMilliseconds(), 90000);
    text.FromDuration(duration);
    EXPECT_EQ(Text(text), "90000");
}
