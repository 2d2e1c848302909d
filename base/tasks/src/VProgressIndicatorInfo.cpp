// Progress records: copying, message placeholders, the JSON form and the bag forms, and the two
// containers that hand records to readers.
// The bag keys and flags are a wire format shared with other processes: a delta carries only the
// flagged fields, and the start time is never taken over from a peer (its clock is not ours).
#include "nuxo/VProgressIndicatorInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "nuxo/StStringConverter.h"
#include "nuxo/VBagKey.h"
#include "nuxo/VDuration.h"
#include "nuxo/VJSONCloner.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VScalars.h"
#include "nuxo/VSystem.h"
#include "nuxo/VTask.h"
#include "nuxo/VTime.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

namespace {

const StBagKeyNoDefault<uint32_t, VLong> kUpdateFlagsKey("fUpdateFlags");
const StBagKeyNoDefault<VString, VString> kMessageKey("fMessage");
const StBagKeyNoDefault<int64_t, VLong8> kValueKey("fValue");
const StBagKeyNoDefault<int64_t, VLong8> kMaxKey("fMax");
const StBagKeyNoDefault<uint32_t, VLong> kStartTimeKey("fStartTime");
const StBagKeyNoDefault<bool, VBoolean> kCanInterruptKey("fCanInterrupt");
const StBagKeyNoDefault<uint32_t, VLong> kExtraInfoVersionKey("fExtraInfoBagVersion");
const StPackedDictionaryKey kExtraInfoElement("ExtraInfo");

void PutLong(VValueBag& ioBag, const StPackedDictionaryKey& inKey, uint32_t inValue) {
    VLong value;
    value.FromLong(int32_t(inValue));
    ioBag.SetAttribute(inKey, value);
}

void PutLong8(VValueBag& ioBag, const StPackedDictionaryKey& inKey, int64_t inValue) {
    VLong8 value;
    value.FromLong8(inValue);
    ioBag.SetAttribute(inKey, value);
}

void PutBoolean(VValueBag& ioBag, const StPackedDictionaryKey& inKey, bool inValue) {
    VBoolean value;
    value.FromBoolean(inValue ? 1 : 0);
    ioBag.SetAttribute(inKey, value);
}

void AddBagCopy(VValueBag& ioBag, const StPackedDictionaryKey& inKey, const VValueBag* inBag) {
    auto* copy = static_cast<VValueBag*>(inBag->Clone());
    ioBag.AddElement(inKey, copy);
    copy->Release();
}

// The first element of that name, or null.
const VValueBag* FirstElement(const VValueBag& inBag, const StPackedDictionaryKey& inKey) {
    VBagArray* elements = inBag.GetElements(inKey);
    return elements != nullptr ? elements->GetNth(1) : nullptr;
}

// The wall-clock moment the session started, reckoned from the time elapsed on the system clock.
void StartTimeStamp(uint32_t inElapsed, VTime& outTime) {
    VTime::Now(outTime);
    outTime.AddMilliseconds(-int64_t(inElapsed));
}

}  // namespace

// ---- VProgressIndicatorInfo

VProgressIndicatorInfo::VProgressIndicatorInfo() : fUUID(true) {
    VTask* task = VTask::GetCurrent();
    fTaskID = task != nullptr ? task->GetID() : 0;
    Reset();
}

VProgressIndicatorInfo::VProgressIndicatorInfo(const VProgressIndicatorInfo& inOther)
    : VObject(inOther), fUUID(inOther.fUUID) {
    _CopyFrom(inOther);
    fIsRemote = inOther.fIsRemote;
    fStarted = true;
}

VProgressIndicatorInfo::~VProgressIndicatorInfo() {
    if (fExtraInfoBag != nullptr) fExtraInfoBag->Release();
    if (fCollectedInfo != nullptr) fCollectedInfo->Release();
}

VProgressIndicatorInfo& VProgressIndicatorInfo::operator=(const VProgressIndicatorInfo& inOther) {
    if (this != &inOther) _CopyFrom(inOther);
    return *this;
}

VProgressIndicatorInfo& VProgressIndicatorInfo::operator=(const VProgressIndicatorInfo* inOther) {
    if (inOther != nullptr) return *this = *inOther;
    fValue = 0;
    fMax = 0;
    fStartTime = 0;
    fMessage.Clear();
    fCanInterrupt = true;
    fExtraInfoBagVersion = 0;
    _SetExtraInfoBagCopy(nullptr);
    AdoptCollectedInfo(nullptr);
    fCollector = nullptr;
    return *this;
}

void VProgressIndicatorInfo::_CopyFrom(const VProgressIndicatorInfo& inOther) {
    fValue = inOther.fValue;
    fMax = inOther.fMax;
    fStartTime = inOther.fStartTime;
    fMessage = inOther.fMessage;
    fCanInterrupt = inOther.fCanInterrupt;
    _SetExtraInfoBagCopy(inOther.fExtraInfoBag);
    fExtraInfoBagVersion = inOther.fExtraInfoBagVersion;
    fTaskID = inOther.fTaskID;
    fUUID = inOther.fUUID;
    fCollector = inOther.fCollector;
    if (inOther.fCollectedInfo != nullptr) inOther.fCollectedInfo->Retain();
    AdoptCollectedInfo(inOther.fCollectedInfo);
}

void VProgressIndicatorInfo::_SetExtraInfoBagCopy(const VValueBag* inBag) {
    VValueBag* copy = inBag != nullptr ? static_cast<VValueBag*>(inBag->Clone()) : nullptr;
    if (fExtraInfoBag != nullptr) fExtraInfoBag->Release();
    fExtraInfoBag = copy;
}

void VProgressIndicatorInfo::AdoptCollectedInfo(VJSONObject* inInfo) {
    if (fCollectedInfo != nullptr) fCollectedInfo->Release();
    fCollectedInfo = inInfo;
}

// A copy that shares nothing with the collector's object, so that readers may change it.
VJSONObject* VProgressIndicatorInfo::RetainCollectedInfoCopy() const {
    if (fCollectedInfo == nullptr) return nullptr;
    VJSONCloner cloner;
    VJSONValue copy;
    if (cloner.CloneObject(fCollectedInfo, copy) != VE_OK || !copy.IsObject()) return nullptr;
    VJSONObject* object = copy.GetObject();
    object->Retain();
    return object;
}

CharSet VProgressIndicatorInfo::DebugDump(char* buffer, int& ioSize) const {
    VString message;
    GetMessage(message);
    StStringConverter<char> utf8(message, VTC_UTF_8);
    int written = std::snprintf(buffer, size_t(std::max(ioSize, 0)), "%.*s: %lld of %lld (task %d)",
                                int(utf8.GetLength()), utf8.GetCPointer() != nullptr ? utf8.GetCPointer() : "",
                                (long long)fValue, (long long)fMax, fTaskID);
    ioSize = std::max(0, std::min(written, ioSize - 1));
    return VTC_UTF_8;
}

void VProgressIndicatorInfo::Reset() {
    fValue = 0;
    fMax = 0;
    fMessage.Clear();
    _ResetStartTime();
    _SetExtraInfoBagCopy(nullptr);
    ++fExtraInfoBagVersion;
    fCollector = nullptr;
    AdoptCollectedInfo(nullptr);
}

void VProgressIndicatorInfo::_ResetStartTime() {
    fStartTime = VSystem::GetCurrentTime();
    fStarted = true;
}

uint32_t VProgressIndicatorInfo::GetElapsedMilliseconds() const { return VSystem::GetCurrentTime() - fStartTime; }

// ---- extra attributes

void VProgressIndicatorInfo::SetAttribute(const VString& inName, const VValueSingle& inValue) {
    if (fExtraInfoBag == nullptr) fExtraInfoBag = new VValueBag;
    fExtraInfoBag->SetAttribute(inName, inValue);
    ++fExtraInfoBagVersion;
}

void VProgressIndicatorInfo::RemoveAttribute(const VString& inName) {
    if (fExtraInfoBag == nullptr) return;
    fExtraInfoBag->RemoveAttribute(inName);
    ++fExtraInfoBagVersion;
}

VValueBag* VProgressIndicatorInfo::RetainExtraInfoBag() const {
    if (fExtraInfoBag != nullptr) fExtraInfoBag->Retain();
    return fExtraInfoBag;
}

// ---- texts

void VProgressIndicatorInfo::GetMessage(VString& outMessage) const {
    if (fMessage.IsEmpty()) return;
    outMessage = fMessage;
    const uint32_t elapsed = GetElapsedMilliseconds();
    VValueBag* values = new VValueBag;
    PutLong8(*values, "maxValue", fMax);
    PutLong8(*values, "curValue", fValue);
    int64_t rate = 0;
    if (fMax != 0) {
        double ratio = std::trunc(double(fValue) * 100.0 / double(fMax));
        // A maximum far below the value would overflow the integer: such a rate is meaningless anyway.
        if (ratio > 0) rate = ratio < 9.0e18 ? int64_t(ratio) : int64_t(9.0e18);
    }
    PutLong8(*values, "rateValue", rate);
    VTime start;
    StartTimeStamp(elapsed, start);
    values->SetAttribute("startTime", start);
    values->SetAttribute("duration", VDuration(int64_t(elapsed)));
    outMessage.Format(values, true);
    values->Release();
}

void VProgressIndicatorInfo::GetJSONObject(VJSONObject& outObject) const {
    outObject.Clear();
    VString message;
    GetMessage(message);
    const uint32_t elapsed = GetElapsedMilliseconds();
    outObject.SetProperty("message", VJSONValue(message));
    outObject.SetProperty("maxValue", VJSONValue(double(fMax)));
    outObject.SetProperty("currentValue", VJSONValue(double(fValue)));
    outObject.SetProperty("interruptible", fCanInterrupt ? VJSONValue::sTrue : VJSONValue::sFalse);
    outObject.SetProperty("remote", fIsRemote ? VJSONValue::sTrue : VJSONValue::sFalse);
    VString uuid;
    fUUID.GetString(uuid);
    outObject.SetProperty("uuid", VJSONValue(uuid));
    outObject.SetProperty("taskId", VJSONValue(double(fTaskID)));
    VTime start;
    StartTimeStamp(elapsed, start);
    VString startText;
    start.GetStringLocalTime(startText);
    outObject.SetProperty("startTime", VJSONValue(startText));
    outObject.SetProperty("duration", VJSONValue(double(elapsed)));
    if (fCollectedInfo != nullptr) {
        VJSONObject* copy = RetainCollectedInfoCopy();
        if (copy != nullptr) {
            outObject.MergeWith(copy, false);
            copy->Release();
        }
    }
}

// ---- bag forms

void VProgressIndicatorInfo::SaveToBag(VValueBag& ioBag, VString& outKind,
                                       const VProgressIndicatorInfo* inPrevious) const {
    outKind = "VProgressIndicatorInfo";
    if (inPrevious == nullptr) {
        PutLong(ioBag, kUpdateFlagsKey, kUpdateAll);
        ioBag.SetAttribute(kMessageKey, fMessage);
        PutLong8(ioBag, kValueKey, fValue);
        PutLong8(ioBag, kMaxKey, fMax);
        PutLong(ioBag, kStartTimeKey, fStartTime);
        PutBoolean(ioBag, kCanInterruptKey, fCanInterrupt);
        PutLong(ioBag, kExtraInfoVersionKey, fExtraInfoBagVersion);
        if (fExtraInfoBag != nullptr) AddBagCopy(ioBag, kExtraInfoElement, fExtraInfoBag);
        return;
    }
    uint32_t flags = 0;
    if (!fMessage.EqualToString(inPrevious->fMessage, false)) {
        ioBag.SetAttribute(kMessageKey, fMessage);
        flags |= kUpdateMessage;
    }
    if (fValue != inPrevious->fValue) {
        PutLong8(ioBag, kValueKey, fValue);
        flags |= kUpdateValue;
    }
    if (fMax != inPrevious->fMax) {
        PutLong8(ioBag, kMaxKey, fMax);
        flags |= kUpdateMax;
    }
    if (fStartTime != inPrevious->fStartTime) {
        PutLong(ioBag, kStartTimeKey, fStartTime);
        flags |= kUpdateStartTime;
    }
    if (fCanInterrupt != inPrevious->fCanInterrupt) {
        PutBoolean(ioBag, kCanInterruptKey, fCanInterrupt);
        flags |= kUpdateCanInterrupt;
    }
    if (fExtraInfoBagVersion != inPrevious->fExtraInfoBagVersion) {
        PutLong(ioBag, kExtraInfoVersionKey, fExtraInfoBagVersion);
        flags |= kUpdateExtraInfoVersion;
        if (fExtraInfoBag != nullptr) {
            AddBagCopy(ioBag, kExtraInfoElement, fExtraInfoBag);
            flags |= kUpdateExtraInfo;
        }
    }
    PutLong(ioBag, kUpdateFlagsKey, flags);
}

void VProgressIndicatorInfo::LoadFromBag(const VValueBag& inBag) {
    uint32_t flags = 0;
    const bool hasFlags = kUpdateFlagsKey.Get(&inBag, flags);
    const bool all = !hasFlags || (flags & kUpdateAll) != 0;
    if (all || (flags & kUpdateMessage) != 0) {
        if (!kMessageKey.Get(&inBag, fMessage)) fMessage.Clear();
    }
    if (all || (flags & kUpdateValue) != 0) kValueKey.Get(&inBag, fValue);
    if (all || (flags & kUpdateMax) != 0) kMaxKey.Get(&inBag, fMax);
    if (all || (flags & kUpdateCanInterrupt) != 0) kCanInterruptKey.Get(&inBag, fCanInterrupt);
    if (all || (flags & kUpdateStartTime) != 0) kStartTimeKey.Get(&inBag, fStartTime);
    if (all || (flags & kUpdateExtraInfoVersion) != 0) kExtraInfoVersionKey.Get(&inBag, fExtraInfoBagVersion);
    if (all || (flags & kUpdateExtraInfo) != 0) _SetExtraInfoBagCopy(FirstElement(inBag, kExtraInfoElement));
}

void VProgressIndicatorInfo::UpdateFromRemoteInfo(const VProgressIndicatorInfo& inSource, uint32_t inUpdateFlags) {
    if ((inUpdateFlags & kUpdateAll) != 0) {
        *this = inSource;
        return;
    }
    if ((inUpdateFlags & kUpdateMessage) != 0) fMessage = inSource.fMessage;
    if ((inUpdateFlags & kUpdateValue) != 0) fValue = inSource.fValue;
    if ((inUpdateFlags & kUpdateMax) != 0) fMax = inSource.fMax;
    if ((inUpdateFlags & kUpdateCanInterrupt) != 0) fCanInterrupt = inSource.fCanInterrupt;
    if ((inUpdateFlags & kUpdateExtraInfoVersion) != 0) fExtraInfoBagVersion = inSource.fExtraInfoBagVersion;
    if ((inUpdateFlags & kUpdateExtraInfo) != 0) _SetExtraInfoBagCopy(inSource.fExtraInfoBag);
}

// ---- containers

void VProgressSessionInfo::_FromRecords(const std::vector<const VProgressIndicatorInfo*>& inRecords) {
    const size_t count = inRecords.size();
    fOuterInfo = count >= 1 ? inRecords.front() : nullptr;
    fMiddleInfo = count >= 3 ? inRecords[count - 2] : count == 2 ? inRecords[1] : nullptr;
    fInnerInfo = count >= 3 ? inRecords.back() : nullptr;
    fSessionCount = int32_t(count);
    fVisibleCount = uint32_t(std::min<size_t>(count, 3));
    fPercentDone = ComputeProgressPercentDone(inRecords);
}

VRefCountedSessionInfo::VRefCountedSessionInfo(std::vector<VProgressIndicatorInfo*>* inRecords)
    : fRecords(inRecords != nullptr ? inRecords : new std::vector<VProgressIndicatorInfo*>) {}

VRefCountedSessionInfo::~VRefCountedSessionInfo() {
    for (VProgressIndicatorInfo* record : *fRecords) delete record;
    delete fRecords;
}

float ComputeProgressPercentDone(const std::vector<const VProgressIndicatorInfo*>& inRecords) {
    if (inRecords.empty()) return 0;
    const VProgressIndicatorInfo* current = inRecords.back();
    if (current->GetMax() <= 0) return float(current->GetValue());
    double done = 0;
    double scale = 1;
    for (size_t i = 0; i + 1 < inRecords.size(); ++i) {
        const VProgressIndicatorInfo* outer = inRecords[i];
        // An outer session of unknown length leaves the share of the whole unknown.
        if (outer->GetMax() <= 0) return 0;
        scale *= double(outer->GetMax());
        done += double(outer->GetValue()) / scale;
    }
    return float(done + double(current->GetValue()) / (double(current->GetMax()) * scale));
}

}  // namespace nuxo
