// Defaults of the file and folder interfaces, through the object's virtual GetPath.
#include "nuxo/IFileSystemObject.h"

namespace nuxo {

void IFileSystemObject::GetName(VString& outName) const { GetPath().GetName(outName); }

void IFileSystemObject::GetExtension(VString& outExtension) const { GetPath().GetExtension(outExtension); }

bool IFileSystemObject::MatchExtension(const VString& extension) const {
    return GetPath().MatchExtension(extension, false);
}

void IFile::GetNameWithoutExtension(VString& outName) const { GetPath().GetFileName(outName, false); }

void IFolder::GetNameWithoutExtension(VString& outName) const { GetPath().GetFolderName(outName, false); }

bool IFolder::IsSameFolder(const IFolder* other) const {
    return other != nullptr && GetPath().GetPath().EqualToStringRaw(other->GetPath().GetPath());
}

}  // namespace nuxo
