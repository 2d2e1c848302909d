// The growable byte buffer: exact sizing, copies and amortised growth.
#include <gtest/gtest.h>

#include <cstring>

#include "nuxo/VMemoryBuffer.h"

using namespace nuxo;

TEST(VMemoryBuffer, AmortisedGrowthRoundsToTheGranule) {
    struct Case { VSize needed; VSize capacity; };
    static const Case kCases[] = {
        {1, 1024},
        {1000, 2048},                 // 1000 + 500, rounded up to 1024 bytes
        {2048, 3072},
        {3u << 20, (3u << 20) + (1u << 20)},  // the growth is capped at 1 MiB
    };
    for (const auto& c : kCases) {
        VMemoryBuffer<> buffer;
        ASSERT_TRUE(buffer.SetData("abc", 3));
        ASSERT_TRUE(buffer._EnlargeAmortized(c.needed));
        EXPECT_EQ(buffer.GetAllocatedSize(), c.capacity) << c.needed;
        EXPECT_EQ(buffer.GetDataSize(), 3u);
        EXPECT_EQ(memcmp(buffer.GetDataPtr(), "abc", 3), 0);
    }
}

TEST(VMemoryBuffer, SetSizeAndSetDataAreExact) {
    VMemoryBuffer<> buffer;
    EXPECT_TRUE(buffer.SetSize(0));
    EXPECT_EQ(buffer.GetDataPtr(), nullptr);

    ASSERT_TRUE(buffer.SetData("hello", 5));
    EXPECT_EQ(buffer.GetAllocatedSize(), 5u);
    void* block = buffer.GetDataPtr();
    ASSERT_TRUE(buffer.SetData("HELLO", 5));  // same size: the block is reused
    EXPECT_EQ(buffer.GetDataPtr(), block);
    EXPECT_EQ(memcmp(buffer.GetDataPtr(), "HELLO", 5), 0);

    ASSERT_TRUE(buffer.SetSize(3));
    EXPECT_EQ(buffer.GetAllocatedSize(), 3u);
    EXPECT_EQ(memcmp(buffer.GetDataPtr(), "HEL", 3), 0);
    ASSERT_TRUE(buffer.SetSize(10));
    EXPECT_EQ(buffer.GetDataSize(), 10u);
    EXPECT_EQ(memcmp(buffer.GetDataPtr(), "HEL", 3), 0);

    EXPECT_TRUE(buffer.SetDataSize(4));
    EXPECT_FALSE(buffer.SetDataSize(11));
    EXPECT_EQ(buffer.GetDataSize(), 4u);

    ASSERT_TRUE(buffer.SetData(nullptr, 0));
    EXPECT_EQ(buffer.GetDataPtr(), nullptr);
    EXPECT_EQ(buffer.GetAllocatedSize(), 0u);

    VMemoryBuffer<> moved(std::move(buffer));
    EXPECT_EQ(moved.GetDataPtr(), nullptr);
}
