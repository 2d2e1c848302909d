// JSON values: conversions, stamps, order and equality.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VValue.h"

using namespace nuxo;

namespace {

std::string Text(const VJSONValue& v) {
    VString s;
    v.GetString(s);
    std::string out;
    for (int32_t i = 1; i <= s.GetLength(); ++i) out += char(s.GetUniChar(i));
    return out;
}

VJSONValue Date(int16_t y, int16_t m, int16_t d) {
    VJSONValue v;
    v.SetDate(y, m, d);
    return v;
}

}  // namespace

TEST(VJSONValue, NullSourcesMakeNullValues) {
    EXPECT_TRUE(VJSONValue(VString(true)).IsNull());
    EXPECT_TRUE(VJSONValue(static_cast<VJSONObject*>(nullptr)).IsNull());
    EXPECT_TRUE(VJSONValue(static_cast<VJSONArray*>(nullptr)).IsNull());
    EXPECT_TRUE(VJSONValue(VString("")).IsString());  // empty is not null
}

TEST(VJSONValue, TruthNumberAndText) {
    struct Case {
        VJSONValue value;
        bool truth;
        double number;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Case cases[] = {
        {VJSONValue::sNull, false, 0, ""},
        {VJSONValue::sUndefined, false, 0, ""},
        {VJSONValue::sTrue, true, 1, "true"},
        {VJSONValue::sFalse, false, 0, "false"},
        {VJSONValue(VString("")), false, 0, ""},
        {VJSONValue(VString("0")), true, 0, "0"},
        {VJSONValue(VString("false")), true, 0, "false"},
        {VJSONValue(VString("0x1F")), true, 31, "0x1F"},
        {VJSONValue(VString("0X1f")), true, 31, "0X1f"},
        {VJSONValue(VString("0x")), true, 0, "0x"},
        {VJSONValue(0.0), false, 0, "0"},
        {VJSONValue(0.1), true, 0.1, "0.1"},
        {VJSONValue(1e20), true, 1e20, "1E+20"},
        {VJSONValue(std::numeric_limits<double>::infinity()), true, std::numeric_limits<double>::infinity(), "null"},
        {Date(2024, 2, 29), true, 0, "2024-02-29"},
        {VJSONValue(kJSONObject), true, 0, "[object Object]"},
        {VJSONValue(kJSONArray), true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value.GetBool(), c.truth);
        EXPECT_EQ(c.value.GetNumber(), c.number);
        EXPECT_EQ(Text(c.value), c.text);
    }
    // Texts that are not hexadecimal read as real numbers.
    if (VString("1.5").GetReal() == 1.5) {
        EXPECT_EQ(VJSONValue(VString("x1")).GetNumber(), 0);
        EXPECT_EQ(VJSONValue(VString(" 12.5")).GetNumber(), 12.5);
    }
    VJSONValue n(nan);
    EXPECT_TRUE(n.GetBool());  // a NaN is not 0
    EXPECT_EQ(Text(n), "null");
}

TEST(VJSONValue, DatesAndClear) {
    VJSONValue d = Date(2024, 2, 29);
    int16_t y, m, day;
    EXPECT_TRUE(d.GetDate(&y, &m, &day));
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(day, 29);
    d.Clear();
    EXPECT_TRUE(d.IsDate());
    EXPECT_TRUE(d.GetDate(&y, &m, &day));
    EXPECT_EQ(y + m + day, 0);
    EXPECT_FALSE(d.GetBool());
    EXPECT_FALSE(VJSONValue(1.0).GetDate(&y, &m, &day));

    VJSONValue o(kJSONObject);
    o.Clear();
    EXPECT_TRUE(o.IsNull());
    VJSONValue t = VJSONValue::sTrue;
    t.Clear();
    EXPECT_EQ(t.GetType(), kJSONFalse);
    VJSONValue s(VString("abc"));
    s.Clear();
    EXPECT_TRUE(s.IsString());
    EXPECT_EQ(s.GetStringLength(), 0);
}

TEST(VJSONValue, StampsFollowCopiesNotMoves) {
    VJSONValue a(1.0);
    VJSONValue b(2.0);
    int32_t stampA = a.GetStamp();
    b = a;
    EXPECT_NE(b.GetStamp(), stampA);  // a copy takes a fresh stamp
    VJSONValue c(3.0);
    c = std::move(a);
    EXPECT_EQ(c.GetStamp(), stampA);  // a move keeps it
    int32_t stampC = c.GetStamp();
    c.SetNumber(5);
    EXPECT_EQ(c.GetStamp(), stampC);  // setters leave it
}

TEST(VJSONValue, StringsShareTheirBuffer) {
    VString text("a text long enough to live in a heap buffer");
    VJSONValue v(text);
    EXPECT_EQ(v.GetStringUnits(), text.GetCPointer());
    VString back;
    v.GetString(back);
    EXPECT_TRUE(back.EqualToStringRaw(text));
    VJSONValue copy(v);
    EXPECT_EQ(copy.GetStringUnits(), text.GetCPointer());
}

TEST(VJSONValue, OrderAndEquality) {
    VCompareOptions options;
    VJSONValue o1(kJSONObject), o2(kJSONObject);
    EXPECT_EQ(VJSONValue::sNull.CompareTo(VJSONValue::sUndefined, options), CR_EQUAL);
    EXPECT_FALSE(VJSONValue::sNull.DeepEqualTo(VJSONValue::sUndefined, options));
    EXPECT_EQ(VJSONValue(1e9).CompareTo(VJSONValue(VString("zzz")), options), CR_BIGGER);
    EXPECT_EQ(VJSONValue(1e9).CompareTo(o1, options), CR_SMALLER);
    EXPECT_NE(o1.CompareTo(o2, options), CR_EQUAL);
    EXPECT_TRUE(o1.DeepEqualTo(o2, options));
    EXPECT_EQ(VJSONValue(1.0).CompareTo(VJSONValue(1.0 + 1e-9), options), CR_EQUAL);  // tolerance
    options.SetDiacritical(true);
    EXPECT_EQ(VJSONValue(1.0).CompareTo(VJSONValue(1.0 + 1e-9), options), CR_SMALLER);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(VJSONValue(nan).CompareTo(VJSONValue(nan), options), CR_EQUAL);
    EXPECT_EQ(VJSONValue(nan).CompareTo(VJSONValue(-1e300), options), CR_SMALLER);
    EXPECT_EQ(Date(2020, 1, 2).CompareTo(Date(2020, 1, 3), options), CR_SMALLER);
}

TEST(VJSONValue, ArrayTextIsFlattenedAndSafeOnCycles) {
    VJSONArray* inner = new VJSONArray();
    inner->Push(VJSONValue(2.0));
    inner->Push(VJSONValue(3.0));
    VJSONArray* outer = new VJSONArray();
    outer->Push(VJSONValue(1.0));
    outer->Push(VJSONValue(inner));
    outer->Push(VJSONValue::sNull);
    outer->Push(VJSONValue(kJSONObject));
    EXPECT_EQ(Text(VJSONValue(outer)), "1,2,3,,[object Object]");

    VJSONArray* self = new VJSONArray();
    self->Push(VJSONValue(1.0));
    self->Push(VJSONValue(self));
    VString s;
    EXPECT_EQ(self->GetString(s), VE_OK);  // the inner occurrence gives up with 900
    EXPECT_EQ(Text(VJSONValue(self)), "1,");
    self->Clear();
    self->Release();
    inner->Release();
    outer->Release();
}
