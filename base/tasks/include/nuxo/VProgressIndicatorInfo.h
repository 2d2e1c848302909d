// Progress records: one VProgressIndicatorInfo describes one progress session (message, value,
// maximum, start, extra attributes), and the two containers that carry records to readers.
// A record has no lock: the indicator that holds it guards it. The bag form (full, or a delta
// against an earlier record) is what travels between processes, so its keys and flags are fixed.
#pragma once

#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "nuxo/VUUID.h"

namespace nuxo {

class VJSONObject;
class VProgressIndicator;
class VValueBag;
class VValueSingle;

// Asked, when a reader wants a snapshot, for extra JSON information about a running session.
class IProgressInfoCollector {
public:
    virtual ~IProgressInfoCollector() = default;
    // inOutermost is true for the first session handled. The caller owns the result (may be null).
    virtual VJSONObject* RetainCollectedInfo(VProgressIndicator* inIndicator, bool inOutermost) = 0;
};

class VProgressIndicatorInfo : public VObject {
public:
    // Which fields a bag form carries.
    enum : uint32_t {
        kUpdateMessage = 0x01,
        kUpdateValue = 0x02,
        kUpdateMax = 0x04,
        kUpdateStartTime = 0x08,
        kUpdateCanInterrupt = 0x10,
        kUpdateExtraInfoVersion = 0x20,
        kUpdateExtraInfo = 0x40,
        kUpdateAll = 0x400,
    };

    VProgressIndicatorInfo();
    VProgressIndicatorInfo(const VProgressIndicatorInfo& inOther);
    ~VProgressIndicatorInfo() override;

    // Copies everything but the start mark and the remote mark.
    VProgressIndicatorInfo& operator=(const VProgressIndicatorInfo& inOther);
    // Null empties the record, keeping its task, UUID, start mark and remote mark.
    VProgressIndicatorInfo& operator=(const VProgressIndicatorInfo* inOther);

    CharSet DebugDump(char* buffer, int& ioSize) const override;

    // A new session from nothing: value, maximum and message cleared, started now, no extras.
    void Reset();
    void _ResetStartTime();

    // The extra attributes; each change raises their version.
    void SetAttribute(const VString& inName, const VValueSingle& inValue);
    void RemoveAttribute(const VString& inName);
    VValueBag* RetainExtraInfoBag() const;

    // The message with its placeholders ({curValue}, {maxValue}, {rateValue}, {startTime},
    // {duration}) filled; an empty message leaves outMessage as it was.
    void GetMessage(VString& outMessage) const;
    void GetJSONObject(VJSONObject& outObject) const;

    // Without inPrevious the full form, else only what differs from it. outKind receives the name
    // callers file the bag under.
    void SaveToBag(VValueBag& ioBag, VString& outKind, const VProgressIndicatorInfo* inPrevious) const;
    void LoadFromBag(const VValueBag& inBag);
    // Takes over the flagged fields of a record read from a peer; never its start time.
    void UpdateFromRemoteInfo(const VProgressIndicatorInfo& inSource, uint32_t inUpdateFlags);

    // ---- fields
    int32_t GetTaskID() const { return fTaskID; }
    const VUUID& GetUUID() const { return fUUID; }
    const VString& GetRawMessage() const { return fMessage; }
    void SetRawMessage(const VString& inMessage) { fMessage = inMessage; }
    int64_t GetValue() const { return fValue; }
    void SetValue(int64_t inValue) { fValue = inValue; }
    int64_t GetMax() const { return fMax; }
    void SetMax(int64_t inMax) { fMax = inMax; }
    uint32_t GetStartTime() const { return fStartTime; }
    void SetStartTime(uint32_t inStartTime) { fStartTime = inStartTime; }
    bool IsStarted() const { return fStarted; }
    bool GetCanInterrupt() const { return fCanInterrupt; }
    void SetCanInterrupt(bool inCanInterrupt) { fCanInterrupt = inCanInterrupt; }
    bool IsRemote() const { return fIsRemote; }
    void SetIsRemote(bool inRemote) { fIsRemote = inRemote; }
    uint32_t GetExtraInfoBagVersion() const { return fExtraInfoBagVersion; }
    IProgressInfoCollector* GetCollector() const { return fCollector; }
    void SetCollector(IProgressInfoCollector* inCollector) { fCollector = inCollector; }
    VJSONObject* GetCollectedInfo() const { return fCollectedInfo; }
    // Adopts the caller's reference (null releases the one held).
    void AdoptCollectedInfo(VJSONObject* inInfo);
    // A deep copy of the collected information (the caller releases it), or null.
    VJSONObject* RetainCollectedInfoCopy() const;
    // Milliseconds since the start, on the system clock (which wraps around).
    uint32_t GetElapsedMilliseconds() const;

private:
    void _CopyFrom(const VProgressIndicatorInfo& inOther);
    void _SetExtraInfoBagCopy(const VValueBag* inBag);

    int32_t fTaskID = 0;
    VUUID fUUID;
    VString fMessage;
    int64_t fValue = 0;
    int64_t fMax = 0;
    uint32_t fStartTime = 0;
    bool fStarted = false;
    bool fCanInterrupt = true;
    bool fIsRemote = false;
    VValueBag* fExtraInfoBag = nullptr;
    uint32_t fExtraInfoBagVersion = 0;
    IProgressInfoCollector* fCollector = nullptr;
    VJSONObject* fCollectedInfo = nullptr;
};

// What a progress dialog shows: the outermost session, the parent of the innermost and the
// innermost (fewer when fewer are open; the unused ones are emptied).
class VProgressSessionInfo {
public:
    VProgressSessionInfo() = default;
    VProgressSessionInfo(const VProgressSessionInfo&) = default;
    VProgressSessionInfo& operator=(const VProgressSessionInfo&) = default;

    // inRecords: the open sessions, outermost first.
    void _FromRecords(const std::vector<const VProgressIndicatorInfo*>& inRecords);

    VProgressIndicatorInfo fOuterInfo;
    VProgressIndicatorInfo fMiddleInfo;
    VProgressIndicatorInfo fInnerInfo;
    int32_t fSessionCount = 0;
    uint32_t fVisibleCount = 0;
    float fPercentDone = 0;
    uint32_t fChangesVersion = 0;
};

// A shared, immutable snapshot of every record of an indicator, outermost first.
class VRefCountedSessionInfo : public VObject, public IRefCountable {
public:
    // Takes ownership of the heap-allocated vector and of its records.
    explicit VRefCountedSessionInfo(std::vector<VProgressIndicatorInfo*>* inRecords);
    ~VRefCountedSessionInfo() override;
    VRefCountedSessionInfo(const VRefCountedSessionInfo&) = delete;
    VRefCountedSessionInfo& operator=(const VRefCountedSessionInfo&) = delete;

    const std::vector<VProgressIndicatorInfo*>& GetInfos() const { return *fRecords; }
    size_t GetCount() const { return fRecords->size(); }

private:
    std::vector<VProgressIndicatorInfo*>* fRecords;
};

// The share of the whole work done, as a fraction (1 when all is done), for open sessions given
// outermost first. An undetermined innermost session gives its value as it is.
float ComputeProgressPercentDone(const std::vector<const VProgressIndicatorInfo*>& inRecords);

}  // namespace nuxo
