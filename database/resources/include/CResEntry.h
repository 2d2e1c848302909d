// One loaded resource in a container's memory map, keyed by (type, number). The entry owns its
// handle until the handle is detached from it.
#pragma once

#include <cstdint>

#include "ResourceHandles.h"
#include "nuxo/VObject.h"

class CResEntry : public nuxo::VObject {
public:
    CResEntry(uint32_t type, int32_t number, Handle data) : fType(type), fNumber(number), fData(data) {}

    // With a length above 0, sizes the handle to it (making one when there is none) and copies
    // the bytes; with 0, only shrinks an existing handle to nothing. 0, or -108.
    int16_t SetData(const void* bytes, int32_t length);

    uint32_t fType;
    int32_t fNumber;
    Handle fData;
    bool fPurgeable = false;     // the data may be freed to gain memory
    bool fWasPurgeable = false;
    bool fLoaded = true;         // the handle holds the current data
};
