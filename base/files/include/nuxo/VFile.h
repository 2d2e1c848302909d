// A file on disk: its path, optionally the named file system it belongs to, and the platform layer
// that does the disk work. Creating the object touches nothing on disk; the path and file system
// never change, so renaming or moving hands out a new object. Operations that fail push a file
// error naming this file (native codes wrapped with the operation's own code) and return its code.
#pragma once

#include <atomic>

#include "nuxo/IFileSystemObject.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VFolder.h"
#include "nuxo/VObject.h"
#include "nuxo/XMacFile.h"

namespace nuxo {

class VFileDesc;
class VFileKind;
class VFileSystem;
class VURL;

// A volume's free and total bytes as read at a time, shared by the readers of one file's cache.
class VVolumeInfo : public VObject, public IRefCountable {
public:
    VVolumeInfo(uint32_t timeStamp, bool availableOnly, int64_t freeBytes, int64_t totalBytes)
        : fTimeStamp(timeStamp), fAvailableOnly(availableOnly), fFreeBytes(freeBytes), fTotalBytes(totalBytes) {}

    uint32_t fTimeStamp;
    bool fAvailableOnly;
    int64_t fFreeBytes;
    int64_t fTotalBytes;
};

class VFile : public VObject, public IFile {
public:
    static bool Init() { return true; }
    static void DeInit() {}

    VFile(const VFile& other);
    explicit VFile(const VURL& url);
    VFile(const VString& fullPath, FilePathStyle style);
    explicit VFile(const VFilePath& path, VFileSystem* fileSystem = nullptr);
    // The name read below the folder; the folder's file system is kept only while inside its root.
    VFile(const VFolder& folder, const VString& name, FilePathStyle style = FPS_SYSTEM);
    VFile(const VFilePath& folderPath, const VString& name, FilePathStyle style);
    // Keeps the given POSIX path as the system named the file (directory listings).
    VFile(const char* posixPath, const VFilePath& path, VFileSystem* fileSystem);
    VFile& operator=(const VFile&) = delete;
    ~VFile() override;

    // Paths and identity.
    VFilePath GetPath() const override { return fPath; }
    const VFilePath& GetPathRef() const { return fPath; }
    VFileSystem* GetFileSystem() const override { return fFileSystem; }
    void GetPlatformPath(VString& outPath, FilePathStyle style) const override;
    VString GetPathWithFileSystem() const override;
    // The same path, code unit for code unit.
    bool IsSameFile(const VFile* other) const;
    VFolder* RetainParentFolder(bool restricted = false) const override;
    VError GetURL(VString& outURL, bool encoded) const;
    VError GetRelativeURL(const VFolder* base, VString& outURL, bool encoded) const;
    const XMacFile& GetImpl() const { return fImpl; }

    // Existence and size. A folder path never names an existing file; a link (even dangling) does.
    bool Exists() const override;
    VError GetSize(int64_t* outSize) const override;
    VError GetResourceForkSize(int64_t* outSize) const;
    bool HasResourceFork() const;
    bool IsAliasFile() const;
    // Whether the file is of the kind (false when the file's type cannot be read).
    bool ConformsTo(const VFileKind& kind) const;
    // The kind is looked up by identifier; an unknown one gives false.
    bool ConformsTo(const VString& kindIdentifier) const;

    // Disk operations.
    VError Open(FileAccess access, VFileDesc** outDesc, uint32_t options = FO_Default) const;
    // An empty new content for the file, written beside it, that replaces it whole only when
    // committed (VFileDesc::CommitReplacement): a crash or a failure leaves the old content. The
    // file keeps its mode. Refused where opening the file for writing would be.
    VError OpenReplacement(FileAccess access, VFileDesc** outDesc, uint32_t options = FO_Default) const;
    VError Create(uint32_t options = FO_Default) const;
    VError CopyTo(const VFilePath& destination, VFile** outFile = nullptr, uint32_t options = FO_Default) const;
    VError CopyTo(const VFile& destination, uint32_t options = FO_Default) const;
    VError CopyTo(const VFolder& destination, VFile** outFile = nullptr, uint32_t options = FO_Default) const;
    VError CopyFrom(const VFile& source, uint32_t options = FO_Default) const;
    VError Rename(const VString& newName, VFile** outFile = nullptr) const;
    VError Move(const VFilePath& destination, VFile** outFile = nullptr, uint32_t options = FO_Default) const;
    VError Move(const VFile& destination, uint32_t options = FO_Default) const;
    VError Move(const VFolder& destination, VFile** outFile = nullptr, uint32_t options = FO_Default) const;
    // A missing file is deleted already: 0.
    VError Delete() const override;

    // Whole-file content (a final link is followed). A file that cannot be held in memory fails
    // with VE_MEMORY_FULL; one that shrinks while read with VE_STREAM_EOF.
    VError GetContent(VMemoryBuffer<>& ioContent) const override;
    VError SetContent(const void* data, VSize size) const override;
    // The whole content replaced at once, as SetContent does: readers see the old file or the new
    // one, never a part; an existing file keeps its permissions. On failure the file is as it was
    // and the error is VE_FILE_CANNOT_WRITE.
    VError ReplaceContent(const void* data, VSize size) const;
    VError AppendContent(const void* data, VSize size) const override;
    bool IsWritable() const override;
    // A new empty file "nxq_<32 hexadecimal digits>" in the temporary folder, readable and
    // writable by its owner only; null when it cannot be made.
    static VFile* CreateTemporaryFile();
    VError MoveToTrash() const;

    // Attributes. Times are UTC to the millisecond, each pointer may be null: on failure the times
    // asked for become null; a null pointer (or a null time) leaves that time unchanged.
    VError GetTimeAttributes(VTime* outModification, VTime* outCreation, VTime* outAccess) const override;
    VError SetTimeAttributes(const VTime* modification, const VTime* creation, const VTime* access) const;
    VError GetFileAttributes(uint32_t* outAttributes) const;
    VError SetFileAttributes(uint32_t attributes) const;
    // cacheDelay 0 reads the volume; otherwise an answer younger than the delay (ms) is reused.
    VError GetVolumeFreeSpace(int64_t* outFree, int64_t* outTotal, bool availableOnly, uint32_t cacheDelay,
                              const VFileDesc* openFile = nullptr) const;
    VError MAC_GetKind(OsType* outKind) const;
    VError MAC_SetKind(OsType kind) const;
    VError MAC_GetCreator(OsType* outCreator) const;
    VError MAC_SetCreator(OsType creator) const;
    VError Mac_GetOwner(uint32_t* outUserID, uint32_t* outGroupID) const;
    VError MAC_GetPermissions(uint16_t* outPermissions) const;
    VError MAC_SetPermissions(uint16_t permissions) const;
    VError MAC_MakeWritableByAll() const;
    bool MAC_IsWritableByAll() const;
    bool MAC_IsSymbolicLink() const;
    VError MAC_CreateSymbolicLink(const VFilePath& target, bool absolute) const;
    VError MAC_ReadSymbolicLink(VString& outTarget) const;
    VError MAC_SetExtensionVisible(bool visible) const;
    VError Unlock() const;
    VError CreateAlias(const VFilePath& target, const VFilePath* relativeTo) const;
    VError ResolveAlias(VFilePath& outTarget) const;
    bool RevealInFinder() const;

    // Replaces an alias file by the file it leads to.
    static VError ResolveAliasFile(VFile** ioFile, bool deleteInvalid);
    static VFile* CreateAndResolveAlias(const VFolder& folder, const VString& name, FilePathStyle style);

private:
    void _InitFileSystemFromFolder(const VFolder& folder);

    XMacFile fImpl;
    VFilePath fPath;
    VFileSystem* fFileSystem = nullptr;
    mutable std::atomic<VVolumeInfo*> fVolumeInfo{nullptr};
};

}  // namespace nuxo
