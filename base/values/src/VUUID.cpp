// UUID values: setters, text and JSON forms, comparisons, pointer and stream forms, and the kind's
// info. The cached text, once asked for, follows every change through _GotValue.
#include "nuxo/VUUID.h"

#include <algorithm>
#include <unicode/ustring.h>

#include "nuxo/VJSONValue.h"
#include "nuxo/VStream.h"
#include "nuxo/VString.h"
#include "nuxo/XMacUUID.h"

namespace nuxo {

namespace {

int HexDigitValue(uint32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    return -1;
}

CompareResult CompareBytes(const void* a, const void* b) {
    int r = memcmp(a, b, 16);
    return r < 0 ? CR_SMALLER : r > 0 ? CR_BIGGER : CR_EQUAL;
}

// The first bytes of the text in UTF-8, as many as fit, over 16 spaces.
void FillFromUTF8(VUUIDBuffer& ioData, const VString& text) {
    memset(ioData.fBytes, 0x20, sizeof(ioData.fBytes));
    // Every unit gives at least one byte: 17 units (a pair not cut) give more than 16.
    int32_t units = std::min(text.GetLength(), int32_t(17));
    char bytes[17 * 3 + 1];
    int32_t produced = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(bytes, int32_t(sizeof(bytes)), &produced, text.GetCPointer(), units, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return;
    memcpy(ioData.fBytes, bytes, size_t(std::min(produced, int32_t(sizeof(ioData.fBytes)))));
}

}  // namespace

const VUUID VUUID::sNullUUID;
const VUUID_info VUUID::sInfo;

// ---- construction

VUUID::VUUID() : VValueSingle(true) {}

VUUID::VUUID(bool generate) : VValueSingle(!generate) {
    if (generate) XMacUUID::Generate(&fData);
}

VUUID::VUUID(const VUUIDBuffer& buffer) : VValueSingle(buffer.IsZero()), fData(buffer) {}

VUUID::VUUID(const char* text) : VValueSingle(true) { FromBuffer(text); }

VUUID::VUUID(const VUUID& other) : VValueSingle(other), fData(other.fData) { fFlags |= kDirtyFlag; }

VUUID& VUUID::operator=(const VUUID& other) {
    FromVUUID(other);
    return *this;
}

VUUID::~VUUID() { delete fCachedString; }

const VValueInfo* VUUID::GetValueInfo() const { return &sInfo; }

VValue* VUUID::Clone() const { return new VUUID(fData); }

void VUUID::_GotValue(bool isNull) {
    SetNull(isNull);
    fFlags |= kDirtyFlag;
    if (fCachedString != nullptr) {
        GetString(*fCachedString);
        fCachedString->SetNull(IsNull());
    }
}

void VUUID::DoNullChanged() {
    if (!IsNull()) return;
    memset(fData.fBytes, 0, sizeof(fData.fBytes));
    if (fCachedString != nullptr) fCachedString->SetNull(true);
}

// ---- setters

void VUUID::Clear() {
    memset(fData.fBytes, 0, sizeof(fData.fBytes));
    _GotValue(true);
}

void VUUID::FromBuffer(const VUUIDBuffer& buffer) {
    fData = buffer;
    _GotValue(fData.IsZero());
}

void VUUID::FromBuffer(const char* text) {
    if (text == nullptr) return;
    size_t length = strlen(text);
    if (length <= 16) {
        memset(fData.fBytes, 0, sizeof(fData.fBytes));
        memcpy(fData.fBytes, text, length);
    } else if (length == 32) {
        for (int i = 0; i < 16; ++i) {
            int high = HexDigitValue(uint8_t(text[2 * i]));
            int low = HexDigitValue(uint8_t(text[2 * i + 1]));
            fData.fBytes[i] = uint8_t((std::max(high, 0) << 4) | std::max(low, 0));
        }
    } else {
        return;
    }
    _GotValue(fData.IsZero());
}

void VUUID::FromVUUID(const VUUID& other) {
    if (&other == this) return;
    fData = other.fData;
    _GotValue(other.IsNull());
}

bool VUUID::FromValueSameKind(const VValue* other) {
    FromVUUID(*static_cast<const VUUID*>(other));
    return true;
}

void VUUID::FromValue(const VValueSingle& value) { value.GetVUUID(*this); }

void VUUID::FromString(const VString& text) {
    VUUIDBuffer data{};
    int digits = 0;
    const UniChar* units = text.GetCPointer();
    for (int32_t i = 0; i < text.GetLength() && digits < 32; ++i) {
        int v = HexDigitValue(units[i]);
        if (v < 0) continue;
        data.fBytes[digits / 2] = uint8_t(data.fBytes[digits / 2] | (digits % 2 == 0 ? v << 4 : v));
        ++digits;
    }
    if (digits == 32)
        fData = data;
    else
        FillFromUTF8(fData, text);
    _GotValue(false);
}

void VUUID::BuildFromAnsiString(const VString& text) {
    FillFromUTF8(fData, text);
    _GotValue(false);
}

void VUUID::Regenerate() {
    XMacUUID::Generate(&fData);
    _GotValue(false);
}

VError VUUID::FromJSONValue(const VJSONValue& json) {
    if (json.IsNull()) {
        SetNull(true);
        return VE_OK;
    }
    VString text;
    json.GetString(text);
    FromString(text);
    return VE_OK;
}

// ---- getters

void VUUID::GetString(VString& outText) const {
    static const char kDigits[] = "0123456789ABCDEF";
    UniChar units[32];
    for (int i = 0; i < 16; ++i) {
        units[2 * i] = UniChar(kDigits[fData.fBytes[i] >> 4]);
        units[2 * i + 1] = UniChar(kDigits[fData.fBytes[i] & 0x0F]);
    }
    outText.FromUniString(units, 32);
}

void VUUID::GetVUUID(VUUID& outUUID) const { outUUID.FromVUUID(*this); }

void VUUID::GetValue(VValueSingle& outValue) const { outValue.FromVUUID(*this); }

VError VUUID::GetJSONString(VString& outJSON, uint32_t options) const {
    VString text;
    GetString(text);
    return text.GetJSONString(outJSON, options);
}

VError VUUID::GetJSONValue(VJSONValue& outJSON, uint32_t) const {
    if (IsNull()) {
        outJSON.SetNull();
    } else {
        VString text;
        GetString(text);
        outJSON.SetString(text);
    }
    return VE_OK;
}

VString* VUUID::GetCachedConvertedString(bool create) const {
    if (fCachedString == nullptr && create) {
        fCachedString = new VString();
        GetString(*fCachedString);
        if (IsNull()) fCachedString->SetNull(true);
    }
    return fCachedString;
}

// ---- pointer and stream forms

void* VUUID::LoadFromPtr(const void* ptr, bool) {
    memcpy(fData.fBytes, ptr, 16);
    _GotValue(fData.IsZero());
    return const_cast<uint8_t*>(static_cast<const uint8_t*>(ptr) + 16);
}

void* VUUID::WriteToPtr(void* ptr, bool, VSize) const {
    memcpy(ptr, fData.fBytes, 16);
    return static_cast<uint8_t*>(ptr) + 16;
}

VSize VUUID::GetSpace(uint64_t&, VSize) const { return 16; }

VError VUUID::ReadFromStream(VStream* stream, int32_t) {
    if (stream->GetData(fData.fBytes, 16) != VE_OK) memset(fData.fBytes, 0, sizeof(fData.fBytes));
    _GotValue(false);
    return stream->GetLastError();
}

VError VUUID::WriteToStream(VStream* stream, int32_t) const {
    stream->PutData(fData.fBytes, 16);
    return stream->GetLastError();
}

// ---- comparison

bool VUUID::operator==(const VUUID& other) const { return memcmp(fData.fBytes, other.fData.fBytes, 16) == 0; }

bool VUUID::operator<(const VUUID& other) const { return memcmp(fData.fBytes, other.fData.fBytes, 16) < 0; }

CompareResult VUUID::CompareTo(const VValueSingle& other, bool diacritical) const {
    const VValueInfo* info = other.GetValueInfo();
    if (info == nullptr || info->GetKind() != VK_UUID) return CR_UNRELEVANT;
    return CompareToSameKind(&other, diacritical);
}

CompareResult VUUID::CompareToSameKind(const VValue* other, bool) const {
    return CompareBytes(fData.fBytes, static_cast<const VUUID*>(other)->fData.fBytes);
}

bool VUUID::EqualToSameKind(const VValue* other, bool) const { return *this == *static_cast<const VUUID*>(other); }

CompareResult VUUID::CompareToSameKindPtr(const void* ptr, bool) const { return CompareBytes(fData.fBytes, ptr); }

bool VUUID::EqualToSameKindPtr(const void* ptr, bool) const { return memcmp(fData.fBytes, ptr, 16) == 0; }

CompareResult VUUID::CompareToSameKindWithOptions(const VValue* other, const VCompareOptions&) const {
    return CompareToSameKind(other);
}

bool VUUID::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions&) const {
    return EqualToSameKind(other);
}

CompareResult VUUID::CompareToSameKindPtrWithOptions(const void* ptr, const VCompareOptions&) const {
    return CompareToSameKindPtr(ptr);
}

bool VUUID::EqualToSameKindPtrWithOptions(const void* ptr, const VCompareOptions&) const {
    return EqualToSameKindPtr(ptr);
}

bool VUUID::IsUUIDString(const VString& text, bool acceptZero) {
    if (text.GetLength() != 32) return false;
    bool allZero = true;
    const UniChar* units = text.GetCPointer();
    for (int32_t i = 0; i < 32; ++i) {
        UniChar c = units[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
        if (c != u'0') allZero = false;
    }
    return acceptZero || !allZero;
}

// ---- the kind's info

VValue* VUUID_info::LoadFromPtr(const void* ptr, bool) const {
    VUUIDBuffer buffer;
    memcpy(buffer.fBytes, ptr, 16);
    return new VUUID(buffer);
}

CompareResult VUUID_info::CompareTwoPtrToData(const void* a, const void* b, bool) const { return CompareBytes(a, b); }

CompareResult VUUID_info::CompareTwoPtrToDataBegining(const void* a, const void* b, bool) const {
    return CompareBytes(a, b);
}

CompareResult VUUID_info::CompareTwoPtrToDataWithOptions(const void* a, const void* b, const VCompareOptions&) const {
    return CompareBytes(a, b);
}

VSize VUUID_info::GetSizeOfValueDataPtr(const void*) const { return 16; }

VSize VUUID_info::GetAvgSpace() const { return 16; }

}  // namespace nuxo
