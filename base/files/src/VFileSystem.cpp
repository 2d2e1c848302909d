// Named file systems: the root, its name, the confinement test and the quota.
#include "nuxo/VFileSystem.h"

#include "nuxo/IFileSystemObject.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFolder.h"

namespace nuxo {

VFileSystem* VFileSystem::Create(const VString& name, IFolder* root, uint32_t options, uint64_t quota,
                                 uint64_t bytesInUse, VError* outError) {
    if (name.IsNull() || name.IsEmpty() || name.FindUniChar(u'/') > 0) {
        _ThrowErrorWithParams(VE_FILE_SYSTEM_INVALID_NAME, {VErrorBase::Param("name", name)});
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
    if ((fOptions & kTemporary) && fRoot != nullptr) {
        // Nobody is left to hear about a failure here: the errors of this delete are dropped.
        StErrorContextInstaller dropped(false, false);
        if (VFolder* folder = dynamic_cast<VFolder*>(fRoot); folder != nullptr && folder->Exists()) folder->Delete(true);
    }
    if (fRoot != nullptr) fRoot->Release();
}

VFilePath VFileSystem::GetRoot() const { return fRoot != nullptr ? fRoot->GetPath() : VFilePath(); }

VFolder* VFileSystem::RetainRootFolder() const {
    if (fRoot == nullptr) return nullptr;
    return new VFolder(fRoot->GetPath(), const_cast<VFileSystem*>(this));
}

bool VFileSystem::IsAuthorized(const VFilePath& path) const { return path.IsSameOrChildOf(GetRoot()); }

VError VFileSystem::Request(uint64_t byteCount) {
    if (!IsWritable()) return VE_FILE_SYSTEM_NOT_WRITABLE;
    if (fQuota == 0) return VE_OK;
    if (byteCount > fAvailable) return VE_FILE_SYSTEM_QUOTA_EXCEEDED;
    fAvailable -= byteCount;
    return VE_OK;
}

VError VFileSystem::Relinquish(uint64_t byteCount) {
    if (!IsWritable()) return VE_FILE_SYSTEM_NOT_WRITABLE;
    if (fQuota != 0) fAvailable += byteCount;
    return VE_OK;
}

}  // namespace nuxo
