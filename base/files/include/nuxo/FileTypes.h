// The small types that files, folders, open files and paths share: path styles, access modes and
// the option and attribute bit sets. The bit values are passed unchanged from one layer to the next
// (open, create, copy and move read the same word), so they never change meaning.
#pragma once

#include "nuxo/Kernel.h"

namespace nuxo {

// How path text handed to a path is written.
enum FilePathStyle : int32_t {
    FPS_SYSTEM = 0,  // native: ':' separators, a volume name first, a folder path ends with ':'
    FPS_POSIX = 1,   // '/' separators
};

// How a file is opened.
enum FileAccess : int32_t {
    FA_READ = 0,                  // read only, no lock
    FA_READ_WRITE = 1,            // read and write with an exclusive lock
    FA_SHARED = 2,                // read and write with a shared lock
    FA_READ_WRITE_OR_READ = 3,    // as FA_READ_WRITE when possible, else as FA_READ
};

// Open, create, copy and move options (one bit set).
enum : uint32_t {
    FO_Default = 0,
    FO_OpenResourceFork = 0x01,
    FO_CreateIfNotFound = 0x02,
    FO_Overwrite = 0x04,  // truncate at open; replace an existing destination of a copy or move
    FO_ReadAhead = 0x08,
    FO_NoCache = 0x20,
    FO_WriteThrough = 0x40,
    FO_FollowSymLink = 0x80,
};

// File and folder attributes.
enum : uint32_t {
    FATT_LockedFile = 1,
    FATT_HidenFile = 2,
};

}  // namespace nuxo
