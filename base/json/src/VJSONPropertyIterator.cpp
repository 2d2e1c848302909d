// Property iterators: the delegate's names first, then the own properties, live for a plain
// object, from a snapshot of the names for a shared one. The snapshot is taken under the graph
// lock and the locker's mutex; the values are read later, one at a time, under the locks of
// GetProperty, so a name of the snapshot may read as undefined when another task removed it.
#include "nuxo/VJSONPropertyIterator.h"

#include "JSONInternal.h"

namespace nuxo {

namespace {

// Shared objects and native objects that declare themselves sharable are walked by snapshot.
bool WalksSnapshot(const VJSONObject* inObject) {
    if (inObject->_GetStorageLocker() != nullptr) return true;
    IJSONObject* delegate = inObject->GetDelegate();
    bool needsLocker = false;
    return delegate != nullptr && delegate->IJSON_IsSharable(inObject, needsLocker);
}

void AppendDelegateNames(const VJSONObject* inObject, std::vector<VString>& ioNames) {
    if (IJSONObject* delegate = inObject->GetDelegate()) delegate->IJSON_GetPropertyNames(ioNames);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// VJSONPropertyIterator

VJSONPropertyIterator::VJSONPropertyIterator(VJSONObject* inObject)
    : fObject(inObject), fUser(VJSONValue(inObject)) {
    AppendDelegateNames(fObject, fNames);
    fPropertyPosition = fObject->_GetProperties().begin();
}

VJSONPropertyIterator::~VJSONPropertyIterator() = default;

const VString& VJSONPropertyIterator::GetName() const {
    return fNamePosition < fNames.size() ? fNames[fNamePosition] : fPropertyPosition->first;
}

VJSONValue VJSONPropertyIterator::GetValue() const {
    if (fNamePosition < fNames.size()) return fObject->GetProperty(fNames[fNamePosition]);
    return fPropertyPosition->second.first;
}

void VJSONPropertyIterator::Next() {
    if (fNamePosition < fNames.size())
        ++fNamePosition;
    else
        ++fPropertyPosition;
}

void VJSONPropertyIterator::SetValue(const VJSONValue& inValue) const {
    if (fNamePosition < fNames.size()) {
        fObject->SetProperty(fNames[fNamePosition], inValue);
    } else if (!inValue.IsUndefined()) {
        // Replacing an existing name neither inserts nor erases, so the position stays valid.
        fObject->SetProperty(fPropertyPosition->first, inValue);
    }
}

// ---------------------------------------------------------------------------------------------
// VJSONPropertyConstIterator

VJSONPropertyConstIterator::VJSONPropertyConstIterator(const VJSONObject* inObject) : fObject(inObject) {
    AppendDelegateNames(fObject, fNames);
    const VJSONPropertyMap& properties = fObject->_GetProperties();
    if (WalksSnapshot(fObject)) {
        json_internal::StSharedReadLocker lock(fObject);
        fNames.reserve(fNames.size() + properties.size());
        for (const auto& entry : properties) fNames.push_back(entry.first);
        fLive = false;
    }
    fPropertyPosition = properties.begin();
}

VJSONPropertyConstIterator::~VJSONPropertyConstIterator() = default;

const VString& VJSONPropertyConstIterator::GetName() const {
    return fNamePosition < fNames.size() ? fNames[fNamePosition] : fPropertyPosition->first;
}

VJSONValue VJSONPropertyConstIterator::GetValue() const {
    if (fNamePosition < fNames.size()) return fObject->GetProperty(fNames[fNamePosition]);
    return fPropertyPosition->second.first;
}

void VJSONPropertyConstIterator::Next() {
    if (fNamePosition < fNames.size())
        ++fNamePosition;
    else
        ++fPropertyPosition;
}

// ---------------------------------------------------------------------------------------------
// VJSONPropertyConstOrderedIterator

VJSONPropertyConstOrderedIterator::VJSONPropertyConstOrderedIterator(const VJSONObject* inObject,
                                                                     bool inWithDelegateNames)
    : fObject(inObject) {
    std::vector<VString> delegateNames;
    if (inWithDelegateNames) AppendDelegateNames(fObject, delegateNames);
    const VJSONPropertyMap& properties = fObject->_GetProperties();
    if (WalksSnapshot(fObject)) {
        json_internal::StSharedReadLocker lock(fObject);
        for (VString& name : delegateNames)
            if (properties.find(name) == properties.end()) fNames.push_back(std::move(name));
        size_t first = fNames.size();
        fNames.resize(first + properties.size());
        for (const auto& entry : properties)
            if (entry.second.second < properties.size()) fNames[first + entry.second.second] = entry.first;
        return;
    }
    fNames = std::move(delegateNames);
    fEntries.assign(properties.size(), nullptr);
    for (const auto& entry : properties)
        if (entry.second.second < fEntries.size()) fEntries[entry.second.second] = &entry;
}

VJSONPropertyConstOrderedIterator::~VJSONPropertyConstOrderedIterator() = default;

const VString& VJSONPropertyConstOrderedIterator::GetName() const {
    return fNamePosition < fNames.size() ? fNames[fNamePosition] : fEntries[fEntryPosition]->first;
}

VJSONValue VJSONPropertyConstOrderedIterator::GetValue() const {
    if (fNamePosition < fNames.size()) return fObject->GetProperty(fNames[fNamePosition]);
    return fEntries[fEntryPosition]->second.first;
}

void VJSONPropertyConstOrderedIterator::Next() {
    if (fNamePosition < fNames.size())
        ++fNamePosition;
    else
        ++fEntryPosition;
}

}  // namespace nuxo
