// JSON values: construction, copies and moves, conversions, order and equality, and the
// process-wide constants. The constants and StGraphLocker::sMutex are built here, in this order,
// by this unit's static initialiser.
#include "nuxo/VJSONValue.h"

#include <cmath>
#include <cstring>

#include "JSONInternal.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONBinary.h"
#include "nuxo/VJSONGraph.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VStorageLocker.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VTime.h"
#include "nuxo/VValue.h"

namespace nuxo {

std::atomic<uint32_t> VJSONValue::sStamp{0};
const VJSONValue VJSONValue::sUndefined(kJSONUndefined, StTypeOnly{});
const VJSONValue VJSONValue::sNull(kJSONNull, StTypeOnly{});
const VJSONValue VJSONValue::sTrue(kJSONTrue, StTypeOnly{});
const VJSONValue VJSONValue::sFalse(kJSONFalse, StTypeOnly{});
const VJSONValue VJSONValue::sLastType(kJSONTypeEnd, StTypeOnly{});
const VString VJSONValue::sUndefinedString("undefined");
const VString VJSONValue::sNullString("null");
const VString VJSONValue::sTrueString("true");
const VString VJSONValue::sFalseString("false");
const VString VJSONValue::sObjectString("[object Object]");
VCriticalSection StGraphLocker::sMutex;

// ---------------------------------------------------------------------------------------------
// Construction and lifetime

VJSONValue::VJSONValue(JSONType inType) : fType(inType), fStamp(_NextStamp()) {
    switch (inType) {
        case kJSONString: fString = VJSONText{0, nullptr, 0}; break;
        case kJSONObject: fObject = new VJSONObject(); break;   // the value takes the first reference
        case kJSONArray: fArray = new VJSONArray(); break;
        case kJSONDate: fDate = 0; break;
        default: fNumber = 0; break;
    }
}

VJSONValue::VJSONValue(const VString& inString) : fType(kJSONNull), fStamp(_NextStamp()) {
    fNumber = 0;
    _SetTextFrom(inString);
}

VJSONValue::VJSONValue(VJSONObject* inObject) : fType(inObject ? kJSONObject : kJSONNull), fStamp(_NextStamp()) {
    fObject = inObject;
    if (inObject) inObject->Retain();
}

VJSONValue::VJSONValue(VJSONArray* inArray) : fType(inArray ? kJSONArray : kJSONNull), fStamp(_NextStamp()) {
    fArray = inArray;
    if (inArray) inArray->Retain();
}

VJSONValue::VJSONValue(const VJSONValue& inOther) : VObject() { _CopyFrom(inOther); }

VJSONValue::VJSONValue(VJSONValue&& inOther) noexcept : VObject(), fType(inOther.fType), fStamp(inOther.fStamp) {
    switch (fType) {
        case kJSONString: fString = inOther.fString; inOther.fString = VJSONText{0, nullptr, 0}; break;
        case kJSONObject: fObject = inOther.fObject; inOther.fObject = nullptr; break;
        case kJSONArray: fArray = inOther.fArray; inOther.fArray = nullptr; break;
        default: fNumber = inOther.fNumber; break;
    }
}

VJSONValue& VJSONValue::operator=(const VJSONValue& inOther) {
    if (this != &inOther) {
        // Hold the new payload before giving back the old one: the old may own the new.
        VJSONValue keep(std::move(*this));
        _CopyFrom(inOther);
    }
    return *this;
}

VJSONValue& VJSONValue::operator=(VJSONValue&& inOther) noexcept {
    if (this != &inOther) {
        VJSONValue old(std::move(*this));
        fType = inOther.fType;
        fStamp = inOther.fStamp;
        switch (fType) {
            case kJSONString: fString = inOther.fString; inOther.fString = VJSONText{0, nullptr, 0}; break;
            case kJSONObject: fObject = inOther.fObject; inOther.fObject = nullptr; break;
            case kJSONArray: fArray = inOther.fArray; inOther.fArray = nullptr; break;
            default: fNumber = inOther.fNumber; break;
        }
    }
    return *this;
}

void VJSONValue::_CopyFrom(const VJSONValue& inOther) {
    fType = inOther.fType;
    fStamp = _NextStamp();
    switch (fType) {
        case kJSONString:
            fString = inOther.fString;
            fString.Retain();
            break;
        case kJSONObject:
            fObject = inOther.fObject;
            if (fObject) fObject->Retain();
            break;
        case kJSONArray:
            fArray = inOther.fArray;
            if (fArray) fArray->Retain();
            break;
        default: fNumber = inOther.fNumber; break;
    }
}

void VJSONValue::_Dispose() {
    switch (fType) {
        case kJSONString:
            fString.Release();
            fString = VJSONText{0, nullptr, 0};
            break;
        case kJSONObject:
            if (VJSONObject* object = fObject) {
                fObject = nullptr;
                object->Release();
            }
            break;
        case kJSONArray:
            if (VJSONArray* array = fArray) {
                fArray = nullptr;
                array->Release();
            }
            break;
        default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Setters

void VJSONValue::_SetTextFrom(const VString& inString) {
    if (inString.IsNull()) {
        fType = kJSONNull;
        return;
    }
    fType = kJSONString;
    int32_t length = 0, maxLength = 0;
    fString.fUnits = inString.RetainBuffer(&length, &maxLength);
    fString.fLength = length;
    fString.fMaxLength = maxLength;
}

void VJSONValue::SetString(const VString& inString) {
    if (fType == kJSONString && fString.fUnits != nullptr && inString.GetCPointer() == fString.fUnits &&
        inString.GetLength() == fString.fLength)
        return;
    VJSONValue old(std::move(*this));
    _SetTextFrom(inString);
}

// The counter of a counted buffer lies after the text, at unit index (maximum length + 2) rounded
// down to an even index, so that every holder finds it from the maximum length alone.
void VJSONValue::VJSONText::Retain() const {
    if (fUnits == nullptr) return;
    auto* counter = reinterpret_cast<int32_t*>(fUnits + ((fMaxLength + 2) & ~1));
    std::atomic_ref<int32_t>(*counter).fetch_add(1);
}

void VJSONValue::VJSONText::Release() const {
    if (fUnits) VString::ReleaseCountedBuffer(fUnits, fMaxLength);
}

UniChar* VJSONValue::RetainStringBuffer(int32_t* outLength, int32_t* outMaxLength) const {
    *outLength = 0;
    *outMaxLength = 0;
    if (fType != kJSONString || fString.fUnits == nullptr) return nullptr;
    fString.Retain();
    *outLength = fString.fLength;
    *outMaxLength = fString.fMaxLength;
    return fString.fUnits;
}

void VJSONValue::SetObject(VJSONObject* inObject) {
    if (fType == kJSONObject && fObject == inObject) return;
    if (inObject) inObject->Retain();
    _Dispose();
    if (inObject) {
        fType = kJSONObject;
        fObject = inObject;
    } else {
        fType = kJSONNull;
    }
}

void VJSONValue::SetArray(VJSONArray* inArray) {
    if (fType == kJSONArray && fArray == inArray) return;
    if (inArray) inArray->Retain();
    _Dispose();
    if (inArray) {
        fType = kJSONArray;
        fArray = inArray;
    } else {
        fType = kJSONNull;
    }
}

void VJSONValue::SetDate(int16_t inYear, int16_t inMonth, int16_t inDay) {
    _Dispose();
    fType = kJSONDate;
    fDate = int32_t(uint32_t(uint16_t(inYear)) << 16) + inMonth * 256 + inDay;
}

void VJSONValue::SetTime(const VTime& inTime) {
    if (inTime.IsNull()) {
        SetNull();
        return;
    }
    int16_t year, month, day, hour, minute, second, millisecond;
    inTime.GetUTCTime(year, month, day, hour, minute, second, millisecond);
    SetDate(year, month, day);
}

void VJSONValue::Clear() {
    switch (fType) {
        case kJSONTrue: fType = kJSONFalse; break;
        case kJSONString: _Dispose(); break;
        case kJSONNumber: fNumber = 0; break;
        case kJSONObject:
        case kJSONArray: SetNull(); break;
        case kJSONDate: fDate = 0; break;
        default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Readers

bool VJSONValue::GetBool() const {
    switch (fType) {
        case kJSONTrue:
        case kJSONObject:
        case kJSONArray: return true;
        case kJSONString: return fString.fLength > 0;
        case kJSONNumber: return !(fNumber == 0);  // a NaN is not 0
        case kJSONDate: return fDate != 0;
        default: return false;
    }
}

double VJSONValue::GetNumber() const {
    switch (fType) {
        case kJSONTrue: return 1;
        case kJSONNumber: return fNumber;
        case kJSONString: {
            const UniChar* p = fString.fUnits;
            int32_t n = fString.fLength;
            if (n >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
                // Every hexadecimal digit counts, every other unit is skipped.
                uint64_t value = 0;
                for (int32_t i = 2; i < n; ++i) {
                    UniChar c = p[i];
                    if (c >= '0' && c <= '9') value = value * 16 + (c - '0');
                    else if (c >= 'a' && c <= 'f') value = value * 16 + (c - 'a' + 10);
                    else if (c >= 'A' && c <= 'F') value = value * 16 + (c - 'A' + 10);
                }
                return double(value);
            }
            VString text;
            text.FromUniString(p, n);
            return text.GetReal();
        }
        default: return 0;
    }
}

VError VJSONValue::GetString(VString& outString, VJSONArraySet* inArraysBeingConverted) const {
    switch (fType) {
        case kJSONNull:
        case kJSONUndefined: outString.Clear(); return VE_OK;
        case kJSONFalse: outString.FromString(sFalseString); return VE_OK;
        case kJSONTrue: outString.FromString(sTrueString); return VE_OK;
        case kJSONString:
            outString.FromUniString(fString.fUnits, fString.fLength);
            return VE_OK;
        case kJSONNumber:
            outString.Clear();
            json_internal::AppendNumberText(fNumber, outString);
            return VE_OK;
        case kJSONObject: fObject->GetString(outString); return VE_OK;
        case kJSONArray: return fArray->GetString(outString, inArraysBeingConverted);
        case kJSONDate: {
            // The date alone: a time stamp at midnight writes no time of day under this option.
            VTime time;
            GetTime(time);
            return time.GetJSONString(outString, kTimeJSONDateOnlyAtMidnight);
        }
        default: return VE_OK;
    }
}

bool VJSONValue::GetDate(int16_t* outYear, int16_t* outMonth, int16_t* outDay) const {
    bool isDate = fType == kJSONDate;
    int32_t word = isDate ? fDate : 0;
    if (outYear) *outYear = int16_t(word >> 16);
    if (outMonth) *outMonth = int16_t((word >> 8) & 0xFF);
    if (outDay) *outDay = int16_t(word & 0xFF);
    return isDate;
}

void VJSONValue::GetTime(VTime& outTime) const {
    if (fType == kJSONDate) {
        int16_t year, month, day;
        GetDate(&year, &month, &day);
        outTime.FromUTCTime(year, month, day, 0, 0, 0, 0);
    } else if (fType == kJSONString) {
        VString text;
        GetString(text);
        outTime.FromString(text);
    } else {
        outTime.Clear();
        outTime.SetNull(true);
    }
}

VJSONObject* VJSONValue::RetainObject() const {
    if (fType != kJSONObject || fObject == nullptr) return nullptr;
    fObject->Retain();
    return fObject;
}

VJSONArray* VJSONValue::RetainArray() const {
    if (fType != kJSONArray || fArray == nullptr) return nullptr;
    fArray->Retain();
    return fArray;
}

VJSONValue VJSONValue::GetProperty(const VString& inName) const {
    if (fType == kJSONObject && fObject) return fObject->GetProperty(inName);
    return sUndefined;
}

void VJSONValue::SetProperty(const VString& inName, const VJSONValue& inValue) const {
    if (fType == kJSONObject && fObject) fObject->SetProperty(inName, inValue);
}

// ---------------------------------------------------------------------------------------------
// Order and equality

static CompareResult CompareReals(double a, double b, const VCompareOptions& inOptions) {
    bool aNaN = std::isnan(a), bNaN = std::isnan(b);
    if (aNaN || bNaN) return aNaN && bNaN ? CR_EQUAL : (aNaN ? CR_SMALLER : CR_BIGGER);
    if (!inOptions.IsDiacritical() && std::fabs(a - b) < inOptions.GetEpsilon()) return CR_EQUAL;
    return a < b ? CR_SMALLER : (a > b ? CR_BIGGER : CR_EQUAL);
}

CompareResult VJSONValue::CompareTo(const VJSONValue& inOther, const VCompareOptions& inOptions) const {
    if (fType != inOther.fType) {
        if (IsNullOrUndefined() && inOther.IsNullOrUndefined()) return CR_EQUAL;
        return fType < inOther.fType ? CR_SMALLER : CR_BIGGER;
    }
    switch (fType) {
        case kJSONString: {
            VString a, b;
            a.FromUniString(fString.fUnits, fString.fLength);
            b.FromUniString(inOther.fString.fUnits, inOther.fString.fLength);
            return a.CompareToSameKindWithOptions(&b, inOptions);
        }
        case kJSONNumber: return CompareReals(fNumber, inOther.fNumber, inOptions);
        case kJSONObject:
        case kJSONArray: {
            const void* a = fType == kJSONObject ? static_cast<const void*>(fObject) : fArray;
            const void* b = fType == kJSONObject ? static_cast<const void*>(inOther.fObject) : inOther.fArray;
            if (a == b) return CR_EQUAL;
            return std::less<const void*>()(a, b) ? CR_SMALLER : CR_BIGGER;
        }
        case kJSONDate:
            return fDate == inOther.fDate ? CR_EQUAL : (fDate < inOther.fDate ? CR_SMALLER : CR_BIGGER);
        case kJSONNull:
        case kJSONFalse:
        case kJSONTrue:
        case kJSONUndefined: return CR_EQUAL;
        default: return CR_UNRELEVANT;
    }
}

bool VJSONValue::DeepEqualTo(const VJSONValue& inOther, const VCompareOptions& inOptions) const {
    if (fType != inOther.fType) return false;
    if (fType == kJSONArray) return fArray->DeepEqualTo(inOther.fArray, inOptions);
    if (fType == kJSONObject) return fObject->DeepEqualTo(inOther.fObject, inOptions);
    return CompareTo(inOther, inOptions) == CR_EQUAL;
}

// ---------------------------------------------------------------------------------------------
// Text

VError VJSONValue::Stringify(VString& outText, uint32_t inOptions) const {
    if (!(inOptions & kJSONWriteBinaryFallback)) {
        VJSONWriter writer(inOptions);
        return writer.StringifyValue(*this, outText);
    }
    // Text is tried first, refusing what it cannot carry (cycles, containers met twice, native
    // objects, objects of classes); a refusal selects the binary form, as Base64 in an object.
    VJSONWriter writer(inOptions | kJSONWriteRefuseBinary | kJSONWriteRefuseNotGeneric | kJSONWriteRefuseTwice);
    StErrorContextInstaller errors(true, true);
    VError error = writer.StringifyValue(*this, outText);
    if (error != VE_JSON_CYCLE && error != VE_JSON_BINARY_REFUSED && error != VE_JSON_NOT_GENERIC &&
        error != VE_JSON_WRITTEN_TWICE)
        return error;
    if (VErrorContext* context = errors.GetContext()) context->Flush();
    VMemoryBuffer<> bytes;
    VJSONBinaryWriter binary(0x40);
    error = binary.StreamValue(*this, bytes);
    if (error != VE_OK) return error;
    VString base64;
    if (!base64.EncodeBase64(bytes.GetDataPtr(), bytes.GetDataSize(), false)) return json_internal::Throw(VE_MEMORY_FULL);
    VJSONObject* wrapper = new VJSONObject();
    wrapper->SetProperty(VString("__PRIVATE_BINARY_OBJECT"), VJSONValue(base64));
    error = writer.StringifyObject(wrapper, outText);
    wrapper->Release();
    return error;
}

VError VJSONValue::ParseFromString(const VString& inText, bool inConvertDates, bool inUnambiguousDates) {
    uint32_t options = 0;
    if (inConvertDates)
        options = inUnambiguousDates ? (kJSONParseMarkedDates | kJSONParseUnambiguousDates)
                                     : (kJSONParseMarkedDates | kJSONParseISODates);
    return VJSONImporter::ParseString(inText, *this, options);
}

// ---------------------------------------------------------------------------------------------
// Shared pieces of the JSON layer

namespace json_internal {

void LowerHolder(VJSONGraph* inGraph, const VJSONValue& inValue) {
    if (VJSONObject* object = inValue.GetObject())
        object->_AddGraphHolder(-1);
    else if (VJSONArray* array = inValue.GetArray())
        array->_AddGraphHolder(-1);
    else
        return;
    inGraph->_AddHeldLinks(-1);
}

void AppendNumberText(double inNumber, VString& ioText) {
    if (std::isnan(inNumber) || std::isinf(inNumber))
        ioText.AppendString(VJSONValue::sNullString);
    else
        ioText.AppendReal(inNumber);
}

bool JoinTexts(const std::vector<VString>& inTexts, UniChar inSeparator, VString& outText) {
    int64_t total = inTexts.empty() ? 0 : int64_t(inTexts.size()) - 1;
    for (const VString& text : inTexts) total += text.GetLength();
    if (total > 0x7FFFFFF0) {
        _ThrowError(VE_STRING_TOO_LONG);
        return false;
    }
    outText.Clear();
    UniChar* p = outText.GetCPointerForWrite(int32_t(total));
    if (p == nullptr) return false;
    for (size_t i = 0; i < inTexts.size(); ++i) {
        if (i) *p++ = inSeparator;
        int32_t n = inTexts[i].GetLength();
        if (n) std::memcpy(p, inTexts[i].GetCPointer(), size_t(n) * sizeof(UniChar));
        p += n;
    }
    return outText.Validate(int32_t(total));
}

bool ReadDate(const UniChar* p, int32_t inLength, int32_t& outDateWord) {
    if (inLength < 10) return false;
    auto digit = [&](int i) { return p[i] >= '0' && p[i] <= '9'; };
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!digit(i)) return false;
    if (p[4] != '-' || p[7] != '-') return false;
    if (inLength > 10 && p[10] != 'T' && p[10] != 't' && p[10] != ' ') return false;
    int year = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
    int month = (p[5] - '0') * 10 + (p[6] - '0');
    int day = (p[8] - '0') * 10 + (p[9] - '0');
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    outDateWord = year * 65536 + month * 256 + day;
    return true;
}

bool IsSharableWithoutLocker(const VJSONObject* inObject) {
    if (inObject == nullptr || inObject->_GetStorageLocker() != nullptr) return false;
    IJSONObject* delegate = inObject->GetDelegate();
    if (delegate == nullptr) return false;
    bool needsLocker = false;
    return delegate->IJSON_IsSharable(inObject, needsLocker) && !needsLocker;
}

uint32_t CurrentTaskID() { return uint32_t(VTaskMgr::GetCurrentTaskID()); }

}  // namespace json_internal
}  // namespace nuxo
