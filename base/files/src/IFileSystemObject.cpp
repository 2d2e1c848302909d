// Defaults of the file and folder interfaces, through the object's virtual GetPath.
#include "nuxo/IFileSystemObject.h"

#include <cstring>

#include "nuxo/VFileSystem.h"
#include "nuxo/XMacFile.h"

namespace nuxo {

void IFileSystemObject::GetName(VString& outName) const { GetPath().GetName(outName); }

void IFileSystemObject::GetExtension(VString& outExtension) const { GetPath().GetExtension(outExtension); }

bool IFileSystemObject::MatchExtension(const VString& extension) const {
    return GetPath().MatchExtension(extension, false);
}

void IFileSystemObject::_GetPlatformPath(const VFilePath& path, const char* posixPath, FilePathStyle style,
                                         VString& outPath) {
    if (style == FPS_SYSTEM) {
        outPath.FromString(path.GetPath());
    } else if (style == FPS_POSIX) {
        XMacFile::PosixBytesToString(posixPath, VSize(std::strlen(posixPath)), outPath);
    } else {
        outPath.Clear();
    }
}

VString IFileSystemObject::_GetPathWithFileSystem() const {
    VString result;
    VString relative;
    VFileSystem* fileSystem = GetFileSystem();
    if (fileSystem != nullptr && GetPath().GetRelativePosixPath(fileSystem->GetRoot(), relative)) {
        result.AppendUniChar(u'/');
        result.AppendString(fileSystem->GetName());
        result.AppendUniChar(u'/');
        result.AppendString(relative);
    } else {
        GetPlatformPath(result, FPS_POSIX);
    }
    return result;
}

void IFile::GetNameWithoutExtension(VString& outName) const { GetPath().GetFileName(outName, false); }

void IFolder::GetNameWithoutExtension(VString& outName) const { GetPath().GetFolderName(outName, false); }

bool IFolder::IsSameFolder(const IFolder* other) const {
    return other != nullptr && GetPath().GetPath().EqualToStringRaw(other->GetPath().GetPath());
}

}  // namespace nuxo
