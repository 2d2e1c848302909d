// The program's localization manager over the base library's.
#include "VZqLocalizationManager.h"

#include <vector>

#include "VMacResourceMgr.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VLocalizationManager.h"

namespace {

constexpr int32_t kEnglishUS = 1033;

bool HasLocalizationFolders(const nuxo::VFolder* folder, int32_t dialect) {
    std::vector<nuxo::VRefPtr<nuxo::VFolder>> folders;
    return nuxo::VIntlMgr::GetLocalizationFoldersWithDialect(nuxo::DialectCode(dialect), folder->GetPath(), folders) &&
           !folders.empty();
}

}  // namespace

VZqLocalizationManager::VZqLocalizationManager(VResourceChain* chain, int32_t dialect,
                                               nuxo::VLocalizationManager* base, const nuxo::VFolder* folder)
    : fDialect(dialect), fChain(chain), fBase(base), fFolder(const_cast<nuxo::VFolder*>(folder)) {
    if (fChain != nullptr) fChain->Retain();
    fFolder->Retain();
}

VZqLocalizationManager::~VZqLocalizationManager() {
    if (fChain != nullptr) fChain->Release();
    fBase->Release();
    fFolder->Release();
}

VZqLocalizationManager* VZqLocalizationManager::Create(VResourceChain* chain, int32_t dialect,
                                                       const nuxo::VFolder* folder) {
    if (folder == nullptr || !folder->Exists()) return nullptr;
    auto* base = new nuxo::VLocalizationManager(nuxo::DialectCode(dialect));
    base->LoadDefaultLocalizationFolders(folder);
    return new VZqLocalizationManager(chain, dialect, base, folder);
}

bool VZqLocalizationManager::DetectApplicationLanguage(const nuxo::VFolder* folder, int32_t& outDialect) {
    if (folder == nullptr || !folder->Exists()) return false;
    const int32_t system = int32_t(nuxo::VIntlMgr::GetSystemUIDialectCode());
    outDialect = system != kEnglishUS && HasLocalizationFolders(folder, system) ? system : kEnglishUS;
    return true;
}

VZqLocalizationManager* VZqLocalizationManager::RetainLocalizationManagerForDialect(int32_t dialect) {
    if (dialect == fDialect) {
        Retain();
        return this;
    }
    if (!HasLocalizationFolders(fFolder, dialect)) return nullptr;
    return Create(fChain, dialect, fFolder);
}
