// JSON objects, which are also the objects of the language: properties in insertion order, a
// native delegate asked first by every property operation, a class object, a storage locker when
// shared, and a place in the reference graph.
// Lock order: StGraphLocker::sMutex, then the locker's mutex. Every change takes the graph lock;
// reads of a plain object take none, so a plain object belongs to one task at a time.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "nuxo/VJSONValue.h"
#include "nuxo/VMemoryBuffer.h"

// The language layer's contexts, opaque to the base library.
class CDBZqBaseContext;
class VDBLanguageContext;

namespace nuxo {

class VJSONObject;
class VJSONWriter;
class VJSONGraph;
class VStorageLocker;
class VJSONCloner;
class IJSONFunctionContext;
class VJSONIterator;
class VJSONClass;
struct VJSONDeepEqualGuard;

// Errors of property paths ('nuxo' signature).
constexpr VError VE_JSON_PATH_NO_CLOSING_BRACKET = MakeNuxoError(901);
constexpr VError VE_JSON_PATH_EMPTY_PART = MakeNuxoError(902);
constexpr VError VE_JSON_PATH_INDEX_OF_SCALAR = MakeNuxoError(903);
constexpr VError VE_JSON_PATH_NAME_OF_SCALAR = MakeNuxoError(904);

// True for a text made of decimal digits only, and for an empty text.
bool isvalidnumber(const VString& inText);

// What a native object of the system implements to stand behind a JSON object. The defaults let
// the object's own behaviour apply.
class IJSONObject : public IRefCountable {
public:
    ~IJSONObject() override = default;

    virtual EJSONStatus IJSON_GetProperty(const VJSONObject* /*inObject*/, const VString& /*inName*/, VJSONValue& /*outValue*/) const { return kJSONNotHandled; }
    virtual EJSONStatus IJSON_BeginChangeProperties() { return kJSONNotHandled; }
    virtual EJSONStatus IJSON_EndChangeProperties() { return kJSONNotHandled; }
    virtual EJSONStatus IJSON_SetProperty(VJSONObject* /*inObject*/, const VString& /*inName*/, const VJSONValue& /*inValue*/) { return kJSONNotHandled; }
    virtual EJSONStatus IJSON_RemoveProperty(VJSONObject* /*inObject*/, const VString& /*inName*/) { return kJSONNotHandled; }
    virtual bool IJSON_Clear(VJSONObject* /*inObject*/) { return true; }
    virtual bool IJSON_IsEmpty(const VJSONObject* inObject) const;
    virtual EJSONStatus IJSON_Stringify(const VJSONObject* /*inObject*/, VJSONWriter& /*inWriter*/, VString& /*outText*/, VError& /*outError*/) const { return kJSONNotHandled; }
    virtual EJSONStatus IJSON_Clone(const VJSONObject* /*inObject*/, VJSONCloner& /*inCloner*/, VJSONValue& /*outValue*/, VError& /*outError*/) const { return kJSONNotHandled; }
    // Not 0 when the native object has a binary form of its own.
    virtual OsType IJSON_GetBinarySignature() const { return 0; }
    virtual void IJSON_GetValueToWriteToBuffer(VJSONValue& /*outValue*/) const {}
    // Appends the signed 64-bit byte count of the native object's data, then the data.
    virtual EJSONStatus IJSON_WriteToBuffer(VMemoryBuffer<>& ioBuffer, VError& outError) const;
    virtual EJSONStatus IJSON_GetPropertyNames(std::vector<VString>& /*outNames*/) const { return kJSONNotHandled; }
    // A new scalar value for the caller, or null.
    virtual VValueSingle* IJSON_CreateVValue() const { return nullptr; }
    virtual EJSONStatus IJSON_GetPropertyStamp(const VString& /*inName*/, uint32_t& /*outStamp*/) const { return kJSONNotHandled; }
    virtual EJSONStatus IJSON_TouchPropertyStamp(const VString& /*inName*/) { return kJSONNotHandled; }
    virtual EJSONStatus IJSON_GetDescription(const VJSONObject* /*inObject*/, VString& /*outText*/) const { return kJSONNotHandled; }
    virtual EJSONStatus IJSON_GetPropertyByIndex(const VJSONObject* /*inObject*/, uint64_t /*inIndex*/, VJSONValue& /*outValue*/) const { return kJSONNotHandled; }
    virtual VJSONIterator* IJSON_MakeIterator(const VJSONObject* /*inObject*/, uint64_t /*inStart*/, uint64_t /*inEnd*/, bool /*inFlag*/) const { return nullptr; }
    virtual EJSONStatus IJSON_GetClassName(const VJSONObject* /*inObject*/, VString& /*outName*/) const { return kJSONNotHandled; }
    virtual EJSONStatus IJSON_DeepEqualTo(const VJSONObject* /*inObject*/, const VJSONObject* /*inOther*/, bool& /*outEqual*/) const { return kJSONNotHandled; }
    // True with outNeedsLocker false: may be stored into a shared object as it is (files, folders).
    virtual bool IJSON_IsSharable(const VJSONObject* /*inObject*/, bool& outNeedsLocker) const { outNeedsLocker = false; return false; }
    virtual EJSONStatus IJSON_CallAsFunction(VJSONObject* /*inObject*/, IJSONFunctionContext& /*inContext*/) { return kJSONNotHandled; }
    // The class that owns a member function, or null.
    virtual VJSONClass* IJSON_GetFunctionClassOwner(const VJSONObject* /*inObject*/) const { return nullptr; }
    virtual EJSONStatus IJSON_SetJSONStamp(VJSONStamp* /*inStamp*/) { return kJSONNotHandled; }
};

// A property's value and its place in the order of insertion (0 to count - 1).
using VJSONPropertyEntry = std::pair<VJSONValue, uint64_t>;

// Hashes every unit of the name: names often share long prefixes.
struct VJSONNameHash {
    size_t operator()(const VString& inName) const {
        uint64_t hash = 1469598103934665603ull;
        const UniChar* p = inName.GetCPointer();
        for (int32_t i = 0, n = inName.GetLength(); i < n; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
        return size_t(hash);
    }
};
struct VJSONNameEqual {
    bool operator()(const VString& a, const VString& b) const { return a.EqualToStringRaw(b); }
};
using VJSONPropertyMap = std::unordered_map<VString, VJSONPropertyEntry, VJSONNameHash, VJSONNameEqual>;
// A class's member functions by name (not owned: the prototypes own them).
using VJSONFunctionTable = std::unordered_map<VString, VJSONObject*, VJSONNameHash, VJSONNameEqual>;

class VJSONObject : public VObject, public IRefCountable {
public:
    VJSONObject(VJSONObject* inClassObject = nullptr, IJSONObject* inDelegate = nullptr, VStorageLocker* inLocker = nullptr);
    // With inShared, a new single locker of the object's own.
    VJSONObject(VJSONObject* inClassObject, IJSONObject* inDelegate, bool inShared);
    ~VJSONObject() override;
    VJSONObject(const VJSONObject&) = delete;
    VJSONObject& operator=(const VJSONObject&) = delete;

    // Under the graph lock, keeping the graph's reference total in step.
    int32_t Retain(const char* inDebugInfo = nullptr) const override;
    int32_t Release(const char* inDebugInfo = nullptr) const override;

    // Reading.
    VJSONValue GetProperty(const VString& inName) const;
    VJSONValue GetOwnProperty(const VString& inName) const;
    VJSONValue _GetOwnProperty(const VString& inName) const;
    bool HasProperty(const VString& inName) const;
    bool HasOwnProperty(const VString& inName) const;
    bool _HasOwnProperty(const VString& inName) const;
    VJSONValue GetPropertyByIndex(uint64_t inIndex, EJSONStatus* outStatus) const;
    bool GetPropertyAsBool(const VString& inName, bool* outValue) const;
    bool IsEmpty() const;
    size_t GetPropertyCount() const { return fProperties.size(); }
    VJSONPropertyMap GetInternalProperties() const;
    // The own properties in their order of insertion (the caller holds the locks of a shared one).
    void GetOrderedProperties(std::vector<std::pair<VString, VJSONValue>>& outProperties) const;
    uint32_t GetPropertyStamp(const VString& inName) const;
    bool DeepEqualTo(const VJSONObject* inOther, const VCompareOptions& inOptions) const;
    bool _DeepEqualTo(const VJSONObject* inOther, const VCompareOptions& inOptions, VJSONDeepEqualGuard& ioGuard) const;
    void GetString(VString& outText) const;
    // The JSON text of the object, or what its delegate describes.
    void GetDescription(VString& outText, bool inFlag = false) const;

    // Changing.
    bool SetProperty(const VString& inName, const VJSONValue& inValue);
    bool SetOwnProperty(const VString& inName, const VJSONValue& inValue);
    bool _SetOwnProperty(const VString& inName, const VJSONValue& inValue);
    bool SetProperties(const std::vector<std::pair<VString, VJSONValue>>& inProperties);
    void RemoveProperty(const VString& inName);
    void RemoveOwnProperty(const VString& inName);
    void _RemoveOwnProperty(const VString& inName);
    void ClearProperty(const VString& inName);
    void Clear();
    void ClearInternalProperties();
    void TouchPropertyStamp(const VString& inName);
    void MergeWith(const VJSONObject* inOther, bool inKeepExisting);
    void SetJSONStamp(VJSONStamp* inStamp);
    VJSONStamp* GetJSONStamp() const { return fStamp; }
    void DisconnectAll();

    // Property paths (VJSONObjectPaths.cpp): names joined by "." and indexes or names in "[...]",
    // each part trimmed of blanks; no quoting. Reading never reports an error beyond the split's.
    static VError ExtractPath(const VString& inPath, std::vector<VString>& outParts);
    // Undefined where nothing is found; an empty list of parts gives the object itself.
    VJSONValue GetPropertyWithPath(const VString& inPath) const;
    VJSONValue GetPropertyWithPath(const std::vector<VString>& inParts) const;
    // Builds the objects and arrays missing on the way. False only for a path that cannot be split
    // and for an index that memory cannot hold ('nuxo' 100).
    bool SetPropertyWithPath(const VString& inPath, const VJSONValue& inValue);
    bool SetPropertiesWithPaths(const std::vector<std::pair<VString, VJSONValue>>& inValues);
    uint32_t GetPropertyStampWithPath(const VString& inPath) const;
    void TouchPropertyStampWithPath(const VString& inPath);

    // Cloning (VJSONCloner.cpp): the cloner decides what is copied and keeps each copy once.
    VError Clone(VJSONValue& outValue, VJSONCloner& inCloner) const;
    // Replaces the target's properties by clones of this object's, in the same order.
    VError CloneProperties(VJSONCloner& inCloner, VJSONObject* inTarget) const;

    // Sharing.
    bool IsShared() const;
    VRefPtr<VStorageLocker> GetStorageLocker() const;
    void SetStorageLocker(VStorageLocker* inLocker);
    void _SetStorageLocker(VStorageLocker* inLocker);
    VStorageLocker* _GetStorageLocker() const { return fStorageLocker; }
    int32_t GetSharedID() const;

    IJSONObject* GetDelegate() const { return fDelegate; }
    // For readers that learn an object's native part after making it: retains the new delegate.
    void _SetDelegate(IJSONObject* inDelegate);
    VJSONObject* GetClassObject() const { return fClassObject; }
    void GetClassName(VString& outName) const;

    // Classes: the class object's delegate, its prototype, and the construction of instances.
    VJSONClass* GetClass() const;
    VJSONObject* _GetPrototype() const;
    // No class, or a root class.
    bool IsGenericObject() const;
    bool IsInstanceOf(const VJSONClass* inClass) const;
    // Pushes VE_JSON_NOT_A_CLASS when the object given is not a class object.
    bool IsInstanceOf(const VJSONObject* inClassObject) const;
    int32_t GetConstructionLevel() const { return fConstructionLevel; }
    void SetConstructionLevel(int32_t inLevel) { fConstructionLevel = inLevel; }
    bool IsUnderConstruction() const { return fUnderConstruction; }
    void SetUnderConstruction(bool inFlag) { fUnderConstruction = inFlag; }
    // For makers that learn the class after the object exists (the root classes, "Class" being
    // its own class and held without a reference; readers of stored objects).
    void _SetClassObject(VJSONObject* inClassObject);
    // Calls the object as a function; not handled when it has no delegate or is no function.
    EJSONStatus CallAsFunction(VJSONObject* inThisObject, VJSONArray* inThisArray,
                               const std::vector<VJSONValue>* inArguments, VJSONValue& outResult,
                               CDBZqBaseContext* inBaseContext = nullptr, VDBLanguageContext* inLanguageContext = nullptr);

    // Graph bookkeeping (see VJSONGraph).
    VJSONGraph* _GetGraph() const { return fGraph; }
    VJSONGraph** _GetGraphField() { return &fGraph; }
    int32_t _GetGraphHolders() const { return fGraphHolders; }
    void _AddGraphHolder(int32_t inDelta) { fGraphHolders += inDelta; }
    const VJSONPropertyMap& _GetProperties() const { return fProperties; }
    void _SetGraph(VJSONGraph* inGraph);
    // Loose links: objects and arrays that the text parser stored without connecting them (see
    // VJSONGraph::AttachLoose); counted only once the object takes part in a connection.
    bool _HasLooseLinks() const { return fLooseLinks; }
    void _SetLooseLinks(bool inLoose) { fLooseLinks = inLoose; }
    // Fills a new plain object that no other task can see yet, in the order given, without locks
    // and without connections (a name met again keeps its first place and takes the later value).
    bool _AdoptProperties(std::vector<std::pair<VString, VJSONValue>>& ioProperties);

    static std::atomic<int32_t> sCount;
    static std::atomic<int32_t> sTaskToMonitor;
    static int32_t sTaskCounter;
    static const VString sLockerIDName;

private:
    friend class VJSONGraph;
    void _RemoveInternalProperty(VJSONPropertyMap::iterator inPosition);
    void _DropAllProperties();
    bool _IsSharableWithoutLocker(const VJSONValue& inValue) const;
    void _Construct(VJSONObject* inClassObject, IJSONObject* inDelegate);
    // The member function of the class, or undefined.
    VJSONValue _GetClassFunction(const VString& inName) const;

    VJSONPropertyMap fProperties;
    VJSONGraph* fGraph = nullptr;
    IJSONObject* fDelegate = nullptr;
    VStorageLocker* fStorageLocker = nullptr;
    VJSONStamp* fStamp = nullptr;
    VJSONObject* fClassObject = nullptr;
    mutable const VJSONFunctionTable* fClassFunctionTable = nullptr;  // found on first need
    int32_t fConstructionLevel = 0;
    int32_t fGraphHolders = 0;
    bool fUnderConstruction = false;
    bool fLooseLinks = false;
};

}  // namespace nuxo
