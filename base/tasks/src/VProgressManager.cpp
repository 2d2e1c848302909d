// The process's register of progress indicators, by UUID, and its bag export for peers.
// Indicators are not retained: each registers when made and unregisters first thing in its
// destructor, which needs the manager's lock. So under that lock every entry is still whole, but
// one whose count reached 0 is dying: it is never handed out nor reported.
// The manager's lock is taken before any indicator's.
#include <cstdio>

#include "nuxo/VProgressIndicator.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

std::atomic<VProgressManager*> VProgressManager::sProgressManager{nullptr};

bool VProgressManager::Init() {
    if (sProgressManager.load() == nullptr) {
        auto* manager = new VProgressManager;
        VProgressManager* expected = nullptr;
        if (!sProgressManager.compare_exchange_strong(expected, manager)) delete manager;
    }
    return true;
}

bool VProgressManager::Deinit() {
    delete sProgressManager.exchange(nullptr);
    return true;
}

CharSet VProgressManager::DebugDump(char* buffer, int& ioSize) const {
    int written = std::snprintf(buffer, size_t(std::max(ioSize, 0)), "progress manager: %zu indicator(s)",
                                fIndicators.size());
    ioSize = std::max(0, std::min(written, ioSize - 1));
    return VTC_UTF_8;
}

void VProgressManager::RegisterProgress(VProgressIndicator* inIndicator) {
    VProgressManager* manager = Get();
    if (manager == nullptr || inIndicator == nullptr) return;
    StLocker<VCriticalSection> lock(manager->fLock);
    manager->fIndicators.emplace(inIndicator->GetUUID(), inIndicator);
}

void VProgressManager::UnregisterProgress(VProgressIndicator* inIndicator) {
    VProgressManager* manager = Get();
    if (manager == nullptr || inIndicator == nullptr) return;
    StLocker<VCriticalSection> lock(manager->fLock);
    auto found = manager->fIndicators.find(inIndicator->GetUUID());
    // An indicator made under a UUID that another one holds never owned the entry: leaving it
    // must not drop the first one from the register.
    if (found == manager->fIndicators.end() || found->second != inIndicator) return;
    // A finished operation was recorded when its last session ended; only one cut short by the
    // indicator's end is recorded here.
    if (inIndicator->GetSessionCount() > 0) inIndicator->DoMetrics();
    manager->fIndicators.erase(found);
}

VProgressIndicator* VProgressManager::RetainProgress(const VUUID& inUUID) {
    VProgressManager* manager = Get();
    if (manager == nullptr) return nullptr;
    StLocker<VCriticalSection> lock(manager->fLock);
    auto found = manager->fIndicators.find(inUUID);
    if (found == manager->fIndicators.end() || !found->second->TryRetain()) return nullptr;
    return found->second;
}

VProgressIndicator* VProgressManager::CreateStdProgress(int32_t inKind, uint32_t inFlags) {
    VProgressManager* manager = Get();
    if (manager == nullptr || manager->fCreator == nullptr) return nullptr;
    return manager->fCreator(inKind, inFlags);
}

void VProgressManager::SetStdProgressCreator(VStdProgressCreator inCreator) {
    if (VProgressManager* manager = Get()) manager->fCreator = inCreator;
}

VError VProgressManager::GetAllProgressInfo(std::vector<VRefPtr<VRefCountedSessionInfo>>& outInfos) {
    StLocker<VCriticalSection> lock(fLock);
    for (const auto& entry : fIndicators) {
        VProgressIndicator* indicator = entry.second;
        if (indicator->GetSessionCount() == 0 || indicator->GetRefCount() == 0) continue;
        ++indicator->fRequestedVersion;
        if (VRefCountedSessionInfo* snapshot = indicator->RetainSessionsInfos())
            outInfos.push_back(VRefPtr<VRefCountedSessionInfo>::Adopt(snapshot));
    }
    return VE_OK;
}

void _ProgressInfoToBag(VValueBag& ioBag, VProgressIndicator* inIndicator) {
    auto* element = new VValueBag;
    inIndicator->SaveInfoToBag(*element);
    ioBag.AddElement("ProgressInfo", element);
    element->Release();
}

void VProgressManager::_GetProgressInfo(VValueBag& ioBag, const VString* inUserInfo) {
    VProgressManager* manager = Get();
    if (manager == nullptr) return;
    StLocker<VCriticalSection> lock(manager->fLock);
    VString userInfo;
    for (const auto& entry : manager->fIndicators) {
        if (entry.second->GetRefCount() == 0) continue;
        if (inUserInfo == nullptr) {
            _ProgressInfoToBag(ioBag, entry.second);
            continue;
        }
        entry.second->GetUserInfo(userInfo);
        if (userInfo.EqualToString(*inUserInfo, false)) {
            _ProgressInfoToBag(ioBag, entry.second);
            return;
        }
    }
}

VProgressIndicator* VProgressManager::_RetainProgressIndicator(const VString& inUserInfo) {
    VProgressManager* manager = Get();
    if (manager == nullptr) return nullptr;
    StLocker<VCriticalSection> lock(manager->fLock);
    VString userInfo;
    for (const auto& entry : manager->fIndicators) {
        entry.second->GetUserInfo(userInfo);
        if (userInfo.EqualToString(inUserInfo, false) && entry.second->TryRetain()) return entry.second;
    }
    return nullptr;
}

}  // namespace nuxo
