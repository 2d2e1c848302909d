// The scalar kinds: conversions between widths, same-kind comparisons, pointer and stream forms,
// texts and JSON. Conversions from a real to an integer are checked before the cast: a NaN or a
// real outside the target's range gives the target's smallest integer, never an undefined cast.
#include "nuxo/VScalars.h"

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "ValueInternal.h"
#include "nuxo/VDuration.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VStream.h"
#include "nuxo/VString.h"

namespace nuxo {

// ---- number texts in the C conventions

namespace value_internal {

bool ToASCIIBytes(const VString& text, char* buffer, size_t capacity) {
    int32_t length = text.GetLength();
    if (capacity == 0 || size_t(length) >= capacity) return false;
    const UniChar* units = text.GetCPointer();
    for (int32_t i = 0; i < length; ++i) buffer[i] = units[i] < 0x80 ? char(units[i]) : char(0x7F);
    buffer[length] = 0;
    return true;
}

double ReadCReal(const char* text, const char** outEnd) {
    // Made once and never freed: the C conventions do not change.
    static const locale_t sCLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    char* end = nullptr;
    double value = sCLocale != locale_t(0) ? strtod_l(text, &end, sCLocale) : std::strtod(text, &end);
    if (outEnd != nullptr) *outEnd = end;
    return value;
}

}  // namespace value_internal

namespace {

template <class S>
constexpr bool kIsBoolean = std::is_same_v<S, uint8_t>;
template <class S>
constexpr bool kIsReal = std::is_same_v<S, double>;

constexpr double kRealEpsilon = 1e-6;

using value_internal::Trunc32;
using value_internal::Trunc64;

// The stored number in another integer width: the low bits of an integer (two's complement), the
// low bits of the 32-bit truncation of a real, or the 64-bit truncation for 64 bits.
template <class To, class S>
To ToInteger(S value) {
    if constexpr (kIsReal<S>) {
        if constexpr (sizeof(To) == 8)
            return To(Trunc64(value));
        else
            return To(Trunc32(value));
    } else {
        return To(value);
    }
}

// An integer argument stored in the kind: 0 or 1 for the boolean, the nearest double for the real,
// the low bits for the integers.
template <class S>
S FromInteger(int64_t value) {
    if constexpr (kIsBoolean<S>)
        return value != 0 ? 1 : 0;
    else if constexpr (kIsReal<S>)
        return double(value);
    else
        return S(value);
}

template <class S>
S ReadRaw(const void* ptr) {
    S value;
    std::memcpy(&value, ptr, sizeof(S));
    return value;
}

CompareResult CompareLongs(int64_t receiver, int64_t other) {
    if (receiver == other) return CR_EQUAL;
    return receiver > other ? CR_BIGGER : CR_SMALLER;
}

// The boolean's own order: equal bytes are equal, otherwise a true receiver is bigger.
CompareResult CompareBooleans(uint8_t receiver, uint8_t other) {
    if (receiver == other) return CR_EQUAL;
    return receiver != 0 ? CR_BIGGER : CR_SMALLER;
}

bool EqualsASCIINoCase(const VString& text, const char* ascii) {
    const UniChar* units = text.GetCPointer();
    int32_t length = text.GetLength();
    int32_t i = 0;
    for (; i < length && ascii[i] != 0; ++i) {
        UniChar c = units[i];
        if (c >= u'A' && c <= u'Z') c = UniChar(c + 32);
        if (c != UniChar(uint8_t(ascii[i]))) return false;
    }
    return i == length && ascii[i] == 0;
}

void SetBooleanText(bool value, VString& outText) {
    if (value)
        outText.FromUniString(u"true", 4);
    else
        outText.FromUniString(u"false", 5);
}

const VValueInfo_scalar<VBoolean, VK_BOOLEAN, uint8_t> sBooleanInfo;
const VValueInfo_scalar<VByte, VK_BYTE, int8_t> sByteInfo;
const VValueInfo_scalar<VWord, VK_WORD, int16_t> sWordInfo;
const VValueInfo_scalar<VLong, VK_LONG, int32_t> sLongInfo;
const VValueInfo_scalar<VLong8, VK_LONG8, int64_t> sLong8Info;
const VReal::VValueInfo_real sRealInfo;

}  // namespace

// ---- VScalarValue

template <class S>
VScalarValue<S>::VScalarValue(const S* ptr, bool initialise) {
    if (!initialise) std::memcpy(&fValue, ptr, sizeof(S));
}

template <class S>
void VScalarValue<S>::_Set(S value) {
    fValue = value;
    SetNull(false);
    fFlags |= kDirtyFlag;
}

template <class S>
void VScalarValue<S>::_SetFrom(S value, bool isNull) {
    fValue = value;
    SetNull(isNull);
    fFlags |= kDirtyFlag;
}

template <class S>
void VScalarValue<S>::Clear() {
    _Set(0);
}

template <class S>
uint8_t VScalarValue<S>::GetBoolean() const {
    if constexpr (kIsBoolean<S>)
        return fValue;
    else
        return fValue != 0 ? 1 : 0;
}

template <class S>
char VScalarValue<S>::GetByte() const {
    return char(ToInteger<int8_t>(fValue));
}

template <class S>
int16_t VScalarValue<S>::GetWord() const {
    return ToInteger<int16_t>(fValue);
}

template <class S>
int32_t VScalarValue<S>::GetLong() const {
    return ToInteger<int32_t>(fValue);
}

template <class S>
int64_t VScalarValue<S>::GetLong8() const {
    return ToInteger<int64_t>(fValue);
}

template <class S>
double VScalarValue<S>::GetReal() const {
    return double(fValue);
}

template <class S>
void VScalarValue<S>::FromBoolean(uint8_t value) {
    // The boolean keeps the byte as given; the others take it as a number from 0 to 255 (the byte
    // kind as its 8 bits).
    _Set(S(value));
}

template <class S>
void VScalarValue<S>::FromByte(char value) {
    int8_t byte = int8_t(value);
    if constexpr (kIsBoolean<S>)
        _Set(uint8_t(byte));  // kept as given, like FromBoolean
    else
        _Set(S(byte));
}

template <class S>
void VScalarValue<S>::FromWord(int16_t value) {
    _Set(FromInteger<S>(value));
}

template <class S>
void VScalarValue<S>::FromLong(int32_t value) {
    _Set(FromInteger<S>(value));
}

template <class S>
void VScalarValue<S>::FromLong8(int64_t value) {
    _Set(FromInteger<S>(value));
}

template <class S>
void VScalarValue<S>::FromReal(double value) {
    if constexpr (kIsBoolean<S>)
        _Set(value != 0 ? 1 : 0);  // NaN is not 0: true
    else if constexpr (kIsReal<S>)
        _Set(value);
    else if constexpr (sizeof(S) == 8)
        _Set(Trunc64(value));
    else
        _Set(S(Trunc32(value)));
}

template <class S>
VError VScalarValue<S>::FromJSONValue(const VJSONValue& json) {
    if constexpr (kIsBoolean<S>) {
        _SetFrom(json.GetBool() ? 1 : 0, json.IsNull());
    } else if constexpr (kIsReal<S>) {
        if (json.IsNull())
            SetNull(true);
        else
            _Set(json.GetNumber());
    } else {
        // Rounded toward minus infinity; a number that does not fit the width gives 0. The range
        // is [min, -min): both bounds are exact in a double.
        double number = std::floor(json.GetNumber());
        constexpr double kMin = double(std::numeric_limits<S>::min());
        _SetFrom((number >= kMin && number < -kMin) ? S(number) : S(0), json.IsNull());
    }
    return VE_OK;
}

template <class S>
VError VScalarValue<S>::GetJSONValue(VJSONValue& outJson, uint32_t) const {
    if (IsNull())
        outJson.SetNull();
    else if constexpr (kIsBoolean<S>)
        outJson.SetBool(fValue != 0);
    else
        outJson.SetNumber(double(fValue));
    return VE_OK;
}

template <class S>
CompareResult VScalarValue<S>::_Compare(S other, double epsilon) const {
    if constexpr (kIsReal<S>) {
        // A NaN on either side is neither equal nor bigger: smaller.
        double difference = fValue > other ? fValue - other : other - fValue;
        if (epsilon < 0 ? fValue == other : difference < epsilon) return CR_EQUAL;
    } else if (fValue == other) {
        return CR_EQUAL;
    }
    return fValue > other ? CR_BIGGER : CR_SMALLER;
}

template <class S>
bool VScalarValue<S>::FromValueSameKind(const VValue* other) {
    auto* same = static_cast<const VScalarValue<S>*>(other);
    _SetFrom(same->fValue, same->IsNull());
    return true;
}

template <class S>
CompareResult VScalarValue<S>::CompareToSameKind(const VValue* other, bool) const {
    S value = static_cast<const VScalarValue<S>*>(other)->fValue;
    if constexpr (kIsBoolean<S>) return CompareBooleans(fValue, value);
    return _Compare(value, kRealEpsilon);
}

template <class S>
bool VScalarValue<S>::EqualToSameKind(const VValue* other, bool diacritical) const {
    return CompareToSameKind(other, diacritical) == CR_EQUAL;
}

template <class S>
CompareResult VScalarValue<S>::CompareToSameKindPtr(const void* ptr, bool) const {
    S value = ReadRaw<S>(ptr);
    if constexpr (kIsBoolean<S>) return CompareBooleans(fValue, value);
    return _Compare(value, kRealEpsilon);
}

template <class S>
bool VScalarValue<S>::EqualToSameKindPtr(const void* ptr, bool diacritical) const {
    return CompareToSameKindPtr(ptr, diacritical) == CR_EQUAL;
}

// With options, the boolean compares its bytes as unsigned numbers and the real uses the options'
// epsilon.
template <class S>
CompareResult VScalarValue<S>::CompareToSameKindWithOptions(const VValue* other,
                                                            const VCompareOptions& options) const {
    return _Compare(static_cast<const VScalarValue<S>*>(other)->fValue, options.GetEpsilon());
}

template <class S>
bool VScalarValue<S>::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const {
    return CompareToSameKindWithOptions(other, options) == CR_EQUAL;
}

template <class S>
CompareResult VScalarValue<S>::CompareToSameKindPtrWithOptions(const void* ptr,
                                                               const VCompareOptions& options) const {
    return _Compare(ReadRaw<S>(ptr), options.GetEpsilon());
}

template <class S>
bool VScalarValue<S>::EqualToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const {
    return CompareToSameKindPtrWithOptions(ptr, options) == CR_EQUAL;
}

template <class S>
void* VScalarValue<S>::LoadFromPtr(const void* ptr, bool) {
    S value = ReadRaw<S>(ptr);
    if constexpr (kIsBoolean<S>) value = value != 0 ? 1 : 0;
    _Set(value);
    return const_cast<char*>(static_cast<const char*>(ptr) + sizeof(S));
}

template <class S>
void* VScalarValue<S>::WriteToPtr(void* ptr, bool, VSize) const {
    S value = fValue;
    if constexpr (kIsBoolean<S>) value = value != 0 ? 1 : 0;
    std::memcpy(ptr, &value, sizeof(S));
    return static_cast<char*>(ptr) + sizeof(S);
}

template <class S>
VSize VScalarValue<S>::GetSpace(uint64_t&, VSize) const {
    return sizeof(S);
}

template <class S>
VError VScalarValue<S>::ReadFromStream(VStream* stream, int32_t) {
    // A failed read leaves the number as it was rather than storing a partial one.
    if constexpr (sizeof(S) == 1) {
        int16_t word = 0;
        if (stream->Get(&word) == VE_OK) {
            if constexpr (kIsBoolean<S>)
                fValue = word != 0 ? 1 : 0;
            else
                fValue = int8_t(word);
        }
    } else {
        S value{};
        if (stream->Get(&value) == VE_OK) fValue = value;
    }
    return stream->GetLastError();
}

template <class S>
VError VScalarValue<S>::WriteToStream(VStream* stream, int32_t) const {
    // One-byte kinds travel as a 16-bit word: the boolean's byte as it is, the byte sign-extended.
    if constexpr (sizeof(S) == 1)
        stream->Put(int16_t(fValue));
    else
        stream->Put(fValue);
    return stream->GetLastError();
}

template <class S>
VSize VScalarValue<S>::GetStreamSpace() const {
    return sizeof(S) == 1 ? 2 : sizeof(S);
}

template class VScalarValue<uint8_t>;
template class VScalarValue<int8_t>;
template class VScalarValue<int16_t>;
template class VScalarValue<int32_t>;
template class VScalarValue<int64_t>;
template class VScalarValue<double>;

// ---- VBoolean

const VValueInfo* VBoolean::GetValueInfo() const { return &sBooleanInfo; }
VValue* VBoolean::Clone() const { return _CloneOf(*this); }
void VBoolean::GetValue(VValueSingle& outValue) const { outValue.FromBoolean(fValue); }
void VBoolean::GetString(VString& outText) const { outText.FromBoolean(fValue); }
void VBoolean::GetDuration(VDuration& outDuration) const { outDuration.FromBoolean(fValue); }
void VBoolean::FromValue(const VValueSingle& value) { _SetFrom(value.GetBoolean(), value.IsNull()); }
void VBoolean::FromDuration(const VDuration& value) { _SetFrom(value.GetBoolean(), value.IsNull()); }
void VBoolean::FromString(const VString& value) { _SetFrom(value.GetBoolean(), value.IsNull()); }

CompareResult VBoolean::CompareTo(const VValueSingle& other, bool) const {
    return CompareBooleans(fValue, other.GetBoolean());
}

void VBoolean::GetXMLString(VString& outText, uint32_t) const { SetBooleanText(fValue != 0, outText); }

bool VBoolean::FromXMLString(const VString& text) {
    if (EqualsASCIINoCase(text, "1") || EqualsASCIINoCase(text, "true")) {
        _Set(1);
    } else if (EqualsASCIINoCase(text, "0") || EqualsASCIINoCase(text, "false")) {
        _Set(0);
    } else {
        return false;
    }
    return true;
}

VError VBoolean::GetJSONString(VString& outJson, uint32_t) const {
    SetBooleanText(fValue != 0, outJson);
    return VE_OK;
}

VError VBoolean::FromJSONString(const VString& json, uint32_t) {
    if (!FromXMLString(json)) _Set(0);
    return VE_OK;
}

// ---- VByte: texts and other kinds go through 16-bit words

const VValueInfo* VByte::GetValueInfo() const { return &sByteInfo; }
VValue* VByte::Clone() const { return _CloneOf(*this); }
void VByte::GetValue(VValueSingle& outValue) const { outValue.FromWord(fValue); }
void VByte::GetString(VString& outText) const { outText.FromWord(fValue); }
void VByte::GetDuration(VDuration& outDuration) const { outDuration.FromWord(fValue); }
void VByte::FromValue(const VValueSingle& value) { _SetFrom(int8_t(value.GetWord()), value.IsNull()); }
void VByte::FromDuration(const VDuration& value) { _SetFrom(int8_t(value.GetWord()), value.IsNull()); }
void VByte::FromString(const VString& value) { _SetFrom(int8_t(value.GetWord()), value.IsNull()); }
CompareResult VByte::CompareTo(const VValueSingle& other, bool) const { return CompareLongs(fValue, other.GetLong()); }

// ---- VWord

const VValueInfo* VWord::GetValueInfo() const { return &sWordInfo; }
VValue* VWord::Clone() const { return _CloneOf(*this); }
void VWord::GetValue(VValueSingle& outValue) const { outValue.FromWord(fValue); }
void VWord::GetString(VString& outText) const { outText.FromWord(fValue); }
void VWord::GetDuration(VDuration& outDuration) const { outDuration.FromWord(fValue); }
void VWord::FromValue(const VValueSingle& value) { _SetFrom(value.GetWord(), value.IsNull()); }
void VWord::FromDuration(const VDuration& value) { _SetFrom(value.GetWord(), value.IsNull()); }
// Texts are read as 32-bit numbers, then cut to 16 bits.
void VWord::FromString(const VString& value) { _SetFrom(int16_t(value.GetLong()), value.IsNull()); }
CompareResult VWord::CompareTo(const VValueSingle& other, bool) const { return CompareLongs(fValue, other.GetLong()); }

// ---- VLong

const VValueInfo* VLong::GetValueInfo() const { return &sLongInfo; }
VValue* VLong::Clone() const { return _CloneOf(*this); }
void VLong::GetValue(VValueSingle& outValue) const { outValue.FromLong(fValue); }
void VLong::GetString(VString& outText) const { outText.FromLong(fValue); }
void VLong::GetDuration(VDuration& outDuration) const { outDuration.FromLong(fValue); }
void VLong::FromValue(const VValueSingle& value) { _SetFrom(value.GetLong(), value.IsNull()); }
void VLong::FromDuration(const VDuration& value) { _SetFrom(value.GetLong(), value.IsNull()); }
void VLong::FromString(const VString& value) { _SetFrom(value.GetLong(), value.IsNull()); }
CompareResult VLong::CompareTo(const VValueSingle& other, bool) const { return CompareLongs(fValue, other.GetLong()); }

// ---- VLong8

const VValueInfo* VLong8::GetValueInfo() const { return &sLong8Info; }
VValue* VLong8::Clone() const { return _CloneOf(*this); }
void VLong8::GetValue(VValueSingle& outValue) const { outValue.FromLong8(fValue); }
void VLong8::GetString(VString& outText) const { outText.FromLong8(fValue); }
void VLong8::GetDuration(VDuration& outDuration) const { outDuration.FromLong8(fValue); }
void VLong8::FromValue(const VValueSingle& value) { _SetFrom(value.GetLong8(), value.IsNull()); }
void VLong8::FromDuration(const VDuration& value) { _SetFrom(value.GetLong8(), value.IsNull()); }
void VLong8::FromString(const VString& value) {
    if (value.IsNull())
        _SetFrom(fValue, true);
    else
        _Set(value.GetLong8());
}
CompareResult VLong8::CompareTo(const VValueSingle& other, bool) const { return CompareLongs(fValue, other.GetLong8()); }

// ---- VReal

const VValueInfo* VReal::GetValueInfo() const { return &sRealInfo; }
VValue* VReal::Clone() const { return _CloneOf(*this); }
void VReal::GetValue(VValueSingle& outValue) const { outValue.FromReal(fValue); }
void VReal::GetString(VString& outText) const { outText.FromReal(fValue); }
void VReal::GetDuration(VDuration& outDuration) const { outDuration.FromReal(fValue); }
void VReal::FromValue(const VValueSingle& value) { _SetFrom(value.GetReal(), value.IsNull()); }
void VReal::FromDuration(const VDuration& value) { _SetFrom(value.GetReal(), value.IsNull()); }
void VReal::FromString(const VString& value) {
    if (value.IsNull())
        _SetFrom(fValue, true);
    else
        _Set(value.GetReal());
}
CompareResult VReal::CompareTo(const VValueSingle& other, bool) const {
    return _Compare(other.GetReal(), kRealEpsilon);
}

void VReal::RealToXMLString(double value, VString& outText) {
    // The string's own real text is "%.14G" in the C conventions; XML spells NaN "NaN".
    outText.FromReal(value);
    if (outText.GetLength() == 3 && outText.GetUniChar(2) == u'A') outText.SetUniChar(2, u'a');
}

void VReal::GetXMLString(VString& outText, uint32_t) const { RealToXMLString(fValue, outText); }

bool VReal::FromXMLString(const VString& text) {
    char bytes[255];
    if (!value_internal::ToASCIIBytes(text, bytes, sizeof(bytes))) return false;
    for (char* p = bytes; *p != 0; ++p) {
        if (*p == ',') *p = '.';
    }
    const char* end = nullptr;
    double value = value_internal::ReadCReal(bytes, &end);
    if (*end != 0) return false;
    _Set(value);
    return true;
}

VError VReal::GetJSONString(VString& outJson, uint32_t) const {
    // JSON has no infinities nor NaN.
    if (std::isnan(fValue) || std::isinf(fValue))
        outJson.FromUniString(u"null", 4);
    else
        outJson.FromReal(fValue);
    return VE_OK;
}

VError VReal::FromJSONString(const VString& json, uint32_t) {
    if (!FromXMLString(json)) _Set(0);
    return VE_OK;
}

CompareResult VReal::VValueInfo_real::CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                                     const VCompareOptions& options) const {
    double x = Read(a), y = Read(b);
    if (std::isnan(x)) return std::isnan(y) ? CR_EQUAL : CR_SMALLER;
    if (std::isnan(y)) return CR_BIGGER;
    bool equal = options.IsDiacritical() ? x == y : options.GetEpsilon() > std::fabs(x - y);
    if (equal) return CR_EQUAL;
    return x > y ? CR_BIGGER : CR_SMALLER;
}

// ---- packed decimals

double MAPM_FloatToReal(const void* packed) {
    const auto* bytes = static_cast<const uint8_t*>(packed);
    int32_t exponent;
    int32_t count;
    std::memcpy(&exponent, bytes, sizeof(exponent));
    int8_t sign = int8_t(bytes[4]);
    std::memcpy(&count, bytes + 5, sizeof(count));
    if (sign == 0 || count < 1) return 0.0;

    // Digits past the first 1000 cannot change a double; dropping them keeps the text bounded.
    constexpr int32_t kMaxDigits = 1000;
    if (count > kMaxDigits) count = kMaxDigits;
    char text[kMaxDigits + 32];
    char* p = text;
    if (sign < 0) *p++ = '-';
    const uint8_t* digits = bytes + 9;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t pair = digits[i / 2];
        if (pair > 99) return 0.0;
        *p++ = char('0' + ((i % 2) == 0 ? pair / 10 : pair % 10));
        if (i == 0 && count > 1) *p++ = '.';
    }
    int64_t power = int64_t(exponent) - 1;
    std::snprintf(p, size_t(text + sizeof(text) - p), power >= 0 ? "E+%lld" : "E%lld", static_cast<long long>(power));
    return value_internal::ReadCReal(text);
}

}  // namespace nuxo
