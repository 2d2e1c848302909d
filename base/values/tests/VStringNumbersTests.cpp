// Numbers written to and read from strings, and printf-style formatting with the object
// conversions. Number texts must come out in the C conventions whatever the locale says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "DialectTestSupport.h"
#include "StringTestSupport.h"
#include "nuxo/VString.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;
using nuxo::test::CommaNumericLocaleTest;
using nuxo::test::StCurrentDialect;
using nuxo::test::Units;

namespace {

std::string Ascii(const VString& s) {
    std::string out;
    for (UniChar u : Units(s)) out += u < 0x80 ? char(u) : '?';
    return out;
}

// An object whose debugging dump is known.
class VDumpedObject : public VObject {
public:
    CharSet DebugDump(char* buffer, int& ioSize) const override {
        ioSize = snprintf(buffer, size_t(ioSize), "dumped #%d", 7);
        return VTC_UTF_8;
    }
};

}  // namespace

TEST(VStringNumbers, IntegerTexts) {
    VString s("some longer text that the setter replaces");
    s.FromLong(INT32_MIN);
    EXPECT_EQ(Ascii(s), "-2147483648");
    s.FromLong8(INT64_MIN);
    EXPECT_EQ(Ascii(s), "-9223372036854775808");
    s.FromLong8(INT64_MAX);
    EXPECT_EQ(Ascii(s), "9223372036854775807");
    s.FromByte(char(-128));
    EXPECT_EQ(Ascii(s), "-128");
    s.FromWord(-32768);
    EXPECT_EQ(Ascii(s), "-32768");
    s.FromULong8(UINT64_MAX);
    EXPECT_EQ(Ascii(s), "18446744073709551615");
    s.FromLong(0);
    EXPECT_EQ(Ascii(s), "0");
    s.FromBoolean(true);
    EXPECT_EQ(Ascii(s), "true");
    s.FromBoolean(false);
    EXPECT_EQ(Ascii(s), "false");

    VString chained("x=");
    chained.AppendLong(-5).AppendLong8(12).AppendULong8(7).AppendReal(0.5);
    EXPECT_EQ(Ascii(chained), "x=-51270.5");
    EXPECT_EQ(Ascii(ToString(42)), "42");
    EXPECT_EQ(Ascii(ToString(-42LL)), "-42");
    EXPECT_EQ(Ascii(ToString(int64_t(-1))), "-1");
    EXPECT_EQ(Ascii(ToString(UINT64_MAX)), "18446744073709551615");
    EXPECT_EQ(Ascii(ToString(4000000000ULL)), "4000000000");

    VString null(true);
    null.FromLong(1);
    EXPECT_FALSE(null.IsNull());
}

TEST(VStringNumbers, RealTextsAreThoseOfPrintfPercentPoint14G) {
    struct Case { double value; const char* text; };
    static const Case kWorked[] = {
        {0.1, "0.1"},
        {1e20, "1E+20"},
        {123456789012345678.0, "1.2345678901235E+17"},
        {0, "0"},
        {-2.5, "-2.5"},
        {1e-5, "1E-05"},
        {12345678901234.0, "12345678901234"},
        {123456789012345.0, "1.2345678901234E+14"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : kWorked) {
        VString s;
        s.FromReal(c.value);
        EXPECT_EQ(Ascii(s), c.text) << c.value;
    }
    // The C formatter itself, here in the C locale, is the reference for everything else.
    static const double kValues[] = {0.1 + 0.2, 1.0 / 3, -1.0 / 3, 2.0 / 3, 1e15, 999999999999995.0, 99999999999999.5,
                                     1e-4, 9.99999999999995e-5, 5e-324, 1.7976931348623157e308, -0.0, 100, 0.000123456,
                                     3.14159265358979, 6.02214076e23, 1234.5, 0.5, 1e14, 1e13};
    for (double value : kValues) {
        char expected[64];
        snprintf(expected, sizeof(expected), "%.14G", value);
        VString s;
        s.FromReal(value);
        EXPECT_EQ(Ascii(s), expected) << value;
    }
}

// Most values are written from their shortest digits; across the whole range of doubles, short and
// long decimals, integers and values at the limits of the fixed layout, the text is printf's.
TEST(VStringNumbers, RealTextsFromShortDigitsMatchPrintf) {
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = next();
        double any;
        memcpy(&any, &bits, sizeof(any));
        if (std::isfinite(any)) values.push_back(any);
        values.push_back(double(int64_t(next() % 2000001) - 1000000) / 1000.0);      // short decimals
        values.push_back(double(next() % 100000) * std::pow(10.0, int(next() % 41) - 20));  // any exponent
        values.push_back(double(int64_t(next() >> 11)));                              // big integers
    }
    for (double edge : {1e-4, 9.9999e-5, 1e-5, 99999999999999.0, 1e14, 1e13, 12345678901234.5, 0.00012345678901234})
        values.push_back(edge);
    int mismatches = 0;
    for (double value : values) {
        char expected[64];
        snprintf(expected, sizeof(expected), "%.14G", value);
        VString s;
        s.AppendReal(value);
        if (Ascii(s) != expected && ++mismatches <= 10) ADD_FAILURE() << expected << " written " << Ascii(s);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(VStringNumbers, ReadingIntegers) {
    StCurrentDialect english(1033);
    struct Case { const char* text; int64_t long8; int32_t long4; int16_t word; };
    static const Case kCases[] = {
        {"12a3", 123, 123, 123},
        {"-0-5", -5, -5, -5},
        {"5-3", 53, 53, 53},
        {"12.75", 12, 12, 12},        // the decimal separator ends the reading
        {"1,234", 1234, 1234, 1234},  // the thousands separator is just skipped
        {"", 0, 0, 0},
        {"abc", 0, 0, 0},
        {"3000000000", 3000000000LL, 0, 0},
        {"40000", 40000, 40000, 0},
        {"-32768", -32768, -32768, -32768},
        {"-2147483648", INT32_MIN, INT32_MIN, 0},
        {"-9223372036854775808", INT64_MIN, 0, 0},
    };
    for (const auto& c : kCases) {
        VString s(c.text);
        EXPECT_EQ(s.GetLong8(), c.long8) << c.text;
        EXPECT_EQ(s.GetLong(), c.long4) << c.text;
        EXPECT_EQ(s.GetWord(), c.word) << c.text;
    }

    // The current dialect's decimal separator decides where the integer part ends.
    StCurrentDialect french(1036);
    ASSERT_EQ(french.Get()->GetDecimalSeparator().GetUniChar(1), u',');
    EXPECT_EQ(VString("12,75").GetLong8(), 12);
    EXPECT_EQ(VString("12.75").GetLong8(), 1275);
}

TEST(VStringNumbers, ReadingRealsAndTheirRangeErrors) {
    struct Case { const char* text; double value; bool overflow; };
    static const Case kCases[] = {
        {"2.5", 2.5, false},
        {"  -3.25e2xyz", -325, false},
        {"1e400", HUGE_VAL, true},
        {"-1e400", -HUGE_VAL, true},
        {"1e-400", 0, true},
        {"1e-310", 1e-310, false},  // a denormal: a range error, but neither 0 nor infinite
        {"abc", 0, false},
        {"", 0, false},
        {"0x10", 16, false},
        {"2,5", 2, false},
    };
    for (const auto& c : kCases) {
        VString s(c.text);
        bool overflow = !c.overflow;
        EXPECT_EQ(s.GetRealCheckOverflow(&overflow), c.value) << c.text;
        EXPECT_EQ(overflow, c.overflow) << c.text;
        EXPECT_EQ(s.GetReal(), c.value) << c.text;
    }
    // A long text reads the same as a short one.
    VString longText(std::string(300, '0').append("1.5").c_str());
    EXPECT_EQ(longText.GetReal(), 1.5);
    // Reading stops at the first unit beyond ASCII.
    EXPECT_EQ(VString(u"12\u00e93").GetReal(), 12);
}

TEST(VStringNumbers, ReadingBooleansAndHexadecimal) {
    StCurrentDialect english(1033);
    struct Case { const char16_t* text; bool value; };
    static const Case kBooleans[] = {
        {u"true", true}, {u"TRUE", true}, {u"tR\u00dae", true},  // case and accents do not matter
        {u"1", false},   {u"truex", false}, {u"", false},        {u"false", false},
    };
    for (const auto& c : kBooleans) EXPECT_EQ(VString(c.text).GetBoolean() != 0, c.value);

    struct HexCase { const char* text; uint64_t value; };
    static const HexCase kHex[] = {
        {"0x1F", 31}, {"ff", 255}, {"g1", 1}, {"", 0}, {"FFFFFFFFFFFFFFFF", UINT64_MAX}, {"1_0000_0000", 0x100000000ULL},
    };
    for (const auto& c : kHex) EXPECT_EQ(VString(c.text).GetHexLong(), c.value) << c.text;
}

TEST(VStringNumbers, HexadecimalTexts) {
    VString s("previous");
    s.FromHexLong(uint32_t(0x1F));
    EXPECT_EQ(Ascii(s), "0x001F");
    s.FromHexLong(int32_t(0x12345));
    EXPECT_EQ(Ascii(s), "0x00012345");
    s.FromHexLong(0x123456789ULL);
    EXPECT_EQ(Ascii(s), "0x0000000123456789");
    s.FromHexLong(0x1234ULL);
    EXPECT_EQ(Ascii(s), "0x1234");
    s.FromHexLong(0x12345678LL);
    EXPECT_EQ(Ascii(s), "0x12345678");
    s.FromHexLong(uint8_t(0x5));
    EXPECT_EQ(Ascii(s), "0x05");
    s.FromHexLong(0, false);
    EXPECT_EQ(Ascii(s), "0");
    s.FromHexLong(0, true);
    EXPECT_EQ(Ascii(s), "0x0000");
    s.FromHexLong(-1, false);  // an int: its 32-bit pattern
    EXPECT_EQ(Ascii(s), "FFFFFFFF");
    s.FromHexLong(char(-1), true);
    EXPECT_EQ(Ascii(s), "0xFF");
    s.FromHexLong(int64_t(-2), false);
    EXPECT_EQ(Ascii(s), "FFFFFFFFFFFFFFFE");
    s.FromHexLong(0xABCDEFu, false);
    EXPECT_EQ(Ascii(s), "ABCDEF");
}

TEST(VStringNumbers, PrintfWithCConversions) {
    VString s("old text");
    s.Printf("%d-%s-%.2f-%5.1e-%x-%c-%lld", 42, "abc", 2.5, 12345.0, 255, 'z', -7LL);
    EXPECT_EQ(Ascii(s), "42-abc-2.50-1.2e+04-ff-z--7");
    EXPECT_EQ(&s.AppendPrintf(" %%S %5S", L"ab"), &s);  // %% and a flagged S are the C formatter's
    EXPECT_EQ(Ascii(s), "42-abc-2.50-1.2e+04-ff-z--7 %S    ab");
    s.Printf("%s", "\xc3\xbc \xe2\x82\xac");  // UTF-8 is decoded
    EXPECT_EQ(Units(s), u"\u00fc \u20ac");

    // The text is cut at 1023 bytes, never inside a character.
    std::string many(2000, 'a');
    s.Printf("%s", many.c_str());
    EXPECT_EQ(s.GetLength(), 1023);
    std::string cut(1022, 'a');
    cut += "\xc3\xa9";
    s.Printf("%s", cut.c_str());
    EXPECT_EQ(Units(s), std::u16string(1022, u'a'));
}

TEST(VStringNumbers, PrintfWithObjectConversions) {
    VString abc("abc");
    VString s;
    s.Printf("%d%%%S", 5, &abc);
    EXPECT_EQ(Ascii(s), "5%abc");

    VDumpedObject object;
    VObject* notAValue = &object;
    s.Printf("[%S][%A][%S][%V]", notAValue, notAValue, static_cast<VObject*>(nullptr), &object);
    EXPECT_EQ(Ascii(s), "[@@invalid VString@@][@@invalid VValueSingle@@][@@invalid VObject@@][dumped #7]");

    // The arguments of the C conversions around them are taken by the C rules: "*" takes one.
    VString unicode(u"\u00e9t\u00e9");
    s.Printf("%*d|%-4s|%.*f|%A|%lld|%S|%c%s", 4, 7, "ab", 3, 1.0 / 3, &abc, 1LL << 40, &unicode, 'x', "!");
    EXPECT_EQ(Units(s), u"   7|ab  |0.333|abc|1099511627776|\u00e9t\u00e9|x!");

    // Only the bare forms are object conversions, here too.
    s.Printf("%S|%-4S|%.1S|%%S", &abc, L"wi", L"de");
    EXPECT_EQ(Ascii(s), "abc|wi  |d|%S");

    // Texts that look like markers, in the format or in the objects, are kept as they are.
    VString markers(";;;0x1;;;");
    s.Printf(";;;%S;;;%s;;;", &markers, ";;;");
    EXPECT_EQ(Ascii(s), ";;;;;;0x1;;;;;;;;;;;;");

    // Appending a string to itself.
    s.FromString(VString("me"));
    s.AppendPrintf("+%S", &s);
    EXPECT_EQ(Ascii(s), "me+me");
}

TEST_F(CommaNumericLocaleTest, NumberTextsIgnoreTheProcesssNumericLocale) {
    char probe[16];
    snprintf(probe, sizeof(probe), "%.1f", 2.5);
    ASSERT_STREQ(probe, "2,5");  // the locale is in force for the C library

    VString s;
    s.FromReal(2.5);
    EXPECT_EQ(Ascii(s), "2.5");
    EXPECT_EQ(VString("2.5").GetReal(), 2.5);
    EXPECT_EQ(VString("2,5").GetReal(), 2);
    s.Printf("%.1f %'d", 2.5, 1234567);
    EXPECT_EQ(Ascii(s), "2.5 1234567");
    VString x("x");
    s.Printf("%.1f %S %g", 2.5, &x, 0.25);
    EXPECT_EQ(Ascii(s), "2.5 x 0.25");
}

TEST(VStringNumbers, FormatFillsPlaceholdersFromABag) {
    VValueBag bag;
    bag.SetAttribute("name", VString("Ann"));
    bag.SetAttribute("loop", VString("{loop}"));
    bag.SetAttribute("a_rather_long_attribute_name", VString("long"));
    bag.SetAttribute("empty", VString());
    struct Case { const char* text; bool removeUnknown; const char* result; };
    static const Case kCases[] = {
        {"Hello {name}, {other} {{x}}", false, "Hello Ann, {other} {{x}}"},
        {"Hello {name}, {other} {{x}}", true, "Hello Ann,  {{x}}"},
        {"{name}{name}", false, "AnnAnn"},
        {"{loop}{loop}", false, "{loop}{loop}"},  // inserted text is not scanned again
        {"{a_rather_long_attribute_name}!", false, "long!"},
        {"[{empty}]", false, "[]"},
        {"{} {a b} {name", true, "{} {a b} {name"},
        {"{{name}} {name}} x", false, "{{name}} {name}} x"},
        {"{", false, "{"},
    };
    for (const auto& c : kCases) {
        VString s(c.text);
        s.Format(&bag, c.removeUnknown);
        EXPECT_EQ(Ascii(s), c.result) << c.text;
    }
    VString s("{name}");
    s.Format(nullptr, true);
    EXPECT_EQ(Ascii(s), "{name}");
    VValueBag empty;
    s.Format(&empty, true);
    EXPECT_EQ(Ascii(s), "{name}");
}
