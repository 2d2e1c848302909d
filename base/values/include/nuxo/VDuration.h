// Durations (kind 9): a signed number of milliseconds. Splitting into days, hours, minutes, seconds
// and milliseconds truncates toward zero, so every part of a negative duration is zero or negative.
// Against the other scalar kinds a duration counts as seconds; its texts are plain numbers,
// colon-separated hours, minutes and seconds, or ISO 8601 durations (a year counts 360 days, a month 30).
#pragma once

#include "nuxo/VScalars.h"

namespace nuxo {

// Options of GetXMLString.
constexpr uint32_t kDurationXMLISO8601 = 0x01;
// Options of GetJSONValue: milliseconds as a number, or "h:mm:ss" text (seconds by default).
constexpr uint32_t kDurationJSONMilliseconds = 0x02;
constexpr uint32_t kDurationJSONTimeText = 0x04;

class VDuration : public VValueSingle {
public:
    VDuration() = default;
    explicit VDuration(int64_t milliseconds) : fMilliseconds(milliseconds) {}
    // With initialise set the duration is 0 and the pointer is not read.
    VDuration(const int64_t* ptr, bool initialise);
    // Copies keep the null flag of their source and are dirty.
    VDuration(const VDuration& other);
    VDuration& operator=(const VDuration& other);

    const VValueInfo* GetValueInfo() const override;
    void Clear() override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override { return true; }

    // ---- setting from counts (not null, dirty)
    void FromNbMilliseconds(int64_t count) { _Set(count); }
    void FromNbSeconds(int64_t count);
    void FromNbMinutes(int64_t count);
    void FromNbHours(int64_t count);
    void FromNbDays(int64_t count);
    void SetDuration(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds);
    void FromDecimalHour(double hours);
    double GetDecimalHour() const { return double(fMilliseconds) / 3600000.0; }

    // ---- parts and totals
    int32_t GetDay() const { return int32_t(fMilliseconds / 86400000); }
    int32_t GetHour() const { return int32_t(fMilliseconds % 86400000 / 3600000); }
    int32_t GetMinute() const { return int32_t(fMilliseconds % 3600000 / 60000); }
    int32_t GetSecond() const { return int32_t(fMilliseconds % 60000 / 1000); }
    int32_t GetMillisecond() const { return int32_t(fMilliseconds % 1000); }
    // The five parts; all -1 for a null duration.
    void GetDuration(int32_t& outDays, int32_t& outHours, int32_t& outMinutes, int32_t& outSeconds,
                     int32_t& outMilliseconds) const;
    int64_t ConvertToMilliseconds() const { return fMilliseconds; }
    int64_t ConvertToSeconds() const { return fMilliseconds / 1000; }
    int64_t ConvertToMinutes() const { return fMilliseconds / 60000; }
    int64_t ConvertToHours() const { return fMilliseconds / 3600000; }
    // Appends "days:hours:minutes:seconds:milliseconds" (no padding); "-1:-1:-1:-1:-1" when null.
    void GetFormattedString(VString& ioText) const;

    // ---- arithmetic; these four leave the flags alone
    void Add(const VDuration& other);
    void Substract(const VDuration& other);
    // The product or quotient truncated toward zero; one beyond 64 bits gives the smallest number.
    void Multiply(double factor);
    void Divide(double divisor);
    double Divide(const VDuration& other) const { return double(fMilliseconds) / double(other.fMilliseconds); }
    // The remainder keeps the sign of this duration; a zero divisor changes nothing.
    void Remainder(const VDuration& other);
    // These make the duration not null and dirty.
    void AddDays(int32_t count);
    void AddHours(int32_t count);
    void AddMinutes(int32_t count);
    void AddSeconds(int32_t count);
    void AddMilliseconds(int64_t count);
    void AddDuration(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds);
    void AddDecimalHour(double hours);
    // Replace one part, keeping the others: the whole days, the hour within the day, the minute within
    // the hour, the second within the minute or the millisecond within the second.
    void AdjustDay(int32_t days);
    void AdjustHour(int32_t hours);
    void AdjustMinute(int32_t minutes);
    void AdjustSecond(int32_t seconds);
    void AdjustMillisecond(int32_t milliseconds);

    // ---- the other kinds, counting seconds
    uint8_t GetBoolean() const override { return fMilliseconds != 0 ? 1 : 0; }
    char GetByte() const override { return char(int8_t(fMilliseconds / 1000)); }
    int16_t GetWord() const override { return int16_t(fMilliseconds / 1000); }
    int32_t GetLong() const override { return int32_t(fMilliseconds / 1000); }
    int64_t GetLong8() const override { return fMilliseconds / 1000; }
    int64_t GetLong8OrMilliSeconds() const override { return fMilliseconds; }
    double GetReal() const override { return double(fMilliseconds) / 1000.0; }
    // Writes this number into the target, leaving the target's flags alone.
    void GetDuration(VDuration& outDuration) const override;
    void GetValue(VValueSingle& outValue) const override;
    void FromBoolean(uint8_t value) override;
    void FromByte(char value) override;
    void FromWord(int16_t value) override;
    void FromLong(int32_t value) override;
    void FromLong8(int64_t value) override;
    void FromReal(double value) override;
    void FromDuration(const VDuration& value) override;
    void FromValue(const VValueSingle& value) override;

    // ---- texts
    // The milliseconds in decimal; a null duration empties the text.
    void GetString(VString& outText) const override;
    // A number of seconds, or "m:s", "h:m:s", "h:m:s:ms" (parts past the fourth ignored).
    void FromString(const VString& text) override;
    // The whole seconds, or with kDurationXMLISO8601 an ISO 8601 duration ("PT1H30M0S").
    void GetXMLString(VString& outText, uint32_t options = 0) const override;
    // An ISO 8601 duration ("P..."), a number of seconds, or the colon form. Always true.
    bool FromXMLString(const VString& text) override;
    // The milliseconds, in decimal.
    VError GetJSONString(VString& outJson, uint32_t options = 0) const override;
    VError FromJSONString(const VString& json, uint32_t options = 0) override;
    VError GetJSONValue(VJSONValue& outJson, uint32_t options = 0) const override;
    // JSON null makes the duration null (its number stays); any other value counts seconds.
    VError FromJSONValue(const VJSONValue& json) override;

    // ---- comparisons (the null flags are not looked at)
    CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const override;
    CompareResult CompareTo(const VDuration& other) const;
    CompareResult CompareToSameKind(const VValue* other, bool diacritical = false) const override;
    bool EqualToSameKind(const VValue* other, bool diacritical = false) const override;
    CompareResult CompareToSameKindPtr(const void* ptr, bool diacritical = false) const override;
    bool EqualToSameKindPtr(const void* ptr, bool diacritical = false) const override;
    CompareResult CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    CompareResult CompareToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const override;
    bool EqualToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const override;
    bool FromValueSameKind(const VValue* other) override;

    bool operator==(const VDuration& other) const { return fMilliseconds == other.fMilliseconds; }
    bool operator!=(const VDuration& other) const { return fMilliseconds != other.fMilliseconds; }
    bool operator<(const VDuration& other) const { return fMilliseconds < other.fMilliseconds; }
    bool operator<=(const VDuration& other) const { return fMilliseconds <= other.fMilliseconds; }
    bool operator>(const VDuration& other) const { return fMilliseconds > other.fMilliseconds; }
    bool operator>=(const VDuration& other) const { return fMilliseconds >= other.fMilliseconds; }

    // ---- stored forms: 8 bytes of milliseconds, native in memory, in the stream's order in streams
    void* LoadFromPtr(const void* ptr, bool refOnly = false) override;
    void* WriteToPtr(void* ptr, bool refOnly = false, VSize maxBytes = 0) const override;
    VSize GetSpace(uint64_t&, VSize = 0) const override { return sizeof(int64_t); }
    // Reading changes neither flag; both return the stream's error.
    VError ReadFromStream(VStream* stream, int32_t parameter = 0) override;
    VError WriteToStream(VStream* stream, int32_t parameter = 0) const override;

private:
    // Stores a number: not null, dirty.
    void _Set(int64_t milliseconds);
    void _FromISO8601(const VString& text);

    int64_t fMilliseconds = 0;
};

}  // namespace nuxo
