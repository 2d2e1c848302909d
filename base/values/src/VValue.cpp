// Default behaviours of the value base classes, the empty value and the kind registry.
// Some defaults work on kinds defined in other files (times, durations, UUIDs, JSON values); they
// take effect as soon as those kinds' headers are part of the library.
#include "nuxo/VValue.h"

#include <map>
#include <new>
#include <type_traits>

#include "nuxo/VErrorBase.h"
#include "nuxo/VStream.h"
#include "nuxo/VString.h"

#if __has_include("nuxo/VTime.h")
#include "nuxo/VTime.h"
#endif
#if __has_include("nuxo/VDuration.h")
#include "nuxo/VDuration.h"
#endif
#if __has_include("nuxo/VUUID.h")
#include "nuxo/VUUID.h"
#endif
#if __has_include("nuxo/VJSONValue.h")
#include "nuxo/VJSONValue.h"
#endif
#if __has_include("nuxo/VJSONObject.h")
#include "nuxo/VJSONObject.h"
#endif

namespace nuxo {

namespace {

template <class T, class = void>
constexpr bool kIsComplete = false;
template <class T>
constexpr bool kIsComplete<T, std::void_t<decltype(sizeof(T))>> = true;

// Clears a value whose kind may not be part of the library yet.
template <class T>
void ClearTarget(T& target) {
    if constexpr (kIsComplete<T>) target.Clear();
}

template <class J>
void SetJSONUndefined(J& json) {
    if constexpr (kIsComplete<J>) json.SetUndefined();
}

template <class J>
void SetJSONNull(J& json) {
    if constexpr (kIsComplete<J>) json.SetNull();
}

using Registry = std::map<ValueKind, const VValueInfo*>;

// Made on the first registration and never destroyed, so infos may unregister in any order at exit.
Registry* sRegistry = nullptr;

}  // namespace

// ---- VValue

VValue::~VValue() = default;

const VValueInfo* VValue::GetValueInfo() const {
    static const VValueInfo_default<VEmpty, VK_UNDEFINED> sInfo;
    return &sInfo;
}

void VValue::Clear() {}
const VValueSingle* VValue::IsVValueSingle() const { return nullptr; }
VValueSingle* VValue::IsVValueSingle() { return nullptr; }

VError VValue::FromJSONString(const VString&, uint32_t) {
    _ThrowError(VE_UNIMPLEMENTED);
    return VE_UNIMPLEMENTED;
}

VError VValue::GetJSONString(VString&, uint32_t) const {
    _ThrowError(VE_UNIMPLEMENTED);
    return VE_UNIMPLEMENTED;
}

VError VValue::FromJSONValue(const VJSONValue&) {
    _ThrowError(VE_UNIMPLEMENTED);
    return VE_UNIMPLEMENTED;
}

VError VValue::GetJSONValue(VJSONValue& outJson, uint32_t) const {
    SetJSONUndefined(outJson);
    _ThrowError(VE_UNIMPLEMENTED);
    return VE_UNIMPLEMENTED;
}

CompareResult VValue::CompareToSameKindWithOptions(const VValue*, const VCompareOptions&) const { return CR_EQUAL; }
bool VValue::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const {
    return CompareToSameKindWithOptions(other, options) == CR_EQUAL;
}
CompareResult VValue::CompareToSameKindPtrWithOptions(const void*, const VCompareOptions&) const { return CR_EQUAL; }
bool VValue::EqualToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const {
    return CompareToSameKindPtrWithOptions(ptr, options) == CR_EQUAL;
}
CompareResult VValue::Swap_CompareToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const {
    return InvertCompResult(CompareToSameKindPtrWithOptions(ptr, options));
}
CompareResult VValue::CompareToSameKind(const VValue*, bool) const { return CR_EQUAL; }
CompareResult VValue::CompareBeginingToSameKind(const VValue* other, bool diacritical) const {
    return CompareToSameKind(other, diacritical);
}
bool VValue::EqualToSameKind(const VValue* other, bool diacritical) const {
    return CompareToSameKind(other, diacritical) == CR_EQUAL;
}
bool VValue::FromValueSameKind(const VValue*) { return false; }
CompareResult VValue::CompareToSameKindPtr(const void*, bool) const { return CR_EQUAL; }
CompareResult VValue::Swap_CompareToSameKindPtr(const void* ptr, bool diacritical) const {
    return InvertCompResult(CompareToSameKindPtr(ptr, diacritical));
}
CompareResult VValue::CompareBeginingToSameKindPtr(const void* ptr, bool diacritical) const {
    return CompareToSameKindPtr(ptr, diacritical);
}
CompareResult VValue::IsTheBeginingToSameKindPtr(const void* ptr, bool diacritical) const {
    return CompareToSameKindPtr(ptr, diacritical);
}
bool VValue::EqualToSameKindPtr(const void* ptr, bool diacritical) const {
    return CompareToSameKindPtr(ptr, diacritical) == CR_EQUAL;
}
CompareResult VValue::CompareToSameKind_Like(const VValue* other, bool diacritical) const {
    return CompareToSameKind(other, diacritical);
}
CompareResult VValue::CompareBeginingToSameKind_Like(const VValue* other, bool diacritical) const {
    return CompareBeginingToSameKind(other, diacritical);
}
bool VValue::EqualToSameKind_Like(const VValue* other, bool diacritical) const {
    return EqualToSameKind(other, diacritical);
}
CompareResult VValue::CompareToSameKindPtr_Like(const void* ptr, bool diacritical) const {
    return CompareToSameKindPtr(ptr, diacritical);
}
CompareResult VValue::Swap_CompareToSameKindPtr_Like(const void* ptr, bool diacritical) const {
    return InvertCompResult(CompareToSameKindPtr(ptr, diacritical));
}
CompareResult VValue::CompareBeginingToSameKindPtr_Like(const void* ptr, bool diacritical) const {
    return CompareBeginingToSameKindPtr(ptr, diacritical);
}
CompareResult VValue::IsTheBeginingToSameKindPtr_Like(const void* ptr, bool diacritical) const {
    return IsTheBeginingToSameKindPtr(ptr, diacritical);
}
bool VValue::EqualToSameKindPtr_Like(const void* ptr, bool diacritical) const {
    return EqualToSameKindPtr(ptr, diacritical);
}
bool VValue::Swap_EqualToSameKindPtr_Like(const void* ptr, bool diacritical) const {
    return EqualToSameKindPtr(ptr, diacritical);
}

void* VValue::LoadFromPtr(const void* ptr, bool) { return const_cast<void*>(ptr); }
void* VValue::WriteToPtr(void* ptr, bool, VSize) const { return ptr; }
VSize VValue::GetSpace(uint64_t&, VSize) const { return 0; }
bool VValue::CanBeStreamed() const { return false; }
VSize VValue::GetFullSpaceOnDisk(uint64_t& ioScratch) const { return GetSpace(ioScratch, 0); }
VError VValue::ReadFromStream(VStream* stream, int32_t) { return stream->GetLastError(); }
VError VValue::WriteToStream(VStream* stream, int32_t) const { return stream->GetLastError(); }
VSize VValue::GetStreamSpace() const {
    uint64_t scratch = 0;
    return GetSpace(scratch, 0);
}

VError VValue::Flush(void*, void*) const { return VE_OK; }
void VValue::SetReservedBlobNumber(int32_t) {}
VValue* VValue::FullyClone(bool) const { return Clone(); }
void VValue::RestoreFromPop(void*) {}
void VValue::Detach(bool) {}
bool VValue::WillContainBlobData() const { return false; }
void VValue::SetOutsidePath(const VString&, bool) {}
void VValue::GetOutsidePath(VString&, bool*) {}
void VValue::SetOutsideSuffixe(const VString&) {}
bool VValue::IsOutsidePath() { return false; }
VError VValue::ReloadFromOutsidePath() { return VE_OK; }
bool VValue::ForcePathIfEmpty() const { return false; }
void VValue::SetForcePathIfEmpty(bool) {}
void VValue::SetHintRecNum(int32_t, int32_t, int32_t, bool) {}
void VValue::AssociateRecord(void*, int32_t) {}
bool VValue::HasInternalPropertyChanged() const { return false; }
void VValue::ResetInternalPropertyChanged() {}
void VValue::AddJSONStamp() {}
VError VValue::ReadRawFromStream(VStream* stream, int32_t parameter) { return ReadFromStream(stream, parameter); }
void* VValue::GetDataBlob() const { return nullptr; }
bool VValue::CanBeEvaluated() const { return true; }
void VValue::DoNullChanged() {}
void VValue::DoDirtyChanged() {}

void VValue::SetNull(bool isNull) {
    if (IsNull() == isNull) return;
    fFlags = uint8_t(isNull ? (fFlags | kNullFlag) : (fFlags & ~kNullFlag));
    DoNullChanged();
    // The hook may not change the null state.
    fFlags = uint8_t(isNull ? (fFlags | kNullFlag) : (fFlags & ~kNullFlag));
    if (IsDirty()) return;
    fFlags |= kDirtyFlag;
    DoDirtyChanged();
}

void VValue::SetDirty(bool isDirty) {
    if (IsDirty() == isDirty) return;
    fFlags = uint8_t(isDirty ? (fFlags | kDirtyFlag) : (fFlags & ~kDirtyFlag));
    DoDirtyChanged();
}

const VValueInfo* VValue::RegisterValueInfo(const VValueInfo* info) {
    try {
        if (sRegistry == nullptr) sRegistry = new Registry();
        (*sRegistry)[info->GetRegisteredKind()] = info;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return info;
}

void VValue::UnregisterValueInfo(const VValueInfo* info) {
    if (sRegistry != nullptr) sRegistry->erase(info->GetRegisteredKind());
}

const VValueInfo* VValue::ValueInfoFromValueKind(ValueKind kind) {
    if (sRegistry == nullptr) return nullptr;
    auto found = sRegistry->find(kind);
    return found == sRegistry->end() ? nullptr : found->second;
}

VValue* VValue::NewValueFromValueKind(ValueKind kind) {
    const VValueInfo* info = ValueInfoFromValueKind(kind);
    return info == nullptr ? nullptr : info->Generate();
}

// ---- VValueSingle

CharSet VValueSingle::DebugDump(char*, int& ioSize) const {
    // The text form is written once the process object exists; before, nothing is.
    ioSize = 0;
    return VTC_UTF_16;
}

const VValueSingle* VValueSingle::IsVValueSingle() const { return this; }
VValueSingle* VValueSingle::IsVValueSingle() { return this; }
bool VValueSingle::CanBeStreamed() const { return true; }

VError VValueSingle::FromJSONString(const VString& json, uint32_t) {
    FromString(json);
    return VE_OK;
}

VError VValueSingle::GetJSONString(VString& outJson, uint32_t) const {
    GetString(outJson);
    return VE_OK;
}

VError VValueSingle::FromJSONValue(const VJSONValue&) {
    Clear();
    return VE_UNIMPLEMENTED;
}

VError VValueSingle::GetJSONValue(VJSONValue& outJson, uint32_t) const {
    SetJSONNull(outJson);
    return VE_UNIMPLEMENTED;
}

uint8_t VValueSingle::GetBoolean() const { return 0; }
char VValueSingle::GetByte() const { return 0; }
int16_t VValueSingle::GetWord() const { return 0; }
int32_t VValueSingle::GetLong() const { return 0; }
int64_t VValueSingle::GetLong8() const { return 0; }
int64_t VValueSingle::GetLong8OrMilliSeconds() const { return GetLong8(); }
double VValueSingle::GetReal() const { return 0.0; }
void VValueSingle::GetDuration(VDuration& outDuration) const { ClearTarget(outDuration); }
void VValueSingle::GetTime(VTime& outTime) const { ClearTarget(outTime); }
void VValueSingle::GetString(VString& outString) const { outString.Clear(); }
void VValueSingle::GetVUUID(VUUID& outUUID) const { ClearTarget(outUUID); }
void VValueSingle::GetValue(VValueSingle& outValue) const { outValue.Clear(); }
void VValueSingle::FromBoolean(uint8_t) {}
void VValueSingle::FromByte(char) {}
void VValueSingle::FromWord(int16_t) {}
void VValueSingle::FromLong(int32_t) {}
void VValueSingle::FromLong8(int64_t) {}
void VValueSingle::FromReal(double) {}
void VValueSingle::FromDuration(const VDuration&) {}
void VValueSingle::FromTime(const VTime&) {}
void VValueSingle::FromString(const VString&) {}
void VValueSingle::FromVUUID(const VUUID&) {}
void VValueSingle::FromValue(const VValueSingle&) {}
void VValueSingle::GetXMLString(VString& outText, uint32_t) const { GetString(outText); }
bool VValueSingle::FromXMLString(const VString& text) {
    FromString(text);
    return true;
}
bool VValueSingle::EqualTo(const VValueSingle& other, bool diacritical) const {
    return CompareTo(other, diacritical) == CR_EQUAL;
}

VValue* VValueSingle::ConvertTo(ValueKind kind) const {
    VValue* value = NewValueFromValueKind(kind);
    if (value == nullptr) return nullptr;
    VValueSingle* single = value->IsVValueSingle();
    if (single == nullptr) {
        delete value;
        return nullptr;
    }
    GetValue(*single);
    single->SetNull(IsNull());
    return single;
}

VValueSingle* VValueSingle::ConvertVValueToJSONScalar(const VValueSingle& value, bool durationAsMilliseconds) {
    const VValueInfo* info = value.GetValueInfo();
    ValueKind kind = info != nullptr ? info->GetKind() : VK_UNDEFINED;
    auto newSingle = [](ValueKind newKind) -> VValueSingle* {
        VValue* made = NewValueFromValueKind(newKind);
        if (made == nullptr) return nullptr;
        VValueSingle* single = made->IsVValueSingle();
        if (single == nullptr) delete made;
        return single;
    };
    VValueSingle* result = nullptr;
    switch (kind) {
        case 2: case 3: case 4: case 5: case 7: case 16:
            if ((result = newSingle(VK_REAL)) != nullptr) {
                result->FromReal(value.GetReal());
                result->SetNull(value.IsNull());
                result->SetDirty(true);
            }
            break;
        case 13: case 14: case 17: case 19: case 20:
            if ((result = newSingle(VK_STRING)) != nullptr) result->FromValue(value);
            break;
        case VK_DURATION:
            if ((result = newSingle(VK_REAL)) != nullptr) {
                if (value.IsNull())
                    result->SetNull(true);
                else if (durationAsMilliseconds)
                    result->FromLong8(value.GetLong8OrMilliSeconds());
                else
                    result->FromReal(double(value.GetLong8OrMilliSeconds()) / 1000.0);
            }
            break;
        default:
            break;
    }
    if (result == nullptr) result = static_cast<VValueSingle*>(value.Clone());
    return result;
}

JSONType VValueSingle::ValueKindToJsonType(ValueKind kind) {
    switch (kind) {
        case VK_BOOLEAN: return kJSONTrue;
        case VK_REAL: return kJSONNumber;
        case VK_TIME: return kJSONDate;
        case VK_STRING: return kJSONString;
        default: return kJSONNull;
    }
}

// ---- VValueMultiple

VValue* VValueMultiple::Clone() const { return nullptr; }
bool VValueMultiple::CanBeEvaluated() const { return false; }
ValueKind VValueMultiple::GetValueKind() const { return VK_UNDEFINED; }
void VValueMultiple::FromBoolean(uint8_t value, int32_t index) { FromWord(value, index); }
void VValueMultiple::FromByte(char value, int32_t index) { FromLong(value, index); }
void VValueMultiple::FromWord(int16_t value, int32_t index) { FromLong(value, index); }
void VValueMultiple::FromLong(int32_t value, int32_t index) { FromReal(double(value), index); }
void VValueMultiple::FromLong8(int64_t value, int32_t index) { FromReal(double(value), index); }
void VValueMultiple::FromReal(double, int32_t) {}
void VValueMultiple::FromString(const VString&, int32_t) {}
void VValueMultiple::FromDuration(const VDuration&, int32_t) {}
void VValueMultiple::FromTime(const VTime&, int32_t) {}
CompareResult VValueMultiple::CompareTo(const VValueSingle&, bool, int32_t) const { return CR_UNRELEVANT; }

// ---- VEmpty

namespace {
const VEmpty_info sEmptyInfo;
}

const VValueInfo* VEmpty::GetValueInfo() const { return &sEmptyInfo; }
VValue* VEmpty::Clone() const { return new VEmpty(); }
bool VEmpty::CanBeEvaluated() const { return false; }
CompareResult VEmpty::CompareTo(const VValueSingle&, bool) const { return CR_UNRELEVANT; }

// ---- VValueInfo

VValueInfo::VValueInfo(ValueKind kind) : VValueInfo(kind, kind) {}

VValueInfo::VValueInfo(ValueKind kind, ValueKind registeredKind) : fKind(kind), fRegisteredKind(registeredKind) {
    VValue::RegisterValueInfo(this);
}

VValueInfo::~VValueInfo() { VValue::UnregisterValueInfo(this); }

CompareResult VValueInfo::CompareTwoPtrToData(const void*, const void*, bool) const { return CR_EQUAL; }
CompareResult VValueInfo::CompareTwoPtrToDataBegining(const void*, const void*, bool) const { return CR_EQUAL; }
CompareResult VValueInfo::CompareTwoPtrToData_Like(const void* a, const void* b, bool diacritical) const {
    return CompareTwoPtrToData(a, b, diacritical);
}
CompareResult VValueInfo::CompareTwoPtrToDataBegining_Like(const void* a, const void* b, bool diacritical) const {
    return CompareTwoPtrToDataBegining(a, b, diacritical);
}
CompareResult VValueInfo::CompareTwoPtrToDataWithOptions(const void*, const void*, const VCompareOptions&) const {
    return CR_EQUAL;
}
VSize VValueInfo::GetSizeOfValueDataPtr(const void*) const { return 0; }
VSize VValueInfo::GetAvgSpace() const { return 0; }

VValue* VEmpty_info::Generate() const { return new VEmpty(); }
VValue* VEmpty_info::Generate(VBlob*) const { return new VEmpty(); }
VValue* VEmpty_info::LoadFromPtr(const void*, bool) const { return new VEmpty(); }
void* VEmpty_info::ByteSwapPtr(void* ptr, bool) const { return ptr; }

// ---- VCompareOptions

namespace {

// Names a type through a template parameter, so that its use is checked only on instantiation.
template <class T, class>
struct DependentType {
    using type = T;
};

template <class O>
void WriteDiacritical(O* object, bool diacritical) {
    if constexpr (kIsComplete<O>) {
        using JSONValue = typename DependentType<VJSONValue, O>::type;
        object->SetProperty(VString("diacritical"), JSONValue(diacritical ? kJSONTrue : kJSONFalse));
    }
}

template <class O>
void ReadDiacritical(O* object, bool& ioDiacritical) {
    if constexpr (kIsComplete<O>) {
        bool value = false;
        if (object->GetPropertyAsBool(VString("diacritical"), &value)) ioDiacritical = value;
    }
}

}  // namespace

VError VCompareOptions::ToJSON(VJSONObject* object) const {
    if (object != nullptr) WriteDiacritical(object, fDiacritical);
    return VE_OK;
}

VError VCompareOptions::FromJSON(VJSONObject* object) {
    if (object != nullptr) ReadDiacritical(object, fDiacritical);
    return VE_OK;
}

}  // namespace nuxo
