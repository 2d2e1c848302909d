// Design locks held in this process.
#include "VZqUserLockManager.h"

#include <chrono>

using namespace nuxo;

namespace {

std::pair<std::u16string, int32_t> Key(const ZqLockObject& object) {
    const VString& kind = object.first;
    return {std::u16string(reinterpret_cast<const char16_t*>(kind.GetCPointer()), size_t(kind.GetLength())),
            object.second};
}

}  // namespace

VZqUserLock::VZqUserLock(VZqUserLockManager* manager, std::vector<ZqLockObject> objects)
    : fManager(manager), fObjects(std::move(objects)) {}

VZqUserLock::~VZqUserLock() { fManager->_Free(fObjects); }

bool VZqUserLock::IsAcquired(const VString& kind, int32_t number) const {
    for (const ZqLockObject& object : fObjects)
        if (object.second == number && object.first.EqualToStringRaw(kind)) return true;
    return false;
}

VZqUserLockManager* VZqUserLockManager::Create(VZqDatabase*) { return new VZqUserLockManager; }

bool VZqUserLockManager::IsLocked(const VString& kind, int32_t number) const {
    std::lock_guard<std::mutex> guard(fMutex);
    return fHeld.count(Key({kind, number})) != 0;
}

bool VZqUserLockManager::_AllFree(const std::vector<ZqLockObject>& objects) const {
    for (const ZqLockObject& object : objects)
        if (fHeld.count(Key(object)) != 0) return false;
    return true;
}

void VZqUserLockManager::_Free(const std::vector<ZqLockObject>& objects) {
    {
        std::lock_guard<std::mutex> guard(fMutex);
        for (const ZqLockObject& object : objects) fHeld.erase(Key(object));
    }
    fFreed.notify_all();
}

VZqUserLock* VZqUserLockManager::_Acquire(const std::vector<ZqLockObject>& objects, uint32_t options,
                                          VZqUserLock* existing) {
    if (existing != nullptr && existing->fManager.Get() == this) {
        bool holdsAll = true;
        for (const ZqLockObject& object : objects) holdsAll = holdsAll && existing->IsAcquired(object.first, object.second);
        if (holdsAll) {
            existing->Retain();
            return existing;
        }
    }
    // Without a user there is no dialog to retry from: the first refusal stands unless the
    // caller asked to retry, and then the request waits for the holder to let go.
    std::unique_lock<std::mutex> guard(fMutex);
    if (!_AllFree(objects)) {
        if ((options & kZqLockRetry) == 0) return nullptr;
        auto wait = std::chrono::milliseconds(500);
        while (!fFreed.wait_for(guard, wait, [&] { return _AllFree(objects); })) wait = std::chrono::milliseconds(1000);
    }
    std::vector<ZqLockObject> taken;
    for (const ZqLockObject& object : objects)
        if (fHeld.insert(Key(object)).second) taken.push_back(object);
    return new VZqUserLock(this, std::move(taken));
}

VZqUserLock* VZqUserLockManager::AcquireDatabaseSettings(uint32_t options, void*, VZqUserLock* existing) {
    return _Acquire({{VString(VZqUserLock::kDatabaseSettings), 0}}, options, existing);
}

VZqUserLock* VZqUserLockManager::AcquireEnumerations(uint32_t options, void*, VZqUserLock* existing) {
    return _Acquire({{VString(VZqUserLock::kEnumerations), 0}}, options, existing);
}

VZqUserLock* VZqUserLockManager::AcquireDatabaseMethodList(uint32_t options, void*, VZqUserLock* existing) {
    return _Acquire({{VString(VZqUserLock::kDatabaseMethodList), 0}}, options, existing);
}

VZqUserLock* VZqUserLockManager::AcquireProjectMethodList(int32_t, uint32_t options, void*, VZqUserLock* existing) {
    return _Acquire({{VString(VZqUserLock::kMethodList), 0}}, options, existing);
}

VZqUserLock* VZqUserLockManager::AcquireFormList(int32_t formListNumber, uint32_t options, void*,
                                                 VZqUserLock* existing) {
    return _Acquire({{VString(VZqUserLock::kFormList), formListNumber}}, options, existing);
}

VZqUserLock* VZqUserLockManager::AcquireMultipleObjects(const VString*, const VString*, const VString*,
                                                        uint32_t options, void*,
                                                        const std::vector<ZqLockObject>& objects,
                                                        VZqUserLock* existing) {
    return _Acquire(objects, options, existing);
}
