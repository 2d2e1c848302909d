// What the scalar, duration and time-stamp kinds share privately: number texts in the C conventions
// (whatever the process's locale, "." is the decimal point, because these texts are stored in files
// and sent to peers) and integer arithmetic that never overflows into undefined behaviour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "nuxo/Kernel.h"

namespace nuxo {

class VString;

namespace value_internal {

// Copies the text into a zero-ended byte buffer of capacity bytes, one byte per unit; units outside
// ASCII become 0x7F, which no number or date grammar accepts. False when the text does not fit
// (it needs length + 1 bytes).
bool ToASCIIBytes(const VString& text, char* buffer, size_t capacity);

// strtod in the C locale: the number at the start of text (leading blanks skipped), and where its
// reading stopped.
double ReadCReal(const char* text, const char** outEnd = nullptr);

// A real truncated toward zero into 32 or 64 bits; NaN and out-of-range reals give the smallest
// integer of the width.
inline int32_t Trunc32(double x) {
    return (x > -2147483649.0 && x < 2147483648.0) ? int32_t(x) : std::numeric_limits<int32_t>::min();
}
inline int64_t Trunc64(double x) {
    return (x >= -9223372036854775808.0 && x < 9223372036854775808.0) ? int64_t(x)
                                                                       : std::numeric_limits<int64_t>::min();
}

// The milliseconds of a fraction of a second read from a decimal text, truncated toward zero but
// forgiving the binary rounding of the decimal (".001" reads as 0.000999...).
inline int32_t FractionToMilliseconds(double fraction) {
    double milliseconds = fraction * 1000.0;
    return Trunc32(milliseconds + (milliseconds < 0 ? -1e-6 : 1e-6));
}

// 64-bit sums and products that wrap around (two's complement) instead of overflowing: numbers read
// from texts may be anything.
inline int64_t WrapAdd(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t WrapMul(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

}  // namespace value_internal
}  // namespace nuxo
