// The path of the data file a database last opened, stored with its structure (a binary
// structure's extra property "data_file_path", a project's user preference "data_path"), and how
// a stored path, relative to the structure or not, becomes a full path again.
#pragma once

#include "nuxo/VFilePath.h"
#include "nuxo/VString.h"

namespace nuxo {
class VFile;
}
class VZqDatabase;

// Stores the path; always 0.
int32_t SetStructPathToData(VZqDatabase* inDatabase, const nuxo::VString& inPath);
// The stored path of an open database, empty when there is none.
void GetStructPathToData(const VZqDatabase* inDatabase, nuxo::VString& outPath);
// Reads, without opening the database, the stored path, the database type (3 when nothing can be
// read) and the last opening mode of a structure file; answers the error of the engine's read,
// whose errors are dropped. A project that cannot be opened leaves the outputs as they start.
nuxo::VError GetStructPathToData(const nuxo::VFile& inStructure, nuxo::VString& outPath, int32_t& outType,
                                 int32_t& outLastOpeningMode, nuxo::VError* outSecondError = nullptr);
// A stored path: a leading ':', '/' or '\' means relative to the folder of the base path (with '/'
// and '\' read as ':' only when the text starts with one of them); otherwise a full native path.
// An empty text clears the output.
void ResolveStoredRelativPath(const nuxo::VFilePath& inBase, const nuxo::VString& inStored, nuxo::VFilePath& outPath);
// The same, answering the file (retained), or null when the result names no file.
nuxo::VFile* RetainStoredRelativFile(const nuxo::VFilePath& inBase, const nuxo::VString& inStored);
// A stored POSIX path, relative to the folder of the base path unless it is absolute.
void ResolveStoredRelativePosixPath(const nuxo::VFilePath& inBase, const nuxo::VString& inStored, nuxo::VFilePath& outPath);
// A built application's default data file: "Default Data:Default.ZqD" beside its structure.
void GetDefaultReadOnlyDataFilePath(const nuxo::VFile& inStructure, nuxo::VFilePath& outPath);
