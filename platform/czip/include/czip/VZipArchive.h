// A zip archive opened read-only, seen as a tree of folders and files (`nuxo::IFolder`,
// `nuxo::IFile`). The tree is read from the archive's directory once, when it is opened: folders
// are the ones the archive names and those its entries imply. An entry whose name is absolute or
// holds an empty, "." or ".." step is left out, so no item can name anything outside the archive.
// Listings come in name order (code units). Writing is refused with the file system's not-writable
// error. Reads of one archive are serialised by its own lock; items may be shared between tasks.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "nuxo/IFileSystemObject.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"

struct zip;

namespace nuxo {
class VFile;
}

namespace czip {

class VZipFolder;

class VZipArchive : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // A new archive (count 1) over the file, or null when it is no readable zip archive. A
    // non-empty password decrypts encrypted entries.
    static VZipArchive* Open(const nuxo::VFile& file, const nuxo::VString& password);
    ~VZipArchive() override;
    VZipArchive(const VZipArchive&) = delete;
    VZipArchive& operator=(const VZipArchive&) = delete;

    // The archive's top folder, retained.
    VZipFolder* RetainRootFolder() const;
    // The POSIX path of the archive file, and the path under which an inner path ("a/b.txt",
    // "a/" for a folder, "" for the top) shows: the archive's path, "/", the inner path.
    const std::string& GetArchivePosixPath() const { return fPosixPath; }
    nuxo::VFilePath MakeItemPath(const std::string& inner) const;

    // Inner paths are UTF-8, folders end with "/", the top folder is "".
    bool HasFolder(const std::string& inner) const { return fFolders.count(inner) != 0; }
    bool HasFile(const std::string& inner) const { return fFiles.count(inner) != 0; }
    // The names (not paths) of the folder's files and sub-folders, in name order.
    void GetChildren(const std::string& folder, std::vector<std::string>* outFiles,
                     std::vector<std::string>* outFolders) const;
    nuxo::VError ReadFile(const std::string& inner, nuxo::VMemoryBuffer<>& ioContent) const;
    // Size and modification time of a file entry; false when there is none.
    bool GetFileInfo(const std::string& inner, int64_t* outSize, int64_t* outModificationSeconds) const;

private:
    VZipArchive(struct zip* archive, const std::string& posixPath);
    void _Index();

    struct zip* fZip;
    std::string fPosixPath;
    std::map<std::string, uint64_t> fFiles;  // inner path → entry index
    std::set<std::string> fFolders;
    mutable std::mutex fLock;  // libzip's archive is not safe for concurrent reads
};

// An item of an archive: the archive (retained) and the inner path.
class VZipItem {
public:
    VZipItem(const VZipArchive* archive, const std::string& inner);
    virtual ~VZipItem();
    VZipItem(const VZipItem&) = delete;
    VZipItem& operator=(const VZipItem&) = delete;
    const VZipArchive* GetArchive() const { return fArchive; }
    const std::string& GetInnerPath() const { return fInner; }

protected:
    // The inner path that a relative POSIX path names from the folder `folder` ("" the top), or
    // false when it climbs above the top. The result ends with "/" when asFolder.
    static bool _Resolve(const std::string& folder, const nuxo::VString& relative, bool asFolder, std::string& outInner);
    // The inner path of the folder that holds the item; false for the top folder.
    bool _ParentInner(std::string& outInner) const;

    const VZipArchive* fArchive;  // retained
    std::string fInner;
};

class VZipFolder : public nuxo::VObject, public nuxo::IFolder, public VZipItem {
public:
    VZipFolder(const VZipArchive* archive, const std::string& inner) : VZipItem(archive, inner) {}

    nuxo::VFilePath GetPath() const override { return fArchive->MakeItemPath(fInner); }
    nuxo::VFileSystem* GetFileSystem() const override { return nullptr; }
    void GetPlatformPath(nuxo::VString& outPath, nuxo::FilePathStyle style) const override;
    nuxo::VString GetPathWithFileSystem() const override { return _GetPathWithFileSystem(); }
    bool Exists() const override { return fArchive->HasFolder(fInner); }

    // Null for the top folder: nothing outside the archive is reached through it.
    nuxo::IFolder* RetainParentFolder(bool sandboxed = false) const override;
    nuxo::IFolder* RetainRelativeFolder(const nuxo::VString& relativePath, nuxo::FilePathStyle style,
                                        nuxo::VFileSystem* fileSystem = nullptr) const override;
    nuxo::IFile* _RetainRelativeIFile(const nuxo::VString& relativePath, nuxo::FilePathStyle style) const override;
    nuxo::VError GetTimeAttributes(nuxo::VTime* outModification, nuxo::VTime* outCreation,
                                   nuxo::VTime* outAccess) const override;
    void GetElements(std::vector<nuxo::VRefPtr<nuxo::IFile>>* outFiles,
                     std::vector<nuxo::VRefPtr<nuxo::IFolder>>* outFolders) const override;
    void Iterate(const std::function<bool(nuxo::IFileAttributeAccessor*)>& callback, uint32_t options) const override;
};

class VZipFile : public nuxo::VObject, public nuxo::IFile, public VZipItem {
public:
    VZipFile(const VZipArchive* archive, const std::string& inner) : VZipItem(archive, inner) {}

    nuxo::VFilePath GetPath() const override { return fArchive->MakeItemPath(fInner); }
    nuxo::VFileSystem* GetFileSystem() const override { return nullptr; }
    void GetPlatformPath(nuxo::VString& outPath, nuxo::FilePathStyle style) const override;
    nuxo::VString GetPathWithFileSystem() const override { return _GetPathWithFileSystem(); }
    bool Exists() const override { return fArchive->HasFile(fInner); }

    nuxo::IFolder* RetainParentFolder(bool restricted = false) const override;
    nuxo::VError GetTimeAttributes(nuxo::VTime* outModification, nuxo::VTime* outCreation,
                                   nuxo::VTime* outAccess) const override;
    nuxo::VError GetContent(nuxo::VMemoryBuffer<>& ioContent) const override;
    nuxo::VError SetContent(const void*, nuxo::VSize) const override;
    nuxo::VError AppendContent(const void*, nuxo::VSize) const override;
    nuxo::VError Delete() const override;
    bool IsWritable() const override { return false; }
    nuxo::VError GetSize(int64_t* outSize) const override;
};

}  // namespace czip
