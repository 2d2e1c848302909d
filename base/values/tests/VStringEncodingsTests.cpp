// VString and other forms: bytes of character sets with their length prefixes and terminators, C
// and wide texts, four-character codes, JSON literals, Base64 text, line endings and the scoped
// string converters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StringTestSupport.h"
#include "nuxo/StStringConverter.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VOsTypeString.h"
#include "nuxo/VString.h"

using namespace nuxo;
using nuxo::test::Units;

namespace {

VString FromUnits(const std::u16string& units) {
    VString s;
    s.FromUniString(units.data(), int32_t(units.size()));
    return s;
}

}  // namespace

TEST(VStringEncodings, ReadsBytesOfCharacterSets) {
    struct Case {
        CharSet set;
        std::string bytes;
        std::u16string text;
    };
    const Case kCases[] = {
        {VTC_UTF_16, std::string("A\0B\0C\0D", 7), u"ABC"},  // an odd last byte is ignored
        {VTC_UTF_8, "caf\xC3\xA9", u"caf\u00E9"},
        {VTC_UTF_8, "\xC0\x80", u"\uFFFD\uFFFD"},
        {VTC_MAC_ROMAN, "caf\x8E", u"caf\u00E9"},
        {VTC_ISO_8859_1, "caf\xE9", u"caf\u00E9"},
        {VTC_UTF_32_RAW, std::string("\x00\xF6\x01\x00", 4), u"\uF600"},
    };
    for (const auto& c : kCases) {
        VString s("previous");
        EXPECT_TRUE(s.FromBlock(c.bytes.data(), c.bytes.size(), c.set)) << c.set;
        EXPECT_EQ(Units(s), c.text) << c.set;
        VString appended("x");
        appended.AppendBlock(c.bytes.data(), c.bytes.size(), c.set);
        EXPECT_EQ(Units(appended), u"x" + c.text) << c.set;
    }
    VString none("kept?");
    EXPECT_FALSE(none.FromBlock("abc", 3, VTC_MAC_ARABIC));  // no converter: an empty text
    EXPECT_TRUE(none.IsEmpty());

    struct BOMCase {
        std::string bytes;
        CharSet used;
        std::u16string text;
    };
    const BOMCase kMarks[] = {
        {"\xEF\xBB\xBF\xC3\xA9", VTC_UTF_8, u"\u00E9"},
        {std::string("\xFE\xFF\x00\x41", 4), VTC_UTF_16_BIGENDIAN, u"A"},
        {"\x8E", VTC_MAC_ROMAN, u"\u00E9"},
    };
    for (const auto& c : kMarks) {
        VString s;
        EXPECT_EQ(s.FromBlockWithOptionalBOM(c.bytes.data(), c.bytes.size(), VTC_MAC_ROMAN), c.used);
        EXPECT_EQ(Units(s), c.text);
    }
}

TEST(VStringEncodings, WritesBlocksWithPrefixesAndTerminators) {
    VString five("abcde");
    uint8_t buffer[400];
    std::memset(buffer, 0xEE, sizeof buffer);
    // 10 bytes less a unit of prefix and one of terminator leave room for 3 units.
    EXPECT_EQ(five.ToBlock(buffer, 10, VTC_UTF_16, true, true), 6u);
    const uint8_t kWide[] = {3, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0, 0xEE};
    EXPECT_EQ(std::memcmp(buffer, kWide, sizeof kWide), 0);

    EXPECT_EQ(VString("caf\xC3\xA9").ToBlock(buffer, sizeof buffer, VTC_UTF_8, true, true), 5u);
    const uint8_t kNarrow[] = {5, 'c', 'a', 'f', 0xC3, 0xA9, 0};
    EXPECT_EQ(std::memcmp(buffer, kNarrow, sizeof kNarrow), 0);

    // A text too long for its one-byte prefix is dropped.
    VString long300;
    for (int i = 0; i < 300; ++i) long300.AppendUniChar(u'x');
    EXPECT_EQ(long300.ToBlock(buffer, sizeof buffer, VTC_UTF_8, false, true), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(long300.ToBlock(buffer, sizeof buffer, VTC_UTF_8, false, false), 300u);
    EXPECT_EQ(five.ToBlock(buffer, 1, VTC_UTF_16, true, false), 0u);  // not even room for the terminator

    VMemoryBuffer<> out;
    EXPECT_TRUE(VString("\u00E9t\u00E9").ToBuffer(out, VTC_UTF_8));
    EXPECT_EQ(std::string(static_cast<const char*>(out.GetDataPtr()), out.GetDataSize()), "\xC3\xA9t\xC3\xA9");
    EXPECT_TRUE(VString("\u00E9").ToBuffer(out, VTC_UTF_16_BIGENDIAN));
    EXPECT_EQ(std::string(static_cast<const char*>(out.GetDataPtr()), out.GetDataSize()), std::string("\x00\xE9", 2));
    EXPECT_FALSE(VString("a").ToBuffer(out, VTC_MAC_HEBREW));
}

TEST(VStringEncodings, ReadsCAndWideTexts) {
    VString s("old");
    s.FromCString("caf\xC3\xA9");
    EXPECT_EQ(Units(s), u"caf\u00E9");
    s.FromCString("plain");
    EXPECT_EQ(Units(s), u"plain");
    s.AppendCString("\xE2\x82\xAC!");
    s.AppendCString("?");
    EXPECT_EQ(Units(s), u"plain\u20AC!?");
    EXPECT_EQ(Units(VString("\xC0\x80x\xE2\x82")), u"\uFFFD\uFFFDx\uFFFD");  // never U+0000; a cut end replaced
    // Wide texts are UTF-32: pairs past U+FFFF, U+FFFD for what is not a character.
    const wchar_t kWide[] = {L'a', wchar_t(0x1F600), wchar_t(0xD800), wchar_t(0x110000), 0};
    EXPECT_EQ(Units(VString(kWide)), u"a\U0001F600\uFFFD\uFFFD");
}

TEST(VStringEncodings, ConvertsFourCharacterCodes) {
    VString s;
    s.FromOsType(MakeOsType("TEXT"));
    EXPECT_TRUE(s.EqualToUSASCIICString("TEXT"));
    EXPECT_EQ(VString("ab").GetOsType(), 0x61622020u);
    EXPECT_EQ(VString().GetOsType(), 0x20202020u);
    EXPECT_EQ(VString("abcdef").GetOsType(), MakeOsType("abcd"));
    EXPECT_EQ(VString("a\xC3\xA9").GetOsType(), 0x61C3A920u);  // the UTF-8 bytes
    s.AppendOsType(MakeOsType("nuxo"));
    EXPECT_TRUE(s.EqualToUSASCIICString("TEXTnuxo"));

    VOsTypeString code(MakeOsType("abcd"));
    EXPECT_TRUE(code.EqualToUSASCIICString("abcd"));
    EXPECT_EQ(code.GetInlineCapacity(), 4);
    EXPECT_TRUE(test::PointsInto(&code, sizeof code, code));  // no allocation
    EXPECT_EQ(code.GetOsType(), MakeOsType("abcd"));
}

TEST(VStringEncodings, EscapesAndReadsJSONLiterals) {
    struct Case {
        std::u16string text;
        uint32_t options;
        std::u16string json;
    };
    const Case kCases[] = {
        {u"a\"b\\c\td\x01", 0x01, u"\"a\\\"b\\\\c\\td\\u0001\""},
        {u"a\"b\\c\td\x01", 0x11, u"\"a\"b\\c\td\x01\""},  // verbatim: only quoted
        {u"a\"b", 0x10, u"a\"b"},
        {u"\b\f\n\r\x1F\x7F", 0, u"\\b\\f\\n\\r\\u001F\\u007F"},
        {u"<&'>/\u00E9\U0001F600", 0, u"<&'>/\u00E9\U0001F600"},
        {u"&'", 0x400, u"\\u0026\\u0027"},
        {u"", 0x01, u"\"\""},
    };
    for (const auto& c : kCases) {
        VString out("stale");
        EXPECT_EQ(FromUnits(c.text).GetJSONString(out, c.options), VE_OK);
        EXPECT_EQ(Units(out), c.json);
        if ((c.options & 0x11) == 0) {  // unquoted escapes read back to the text
            VString back;
            EXPECT_EQ(back.FromJSONString(out), VE_OK);
            EXPECT_EQ(Units(back), c.text);
        }
    }
    VString self("a\"b");
    self.GetJSONString(self, 1);
    EXPECT_EQ(Units(self), u"\"a\\\"b\"");

    struct ReadCase {
        std::u16string json;
        std::u16string text;
    };
    const ReadCase kReads[] = {
        {u"ab\\", u"ab"},                 // a backslash ending the text is dropped
        {u"\\u00e9\\u00C9", u"\u00E9\u00C9"},
        {u"\\ud83d\\ude00", u"\U0001F600"},  // each escape is one unit
        {u"\\q\\/\\\"", u"q/\""},
        {u"x\\u12", u"xu12"},              // too short to be an escape
    };
    for (const auto& c : kReads) {
        VString text;
        text.FromJSONString(FromUnits(c.json));
        EXPECT_EQ(Units(text), c.text);
    }
    VString verbatim;
    verbatim.FromJSONString(VString("\\n"), 0x10);
    EXPECT_EQ(Units(verbatim), u"\\n");

    VJSONValue value;
    EXPECT_EQ(VString("x").GetJSONValue(value), VE_OK);
    VString back;
    EXPECT_EQ(back.FromJSONValue(value), VE_OK);
    EXPECT_EQ(Units(back), u"x");
    VString null(true);
    null.GetJSONValue(value);
    EXPECT_TRUE(value.IsNull());
    back.FromJSONValue(value);
    EXPECT_TRUE(back.IsNull());
}

TEST(VStringEncodings, MakesCleanIdentifiers) {
    const struct {
        const char* text;
        const char* name;
    } kCases[] = {{"2nd-item", "_2nditem"}, {"$a_b c\xC3\xA9", "$a_bc"}, {"", ""}, {"--", ""}};
    for (const auto& c : kCases) {
        VString name("stale");
        VString(c.text).GetCleanJSName(name);
        EXPECT_TRUE(name.EqualToUSASCIICString(c.name)) << c.text;
    }
}

TEST(VStringEncodings, EncodesAndDecodesBase64Text) {
    VString s;
    ASSERT_TRUE(s.EncodeBase64("\xFB\xFF", 2, false));
    EXPECT_TRUE(s.EqualToUSASCIICString("+/8="));
    ASSERT_TRUE(s.EncodeBase64("\xFB\xFF", 2, true));
    EXPECT_TRUE(s.EqualToUSASCIICString("-_8"));

    VString text("caf\xC3\xA9");
    ASSERT_TRUE(text.EncodeBase64(VTC_UTF_8, false));
    EXPECT_TRUE(text.EqualToUSASCIICString("Y2Fmw6k="));
    ASSERT_TRUE(text.DecodeBase64(VTC_UTF_8, false));
    EXPECT_EQ(Units(text), u"caf\u00E9");

    VString empty;
    EXPECT_TRUE(empty.EncodeBase64(VTC_UTF_8, false));
    EXPECT_TRUE(empty.IsEmpty());
    VMemoryBuffer<> bytes;
    EXPECT_TRUE(empty.DecodeBase64(bytes, false));
    EXPECT_EQ(bytes.GetDataSize(), 0u);

    VString accented("TQ\xC3\xA9=");
    EXPECT_FALSE(accented.DecodeBase64(bytes, false));  // a unit past 127
    VString broken("TR==");
    EXPECT_FALSE(broken.DecodeBase64(VTC_UTF_8, false));
    EXPECT_TRUE(broken.EqualToUSASCIICString("TR=="));  // left as it was
}

TEST(VStringEncodings, ConvertsLineEndings) {
    const std::u16string kText = u"a\rb\nc\r\nd";
    struct Case {
        ECarriageReturnMode mode;
        std::u16string text;
    };
    const Case kCases[] = {
        {eCRM_CRLF, u"a\r\nb\r\nc\r\nd"},
        {eCRM_LF, u"a\nb\nc\nd"},
        {eCRM_CR, u"a\rb\rc\rd"},
        {eCRM_NONE, kText},
        {ECarriageReturnMode(9), kText},
    };
    for (const auto& c : kCases) {
        VString s = FromUnits(kText);
        VString shared(s);
        s.ConvertCarriageReturns(c.mode);
        EXPECT_EQ(Units(s), c.text) << c.mode;
        EXPECT_EQ(Units(shared), kText);  // a shared text is never changed
    }
    // Zero units are text like any other.
    VString withZero = FromUnits(std::u16string(u"a\0b\nc", 5));
    withZero.ConvertCarriageReturns(eCRM_CRLF);
    EXPECT_EQ(Units(withZero), std::u16string(u"a\0b\r\nc", 6));
    // Flags are left as they are.
    VString clean("a\nb");
    clean.SetDirty(false);
    clean.ConvertCarriageReturns(eCRM_CR);
    EXPECT_FALSE(clean.IsDirty());

    EXPECT_EQ(VString("a\rb\nc").GetCarriageReturnMode(eCRM_NONE), eCRM_CR);
    EXPECT_EQ(VString("a\r\nb\r").GetCarriageReturnMode(eCRM_NONE), eCRM_CRLF);
    EXPECT_EQ(VString("a\nb\r").GetCarriageReturnMode(eCRM_NONE), eCRM_LF);
    EXPECT_EQ(VString("ab\r").GetCarriageReturnMode(eCRM_NONE), eCRM_CR);
    EXPECT_EQ(VString("ab").GetCarriageReturnMode(eCRM_LF), eCRM_LF);
}

TEST(VStringEncodings, ScopedConvertersHandOverTerminatedBytes) {
    StStringConverter<char> utf8(VTC_UTF_8);
    EXPECT_STREQ(utf8.ConvertString(VString("caf\xC3\xA9")), "caf\xC3\xA9");
    EXPECT_TRUE(utf8.IsOK());
    EXPECT_EQ(utf8.GetSize(), 5u);

    // Longer than the inline buffer: a block of the converter's own.
    VString longText;
    for (int i = 0; i < 400; ++i) longText.AppendUniChar(u'\u00E9');
    const char* bytes = utf8.ConvertString(longText);
    EXPECT_EQ(utf8.GetSize(), 800u);
    EXPECT_EQ(std::strlen(bytes), 800u);
    EXPECT_EQ(std::memcmp(bytes, "\xC3\xA9\xC3\xA9", 4), 0);
    EXPECT_STREQ(utf8.ConvertString(VString("short")), "short");

    StStringConverter<char> crlf(VTC_MAC_ROMAN, eCRM_CRLF);
    EXPECT_STREQ(crlf.ConvertString(VString("a\nb\xC3\xA9")), "a\r\nb\x8E");

    StStringConverter<UniChar> wide(VTC_UTF_16);
    const UniChar* units = wide.ConvertString(VString("ab"));
    EXPECT_EQ(std::u16string(units), u"ab");
    EXPECT_EQ(wide.GetLength(), 2u);

    StStringConverter<char> none(VTC_MAC_JAPANESE);
    EXPECT_STREQ(none.ConvertString(VString("text")), "");  // a failed conversion leaves an empty text
    EXPECT_FALSE(none.IsOK());
}

TEST(VStringEncodings, DumpsTheNativeUnits) {
    char buffer[16];
    int size = sizeof buffer;
    EXPECT_EQ(VString("abcdefghij").DebugDump(buffer, size), VTC_UTF_16);
    EXPECT_EQ(size, 14);
    EXPECT_EQ(std::memcmp(buffer, u"abcdefg", 14), 0);
}
