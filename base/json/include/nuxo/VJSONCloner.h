// Deep copies of object and array graphs. Each source is cloned once: its clone is remembered by
// the source's address, so shared references and cycles come out the same in the copy. A cloner
// serves one clone operation and keeps every clone alive until it is destroyed.
#pragma once

#include <map>

#include "nuxo/VJSONValue.h"

namespace nuxo {

class VJSONObject;
class VJSONArray;
class VStorageLocker;

// What happens to shared objects and arrays.
enum EJSONCloneMode : int32_t {
    kJSONCloneCopyAll = 0,     // everything is copied, as plain values
    kJSONCloneKeepShared = 1,  // a shared or natively sharable value is kept by reference
    kJSONCloneMakeShared = 2,  // every copy joins the cloner's one storage locker
};

class VJSONCloner : public VObject {
public:
    explicit VJSONCloner(int32_t inMode = kJSONCloneCopyAll);
    ~VJSONCloner() override;
    VJSONCloner(const VJSONCloner&) = delete;
    VJSONCloner& operator=(const VJSONCloner&) = delete;

    // Replaces an object or array by its clone; other values are left alone.
    VError CloneValue(VJSONValue& ioValue);
    // A null source gives undefined. Exhausted memory gives 'nuxo' 100 and undefined.
    VError CloneArray(const VJSONArray* inArray, VJSONValue& outValue);
    VError CloneObject(const VJSONObject* inObject, VJSONValue& outValue);

    int32_t GetMode() const { return fMode; }
    // Holds the locker (null allowed), releasing the former one.
    void SetStorageLocker(VStorageLocker* inLocker);
    // The locker of mode 2's copies, made on first need: single while one copy holds it.
    VStorageLocker* GetStorageLockerAndAssignIfNecessary();

private:
    template <class Source>
    VError _Clone(const Source* inSource, VJSONValue& outValue);

    std::map<const void*, VJSONValue> fClones;
    int32_t fMode;
    int32_t fDepth = 0;  // containers being cloned, one inside the other
    VStorageLocker* fStorageLocker = nullptr;
};

}  // namespace nuxo
