#include "VSecurityManager.h"

#include "CPseudoResContainer.h"
#include "LegacyServices.h"
#include "VZqDatabase.h"
#include "VZqProject.h"
#include "VZqTask.h"
#include "nuxo/IFileSystemObject.h"
#include "nuxo/VErrorBase.h"

using namespace nuxo;

namespace {

// Signature of the security manager's own errors.
constexpr OsType kSecuritySignature = 0x5A715347;  // 'ZqSG'
// The stored directory (a users-and-groups file or resource) names users this manager cannot check.
constexpr VError VE_SECURITY_DIRECTORY_NOT_SUPPORTED = MakeVError(kSecuritySignature, 1);

ISecurityManager* MakeForDatabase(VZqDatabase* inDatabase) { return new VSecurityManager(inDatabase); }
ISecurityManager* MakeForContainer(CPseudoResContainer* inContainer) { return new VSecurityManager(inContainer); }

}  // namespace

VSecurityManager::VSecurityManager(VZqDatabase* inDatabase) : fDatabase(inDatabase) {
    if (fDatabase != nullptr) fContainer = fDatabase->GetMainResContainer();
}

VSecurityManager::VSecurityManager(CPseudoResContainer* inContainer) : fContainer(inContainer) {}

VSecurityManager::~VSecurityManager() = default;

void VSecurityManager::Install() { ISecurityManager::SetMakers(&MakeForDatabase, &MakeForContainer); }

VString VSecurityManager::_FindStoredDirectory() const {
    VRefPtr<VZqProject> project;
    if (fDatabase != nullptr) project = VRefPtr<VZqProject>::Adopt(fDatabase->RetainProject());
    if (project) {
        VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(project->RetainDirectoryFile(false, nullptr));
        VString path;
        if (file && file->Exists()) file->GetPlatformPath(path, FPS_POSIX);
        return path;
    }
    // A store of size 0 was never written.
    if (fContainer != nullptr && fContainer->GetResSize(kDirectoryResourceType, 0) > 0)
        return VString("'PAZq' 0");
    return VString();
}

bool VSecurityManager::BaseOpened() {
    const VString stored = _FindStoredDirectory();
    if (!stored.IsEmpty()) {
        _ThrowErrorWithParams(VE_SECURITY_DIRECTORY_NOT_SUPPORTED, {{"path", stored}});
        fOpened = false;
        return false;
    }
    fOpened = true;
    return true;
}

bool VSecurityManager::IsFreeAccess() const { return fOpened; }

IRefCountable* VSecurityManager::RetainToken(int32_t inUser, const VString& inPassword, uint32_t) {
    if (!fOpened || inUser != kDesignerUser || !inPassword.IsEmpty()) return nullptr;
    std::lock_guard<std::mutex> lock(fLock);
    if (!fDesignerToken) fDesignerToken = VRefPtr<VSecurityToken>::Adopt(new VSecurityToken(kDesignerUser));
    fDesignerToken->Retain();
    return fDesignerToken.Get();
}

bool VSecurityManager::SharesLogin(int32_t inProcessType) {
    switch (inProcessType) {
        case -9: case -8: case -7: case -6: case -2: case -1: case 2: case 3: case 4: case 5: return true;
        default: return false;
    }
}

int32_t VSecurityManager::Login(IRefCountable* inToken, int32_t inScheme) {
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (inToken == nullptr || inToken != fDesignerToken.Get()) return 0;
    }
    VZqTask* current = GetCurrentZqTask();
    if (current != nullptr) {
        current->SetLoginToken(inToken);
        current->AskToUpdateExtraData();
    }
    if (inScheme != kLoginSchemeInternal) return 1;
    // Outside the lock: a process's own lock guards its token.
    const int32_t self = current != nullptr ? current->GetNumber() : 0;
    VZqTaskIterator processes;
    while (VZqTask* process = processes.Next()) {
        if (process->GetNumber() == self || !SharesLogin(int32_t(process->GetType()))) continue;
        process->SetLoginToken(inToken);
        process->AskToUpdateExtraData();
    }
    return 1;
}

bool VSecurityManager::GetStartupMethod(int32_t inUser, VString& outName) const {
    outName.Clear();
    return inUser == kDesignerUser;
}

bool VSecurityManager::GetUserNameByID(int32_t inUser, VString& outName) const {
    outName.Clear();
    if (inUser != kDesignerUser) return false;
    // The Designer's default name, from the application's strings.
    outName = gs(133, 1);
    if (outName.IsEmpty()) outName = VString("Designer");
    return true;
}
