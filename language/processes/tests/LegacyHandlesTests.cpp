// Legacy handles: sizes, fills, copies, the last error and refused sizes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "LegacyHandles.h"

TEST(LegacyHandles, NewResizeAndFill) {
    Handle h = nouvhandle(4, 0xAB);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(erreure, 0);
    EXPECT_EQ(GetHandleSize(h), 4);
    EXPECT_EQ(sethsize(h, 8, 0x11), 0);
    const uint8_t expected[8] = {0xAB, 0xAB, 0xAB, 0xAB, 0x11, 0x11, 0x11, 0x11};
    EXPECT_EQ(std::memcmp(*h, expected, 8), 0);
    EXPECT_EQ(sethsize(h, 8, 0x22), 0);  // same size: nothing changes
    EXPECT_EQ(std::memcmp(*h, expected, 8), 0);
    set2hsize(h, 2);
    EXPECT_EQ(GetHandleSize(h), 2);
    set2hsize(h, 5, 0x33);
    EXPECT_EQ(uint8_t((*h)[4]), 0x33);
    EXPECT_EQ(effhandle(&h), 0);
    EXPECT_EQ(h, nullptr);
}

TEST(LegacyHandles, RefusedSizesAndNullHandles) {
    erreure = 0;
    EXPECT_EQ(nouvhandle(-1), nullptr);
    EXPECT_EQ(erreure, -108);
    Handle h = nouvhandle(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 0);
    EXPECT_EQ(sethsize(h, -5), -108);
    EXPECT_EQ(GetHandleSize(h), 0);
    effhandle(h);

    Handle none = nullptr;
    erreure = 7;
    EXPECT_EQ(effhandle(&none), 0);
    EXPECT_EQ(erreure, 0);
    Handle copy = reinterpret_cast<Handle>(&none);
    EXPECT_EQ(handletohandle(nullptr, &copy), 0);
    EXPECT_EQ(copy, nullptr);
    EXPECT_TRUE(handle3handle(nullptr, &copy));
    EXPECT_EQ(copy, nullptr);
}

TEST(LegacyHandles, CopiesAndInjectedFailures) {
    Handle h = nouvhandle(3);
    std::memcpy(*h, "abc", 3);
    Handle copy = nullptr;
    EXPECT_EQ(handletohandle(h, &copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(*copy, "abc", 3), 0);
    effhandle(&copy);

    SetHandleFailureCountdown(1);
    EXPECT_FALSE(handle3handle(h, &copy));
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(erreure, -108);

    SetHandleFailureCountdown(1);
    EXPECT_EQ(sethsize(h, 100), -108);
    EXPECT_EQ(GetHandleSize(h), 3);  // a failed growth leaves the block
    EXPECT_EQ(std::memcmp(*h, "abc", 3), 0);

    SetHandleFailureCountdown(2);  // the second allocation fails, not the first
    Handle first = nouvhandle(1);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(nouvhandle(1), nullptr);
    Handle third = nouvhandle(1);  // the hook fires once
    EXPECT_NE(third, nullptr);
    effhandle(third);
    effhandle(first);
    effhandle(h);
}
