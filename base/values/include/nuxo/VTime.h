// Time stamps (kind 8): a date of the proleptic Gregorian calendar and a time of day, always held in
// UTC, with millisecond resolution. Local time goes through the system's time-zone services.
// The zero date (year, month and day 0) stands for a time of day without a date; the zero time
// stamp (all fields 0) is not null. Day numbers count days like the Julian day number minus one
// (2000-01-01 is 2451544); arithmetic goes through the millisecond count, day number x 86400000
// plus the time of day. Arithmetic on a null time stamp leaves it null.
#pragma once

#include "nuxo/VDuration.h"
#include "nuxo/VScalars.h"

namespace nuxo {

class VIntlMgr;

enum VTimeInitParam : int32_t {
    eInitWithZero = 0,
    eInitWithCurrentTime = 1,
};

// Options of GetRfc3339String and GetXMLString.
constexpr uint32_t kRfc3339UTC = 0x01;             // UTC fields and "Z" (wins over kRfc3339LocalNoZone)
constexpr uint32_t kRfc3339LocalNoZone = 0x02;     // local fields, no zone; with neither, local and offset
constexpr uint32_t kRfc3339TimeOnly = 0x04;
constexpr uint32_t kRfc3339DateOnly = 0x08;        // kRfc3339TimeOnly wins
constexpr uint32_t kRfc3339ZeroDate = 0x10;        // the full form's date written as zeros
constexpr uint32_t kRfc3339NoMilliseconds = 0x20;  // the form with an offset never has them

// Options of GetJSONString.
constexpr uint32_t kTimeJSONQuoted = 0x01;
constexpr uint32_t kTimeJSONDateOnlyAtMidnight = 0x200;
constexpr uint32_t kTimeJSONUnambiguous = 0x1000;  // "!!" before and after the text
// Option of GetJSONValue: a JSON date instead of a JSON string.
constexpr uint32_t kTimeJSONAsDate = 0x01;

class VTime : public VValueSingle {
public:
    // The zero time stamp, not null.
    VTime() = default;
    explicit VTime(VTimeInitParam init);
    explicit VTime(uint64_t stamp);
    // With initialise set the time stamp is zero and the pointer is not read.
    VTime(const uint64_t* ptr, bool initialise);
    // Copies take the fields and the null flag.
    VTime(const VTime& other);
    VTime& operator=(const VTime& other);

    const VValueInfo* GetValueInfo() const override;
    void Clear() override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override { return true; }

    // ---- setting and reading fields
    // The stamp packs year (bits 48-63), month (40-47), day (32-39) and time of day (0-31); as
    // unsigned numbers, stamps of non-negative years order like the time stamps.
    void FromStamp(uint64_t stamp);
    uint64_t GetStamp() const;
    // Invalid fields leave the time stamp cleared and null. A zero date stores the time fields
    // unchecked (a bare time of day).
    void FromUTCTime(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
                     int16_t millisecond);
    // All zeros for a null time stamp.
    void GetUTCTime(int16_t& outYear, int16_t& outMonth, int16_t& outDay, int16_t& outHour, int16_t& outMinute,
                    int16_t& outSecond, int16_t& outMillisecond) const;
    void FromLocalTime(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
                       int16_t millisecond);
    void GetLocalTime(int16_t& outYear, int16_t& outMonth, int16_t& outDay, int16_t& outHour, int16_t& outMinute,
                      int16_t& outSecond, int16_t& outMillisecond) const;
    // The current UTC time.
    static void Now(VTime& outTime);
    // The same, stored without validation.
    void FromSystemTime();
    // Local midnight of today, plus the milliseconds.
    void FromToday(int32_t milliseconds = 0);
    void NullIfZero();

    // ---- counting and arithmetic
    // Day number x 86400000 + time of day; 0 for the zero date, -1 when null.
    int64_t GetMilliseconds() const;
    // 0 gives the zero time stamp, -1 makes it null (fields kept).
    void FromMilliseconds(int64_t count);
    int64_t GetLong8OrMilliSeconds() const override { return GetMilliseconds(); }
    double GetReal() const override { return double(GetStamp()); }

    void Add(const VDuration& duration);
    void Substract(const VDuration& duration);
    // This time stamp minus the other; a null result when either is null.
    void Substract(const VTime& other, VDuration& outResult) const;
    void AddDays(int32_t count);
    void AddHours(int32_t count);
    void AddMinutes(int32_t count);
    void AddSeconds(int32_t count);
    void AddMilliseconds(int64_t count);
    // Change the year (and month) fields only; the day stays even when the month is shorter.
    void AddYears(int32_t count);
    void AddMonths(int32_t count);

    // The day number (-1 when null); from a day number: that date at time 0, not null.
    int32_t GetJulianDay() const;
    void FromJulianDay(int32_t dayNumber);
    static int32_t ComputeJulianDay(int32_t year, int32_t month, int32_t day);
    // 0 Sunday to 6 Saturday.
    static int32_t ComputeWeekDay(int32_t year, int32_t month, int32_t day);
    // 1 for January 1.
    static int32_t ComputeYearDay(int32_t year, int32_t month, int32_t day);
    // Year 0 to 32767, month 1 to 12, day within the month (February 29 in leap years only).
    static bool CheckDate(int32_t year, int32_t month, int32_t day);
    static bool IsLeapYear(int32_t year);
    // -1 when null.
    int32_t GetWeekDay() const;
    int32_t GetYearDay() const;
    // This date in the Julian calendar (zeros when null), and back: a Julian-calendar date becomes
    // the time stamp of that day at time 0 (null when the date is not valid in that calendar).
    void GetJulianDate(int16_t& outYear, int16_t& outMonth, int16_t& outDay) const;
    void FromJulianDate(int16_t year, int16_t month, int16_t day);

    // ---- local time
    int16_t GetLocalYear() const;
    int16_t GetLocalMonth() const;
    int16_t GetLocalDay() const;
    int16_t GetLocalHour() const;
    int16_t GetLocalMinute() const;
    int16_t GetLocalSecond() const;
    int16_t GetLocalMillisecond() const;
    VDuration GetLocalDurationSinceMidnight() const;
    // Seconds since 1970-01-01 UTC of the local fields, as the C library's mktime gives them.
    int64_t GetLocalUnixTime() const;
    // Year and month are checked like FromUTCTime (an invalid day makes the time stamp null); days,
    // hours, minutes, seconds and milliseconds out of their range roll into the neighbouring ones.
    void SetLocalYear(int16_t year);
    void SetLocalMonth(int16_t month);
    void SetLocalDay(int16_t day);
    void SetLocalHour(int16_t hour);
    void SetLocalMinute(int16_t minute);
    void SetLocalSecond(int16_t second);
    void SetLocalMillisecond(int16_t millisecond);

    // ---- other values
    // Copies the fields and the null flag; the dirty flag is not set.
    void FromTime(const VTime& other) override;
    void GetTime(VTime& outTime) const override;
    void GetValue(VValueSingle& outValue) const override;
    void FromValue(const VValueSingle& value) override;
    bool FromValueSameKind(const VValue* other) override;

    // ---- comparisons: by year, month, day, then time of day (null flags not looked at)
    CompareResult CompareTo(const VTime& other) const;
    CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const override;
    bool operator==(const VTime& other) const;
    bool operator!=(const VTime& other) const { return !(*this == other); }
    bool operator<(const VTime& other) const { return CompareTo(other) == CR_SMALLER; }
    bool operator<=(const VTime& other) const { return CompareTo(other) != CR_BIGGER; }
    bool operator>(const VTime& other) const { return CompareTo(other) == CR_BIGGER; }
    bool operator>=(const VTime& other) const { return CompareTo(other) != CR_SMALLER; }
    CompareResult CompareToSameKind(const VValue* other, bool diacritical = false) const override;
    bool EqualToSameKind(const VValue* other, bool diacritical = false) const override;
    CompareResult CompareToSameKindPtr(const void* ptr, bool diacritical = false) const override;
    bool EqualToSameKindPtr(const void* ptr, bool diacritical = false) const override;
    CompareResult CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    CompareResult CompareToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const override;
    bool EqualToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const override;

    // ---- stored forms: the stamp in memory; year (16 bits), month, day (8 bits each) and time of
    // day (32 bits) in streams, in the stream's byte order
    void* LoadFromPtr(const void* ptr, bool refOnly = false) override;
    void* WriteToPtr(void* ptr, bool refOnly = false, VSize maxBytes = 0) const override;
    VSize GetSpace(uint64_t&, VSize = 0) const override { return sizeof(uint64_t); }
    // Reading changes neither flag; both return the stream's error.
    VError ReadFromStream(VStream* stream, int32_t parameter = 0) override;
    VError WriteToStream(VStream* stream, int32_t parameter = 0) const override;

    // ---- texts
    // RFC 3339 (see the kRfc3339 options); "0000-00-00T00:00:00Z" for a null time stamp.
    void GetRfc3339String(VString& outText, uint32_t options = kRfc3339UTC) const;
    void GetXMLString(VString& outText, uint32_t options = 0) const override;
    // A full date and time, a date, a time of day or a number of seconds, with "Z", an offset or
    // neither (local time). False, and null, for a text it cannot read.
    bool FromRfc3339String(const VString& text);
    // "!!rfc3339!!", the day!month!year form, or RFC 3339.
    bool FromXMLString(const VString& text) override;
    // RFC 3339 in UTC, or only the date with kTimeJSONDateOnlyAtMidnight at time 0.
    VError GetJSONString(VString& outJson, uint32_t options = 0) const override;
    VError FromJSONString(const VString& json, uint32_t options = 0) override;
    VError GetJSONValue(VJSONValue& outJson, uint32_t options = 0) const override;
    VError FromJSONValue(const VJSONValue& json) override;
    // "Sat, 01 Jan 2000 00:00:00 GMT".
    void GetRfc822String(VString& outText) const;
    // A loose reading of day, month name, year, hours, minutes and seconds; a numeric zone
    // ("+0200") moves the time to UTC, any other zone counts as UTC.
    void FromRfc822String(const VString& text);
    // "5!3!2020" (day, month, year); a null time stamp gives a null text.
    void toSimpleDateString(VString& outText) const;
    // Up to seven numbers: year, month, day, hour, minute, second, millisecond; or "day!month!year".
    void FromString(const VString& text) override;
    // The short date and time of the current international manager, in UTC.
    void GetString(VString& outText) const override;
    void FormatByOS(VString& outText, bool inUTC) const;
    void FormatByOS(VString& outDate, VString& outTime, bool inUTC) const;
    // "yyyy-mm-dd hh:mm:ss:mmm" in local time; empty when null.
    void GetStringLocalTime(VString& outText) const;
    // The compiler's __DATE__ ("Feb 12 2020") and __TIME__ ("10:20:30"), in local time.
    void FromCompilerDateTime(const char* date, const char* time);

private:
    void _Set(int16_t year, int8_t month, int8_t day, int32_t milliseconds);
    // The fields split, zeros when null; converted to local time when asked.
    void _GetFields(int16_t (&outFields)[7], bool local) const;
    // Stores local fields: converted to UTC, then FromUTCTime.
    void _FromLocalFields(int16_t (&ioFields)[7]);
    void _SetLocalTimeField(int index, int16_t value, int64_t unit);
    bool _FromRfc3339(const char* text, size_t length);

    int16_t fYear = 0;
    int8_t fMonth = 0;
    int8_t fDay = 0;
    int32_t fMilliseconds = 0;  // since midnight UTC
};

}  // namespace nuxo
