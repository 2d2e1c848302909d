// File objects: which file system a new or derived file keeps, the wrapping of platform failures
// into file errors with the operation's parameters, and the volume free-space cache.
#include "nuxo/VFile.h"

#include <algorithm>

#include "nuxo/VErrorBase.h"
#include "nuxo/VFileDesc.h"
#include "nuxo/VFileError.h"
#include "nuxo/VFileKind.h"
#include "nuxo/VFileSystem.h"
#include "nuxo/VSystem.h"
#include "nuxo/VURL.h"

namespace nuxo {

namespace {

using Param = VFileError::Param;

// A new file in destination keeps the source's file system only while inside its root.
VFileSystem* FileSystemFor(const VFilePath& destination, VFileSystem* sourceFileSystem) {
    if (sourceFileSystem != nullptr && destination.IsSameOrChildOf(sourceFileSystem->GetRoot()))
        return sourceFileSystem;
    return nullptr;
}

}  // namespace

// ---- Construction ----

VFile::VFile(const VFile& other)
    : VObject(), IFile(), fPath(other.fPath), fFileSystem(other.fFileSystem) {
    if (fFileSystem != nullptr) fFileSystem->Retain();
    fImpl.Init(this);
}

VFile::VFile(const VURL& url) {
    url.GetFilePath(fPath);
    fImpl.Init(this);
}

VFile::VFile(const VString& fullPath, FilePathStyle style) : fPath(fullPath, style) { fImpl.Init(this); }

VFile::VFile(const VFilePath& path, VFileSystem* fileSystem) : fPath(path), fFileSystem(fileSystem) {
    if (fFileSystem != nullptr) fFileSystem->Retain();
    fImpl.Init(this);
}

VFile::VFile(const VFolder& folder, const VString& name, FilePathStyle style) {
    fPath.FromRelativePath(folder.GetPath(), name, style, false);
    _InitFileSystemFromFolder(folder);
    fImpl.Init(this);
}

VFile::VFile(const VFilePath& folderPath, const VString& name, FilePathStyle style) {
    fPath.FromRelativePath(folderPath, name, style, false);
    fImpl.Init(this);
}

VFile::VFile(const char* posixPath, const VFilePath& path, VFileSystem* fileSystem)
    : fImpl(posixPath), fPath(path), fFileSystem(fileSystem) {
    if (fFileSystem != nullptr) fFileSystem->Retain();
    fImpl.Init(this);
}

void VFile::_InitFileSystemFromFolder(const VFolder& folder) {
    VFileSystem* fileSystem = folder.GetFileSystem();
    if (fileSystem != nullptr && fPath.IsChildOf(fileSystem->GetRoot())) {
        fFileSystem = fileSystem;
        fFileSystem->Retain();
    }
}

VFile::~VFile() {
    if (VVolumeInfo* info = fVolumeInfo.exchange(nullptr)) info->Release();
    if (fFileSystem != nullptr) fFileSystem->Release();
}

// ---- Paths and identity ----

void VFile::GetPlatformPath(VString& outPath, FilePathStyle style) const {
    _GetPlatformPath(fPath, fImpl.GetPosixPathBytes(), style, outPath);
}

VString VFile::GetPathWithFileSystem() const { return _GetPathWithFileSystem(); }

bool VFile::IsSameFile(const VFile* other) const {
    return other != nullptr && fPath.GetPath().EqualToStringRaw(other->fPath.GetPath());
}

VFolder* VFile::RetainParentFolder(bool restricted) const {
    VFilePath parent;
    if (!fPath.GetParent(parent)) return nullptr;
    if (fFileSystem != nullptr && restricted && !fFileSystem->IsAuthorized(parent)) return nullptr;
    return new VFolder(parent, fFileSystem);
}

VError VFile::GetURL(VString& outURL, bool encoded) const {
    VURL url(fPath);
    url.GetAbsoluteURL(outURL, encoded);
    return VE_OK;
}

VError VFile::GetRelativeURL(const VFolder* base, VString& outURL, bool encoded) const {
    GetURL(outURL, encoded);
    if (base != nullptr) {
        VString baseURL;
        base->GetURL(baseURL, encoded);
        if (outURL.BeginsWithRawString(baseURL)) outURL.Remove(1, baseURL.GetLength());
    }
    return VE_OK;
}

// ---- Existence and size ----

bool VFile::Exists() const { return fPath.IsFile() && fImpl.Exists(); }

VError VFile::GetSize(int64_t* outSize) const {
    return VFileError::Wrap(fImpl.GetSize(outSize), fPath, VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::GetResourceForkSize(int64_t* outSize) const {
    return VFileError::Wrap(fImpl.GetResourceForkSize(outSize), fPath, VE_FILE_CANNOT_GET_ATTRIBUTES);
}

bool VFile::HasResourceFork() const { return fImpl.HasResourceFork(); }

bool VFile::IsAliasFile() const { return fImpl.IsAliasFile(); }

bool VFile::ConformsTo(const VFileKind& kind) const {
    bool conforms = false;
    return fImpl.ConformsTo(kind, &conforms) == VE_OK && conforms;
}

bool VFile::ConformsTo(const VString& kindIdentifier) const {
    VRefPtr<VFileKind> kind = VRefPtr<VFileKind>::Adopt(
        VFileKindManager::sManager != nullptr ? VFileKindManager::sManager->RetainFileKind(kindIdentifier)
                                              : XMacFile::CreatePublicFileKind(kindIdentifier));
    return kind.Get() != nullptr && ConformsTo(*kind);
}

// ---- Disk operations ----

VError VFile::Open(FileAccess access, VFileDesc** outDesc, uint32_t options) const {
    *outDesc = nullptr;
    return VFileError::Wrap(fImpl.Open(access, options, outDesc), fPath, VE_FILE_CANNOT_OPEN,
                            {Param("access", int32_t(access)), Param("options", int32_t(options))});
}

VError VFile::OpenReplacement(FileAccess access, VFileDesc** outDesc, uint32_t options) const {
    *outDesc = nullptr;
    return VFileError::Wrap(fImpl.OpenReplacement(access, options, outDesc), fPath, VE_FILE_CANNOT_OPEN,
                            {Param("access", int32_t(access)), Param("options", int32_t(options))});
}

VError VFile::Create(uint32_t options) const {
    return VFileError::Wrap(fImpl.Create(options), fPath, VE_FILE_CANNOT_CREATE, {Param("options", int32_t(options))});
}

VError VFile::CopyTo(const VFilePath& destination, VFile** outFile, uint32_t options) const {
    if (outFile != nullptr) *outFile = nullptr;
    std::initializer_list<Param> params = {Param("destination", destination.GetPath()),
                                           Param("options", int32_t(options))};
    if (!fPath.IsValid() || !destination.IsValid())
        return VFileError::Throw(fPath, VE_FILE_CANNOT_COPY, VE_FILE_CANNOT_COPY, params);
    VError err = fImpl.Copy(destination, FileSystemFor(destination, fFileSystem), outFile, options);
    return VFileError::Wrap(err, fPath, VE_FILE_CANNOT_COPY, params);
}

VError VFile::CopyTo(const VFile& destination, uint32_t options) const {
    return CopyTo(destination.fPath, nullptr, options);
}

VError VFile::CopyTo(const VFolder& destination, VFile** outFile, uint32_t options) const {
    if (outFile != nullptr) *outFile = nullptr;
    VFilePath target = destination.GetPath();
    std::initializer_list<Param> params = {Param("destination", target.GetPath()), Param("options", int32_t(options))};
    if (!fPath.IsValid() || !target.IsFolder())
        return VFileError::Throw(fPath, VE_FILE_CANNOT_COPY, VE_FILE_CANNOT_COPY, params);
    VError err = fImpl.Copy(target, destination.GetFileSystem(), outFile, options);
    return VFileError::Wrap(err, fPath, VE_FILE_CANNOT_COPY, params);
}

VError VFile::CopyFrom(const VFile& source, uint32_t options) const {
    // The error names the source, whose copy failed.
    return source.CopyTo(fPath, nullptr, options);
}

VError VFile::Rename(const VString& newName, VFile** outFile) const {
    if (outFile != nullptr) *outFile = nullptr;
    return VFileError::Wrap(fImpl.Rename(newName, outFile), fPath, VE_FILE_CANNOT_RENAME,
                            {Param("newname", newName)});
}

VError VFile::Move(const VFilePath& destination, VFile** outFile, uint32_t options) const {
    if (outFile != nullptr) *outFile = nullptr;
    std::initializer_list<Param> params = {Param("destination", destination.GetPath()),
                                           Param("options", int32_t(options))};
    if (!fPath.IsValid() || !destination.IsValid())
        return VFileError::Throw(fPath, VE_FILE_CANNOT_MOVE, VE_FILE_CANNOT_MOVE, params);
    VError err = fImpl.Move(destination, FileSystemFor(destination, fFileSystem), outFile, options);
    return VFileError::Wrap(err, fPath, VE_FILE_CANNOT_MOVE, params);
}

VError VFile::Move(const VFile& destination, uint32_t options) const {
    std::initializer_list<Param> params = {Param("destination", destination.fPath.GetPath()),
                                           Param("options", int32_t(options))};
    if (!fPath.IsValid() || !destination.fPath.IsValid())
        return VFileError::Throw(fPath, VE_FILE_CANNOT_MOVE, VE_FILE_CANNOT_MOVE, params);
    VError err = fImpl.Move(destination.fPath, destination.fFileSystem, nullptr, options);
    return VFileError::Wrap(err, fPath, VE_FILE_CANNOT_MOVE, params);
}

VError VFile::Move(const VFolder& destination, VFile** outFile, uint32_t options) const {
    if (outFile != nullptr) *outFile = nullptr;
    VFilePath target = destination.GetPath();
    std::initializer_list<Param> params = {Param("destination", target.GetPath()), Param("options", int32_t(options))};
    if (!fPath.IsValid() || !target.IsFolder())
        return VFileError::Throw(fPath, VE_FILE_CANNOT_MOVE, VE_FILE_CANNOT_MOVE, params);
    VError err = fImpl.Move(target, destination.GetFileSystem(), outFile, options);
    return VFileError::Wrap(err, fPath, VE_FILE_CANNOT_MOVE, params);
}

VError VFile::Delete() const {
    if (!fPath.IsValid()) return VFileError::Throw(fPath, VE_FILE_CANNOT_DELETE, VE_FILE_CANNOT_DELETE);
    if (!fImpl.Exists()) return VE_OK;
    return VFileError::Wrap(fImpl.Delete(), fPath, VE_FILE_CANNOT_DELETE);
}

VError VFile::MoveToTrash() const {
    if (!fPath.IsValid()) return VFileError::Throw(fPath, VE_FILE_CANNOT_DELETE, VE_FILE_CANNOT_DELETE);
    if (!fImpl.Exists()) return VE_OK;
    return VFileError::Wrap(fImpl.MoveToTrash(), fPath, VE_FILE_CANNOT_DELETE);
}

// ---- Attributes ----

VError VFile::GetTimeAttributes(VTime* outModification, VTime* outCreation, VTime* outAccess) const {
    return VFileError::Wrap(fImpl.GetTimeAttributes(outModification, outCreation, outAccess), fPath,
                            VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::SetTimeAttributes(const VTime* modification, const VTime* creation, const VTime* access) const {
    return VFileError::Wrap(fImpl.SetTimeAttributes(modification, creation, access), fPath,
                            VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::GetFileAttributes(uint32_t* outAttributes) const {
    return VFileError::Wrap(fImpl.GetFileAttributes(outAttributes), fPath, VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::SetFileAttributes(uint32_t attributes) const {
    return VFileError::Wrap(fImpl.SetFileAttributes(attributes), fPath, VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::GetVolumeFreeSpace(int64_t* outFree, int64_t* outTotal, bool availableOnly, uint32_t cacheDelay,
                                 const VFileDesc* openFile) const {
    int64_t freeBytes = 0;
    int64_t totalBytes = 0;
    VError err = VE_OK;
    if (cacheDelay == 0) {
        err = fImpl.GetVolumeFreeSpace(&freeBytes, &totalBytes, availableOnly, openFile);
    } else {
        uint32_t now = VSystem::GetCurrentTime();
        VVolumeInfo* info = fVolumeInfo.exchange(nullptr);
        // The age is taken both ways round on the wrapping clock: |now - stamp| <= delay.
        uint32_t age = info != nullptr ? std::min(uint32_t(now - info->fTimeStamp), uint32_t(info->fTimeStamp - now)) : 0;
        if (info != nullptr && age <= cacheDelay && info->fAvailableOnly == availableOnly) {
            freeBytes = info->fFreeBytes;
            totalBytes = info->fTotalBytes;
        } else {
            if (info != nullptr) info->Release();
            info = nullptr;
            err = fImpl.GetVolumeFreeSpace(&freeBytes, &totalBytes, availableOnly, openFile);
            if (err == VE_OK) info = new VVolumeInfo(now, availableOnly, freeBytes, totalBytes);
        }
        if (info != nullptr) {
            if (VVolumeInfo* other = fVolumeInfo.exchange(info)) other->Release();
        }
    }
    if (err != VE_OK) {
        freeBytes = 0;
        totalBytes = 0;
    }
    if (outFree != nullptr) *outFree = freeBytes;
    if (outTotal != nullptr) *outTotal = totalBytes;
    return VFileError::Wrap(err, fPath, VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::MAC_GetKind(OsType* outKind) const {
    return VFileError::Wrap(fImpl.GetKind(outKind), fPath, VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::MAC_SetKind(OsType kind) const {
    return VFileError::Wrap(fImpl.SetKind(kind), fPath, VE_FILE_CANNOT_SET_ATTRIBUTES);
}

VError VFile::MAC_GetCreator(OsType* outCreator) const {
    return VFileError::Wrap(fImpl.GetCreator(outCreator), fPath, VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::MAC_SetCreator(OsType creator) const { return fImpl.SetCreator(creator); }

VError VFile::Mac_GetOwner(uint32_t* outUserID, uint32_t* outGroupID) const {
    return VFileError::Wrap(fImpl.GetOwner(outUserID, outGroupID), fPath, VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::MAC_GetPermissions(uint16_t* outPermissions) const {
    return VFileError::Wrap(fImpl.GetPermissions(outPermissions), fPath, VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::MAC_SetPermissions(uint16_t permissions) const {
    return VFileError::Wrap(fImpl.SetPermissions(permissions), fPath, VE_FILE_CANNOT_SET_ATTRIBUTES);
}

VError VFile::MAC_MakeWritableByAll() const {
    return VFileError::Wrap(fImpl.MakeWritableByAll(), fPath, VE_FILE_CANNOT_SET_ATTRIBUTES);
}

bool VFile::MAC_IsWritableByAll() const { return fImpl.IsWritableByAll(); }

bool VFile::MAC_IsSymbolicLink() const { return fImpl.IsSymbolicLink(); }

VError VFile::MAC_CreateSymbolicLink(const VFilePath& target, bool absolute) const {
    VError err = fImpl.CreateSymbolicLink(target, absolute);
    if (err != VE_OK) _ThrowError(err);
    return err;
}

VError VFile::MAC_ReadSymbolicLink(VString& outTarget) const {
    return VFileError::Wrap(fImpl.ReadSymbolicLink(outTarget), fPath, VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::MAC_SetExtensionVisible(bool visible) const { return fImpl.SetExtensionVisible(visible); }

VError VFile::Unlock() const { return fImpl.Unlock(); }

VError VFile::CreateAlias(const VFilePath& target, const VFilePath* relativeTo) const {
    return VFileError::Wrap(fImpl.CreateAlias(target, relativeTo), fPath, VE_FILE_CANNOT_CREATE_ALIAS);
}

VError VFile::ResolveAlias(VFilePath& outTarget) const {
    VError err = fImpl.ResolveAlias(outTarget);
    if (err != VE_OK) outTarget.Clear();
    return VFileError::Wrap(err, fPath, VE_FILE_CANNOT_RESOLVE_ALIAS);
}

bool VFile::RevealInFinder() const {
    return VFileError::Wrap(fImpl.RevealInFinder(), fPath, VE_FILE_CANNOT_REVEAL) == VE_OK;
}

// ---- Aliases ----

VError VFile::ResolveAliasFile(VFile** ioFile, bool deleteInvalid) {
    if (ioFile == nullptr || *ioFile == nullptr || !(*ioFile)->IsAliasFile()) return VE_OK;
    VFile* alias = *ioFile;
    VFilePath target;
    VError err = alias->fImpl.ResolveAlias(target);
    if (err != VE_OK) {
        if (deleteInvalid) return alias->Delete();
        return VFileError::Wrap(err, alias->fPath, VE_FILE_CANNOT_RESOLVE_ALIAS);
    }
    if (target.IsFolder()) {
        if (deleteInvalid) return alias->Delete();
        return VFileError::Throw(alias->fPath, VE_FILE_CANNOT_RESOLVE_ALIAS_TO_FILE, VE_OK);
    }
    *ioFile = new VFile(target);
    alias->Release();
    return VE_OK;
}

VFile* VFile::CreateAndResolveAlias(const VFolder& folder, const VString& name, FilePathStyle style) {
    VFile* file = new VFile(folder, name, style);
    if (ResolveAliasFile(&file, true) != VE_OK) {
        file->Release();
        return nullptr;
    }
    return file;
}

}  // namespace nuxo
