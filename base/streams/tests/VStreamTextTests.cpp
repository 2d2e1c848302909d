// Text in streams: the character-set guess, byte-order marks and the UTF-8 detector.
#include <gtest/gtest.h>

#include <string>

#include "ProcessTestSupport.h"
#include "nuxo/VArrayValue.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VString.h"

using namespace nuxo;
using nuxo_test::ProcessTest;

TEST(VStreamText, DetectUTF8AcceptsOnlyWellFormedCompleteText) {
    struct Case { std::string bytes; bool utf8; };
    const Case kCases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xC3\xA9t\xC3\xA9", true},              // été
        {"\xE2\x82\xAC", true},                   // €
        {"\xF0\x9F\x98\x80", true},               // U+1F600
        {"\xF4\x8F\xBF\xBF", true},               // U+10FFFF
        {"\xE2\x82", false},                      // cut in the middle of a character
        {"\xC0\x80", false},                      // overlong
        {"\xE0\x80\xAF", false},                  // overlong
        {"\xED\xA0\x80", false},                  // surrogate
        {"\xF4\x90\x80\x80", false},              // above U+10FFFF
        {"\x80", false},                          // lone continuation
        {"a\xFF" "b", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(DetectUTF8(c.bytes.data(), int64_t(c.bytes.size())), c.utf8) << c.bytes;
    EXPECT_TRUE(DetectUTF8(nullptr, -1));
}

TEST(VStreamText, GuessFromLeadingBytes) {
    struct Case {
        std::string bytes;
        CharSet def;
        bool detect;
        CharSet guess;
        bool bom;
        int64_t pos;  // where the next read starts
    };
    const Case kCases[] = {
        {"\xEF\xBB\xBFhello", VTC_SYSTEM, false, VTC_UTF_8, true, 3},
        {"\xEF\xBB\xBF", VTC_SYSTEM, false, VTC_UTF_8, true, 3},
        {std::string("\xFF\xFE", 2), VTC_SYSTEM, false, VTC_UTF_16, true, 2},
        {std::string("\xFF\xFE" "a\0", 4), VTC_SYSTEM, false, VTC_UTF_16, true, 2},
        {std::string("\xFF\xFE\0\0", 4), VTC_SYSTEM, false, VTC_UTF_32, true, 4},
        {std::string("\0\0\xFE\xFF", 4), VTC_SYSTEM, false, VTC_UTF_32_BIGENDIAN, true, 4},
        {std::string("\xFE\xFF\0a", 4), VTC_SYSTEM, false, VTC_UTF_16_BIGENDIAN, true, 2},
        {std::string("\0a\0b", 4), VTC_SYSTEM, false, VTC_UTF_16_BIGENDIAN, false, 0},
        {std::string("a\0b\0", 4), VTC_SYSTEM, false, VTC_UTF_16, false, 0},
        {"abcd", VTC_UTF_16, false, VTC_UTF_8, false, 0},            // ASCII is not UTF-16
        {"abcd", VTC_ISO_8859_1, false, VTC_ISO_8859_1, false, 0},
        {"ab", VTC_ISO_8859_1, false, VTC_ISO_8859_1, false, 0},
        {"caf\xC3\xA9", VTC_ISO_8859_1, true, VTC_UTF_8, false, 0},
        {"caf\xE9", VTC_ISO_8859_1, true, VTC_ISO_8859_1, false, 0},
        {"", VTC_ISO_8859_1, true, VTC_UTF_8, false, 0},             // nothing to contradict UTF-8
        // A mark decides: UTF-16 text that happens to be valid UTF-8 stays UTF-16.
        {std::string("\xFF\xFE" "a\0b\0", 6), VTC_SYSTEM, true, VTC_UTF_16, true, 2},
    };
    for (const auto& c : kCases) {
        VConstPtrStream s(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(s.OpenReading(), VE_OK);
        bool bom = !c.bom;
        EXPECT_EQ(s.GuessCharSetFromLeadingBytes(c.def, c.detect, &bom), VE_OK) << c.bytes;
        EXPECT_EQ(s.GetCharSet(), c.guess) << c.bytes;
        EXPECT_EQ(bom, c.bom) << c.bytes;
        EXPECT_EQ(s.GetPos(), c.pos) << c.bytes;
        EXPECT_EQ(s.GetLastError(), VE_OK) << c.bytes;
    }
}

TEST(VStreamText, DetectionLooksAtTheFirst2048BytesOnly) {
    // The 2048th byte starts a two-byte character: the probe ends inside it and keeps the default.
    std::string cut(2047, 'a');
    cut += "\xC3\xA9";
    cut += std::string(3000 - cut.size(), 'b');
    // A fault after the probe is not seen.
    std::string late(2048, 'a');
    late += "\xFF";
    struct Case { const std::string* bytes; CharSet guess; };
    const Case kCases[] = {{&cut, VTC_ISO_8859_1}, {&late, VTC_UTF_8}};
    for (const auto& c : kCases) {
        VConstPtrStream s(c.bytes->data(), c.bytes->size());
        ASSERT_EQ(s.OpenReading(), VE_OK);
        EXPECT_EQ(s.GuessCharSetFromLeadingBytes(VTC_ISO_8859_1, true), VE_OK);
        EXPECT_EQ(s.GetCharSet(), c.guess);
        EXPECT_EQ(s.GetPos(), 0);
    }
}

TEST(VStreamText, GuessOnAClosedStreamKeepsTheError) {
    const char text[] = "abcd";
    VConstPtrStream s(text, 4);
    EXPECT_EQ(s.GuessCharSetFromLeadingBytes(VTC_UTF_8, true), VE_STREAM_CANNOT_READ);
    EXPECT_EQ(s.GetCharSet(), VTC_SYSTEM);
}

namespace {

std::string Written(const VPtrStream& inStream) {
    return std::string(static_cast<const char*>(inStream.GetDataPtr()), inStream.GetDataSize());
}

VString Utf8(const std::string& inBytes) { return VString(inBytes.c_str()); }

std::string ToUtf8(const VString& inText) {
    VPtrStream s;
    s.SetCharSet(VTC_UTF_8);
    s.SetCarriageReturnMode(eCRM_NONE);
    s.OpenWriting();
    s.PutText(inText);
    s.CloseWriting();
    return Written(s);
}

}  // namespace

TEST(VStreamText, PutTextConvertsCharacterSetAndLineEnds) {
    struct Case { CharSet set; ECarriageReturnMode mode; std::string text; std::string bytes; };
    const Case kCases[] = {
        {VTC_UTF_8, eCRM_CR, "a\nb", "a\rb"},                 // the default mode writes CR
        {VTC_UTF_8, eCRM_NONE, "a\nb\r\nc", "a\nb\r\nc"},
        {VTC_UTF_8, eCRM_CRLF, "a\nb\rc", "a\r\nb\r\nc"},
        {VTC_UTF_8, eCRM_LF, "a\r\nb\rc", "a\nb\nc"},
        {VTC_UTF_8, eCRM_NONE, "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
        {VTC_UTF_16, eCRM_NONE, "a\xC3\xA9", std::string("a\0\xE9\0", 4)},
        {VTC_UTF_16_BIGENDIAN, eCRM_NONE, "a", std::string("\0a", 2)},
        {VTC_ISO_8859_1, eCRM_NONE, "\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},
    };
    for (const auto& c : kCases) {
        VPtrStream s;
        ASSERT_EQ(s.SetCharSet(c.set), VE_OK);
        s.SetCarriageReturnMode(c.mode);
        ASSERT_EQ(s.OpenWriting(), VE_OK);
        EXPECT_EQ(s.PutText(Utf8(c.text)), VE_OK) << c.text;
        ASSERT_EQ(s.CloseWriting(), VE_OK);
        EXPECT_EQ(Written(s), c.bytes) << c.text;
    }
    VPtrStream s;
    EXPECT_EQ(s.PutText(VString("x")), VE_STREAM_CANNOT_WRITE);
    EXPECT_EQ(s.GetLastError(), VE_STREAM_CANNOT_WRITE);
}

TEST(VStreamText, PutPrintfFormatsThenWrites) {
    VPtrStream s;
    s.SetCharSet(VTC_UTF_8);
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    EXPECT_EQ(s.PutPrintf("%d-%s", 42, "x"), VE_OK);
    ASSERT_EQ(s.CloseWriting(), VE_OK);
    EXPECT_EQ(Written(s), "42-x");
}

TEST(VStreamText, CharacterSetsWithoutConverter) {
    const char text[] = "abc";
    VConstPtrStream s(text, 3);
    ASSERT_EQ(s.SetCharSet(9999), VE_OK);  // a closed stream makes no converter yet
    EXPECT_EQ(s.OpenReading(), VE_STREAM_NO_TEXT_CONVERTER);
    EXPECT_FALSE(s.IsReading());
    EXPECT_EQ(s.GetLastError(), VE_OK);
    ASSERT_EQ(s.SetCharSet(VTC_UTF_8), VE_OK);
    ASSERT_EQ(s.OpenReading(), VE_OK);
    EXPECT_EQ(s.SetCharSet(9999), VE_STREAM_NO_TEXT_CONVERTER);
    EXPECT_EQ(s.GetLastError(), VE_STREAM_NO_TEXT_CONVERTER);
}

TEST(VStreamText, LinesEndAtLFCROrCRLF) {
    const std::string bytes = "a\r\nb\rc\n";
    struct Case { bool keepEnd; const char* lines[3]; };
    const Case kCases[] = {{false, {"a", "b", "c"}}, {true, {"a\r", "b\r", "c\r"}}};
    for (CharSet set : {VTC_UTF_8, VTC_ISO_8859_1, VTC_UTF_16, VTC_UTF_16_BIGENDIAN}) {
        // The same lines in each character set.
        VPtrStream s;
        s.SetCharSet(set);
        s.SetCarriageReturnMode(eCRM_NONE);
        ASSERT_EQ(s.OpenWriting(), VE_OK);
        s.PutText(Utf8(bytes));
        ASSERT_EQ(s.CloseWriting(), VE_OK);
        for (const auto& c : kCases) {
            ASSERT_EQ(s.OpenReading(), VE_OK);
            VString line;
            for (const char* expected : c.lines) {
                EXPECT_EQ(s.GetTextLine(line, c.keepEnd), VE_OK) << set;
                EXPECT_EQ(ToUtf8(line), expected) << set;
            }
            EXPECT_EQ(s.GetTextLine(line, c.keepEnd), VE_STREAM_EOF) << set;
            EXPECT_EQ(ToUtf8(line), c.keepEnd ? "\r" : "") << set;
            s.CloseReading();
        }
    }
}

TEST(VStreamText, LastLineWithoutEndAndLongLines) {
    // A CR closing a 256-byte chunk is paired with the LF that opens the next one.
    std::string first(255, 'x');
    std::string longLine;
    for (int i = 0; i < 500; ++i) longLine += "\xC3\xA9";  // 1000 bytes, characters cut by chunks
    const std::string bytes = first + "\r\n" + longLine + "\nlast";
    VConstPtrStream s(bytes.data(), bytes.size());
    s.SetCharSet(VTC_UTF_8);
    ASSERT_EQ(s.OpenReading(), VE_OK);
    VString line;
    EXPECT_EQ(s.GetTextLine(line, false), VE_OK);
    EXPECT_EQ(line.GetLength(), 255);
    EXPECT_EQ(s.GetTextLine(line, false), VE_OK);
    EXPECT_EQ(line.GetLength(), 500);
    EXPECT_EQ(ToUtf8(line), longLine);
    EXPECT_EQ(s.GetTextLine(line, false), VE_OK);
    EXPECT_EQ(ToUtf8(line), "last");
    EXPECT_EQ(s.GetTextLine(line, false), VE_STREAM_EOF);
    EXPECT_TRUE(line.IsEmpty());
}

TEST(VStreamText, LinesWithAnEndCharacter) {
    struct Case { CharSet set; UniChar end; bool keepEnd; const char* first; const char* second; };
    const Case kCases[] = {
        {VTC_UTF_8, u';', false, "a\rb", "c\nd"},      // CR and LF do not end the line
        {VTC_UTF_8, u';', true, "a\rb;", "c\nd\r"},
        {VTC_UTF_16, u';', false, "a\rb", "c"},        // UTF-16 also ends at LF
        {VTC_UTF_16, u';', true, "a\rb;", "c\r"},
    };
    for (const auto& c : kCases) {
        VPtrStream s;
        s.SetCharSet(c.set);
        s.SetCarriageReturnMode(eCRM_NONE);
        ASSERT_EQ(s.OpenWriting(), VE_OK);
        s.PutText(Utf8("a\rb;c\nd"));
        ASSERT_EQ(s.CloseWriting(), VE_OK);
        ASSERT_EQ(s.OpenReading(), VE_OK);
        VString line;
        EXPECT_EQ(s.GetTextLine(line, c.keepEnd, &c.end), VE_OK);
        EXPECT_EQ(ToUtf8(line), c.first) << c.set;
        EXPECT_EQ(s.GetTextLine(line, c.keepEnd, &c.end), VE_OK);
        EXPECT_EQ(ToUtf8(line), c.second) << c.set;
    }
}

TEST(VStreamText, CountedReadsStopRightAfterTheLastCharacter) {
    const std::string bytes = "a\xC3\xA9\xE2\x82\xAC" "b";  // aé€b
    struct Case { VIndex count; bool allowMore; const char* text; int64_t pos; };
    const Case kCases[] = {
        {3, false, "a\xC3\xA9\xE2\x82\xAC", 6},
        {1, false, "a", 1},
        {3, true, "a\xC3\xA9\xE2\x82\xAC" "b", 7},  // the last conversion made more: kept
        {10, false, "a\xC3\xA9\xE2\x82\xAC" "b", 7},
        {0, false, "", 0},
    };
    for (const auto& c : kCases) {
        VConstPtrStream s(bytes.data(), bytes.size());
        s.SetCharSet(VTC_UTF_8);
        ASSERT_EQ(s.OpenReading(), VE_OK);
        VString text(">");
        EXPECT_EQ(s.GetText(text, c.count, c.allowMore), VE_OK) << c.count;
        EXPECT_EQ(ToUtf8(text), std::string(">") + c.text) << c.count;
        EXPECT_EQ(s.GetPos(), c.pos) << c.count;
    }
    // UTF-16: whole units only, the odd byte put back.
    const std::string units("a\0b\0c", 5);
    VConstPtrStream s(units.data(), units.size());
    s.SetCharSet(VTC_UTF_16);
    ASSERT_EQ(s.OpenReading(), VE_OK);
    VString text;
    s.GetText(text, 3, false);
    EXPECT_EQ(ToUtf8(text), "ab");
    EXPECT_EQ(s.GetPos(), 4);
}

TEST(VStreamText, WholeTextDecodesAcrossReadSteps) {
    // A character straddles the first 4096-byte step.
    std::string bytes(4095, 'a');
    bytes += "\xE2\x82\xAC";
    bytes += std::string(5000, 'z');
    VConstPtrStream s(bytes.data(), bytes.size());
    s.SetCharSet(VTC_UTF_8);
    ASSERT_EQ(s.OpenReading(), VE_OK);
    VString text("pre");
    EXPECT_EQ(s.GetText(text), VE_OK);
    EXPECT_EQ(text.GetLength(), 3 + 4095 + 1 + 5000);
    EXPECT_EQ(text.GetUniChar(3 + 4096), UniChar(0x20AC));

    // A text cut inside its last character.
    const std::string cut = "ab\xE2\x82";
    VConstPtrStream t(cut.data(), cut.size());
    t.SetCharSet(VTC_UTF_8);
    ASSERT_EQ(t.OpenReading(), VE_OK);
    VString partial;
    EXPECT_EQ(t.GetText(partial), VE_STREAM_TEXT_CONVERSION_FAILURE);
    EXPECT_EQ(ToUtf8(partial), "ab");
}

TEST(VStreamText, TabSeparatedLinesSplitIntoFields) {
    const std::string bytes = "x\t\ty\n\nlast\t";
    VConstPtrStream s(bytes.data(), bytes.size());
    s.SetCharSet(VTC_UTF_8);
    ASSERT_EQ(s.OpenReading(), VE_OK);
    struct Case { VError err; std::vector<std::string> fields; };
    const Case kCases[] = {
        {VE_OK, {"x", "", "y"}},
        {VE_OK, {""}},          // an empty line is one empty field
        {VE_OK, {"last", ""}},
        {VE_STREAM_EOF, {""}},
    };
    for (const auto& c : kCases) {
        VArrayString fields(3);
        EXPECT_EQ(s.GetTTRLine(fields), c.err);
        ASSERT_EQ(fields.GetCount(), int32_t(c.fields.size()));
        for (size_t i = 0; i < c.fields.size(); ++i) {
            VString field;
            fields.GetString(field, int32_t(i + 1));
            EXPECT_EQ(ToUtf8(field), c.fields[i]);
        }
    }
}

TEST_F(ProcessTest, AFailedConversionIsPushedOnTheTask) {
    const std::string cut = "ab\xE2\x82";
    VConstPtrStream t(cut.data(), cut.size());
    t.SetCharSet(VTC_UTF_8);
    ASSERT_EQ(t.OpenReading(), VE_OK);
    StErrorContextInstaller errors(false, true);
    VString partial;
    EXPECT_EQ(t.GetText(partial), VE_STREAM_TEXT_CONVERSION_FAILURE);
    EXPECT_EQ(errors.GetLastError(), VE_STREAM_TEXT_CONVERSION_FAILURE);
}

TEST_F(ProcessTest, EndOfDataInsideTextReadersIsNotReported) {
    const std::string bytes = "ab";
    VConstPtrStream s(bytes.data(), bytes.size());
    s.SetCharSet(VTC_UTF_8);
    ASSERT_EQ(s.OpenReading(), VE_OK);
    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(s.GuessCharSetFromLeadingBytes(VTC_ISO_8859_1, true), VE_OK);  // only 2 bytes to look at
    VString line;
    EXPECT_EQ(s.GetTextLine(line, false), VE_OK);                            // a last line without end
    EXPECT_EQ(s.GetTextLine(line, false), VE_STREAM_EOF);
    EXPECT_EQ(errors.GetLastError(), VE_OK);

    // A read on a closed stream is still reported.
    VConstPtrStream closed(bytes.data(), bytes.size());
    EXPECT_EQ(closed.GetTextLine(line, false), VE_STREAM_CANNOT_READ);
    EXPECT_EQ(errors.GetLastError(), VE_STREAM_CANNOT_READ);
}

TEST(VStreamText, StatefulCharacterSetsReadInPiecesAsAWhole) {
    // About 10 KB: long runs in the shifted set, so that the stream's 4 KiB pieces cut them.
    std::u16string units;
    for (int i = 0; units.size() < 5000; ++i)
        units += (i % 7 == 0) ? std::u16string(u"line ") + char16_t(u'0' + i % 10) + u"\n"
                              : std::u16string(u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059\u3002");
    VString original;
    original.FromUniString(units.data(), VIndex(units.size()));
    for (CharSet set : {VTC_ISO_2022_JP, VTC_UTF_7}) {
        SCOPED_TRACE(set);
        std::string bytes(size_t(original.GetLength()) * 8, '\0');
        VSize size = original.ToBlock(bytes.data(), bytes.size(), set, false, false);
        ASSERT_GT(size, 8192u);
        bytes.resize(size);
        VString whole;
        ASSERT_TRUE(whole.FromBlock(bytes.data(), bytes.size(), set));
        EXPECT_TRUE(whole.EqualToStringRaw(original));

        VConstPtrStream stream(bytes.data(), bytes.size());
        ASSERT_EQ(stream.SetCharSet(set), VE_OK);
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        VString read;
        EXPECT_EQ(stream.GetText(read), VE_OK);
        stream.CloseReading();
        EXPECT_EQ(read.GetLength(), whole.GetLength());
        EXPECT_TRUE(read.EqualToStringRaw(whole));
    }
}
