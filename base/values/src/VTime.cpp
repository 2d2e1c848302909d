// Time stamps: the calendar (day numbers, validation, Julian dates), arithmetic through the
// millisecond count, local time through VSystem, comparisons and stored forms. Texts are in
// VTimeText.cpp. The day-number formulas work on 64-bit numbers with divisions rounded down where
// years may be negative; a time stamp made from arbitrary stored fields never overflows them.
#include "nuxo/VTime.h"

#include <ctime>

#include "ValueInternal.h"
#include "nuxo/VStream.h"
#include "nuxo/VSystem.h"

namespace nuxo {

using value_internal::WrapAdd;
using value_internal::WrapMul;

namespace {

constexpr int64_t kDay = 86400000;
// The day number of 1 March of year 0, less the days before March in the month-offset table.
constexpr int64_t kDayNumberOrigin = 1721118;

using TimeInfo = VValueInfo_scalar<VTime, VK_TIME, uint64_t>;
const TimeInfo sTimeInfo;

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Days from 1 March to the first of each month (index 1 to 12).
constexpr int32_t kMonthOffsets[13] = {0, 306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
constexpr int32_t kMonthLengths[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int64_t DayNumber(int64_t year, int64_t month, int64_t day) {
    int64_t y = month < 3 ? year - 1 : year;
    int64_t offset = (month >= 0 && month <= 12) ? kMonthOffsets[month] : 0;
    return day + offset + 365 * y + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400) + kDayNumberOrigin;
}

struct CivilDate {
    int64_t fYear;
    int64_t fMonth;
    int64_t fDay;
};

// The Gregorian date of a day number.
CivilDate DateOfDayNumber(int64_t dayNumber) {
    int64_t n = dayNumber - kDayNumberOrigin;
    int64_t g = FloorDiv(100 * n - 25, 3652425);
    int64_t k = g - FloorDiv(g, 4);
    int64_t year = FloorDiv(100 * n + 100 * k - 25, 36525);
    int64_t r = n + k - 365 * year - FloorDiv(year, 4);
    // These two divisions truncate toward zero: (457 - 153 * 3) / 5 must be 0, not -1.
    int64_t month = (5 * r + 456) / 153;
    int64_t day = r + (457 - 153 * month) / 5;
    if (month > 12) {
        year += 1;
        month -= 12;
    }
    return {year, month, day};
}

bool IsValidTimeOfDay(int32_t hour, int32_t minute, int32_t second, int32_t millisecond) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 && millisecond >= 0 &&
           millisecond <= 999;
}

CompareResult CompareNumbers(int64_t a, int64_t b) {
    if (a == b) return CR_EQUAL;
    return a > b ? CR_BIGGER : CR_SMALLER;
}

struct TimeFields {
    int16_t fYear;
    int8_t fMonth;
    int8_t fDay;
    int32_t fMilliseconds;
};

TimeFields Unpack(uint64_t stamp) {
    return {int16_t(uint16_t(stamp >> 48)), int8_t(uint8_t(stamp >> 40)), int8_t(uint8_t(stamp >> 32)),
            int32_t(uint32_t(stamp))};
}

CompareResult CompareFields(const TimeFields& a, const TimeFields& b) {
    if (a.fYear != b.fYear) return CompareNumbers(a.fYear, b.fYear);
    if (a.fMonth != b.fMonth) return CompareNumbers(a.fMonth, b.fMonth);
    if (a.fDay != b.fDay) return CompareNumbers(a.fDay, b.fDay);
    return CompareNumbers(a.fMilliseconds, b.fMilliseconds);
}

}  // namespace

// ---- construction

VTime::VTime(VTimeInitParam init) {
    if (init == eInitWithCurrentTime) Now(*this);
}

VTime::VTime(uint64_t stamp) { FromStamp(stamp); }

VTime::VTime(const uint64_t* ptr, bool initialise) {
    if (!initialise) FromStamp(TimeInfo::Read(ptr));
}

VTime::VTime(const VTime& other)
    : VValueSingle(other), fYear(other.fYear), fMonth(other.fMonth), fDay(other.fDay),
      fMilliseconds(other.fMilliseconds) {
    fFlags |= kDirtyFlag;
}

VTime& VTime::operator=(const VTime& other) {
    FromTime(other);
    return *this;
}

const VValueInfo* VTime::GetValueInfo() const { return &sTimeInfo; }

void VTime::_Set(int16_t year, int8_t month, int8_t day, int32_t milliseconds) {
    fYear = year;
    fMonth = month;
    fDay = day;
    fMilliseconds = milliseconds;
    SetNull(false);
    fFlags |= kDirtyFlag;
}

void VTime::Clear() { _Set(0, 0, 0, 0); }

VValue* VTime::Clone() const { return new VTime(*this); }

void VTime::FromStamp(uint64_t stamp) {
    TimeFields f = Unpack(stamp);
    _Set(f.fYear, f.fMonth, f.fDay, f.fMilliseconds);
}

uint64_t VTime::GetStamp() const {
    return (uint64_t(uint16_t(fYear)) << 48) | (uint64_t(uint8_t(fMonth)) << 40) | (uint64_t(uint8_t(fDay)) << 32) |
           uint64_t(uint32_t(fMilliseconds));
}

void VTime::FromUTCTime(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
                        int16_t millisecond) {
    // 64-bit products: a bare time of day is stored unchecked and may be anything.
    int32_t timeOfDay = int32_t(int64_t(hour) * 3600000 + int64_t(minute) * 60000 + second * 1000 + millisecond);
    if (year == 0 && month == 0 && day == 0) {
        // A bare time of day: stored as given.
        _Set(0, 0, 0, timeOfDay);
    } else if (CheckDate(year, month, day) && IsValidTimeOfDay(hour, minute, second, millisecond)) {
        _Set(year, int8_t(month), int8_t(day), timeOfDay);
    } else {
        Clear();
        SetNull(true);
    }
}

void VTime::GetUTCTime(int16_t& outYear, int16_t& outMonth, int16_t& outDay, int16_t& outHour, int16_t& outMinute,
                       int16_t& outSecond, int16_t& outMillisecond) const {
    VSystemDate f;
    _GetFields(f, false);
    outYear = f[0], outMonth = f[1], outDay = f[2], outHour = f[3], outMinute = f[4], outSecond = f[5];
    outMillisecond = f[6];
}

void VTime::FromLocalTime(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
                          int16_t millisecond) {
    VSystemDate f = {year, month, day, hour, minute, second, millisecond};
    _FromLocalFields(f);
}

void VTime::GetLocalTime(int16_t& outYear, int16_t& outMonth, int16_t& outDay, int16_t& outHour,
                         int16_t& outMinute, int16_t& outSecond, int16_t& outMillisecond) const {
    VSystemDate f;
    _GetFields(f, true);
    outYear = f[0], outMonth = f[1], outDay = f[2], outHour = f[3], outMinute = f[4], outSecond = f[5];
    outMillisecond = f[6];
}

void VTime::_GetFields(int16_t (&outFields)[7], bool local) const {
    if (IsNull()) {
        for (int16_t& field : outFields) field = 0;
    } else {
        outFields[0] = fYear;
        outFields[1] = fMonth;
        outFields[2] = fDay;
        outFields[3] = int16_t(fMilliseconds / 3600000);
        outFields[4] = int16_t(fMilliseconds / 60000 % 60);
        outFields[5] = int16_t(fMilliseconds / 1000 % 60);
        outFields[6] = int16_t(fMilliseconds % 1000);
    }
    if (local) VSystem::UTCToLocalTime(outFields);
}

void VTime::_FromLocalFields(int16_t (&ioFields)[7]) {
    // Checked before the conversion, which would roll 29 February 2001 into March.
    bool zeroDate = ioFields[0] == 0 && ioFields[1] == 0 && ioFields[2] == 0;
    if (!zeroDate && !(CheckDate(ioFields[0], ioFields[1], ioFields[2]) &&
                       IsValidTimeOfDay(ioFields[3], ioFields[4], ioFields[5], ioFields[6]))) {
        Clear();
        SetNull(true);
        return;
    }
    VSystem::LocalToUTCTime(ioFields);
    FromUTCTime(ioFields[0], ioFields[1], ioFields[2], ioFields[3], ioFields[4], ioFields[5], ioFields[6]);
}

void VTime::Now(VTime& outTime) {
    VSystemDate f;
    VSystem::GetSystemUTCTime(f);
    outTime.FromUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
}

void VTime::FromSystemTime() {
    VSystemDate f;
    VSystem::GetSystemUTCTime(f);
    _Set(f[0], int8_t(f[1]), int8_t(f[2]), int32_t(f[3]) * 3600000 + f[4] * 60000 + f[5] * 1000 + f[6]);
}

void VTime::FromToday(int32_t milliseconds) {
    VSystemDate f;
    VSystem::GetSystemLocalTime(f);
    f[3] = f[4] = f[5] = f[6] = 0;
    _FromLocalFields(f);
    AddMilliseconds(milliseconds);
}

void VTime::NullIfZero() {
    if (fYear == 0 && fMonth == 0 && fDay == 0) SetNull(true);
}

// ---- counting and arithmetic

int64_t VTime::GetMilliseconds() const {
    if (IsNull()) return -1;
    if (fYear == 0 && fMonth == 0 && fDay == 0) return 0;
    return DayNumber(fYear, fMonth, fDay) * kDay + fMilliseconds;
}

void VTime::FromMilliseconds(int64_t count) {
    if (count == 0) {
        _Set(0, 0, 0, 0);
    } else if (count == -1) {
        SetNull(true);
        fFlags |= kDirtyFlag;
    } else {
        CivilDate date = DateOfDayNumber(count / kDay);
        _Set(int16_t(date.fYear), int8_t(date.fMonth), int8_t(date.fDay), int32_t(count % kDay));
    }
}

void VTime::Add(const VDuration& duration) { AddMilliseconds(duration.ConvertToMilliseconds()); }

void VTime::Substract(const VDuration& duration) {
    AddMilliseconds(WrapMul(duration.ConvertToMilliseconds(), -1));
}

void VTime::Substract(const VTime& other, VDuration& outResult) const {
    if (IsNull() || other.IsNull()) {
        // A difference with a null time stamp is unknown, not a distance to the calendar's origin.
        outResult.FromNbMilliseconds(0);
        outResult.SetNull(true);
        return;
    }
    outResult.FromNbMilliseconds(GetMilliseconds() - other.GetMilliseconds());
}

void VTime::AddDays(int32_t count) { AddMilliseconds(int64_t(count) * kDay); }
void VTime::AddHours(int32_t count) { AddMilliseconds(int64_t(count) * 3600000); }
void VTime::AddMinutes(int32_t count) { AddMilliseconds(int64_t(count) * 60000); }
void VTime::AddSeconds(int32_t count) { AddMilliseconds(int64_t(count) * 1000); }

void VTime::AddMilliseconds(int64_t count) {
    // A null time stamp counts as -1: moving it would give a date near the calendar's origin.
    if (IsNull()) return;
    FromMilliseconds(WrapAdd(GetMilliseconds(), count));
}

void VTime::AddYears(int32_t count) { fYear = int16_t(fYear + count); }

void VTime::AddMonths(int32_t count) {
    // Rounded down, so that going back across January lands in December of the year before.
    int64_t index = int64_t(fMonth) - 1 + count;
    fYear = int16_t(fYear + FloorDiv(index, 12));
    fMonth = int8_t(FloorMod(index, 12) + 1);
}

int32_t VTime::GetJulianDay() const { return IsNull() ? -1 : int32_t(DayNumber(fYear, fMonth, fDay)); }

void VTime::FromJulianDay(int32_t dayNumber) {
    CivilDate date = DateOfDayNumber(dayNumber);
    fYear = int16_t(date.fYear);
    fMonth = int8_t(date.fMonth);
    fDay = int8_t(date.fDay);
    fMilliseconds = 0;
    SetNull(false);
}

int32_t VTime::ComputeJulianDay(int32_t year, int32_t month, int32_t day) {
    return int32_t(DayNumber(year, month, day));
}

int32_t VTime::ComputeWeekDay(int32_t year, int32_t month, int32_t day) {
    return int32_t(FloorMod(DayNumber(year, month, day) + 2, 7));
}

int32_t VTime::ComputeYearDay(int32_t year, int32_t month, int32_t day) {
    return int32_t(DayNumber(year, month, day) - DayNumber(year, 1, 1) + 1);
}

bool VTime::IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool VTime::CheckDate(int32_t year, int32_t month, int32_t day) {
    if (year < 0 || year > 32767 || month < 1 || month > 12 || day < 1 || day > kMonthLengths[month]) return false;
    return !(month == 2 && day == 29 && !IsLeapYear(year));
}

int32_t VTime::GetWeekDay() const { return IsNull() ? -1 : ComputeWeekDay(fYear, fMonth, fDay); }

int32_t VTime::GetYearDay() const { return IsNull() ? -1 : ComputeYearDay(fYear, fMonth, fDay); }

void VTime::GetJulianDate(int16_t& outYear, int16_t& outMonth, int16_t& outDay) const {
    if (IsNull()) {
        outYear = outMonth = outDay = 0;
        return;
    }
    int64_t n = DayNumber(fYear, fMonth, fDay);
    int64_t year = FloorDiv(100 * n - 172111625, 36525);
    int64_t e = n - 365 * year - 1721116 - FloorDiv(year, 4);
    int64_t month = FloorDiv(5 * e + 456, 153);
    int64_t day = e + (457 - 153 * month) / 5;
    if (month > 12) {
        year += 1;
        month -= 12;
    }
    outYear = int16_t(year);
    outMonth = int16_t(month);
    outDay = int16_t(day);
}

void VTime::FromJulianDate(int16_t year, int16_t month, int16_t day) {
    // The Julian calendar has a leap year every fourth year.
    bool valid = year >= 0 && month >= 1 && month <= 12 && day >= 1 && day <= kMonthLengths[month] &&
                 !(month == 2 && day == 29 && year % 4 != 0);
    if (!valid) {
        Clear();
        SetNull(true);
        return;
    }
    // The Julian day number of the date, less one.
    int64_t a = (14 - month) / 12;
    int64_t y = int64_t(year) + 4800 - a;
    int64_t m = month + 12 * a - 3;
    int64_t dayNumber = day + (153 * m + 2) / 5 + 365 * y + y / 4 - 32083 - 1;
    FromJulianDay(int32_t(dayNumber));
    fFlags |= kDirtyFlag;
}

// ---- local time

int16_t VTime::GetLocalYear() const {
    VSystemDate f;
    _GetFields(f, true);
    return f[0];
}

int16_t VTime::GetLocalMonth() const {
    VSystemDate f;
    _GetFields(f, true);
    return f[1];
}

int16_t VTime::GetLocalDay() const {
    VSystemDate f;
    _GetFields(f, true);
    return f[2];
}

int16_t VTime::GetLocalHour() const {
    VSystemDate f;
    _GetFields(f, true);
    return f[3];
}

int16_t VTime::GetLocalMinute() const {
    VSystemDate f;
    _GetFields(f, true);
    return f[4];
}

int16_t VTime::GetLocalSecond() const {
    VSystemDate f;
    _GetFields(f, true);
    return f[5];
}

int16_t VTime::GetLocalMillisecond() const {
    VSystemDate f;
    _GetFields(f, true);
    return f[6];
}

VDuration VTime::GetLocalDurationSinceMidnight() const {
    VSystemDate f;
    _GetFields(f, true);
    VDuration duration;
    duration.SetDuration(0, f[3], f[4], f[5], f[6]);
    return duration;
}

int64_t VTime::GetLocalUnixTime() const {
    VSystemDate f;
    _GetFields(f, true);
    std::tm t{};
    t.tm_year = f[0] - 1900;
    t.tm_mon = f[1] - 1;
    t.tm_mday = f[2];
    t.tm_hour = f[3];
    t.tm_min = f[4];
    t.tm_sec = f[5];
    t.tm_isdst = -1;
    return int64_t(std::mktime(&t));
}

void VTime::SetLocalYear(int16_t year) {
    VSystemDate f;
    _GetFields(f, true);
    f[0] = year;
    _FromLocalFields(f);
}

void VTime::SetLocalMonth(int16_t month) {
    VSystemDate f;
    _GetFields(f, true);
    f[0] = int16_t(f[0] + FloorDiv(int64_t(month) - 1, 12));
    f[1] = int16_t(FloorMod(int64_t(month) - 1, 12) + 1);
    _FromLocalFields(f);
}

void VTime::SetLocalDay(int16_t day) {
    VSystemDate f;
    _GetFields(f, true);
    CivilDate date = DateOfDayNumber(DayNumber(f[0], f[1], f[2]) - f[2] + day);
    f[0] = int16_t(date.fYear);
    f[1] = int16_t(date.fMonth);
    f[2] = int16_t(date.fDay);
    _FromLocalFields(f);
}

void VTime::_SetLocalTimeField(int index, int16_t value, int64_t unit) {
    VSystemDate f;
    _GetFields(f, true);
    f[index] = 0;
    VTime scratch;
    scratch.FromUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    scratch.FromMilliseconds(WrapAdd(scratch.GetMilliseconds(), value * unit));
    scratch.GetUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    _FromLocalFields(f);
}

void VTime::SetLocalHour(int16_t hour) { _SetLocalTimeField(3, hour, 3600000); }
void VTime::SetLocalMinute(int16_t minute) { _SetLocalTimeField(4, minute, 60000); }
void VTime::SetLocalSecond(int16_t second) { _SetLocalTimeField(5, second, 1000); }
void VTime::SetLocalMillisecond(int16_t millisecond) { _SetLocalTimeField(6, millisecond, 1); }

// ---- other values

void VTime::FromTime(const VTime& other) {
    fYear = other.fYear;
    fMonth = other.fMonth;
    fDay = other.fDay;
    fMilliseconds = other.fMilliseconds;
    SetNull(other.IsNull());
}

void VTime::GetTime(VTime& outTime) const { outTime.FromTime(*this); }
void VTime::GetValue(VValueSingle& outValue) const { outValue.FromTime(*this); }

void VTime::FromValue(const VValueSingle& value) {
    value.GetTime(*this);
    SetNull(value.IsNull());
    fFlags |= kDirtyFlag;
}

bool VTime::FromValueSameKind(const VValue* other) {
    FromTime(*static_cast<const VTime*>(other));
    fFlags |= kDirtyFlag;
    return true;
}

// ---- comparisons

CompareResult VTime::CompareTo(const VTime& other) const {
    return CompareFields({fYear, fMonth, fDay, fMilliseconds},
                         {other.fYear, other.fMonth, other.fDay, other.fMilliseconds});
}

CompareResult VTime::CompareTo(const VValueSingle& other, bool) const {
    VTime scratch;
    other.GetTime(scratch);
    return CompareTo(scratch);
}

bool VTime::operator==(const VTime& other) const {
    return fYear == other.fYear && fMonth == other.fMonth && fDay == other.fDay &&
           fMilliseconds == other.fMilliseconds;
}

CompareResult VTime::CompareToSameKind(const VValue* other, bool) const {
    return CompareTo(*static_cast<const VTime*>(other));
}

bool VTime::EqualToSameKind(const VValue* other, bool) const { return *this == *static_cast<const VTime*>(other); }

CompareResult VTime::CompareToSameKindPtr(const void* ptr, bool) const {
    return CompareFields({fYear, fMonth, fDay, fMilliseconds}, Unpack(TimeInfo::Read(ptr)));
}

bool VTime::EqualToSameKindPtr(const void* ptr, bool) const {
    uint64_t stamp = GetStamp();
    return sTimeInfo.CompareTwoPtrToData(&stamp, ptr) == CR_EQUAL;
}

CompareResult VTime::CompareToSameKindWithOptions(const VValue* other, const VCompareOptions&) const {
    return CompareToSameKind(other);
}

bool VTime::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions&) const {
    return EqualToSameKind(other);
}

CompareResult VTime::CompareToSameKindPtrWithOptions(const void* ptr, const VCompareOptions&) const {
    return CompareToSameKindPtr(ptr);
}

bool VTime::EqualToSameKindPtrWithOptions(const void* ptr, const VCompareOptions&) const {
    return EqualToSameKindPtr(ptr);
}

// ---- stored forms

void* VTime::LoadFromPtr(const void* ptr, bool) {
    FromStamp(TimeInfo::Read(ptr));
    return const_cast<char*>(static_cast<const char*>(ptr) + sizeof(uint64_t));
}

void* VTime::WriteToPtr(void* ptr, bool, VSize) const {
    uint64_t stamp = GetStamp();
    std::memcpy(ptr, &stamp, sizeof(stamp));
    return static_cast<char*>(ptr) + sizeof(uint64_t);
}

VError VTime::ReadFromStream(VStream* stream, int32_t) {
    int16_t year = 0;
    int8_t month = 0, day = 0;
    int32_t milliseconds = 0;
    stream->Get(&year);
    stream->Get(&month);
    stream->Get(&day);
    stream->Get(&milliseconds);
    VError error = stream->GetLastError();
    if (error == VE_OK) {
        fYear = year;
        fMonth = month;
        fDay = day;
        fMilliseconds = milliseconds;
    }
    return error;
}

VError VTime::WriteToStream(VStream* stream, int32_t) const {
    stream->Put(fYear);
    stream->Put(fMonth);
    stream->Put(fDay);
    stream->Put(fMilliseconds);
    return stream->GetLastError();
}

}  // namespace nuxo
