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
