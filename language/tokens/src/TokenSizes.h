// The stored size of a token from its first bytes, shared by the readers, the builder and the
// conversions. Only the bytes available are looked at. Inline: the readers size every token the
// interpreter executes. A size taken from a length byte or a path count needs that byte; without
// it the size is unknown, which readers turn into the end of the line.
#pragma once

#include <cstdint>

#include "calculs.h"
#include "vzqtokens.h"

namespace tokens_internal {

// Results other than a size.
constexpr int32_t kNeverStored = 0;        // a type no formula holds: the reader steps over 2 bytes
constexpr int32_t kUnknownSize = -1;       // the bytes that give the size are missing, or a bad path count
constexpr int32_t kUnsizedConstant = -2;   // a constant of a kind that has no stored size

// The size of a constant by its kind and length bytes; kUnsizedConstant for other kinds.
inline int32_t StoredConstantSize(const uint8_t* token, int32_t available) {
    if (available < 3) return kUnknownSize;
    switch (token[2]) {
        case typkind_alpha:
            return available < 5 ? kUnknownSize : 4 + TokenStringSlot(token[4]);
        case typkind_real: return 14;
        case typkind_date: return 10;
        case typkind_longint:
        case typkind_hour: return 8;
        case typkind_long8: return 12;
        case typkind_string:
            // A fixed-width string: int16 width, then its Pascal string. No writer makes one,
            // but a line check lets it pass, so readers step over it.
            return available < 7 ? kUnknownSize : 6 + TokenStringSlot(token[6]);
        default: return kUnsizedConstant;
    }
}

inline int32_t StoredTokenSize(const uint8_t* token, int32_t available) {
    if (available < 2) return kUnknownSize;
    switch (token[0]) {
        case operation:
        case fonction:
        case parametre:
        case tokenPrimitiveType: return 4;
        case constante: return StoredConstantSize(token, available);
        case xcritere: {
            if (available < 8) return kUnknownSize;
            int32_t depth = ReadTokenInt16(token + 6);
            if (depth < 0 || depth > kMaxFieldPath) return kUnknownSize;
            return 8 + 2 * depth;
        }
        case variab:
        case xproc:
        case externzq:
        case localvar:
        case globglobvar:
        case xconstant:
        case tokenMember:
        case tokenClassFunction:
        case tokenClassExtends:
        case tokenClassConstructor:
            return available < 3 ? kUnknownSize : 2 + TokenStringSlot(token[2]);
        case comment:
        case errchar:
        case codeSQL:
            return available < 5 ? kUnknownSize : 4 + TokenStringSlot(token[4]);
        case ordre:
        case unused:
        case tokenVariable:
        case 45:
        case 48:
        case 51: return kNeverStored;
        default: return token[0] >= lastTokenConst ? kNeverStored : 2;
    }
}


}  // namespace tokens_internal
