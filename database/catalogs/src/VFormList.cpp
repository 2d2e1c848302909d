// Form lists: entries in catalogue order, found by number or by name ignoring case.
#include "VFormList.h"

#include "TableHelpers.h"

using namespace nuxo;

namespace {

bool SameName(const VFormInfo& inInfo, const VString& inName) {
    VString name;
    inInfo.GetName(name);
    return name.EqualToString(inName, false);
}

}  // namespace

bool VFormList::AddForm(VFormInfo* inInfo) {
    if (inInfo == nullptr) return false;
    VString name;
    inInfo->GetName(name);
    StLocker<VCriticalSection> lock(fLock);
    for (const auto& info : fForms)
        if (info->GetFormNumber() == inInfo->GetFormNumber() || SameName(*info, name)) return false;
    fForms.emplace_back(inInfo);
    return true;
}

VFormInfo* VFormList::RetainFormInfo(const VString& inName) const {
    StLocker<VCriticalSection> lock(fLock);
    for (const auto& info : fForms)
        if (SameName(*info, inName)) return VRefPtr<VFormInfo>(info).Forget();
    return nullptr;
}

VFormInfo* VFormList::RetainFormInfo(int32_t inNumber) const {
    StLocker<VCriticalSection> lock(fLock);
    for (const auto& info : fForms)
        if (info->GetFormNumber() == inNumber) return VRefPtr<VFormInfo>(info).Forget();
    return nullptr;
}

int32_t VFormList::GetFormIDFromName(const VString& inName) const {
    VRefPtr<VFormInfo> info = VRefPtr<VFormInfo>::Adopt(RetainFormInfo(inName));
    return info ? info->GetFormNumber() : 0;
}

bool VFormList::GetFormNameFromID(int32_t inNumber, VString& outName) const {
    VRefPtr<VFormInfo> info = VRefPtr<VFormInfo>::Adopt(RetainFormInfo(inNumber));
    if (!info) return false;
    info->GetName(outName);
    return true;
}

std::vector<VRefPtr<VFormInfo>> VFormList::GetForms() const {
    StLocker<VCriticalSection> lock(fLock);
    return fForms;
}

int32_t VFormList_resource::GetDefaultInputFormID() const {
    StLocker<VCriticalSection> lock(fLock);
    return fDefaultInput;
}

int32_t VFormList_resource::GetDefaultOutputFormID() const {
    StLocker<VCriticalSection> lock(fLock);
    return fDefaultOutput;
}

bool VFormList_resource::SetDefaultForms(const int32_t* inOutputForm, const int32_t* inInputForm) {
    StLocker<VCriticalSection> lock(fLock);
    if (inOutputForm != nullptr) fDefaultOutput = *inOutputForm;
    if (inInputForm != nullptr) fDefaultInput = *inInputForm;
    return true;
}

void VFormInfo::GetDecoratedName(const VZqDatabase*, const VDBZqTableProxy* inTable, const VString& inFormName,
                                 VString& outName) {
    outName.Clear();
    if (inTable != nullptr) GetDecoratedTableName(inTable, outName);
    outName.AppendString(inFormName);
}

void VFormInfo::GetWindowTitle(const VDBZqTableProxy* inTable, const VString& inFormName, VString& outTitle, bool) {
    VString name;
    GetDecoratedName(nullptr, inTable, inFormName, name);
    outTitle = VString("Form: ");
    outTitle.AppendString(name);
}
