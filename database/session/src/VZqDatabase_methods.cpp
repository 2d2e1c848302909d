// The open database's methods: its catalogue and the lookups across its components, its language
// root and the contexts processes get from it, and the database methods it runs.
#include "LanguageErrors.h"
#include "VCodeDescriptors.h"
#include "VDBLanguageContext_interpreted.h"
#include "VErrorZq.h"
#include "VMethodInfo.h"
#include "VMethodList_json.h"
#include "VZqDatabase.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VJSONObject.h"

using namespace nuxo;

// ---- the catalogue

void VZqDatabase::SetProjectMethodList(VMethodList* inList) { fMethodList.reset(inList); }

VMethodInfo* VZqDatabase::RetainMethodInfo(int32_t inMethodID) const {
    return fMethodList ? fMethodList->RetainMethodInfo(inMethodID) : nullptr;
}

VMethodInfo* VZqDatabase::RetainMethodInfo(const VString& inName) const {
    return fMethodList ? fMethodList->RetainMethodInfo(inName) : nullptr;
}

int32_t VZqDatabase::GetMethodIDFromName(const VString& inName) const {
    if (fMethodList) return fMethodList->GetMethodIDFromName(inName);
    // A kind of database that keeps its methods otherwise answers through its own lookup.
    VRefPtr<VMethodInfo> info = VRefPtr<VMethodInfo>::Adopt(RetainMethodInfo(inName));
    return info ? info->GetID() : -1;
}

bool VZqDatabase::GetMethodNameFromId(int32_t inMethodID, VString& outName) const {
    if (fMethodList) return fMethodList->GetMethodName(inMethodID, outName);
    VRefPtr<VMethodInfo> info = VRefPtr<VMethodInfo>::Adopt(RetainMethodInfo(inMethodID));
    outName.Clear();
    if (info) info->GetName(outName);
    return bool(info);
}

VJSONObject* VZqDatabase::RetainMethodAttributesByID(int32_t inMethodID) const {
    auto* list = dynamic_cast<VMethodList_json*>(fMethodList.get());
    return list != nullptr ? list->RetainMethodAttributesByID(inMethodID) : nullptr;
}

void VZqDatabase::GetMethodNames(std::vector<VString>& outNames) const {
    outNames.clear();
    if (!fMethodList) return;
    const int32_t count = fMethodList->GetCount();
    for (int32_t position = 1; position <= count; ++position) {
        VRefPtr<VMethodInfo> info = VRefPtr<VMethodInfo>::Adopt(fMethodList->RetainNthMethodInfo(position));
        if (!info) continue;
        VString name;
        info->GetName(name);
        outNames.push_back(name);
    }
}

ILanguageMethod* VZqDatabase::RetainRunnableMethodInfo(const VString& inName) const {
    VMethodInfo* own = RetainMethodInfo(inName);
    return own != nullptr ? own : RetainComponentExportedMethodInfo(inName);
}

// The components' lists count too: their shared methods are found by name as well. Each stamp
// only grows, so the sum moves on whenever one of them does.
uint32_t VZqDatabase::GetMethodCatalogStamp() const {
    uint32_t stamp = fMethodList ? fMethodList->GetStamp() : 1;
    for (const VRefPtr<VZqDatabase>& component : fComponents) stamp += component->GetMethodCatalogStamp();
    return stamp == 0 ? 1 : stamp;
}

VMethodInfo* VZqDatabase::RetainExportedMethodInfo(const VString& inName) const {
    VMethodInfo* info = RetainMethodInfo(inName);
    if (info != nullptr && !info->IsExported()) {
        info->Release();
        info = nullptr;
    }
    return info;
}

VMethodInfo* VZqDatabase::RetainComponentExportedMethodInfo(const VString& inName) const {
    for (const VRefPtr<VZqDatabase>& component : fComponents) {
        VMethodInfo* info = component->RetainExportedMethodInfo(inName);
        if (info != nullptr) return info;
    }
    return nullptr;
}

bool VZqDatabase::HasAtLeastOneExportedMethod() const {
    return fMethodList && fMethodList->HasAtLeastOneExportedMethod();
}

bool VZqDatabase::HasAtLeastOneExportedComponentMethod() const {
    for (const VRefPtr<VZqDatabase>& component : fComponents)
        if (component->HasAtLeastOneExportedMethod()) return true;
    return false;
}

bool VZqDatabase::HasAtLeastOneRunnableMethod() const {
    return (fMethodList && fMethodList->GetCount() > 0) || HasAtLeastOneExportedComponentMethod();
}

// ---- the language run time

bool VZqDatabase::_Init_LanguageRuntime(bool inCompiled) {
    if (!WithUnicodeLanguage()) {
        VString name;
        GetName(name, true);
        ThrowErrorAndReleaseNoDisplay(new VErrorZq_generic(-10521, VString(), name));
        return false;
    }
    // No compiled code runs in this program: a compiled database runs interpreted.
    (void)inCompiled;
    SetCompiled(false);
    _ReleaseLanguageRoot();
    VZqDatabase* host = GetHostDatabase();
    VDBLanguageRoot* parent = host != nullptr && host != this ? host->GetLanguageRoot() : nullptr;
    fLanguageRoot = VDBLanguageRoot_interpreted::Create(this, parent);
    return fLanguageRoot != nullptr;
}

void VZqDatabase::_ReleaseLanguageRoot() {
    if (fLanguageRoot != nullptr) fLanguageRoot->Release();
    fLanguageRoot = nullptr;
}

VDBLanguageContext* VZqDatabase::CreateLanguageContext(VDBLanguageContext* inParent) {
    if (fLanguageRoot == nullptr) return nullptr;
    // A component's context shares its host context's manager.
    VRefPtr<VIntlMgr> intl;
    if (inParent == nullptr) intl = VRefPtr<VIntlMgr>::Adopt(RetainIntlMgrForLanguageContext());
    return fLanguageRoot->CreateContext(inParent, intl.Get());
}

int32_t VZqDatabase::ExecuteDatabaseMethod(VDBLanguageContext* inContext, int32_t inNumber, int32_t,
                                           int32_t inParamCount, champvar** inParams) {
    if (inContext == nullptr) return 0;
    inContext->SetError(0);
    if (!IsDatabaseMethodDefined(inNumber)) return 0;
    VDBLanguageContext* context = inContext->GetLanguageContextForDatabase(this);
    if (context == nullptr) return 0;
    VRefPtr<VDatabaseMethodDesc> code =
        VRefPtr<VDatabaseMethodDesc>::Adopt(new VDatabaseMethodDesc(this, int16_t(inNumber)));
    return context->Execute(nullptr, 0, 0, inParamCount, inParams, code.Get());
}

// ---- project method patches

void VZqDatabase::RegisterProjectMethodPatch(const VString& inName, ProjectMethodPatch inHandler) {
    std::lock_guard<std::mutex> lock(fPatchesLock);
    if (inHandler == nullptr)
        fPatches.erase(inName);
    else
        fPatches[inName] = inHandler;
}

VZqDatabase::ProjectMethodPatch VZqDatabase::GetProjectMethodPatch(const VString& inName) const {
    std::lock_guard<std::mutex> lock(fPatchesLock);
    auto found = fPatches.find(inName);
    return found != fPatches.end() ? found->second : nullptr;
}
