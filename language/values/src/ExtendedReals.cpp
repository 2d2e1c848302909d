// 10-byte extended reals. The exponent is rebased by 15360 (16383 - 1023); subnormal doubles are
// written unnormalised with the exponent 0x3C01, and that form is read back to the same subnormal.
#include "ExtendedReals.h"

#include <bit>
#include <cfloat>

namespace {

constexpr uint64_t kFractionMask = (uint64_t(1) << 52) - 1;
constexpr uint64_t kIntegerBit = uint64_t(1) << 63;
constexpr int32_t kRebase = 15360;
constexpr int32_t kSubnormalExponent = 0x3C01;

}  // namespace

void Convert8To10(double value, uint8_t* outBytes) {
    uint64_t bits = std::bit_cast<uint64_t>(value);
    uint32_t sign = uint32_t(bits >> 63);
    uint32_t e = uint32_t(bits >> 52) & 0x7FF;
    uint64_t f = bits & kFractionMask;
    uint32_t exponent = 0;
    uint64_t mantissa = 0;
    if (e == 0 && f == 0) {
        exponent = 0;
    } else if (e == 0x7FF) {
        exponent = 0x7FFF;
        mantissa = kIntegerBit | (f << 11);
    } else if (e != 0) {
        exponent = e + kRebase;
        mantissa = kIntegerBit | (f << 11);
    } else {
        exponent = kSubnormalExponent;
        mantissa = f << 11;
    }
    uint32_t head = (sign << 15) | exponent;
    outBytes[0] = uint8_t(head >> 8);
    outBytes[1] = uint8_t(head);
    for (int i = 0; i < 8; ++i) outBytes[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
}

void Convert10To8(const uint8_t* bytes, double* outValue) {
    uint32_t head = (uint32_t(bytes[0]) << 8) | bytes[1];
    uint64_t sign = uint64_t(head >> 15) << 63;
    int32_t exponent = int32_t(head & 0x7FFF);
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i) mantissa = (mantissa << 8) | bytes[2 + i];
    bool integerBit = (mantissa & kIntegerBit) != 0;
    uint64_t fraction = (mantissa >> 11) & kFractionMask;
    uint64_t bits;
    if (exponent == 0x7FFF) {
        bits = sign | (uint64_t(0x7FF) << 52) | fraction;
    } else if (!integerBit && fraction == 0) {
        bits = 0;
    } else if (exponent <= kRebase) {
        bits = sign | std::bit_cast<uint64_t>(DBL_MIN);
    } else if (exponent > kRebase + 2046) {
        bits = sign | std::bit_cast<uint64_t>(DBL_MAX);
    } else if (integerBit) {
        bits = sign | (uint64_t(exponent - kRebase) << 52) | fraction;
    } else if (exponent == kSubnormalExponent) {
        bits = sign | fraction;  // the subnormal form written above
    } else {
        bits = sign | (uint64_t(exponent - kRebase - 1) << 52) | ((fraction << 1) & kFractionMask);
    }
    *outValue = std::bit_cast<double>(bits);
}
