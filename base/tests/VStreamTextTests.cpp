// Text in streams: the character-set guess, byte-order marks and the UTF-8 detector.
#include <gtest/gtest.h>

#include <string>

#include "nuxo/VPtrStream.h"

using namespace nuxo;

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
