// The toolbox string: buffer sharing and the copy before a change, capacity steps, extraction
// and editing at their limits, searching, and tags.
#include <gtest/gtest.h>

#include <string>

#include "BGString.h"

namespace {

std::u16string Text(const BGString& s) { return std::u16string(s.GetCPointer(), static_cast<size_t>(s.GetLength())); }

}  // namespace

TEST(BGStringTest, EmptyStringsShareTheStaticBufferAndNeverWriteIt) {
    BGString empty;
    BGString copy(empty);
    EXPECT_EQ(copy.GetCPointer(), empty.GetCPointer());
    EXPECT_LT(copy.GetRefCount(), 0);
    copy += u'x';
    EXPECT_EQ(Text(copy), u"x");
    EXPECT_EQ(Text(empty), u"");
    EXPECT_EQ(empty.GetCPointer()[0], 0);
    EXPECT_EQ(empty.GetRefCount(), -1);
    EXPECT_EQ(BGString().GetLength(), 0);
    // Every road to an empty text ends on the static buffer without writing it.
    BGString a(u"abc");
    a.Empty();
    EXPECT_EQ(a.GetCPointer(), empty.GetCPointer());
    BGString b(u'q', 0);
    EXPECT_EQ(b.GetCPointer(), empty.GetCPointer());
    BGString c;
    c = static_cast<const char16_t*>(u"");
    c.FromUniBlock(u"zz", 0);
    c.Delete(0, 3);
    c.TrimLeft();
    c.TrimRight();
    EXPECT_EQ(c.Replace(u"a", u"b"), 0);
    EXPECT_EQ(c.GetCPointer(), empty.GetCPointer());
    EXPECT_EQ(empty.GetLength(), 0);
}

TEST(BGStringTest, ChangingASharedBufferCopiesItFirst) {
    BGString first(u"hello");
    BGString second(first);
    BGString third;
    third = first;
    EXPECT_EQ(first.GetRefCount(), 3);
    EXPECT_EQ(second.GetCPointer(), first.GetCPointer());
    second += u" world";
    EXPECT_EQ(Text(second), u"hello world");
    EXPECT_EQ(Text(first), u"hello");
    EXPECT_EQ(first.GetRefCount(), 2);
    third.Delete(0, 1);
    third.Insert(0, u'j');
    EXPECT_EQ(Text(third), u"jello");
    EXPECT_EQ(Text(first), u"hello");
    EXPECT_EQ(first.GetRefCount(), 1);
    // A string appended to itself.
    first += first;
    EXPECT_EQ(Text(first), u"hellohello");
    BGString sum = first + BGString(u"!");
    EXPECT_EQ(Text(sum), u"hellohello!");
}

TEST(BGStringTest, CapacityGrowsBySteps) {
    struct Case {
        int32_t length;
        int32_t capacity;
    };
    const Case cases[] = {{1, 64}, {63, 64}, {64, 128}, {127, 128}, {128, 256}, {255, 256},
                          {256, 512}, {511, 512}, {512, 613}, {1000, 1199}};
    for (const Case& c : cases) {
        BGString s(u'a', c.length);
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.length;
        EXPECT_EQ(s.GetLength(), c.length);
    }
    // Appending one unit at a time moves the text only at the steps.
    BGString grown;
    const char16_t* before = nullptr;
    int moves = 0;
    for (int i = 0; i < 200; ++i) {
        grown += u'x';
        if (grown.GetCPointer() != before) ++moves;
        before = grown.GetCPointer();
    }
    EXPECT_EQ(moves, 3);  // 64, 128, 256
}

TEST(BGStringTest, ExtractionAndEditingAtTheirLimits) {
    BGString five(u"abcde");
    EXPECT_EQ(five.Delete(2, 100), 5);
    EXPECT_EQ(Text(five), u"ab");
    EXPECT_EQ(five.Delete(-3, 1), 2);
    EXPECT_EQ(Text(five), u"b");
    EXPECT_EQ(five.Delete(1, 1), 1);
    EXPECT_EQ(five.Delete(0, 0), 1);

    BGString s(u"bc");
    EXPECT_EQ(s.Insert(-5, u'a'), 3);
    EXPECT_EQ(s.Insert(99, u'd'), 4);
    EXPECT_EQ(Text(s), u"abcd");

    BGString two(u"xy");
    EXPECT_EQ(Text(two.Mid(3)), u"");
    EXPECT_EQ(Text(two.Mid(2)), u"");
    EXPECT_EQ(Text(two.Mid(1)), u"y");
    EXPECT_EQ(Text(two.Mid(-1, 1)), u"x");
    EXPECT_EQ(Text(two.Mid(0, -1)), u"");
    EXPECT_EQ(Text(two.Left(-1)), u"");
    EXPECT_EQ(Text(two.Right(99)), u"xy");
    EXPECT_EQ(two.Right(99).GetCPointer(), two.GetCPointer());  // shared, not copied
    EXPECT_EQ(two.Mid(0, 2).GetCPointer(), two.GetCPointer());
    EXPECT_EQ(Text(two.Right(1)), u"y");

    BGString a3(u"aaa");
    EXPECT_EQ(a3.Replace(u"aa", u"b"), 1);
    EXPECT_EQ(Text(a3), u"ba");
    BGString path(u"a/b/c");
    EXPECT_EQ(path.Replace(u"/", u"::"), 2);
    EXPECT_EQ(Text(path), u"a::b::c");
    EXPECT_EQ(path.Replace(u"::", u""), 2);
    EXPECT_EQ(Text(path), u"abc");
    EXPECT_EQ(path.Replace(u"abc", u""), 1);
    EXPECT_EQ(path.GetLength(), 0);

    BGString spaced(u" \t text \n");
    spaced.TrimLeft();
    EXPECT_EQ(Text(spaced), u"text \n");
    spaced.TrimRight();
    EXPECT_EQ(Text(spaced), u"text");
}

TEST(BGStringTest, SearchingAndComparing) {
    BGString s(u"a-b-c");
    EXPECT_EQ(s.Find(u'-'), 1);
    EXPECT_EQ(s.Find(u'-', 2), 3);
    EXPECT_EQ(s.Find(u'-', 5), -1);
    EXPECT_EQ(BGString().Find(u'a'), -1);
    // Whole units: "-" shares its low byte with U+012D but is not it.
    BGString wide(u"-\u012D");
    EXPECT_EQ(wide.Find(u'\u012D'), 1);
    EXPECT_EQ(BGString(u"-").Find(u'\u012D'), -1);

    BGString text(u"Caf\u00E9 au lait");
    EXPECT_EQ(text.FindNoCase(BGString(u"CAFE"), 0), 0);
    EXPECT_EQ(text.FindNoCase(BGString(u"lait"), 3), 8);
    EXPECT_EQ(text.FindNoCase(BGString(u"caf"), 1), -1);
    EXPECT_EQ(text.FindNoCase(BGString(), 4), 0);
    EXPECT_EQ(text.FindNoCase(BGString(u"x"), text.GetLength()), -1);
    EXPECT_EQ(text.FindNoCase(BGString(u"x"), text.GetLength() + 1), -1);

    EXPECT_EQ(BGString::BGstrcmp(u"abc", u"abc"), 0);
    EXPECT_EQ(BGString::BGstrcmp(u"abc", u"abd"), -1);
    EXPECT_EQ(BGString::BGstrcmp(u"abd", u"ab"), 1);
    EXPECT_EQ(BGString::BGstrcmp(u"ab", u"abd"), -1);
    // Units from 0x8000 up are negative and sort first.
    EXPECT_EQ(BGString::BGstrcmp(u"\u8000", u"a"), -1);

    struct Number {
        const char16_t* text;
        int32_t value;
    };
    const Number numbers[] = {{u"123", 123}, {u"-42x", -42}, {u"", 0}, {u"-", 0}, {u"7-3", 7}, {u"x9", 0}};
    for (const Number& n : numbers) EXPECT_EQ(BGString(n.text).GetIntValue(), n.value);
}

TEST(BGStringTest, LegacyBytesAndMessageLists) {
    BGString mac("Caf\x8E");  // the legacy script's e acute
    EXPECT_EQ(Text(mac), u"Caf\u00E9");
    EXPECT_GE(mac.GetCapacity(), 4 * 2 + 40);
    BGString ansi;
    ansi += "na\xEFve";
    EXPECT_EQ(Text(ansi), u"na\u00EFve");
    BGString replaced(u"a\u00E9b");
    EXPECT_EQ(replaced.Replace("\x8E", "e"), 1);
    EXPECT_EQ(Text(replaced), u"aeb");

    BGString kept(u"kept");
    kept.gs(5, 0);
    kept.gs(5, -1);
    EXPECT_EQ(Text(kept), u"kept");
}

TEST(BGStringTest, Tags) {
    struct Case {
        const char16_t* text;
        bool closing;
        bool comment;
        int32_t index;
        int32_t length;
        int32_t number;
    };
    const Case cases[] = {
        {u"x <row> y", false, false, 2, 5, 0},
        {u"x <row;12> y", false, false, 2, 8, 12},
        {u"<row1> <row;3>", false, false, 7, 7, 3},  // a digit right after the name rejects
        {u"<row;1;2> <row>", false, false, 10, 5, 0},
        {u"<ROW>", false, false, 0, 5, 0},
        {u"<row </row>", true, false, 5, 6, 0},
        {u"<!--row--> ", false, true, 0, 10, 0},
        {u"<!--row;4-->", false, true, 0, 12, 4},
        {u"<!--row> <!--row-->", false, true, 9, 10, 0},
        {u"<rows>", false, false, -1, 0, 0},
        {u"", false, false, -1, 0, 0},
    };
    BGString name(u"row");
    for (const Case& c : cases) {
        int32_t length = -1, number = -1;
        EXPECT_EQ(BGString(c.text).FindTag(0, name, &length, c.closing, &number, c.comment), c.index)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).size();
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(number, c.number);
    }
    BGString page(u"<b;2>bold</b> tail");
    BGString inner(u"stale");
    int32_t number = 0;
    EXPECT_EQ(page.FindTagContent(0, BGString(u"b"), &number, inner, false), 13);
    EXPECT_EQ(Text(inner), u"bold");
    EXPECT_EQ(number, 2);
    EXPECT_EQ(BGString(u"<b>open only").FindTagContent(0, BGString(u"b"), &number, inner, false), -2);
    EXPECT_EQ(Text(inner), u"");
    EXPECT_EQ(BGString(u"none").FindTagContent(0, BGString(u"b"), &number, inner, false), -1);
}
