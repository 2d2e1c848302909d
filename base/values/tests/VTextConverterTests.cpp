// Text converters: the UTF converters (checked against ICU's own UTF-8 conversion on random
// input), counts at the edges of buffers, byte-order marks, the name table, the registry, and
// round trips through every character set that has a converter.
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "StringTestSupport.h"
#include "nuxo/VMemory.h"
#include "nuxo/VString.h"
#include "nuxo/VTextConverters.h"

using namespace nuxo;
using nuxo::test::Units;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Hex(const char* text) {
    Bytes bytes;
    for (const char* p = text; *p != 0;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        bytes.push_back(uint8_t(std::stoul(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return bytes;
}

struct Decoded {
    std::u16string units;
    VSize consumed;
    bool ok;
};

Decoded Decode(VToUnicodeConverter* converter, const Bytes& bytes, VIndex capacity = 64) {
    std::vector<UniChar> out(size_t(capacity) + 1, 0);
    VSize consumed = 99;
    VIndex produced = 99;
    bool ok = converter->Convert(bytes.data(), bytes.size(), consumed, out.data(), capacity, produced);
    return {std::u16string(out.data(), size_t(produced)), consumed, ok};
}

struct Encoded {
    Bytes bytes;
    VIndex consumed;
    bool ok;
};

Encoded Encode(VFromUnicodeConverter* converter, const std::u16string& units, VSize room = 64) {
    Bytes out(room + 1, 0xEE);
    VIndex consumed = 99;
    VSize produced = 99;
    bool ok = converter->Convert(units.data(), VIndex(units.size()), consumed, out.data(), room, produced);
    out.resize(produced);
    return {out, consumed, ok};
}

// The whole text in the set, through the growing-block path.
Bytes EncodeAll(VFromUnicodeConverter* converter, const std::u16string& units) {
    void* block = nullptr;
    VSize size = 0;
    EXPECT_TRUE(converter->ConvertRealloc(units.data(), VIndex(units.size()), block, size, 0));
    Bytes bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    VMemory::DisposePtr(block);
    return bytes;
}

std::u16string DecodeAll(CharSet set, const Bytes& bytes, bool* outOK = nullptr) {
    VString text;
    bool ok = VTextConverters::Get()->ConvertToVString(bytes.data(), bytes.size(), set, text);
    if (outOK != nullptr) *outOK = ok;
    return Units(text);
}

struct Converters {
    explicit Converters(CharSet set)
        : fTo(VTextConverters::Get()->RetainToUnicodeConverter(set)),
          fFrom(VTextConverters::Get()->RetainFromUnicodeConverter(set)) {}
    ~Converters() {
        fTo->Release();
        fFrom->Release();
    }
    VToUnicodeConverter* fTo;
    VFromUnicodeConverter* fFrom;
};

}  // namespace

TEST(VTextConverterUTF8, DecodesWellFormedAndReplacesIllFormed) {
    struct Case {
        const char* bytes;
        std::u16string units;
        VSize consumed;
    };
    const Case kCases[] = {
        {"C3 A9", u"\u00E9", 2},
        {"F0 9F 98 80", u"\U0001F600", 4},
        {"E2 82", u"", 0},                                        // cut by the end: left for the next call
        {"80", u"\uFFFD", 1},                                     // a stray continuation byte
        {"C0 80", u"\uFFFD\uFFFD", 2},                            // an overlong NUL is never U+0000
        {"E0 80 AF", u"\uFFFD\uFFFD\uFFFD", 3},                   // an overlong '/'
        {"ED A0 80", u"\uFFFD\uFFFD\uFFFD", 3},                   // an encoded surrogate
        {"F4 90 80 80", u"\uFFFD\uFFFD\uFFFD\uFFFD", 4},          // past U+10FFFF
        {"F8 88 80 80 80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", 5}, // the old five-byte form
        {"E2 82 41", u"\uFFFDA", 3},                              // one replacement for the broken sequence
        {"41 E2 28 A1", u"A\uFFFD(\uFFFD", 4},
    };
    Converters utf8(VTC_UTF_8);
    for (const auto& c : kCases) {
        Decoded d = Decode(utf8.fTo, Hex(c.bytes));
        EXPECT_TRUE(d.ok) << c.bytes;
        EXPECT_EQ(d.units, c.units) << c.bytes;
        EXPECT_EQ(d.consumed, c.consumed) << c.bytes;
    }
}

TEST(VTextConverterUTF8, DecodesAsICUDoesOnRandomBytes) {
    // Whole texts: a sequence cut at the end becomes one U+FFFD, as in ICU.
    std::mt19937 random(20240611);
    const uint8_t kInteresting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                    0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xF8, 0xFF};
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes(random() % 20);
        for (auto& b : bytes) b = kInteresting[random() % std::size(kInteresting)];
        std::u16string expected(bytes.size() + 1, u'\0');
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(expected.data(), int32_t(expected.size()), &length,
                             reinterpret_cast<const char*>(bytes.data()), int32_t(bytes.size()), 0xFFFD, nullptr,
                             &status);
        ASSERT_TRUE(U_SUCCESS(status));
        expected.resize(size_t(length));
        bool ok = false;
        ASSERT_EQ(DecodeAll(VTC_UTF_8, bytes, &ok), expected) << "round " << round;
        EXPECT_TRUE(ok);
    }
}

TEST(VTextConverterUTF8, StopsBeforeWhatDoesNotFit) {
    Converters utf8(VTC_UTF_8);
    Decoded d = Decode(utf8.fTo, Hex("F0 9F 98 80"), 1);  // a pair needs two units
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.consumed, 0u);
    EXPECT_EQ(d.units, u"");
    d = Decode(utf8.fTo, Hex("41 F0 9F 98 80 42"), 2);
    EXPECT_EQ(d.units, u"A");
    EXPECT_EQ(d.consumed, 1u);

    Encoded e = Encode(utf8.fFrom, u"\u00E9\u20AC", 4);  // the euro sign needs three more bytes
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, Hex("C3 A9"));
    EXPECT_EQ(e.consumed, 1);
    for (VSize room : {3u, 4u}) {  // ASCII fills the room, or stops before what follows
        e = Encode(utf8.fFrom, u"abc\u00E9", room);
        EXPECT_EQ(e.bytes, Hex("61 62 63")) << room;
        EXPECT_EQ(e.consumed, 3) << room;
    }
}

TEST(VTextConverterUTF8, EncodesPairsAndReplacesUnpairedSurrogates) {
    struct Case {
        std::u16string units;
        const char* bytes;
        VIndex consumed;
    };
    const Case kCases[] = {
        {u"\U0001F600", "F0 9F 98 80", 2},
        {u"A\xD83D", "41", 1},                 // a high surrogate ending the input waits for its other half
        {u"\xD83D" u"A", "EF BF BD 41", 2},    // not followed by a low surrogate
        {u"\xDC00", "EF BF BD", 1},            // a lone low surrogate
        {u"\u00E9\u20AC\u007F", "C3 A9 E2 82 AC 7F", 3},
    };
    Converters utf8(VTC_UTF_8);
    for (const auto& c : kCases) {
        Encoded e = Encode(utf8.fFrom, c.units);
        EXPECT_TRUE(e.ok);
        EXPECT_EQ(e.bytes, Hex(c.bytes)) << c.bytes;
        EXPECT_EQ(e.consumed, c.consumed) << c.bytes;
    }

    // Random units against ICU (the input never ends in a high surrogate, which ICU would replace).
    std::mt19937 random(7);
    const UniChar kUnits[] = {0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE9};
    for (int round = 0; round < 2000; ++round) {
        std::u16string units(random() % 12, u'\0');
        for (auto& u : units) u = kUnits[random() % std::size(kUnits)];
        if (!units.empty() && (units.back() & 0xFC00) == 0xD800) units.push_back(u'x');
        std::string expected(units.size() * 3 + 1, '\0');
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strToUTF8WithSub(expected.data(), int32_t(expected.size()), &length, units.data(), int32_t(units.size()),
                           0xFFFD, nullptr, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        expected.resize(size_t(length));
        Bytes bytes = EncodeAll(utf8.fFrom, units);
        ASSERT_EQ(std::string(bytes.begin(), bytes.end()), expected) << "round " << round;
    }
}

TEST(VTextConverterUTF8, EncodesWideCharacters) {
    struct Case {
        std::vector<wchar_t> chars;
        const char* bytes;
        bool ok;
    };
    const Case kCases[] = {
        {{0x1F600}, "F0 9F 98 80", true},
        {{0xD83D, 0xDE00}, "F0 9F 98 80", true},  // a pair spread over two values
        {{0x110000, 0xDC00}, "EF BF BD EF BF BD", true},
        {{0x41, wchar_t(-1), 0x42}, "41", false},
    };
    auto* utf8 = static_cast<VFromUnicodeConverter_UTF8*>(VTextConverters::Get()->GetStdLibFromUnicodeConverter());
    for (const auto& c : kCases) {
        uint8_t out[32];
        VIndex consumed = 0;
        VSize produced = 0;
        EXPECT_EQ(utf8->ConvertFrom_wchar(c.chars.data(), VIndex(c.chars.size()), consumed, out, sizeof out, produced),
                  c.ok);
        EXPECT_EQ(Bytes(out, out + produced), Hex(c.bytes)) << c.bytes;
    }
}

TEST(VTextConverterUTF32, DecodesAndEncodesWithCounts) {
    struct Case {
        CharSet set;
        const char* bytes;
        VIndex capacity;
        std::u16string units;
        VSize consumed;
        bool ok;
    };
    const Case kCases[] = {
        {VTC_UTF_32, "00 F6 01 00", 8, u"\U0001F600", 4, true},
        {VTC_UTF_32_BIGENDIAN, "00 01 F6 00", 8, u"\U0001F600", 4, true},
        {VTC_UTF_32, "41 00 00 00 00 D8 00 00", 8, u"A", 4, false},           // a surrogate stops
        {VTC_UTF_32, "00 00 11 00 41 00 00 00", 8, u"A", 8, false},           // past U+10FFFF: skipped
        {VTC_UTF_32, "41 00 00 00 42", 8, u"A", 4, true},                     // never past the input
        {VTC_UTF_32, "00 F6 01 00", 1, u"", 0, false},                        // no room for the pair
        {VTC_UTF_32_RAW, "00 F6 01 00 41 00 00 00", 8, u"\uF600A", 8, true},  // cut to 16 bits
        {VTC_UTF_32_RAW_BIGENDIAN, "00 01 F6 00", 8, u"\uF600", 4, true},
        {VTC_UTF_16, "41 00 42 00 43", 8, u"AB", 4, true},
        {VTC_UTF_16_BIGENDIAN, "00 41 00 42", 8, u"AB", 4, true},
    };
    for (const auto& c : kCases) {
        Converters converters(c.set);
        Decoded d = Decode(converters.fTo, Hex(c.bytes), c.capacity);
        EXPECT_EQ(d.ok, c.ok) << c.set << ": " << c.bytes;
        EXPECT_EQ(d.units, c.units) << c.set << ": " << c.bytes;
        EXPECT_EQ(d.consumed, c.consumed) << c.set << ": " << c.bytes;
    }

    Converters native(VTC_UTF_32), big(VTC_UTF_32_BIGENDIAN), raw(VTC_UTF_32_RAW);
    EXPECT_EQ(Encode(native.fFrom, u"\U0001F600A").bytes, Hex("00 F6 01 00 41 00 00 00"));
    EXPECT_EQ(Encode(big.fFrom, u"\U0001F600").bytes, Hex("00 01 F6 00"));
    EXPECT_EQ(Encode(raw.fFrom, u"\U0001F600").bytes, Hex("3D D8 00 00 00 DE 00 00"));
    Encoded lone = Encode(native.fFrom, u"A\xDC00");
    EXPECT_FALSE(lone.ok);
    EXPECT_EQ(lone.consumed, 1);
    Encoded full = Encode(native.fFrom, u"AB", 6);
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.bytes, Hex("41 00 00 00"));
}

TEST(VTextConverters, ParsesAndGivesByteOrderMarks) {
    struct Case {
        const char* bytes;
        bool found;
        VSize size;
        CharSet set;
    };
    const Case kCases[] = {
        {"EF BB BF 41", true, 3, VTC_UTF_8},
        {"FF FE 00 00 41", true, 4, VTC_UTF_32},
        {"00 00 FE FF", true, 4, VTC_UTF_32_BIGENDIAN},
        {"FF FE 41 00", true, 2, VTC_UTF_16},
        {"FE FF 00 41", true, 2, VTC_UTF_16_BIGENDIAN},
        {"00 00 FE FE", false, 0, VTC_UNKNOWN},
        {"FF FE", true, 2, VTC_UTF_16},
        {"EF BB", false, 0, VTC_UNKNOWN},
    };
    for (const auto& c : kCases) {
        Bytes bytes = Hex(c.bytes);
        VSize size = 99;
        CharSet set = 99;
        EXPECT_EQ(VTextConverters::ParseBOM(bytes.data(), bytes.size(), &size, &set), c.found) << c.bytes;
        EXPECT_EQ(size, c.size) << c.bytes;
        EXPECT_EQ(set, c.set) << c.bytes;
        // The mark written for a set is the one read back.
        if (c.found) {
            VSize markSize = 0;
            const uint8_t* mark = VTextConverters::GetBOMForCharSet(set, markSize);
            EXPECT_EQ(Bytes(mark, mark + markSize), Bytes(bytes.begin(), bytes.begin() + long(size)));
        }
    }
    VSize size = 99;
    EXPECT_EQ(VTextConverters::GetBOMForCharSet(VTC_MAC_ROMAN, size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(VTextConverters::ParseBOM(nullptr, 0, nullptr, nullptr));
}

TEST(VTextConverters, LooksUpNamesAndMIBNumbers) {
    VTextConverters* converters = VTextConverters::Get();
    struct NameCase {
        const char* name;
        CharSet set;
        int32_t mib;
    };
    const NameCase kNames[] = {
        {"latin1", VTC_ISO_8859_1, 4},   {"LATIN1", VTC_ISO_8859_1, 4},   {"UTF8", VTC_UNKNOWN, 0},
        {"utf-8", VTC_UTF_8, 106},       {"x-mac-ce", VTC_MAC_CENTRAL_EUROPE, 1250},  // the first row wins
        {"x-mac-chinesesimp", VTC_GB2312, 2025}, {"Shift-JIS", VTC_SHIFT_JIS, 17}, {"", VTC_UNKNOWN, 0},
        {"UCS-4LE", VTC_UTF_32, 1019},   {"latin", VTC_UNKNOWN, 0},
    };
    for (const auto& c : kNames) {
        EXPECT_EQ(converters->GetCharSetFromName(VString(c.name)), c.set) << c.name;
        EXPECT_EQ(converters->GetMIBEnumFromName(VString(c.name)), c.mib) << c.name;
    }

    struct SetCase {
        CharSet set;
        const char* name;
        int32_t mib;
    };
    const SetCase kSets[] = {
        {VTC_MAC_BALTIC, "x-mac-ce", 1257}, {VTC_MAC_SIMPLIFIED_CHINESE, "x-mac-chinesesimp", 2025},
        {VTC_UTF_32, "UCS4", 1017},         {VTC_UTF_16, "UTF-16", 1015},
        {VTC_SYSTEM, "", 0},                {VTC_MAC_TRADITIONAL_CHINESE, "", 0},
    };
    for (const auto& c : kSets) {
        VString name("stale");
        converters->GetNameFromCharSet(c.set, name);
        EXPECT_TRUE(name.EqualToUSASCIICString(c.name)) << c.set;
        EXPECT_EQ(converters->GetMIBEnumFromCharSet(c.set), c.mib) << c.set;
    }

    EXPECT_EQ(converters->GetCharSetFromMIBEnum(2025), VTC_GB2312);
    EXPECT_EQ(converters->GetCharSetFromMIBEnum(1), VTC_UNKNOWN);
    VString name;
    converters->GetNameFromMIBEnum(106, name);
    EXPECT_TRUE(name.EqualToUSASCIICString("UTF-8"));
    converters->GetNameFromMIBEnum(1, name);
    EXPECT_TRUE(name.IsEmpty());
}

TEST(VTextConverters, EnumeratesWebAndAllCharSets) {
    std::vector<VString> names{VString("stale")};
    std::vector<CharSet> sets{42};
    VTextConverters::Get()->EnumWebCharsets(names, sets);
    ASSERT_EQ(names.size(), 21u);
    ASSERT_EQ(sets.size(), 21u);
    const char* kFirst[] = {"UTF-8", "UTF-7", "UNICODE-1-1-UTF-7", "Shift_JIS"};
    for (size_t i = 0; i < std::size(kFirst); ++i) EXPECT_TRUE(names[i].EqualToUSASCIICString(kFirst[i]));
    EXPECT_TRUE(names.back().EqualToUSASCIICString("GBK"));
    EXPECT_EQ(sets.back(), VTC_WIN_SIMPLIFIED_CHINESE);

    VTextConverters::Get()->EnumCharsets(names, sets);
    ASSERT_EQ(names.size(), 56u);
    ASSERT_EQ(sets.size(), 56u);
    for (size_t i = 1; i < names.size(); ++i) EXPECT_NE(names[i - 1].CompareTo(names[i], false), CR_BIGGER) << i;
    // The 32-bit and 16-bit sets appear under several names, each name with its own set.
    const struct {
        const char* name;
        CharSet set;
    } kExpected[] = {{"UCS4BE", 3}, {"UCS_4LE", 4}, {"UTF-32LE", 4}, {"UTF-16LE", 2}, {"UTF-16", 2}, {"GBK", 117}};
    for (const auto& e : kExpected) {
        auto at = std::find_if(names.begin(), names.end(), [&](const VString& n) { return n.EqualToUSASCIICString(e.name); });
        ASSERT_NE(at, names.end()) << e.name;
        EXPECT_EQ(sets[size_t(at - names.begin())], e.set) << e.name;
    }
}

TEST(VTextConverters, CachesTheCommonConvertersAndMakesTheOthers) {
    VTextConverters* registry = VTextConverters::Get();
    EXPECT_EQ(registry, VTextConverters::Get());
    VToUnicodeConverter* a = registry->RetainToUnicodeConverter(VTC_UTF_8);
    int32_t count = a->GetRefCount();
    VToUnicodeConverter* b = registry->RetainToUnicodeConverter(VTC_UTF_8);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->GetRefCount(), count + 1);
    EXPECT_EQ(a, registry->GetStdLibToUnicodeConverter());
    a->Release();
    b->Release();

    VToUnicodeConverter* c = registry->RetainToUnicodeConverter(VTC_UTF_32_BIGENDIAN);
    VToUnicodeConverter* d = registry->RetainToUnicodeConverter(VTC_UTF_32_BIGENDIAN);
    EXPECT_NE(c, d);
    EXPECT_EQ(c->GetRefCount(), 1);
    c->Release();
    d->Release();

    // Sets without a converter get a void one that converts nothing.
    for (CharSet set : {VTC_NONE, VTC_UNKNOWN, VTC_MAC_ARABIC, CharSet(4242)}) {
        Converters none(set);
        EXPECT_FALSE(none.fTo->IsValid()) << set;
        EXPECT_FALSE(none.fFrom->IsValid()) << set;
        Decoded decoded = Decode(none.fTo, Hex("41"));
        EXPECT_FALSE(decoded.ok);
        EXPECT_EQ(decoded.consumed, 0u);
        EXPECT_FALSE(Encode(none.fFrom, u"A").ok);
        VString text("old");
        EXPECT_FALSE(registry->ConvertToVString("A", 1, set, text));
        EXPECT_TRUE(text.IsEmpty());
    }
}

TEST(VTextConverters, RoundTripsEveryCharSetWithAConverter) {
    // A text each set can hold; the single-byte sets are also checked byte by byte below.
    const std::u16string kLatin = u"Hello, w\u00F6rld! 0123 ~";
    struct Case {
        CharSet set;
        std::u16string text;
    };
    const Case kCases[] = {
        {VTC_UTF_16_BIGENDIAN, u"A\u00E9\U0001F600"}, {VTC_UTF_16, u"A\u00E9\U0001F600"},
        {VTC_UTF_32_BIGENDIAN, u"A\u00E9\U0001F600"}, {VTC_UTF_32, u"A\u00E9\U0001F600"},
        {VTC_UTF_8, u"A\u00E9\u20AC\U0001F600"},     {VTC_UTF_7, u"Hi \u00E9\u65E5\U0001F600 +-"},
        {VTC_US_ASCII, u"plain text ~"},              {VTC_EBCDIC_037, kLatin},
        {VTC_IBM437, kLatin},                         {VTC_SYSTEM, kLatin + u"\u2020\u20AC"},
        {VTC_MAC_ROMAN, kLatin + u"\u2020"},          {VTC_WIN_ROMAN, kLatin + u"\u20AC"},
        {VTC_MAC_CENTRAL_EUROPE, u"\u0104\u010D"},    {VTC_WIN_CENTRAL_EUROPE, u"\u0104\u010D"},
        {VTC_MAC_CYRILLIC, u"\u0416\u0436"},          {VTC_WIN_CYRILLIC, u"\u0416\u0436"},
        {VTC_MAC_GREEK, u"\u03A9\u03C9"},             {VTC_WIN_GREEK, u"\u03A9\u03C9"},
        {VTC_MAC_TURKISH, u"\u011E\u0131"},           {VTC_WIN_TURKISH, u"\u011E\u0131"},
        {VTC_WIN_ARABIC, u"\u0639\u0631\u0628"},      {VTC_WIN_HEBREW, u"\u05E2\u05D1"},
        {VTC_MAC_BALTIC, u"\u0104\u010D"},            {VTC_WIN_BALTIC, u"\u0104\u0173"},
        {VTC_WIN_SIMPLIFIED_CHINESE, u"a\u4E2D\u6587"}, {VTC_WIN_TRADITIONAL_CHINESE, u"a\u4E2D\u6E2C"},
        {VTC_SHIFT_JIS, u"a\u65E5\u672C\u30C6"},      {VTC_ISO_2022_JP, u"a\u65E5\u672C b"},
        {VTC_BIG5, u"a\u4E2D\u6E2C"},                 {VTC_EUC_KR, u"a\uD55C\uAD6D"},
        {VTC_KOI8_R, u"a\u0416"},                     {VTC_ISO_8859_1, kLatin},
        {VTC_ISO_8859_2, u"a\u0104"},                 {VTC_ISO_8859_3, u"a\u0108"},
        {VTC_ISO_8859_4, u"a\u0100"},                 {VTC_ISO_8859_5, u"a\u0416"},
        {VTC_ISO_8859_6, u"a\u0639"},                 {VTC_ISO_8859_7, u"a\u03A9"},
        {VTC_ISO_8859_8, u"a\u05E2"},                 {VTC_ISO_8859_9, u"a\u011E"},
        {VTC_ISO_8859_10, u"a\u0138"},                {VTC_ISO_8859_13, u"a\u201D"},
        {VTC_GB2312, u"a\u4E2D\u6587"},               {VTC_GB2312_80, u"\u4E2D\u6587"},
        {VTC_ISO_8859_15, u"a\u20AC"},                {VTC_WINDOWS_31J, u"a\u65E5\u2460"},
    };
    for (const auto& c : kCases) {
        Converters converters(c.set);
        ASSERT_TRUE(converters.fTo->IsValid()) << c.set;
        ASSERT_TRUE(converters.fFrom->IsValid()) << c.set;
        Bytes bytes = EncodeAll(converters.fFrom, c.text);
        EXPECT_EQ(DecodeAll(c.set, bytes), c.text) << c.set;
    }

    // Every byte a single-byte set maps reads back as itself.
    for (CharSet set : {VTC_SYSTEM, VTC_EBCDIC_037, VTC_IBM437, VTC_MAC_ROMAN, VTC_WIN_ROMAN, VTC_MAC_CENTRAL_EUROPE,
                        VTC_MAC_CYRILLIC, VTC_MAC_GREEK, VTC_MAC_TURKISH, VTC_WIN_CYRILLIC, VTC_KOI8_R,
                        VTC_ISO_8859_1, VTC_ISO_8859_5, VTC_ISO_8859_15}) {
        Converters converters(set);
        for (int b = 0; b < 256; ++b) {
            Bytes one{uint8_t(b)};
            std::u16string text = DecodeAll(set, one);
            if (text == u"\uFFFD" || (text == u"\x1A" && b != 0x1A) || text.empty()) continue;
            EXPECT_EQ(EncodeAll(converters.fFrom, text), one) << set << ": byte " << b;
        }
    }

    // ICU has no Apple tables for these.
    for (CharSet set : {VTC_MAC_ARABIC, VTC_MAC_HEBREW, VTC_MAC_SIMPLIFIED_CHINESE, VTC_MAC_TRADITIONAL_CHINESE,
                        VTC_MAC_JAPANESE}) {
        Converters converters(set);
        EXPECT_FALSE(converters.fTo->IsValid()) << set;
    }
}

TEST(VTextConverterPlatform, ReplacesWhatTheSetCannotHold) {
    Converters roman(VTC_MAC_ROMAN);
    EXPECT_EQ(EncodeAll(roman.fFrom, u"a\u4E2Db\U0001F600c"), Hex("61 3F 62 3F 63"));  // one "?" for a pair
    EXPECT_EQ(DecodeAll(VTC_SYSTEM, Hex("8E DB")), u"\u00E9\u20AC");
    // A count of the bytes needed, with no destination.
    VIndex consumed = 0;
    VSize size = 0;
    EXPECT_TRUE(roman.fFrom->Convert(u"abc\u00E9", 4, consumed, nullptr, 0, size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(consumed, 4);
}

TEST(VTextConverterPlatform, StopsOnCharacterBoundaries) {
    Converters sjis(VTC_SHIFT_JIS);
    const std::u16string kText = u"\u65E5\u672C\u8A9E";  // two bytes each
    Bytes bytes = EncodeAll(sjis.fFrom, kText);
    ASSERT_EQ(bytes.size(), 6u);

    Encoded e = Encode(sjis.fFrom, kText, 3);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.consumed, 1);
    EXPECT_EQ(e.bytes, Bytes(bytes.begin(), bytes.begin() + 2));

    for (VIndex capacity : {1, 2}) {
        Decoded d = Decode(sjis.fTo, bytes, capacity);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.units, kText.substr(0, size_t(capacity)));
        EXPECT_EQ(d.consumed, VSize(2 * capacity));
    }

    // A character cut by the end of the input is left for the next call; a whole text ends it
    // with one replacement.
    Bytes cut(bytes.begin(), bytes.begin() + 3);
    Decoded d = Decode(sjis.fTo, cut);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.units, kText.substr(0, 1));
    EXPECT_EQ(d.consumed, 2u);
    EXPECT_EQ(DecodeAll(VTC_SHIFT_JIS, cut), kText.substr(0, 1) + u"\uFFFD");

    // A stateful set closes its escape within the room it was given.
    Converters jis(VTC_ISO_2022_JP);
    const std::u16string kMixed = u"a\u65E5\u672C";
    Bytes all = EncodeAll(jis.fFrom, kMixed);
    for (VSize room = 1; room < all.size(); ++room) {
        Encoded part = Encode(jis.fFrom, kMixed, room);
        EXPECT_TRUE(part.ok);
        EXPECT_LE(part.bytes.size(), room);
        EXPECT_EQ(DecodeAll(VTC_ISO_2022_JP, part.bytes), kMixed.substr(0, size_t(part.consumed))) << room;
    }
}

TEST(VTextConverterPlatform, SharedConverterServesSeveralThreads) {
    std::u16string text;
    for (int i = 0; i < 200; ++i) text += u"caf\u00E9 \u2020 ";
    Converters system(VTC_SYSTEM);
    const Bytes expected = EncodeAll(system.fFrom, text);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                VToUnicodeConverter* to = VTextConverters::Get()->RetainToUnicodeConverter(VTC_SYSTEM);
                VFromUnicodeConverter* from = VTextConverters::Get()->RetainFromUnicodeConverter(VTC_SYSTEM);
                void* block = nullptr;
                VSize size = 0;
                from->ConvertRealloc(text.data(), VIndex(text.size()), block, size, 0);
                VString back;
                to->ConvertString(block, size, nullptr, back);
                if (Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size) != expected ||
                    Units(back) != text)
                    ++mismatches;
                VMemory::DisposePtr(block);
                to->Release();
                from->Release();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(VTextConverters, GrowsBlocksAndStringsForLongTexts) {
    std::u16string text(5000, u'\u00E9');
    Converters utf8(VTC_UTF_8);
    void* block = nullptr;
    VSize size = 3;  // bytes already in the block are kept in front
    block = VMemory::NewPtr(3, kMemTagMemoryBuffer);
    std::memcpy(block, "abc", 3);
    ASSERT_TRUE(utf8.fFrom->ConvertRealloc(text.data(), VIndex(text.size()), block, size, 1));
    EXPECT_EQ(size, 3u + 10000u);
    EXPECT_EQ(std::memcmp(block, "abc\xC3\xA9", 5), 0);

    VString appended("x");
    VSize consumed = 0;
    ASSERT_TRUE(utf8.fTo->ConvertString(static_cast<uint8_t*>(block) + 3, size - 3, &consumed, appended));
    EXPECT_EQ(consumed, 10000u);
    EXPECT_EQ(Units(appended), u"x" + text);
    VMemory::DisposePtr(block);
}
