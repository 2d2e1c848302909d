// Durations: counts, parts, arithmetic, conversions with the other kinds (as seconds), texts and
// stored forms. Products and sums wrap around in 64 bits rather than overflow: durations are read
// from texts that may hold any number.
#include "nuxo/VDuration.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ValueInternal.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VStream.h"
#include "nuxo/VString.h"

namespace nuxo {

using value_internal::Trunc64;
using value_internal::WrapAdd;
using value_internal::WrapMul;

namespace {

constexpr int64_t kSecond = 1000;
constexpr int64_t kMinute = 60000;
constexpr int64_t kHour = 3600000;
constexpr int64_t kDay = 86400000;

const VValueInfo_scalar<VDuration, VK_DURATION, int64_t> sDurationInfo;

int64_t ReadMilliseconds(const void* ptr) { return VValueInfo_scalar<VDuration, VK_DURATION, int64_t>::Read(ptr); }

CompareResult CompareCounts(int64_t a, int64_t b) {
    if (a == b) return CR_EQUAL;
    return a > b ? CR_BIGGER : CR_SMALLER;
}

int64_t SumOfParts(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds) {
    // Each product of a 32-bit part fits 64 bits, and so does their sum.
    return int64_t(days) * kDay + int64_t(hours) * kHour + int64_t(minutes) * kMinute + int64_t(seconds) * kSecond +
           milliseconds;
}

}  // namespace

VDuration::VDuration(const int64_t* ptr, bool initialise) {
    if (!initialise) std::memcpy(&fMilliseconds, ptr, sizeof(fMilliseconds));
}

VDuration::VDuration(const VDuration& other) : VValueSingle(other), fMilliseconds(other.fMilliseconds) {
    fFlags |= kDirtyFlag;
}

VDuration& VDuration::operator=(const VDuration& other) {
    if (this != &other) {
        fMilliseconds = other.fMilliseconds;
        SetNull(other.IsNull());
        fFlags |= kDirtyFlag;
    }
    return *this;
}

void VDuration::_Set(int64_t milliseconds) {
    fMilliseconds = milliseconds;
    SetNull(false);
    fFlags |= kDirtyFlag;
}

const VValueInfo* VDuration::GetValueInfo() const { return &sDurationInfo; }
void VDuration::Clear() { _Set(0); }
VValue* VDuration::Clone() const { return new VDuration(*this); }

// ---- counts and parts

void VDuration::FromNbSeconds(int64_t count) { _Set(WrapMul(count, kSecond)); }
void VDuration::FromNbMinutes(int64_t count) { _Set(WrapMul(count, kMinute)); }
void VDuration::FromNbHours(int64_t count) { _Set(WrapMul(count, kHour)); }
void VDuration::FromNbDays(int64_t count) { _Set(WrapMul(count, kDay)); }

void VDuration::SetDuration(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds) {
    _Set(SumOfParts(days, hours, minutes, seconds, milliseconds));
}

void VDuration::FromDecimalHour(double hours) { _Set(Trunc64(hours * double(kHour))); }

void VDuration::GetDuration(int32_t& outDays, int32_t& outHours, int32_t& outMinutes, int32_t& outSeconds,
                            int32_t& outMilliseconds) const {
    if (IsNull()) {
        outDays = outHours = outMinutes = outSeconds = outMilliseconds = -1;
        return;
    }
    outDays = GetDay();
    outHours = GetHour();
    outMinutes = GetMinute();
    outSeconds = GetSecond();
    outMilliseconds = GetMillisecond();
}

void VDuration::GetFormattedString(VString& ioText) const {
    int32_t days, hours, minutes, seconds, milliseconds;
    GetDuration(days, hours, minutes, seconds, milliseconds);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d:%d:%d:%d:%d", days, hours, minutes, seconds, milliseconds);
    ioText.AppendString(VStr<64>(buffer));
}

// ---- arithmetic

void VDuration::Add(const VDuration& other) { fMilliseconds = WrapAdd(fMilliseconds, other.fMilliseconds); }
void VDuration::Substract(const VDuration& other) {
    fMilliseconds = WrapAdd(fMilliseconds, WrapMul(other.fMilliseconds, -1));
}
void VDuration::Multiply(double factor) { fMilliseconds = Trunc64(double(fMilliseconds) * factor); }
void VDuration::Divide(double divisor) { fMilliseconds = Trunc64(double(fMilliseconds) / divisor); }

void VDuration::Remainder(const VDuration& other) {
    // -1 is left out too: the smallest number modulo -1 overflows.
    if (other.fMilliseconds == 0) return;
    fMilliseconds = other.fMilliseconds == -1 ? 0 : fMilliseconds % other.fMilliseconds;
}

void VDuration::AddDays(int32_t count) { AddMilliseconds(int64_t(count) * kDay); }
void VDuration::AddHours(int32_t count) { AddMilliseconds(int64_t(count) * kHour); }
void VDuration::AddMinutes(int32_t count) { AddMilliseconds(int64_t(count) * kMinute); }
void VDuration::AddSeconds(int32_t count) { AddMilliseconds(int64_t(count) * kSecond); }
void VDuration::AddMilliseconds(int64_t count) { _Set(WrapAdd(fMilliseconds, count)); }
void VDuration::AddDuration(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds) {
    AddMilliseconds(SumOfParts(days, hours, minutes, seconds, milliseconds));
}
void VDuration::AddDecimalHour(double hours) { AddMilliseconds(Trunc64(hours * double(kHour))); }

void VDuration::AdjustDay(int32_t days) { _Set(WrapAdd(fMilliseconds % kDay, int64_t(days) * kDay)); }
void VDuration::AdjustHour(int32_t hours) { AddMilliseconds((int64_t(hours) - GetHour()) * kHour); }
void VDuration::AdjustMinute(int32_t minutes) { AddMilliseconds((int64_t(minutes) - GetMinute()) * kMinute); }
void VDuration::AdjustSecond(int32_t seconds) { AddMilliseconds((int64_t(seconds) - GetSecond()) * kSecond); }
void VDuration::AdjustMillisecond(int32_t milliseconds) { AddMilliseconds(int64_t(milliseconds) - GetMillisecond()); }

// ---- other kinds

void VDuration::GetDuration(VDuration& outDuration) const { outDuration.fMilliseconds = fMilliseconds; }
void VDuration::GetValue(VValueSingle& outValue) const { outValue.FromDuration(*this); }
void VDuration::FromBoolean(uint8_t value) { _Set(value != 0 ? kSecond : 0); }
void VDuration::FromByte(char value) { _Set(int64_t(int8_t(value)) * kSecond); }
void VDuration::FromWord(int16_t value) { _Set(int64_t(value) * kSecond); }
void VDuration::FromLong(int32_t value) { _Set(int64_t(value) * kSecond); }
void VDuration::FromLong8(int64_t value) { _Set(WrapMul(value, kSecond)); }
void VDuration::FromReal(double value) { _Set(Trunc64(value * double(kSecond))); }
void VDuration::FromDuration(const VDuration& value) { _Set(value.fMilliseconds); }

void VDuration::FromValue(const VValueSingle& value) {
    value.GetDuration(*this);
    SetNull(value.IsNull());
    fFlags |= kDirtyFlag;
}

bool VDuration::FromValueSameKind(const VValue* other) {
    auto* duration = static_cast<const VDuration*>(other);
    fMilliseconds = duration->fMilliseconds;
    SetNull(duration->IsNull());
    fFlags |= kDirtyFlag;
    return true;
}

// ---- texts

void VDuration::GetString(VString& outText) const {
    if (IsNull())
        outText.Clear();
    else
        outText.FromLong8(fMilliseconds);
}

void VDuration::FromString(const VString& text) {
    if (text.FindUniChar(u':') == 0) {
        FromNbSeconds(text.GetLong8());
        return;
    }
    std::vector<VString> parts;
    text.GetSubStrings(u':', parts, true, true);
    int64_t numbers[4] = {0, 0, 0, 0};
    size_t count = parts.size() < 4 ? parts.size() : 4;
    for (size_t i = 0; i < count; ++i) numbers[i] = parts[i].GetLong8();
    int64_t hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    if (count == 2) {
        minutes = numbers[0];
        seconds = numbers[1];
    } else {
        hours = numbers[0];
        minutes = numbers[1];
        seconds = numbers[2];
        milliseconds = numbers[3];
    }
    _Set(WrapAdd(WrapAdd(WrapMul(hours, kHour), WrapMul(minutes, kMinute)),
                 WrapAdd(WrapMul(seconds, kSecond), milliseconds)));
}

void VDuration::GetXMLString(VString& outText, uint32_t options) const {
    if ((options & kDurationXMLISO8601) == 0) {
        outText.FromLong8(fMilliseconds / kSecond);
        return;
    }
    int64_t ms = fMilliseconds;
    int32_t days = int32_t(ms / kDay), hours = int32_t(ms % kDay / kHour), minutes = int32_t(ms % kHour / kMinute);
    int32_t seconds = int32_t(ms % kMinute / kSecond), fraction = int32_t(ms % kSecond);
    if (IsNull()) days = hours = minutes = seconds = fraction = -1;

    char buffer[256];
    int length = days != 0 ? std::snprintf(buffer, sizeof buffer, "P%dDT%dH%dM", days, hours, minutes)
                           : std::snprintf(buffer, sizeof buffer, "PT%dH%dM", hours, minutes);
    char* end = buffer + length;
    if (fraction != 0) {
        // The seconds pass through single precision, as the stored texts always have
        // (1001 ms is "1.00100004673004S"); written with 14 decimals in the C conventions.
        float exact = float(fraction / 1000.0 + seconds);
        end = std::to_chars(end, buffer + sizeof buffer - 2, double(exact), std::chars_format::fixed, 14).ptr;
    } else {
        end = std::to_chars(end, buffer + sizeof buffer - 2, seconds).ptr;
    }
    *end++ = 'S';
    *end = 0;
    outText.FromString(VStr<64>(buffer));
}

bool VDuration::FromXMLString(const VString& text) {
    if (text.GetUniChar(1) == u'P')
        _FromISO8601(text);
    else if (text.FindUniChar(u':') == 0)
        FromNbSeconds(text.GetLong8());
    else
        FromString(text);
    return true;
}

void VDuration::_FromISO8601(const VString& text) {
    int64_t years = 0, months = 0, days = 0, hours = 0, minutes = 0, whole = 0, fraction = 0;
    bool inTime = false;
    VStr<64> number;
    const UniChar* units = text.GetCPointer();
    for (int32_t i = 1; i < text.GetLength(); ++i) {
        UniChar c = units[i];
        int64_t* target = nullptr;
        if (c == u'T') {
            inTime = true;
            continue;
        }
        if (!inTime) {
            target = c == u'Y' ? &years : c == u'M' ? &months : c == u'D' ? &days : nullptr;
        } else if (c == u'S') {
            char bytes[256];
            double seconds = value_internal::ToASCIIBytes(number, bytes, sizeof bytes)
                                 ? value_internal::ReadCReal(bytes)
                                 : 0.0;
            whole = Trunc64(seconds);
            fraction = value_internal::FractionToMilliseconds(seconds - double(whole));
            number.Clear();
            continue;
        } else {
            target = c == u'H' ? &hours : c == u'M' ? &minutes : nullptr;
        }
        if (target == nullptr) {
            number.AppendUniChar(c);
        } else {
            *target = number.GetLong();
            number.Clear();
        }
    }
    int64_t totalDays = WrapAdd(WrapAdd(WrapMul(years, 360), WrapMul(months, 30)), days);
    int64_t total = WrapAdd(WrapMul(totalDays, kDay), WrapMul(hours, kHour));
    total = WrapAdd(total, WrapMul(minutes, kMinute));
    total = WrapAdd(total, WrapAdd(WrapMul(whole, kSecond), fraction));
    _Set(total);
}

VError VDuration::GetJSONString(VString& outJson, uint32_t) const {
    outJson.FromLong8(fMilliseconds);
    return VE_OK;
}

VError VDuration::FromJSONString(const VString& json, uint32_t) {
    _Set(json.GetLong8());
    return VE_OK;
}

VError VDuration::GetJSONValue(VJSONValue& outJson, uint32_t options) const {
    if (IsNull()) {
        outJson.SetNull();
    } else if (options & kDurationJSONTimeText) {
        int64_t minutes = fMilliseconds % kHour / kMinute, seconds = fMilliseconds % kMinute / kSecond;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%lld:%s%lld:%s%lld", static_cast<long long>(fMilliseconds / kHour),
                      minutes <= 9 ? "0" : "", static_cast<long long>(minutes), seconds <= 9 ? "0" : "",
                      static_cast<long long>(seconds));
        outJson.SetString(VStr<64>(buffer));
    } else if (options & kDurationJSONMilliseconds) {
        outJson.SetNumber(double(fMilliseconds));
    } else {
        outJson.SetNumber(double(fMilliseconds) / 1000.0);
    }
    return VE_OK;
}

VError VDuration::FromJSONValue(const VJSONValue& json) {
    if (json.IsNull())
        SetNull(true);
    else
        _Set(Trunc64(json.GetNumber() * 1000.0));
    return VE_OK;
}

// ---- comparisons

CompareResult VDuration::CompareTo(const VValueSingle& other, bool) const {
    VDuration scratch;
    other.GetDuration(scratch);
    return CompareCounts(fMilliseconds, scratch.fMilliseconds);
}

CompareResult VDuration::CompareTo(const VDuration& other) const {
    return CompareCounts(fMilliseconds, other.fMilliseconds);
}

CompareResult VDuration::CompareToSameKind(const VValue* other, bool) const {
    return CompareTo(*static_cast<const VDuration*>(other));
}

bool VDuration::EqualToSameKind(const VValue* other, bool) const {
    return fMilliseconds == static_cast<const VDuration*>(other)->fMilliseconds;
}

CompareResult VDuration::CompareToSameKindPtr(const void* ptr, bool) const {
    return CompareCounts(fMilliseconds, ReadMilliseconds(ptr));
}

bool VDuration::EqualToSameKindPtr(const void* ptr, bool) const { return fMilliseconds == ReadMilliseconds(ptr); }

CompareResult VDuration::CompareToSameKindWithOptions(const VValue* other, const VCompareOptions&) const {
    return CompareToSameKind(other);
}

bool VDuration::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions&) const {
    return EqualToSameKind(other);
}

CompareResult VDuration::CompareToSameKindPtrWithOptions(const void* ptr, const VCompareOptions&) const {
    return CompareToSameKindPtr(ptr);
}

bool VDuration::EqualToSameKindPtrWithOptions(const void* ptr, const VCompareOptions&) const {
    return EqualToSameKindPtr(ptr);
}

// ---- stored forms

void* VDuration::LoadFromPtr(const void* ptr, bool) {
    _Set(ReadMilliseconds(ptr));
    return const_cast<char*>(static_cast<const char*>(ptr) + sizeof(int64_t));
}

void* VDuration::WriteToPtr(void* ptr, bool, VSize) const {
    std::memcpy(ptr, &fMilliseconds, sizeof(fMilliseconds));
    return static_cast<char*>(ptr) + sizeof(int64_t);
}

VError VDuration::ReadFromStream(VStream* stream, int32_t) {
    int64_t milliseconds = 0;
    if (stream->Get(&milliseconds) == VE_OK) fMilliseconds = milliseconds;
    return stream->GetLastError();
}

VError VDuration::WriteToStream(VStream* stream, int32_t) const {
    stream->Put(fMilliseconds);
    return stream->GetLastError();
}

}  // namespace nuxo
