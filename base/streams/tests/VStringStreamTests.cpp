// The stream form of strings: minus the length, then the units, in the stream's byte order; the
// older form (positive length and a kind word) is still read.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "StringTestSupport.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VString.h"

using namespace nuxo;
using nuxo::test::Units;

namespace {

// A stream writing into a vector, to see the bytes.
class VVectorStream : public VStream {
public:
    std::vector<unsigned char> fBytes;

protected:
    VError DoPutData(const void* data, VSize length) override {
        auto p = static_cast<const unsigned char*>(data);
        fBytes.insert(fBytes.end(), p, p + length);
        return VE_OK;
    }
    VError DoGetData(void*, VSize* length) override {
        *length = 0;
        return VE_STREAM_EOF;
    }
    int64_t DoGetSize() override { return int64_t(fBytes.size()); }
    VError DoSetSize(int64_t size) override {
        fBytes.resize(size_t(size));
        return VE_OK;
    }
};

std::vector<unsigned char> Written(const VString& s, bool bigEndian) {
    VVectorStream stream;
    stream.OpenWriting();
    if (bigEndian) stream.SetBigEndian();
    EXPECT_EQ(s.WriteToStream(&stream), VE_OK);
    stream.CloseWriting();
    return stream.fBytes;
}

}  // namespace

TEST(VStringStream, WrittenBytes) {
    using Bytes = std::vector<unsigned char>;
    EXPECT_EQ(Written(VString("Hi"), false), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0x48, 0x00, 0x69, 0x00}));
    EXPECT_EQ(Written(VString("Hi"), true), (Bytes{0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x48, 0x00, 0x69}));
    EXPECT_EQ(Written(VString(), false), (Bytes{0, 0, 0, 0}));
}

TEST(VStringStream, ReadsEveryForm) {
    using Bytes = std::vector<unsigned char>;
    struct Case { Bytes bytes; const char* text; int64_t endPos; VError error; };
    const Case kCases[] = {
        {{0xFE, 0xFF, 0xFF, 0xFF, 'H', 0, 'i', 0, 0x77}, "Hi", 8, VE_OK},
        {{0, 0, 0, 0, 0x77}, "", 4, VE_OK},
        {{2, 0, 0, 0, 1, 0, 0, 0, 'o', 0, 'k', 0, 0, 0, 0x77}, "ok", 14, VE_OK},  // older Unicode form
        {{2, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 0, 0x77}, "unchanged", 11, VE_OK},  // older 8-bit form: skipped
        // Malformed forms read no unit, leave the string empty and stop the stream.
        {{0xFD, 0xFF, 0xFF, 0xFF, 'a', 0}, "", 4, VE_STREAM_EOF},                // 3 units, 1 there
        {{0x00, 0x00, 0x00, 0x80, 'a', 0}, "", 4, VE_STREAM_BAD_SIGNATURE},      // minus 2^31 units
        {{0x05, 0x00, 0x00, 0xF0, 'a', 0}, "", 4, VE_STREAM_EOF},                // 2^28 units, 1 there
        {{0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 'a', 0}, "", 8, VE_STREAM_BAD_SIGNATURE},  // older form
        {{5, 0, 0, 0, 1, 0, 0, 0, 'a', 0}, "", 8, VE_STREAM_EOF},
        {{5, 0, 0, 0, 3, 0, 0, 0, 'a'}, "", 8, VE_STREAM_EOF},                   // 8-bit text cut short
    };
    for (const auto& c : kCases) {
        VConstPtrStream stream(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        VString s("unchanged");
        EXPECT_EQ(s.ReadFromStream(&stream), c.error) << c.text;
        EXPECT_EQ(stream.GetLastError(), c.error);
        EXPECT_TRUE(s.EqualToUSASCIICString(c.text)) << c.text;
        EXPECT_FALSE(s.IsNull());
        EXPECT_EQ(stream.GetPos(), c.endPos) << c.text;
        stream.CloseReading();
    }
}

TEST(VStringStream, RoundTripInBothByteOrders) {
    const UniChar text[] = {u'a', 0x00E9, 0xD83D, 0xDE00, 0xFFFF, 0};
    for (bool bigEndian : {false, true}) {
        VString s(text);
        std::vector<unsigned char> bytes = Written(s, bigEndian);
        EXPECT_EQ(bytes.size(), 4u + 2u * 5u);
        VConstPtrStream stream(bytes.data(), bytes.size());
        stream.OpenReading();
        if (bigEndian) stream.SetBigEndian();
        VString read;
        EXPECT_EQ(read.ReadFromStream(&stream), VE_OK);
        EXPECT_TRUE(read.EqualToStringRaw(s));
    }
}
