// The reference graph: objects and arrays that hold other containers are grouped so that
// containers holding only each other (cycles) are emptied once nothing outside holds them, which
// lets reference counting free them.
// Every operation runs under StGraphLocker::sMutex, held by the caller. A release empties containers
// only when the reference counts summed at that moment are all explained by links between them.
#pragma once

#include <set>
#include <vector>

#include "nuxo/VSyncObject.h"
#include "nuxo/VJSONValue.h"

namespace nuxo {

class VJSONObject;
class VJSONArray;
class VStorageLocker;

// Takes the process-wide graph lock and, for a shared container, its locker's mutex; releases them
// in the reverse order.
class StGraphLocker {
public:
    StGraphLocker();
    explicit StGraphLocker(const VJSONObject* inObject);
    explicit StGraphLocker(const VJSONArray* inArray);
    ~StGraphLocker();
    StGraphLocker(const StGraphLocker&) = delete;
    StGraphLocker& operator=(const StGraphLocker&) = delete;

    // The one recursive lock over every graph and every change of a container's content.
    static VCriticalSection sMutex;

private:
    VStorageLocker* fLocker = nullptr;
};

class VJSONGraph : public VObject, public IRefCountable {
public:
    VJSONGraph() = default;

    static void Connect(VJSONGraph** ioHolderGraph, VJSONGraph** ioHeldGraph, VJSONObject* inHolderObject,
                        VJSONArray* inHolderArray, VJSONObject* inHeldObject, VJSONArray* inHeldArray);
    static void Connect(VJSONGraph** ioHolderGraph, const VJSONValue& inValue, VJSONObject* inHolderObject,
                        VJSONArray* inHolderArray);
    static void Disconnect(VJSONGraph* inGraph, const VJSONValue& inValue);

    // The text parser stores the objects and arrays it builds without connecting them: a fresh
    // document is a tree, which reference counting frees by itself, so it costs no graph. Such
    // "loose" links are counted only when a container that holds them takes part in a connection:
    // Connect first gives the container, and everything it reaches through loose links, the one
    // graph it would have had if every link had been connected when made. inSkip is the container
    // being connected, whose one new link Connect counts itself.
    static void AttachLoose(VJSONObject* inObject, VJSONArray* inArray, const void* inSkip);

    void CollectReferences(VJSONObject* inObject, VJSONArray* inArray);
    static void CollectObjectReferences(VJSONObject* inObject, std::set<VJSONObject*>& ioObjects,
                                        std::set<VJSONArray*>& ioArrays, int32_t& ioTotal, int32_t& ioHeldLinks);
    static void CollectArrayReferences(VJSONArray* inArray, std::set<VJSONObject*>& ioObjects,
                                       std::set<VJSONArray*>& ioArrays, int32_t& ioTotal, int32_t& ioHeldLinks);
    static void CollectObjectReferences(VJSONObject* inObject, std::vector<VJSONObject*>& ioObjects,
                                        std::vector<VJSONArray*>& ioArrays, int32_t& ioVisits, bool* outMetTwice);
    static void CollectArrayReferences(VJSONArray* inArray, std::vector<VJSONObject*>& ioObjects,
                                       std::vector<VJSONArray*>& ioArrays, int32_t& ioVisits, bool* outMetTwice);

    static void ReleaseObjectDependenciesIfNecessary(VJSONObject* inObject);
    static void ReleaseArrayDependenciesIfNecessary(VJSONArray* inArray);
    void ReleaseDependenciesIfNecessary(const IRefCountable* inUnused, std::vector<VJSONObject*>& inObjects,
                                        std::vector<VJSONArray*>& inArrays, int32_t inVisits);
    bool ReleaseGraphDependenciesIfNecessary(const IRefCountable* inUnused);

    bool MayHoldCycles() const { return fMayHoldCycles; }
    int32_t GetReferenceTotal() const { return fReferenceTotal; }
    int32_t GetHeldLinks() const { return fHeldLinks; }
    size_t GetObjectCount() const { return fObjects.size(); }
    size_t GetArrayCount() const { return fArrays.size(); }

    // Kept in step by the containers' Retain, Release and drops.
    void _AddReferences(int32_t inDelta) { fReferenceTotal += inDelta; }
    void _AddHeldLinks(int32_t inDelta) { fHeldLinks += inDelta; }
    void _RemoveObject(VJSONObject* inObject) { fObjects.erase(inObject); }
    void _RemoveArray(VJSONArray* inArray) { fArrays.erase(inArray); }

private:
    void _Absorb(VJSONGraph* inOther);
    // Counts the loose links of a container just made a member, and makes members of what they reach.
    void _AdoptLooseLinks(VJSONObject* inObject, VJSONArray* inArray, const void*& ioSkip);
    void _AdoptLooseLink(const VJSONValue& inValue, const void*& ioSkip);
    template <class Container>
    void _AdoptLooseContainer(Container* inContainer, std::set<Container*>& ioMembers);

    bool fMayHoldCycles = false;
    int32_t fReferenceTotal = 0;
    int32_t fHeldLinks = 0;
    std::set<VJSONObject*> fObjects;
    std::set<VJSONArray*> fArrays;
};

}  // namespace nuxo
