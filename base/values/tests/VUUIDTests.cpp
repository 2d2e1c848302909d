// UUIDs: generation, text forms in and out, null rules, ordering, pointer and stream forms.
#include <gtest/gtest.h>

#include <set>

#include "ValueStreamTestSupport.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VString.h"
#include "nuxo/VUUID.h"

using namespace nuxo;
using namespace nuxo::test;

namespace {

std::string TextOf(const VUUID& id) {
    VString text;
    id.GetString(text);
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i) out += char(text.GetUniChar(i));
    return out;
}

Bytes BytesOf(const VUUID& id) { return Bytes(id.GetBuffer().fBytes, id.GetBuffer().fBytes + 16); }

}  // namespace

TEST(UUID, GeneratesRandomVersion4Identifiers) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        VUUID id(true);
        EXPECT_FALSE(id.IsNull());
        EXPECT_EQ(id.GetBuffer().fBytes[6] >> 4, 4);
        EXPECT_EQ(id.GetBuffer().fBytes[8] & 0xC0, 0x80);
        seen.insert(TextOf(id));
    }
    EXPECT_EQ(seen.size(), 50u);
    VUUID id;
    EXPECT_TRUE(id.IsNull());
    id.Regenerate();
    EXPECT_FALSE(id.IsNull());
    EXPECT_TRUE(VUUID(false).IsNull());
}

TEST(UUID, ReadsText) {
    struct Case { const char* text; const char* bytesAsText; bool isNull; };
    const Case kCases[] = {
        {"{12345678-9abc-DEF0-1234-56789ABCDEF0}", "123456789ABCDEF0123456789ABCDEF0", false},
        {"12345678 9abc DEF0 1234 56789ABCDEF0 and more 77", "123456789ABCDEF0123456789ABCDEF0", false},
        {"00000000000000000000000000000000", "00000000000000000000000000000000", false},
        {"ABC", "41424320202020202020202020202020", false},         // its own bytes over spaces
        {"", "20202020202020202020202020202020", false},
        {"caf\xC3\xA9", "636166C3A92020202020202020202020", false},
        {"0123456789abcdefghijklmnopqrstuvwxyz", "30313233343536373839616263646566", false},  // 16 digits only
    };
    for (const auto& c : kCases) {
        VUUID id(true);
        id.FromString(VString(c.text));
        EXPECT_EQ(TextOf(id), c.bytesAsText) << c.text;
        EXPECT_EQ(id.IsNull(), c.isNull) << c.text;
    }
    VUUID zero;
    zero.FromString(VString("00000000-0000-0000-0000-000000000000"));
    VValue* clone = zero.Clone();
    EXPECT_TRUE(clone->IsNull());  // the clone follows the bytes
    delete clone;
    VUUID ansi;
    ansi.BuildFromAnsiString(VString("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(TextOf(ansi), "30313233343536373839414243444546");
}

TEST(UUID, BuffersAndCStrings) {
    struct Case { const char* text; const char* result; bool isNull; };
    const Case kCases[] = {
        {"", "00000000000000000000000000000000", true},
        {"AB", "41420000000000000000000000000000", false},
        {"0123456789abcdef0123456789ABCDEF", "0123456789ABCDEF0123456789ABCDEF", false},
        {"0123456789abcdef0123456789ABCDEG", "0123456789ABCDEF0123456789ABCDE0", false},  // bad digit counts 0
    };
    for (const auto& c : kCases) {
        VUUID id(c.text);
        EXPECT_EQ(TextOf(id), c.result) << c.text;
        EXPECT_EQ(id.IsNull(), c.isNull) << c.text;
    }
    VUUID kept("AB");
    kept.FromBuffer("a text of twenty-one");  // neither short nor 32: nothing changes
    EXPECT_EQ(TextOf(kept), "41420000000000000000000000000000");
    VUUIDBuffer zeros{};
    EXPECT_TRUE(VUUID(zeros).IsNull());
}

TEST(UUID, TextFormsAndChecks) {
    EXPECT_EQ(TextOf(VUUID::sNullUUID), "00000000000000000000000000000000");
    struct Case { const char* text; bool strict; bool acceptingZero; };
    const Case kCases[] = {
        {"00000000000000000000000000000000", false, true},
        {"0123456789ABCDEF0123456789ABCDEF", true, true},
        {"0123456789abcdef0123456789abcdef", false, false},
        {"0123456789ABCDEF0123456789ABCDE", false, false},
        {"0123456789ABCDEF0123456789ABCDEF0", false, false},
        {"{123456789ABCDEF0123456789ABCDE}", false, false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(VUUID::IsUUIDString(VString(c.text)), c.strict) << c.text;
        EXPECT_EQ(VUUID::IsUUIDString(VString(c.text), true), c.acceptingZero) << c.text;
    }

    VUUID id(true);
    VString* cached = id.GetCachedConvertedString(true);
    ASSERT_NE(cached, nullptr);
    id.FromString(VString("123456789ABCDEF0123456789ABCDEF0"));
    EXPECT_TRUE(cached->EqualToUSASCIICString("123456789ABCDEF0123456789ABCDEF0"));
    id.SetNull(true);
    EXPECT_TRUE(cached->IsNull());
    EXPECT_TRUE(id.GetBuffer().IsZero());
    EXPECT_EQ(VUUID().GetCachedConvertedString(false), nullptr);

    VJSONValue json;
    EXPECT_EQ(id.GetJSONValue(json), VE_OK);
    EXPECT_TRUE(json.IsNull());
    id.FromString(VString("123456789ABCDEF0123456789ABCDEF0"));
    id.GetJSONValue(json);
    VUUID fromJSON;
    EXPECT_EQ(fromJSON.FromJSONValue(json), VE_OK);
    EXPECT_TRUE(fromJSON == id);
    EXPECT_EQ(fromJSON.FromJSONValue(VJSONValue(kJSONNull)), VE_OK);
    EXPECT_TRUE(fromJSON.IsNull());

    // Conversion to a string takes the text.
    VString asText;
    id.GetValue(asText);
    EXPECT_TRUE(asText.EqualToUSASCIICString("123456789ABCDEF0123456789ABCDEF0"));
    VUUID viaValue;
    viaValue.FromValue(id);
    EXPECT_TRUE(viaValue == id);
}

TEST(UUID, Ordering) {
    VUUID low("00000000000000000000000000000001");
    VUUID high("01000000000000000000000000000000");
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
    EXPECT_EQ(low.CompareToSameKind(&high), CR_SMALLER);
    EXPECT_EQ(high.CompareTo(low), CR_BIGGER);
    EXPECT_EQ(low.CompareTo(VString("x")), CR_UNRELEVANT);
    EXPECT_EQ(VUUID::sInfo.CompareTwoPtrToData(high.GetBuffer().fBytes, low.GetBuffer().fBytes), CR_BIGGER);
    VUUID nullOne;
    VUUID zeroNotNull;
    zeroNotNull.FromString(VString("00000000000000000000000000000000"));
    EXPECT_TRUE(nullOne == zeroNotNull);  // the null flag plays no part
    EXPECT_TRUE(low.EqualToSameKindPtr(low.GetBuffer().fBytes));
}

TEST(UUID, PointerAndStreamForms) {
    VUUID id(true);
    uint8_t raw[16];
    EXPECT_EQ(id.WriteToPtr(raw), raw + 16);
    VValue* loaded = VUUID::sInfo.LoadFromPtr(raw);
    EXPECT_TRUE(*static_cast<VUUID*>(loaded) == id);
    delete loaded;
    uint64_t scratch = 0;
    EXPECT_EQ(id.GetSpace(scratch), 16u);

    for (bool bigEndian : {false, true}) {
        Bytes form = WriteValue(id, bigEndian);
        EXPECT_EQ(form, BytesOf(id));  // never swapped
        VUUID back;
        EXPECT_EQ(ReadValue(form, back, bigEndian), VE_OK);
        EXPECT_TRUE(back == id);
    }
    // A null UUID comes back as zero bytes that are not null.
    VUUID back;
    ASSERT_EQ(ReadValue(WriteValue(VUUID::sNullUUID), back), VE_OK);
    EXPECT_TRUE(back == VUUID::sNullUUID);
    EXPECT_FALSE(back.IsNull());
    // Cut short: the error, and no stale bytes.
    VUUID cut(true);
    EXPECT_EQ(ReadValue(Bytes(5, 0xAB), cut), VE_STREAM_EOF);
    EXPECT_TRUE(cut.GetBuffer().IsZero());
}
