// Statistics of an array's elements 1..count (element 0 never counts), for the statistics commands
// and list box footers. The result is a new base value the caller owns and deletes: a real for
// numbers, a duration for times, a time stamp for the extreme dates, a longint for a bare count.
#pragma once

#include <cstdint>

#include "calculs.h"

namespace nuxo {
class VCollator;
class VValueSingle;
}  // namespace nuxo

enum EStatisticalFunction : int32_t {
    eStatNone = 0,
    eStatSum = 1,
    eStatAverage = 2,
    eStatMaximum = 3,
    eStatMinimum = 4,
    eStatSumSquares = 5,
    eStatStandardDeviation = 6,
    eStatVariance = 7,
    eStatCount = 8,
};

// Answers 0 or -2 (a function the array kind does not support, or not an array: no result). A
// boolean array asked for an unsupported function still hands back a real 0 with -2; text arrays
// answer 0 with no result for any function but the count. The collator is not consulted.
int32_t ComputeArrayStatistics(const champvar* array, int32_t function, const nuxo::VCollator* collator,
                               nuxo::VValueSingle** outResult);

// The numeric computation over elements 1..count of a block of doubles, 16-bit or 32-bit integers;
// every element and sum is taken as a double (an empty average, or the variance of fewer than two
// elements, is not-a-number).
double _ComputeStatistics(const double* elements, int32_t count, int32_t function);
double _ComputeStatistics(const int16_t* elements, int32_t count, int32_t function);
double _ComputeStatistics(const int32_t* elements, int32_t count, int32_t function);
