#include "TokenStringHash.h"

#include <cstring>

uint64_t ComputeConstStringPtrHash(const uint8_t* tokenString) {
    uint64_t length = tokenString[0];
    const uint8_t* bytes = tokenString + 1;
    uint64_t h = length;
    if (length <= 16) {
        for (uint64_t i = 0; i < length; ++i) h = h * 257 + bytes[i];
    } else {
        for (uint64_t i = 0; i < 8; ++i) h = h * 257 + bytes[i];
        for (uint64_t i = length - 8; i < length; ++i) h = h * 257 + bytes[i];
    }
    return h + (h << (length % 32));
}

bool EqualTokenStrings(const uint8_t* a, const uint8_t* b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}
