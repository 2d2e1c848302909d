// A folder on disk named by a folder path, optionally bound to a named file system that confines
// what can be reached from it: relative folders and files outside its root are refused.
// The path and the file system never change after construction; renaming or moving hands out a
// new object. Disk work goes through the platform folder; failures push a file error naming the
// folder (native codes wrapped with the operation's own code) and return its code.
#pragma once

#include <functional>
#include <vector>

#include "nuxo/IFileSystemObject.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/XMacFolder.h"

namespace nuxo {

class IFileAttributeAccessor;
class VFile;
class VFileSystem;
class VURL;

// Iteration options: what a listing of one folder hands out.
enum : uint32_t {
    FI_WANT_FOLDERS = 2,
    FI_WANT_FILES = 4,
    FI_WANT_INVISIBLES = 8,     // names beginning with '.' too
    FI_RESOLVE_ALIASES = 16,    // links are followed: the target replaces the entry, a broken link is skipped
    FI_ITERATE_DELETE = 32,     // the caller deletes entries while iterating (no effect here)
};

// Folder copy options (the same word goes on to the file copies).
enum : uint32_t {
    FCP_REPLACE = FO_Overwrite,  // 4: copy the folder as a whole, replacing the target
    FCP_CONTINUE_ON_ERROR = 8,   // copy what can be copied; the first failure is the result
    FCP_SKIP_INVISIBLES = 16,    // leave out entries whose names begin with '.'
};

using FileIterationCallback = std::function<bool(IFileAttributeAccessor*)>;

class VFolder : public VObject, public IFolder {
public:
    explicit VFolder(const VFilePath& path, VFileSystem* fileSystem = nullptr);
    VFolder(const VFolder& other);
    VFolder(const VString& fullPath, FilePathStyle style);
    // The folder of a file URL ("file:///home/me/"); no file system.
    explicit VFolder(const VURL& url);
    // A folder below the parent, in the parent's file system when it stays inside its root.
    VFolder(const VFolder& parent, const VString& relativePath, FilePathStyle style);
    // Keeps the POSIX path as the system named the folder (directory listings).
    VFolder(const char* posixPath, const VFilePath& path, VFileSystem* fileSystem);
    VFolder& operator=(const VFolder&) = delete;
    ~VFolder() override;

    // Paths and identity.
    VFilePath GetPath() const override { return fPath; }
    const VFilePath& GetPathRef() const { return fPath; }
    VFileSystem* GetFileSystem() const override { return fFileSystem; }
    void GetPlatformPath(VString& outPath, FilePathStyle style) const override;
    VString GetPathWithFileSystem() const override;
    const XMacFolder& GetImpl() const { return fImpl; }
    VError GetURL(VString& outURL, bool encoded) const;
    VError GetRelativeURL(const VFolder* base, VString& outURL, bool encoded) const;

    // The folder exists on disk (links followed).
    bool Exists() const override;
    // A missing folder is empty; entries beginning with '.' count as contents.
    bool IsEmpty() const;

    // Creation and deletion.
    VError Create() const;
    // Creates the missing parents first; only the folders made here become writable by all.
    VError CreateRecursive(bool makeWritableByAll = false) const;
    VError MakeWritableByAll() const;
    VError Delete(bool removeContents) const;
    VError DeleteContents(bool removeSubFolders) const;
    // Removes the folder with everything in it, unlocking and opening up what stands in the way.
    VError DeleteForced() const;
    VError MoveToTrash() const;

    // Renaming, moving and copying; the out folders are new objects for the caller.
    VError Rename(const VString& newName, VFolder** outFolder = nullptr) const;
    VError Move(const VFolder& destination, const VString* newName = nullptr, VFolder** outFolder = nullptr) const;
    VError CopyTo(const VFolder& destination, const VString* name = nullptr, VFolder** outFolder = nullptr,
                  uint32_t options = 0) const;
    VError CopyContentsTo(const VFolder& destination, uint32_t options = 0) const;

    // Listing: appends to the vectors given (null skips that kind); nothing on a missing folder.
    void GetContents(std::vector<VRefPtr<VFile>>* outFiles, std::vector<VRefPtr<VFolder>>* outFolders) const;
    void GetElements(std::vector<VRefPtr<IFile>>* outFiles, std::vector<VRefPtr<IFolder>>* outFolders) const override;
    // Files first (FI_WANT_FILES), then sub-folders (FI_WANT_FOLDERS); a false answer ends one pass.
    void Iterate(const FileIterationCallback& callback, uint32_t options) const override;

    // Relative resolution.
    VFolder* RetainParentFolder(bool sandboxed = false) const override;
    // Null when the result is not a folder path or leaves the file system's root.
    VFolder* RetainRelativeFolder(const VString& relativePath, FilePathStyle style,
                                  VFileSystem* fileSystem = nullptr) const override;
    VFile* RetainRelativeFile(const VString& relativePath, FilePathStyle style) const;
    IFile* _RetainRelativeIFile(const VString& relativePath, FilePathStyle style) const override;

    // Times (UTC to the millisecond; each pointer may be null: on failure the times asked for
    // become null, a null time given changes nothing), volume and attributes.
    VError SetTimeAttributes(const VTime* modification, const VTime* creation, const VTime* access) const;
    VError GetTimeAttributes(VTime* outModification, VTime* outCreation, VTime* outAccess) const override;
    VError GetVolumeCapacity(int64_t* outBytes) const;
    VError GetVolumeFreeSpace(int64_t* outBytes, bool withQuotas = false) const;
    VError GetFolderAttributes(uint32_t* outAttributes) const;
    VError SetFolderAttributes(uint32_t attributes) const;
    VError IsHidden(bool* outHidden) const;
    bool IsWritableByAll() const;
    bool MAC_IsPackage() const;
    VError MAC_SetPermissions(uint16_t mode) const;
    VError MAC_GetPermissions(uint16_t* outMode) const;
    VError Mac_GetOwner(uint32_t* outUserID, uint32_t* outGroupID) const;
    bool RevealInFinder(bool showContents = false) const;

    // Standard folders and folder aliases (symbolic links on this platform).
    static VFolder* RetainSystemFolder(ESystemFolderKind kind, bool create);
    static VError ResolveAliasFolder(VFolder** ioFolder, bool deleteInvalidAlias);
    static VFolder* CreateAndResolveAlias(const VFolder& parent, const VString& name);

private:
    // Wraps a platform result with the folder's own code.
    VError _Wrap(VError result, VError defaultCode) const;
    VError _ThrowCopyIntoItself(const VFolder& destination) const;

    XMacFolder fImpl;
    VFilePath fPath;
    VFileSystem* fFileSystem = nullptr;
};

}  // namespace nuxo
