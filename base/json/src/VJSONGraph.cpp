// The reference graph: connecting containers, collecting what they reach, and emptying groups of
// containers that only hold each other.
// Callers hold StGraphLocker::sMutex. Every store of a container into a container connects the two,
// so every member of a graph's sets is attached to that graph and its counts stay true; the
// decisions to empty are taken on sums computed at that moment.
#include "nuxo/VJSONGraph.h"

#include <algorithm>
#include <type_traits>

#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VStorageLocker.h"

namespace nuxo {

// ---------------------------------------------------------------------------------------------
// The graph lock

StGraphLocker::StGraphLocker() { sMutex.Lock(); }

StGraphLocker::StGraphLocker(const VJSONObject* inObject) {
    sMutex.Lock();
    fLocker = inObject ? inObject->_GetStorageLocker() : nullptr;
    if (fLocker) {
        // Retained: the container may move to another group while its operation runs.
        fLocker->Retain();
        fLocker->GetMutex().Lock();
    }
}

StGraphLocker::StGraphLocker(const VJSONArray* inArray) {
    sMutex.Lock();
    fLocker = inArray ? inArray->_GetStorageLocker() : nullptr;
    if (fLocker) {
        fLocker->Retain();
        fLocker->GetMutex().Lock();
    }
}

StGraphLocker::~StGraphLocker() {
    if (fLocker) {
        fLocker->GetMutex().Unlock();
        fLocker->Release();
    }
    sMutex.Unlock();
}

namespace {

// Holds a shared container's locker mutex while the graph reads its content.
class StContentLocker {
public:
    explicit StContentLocker(VStorageLocker* inLocker) : fLocker(inLocker) {
        if (fLocker) fLocker->GetMutex().Lock();
    }
    ~StContentLocker() {
        if (fLocker) fLocker->GetMutex().Unlock();
    }

private:
    VStorageLocker* fLocker;
};

template <class T>
void Attach(T* inContainer, VJSONGraph* inGraph) {
    if (inContainer) inContainer->_SetGraph(inGraph);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Connecting

void VJSONGraph::Connect(VJSONGraph** ioHolderGraph, VJSONGraph** ioHeldGraph, VJSONObject* inHolderObject,
                         VJSONArray* inHolderArray, VJSONObject* inHeldObject, VJSONArray* inHeldArray) {
    const void* held = inHeldObject ? static_cast<const void*>(inHeldObject) : static_cast<const void*>(inHeldArray);
    if (inHolderObject && inHolderObject->_HasLooseLinks()) AttachLoose(inHolderObject, nullptr, held);
    if (inHolderArray && inHolderArray->_HasLooseLinks()) AttachLoose(nullptr, inHolderArray, held);
    if (inHeldObject && inHeldObject->_HasLooseLinks()) AttachLoose(inHeldObject, nullptr, nullptr);
    if (inHeldArray && inHeldArray->_HasLooseLinks()) AttachLoose(nullptr, inHeldArray, nullptr);

    if (inHeldObject)
        inHeldObject->_AddGraphHolder(1);
    else if (inHeldArray)
        inHeldArray->_AddGraphHolder(1);

    if (ioHolderGraph == ioHeldGraph) {
        // A container stores itself.
        if (VJSONGraph* graph = *ioHolderGraph) {
            graph->fMayHoldCycles = true;
            graph->fHeldLinks += 1;
        } else {
            graph = new VJSONGraph();
            *ioHolderGraph = graph;
            graph->fMayHoldCycles = true;
            graph->CollectReferences(inHolderObject, inHolderArray);
        }
        return;
    }

    VJSONGraph* graph = *ioHolderGraph;
    VJSONGraph* heldGraph = *ioHeldGraph;
    if (graph == nullptr && heldGraph == nullptr) {
        graph = new VJSONGraph();
        *ioHolderGraph = graph;
        graph->Retain();
        *ioHeldGraph = graph;
        graph->CollectReferences(inHolderObject, inHolderArray);
        graph->CollectReferences(inHeldObject, inHeldArray);
    } else if (graph == nullptr) {
        heldGraph->Retain();
        *ioHolderGraph = heldGraph;
        heldGraph->CollectReferences(inHolderObject, inHolderArray);
    } else if (heldGraph == nullptr) {
        graph->Retain();
        *ioHeldGraph = graph;
        graph->fHeldLinks += 1;
        graph->CollectReferences(inHeldObject, inHeldArray);
    } else if (graph == heldGraph) {
        graph->fMayHoldCycles = true;
        graph->fHeldLinks += 1;
    } else {
        graph->_Absorb(heldGraph);
        graph->fHeldLinks += 1;
    }
}

void VJSONGraph::Connect(VJSONGraph** ioHolderGraph, const VJSONValue& inValue, VJSONObject* inHolderObject,
                         VJSONArray* inHolderArray) {
    if (VJSONObject* object = inValue.GetObject())
        Connect(ioHolderGraph, object->_GetGraphField(), inHolderObject, inHolderArray, object, nullptr);
    else if (VJSONArray* array = inValue.GetArray())
        Connect(ioHolderGraph, array->_GetGraphField(), inHolderObject, inHolderArray, nullptr, array);
}

void VJSONGraph::Disconnect(VJSONGraph* inGraph, const VJSONValue& inValue) {
    if (inGraph == nullptr) return;
    if (VJSONObject* object = inValue.GetObject()) {
        object->_AddGraphHolder(-1);
        inGraph->fHeldLinks -= 1;
        ReleaseObjectDependenciesIfNecessary(object);
    } else if (VJSONArray* array = inValue.GetArray()) {
        array->_AddGraphHolder(-1);
        inGraph->fHeldLinks -= 1;
        ReleaseArrayDependenciesIfNecessary(array);
    }
}

namespace {

// Whether the container holds an object or an array, leaving out one link to inSkip.
template <class Values>
bool HoldsContainer(const Values& inValues, const void* inSkip) {
    for (const VJSONValue& value : inValues) {
        const void* container = value.GetObject() ? static_cast<const void*>(value.GetObject())
                                                  : static_cast<const void*>(value.GetArray());
        if (container == nullptr) continue;
        if (container == inSkip) {
            inSkip = nullptr;
            continue;
        }
        return true;
    }
    return false;
}

struct PropertyValues {
    const VJSONPropertyMap& fMap;
    struct Iterator {
        VJSONPropertyMap::const_iterator fAt;
        const VJSONValue& operator*() const { return fAt->second.first; }
        Iterator& operator++() {
            ++fAt;
            return *this;
        }
        bool operator!=(const Iterator& inOther) const { return fAt != inOther.fAt; }
    };
    Iterator begin() const { return {fMap.begin()}; }
    Iterator end() const { return {fMap.end()}; }
};

}  // namespace

void VJSONGraph::AttachLoose(VJSONObject* inObject, VJSONArray* inArray, const void* inSkip) {
    // A loose container has no graph: a connection would have attached it, and attaching one
    // counts its loose links at once.
    if (inObject) {
        inObject->_SetLooseLinks(false);
        if (inObject->_GetGraph() != nullptr || !HoldsContainer(PropertyValues{inObject->_GetProperties()}, inSkip)) return;
        VJSONGraph* graph = new VJSONGraph();
        *inObject->_GetGraphField() = graph;  // the field holds the graph's first reference
        graph->fObjects.insert(inObject);
        graph->fReferenceTotal += inObject->GetRefCount();
        graph->_AdoptLooseLinks(inObject, nullptr, inSkip);
    } else if (inArray) {
        inArray->_SetLooseLinks(false);
        if (inArray->_GetGraph() != nullptr || !HoldsContainer(inArray->_GetValues(), inSkip)) return;
        VJSONGraph* graph = new VJSONGraph();
        *inArray->_GetGraphField() = graph;
        graph->fArrays.insert(inArray);
        graph->fReferenceTotal += inArray->GetRefCount();
        graph->_AdoptLooseLinks(nullptr, inArray, inSkip);
    }
}

void VJSONGraph::_AdoptLooseLinks(VJSONObject* inObject, VJSONArray* inArray, const void*& ioSkip) {
    if (inObject) {
        for (const auto& entry : inObject->_GetProperties()) _AdoptLooseLink(entry.second.first, ioSkip);
    } else {
        for (const VJSONValue& value : inArray->_GetValues()) _AdoptLooseLink(value, ioSkip);
    }
}

template <class Container>
void VJSONGraph::_AdoptLooseContainer(Container* inContainer, std::set<Container*>& ioMembers) {
    // Counted as Connect counts a link: the holder count of the held and the graph's held links.
    fHeldLinks += 1;
    inContainer->_AddGraphHolder(1);
    if (ioMembers.count(inContainer) != 0) {
        fMayHoldCycles = true;  // a second path to a member
        return;
    }
    if (VJSONGraph* other = inContainer->_GetGraph()) {
        if (other != this) _Absorb(other);
        return;
    }
    inContainer->_SetGraph(this);
    ioMembers.insert(inContainer);
    fReferenceTotal += inContainer->GetRefCount();
    if (inContainer->_HasLooseLinks()) {
        inContainer->_SetLooseLinks(false);
        const void* none = nullptr;
        if constexpr (std::is_same_v<Container, VJSONObject>)
            _AdoptLooseLinks(inContainer, nullptr, none);
        else
            _AdoptLooseLinks(nullptr, inContainer, none);
    }
}

void VJSONGraph::_AdoptLooseLink(const VJSONValue& inValue, const void*& ioSkip) {
    VJSONObject* object = inValue.GetObject();
    VJSONArray* array = inValue.GetArray();
    const void* container = object ? static_cast<const void*>(object) : static_cast<const void*>(array);
    if (container == nullptr) return;
    if (container == ioSkip) {
        ioSkip = nullptr;
        return;
    }
    if (object)
        _AdoptLooseContainer(object, fObjects);
    else
        _AdoptLooseContainer(array, fArrays);
}

void VJSONGraph::_Absorb(VJSONGraph* inOther) {
    // The graph being absorbed may be freed by the re-attachments below.
    inOther->Retain();
    if (inOther->fMayHoldCycles) fMayHoldCycles = true;
    fReferenceTotal += inOther->fReferenceTotal;
    fHeldLinks += inOther->fHeldLinks;
    std::set<VJSONObject*> objects;
    std::set<VJSONArray*> arrays;
    objects.swap(inOther->fObjects);
    arrays.swap(inOther->fArrays);
    inOther->fReferenceTotal = 0;
    inOther->fHeldLinks = 0;
    for (VJSONObject* object : objects)
        if (fObjects.insert(object).second) object->_SetGraph(this);
    for (VJSONArray* array : arrays)
        if (fArrays.insert(array).second) array->_SetGraph(this);
    inOther->Release();
}

// ---------------------------------------------------------------------------------------------
// Collecting

void VJSONGraph::CollectReferences(VJSONObject* inObject, VJSONArray* inArray) {
    CollectObjectReferences(inObject, fObjects, fArrays, fReferenceTotal, fHeldLinks);
    CollectArrayReferences(inArray, fObjects, fArrays, fReferenceTotal, fHeldLinks);
}

void VJSONGraph::CollectObjectReferences(VJSONObject* inObject, std::set<VJSONObject*>& ioObjects,
                                         std::set<VJSONArray*>& ioArrays, int32_t& ioTotal, int32_t& ioHeldLinks) {
    if (inObject == nullptr || !ioObjects.insert(inObject).second) return;
    StContentLocker lock(inObject->_GetStorageLocker());
    ioTotal += inObject->GetRefCount();
    for (const auto& entry : inObject->_GetProperties()) {
        const VJSONValue& value = entry.second.first;
        if (VJSONObject* object = value.GetObject()) {
            ioHeldLinks += 1;
            CollectObjectReferences(object, ioObjects, ioArrays, ioTotal, ioHeldLinks);
        } else if (VJSONArray* array = value.GetArray()) {
            ioHeldLinks += 1;
            CollectArrayReferences(array, ioObjects, ioArrays, ioTotal, ioHeldLinks);
        }
    }
}

void VJSONGraph::CollectArrayReferences(VJSONArray* inArray, std::set<VJSONObject*>& ioObjects,
                                        std::set<VJSONArray*>& ioArrays, int32_t& ioTotal, int32_t& ioHeldLinks) {
    if (inArray == nullptr || !ioArrays.insert(inArray).second) return;
    StContentLocker lock(inArray->_GetStorageLocker());
    ioTotal += inArray->GetRefCount();
    for (const VJSONValue& value : inArray->_GetValues()) {
        if (VJSONObject* object = value.GetObject()) {
            ioHeldLinks += 1;
            CollectObjectReferences(object, ioObjects, ioArrays, ioTotal, ioHeldLinks);
        } else if (VJSONArray* array = value.GetArray()) {
            ioHeldLinks += 1;
            CollectArrayReferences(array, ioObjects, ioArrays, ioTotal, ioHeldLinks);
        }
    }
}

void VJSONGraph::CollectObjectReferences(VJSONObject* inObject, std::vector<VJSONObject*>& ioObjects,
                                         std::vector<VJSONArray*>& ioArrays, int32_t& ioVisits, bool* outMetTwice) {
    ioVisits += 1;
    if (std::find(ioObjects.begin(), ioObjects.end(), inObject) != ioObjects.end()) {
        *outMetTwice = true;
        return;
    }
    ioObjects.push_back(inObject);
    StContentLocker lock(inObject->_GetStorageLocker());
    for (const auto& entry : inObject->_GetProperties()) {
        const VJSONValue& value = entry.second.first;
        if (VJSONObject* object = value.GetObject())
            CollectObjectReferences(object, ioObjects, ioArrays, ioVisits, outMetTwice);
        else if (VJSONArray* array = value.GetArray())
            CollectArrayReferences(array, ioObjects, ioArrays, ioVisits, outMetTwice);
    }
}

void VJSONGraph::CollectArrayReferences(VJSONArray* inArray, std::vector<VJSONObject*>& ioObjects,
                                        std::vector<VJSONArray*>& ioArrays, int32_t& ioVisits, bool* outMetTwice) {
    ioVisits += 1;
    if (std::find(ioArrays.begin(), ioArrays.end(), inArray) != ioArrays.end()) {
        *outMetTwice = true;
        return;
    }
    ioArrays.push_back(inArray);
    StContentLocker lock(inArray->_GetStorageLocker());
    for (const VJSONValue& value : inArray->_GetValues()) {
        if (VJSONObject* object = value.GetObject())
            CollectObjectReferences(object, ioObjects, ioArrays, ioVisits, outMetTwice);
        else if (VJSONArray* array = value.GetArray())
            CollectArrayReferences(array, ioObjects, ioArrays, ioVisits, outMetTwice);
    }
}

// ---------------------------------------------------------------------------------------------
// Releasing

void VJSONGraph::ReleaseObjectDependenciesIfNecessary(VJSONObject* inObject) {
    if (inObject->_GetGraphHolders() == 0) return;
    if (inObject->GetRefCount() != inObject->_GetGraphHolders() + 1) return;
    std::vector<VJSONObject*> objects;
    std::vector<VJSONArray*> arrays;
    int32_t visits = 0;
    bool metTwice = false;
    CollectObjectReferences(inObject, objects, arrays, visits, &metTwice);
    if (!metTwice) return;
    if (VJSONGraph* graph = inObject->_GetGraph()) graph->ReleaseDependenciesIfNecessary(inObject, objects, arrays, visits);
}

void VJSONGraph::ReleaseArrayDependenciesIfNecessary(VJSONArray* inArray) {
    if (inArray->_GetGraphHolders() == 0) return;
    if (inArray->GetRefCount() != inArray->_GetGraphHolders() + 1) return;
    std::vector<VJSONObject*> objects;
    std::vector<VJSONArray*> arrays;
    int32_t visits = 0;
    bool metTwice = false;
    CollectArrayReferences(inArray, objects, arrays, visits, &metTwice);
    if (!metTwice) return;
    if (VJSONGraph* graph = inArray->_GetGraph()) graph->ReleaseDependenciesIfNecessary(inArray, objects, arrays, visits);
}

void VJSONGraph::ReleaseDependenciesIfNecessary(const IRefCountable*, std::vector<VJSONObject*>& inObjects,
                                                std::vector<VJSONArray*>& inArrays, int32_t inVisits) {
    int32_t sum = 0;
    for (VJSONObject* object : inObjects) sum += object->GetRefCount();
    for (VJSONArray* array : inArrays) sum += array->GetRefCount();
    // Equal: every reference to them is a reference between them, or the one about to be dropped.
    if (sum != inVisits) return;
    Retain();
    // Detached members take their references and links out of this graph's counts, which then
    // still describe the members that stay.
    auto countLinks = [](const VJSONValue& inValue) { return inValue.IsObject() || inValue.IsArray() ? 1 : 0; };
    for (VJSONObject* object : inObjects) {
        if (object->_GetGraph() == this) {
            fReferenceTotal -= object->GetRefCount();
            for (const auto& entry : object->_GetProperties()) fHeldLinks -= countLinks(entry.second.first);
        }
        object->_SetGraph(nullptr);
        object->Retain();
    }
    for (VJSONArray* array : inArrays) {
        if (array->_GetGraph() == this) {
            fReferenceTotal -= array->GetRefCount();
            for (const VJSONValue& value : array->_GetValues()) fHeldLinks -= countLinks(value);
        }
        array->_SetGraph(nullptr);
        array->Retain();
    }
    // Detached, they no longer change any graph's counts while they empty.
    for (VJSONObject* object : inObjects) object->ClearInternalProperties();
    for (VJSONArray* array : inArrays) array->ClearFromGraph();
    for (VJSONObject* object : inObjects) {
        fObjects.erase(object);
        object->Release();
    }
    for (VJSONArray* array : inArrays) {
        fArrays.erase(array);
        array->Release();
    }
    Release();
}

bool VJSONGraph::ReleaseGraphDependenciesIfNecessary(const IRefCountable*) {
    if (fReferenceTotal != fHeldLinks + 1) return false;
    Retain();
    std::vector<VJSONObject*> objects(fObjects.begin(), fObjects.end());
    std::vector<VJSONArray*> arrays(fArrays.begin(), fArrays.end());
    for (VJSONObject* object : objects) object->Retain();
    for (VJSONArray* array : arrays) array->Retain();
    // The members stay attached while they empty, so the counts follow the cleared links.
    for (VJSONObject* object : objects) {
        object->ClearInternalProperties();
        object->Release();
    }
    for (VJSONArray* array : arrays) {
        array->ClearFromGraph();
        array->Release();
    }
    Release();
    return true;
}

}  // namespace nuxo
