// A folder on disk named by a folder path, optionally bound to a named file system that confines
// what can be reached from it: relative folders and files outside its root are refused.
// The path and the file system never change after construction.
#pragma once

#include "nuxo/IFileSystemObject.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VObject.h"

namespace nuxo {

class VFile;
class VFileSystem;

class VFolder : public VObject, public IFolder {
public:
    explicit VFolder(const VFilePath& path, VFileSystem* fileSystem = nullptr);
    VFolder(const VFolder& other);
    VFolder(const VString& fullPath, FilePathStyle style);
    // A folder below the parent, in the parent's file system when it stays inside its root.
    VFolder(const VFolder& parent, const VString& relativePath, FilePathStyle style);
    VFolder& operator=(const VFolder&) = delete;
    ~VFolder() override;

    VFilePath GetPath() const override { return fPath; }
    VFileSystem* GetFileSystem() const override { return fFileSystem; }
    void GetPlatformPath(VString& outPath, FilePathStyle style) const override;
    VString GetPathWithFileSystem() const override;
    // The folder exists on disk (links followed).
    bool Exists() const override;

    VFolder* RetainParentFolder(bool sandboxed = false) const override;
    // Null when the result is not a folder path or leaves the file system's root.
    VFolder* RetainRelativeFolder(const VString& relativePath, FilePathStyle style,
                                  VFileSystem* fileSystem = nullptr) const override;
    VFile* RetainRelativeFile(const VString& relativePath, FilePathStyle style) const;
    IFile* _RetainRelativeIFile(const VString& relativePath, FilePathStyle style) const override;

    VError GetURL(VString& outURL, bool encoded) const;
    VError GetRelativeURL(const VFolder* base, VString& outURL, bool encoded) const;

private:
    VFilePath fPath;
    VFileSystem* fFileSystem = nullptr;
};

}  // namespace nuxo
