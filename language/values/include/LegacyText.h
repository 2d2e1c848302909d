// Legacy 8-bit text: the `ccrecord` operations with their 32000-character limit, and the Pascal
// and C string functions used across the older layers. A Pascal string is a length byte and up to
// 255 characters.
#pragma once

#include <cstdint>

#include "calculs.h"

constexpr int32_t kMaxLegacyTextLength = 32000;

// The 8-bit characters of a text-like legacy value (alpha, fixed string, legacy text); false for
// any other kind.
inline bool LegacyBytes(const champvar* value, const uint8_t*& bytes, int32_t& length) {
    switch (value->kind) {
        case typkind_alpha:
            bytes = value->u.alpha + 1;
            length = value->u.alpha[0];
            return true;
        case typkind_string:
            bytes = value->u.string.text + 1;
            length = value->u.string.text[0];
            return true;
        case typkind_legacyText: {
            Handle h = value->u.text.handle;
            bytes = h == nullptr ? nullptr : reinterpret_cast<const uint8_t*>(*h);
            length = h == nullptr ? 0 : value->u.text.GetLength();
            return true;
        }
        default: return false;
    }
}

// The record takes the handle (no copy), cutting a text longer than 32000 characters.
bool ccrecord_FromHandle(Handle handle, ccrecord* record);
bool ccrecord_From_ccrecord(const ccrecord* source, ccrecord* destination);
bool ccrecord_FromConcat(const void* first, const void* second, int32_t firstLength, int32_t secondLength,
                         ccrecord* destination);

void pstrdelete(uint8_t* s, int32_t position, int32_t count);
int32_t pstrcmp(const uint8_t* a, const uint8_t* b);
void pstrconcat(uint8_t* destination, const uint8_t* a, const uint8_t* b);
int32_t pstrpos(const uint8_t* needle, const uint8_t* haystack);
// Pieces end with -1; a piece up to 255 is a character, a larger one the address of a Pascal
// string. Pass every piece as an intptr_t.
void p2cConcat(uint8_t* destination, int32_t maximum, ...);
void p2cStr(uint8_t* s);
void c2pStr(char* s);
void c2pStrCopy(const char* source, uint8_t* destination);
