// Splitting, joining, trimming and XML escaping of strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialectTestSupport.h"
#include "StringTestSupport.h"
#include "nuxo/VArrayValue.h"
#include "nuxo/VString.h"

using namespace nuxo;
using nuxo::test::StCurrentDialect;
using nuxo::test::Units;

namespace {

// The pieces between bars, "<null>" for a null piece.
std::u16string Bars(const std::vector<VString>& pieces) {
    std::u16string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += u'|';
        out += pieces[i].IsNull() ? u"<null>" : Units(pieces[i]);
    }
    return out;
}

}  // namespace

TEST(VStringSplit, AtAUnit) {
    struct Case { const char16_t* text; bool keepEmpty; bool trim; const char16_t* pieces; bool found; size_t count; };
    static const Case kCases[] = {
        {u"a,,b", true, false, u"a||b", true, 3},
        {u"a,,b", false, false, u"a|b", true, 2},
        {u"a,", true, false, u"a|", true, 2},
        {u"a,", false, false, u"a", true, 1},
        {u",", true, false, u"|", true, 2},
        {u",a", true, false, u"|a", true, 2},
        {u"abc", true, false, u"abc", false, 1},
        {u"", true, false, u"", false, 1},     // the empty text itself
        {u"", false, false, u"", false, 0},
        {u" a , b ,  ", true, true, u"a|b|", true, 3},
        {u" a , b ,  ", false, true, u"a|b", true, 2},
        {u" a , b ,  ", false, false, u" a | b |  ", true, 3},
        {u"\u00e9,\u00c9", false, false, u"\u00e9|\u00c9", true, 2},
    };
    for (const auto& c : kCases) {
        std::vector<VString> pieces{VString("left over")};
        EXPECT_EQ(VString(c.text).GetSubStrings(u',', pieces, c.keepEmpty, c.trim), c.found) << Bars(pieces).size();
        EXPECT_EQ(pieces.size(), c.count);
        EXPECT_EQ(Bars(pieces), c.pieces);
    }
    // Into a string array, which loses what it held.
    VArrayString array;
    array.AppendString(VString("left over"));
    EXPECT_TRUE(VString(u"a,,b,").GetSubStrings(u',', array, true));
    ASSERT_EQ(array.GetCount(), 4);
    const char16_t* kExpected[] = {u"a", u"", u"b", u""};
    for (int32_t i = 0; i < 4; ++i) {
        VString piece;
        array.GetString(piece, i + 1);
        EXPECT_EQ(Units(piece), kExpected[i]) << i;
    }

    std::vector<VString> pieces;
    EXPECT_FALSE(VString(true).GetSubStrings(u',', pieces, true));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(pieces[0].IsNull());
}

TEST(VStringSplit, AtATextFoundByTheCollator) {
    StCurrentDialect english(1033);
    struct Case { const char16_t* text; const char16_t* separator; bool keepEmpty; bool diacritical; const char16_t* pieces; bool found; size_t count; };
    static const Case kCases[] = {
        {u"a, b, c", u", ", false, true, u"a|b|c", true, 3},
        {u"aXbxc", u"x", false, false, u"a|b|c", true, 3},
        {u"aXbxc", u"x", false, true, u"aXb|c", true, 2},
        {u"a\u00e9be", u"E", false, false, u"a|b", true, 2},
        {u"a\u00e9be", u"E", true, false, u"a|b|", true, 3},   // separator at the end
        {u"--a----b--", u"--", true, true, u"|a||b|", true, 5},
        {u"--a----b--", u"--", false, true, u"a|b", true, 2},
        {u"abc", u"x", true, true, u"abc", false, 1},
        {u"abc", u"", true, true, u"abc", false, 1},          // no separator: the whole text
        {u"", u"x", true, true, u"", false, 0},               // unlike the unit form, nothing
    };
    for (const auto& c : kCases) {
        std::vector<VString> pieces{VString("left over")};
        EXPECT_EQ(VString(c.text).GetSubStrings(VString(c.separator), pieces, c.keepEmpty, false, c.diacritical), c.found);
        EXPECT_EQ(pieces.size(), c.count) << Bars(pieces).size();
        EXPECT_EQ(Bars(pieces), c.pieces);
    }
    std::vector<VString> pieces;
    EXPECT_TRUE(VString(u" a ; b ;  ").GetSubStrings(VString(";"), pieces, true, true));
    EXPECT_EQ(Bars(pieces), u"a|b|");
}

TEST(VStringSplit, Join) {
    std::vector<VString> pieces{VString("a"), VString("b"), VString("c")};
    VString s("old");
    EXPECT_TRUE(s.Join(pieces, VString(", ")));
    EXPECT_EQ(Units(s), u"a, b, c");
    EXPECT_TRUE(s.Join(pieces, u'/'));
    EXPECT_EQ(Units(s), u"a/b/c");
    EXPECT_TRUE(s.Join({VString(), VString("x"), VString()}, u'-'));
    EXPECT_EQ(Units(s), u"-x-");

    VString null(true);
    EXPECT_TRUE(null.Join({}, u','));
    EXPECT_TRUE(null.IsEmpty());
    EXPECT_FALSE(null.IsNull());

    // The separator or a piece may be the string itself.
    VString self("+");
    EXPECT_TRUE(self.Join(pieces, self));
    EXPECT_EQ(Units(self), u"a+b+c");
    std::vector<VString> withSelf{VString("x"), VString("y")};
    EXPECT_TRUE(withSelf[0].Join(withSelf, u';'));
    EXPECT_EQ(Units(withSelf[0]), u"x;y");

    // A result past the longest text fails and leaves the text as it was. The pieces share one
    // buffer, so this costs one text of 2^25 units.
    VString big;
    ASSERT_NE(big.GetCPointerForWrite(1 << 25), nullptr);
    big.Validate(1 << 25);
    std::vector<VString> many(64, big);
    VString target("kept");
    EXPECT_FALSE(target.Join(many, u','));
    EXPECT_EQ(Units(target), u"kept");
}

TEST(VStringSplit, WhiteSpace) {
    struct Case { const char16_t* text; bool leading; bool trailing; bool withManager; const char16_t* result; int32_t lead; int32_t trail; };
    static const Case kCases[] = {
        {u"\t x ", true, true, false, u"x", 2, 1},
        {u"\t x ", true, false, false, u"x ", 2, -7},
        {u"\t x ", false, true, false, u"\t x", -7, 1},
        {u"  ", true, true, false, u"", 2, 0},
        {u"  ", false, true, false, u"", -7, 2},
        {u"", true, true, false, u"", 0, 0},
        {u"x", true, true, false, u"x", 0, 0},
        {u"\u00a0\u3000x\u2003\t", true, true, true, u"x\u2003\t", 2, 0},  // the manager's spaces: no tab
        {u"\tx\u00a0", true, true, true, u"\tx", 0, 1},
        {u"ab\xd83d ", true, true, false, u"ab", 0, 1},  // a high surrogate left last goes too
    };
    StCurrentDialect english(1033);
    for (const auto& c : kCases) {
        VString s(c.text);
        int32_t lead = -7, trail = -7;
        s.RemoveWhiteSpaces(c.leading, c.trailing, &lead, &trail, c.withManager ? english.Get() : nullptr);
        EXPECT_EQ(Units(s), c.result);
        EXPECT_EQ(lead, c.lead) << Units(s).size();
        EXPECT_EQ(trail, c.trail) << Units(s).size();
    }

    struct TrimCase { const char16_t* text; const char16_t* result; };
    static const TrimCase kTrims[] = {
        {u"  a b  ", u"a b"}, {u"   ", u""}, {u"\tx\t", u"\tx\t"}, {u" x", u"x"}, {u"x ", u"x"}, {u"", u""},
    };
    for (const auto& c : kTrims) {
        VString s(c.text);
        s.TrimeSpaces();
        EXPECT_EQ(Units(s), c.result);
    }
    VString untouched("abc");
    untouched.SetDirty(false);
    untouched.TrimeSpaces();
    EXPECT_FALSE(untouched.IsDirty());
}

TEST(VStringSplit, EscapingForXML) {
    struct Case { const char16_t* text; bool controls; const char16_t* escaped; };
    static const Case kCases[] = {
        {u"a<b>&\"c\"'d'", false, u"a&lt;b&gt;&amp;&quot;c&quot;&apos;d&apos;"},
        {u"\t\n\x01&", true, u"\t\n&#x01;&amp;"},
        {u"\t\n\x01&", false, u"\t\n\x01&amp;"},
        {u"\x7f\x1f\r\x0b", true, u"&#x7F;&#x1F;\r&#x0B;"},
        {u"&", false, u"&amp;"},
        {u"", true, u""},
        {u"\u00e9\U0001F600", true, u"\u00e9\U0001F600"},
    };
    for (const auto& c : kCases) {
        VString s(c.text);
        s.TranscodeToXML(c.controls);
        EXPECT_EQ(Units(s), c.escaped);
    }
    // A text with nothing to escape keeps its buffer.
    VString plain("nothing to escape in this text");
    const UniChar* before = plain.GetCPointer();
    plain.TranscodeToXML(true);
    EXPECT_EQ(plain.GetCPointer(), before);

    VString out;
    VString("<x>").GetXMLString(out);
    EXPECT_EQ(Units(out), u"&lt;x&gt;");
}

TEST(VStringSplit, UnescapingXML) {
    struct Case { const char16_t* text; const char16_t* decoded; };
    static const Case kCases[] = {
        {u"&#x41;", u"A"},
        {u"&#x4a;&#X41;", u"J&#X41;"},
        {u"&#65;", u"&#65;"},  // decimal references stay
        {u"&apos;&quot;&lt;&gt;&amp;", u"'\"<>&"},
        {u"a&amp", u"a&amp"},  // no semicolon inside the text
        {u"&amp;lt;", u"&lt;"},  // decoded once
        {u"&&amp;", u"&&"},
        {u"&#x1F600;", u"\U0001F600"},  // past U+FFFF: a surrogate pair
        {u"&#x10FFFF;", u"\U0010FFFF"},
        {u"&#x110000;", u"&#x110000;"},  // not characters: kept
        {u"&#x100000041;", u"&#x100000041;"},
        {u"&#xD800;", u"&#xD800;"},
        {u"&#x0;", u"&#x0;"},
        {u"&#x10000;", u"\U00010000"},
        {u"&#x;", u"&#x;"},
        {u"&#x4G;", u"&#x4G;"},
        {u"&unknown; &", u"&unknown; &"},
        {u"", u""},
    };
    for (const auto& c : kCases) {
        VString s(c.text);
        s.TranscodeFromXML();
        EXPECT_EQ(Units(s), c.decoded);
    }
    VString plain("a & b");
    const UniChar* before = plain.GetCPointer();
    plain.TranscodeFromXML();
    EXPECT_EQ(plain.GetCPointer(), before);

    // Escaping then unescaping gives the text back.
    VString original(u"<a href=\"x&y\">it's \x01\x7f\u00e9</a>");
    VString xml;
    original.GetXMLString(xml);
    VString back;
    EXPECT_TRUE(back.FromXMLString(xml));
    EXPECT_EQ(Units(back), Units(original));
}

TEST(VStringSplit, DateShapes) {
    struct Case { const char* text; bool iso; bool nonAmbiguous; };
    static const Case kCases[] = {
        {"2024-01-31", true, false},  {"2024-1-31", false, false}, {"2024/01/31", false, false},
        {"!!2024-01-31!!", false, true}, {"!!2024-01-31!", false, false}, {"!2024-01-31!!", false, false},
        {"", false, false},           {"2024-01-3a", false, false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(VString(c.text).IsISODate(), c.iso) << c.text;
        EXPECT_EQ(VString(c.text).IsNonAmbigousDate(), c.nonAmbiguous) << c.text;
    }
}
