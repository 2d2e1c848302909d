// The directory entry reader under file and folder iteration, on Linux: one folder read forward
// once, handing out the entries that pass the options (kind, names beginning with '.', links
// followed or not) as native and POSIX paths.
// Entries are named below the folder's path as the folder object holds it, so that a folder
// reached through a link keeps the confinement of its file system. Names that are not valid UTF-8
// are passed over (and noted once in the process log), never turned into other names.
#pragma once

#include <dirent.h>
#include <string>

#include "nuxo/FileTypes.h"
#include "nuxo/VObject.h"
#include "nuxo/XMacFile.h"

namespace nuxo {

class VFile;
class VFilePath;
class VFileSystem;
class VFolder;
class VTime;

class XMacFSObjectIterator : public VObject {
public:
    // Opens the folder; a folder that cannot be opened gives an empty sequence.
    XMacFSObjectIterator(const VFolder& folder, uint32_t options);
    ~XMacFSObjectIterator() override;
    XMacFSObjectIterator(const XMacFSObjectIterator&) = delete;
    XMacFSObjectIterator& operator=(const XMacFSObjectIterator&) = delete;

    // Advances to the next entry that passes; false at the end of the folder or on a read error.
    bool GetNextPath(VFilePath& outPath, std::string& outPosixPath);
    // The times of the current entry; without one, a file error 611 and 600.
    VError GetTime(VTime* outModification, VTime* outCreation, VTime* outAccess) const;

    VFileSystem* GetFileSystem() const { return fFileSystem; }
    uint32_t GetOptions() const { return fOptions; }

private:
    uint32_t fOptions;
    VFileSystem* fFileSystem;       // not retained: the iteration keeps the folder, the folder its file system
    std::string fFolderPath;        // ends with '/'
    std::string fRootPath;          // the file system root's POSIX path, ending with '/' (or empty)
    std::string fRootRealPath;      // the same with its links resolved, when links are followed
    DIR* fDirectory = nullptr;
    std::string fCurrentName;
    std::string fCurrentPath;       // the POSIX path handed out for the current entry
};

class XMacFileIterator : public XMacFSObjectIterator {
public:
    XMacFileIterator(const VFolder& folder, uint32_t options);
    // A new file for the next entry, or null at the end.
    VFile* Next();
};

class XMacFolderIterator : public XMacFSObjectIterator {
public:
    XMacFolderIterator(const VFolder& folder, uint32_t options);
    // A new folder for the next entry, or null at the end.
    VFolder* Next();
};

}  // namespace nuxo
