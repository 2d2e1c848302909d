// Named file systems: the root, its name and the confinement test.
#include "nuxo/VFileSystem.h"

#include "nuxo/IFileSystemObject.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VFolder.h"

namespace nuxo {

VFileSystem* VFileSystem::Create(const VString& name, IFolder* root, uint32_t options, uint64_t quota,
                                 uint64_t bytesInUse, VError* outError) {
    if (name.IsNull() || name.IsEmpty() || name.FindUniChar(u'/') > 0) {
        VString copy(name);
        _ThrowError(VE_FILE_SYSTEM_INVALID_NAME, &copy);
        if (outError != nullptr) *outError = VE_FILE_SYSTEM_INVALID_NAME;
        return nullptr;
    }
    if (outError != nullptr) *outError = VE_OK;
    return new VFileSystem(name, root, options, quota, bytesInUse);
}

VFileSystem::VFileSystem(const VString& name, IFolder* root, uint32_t options, uint64_t quota, uint64_t bytesInUse)
    : fName(name), fRoot(root), fQuota(quota), fOptions(options),
      fAvailable(quota > bytesInUse ? quota - bytesInUse : 0) {
    if (fRoot != nullptr) fRoot->Retain();
}

VFileSystem::~VFileSystem() {
    if (fRoot != nullptr) fRoot->Release();
}

VFilePath VFileSystem::GetRoot() const { return fRoot != nullptr ? fRoot->GetPath() : VFilePath(); }

VFolder* VFileSystem::RetainRootFolder() const {
    if (fRoot == nullptr) return nullptr;
    return new VFolder(fRoot->GetPath(), const_cast<VFileSystem*>(this));
}

bool VFileSystem::IsAuthorized(const VFilePath& path) const { return path.IsSameOrChildOf(GetRoot()); }

}  // namespace nuxo
