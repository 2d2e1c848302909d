// What every store of choice lists shares: the index, the look-ups, the lock and the change guard
// of the lists file.
#include "VEnumManager.h"

#include "VZqDatabase.h"
#include "VZqUserLockManager.h"
#include "nuxo/IFileSystemObject.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

using nuxo::VString;

namespace {

const nuxo::StPackedDictionaryKey kIDKey("ID");
const nuxo::StPackedDictionaryKey kNameKey("Name");

// The lock manager waits while another designer holds the lock.
constexpr uint32_t kLockWaiting = 2;
constexpr uint32_t kLockInteractive = 1;

}  // namespace

VEnumInfo* VEnumInfo::_CreateFromBag(const nuxo::VValueBag* bag) {
    if (bag == nullptr) return nullptr;
    nuxo::VLong number;
    VString name;
    if (!bag->GetAttribute(kIDKey, number) || !bag->GetAttribute(kNameKey, name)) return nullptr;
    return new VEnumInfo(number.GetLong(), name);
}

void VEnumManager::_AddToMap(VEnumInfo* entry) {
    if (entry == nullptr) return;
    fIndex[entry->GetID()] = nuxo::VRefPtr<VEnumInfo>(entry);
}

bool VEnumManager::FindByName(const VString& name, int32_t* outNumber) const {
    for (const auto& [number, entry] : fIndex)
        if (entry->GetName().EqualToString(name, false)) {
            if (outNumber != nullptr) *outNumber = number;
            return true;
        }
    if (outNumber != nullptr) *outNumber = 0;
    return false;
}

bool VEnumManager::FindByID(int32_t number, VString& outName) const {
    outName.Clear();
    auto found = fIndex.find(number);
    if (found == fIndex.end()) return false;
    outName = found->second->GetName();
    return true;
}

nuxo::VRefPtr<VEnumInfo> VEnumManager::Find(int32_t number) const {
    auto found = fIndex.find(number);
    return found == fIndex.end() ? nuxo::VRefPtr<VEnumInfo>() : found->second;
}

void VEnumManager::GetIDs(std::vector<int32_t>& ioNumbers) const {
    ioNumbers.reserve(ioNumbers.size() + fIndex.size());
    for (const auto& entry : fIndex) ioNumbers.push_back(entry.first);
}

VZqUserLock* VEnumManager::Lock(void* window, VZqUserLock* lock) {
    VZqUserLockManager* manager = fDatabase != nullptr ? fDatabase->GetUserLockManager() : nullptr;
    return manager != nullptr ? manager->AcquireEnumerations(kLockInteractive, window, lock) : nullptr;
}

VZqUserLock* VEnumManager::_AcquireForChange(VZqUserLock* lock) const {
    VZqUserLockManager* manager = fDatabase != nullptr ? fDatabase->GetUserLockManager() : nullptr;
    return manager != nullptr ? manager->AcquireEnumerations(kLockWaiting, nullptr, lock) : nullptr;
}

bool VEnumManager::DisplayEnumContent(void*, int32_t number, VString&, int32_t&) {
    // The dialogs need the list's tree and a screen; without either nothing is shown.
    if (fDatabase == nullptr || fIndex.count(number) == 0) return false;
    return false;
}

VEnumIterator::VEnumIterator(VZqDatabase* database)
    : fStore(database != nullptr ? database->GetEnumManager() : nullptr) {
    if (fStore != nullptr) fStore->GetIDs(fNumbers);
}

void VModalDelegate::UpdateTimeStamp(const nuxo::IFile* file) {
    fNoted = true;
    fExisted = file != nullptr && file->Exists() &&
               file->GetTimeAttributes(&fModification, nullptr, nullptr) == nuxo::VE_OK;
}

bool VModalDelegate::CanOverwriteFile(const nuxo::IFile* file) const {
    if (file == nullptr || !file->Exists()) return true;
    // A file that appeared, or was never read successfully, is someone else's.
    if (!fNoted || !fExisted) return false;
    nuxo::VTime now;
    if (file->GetTimeAttributes(&now, nullptr, nullptr) != nuxo::VE_OK) return false;
    return now == fModification;
}
