// The hash of token strings (a length byte, then that many bytes) shared by the variable stores
// and the token string map. It reads at most 16 bytes: all of a short name, the first and last 8
// of a long one; the exact comparison of the bytes tells apart what hashes alike.
#pragma once

#include <cstdint>

uint64_t ComputeConstStringPtrHash(const uint8_t* tokenString);
// Both length bytes and all bytes equal.
bool EqualTokenStrings(const uint8_t* a, const uint8_t* b);
