// The metrics collector: records of long activities kept as JSON objects while a session runs.
// fLock guards the records and the session's changes; CreateBind reads the session without it.
#include "nuxo/VMetricsManager.h"

#include <cstdio>

#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONCloner.h"
#include "nuxo/VJSONObject.h"

namespace nuxo {

VMetricsManager VMetricsManager::sMetricsSingleton;

VMetricsManager::~VMetricsManager() {
    for (auto bind = fBinds.rbegin(); bind != fBinds.rend(); ++bind) (*bind)->Release();
    fBinds.clear();
}

void VMetricsManager::StartSession(unsigned long long inMinDurationMs, bool inProgresses, bool inDebugLogEntries,
                                   bool inRequestLogEntries) {
    StLocker<VCriticalSection> lock(&fLock);
    fMinDuration.store(inMinDurationMs, std::memory_order_relaxed);
    fKindMask.store((inProgresses ? 1u << eMetricsProgressSession : 0u) |
                        (inDebugLogEntries ? 1u << eMetricsDebugLogEntry : 0u) |
                        (inRequestLogEntries ? 1u << eMetricsRequestLogEntry : 0u),
                    std::memory_order_relaxed);
}

VJSONObject* VMetricsManager::CreateBind(EMetricsKindBit inKind, unsigned long long inDurationMs) {
    if (inDurationMs < fMinDuration.load(std::memory_order_relaxed)) return nullptr;
    uint32_t bit = uint32_t(inKind) % 32;
    if ((fKindMask.load(std::memory_order_relaxed) & (1u << bit)) == 0) return nullptr;
    auto* bind = new VJSONObject();
    bind->SetProperty(VString("activityKind"), VJSONValue(double(1u << bit)));
    bind->SetProperty(VString("activityDuration"), VJSONValue(double(inDurationMs) / 1000.0));
    return bind;
}

void VMetricsManager::BindDatas(VJSONObject* inBind, VJSONObject* inData) {
    if (inBind == nullptr) return;
    inBind->SetProperty(VString("activityData"), VJSONValue(inData));
    StLocker<VCriticalSection> lock(&fLock);
    inBind->Retain();
    fBinds.push_back(inBind);
}

void VMetricsManager::EndSession() {
    std::vector<VJSONObject*> dropped;
    {
        StLocker<VCriticalSection> lock(&fLock);
        fKindMask.store(0, std::memory_order_relaxed);
        dropped.swap(fBinds);
    }
    // Released outside the lock: a record's data may be big.
    for (VJSONObject* bind : dropped) bind->Release();
}

VJSONArray* VMetricsManager::CreateCollection() {
    auto* collection = new VJSONArray();
    StLocker<VCriticalSection> lock(&fLock);
    VJSONCloner cloner;
    for (VJSONObject* bind : fBinds) {
        VJSONValue copy(bind);
        if (cloner.CloneValue(copy) == VE_OK) collection->Push(copy);
    }
    return collection;
}

bool VMetricsManager::IsProgressesCollected() {
    StLocker<VCriticalSection> lock(&fLock);
    return (fKindMask.load(std::memory_order_relaxed) & (1u << eMetricsProgressSession)) != 0;
}

CharSet VMetricsManager::DebugDump(char* buffer, int& ioSize) const {
    size_t count;
    {
        StLocker<VCriticalSection> lock(&fLock);
        count = fBinds.size();
    }
    int written = snprintf(buffer, size_t(ioSize > 0 ? ioSize : 0), "metrics: %zu records, kinds 0x%x, at least %llu ms",
                           count, fKindMask.load(std::memory_order_relaxed),
                           static_cast<unsigned long long>(fMinDuration.load(std::memory_order_relaxed)));
    // snprintf tells what it would have written; a cut text fills the buffer but its last byte.
    if (written < 0 || ioSize <= 0)
        ioSize = 0;
    else if (written >= ioSize)
        ioSize -= 1;
    else
        ioSize = written;
    return VTC_UTF_8;
}

}  // namespace nuxo
