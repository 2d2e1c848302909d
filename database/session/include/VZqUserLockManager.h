// Design locks of a database: a design object (the database settings, a method, a form list...)
// named by a lock kind and a number is edited by one holder at a time. A request gives a retained
// lock over all the objects it names, or none; the objects are free again when the lock's last
// reference goes. This manager is local to the process; a client asks its server in its place.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

class VZqDatabase;
class VZqUserLockManager;

// Lock options of every request.
constexpr uint32_t kZqLockShowDialog = 1;  // the "being edited elsewhere" dialog (none without a user)
constexpr uint32_t kZqLockRetry = 2;       // retry after 0.5 s, then every second while held elsewhere

using ZqLockObject = std::pair<nuxo::VString, int32_t>;

class VZqUserLock : public nuxo::VObject, public nuxo::IRefCountable {
public:
    static constexpr char kDatabaseSettings[] = "database_settings";
    static constexpr char kDatabaseMethodList[] = "database_method_list";
    static constexpr char kMethodList[] = "method_list";
    static constexpr char kFormList[] = "form_list";
    static constexpr char kFormComment[] = "form_comment";
    static constexpr char kMethod[] = "method";
    static constexpr char kMethodComment[] = "method_comment";
    static constexpr char kGroupManager[] = "group_manager";
    static constexpr char kEnumerations[] = "enumerations";

    // The lock holds that object.
    bool IsAcquired(const nuxo::VString& kind, int32_t number) const;
    const std::vector<ZqLockObject>& GetObjects() const { return fObjects; }

private:
    friend class VZqUserLockManager;
    VZqUserLock(VZqUserLockManager* manager, std::vector<ZqLockObject> objects);
    ~VZqUserLock() override;

    nuxo::VRefPtr<VZqUserLockManager> fManager;
    std::vector<ZqLockObject> fObjects;
};

class VZqUserLockManager : public nuxo::VObject, public nuxo::IRefCountable {
public:
    static VZqUserLockManager* Create(VZqDatabase* database);

    // The lock of the database settings (kind "database_settings", number 0), or null.
    VZqUserLock* AcquireDatabaseSettings(uint32_t options, void* window, VZqUserLock* existing);
    VZqUserLock* AcquireDatabaseMethodList(uint32_t options, void* window, VZqUserLock* existing);
    VZqUserLock* AcquireProjectMethodList(int32_t unused, uint32_t options, void* window, VZqUserLock* existing);
    VZqUserLock* AcquireFormList(int32_t formListNumber, uint32_t options, void* window, VZqUserLock* existing);
    // The lock of the choice lists (kind "enumerations", number 0), or null.
    VZqUserLock* AcquireEnumerations(uint32_t options, void* window, VZqUserLock* existing);
    // One lock over every object, or none: all or nothing. An existing lock that holds them all
    // is retained and returned.
    VZqUserLock* AcquireMultipleObjects(const nuxo::VString* messageKey, const nuxo::VString* explanationKey,
                                       const nuxo::VString* objectName, uint32_t options, void* window,
                                       const std::vector<ZqLockObject>& objects, VZqUserLock* existing = nullptr);

    // The object is held by some lock.
    bool IsLocked(const nuxo::VString& kind, int32_t number) const;

private:
    friend class VZqUserLock;
    VZqUserLockManager() = default;
    VZqUserLock* _Acquire(const std::vector<ZqLockObject>& objects, uint32_t options, VZqUserLock* existing);
    bool _AllFree(const std::vector<ZqLockObject>& objects) const;
    void _Free(const std::vector<ZqLockObject>& objects);

    mutable std::mutex fMutex;
    std::condition_variable fFreed;
    std::set<std::pair<std::u16string, int32_t>> fHeld;
};
