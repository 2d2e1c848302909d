// Reals in the 10-byte extended form of old data, formula records and the value buffer formats:
// a sign bit and a 15-bit exponent (bias 16383), then a 64-bit mantissa with an explicit integer
// bit, always most significant byte first whatever the byte order of the data around them.
#pragma once

#include <cstdint>

// Exact for every finite double but negative zero, which keeps its sign in the 10 bytes only.
void Convert8To10(double value, uint8_t* outBytes);
// The lower 11 mantissa bits are dropped; magnitudes outside the double range clamp to the
// smallest normal or the largest double, keeping their sign.
void Convert10To8(const uint8_t* bytes, double* outValue);
