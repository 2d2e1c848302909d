// Shared objects and collections: one storage locker guards a group of them. Any task may read a
// shared value; a task changes one only inside a use of its locker, which one task holds at a time
// (nested uses by the owner are counted). VJSONUser enters and ends a use around a block.
// The locker's mutex only guards its own fields and each container operation; it is taken after
// StGraphLocker::sMutex and never held while waiting for a use.
#pragma once

#include <set>

#include "nuxo/VSyncObject.h"
#include "nuxo/VJSONValue.h"

namespace nuxo {

class VTask;
class VJSONObject;
class VJSONArray;

class VStorageLocker : public VObject, public IRefCountable {
public:
    // A single locker: no owner, use count 0, the next shared ID of the process.
    VStorageLocker();

    // Enters a use, waiting while another task owns the locker; false only for a dying task.
    bool Use();
    // Enters a use only when that needs no wait.
    bool TryToUse();
    // Ends one use of the calling task; the last one frees the locker and wakes the waiting tasks.
    void EndUse();
    // Called on the locker of the container that receives a value: may the object or array, whose
    // locker is inLocker, be stored there? Moves a single value into this group when needed.
    bool Assign(VStorageLocker* inLocker, VJSONObject* inObject, VJSONArray* inArray);
    bool AssignValue(const VJSONValue& inValue);

    // True when the calling task is inside a use.
    bool IsUsedByCurrentTask() const;
    uint32_t GetOwnerTaskID() const { return fOwnerTaskID.load(std::memory_order_acquire); }
    int32_t GetUseCount() const { return fUseCount; }
    int32_t GetID() const { return fID; }
    // The ID, negated while the locker guards the database's storage or a single value.
    int32_t GetSharedID() const;
    bool IsStorage() const { return fIsStorage; }
    void SetIsStorage(bool inIsStorage) { fIsStorage = inIsStorage; }
    bool IsSingle() const { return fIsSingle; }
    void SetNotSingle() { fIsSingle = false; }

    VCriticalSection& GetMutex() const { return fMutex; }

    static std::atomic<int32_t> sNextID;

private:
    std::set<VTask*> fWaitingTasks;
    mutable VCriticalSection fMutex;
    std::atomic<uint32_t> fOwnerTaskID{0};
    int32_t fUseCount = 0;
    int32_t fID;
    bool fIsStorage = false;
    bool fIsSingle = true;
};

// One use of a shared value's locker for the life of a block. A value that is not shared needs
// none, and counts as acquired.
class VJSONUser : public VObject {
public:
    VJSONUser(const VJSONValue& inValue, bool inTryOnly = false);
    VJSONUser(const VJSONArray* inArray, bool inTryOnly = false);
    ~VJSONUser() override;
    VJSONUser(const VJSONUser&) = delete;
    VJSONUser& operator=(const VJSONUser&) = delete;

    bool IsAcquired() const { return fAcquired; }

private:
    void _Enter(VStorageLocker* inLocker, bool inTryOnly);

    VRefPtr<VStorageLocker> fLocker;
    bool fAcquired = true;
};

}  // namespace nuxo
