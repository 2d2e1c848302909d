// JSON objects: properties in insertion order, the delegate asked first, sharing under a storage
// locker and the bookkeeping of the reference graph.
// Order indexes are always 0 to count - 1: a new property takes the count, a removal renumbers the
// ones above it. Values dropped from the map are destroyed only after the locks are released.
#include "nuxo/VJSONObject.h"

#include <new>
#include <optional>

#include "JSONInternal.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONClass.h"
#include "nuxo/VJSONClassStore.h"
#include "nuxo/VJSONGraph.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VStorageLocker.h"
#include "nuxo/VValue.h"

namespace nuxo {

std::atomic<int32_t> VJSONObject::sCount{0};
std::atomic<int32_t> VJSONObject::sTaskToMonitor{0};
int32_t VJSONObject::sTaskCounter = 0;
const VString VJSONObject::sLockerIDName("__LockerID");

using json_internal::IsContainer;
using json_internal::LowerHolder;
using json_internal::MonitorCount;
using StSharedReadLocker = json_internal::StSharedReadLocker;

bool IJSONObject::IJSON_IsEmpty(const VJSONObject* /*inObject*/) const {
    std::vector<VString> names;
    IJSON_GetPropertyNames(names);
    return names.empty();
}

void json_internal::GetAllProperties(const VJSONObject* inObject,
                                     std::vector<std::pair<VString, VJSONValue>>& outProperties) {
    if (IJSONObject* delegate = inObject->GetDelegate()) {
        std::vector<VString> names;
        delegate->IJSON_GetPropertyNames(names);
        for (const VString& name : names) outProperties.emplace_back(name, inObject->GetProperty(name));
    }
    std::vector<std::pair<VString, VJSONValue>> own;
    inObject->GetOrderedProperties(own);
    for (auto& property : own) outProperties.push_back(std::move(property));
}

EJSONStatus IJSONObject::IJSON_WriteToBuffer(VMemoryBuffer<>&, VError& outError) const {
    outError = json_internal::Throw(VE_FILE_CANNOT_WRITE);
    return kJSONFailed;
}

// ---------------------------------------------------------------------------------------------
// Construction and lifetime

void VJSONObject::_Construct(VJSONObject* inClassObject, IJSONObject* inDelegate) {
    fProperties.max_load_factor(1.0f);
    // Objects made without a class belong to "Object" of the process's class store, once it has one.
    if (inClassObject == nullptr)
        if (VJSONClassStore* store = VJSONClassStore::GetProcessStore()) inClassObject = store->GetObjectClassObject();
    fClassObject = inClassObject;
    if (fClassObject) fClassObject->Retain();
    fDelegate = inDelegate;
    if (fDelegate) fDelegate->Retain();
    sCount.fetch_add(1);
    MonitorCount(sTaskToMonitor, sTaskCounter, 1);
}

VJSONObject::VJSONObject(VJSONObject* inClassObject, IJSONObject* inDelegate, VStorageLocker* inLocker) {
    _Construct(inClassObject, inDelegate);
    fStorageLocker = inLocker;
    if (fStorageLocker) fStorageLocker->Retain();
}

VJSONObject::VJSONObject(VJSONObject* inClassObject, IJSONObject* inDelegate, bool inShared) {
    _Construct(inClassObject, inDelegate);
    if (inShared) fStorageLocker = new VStorageLocker();
}

void VJSONObject::_SetDelegate(IJSONObject* inDelegate) {
    if (inDelegate == fDelegate) return;
    if (inDelegate) inDelegate->Retain();
    IJSONObject* old = fDelegate;
    fDelegate = inDelegate;
    if (old) old->Release();
}

VJSONObject::~VJSONObject() {
    // The last Release destroys the object under the graph lock, so fGraph is read safely here; an
    // object in no graph (most of them) takes the lock no further.
    if (fGraph) {
        StGraphLocker lock;
        if (fGraph) {
            for (auto& entry : fProperties) LowerHolder(fGraph, entry.second.first);
            fGraph->_RemoveObject(this);
            VJSONGraph* graph = fGraph;
            fGraph = nullptr;
            graph->Release();
        }
    }
    if (fDelegate) fDelegate->Release();
    if (fStorageLocker) fStorageLocker->Release();
    if (fStamp) fStamp->Release();
    sCount.fetch_sub(1);
    MonitorCount(sTaskToMonitor, sTaskCounter, -1);
    if (fClassObject && fClassObject != this) fClassObject->Release();
    // The properties go with the map; each value releases what it holds.
}

int32_t VJSONObject::Retain(const char* inDebugInfo) const {
    StGraphLocker lock;
    if (fGraph) fGraph->_AddReferences(1);
    return IRefCountable::Retain(inDebugInfo);
}

int32_t VJSONObject::Release(const char* inDebugInfo) const {
    // The last release destroys the container under the graph lock, which its destructor takes again.
    StGraphLocker lock;
    if (fGraph && fGraph->MayHoldCycles()) fGraph->ReleaseGraphDependenciesIfNecessary(this);
    if (fGraph) fGraph->_AddReferences(-1);
    return IRefCountable::Release(inDebugInfo);
}

void VJSONObject::_SetGraph(VJSONGraph* inGraph) {
    if (fGraph == inGraph) return;
    if (inGraph) inGraph->Retain();
    if (fGraph) fGraph->Release();
    fGraph = inGraph;
}

// ---------------------------------------------------------------------------------------------
// Reading

VJSONValue VJSONObject::GetProperty(const VString& inName) const {
    StSharedReadLocker lock(this);
    VJSONValue value = _GetOwnProperty(inName);
    if (value.IsUndefined() && fClassObject) return _GetClassFunction(inName);
    return value;
}

VJSONValue VJSONObject::GetOwnProperty(const VString& inName) const {
    StSharedReadLocker lock(this);
    return _GetOwnProperty(inName);
}

VJSONValue VJSONObject::_GetOwnProperty(const VString& inName) const {
    if (fDelegate) {
        VJSONValue value;
        EJSONStatus status = fDelegate->IJSON_GetProperty(this, inName, value);
        if (status == kJSONDone) return value;
        if (status == kJSONFailed) return VJSONValue::sUndefined;
    }
    if (fStorageLocker && inName.EqualToStringRaw(sLockerIDName)) return VJSONValue(double(GetSharedID()));
    auto found = fProperties.find(inName);
    if (found != fProperties.end()) return found->second.first;
    return VJSONValue::sUndefined;
}


bool VJSONObject::HasOwnProperty(const VString& inName) const {
    StSharedReadLocker lock(this);
    return _HasOwnProperty(inName);
}

bool VJSONObject::_HasOwnProperty(const VString& inName) const {
    if (fDelegate) {
        VJSONValue scratch;
        EJSONStatus status = fDelegate->IJSON_GetProperty(this, inName, scratch);
        if (status == kJSONFailed) return false;
        if (status == kJSONDone) return !scratch.IsUndefined();
    }
    if (fStorageLocker && inName.EqualToStringRaw(sLockerIDName)) return true;
    return fProperties.find(inName) != fProperties.end();
}

VJSONValue VJSONObject::GetPropertyByIndex(uint64_t inIndex, EJSONStatus* outStatus) const {
    VJSONValue value;
    EJSONStatus status = kJSONNotHandled;
    if (fDelegate) status = fDelegate->IJSON_GetPropertyByIndex(this, inIndex, value);
    if (outStatus) *outStatus = status;
    return value;
}

bool VJSONObject::GetPropertyAsBool(const VString& inName, bool* outValue) const {
    VJSONValue value = GetProperty(inName);
    if (!value.IsBool()) return false;
    if (outValue) *outValue = value.GetType() == kJSONTrue;
    return true;
}

bool VJSONObject::IsEmpty() const {
    {
        StSharedReadLocker lock(this);
        if (!fProperties.empty()) return false;
    }
    return fDelegate ? fDelegate->IJSON_IsEmpty(this) : true;
}

VJSONPropertyMap VJSONObject::GetInternalProperties() const {
    StSharedReadLocker lock(this);
    return fProperties;
}

void VJSONObject::GetOrderedProperties(std::vector<std::pair<VString, VJSONValue>>& outProperties) const {
    StSharedReadLocker lock(this);
    outProperties.clear();
    outProperties.resize(fProperties.size());
    for (const auto& entry : fProperties) {
        uint64_t index = entry.second.second;
        if (index < outProperties.size()) outProperties[index] = {entry.first, entry.second.first};
    }
}

uint32_t VJSONObject::GetPropertyStamp(const VString& inName) const {
    StSharedReadLocker lock(this);
    if (fDelegate) {
        uint32_t stamp = 0;
        if (fDelegate->IJSON_GetPropertyStamp(inName, stamp) != kJSONNotHandled) return stamp;
    }
    auto found = fProperties.find(inName);
    return found == fProperties.end() ? 0 : uint32_t(found->second.first.GetStamp());
}

bool VJSONObject::DeepEqualTo(const VJSONObject* inOther, const VCompareOptions& inOptions) const {
    VJSONDeepEqualGuard guard;
    return _DeepEqualTo(inOther, inOptions, guard);
}

bool VJSONObject::_DeepEqualTo(const VJSONObject* inOther, const VCompareOptions& inOptions, VJSONDeepEqualGuard& ioGuard) const {
    if (inOther == nullptr) return false;
    if (inOther == this) return true;
    if (!ioGuard.Enter(this, inOther)) return true;
    json_internal::StNestingLevel level(ioGuard.fDepth);
    if (level.TooDeep()) {
        json_internal::Throw(VE_JSON_TOO_DEEP);
        return false;
    }
    StSharedReadLocker lockThis(this);
    StSharedReadLocker lockOther(inOther);
    if (fDelegate) {
        bool equal = false;
        EJSONStatus status = fDelegate->IJSON_DeepEqualTo(this, inOther, equal);
        if (status == kJSONFailed) return equal;
        if (status == kJSONDone && !equal) return false;
    }
    if (fProperties.size() != inOther->fProperties.size()) return false;
    for (const auto& entry : fProperties) {
        auto found = inOther->fProperties.find(entry.first);
        if (found == inOther->fProperties.end()) return false;
        const VJSONValue& a = entry.second.first;
        const VJSONValue& b = found->second.first;
        if (a.GetType() != b.GetType()) return false;
        bool equal;
        if (a.IsArray())
            equal = a.GetArray()->_DeepEqualTo(b.GetArray(), inOptions, ioGuard);
        else if (a.IsObject())
            equal = a.GetObject()->_DeepEqualTo(b.GetObject(), inOptions, ioGuard);
        else
            equal = a.CompareTo(b, inOptions) == CR_EQUAL;
        if (!equal) return false;
    }
    return true;
}

void VJSONObject::GetString(VString& outText) const { outText.FromString(VJSONValue::sObjectString); }

void VJSONObject::GetDescription(VString& outText, bool inFlag) const {
    if (fDelegate && fDelegate->IJSON_GetDescription(this, outText) != kJSONNotHandled) return;
    StSharedReadLocker lock(this);
    VJSONWriter writer(uint32_t(kJSONWriteQuoted) | (inFlag ? uint32_t(kJSONWriteCut) : 0u));
    writer.StringifyObject(this, outText);
}

// ---------------------------------------------------------------------------------------------
// Changing

bool VJSONObject::SetProperty(const VString& inName, const VJSONValue& inValue) {
    if (inValue.IsUndefined()) {
        RemoveProperty(inName);
        return true;
    }
    if (fDelegate) {
        EJSONStatus status = fDelegate->IJSON_SetProperty(this, inName, inValue);
        if (status == kJSONDone) return true;
        if (status == kJSONFailed) return false;
    }
    StGraphLocker lock(this);
    return _SetOwnProperty(inName, inValue);
}

bool VJSONObject::SetOwnProperty(const VString& inName, const VJSONValue& inValue) {
    if (inValue.IsUndefined()) {
        RemoveOwnProperty(inName);
        return true;
    }
    StGraphLocker lock(this);
    return _SetOwnProperty(inName, inValue);
}

bool VJSONObject::_SetOwnProperty(const VString& inName, const VJSONValue& inValue) {
    if (fStorageLocker) {
        if (inName.EqualToStringRaw(sLockerIDName)) return false;
        if (!fStorageLocker->IsUsedByCurrentTask()) {
            _ThrowError(VE_JSON_NOT_IN_USE_OBJECT);
            return false;
        }
        if (VJSONArray* array = inValue.GetArray()) {
            if (!fStorageLocker->Assign(array->_GetStorageLocker(), nullptr, array)) return false;
        } else if (VJSONObject* object = inValue.GetObject()) {
            if (!json_internal::IsSharableWithoutLocker(object) &&
                !fStorageLocker->Assign(object->_GetStorageLocker(), object, nullptr))
                return false;
        }
        if (fStorageLocker->IsStorage() && !inValue.IsNullOrUndefined() && !IsContainer(inValue)) {
            _ThrowError(VE_JSON_SCALAR_IN_STORAGE);
            return false;
        }
    } else if (fStamp) {
        fStamp->Increment();
    }
    VJSONValue old;  // keeps the replaced value's reference until the graph has looked at it
    try {
        auto [position, inserted] = fProperties.try_emplace(inName, inValue, uint64_t(fProperties.size()));
        if (!inserted) {
            old = std::move(position->second.first);
            position->second.first = inValue;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (fGraph && IsContainer(old)) {
        LowerHolder(fGraph, old);
        if (VJSONObject* object = old.GetObject())
            VJSONGraph::ReleaseObjectDependenciesIfNecessary(object);
        else
            VJSONGraph::ReleaseArrayDependenciesIfNecessary(old.GetArray());
    }
    if (IsContainer(inValue)) VJSONGraph::Connect(&fGraph, inValue, this, nullptr);
    return true;
}

bool VJSONObject::_AdoptProperties(std::vector<std::pair<VString, VJSONValue>>& ioProperties) {
    try {
        fProperties.reserve(fProperties.size() + ioProperties.size());
        for (auto& property : ioProperties) {
            if (IsContainer(property.second)) fLooseLinks = true;
            auto [position, inserted] =
                fProperties.try_emplace(std::move(property.first), std::move(property.second), uint64_t(fProperties.size()));
            // The earlier value was loose too: nothing counted it.
            if (!inserted) position->second.first = std::move(property.second);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool VJSONObject::SetProperties(const std::vector<std::pair<VString, VJSONValue>>& inProperties) {
    if (inProperties.empty()) return true;
    bool ok = true;
    bool begun = true;
    if (fDelegate && fDelegate->IJSON_BeginChangeProperties() == kJSONFailed) {
        ok = false;
        begun = false;
    }
    if (begun) {
        for (const auto& property : inProperties) {
            if (!SetProperty(property.first, property.second)) {
                ok = false;
                break;
            }
        }
    }
    if (fDelegate && fDelegate->IJSON_EndChangeProperties() == kJSONFailed) ok = false;
    return ok;
}

void VJSONObject::RemoveProperty(const VString& inName) {
    if (fDelegate && fDelegate->IJSON_RemoveProperty(this, inName) != kJSONNotHandled) return;
    RemoveOwnProperty(inName);
}

void VJSONObject::RemoveOwnProperty(const VString& inName) {
    StGraphLocker lock(this);
    _RemoveOwnProperty(inName);
}

void VJSONObject::_RemoveOwnProperty(const VString& inName) {
    if (fStamp) fStamp->Increment();
    auto found = fProperties.find(inName);
    if (found != fProperties.end()) _RemoveInternalProperty(found);
}

void VJSONObject::_RemoveInternalProperty(VJSONPropertyMap::iterator inPosition) {
    uint64_t index = inPosition->second.second;
    for (auto& entry : fProperties)
        if (entry.second.second > index) --entry.second.second;
    // The removed value keeps its reference until the graph has looked at it.
    VJSONValue old(std::move(inPosition->second.first));
    fProperties.erase(inPosition);
    if (fGraph && IsContainer(old)) {
        LowerHolder(fGraph, old);
        if (VJSONObject* object = old.GetObject())
            VJSONGraph::ReleaseObjectDependenciesIfNecessary(object);
        else
            VJSONGraph::ReleaseArrayDependenciesIfNecessary(old.GetArray());
    }
}

void VJSONObject::ClearProperty(const VString& inName) {
    VJSONValue value = GetProperty(inName);
    if (value.IsUndefined()) return;
    if (value.IsObject() || value.IsArray())
        value.SetNull();
    else
        value.Clear();
    SetProperty(inName, value);
}

void VJSONObject::Clear() {
    if (fDelegate) fDelegate->IJSON_Clear(this);
    ClearInternalProperties();
}

void VJSONObject::_DropAllProperties() {
    if (fGraph)
        for (auto& entry : fProperties) LowerHolder(fGraph, entry.second.first);
}

void VJSONObject::ClearInternalProperties() {
    VJSONPropertyMap taken;  // released after the locks
    StGraphLocker lock(this);
    _DropAllProperties();
    taken.swap(fProperties);
    fProperties.max_load_factor(1.0f);
    if (fStamp) fStamp->Increment();
}

void VJSONObject::TouchPropertyStamp(const VString& inName) {
    StSharedReadLocker lock(this);
    if (fDelegate && fDelegate->IJSON_TouchPropertyStamp(inName) != kJSONNotHandled) return;
    if (fStamp) fStamp->Increment();
    auto found = fProperties.find(inName);
    if (found != fProperties.end()) found->second.first = VJSONValue(found->second.first);
}

void VJSONObject::MergeWith(const VJSONObject* inOther, bool inKeepExisting) {
    if (inOther == nullptr) return;
    StGraphLocker lockThis(this);
    std::optional<StGraphLocker> lockOther;
    if (inOther->_GetStorageLocker()) lockOther.emplace(inOther);
    // In the other object's order of insertion, so that the merged properties keep it.
    std::vector<std::pair<VString, VJSONValue>> properties;
    inOther->GetOrderedProperties(properties);
    for (const auto& property : properties) {
        if (inKeepExisting && _HasOwnProperty(property.first)) continue;
        SetProperty(property.first, property.second);
    }
}

void VJSONObject::SetJSONStamp(VJSONStamp* inStamp) {
    if (inStamp != fStamp) {
        if (inStamp) inStamp->Retain();
        if (fStamp) fStamp->Release();
        fStamp = inStamp;
    }
    if (fDelegate) fDelegate->IJSON_SetJSONStamp(inStamp);
}

void VJSONObject::DisconnectAll() {
    StGraphLocker lock;
    _DropAllProperties();
}

// ---------------------------------------------------------------------------------------------
// Sharing

bool VJSONObject::IsShared() const {
    if (fStorageLocker) return true;
    if (fDelegate) {
        bool needsLocker = false;
        return fDelegate->IJSON_IsSharable(this, needsLocker);
    }
    return false;
}

VRefPtr<VStorageLocker> VJSONObject::GetStorageLocker() const {
    StGraphLocker lock;
    return VRefPtr<VStorageLocker>(fStorageLocker);
}

void VJSONObject::SetStorageLocker(VStorageLocker* inLocker) {
    StGraphLocker lock;
    _SetStorageLocker(inLocker);
}

void VJSONObject::_SetStorageLocker(VStorageLocker* inLocker) {
    if (inLocker == fStorageLocker) return;
    if (inLocker) inLocker->Retain();
    if (fStorageLocker) fStorageLocker->Release();
    fStorageLocker = inLocker;
}

int32_t VJSONObject::GetSharedID() const {
    if (fStorageLocker == nullptr) return 0;
    StGraphLocker lock(this);
    return fStorageLocker ? fStorageLocker->GetSharedID() : 0;
}

void VJSONObject::GetClassName(VString& outName) const {
    if (fDelegate) {
        VString name;
        if (fDelegate->IJSON_GetClassName(this, name) != kJSONNotHandled && !name.IsEmpty()) {
            outName.FromString(name);
            return;
        }
    }
    if (VJSONClass* theClass = GetClass(); theClass && !theClass->GetName().IsEmpty()) {
        outName.FromString(theClass->GetName());
        return;
    }
    outName.FromString(VString(fStorageLocker ? "Shared Object" : "Object"));
}

}  // namespace nuxo
