// Progress indicators: a stack of nested sessions that a long operation advances, and the
// process-wide manager that finds them by UUID.
// Only the working task changes the current value, without a lock; other tasks read an indicator
// through snapshots that the working task builds at its next progress call after they ask, or
// through fLock for the session stack. Lock order: the manager's lock before an indicator's.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VProgressIndicatorInfo.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VUUID.h"

namespace nuxo {

class VJSONObject;
class VRemoteProgressSessionInfo;
class VStream;
class VValueBag;
class VValueSingle;

class VProgressIndicator : public VObject, public IRefCountable {
public:
    using SessionStack = std::deque<VProgressIndicatorInfo>;

    VProgressIndicator();
    // For an indicator that mirrors a session of another process: its UUID and session version.
    VProgressIndicator(const VUUID& inUUID, int32_t inSessionVersion);
    ~VProgressIndicator() override;
    VProgressIndicator(const VProgressIndicator&) = delete;
    VProgressIndicator& operator=(const VProgressIndicator&) = delete;

    CharSet DebugDump(char* buffer, int& ioSize) const override;
    // The indicator's state for a peer: user info, title, sessions. Runs under fLock.
    virtual void SaveInfoToBag(VValueBag& ioBag);
    virtual bool IsManagerValid() const { return true; }

    // ---- sessions
    void BeginSession(int64_t inMax, const VString& inMessage);
    void BeginSession(int64_t inMax, const VString& inMessage, IProgressInfoCollector* inCollector);
    void BeginSession(int64_t inMax, const VString& inMessage, bool inCanInterrupt, IProgressInfoCollector* inCollector);
    void BeginUndeterminedSession(const VString& inMessage);
    void BeginUndeterminedSession(const VString& inMessage, bool inCanInterrupt, IProgressInfoCollector* inCollector);
    void BeginSession(int64_t inMax, int64_t inValue, const VString& inMessage, bool inCanInterrupt,
                      IProgressInfoCollector* inCollector);
    void EndSession();
    int32_t GetSessionCount() const { return fSessionCount.load(); }

    // ---- values and messages: false from a progress call means the operation should stop.
    bool Progress(int64_t inValue);
    bool Increment(int64_t inDelta = 1);
    bool Decrement(int64_t inDelta = 1);
    void SetMaxValue(int64_t inMax);
    int64_t GetMaxValue() const { return fSessionCount.load() > 0 ? fCurrent.GetMax() : 0; }
    int64_t GetCurrentValue() const { return fCurrent.GetValue(); }
    void SetMessage(const VString& inMessage);
    void SetMessageAndValue(const VString& inMessage, int64_t inValue);
    void SetMessageAndIncrementValue(const VString& inMessage, int64_t inDelta);
    void GetMessage(VString& outMessage) const;
    // Restarts the current session in place; readers are not told of it.
    void Reset(const VString& inMessage, int64_t inMax, int64_t inValue);
    // inForCurrentSession false sets the default of new sessions.
    void SetCanInterrupt(bool inValue, bool inForCurrentSession);
    void SetAttribute(const VString& inName, const VValueSingle& inValue);
    void RemoveAttribute(const VString& inName);
    void SetProgressInfoCollector(IProgressInfoCollector* inCollector, IProgressInfoCollector** outPrevious);
    void Lock() { fLock.Lock(); }
    void Unlock() { fLock.Unlock(); }

    // ---- what the owner of the progress display sets
    void SetUserAbort(bool inAbort) { fUserAbort.store(inAbort ? 1 : 0); }
    bool IsUserAborted() const { return fUserAbort.load() != 0; }
    void SetTitle(const VString& inTitle);
    void GetTitle(VString& outTitle) const;
    void SetUserInfo(const VString& inUserInfo);
    void GetUserInfo(VString& outUserInfo) const;
    void SetDefaultCollector(IProgressInfoCollector* inCollector) { fDefaultCollector = inCollector; }
    bool GetCanInterrupt() const { return fCanInterrupt; }
    const VUUID& GetUUID() const { return fUUID; }
    int32_t GetSessionVersion() const { return fSessionVersion; }
    int32_t GetChangesVersion() const { return fChangesVersion.load(); }
    int32_t GetOwnerTaskID() const { return fOwnerTaskID; }
    bool IsMirroring() const { return fRemoteMirroring != 0; }

    // ---- readers
    // The three-record summary, from the last snapshot (or the live records while mirroring);
    // false when there is none yet.
    bool GetProgressInfo(VProgressSessionInfo& outInfo);
    // The last snapshot (the caller releases it), or null.
    VRefCountedSessionInfo* RetainSessionsInfos() const;
    // Asks the working task for a new snapshot at its next progress call.
    void UpdateSessionsInfos();
    float ComputePercentDone() const;
    bool GetProgressInfo(const VUUID& inRecordUUID, VProgressIndicatorInfo& outInfo) const;
    // The data of the current session's activity record: its JSON form, the title, the extra
    // attributes ("extraInfo") and a copy of the collected information ("subOperations").
    VJSONObject* _BuildMetricsData() const;
    void SetProgressInfo(const VProgressIndicatorInfo& inInfo);

    // ---- remote sessions
    // The working side's export, as a delta against inPrevious when given; false when the lock is
    // busy or nothing changed since inPrevious.
    bool GetProgressInfo(VRemoteProgressSessionInfo& outInfo, const VRemoteProgressSessionInfo* inPrevious) const;
    // The watching side's import: mirrors the remote sessions above the local ones.
    void UpdateFromRemoteInfo(const VRemoteProgressSessionInfo& inInfo);
    void _CloseRemoteSession();
    void _CleanRemoteSession();
    // The identity of the indicator for a peer.
    VError WriteInfoForRemote(VStream& ioStream) const;
    void WriteInfoForRemote(VValueBag& ioBag, VString& outKind) const;

protected:
    virtual void DoBeginSession(int32_t inSessionCount);
    virtual void DoEndSession(int32_t inSessionCount);
    // The default lets other fibers run and answers false when the user asked to stop.
    virtual bool DoProgress();

private:
    friend class VProgressManager;

    void _Init();
    void _EndSession();
    // Ends the mirrored sessions, those above fRemoteBaseLevel.
    void _EndRemoteSessions();
    // Pushes records read from a peer as sessions (under fLock).
    void _PushRemoteSessions(const VRemoteProgressSessionInfo& inInfo, size_t inFirst);
    bool _AfterProgress();
    // Builds a snapshot when a reader asked for one since the last.
    void _CheckCollectInfo();
    void _FillSummary(const std::vector<const VProgressIndicatorInfo*>& inRecords, VProgressSessionInfo& outInfo) const;
    void _GetLiveRecords(std::vector<const VProgressIndicatorInfo*>& outRecords) const;
    // Records the current session as a metrics activity when metrics are collected.
    void DoMetrics();

    VUUID fUUID;
    mutable VCriticalSection fLock;
    SessionStack fSessionStack;
    VProgressIndicatorInfo fCurrent;
    std::atomic<int32_t> fSessionCount{0};  // changed under fLock, read by other tasks without it
    int32_t fRemoteMirroring = 0;
    uint32_t fMasterSessionVersion = 0;
    int32_t fRemoteBaseLevel = 0;
    bool fCanInterrupt = true;
    VString fTitle;
    int32_t fSessionVersion = 0;
    std::atomic<int32_t> fUserAbort{0};
    std::atomic<int32_t> fChangesVersion{0};
    VString fUserInfo;
    IProgressInfoCollector* fDefaultCollector = nullptr;
    mutable VCriticalSection fSnapshotLock;
    VRefCountedSessionInfo* fSnapshot = nullptr;
    VSyncEvent* fSyncEvent = nullptr;  // nothing sets it; released with the indicator
    uint32_t fCollectedVersion = 0xFFFFFFFFu;
    std::atomic<int32_t> fRequestedVersion{0};
    int32_t fOwnerTaskID = 0;
};

// Makes a standard indicator for the rest of the system; none is installed by the base library.
using VStdProgressCreator = VProgressIndicator* (*)(int32_t inKind, uint32_t inFlags);

class VProgressManager : public VObject {
public:
    VProgressManager() = default;
    ~VProgressManager() override = default;
    VProgressManager(const VProgressManager&) = delete;
    VProgressManager& operator=(const VProgressManager&) = delete;

    CharSet DebugDump(char* buffer, int& ioSize) const override;

    static bool Init();
    static bool Deinit();
    static VProgressManager* Get() { return sProgressManager.load(); }

    // The first indicator registered under a UUID keeps it.
    static void RegisterProgress(VProgressIndicator* inIndicator);
    static void UnregisterProgress(VProgressIndicator* inIndicator);
    static VProgressIndicator* RetainProgress(const VUUID& inUUID);
    static VProgressIndicator* CreateStdProgress(int32_t inKind, uint32_t inFlags);
    static void SetStdProgressCreator(VStdProgressCreator inCreator);

    // The last snapshot of every indicator with a session open, in UUID order; asks each for a
    // new one, which readers get at a later call.
    VError GetAllProgressInfo(std::vector<VRefPtr<VRefCountedSessionInfo>>& outInfos);

    // Adds one "ProgressInfo" element per indicator (only the first whose user info is
    // inUserInfo, when given).
    static void _GetProgressInfo(VValueBag& ioBag, const VString* inUserInfo);
    static VProgressIndicator* _RetainProgressIndicator(const VString& inUserInfo);

private:

    VCriticalSection fLock;
    std::map<VUUID, VProgressIndicator*> fIndicators;  // not retained: indicators unregister when destroyed
    VStdProgressCreator fCreator = nullptr;

    static std::atomic<VProgressManager*> sProgressManager;
};

// Adds a "ProgressInfo" element holding the indicator's state to the bag.
void _ProgressInfoToBag(VValueBag& ioBag, VProgressIndicator* inIndicator);

}  // namespace nuxo
