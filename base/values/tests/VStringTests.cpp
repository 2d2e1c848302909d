// String storage: growth, copy-on-write sharing, buffer kinds, construction from C, UTF-16 and
// wide texts. A counted buffer's counter is read where it lives, behind the text.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ProcessTestSupport.h"
#include "StringTestSupport.h"
#include "nuxo/VInlineString.h"
#include "nuxo/VOsTypeString.h"
#include "nuxo/VString.h"

using namespace nuxo;
using nuxo::test::CounterOf;
using nuxo::test::PointsInto;
using nuxo::test::Units;
using nuxo_test::ProcessTest;

namespace {

VString Repeat(UniChar unit, int32_t count) {
    VString s;
    for (int32_t i = 0; i < count; ++i) s.AppendUniChar(unit);
    return s;
}

}  // namespace

TEST(VStringStorage, GrowthGivesAmortisedMaximumLengths) {
    struct Case { int32_t length; int32_t growTo; int32_t maxLength; };
    static const Case kCases[] = {
        {0, 1, 13},        // first filling: 2 units of slack, rounded to 16
        {0, 20, 29},
        {5, 10, 45},       // small text: 32 units of slack
        {900, 1000, 1501}, // larger text: half its size
    };
    for (const auto& c : kCases) {
        VString s;
        s.FromUniString(Repeat(u'x', c.length).GetCPointer(), c.length);
        ASSERT_TRUE(s._ReallocBuffer(c.growTo, true));
        EXPECT_EQ(s.GetMaxLength(), c.maxLength) << c.length << " -> " << c.growTo;
        EXPECT_EQ(s.GetLength(), c.length);
        EXPECT_EQ(CounterOf(s), 1);
    }
    VString appended;
    appended.AppendUniChar(u'a');
    EXPECT_EQ(appended.GetMaxLength(), 13);
}

TEST(VStringStorage, ImpossibleLengthsFailAndLeaveTheText) {
    VString s("abc");
    const UniChar* before = s.GetCPointer();
    for (int32_t length : {-1, 0x7FFFFFFD, INT32_MAX}) {
        EXPECT_FALSE(s._ReallocBuffer(length, true)) << length;
        EXPECT_EQ(s.GetCPointer(), before);
        EXPECT_TRUE(s.EqualToUSASCIICString("abc"));
    }
    s.FromUniString(u"xy", -1);
    EXPECT_TRUE(s.EqualToUSASCIICString("abc"));
}

TEST(VStringStorage, CopiesShareCountedBuffersUntilOneWrites) {
    VString a("hello world");
    VString b(a);
    EXPECT_EQ(a.GetCPointer(), b.GetCPointer());
    EXPECT_EQ(CounterOf(a), 2);

    b.AppendUniChar(u'!');
    EXPECT_NE(a.GetCPointer(), b.GetCPointer());
    EXPECT_TRUE(a.EqualToUSASCIICString("hello world"));
    EXPECT_TRUE(b.EqualToUSASCIICString("hello world!"));
    EXPECT_EQ(CounterOf(a), 1);
    EXPECT_EQ(CounterOf(b), 1);

    // Writing a single unit or appending nothing also unshares.
    VString c(a);
    EXPECT_TRUE(c.SetUniChar(1, u'H'));
    EXPECT_TRUE(a.EqualToUSASCIICString("hello world"));
    VString d(a);
    d.AppendUniChars(nullptr, 0);
    EXPECT_NE(d.GetCPointer(), a.GetCPointer());

    VString e;
    e = a;
    EXPECT_EQ(e.GetCPointer(), a.GetCPointer());
    e.Truncate(3);
    EXPECT_TRUE(a.EqualToUSASCIICString("hello world"));
    EXPECT_TRUE(e.EqualToUSASCIICString("hel"));
}

TEST(VStringStorage, InlineAndCallerTextsAreCopiedNotShared) {
    UniChar buffer[16] = u"caller";
    VString over(buffer, sizeof(buffer));
    VString copy(over);
    EXPECT_FALSE(PointsInto(buffer, sizeof(buffer), copy));
    EXPECT_TRUE(copy.EqualToUSASCIICString("caller"));

    VStr<8> small("abc");
    VString fromInline(small);
    EXPECT_NE(fromInline.GetCPointer(), small.GetCPointer());
    EXPECT_TRUE(fromInline.EqualToUSASCIICString("abc"));

    VString moved(std::move(over));  // the caller's buffer is not owned: moving copies
    EXPECT_FALSE(PointsInto(buffer, sizeof(buffer), moved));
}

TEST(VStringStorage, CallerBufferTakesWritesUntilFull) {
    UniChar buffer[8] = {0};
    VString s(buffer, sizeof(buffer));
    EXPECT_EQ(s.GetMaxLength(), 7);
    for (int i = 0; i < 7; ++i) s.AppendUniChar(UniChar(u'a' + i));
    EXPECT_EQ(s.GetCPointer(), buffer);
    s.AppendUniChar(u'h');
    EXPECT_FALSE(PointsInto(buffer, sizeof(buffer), s));
    EXPECT_TRUE(s.EqualToUSASCIICString("abcdefgh"));
    EXPECT_EQ(std::u16string(buffer, 7), u"abcdefg");
    EXPECT_EQ(CounterOf(s), 1);
}

TEST(VStringStorage, CallerBufferOfUnknownSizeOnlyTakesSameLengthWrites) {
    UniChar buffer[] = u"abc";
    VString s(buffer, 3, VSize(-1));
    EXPECT_EQ(s.GetMaxLength(), 3);
    EXPECT_TRUE(s.SetUniChar(2, u'X'));
    EXPECT_EQ(buffer[1], u'X');
    s.AppendUniChar(u'd');
    EXPECT_NE(s.GetCPointer(), buffer);
    EXPECT_EQ(std::u16string(buffer), u"aXc");
    EXPECT_TRUE(s.EqualToUSASCIICString("aXcd"));

    VString none(static_cast<UniChar*>(nullptr), 0, VSize(-1));
    EXPECT_TRUE(none.IsNull());
    EXPECT_TRUE(none.IsEmpty());
}

TEST(VStringStorage, MovingACountedBufferKeepsItsAddressAndCount) {
    VString a("a text long enough for the heap");
    const UniChar* buffer = a.GetCPointer();
    VString b(std::move(a));
    EXPECT_EQ(b.GetCPointer(), buffer);
    EXPECT_EQ(CounterOf(b), 1);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetMaxLength(), 0);

    VString c("other");
    c = std::move(b);
    EXPECT_EQ(c.GetCPointer(), buffer);
    EXPECT_EQ(CounterOf(c), 1);
    EXPECT_TRUE(b.IsEmpty());

    VStr<4> target;
    target = std::move(c);
    EXPECT_EQ(target.GetCPointer(), buffer);
}

TEST(VStringStorage, NullTravelsWithCopiesAndClears) {
    VString null(true);
    VString copy(null);
    EXPECT_TRUE(copy.IsNull());
    EXPECT_TRUE(copy.IsEmpty());

    VString target("something on the heap");
    target = null;
    EXPECT_TRUE(target.IsNull());
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(target.GetMaxLength(), 0);

    target.AppendUniChar(u'x');  // any change of text makes it not null
    EXPECT_FALSE(target.IsNull());

    target.SetNull(true);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_FALSE(target.SetUniChar(1, u'a'));
    EXPECT_EQ(target.GetUniChar(1), 0);
}

TEST(VStringStorage, DirectAccessIsBoundedToTheText) {
    VString s("abc");
    struct Case { int32_t pos; UniChar unit; };
    static const Case kCases[] = {{0, 0}, {1, u'a'}, {3, u'c'}, {4, 0}, {-5, 0}};
    for (const auto& c : kCases) EXPECT_EQ(s.GetUniChar(c.pos), c.unit) << c.pos;
    EXPECT_FALSE(s.SetUniChar(0, u'x'));
    EXPECT_FALSE(s.SetUniChar(4, u'x'));
    EXPECT_TRUE(s.EqualToUSASCIICString("abc"));

    s.SetDirty(false);
    EXPECT_TRUE(s.SetUniChar(1, u'z'));
    EXPECT_FALSE(s.IsDirty());  // a single-unit write leaves the dirty flag alone

    UniChar* p = s.GetCPointerForWrite(10);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(s.GetMaxLength(), 10);
    for (int i = 3; i < 10; ++i) p[i] = u'-';
    EXPECT_TRUE(s.Validate(10));
    EXPECT_EQ(Units(s), u"zbc-------");
    EXPECT_FALSE(s.Validate(s.GetMaxLength() + 1));
}

TEST(VStringStorage, RetainBufferHandsOutACountedReference) {
    VStr<8> inlineText("abc");
    int32_t length = -1, maxLength = -1;
    UniChar* buffer = inlineText.RetainBuffer(&length, &maxLength);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(maxLength, 3);
    int32_t count;
    memcpy(&count, buffer + 4, sizeof(count));  // (3 + 2) rounded down to even
    EXPECT_EQ(count, 1);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    VString::ReleaseCountedBuffer(buffer, maxLength);

    VString heap("shared heap text");
    buffer = heap.RetainBuffer(&length, &maxLength);
    EXPECT_EQ(buffer, heap.GetCPointer());
    EXPECT_EQ(maxLength, heap.GetMaxLength());
    EXPECT_EQ(CounterOf(heap), 2);
    VString::ReleaseCountedBuffer(buffer, maxLength);
    EXPECT_EQ(CounterOf(heap), 1);

    EXPECT_EQ(VString().RetainBuffer(&length, &maxLength), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(maxLength, 0);
}

TEST(VStringStorage, InlineStringsNeedNoAllocationUpToTheirCapacity) {
    VStr<4> s("abcd");
    EXPECT_TRUE(PointsInto(&s, sizeof(s), s));
    EXPECT_EQ(s.GetMaxLength(), 4);
    s.AppendUniChar(u'e');
    EXPECT_FALSE(PointsInto(&s, sizeof(s), s));
    EXPECT_TRUE(s.EqualToUSASCIICString("abcde"));
    s.Truncate(2);  // back inline: the heap buffer is far larger than needed
    EXPECT_TRUE(PointsInto(&s, sizeof(s), s));
    EXPECT_TRUE(s.EqualToUSASCIICString("ab"));

    VStr<31> a("copied");
    VStr<31> b(a);
    VStr<31> c;
    c = a;
    EXPECT_TRUE(PointsInto(&b, sizeof(b), b));
    EXPECT_TRUE(PointsInto(&c, sizeof(c), c));
    EXPECT_TRUE(c.EqualToUSASCIICString("copied"));

    VString* made = VString::NewString(20);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetMaxLength(), 20);
    for (int i = 0; i < 20; ++i) made->AppendUniChar(u'z');
    EXPECT_TRUE(PointsInto(made, sizeof(VString) + 40, *made));
    delete made;
}

TEST(VStringStorage, ClearReturnsToTheInlineBuffer) {
    VStr<4> s("a long text on the heap");
    s.SetNull(true);
    s.SetNull(false);
    EXPECT_TRUE(PointsInto(&s, sizeof(s), s));
    s.FromUniString(u"long enough text", 16);
    s.Clear();
    EXPECT_TRUE(PointsInto(&s, sizeof(s), s));
    EXPECT_EQ(s.GetMaxLength(), 4);
    EXPECT_FALSE(s.IsNull());
}

TEST(VStringStorage, ClearBeforeSetKeepsOnlySmallUnsharedBuffers) {
    VString small("0123456789");  // maximum length 13
    const UniChar* buffer = small.GetCPointer();
    EXPECT_TRUE(small._ClearBeforeSet());
    EXPECT_EQ(small.GetCPointer(), buffer);
    EXPECT_TRUE(small.IsEmpty());

    VString large;
    large.FromUniString(Repeat(u'x', 40).GetCPointer(), 40);
    EXPECT_TRUE(large._ClearBeforeSet());
    EXPECT_EQ(large.GetMaxLength(), 0);

    VString shared("0123456789");
    VString other(shared);
    EXPECT_TRUE(shared._ClearBeforeSet());
    EXPECT_NE(shared.GetCPointer(), other.GetCPointer());
    EXPECT_TRUE(other.EqualToUSASCIICString("0123456789"));
}

TEST(VStringStorage, SwapExchangesEveryKindOfBuffer) {
    struct Case { const char* a; const char* b; };
    static const Case kCases[] = {
        {"first heap text....", "second heap text..."},  // both heap
        {"ab", "a heap text, long enough"},             // inline and heap
        {"a heap text, long enough", "ab"},
        {"ab", "xyz"},                                   // both inline
        {"", "abcd"},
    };
    for (const auto& c : kCases) {
        VStr<4> a(c.a);
        VStr<4> b(c.b);
        EXPECT_TRUE(a.Swap(b));
        EXPECT_TRUE(a.EqualToUSASCIICString(c.b)) << c.a << " / " << c.b;
        EXPECT_TRUE(b.EqualToUSASCIICString(c.a)) << c.a << " / " << c.b;
        EXPECT_TRUE(a.IsStringValid());
        EXPECT_TRUE(b.IsStringValid());
    }
    VString plain("xy");
    VStr<8> inlined("a b");
    EXPECT_TRUE(plain.Swap(inlined));  // both inline: plain grows onto the heap
    EXPECT_TRUE(plain.EqualToUSASCIICString("a b"));
    EXPECT_TRUE(inlined.EqualToUSASCIICString("xy"));
}

TEST(VStringStorage, CStringsDecodeAsASCIIOrUTF8) {
    struct Case { const char* bytes; std::u16string units; };
    static const Case kCases[] = {
        {"plain", u"plain"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a\xC0\x80z", u"a\uFFFD\uFFFDz"},            // overlong NUL never becomes U+0000
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},       // encoded surrogate
        {"\x80x", u"\uFFFDx"},                         // stray continuation byte
        {"\xE2\x82", u"\uFFFD"},                       // cut sequence: one maximal bad subpart
        {"", u""},
    };
    for (const auto& c : kCases) {
        VString s(c.bytes);
        EXPECT_EQ(Units(s), c.units) << c.bytes;
        VStr<2> t(c.bytes);
        EXPECT_EQ(Units(t), c.units) << c.bytes;
    }
    EXPECT_TRUE(VString(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(VStringStorage, WideTextsDecodeAsUTF32) {
    struct Case { const wchar_t* text; std::u16string units; };
    static const Case kCases[] = {
        {L"abc", u"abc"},
        {L"a\U0001F600b", u"a\U0001F600b"},
        {L"\U0010FFFF", u"\U0010FFFF"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Units(VString(c.text)), c.units);
    const wchar_t bad[] = {wchar_t(0x110000), wchar_t(0xD800), 0};
    EXPECT_EQ(Units(VString(bad)), u"\uFFFD\uFFFD");
}

TEST(VStringStorage, BytesAndFourCharacterCodes) {
    EXPECT_EQ(Units(VString("\xC3\xA9t\xC3\xA9", 5, VTC_UTF_8)), u"\u00E9t\u00E9");
    const char16_t utf16[] = u"ab";
    EXPECT_EQ(Units(VStr<8>(utf16, 4, VTC_UTF_16)), u"ab");

    VOsTypeString code(MakeOsType("TEXT"));
    EXPECT_EQ(Units(code), u"TEXT");
    EXPECT_TRUE(PointsInto(&code, sizeof(code), code));
}

TEST(VStringStorage, OtherConstructors) {
    EXPECT_EQ(Units(VString(UniChar(0))), std::u16string(1, u'\0'));
    EXPECT_EQ(Units(VString(u'q')), u"q");
    EXPECT_EQ(Units(VString(u"units")), u"units");
    EXPECT_TRUE(VString(static_cast<const UniChar*>(nullptr)).IsEmpty());
    EXPECT_FALSE(VString().IsNull());
    EXPECT_TRUE(VString().IsDirty());

    VString s;
    s.FromUniChar(u'a');
    EXPECT_EQ(Units(s), u"a");
    s.FromUniChar(0);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(VString::UniCStringLength(u"four"), 4);
    EXPECT_EQ(VString::UniCStringLength(nullptr), 0);
}

TEST(VStringStorage, SharedBuffersSurviveCopiesOnManyThreads) {
    VString source("a buffer shared by every thread");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&source] {
            for (int i = 0; i < 20000; ++i) {
                VString copy(source);
                VString another;
                another = copy;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(CounterOf(source), 1);
}

TEST(VStringStorage, InlineStringsShareOrLendTheirBuffer) {
    VString source("text of a language value");
    VInlineString inlineText;
    inlineText.fBuffer = source.RetainBuffer(&inlineText.fLength, &inlineText.fCapacity);
    ASSERT_NE(inlineText.fBuffer, nullptr);
    EXPECT_EQ(CounterOf(source), 2);
    {
        VString shared(inlineText);
        EXPECT_EQ(shared.GetCPointer(), inlineText.fBuffer);
        EXPECT_EQ(CounterOf(source), 3);
        VString borrowed(inlineText, true);
        EXPECT_EQ(borrowed.GetCPointer(), inlineText.fBuffer);
        EXPECT_EQ(CounterOf(source), 3);
        VString copyOfBorrowed(borrowed);  // the copy takes a reference of its own
        EXPECT_EQ(CounterOf(source), 4);
        borrowed.AppendUniChar(u'!');      // the lender's text is shared: the writer moves away
        EXPECT_TRUE(source.EqualToUSASCIICString("text of a language value"));

        VStr<8> target("old");
        target.FromString(inlineText);
        EXPECT_EQ(target.GetCPointer(), inlineText.fBuffer);
        target.FromString(VInlineString());
        EXPECT_TRUE(target.IsEmpty());
    }
    EXPECT_EQ(CounterOf(source), 2);
    VString::ReleaseCountedBuffer(inlineText.fBuffer, inlineText.fCapacity);
    EXPECT_EQ(CounterOf(source), 1);
    EXPECT_TRUE(VString(VInlineString()).IsEmpty());
}

TEST_F(ProcessTest, ImpossibleLengthsPushStringTooLong) {
    VString s("abc");
    StErrorContextInstaller errors(false, true);
    EXPECT_FALSE(s._ReallocBuffer(-1, true));
    EXPECT_EQ(errors.GetLastError(), VE_STRING_TOO_LONG);
    EXPECT_TRUE(s.EqualToUSASCIICString("abc"));
}
