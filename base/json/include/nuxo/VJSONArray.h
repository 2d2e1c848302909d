// JSON arrays, which are also the collections of the language: a contiguous sequence of values,
// reference counted, shared between tasks when it holds a storage locker.
// A shared array may be read by any task but changed only by the task inside a use of its locker;
// every change takes StGraphLocker::sMutex first, then the locker's mutex.
#pragma once

#include <vector>

#include "nuxo/VJSONValue.h"

namespace nuxo {

class VJSONGraph;
class VStorageLocker;
class VJSONCloner;
struct VJSONDeepEqualGuard;

// The strict order of a sort: true when the first value must come before the second.
class IJSONValueComparator {
public:
    virtual ~IJSONValueComparator() = default;
    virtual bool operator()(const VJSONValue& inFirst, const VJSONValue& inSecond) = 0;
};

class VJSONArray : public VObject, public IRefCountable {
public:
    // With inShared, a new single locker of the array's own.
    explicit VJSONArray(bool inShared = false);
    explicit VJSONArray(VStorageLocker* inLocker);
    ~VJSONArray() override;
    VJSONArray(const VJSONArray&) = delete;
    VJSONArray& operator=(const VJSONArray&) = delete;

    int32_t Retain(const char* inDebugInfo = nullptr) const override;
    int32_t Release(const char* inDebugInfo = nullptr) const override;

    // Reading. GetAt does not check the index: the caller tests the count first.
    size_t GetCount() const;
    VJSONValue GetAt(size_t inIndex) const;
    void GetValues(std::vector<VJSONValue>& outValues) const;
    int32_t GetStampAt(size_t inIndex) const;
    void TouchStampAt(size_t inIndex);
    VError GetString(VString& outText, VJSONArraySet* inArraysBeingConverted = nullptr) const;
    bool DeepEqualTo(const VJSONArray* inOther, const VCompareOptions& inOptions) const;
    bool _DeepEqualTo(const VJSONArray* inOther, const VCompareOptions& inOptions, VJSONDeepEqualGuard& ioGuard) const;
    void JoinAsString(const VString& inSeparator, VString& outText, bool inKeepEmpty, bool inNullAsText) const;
    // An object whose "ranges" lists the runs of elements found in the selection array.
    VJSONValue GetSelectedRows(const VJSONValue& inSelection) const;

    // Changing. On a shared array each needs the calling task inside a use of the locker.
    bool SetAt(size_t inIndex, const VJSONValue& inValue);
    bool SetAt_unchecked(size_t inIndex, const VJSONValue& inValue);
    bool Push(const VJSONValue& inValue);
    void RemoveAt(size_t inIndex, size_t inCount = 1);
    bool Resize(size_t inCount);
    bool Resize(size_t inCount, JSONType inFillType);
    void Clear();
    void SwapValues(std::vector<VJSONValue>& ioValues);
    bool Concatenate(const VJSONArray* inOther);
    void Sort(IJSONValueComparator* inComparator);
    void SetJSONStamp(VJSONStamp* inStamp);
    VJSONStamp* GetJSONStamp() const { return fStamp; }
    // A copy as the cloner decides (VJSONCloner.cpp); a partly filled copy stays in outValue.
    VError Clone(VJSONValue& outValue, VJSONCloner& inCloner) const;

    // Sharing.
    bool IsShared() const { return fStorageLocker != nullptr; }
    VRefPtr<VStorageLocker> GetStorageLocker() const;
    void SetStorageLocker(VStorageLocker* inLocker);
    void _SetStorageLocker(VStorageLocker* inLocker);
    VStorageLocker* _GetStorageLocker() const { return fStorageLocker; }
    int32_t GetSharedID() const;

    // Graph bookkeeping (see VJSONGraph).
    VJSONGraph* DisconnectAll(size_t inStart);
    void ClearFromGraph();
    VJSONGraph* _GetGraph() const { return fGraph; }
    VJSONGraph** _GetGraphField() { return &fGraph; }
    int32_t _GetGraphHolders() const { return fGraphHolders; }
    void _AddGraphHolder(int32_t inDelta) { fGraphHolders += inDelta; }
    const std::vector<VJSONValue>& _GetValues() const { return fValues; }
    // Loose links, as for objects (see VJSONGraph::AttachLoose).
    bool _HasLooseLinks() const { return fLooseLinks; }
    void _SetLooseLinks(bool inLoose) { fLooseLinks = inLoose; }
    // Fills a new plain array that no other task can see yet, without locks and without connections.
    bool _AdoptValues(std::vector<VJSONValue>& ioValues);

    static std::atomic<int32_t> sCount;
    static std::atomic<int32_t> sTaskToMonitor;
    static int32_t sTaskCounter;

private:
    friend class VJSONGraph;
    void _SetGraph(VJSONGraph* inGraph);
    bool _CheckUse() const;
    void _DropElement(const VJSONValue& inValue, bool inReleaseUnreachable);
    bool _StoreAt(size_t inIndex, const VJSONValue& inValue);
    bool _AcceptShared(const VJSONValue& inValue);
    void _ReserveForGrowth(size_t inCount);
    void _Construct();

    std::vector<VJSONValue> fValues;
    VJSONGraph* fGraph = nullptr;
    int32_t fGraphHolders = 0;
    VStorageLocker* fStorageLocker = nullptr;
    VJSONStamp* fStamp = nullptr;
    bool fLooseLinks = false;
};

}  // namespace nuxo
