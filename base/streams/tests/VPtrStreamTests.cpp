// Memory streams: bounds of a borrowed block, growth and sizes of an owned one.
#include <gtest/gtest.h>

#include "ProcessTestSupport.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VString.h"

using namespace nuxo;
using nuxo_test::ProcessTest;

TEST(VConstPtrStream, ReadsInPlaceUpToItsEnd) {
    const char text[] = "abcdef";
    VConstPtrStream s(text, 6);
    EXPECT_TRUE(s.IsReadOnly());
    EXPECT_EQ(s.OpenWriting(), VE_STREAM_CANNOT_WRITE);
    ASSERT_EQ(s.OpenReading(), VE_OK);
    EXPECT_EQ(s.GetSize(), 6);

    struct Case { int64_t pos; VError err; };
    static const Case kCases[] = {{0, VE_OK}, {6, VE_OK}, {7, VE_STREAM_EOF}};
    for (const auto& c : kCases) {
        VConstPtrStream t(text, 6);
        ASSERT_EQ(t.OpenReading(), VE_OK);
        EXPECT_EQ(t.SetPos(c.pos), c.err) << c.pos;
        EXPECT_EQ(t.GetPos(), c.err == VE_OK ? c.pos : 0) << c.pos;
    }

    char buf[8] = {};
    ASSERT_EQ(s.SetPos(4), VE_OK);
    VSize count = 0;
    EXPECT_EQ(s.GetData(buf, 8, &count), VE_STREAM_EOF);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::string(buf, 2), "ef");
}

TEST(VConstPtrStream, EmptyBlockOpensAndAnswersEndOfData) {
    VConstPtrStream s(nullptr, 0);
    ASSERT_EQ(s.OpenReading(), VE_OK);
    uint8_t b;
    VSize count = 9;
    EXPECT_EQ(s.GetData(&b, 1, &count), VE_STREAM_EOF);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(s.GetLastError(), VE_STREAM_EOF);
}

TEST(VPtrStream, GrowsAmortisedAndKeepsItsBlockAcrossOpenings) {
    VPtrStream s;
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    ASSERT_EQ(s.PutData("x", 1), VE_OK);
    EXPECT_EQ(s.GetAllocatedSize(), 1024u);
    std::string big(2048, 'b');
    ASSERT_EQ(s.SetPos(0), VE_OK);
    ASSERT_EQ(s.PutData(big.data(), big.size()), VE_OK);
    EXPECT_EQ(s.GetAllocatedSize(), 3072u);
    EXPECT_EQ(s.GetDataSize(), 2048u);
    ASSERT_EQ(s.CloseWriting(true), VE_OK);
    EXPECT_EQ(s.GetDataSize(), 2048u);  // closing does not shorten the block

    // Reopening overwrites from the start without shortening.
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    ASSERT_EQ(s.PutData("abc", 3), VE_OK);
    ASSERT_EQ(s.CloseWriting(true), VE_OK);
    EXPECT_EQ(s.GetDataSize(), 2048u);
    EXPECT_EQ(std::string(static_cast<const char*>(s.GetDataPtr()), 4), "abcb");

    ASSERT_EQ(s.OpenWriting(), VE_OK);
    EXPECT_EQ(s.SetSize(2), VE_OK);
    EXPECT_EQ(s.GetDataSize(), 2u);
    EXPECT_EQ(s.SetSize(0), VE_OK);
    EXPECT_EQ(s.GetDataPtr(), nullptr);
}

TEST(VPtrStream, MovingPastTheEndGrowsTheStream) {
    VPtrStream s;
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    EXPECT_EQ(s.SetPos(100), VE_OK);
    EXPECT_EQ(s.GetSize(), 100);
    ASSERT_EQ(s.PutData("z", 1), VE_OK);
    EXPECT_EQ(s.GetSize(), 101);
    ASSERT_EQ(s.CloseWriting(), VE_OK);

    ASSERT_EQ(s.OpenReading(), VE_OK);
    ASSERT_EQ(s.SetPos(100), VE_OK);
    char c = 0;
    VSize count = 0;
    EXPECT_EQ(s.GetData(&c, 4, &count), VE_STREAM_EOF);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(c, 'z');
}

TEST(VPtrStream, ValuesTravelWithTheirKind) {
    VPtrStream s;
    s.SetBigEndian();
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    VString text("h\xC3\xA9llo");
    EXPECT_EQ(s.PutValue(text, true), VE_OK);
    EXPECT_EQ(s.PutValue(text, false), VE_OK);
    ASSERT_EQ(s.CloseWriting(), VE_OK);
    const uint8_t* bytes = static_cast<const uint8_t*>(s.GetDataPtr());
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], VK_STRING);  // the kind, big-endian

    ASSERT_EQ(s.OpenReading(), VE_OK);
    VValue* value = s.GetValue();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetValueInfo()->GetKind(), VK_STRING);
    EXPECT_TRUE(static_cast<VString*>(value)->EqualToStringRaw(text));
    delete value;
    VString again;
    EXPECT_EQ(again.ReadFromStream(&s), VE_OK);
    EXPECT_TRUE(again.EqualToStringRaw(text));
    // Past the end there is no value.
    EXPECT_EQ(s.GetValue(), nullptr);
    EXPECT_EQ(s.GetLastError(), VE_STREAM_EOF);
}

TEST(VPtrStream, ByteOrderMarks) {
    struct Case { CharSet set; std::string bytes; };
    const Case kCases[] = {
        {VTC_UTF_16_BIGENDIAN, "\xFE\xFF"},
        {VTC_UTF_16, "\xFF\xFE"},
        {VTC_UTF_32_BIGENDIAN, std::string("\0\0\xFE\xFF", 4)},
        {VTC_UTF_32, std::string("\xFF\xFE\0\0", 4)},
        {VTC_UTF_8, "\xEF\xBB\xBF"},
        {VTC_ISO_8859_1, ""},
    };
    for (const auto& c : kCases) {
        VPtrStream s;
        ASSERT_EQ(s.SetCharSet(c.set), VE_OK);
        ASSERT_EQ(s.OpenWriting(), VE_OK);
        EXPECT_EQ(s.WriteBOM(), VE_OK);
        ASSERT_EQ(s.CloseWriting(), VE_OK);
        std::string written(static_cast<const char*>(s.GetDataPtr()), s.GetDataSize());
        EXPECT_EQ(written, c.bytes) << c.set;

        // What is written is what the guess recognises.
        if (c.bytes.empty()) continue;
        ASSERT_EQ(s.OpenReading(), VE_OK);
        bool bom = false;
        EXPECT_EQ(s.GuessCharSetFromLeadingBytes(VTC_ISO_8859_1, false, &bom), VE_OK);
        EXPECT_TRUE(bom);
        EXPECT_EQ(s.GetCharSet(), c.set);
    }
}

// With a process object the refusals also reach the task's error stack.
TEST_F(ProcessTest, ARefusedWriteIsPushedOnTheTask) {
    const char text[] = "abc";
    VConstPtrStream s(text, 3);
    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(s.OpenWriting(), VE_STREAM_CANNOT_WRITE);
    EXPECT_EQ(errors.GetLastError(), VE_STREAM_CANNOT_WRITE);
}
