// Character classes from the library's tables, case mapping, words and whole-word search.
#include <gtest/gtest.h>

#include <string>

#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

using namespace nuxo;

namespace {

TEST(CharClasses, TablesAnswerMembership) {
    struct Case { UniChar c; bool alpha; bool digit; bool punctuation; bool space; };
    static const Case kCases[] = {
        {u'a', true, false, false, false},
        {u'Z', true, false, false, false},
        {u'5', false, true, false, false},
        {0x00E9, true, false, false, false},   // é
        {0x0E01, true, false, false, false},   // Thai ko kai
        {0x4E00, true, false, false, false},   // first and last CJK ideographs
        {0x4E01, true, false, false, false},   // and every one between them
        {0x7A7A, true, false, false, false},
        {0x9FA5, true, false, false, false},
        {0x9FA6, false, false, false, false},
        {0xAC01, true, false, false, false},   // Hangul syllables likewise
        {0xD7A3, true, false, false, false},
        {0x00BD, false, true, false, false},   // one half
        {0x2460, false, true, false, false},   // circled one
        {0x0661, false, true, false, false},   // Arabic-Indic one
        {u'!', false, false, true, false},
        {u'$', false, false, false, false},    // currency is no punctuation
        {u'@', false, false, true, false},
        {0xFF65, false, false, true, false},
        {u' ', false, false, false, true},
        {0x00A0, false, false, false, true},
        {0x200B, false, false, false, true},
        {0x3000, false, false, false, true},
        {u'\t', false, false, false, false},
        {u'\r', false, false, false, false},
        {u'\n', false, false, false, false},
        {0xFFFF, false, false, false, false},
        {0x0000, false, false, false, false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(VIntlMgr::IsAlpha(c.c), c.alpha) << std::hex << int(c.c);
        EXPECT_EQ(VIntlMgr::IsDigit(c.c), c.digit) << std::hex << int(c.c);
        EXPECT_EQ(VIntlMgr::IsPunctuation(c.c), c.punctuation) << std::hex << int(c.c);
        EXPECT_EQ(VIntlMgr::IsSpace(c.c), c.space) << std::hex << int(c.c);
    }
    EXPECT_EQ(VIntlMgr::CharDigitValue(u'0'), 0);
    EXPECT_EQ(VIntlMgr::CharDigitValue(u'9'), 9);
    EXPECT_EQ(VIntlMgr::CharDigitValue(0x0661), -1);
    EXPECT_EQ(VIntlMgr::CharDigitValue(u'a'), -1);
}

TEST(CharClasses, MacRomanClasses) {
    struct Case { uint8_t c; bool classes[6]; };
    static const Case kCases[] = {
        {'a', {true, true, true, true, true, false}},
        {'7', {true, true, false, true, false, true}},
        {'_', {true, true, true, true, true, false}},
        {0x8A, {true, true, true, false, false, false}},  // a-umlaut
        {0xCE, {true, true, true, false, false, false}},  // OE ligature
        {'\t', {true, false, false, false, false, false}},
        {0x7F, {false, false, false, false, false, false}},
        {0x01, {false, false, false, false, false, false}},
        {' ', {true, false, false, false, false, false}},
    };
    for (const auto& c : kCases) {
        for (uint8_t k = 0; k < 6; ++k) EXPECT_EQ(VIntlMgr::IsAMacCharacter(c.c, k), c.classes[k]) << int(c.c) << " " << int(k);
        EXPECT_FALSE(VIntlMgr::IsAMacCharacter(c.c, 6));
    }
}

class WordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fManager = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1033, 1033, 1));
        ASSERT_TRUE(fManager);
    }
    VRefPtr<VIntlMgr> fManager;
};

TEST_F(WordsTest, CaseMappingIsFullAndIndependentOfTheDialect) {
    struct Case { std::u16string text; bool upper; std::u16string expected; };
    const Case kCases[] = {
        {u"stra\u00dfe", true, u"STRASSE"},
        {u"\u00c0\u00c9 Ab", false, u"\u00e0\u00e9 ab"},
        {u"istanbul", true, u"ISTANBUL"},
        {std::u16string(300, u'x'), true, std::u16string(300, u'X')},
        // Three units for one: more than twice the text, both on the stack path and the long one.
        {std::u16string(200, u'\u0390'), true, [] {
             std::u16string s;
             for (int i = 0; i < 200; ++i) s += u"\u0399\u0308\u0301";
             return s;
         }()},
        {std::u16string(400, u'\u0390'), true, [] {
             std::u16string s;
             for (int i = 0; i < 400; ++i) s += u"\u0399\u0308\u0301";
             return s;
         }()},
        {u"", true, u""},
    };
    auto turkish = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1055, 1055, 1));
    ASSERT_TRUE(turkish);
    for (const auto& c : kCases) {
        for (VIntlMgr* manager : {fManager.Get(), turkish.Get()}) {
            VString text;
            text.FromUniString(c.text.data(), VIndex(c.text.size()));
            manager->ToUpperLowerCase(text, false, c.upper);
            EXPECT_EQ(std::u16string(text.GetCPointer(), size_t(text.GetLength())), c.expected)
                << c.text.size() << " in " << manager->GetDialectCode();
        }
    }
}

TEST_F(WordsTest, StringsMapCaseThroughTheCurrentManager) {
    VIntlMgr::SetDefaultMgr(fManager.Get());
    VString text("Stra\xc3\x9f" "e \xc3\x89t\xc3\xa9");
    text.ToUpperCase();
    EXPECT_EQ(std::u16string(text.GetCPointer(), size_t(text.GetLength())), u"STRASSE \u00c9T\u00c9");
    text.ToLowerCase();
    EXPECT_EQ(std::u16string(text.GetCPointer(), size_t(text.GetLength())), u"strasse \u00e9t\u00e9");
    text.Decompose();  // kept as it is
    EXPECT_EQ(text.GetLength(), 11);
}

TEST_F(WordsTest, WordBoundaries) {
    struct Case { std::u16string text; VIndexRanges words; };
    const Case kCases[] = {
        {u"ab, c1", {{1, 2}, {5, 2}}},
        {u"", {}},
        {u"  ", {}},
        {u"\u65e5\u672c\u8a9e \ud55c\uad6d\uc5b4", {{1, 3}, {5, 3}}},
        {u"l'arbre", {{1, 1}, {3, 5}}},
        {u"x\u0001y", {{1, 1}, {3, 1}}},
    };
    for (const auto& c : kCases) {
        VIndexRanges words{{9, 9}};
        VString text;
        text.FromUniString(c.text.data(), VIndex(c.text.size()));
        EXPECT_TRUE(fManager->GetWordBoundariesWithOptions(text, words, kWordBoundariesWords));
        EXPECT_EQ(words, c.words) << c.text.size();
    }
    VIndexRanges words{{9, 9}};
    EXPECT_FALSE(fManager->GetWordBoundariesWithOptions(VString("a b"), words, 0));
    EXPECT_TRUE(words.empty());
}

TEST_F(WordsTest, FindWordMatchesWholeWordsOnly) {
    struct Case { const char* text; const char* word; bool like; bool diacritics; bool found; };
    static const Case kCases[] = {
        {"cat category", "cat", false, false, true},
        {"category", "cat", false, false, false},
        {"a category, cat.", "cat", false, false, true},
        {"xaaa", "aa", false, false, false},
        {"my r\xc3\xa9sum\xc3\xa9", "RESUME", false, false, true},
        {"my r\xc3\xa9sum\xc3\xa9", "resume", false, true, false},
        {"the category", "cat@", true, false, true},   // a pattern against each word
        {"the category", "cat@", false, false, false},  // without like, @ is searched as it is
        {"the dog", "cat@", true, false, false},
    };
    for (const auto& c : kCases) {
        VCompareOptions options;
        options.SetLike(c.like);
        options.SetDiacritical(c.diacritics);
        EXPECT_EQ(fManager->FindWord(VString(c.text), VString(c.word), options), c.found) << c.text << " / " << c.word;
    }
}

TEST_F(WordsTest, FindStringsKeepsOccurrencesByMode) {
    struct Case { EFindStringMode mode; bool all; VIndexRanges expected; };
    const Case kCases[] = {
        {eFindWholeWords, true, {{1, 3}}},
        {eFindAnywhere, true, {{1, 3}, {5, 3}}},
        {eFindAtWordStarts, true, {{1, 3}, {5, 3}}},
        {eFindAtWordEnds, true, {{1, 3}}},
        {eFindAnywhere, false, {{1, 3}}},
    };
    for (const auto& c : kCases) {
        VIndexRanges ranges{{9, 9}};
        fManager->FindStrings(VString("cat category"), VString("cat"), c.mode, false, ranges, c.all);
        EXPECT_EQ(ranges, c.expected) << int(c.mode) << " " << c.all;
    }
    VIndexRanges ranges;
    fManager->FindStrings(VString("bobcat concat"), VString("CAT"), eFindAtWordEnds, false, ranges, true);
    EXPECT_EQ(ranges, (VIndexRanges{{4, 3}, {11, 3}}));
    fManager->FindStrings(VString("bobcat concat"), VString("CAT"), eFindWholeWords, false, ranges, true);
    EXPECT_TRUE(ranges.empty());
    fManager->FindStrings(VString("abc"), VString(""), eFindAnywhere, false, ranges, true);
    EXPECT_TRUE(ranges.empty());
}

TEST_F(WordsTest, WordPieces) {
    const char16_t* text = u"l'arbre";
    EXPECT_TRUE(VIntlMgr::_HasApostropheSecondFollowedByVowel(text, 1, 7));
    EXPECT_TRUE(VIntlMgr::_HasApostropheSecondFollowedByVowel(u"L\u2019Ecole", 1, 7));
    EXPECT_FALSE(VIntlMgr::_HasApostropheSecondFollowedByVowel(u"l'rb", 1, 4));
    EXPECT_FALSE(VIntlMgr::_HasApostropheSecondFollowedByVowel(u"l'a", 1, 3));

    VIndexRanges pieces;
    EXPECT_TRUE(VIntlMgr::_SplitWordRangeOnDot(u"xa.b..c", 2, 6, pieces, false));
    EXPECT_EQ(pieces, (VIndexRanges{{2, 1}, {4, 1}, {7, 1}}));
    pieces.clear();
    EXPECT_TRUE(VIntlMgr::_SplitWordRangeOnDot(u"a.b", 1, 3, pieces, true));
    EXPECT_EQ(pieces, (VIndexRanges{{1, 1}, {2, 1}, {3, 1}}));
    pieces.clear();
    EXPECT_FALSE(VIntlMgr::_SplitWordRangeOnDot(u"ab", 1, 2, pieces, true));
    EXPECT_TRUE(pieces.empty());
}

TEST_F(WordsTest, TextStaysInLogicalOrder) {
    std::vector<VBidiRun> runs;
    std::vector<int32_t> levels{5, 5};
    EXPECT_EQ(fManager->GetBidiRuns(u"abcd\r", 5, runs, levels, 3, true), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].fStart, 0);
    EXPECT_EQ(runs[0].fEnd, 4);
    EXPECT_EQ(runs[0].fDirection, 1);
    EXPECT_EQ(levels, std::vector<int32_t>{0});
    EXPECT_EQ(fManager->GetBidiRuns(u"abcd\r", 5, runs, levels, 2, false), 0);
    EXPECT_EQ(runs[0].fEnd, 5);

    VString empty, ret(u"\r"), word("ab");
    EXPECT_TRUE(fManager->TextLogicalToVisual(empty, 0));
    EXPECT_TRUE(fManager->TextLogicalToVisual(ret, 0));
    EXPECT_FALSE(fManager->TextLogicalToVisual(word, 0));
    EXPECT_TRUE(word.EqualToUSASCIICString("ab"));
}

}  // namespace
