// Assignments that keep the destination's kind: copying into a typed destination with kind
// adaptation, building a destination of a requested kind, and the assignment of variables and
// data sources, which may also hand the source's storage over to the destination.
#pragma once

#include <cstdint>

#include "calculs.h"

// Options of copycv_adjustetype_uninitialized (also read from SetArrayCVElem's flags).
enum : uint32_t {
    kAdjustBoolAndNumbers = 0x08,
    kAdjustBlobToPicture = 0x10,
    kAdjustTextToLocalDate = 0x40,
    kAdjustTextToUTCDate = 0x80,
};
// Options of DataSourceSetValue.
enum : uint32_t { kSetValueGive = 0x02, kSetValueAdapt = 0x04, kSetValueAcceptBool = 0x08 };

bool copycv_adjustetype(const champvar* source, champvar* destination, bool acceptBool, bool allowTruncate);
bool copycv_adjustetype_uninitialized(const champvar* source, champvar* destination, uint8_t kind, int16_t width,
                                      uint32_t options);
int32_t DataSourceSetValue(champvar* destination, champvar* source, bool allowKindChange, uint32_t options);

// Converts the 8-bit text kinds (alpha, text, string, and their arrays) to Unicode text in Unicode
// mode, and Unicode text (and its arrays) to text outside it. When it makes a new value it sets
// changed; the old payload is then disposed when the value was owned, else it stays the caller's.
// False when memory runs out (the value is left as it was).
// A 2D array whose row 0 is of such a kind has every row converted; without owned the row block is
// duplicated first, so that the rows it started from stay the caller's.
bool ConformToUnicodePolicy(bool unicode, champvar* value, bool owned, bool* outChanged);
// Whether ConformToUnicodePolicy would change the value.
bool TestConformToUnicodePolicy(bool unicode, const champvar* value);
