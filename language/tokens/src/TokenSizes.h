// The stored size of a token from its first bytes, shared by the readers, the builder and the
// conversions. Only the bytes available are looked at.
#pragma once

#include <cstdint>

namespace tokens_internal {

// Results other than a size.
constexpr int32_t kNeverStored = 0;        // a type no formula holds: the reader steps over 2 bytes
constexpr int32_t kUnknownSize = -1;       // the bytes that give the size are missing, or a bad path count
constexpr int32_t kUnsizedConstant = -2;   // a constant of a kind that has no stored size

int32_t StoredTokenSize(const uint8_t* token, int32_t available);
// The size of a constant by its kind and length bytes; kUnsizedConstant for other kinds.
int32_t StoredConstantSize(const uint8_t* token, int32_t available);

}  // namespace tokens_internal
