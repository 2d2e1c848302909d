// Legacy character sets: every staged converter file loads and round-trips, the unmapped and
// separator rules, double-byte characters never split, malformed files refused, and the legacy
// comparisons.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LegacyHandles.h"
#include "LegacyServices.h"
#include "StagedConverters.h"
#include "VUniToMacConverter.h"
#include "calculs.h"
#include "nuxo/VString.h"

namespace {

const int kScripts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16};

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LegacyCharSets : public ::testing::Test {
protected:
    void SetUp() override { UseStagedConverters(); }
    void TearDown() override { SetDefaultScript(0); }
};

}  // namespace

TEST_F(LegacyCharSets, EveryFileLoadsAndRoundTrips) {
    for (int script : kScripts) {
        VUniToMacConverter* converter = GetUniToMacConverter(script);
        ASSERT_NE(converter, nullptr) << script;
        bool single = converter->IsSingleByte();
        EXPECT_EQ(single, script != 1 && script != 2 && script != 3 && script != 4) << script;
        // Every ASCII letter and digit, both ways.
        const char* ascii = "Az09 ~";
        const uint8_t* s = reinterpret_cast<const uint8_t*>(ascii);
        UniChar units[16];
        UniChar* d = units;
        EXPECT_TRUE(converter->Mac2Uni(s, d, units + 16, 6));
        ASSERT_EQ(d - units, 6);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(units[i], UniChar(ascii[i])) << script;
        // Every legacy byte (or pair) that maps to Unicode maps back to itself.
        int checked = 0;
        for (int b = 0x80; b < 0x100; ++b) {
            uint8_t in[2] = {uint8_t(b), 0xA1};
            const uint8_t* src = in;
            UniChar u[2];
            UniChar* du = u;
            converter->Mac2Uni(src, du, u + 1, single ? 1 : 2);
            if (du == u || u[0] == 0) continue;
            const UniChar* back = u;
            uint8_t out[4];
            uint8_t* o = out;
            EXPECT_TRUE(converter->Uni2Mac(back, o, out + 4, 1));
            ASSERT_EQ(o - out, src - in) << script << " byte " << b;
            EXPECT_EQ(std::memcmp(out, in, size_t(o - out)), 0) << script << " byte " << b;
            ++checked;
        }
        EXPECT_GT(checked, 10) << script;
    }
}

TEST_F(LegacyCharSets, UnmappedUnitsAndSeparators) {
    for (int script : kScripts) {
        VUniToMacConverter* converter = GetUniToMacConverter(script);
        ASSERT_NE(converter, nullptr);
        const UniChar text[] = {0x2028, u'x', 0x2029, 0xFFFE /* a noncharacter: never mapped */};
        const UniChar* s = text;
        uint8_t out[8];
        uint8_t* d = out;
        EXPECT_TRUE(converter->Uni2Mac(s, d, out + 8, 4));
        ASSERT_EQ(d - out, 4) << script;
        EXPECT_EQ(out[0], 13);
        EXPECT_EQ(out[1], 'x');
        EXPECT_EQ(out[2], 13);
        EXPECT_EQ(out[3], '?');
    }
}

TEST_F(LegacyCharSets, MacRomanTexts) {
    nuxo::VString text;
    const uint8_t bytes[] = {0x41, 0x8E, 0xA5};  // A, e acute, bullet
    EXPECT_TRUE(MacStringToVString(bytes, 3, text));
    const UniChar expected[] = {u'A', 0x00E9, 0x2022};
    ASSERT_EQ(text.GetLength(), 3);
    EXPECT_EQ(std::memcmp(text.GetCPointer(), expected, sizeof expected), 0);

    uint8_t pascal[256];
    bool truncated = true;
    VStringToMacPString(text, pascal, 256, &truncated);
    EXPECT_FALSE(truncated);
    ASSERT_EQ(pascal[0], 3);
    EXPECT_EQ(std::memcmp(pascal + 1, bytes, 3), 0);
    VStringToMacPString(text, pascal, 3, &truncated);  // room for 2 characters
    EXPECT_TRUE(truncated);
    EXPECT_EQ(pascal[0], 2);

    nuxo::VString longText;
    for (int i = 0; i < 20000; ++i) longText.AppendUniChar(0x00E9);
    Handle h = nullptr;
    EXPECT_EQ(VStringToZqTextHandle(longText, &h), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 20000);
    EXPECT_EQ(uint8_t((*h)[19999]), 0x8E);
    effhandle(&h);
    nuxo::VString huge;
    for (int i = 0; i < 40000; ++i) huge.AppendUniChar(u'z');
    EXPECT_EQ(VStringToZqTextHandle(huge, &h), 0);
    EXPECT_EQ(GetHandleSize(h), 32000);
    // Into an existing handle: one byte less room than the bound.
    EXPECT_EQ(VStringToZqTextHandle(huge, h), 0);
    EXPECT_EQ(GetHandleSize(h), 31999);
    EXPECT_EQ(VStringToZqTextHandle(nuxo::VString(), h), 0);
    EXPECT_EQ(GetHandleSize(h), 0);
    effhandle(&h);
    EXPECT_EQ(VStringToZqTextHandle(nuxo::VString(), &h), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(VStringToZqTextHandle(huge, Handle(nullptr)), -3);
}

TEST_F(LegacyCharSets, DoubleByteCharactersAreNeverSplit) {
    SetDefaultScript(1);
    ASSERT_TRUE(scriptmanager.load());
    VUniToMacConverter* japanese = GetDefaultUniToMacConverter();
    ASSERT_NE(japanese, nullptr);
    ASSERT_EQ(japanese->GetScript(), 1);
    // 'a' then 200 hiragana A (two bytes each): the Pascal string stops before a split character.
    nuxo::VString text(u"a");
    for (int i = 0; i < 200; ++i) text.AppendUniChar(0x3042);
    uint8_t pascal[256];
    bool truncated = false;
    VStringToMacPString(text, pascal, 256, &truncated);
    EXPECT_TRUE(truncated);
    EXPECT_EQ(pascal[0], 255);  // 1 + 127 x 2
    nuxo::VString back;
    EXPECT_TRUE(MacStringToVString(pascal + 1, pascal[0], back));
    EXPECT_EQ(back.GetLength(), 128);
    EXPECT_EQ(firstAsciiDoubleByteValue(pascal + 2, 2), (pascal[2] << 8) | pascal[3]);
    EXPECT_EQ(firstAsciiDoubleByteValue(pascal + 1, 2), 'a');

    uint8_t two[256];
    std::memcpy(two, pascal, 256);
    _truncate(two, 4);  // 'a' and one and a half characters: the half goes
    EXPECT_EQ(two[0], 3);

    // A 32000-byte handle never ends inside a character.
    nuxo::VString big(u"a");
    for (int i = 0; i < 20000; ++i) big.AppendUniChar(0x3042);
    Handle h = nullptr;
    EXPECT_EQ(VStringToZqTextHandle(big, &h), 0);
    EXPECT_EQ(GetHandleSize(h), 31999);
    effhandle(&h);
}

TEST_F(LegacyCharSets, MalformedFilesAreRefused) {
    std::vector<uint8_t> good = ReadFile(StagedLanguageSupportFolder() + "us-european.uni");
    ASSERT_GT(good.size(), 1000u);
    VConverterData* data = VConverterData::FromBytes(0, good.data(), good.size());
    ASSERT_NE(data, nullptr);
    data->Release();

    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<uint8_t> wildOffset = good;
    wildOffset[12] = 0x7F;  // table A far past the end
    std::vector<uint8_t> doubleWidth = good;
    uint32_t b = (uint32_t(good[16]) << 24) | (uint32_t(good[17]) << 16) | (uint32_t(good[18]) << 8) | good[19];
    doubleWidth[b + 9] = 2;  // claims double-byte tables, which do not fit
    std::vector<uint8_t> header(good.begin(), good.begin() + 20);
    for (const auto* bytes : {&badMagic, &cut, &wildOffset, &doubleWidth, &header})
        EXPECT_EQ(VConverterData::FromBytes(0, bytes->data(), bytes->size()), nullptr);

    VUniToMacConverter::SetLanguageSupportFolder("/nonexistent/");
    EXPECT_EQ(VUniToMacConverter::CreateWithScript(0), nullptr);
    EXPECT_EQ(VUniToMacConverter::CreateWithScript(12), nullptr);  // no file for script 12
}

TEST_F(LegacyCharSets, CompareStringZq) {
    struct Case {
        const char* a;
        const char* b;
        bool like;
        int16_t result;
    };
    const Case cases[] = {
        {"abc", "abc", false, 0},  {"abc", "abd", false, 2}, {"abd", "abc", false, 1},
        {"e", "\x8E", false, 2},   // e against e acute: accents count without the like flag
        {"abc", "a@", true, 0},   {"abc", "b@", true, 2},   {"ABC", "abc", true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareStringZq(c.a, c.b, int32_t(std::strlen(c.a)), int32_t(std::strlen(c.b)), c.like), c.result)
            << c.a << " " << c.b;
    std::string longA(600, 'a');
    std::string longB = longA + "b";
    EXPECT_EQ(CompareStringZq(longA.data(), longB.data(), 600, 601, false), 2);
}

namespace {

void MakeText(champvar& value, const char* text) {
    value.kind = typkind_legacyText;
    int32_t n = int32_t(std::strlen(text));
    Handle h = n == 0 ? nullptr : nouvhandle(n);
    if (h != nullptr) std::memcpy(*h, text, size_t(n));
    value.u.text = ccrecord{uint16_t(n), h};
}

void MakeString(champvar& value, const char* text) {
    value.kind = typkind_string;
    value.u.string.width = 80;
    value.u.string.text[0] = uint8_t(std::strlen(text));
    std::memcpy(value.u.string.text + 1, text, std::strlen(text));
}

}  // namespace

TEST_F(LegacyCharSets, Relquelq) {
    struct Case {
        const char* a;
        bool aIsText;
        const char* b;
        bool bIsText;
        int16_t result;
    };
    const Case cases[] = {
        {"", true, "@@", false, 0}, {"", true, "a", false, 2},   {"", true, "", true, 0},
        {"a", false, "", true, 1},  {"@", false, "", true, 0},   {"abc", false, "a@", false, 0},
        {"abc", true, "abd", true, 2}, {"abd", true, "abc", false, 1},
    };
    for (const Case& c : cases) {
        champvar a{};
        champvar b{};
        if (c.aIsText) MakeText(a, c.a);
        else MakeString(a, c.a);
        if (c.bIsText) MakeText(b, c.b);
        else MakeString(b, c.b);
        EXPECT_EQ(relquelq(&a, &b), c.result) << c.a << " / " << c.b;
        DisposeCV(&a);
        DisposeCV(&b);
    }
    champvar fixed{};
    champvar number{};
    number.kind = typkind_longint;
    MakeString(fixed, "x");
    EXPECT_EQ(relquelq(&fixed, &number), 2);
    champvar alpha{};
    alpha.kind = typkind_alpha;
    alpha.u.alpha[0] = 2;
    alpha.u.alpha[1] = 'x';
    alpha.u.alpha[2] = '@';
    EXPECT_EQ(relquelq(&fixed, &alpha), 0);
}
