// Where a database writes its logs, how maintenance logs are named, and how the newest log of a
// kind is found. Logs go beside the data file when that place can be written, else into the
// per-user system log folder below the structure's name; verify, compact and repair logs always
// go to the system folder. Nothing here reports an error: a log folder that cannot be had is an
// unchanged path or null.
#pragma once

#include <cstdint>

#include "nuxo/VFilePath.h"
#include "nuxo/VString.h"

namespace nuxo {
class VFile;
class VFolder;
}  // namespace nuxo

class VZqDatabase;

enum EZqLogKind : int32_t {
    eZqLog_Verify = 1,
    eZqLog_Compact = 2,
    eZqLog_Repair = 3,
    eZqLog_DataConversion = 4,
    eZqLog_Encrypt = 5,
    eZqLog_Decrypt = 6,
};

// Log-folder option bits.
constexpr uint32_t kZqLogStandAlone = 1;          // not a remote client
constexpr uint32_t kZqLogBesideDataAllowed = 2;   // the data file's place may hold the logs
constexpr uint32_t kZqLogRemoteProjectCopy = 4;   // a client's local copy of a project

// The time stamp appended to a stamped log's base name, and read back from it.
extern const char LOG_TIMESTAMP_FORMAT[];
// The file created and deleted again to learn whether the data file's folder can be written.
extern const nuxo::VString kZqLogWritableProbeName;

uint32_t GetLogFolderOptionsForDatabase(const VZqDatabase* database, bool dataWritable);
// The path is left unchanged when no rule applies.
void GetLogFolder(const VZqDatabase* database, nuxo::VFilePath& outPath);
void GetLogFolder(const nuxo::VFile* structureFile, const nuxo::VFile* dataFile, uint32_t options,
                  nuxo::VFilePath& outPath);
// "Logs" (resolved) in the structure's folder of the user support folder, or in the user support
// folder itself without a structure file. Nothing is created here but the user support folder.
void GetLogFolderSystem(const nuxo::VFile* structureFile, nuxo::VFilePath& outPath);

nuxo::VFolder* RetainZqLogFolder(const nuxo::VFile* structureFile, const nuxo::VFile* dataFile, uint32_t options,
                                 bool create, bool system);
nuxo::VFolder* RetainZqLogFolder(EZqLogKind kind, bool create, const VZqDatabase* database);
nuxo::VFolder* RetainZqLogFolder(EZqLogKind kind, const nuxo::VFile* structureFile, const nuxo::VFile* dataFile,
                                 uint32_t options, bool create);

// The base name (with "_YYYY-MM-DD hh-mm-ss" of now when asked) and the extension with its dot.
void GetZqLogFileName(EZqLogKind kind, const nuxo::VString& name, bool timeStamp, nuxo::VString& outBaseName,
                      nuxo::VString& outExtension);

// The file to write next (its folder made; the file itself not), retained, or null.
nuxo::VFile* RetainNextZqLogFileForWrite(EZqLogKind kind, const VZqDatabase* database, bool timeStamp);
nuxo::VFile* RetainNextZqLogFileForWrite(const nuxo::VFolder* folder, EZqLogKind kind, const nuxo::VString& name,
                                         bool timeStamp);
nuxo::VFile* RetainNextZqLogFileForWrite(EZqLogKind kind, const nuxo::VFile* structureFile,
                                         const nuxo::VFile* dataFile, uint32_t options, bool timeStamp);
// The newest existing log of the kind, retained, or null.
nuxo::VFile* RetainLatestReadableZqLogFile(EZqLogKind kind, const VZqDatabase* database);

// The candidates of the database log folder kinds before their existence is checked.
nuxo::VFolder* RetainDatabaseLogFolderCandidate(const VZqDatabase* database, bool create);
nuxo::VFolder* RetainApplicationLogFolderCandidate(const VZqDatabase* database);
