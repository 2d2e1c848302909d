// Folder objects: construction, confinement to a named file system, and relative resolution.
#include "nuxo/VFolder.h"

#include <sys/stat.h>

#include "nuxo/VFile.h"
#include "nuxo/VFileSystem.h"
#include "nuxo/VURL.h"
#include "nuxo/XMacFile.h"

namespace nuxo {

VFolder::VFolder(const VFilePath& path, VFileSystem* fileSystem) : fPath(path), fFileSystem(fileSystem) {
    if (fFileSystem != nullptr) fFileSystem->Retain();
}

VFolder::VFolder(const VFolder& other) : VObject(), IFolder(), fPath(other.GetPath()), fFileSystem(other.GetFileSystem()) {
    if (fFileSystem != nullptr) fFileSystem->Retain();
}

VFolder::VFolder(const VString& fullPath, FilePathStyle style) : fPath(fullPath, style) {}

VFolder::VFolder(const VFolder& parent, const VString& relativePath, FilePathStyle style) {
    VFileSystem* fileSystem = parent.GetFileSystem();
    VString text(relativePath);
    UniChar separator = style == FPS_SYSTEM ? u':' : u'/';
    if (!text.IsEmpty() && text.GetUniChar(text.GetLength()) != separator) text.AppendUniChar(separator);
    fPath.FromRelativePath(parent.GetPath(), text, style, fileSystem != nullptr);
    // Outside the file system's root the folder simply belongs to none.
    if (fileSystem != nullptr && fileSystem->IsAuthorized(fPath)) {
        fFileSystem = fileSystem;
        fFileSystem->Retain();
    }
}

VFolder::~VFolder() {
    if (fFileSystem != nullptr) fFileSystem->Release();
}

void VFolder::GetPlatformPath(VString& outPath, FilePathStyle style) const {
    if (style == FPS_SYSTEM) {
        outPath.FromString(fPath.GetPath());
    } else if (style == FPS_POSIX) {
        fPath.GetPosixPath(outPath);
    } else {
        outPath.Clear();
    }
}

VString VFolder::GetPathWithFileSystem() const {
    VString result;
    VString relative;
    if (fFileSystem != nullptr && fPath.GetRelativePosixPath(fFileSystem->GetRoot(), relative)) {
        result.AppendUniChar(u'/');
        result.AppendString(fFileSystem->GetName());
        result.AppendUniChar(u'/');
        result.AppendString(relative);
    } else {
        fPath.GetPosixPath(result);
    }
    return result;
}

bool VFolder::Exists() const {
    if (!fPath.IsFolder()) return false;
    std::string bytes = XMacFile::AllocatePosixPathFromFilePath(fPath);
    struct stat st;
    return ::stat(bytes.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

VFolder* VFolder::RetainParentFolder(bool sandboxed) const {
    VFilePath parent;
    if (!fPath.GetParent(parent)) return nullptr;
    if (fFileSystem != nullptr && fFileSystem->IsAuthorized(parent)) return new VFolder(parent, fFileSystem);
    if (sandboxed && fFileSystem != nullptr) return nullptr;
    return new VFolder(parent, nullptr);
}

VFolder* VFolder::RetainRelativeFolder(const VString& relativePath, FilePathStyle style,
                                       VFileSystem* fileSystem) const {
    VFileSystem* used = fileSystem != nullptr ? fileSystem : fFileSystem;
    VString text(relativePath);
    UniChar separator = style == FPS_SYSTEM ? u':' : u'/';
    if (!text.IsEmpty() && text.GetUniChar(text.GetLength()) != separator) text.AppendUniChar(separator);
    VFilePath path(fPath, text, style, used != nullptr);
    if (!path.IsFolder()) return nullptr;
    if (used != nullptr && !used->IsAuthorized(path)) return nullptr;
    return new VFolder(path, used);
}

VFile* VFolder::RetainRelativeFile(const VString& relativePath, FilePathStyle style) const {
    VFilePath path(fPath, relativePath, style, fFileSystem != nullptr);
    if (!path.IsFile()) return nullptr;
    if (fFileSystem != nullptr && !fFileSystem->IsAuthorized(path)) return nullptr;
    return new VFile(path, fFileSystem);
}

IFile* VFolder::_RetainRelativeIFile(const VString& relativePath, FilePathStyle style) const {
    return RetainRelativeFile(relativePath, style);
}

VError VFolder::GetURL(VString& outURL, bool encoded) const {
    VURL url(fPath);
    url.GetAbsoluteURL(outURL, encoded);
    return VE_OK;
}

VError VFolder::GetRelativeURL(const VFolder* base, VString& outURL, bool encoded) const {
    GetURL(outURL, encoded);
    if (base != nullptr) {
        VString baseURL;
        base->GetURL(baseURL, encoded);
        if (outURL.BeginsWithRawString(baseURL)) outURL.Remove(1, baseURL.GetLength());
    }
    return VE_OK;
}

}  // namespace nuxo
