// The platform half of a folder object, on Linux: POSIX calls on the folder's POSIX path, the
// freedesktop.org trash and the XDG folders. Operations return 0 or a native code ('POSX' with
// the errno) and push nothing, except the restoring step of a forced delete; the folder object
// wraps the codes. Trees are walked through directory descriptors and never through a symbolic
// link, so a link inside a tree being copied or deleted is handled as the link, not its target.
#pragma once

#include <string>

#include "nuxo/FileTypes.h"
#include "nuxo/VObject.h"
#include "nuxo/XMacFile.h"

namespace nuxo {

class VFilePath;
class VFileSystem;
class VFolder;
class VString;
class VTime;

// The system's standard folders; the numbers are stored and passed between programs.
enum ESystemFolderKind : int32_t {
    eFK_Executable = 0,             // the folder of the running program
    eFK_UserDocuments = 1,          // XDG_DOCUMENTS_DIR, else the home folder
    eFK_Temporary = 2,              // TMPDIR, else /tmp
    eFK_None = 3,
    eFK_CommonPreferences = 4,      // the first of XDG_DATA_DIRS, else /usr/local/share
    eFK_UserPreferences = 5,        // XDG_DATA_HOME, else ~/.local/share
    eFK_CommonApplicationData = 6,  // as 4
    eFK_UserApplicationData = 7,    // as 5
    eFK_UserDesktop = 8,            // XDG_DESKTOP_DIR, else ~/Desktop
    eFK_Applications = 9,           // /opt
    eFK_CommonCache = 10,           // /var/cache
    eFK_UserCache = 11,             // XDG_CACHE_HOME, else ~/.cache
    eFK_UserLibrary = 12,           // XDG_CONFIG_HOME, else ~/.config
};

class XMacFolder : public VObject {
public:
    XMacFolder() = default;
    // Keeps the given POSIX path as it stands (a directory entry read from the disk).
    explicit XMacFolder(const char* posixPath);
    ~XMacFolder() override;
    XMacFolder(const XMacFolder&) = delete;
    XMacFolder& operator=(const XMacFolder&) = delete;

    // Binds the owner and, unless one was given, computes the POSIX path from its path.
    void Init(VFolder* owner);

    const char* GetPosixPathBytes() const { return fPosixPath.c_str(); }
    VError GetPosixPath(VString& outPath) const;
    // Stand-in for the system URL: the folder's "file://" URL text.
    VError CreateCFURL(VString& outURL) const;

    VError Create() const;
    VError Delete() const;
    bool Exists(bool followLinks) const;
    VError IsHidden(bool& outHidden) const;
    VError MoveToTrash() const;
    VError RevealInFinder() const;
    VError Rename(const VString& newName, VFolder** outFolder) const;
    VError Move(const VFolder& destination, const VString* newName, VFolder** outFolder) const;
    // Copies the whole tree to a sub-folder of the destination. It is built under a temporary
    // name and put in place only when complete; with replace an existing target is swapped out
    // and removed afterwards, so a failed copy leaves the target as it was.
    VError CopyFolder(const VFolder& destination, const VString& name, bool replace) const;
    VError CopyToNonExistingFolder(const VFolder& destination, const VString& name) const {
        return CopyFolder(destination, name, false);
    }
    VError SetTimeAttributes(const VTime* modification, const VTime* creation, const VTime* access) const;
    VError GetTimeAttributes(VTime* outModification, VTime* outCreation, VTime* outAccess) const;
    VError GetVolumeCapacity(int64_t* outBytes) const;
    VError GetVolumeFreeSpace(int64_t* outBytes, bool withQuotas) const;
    // Writable by all with the sticky bit (01777): everyone may add entries, only owners remove theirs.
    VError MakeWritableByAll() const;
    VError GetPermissions(uint16_t* outMode) const;
    VError SetPermissions(uint16_t mode) const;
    bool IsWritableByAll() const;
    bool IsTraversable() const;
    VError GetFolderAttributes(uint32_t* outAttributes) const;
    VError SetFolderAttributes(uint32_t attributes) const;
    // A bundle-shaped tree: the folder holds Contents/Info.plist.
    bool IsPackage() const;
    VError DeleteForced() const;
    VError GetOwner(uint32_t* outUserID, uint32_t* outGroupID) const;

    // A new folder (without file system) for a standard folder; kind 3 and unknown kinds leave
    // the out folder untouched and return 0.
    static VError RetainSystemFolder(ESystemFolderKind kind, bool create, VFolder** outFolder);
    // The POSIX path of a standard folder, without creating it; false when it cannot be told.
    static bool GetSystemFolderPosixPath(ESystemFolderKind kind, std::string& outPath);
    // The user's home folder: HOME when absolute, else the password database's entry; empty when neither.
    static std::string GetHomePosixPath();
    // An XDG base directory: the variable when it holds an absolute path, else home + fallback.
    static std::string GetXDGPosixPath(const char* variable, const char* homeFallback);

    // Creates the folder and its missing parents, each with the mode; 0 or an errno.
    static int CreatePosixFolders(const std::string& path, unsigned mode);
    // Removes a tree below a directory descriptor without following links; 0 or an errno.
    static int RemoveTreeAt(int parentDescriptor, const char* name);

private:
    // The path without its final '/', as calls that must not follow a final link need it.
    std::string _PathWithoutSlash() const;

    VFolder* fOwner = nullptr;
    std::string fPosixPath;
    bool fHasPosixPath = false;
};

}  // namespace nuxo
