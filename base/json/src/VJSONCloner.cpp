// Deep copies of objects and arrays: the cloner's map of clones by source address, and the
// cloning of the object and array themselves. A new object or array is put in the map before its
// content is cloned, so whatever leads back to it receives the copy: cycles end.
// Locks: the graph lock, then the copy's locker mutex, then (graph lock again) the source's.
#include "nuxo/VJSONCloner.h"

#include <algorithm>
#include <new>
#include <optional>

#include "JSONInternal.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONGraph.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VStorageLocker.h"

namespace nuxo {

using json_internal::IsContainer;

// ---------------------------------------------------------------------------------------------
// VJSONCloner

VJSONCloner::VJSONCloner(int32_t inMode) : fMode(inMode) {}

VJSONCloner::~VJSONCloner() {
    if (fStorageLocker) fStorageLocker->Release();
}

VError VJSONCloner::CloneValue(VJSONValue& ioValue) {
    if (const VJSONArray* array = ioValue.GetArray()) {
        VJSONValue clone;
        VError error = CloneArray(array, clone);
        ioValue = std::move(clone);
        return error;
    }
    if (const VJSONObject* object = ioValue.GetObject()) {
        VJSONValue clone;
        VError error = CloneObject(object, clone);
        ioValue = std::move(clone);
        return error;
    }
    return VE_OK;
}

VError VJSONCloner::CloneArray(const VJSONArray* inArray, VJSONValue& outValue) { return _Clone(inArray, outValue); }

VError VJSONCloner::CloneObject(const VJSONObject* inObject, VJSONValue& outValue) { return _Clone(inObject, outValue); }

template <class Source>
VError VJSONCloner::_Clone(const Source* inSource, VJSONValue& outValue) {
    if (inSource == nullptr) {
        outValue.SetUndefined();
        return VE_OK;
    }
    try {
        // The map's entries stay in place while the cloning below adds others.
        auto [position, inserted] = fClones.try_emplace(static_cast<const void*>(inSource));
        if (!inserted) {
            outValue = position->second;
            return VE_OK;
        }
        json_internal::StNestingLevel level(fDepth);
        if (level.TooDeep()) {
            fClones.erase(position);
            outValue.SetUndefined();
            return json_internal::Throw(VE_JSON_TOO_DEEP);
        }
        VError error = inSource->Clone(position->second, *this);
        outValue = position->second;
        return error;
    } catch (const std::bad_alloc&) {
        outValue.SetUndefined();
        return json_internal::Throw(VE_MEMORY_FULL);
    }
}

void VJSONCloner::SetStorageLocker(VStorageLocker* inLocker) {
    if (inLocker == fStorageLocker) return;
    if (inLocker) inLocker->Retain();
    if (fStorageLocker) fStorageLocker->Release();
    fStorageLocker = inLocker;
}

VStorageLocker* VJSONCloner::GetStorageLockerAndAssignIfNecessary() {
    if (fStorageLocker == nullptr)
        fStorageLocker = new VStorageLocker();
    else if (fStorageLocker->IsSingle())
        fStorageLocker->SetNotSingle();  // a second copy joins the group
    return fStorageLocker;
}

// ---------------------------------------------------------------------------------------------
// Objects

VError VJSONObject::Clone(VJSONValue& outValue, VJSONCloner& inCloner) const {
    if (inCloner.GetMode() == kJSONCloneKeepShared && IsShared()) {
        outValue.SetObject(const_cast<VJSONObject*>(this));
        return VE_OK;
    }
    if (fDelegate) {
        json_internal::StSharedReadLocker lock(this);
        VError error = VE_OK;
        if (fDelegate->IJSON_Clone(this, inCloner, outValue, error) != kJSONNotHandled) return error;
    }
    VJSONObject* copy = new VJSONObject(fClassObject, nullptr, static_cast<VStorageLocker*>(nullptr));
    copy->fConstructionLevel = fConstructionLevel;
    if (inCloner.GetMode() == kJSONCloneMakeShared) copy->_SetStorageLocker(inCloner.GetStorageLockerAndAssignIfNecessary());
    outValue.SetObject(copy);
    copy->Release();
    return CloneProperties(inCloner, copy);
}

VError VJSONObject::CloneProperties(VJSONCloner& inCloner, VJSONObject* inTarget) const {
    // An object cloned into itself would be emptied before it is read.
    if (inTarget == nullptr || inTarget == this) return VE_OK;
    VJSONPropertyMap dropped;  // the target's former values, released after the locks
    StGraphLocker lockTarget(inTarget);
    std::optional<StGraphLocker> lockSource;
    if (fStorageLocker) lockSource.emplace(this);
    inTarget->_DropAllProperties();
    dropped.swap(inTarget->fProperties);
    inTarget->fProperties.max_load_factor(1.0f);
    VError error = VE_OK;
    try {
        inTarget->fProperties.reserve(fProperties.size());
        for (const auto& entry : fProperties) {
            VJSONValue value(entry.second.first);
            error = inCloner.CloneValue(value);
            if (error != VE_OK) break;
            auto [position, inserted] = inTarget->fProperties.try_emplace(entry.first, value, entry.second.second);
            if (inserted && IsContainer(value)) VJSONGraph::Connect(&inTarget->fGraph, value, inTarget, nullptr);
        }
    } catch (const std::bad_alloc&) {
        error = json_internal::Throw(VE_MEMORY_FULL);
    }
    if (inTarget->fProperties.size() != fProperties.size()) {
        // A copy that stopped early holds a subset of the order indexes: close the gaps, keeping the order.
        std::vector<uint64_t*> order;
        order.reserve(inTarget->fProperties.size());
        for (auto& entry : inTarget->fProperties) order.push_back(&entry.second.second);
        std::sort(order.begin(), order.end(), [](const uint64_t* a, const uint64_t* b) { return *a < *b; });
        for (size_t i = 0; i < order.size(); ++i) *order[i] = i;
    }
    if (inTarget->fStamp) inTarget->fStamp->Increment();
    return error;
}

// ---------------------------------------------------------------------------------------------
// Arrays

VError VJSONArray::Clone(VJSONValue& outValue, VJSONCloner& inCloner) const {
    if (inCloner.GetMode() == kJSONCloneKeepShared && fStorageLocker) {
        outValue.SetArray(const_cast<VJSONArray*>(this));
        return VE_OK;
    }
    VStorageLocker* locker = inCloner.GetMode() == kJSONCloneMakeShared ? inCloner.GetStorageLockerAndAssignIfNecessary() : nullptr;
    VJSONArray* copy = new VJSONArray(locker);
    outValue.SetArray(copy);
    copy->Release();
    StGraphLocker lockCopy(copy);
    std::optional<StGraphLocker> lockSource;
    if (fStorageLocker) lockSource.emplace(this);
    VError error = VE_OK;
    try {
        copy->fValues.reserve(fValues.size());
        for (const VJSONValue& element : fValues) {
            VJSONValue value(element);
            error = inCloner.CloneValue(value);
            if (error != VE_OK) break;
            copy->fValues.push_back(std::move(value));
            if (IsContainer(copy->fValues.back())) VJSONGraph::Connect(&copy->fGraph, copy->fValues.back(), nullptr, copy);
        }
    } catch (const std::bad_alloc&) {
        error = json_internal::Throw(VE_MEMORY_FULL);
    }
    return error;
}

}  // namespace nuxo
