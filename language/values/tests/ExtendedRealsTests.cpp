// 10-byte extended reals: the byte forms of a few values, the clamps, and exact round trips.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

#include "ExtendedReals.h"

namespace {

struct BytesCase {
    double value;
    uint8_t bytes[10];
};

TEST(ExtendedReals, BytesOfKnownValues) {
    const BytesCase cases[] = {
        {1.0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {2.0, {0x40, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {-1.5, {0xBF, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}},
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0, {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {INFINITY, {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {-INFINITY, {0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        // The smallest subnormal: written unnormalised with the exponent 0x3C01.
        {std::bit_cast<double>(uint64_t(1)), {0x3C, 0x01, 0, 0, 0, 0, 0, 0, 0x08, 0}},
    };
    for (const BytesCase& c : cases) {
        uint8_t bytes[10];
        Convert8To10(c.value, bytes);
        EXPECT_EQ(0, std::memcmp(bytes, c.bytes, 10)) << c.value;
        double back = 0;
        Convert10To8(c.bytes, &back);
        if (c.value == 0) {
            EXPECT_EQ(0.0, back);
            EXPECT_FALSE(std::signbit(back)) << "negative zero comes back positive";
        } else {
            EXPECT_EQ(c.value, back);
        }
    }
}

TEST(ExtendedReals, OutOfRangeExponentsClampKeepingTheSign) {
    struct Case {
        uint8_t bytes[10];
        double expected;
    };
    const Case cases[] = {
        {{0x7F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, DBL_MAX},
        {{0xFF, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, -DBL_MAX},
        {{0x00, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0}, DBL_MIN},
        {{0xBC, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}, -DBL_MIN},
        // An unnormalised number other than the subnormal form: one bit of shift.
        {{0x40, 0x01, 0x40, 0, 0, 0, 0, 0, 0, 0}, 2.0},
    };
    for (const Case& c : cases) {
        double value = 0;
        Convert10To8(c.bytes, &value);
        EXPECT_EQ(c.expected, value);
    }
    uint8_t nan[10] = {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0};
    double value = 0;
    Convert10To8(nan, &value);
    EXPECT_TRUE(std::isnan(value));
}

TEST(ExtendedReals, EveryFiniteDoubleRoundTrips) {
    std::mt19937_64 random(42);
    for (int i = 0; i < 200000; ++i) {
        double value = std::bit_cast<double>(random());
        if (!std::isfinite(value) || (value == 0 && std::signbit(value))) continue;
        uint8_t bytes[10];
        Convert8To10(value, bytes);
        double back = 0;
        Convert10To8(bytes, &back);
        ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(back)) << value;
    }
}

}  // namespace
