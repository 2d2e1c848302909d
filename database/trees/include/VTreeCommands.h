// The list archive: how a tree is kept as bytes (the choice lists of a binary structure, BLOBs).
// Version 1 is "TREE", the big-endian version 1 and byte count N, then N bytes of the tree's value
// bag (version 11) in its stream form. Older structures hold a legacy form without tag: a 44-byte
// header, then item records of 50 bytes each introduced by a 16-bit marker (0 ends a list), all
// big-endian; an item may be followed by its text and by its own nested list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "LegacyHandles.h"

class VTree;
class VZqDatabase;

// A read position over bytes that a failed read leaves at the end: later reads fail too.
struct VTreeArchiveReader {
    const uint8_t* fBytes;
    size_t fSize;
    size_t fPosition = 0;
    bool fFailed = false;

    bool Read(void* out, size_t count);
    int32_t ReadLong();
    int16_t ReadShort();
};

class VTreeCommands {
public:
    static constexpr uint32_t kTreeTag = 0x54524545;  // "TREE"

    // The version-1 archive of the tree in a new handle; 0, or -108 (and a null handle).
    static int16_t CommandZq_StreamListInNewHandle(const VTree* tree, Handle* outHandle);
    // The second 32-bit value when the first is the tag, else 0; the reader stays after them.
    static int32_t LoadArchivingVersion(VTreeArchiveReader& reader);
    // After the tag and version: N, then the bag; null when N < 1 or the bytes are missing. A bag
    // that does not parse gives an empty tree.
    static VTree* LoadVTreeFromBuffer_v11(VTreeArchiveReader& reader, VZqDatabase* database);
    // The legacy header and item list; null when the header cannot be read. A list cut short
    // keeps the items read so far.
    static VTree* LoadItemListRecsFromBuffer(VTreeArchiveReader& reader, VZqDatabase* database);
};
