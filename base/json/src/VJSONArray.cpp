// JSON arrays: elements in one contiguous sequence, the use rule of shared arrays, graph
// bookkeeping of dropped and stored containers, and the text form, joins and selections.
// A dropped element keeps its reference until the graph has looked at it, so that the check
// "count = holders + 1" sees the reference about to go.
#include "nuxo/VJSONArray.h"

#include <algorithm>
#include <new>
#include <optional>

#include "JSONInternal.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONGraph.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VStorageLocker.h"
#include "nuxo/VValue.h"

namespace nuxo {

std::atomic<int32_t> VJSONArray::sCount{0};
std::atomic<int32_t> VJSONArray::sTaskToMonitor{0};
int32_t VJSONArray::sTaskCounter = 0;

using json_internal::IsContainer;
using json_internal::LowerHolder;
using json_internal::MonitorCount;
using StSharedReadLocker = json_internal::StSharedReadLocker;

// ---------------------------------------------------------------------------------------------
// Construction and lifetime

void VJSONArray::_Construct() {
    sCount.fetch_add(1);
    MonitorCount(sTaskToMonitor, sTaskCounter, 1);
}

VJSONArray::VJSONArray(bool inShared) {
    _Construct();
    if (inShared) fStorageLocker = new VStorageLocker();
}

VJSONArray::VJSONArray(VStorageLocker* inLocker) {
    _Construct();
    fStorageLocker = inLocker;
    if (fStorageLocker) fStorageLocker->Retain();
}

VJSONArray::~VJSONArray() {
    if (fStorageLocker) fStorageLocker->Release();
    if (fStamp) fStamp->Release();
    // Destroyed by its last Release under the graph lock (see ~VJSONObject).
    if (fGraph) {
        StGraphLocker lock;
        if (fGraph) {
            for (const VJSONValue& value : fValues) LowerHolder(fGraph, value);
            fGraph->_RemoveArray(this);
            VJSONGraph* graph = fGraph;
            fGraph = nullptr;
            graph->Release();
        }
    }
    sCount.fetch_sub(1);
    MonitorCount(sTaskToMonitor, sTaskCounter, -1);
}

int32_t VJSONArray::Retain(const char* inDebugInfo) const {
    StGraphLocker lock;
    if (fGraph) fGraph->_AddReferences(1);
    return IRefCountable::Retain(inDebugInfo);
}

int32_t VJSONArray::Release(const char* inDebugInfo) const {
    // The last release destroys the container under the graph lock, which its destructor takes again.
    StGraphLocker lock;
    if (fGraph && fGraph->MayHoldCycles()) fGraph->ReleaseGraphDependenciesIfNecessary(this);
    if (fGraph) fGraph->_AddReferences(-1);
    return IRefCountable::Release(inDebugInfo);
}

void VJSONArray::_SetGraph(VJSONGraph* inGraph) {
    if (fGraph == inGraph) return;
    if (inGraph) inGraph->Retain();
    if (fGraph) fGraph->Release();
    fGraph = inGraph;
}

// ---------------------------------------------------------------------------------------------
// Reading

size_t VJSONArray::GetCount() const {
    StSharedReadLocker lock(this);
    return fValues.size();
}

VJSONValue VJSONArray::GetAt(size_t inIndex) const {
    StSharedReadLocker lock(this);
    return fValues[inIndex];
}

void VJSONArray::GetValues(std::vector<VJSONValue>& outValues) const {
    StSharedReadLocker lock(this);
    outValues.assign(fValues.begin(), fValues.end());
}

int32_t VJSONArray::GetStampAt(size_t inIndex) const {
    StSharedReadLocker lock(this);
    return inIndex < fValues.size() ? fValues[inIndex].GetStamp() : 0;
}

void VJSONArray::TouchStampAt(size_t inIndex) {
    StSharedReadLocker lock(this);
    if (inIndex < fValues.size()) fValues[inIndex] = VJSONValue(fValues[inIndex]);
}

VError VJSONArray::GetString(VString& outText, VJSONArraySet* inArraysBeingConverted) const {
    StSharedReadLocker lock(this);
    if (fValues.empty()) {
        outText.Clear();
        return VE_OK;
    }
    VJSONArraySet ownSet;
    VJSONArraySet& arrays = inArraysBeingConverted ? *inArraysBeingConverted : ownSet;
    if (arrays.count(this)) {
        _ThrowError(VE_JSON_CYCLE);
        return VE_OK;
    }
    // The set holds the arrays being converted, one inside the other.
    if (arrays.size() >= json_internal::kMaxNesting) return json_internal::Throw(VE_JSON_TOO_DEEP);
    arrays.insert(this);
    std::vector<VString> texts(fValues.size());
    for (size_t i = 0; i < fValues.size(); ++i)
        if (fValues[i].GetString(texts[i], &arrays) != VE_OK) break;
    arrays.erase(this);
    if (!json_internal::JoinTexts(texts, UniChar(','), outText)) return json_internal::Throw(VE_STRING_TOO_LONG);
    return VE_OK;
}

bool VJSONArray::DeepEqualTo(const VJSONArray* inOther, const VCompareOptions& inOptions) const {
    VJSONDeepEqualGuard guard;
    return _DeepEqualTo(inOther, inOptions, guard);
}

bool VJSONArray::_DeepEqualTo(const VJSONArray* inOther, const VCompareOptions& inOptions, VJSONDeepEqualGuard& ioGuard) const {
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
    if (fValues.size() != inOther->fValues.size()) return false;
    for (size_t i = 0; i < fValues.size(); ++i) {
        const VJSONValue& a = fValues[i];
        const VJSONValue& b = inOther->fValues[i];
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

void VJSONArray::JoinAsString(const VString& inSeparator, VString& outText, bool inKeepEmpty, bool inNullAsText) const {
    outText.Clear();
    VJSONUser user(this);
    std::vector<VJSONValue> values;
    GetValues(values);
    bool first = true;
    VString text;
    for (const VJSONValue& value : values) {
        if (value.IsNullOrUndefined()) {
            if (!inNullAsText) continue;
            text.FromString(VJSONValue::sNullString);
        } else {
            value.GetString(text);
            if (!inKeepEmpty && (text.IsEmpty() || text.IsNull())) continue;
        }
        if (!first) outText.AppendString(inSeparator);
        outText.AppendString(text);
        first = false;
    }
}

VJSONValue VJSONArray::GetSelectedRows(const VJSONValue& inSelection) const {
    VJSONObject* result = new VJSONObject();
    VJSONArray* ranges = new VJSONArray();
    result->SetProperty(VString("ranges"), VJSONValue(ranges));
    VJSONValue resultValue(result);
    result->Release();
    const VJSONArray* selection = inSelection.GetArray();
    if (selection == nullptr) {
        ranges->Release();
        return resultValue;
    }
    VCompareOptions options;
    options.SetEpsilon(1e-6);
    VJSONUser useThis(this);
    VJSONUser useSelection(selection);
    std::vector<VJSONValue> values, selected;
    GetValues(values);
    selection->GetValues(selected);
    auto isSelected = [&](const VJSONValue& inValue) {
        for (const VJSONValue& candidate : selected) {
            if (inValue.IsObject()) {
                if (candidate.GetObject() == inValue.GetObject()) return true;
            } else if (inValue.CompareTo(candidate, options) == CR_EQUAL) {
                return true;
            }
        }
        return false;
    };
    auto pushRange = [&](size_t inStart, size_t inEnd) {
        VJSONObject* range = new VJSONObject();
        range->SetProperty(VString("start"), VJSONValue(double(inStart)));
        range->SetProperty(VString("end"), VJSONValue(double(inEnd)));
        ranges->Push(VJSONValue(range));
        range->Release();
    };
    std::optional<size_t> runStart;
    for (size_t i = 0; i < values.size(); ++i) {
        if (isSelected(values[i])) {
            if (!runStart) runStart = i;
        } else if (runStart) {
            pushRange(*runStart, i - 1);
            runStart.reset();
        }
    }
    if (runStart) pushRange(*runStart, values.size() - 1);
    ranges->Release();
    return resultValue;
}

// ---------------------------------------------------------------------------------------------
// Changing

bool VJSONArray::_CheckUse() const {
    if (fStorageLocker && !fStorageLocker->IsUsedByCurrentTask()) {
        _ThrowError(VE_JSON_NOT_IN_USE);
        return false;
    }
    return true;
}

bool VJSONArray::_AcceptShared(const VJSONValue& inValue) {
    if (VJSONArray* array = inValue.GetArray()) return fStorageLocker->Assign(array->_GetStorageLocker(), nullptr, array);
    if (VJSONObject* object = inValue.GetObject()) {
        if (json_internal::IsSharableWithoutLocker(object)) return true;
        return fStorageLocker->Assign(object->_GetStorageLocker(), object, nullptr);
    }
    return true;
}

void VJSONArray::_DropElement(const VJSONValue& inValue, bool inReleaseUnreachable) {
    if (fGraph == nullptr || !IsContainer(inValue)) return;
    LowerHolder(fGraph, inValue);
    if (!inReleaseUnreachable) return;
    if (VJSONObject* object = inValue.GetObject())
        VJSONGraph::ReleaseObjectDependenciesIfNecessary(object);
    else
        VJSONGraph::ReleaseArrayDependenciesIfNecessary(inValue.GetArray());
}

bool VJSONArray::_StoreAt(size_t inIndex, const VJSONValue& inValue) {
    VJSONValue old(std::move(fValues[inIndex]));
    fValues[inIndex] = inValue;
    _DropElement(old, true);
    if (IsContainer(inValue)) VJSONGraph::Connect(&fGraph, inValue, nullptr, this);
    return true;
}

bool VJSONArray::SetAt(size_t inIndex, const VJSONValue& inValue) {
    StGraphLocker lock(this);
    if (fStorageLocker) {
        if (!_CheckUse() || !_AcceptShared(inValue)) return false;
        if (inIndex < fValues.size()) {
            if (fStamp) fStamp->Increment();
            _StoreAt(inIndex, inValue);
        }
        return true;
    }
    if (inIndex >= fValues.size()) return true;
    if (fStamp) fStamp->Increment();
    return _StoreAt(inIndex, inValue);
}

bool VJSONArray::SetAt_unchecked(size_t inIndex, const VJSONValue& inValue) {
    if (fStorageLocker) return SetAt(inIndex, inValue);
    StGraphLocker lock;
    if (fStamp) fStamp->Increment();
    return _StoreAt(inIndex, inValue);
}

bool VJSONArray::Push(const VJSONValue& inValue) {
    StGraphLocker lock(this);
    // A shared array accepts the value before it grows: a refused value leaves it as it was.
    if (fStorageLocker && (!_CheckUse() || !_AcceptShared(inValue))) return false;
    if (fStamp) fStamp->Increment();
    try {
        fValues.push_back(inValue);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (IsContainer(inValue)) VJSONGraph::Connect(&fGraph, inValue, nullptr, this);
    return true;
}

bool VJSONArray::_AdoptValues(std::vector<VJSONValue>& ioValues) {
    try {
        fValues.reserve(fValues.size() + ioValues.size());
        for (VJSONValue& value : ioValues) {
            if (IsContainer(value)) fLooseLinks = true;
            fValues.push_back(std::move(value));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void VJSONArray::RemoveAt(size_t inIndex, size_t inCount) {
    std::vector<VJSONValue> removed;  // released after the locks
    StGraphLocker lock(this);
    if (inIndex >= fValues.size()) return;
    if (!_CheckUse()) return;
    size_t end = inIndex + std::min(inCount, fValues.size() - inIndex);
    removed.reserve(end - inIndex);
    for (size_t i = inIndex; i < end; ++i) removed.push_back(std::move(fValues[i]));
    fValues.erase(fValues.begin() + inIndex, fValues.begin() + end);
    if (fStamp) fStamp->Increment();
    for (const VJSONValue& value : removed) _DropElement(value, true);
}

// Arrays grown one element at a time (writes at the next index, path writes) would copy the whole
// sequence on every growth with an exact reserve: the room at least doubles instead.
void VJSONArray::_ReserveForGrowth(size_t inCount) {
    if (inCount > fValues.capacity()) fValues.reserve(std::max(inCount, 2 * fValues.capacity()));
}

bool VJSONArray::Resize(size_t inCount) {
    std::vector<VJSONValue> removed;
    StGraphLocker lock(this);
    if (!_CheckUse()) return false;
    try {
        if (inCount < fValues.size()) {
            for (size_t i = inCount; i < fValues.size(); ++i) {
                _DropElement(fValues[i], false);
                removed.push_back(std::move(fValues[i]));
            }
            fValues.resize(inCount);
        } else {
            _ReserveForGrowth(inCount);
            while (fValues.size() < inCount) fValues.emplace_back(kJSONNull);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (fStamp) fStamp->Increment();
    return true;
}

bool VJSONArray::Resize(size_t inCount, JSONType inFillType) {
    if (inCount <= fValues.size() || inFillType == kJSONNull) return Resize(inCount);
    StGraphLocker lock(this);
    if (!_CheckUse()) return false;
    VJSONValue fill(inFillType);
    // A shared array's new object or array joins its group like any stored value.
    if (fStorageLocker && !_AcceptShared(fill)) return false;
    try {
        _ReserveForGrowth(inCount);
        while (fValues.size() < inCount) {
            fValues.push_back(fill);
            // Connected like any stored container, so that the graph's counts stay true.
            if (IsContainer(fill)) VJSONGraph::Connect(&fGraph, fill, nullptr, this);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (fStamp) fStamp->Increment();
    return true;
}

void VJSONArray::Clear() {
    std::vector<VJSONValue> removed;
    StGraphLocker lock(this);
    if (!_CheckUse()) return;
    for (const VJSONValue& value : fValues) _DropElement(value, false);
    removed.swap(fValues);
    if (fStamp) fStamp->Increment();
}

void VJSONArray::SwapValues(std::vector<VJSONValue>& ioValues) {
    std::vector<VJSONValue> removed;
    std::vector<VJSONValue> taken;
    StGraphLocker lock(this);
    if (!_CheckUse()) return;
    if (fStamp) fStamp->Increment();
    for (const VJSONValue& value : fValues) _DropElement(value, false);
    removed.swap(fValues);
    taken.swap(ioValues);
    fValues.reserve(taken.size());
    for (const VJSONValue& value : taken) {
        fValues.push_back(value);
        if (IsContainer(value)) VJSONGraph::Connect(&fGraph, value, nullptr, this);
    }
}

bool VJSONArray::Concatenate(const VJSONArray* inOther) {
    if (inOther == nullptr) return true;
    // The values are taken first, so that an array concatenated with itself appends its elements once.
    std::vector<VJSONValue> values;
    inOther->GetValues(values);
    for (const VJSONValue& value : values) Push(value);
    return true;
}

namespace {

// Quick sort with insertion sort for short ranges. Every index stays within its range whatever the
// comparator answers, so a comparator that is not a strict order cannot make it read out of bounds.
void InsertionSort(std::vector<VJSONValue>& ioValues, size_t inFirst, size_t inLast, IJSONValueComparator& inLess) {
    for (size_t i = inFirst + 1; i <= inLast; ++i) {
        for (size_t j = i; j > inFirst && inLess(ioValues[j], ioValues[j - 1]); --j) std::swap(ioValues[j], ioValues[j - 1]);
    }
}

void QuickSort(std::vector<VJSONValue>& ioValues, size_t inFirst, size_t inLast, IJSONValueComparator& inLess) {
    while (inLast > inFirst) {
        if (inLast - inFirst < 7) {
            InsertionSort(ioValues, inFirst, inLast, inLess);
            return;
        }
        size_t middle = inFirst + (inLast - inFirst) / 2;
        // Median of three to the end as the pivot.
        if (inLess(ioValues[middle], ioValues[inFirst])) std::swap(ioValues[middle], ioValues[inFirst]);
        if (inLess(ioValues[inLast], ioValues[inFirst])) std::swap(ioValues[inLast], ioValues[inFirst]);
        if (inLess(ioValues[middle], ioValues[inLast])) std::swap(ioValues[middle], ioValues[inLast]);
        const VJSONValue pivot = ioValues[inLast];
        size_t store = inFirst;
        for (size_t i = inFirst; i < inLast; ++i) {
            if (inLess(ioValues[i], pivot)) {
                std::swap(ioValues[i], ioValues[store]);
                ++store;
            }
        }
        std::swap(ioValues[store], ioValues[inLast]);
        // Recurse into the smaller side, loop on the larger: the depth stays logarithmic.
        if (store - inFirst < inLast - store) {
            if (store > inFirst) QuickSort(ioValues, inFirst, store - 1, inLess);
            inFirst = store + 1;
        } else {
            QuickSort(ioValues, store + 1, inLast, inLess);
            if (store == inFirst) return;
            inLast = store - 1;
        }
    }
}

}  // namespace

void VJSONArray::Sort(IJSONValueComparator* inComparator) {
    if (inComparator == nullptr) return;
    StGraphLocker lock(this);
    if (!_CheckUse()) return;
    if (fStamp) fStamp->Increment();
    if (fValues.size() > 1) QuickSort(fValues, 0, fValues.size() - 1, *inComparator);
}

void VJSONArray::SetJSONStamp(VJSONStamp* inStamp) {
    if (inStamp == fStamp) return;
    if (inStamp) inStamp->Retain();
    if (fStamp) fStamp->Release();
    fStamp = inStamp;
}

// ---------------------------------------------------------------------------------------------
// Sharing and graph

VRefPtr<VStorageLocker> VJSONArray::GetStorageLocker() const {
    StGraphLocker lock;
    return VRefPtr<VStorageLocker>(fStorageLocker);
}

void VJSONArray::SetStorageLocker(VStorageLocker* inLocker) {
    StGraphLocker lock;
    _SetStorageLocker(inLocker);
}

void VJSONArray::_SetStorageLocker(VStorageLocker* inLocker) {
    if (inLocker == fStorageLocker) return;
    if (inLocker) inLocker->Retain();
    if (fStorageLocker) fStorageLocker->Release();
    fStorageLocker = inLocker;
}

int32_t VJSONArray::GetSharedID() const {
    if (fStorageLocker == nullptr) return 0;
    StGraphLocker lock(this);
    return fStorageLocker ? fStorageLocker->GetSharedID() : 0;
}

VJSONGraph* VJSONArray::DisconnectAll(size_t inStart) {
    StGraphLocker lock;
    if (fGraph)
        for (size_t i = inStart; i < fValues.size(); ++i) LowerHolder(fGraph, fValues[i]);
    return fGraph;
}

void VJSONArray::ClearFromGraph() {
    std::vector<VJSONValue> removed;
    StGraphLocker lock(this);
    if (fGraph)
        for (const VJSONValue& value : fValues) LowerHolder(fGraph, value);
    removed.swap(fValues);
}

}  // namespace nuxo
