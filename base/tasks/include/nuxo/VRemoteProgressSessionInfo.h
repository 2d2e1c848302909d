// The state of a progress indicator as it travels to another process: session count, versions,
// the stop request, and either the whole session stack or only the innermost record as a delta.
// Its bag form ("DistantSessionInfo") is a wire format: fFlags says which keys follow.
#pragma once

#include <deque>

#include "nuxo/VObject.h"
#include "nuxo/VProgressIndicatorInfo.h"

namespace nuxo {

class VValueBag;

class VRemoteProgressSessionInfo : public VObject {
public:
    enum : uint32_t {
        kSessionCount = 0x01,
        kChangesVersion = 0x02,
        kSessionVersion = 0x04,
        kMasterSessionVersion = 0x08,
        kUserAbort = 0x10,
        kCanInterrupt = 0x20,
        kInnermostOnly = 0x40,  // only the innermost record, usually as a delta
        kWholeStack = 0x80,
    };
    using SessionStack = std::deque<VProgressIndicatorInfo>;

    VRemoteProgressSessionInfo() = default;
    // A copy of the pointed object, or the default one from null.
    explicit VRemoteProgressSessionInfo(const VRemoteProgressSessionInfo* inOther);
    VRemoteProgressSessionInfo(const VRemoteProgressSessionInfo&) = default;
    VRemoteProgressSessionInfo& operator=(const VRemoteProgressSessionInfo&) = default;
    ~VRemoteProgressSessionInfo() override = default;

    CharSet DebugDump(char* buffer, int& ioSize) const override;

    // Clears everything but fUpdateFlags.
    void Reset();
    // Carries inCurrent after the whole inStack when given, else inCurrent alone when a session is
    // open.
    void FromProgressInfo(const VProgressIndicatorInfo* inCurrent, const SessionStack* inStack, int32_t inCount,
                          uint32_t inChangesVersion, uint32_t inSessionVersion, uint32_t inMasterSessionVersion);

    void SaveToBag(VValueBag& ioBag, VString& outKind, const VRemoteProgressSessionInfo* inPrevious) const;
    void LoadFromBag(const VValueBag& inBag);

    int32_t fSessionCount = 0;
    SessionStack fSessionStack;
    uint32_t fChangesVersion = 0;
    uint32_t fMasterSessionVersion = 0;
    uint32_t fSessionVersion = 0;
    bool fUserAbort = false;
    bool fCanInterrupt = false;
    uint32_t fFlags = 0;
    uint32_t fUpdateFlags = 0;
};

}  // namespace nuxo
