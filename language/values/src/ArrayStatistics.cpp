// Array statistics: one pass over the element block per function (two sums at once for the
// variance), every element and sum as a double, and a result value whose class fits the array.
#include "ArrayStatistics.h"

#include <cmath>
#include <limits>

#include "CVConversions.h"
#include "ValuesInternal.h"
#include "ZqArrays.h"
#include "ZqDates.h"
#include "nuxo/VDuration.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTime.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// x / y, with a zero divisor giving not-a-number as 0 / 0 does.
double Quotient(double x, double y) { return y == 0 ? kNaN : x / y; }

template <class T>
double Compute(const T* elements, int32_t count, int32_t function) {
    switch (function) {
        case eStatSum:
        case eStatAverage: {
            double sum = 0;
            for (int32_t i = 1; i <= count; ++i) sum += double(elements[i]);
            return function == eStatSum ? sum : Quotient(sum, double(count));
        }
        case eStatMaximum:
        case eStatMinimum: {
            if (count < 1) return 0;
            double best = double(elements[1]);
            for (int32_t i = 2; i <= count; ++i) {
                double x = double(elements[i]);
                if (function == eStatMaximum ? x > best : x < best) best = x;
            }
            return best;
        }
        case eStatSumSquares: {
            double sum = 0;
            for (int32_t i = 1; i <= count; ++i) sum += double(elements[i]) * double(elements[i]);
            return sum;
        }
        case eStatVariance:
        case eStatStandardDeviation: {
            double sum = 0;
            double squares = 0;
            for (int32_t i = 1; i <= count; ++i) {
                double x = double(elements[i]);
                sum += x;
                squares += x * x;
            }
            double n = count;
            double variance = Quotient(n * squares - sum * sum, (n - 1) * n);
            return function == eStatVariance ? variance : std::sqrt(variance);
        }
        case eStatCount: return count;
        default: return 0;
    }
}

nuxo::VValueSingle* NewReal(double value) {
    auto* real = new nuxo::VReal();
    real->FromReal(value);
    return real;
}

// Maximum or minimum of the dates by their year-month-day key, as a time stamp at midnight UTC.
nuxo::VValueSingle* ExtremeDate(const champvar* array, bool latest) {
    int32_t count = GetArraySize(array);
    datum best{0, 0, 0};
    if (count >= 1) best = LoadAt<datum>(GetArrayElementPtr(array, 1));
    for (int32_t i = 2; i <= count; ++i) {
        datum d = LoadAt<datum>(GetArrayElementPtr(array, i));
        if (latest ? supd(d, best) : infd(d, best)) best = d;
    }
    auto* time = new nuxo::VTime();
    time->FromUTCTime(best.year, best.month, best.day, 0, 0, 0, 0);
    return time;
}

double BooleanStatistic(const champvar* array, int32_t function) {
    int32_t count = GetArraySize(array);
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(*array->u.array.block);
    int32_t on = 0;
    for (int32_t i = 1; i <= count; ++i)
        if (GetBit(bits, i)) ++on;
    switch (function) {
        case eStatSum: return on;
        case eStatMaximum: return on > 0 ? 1 : 0;
        case eStatMinimum: return count > 0 && on == count ? 1 : 0;
        case eStatCount: return count;
        default: return 0;
    }
}

}  // namespace

double _ComputeStatistics(const double* elements, int32_t count, int32_t function) {
    return Compute(elements, count, function);
}

double _ComputeStatistics(const int16_t* elements, int32_t count, int32_t function) {
    return Compute(elements, count, function);
}

double _ComputeStatistics(const int32_t* elements, int32_t count, int32_t function) {
    return Compute(elements, count, function);
}

int32_t ComputeArrayStatistics(const champvar* array, int32_t function, const nuxo::VCollator*,
                               nuxo::VValueSingle** outResult) {
    *outResult = nullptr;
    uint8_t kind = array->kind;
    if (!IsArrayKind(kind) || array->u.array.block == nullptr) return eDS_BadKind;
    int32_t count = GetArraySize(array);
    const void* elements = *array->u.array.block;
    switch (kind) {
        case typkind_arrayReal:
            *outResult = NewReal(_ComputeStatistics(static_cast<const double*>(elements), count, function));
            return eDS_OK;
        case typkind_arrayInteger:
            *outResult = NewReal(_ComputeStatistics(static_cast<const int16_t*>(elements), count, function));
            return eDS_OK;
        case typkind_arrayLongint:
            *outResult = NewReal(_ComputeStatistics(static_cast<const int32_t*>(elements), count, function));
            return eDS_OK;
        case typkind_arrayTime: {
            double seconds = _ComputeStatistics(static_cast<const int32_t*>(elements), count, function);
            if (function == eStatSumSquares || function == eStatVariance || function == eStatCount) {
                *outResult = NewReal(seconds);
            } else {
                // The average of no time is not-a-number: its duration is the lowest 64-bit count.
                *outResult = new nuxo::VDuration(TruncToLong8(seconds * 1000));
            }
            return eDS_OK;
        }
        case typkind_arrayDate:
            if (function == eStatMaximum || function == eStatMinimum) {
                *outResult = ExtremeDate(array, function == eStatMaximum);
                return eDS_OK;
            }
            if (function == eStatCount) {
                *outResult = NewReal(count);
                return eDS_OK;
            }
            return eDS_BadKind;
        case typkind_arrayLegacyText:
        case typkind_arrayString:
        case typkind_arrayText:
            if (function == eStatCount) *outResult = NewReal(count);
            return eDS_OK;
        case typkind_arrayBoolean: {
            *outResult = NewReal(BooleanStatistic(array, function));
            bool supported = function == eStatSum || function == eStatMaximum || function == eStatMinimum ||
                             function == eStatCount;
            return supported ? eDS_OK : eDS_BadKind;
        }
        default: {
            if (function != eStatCount) return eDS_BadKind;
            auto* result = new nuxo::VLong();
            result->FromLong(count);
            *outResult = result;
            return eDS_OK;
        }
    }
}
