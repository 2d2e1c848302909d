// Namespaces of named file systems: registration, lookups through the parent chain, the
// resolution of "/NAME/path" texts, and the definitions read from "fileSystems.json".
// A resolved path must stay at or below its file system's root (compared exactly, parent steps
// resolved first); everything else is refused.
#include "nuxo/VFileSystemNamespace.h"

#include "nuxo/VErrorBase.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONValue.h"

namespace nuxo {

namespace {

std::u16string Key(const VString& name) { return std::u16string(name.GetCPointer(), size_t(name.GetLength())); }

bool BeginsWithSlash(const VString& text) { return !text.IsEmpty() && text.GetUniChar(1) == u'/'; }

bool EndsWithSlash(const VString& text) { return !text.IsEmpty() && text.GetUniChar(text.GetLength()) == u'/'; }

// A full POSIX path text as a file or folder outside every file system, when it names that kind.
IFile* FileFromFullPath(const VString& text) {
    VFilePath path(text, FPS_POSIX);
    return path.IsFile() ? new VFile(path) : nullptr;
}

IFolder* FolderFromFullPath(const VString& text) {
    VFilePath path(text, FPS_POSIX);
    return path.IsFolder() ? new VFolder(path) : nullptr;
}

// A property of a definition: of another JSON type it counts as absent.
VString StringProperty(const VJSONValue& object, const char* name) {
    VString text;
    VJSONValue value = object.GetProperty(VString(name));
    if (value.IsString()) value.GetString(text);
    return text;
}

}  // namespace

VFileSystemNamespace::VFileSystemNamespace(VFileSystemNamespace* parent) : fParent(parent) {
    if (fParent != nullptr) fParent->Retain();
}

VFileSystemNamespace::~VFileSystemNamespace() {
    for (auto& entry : fMap) entry.second->Release();
    if (fParent != nullptr) fParent->Release();
}

// ---- Registration ----

void VFileSystemNamespace::RegisterFileSystem(VFileSystem* fileSystem) {
    if (fileSystem == nullptr) return;
    fileSystem->Retain();
    VFileSystem* replaced = nullptr;
    {
        StLocker<VCriticalSection> lock(fLock);
        VFileSystem*& slot = fMap[Key(fileSystem->GetName())];
        replaced = slot;
        slot = fileSystem;
    }
    // Released outside the lock: a temporary file system deletes its root on its last release.
    if (replaced != nullptr) replaced->Release();
}

VError VFileSystemNamespace::RegisterFileSystem(const VString& name, IFolder* root, uint32_t options) {
    VError err = VE_OK;
    VRefPtr<VFileSystem> fileSystem = VRefPtr<VFileSystem>::Adopt(VFileSystem::Create(name, root, options, 0, 0, &err));
    if (fileSystem.Get() != nullptr) RegisterFileSystem(fileSystem.Get());
    return err;
}

void VFileSystemNamespace::UnregisterFileSystem(const VString& name) {
    VFileSystem* removed = nullptr;
    {
        StLocker<VCriticalSection> lock(fLock);
        auto found = fMap.find(Key(name));
        if (found == fMap.end()) return;
        removed = found->second;
        fMap.erase(found);
    }
    removed->Release();
}

// ---- Lookups ----

VFileSystem* VFileSystemNamespace::_RetainHere(const VString& name) const {
    StLocker<VCriticalSection> lock(fLock);
    auto found = fMap.find(Key(name));
    if (found == fMap.end()) return nullptr;
    found->second->Retain();
    return found->second;
}

VFileSystem* VFileSystemNamespace::RetainFileSystem(const VString& name, uint32_t lookupOptions) const {
    VFileSystem* fileSystem = nullptr;
    for (const VFileSystemNamespace* ns = this; ns != nullptr && fileSystem == nullptr;
         ns = (lookupOptions & FSN_SEARCH_PARENTS) ? ns->fParent : nullptr) {
        fileSystem = ns->_RetainHere(name);
    }
    // A private one found first hides the parents' ones of the same name.
    if (fileSystem != nullptr && (lookupOptions & FSN_PUBLIC_ONLY) && fileSystem->IsPrivate()) {
        fileSystem->Release();
        return nullptr;
    }
    return fileSystem;
}

VFolder* VFileSystemNamespace::RetainFileSystemRootFolder(const VString& name, uint32_t lookupOptions) const {
    VRefPtr<VFileSystem> fileSystem = VRefPtr<VFileSystem>::Adopt(RetainFileSystem(name, lookupOptions));
    return fileSystem.Get() != nullptr ? fileSystem->RetainRootFolder() : nullptr;
}

VError VFileSystemNamespace::RetainMapOfFileSystems(VFileSystemMap& outMap, uint32_t lookupOptions) const {
    if ((lookupOptions & FSN_SEARCH_PARENTS) && fParent != nullptr) fParent->RetainMapOfFileSystems(outMap, lookupOptions);
    StLocker<VCriticalSection> lock(fLock);
    for (const auto& entry : fMap) {
        if ((lookupOptions & FSN_PUBLIC_ONLY) && entry.second->IsPrivate()) continue;
        outMap[entry.second->GetName()] = VRefPtr<VFileSystem>(entry.second);
    }
    return VE_OK;
}

// ---- Resolution ----

bool VFileSystemNamespace::ParsePathWithFileSystem(const VString& path, VRefPtr<VFileSystem>& outFileSystem,
                                                   VString& outRelative, uint32_t lookupOptions) const {
    if (path.IsNull() || !BeginsWithSlash(path)) return false;
    VIndex slash = path.FindUniChar(u'/', 2);
    if (slash == 0) return false;
    VString name;
    VString rest;
    path.GetSubString(2, slash - 2, name);
    path.GetSubString(slash + 1, path.GetLength() - slash, rest);
    VRefPtr<VFileSystem> fileSystem = VRefPtr<VFileSystem>::Adopt(RetainFileSystem(name, lookupOptions));
    if (fileSystem.Get() == nullptr) return false;
    // Parent steps are resolved first and a rest beginning with '/' is absolute: both must end
    // at or below the root.
    VFilePath root = fileSystem->GetRoot();
    VFilePath resolved(root, rest, FPS_POSIX, false);
    VString relative;
    if (!resolved.IsValid() || !resolved.IsSameOrChildOf(root) || !resolved.GetRelativePosixPath(root, relative))
        return false;
    outFileSystem = fileSystem;
    outRelative = relative;
    return true;
}

IFile* VFileSystemNamespace::RetainFile(const VString& path, const IFolder* base, uint32_t lookupOptions,
                                        bool allowOutside) const {
    if (path.IsNull() || path.IsEmpty()) return nullptr;
    if (BeginsWithSlash(path)) {
        VRefPtr<VFileSystem> fileSystem;
        VString relative;
        if (ParsePathWithFileSystem(path, fileSystem, relative, lookupOptions) && !relative.IsEmpty() &&
            !EndsWithSlash(relative)) {
            // A root that is no folder on disk (a folder of an archive) resolves through itself.
            if (IFolder* own = fileSystem->GetRootFolder(); own != nullptr && dynamic_cast<VFolder*>(own) == nullptr)
                return own->_RetainRelativeIFile(relative, FPS_POSIX);
            VRefPtr<VFolder> root = VRefPtr<VFolder>::Adopt(fileSystem->RetainRootFolder());
            return root.Get() != nullptr ? root->_RetainRelativeIFile(relative, FPS_POSIX) : nullptr;
        }
        if (base == nullptr && allowOutside) return FileFromFullPath(path);
        return nullptr;
    }
    if (base != nullptr) return base->_RetainRelativeIFile(path, FPS_POSIX);
    return allowOutside ? FileFromFullPath(path) : nullptr;
}

IFolder* VFileSystemNamespace::RetainFolder(const VString& path, const IFolder* base, uint32_t lookupOptions,
                                            bool allowOutside) const {
    if (path.IsNull() || path.IsEmpty()) return nullptr;
    if (BeginsWithSlash(path)) {
        VString text(path);
        if (!EndsWithSlash(text)) text.AppendUniChar(u'/');
        VRefPtr<VFileSystem> fileSystem;
        VString relative;
        if (ParsePathWithFileSystem(text, fileSystem, relative, lookupOptions) &&
            (relative.IsEmpty() || EndsWithSlash(relative))) {
            if (IFolder* own = fileSystem->GetRootFolder(); own != nullptr && dynamic_cast<VFolder*>(own) == nullptr)
                return own->RetainRelativeFolder(relative, FPS_POSIX, nullptr);
            VRefPtr<VFolder> root = VRefPtr<VFolder>::Adopt(fileSystem->RetainRootFolder());
            return root.Get() != nullptr ? root->RetainRelativeFolder(relative, FPS_POSIX, nullptr) : nullptr;
        }
        // Outside file systems the text is read as it was given: only "x/" names a folder.
        if (base == nullptr && allowOutside) return FolderFromFullPath(path);
        return nullptr;
    }
    if (base != nullptr) return base->RetainRelativeFolder(path, FPS_POSIX, nullptr);
    return allowOutside ? FolderFromFullPath(path) : nullptr;
}

IFile* VFileSystemNamespace::RetainFile(const VFileSystemNamespace* ns, const VString& path, const IFolder* base,
                                        uint32_t lookupOptions, bool allowOutside) {
    if (ns != nullptr) return ns->RetainFile(path, base, lookupOptions, allowOutside);
    if (path.IsNull() || path.IsEmpty()) return nullptr;
    if (base != nullptr) return base->_RetainRelativeIFile(path, FPS_POSIX);
    return FileFromFullPath(path);
}

IFolder* VFileSystemNamespace::RetainFolder(const VFileSystemNamespace* ns, const VString& path, const IFolder* base,
                                            uint32_t lookupOptions, bool allowOutside) {
    if (ns != nullptr) return ns->RetainFolder(path, base, lookupOptions, allowOutside);
    if (path.IsNull() || path.IsEmpty()) return nullptr;
    if (base != nullptr) return base->RetainRelativeFolder(path, FPS_POSIX, nullptr);
    return FolderFromFullPath(path);
}

// ---- Definitions ----

VError VFileSystemNamespace::LoadFromDefinitionFile(const VFile* file) {
    if (file == nullptr) {
        _ThrowError(VE_UNKNOWN_ERROR);
        return VE_UNKNOWN_ERROR;
    }
    VJSONValue value;
    VError err = VJSONImporter::ParseFile(file, value, kJSONParseUndefinedOnError | kJSONParseStrict);
    if (err != VE_OK) {
        VString path;
        file->GetPlatformPath(path, FPS_SYSTEM);
        _ThrowErrorWithParams(VE_FILE_SYSTEM_INVALID_DEFINITION, {VErrorBase::Param("path", path)});
        return err;
    }
    if (value.IsArray()) LoadFromJSONArray(value.GetArray());
    return VE_OK;
}

VError VFileSystemNamespace::LoadFromJSONArray(const VJSONArray* array) {
    if (array == nullptr) return VE_OK;
    StLocker<VCriticalSection> lock(fLock);
    for (size_t i = 0; i < array->GetCount(); ++i) {
        VJSONValue element = array->GetAt(i);
        if (!element.IsObject()) continue;
        VString name = StringProperty(element, "name");
        VString path = StringProperty(element, "path");
        VString parentName = StringProperty(element, "parent");
        VJSONValue writable = element.GetProperty(VString("writable"));
        bool isWritable = writable.IsBool() && writable.GetBool();
        if (!path.IsEmpty()) {
            UniChar last = path.GetUniChar(path.GetLength());
            if (last != u'/' && last != u'\\') path.AppendUniChar(u'/');
        }
        VRefPtr<IFolder> root;
        if (parentName.IsEmpty()) {
            root = VRefPtr<IFolder>::Adopt(FolderFromFullPath(path));
        } else {
            // The new root stays inside its parent's: a path that leads out gives no folder.
            VRefPtr<VFolder> parentRoot =
                VRefPtr<VFolder>::Adopt(RetainFileSystemRootFolder(parentName, FSN_SEARCH_PARENTS));
            if (parentRoot.Get() == nullptr) continue;
            root = VRefPtr<IFolder>::Adopt(parentRoot->RetainRelativeFolder(path, FPS_POSIX, nullptr));
        }
        if (root.Get() == nullptr) continue;
        RegisterFileSystem(name, root.Get(), isWritable ? uint32_t(VFileSystem::kWritable) : 0u);
    }
    return VE_OK;
}

}  // namespace nuxo
