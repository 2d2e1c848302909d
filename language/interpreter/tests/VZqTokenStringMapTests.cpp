// The token string map's cache, its growth, and the token-string hash it shares.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TokenStringHash.h"
#include "VZqTokenStringMap.h"

namespace {

std::vector<uint8_t> Token(const std::string& s) {
    std::vector<uint8_t> t(1 + s.size());
    t[0] = uint8_t(s.size());
    std::memcpy(t.data() + 1, s.data(), s.size());
    return t;
}

}  // namespace

TEST(TokenStringHash, FollowsItsDefinition) {
    EXPECT_EQ(ComputeConstStringPtrHash(Token("").data()), 0u);
    // "ab": h = 2, then 2*257+97, then *257+98; plus h shifted left by 2.
    uint64_t h = (2u * 257 + 97) * 257 + 98;
    EXPECT_EQ(ComputeConstStringPtrHash(Token("ab").data()), h + (h << 2));
    // Long names that share their first and last 8 bytes hash alike and still differ.
    auto a = Token("abcdefgh_middle_one_12345678");
    auto b = Token("abcdefgh_middle_two_12345678");
    EXPECT_EQ(ComputeConstStringPtrHash(a.data()), ComputeConstStringPtrHash(b.data()));
    EXPECT_FALSE(EqualTokenStrings(a.data(), b.data()));
    EXPECT_TRUE(EqualTokenStrings(a.data(), Token("abcdefgh_middle_one_12345678").data()));
}

TEST(VZqTokenStringMap, SharesOneStringPerTokenStringAcrossGrowth) {
    VZqTokenStringMap map;
    EXPECT_EQ(map.GetBufferCapacity(), 0);
    auto hello = Token("h\xC3\xA9llo");
    const nuxo::VString& first = map.GetString(hello.data());
    EXPECT_EQ(first.GetLength(), 5);
    EXPECT_EQ(first.GetUniChar(2), 0xE9);
    EXPECT_EQ(map.GetBufferCapacity(), VZqTokenStringMap::kGrowth);
    EXPECT_EQ(&map.GetString(Token("h\xC3\xA9llo").data()), &first);

    auto empty = Token("");
    const nuxo::VString& none = map.GetString(empty.data());
    EXPECT_EQ(none.GetLength(), 0);
    EXPECT_EQ(&map.GetString(empty.data()), &none);

    // 100 distinct strings of 201 bytes fill more than two blocks.
    std::vector<const nuxo::VString*> seen;
    for (int i = 0; i < 100; ++i) {
        std::string s(200, 'x');
        s += char('0' + i % 10);
        s.replace(0, 3, std::to_string(100 + i));
        seen.push_back(&map.GetString(Token(s).data()));
    }
    EXPECT_EQ(map.GetBufferCapacity(), 3 * VZqTokenStringMap::kGrowth);
    EXPECT_EQ(&map.GetString(hello.data()), &first);
    for (int i = 0; i < 100; ++i) {
        std::string s(200, 'x');
        s += char('0' + i % 10);
        s.replace(0, 3, std::to_string(100 + i));
        EXPECT_EQ(&map.GetString(Token(s).data()), seen[size_t(i)]);
        EXPECT_EQ(seen[size_t(i)]->GetLength(), 201);
    }
}
