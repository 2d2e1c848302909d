// Language-aware comparison and search of strings, through the current international manager
// (pinned to English here) or the one compare options carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialectTestSupport.h"
#include "StringTestSupport.h"
#include "nuxo/VCollator.h"
#include "nuxo/VString.h"

using namespace nuxo;
using nuxo::test::StCurrentDialect;
using nuxo::test::Units;

namespace {

class VStringLanguage : public ::testing::Test {
protected:
    StCurrentDialect fEnglish{1033};
};

// A string's pointer form.
std::vector<char> PtrForm(const VString& text) {
    uint64_t scratch = 0;
    std::vector<char> bytes(text.GetSpace(scratch));
    text.WriteToPtr(bytes.data());
    return bytes;
}

}  // namespace

TEST_F(VStringLanguage, ComparesWithAndWithoutDiacritics) {
    struct Case { const char16_t* a; const char16_t* b; bool diacritical; CompareResult result; };
    static const Case kCases[] = {
        {u"Resume", u"r\u00e9sum\u00e9", false, CR_EQUAL},
        {u"Resume", u"r\u00e9sum\u00e9", true, CR_SMALLER},
        {u"ABC", u"abc", false, CR_EQUAL},
        {u"ABC", u"abc", true, CR_BIGGER},  // lower case first at the third level
        {u"a", u"B", true, CR_SMALLER},     // by the alphabet, not by the unit values
        {u"\u00e9", u"f", true, CR_SMALLER},
        {u"", u"a", false, CR_SMALLER},
        {u"a", u"", false, CR_BIGGER},
        {u"", u"", true, CR_EQUAL},
        {u"\uff21", u"a", false, CR_EQUAL},  // full-width forms count as their plain ones
    };
    for (const auto& c : kCases) {
        VString a(c.a), b(c.b);
        EXPECT_EQ(a.CompareToString(b, c.diacritical), c.result) << Units(a).size() << " " << c.diacritical;
        EXPECT_EQ(a.EqualToString(b, c.diacritical), c.result == CR_EQUAL);
        EXPECT_EQ(a.CompareTo(b, c.diacritical), c.result);
        EXPECT_EQ(a.CompareToSameKind(&b, c.diacritical), c.result);
        EXPECT_EQ(a.EqualToSameKind(&b, c.diacritical), c.result == CR_EQUAL);
    }
}

TEST_F(VStringLanguage, MatchesPatternsWithTheWildcard) {
    struct Case { std::u16string text; const char16_t* pattern; bool diacritical; bool equal; };
    const Case kCases[] = {
        {u"Hello", u"He@", true, true},
        {u"Hello", u"@llo", true, true},
        {u"Hello", u"H@o", true, true},
        {u"Hello", u"@", true, true},
        {u"Hello", u"Help@", true, false},
        {u"h\u00e9llo", u"HE@", false, true},
        {u"h\u00e9llo", u"HE@", true, false},
        {u"Hello", u"hello", false, true},
        {std::u16string(u"a\0b\x1b", 4), u"ab", true, true},  // control units are skipped
        {u"a\tb", u"ab", true, false},                          // but not tabs
    };
    for (const auto& c : kCases) {
        VString text, pattern(c.pattern);
        text.FromUniString(c.text.data(), int32_t(c.text.size()));
        EXPECT_EQ(text.EqualToString_Like(pattern, c.diacritical), c.equal) << Units(pattern).size();
        EXPECT_EQ(text.CompareToString_Like(pattern, c.diacritical) == CR_EQUAL, c.equal);
        EXPECT_EQ(text.EqualToSameKind_Like(&pattern, c.diacritical), c.equal);
    }
    EXPECT_EQ(VString("Hello").CompareToString_Like(VString("Help@"), true), CR_SMALLER);
    EXPECT_EQ(VString("Hello").CompareToString_Like(VString("Ha@"), true), CR_BIGGER);
}

TEST_F(VStringLanguage, FindsAndTestsEnds) {
    VString text(u"Caf\u00e9 and CAFE");
    struct Case { const char16_t* pattern; int32_t start; bool diacritical; int32_t position; };
    static const Case kCases[] = {
        {u"cafe", 1, false, 1},   {u"cafe", 2, false, 10}, {u"cafe", 1, true, 0}, {u"CAFE", 1, true, 10},
        {u"and", 0, true, 6},     {u"and", 7, true, 0},    {u"x", 1, false, 0},   {u"E", 14, false, 0},
        {u"e", 13, false, 13},    {u"e", 15, false, 0},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(text.Find(VString(c.pattern), c.start, c.diacritical), c.position) << c.start;

    VString name(u"R\u00e9sum\u00e9 of the year.txt");
    EXPECT_TRUE(name.BeginsWith(VString("resume"), false));
    EXPECT_FALSE(name.BeginsWith(VString("resume"), true));
    EXPECT_TRUE(name.BeginsWith(VString(u"R\u00e9sum\u00e9"), true));
    EXPECT_TRUE(name.BeginsWith(VString(""), true));
    EXPECT_FALSE(name.BeginsWith(VString("of"), false));
    EXPECT_TRUE(name.EndsWith(VString(".TXT"), false));
    EXPECT_FALSE(name.EndsWith(VString(".TXT"), true));
    EXPECT_FALSE(VString("ab").BeginsWith(VString("abc"), false));
    // A long text answers as a short one: only the prefix's length plus a margin is looked at.
    VString longText(std::string(5000, 'x').insert(0, "prefix ").c_str());
    EXPECT_TRUE(longText.BeginsWith(VString("PREFIX x"), false));
}

TEST_F(VStringLanguage, ExchangesWhatTheCollatorMatches) {
    struct Case { const char16_t* text; const char16_t* pattern; const char16_t* replacement; int32_t start; int32_t maxCount; bool diacritical; const char16_t* result; };
    static const Case kCases[] = {
        {u"Caf\u00e9 caf\u00e9 CAFE", u"cafe", u"tea", 1, 100, false, u"tea tea tea"},
        {u"Caf\u00e9 caf\u00e9 CAFE", u"cafe", u"tea", 1, 2, false, u"tea tea CAFE"},
        {u"Caf\u00e9 caf\u00e9 CAFE", u"cafe", u"tea", 2, 100, false, u"Caf\u00e9 tea tea"},
        {u"Caf\u00e9 caf\u00e9 CAFE", u"cafe", u"tea", 1, 100, true, u"Caf\u00e9 caf\u00e9 CAFE"},
        {u"Caf\u00e9 caf\u00e9 CAFE", u"cafe", u"tea", 1, 0, false, u"Caf\u00e9 caf\u00e9 CAFE"},
        {u"a cafe\u0301 b", u"caf\u00e9", u"tea", 1, 100, false, u"a tea b"},  // 5 units matched by 4
        {u"aa", u"a", u"aa", 1, 100, true, u"aaaa"},  // inserted text is not searched again
        {u"abc", u"", u"x", 1, 100, true, u"abc"},
        {u"abc", u"c", u"", 1, 100, true, u"ab"},
        {u"", u"a", u"b", 1, 100, true, u""},
    };
    for (const auto& c : kCases) {
        VString text(c.text);
        text.Exchange(VString(c.pattern), VString(c.replacement), c.start, c.maxCount, c.diacritical);
        EXPECT_EQ(Units(text), c.result) << Units(VString(c.text)).size() << " " << c.start << " " << c.maxCount;
    }
    // An explicit collator decides instead of the current one: in Swedish, a and \u00e4 are two
    // letters even without diacritics.
    auto swedish = VRefPtr<VCollator>::Adopt(VCollator_system::Create(1053));
    ASSERT_TRUE(swedish);
    VString text(u"b\u00e4 ba");
    text.Exchange(VString("a"), VString("x"), 1, 100, false, swedish.Get());
    EXPECT_EQ(Units(text), u"b\u00e4 bx");
    text.Exchange(VString("a"), VString("x"), 1, 100, false);
    EXPECT_EQ(Units(text), u"bx bx");
}

TEST_F(VStringLanguage, ValueComparisons) {
    enum Op {
        kBegining, kPtr, kSwapPtr, kBeginingPtr, kIsTheBeginingPtr, kEqualPtr,
        kLike, kBeginingLike, kPtrLike, kSwapPtrLike, kBeginingPtrLike, kIsTheBeginingPtrLike, kEqualPtrLike, kSwapEqualPtrLike,
    };
    struct Case { Op op; const char* a; const char* b; CompareResult result; };
    static const Case kCases[] = {
        {kBegining, "abcdef", "ABC", CR_EQUAL},           {kBegining, "ab", "abc", CR_SMALLER},
        {kPtr, "a", "B", CR_SMALLER},                     {kSwapPtr, "a", "B", CR_BIGGER},
        {kBeginingPtr, "abcdef", "abc", CR_EQUAL},        {kBeginingPtr, "abc", "abcdef", CR_SMALLER},
        {kIsTheBeginingPtr, "abc", "abcdef", CR_EQUAL},   {kIsTheBeginingPtr, "abcdef", "abc", CR_BIGGER},
        {kEqualPtr, "Hello", "HELLO", CR_EQUAL},          {kEqualPtr, "Hello", "Help", CR_SMALLER},
        {kLike, "Hello", "he@", CR_EQUAL},                {kBeginingLike, "Hello", "hx@", CR_SMALLER},
        {kPtrLike, "Hello", "@LLO", CR_EQUAL},            {kSwapPtrLike, "H@", "Hello", CR_EQUAL},
        {kSwapPtrLike, "Hello", "H@", CR_SMALLER},         {kBeginingPtrLike, "Hello", "HE", CR_EQUAL},
        {kIsTheBeginingPtrLike, "He@", "Hello", CR_SMALLER}, {kEqualPtrLike, "Hello", "h@o", CR_EQUAL},
        {kSwapEqualPtrLike, "h@o", "Hello", CR_EQUAL},    {kSwapEqualPtrLike, "Hello", "h@o", CR_SMALLER},
    };
    for (const auto& c : kCases) {
        VString a(c.a), b(c.b);
        std::vector<char> ptr = PtrForm(b);
        CompareResult result = CR_UNRELEVANT;
        switch (c.op) {
            case kBegining: result = a.CompareBeginingToSameKind(&b); break;
            case kPtr: result = a.CompareToSameKindPtr(ptr.data()); break;
            case kSwapPtr: result = a.Swap_CompareToSameKindPtr(ptr.data()); break;
            case kBeginingPtr: result = a.CompareBeginingToSameKindPtr(ptr.data()); break;
            case kIsTheBeginingPtr: result = a.IsTheBeginingToSameKindPtr(ptr.data()); break;
            case kEqualPtr: result = a.EqualToSameKindPtr(ptr.data()) ? CR_EQUAL : CR_SMALLER; break;
            case kLike: result = a.CompareToSameKind_Like(&b); break;
            case kBeginingLike: result = a.CompareBeginingToSameKind_Like(&b); break;
            case kPtrLike: result = a.CompareToSameKindPtr_Like(ptr.data()); break;
            case kSwapPtrLike: result = a.Swap_CompareToSameKindPtr_Like(ptr.data()); break;
            case kBeginingPtrLike: result = a.CompareBeginingToSameKindPtr_Like(ptr.data()); break;
            case kIsTheBeginingPtrLike: result = a.IsTheBeginingToSameKindPtr_Like(ptr.data()); break;
            case kEqualPtrLike: result = a.EqualToSameKindPtr_Like(ptr.data()) ? CR_EQUAL : CR_SMALLER; break;
            case kSwapEqualPtrLike: result = a.Swap_EqualToSameKindPtr_Like(ptr.data()) ? CR_EQUAL : CR_SMALLER; break;
        }
        EXPECT_EQ(result, c.result) << c.op << " " << c.a << " " << c.b;
    }
}

TEST_F(VStringLanguage, ValueComparisonsWithOptions) {
    VString abc("abc"), abcdef("ABCDEF");
    std::vector<char> ptr = PtrForm(abcdef);
    VCompareOptions options;
    EXPECT_EQ(abc.CompareToSameKindWithOptions(&abcdef, options), CR_SMALLER);
    EXPECT_EQ(abc.CompareToSameKindPtrWithOptions(ptr.data(), options), CR_SMALLER);
    EXPECT_EQ(abc.Swap_CompareToSameKindPtrWithOptions(ptr.data(), options), CR_BIGGER);
    options.SetBeginsWith(true);
    EXPECT_EQ(abc.CompareToSameKindWithOptions(&abcdef, options), CR_SMALLER);  // only this text is cut
    EXPECT_EQ(abc.CompareToSameKindPtrWithOptions(ptr.data(), options), CR_EQUAL);
    EXPECT_EQ(abc.Swap_CompareToSameKindPtrWithOptions(ptr.data(), options), CR_EQUAL);
    EXPECT_EQ(abcdef.CompareToSameKindWithOptions(&abc, options), CR_EQUAL);
    EXPECT_FALSE(abc.EqualToSameKindWithOptions(&abcdef, options));  // equality takes whole texts
    EXPECT_FALSE(abc.EqualToSameKindPtrWithOptions(ptr.data(), options));
    options.SetDiacritical(true);
    EXPECT_EQ(abc.CompareToSameKindPtrWithOptions(ptr.data(), options), CR_SMALLER);

    // The like switch, with the wildcard of the manager the options carry.
    StCurrentDialect other(1033);
    other.Get()->GetCollator()->SetWildChar(u'*');
    VString hello("Hello"), starred("he*"), at("he@");
    VCompareOptions like;
    like.SetLike(true);
    like.SetIntlManager(fEnglish.Get());  // the current manager is "other", with '*'
    EXPECT_EQ(hello.CompareToSameKindWithOptions(&at, like), CR_EQUAL);
    EXPECT_TRUE(hello.EqualToSameKindWithOptions(&at, like));
    EXPECT_FALSE(hello.EqualToSameKindWithOptions(&starred, like));
    like.SetIntlManager(nullptr);  // none: the current one
    EXPECT_TRUE(hello.EqualToSameKindPtrWithOptions(PtrForm(starred).data(), like));
    EXPECT_TRUE(hello.EqualToString_Like(starred));
}
