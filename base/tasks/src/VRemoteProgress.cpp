// Progress across processes: the working side exports its indicator (as a delta against what it
// sent last), the watching side imports it and mirrors the remote sessions above its own.
// The local sessions below fRemoteBaseLevel are never touched by an import; every import and
// export runs under the indicator's lock, and the export never waits for it.
#include "nuxo/VRemoteProgressSessionInfo.h"

#include <algorithm>
#include <cstdio>

#include "nuxo/VBagKey.h"
#include "nuxo/VProgressIndicator.h"
#include "nuxo/VScalars.h"
#include "nuxo/VStream.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

namespace {

const StBagKeyNoDefault<uint32_t, VLong> kFlagsKey("fFlags");
const StBagKeyNoDefault<int32_t, VLong> kSessionCountKey("fSessionCount");
const StBagKeyNoDefault<uint32_t, VLong> kChangesVersionKey("fChangesVersion");
const StBagKeyNoDefault<uint32_t, VLong> kSessionVersionKey("fSessionVersion");
const StBagKeyNoDefault<uint32_t, VLong> kMasterSessionVersionKey("fMasterSessionVersion");
const StBagKeyNoDefault<bool, VBoolean> kUserAbortKey("fUserAbort");
const StBagKeyNoDefault<bool, VBoolean> kCanInterruptKey("fCanInterrupt");
const StBagKeyNoDefault<uint32_t, VLong> kUpdateFlagsKey("fUpdateFlags");
const StPackedDictionaryKey kCurrentElement("fCurrent");
const StPackedDictionaryKey kSessionStackElement("fSessionStack");
const StPackedDictionaryKey kSessionInfoElement("SessionInfo");

void PutLong(VValueBag& ioBag, const StPackedDictionaryKey& inKey, int32_t inValue) {
    VLong value;
    value.FromLong(inValue);
    ioBag.SetAttribute(inKey, value);
}

void PutBoolean(VValueBag& ioBag, const StPackedDictionaryKey& inKey, bool inValue) {
    VBoolean value;
    value.FromBoolean(inValue ? 1 : 0);
    ioBag.SetAttribute(inKey, value);
}

// The record's full form in a new element of that name.
void AddFullRecord(VValueBag& ioBag, const StPackedDictionaryKey& inKey, const VProgressIndicatorInfo& inRecord) {
    auto* element = new VValueBag;
    VString kind;
    inRecord.SaveToBag(*element, kind, nullptr);
    ioBag.AddElement(inKey, element);
    element->Release();
}

}  // namespace

// ---- VRemoteProgressSessionInfo

VRemoteProgressSessionInfo::VRemoteProgressSessionInfo(const VRemoteProgressSessionInfo* inOther) {
    if (inOther != nullptr) *this = *inOther;
}

CharSet VRemoteProgressSessionInfo::DebugDump(char* buffer, int& ioSize) const {
    int written = std::snprintf(buffer, size_t(std::max(ioSize, 0)),
                                "remote progress: flags 0x%X, %d session(s), %zu record(s), changes %u", fFlags,
                                fSessionCount, fSessionStack.size(), fChangesVersion);
    ioSize = std::max(0, std::min(written, ioSize - 1));
    return VTC_UTF_8;
}

void VRemoteProgressSessionInfo::Reset() {
    fFlags = 0;
    fSessionCount = 0;
    fChangesVersion = 0;
    fMasterSessionVersion = 0;
    fSessionVersion = 0;
    fUserAbort = false;
    fCanInterrupt = false;
    fSessionStack.clear();
}

void VRemoteProgressSessionInfo::FromProgressInfo(const VProgressIndicatorInfo* inCurrent, const SessionStack* inStack,
                                                  int32_t inCount, uint32_t inChangesVersion,
                                                  uint32_t inSessionVersion, uint32_t inMasterSessionVersion) {
    fFlags |= kSessionCount | kChangesVersion | kSessionVersion | kMasterSessionVersion;
    fSessionCount = inCount;
    fChangesVersion = inChangesVersion;
    fSessionVersion = inSessionVersion;
    fMasterSessionVersion = inMasterSessionVersion;
    if (inStack != nullptr) {
        fFlags |= kWholeStack;
        if (inStack != &fSessionStack) fSessionStack = *inStack;
        if (inCurrent != nullptr) fSessionStack.push_back(*inCurrent);
    } else {
        // A reused object must not carry the records of an earlier export.
        fSessionStack.clear();
        if (inCurrent != nullptr && inCount > 0) {
            fSessionStack.push_back(*inCurrent);
            fFlags |= kInnermostOnly;
        }
    }
}

void VRemoteProgressSessionInfo::SaveToBag(VValueBag& ioBag, VString& outKind,
                                           const VRemoteProgressSessionInfo* inPrevious) const {
    PutLong(ioBag, kFlagsKey, int32_t(fFlags));
    if ((fFlags & kSessionCount) != 0) PutLong(ioBag, kSessionCountKey, fSessionCount);
    if ((fFlags & kChangesVersion) != 0) PutLong(ioBag, kChangesVersionKey, int32_t(fChangesVersion));
    if ((fFlags & kSessionVersion) != 0) PutLong(ioBag, kSessionVersionKey, int32_t(fSessionVersion));
    if ((fFlags & kMasterSessionVersion) != 0) PutLong(ioBag, kMasterSessionVersionKey, int32_t(fMasterSessionVersion));
    if ((fFlags & kUserAbort) != 0) PutBoolean(ioBag, kUserAbortKey, fUserAbort);
    if ((fFlags & kCanInterrupt) != 0) PutBoolean(ioBag, kCanInterruptKey, fCanInterrupt);
    if ((fFlags & kInnermostOnly) != 0) {
        if (!fSessionStack.empty()) {
            const bool asDelta = inPrevious != nullptr && inPrevious->fSessionCount >= 0 &&
                                 inPrevious->fSessionCount == fSessionCount && !inPrevious->fSessionStack.empty();
            auto* element = new VValueBag;
            VString kind;
            fSessionStack.back().SaveToBag(*element, kind, asDelta ? &inPrevious->fSessionStack.back() : nullptr);
            ioBag.AddElement(kCurrentElement, element);
            element->Release();
        }
    } else if ((fFlags & kWholeStack) != 0) {
        for (const VProgressIndicatorInfo& record : fSessionStack) AddFullRecord(ioBag, kSessionStackElement, record);
    }
    outKind = "DistantSessionInfo";
}

void VRemoteProgressSessionInfo::LoadFromBag(const VValueBag& inBag) {
    fSessionStack.clear();
    fUpdateFlags = 0;
    fFlags = 0;
    kFlagsKey.Get(&inBag, fFlags);
    auto read = [&](uint32_t inBit, const auto& inKey, auto& outField) {
        using Field = std::remove_reference_t<decltype(outField)>;
        outField = Field();
        if ((fFlags & inBit) != 0) inKey.Get(&inBag, outField);
    };
    read(kSessionCount, kSessionCountKey, fSessionCount);
    read(kChangesVersion, kChangesVersionKey, fChangesVersion);
    read(kSessionVersion, kSessionVersionKey, fSessionVersion);
    read(kMasterSessionVersion, kMasterSessionVersionKey, fMasterSessionVersion);
    read(kUserAbort, kUserAbortKey, fUserAbort);
    read(kCanInterrupt, kCanInterruptKey, fCanInterrupt);
    if ((fFlags & kInnermostOnly) != 0) {
        VBagArray* elements = inBag.GetElements(kCurrentElement);
        if (elements != nullptr && elements->GetCount() == 1) {
            const VValueBag* element = elements->GetNth(1);
            fSessionStack.emplace_back();
            fSessionStack.back().LoadFromBag(*element);
            kUpdateFlagsKey.Get(element, fUpdateFlags);
        }
    } else if ((fFlags & kWholeStack) != 0) {
        if (VBagArray* elements = inBag.GetElements(kSessionStackElement)) {
            for (VIndex i = 1; i <= elements->GetCount(); ++i) {
                fSessionStack.emplace_back();
                fSessionStack.back().LoadFromBag(*elements->GetNth(i));
                fSessionStack.back().SetIsRemote(true);
            }
        }
    }
}

// ---- the indicator's export

bool VProgressIndicator::GetProgressInfo(VRemoteProgressSessionInfo& outInfo,
                                         const VRemoteProgressSessionInfo* inPrevious) const {
    if (!fLock.TryToLock()) return false;
    outInfo.fFlags = 0;
    const int32_t changes = fChangesVersion.load();
    const int32_t count = fSessionCount.load();
    const bool aborted = fUserAbort.load() != 0;
    bool wholeStack = true;
    if (inPrevious != nullptr) {
        if (uint32_t(changes) == inPrevious->fChangesVersion) {
            fLock.Unlock();
            return false;
        }
        // Each state goes when it changed, each on its own: a stop request must reach the peer
        // even when the interruptibility stayed the same.
        if (aborted != inPrevious->fUserAbort) outInfo.fFlags |= VRemoteProgressSessionInfo::kUserAbort;
        if (fCanInterrupt != inPrevious->fCanInterrupt) outInfo.fFlags |= VRemoteProgressSessionInfo::kCanInterrupt;
        if (count == inPrevious->fSessionCount &&
            (count == 0 || (!inPrevious->fSessionStack.empty() &&
                            fCurrent.GetStartTime() == inPrevious->fSessionStack.back().GetStartTime())))
            wholeStack = false;
    } else {
        outInfo.fFlags = VRemoteProgressSessionInfo::kUserAbort | VRemoteProgressSessionInfo::kCanInterrupt;
    }
    // Kept whether sent or not, so that the info can serve as the next export's previous one.
    outInfo.fUserAbort = aborted;
    outInfo.fCanInterrupt = fCanInterrupt;
    outInfo.FromProgressInfo(count > 0 ? &fCurrent : nullptr, wholeStack ? &fSessionStack : nullptr, count,
                             uint32_t(changes), uint32_t(fSessionVersion), fMasterSessionVersion);
    fLock.Unlock();
    return true;
}

// ---- the indicator's import

void VProgressIndicator::_PushRemoteSessions(const VRemoteProgressSessionInfo& inInfo, size_t inFirst) {
    for (size_t i = inFirst; i < inInfo.fSessionStack.size(); ++i) {
        if (fSessionCount.load() > 0) fSessionStack.push_back(fCurrent);
        fCurrent = inInfo.fSessionStack[i];
        DoBeginSession(++fSessionCount);
    }
}

void VProgressIndicator::UpdateFromRemoteInfo(const VRemoteProgressSessionInfo& inInfo) {
    StLocker<VCriticalSection> lock(fLock);
    const uint32_t flags = inInfo.fFlags;
    if ((flags & VRemoteProgressSessionInfo::kUserAbort) != 0 && fUserAbort.load() == 0)
        fUserAbort.store(inInfo.fUserAbort ? 1 : 0);
    if ((flags & VRemoteProgressSessionInfo::kCanInterrupt) != 0) fCanInterrupt = inInfo.fCanInterrupt;

    if (fRemoteMirroring == 0) {
        if ((flags & VRemoteProgressSessionInfo::kWholeStack) == 0 || inInfo.fSessionCount == 0) return;
        fRemoteMirroring = 1;
        fRemoteBaseLevel = fSessionCount.load();
        if (fSessionCount.load() == 0) fSessionVersion = int32_t(inInfo.fSessionVersion);
        fMasterSessionVersion = inInfo.fSessionVersion;
        fChangesVersion.store(int32_t(inInfo.fChangesVersion));
        _PushRemoteSessions(inInfo, 0);
        return;
    }
    if (inInfo.fSessionCount == 0) {
        _CloseRemoteSession();
        return;
    }
    if (fRemoteBaseLevel > 0 && inInfo.fMasterSessionVersion != uint32_t(fSessionVersion)) {
        _CloseRemoteSession();
        return;
    }
    if ((flags & VRemoteProgressSessionInfo::kInnermostOnly) != 0) {
        if (uint32_t(fChangesVersion.load()) != inInfo.fChangesVersion && !inInfo.fSessionStack.empty()) {
            fCurrent.UpdateFromRemoteInfo(inInfo.fSessionStack.back(), inInfo.fUpdateFlags);
            fChangesVersion.store(int32_t(inInfo.fChangesVersion));
        }
    } else if ((flags & VRemoteProgressSessionInfo::kWholeStack) != 0) {
        if (inInfo.fSessionVersion != fMasterSessionVersion) {
            // Another top-level operation on the remote side: mirror it from scratch.
            _EndRemoteSessions();
            fSessionVersion = int32_t(inInfo.fSessionVersion);
            fMasterSessionVersion = inInfo.fSessionVersion;
            fChangesVersion.store(int32_t(inInfo.fChangesVersion));
            _PushRemoteSessions(inInfo, 0);
        } else if (uint32_t(fChangesVersion.load()) != inInfo.fChangesVersion) {
            // The same operation, perhaps with sessions begun or ended since: end the extra mirrored
            // sessions, update the ones both sides have, and begin the new ones.
            const size_t remoteCount = inInfo.fSessionStack.size();
            while (size_t(fSessionCount.load() - fRemoteBaseLevel) > remoteCount) _EndSession();
            const size_t mirrored = size_t(fSessionCount.load() - fRemoteBaseLevel);
            for (size_t i = 0; i < mirrored; ++i) {
                VProgressIndicatorInfo& local =
                    i + 1 == mirrored ? fCurrent : fSessionStack[size_t(fRemoteBaseLevel) + i];
                local = inInfo.fSessionStack[i];
            }
            _PushRemoteSessions(inInfo, mirrored);
            fChangesVersion.store(int32_t(inInfo.fChangesVersion));
        }
    }
}

void VProgressIndicator::_CloseRemoteSession() {
    StLocker<VCriticalSection> lock(fLock);
    _EndRemoteSessions();
    fRemoteMirroring = 0;
}

void VProgressIndicator::_CleanRemoteSession() {
    StLocker<VCriticalSection> lock(fLock);
    _EndRemoteSessions();
}

// ---- identity and state for a peer

VError VProgressIndicator::WriteInfoForRemote(VStream& ioStream) const {
    ioStream.Put(uint16_t(1));
    ioStream.PutValue(fUUID, false);
    return ioStream.Put(int32_t(fSessionVersion));
}

void VProgressIndicator::WriteInfoForRemote(VValueBag& ioBag, VString& outKind) const {
    ioBag.SetAttribute("uuid", fUUID);
    PutLong(ioBag, "version", fSessionVersion);
    outKind = "VProgressIndicator";
}

void VProgressIndicator::SaveInfoToBag(VValueBag& ioBag) {
    StLocker<VCriticalSection> lock(fLock);
    ioBag.SetAttribute("UserInfo", fUserInfo);
    PutLong(ioBag, "SessionCount", fSessionCount.load());
    ioBag.SetAttribute("Title", fTitle);
    PutBoolean(ioBag, "CanInterrupt", fCanInterrupt);
    for (const VProgressIndicatorInfo& record : fSessionStack) AddFullRecord(ioBag, kSessionInfoElement, record);
    if (fSessionCount.load() > 0) AddFullRecord(ioBag, kSessionInfoElement, fCurrent);
}

}  // namespace nuxo
