// Durations: parts of negative lengths, arithmetic, seconds against other kinds, the colon, ISO 8601
// and JSON texts, copies of null durations and stored forms.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DialectTestSupport.h"
#include "nuxo/VDuration.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VString.h"

using namespace nuxo;

namespace {

std::string Text(const VString& s) {
    std::string out;
    for (int32_t i = 1; i <= s.GetLength(); ++i) out += char(s.GetUniChar(i));
    return out;
}

VDuration NullDuration(int64_t ms) {
    VDuration d(ms);
    d.SetNull(true);
    return d;
}

}  // namespace

TEST(VDuration, PartsTruncateTowardZero) {
    struct Case { int64_t ms; int32_t days, hours, minutes, seconds, milliseconds; const char* formatted; };
    static const Case kCases[] = {
        {90061001, 1, 1, 1, 1, 1, "1:1:1:1:1"},
        {-5400000, 0, -1, -30, 0, 0, "0:-1:-30:0:0"},
        {-90061001, -1, -1, -1, -1, -1, "-1:-1:-1:-1:-1"},
        {999, 0, 0, 0, 0, 999, "0:0:0:0:999"},
    };
    for (const Case& c : kCases) {
        VDuration d(c.ms);
        int32_t days, hours, minutes, seconds, milliseconds;
        d.GetDuration(days, hours, minutes, seconds, milliseconds);
        EXPECT_EQ(days, c.days) << c.ms;
        EXPECT_EQ(hours, c.hours) << c.ms;
        EXPECT_EQ(minutes, c.minutes) << c.ms;
        EXPECT_EQ(seconds, c.seconds) << c.ms;
        EXPECT_EQ(milliseconds, c.milliseconds) << c.ms;
        VString text("<");
        d.GetFormattedString(text);
        EXPECT_EQ(Text(text), std::string("<") + c.formatted);
    }
    VDuration null = NullDuration(5);
    int32_t days, hours, minutes, seconds, milliseconds;
    null.GetDuration(days, hours, minutes, seconds, milliseconds);
    EXPECT_EQ(days + hours + minutes + seconds + milliseconds, -5);
    VString text;
    null.GetFormattedString(text);
    EXPECT_EQ(Text(text), "-1:-1:-1:-1:-1");
}

TEST(VDuration, Arithmetic) {
    VDuration d;
    d.AddDays(30);
    EXPECT_EQ(d.ConvertToMilliseconds(), 2592000000LL);
    d.FromNbHours(2);
    d.AddDuration(1, 1, 1, 1, 1);
    EXPECT_EQ(d.ConvertToMilliseconds(), 86400000 + 3 * 3600000 + 60000 + 1000 + 1);
    d.FromNbMinutes(90);
    EXPECT_DOUBLE_EQ(d.GetDecimalHour(), 1.5);
    d.FromDecimalHour(-0.5);
    EXPECT_EQ(d.ConvertToMinutes(), -30);
    d.Multiply(2.5);
    EXPECT_EQ(d.ConvertToMilliseconds(), -4500000);
    d.Divide(1e-300);  // beyond 64 bits
    EXPECT_EQ(d.ConvertToMilliseconds(), std::numeric_limits<int64_t>::min());

    VDuration a(7500), b(2000);
    EXPECT_DOUBLE_EQ(a.Divide(b), 3.75);
    a.Remainder(b);
    EXPECT_EQ(a.ConvertToMilliseconds(), 1500);
    VDuration negative(-7500);
    negative.Remainder(b);
    EXPECT_EQ(negative.ConvertToMilliseconds(), -1500);
    negative.Remainder(VDuration(0));  // refused: nothing changes
    EXPECT_EQ(negative.ConvertToMilliseconds(), -1500);

    // Add and Substract leave the flags; the Add... family makes the duration not null.
    VDuration n = NullDuration(1000);
    n.Add(VDuration(500));
    EXPECT_TRUE(n.IsNull());
    EXPECT_EQ(n.ConvertToMilliseconds(), 1500);
    n.AddSeconds(1);
    EXPECT_FALSE(n.IsNull());

    VDuration adjusted;
    adjusted.SetDuration(2, 3, 4, 5, 6);
    adjusted.AdjustHour(10);
    adjusted.AdjustMinute(0);
    adjusted.AdjustMillisecond(999);
    adjusted.AdjustDay(0);
    EXPECT_EQ(adjusted.ConvertToMilliseconds(), 10 * 3600000 + 5000 + 999);
}

TEST(VDuration, CopiesOfANullDurationStayNull) {
    VDuration null = NullDuration(42);
    VDuration copy(null);
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(copy.ConvertToMilliseconds(), 42);
    VDuration assigned(1);
    assigned.SetDirty(false);
    assigned = null;
    EXPECT_TRUE(assigned.IsNull());
    EXPECT_TRUE(assigned.IsDirty());
    std::unique_ptr<VValue> clone(null.Clone());
    EXPECT_TRUE(clone->IsNull());
    EXPECT_TRUE(clone->IsDirty());
    // FromDuration takes only the number.
    VDuration taken;
    taken.FromDuration(null);
    EXPECT_FALSE(taken.IsNull());
    EXPECT_EQ(taken.ConvertToMilliseconds(), 42);
}

TEST(VDuration, CountsSecondsAgainstOtherKinds) {
    VDuration d(-1500);
    EXPECT_EQ(d.GetLong(), -1);
    EXPECT_EQ(d.GetLong8(), -1);
    EXPECT_EQ(d.GetReal(), -1.5);
    EXPECT_EQ(d.GetBoolean(), 1);
    EXPECT_EQ(d.GetLong8OrMilliSeconds(), -1500);
    d.FromReal(2.0009);
    EXPECT_EQ(d.ConvertToMilliseconds(), 2000);
    d.FromBoolean(7);
    EXPECT_EQ(d.ConvertToMilliseconds(), 1000);
    d.FromByte(-2);
    EXPECT_EQ(d.ConvertToMilliseconds(), -2000);

    // GetDuration writes only the number; FromValue takes the null flag too.
    VDuration target(5);
    target.SetNull(true);
    VDuration(300).GetDuration(target);
    EXPECT_EQ(target.ConvertToMilliseconds(), 300);
    EXPECT_TRUE(target.IsNull());
    VDuration from;
    from.FromValue(NullDuration(700));
    EXPECT_TRUE(from.IsNull());
    EXPECT_EQ(from.ConvertToMilliseconds(), 700);

    EXPECT_EQ(VDuration(1000).CompareTo(VDuration(999)), CR_BIGGER);
    EXPECT_TRUE(VDuration(1000) == NullDuration(1000));
    EXPECT_TRUE(VDuration(-1) < VDuration(0));
    int64_t raw = 1000;
    EXPECT_TRUE(VDuration(1000).EqualToSameKindPtr(&raw));
}

TEST(VDuration, Texts) {
    struct In { const char* text; int64_t ms; };
    static const In kFromString[] = {
        {"1:2:3:4", 3723004}, {"5:30", 330000}, {"90", 90000}, {"90000", 90000000}, {" 1 : 30 : 00 ", 5400000}, {"1::5", 3605000},
        {"1:2:3:4:5", 3723004},
    };
    for (const In& c : kFromString) {
        VDuration d;
        d.SetNull(true);
        d.FromString(VString(c.text));
        EXPECT_EQ(d.ConvertToMilliseconds(), c.ms) << c.text;
        EXPECT_FALSE(d.IsNull());
    }
    static const In kFromXML[] = {
        {"P1Y2M3DT4H5M6.5S", 36561906500LL}, {"01:30:00", 5400000}, {"90", 90000}, {"PT0H1M30S", 90000},
        {"P1DT1H1M1.00100004673004S", 90061001}, {"PT1.001S", 1001}, {"PT1S2H", 7201000}, {"PT-1H", -3600000}, {"PT-1.5S", -1500},
    };
    for (const In& c : kFromXML) {
        VDuration d;
        EXPECT_TRUE(d.FromXMLString(VString(c.text)));
        EXPECT_EQ(d.ConvertToMilliseconds(), c.ms) << c.text;
    }

    struct Out { int64_t ms; const char* iso; const char* seconds; };
    static const Out kOut[] = {
        {90000, "PT0H1M30S", "90"}, {1500, "PT0H0M1.50000000000000S", "1"},
        {90061001, "P1DT1H1M1.00100004673004S", "90061"}, {86400000, "P1DT0H0M0S", "86400"},
    };
    for (const Out& c : kOut) {
        VDuration d(c.ms);
        VString text;
        d.GetXMLString(text, kDurationXMLISO8601);
        EXPECT_EQ(Text(text), c.iso);
        d.GetXMLString(text);
        EXPECT_EQ(Text(text), c.seconds);
    }
    VString text;
    NullDuration(5).GetXMLString(text, kDurationXMLISO8601);
    EXPECT_EQ(Text(text), "P-1DT-1H-1M-1.00100004673004S");

    // The plain text is milliseconds, read back as seconds.
    VDuration(90000).GetString(text);
    EXPECT_EQ(Text(text), "90000");
    NullDuration(90000).GetString(text);
    EXPECT_TRUE(text.IsEmpty());
    VDuration d;
    d.FromJSONString(VString("1234"));
    EXPECT_EQ(d.ConvertToMilliseconds(), 1234);
    d.GetJSONString(text);
    EXPECT_EQ(Text(text), "1234");
}

using VDurationCommaLocale = test::CommaNumericLocaleTest;

TEST_F(VDurationCommaLocale, ISOTextsKeepTheFullStop) {
    VDuration d(1500);
    VString text;
    d.GetXMLString(text, kDurationXMLISO8601);
    EXPECT_EQ(Text(text), "PT0H0M1.50000000000000S");
    d.FromXMLString(VString("PT2.25S"));
    EXPECT_EQ(d.ConvertToMilliseconds(), 2250);
}

TEST(VDuration, JSONValues) {
    VDuration d(5400000);
    VJSONValue json;
    d.GetJSONValue(json, kDurationJSONTimeText);
    VString text;
    json.GetString(text);
    EXPECT_EQ(Text(text), "1:30:00");
    VDuration(3 * 3600000 + 5 * 60000 + 12000).GetJSONValue(json, kDurationJSONTimeText);
    json.GetString(text);
    EXPECT_EQ(Text(text), "3:05:12");
    d.GetJSONValue(json, kDurationJSONMilliseconds);
    EXPECT_EQ(json.GetNumber(), 5400000);
    d.GetJSONValue(json);
    EXPECT_EQ(json.GetNumber(), 5400);
    NullDuration(1).GetJSONValue(json);
    EXPECT_TRUE(json.IsNull());

    d.FromJSONValue(VJSONValue(2.5));
    EXPECT_EQ(d.ConvertToMilliseconds(), 2500);
    d.FromJSONValue(VJSONValue::sNull);
    EXPECT_TRUE(d.IsNull());
    EXPECT_EQ(d.ConvertToMilliseconds(), 2500);
}

TEST(VDuration, StoredForms) {
    VDuration d(0x0102030405060708LL);
    VPtrStream stream;
    stream.OpenWriting();
    stream.SetBigEndian();
    EXPECT_EQ(d.WriteToStream(&stream), VE_OK);
    stream.CloseWriting();
    const auto* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + stream.GetDataSize()),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    VDuration read;
    read.SetNull(true);
    VConstPtrStream in(bytes, stream.GetDataSize());
    in.OpenReading();
    in.SetBigEndian();
    EXPECT_EQ(read.ReadFromStream(&in), VE_OK);
    EXPECT_EQ(read.ConvertToMilliseconds(), 0x0102030405060708LL);
    EXPECT_TRUE(read.IsNull());

    int64_t raw = 0;
    EXPECT_EQ(d.WriteToPtr(&raw), &raw + 1);
    std::unique_ptr<VValue> loaded(VValue::NewValueFromValueKind(VK_DURATION));
    ASSERT_NE(loaded, nullptr);
    loaded->LoadFromPtr(&raw);
    EXPECT_TRUE(static_cast<VDuration*>(loaded.get())->EqualToSameKind(&d));
    std::unique_ptr<VValue> viaInfo(d.GetValueInfo()->LoadFromPtr(&raw));
    EXPECT_EQ(static_cast<VDuration*>(viaInfo.get())->ConvertToMilliseconds(), raw);
}
