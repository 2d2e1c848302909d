// Storage lockers: the exclusive, nestable use of a group of shared objects and collections by one
// task, and the rules by which a value joins a group when it is stored.
// fMutex is held only to update the owner, the count and the waiting set, never while waiting:
// a waiting task sleeps on its message-queue event, which EndUse sets for every waiter.
#include "nuxo/VStorageLocker.h"

#include <thread>

#include "JSONInternal.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONGraph.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VTask.h"

namespace nuxo {

std::atomic<int32_t> VStorageLocker::sNextID{1};

VStorageLocker::VStorageLocker() : fID(sNextID.fetch_add(1)) {}

bool VStorageLocker::Use() {
    VTask* task = VTask::GetCurrent();
    uint32_t id = json_internal::CurrentTaskID();
    for (;;) {
        fMutex.Lock();
        uint32_t owner = fOwnerTaskID.load(std::memory_order_relaxed);
        if (owner == 0 || owner == id) {
            ++fUseCount;
            fOwnerTaskID.store(id, std::memory_order_release);
            fMutex.Unlock();
            return true;
        }
        if (task) fWaitingTasks.insert(task);
        fMutex.Unlock();
        if (task == nullptr) {
            // A thread that runs no task has no event to wait on: it looks again after a pause.
            std::this_thread::yield();
            continue;
        }
        VTask::WaitAndExecuteMessages();
        fMutex.Lock();
        fWaitingTasks.erase(task);
        fMutex.Unlock();
        if (task->IsDying()) return false;
    }
}

bool VStorageLocker::TryToUse() {
    if (!fMutex.TryToLock()) return false;
    uint32_t id = json_internal::CurrentTaskID();
    uint32_t owner = fOwnerTaskID.load(std::memory_order_relaxed);
    bool entered = owner == 0 || owner == id;
    if (entered) {
        ++fUseCount;
        fOwnerTaskID.store(id, std::memory_order_release);
    }
    fMutex.Unlock();
    return entered;
}

void VStorageLocker::EndUse() {
    fMutex.Lock();
    uint32_t id = json_internal::CurrentTaskID();
    if (fUseCount > 0 && fOwnerTaskID.load(std::memory_order_relaxed) == id && --fUseCount == 0) {
        fOwnerTaskID.store(0, std::memory_order_release);
        for (VTask* task : fWaitingTasks) task->SetMessageQueueEvent();
    }
    fMutex.Unlock();
}

bool VStorageLocker::IsUsedByCurrentTask() const {
    StLocker<VCriticalSection> lock(fMutex);
    return fUseCount > 0 && fOwnerTaskID.load(std::memory_order_relaxed) == json_internal::CurrentTaskID();
}

int32_t VStorageLocker::GetSharedID() const { return (fIsStorage || fIsSingle) ? -fID : fID; }

bool VStorageLocker::Assign(VStorageLocker* inLocker, VJSONObject* inObject, VJSONArray* inArray) {
    if (inLocker == nullptr) {
        _ThrowError(VE_JSON_NOT_SHARED);
        return false;
    }
    if (inLocker->fIsSingle) {
        if (fIsStorage) return true;  // the storage keeps each value on its own locker
        uint32_t owner = inLocker->GetOwnerTaskID();
        if (owner != 0 && owner != json_internal::CurrentTaskID()) {
            _ThrowError(VE_JSON_USED_BY_OTHER_TASK);
            return false;
        }
        // The single value joins this group.
        fIsSingle = false;
        if (inObject && inObject->_GetStorageLocker() != this) inObject->_SetStorageLocker(this);
        if (inArray && inArray->_GetStorageLocker() != this) inArray->_SetStorageLocker(this);
        return true;
    }
    if (inLocker == this || fIsStorage) return true;
    _ThrowError(inObject ? VE_JSON_OBJECT_OF_OTHER_GROUP : VE_JSON_ARRAY_OF_OTHER_GROUP);
    return false;
}

bool VStorageLocker::AssignValue(const VJSONValue& inValue) {
    if (VJSONArray* array = inValue.GetArray()) return Assign(array->_GetStorageLocker(), nullptr, array);
    if (VJSONObject* object = inValue.GetObject()) {
        if (json_internal::IsSharableWithoutLocker(object)) return true;
        return Assign(object->_GetStorageLocker(), object, nullptr);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// VJSONUser

VJSONUser::VJSONUser(const VJSONValue& inValue, bool inTryOnly) {
    VStorageLocker* locker = nullptr;
    {
        StGraphLocker lock;
        if (VJSONObject* object = inValue.GetObject())
            locker = object->_GetStorageLocker();
        else if (VJSONArray* array = inValue.GetArray())
            locker = array->_GetStorageLocker();
        fLocker = VRefPtr<VStorageLocker>(locker);
    }
    _Enter(locker, inTryOnly);
}

VJSONUser::VJSONUser(const VJSONArray* inArray, bool inTryOnly) {
    VStorageLocker* locker = nullptr;
    {
        StGraphLocker lock;
        if (inArray) locker = inArray->_GetStorageLocker();
        fLocker = VRefPtr<VStorageLocker>(locker);
    }
    _Enter(locker, inTryOnly);
}

void VJSONUser::_Enter(VStorageLocker* inLocker, bool inTryOnly) {
    if (inLocker == nullptr) {
        fAcquired = true;
        return;
    }
    fAcquired = inTryOnly ? inLocker->TryToUse() : inLocker->Use();
}

VJSONUser::~VJSONUser() {
    if (fLocker && fAcquired) fLocker->EndUse();
}

}  // namespace nuxo
