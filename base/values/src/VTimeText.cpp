// The texts of time stamps: RFC 3339 (the XML and JSON forms), RFC 822, the "day!month!year" form,
// the localized display text, a local debugging text and the compiler's build date. Offsets in
// RFC 3339 texts are exact: a text with "+02:00" is read as the given time minus two hours, and a
// local time is written with the offset in force at that moment, whatever the offset is today.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ValueInternal.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VSystem.h"
#include "nuxo/VTime.h"

namespace nuxo {

namespace {

constexpr int64_t kDay = 86400000;

const char* const kWeekDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void SetASCII(const char* text, VString& outText) { outText.FromString(VStr<80>(text)); }

// 1-based position of the first occurrence, 0 when absent.
size_t FirstPosition(const char* text, char c) {
    const char* found = std::strchr(text, c);
    return found == nullptr ? 0 : size_t(found - text) + 1;
}

// The fields as one count of milliseconds, for the distance between local and UTC fields.
int64_t FieldsToMilliseconds(const int16_t (&f)[7]) {
    return int64_t(VTime::ComputeJulianDay(f[0], f[1], f[2])) * kDay + int64_t(f[3]) * 3600000 + f[4] * 60000 +
           f[5] * 1000 + f[6];
}

// The seconds of an RFC 3339 text, a real in the C conventions at the given offset (none when
// negative); 1 when one was read.
int ReadSeconds(const char* text, int offset, double& outSeconds) {
    if (offset < 0) return 0;
    const char* end = nullptr;
    double value = value_internal::ReadCReal(text + offset, &end);
    if (end == text + offset) return 0;
    outSeconds = value;
    return 1;
}

// A number of 1 to 9 digits, the way the numbers of a date text are read; longer runs give 0.
int32_t DigitRunValue(const UniChar* digits, int32_t count) {
    if (count > 9) return 0;
    int32_t value = 0;
    for (int32_t i = 0; i < count; ++i) value = value * 10 + (digits[i] - u'0');
    return value;
}

// A number read from a text as a 16-bit field; one that does not fit is no valid field.
int16_t AsField(int32_t value) { return (value < -32768 || value > 32767) ? int16_t(-1) : int16_t(value); }

bool EqualsMonthName(const UniChar* letters, int32_t count, const char* name) {
    VIntlMgr* manager = VIntlMgr::GetDefaultMgr();
    VStr<4> candidate(name);
    if (manager != nullptr)
        return manager->EqualString(letters, count, candidate.GetCPointer(), candidate.GetLength(), false);
    if (count != 3) return false;
    for (int32_t i = 0; i < 3; ++i) {
        UniChar c = letters[i] >= u'A' && letters[i] <= u'Z' ? UniChar(letters[i] + 32) : letters[i];
        UniChar n = UniChar(name[i] >= 'A' && name[i] <= 'Z' ? name[i] + 32 : name[i]);
        if (c != n) return false;
    }
    return true;
}

}  // namespace

// ---- RFC 3339

void VTime::GetRfc3339String(VString& outText, uint32_t options) const {
    if (IsNull()) {
        SetASCII("0000-00-00T00:00:00Z", outText);
        return;
    }
    bool utc = (options & kRfc3339UTC) != 0;
    bool withZone = !utc && (options & kRfc3339LocalNoZone) == 0;
    bool timeOnly = (options & kRfc3339TimeOnly) != 0;
    bool dateOnly = !timeOnly && (options & kRfc3339DateOnly) != 0;
    bool withMilliseconds = (options & kRfc3339NoMilliseconds) == 0;

    VSystemDate f;
    _GetFields(f, !utc);
    int year = f[0], month = f[1], day = f[2];
    if (!timeOnly && !dateOnly && (options & kRfc3339ZeroDate) != 0) year = month = day = 0;

    char buffer[255];
    int length = 0;
    if (timeOnly)
        length = std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", f[3], f[4], f[5]);
    else if (dateOnly)
        length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    else if (withMilliseconds && !withZone)
        length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", year, month, day, f[3],
                               f[4], f[5], f[6]);
    else
        length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, f[3], f[4],
                               f[5]);

    if (utc && !dateOnly) {
        std::snprintf(buffer + length, sizeof buffer - size_t(length), "Z");
    } else if (withZone) {
        // The offset in force at this moment: the distance between the local and the UTC fields.
        VSystemDate u;
        _GetFields(u, false);
        int64_t offset = (FieldsToMilliseconds(f) - FieldsToMilliseconds(u)) / 60000;
        int64_t magnitude = offset < 0 ? -offset : offset;
        std::snprintf(buffer + length, sizeof buffer - size_t(length), "%c%02lld:%02lld", offset < 0 ? '-' : '+',
                      static_cast<long long>(magnitude / 60), static_cast<long long>(magnitude % 60));
    }
    SetASCII(buffer, outText);
}

void VTime::GetXMLString(VString& outText, uint32_t options) const { GetRfc3339String(outText, options); }

bool VTime::FromRfc3339String(const VString& text) {
    char bytes[256];
    if (text.IsNull() || text.IsEmpty() || !value_internal::ToASCIIBytes(text, bytes, sizeof bytes)) {
        SetNull(true);
        return false;
    }
    size_t length = std::strlen(bytes);

    enum Form { kFull, kTime, kDate, kSeconds } form = kSeconds;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double seconds = 0.0;
    int count = 0;
    bool chosen = false;
    if (FirstPosition(bytes, 'T') == 11) {
        int secondsAt = -1;
        count = std::sscanf(bytes, "%4d-%2d-%2dT%2d:%2d:%n", &year, &month, &day, &hour, &minute, &secondsAt);
        count += ReadSeconds(bytes, count == 5 ? secondsAt : -1, seconds);
        // A zero date counts as the full form only when the whole text was read.
        bool zeroDate = year == 0 && month == 0 && day == 0;
        if (!zeroDate || count == 6) {
            form = kFull;
            if (zeroDate) count = 3;
            chosen = true;
        } else {
            year = month = day = hour = minute = 0;
            seconds = 0.0;
        }
    }
    if (!chosen) {
        size_t colon = FirstPosition(bytes, ':');
        if (colon >= 3 && colon <= 5) {
            form = kTime;
            int secondsAt = -1;
            count = std::sscanf(bytes, "%d:%2d:%n", &hour, &minute, &secondsAt);
            count += ReadSeconds(bytes, count == 2 ? secondsAt : -1, seconds);
        } else if (FirstPosition(bytes, '-') == 5) {
            form = kDate;
            count = std::sscanf(bytes, "%4d-%2d-%2d", &year, &month, &day);
        } else {
            form = kSeconds;
            int total = 0;
            count = 0;
            if (std::sscanf(bytes, "%d", &total) == 1) {
                hour = total / 3600;
                minute = total % 3600 / 60;
                count = 3;
            }
        }
    }

    int second = value_internal::Trunc32(seconds);
    int millisecond = value_internal::FractionToMilliseconds(seconds - second);
    bool isUTC = length <= 10 || std::strchr(bytes, 'Z') != nullptr;
    const char* offsetSign = std::strrchr(bytes, '+');
    if (offsetSign == nullptr) {
        const char* minus = std::strrchr(bytes, '-');
        // In the full and date forms, the date's own dashes come before position 11.
        if (minus != nullptr && (form == kTime || form == kSeconds || minus - bytes >= 10)) offsetSign = minus;
    }

    bool zeroDate = year == 0 && month == 0 && day == 0;
    if (!zeroDate) {
        bool valid = month >= 1 && month <= 12 && year >= 0 && year <= 22000 && day >= 1 && day <= 31 &&
                     CheckDate(year, month, day);
        if (!valid) {
            year = month = day = hour = minute = second = millisecond = 0;
            zeroDate = true;
        }
    }

    bool accepted = (form == kFull && count == 6) || ((form == kTime || form == kSeconds) && (count == 2 || count == 3)) ||
                    (form == kDate && count == 3) || (form == kFull && zeroDate && count == 3);
    if (!accepted) {
        SetNull(true);
        return false;
    }

    if (form == kFull && zeroDate && hour == 0 && minute == 0 && second == 0 && millisecond == 0) {
        SetNull(true);
    } else if (zeroDate) {
        FromUTCTime(0, 0, 0, AsField(hour), AsField(minute), AsField(second), AsField(millisecond));
    } else if (form == kDate && (isUTC || offsetSign == nullptr)) {
        if (isUTC)
            _Set(int16_t(year), int8_t(month), int8_t(day), 0);
        else
            FromLocalTime(int16_t(year), int16_t(month), int16_t(day), 0, 0, 0, 0);
    } else if (form == kDate) {
        // A date alone has no moment to which an offset could apply.
        SetNull(true);
        return false;
    } else if (isUTC) {
        FromUTCTime(int16_t(year), int16_t(month), int16_t(day), AsField(hour), AsField(minute), AsField(second), 0);
        AddMilliseconds(millisecond);
    } else if (offsetSign != nullptr) {
        int offsetHours = 0, offsetMinutes = 0;
        if (std::sscanf(offsetSign + 1, "%2d:%2d", &offsetHours, &offsetMinutes) != 2) {
            SetNull(true);
            return false;
        }
        int64_t offset = (int64_t(offsetHours) * 60 + offsetMinutes) * 60000;
        if (*offsetSign == '-') offset = -offset;
        FromUTCTime(int16_t(year), int16_t(month), int16_t(day), AsField(hour), AsField(minute), AsField(second), 0);
        AddMilliseconds(millisecond - offset);
    } else {
        FromLocalTime(int16_t(year), int16_t(month), int16_t(day), AsField(hour), AsField(minute), AsField(second), 0);
        AddMilliseconds(millisecond);
    }
    return true;
}

bool VTime::FromXMLString(const VString& text) {
    int32_t length = text.GetLength();
    const UniChar* units = text.GetCPointer();
    if (length > 2 && units[0] == u'!' && units[1] == u'!') {
        VString inner;
        inner.FromUniString(units + 2, length >= 4 ? length - 4 : 0);
        return FromRfc3339String(inner);
    }
    if (text.FindUniChar(u'!') != 0) {
        FromString(text);
        return true;
    }
    return FromRfc3339String(text);
}

// ---- JSON

VError VTime::GetJSONString(VString& outJson, uint32_t options) const {
    VStr<40> text;
    bool dateOnly = (options & kTimeJSONDateOnlyAtMidnight) != 0 && fMilliseconds == 0;
    GetRfc3339String(text, dateOnly ? (kRfc3339UTC | kRfc3339DateOnly) : kRfc3339UTC);
    outJson.Clear();
    if (options & kTimeJSONQuoted) outJson.AppendUniChar(u'"');
    if (options & kTimeJSONUnambiguous) outJson.AppendUniChars(u"!!", 2);
    outJson.AppendString(text);
    if (options & kTimeJSONUnambiguous) outJson.AppendUniChars(u"!!", 2);
    if (options & kTimeJSONQuoted) outJson.AppendUniChar(u'"');
    return VE_OK;
}

VError VTime::FromJSONString(const VString& json, uint32_t) {
    FromXMLString(json);
    return VE_OK;
}

VError VTime::GetJSONValue(VJSONValue& outJson, uint32_t options) const {
    if (IsNull()) {
        outJson.SetNull();
    } else if (options & kTimeJSONAsDate) {
        outJson.SetTime(*this);
    } else {
        VStr<40> text;
        GetJSONString(text, 0);
        outJson.SetString(text);
    }
    return VE_OK;
}

VError VTime::FromJSONValue(const VJSONValue& json) {
    if (json.IsNull()) {
        SetNull(true);
    } else {
        VStr<40> text;
        json.GetString(text);
        FromXMLString(text);
    }
    return VE_OK;
}

// ---- RFC 822

void VTime::GetRfc822String(VString& outText) const {
    int16_t year, month, day, hour, minute, second, millisecond;
    GetUTCTime(year, month, day, hour, minute, second, millisecond);
    char buffer[64];
    int32_t weekDay = GetWeekDay();
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                  (!IsNull() && weekDay >= 0) ? kWeekDayNames[weekDay] : "", day,
                  (month >= 1 && month <= 12) ? kMonthNames[month - 1] : "", year, hour, minute, second);
    SetASCII(buffer, outText);
}

void VTime::FromRfc822String(const VString& text) {
    const UniChar* p = text.GetCPointer();
    int32_t length = text.GetLength();
    int32_t i = 0;
    auto skipToDigit = [&] {
        while (i < length && !VIntlMgr::IsDigit(p[i])) ++i;
    };
    // The next run of digits, or -1 when there is none.
    auto nextNumber = [&]() -> int32_t {
        skipToDigit();
        int32_t start = i;
        while (i < length && VIntlMgr::IsDigit(p[i])) ++i;
        return i > start ? DigitRunValue(p + start, i - start) : -1;
    };

    int32_t day = nextNumber();
    if (day < 0) {
        FromUTCTime(0, 0, 0, 0, 0, 0, 0);
        return;
    }
    while (i < length && !VIntlMgr::IsAlpha(p[i])) ++i;
    int32_t start = i;
    while (i < length && VIntlMgr::IsAlpha(p[i])) ++i;
    int16_t month = 0;
    for (int16_t m = 0; m < 12 && i > start; ++m) {
        if (EqualsMonthName(p + start, i - start, kMonthNames[m])) {
            month = int16_t(m + 1);
            break;
        }
    }
    int32_t fields[4] = {0, 0, 0, 0};  // year, hour, minute, second
    int32_t end = i;
    for (int32_t& field : fields) {
        int32_t number = nextNumber();
        if (number < 0) break;
        field = number;
        end = i;
    }

    // A numeric zone after the time ("+0200", "-0500") gives the distance to UTC; names count as UTC.
    int64_t offset = 0;
    int32_t z = end;
    while (z < length && p[z] == u' ') ++z;
    if (z + 4 < length && (p[z] == u'+' || p[z] == u'-')) {
        bool digits = true;
        for (int32_t k = 1; k <= 4; ++k) digits = digits && p[z + k] >= u'0' && p[z + k] <= u'9';
        if (digits) {
            int32_t hours = (p[z + 1] - u'0') * 10 + (p[z + 2] - u'0');
            int32_t minutes = (p[z + 3] - u'0') * 10 + (p[z + 4] - u'0');
            offset = (int64_t(hours) * 60 + minutes) * 60000;
            if (p[z] == u'-') offset = -offset;
        }
    }
    FromUTCTime(AsField(fields[0]), month, AsField(day), AsField(fields[1]), AsField(fields[2]), AsField(fields[3]),
                0);
    if (offset != 0) AddMilliseconds(-offset);
}

// ---- the "!" form and numbers

void VTime::toSimpleDateString(VString& outText) const {
    if (IsNull()) {
        outText.Clear();
        outText.SetNull(true);
        return;
    }
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%d!%d!%d", fDay, fMonth, fYear);
    SetASCII(buffer, outText);
}

void VTime::FromString(const VString& text) {
    int32_t numbers[7] = {0, 0, 0, 0, 0, 0, 0};
    int32_t count = 0;
    bool bangForm = false;
    const UniChar* p = text.GetCPointer();
    int32_t length = text.GetLength();
    int32_t runStart = -1;
    for (int32_t i = 0; i <= length; ++i) {
        UniChar c = i < length ? p[i] : UniChar(0);
        if (c >= u'0' && c <= u'9') {
            if (runStart < 0) runStart = i;
            continue;
        }
        if (c == u'!') {
            if (count == 0) {
                bangForm = true;
            } else if (!bangForm) {
                // The digits being collected are dropped.
                runStart = -1;
                break;
            }
        }
        if (runStart >= 0) {
            if (count < 7) numbers[count++] = DigitRunValue(p + runStart, i - runStart);
            runStart = -1;
        }
    }

    if (!bangForm) {
        FromUTCTime(AsField(numbers[0]), AsField(numbers[1]), AsField(numbers[2]), AsField(numbers[3]),
                    AsField(numbers[4]), AsField(numbers[5]), AsField(numbers[6]));
        return;
    }
    int32_t day = numbers[0], month = numbers[1], year = numbers[2];
    if (day == 0 && month == 0 && year == 0)
        _Set(0, 0, 0, 0);
    else if (CheckDate(year, month, day))
        _Set(int16_t(year), int8_t(month), int8_t(day), 0);
    else {
        Clear();
        SetNull(true);
    }
}

// ---- display texts

void VTime::GetString(VString& outText) const { FormatByOS(outText, true); }

void VTime::FormatByOS(VString& outText, bool inUTC) const {
    VStr<40> date, time;
    FormatByOS(date, time, inUTC);
    outText.FromString(date);
    if (!IsNull()) {
        outText.AppendUniChar(u' ');
        outText.AppendString(time);
    }
}

void VTime::FormatByOS(VString& outDate, VString& outTime, bool inUTC) const {
    outDate.Clear();
    outTime.Clear();
    if (IsNull()) return;
    if (VIntlMgr* manager = VIntlMgr::GetDefaultMgr()) {
        manager->FormatDate(*this, outDate, eOS_SHORT_FORMAT, inUTC);
        manager->FormatTime(*this, outTime, eOS_SHORT_FORMAT, inUTC);
    }
}

void VTime::GetStringLocalTime(VString& outText) const {
    outText.Clear();
    if (IsNull()) return;
    VSystemDate f;
    _GetFields(f, true);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d:%03d", f[0], f[1], f[2], f[3], f[4], f[5],
                  f[6]);
    SetASCII(buffer, outText);
}

void VTime::FromCompilerDateTime(const char* date, const char* time) {
    char joined[256];
    std::snprintf(joined, sizeof joined, "%s %s", date != nullptr ? date : "", time != nullptr ? time : "");
    // Tokens: month name, day, year, hour, minute, second.
    int32_t values[6] = {0, 0, 0, 0, 0, 0};
    int token = 0;
    char* state = nullptr;
    for (char* word = strtok_r(joined, " ,:", &state); word != nullptr && token < 6;
         word = strtok_r(nullptr, " ,:", &state), ++token) {
        if (token == 0) {
            for (int m = 0; m < 12; ++m) {
                char lower[4] = {char(kMonthNames[m][0] + 32), kMonthNames[m][1], kMonthNames[m][2], 0};
                if (std::strcmp(word, kMonthNames[m]) == 0 || std::strcmp(word, lower) == 0) values[0] = m + 1;
            }
        } else {
            long number = std::strtol(word, nullptr, 10);
            values[token] = (number < -32768 || number > 32767) ? -1 : int32_t(number);
        }
    }
    FromLocalTime(int16_t(values[2]), int16_t(values[0]), int16_t(values[1]), int16_t(values[3]),
                  int16_t(values[4]), int16_t(values[5]), 0);
}

}  // namespace nuxo
