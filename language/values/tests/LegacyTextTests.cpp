// Legacy text records with their 32000-character limit, and the Pascal string functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LegacyText.h"
#include "VUniToMacConverter.h"
#include "ValueFixtures.h"

namespace {

std::string Bytes(const ccrecord& r) { return r.handle == nullptr ? std::string() : std::string(*r.handle, size_t(r.GetLength())); }

std::vector<uint8_t> P(const std::string& s) {
    std::vector<uint8_t> p(256, 0);
    p[0] = uint8_t(s.size());
    std::memcpy(p.data() + 1, s.data(), s.size());
    return p;
}

std::string S(const uint8_t* p) { return PascalOf(p); }

}  // namespace

TEST(LegacyText, FromHandleCutsLongTexts) {
    scriptmanager.store(false);
    struct Case {
        int32_t size;
        int32_t kept;
        uint16_t length;
    };
    for (const Case& c : {Case{40000, 32000, 32000}, Case{32000, 32000, 32000}, Case{0, 0, 0}}) {
        ccrecord r{99, nullptr};
        Handle h = nouvhandle(c.size, 'q');
        ASSERT_TRUE(ccrecord_FromHandle(h, &r));
        EXPECT_EQ(GetHandleSize(Copy(r.handle)), c.kept);
        EXPECT_EQ(Copy(r.length), c.length);
        effhandle(h);
    }
    ccrecord r{5, nullptr};
    EXPECT_TRUE(ccrecord_FromHandle(nullptr, &r));
    EXPECT_EQ(Copy(r.length), 0);
}

TEST(LegacyText, CopiesAndConcatenations) {
    ccrecord big{0xFFFF, nouvhandle(35000, 'b')};
    ccrecord copy{0, nullptr};
    ASSERT_TRUE(ccrecord_From_ccrecord(&big, &copy));
    EXPECT_EQ(GetHandleSize(Copy(copy.handle)), 35000);
    EXPECT_EQ(Copy(copy.length), 0xFFFF);
    effhandle(copy.handle);

    std::string a(20000, 'a'), b(20000, 'b');
    ccrecord joined{0, nullptr};
    ASSERT_TRUE(ccrecord_FromConcat(a.data(), b.data(), 20000, 20000, &joined));
    EXPECT_EQ(Bytes(joined), a + std::string(12000, 'b'));
    std::string first(33000, 'f');
    ASSERT_TRUE(joined.Concat(first.data(), "xyz", 33000, 10));
    EXPECT_EQ(Bytes(joined), std::string(32000, 'f'));
    // The sources may be the record's own text.
    ASSERT_TRUE(joined.Assign("abc", 3));
    ASSERT_TRUE(joined.Concat(*Copy(joined.handle), *Copy(joined.handle), 3, 3));
    EXPECT_EQ(Bytes(joined), "abcabc");
    ASSERT_TRUE(joined.Concat("", "", 0, 0));
    EXPECT_EQ(Copy(joined.handle), nullptr);

    ccrecord empty{0, nullptr};
    ccrecord target{0, nullptr};
    ASSERT_TRUE(target.Assign("xy", 2));
    ASSERT_TRUE(target.Assign(empty));
    EXPECT_EQ(Copy(target.handle), nullptr);
    EXPECT_EQ(Copy(target.length), 0);
    ASSERT_TRUE(target.Assign(big));
    EXPECT_EQ(Copy(target.length), 0xFFFF);
    effhandle(target.handle);
    effhandle(big.handle);

    SetHandleFailureCountdown(1);
    ccrecord failed{7, nullptr};
    EXPECT_FALSE(ccrecord_FromConcat("a", "b", 1, 1, &failed));
    EXPECT_EQ(Copy(failed.handle), nullptr);
    EXPECT_EQ(Copy(failed.length), 0);
}

TEST(LegacyText, PascalStrings) {
    auto s = P("abcde");
    pstrdelete(s.data(), 2, 2);
    EXPECT_EQ(S(s.data()), "ade");
    s = P("abcde");
    pstrdelete(s.data(), 2, 10);
    EXPECT_EQ(S(s.data()), "a");

    struct Cmp {
        const char* a;
        const char* b;
        int32_t result;
    };
    for (const Cmp& c : {Cmp{"abc", "abd", -1}, Cmp{"ab", "abc", -1}, Cmp{"abc", "abc", 0}, Cmp{"b", "abc", 1},
                         Cmp{"\xE9", "e", 1}})
        EXPECT_EQ(pstrcmp(P(c.a).data(), P(c.b).data()), c.result) << c.a;

    EXPECT_EQ(pstrpos(P("cd").data(), P("abcde").data()), 3);
    EXPECT_EQ(pstrpos(P("x").data(), P("abcde").data()), 0);
    EXPECT_EQ(pstrpos(P("").data(), P("abcde").data()), 1);

    auto a = P(std::string(200, 'a'));
    auto b = P(std::string(100, 'b'));
    pstrconcat(a.data(), a.data(), b.data());
    EXPECT_EQ(S(a.data()), std::string(155, 'a') + std::string(100, 'b'));

    auto piece = P("abcdefgh");
    std::vector<uint8_t> out(256, 0);
    p2cConcat(out.data(), 10, intptr_t(piece.data()), intptr_t('X'), intptr_t('Y'), intptr_t('Z'), intptr_t(-1));
    EXPECT_EQ(S(out.data()), "abcdefghXY");

    auto c = P("hello");
    p2cStr(c.data());
    EXPECT_STREQ(reinterpret_cast<char*>(c.data()), "hello");
    char cs[16] = "world";
    c2pStr(cs);
    EXPECT_EQ(S(reinterpret_cast<uint8_t*>(cs)), "world");
    std::vector<uint8_t> d(256, 0);
    c2pStrCopy("copy", d.data());
    EXPECT_EQ(S(d.data()), "copy");
}
