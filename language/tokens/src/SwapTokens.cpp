// The byte-order walkers of tokenised code. Every length read from the data is checked against the
// bytes the caller gave before it is used.
#include "SwapTokens.h"

#include <cstdlib>
#include <utility>

#include "SwapDescriptions.h"

namespace {

void Reverse(uint8_t* p, int32_t width) {
    for (int32_t i = 0; i < width / 2; ++i) std::swap(p[i], p[width - 1 - i]);
}

// Reverses the 16-bit word and answers its value in this machine's order.
int32_t SwapWord(int16_t direction, uint8_t* p) {
    if (direction == kSwapFromNative) {
        const int32_t value = int16_t(uint16_t(p[0] | (p[1] << 8)));
        Reverse(p, 2);
        return value;
    }
    Reverse(p, 2);
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

int32_t NativeWord(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

// The slot of a Pascal string whose length byte is at the offset, plus the offset.
int32_t NamedSize(const uint8_t* token, int32_t at) { return ((token[at] + 2) & ~1) + at; }

// One token: its size, or -1 when the walk must stop; converts it when it fits.
int32_t SwapToken(int16_t direction, uint8_t* t, int32_t remaining) {
    auto need = [&](int32_t bytes) { return bytes <= remaining; };
    switch (t[0]) {
        case 0:
            return need(4) ? 4 : -1;
        case 1:
        case 13:
        case 58:
            if (!need(4)) return -1;
            Reverse(t + 2, 2);
            return 4;
        case 2: {
            if (!need(4)) return -1;
            switch (t[2]) {
                case 0: {
                    if (!need(5)) return -1;
                    const int32_t size = NamedSize(t, 4);
                    return need(size) ? size : -1;
                }
                case 1:
                    return need(14) ? 14 : -1;
                case 4:
                    if (!need(10)) return -1;
                    for (int32_t at = 4; at <= 8; at += 2) Reverse(t + at, 2);
                    return 10;
                case 9:
                case 11:
                    if (!need(8)) return -1;
                    Reverse(t + 4, 4);
                    return 8;
                case 25:
                    // The 64-bit constant is swapped like every other integer.
                    if (!need(12)) return -1;
                    Reverse(t + 4, 8);
                    return 12;
                default:
                    return -1;
            }
        }
        case 3: {
            if (!need(8)) return -1;
            int32_t count = direction == kSwapFromNative ? NativeWord(t + 6) : -1;
            Reverse(t + 2, 2);
            Reverse(t + 4, 2);
            Reverse(t + 6, 2);
            if (direction != kSwapFromNative) count = NativeWord(t + 6);
            if (count < 0 || !need(8 + 2 * count)) return -1;
            for (int32_t i = 0; i < count; ++i) Reverse(t + 8 + 2 * i, 2);
            return 8 + 2 * count;
        }
        case 4: case 5: case 6: case 7: case 8: case 12: case 14: case 15: case 16: case 17: case 18: case 19:
        case 20: case 21: case 24: case 25: case 28: case 29: case 30: case 31: case 32: case 33: case 34:
        case 37: case 38: case 46: case 47: case 49: case 50:
        // The declaration tokens carry nothing to convert.
        case 55: case 56: case 57: case 59:
            return need(2) ? 2 : -1;
        case 9: case 11: case 26: case 35: case 52: case 53: case 54: {
            if (!need(3)) return -1;
            const int32_t size = NamedSize(t, 2);
            return need(size) ? size : -1;
        }
        case 22:
        case 36: {
            if (!need(4)) return -1;
            const int32_t size = NamedSize(t, 2);
            if (!need(size)) return -1;
            // A binary token string: its two numbers at 4 and 6.
            if ((t[2] == 5 || t[2] == 7) && t[3] == 2) {
                Reverse(t + 4, 2);
                Reverse(t + 6, 2);
            }
            return size;
        }
        case 23: case 27: case 39: {
            if (!need(5)) return -1;
            const int32_t size = NamedSize(t, 4);
            return need(size) ? size : -1;
        }
        default:
            return -1;
    }
}

}  // namespace

int16_t SwapLine(int16_t direction, int32_t length, uint8_t* tokens) {
    int32_t at = 0;
    while (at < length) {
        const int32_t size = SwapToken(direction, tokens + at, length - at);
        if (size <= 0) {
            if (errSwap == 0) errSwap = 1;
            return 1;
        }
        at += size;
    }
    return 0;
}

void SwapProcZq(int16_t direction, int64_t size, uint8_t* method) {
    errSwap = 0;
    if (size < 10) {
        errSwap = 1;
        return;
    }
    for (int32_t at = 0; at < 8; at += 2) Reverse(method + at, 2);
    const int64_t lines = std::abs(SwapWord(direction, method + 8));
    int64_t at = 10;
    for (int64_t line = 0; line < lines; ++line) {
        errSwap = 0;
        if (at + 2 > size || 10 + 2 * (line + 1) > size) {
            errSwap = 1;
            return;
        }
        uint8_t* record = method + at;
        const int32_t length = SwapWord(direction, record);
        if (length < 18 || at + 2 + length > size) {
            errSwap = 1;
            return;
        }
        const int32_t nativeTokens = NativeWord(record + 4);
        if (SwapBytes2(kSwapKindLineHeader, record + 2, 0, nullptr, length) != 0) return;
        const int32_t tokenLength = direction == kSwapFromNative ? nativeTokens : NativeWord(record + 4);
        if (tokenLength < 0 || tokenLength > length - 16) {
            errSwap = 1;
            return;
        }
        if (SwapLine(direction, tokenLength, record + 18) != 0) return;
        at += 2 + length;
    }
    if (at > size) errSwap = 1;
}
