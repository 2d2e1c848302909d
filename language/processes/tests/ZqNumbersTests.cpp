// Reals written as text in the international form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ZqNumbers.h"

namespace {

std::string Text(double value) {
    nuxo::VString text;
    strreel(nullptr, value, text, true);
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i) out += char(text.GetUniChar(i));
    return out;
}

}  // namespace

TEST(Strreel, InternationalForm) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3"},
        {-0.0, "0"},
        {-2147483648.0, "-2147483648"},
        {3000000000.0, "3000000000"},
        {1e20, "1e+20"},
        {1.5, "1.5"},
        {-1.25, "-1.25"},
        {1.234567890123e14, "1.234567890123e+14"},
        {2.0 / 3.0 + 1, "1.666666666667"},
        {0.05, "0.05"},
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {0.9999999999999999, "1"},
        {-0.9999999999999999, "-1"},
        {1.0 / 3.0, "0.3333333333333"},
        {1e-10, "0.0000000001"},
        {1e-17, "1e-17"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.value), c.text) << c.text;
}
