// The manager's date, time and duration formats: the locale's styles (through the platform part)
// and the library's own pattern formatting. The pattern rules are fixed and do not follow the
// locale: stored patterns must give the same texts on every machine, except for the names.
#include <charconv>

#include "nuxo/VDuration.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VTime.h"

namespace nuxo {

namespace {

// The longest run of a pattern letter that forms one field; 0 for a letter that is dropped, -1 for
// a unit copied as it is.
int32_t MaxFieldLength(UniChar c) {
    switch (c) {
        case u'y': case u'Y': case u'g':
            return 998;
        case u'E':
            return 6;
        case u'M': case u'L': case u'G':
            return 5;
        case u'D':
            return 3;
        case u'd': case u'H': case u'K': case u'h': case u'k': case u'm': case u's':
            return 2;
        case u'a':
            return 1;
        case u'A': case u'F': case u'Q': case u'S': case u'V': case u'W': case u'Z':
        case u'c': case u'e': case u'q': case u'u': case u'v': case u'w': case u'z':
            return 0;
        default:
            return -1;
    }
}

// The number in decimal with zeros in front up to the width ("%0*d"); longer numbers are not cut.
void AppendNumber(int64_t value, int32_t width, VString& ioText) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value).ptr;
    int32_t count = int32_t(end - digits) + (value < 0 ? 1 : 0);
    if (value < 0) ioText.AppendUniChar(u'-');
    for (; count < width; ++count) ioText.AppendUniChar(u'0');
    for (const char* p = digits; p < end; ++p) ioText.AppendUniChar(UniChar(*p));
}

// A name, or its first count units (count 0: the whole name).
void AppendName(const VString& name, int32_t count, VString& ioText) {
    int32_t length = name.GetLength();
    ioText.AppendUniChars(name.GetCPointer(), count > 0 && count < length ? count : length);
}

XDateStyle DateStyleOf(EOSFormats format) {
    switch (format) {
        case eOS_SHORT_FORMAT: return eXDateStyleShort;
        case eOS_MEDIUM_FORMAT: return eXDateStyleMedium;
        case eOS_LONG_FORMAT: return eXDateStyleFull;
        default: return eXDateStyleNone;
    }
}

XDateStyle TimeStyleOf(EOSFormats format) {
    switch (format) {
        case eOS_SHORT_FORMAT: return eXDateStyleShort;
        case eOS_MEDIUM_FORMAT: return eXDateStyleMedium;
        case eOS_LONG_FORMAT: return eXDateStyleLong;
        default: return eXDateStyleNone;
    }
}

}  // namespace

void VIntlMgr::FormatDate(const VTime& time, VString& outText, EOSFormats format, bool inUTC) const {
    XDateStyle style = DateStyleOf(format);
    if (style == eXDateStyleNone) return;
    fPlatform.FormatVTime(time, outText, style, eXDateStyleNone, inUTC);
}

void VIntlMgr::FormatTime(const VTime& time, VString& outText, EOSFormats format, bool inUTC) const {
    fPlatform.FormatVTime(time, outText, eXDateStyleNone, TimeStyleOf(format), inUTC);
}

void VIntlMgr::FormatDuration(const VDuration& duration, VString& outText, EOSFormats format) const {
    fPlatform.FormatVDuration(duration, outText, eXDateStyleNone, TimeStyleOf(format));
}

void VIntlMgr::GetMonthName(int32_t month, bool abbreviated, VString& outName) const {
    if (month < 1 || month > 12)
        outName.Clear();
    else
        fPlatform.GetMonthName(month - 1, abbreviated, outName);
}

void VIntlMgr::GetWeekDayName(int32_t weekDay, bool abbreviated, VString& outName) const {
    if (weekDay < 0 || weekDay > 6)
        outName.Clear();
    else
        fPlatform.GetWeekDayName(weekDay, abbreviated, outName);
}

void VIntlMgr::FormatDateTimeWithPattern(const VTime& time, const VString& pattern, bool inUTC,
                                         const VString* monthName, VString& outText) const {
    int16_t year, month, day, hour, minute, second, millisecond;
    if (inUTC)
        time.GetUTCTime(year, month, day, hour, minute, second, millisecond);
    else
        time.GetLocalTime(year, month, day, hour, minute, second, millisecond);

    VString work;
    const UniChar* units = pattern.GetCPointer();
    int32_t length = pattern.GetLength();
    for (int32_t i = 0; i < length;) {
        UniChar c = units[i];
        int32_t maxLength = MaxFieldLength(c);
        if (maxLength < 0) {
            work.AppendUniChar(c);
            ++i;
            continue;
        }
        int32_t run = 1;
        while (run < maxLength && i + run < length && units[i + run] == c) ++run;
        i += run;

        VString name;
        switch (c) {
            case u'y': case u'Y':
                AppendNumber(year, run, work);
                break;
            case u'M': case u'L':
                if (run <= 2) {
                    AppendNumber(month, run, work);
                } else {
                    if (monthName != nullptr)
                        name = *monthName;
                    else
                        GetMonthName(month, run == 3, name);
                    AppendName(name, run == 5 ? 1 : 0, work);
                }
                break;
            case u'd':
                AppendNumber(day, run, work);
                break;
            case u'D':
                AppendNumber(VTime::ComputeYearDay(year, month, day), run, work);
                break;
            case u'g':
                AppendNumber(VTime::ComputeJulianDay(year, month, day), run, work);
                break;
            case u'E':
                GetWeekDayName(VTime::ComputeWeekDay(year, month, day), run <= 3, name);
                AppendName(name, run == 5 ? 1 : run == 6 ? 2 : 0, work);
                break;
            case u'G':
                work.AppendCString(run <= 3 ? "AD" : run == 4 ? "Anno Domini" : "A");
                break;
            case u'H':
                AppendNumber(hour, run, work);
                break;
            case u'K':
                AppendNumber(hour % 12, run, work);
                break;
            case u'h':
                AppendNumber(hour % 12 == 0 ? 12 : hour % 12, run, work);
                break;
            case u'k':
                AppendNumber(hour == 0 ? 24 : hour, run, work);
                break;
            case u'm':
                AppendNumber(minute, run, work);
                break;
            case u's':
                AppendNumber(second, run, work);
                break;
            case u'a':
                work.AppendCString(hour > 11 ? "PM" : "AM");
                break;
            default:  // dropped letters
                break;
        }
    }
    outText.FromString(work);
}

}  // namespace nuxo
