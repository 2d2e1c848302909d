// Raw string editing, search and comparison: positions are 1-based and out-of-range arguments
// change nothing; the results below are exact code-unit results.
#include <gtest/gtest.h>

#include <string>

#include "StringTestSupport.h"
#include "nuxo/VString.h"

using namespace nuxo;
using nuxo::test::CounterOf;
using nuxo::test::Units;

TEST(VStringEditing, InsertRemoveReplace) {
    enum Op { kInsertUnit, kInsertText, kRemove, kReplace };
    struct Case { Op op; const char* text; const char* arg; UniChar unit; int32_t pos; int32_t count; const char* result; };
    static const Case kCases[] = {
        {kInsertUnit, "abcde", "", u'X', 1, 0, "Xabcde"},
        {kInsertUnit, "abcde", "", u'X', 5, 0, "abcdXe"},
        {kInsertUnit, "abcde", "", u'X', 10, 0, "abcdeX"},   // past the end appends
        {kInsertUnit, "abcde", "", 0, 2, 0, "abcde"},        // unit 0: nothing
        {kInsertUnit, "abcde", "", u'X', 0, 0, "abcde"},
        {kInsertText, "abcde", "XY", 0, 3, 0, "abXYcde"},
        {kInsertText, "abcde", "XY", 0, 6, 0, "abcdeXY"},
        {kInsertText, "abcde", "XY", 0, -1, 0, "abcde"},
        {kInsertText, "", "XY", 0, 1, 0, "XY"},
        {kRemove, "abcde", "", 0, 3, 100, "ab"},
        {kRemove, "abcde", "", 0, 2, 2, "ade"},
        {kRemove, "abcde", "", 0, 6, 1, "abcde"},
        {kRemove, "abcde", "", 0, 0, 1, "abcde"},
        {kRemove, "abcde", "", 0, 1, -1, "abcde"},
        {kReplace, "abcdef", "XYZ", 0, 4, 2, "abcXYZf"},
        {kReplace, "abcdef", "XYZ", 0, 4, 10, "abcXYZ"},
        {kReplace, "abcdef", "X", 0, 2, 3, "aXef"},
        {kReplace, "abcdef", "XY", 0, 2, 2, "aXYdef"},
        {kReplace, "abcdef", "XY", 0, 7, 1, "abcdef"},
        {kReplace, "abcdef", "XY", 0, 1, 0, "abcdef"},
    };
    for (const auto& c : kCases) {
        VString s(c.text);
        switch (c.op) {
            case kInsertUnit: s.Insert(c.unit, c.pos); break;
            case kInsertText: s.Insert(VString(c.arg), c.pos); break;
            case kRemove: s.Remove(c.pos, c.count); break;
            case kReplace: s.Replace(VString(c.arg), c.pos, c.count); break;
        }
        EXPECT_TRUE(s.EqualToUSASCIICString(c.result)) << c.op << " " << c.text << " " << c.pos << " -> "
                                                        << std::string(Units(s).begin(), Units(s).end());
    }
}

TEST(VStringEditing, EditsOfAStringWithItselfOrASharedCopy) {
    VString s("abc");
    s.Insert(s, 2);
    EXPECT_TRUE(s.EqualToUSASCIICString("aabcbc"));
    s.AppendString(s);
    EXPECT_TRUE(s.EqualToUSASCIICString("aabcbcaabcbc"));
    s.Replace(s, 1, 100);
    EXPECT_TRUE(s.EqualToUSASCIICString("aabcbcaabcbc"));
    s.AppendUniChars(s.GetCPointer() + 1, 3);  // from its own buffer, which the growth replaces
    EXPECT_TRUE(s.EqualToUSASCIICString("aabcbcaabcbcabc"));

    VString original("shared text, long");
    VString copy(original);
    copy.Remove(1, 7);
    EXPECT_TRUE(original.EqualToUSASCIICString("shared text, long"));
    EXPECT_TRUE(copy.EqualToUSASCIICString("text, long"));
}

TEST(VStringEditing, TruncateKeepsPairsAndLeavesFlags) {
    const UniChar text[] = {u'a', u'b', 0xD83D, 0xDE00, u'c', 0};
    struct Case { int32_t length; bool keepPairs; int32_t result; };
    static const Case kCases[] = {{3, true, 2}, {3, false, 3}, {4, true, 4}, {-2, false, 0}, {9, false, 5}};
    for (const auto& c : kCases) {
        VString s(text);
        s.SetDirty(false);
        s.Truncate(c.length, c.keepPairs);
        EXPECT_EQ(s.GetLength(), c.result) << c.length;
        EXPECT_EQ(s.GetCPointer()[s.GetLength()], 0);
        EXPECT_FALSE(s.IsDirty());
    }
}

TEST(VStringEditing, TruncateShrinksOnlyOversizedBuffers) {
    VString s;
    for (int i = 0; i < 100; ++i) s.AppendUniChar(u'x');
    int32_t maxLength = s.GetMaxLength();
    ASSERT_EQ(maxLength, 125);
    s.Truncate(90);  // 90 + 11 + 32 >= 125: kept
    EXPECT_EQ(s.GetMaxLength(), maxLength);
    s.Truncate(20);  // tight buffer of 20 units
    EXPECT_EQ(s.GetMaxLength(), 29);
    EXPECT_EQ(Units(s), std::u16string(20, u'x'));
}

TEST(VStringEditing, SubStringsBeforeAndAfter) {
    VString s("abcdef");
    struct Case { int32_t pos; int32_t count; const char* sub; const char* before; const char* after; };
    static const Case kCases[] = {
        {1, 0, "", "", "bcdef"},
        {0, 2, "", "", "abcdef"},
        {2, 3, "bcd", "a", "cdef"},
        {5, 10, "ef", "abcd", "f"},
        {6, 1, "f", "abcde", ""},
        {7, 1, "", "abcdef", ""},
    };
    for (const auto& c : kCases) {
        VString out("previous");
        s.GetSubString(c.pos, c.count, out);
        EXPECT_TRUE(out.EqualToUSASCIICString(c.sub)) << c.pos;
        EXPECT_TRUE(s.Before(c.pos).EqualToUSASCIICString(c.before)) << c.pos;
        EXPECT_TRUE(s.After(c.pos).EqualToUSASCIICString(c.after)) << c.pos;
    }
    VString t("abcdef");
    t.SubString(2, 3);
    EXPECT_TRUE(t.EqualToUSASCIICString("bcd"));
    t.SubString(2, 50);
    EXPECT_TRUE(t.EqualToUSASCIICString("cd"));
    t.SubString(3, 0);
    EXPECT_TRUE(t.IsEmpty());
}

TEST(VStringEditing, FindUniChar) {
    VString s("abcabc");
    struct Case { UniChar unit; int32_t start; bool backwards; int32_t found; };
    static const Case kCases[] = {
        {u'b', 1, false, 2}, {u'b', 3, false, 5}, {u'b', -4, false, 2}, {u'b', 7, false, 0},
        {u'b', 6, true, 5},  {u'b', 4, true, 2},  {u'a', 1, true, 1},   {u'z', 1, false, 0},
    };
    for (const auto& c : kCases) EXPECT_EQ(s.FindUniChar(c.unit, c.start, c.backwards), c.found) << c.start;
    EXPECT_EQ(VString().FindUniChar(u'a'), 0);
}

TEST(VStringEditing, FindRawStringOfShortAndLongPatterns) {
    struct Case { std::u16string text; std::u16string pattern; int32_t found; };
    std::u16string longPattern(299, u'a');
    longPattern += u'b';
    const Case kCases[] = {
        {u"hello", u"", 1},
        {u"", u"", 1},
        {u"hello", u"llo", 3},
        {u"aaab", u"aab", 2},               // needs the fall-back through the failure table
        {u"abababc", u"ababc", 3},
        {u"abc", u"abcd", 0},
        {u"abc", u"x", 0},
        {std::u16string(500, u'a') + u"b", longPattern, 202},
        {std::u16string(500, u'a'), longPattern, 0},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(VString::FindRawString(c.text.data(), int32_t(c.text.size()), c.pattern.data(),
                                         int32_t(c.pattern.size())),
                  c.found)
            << c.pattern.size();
    }
}

// The search skips to places where the pattern's first and last units stand, eight units at a
// time: every place around those blocks, and periodic texts that make most candidates fail late,
// must give what a plain scan gives.
TEST(VStringEditing, FindRawStringAgreesWithAPlainScan) {
    auto plain = [](const std::u16string& text, const std::u16string& pattern) {
        size_t at = text.find(pattern);
        return at == std::u16string::npos ? 0 : int32_t(at) + 1;
    };
    auto find = [](const std::u16string& text, const std::u16string& pattern) {
        return VString::FindRawString(text.data(), int32_t(text.size()), pattern.data(), int32_t(pattern.size()));
    };
    const std::u16string patterns[] = {u"x", u"xy", u"xzy", u"needle", std::u16string(40, u'q') + u"x"};
    for (const std::u16string& pattern : patterns) {
        for (size_t length = pattern.size(); length < 64; ++length) {
            for (size_t at = 0; at + pattern.size() <= length; ++at) {
                std::u16string text(length, u'.');
                text.replace(at, pattern.size(), pattern);
                EXPECT_EQ(find(text, pattern), plain(text, pattern)) << pattern.size() << " " << length << " " << at;
            }
            // Absent, with the first and the last unit scattered around.
            std::u16string text(length, u'.');
            for (size_t i = 0; i < length; i += 3) text[i] = pattern.front();
            for (size_t i = 1; i < length; i += 5) text[i] = pattern.back();
            EXPECT_EQ(find(text, pattern), plain(text, pattern)) << pattern.size() << " " << length;
        }
    }
    // Units above 0x7FFF compare as units, not as signed numbers.
    std::u16string wide = u"\u00e9\uff21\u8000\uffff\u0041";
    EXPECT_EQ(find(wide + wide, u"\uffff\u0041\u00e9"), 4);
    // Periodic texts: almost every place is a candidate that fails at its end.
    for (size_t size : {size_t(200), size_t(5000), size_t(100000)}) {
        std::u16string text(size, u'a');
        std::u16string pattern = std::u16string(60, u'a') + u"b" + std::u16string(60, u'a');
        EXPECT_EQ(find(text, pattern), 0);
        text.replace(size - pattern.size(), pattern.size(), pattern);
        EXPECT_EQ(find(text, pattern), plain(text, pattern)) << size;
        std::u16string abab;
        while (abab.size() < size) abab += u"ab";
        EXPECT_EQ(find(abab + u"abc", u"ababc"), int32_t(abab.size()) - 1) << size;
    }
}

TEST(VStringEditing, ExchangeRawStringByLength) {
    struct Case { const char* text; const char* pattern; const char* with; int32_t start; int32_t max; const char* result; int32_t count; };
    static const Case kCases[] = {
        {"aaaa", "aa", "b", 1, 10, "bb", 2},
        {"aaaa", "aa", "b", 1, 1, "baa", 1},
        {"abca", "a", "xyz", 1, 10, "xyzbcxyz", 2},
        {"abca", "a", "xyz", 2, 10, "abcxyz", 1},
        {"abcabc", "bc", "XY", 1, 10, "aXYaXY", 2},   // same length, in place
        {"abcabc", "bc", "", 1, 10, "aa", 2},
        {"abcabc", "zz", "X", 1, 10, "abcabc", 0},
        {"abcabc", "a", "X", 1, 0, "abcabc", 0},
        {"aaa", "a", "aa", 1, 10, "aaaaaa", 3},       // inserted text is never searched again
        {"xax", "a", "LONGER", 1, 10, "xLONGERx", 1},
    };
    for (const auto& c : kCases) {
        VString s(c.text);
        EXPECT_EQ(s.ExchangeRawString(VString(c.pattern), VString(c.with), c.start, c.max), c.count) << c.text;
        EXPECT_TRUE(s.EqualToUSASCIICString(c.result)) << c.text << " " << c.pattern << " " << c.with;
    }
}

TEST(VStringEditing, ExchangeRawStringGrowsOnceForManyOccurrences) {
    // More occurrences than the first block of gaps holds.
    VString s;
    for (int i = 0; i < 3000; ++i) s.AppendUniChars(u"a-", 2);
    VString copy(s);
    EXPECT_EQ(s.ExchangeRawString(VString("-"), VString("<>")), 3000);
    EXPECT_EQ(s.GetLength(), 9000);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(Units(s).substr(size_t(i) * 3, 3), u"a<>") << i;
    EXPECT_EQ(copy.GetLength(), 6000);  // the shared copy is untouched
}

TEST(VStringEditing, ExchangeOfOneUnit) {
    struct Case { const char* text; int32_t start; int32_t max; const char* result; };
    static const Case kCases[] = {
        {"a.b.c.d", 1, 10, "a-b-c-d"}, {"a.b.c.d", 3, 10, "a.b-c-d"}, {"a.b.c.d", 1, 2, "a-b-c.d"},
        {"a.b.c.d", 0, 10, "a.b.c.d"}, {"a.b.c.d", 1, 0, "a.b.c.d"},  {"", 1, 1, ""},
    };
    for (const auto& c : kCases) {
        VString s(c.text);
        s.SetDirty(false);
        s.Exchange(u'.', u'-', c.start, c.max);
        EXPECT_TRUE(s.EqualToUSASCIICString(c.result)) << c.text << " " << c.start;
        EXPECT_FALSE(s.IsDirty());
    }
    VString original("x.y and more text");
    VString copy(original);
    copy.Exchange(u'.', u'-');
    EXPECT_TRUE(original.EqualToUSASCIICString("x.y and more text"));
    EXPECT_EQ(CounterOf(original), 1);
}

TEST(VStringEditing, RawComparisons) {
    struct Case { const char* a; const char* b; CompareResult raw; CompareResult rawCase; bool equal; bool begins; bool ends; };
    static const Case kCases[] = {
        {"abc", "abcd", CR_SMALLER, CR_SMALLER, false, false, false},
        {"abcd", "abc", CR_BIGGER, CR_BIGGER, false, true, false},
        {"ABC", "abc", CR_SMALLER, CR_EQUAL, false, false, false},
        {"a", "B", CR_BIGGER, CR_SMALLER, false, false, false},
        {"abc", "abc", CR_EQUAL, CR_EQUAL, true, true, true},
        {"abc", "", CR_BIGGER, CR_BIGGER, false, true, true},
        {"xbc", "bc", CR_BIGGER, CR_BIGGER, false, false, true},
    };
    for (const auto& c : kCases) {
        VString a(c.a), b(c.b);
        EXPECT_EQ(a.CompareToStringRaw(b), c.raw) << c.a << " " << c.b;
        EXPECT_EQ(a.CompareToStringRawCase(b), c.rawCase) << c.a << " " << c.b;
        EXPECT_EQ(a.EqualToStringRaw(b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(a.BeginsWithRawString(b), c.begins) << c.a << " " << c.b;
        EXPECT_EQ(a.EndsWithRawString(b), c.ends) << c.a << " " << c.b;
    }
    const UniChar high[] = {0xFFFF, 0};
    EXPECT_EQ(VString("z").CompareToStringRaw(VString(high)), CR_SMALLER);  // units compare unsigned
    EXPECT_FALSE(VString("abc").EqualToUSASCIICString("ab"));
    EXPECT_FALSE(VString("ab").EqualToUSASCIICString("abc"));
    EXPECT_TRUE(VString("").EqualToUSASCIICString(nullptr));
}

TEST(VStringEditing, HashValues) {
    for (UniChar u : {UniChar(u'a'), UniChar(0xFFFF)}) EXPECT_EQ(VString(u).GetHashValue(), (257u + u) * 3u);
    EXPECT_EQ(VString().GetHashValue(), 0u);
    // Long texts hash only their first and last 8 units.
    VString a("0123456789abcdefXYZ-------------ABCDEFGH");
    VString b("0123456789abcdefxyz+++++++++++++ABCDEFGH");
    EXPECT_EQ(a.GetHashValue(), b.GetHashValue());
    EXPECT_NE(VString("ab").GetHashValue(), VString("ba").GetHashValue());
}

TEST(VStringEditing, SimilarityIsTheCommonSubsequenceShare) {
    struct Case { const char* a; const char* b; double similarity; };
    static const Case kCases[] = {{"abc", "axbxc", 1.0}, {"abcd", "ab", 0.5}, {"", "abc", 0.0},
                                  {"abc", "", 0.0},      {"abc", "xyz", 0.0}, {"axbxc", "abc", 0.6}};
    for (const auto& c : kCases) EXPECT_DOUBLE_EQ(VString(c.a).SimilarToString(VString(c.b)), c.similarity) << c.a;
}

TEST(VStringEditing, AppendingAndConcatenation) {
    VString a("left");
    VString b(a);
    VString sum = a + VString(" right");
    EXPECT_TRUE(sum.EqualToUSASCIICString("left right"));
    EXPECT_TRUE(a.EqualToUSASCIICString("left"));
    EXPECT_EQ(CounterOf(b), 2);

    VString chained;
    chained.AppendUniChar(u'a').AppendUniChars(u"bc", 2).AppendString(VString("de")).AppendValue(VString("fg"));
    EXPECT_TRUE(chained.EqualToUSASCIICString("abcdefg"));
}
