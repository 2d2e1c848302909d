// Base64: both alphabets, padding, line breaks, white space and the rejections of the decoders,
// and digests written as Base64 or hexadecimal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nuxo/Base64Coder.h"
#include "nuxo/VString.h"

using namespace nuxo;

namespace {

std::string Encode(const std::string& bytes, bool urlSafe, int32_t lineLength = 0) {
    VMemoryBuffer<> out;
    EXPECT_TRUE(Base64Coder::_Encode(bytes.data(), bytes.size(), out, lineLength, urlSafe));
    return std::string(static_cast<const char*>(out.GetDataPtr()), out.GetDataSize());
}

// The decoded bytes, or "<fail>".
std::string Decode(const std::string& text, bool urlSafe) {
    VMemoryBuffer<> out;
    if (!Base64Coder::Decode(text.data(), text.size(), out, urlSafe)) {
        EXPECT_EQ(out.GetDataSize(), 0u) << text;  // nothing partial is kept by default
        return "<fail>";
    }
    return std::string(static_cast<const char*>(out.GetDataPtr()), out.GetDataSize());
}

}  // namespace

TEST(Base64Coder, EncodesAndDecodesBothAlphabets) {
    struct Case {
        std::string bytes;
        const char* standard;
        const char* urlSafe;
    };
    const Case kCases[] = {
        {"", "", ""},
        {"M", "TQ==", "TQ"},
        {"Ma", "TWE=", "TWE"},
        {"Man", "TWFu", "TWFu"},
        {"Many", "TWFueQ==", "TWFueQ"},
        {std::string("\xFB\xFF", 2), "+/8=", "-_8"},  // the characters of values 62 and 63
        {std::string("\0\0\0", 3), "AAAA", "AAAA"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Encode(c.bytes, false), c.standard);
        EXPECT_EQ(Encode(c.bytes, true), c.urlSafe);
        EXPECT_EQ(Decode(c.standard, false), c.bytes) << c.standard;
        EXPECT_EQ(Decode(c.urlSafe, true), c.bytes) << c.urlSafe;
    }
}

TEST(Base64Coder, BreaksLinesAfterWholeGroups) {
    std::string oneLine = Encode(std::string(57, 'a'), false, 19);  // 19 groups: no break after the last
    EXPECT_EQ(oneLine.size(), 76u);
    EXPECT_EQ(oneLine.find('\r'), std::string::npos);
    std::string lines = Encode(std::string(58, 'a'), false, 19);
    ASSERT_EQ(lines.size(), 76u + 2 + 4);
    EXPECT_EQ(lines.substr(76, 2), "\r\n");
    EXPECT_EQ(lines.find('\r'), 76u);
    EXPECT_EQ(Encode(std::string(58, 'a'), true, 19).find('\r'), std::string::npos);  // never in URL-safe text
    EXPECT_EQ(Decode(lines, false), std::string(58, 'a'));
}

TEST(Base64Coder, DecodersRejectWhatTheirFormForbids) {
    struct Case {
        const char* text;
        bool urlSafe;
        const char* bytes;  // null: rejected
    };
    const Case kCases[] = {
        {" TW\tFu\r\nTQ== ", false, "ManM"},  // white space is skipped
        {"TWFuT", false, nullptr},             // not a multiple of 4 without it
        {"TR==", false, nullptr},              // the second character's low bits must be 0
        {"TQ==", false, "M"},
        {"TWF=", false, nullptr},              // the third character's low bits must be 0
        {"T===", false, nullptr},
        {"TQ=A", false, nullptr},
        {"TQ==TWFu", false, nullptr},          // padding only in the last quad
        {"TW*u", false, nullptr},
        {"TWFu-_8", true, "Man\xFB\xFF"},
        {"TWFuT", true, nullptr},              // a single leftover character
        {"TQ==", true, nullptr},               // no padding in the URL-safe form
        {"TR", true, nullptr},
        {"TWF", true, nullptr},
        {"TW Fu", true, nullptr},              // no white space either
    };
    for (const auto& c : kCases) EXPECT_EQ(Decode(c.text, c.urlSafe), c.bytes ? c.bytes : "<fail>") << c.text;

    VMemoryBuffer<> out;
    EXPECT_TRUE(Base64Coder::Decode(nullptr, 0, out, false));
    EXPECT_EQ(out.GetDataSize(), 0u);
    EXPECT_FALSE(Base64Coder::Decode(nullptr, 4, out, false));
    EXPECT_FALSE(Base64Coder::_Encode(nullptr, 4, out, 0, false));
    // The caller may keep what was decoded before the fault.
    EXPECT_FALSE(Base64Coder::Decode("TWFuTW*u", 8, out, false, true));
    ASSERT_GE(out.GetDataSize(), 3u);
    EXPECT_EQ(std::string(static_cast<const char*>(out.GetDataPtr()), 3), "Man");
}

TEST(Base64Coder, WritesDigests) {
    const uint8_t kDigest[] = {0x00, 0xAB, 0xFF};
    VString text("old");
    Base64Coder::DO_EncodeChecksumHexa(kDigest, sizeof kDigest, text);
    EXPECT_TRUE(text.EqualToUSASCIICString("00abff"));
    EXPECT_TRUE(Base64Coder::DO_EncodeChecksumBase64(kDigest, sizeof kDigest, text));
    EXPECT_TRUE(text.EqualToUSASCIICString("AKv/"));
    Base64Coder::DO_EncodeChecksumHexa(kDigest, 0, text);
    EXPECT_TRUE(text.IsEmpty());
}
