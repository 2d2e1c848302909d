// Single bytes of blobs (positions from 0) and single characters of texts (positions from 1), read
// and written in place. In Unicode mode a character position counts UTF-16 units of the text's
// Unicode form (a surrogate pair is two positions); otherwise bytes of its legacy 8-bit form.
// Codes: 0, -2 a kind not accepted, -3 memory or conversion failure, -5 a negative size, -7 a
// position out of range, -8 an empty character to store.
#pragma once

#include <cstdint>

#include "calculs.h"

// The byte as a longint (0 with -7 outside the blob; undefined with -2 for a value not a blob).
int32_t GetByteInBlob(const champvar* blob, int32_t position, champvar* outValue);
// Stores the low 8 bits of a number (a real is rounded first).
int32_t SetByteInBlob(champvar* blob, int32_t position, const champvar* value);
// Resizes the blob; with fill, added bytes take the fill byte.
int32_t SetBlobSize(champvar* blob, int32_t size, bool fill, uint8_t fillByte);

int32_t GetCVCharLength(const champvar* value, int32_t* outLength, bool unicode);
// The character out is a one-unit text in Unicode mode, a one-character alpha otherwise.
int32_t GetCVIndexedChar(const champvar* value, int32_t position, champvar* outCharacter, bool unicode);
// Replaces the character at the position by the first character of another text value. A changed
// Unicode text gets a new buffer; a buffer it shares is never written.
int32_t SetCVIndexedChar(champvar* value, int32_t position, const champvar* character, bool unicode);
