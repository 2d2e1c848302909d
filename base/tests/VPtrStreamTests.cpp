// Memory streams: bounds of a borrowed block, growth and sizes of an owned one.
#include <gtest/gtest.h>

#include "nuxo/VPtrStream.h"

using namespace nuxo;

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
