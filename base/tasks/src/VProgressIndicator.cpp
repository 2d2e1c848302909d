// Progress indicators: nested sessions, progress calls, snapshots for readers and the metrics of
// finished sessions.
// Progress calls are the hot path: without a pending snapshot request they cost a comparison, a
// counter increment and the yield, and take no lock. Everything that replaces a text or a bag of
// the current record takes fLock, because exporters copy that record under it from other tasks.
#include "nuxo/VProgressIndicator.h"

#include <algorithm>
#include <cstdio>

#include "nuxo/StStringConverter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VMetricsManager.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

VProgressIndicator::VProgressIndicator() : fUUID(true) {
    _Init();
    VProgressManager::RegisterProgress(this);
}

VProgressIndicator::VProgressIndicator(const VUUID& inUUID, int32_t inSessionVersion) : fUUID(inUUID) {
    _Init();
    fSessionVersion = inSessionVersion;
    VProgressManager::RegisterProgress(this);
}

VProgressIndicator::~VProgressIndicator() {
    VProgressManager::UnregisterProgress(this);
    if (fSyncEvent != nullptr) {
        fSyncEvent->Reset();
        fSyncEvent->Release();
    }
    if (fSnapshot != nullptr) fSnapshot->Release();
}

void VProgressIndicator::_Init() {
    fSessionCount.store(0);
    fRemoteMirroring = 0;
    fMasterSessionVersion = 0;
    fRemoteBaseLevel = 0;
    fCanInterrupt = true;
    fSessionVersion = 0;
    fUserAbort.store(0);
    fChangesVersion.store(0);
    fDefaultCollector = nullptr;
    fSnapshot = nullptr;
    fSyncEvent = nullptr;
    fCollectedVersion = 0xFFFFFFFFu;
    fRequestedVersion.store(0);
    fOwnerTaskID = 0;
}

CharSet VProgressIndicator::DebugDump(char* buffer, int& ioSize) const {
    VString uuid;
    fUUID.GetString(uuid);
    StStringConverter<char> uuidText(uuid, VTC_UTF_8);
    int written = std::snprintf(buffer, size_t(std::max(ioSize, 0)), "progress %.*s: %d session(s), %lld of %lld",
                                int(uuidText.GetLength()), uuidText.GetCPointer() != nullptr ? uuidText.GetCPointer() : "",
                                fSessionCount.load(), (long long)fCurrent.GetValue(),
                                (long long)fCurrent.GetMax());
    ioSize = std::max(0, std::min(written, ioSize - 1));
    return VTC_UTF_8;
}

// ---- sessions

void VProgressIndicator::BeginSession(int64_t inMax, const VString& inMessage) {
    BeginSession(inMax, 0, inMessage, fCanInterrupt, fDefaultCollector);
}

void VProgressIndicator::BeginSession(int64_t inMax, const VString& inMessage, IProgressInfoCollector* inCollector) {
    BeginSession(inMax, 0, inMessage, fCanInterrupt, inCollector);
}

void VProgressIndicator::BeginSession(int64_t inMax, const VString& inMessage, bool inCanInterrupt,
                                      IProgressInfoCollector* inCollector) {
    BeginSession(inMax, 0, inMessage, inCanInterrupt, inCollector);
}

void VProgressIndicator::BeginUndeterminedSession(const VString& inMessage) {
    BeginSession(-1, 0, inMessage, fCanInterrupt, fDefaultCollector);
}

void VProgressIndicator::BeginUndeterminedSession(const VString& inMessage, bool inCanInterrupt,
                                                  IProgressInfoCollector* inCollector) {
    BeginSession(-1, 0, inMessage, inCanInterrupt, inCollector);
}

void VProgressIndicator::BeginSession(int64_t inMax, int64_t inValue, const VString& inMessage, bool inCanInterrupt,
                                      IProgressInfoCollector* inCollector) {
    if (fSessionCount.load() == 0) fOwnerTaskID = VTaskMgr::GetCurrentTaskID();
    StLocker<VCriticalSection> lock(fLock);
    ++fChangesVersion;
    if (fSessionCount.load() == 0) {
        ++fSessionVersion;
        if (inCollector == nullptr) inCollector = fDefaultCollector;
    } else {
        fSessionStack.push_back(fCurrent);
    }
    fCurrent.SetRawMessage(inMessage);
    fCurrent.SetValue(inValue);
    fCurrent.SetMax(inMax);
    fCurrent.SetCanInterrupt(inCanInterrupt);
    fCurrent._ResetStartTime();
    fCurrent.SetCollector(inCollector);
    fCurrent.AdoptCollectedInfo(nullptr);
    DoBeginSession(++fSessionCount);
}

void VProgressIndicator::EndSession() {
    if (fSessionCount.load() == 0) return;
    if (fRemoteMirroring != 0) {
        StLocker<VCriticalSection> lock(fLock);
        _EndRemoteSessions();
        fRemoteMirroring = 0;
    }
    _EndSession();
}

void VProgressIndicator::_EndSession() {
    StLocker<VCriticalSection> lock(fLock);
    // Ending the mirrored sessions may have closed everything: never count below zero.
    if (fSessionCount.load() <= 0) return;
    _CheckCollectInfo();
    ++fChangesVersion;
    if (!fSessionStack.empty()) {
        fCurrent = fSessionStack.back();
        fSessionStack.pop_back();
    }
    DoEndSession(fSessionCount.load());
    if (--fSessionCount == 0) ++fSessionVersion;
    DoMetrics();
}

void VProgressIndicator::_EndRemoteSessions() {
    if (fRemoteMirroring == 0) return;
    while (fSessionCount.load() > fRemoteBaseLevel) _EndSession();
}

void VProgressIndicator::DoBeginSession(int32_t) {}

void VProgressIndicator::DoEndSession(int32_t) {}

// ---- values and messages

bool VProgressIndicator::DoProgress() {
    VTaskMgr::Yield();
    return fUserAbort.load() != 1;
}

bool VProgressIndicator::_AfterProgress() {
    bool goOn = DoProgress();
    if (goOn && fCanInterrupt) {
        VTask* task = VTask::GetCurrent();
        if (task != nullptr && task->GetState() >= TS_DYING) goOn = false;
    }
    return goOn;
}

bool VProgressIndicator::Progress(int64_t inValue) {
    _CheckCollectInfo();
    if (fSessionCount.load() == 0) return true;
    ++fChangesVersion;
    fCurrent.SetValue(inValue);
    return _AfterProgress();
}

bool VProgressIndicator::Increment(int64_t inDelta) {
    _CheckCollectInfo();
    if (fSessionCount.load() == 0) return true;
    ++fChangesVersion;
    fCurrent.SetValue(fCurrent.GetValue() + inDelta);
    return _AfterProgress();
}

bool VProgressIndicator::Decrement(int64_t inDelta) {
    _CheckCollectInfo();
    if (fSessionCount.load() == 0) return true;
    ++fChangesVersion;
    fCurrent.SetValue(fCurrent.GetValue() - inDelta);
    return _AfterProgress();
}

void VProgressIndicator::SetMaxValue(int64_t inMax) {
    if (fSessionCount.load() == 0) return;
    ++fChangesVersion;
    fCurrent.SetMax(inMax);
}

void VProgressIndicator::SetMessage(const VString& inMessage) {
    _CheckCollectInfo();
    if (fSessionCount.load() == 0) return;
    StLocker<VCriticalSection> lock(fLock);
    ++fChangesVersion;
    fCurrent.SetRawMessage(inMessage);
}

void VProgressIndicator::SetMessageAndValue(const VString& inMessage, int64_t inValue) {
    _CheckCollectInfo();
    if (fSessionCount.load() == 0) return;
    StLocker<VCriticalSection> lock(fLock);
    ++fChangesVersion;
    fCurrent.SetRawMessage(inMessage);
    fCurrent.SetValue(inValue);
}

void VProgressIndicator::SetMessageAndIncrementValue(const VString& inMessage, int64_t inDelta) {
    _CheckCollectInfo();
    if (fSessionCount.load() == 0) return;
    StLocker<VCriticalSection> lock(fLock);
    ++fChangesVersion;
    fCurrent.SetRawMessage(inMessage);
    fCurrent.SetValue(fCurrent.GetValue() + inDelta);
}

void VProgressIndicator::GetMessage(VString& outMessage) const {
    StLocker<VCriticalSection> lock(fLock);
    fCurrent.GetMessage(outMessage);
}

void VProgressIndicator::Reset(const VString& inMessage, int64_t inMax, int64_t inValue) {
    if (fSessionCount.load() == 0) return;
    StLocker<VCriticalSection> lock(fLock);
    fCurrent.SetRawMessage(inMessage);
    fCurrent.SetValue(inValue);
    fCurrent.SetMax(inMax);
    fCurrent.SetCanInterrupt(true);
    fCurrent._ResetStartTime();
    fCurrent.SetCollector(nullptr);
    fCurrent.AdoptCollectedInfo(nullptr);
}

void VProgressIndicator::SetCanInterrupt(bool inValue, bool inForCurrentSession) {
    if (!inForCurrentSession) {
        fCanInterrupt = inValue;
    } else if (fSessionCount.load() > 0) {
        ++fChangesVersion;
        fCurrent.SetCanInterrupt(inValue);
    }
}

void VProgressIndicator::SetAttribute(const VString& inName, const VValueSingle& inValue) {
    if (fSessionCount.load() == 0) return;
    StLocker<VCriticalSection> lock(fLock);
    ++fChangesVersion;
    fCurrent.SetAttribute(inName, inValue);
}

void VProgressIndicator::RemoveAttribute(const VString& inName) {
    if (fSessionCount.load() == 0) return;
    StLocker<VCriticalSection> lock(fLock);
    ++fChangesVersion;
    fCurrent.RemoveAttribute(inName);
}

void VProgressIndicator::SetProgressInfoCollector(IProgressInfoCollector* inCollector,
                                                  IProgressInfoCollector** outPrevious) {
    if (fSessionCount.load() == 0) return;
    if (outPrevious != nullptr) *outPrevious = fCurrent.GetCollector();
    fCurrent.SetCollector(inCollector);
}

void VProgressIndicator::SetTitle(const VString& inTitle) {
    StLocker<VCriticalSection> lock(fLock);
    fTitle = inTitle;
}

void VProgressIndicator::GetTitle(VString& outTitle) const {
    StLocker<VCriticalSection> lock(fLock);
    outTitle = fTitle;
}

void VProgressIndicator::SetUserInfo(const VString& inUserInfo) {
    StLocker<VCriticalSection> lock(fLock);
    fUserInfo = inUserInfo;
}

void VProgressIndicator::GetUserInfo(VString& outUserInfo) const {
    StLocker<VCriticalSection> lock(fLock);
    outUserInfo = fUserInfo;
}

// ---- snapshots and readers

void VProgressIndicator::_CheckCollectInfo() {
    if (uint32_t(fRequestedVersion.load()) == fCollectedVersion || fSessionCount.load() == 0) return;
    // Rare: a reader asked. The lock keeps a remote import from reshaping the stack meanwhile.
    StLocker<VCriticalSection> lock(fLock);
    auto* records = new std::vector<VProgressIndicatorInfo*>;
    records->reserve(fSessionStack.size() + 1);
    bool first = true;
    auto collect = [&](VProgressIndicatorInfo& record) {
        if (IProgressInfoCollector* collector = record.GetCollector()) {
            record.AdoptCollectedInfo(collector->RetainCollectedInfo(this, first));
            first = false;
        }
        records->push_back(new VProgressIndicatorInfo(record));
    };
    for (VProgressIndicatorInfo& record : fSessionStack) collect(record);
    collect(fCurrent);
    auto* snapshot = new VRefCountedSessionInfo(records);
    {
        StLocker<VCriticalSection> snapshotLock(fSnapshotLock);
        std::swap(snapshot, fSnapshot);
    }
    if (snapshot != nullptr) snapshot->Release();
    fCollectedVersion = uint32_t(fRequestedVersion.load());
}

void VProgressIndicator::UpdateSessionsInfos() {
    if (fSessionCount.load() > 0) ++fRequestedVersion;
}

VRefCountedSessionInfo* VProgressIndicator::RetainSessionsInfos() const {
    StLocker<VCriticalSection> lock(fSnapshotLock);
    if (fSnapshot != nullptr) fSnapshot->Retain();
    return fSnapshot;
}

void VProgressIndicator::_GetLiveRecords(std::vector<const VProgressIndicatorInfo*>& outRecords) const {
    outRecords.clear();
    if (fSessionCount.load() == 0) return;
    for (const VProgressIndicatorInfo& record : fSessionStack) outRecords.push_back(&record);
    outRecords.push_back(&fCurrent);
}

void VProgressIndicator::_FillSummary(const std::vector<const VProgressIndicatorInfo*>& inRecords,
                                      VProgressSessionInfo& outInfo) const {
    outInfo._FromRecords(inRecords);
    outInfo.fChangesVersion = uint32_t(fChangesVersion.load());
}

bool VProgressIndicator::GetProgressInfo(VProgressSessionInfo& outInfo) {
    std::vector<const VProgressIndicatorInfo*> records;
    if (fRemoteMirroring != 0) {
        // Mirrored records change only under the lock, by imports: they can be read live.
        if (!fLock.TryToLock()) return false;
        _GetLiveRecords(records);
        if (!records.empty()) _FillSummary(records, outInfo);
        fLock.Unlock();
        return !records.empty();
    }
    UpdateSessionsInfos();
    VRefPtr<VRefCountedSessionInfo> snapshot = VRefPtr<VRefCountedSessionInfo>::Adopt(RetainSessionsInfos());
    if (!snapshot) return false;
    records.assign(snapshot->GetInfos().begin(), snapshot->GetInfos().end());
    _FillSummary(records, outInfo);
    return true;
}

float VProgressIndicator::ComputePercentDone() const {
    std::vector<const VProgressIndicatorInfo*> records;
    _GetLiveRecords(records);
    return ComputeProgressPercentDone(records);
}

bool VProgressIndicator::GetProgressInfo(const VUUID& inRecordUUID, VProgressIndicatorInfo& outInfo) const {
    StLocker<VCriticalSection> lock(fLock);
    if (fCurrent.GetUUID() == inRecordUUID) {
        outInfo = fCurrent;
        return true;
    }
    for (const VProgressIndicatorInfo& record : fSessionStack) {
        if (record.GetUUID() == inRecordUUID) {
            outInfo = record;
            return true;
        }
    }
    return false;
}

void VProgressIndicator::SetProgressInfo(const VProgressIndicatorInfo& inInfo) {
    StLocker<VCriticalSection> lock(fLock);
    if (fSessionCount.load() == 0) return;
    ++fChangesVersion;
    fCurrent = inInfo;
}

// ---- metrics

VJSONObject* VProgressIndicator::_BuildMetricsData() const {
    auto* data = new VJSONObject;
    fCurrent.GetJSONObject(*data);
    data->SetProperty("title", VJSONValue(fTitle));
    if (VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(fCurrent.RetainExtraInfoBag())) {
        VError error = VE_OK;
        VJSONObject* extraObject = extra->BuildJSONObject(error);
        if (extraObject != nullptr) {
            if (error == VE_OK) data->SetProperty("extraInfo", VJSONValue(extraObject));
            extraObject->Release();
        }
    }
    if (VJSONObject* collected = fCurrent.RetainCollectedInfoCopy()) {
        data->SetProperty("subOperations", VJSONValue(collected));
        collected->Release();
    }
    return data;
}

void VProgressIndicator::DoMetrics() {
    if (!fCurrent.IsStarted()) return;
    VMetricsManager& metrics = VMetricsManager::sMetricsSingleton;
    VJSONObject* bind = metrics.CreateBind(eMetricsProgressSession, fCurrent.GetElapsedMilliseconds());
    if (bind == nullptr) return;  // progress metrics off, or shorter than the session's minimum
    VJSONObject* data = _BuildMetricsData();
    metrics.BindDatas(bind, data);
    data->Release();
    bind->Release();
}

}  // namespace nuxo
