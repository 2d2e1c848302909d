// Folder objects: construction, confinement to a named file system, relative resolution, and the
// wrapping of platform failures into file errors naming the folder.
#include "nuxo/VFolder.h"

#include "nuxo/VFile.h"
#include "nuxo/VFileError.h"
#include "nuxo/VFileIterator.h"
#include "nuxo/VFileSystem.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VURL.h"
#include "nuxo/XMacFile.h"

namespace nuxo {

namespace {

// A relative folder text ends with the style's separator.
VString WithFinalSeparator(const VString& relativePath, FilePathStyle style) {
    VString text(relativePath);
    UniChar separator = style == FPS_SYSTEM ? u':' : u'/';
    if (!text.IsEmpty() && text.GetUniChar(text.GetLength()) != separator) text.AppendUniChar(separator);
    return text;
}

}  // namespace

// ---- Construction ----

VFolder::VFolder(const VFilePath& path, VFileSystem* fileSystem) : fPath(path), fFileSystem(fileSystem) {
    if (fFileSystem != nullptr) fFileSystem->Retain();
    fImpl.Init(this);
}

VFolder::VFolder(const VFolder& other)
    : VObject(), IFolder(), fPath(other.GetPath()), fFileSystem(other.GetFileSystem()) {
    if (fFileSystem != nullptr) fFileSystem->Retain();
    fImpl.Init(this);
}

VFolder::VFolder(const VString& fullPath, FilePathStyle style) : fPath(fullPath, style) { fImpl.Init(this); }

VFolder::VFolder(const VURL& url) {
    url.GetFilePath(fPath);
    fImpl.Init(this);
}

VFolder::VFolder(const VFolder& parent, const VString& relativePath, FilePathStyle style) {
    VFileSystem* fileSystem = parent.GetFileSystem();
    fPath.FromRelativePath(parent.GetPath(), WithFinalSeparator(relativePath, style), style, fileSystem != nullptr);
    // Outside the file system's root the folder simply belongs to none.
    if (fileSystem != nullptr && fileSystem->IsAuthorized(fPath)) {
        fFileSystem = fileSystem;
        fFileSystem->Retain();
    }
    fImpl.Init(this);
}

VFolder::VFolder(const char* posixPath, const VFilePath& path, VFileSystem* fileSystem)
    : fImpl(posixPath), fPath(path), fFileSystem(fileSystem) {
    if (fFileSystem != nullptr) fFileSystem->Retain();
    fImpl.Init(this);
}

VFolder::~VFolder() {
    if (fFileSystem != nullptr) fFileSystem->Release();
}

VError VFolder::_Wrap(VError result, VError defaultCode) const { return VFileError::Wrap(result, fPath, defaultCode); }

// ---- Paths and identity ----

void VFolder::GetPlatformPath(VString& outPath, FilePathStyle style) const {
    _GetPlatformPath(fPath, fImpl.GetPosixPathBytes(), style, outPath);
}

VString VFolder::GetPathWithFileSystem() const { return _GetPathWithFileSystem(); }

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

bool VFolder::Exists() const { return fPath.IsFolder() && fImpl.Exists(true); }

// ---- Relative resolution ----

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
    VFilePath path(fPath, WithFinalSeparator(relativePath, style), style, used != nullptr);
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

// ---- Creation and deletion ----

VError VFolder::Create() const {
    if (Exists()) return VE_OK;
    return _Wrap(fImpl.Create(), VE_FOLDER_CANNOT_CREATE);
}

VError VFolder::CreateRecursive(bool makeWritableByAll) const {
    if (Exists()) return VE_OK;
    // The climb may leave a file system: the parents are created where they are.
    if (VRefPtr<VFolder> parent = VRefPtr<VFolder>::Adopt(RetainParentFolder(false)); parent.Get() != nullptr) {
        VError err = parent->CreateRecursive(makeWritableByAll);
        if (err != VE_OK) return err;
    }
    VError err = Create();
    if (err == VE_OK && makeWritableByAll) return MakeWritableByAll();
    return err;
}

VError VFolder::MakeWritableByAll() const { return _Wrap(fImpl.MakeWritableByAll(), VE_FOLDER_CANNOT_SET_ATTRIBUTES); }

bool VFolder::IsEmpty() const {
    if (!Exists()) return true;
    constexpr uint32_t kEverything = FI_WANT_FOLDERS | FI_WANT_FILES | FI_WANT_INVISIBLES;
    VFolderIterator folders(this, kEverything);
    if (folders.IsValid()) return false;
    VFileIterator files(this, kEverything);
    return !files.IsValid();
}

VError VFolder::Delete(bool removeContents) const {
    if (IsEmpty()) return _Wrap(fImpl.Delete(), VE_FOLDER_CANNOT_DELETE);
    if (!removeContents) return VFileError::Throw(fPath, VE_FOLDER_NOT_EMPTY, VE_FOLDER_NOT_EMPTY);
    VError err = DeleteContents(true);
    if (err == VE_OK) err = fImpl.Delete();
    return _Wrap(err, VE_FOLDER_CANNOT_DELETE);
}

VError VFolder::DeleteContents(bool removeSubFolders) const {
    VError err = VE_OK;
    if (removeSubFolders) {
        for (VFolderIterator it(this, FI_WANT_FOLDERS | FI_WANT_INVISIBLES | FI_ITERATE_DELETE);
             it.IsValid() && err == VE_OK; ++it) {
            err = it->DeleteContents(true);
            VTaskMgr::Yield();  // a long deletion lets the other cooperative tasks run
            if (err == VE_OK) err = it->Delete(false);
        }
    }
    if (err == VE_OK) {
        for (VFileIterator it(this, FI_WANT_FILES | FI_WANT_INVISIBLES | FI_ITERATE_DELETE); it.IsValid() && err == VE_OK;
             ++it) {
            err = it->Delete();
        }
    }
    return err;
}

VError VFolder::DeleteForced() const {
    VError err = fImpl.DeleteForced();
    if (err == VE_UNIMPLEMENTED) {
        err = DeleteContents(true);
        if (err == VE_OK) err = fImpl.Delete();
    }
    return _Wrap(err, VE_FOLDER_CANNOT_DELETE);
}

VError VFolder::MoveToTrash() const {
    if (!fImpl.Exists(true) && !fImpl.Exists(false)) return VE_OK;
    return _Wrap(fImpl.MoveToTrash(), VE_FOLDER_CANNOT_MOVE_TO_TRASH);
}

// ---- Renaming, moving and copying ----

VError VFolder::Rename(const VString& newName, VFolder** outFolder) const {
    if (outFolder != nullptr) *outFolder = nullptr;
    return VFileError::Wrap(fImpl.Rename(newName, outFolder), fPath, VE_FOLDER_CANNOT_RENAME,
                            {VFileError::Param("newname", newName)});
}

VError VFolder::Move(const VFolder& destination, const VString* newName, VFolder** outFolder) const {
    if (outFolder != nullptr) *outFolder = nullptr;
    return _Wrap(fImpl.Move(destination, newName, outFolder), VE_FOLDER_CANNOT_RENAME);
}

VError VFolder::_ThrowCopyIntoItself(const VFolder& destination) const {
    return VFileError::Throw(fPath, VE_FOLDER_CANNOT_COPY_INTO_ITSELF, VE_OK,
                             {VFileError::Param("destination", destination.GetPath().GetPath())});
}

VError VFolder::CopyTo(const VFolder& destination, const VString* name, VFolder** outFolder, uint32_t options) const {
    if (outFolder != nullptr) *outFolder = nullptr;
    if (destination.IsSameFolder(this) || destination.GetPath().IsChildOf(fPath))
        return _ThrowCopyIntoItself(destination);
    VString targetName;
    if (name != nullptr && !name->IsEmpty()) {
        targetName = *name;
    } else {
        GetName(targetName);
    }
    VRefPtr<VFolder> target = VRefPtr<VFolder>::Adopt(new VFolder(destination, targetName, FPS_SYSTEM));
    VError err;
    if (options & FCP_REPLACE) {
        // The whole tree is copied beside the target and swapped in only when complete; when that
        // fails the target is left as it was and the copy goes entry by entry instead.
        err = fImpl.CopyFolder(destination, targetName, true);
        if (err != VE_OK) err = CopyContentsTo(*target, options);
    } else {
        err = CopyContentsTo(*target, options);
    }
    if (outFolder != nullptr) *outFolder = target.Forget();
    return err;
}

VError VFolder::CopyContentsTo(const VFolder& destination, uint32_t options) const {
    // Checked before the destination is made, so that no copy is started inside the source.
    if (destination.IsSameFolder(this) || destination.GetPath().IsChildOf(fPath))
        return _ThrowCopyIntoItself(destination);
    if (!destination.Exists()) {
        VError err = destination.Create();
        if (err != VE_OK) return err;
    }
    bool goOn = (options & FCP_CONTINUE_ON_ERROR) != 0;
    uint32_t invisibles = (options & FCP_SKIP_INVISIBLES) ? 0u : uint32_t(FI_WANT_INVISIBLES);
    VError first = VE_OK;
    for (VFolderIterator it(this, FI_WANT_FOLDERS | invisibles); it.IsValid(); ++it) {
        VError err = it->CopyTo(destination, nullptr, nullptr, options);
        if (err != VE_OK && first == VE_OK) first = err;
        if (err != VE_OK && !goOn) return first;
    }
    for (VFileIterator it(this, FI_WANT_FILES | invisibles); it.IsValid(); ++it) {
        VError err = it->CopyTo(destination, nullptr, options);
        if (err != VE_OK && first == VE_OK) first = err;
        if (err != VE_OK && !goOn) return first;
    }
    return first;
}

// ---- Listing ----

void VFolder::GetContents(std::vector<VRefPtr<VFile>>* outFiles, std::vector<VRefPtr<VFolder>>* outFolders) const {
    if (!Exists()) return;
    if (outFiles != nullptr) {
        for (VFileIterator it(this, FI_WANT_FILES); it.IsValid(); ++it) outFiles->emplace_back(it.Current());
    }
    if (outFolders != nullptr) {
        for (VFolderIterator it(this, FI_WANT_FOLDERS); it.IsValid(); ++it) outFolders->emplace_back(it.Current());
    }
}

void VFolder::GetElements(std::vector<VRefPtr<IFile>>* outFiles, std::vector<VRefPtr<IFolder>>* outFolders) const {
    if (!Exists()) return;
    if (outFiles != nullptr) {
        for (VFileIterator it(this, FI_WANT_FILES); it.IsValid(); ++it)
            outFiles->emplace_back(static_cast<IFile*>(it.Current()));
    }
    if (outFolders != nullptr) {
        for (VFolderIterator it(this, FI_WANT_FOLDERS); it.IsValid(); ++it)
            outFolders->emplace_back(static_cast<IFolder*>(it.Current()));
    }
}

void VFolder::Iterate(const FileIterationCallback& callback, uint32_t options) const {
    if (!Exists()) return;
    if (options & FI_WANT_FILES) {
        for (VFileIterator it(this, options); it.IsValid(); ++it) {
            IFileAttributeAccessor* accessor = it.GetAttributeAccessor();
            accessor->SetDocument(static_cast<IFile*>(it.Current()));
            if (!callback(accessor)) break;
        }
    }
    // A false answer ends one pass only: the folders still come.
    if (options & FI_WANT_FOLDERS) {
        for (VFolderIterator it(this, options); it.IsValid(); ++it) {
            IFileAttributeAccessor* accessor = it.GetAttributeAccessor();
            accessor->SetDocument(static_cast<IFolder*>(it.Current()));
            if (!callback(accessor)) break;
        }
    }
}

// ---- Times, volume and attributes ----

VError VFolder::SetTimeAttributes(const VTime* modification, const VTime* creation, const VTime* access) const {
    return _Wrap(fImpl.SetTimeAttributes(modification, creation, access), VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFolder::GetTimeAttributes(VTime* outModification, VTime* outCreation, VTime* outAccess) const {
    return _Wrap(fImpl.GetTimeAttributes(outModification, outCreation, outAccess), VE_FOLDER_CANNOT_GET_ATTRIBUTES);
}

VError VFolder::GetVolumeCapacity(int64_t* outBytes) const {
    return _Wrap(fImpl.GetVolumeCapacity(outBytes), VE_FOLDER_CANNOT_GET_ATTRIBUTES);
}

VError VFolder::GetVolumeFreeSpace(int64_t* outBytes, bool withQuotas) const {
    return _Wrap(fImpl.GetVolumeFreeSpace(outBytes, withQuotas), VE_FOLDER_CANNOT_GET_ATTRIBUTES);
}

VError VFolder::GetFolderAttributes(uint32_t* outAttributes) const { return fImpl.GetFolderAttributes(outAttributes); }

VError VFolder::SetFolderAttributes(uint32_t attributes) const { return fImpl.SetFolderAttributes(attributes); }

VError VFolder::IsHidden(bool* outHidden) const {
    bool hidden = false;
    VError err = fImpl.IsHidden(hidden);
    if (outHidden != nullptr) *outHidden = hidden;
    return err;
}

bool VFolder::IsWritableByAll() const { return fImpl.IsWritableByAll(); }

bool VFolder::MAC_IsPackage() const { return fImpl.IsPackage(); }

VError VFolder::MAC_SetPermissions(uint16_t mode) const {
    return _Wrap(fImpl.SetPermissions(mode), VE_FOLDER_CANNOT_SET_ATTRIBUTES);
}

VError VFolder::MAC_GetPermissions(uint16_t* outMode) const {
    return _Wrap(fImpl.GetPermissions(outMode), VE_FOLDER_CANNOT_GET_ATTRIBUTES);
}

VError VFolder::Mac_GetOwner(uint32_t* outUserID, uint32_t* outGroupID) const {
    return _Wrap(fImpl.GetOwner(outUserID, outGroupID), VE_FOLDER_CANNOT_GET_ATTRIBUTES);
}

bool VFolder::RevealInFinder(bool showContents) const {
    if (showContents) {
        VFileIterator files(this, FI_WANT_FILES | FI_RESOLVE_ALIASES);
        if (files.IsValid()) {
            if (files->RevealInFinder()) return true;
        } else {
            VFolderIterator folders(this, FI_WANT_FOLDERS | FI_RESOLVE_ALIASES);
            if (folders.IsValid() && folders->RevealInFinder(false)) return true;
        }
    }
    return _Wrap(fImpl.RevealInFinder(), VE_FOLDER_CANNOT_REVEAL) == VE_OK;
}

// ---- Standard folders and aliases ----

VFolder* VFolder::RetainSystemFolder(ESystemFolderKind kind, bool create) {
    VFolder* folder = nullptr;
    if (XMacFolder::RetainSystemFolder(kind, create, &folder) != VE_OK && folder != nullptr) {
        folder->Release();
        folder = nullptr;
    }
    return folder;
}

VError VFolder::ResolveAliasFolder(VFolder** ioFolder, bool deleteInvalidAlias) {
    if (ioFolder == nullptr || *ioFolder == nullptr) return VE_OK;
    VFolder* folder = *ioFolder;
    if (!folder->fPath.IsFolder() || folder->fImpl.Exists(false)) return VE_OK;
    // The folder's path without its final ':' names the alias file.
    VString text(folder->fPath.GetPath());
    text.Truncate(text.GetLength() - 1);
    VFile alias(text, FPS_SYSTEM);
    if (!alias.IsAliasFile() || !alias.Exists()) return VE_OK;
    VFilePath target;
    VError err = alias.GetImpl().ResolveAlias(target);
    if (err != VE_OK) {
        if (deleteInvalidAlias) return alias.Delete();
        return VFileError::Wrap(err, alias.GetPathRef(), VE_FILE_CANNOT_RESOLVE_ALIAS);
    }
    if (target.IsFolder()) {
        *ioFolder = new VFolder(target, nullptr);
        folder->Release();
        return VE_OK;
    }
    if (deleteInvalidAlias) return alias.Delete();
    return VFileError::Throw(folder->fPath, VE_FILE_CANNOT_RESOLVE_ALIAS_TO_FOLDER, VE_OK);
}

VFolder* VFolder::CreateAndResolveAlias(const VFolder& parent, const VString& name) {
    VFolder* folder = parent.RetainRelativeFolder(name, FPS_SYSTEM, nullptr);
    if (folder != nullptr && ResolveAliasFolder(&folder, true) != VE_OK) {
        folder->Release();
        folder = nullptr;
    }
    return folder;
}

}  // namespace nuxo
