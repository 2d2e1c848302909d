// The class store: classes by name, the root classes, lookups, listings and the removal of
// obsolete classes, and the store as the delegate of a read-only JSON object.
// The root classes hold each other ("Class" is its own class, native functions belong to
// "Function"); the store keeps them apart from its maps and undoes those links when it dies.
// Operations that retain class objects take the graph lock before the store's, as every lock
// of the JSON layer comes after it; the others never touch it while holding the store's lock.
#include "nuxo/VJSONClassStore.h"

#include "nuxo/IFileSystemObject.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONGraph.h"
#include "nuxo/VProcess.h"

namespace nuxo {

namespace {

using StStoreLocker = StLocker<VCriticalSection>;
using VDroppedClasses = std::vector<VRefPtr<VJSONObject>>;

const VString kStoreDescription("<<Class Store>>");

}  // namespace

VJSONClassStore::VJSONClassStore(const VString& inName) : fName(inName) {
    fClasses.max_load_factor(1.0f);
    fVisibleClasses.max_load_factor(1.0f);
}

VJSONClassStore::~VJSONClassStore() {
    VJSONObject* roots[] = {fObjectRoot.Get(), fClassRoot.Get(), fFunctionRoot.Get()};
    for (VJSONObject* root : roots)
        if (VJSONClass* theClass = VJSONClass::FromClassObject(root)) theClass->_DropFunctions();
    for (VJSONObject* root : roots)
        if (root != nullptr) root->_SetClassObject(nullptr);
    fObjectClassObject = nullptr;
    fClassClassObject = nullptr;
    fFunctionClassObject = nullptr;
}

VJSONClassStore* VJSONClassStore::GetProcessStore() {
    VProcess* process = VProcess::sInstance;
    return process ? process->GetClassStore() : nullptr;
}

void VJSONClassStore::AddRootClasses() {
    VDroppedClasses dropped;
    StGraphLocker graphLock;
    StStoreLocker lock(&fLock);
    if (fObjectRoot) return;  // the roots are made once: others already point at them
    VRefPtr<VJSONObject> objectRoot, classRoot, functionRoot;
    VJSONClass* objectClass = VJSONClass::_Create(objectRoot, VString("Object"), nullptr, nullptr, fName, 0, true, nullptr);
    VJSONClass* classClass =
        VJSONClass::_Create(classRoot, VString("Class"), objectRoot.Get(), nullptr, fName, 0, false, nullptr);
    objectRoot->_SetClassObject(classRoot.Get());
    classRoot->_SetClassObject(classRoot.Get());
    _AddClass(objectRoot.Get(), 0, dropped);
    _AddClass(classRoot.Get(), 0, dropped);
    fObjectRoot = objectRoot;
    fClassRoot = classRoot;
    fObjectClassObject = objectRoot.Get();
    fClassClassObject = classRoot.Get();
    VJSONClass* functionClass = VJSONClass::_Create(functionRoot, VString("Function"), objectRoot.Get(), nullptr, fName,
                                                    0, false, classRoot.Get());
    _AddClass(functionRoot.Get(), 0, dropped);
    fFunctionRoot = functionRoot;
    fFunctionClassObject = functionRoot.Get();

    objectClass->_SetFunctions({}, nullptr, nullptr, functionRoot.Get());
    classClass->_SetFunctions({{VString("new"), &VJSONClass::do_new, 0}}, nullptr, nullptr, functionRoot.Get());
    functionClass->_SetFunctions({{VString("apply"), &VJSONMemberFunction::do_apply, 0},
                                  {VString("call"), &VJSONMemberFunction::do_call, 0}},
                                 nullptr, nullptr, functionRoot.Get());
    objectClass->Release();
    classClass->Release();
    functionClass->Release();
}

void VJSONClassStore::_AddClass(VJSONObject* inClassObject, uint32_t inFlags, VDroppedClasses& ioDropped) {
    VJSONClass* theClass = VJSONClass::FromClassObject(inClassObject);
    if (theClass == nullptr) return;
    auto place = [&](VJSONClassMap& ioMap) {
        VRefPtr<VJSONObject>& slot = ioMap[theClass->GetName()];
        if (slot.Get() == inClassObject) return;
        if (slot) ioDropped.push_back(std::move(slot));
        slot = VRefPtr<VJSONObject>(inClassObject);
    };
    place(fClasses);
    if ((inFlags & kHidden) == 0) place(fVisibleClasses);
}

void VJSONClassStore::AddClass(VJSONObject* inClassObject, uint32_t inFlags) {
    VDroppedClasses dropped;
    StGraphLocker graphLock;
    StStoreLocker lock(&fLock);
    _AddClass(inClassObject, inFlags, dropped);
}

VRefPtr<VJSONObject> VJSONClassStore::AddClass(const VString& inName,
                                               const std::vector<VJSONClass::FunctionDescriptor>& inDescriptors,
                                               VJSONObject* inSuperclassObject, JSONNativeFunction inConstructor,
                                               JSONInstantiator inInstantiator, uint32_t inFlags) {
    VRefPtr<VJSONObject> classObject =
        VJSONClass::Create(inName, inDescriptors, inSuperclassObject, inConstructor, inInstantiator, VString(), inFlags);
    if (classObject) AddClass(classObject.Get(), 0);
    return classObject;
}

VRefPtr<VJSONObject> VJSONClassStore::GetClassObject(const VString& inName, bool inCaseInsensitive) const {
    StGraphLocker graphLock;
    StStoreLocker lock(&fLock);
    if (!inCaseInsensitive) {
        auto found = fClasses.find(inName);
        return found == fClasses.end() ? nullptr : found->second;
    }
    for (const auto& entry : fClasses)
        if (entry.first.CompareToStringRawCase(inName) == CR_EQUAL) return entry.second;
    return nullptr;
}

bool VJSONClassStore::EqualClassName(const VString& inFirst, const VString& inSecond, bool inCaseInsensitive) {
    return inCaseInsensitive ? inFirst.CompareToStringRawCase(inSecond) == CR_EQUAL : inFirst.EqualToStringRaw(inSecond);
}

void VJSONClassStore::GetClasses(VJSONClassMap& outClasses) const {
    VJSONClassMap previous;  // released after the lock
    previous.swap(outClasses);
    StGraphLocker graphLock;
    StStoreLocker lock(&fLock);
    outClasses = fClasses;
    outClasses.max_load_factor(fClasses.max_load_factor());
}

void VJSONClassStore::GetVisibleClasses(VJSONClassMap& outClasses) const {
    VJSONClassMap previous;
    previous.swap(outClasses);
    StGraphLocker graphLock;
    StStoreLocker lock(&fLock);
    outClasses = fVisibleClasses;
    outClasses.max_load_factor(fVisibleClasses.max_load_factor());
}

size_t VJSONClassStore::GetCount() const {
    StStoreLocker lock(&fLock);
    return fClasses.size();
}

void VJSONClassStore::RemoveObsoleteClasses(const VJSONClassFileMap& inCurrentFiles, std::vector<VString>& outRemoved) {
    VDroppedClasses dropped;
    StStoreLocker lock(&fLock);
    for (auto it = fClasses.begin(); it != fClasses.end();) {
        VJSONClass* theClass = VJSONClass::FromClassObject(it->second.Get());
        const bool listed = inCurrentFiles.find(it->first) != inCurrentFiles.end();
        const bool fromFile = theClass->GetFile() != nullptr;
        // A class read from a file goes when its file is gone; a native one when a file now
        // defines a class of its name.
        const bool remove = (fromFile ? !listed : listed) || theClass->IsObsolete();
        if (!remove) {
            ++it;
            continue;
        }
        if (fromFile) outRemoved.push_back(it->first);
        auto visible = fVisibleClasses.find(it->first);
        if (visible != fVisibleClasses.end()) {
            dropped.push_back(std::move(visible->second));
            fVisibleClasses.erase(visible);
        }
        dropped.push_back(std::move(it->second));
        it = fClasses.erase(it);
    }
}

// ---------------------------------------------------------------------------------------------
// The store's JSON object

EJSONStatus VJSONClassStore::IJSON_GetProperty(const VJSONObject*, const VString& inName, VJSONValue& outValue) const {
    StGraphLocker graphLock;
    StStoreLocker lock(&fLock);
    auto found = fClasses.find(inName);
    if (found != fClasses.end())
        outValue.SetObject(found->second.Get());
    else
        outValue.SetUndefined();
    return kJSONDone;
}

EJSONStatus VJSONClassStore::IJSON_SetProperty(VJSONObject*, const VString&, const VJSONValue&) {
    _ThrowError(VE_JSON_READ_ONLY_OBJECT);
    return kJSONFailed;
}

EJSONStatus VJSONClassStore::IJSON_Stringify(const VJSONObject* inObject, VJSONWriter&, VString& outText,
                                             VError& outError) const {
    outError = VE_OK;
    return IJSON_GetDescription(inObject, outText);
}

EJSONStatus VJSONClassStore::IJSON_GetPropertyNames(std::vector<VString>& outNames) const {
    StStoreLocker lock(&fLock);
    for (const auto& entry : fVisibleClasses) outNames.push_back(entry.first);
    return kJSONDone;
}

EJSONStatus VJSONClassStore::IJSON_GetDescription(const VJSONObject*, VString& outText) const {
    outText.FromString(kStoreDescription);
    return kJSONDone;
}

}  // namespace nuxo
