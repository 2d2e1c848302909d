// The raw form of the texts of a language text array, as an array of values hands them to the
// engine: a block of 20-byte records, element 0 first (the 20-byte header, not a value), then
// one record per value. A record holds the text's length in UTF-16 units, a pointer to its
// characters, the buffer's capacity and a tag. The program writes its arrays in this form and
// the engine reads them through these declarations only.
#pragma once

#include <cstdint>
#include <cstring>

#include "nuxo/Kernel.h"

#pragma pack(push, 1)
struct DBZqRawStringRecord {
    int32_t fLength;
    const nuxo::UniChar* fBuffer;
    uint32_t fCapacity;
    uint32_t fTag;
};
#pragma pack(pop)

static_assert(sizeof(DBZqRawStringRecord) == 20, "a raw text record is 20 bytes");

constexpr size_t kDBZqRawStringHeaderSize = 20;

// Record inPosition (1-based) counted from the first value's record (element 1, which is what
// an array's GetFirstPtr answers). Read by copy: the block need not be aligned.
inline DBZqRawStringRecord DBZqReadRawString(const void* inFirst, int32_t inPosition) {
    DBZqRawStringRecord record;
    std::memcpy(&record, static_cast<const uint8_t*>(inFirst) + size_t(inPosition - 1) * sizeof(record),
                sizeof(record));
    return record;
}

// The first value's record of a block that starts with its header.
inline const void* DBZqRawStringsFirst(const void* inBlock) {
    return static_cast<const uint8_t*>(inBlock) + kDBZqRawStringHeaderSize;
}
