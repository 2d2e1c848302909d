#include "VMethodList.h"

#include "VMethodInfo.h"
#include "VZqDatabase.h"
#include "VZqUserLockManager.h"
#include "dbzq/CDBZqBase.h"

using namespace nuxo;

VZqUserLock* VMethodList::_AcquireLock(VZqUserLock* inLock) const {
    if (!IsEditable()) return nullptr;
    VZqUserLockManager* manager = fDatabase->GetUserLockManager();
    return manager != nullptr ? manager->AcquireProjectMethodList(0, kZqLockRetry, nullptr, inLock) : nullptr;
}

uint32_t VMethodList::_NextStamp() {
    static std::atomic<uint32_t> sStamps{0};
    return sStamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

void VMethodList::_Notify(bool inRESTChanged, bool inCodeChanged) const {
    _Touch();
    if (fDatabase == nullptr) return;
    if (inRESTChanged && fDatabase->GetDBZqBase() != nullptr) fDatabase->GetDBZqBase()->NotifyRESTMethodsChanged();
    if (inCodeChanged) fDatabase->InvalidateCompiledCode();
}

VMethodListIterator::VMethodListIterator(VZqDatabase* inDatabase, bool inWithComponents)
    : fDatabase(inDatabase),
      fList(inDatabase != nullptr ? inDatabase->GetProjectMethodList() : nullptr),
      fWithComponents(inWithComponents),
      fHostToVisit(inDatabase != nullptr && inDatabase->IsComponent()) {
    _Next();
}

VMethodListIterator::VMethodListIterator(VMethodList* inList)
    : fDatabase(inList != nullptr ? inList->GetDatabase() : nullptr), fList(inList), fWithComponents(false),
      fHostToVisit(false) {
    _Next();
}

void VMethodListIterator::_Next() {
    VRefPtr<VMethodInfo> found;
    for (;;) {
        while (!found && fList != nullptr && fPosition < fList->GetCount()) {
            ++fPosition;
            if (!fExportedOnly) {
                found = VRefPtr<VMethodInfo>::Adopt(fList->RetainNthMethodInfo(fPosition));
            } else {
                found = VRefPtr<VMethodInfo>::Adopt(fList->RetainExportedMethodInfo(fPosition));
            }
        }
        if (found || !fWithComponents || fDatabase == nullptr) break;
        // The end of a list: the host walks its components' shared methods, a component its host's.
        VZqDatabase* next = nullptr;
        if (!fDatabase->IsComponent()) {
            VZqDatabase* host = fDatabase;
            while (next == nullptr && fNextComponent <= host->CountComponents())
                next = host->GetNthComponent(fNextComponent++);
            if (next == nullptr) break;
        } else {
            if (!fHostToVisit) break;
            fHostToVisit = false;
            next = fDatabase->GetHostDatabase();
            if (next == nullptr) break;
            fWithComponents = false;  // the host's own components are not walked from here
        }
        fList = next->GetProjectMethodList();
        fPosition = 0;
        fExportedOnly = true;
    }
    fCurrent = found;
}
