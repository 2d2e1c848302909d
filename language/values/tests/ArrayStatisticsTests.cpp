// Array statistics: each function per array kind with the class of its result, not-a-number
// results, sums that would wrap in 32 bits, and the kinds that answer nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "ArrayAppend.h"
#include "ArrayStatistics.h"
#include "ValueFixtures.h"
#include "nuxo/VDuration.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTime.h"

namespace {

enum class Result { None, Real, Duration, Time, Long };

struct Expect {
    int32_t code;
    Result result;
    double value;  // the real, the milliseconds, the longint; NaN for not-a-number
};

void Check(const champvar* array, int32_t function, const Expect& e, const std::string& what) {
    SCOPED_TRACE(what + " function " + std::to_string(function));
    nuxo::VValueSingle* raw = reinterpret_cast<nuxo::VValueSingle*>(1);
    EXPECT_EQ(ComputeArrayStatistics(array, function, nullptr, &raw), e.code);
    std::unique_ptr<nuxo::VValueSingle> result(raw);
    switch (e.result) {
        case Result::None: EXPECT_EQ(raw, nullptr); return;
        case Result::Real: {
            auto* real = dynamic_cast<nuxo::VReal*>(raw);
            ASSERT_NE(real, nullptr);
            if (std::isnan(e.value)) EXPECT_TRUE(std::isnan(real->GetReal()));
            else EXPECT_DOUBLE_EQ(real->GetReal(), e.value);
            return;
        }
        case Result::Duration: {
            auto* duration = dynamic_cast<nuxo::VDuration*>(raw);
            ASSERT_NE(duration, nullptr);
            EXPECT_EQ(duration->ConvertToMilliseconds(), int64_t(e.value));
            return;
        }
        case Result::Long: {
            auto* number = dynamic_cast<nuxo::VLong*>(raw);
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->GetLong(), int32_t(e.value));
            return;
        }
        case Result::Time: ASSERT_NE(dynamic_cast<nuxo::VTime*>(raw), nullptr); return;
    }
}

constexpr double kNaN = NAN;

}  // namespace

TEST(ArrayStatistics, NumbersGiveReals) {
    StValue longs, big, reals, empty, single, integers;
    NewLongArray(longs.get(), 0);
    for (int32_t v : {1, 2, 3}) AddLongToArray(longs.get(), v);
    SetLongAt(longs.get(), 0, 1000);  // element 0 never counts
    NewLongArray(big.get(), 0);
    for (int32_t v : {50000, 60000}) AddLongToArray(big.get(), v);
    NewRealArray(reals.get(), 0);
    for (double v : {1.5, -2.5, 4.0}) AddRealToArray(reals.get(), v);
    NewRealArray(empty.get(), 0);
    NewRealArray(single.get(), 0);
    AddRealToArray(single.get(), 5);
    NewArray(integers.get(), typkind_arrayInteger, 0, 0);
    for (int16_t v : {int16_t(-32768), int16_t(32767), int16_t(-32768)}) AddShortToArray(integers.get(), v);

    struct Case {
        const char* what;
        champvar* array;
        int32_t function;
        double value;
    };
    const Case cases[] = {
        {"1,2,3", longs.get(), eStatSum, 6},
        {"1,2,3", longs.get(), eStatAverage, 2},
        {"1,2,3", longs.get(), eStatMaximum, 3},
        {"1,2,3", longs.get(), eStatMinimum, 1},
        {"1,2,3", longs.get(), eStatSumSquares, 14},
        {"1,2,3", longs.get(), eStatVariance, 1},
        {"1,2,3", longs.get(), eStatStandardDeviation, 1},
        {"1,2,3", longs.get(), eStatCount, 3},
        {"1,2,3", longs.get(), eStatNone, 0},
        {"1,2,3", longs.get(), 99, 0},
        {"50000, 60000 without wrap-around", big.get(), eStatSumSquares, 6.1e9},
        {"50000, 60000", big.get(), eStatVariance, 5e7},
        {"reals", reals.get(), eStatSum, 3},
        {"reals", reals.get(), eStatMinimum, -2.5},
        {"reals", reals.get(), eStatMaximum, 4},
        {"empty reals", empty.get(), eStatSum, 0},
        {"empty reals", empty.get(), eStatAverage, kNaN},
        {"empty reals", empty.get(), eStatMaximum, 0},
        {"empty reals", empty.get(), eStatMinimum, 0},
        {"empty reals", empty.get(), eStatVariance, kNaN},
        {"one real", single.get(), eStatVariance, kNaN},
        {"one real", single.get(), eStatStandardDeviation, kNaN},
        {"integers", integers.get(), eStatSum, -32769},
        {"integers", integers.get(), eStatSumSquares, 3.0 * 32768 * 32768 - 2 * 32768 + 1},
    };
    for (const Case& c : cases) Check(c.array, c.function, {0, Result::Real, c.value}, c.what);
}

TEST(ArrayStatistics, TimesDatesAndOtherKinds) {
    StValue times, noTimes, dates, noDates, texts, long8s, bools, noBools, pictures, notArray;
    NewArray(times.get(), typkind_arrayTime, 0, 0);
    for (int32_t t : {3600, 7200}) AddTimeToArray(times.get(), t);
    NewArray(noTimes.get(), typkind_arrayTime, 0, 0);
    NewDateArray(dates.get(), 0);
    for (datum d : {datum{2, 1, 2001}, datum{31, 12, 1999}, datum{15, 6, 2000}}) AddDateToArray(dates.get(), d);
    NewDateArray(noDates.get(), 0);
    NewStrUnicodeArray(texts.get(), 0);
    AddStringToArray(texts.get(), nuxo::VString(u"a"));
    NewArray(long8s.get(), typkind_arrayLong8, 0, 2);
    NewBoolArray(bools.get(), 0);
    for (bool b : {false, true, false}) AddBoolToArray(bools.get(), b);
    NewBoolArray(noBools.get(), 0);
    NewPictArray(pictures.get(), 4);
    notArray.v.kind = typkind_real;
    notArray.v.u.real = 1;

    struct Case {
        const char* what;
        champvar* array;
        int32_t function;
        Expect expect;
    };
    const Case cases[] = {
        {"times", times.get(), eStatMaximum, {0, Result::Duration, 7200000}},
        {"times", times.get(), eStatSum, {0, Result::Duration, 10800000}},
        {"times", times.get(), eStatAverage, {0, Result::Duration, 5400000}},
        {"times", times.get(), eStatStandardDeviation, {0, Result::Duration, 2545584}},  // 2545.584... s, truncated
        {"times", times.get(), eStatVariance, {0, Result::Real, 6480000}},
        {"times", times.get(), eStatSumSquares, {0, Result::Real, 64800000}},
        {"times", times.get(), eStatCount, {0, Result::Real, 2}},
        {"no times", noTimes.get(), eStatAverage, {0, Result::Duration, double(INT64_MIN)}},
        {"no times", noTimes.get(), eStatMaximum, {0, Result::Duration, 0}},
        {"dates", dates.get(), eStatCount, {0, Result::Real, 3}},
        {"dates", dates.get(), eStatSum, {-2, Result::None, 0}},
        {"dates", dates.get(), eStatAverage, {-2, Result::None, 0}},
        {"texts", texts.get(), eStatAverage, {0, Result::None, 0}},
        {"texts", texts.get(), eStatCount, {0, Result::Real, 1}},
        {"long8s", long8s.get(), eStatSum, {-2, Result::None, 0}},
        {"long8s", long8s.get(), eStatCount, {0, Result::Long, 2}},
        {"pictures", pictures.get(), eStatCount, {0, Result::Long, 4}},
        {"booleans", bools.get(), eStatSum, {0, Result::Real, 1}},
        {"booleans", bools.get(), eStatMaximum, {0, Result::Real, 1}},
        {"booleans", bools.get(), eStatMinimum, {0, Result::Real, 0}},
        {"booleans", bools.get(), eStatCount, {0, Result::Real, 3}},
        {"booleans", bools.get(), eStatAverage, {-2, Result::Real, 0}},  // a zero the caller deletes
        {"no booleans", noBools.get(), eStatMinimum, {0, Result::Real, 0}},
        {"not an array", notArray.get(), eStatCount, {-2, Result::None, 0}},
    };
    for (const Case& c : cases) Check(c.array, c.function, c.expect, c.what);

    StValue allTrue;
    NewBoolArray(allTrue.get(), 0);
    for (int i = 0; i < 20; ++i) AddBoolToArray(allTrue.get(), true);
    Check(allTrue.get(), eStatMinimum, {0, Result::Real, 1}, "all true");

    for (auto [function, year, month, day] : {std::tuple{eStatMinimum, 1999, 12, 31}, std::tuple{eStatMaximum, 2001, 1, 2}}) {
        nuxo::VValueSingle* result = nullptr;
        ASSERT_EQ(ComputeArrayStatistics(dates.get(), function, nullptr, &result), 0);
        std::unique_ptr<nuxo::VValueSingle> owned(result);
        auto* time = dynamic_cast<nuxo::VTime*>(result);
        ASSERT_NE(time, nullptr);
        int16_t y, mo, d, h, mi, s, ms;
        time->GetUTCTime(y, mo, d, h, mi, s, ms);
        EXPECT_EQ(y, year);
        EXPECT_EQ(mo, month);
        EXPECT_EQ(d, day);
        EXPECT_EQ(h + mi + s + ms, 0) << "midnight UTC";
    }
    Check(noDates.get(), eStatMaximum, {0, Result::Time, 0}, "no dates");
}
