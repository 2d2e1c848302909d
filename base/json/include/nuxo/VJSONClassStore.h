// The class store: the language's classes by name, with the root classes "Object", "Class" and
// "Function" from which every other class descends. The process keeps one named "zq".
// One recursive lock guards the store. Where an operation retains class objects it takes
// StGraphLocker::sMutex first, so the store may be asked from under that lock; class objects
// dropped by the store are released only after its lock is.
#pragma once

#include <atomic>
#include <unordered_map>
#include <vector>

#include "nuxo/VJSONClass.h"
#include "nuxo/VSyncObject.h"

namespace nuxo {

class IFile;

using VJSONClassMap = std::unordered_map<VString, VRefPtr<VJSONObject>, VJSONNameHash, VJSONNameEqual>;
// Class name to the class file that exists now.
using VJSONClassFileMap = std::unordered_map<VString, VRefPtr<IFile>, VJSONNameHash, VJSONNameEqual>;

class VJSONClassStore : public VObject, public IJSONObject {
public:
    // Flag of AddClass: the class is kept out of the visible classes.
    static constexpr uint32_t kHidden = 1;

    explicit VJSONClassStore(const VString& inName);

    const VString& GetName() const { return fName; }

    // Builds and adds "Object", "Class" and "Function"; called once, right after construction.
    void AddRootClasses();
    // Adds or replaces by class name; an object that is not a class object is ignored.
    void AddClass(VJSONObject* inClassObject, uint32_t inFlags);
    // A native class built from its table, added visible.
    VRefPtr<VJSONObject> AddClass(const VString& inName, const std::vector<VJSONClass::FunctionDescriptor>& inDescriptors,
                                  VJSONObject* inSuperclassObject, JSONNativeFunction inConstructor,
                                  JSONInstantiator inInstantiator, uint32_t inFlags);
    // Case-insensitive compares only A to Z with a to z.
    VRefPtr<VJSONObject> GetClassObject(const VString& inName, bool inCaseInsensitive) const;
    static bool EqualClassName(const VString& inFirst, const VString& inSecond, bool inCaseInsensitive);
    void GetClasses(VJSONClassMap& outClasses) const;
    void GetVisibleClasses(VJSONClassMap& outClasses) const;
    size_t GetCount() const;
    // Drops the classes whose file is no longer listed, the classes without file whose name is now
    // listed, and the obsolete ones; the names of those that came from a file go to outRemoved.
    void RemoveObsoleteClasses(const VJSONClassFileMap& inCurrentFiles, std::vector<VString>& outRemoved);

    // The root class objects, without a new reference; null before AddRootClasses.
    VJSONObject* GetObjectClassObject() const { return fObjectClassObject.load(std::memory_order_acquire); }
    VJSONObject* GetClassClassObject() const { return fClassClassObject.load(std::memory_order_acquire); }
    VJSONObject* GetFunctionClassObject() const { return fFunctionClassObject.load(std::memory_order_acquire); }

    // The process's store, or null.
    static VJSONClassStore* GetProcessStore();

    EJSONStatus IJSON_GetProperty(const VJSONObject* inObject, const VString& inName, VJSONValue& outValue) const override;
    EJSONStatus IJSON_SetProperty(VJSONObject* inObject, const VString& inName, const VJSONValue& inValue) override;
    bool IJSON_Clear(VJSONObject* /*inObject*/) override { return false; }
    bool IJSON_IsEmpty(const VJSONObject* /*inObject*/) const override { return false; }
    EJSONStatus IJSON_Stringify(const VJSONObject* inObject, VJSONWriter& inWriter, VString& outText, VError& outError) const override;
    EJSONStatus IJSON_GetPropertyNames(std::vector<VString>& outNames) const override;
    EJSONStatus IJSON_GetDescription(const VJSONObject* inObject, VString& outText) const override;

private:
    ~VJSONClassStore() override;
    // Under the lock; the replaced class object goes to ioDropped, released after the lock.
    void _AddClass(VJSONObject* inClassObject, uint32_t inFlags, std::vector<VRefPtr<VJSONObject>>& ioDropped);

    mutable VCriticalSection fLock;
    VString fName;
    VJSONClassMap fClasses;
    VJSONClassMap fVisibleClasses;
    // The roots stay held apart from the maps: objects made later take them as class even when a
    // removal dropped them from the maps.
    VRefPtr<VJSONObject> fObjectRoot;
    VRefPtr<VJSONObject> fClassRoot;
    VRefPtr<VJSONObject> fFunctionRoot;
    std::atomic<VJSONObject*> fObjectClassObject{nullptr};
    std::atomic<VJSONObject*> fClassClassObject{nullptr};
    std::atomic<VJSONObject*> fFunctionClassObject{nullptr};
};

}  // namespace nuxo
