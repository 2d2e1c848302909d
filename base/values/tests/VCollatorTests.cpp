// Language-aware comparison and search: strengths, width, wildcards and localized texts.
// Every test pins its dialect by making its own manager, so the machine's locale does not matter.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "nuxo/ILocalizer.h"
#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "nuxo/VSystem.h"

using namespace nuxo;
using namespace std::string_view_literals;

namespace {

VIndex Len(const char16_t* s) { return VIndex(std::char_traits<char16_t>::length(s)); }

class CollatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        fManager = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1033, 1033, 1));
        ASSERT_TRUE(fManager);
        fCollator = fManager->GetCollator();
    }
    CompareResult Compare(const char16_t* a, const char16_t* b, bool diacritics) const {
        return fCollator->CompareString(a, Len(a), b, Len(b), diacritics);
    }
    bool Like(const char16_t* text, const char16_t* pattern, bool diacritics = false) const {
        return fCollator->EqualString_Like(text, Len(text), pattern, Len(pattern), diacritics);
    }
    VIndex Find(const char16_t* text, const char16_t* pattern, bool diacritics, VIndex* length) const {
        return fCollator->FindString(text, Len(text), pattern, Len(pattern), diacritics, length);
    }

    VRefPtr<VIntlMgr> fManager;
    VCollator* fCollator = nullptr;
};

TEST_F(CollatorTest, StrengthDecidesWhetherCaseAndDiacriticsCount) {
    struct Case { const char16_t* a; const char16_t* b; CompareResult without; CompareResult with; };
    static const Case kCases[] = {
        {u"Resume", u"résumé", CR_EQUAL, CR_SMALLER},
        {u"ABC", u"abc", CR_EQUAL, CR_BIGGER},
        {u"abc", u"abd", CR_SMALLER, CR_SMALLER},
        {u"b", u"A", CR_BIGGER, CR_BIGGER},
        {u"e\u0301", u"\u00e9", CR_EQUAL, CR_EQUAL},     // decomposed and composed accents
        {u"\uff41\uff42\uff43", u"abc", CR_EQUAL, CR_EQUAL},  // full-width forms
        {u"\uff76", u"\u30ab", CR_EQUAL, CR_EQUAL},      // half-width katakana
        {u"a\u3000b", u"a b", CR_EQUAL, CR_EQUAL},       // ideographic space
        {u"", u"", CR_EQUAL, CR_EQUAL},
        {u"", u"a", CR_SMALLER, CR_SMALLER},
        {u"a", u"", CR_BIGGER, CR_BIGGER},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Compare(c.a, c.b, false), c.without) << std::u16string(c.a).size();
        EXPECT_EQ(Compare(c.a, c.b, true), c.with) << std::u16string(c.a).size();
        EXPECT_EQ(fCollator->EqualString(c.a, Len(c.a), c.b, Len(c.b), false), c.without == CR_EQUAL);
        EXPECT_EQ(fCollator->EqualString(c.a, Len(c.a), c.b, Len(c.b), true), c.with == CR_EQUAL);
    }
}

// Long texts are scanned for width variants in blocks: a variant must be found wherever it stands,
// also after other characters above U+3000 that are not variants.
TEST_F(CollatorTest, WidthVariantsAnywhereInLongTexts) {
    for (size_t length : {size_t(7), size_t(8), size_t(33), size_t(100), size_t(300)}) {
        for (size_t at = 0; at < length; at += (length > 40 ? 7 : 1)) {
            for (const std::u16string& prefix : {std::u16string(), std::u16string(u"\u6f22\u5b57")}) {
                std::u16string plain = prefix + std::u16string(length, u'a');
                std::u16string wide = plain;
                wide[prefix.size() + at] = u'\uff41';  // full-width a
                EXPECT_EQ(Compare(wide.c_str(), plain.c_str(), true), CR_EQUAL) << length << " " << at;
                std::u16string blank = plain, spaced = plain;
                blank[prefix.size() + at] = u' ';
                spaced[prefix.size() + at] = u'\u3000';  // ideographic space
                EXPECT_EQ(Compare(spaced.c_str(), blank.c_str(), true), CR_EQUAL) << length << " " << at;
                // A real difference still counts, wherever the variant is.
                std::u16string other = wide;
                other.back() = u'b';
                EXPECT_EQ(Compare(wide.c_str(), other.c_str(), true), CR_SMALLER) << length << " " << at;
            }
        }
    }
}

TEST(CollatorDialect, OrderFollowsTheLanguage) {
    // "ä" sorts with "a" in German but after "z" in Swedish.
    auto german = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1031, 1031, 1));
    auto swedish = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1053, 1053, 1));
    ASSERT_TRUE(german && swedish);
    const char16_t* ae = u"\u00e4r";
    EXPECT_EQ(german->CompareString(ae, 2, u"zr", 2, true), CR_SMALLER);
    EXPECT_EQ(swedish->CompareString(ae, 2, u"zr", 2, true), CR_BIGGER);
}

TEST_F(CollatorTest, FindReportsPositionAndMatchedLengthInTheText) {
    struct Case { const char16_t* text; const char16_t* pattern; bool diacritics; VIndex position; VIndex length; };
    static const Case kCases[] = {
        {u"abc", u"", false, 1, 0},
        {u"", u"", false, 0, 0},
        {u"", u"a", false, 0, 0},
        {u"My RESUME", u"résumé", false, 4, 6},
        {u"My RESUME", u"résumé", true, 0, 0},
        {u"re\u0301sume\u0301", u"résumé", true, 1, 8},  // matched length counts the text's units
        {u"x\uff42\uff43", u"bc", true, 2, 2},
        {u"abcabc", u"c", true, 3, 1},
    };
    for (const auto& c : kCases) {
        VIndex length = -1;
        EXPECT_EQ(Find(c.text, c.pattern, c.diacritics, &length), c.position) << std::u16string(c.text).size();
        EXPECT_EQ(length, c.length);
    }
}

TEST_F(CollatorTest, LongTextsFoldWidthToo) {
    std::u16string text(300, u'x');
    text += u"\uff42\uff43";
    VIndex length = 0;
    EXPECT_EQ(fCollator->FindString(text.data(), VIndex(text.size()), u"bc", 2, true, &length), 301);
    EXPECT_EQ(length, 2);
    std::u16string plain(300, u'x');
    plain += u"bc";
    EXPECT_TRUE(fCollator->EqualString(text.data(), VIndex(text.size()), plain.data(), VIndex(plain.size()), true));
}

TEST_F(CollatorTest, ReversedFindBeginsAndEndsWith) {
    VIndex length = 0;
    EXPECT_EQ(fCollator->ReversedFindString(u"abab", 4, u"ab", 2, true, &length), 3);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(fCollator->ReversedFindString(u"aaa", 3, u"aa", 2, true, &length), 2);  // overlapping
    EXPECT_EQ(fCollator->ReversedFindString(u"abc", 3, u"x", 1, true, &length), 0);
    EXPECT_EQ(length, 0);

    EXPECT_TRUE(fCollator->EndsWithString(u"foobar", 6, u"Bar", 3, false, &length));
    EXPECT_EQ(length, 3);
    EXPECT_FALSE(fCollator->EndsWithString(u"foobar", 6, u"Bar", 3, true, &length));
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(fCollator->EndsWithString(u"barfoo", 6, u"bar", 3, false));
    EXPECT_TRUE(fCollator->EndsWithString(u"abc", 3, u"", 0, false));

    EXPECT_TRUE(fCollator->BeginsWithString(u"\u00c9t\u00e9", 3, u"et", 2, false, &length));
    EXPECT_EQ(length, 2);
    EXPECT_FALSE(fCollator->BeginsWithString(u"ab", 2, u"b", 1, false));
}

TEST_F(CollatorTest, LikeMatchesWildcardsAnywhere) {
    struct Case { std::u16string_view text; std::u16string_view pattern; bool diacritics; bool equal; };
    static const Case kCases[] = {
        {u"Hello", u"He@", false, true},
        {u"Hello", u"@llo", false, true},
        {u"Hello", u"H@o", false, true},
        {u"Hello", u"@", false, true},
        {u"Hello", u"Help@", false, false},
        {u"Hello", u"@ell@", false, true},
        {u"Hello", u"@x@", false, false},
        {u"Hello", u"hello", false, true},
        {u"Hello", u"hello", true, false},
        {u"h\u00e9llo", u"he@", false, true},
        {u"h\u00e9llo", u"he@", true, false},
        {u"", u"@", false, true},
        {u"", u"@a", false, false},
        {u"abc", u"", false, false},
        {u"a\0b\u001b"sv, u"ab", true, true},  // control units are skipped in either text
        {u"ab", u"a\u001bb", true, true},
        {u"a\tb", u"ab", true, false},          // but not a tab
        {u"e\u0301", u"e", true, false},         // a trailing accent goes to the collator
        {u"e\u0301", u"e", false, true},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(fCollator->EqualString_Like(c.text.data(), VIndex(c.text.size()), c.pattern.data(),
                                              VIndex(c.pattern.size()), c.diacritics),
                  c.equal)
            << std::string(c.pattern.begin(), c.pattern.end()) << " diacritics " << c.diacritics;
    }
    EXPECT_EQ(fCollator->CompareString_Like(u"Hello", 5, u"He@", 3, false), CR_EQUAL);
    EXPECT_EQ(fCollator->CompareString_Like(u"abc", 3, u"abd@", 4, false), CR_SMALLER);
    EXPECT_EQ(fCollator->CompareString_Like(u"abc", 3, u"abd", 3, false), CR_SMALLER);
    EXPECT_EQ(fCollator->CompareString_Like(u"abcd", 4, u"abc", 3, false), CR_BIGGER);
}

TEST_F(CollatorTest, WildcardOnlyAtEndsWhenTheOptionIsSet) {
    fCollator->SetOptions(fCollator->GetOptions() | VCollator::kWildCharOnlyAtEnds);
    EXPECT_TRUE(Like(u"a@b", u"a@b"));
    EXPECT_FALSE(Like(u"axb", u"a@b"));
    EXPECT_TRUE(Like(u"xyzb", u"@b"));
    EXPECT_FALSE(Like(u"xyzc", u"@b"));
    EXPECT_TRUE(Like(u"xbcy", u"@bc@"));
    EXPECT_TRUE(Like(u"bcde", u"bc@"));
    EXPECT_EQ(fCollator->CompareString_Like(u"zzz", 3, u"@bc@", 4, false), CR_SMALLER);
    EXPECT_EQ(fCollator->CompareString_Like(u"zzzzz", 5, u"@bc@", 4, false), CR_BIGGER);
}

TEST_F(CollatorTest, WildCharCanBeChangedResetAndCloned) {
    fCollator->SetWildChar(u'*');
    EXPECT_EQ(fManager->GetWildChar(), u'*');
    EXPECT_TRUE(Like(u"Hello", u"He*"));
    EXPECT_FALSE(Like(u"Hello", u"He@"));
    VRefPtr<VCollator> clone = VRefPtr<VCollator>::Adopt(fCollator->Clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetWildChar(), u'*');
    EXPECT_EQ(clone->GetDialectCode(), 1033u);
    fManager->Reset();
    EXPECT_EQ(fManager->GetWildChar(), u'@');
    EXPECT_EQ(clone->GetWildChar(), u'*');
}

TEST_F(CollatorTest, PatternsFitForARangeSearch) {
    struct Case { const char16_t* pattern; bool compatible; };
    static const Case kCases[] = {
        {u"", true}, {u"abc", true}, {u"abc@", true}, {u"a@c", false}, {u"@abc", false},
        {u"\u304b\u306a@", false}, {u"\u30ab\u30ca", true}, {u"\uff76@", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(fCollator->IsPatternCompatibleWithDichotomyAndDiacritics(c.pattern, Len(c.pattern)), c.compatible);
}

TEST_F(CollatorTest, SignatureNamesTheSystemAndTheCollationVersion) {
    VString signature;
    fManager->GetStringComparisonAlgorithmSignature(signature);
    std::string text(signature.GetCPointer(), signature.GetCPointer() + signature.GetLength());
    VString osVersion;
    VSystem::GetOSVersionString(osVersion);
    std::string expected = "system:" + std::string(osVersion.GetCPointer(), osVersion.GetCPointer() + osVersion.GetLength());
    EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
    EXPECT_NE(text.find("icu-collator:"), std::string::npos) << text;
    auto& platform = static_cast<VCollator_system*>(fCollator)->GetPlatformCompare();
    EXPECT_NE(text.find(platform.GetCollatorVersion()), std::string::npos);

    VString keyword(u"kept");
    fManager->GetKewordAlgorithmSignature(keyword);
    EXPECT_TRUE(keyword.EqualToUSASCIICString("AlphaNum"));
}

class MapLocalizer : public ILocalizer {
public:
    DialectCode GetLocalizationLanguage() override { return 1033; }
    bool LocalizeErrorMessage(VError, VString&) override { return false; }
    bool LocalizeStringWithKey(const VString& key, VString& outText) override {
        std::u16string k(key.GetCPointer(), size_t(key.GetLength()));
        auto found = fTexts.find(k);
        if (found == fTexts.end()) return false;
        outText.FromUniString(found->second.data(), VIndex(found->second.size()));
        return true;
    }
    bool LocalizeStringWithDotStringsKey(const VString&, VString&) override { return false; }
    const VValueBag* RetainGroupBag(const VString&) override { return nullptr; }
    std::map<std::u16string, std::u16string> fTexts{{u"greeting", u"Bonjour"}};
};

TEST(LocalizeString, AsksTheProcessLocalizerThenFallsBackToTheDefault) {
    EXPECT_TRUE(LocalizeString(VString("greeting"), "Hello").EqualToUSASCIICString("Hello"));
    EXPECT_TRUE(LocalizeString(VString("greeting")).IsEmpty());

    MapLocalizer localizer;
    SetProcessLocalizer(&localizer);
    EXPECT_TRUE(LocalizeString(VString("greeting"), "Hello").EqualToUSASCIICString("Bonjour"));
    EXPECT_TRUE(LocalizeString(VString("unknown"), "Default").EqualToUSASCIICString("Default"));
    EXPECT_TRUE(LocalizeString(VString("unknown")).IsEmpty());
    SetProcessLocalizer(nullptr);
}

}  // namespace
