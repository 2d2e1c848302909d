// Raising language errors: 64-bit codes with the signature 'ZqRT' in the high half and the signed
// 16-bit language code in the low half, pushed on the current task's error stack.
#pragma once

#include <cstdint>

#include "nuxo/Kernel.h"

class calcblock;

constexpr nuxo::OsType kLanguageErrorSignature = nuxo::MakeOsType("ZqRT");

constexpr nuxo::VError MakeLanguageError(int16_t code) {
    return nuxo::MakeVError(kLanguageErrorSignature, static_cast<int32_t>(code));
}

// The language code of a language error (its low 16 bits), 0 for any other signature.
int16_t GetLanguageErrorCode(nuxo::VError error);

// Pushes syntax error `code` (of table `tableNo`) on the current task's error stack, positioned on
// the formula the block is evaluating; answers the code.
int16_t SyntaxError(calcblock* block, int16_t code, int16_t tableNo);
