// Entries of the containers' memory maps.
#include "CResEntry.h"

#include <cstring>

int16_t CResEntry::SetData(const void* bytes, int32_t length) {
    if (length <= 0) {
        if (fData != nullptr) SetHandleSize(fData, 0);
        return fData != nullptr ? MemError() : int16_t(0);
    }
    if (fData == nullptr) {
        fData = NewHandle(length);
        if (fData == nullptr) return MemError();
    } else {
        SetHandleSize(fData, length);
        if (MemError() != 0) return MemError();
    }
    std::memcpy(*fData, bytes, size_t(length));
    return 0;
}
