// Scalar values: conversions between widths (truncation, out-of-range reals), dispatch through other
// kinds, JSON and texts (C conventions), comparisons with and without tolerance, stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "DialectTestSupport.h"
#include "nuxo/VDuration.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"

using namespace nuxo;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();

std::string Text(const VString& s) {
    std::string out;
    for (int32_t i = 1; i <= s.GetLength(); ++i) out += char(s.GetUniChar(i));
    return out;
}

// The bytes a value writes to a stream in one byte order.
std::vector<uint8_t> StreamBytes(const VValue& value, bool swap) {
    VPtrStream stream;
    stream.OpenWriting();
    stream.SetNeedSwap(swap);
    EXPECT_EQ(value.WriteToStream(&stream), VE_OK);
    stream.CloseWriting();
    auto* p = static_cast<const uint8_t*>(stream.GetDataPtr());
    return std::vector<uint8_t>(p, p + stream.GetDataSize());
}

VError ReadBytes(VValue& value, const std::vector<uint8_t>& bytes, bool swap) {
    VConstPtrStream stream(bytes.data(), bytes.size());
    stream.OpenReading();
    stream.SetNeedSwap(swap);
    VError error = value.ReadFromStream(&stream);
    stream.CloseReading();
    return error;
}

}  // namespace

TEST(VScalars, SettersAndGettersTruncateToTheirWidth) {
    struct Case {
        const char* what;
        std::function<VValueSingle*()> make;
        int boolean, byte, word;
        int32_t longValue;
        int64_t long8;
        double real;
    };
    auto make = [](auto* value, auto set) {
        set(*value);
        return static_cast<VValueSingle*>(value);
    };
    const Case kCases[] = {
        {"byte from 300", [&] { return make(new VByte, [](VByte& v) { v.FromLong(300); }); }, 1, 44, 44, 44, 44, 44},
        {"byte from -2.9", [&] { return make(new VByte, [](VByte& v) { v.FromReal(-2.9); }); }, 1, -2, -2, -2, -2, -2},
        {"byte -1 widens", [&] { return make(new VByte, [](VByte& v) { v.FromByte(-1); }); }, 1, -1, -1, -1, -1, -1},
        {"byte from boolean 200", [&] { return make(new VByte, [](VByte& v) { v.FromBoolean(200); }); },
         1, -56, -56, -56, -56, -56},
        {"word from 70000", [&] { return make(new VWord, [](VWord& v) { v.FromLong(70000); }); },
         1, 0x70, 4464, 4464, 4464, 4464},
        {"word from boolean 200", [&] { return make(new VWord, [](VWord& v) { v.FromBoolean(200); }); },
         1, -56, 200, 200, 200, 200},
        {"long from 2^32 + 5", [&] { return make(new VLong, [](VLong& v) { v.FromLong8(0x100000005LL); }); },
         1, 5, 5, 5, 5, 5},
        {"long from 3e10", [&] { return make(new VLong, [](VLong& v) { v.FromReal(3e10); }); },
         1, 0, 0, kMin32, kMin32, double(kMin32)},
        {"long from NaN", [&] { return make(new VLong, [](VLong& v) { v.FromReal(kNaN); }); },
         1, 0, 0, kMin32, kMin32, double(kMin32)},
        {"long from 2^31", [&] { return make(new VLong, [](VLong& v) { v.FromReal(2147483648.0); }); },
         1, 0, 0, kMin32, kMin32, double(kMin32)},
        {"long8 from 1e19", [&] { return make(new VLong8, [](VLong8& v) { v.FromReal(1e19); }); },
         1, 0, 0, 0, kMin64, double(kMin64)},
        {"long8 from -2.5", [&] { return make(new VLong8, [](VLong8& v) { v.FromReal(-2.5); }); },
         1, -2, -2, -2, -2, -2},
        {"real -2.9", [&] { return make(new VReal, [](VReal& v) { v.FromReal(-2.9); }); }, 1, -2, -2, -2, -2, -2.9},
        {"real 4e9", [&] { return make(new VReal, [](VReal& v) { v.FromReal(4e9); }); },
         1, 0, 0, kMin32, 4000000000LL, 4e9},
        {"real 0.4", [&] { return make(new VReal, [](VReal& v) { v.FromReal(0.4); }); }, 1, 0, 0, 0, 0, 0.4},
        {"real from long8", [&] { return make(new VReal, [](VReal& v) { v.FromLong8((1LL << 53) + 1); }); },
         1, 0, 0, kMin32, 1LL << 53, double(1LL << 53)},
        {"boolean keeps byte 2", [&] { return make(new VBoolean, [](VBoolean& v) { v.FromByte(2); }); },
         2, 2, 2, 2, 2, 2},
        {"boolean keeps byte -1", [&] { return make(new VBoolean, [](VBoolean& v) { v.FromByte(-1); }); },
         255, -1, 255, 255, 255, 255},
        {"boolean from -5", [&] { return make(new VBoolean, [](VBoolean& v) { v.FromLong(-5); }); }, 1, 1, 1, 1, 1, 1},
        {"boolean from 0.0", [&] { return make(new VBoolean, [](VBoolean& v) { v.FromReal(0.0); }); }, 0, 0, 0, 0, 0, 0},
        {"boolean from NaN", [&] { return make(new VBoolean, [](VBoolean& v) { v.FromReal(kNaN); }); }, 1, 1, 1, 1, 1, 1},
    };
    for (const Case& c : kCases) {
        std::unique_ptr<VValueSingle> v(c.make());
        EXPECT_EQ(v->GetBoolean(), c.boolean) << c.what;
        EXPECT_EQ(v->GetByte(), char(c.byte)) << c.what;
        EXPECT_EQ(v->GetWord(), c.word) << c.what;
        EXPECT_EQ(v->GetLong(), c.longValue) << c.what;
        EXPECT_EQ(v->GetLong8(), c.long8) << c.what;
        EXPECT_EQ(v->GetReal(), c.real) << c.what;
        EXPECT_FALSE(v->IsNull()) << c.what;
        EXPECT_TRUE(v->IsDirty()) << c.what;
    }

    // A NaN real is true and gives the smallest integers.
    VReal nan;
    nan.FromReal(kNaN);
    EXPECT_EQ(nan.GetBoolean(), 1);
    EXPECT_EQ(nan.GetLong(), kMin32);
    EXPECT_EQ(nan.GetLong8(), kMin64);
    EXPECT_EQ(nan.GetWord(), 0);
}

TEST(VScalars, ConversionsGoThroughTheKindsOwnSetters) {
    // A long handed to a byte keeps the low 8 bits; a byte reaches others as a word.
    VLong big;
    big.FromLong(300);
    VByte byte;
    big.GetValue(byte);
    EXPECT_EQ(byte.GetLong(), 44);
    byte.FromByte(-3);
    VLong8 wide;
    byte.GetValue(wide);
    EXPECT_EQ(wide.GetLong8(), -3);

    // FromValue takes the source's null flag with its number.
    VReal source;
    source.FromReal(5.7);
    source.SetNull(true);
    VLong target;
    target.FromValue(source);
    EXPECT_EQ(target.GetLong(), 5);
    EXPECT_TRUE(target.IsNull());

    // A word reads a text as a 32-bit number, then keeps 16 bits.
    VWord word;
    word.FromString(VString("70000"));
    EXPECT_EQ(word.GetWord(), 4464);

    // Long8 and real keep their number when the text is null.
    VString nullText;
    nullText.SetNull(true);
    VLong8 long8;
    long8.FromLong8(77);
    long8.FromString(nullText);
    EXPECT_TRUE(long8.IsNull());
    EXPECT_EQ(long8.GetLong8(), 77);
    VReal real;
    real.FromReal(2.5);
    real.FromString(nullText);
    EXPECT_TRUE(real.IsNull());
    EXPECT_EQ(real.GetReal(), 2.5);

    // Durations count seconds.
    VDuration duration(1500);
    VLong seconds;
    seconds.FromDuration(duration);
    EXPECT_EQ(seconds.GetLong(), 1);
    seconds.FromLong(90);
    seconds.GetDuration(duration);
    EXPECT_EQ(duration.ConvertToMilliseconds(), 90000);

    // ConvertTo makes a value of the kind, null when the source is.
    VReal negative;
    negative.FromReal(-2.9);
    negative.SetNull(true);
    std::unique_ptr<VValue> converted(negative.ConvertTo(VK_BYTE));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->GetValueInfo()->GetKind(), VK_BYTE);
    EXPECT_EQ(static_cast<VByte*>(converted.get())->GetLong(), -2);
    EXPECT_TRUE(converted->IsNull());
}

TEST(VScalars, KindsAreRegisteredWithTheirSizes) {
    struct Case { ValueKind kind; VSize space, streamSpace; };
    static const Case kCases[] = {
        {VK_BOOLEAN, 1, 2}, {VK_BYTE, 1, 2}, {VK_WORD, 2, 2}, {VK_LONG, 4, 4}, {VK_LONG8, 8, 8}, {VK_REAL, 8, 8},
    };
    for (const Case& c : kCases) {
        std::unique_ptr<VValue> v(VValue::NewValueFromValueKind(c.kind));
        ASSERT_NE(v, nullptr) << c.kind;
        EXPECT_EQ(v->GetValueInfo()->GetKind(), c.kind);
        EXPECT_FALSE(v->IsNull());
        uint64_t scratch = 0;
        EXPECT_EQ(v->GetSpace(scratch), c.space) << c.kind;
        EXPECT_EQ(v->GetStreamSpace(), c.streamSpace) << c.kind;
        EXPECT_EQ(v->GetValueInfo()->GetAvgSpace(), c.space) << c.kind;
        std::unique_ptr<VValue> clone(v->Clone());
        EXPECT_EQ(clone->GetValueInfo()->GetKind(), c.kind);
    }
}

TEST(VScalars, JSONValues) {
    struct Case { double number; int32_t asLong; int16_t asWord; };
    static const Case kCases[] = {
        {2.7, 2, 2}, {-2.5, -3, -3}, {3e10, 0, 0}, {40000, 40000, 0},
        {-32768, -32768, -32768}, {2147483647.5, 2147483647, 0}, {kNaN, 0, 0},
    };
    for (const Case& c : kCases) {
        VLong l;
        EXPECT_EQ(l.FromJSONValue(VJSONValue(c.number)), VE_OK);
        EXPECT_EQ(l.GetLong(), c.asLong) << c.number;
        EXPECT_FALSE(l.IsNull());
        VWord w;
        w.FromJSONValue(VJSONValue(c.number));
        EXPECT_EQ(w.GetWord(), c.asWord) << c.number;
    }
    VLong l;
    l.FromLong(9);
    l.FromJSONValue(VJSONValue::sNull);
    EXPECT_TRUE(l.IsNull());
    EXPECT_EQ(l.GetLong(), 0);

    VBoolean b;
    b.FromJSONValue(VJSONValue::sTrue);
    EXPECT_EQ(b.GetBoolean(), 1);
    b.FromJSONValue(VJSONValue::sNull);
    EXPECT_TRUE(b.IsNull());

    // A real made null keeps its number.
    VReal r;
    r.FromReal(1.25);
    r.FromJSONValue(VJSONValue::sNull);
    EXPECT_TRUE(r.IsNull());
    EXPECT_EQ(r.GetReal(), 1.25);
    r.FromJSONValue(VJSONValue(VString("3.5")));
    EXPECT_EQ(r.GetReal(), 3.5);
    EXPECT_FALSE(r.IsNull());

    VJSONValue json;
    r.GetJSONValue(json);
    EXPECT_TRUE(json.IsNumber());
    EXPECT_EQ(json.GetNumber(), 3.5);
    b.FromBoolean(1);
    b.GetJSONValue(json);
    EXPECT_EQ(json.GetType(), kJSONTrue);
    b.SetNull(true);
    b.GetJSONValue(json);
    EXPECT_TRUE(json.IsNull());
}

TEST(VScalars, RealTextsUseTheCConventions) {
    struct Out { double value; const char* xml; const char* json; };
    static const Out kOut[] = {
        {kNaN, "NaN", "null"}, {kInf, "INF", "null"}, {-kInf, "-INF", "null"}, {0.1, "0.1", "0.1"},
        {1e20, "1E+20", "1E+20"}, {-1.5, "-1.5", "-1.5"}, {123456789012345.0, "1.2345678901234E+14", "1.2345678901234E+14"},
    };
    for (const Out& c : kOut) {
        VReal r;
        r.FromReal(c.value);
        VString text;
        r.GetXMLString(text);
        EXPECT_EQ(Text(text), c.xml);
        r.GetJSONString(text);
        EXPECT_EQ(Text(text), c.json);
    }

    struct In { const char* text; bool accepted; double value; };
    static const In kIn[] = {
        {"1,5", true, 1.5}, {"2.25", true, 2.25}, {"", true, 0.0}, {"-3e2", true, -300}, {"1.5x", false, 7},
        {"abc", false, 7}, {"1.5 ", false, 7}, {"\xc3\xa9", false, 7},
    };
    for (const In& c : kIn) {
        VReal r;
        r.FromReal(7);
        r.SetDirty(false);
        EXPECT_EQ(r.FromXMLString(VString(c.text)), c.accepted) << c.text;
        EXPECT_EQ(r.GetReal(), c.value) << c.text;
        EXPECT_EQ(r.IsDirty(), c.accepted) << c.text;
    }
    VReal r;
    r.FromReal(7);
    EXPECT_FALSE(r.FromXMLString(VString(std::string(300, '1').c_str())));
    r.SetNull(true);
    EXPECT_EQ(r.FromJSONString(VString("abc")), VE_OK);
    EXPECT_EQ(r.GetReal(), 0.0);
    EXPECT_FALSE(r.IsNull());
}

using VScalarsCommaLocale = test::CommaNumericLocaleTest;

TEST_F(VScalarsCommaLocale, RealTextsKeepTheFullStop) {
    VReal r;
    ASSERT_TRUE(r.FromXMLString(VString("2.25")));
    EXPECT_EQ(r.GetReal(), 2.25);
    r.FromReal(-1.5);
    VString text;
    r.GetXMLString(text);
    EXPECT_EQ(Text(text), "-1.5");
    r.GetJSONString(text);
    EXPECT_EQ(Text(text), "-1.5");
}

TEST(VScalars, BooleanTexts) {
    struct Case { const char* text; bool accepted; int value; };
    static const Case kCases[] = {
        {"TRUE", true, 1}, {"false", true, 0}, {"FaLsE", true, 0}, {"1", true, 1}, {"0", true, 0},
        {"yes", false, 2}, {"", false, 2}, {" true", false, 2}, {"truex", false, 2}, {"2", false, 2},
    };
    for (const Case& c : kCases) {
        VBoolean b;
        b.FromByte(2);
        EXPECT_EQ(b.FromXMLString(VString(c.text)), c.accepted) << c.text;
        EXPECT_EQ(b.GetBoolean(), c.value) << c.text;
    }
    VBoolean b;
    b.FromBoolean(1);
    b.SetNull(true);
    EXPECT_EQ(b.FromJSONString(VString("yes")), VE_OK);
    EXPECT_EQ(b.GetBoolean(), 0);
    EXPECT_FALSE(b.IsNull());

    // The JSON text comes from the byte, whatever the null flag.
    VString text;
    b.FromByte(2);
    b.SetNull(true);
    b.GetJSONString(text);
    EXPECT_EQ(Text(text), "true");
    b.GetXMLString(text);
    EXPECT_EQ(Text(text), "true");
}

TEST(VScalars, RealsCompareWithinEpsilon) {
    VReal one, near, nan;
    one.FromReal(1.0);
    near.FromReal(1.0000005);
    nan.FromReal(kNaN);
    EXPECT_EQ(one.CompareTo(near), CR_EQUAL);
    EXPECT_EQ(one.CompareToSameKind(&near), CR_EQUAL);
    const VValueInfo* info = one.GetValueInfo();
    double a = 1.0, b = 1.0000005, n = kNaN;
    EXPECT_EQ(info->CompareTwoPtrToData(&a, &b, false), CR_EQUAL);
    EXPECT_EQ(info->CompareTwoPtrToData(&a, &b, true), CR_SMALLER);
    EXPECT_EQ(one.CompareToSameKindPtr(&b), CR_EQUAL);

    VCompareOptions options;
    options.SetEpsilon(1e-9);
    EXPECT_EQ(one.CompareToSameKindWithOptions(&near, options), CR_SMALLER);
    EXPECT_EQ(info->CompareTwoPtrToDataWithOptions(&a, &b, options), CR_SMALLER);
    options.SetEpsilon(1e-3);
    EXPECT_TRUE(one.EqualToSameKindWithOptions(&near, options));
    options.SetDiacritical(true);
    EXPECT_EQ(info->CompareTwoPtrToDataWithOptions(&a, &b, options), CR_SMALLER);

    // NaN equals nothing and compares smaller; the info's option comparison orders it first.
    EXPECT_EQ(nan.CompareToSameKind(&nan), CR_SMALLER);
    EXPECT_EQ(nan.CompareTo(one), CR_SMALLER);
    EXPECT_EQ(info->CompareTwoPtrToDataWithOptions(&n, &n, options), CR_EQUAL);
    EXPECT_EQ(info->CompareTwoPtrToDataWithOptions(&n, &a, options), CR_SMALLER);
    EXPECT_EQ(info->CompareTwoPtrToDataWithOptions(&a, &n, options), CR_BIGGER);
}

TEST(VScalars, IntegersAndBooleansCompare) {
    VLong two;
    two.FromLong(2);
    VReal twoPointSeven;
    twoPointSeven.FromReal(2.7);
    EXPECT_EQ(two.CompareTo(twoPointSeven), CR_EQUAL);  // the real's long is 2
    VLong8 big;
    big.FromLong8(1LL << 40);
    EXPECT_EQ(big.CompareTo(two), CR_BIGGER);
    EXPECT_EQ(two.CompareTo(big), CR_BIGGER);  // against the long8's low 32 bits, 0
    EXPECT_EQ(VWord().CompareTo(two), CR_SMALLER);

    // Without options a true boolean is bigger than any other byte; with options bytes compare.
    VBoolean one, two8;
    one.FromBoolean(1);
    two8.FromBoolean(2);
    EXPECT_EQ(one.CompareToSameKind(&two8), CR_BIGGER);
    EXPECT_EQ(one.CompareToSameKindWithOptions(&two8, VCompareOptions()), CR_SMALLER);
    EXPECT_EQ(one.CompareTo(two8), CR_BIGGER);
    VBoolean zero;
    EXPECT_EQ(zero.CompareTo(one), CR_SMALLER);
    // Null flags do not count.
    VLong nullTwo;
    nullTwo.FromLong(2);
    nullTwo.SetNull(true);
    EXPECT_TRUE(two.EqualToSameKind(&nullTwo));
}

TEST(VScalars, StreamForms) {
    VByte byte;
    byte.FromByte(-2);
    EXPECT_EQ(StreamBytes(byte, false), (std::vector<uint8_t>{0xFE, 0xFF}));
    EXPECT_EQ(StreamBytes(byte, true), (std::vector<uint8_t>{0xFF, 0xFE}));
    VBoolean boolean;
    boolean.FromByte(2);
    EXPECT_EQ(StreamBytes(boolean, false), (std::vector<uint8_t>{0x02, 0x00}));
    VLong longValue;
    longValue.FromLong(0x01020304);
    EXPECT_EQ(StreamBytes(longValue, true), (std::vector<uint8_t>{1, 2, 3, 4}));
    VReal real;
    real.FromReal(1.0);
    EXPECT_EQ(StreamBytes(real, true), (std::vector<uint8_t>{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));

    // Reading: a word of 0x0100 is a true boolean and a byte of 0; flags are left alone.
    VBoolean readBoolean;
    readBoolean.SetNull(true);
    readBoolean.SetDirty(false);
    EXPECT_EQ(ReadBytes(readBoolean, {0x00, 0x01}, false), VE_OK);
    EXPECT_EQ(readBoolean.GetBoolean(), 1);
    EXPECT_TRUE(readBoolean.IsNull());
    EXPECT_FALSE(readBoolean.IsDirty());
    VByte readByte;
    EXPECT_EQ(ReadBytes(readByte, {0x00, 0x01}, false), VE_OK);
    EXPECT_EQ(readByte.GetLong(), 0);
    VLong8 readLong8;
    EXPECT_EQ(ReadBytes(readLong8, {0, 0, 0, 0, 0, 0, 1, 2}, true), VE_OK);
    EXPECT_EQ(readLong8.GetLong8(), 0x102);

    // A short read shows in the error and keeps the number.
    VLong shortRead;
    shortRead.FromLong(5);
    EXPECT_NE(ReadBytes(shortRead, {1, 2}, false), VE_OK);
    EXPECT_EQ(shortRead.GetLong(), 5);

    // Every kind reads back what it wrote, in both orders.
    std::vector<std::unique_ptr<VValueSingle>> values;
    values.emplace_back(new VBoolean);
    values.back()->FromBoolean(1);
    values.emplace_back(new VByte);
    values.back()->FromByte(-100);
    values.emplace_back(new VWord);
    values.back()->FromWord(-12345);
    values.emplace_back(new VLong);
    values.back()->FromLong(-123456789);
    values.emplace_back(new VLong8);
    values.back()->FromLong8(-1234567890123LL);
    values.emplace_back(new VReal);
    values.back()->FromReal(-0.125);
    for (const auto& v : values) {
        for (bool swap : {false, true}) {
            std::unique_ptr<VValue> copy(v->GetValueInfo()->Generate());
            EXPECT_EQ(ReadBytes(*copy, StreamBytes(*v, swap), swap), VE_OK);
            EXPECT_TRUE(static_cast<VValueSingle*>(copy.get())->EqualTo(*v));
            EXPECT_EQ(static_cast<VValueSingle*>(copy.get())->GetReal(), v->GetReal());
        }
    }
}

TEST(VScalars, PointerForms) {
    VBoolean boolean;
    boolean.FromByte(2);
    uint8_t byte = 0xAA;
    EXPECT_EQ(boolean.WriteToPtr(&byte), &byte + 1);
    EXPECT_EQ(byte, 1);
    byte = 5;
    EXPECT_EQ(boolean.LoadFromPtr(&byte), &byte + 1);
    EXPECT_EQ(boolean.GetBoolean(), 1);
    // The info keeps the byte as it lies.
    std::unique_ptr<VValue> loaded(boolean.GetValueInfo()->LoadFromPtr(&byte));
    EXPECT_EQ(static_cast<VBoolean*>(loaded.get())->GetBoolean(), 5);

    // Unaligned data and byte swapping.
    uint8_t buffer[9] = {0};
    int64_t number = 0x0102030405060708LL;
    std::memcpy(buffer + 1, &number, 8);
    VLong8 long8;
    EXPECT_EQ(long8.LoadFromPtr(buffer + 1), buffer + 9);
    EXPECT_EQ(long8.GetLong8(), number);
    const VValueInfo* info = long8.GetValueInfo();
    EXPECT_EQ(info->ByteSwapPtr(buffer + 1, true), buffer + 9);
    EXPECT_EQ(long8.CompareToSameKindPtr(buffer + 1), CR_SMALLER);
    EXPECT_EQ(buffer[1], 1);
    EXPECT_EQ(info->GetSizeOfValueDataPtr(buffer), 8u);

    int32_t initial = 99;
    VLong fromPtr(&initial, false), cleared(&initial, true);
    EXPECT_EQ(fromPtr.GetLong(), 99);
    EXPECT_EQ(cleared.GetLong(), 0);
    EXPECT_TRUE(fromPtr.IsDirty());

    // Clones keep the number and the null flag, and are dirty.
    fromPtr.SetNull(true);
    fromPtr.SetDirty(false);
    std::unique_ptr<VValue> clone(fromPtr.Clone());
    EXPECT_EQ(static_cast<VLong*>(clone.get())->GetLong(), 99);
    EXPECT_TRUE(clone->IsNull());
    EXPECT_TRUE(clone->IsDirty());
}

TEST(VScalars, PackedDecimals) {
    auto packed = [](int32_t exponent, int8_t sign, int32_t count, std::vector<uint8_t> digits) {
        std::vector<uint8_t> bytes(9);
        std::memcpy(bytes.data(), &exponent, 4);
        bytes[4] = uint8_t(sign);
        std::memcpy(bytes.data() + 5, &count, 4);
        for (uint8_t digit : digits) bytes.push_back(digit);  // g++ 12 -O2 misreads a range insert here
        return bytes;
    };
    EXPECT_DOUBLE_EQ(MAPM_FloatToReal(packed(3, 1, 5, {12, 34, 50}).data()), 123.45);
    EXPECT_DOUBLE_EQ(MAPM_FloatToReal(packed(3, -1, 5, {12, 34, 50}).data()), -123.45);
    EXPECT_EQ(MAPM_FloatToReal(packed(3, 0, 5, {12, 34, 50}).data()), 0.0);
    EXPECT_DOUBLE_EQ(MAPM_FloatToReal(packed(3, 1, 1, {70}).data()), 700.0);
    EXPECT_DOUBLE_EQ(MAPM_FloatToReal(packed(-2, 1, 2, {25}).data()), 0.0025);
    // Bad counts and digits are refused; very long numbers are cut.
    EXPECT_EQ(MAPM_FloatToReal(packed(3, 1, 0, {}).data()), 0.0);
    EXPECT_EQ(MAPM_FloatToReal(packed(3, 1, 2, {150}).data()), 0.0);
    std::vector<uint8_t> many(2500, 11);
    EXPECT_DOUBLE_EQ(MAPM_FloatToReal(packed(1, 1, 5000, many).data()), 1.1111111111111112);
}
