// Dates, times and durations in the styles of a manager's ICU locale, and its calendar names.
// Formatting takes the time stamp's UTC fields to the second and shows them in GMT or in ICU's
// default time zone (the process's, read from TZ when ICU first needs it). The formatters of the
// styles are kept by the manager; one formatter is never used by two threads at once.
#include <unicode/ucal.h>
#include <unicode/udatpg.h>

#include "ICUInternal.h"
#include "nuxo/VDuration.h"
#include "nuxo/VTime.h"
#include "nuxo/XLinuxIntlMgr.h"

namespace nuxo {

namespace {

// Day number of 1970-01-01, the origin of ICU's dates.
constexpr int64_t kUnixEpochDayNumber = 2440587;

const UChar* ZoneFor(bool inUTC) { return inUTC ? u"GMT" : nullptr; }

// ICU's date (milliseconds since 1970 UTC) of the time stamp's UTC fields, without milliseconds.
UDate ToUDate(const VTime& time) {
    int16_t year, month, day, hour, minute, second, millisecond;
    time.GetUTCTime(year, month, day, hour, minute, second, millisecond);
    int64_t days = int64_t(VTime::ComputeJulianDay(year, month, day)) - kUnixEpochDayNumber;
    return UDate(days * 86400000 + (int64_t(hour) * 3600 + minute * 60 + second) * 1000);
}

void FormatWith(UDateFormat* format, UDate date, VString& outText) {
    if (format == nullptr) return;
    ReadICUText(outText, [format, date](UChar* buffer, int32_t size, UErrorCode* status) {
        return udat_format(format, date, buffer, size, nullptr, status);
    });
}

std::u16string DefaultZoneID() {
    UChar id[128];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucal_getDefaultTimeZone(id, 128, &status);
    return U_SUCCESS(status) ? std::u16string(id, size_t(length)) : std::u16string();
}

}  // namespace

XLinuxIntlMgr::~XLinuxIntlMgr() {
    for (auto& byDate : fFormatters) {
        for (auto& byTime : byDate) {
            for (void* format : byTime) {
                if (format != nullptr) udat_close(static_cast<UDateFormat*>(format));
            }
        }
    }
}

void XLinuxIntlMgr::_Format(double date, VString& outText, XDateStyle dateStyle, XDateStyle timeStyle,
                            bool inUTC) const {
    outText.Clear();
    bool known = dateStyle >= eXDateStyleNone && dateStyle <= eXDateStyleShort && timeStyle >= eXDateStyleNone &&
                 timeStyle <= eXDateStyleShort;
    if (!known || (dateStyle == eXDateStyleNone && timeStyle == eXDateStyleNone)) return;
    std::lock_guard<std::mutex> lock(fFormattersMutex);
    if (!inUTC) {
        std::u16string zone = DefaultZoneID();
        if (zone != fFormattersZone) {
            for (auto& byDate : fFormatters) {
                for (auto& byTime : byDate) {
                    if (byTime[0] != nullptr) udat_close(static_cast<UDateFormat*>(byTime[0]));
                    byTime[0] = nullptr;
                }
            }
            fFormattersZone = std::move(zone);
        }
    }
    void*& slot = fFormatters[dateStyle + 1][timeStyle + 1][inUTC ? 1 : 0];
    if (slot == nullptr)
        slot = OpenDateFormat(GetLocaleID(), UDateFormatStyle(timeStyle), UDateFormatStyle(dateStyle), ZoneFor(inUTC));
    FormatWith(static_cast<UDateFormat*>(slot), date, outText);
}

void XLinuxIntlMgr::FormatVTime(const VTime& time, VString& outText, XDateStyle dateStyle, XDateStyle timeStyle,
                                bool inUTC) const {
    _Format(ToUDate(time), outText, dateStyle, timeStyle, inUTC);
}

void XLinuxIntlMgr::FormatVTimeWithTemplate(const VTime& time, VString& outText, const VString& skeleton,
                                            bool inUTC) const {
    outText.Clear();
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator = udatpg_open(GetLocaleID().c_str(), &status);
    if (U_FAILURE(status)) {
        if (generator != nullptr) udatpg_close(generator);
        return;
    }
    VString pattern;
    bool found = ReadICUText(pattern, [generator, &skeleton](UChar* buffer, int32_t size, UErrorCode* s) {
        return udatpg_getBestPattern(generator, skeleton.GetCPointer(), skeleton.GetLength(), buffer, size, s);
    });
    udatpg_close(generator);
    if (!found) return;
    UDateFormat* format = OpenDateFormat(GetLocaleID(), UDAT_PATTERN, UDAT_PATTERN, ZoneFor(inUTC),
                                         pattern.GetCPointer(), pattern.GetLength());
    FormatWith(format, ToUDate(time), outText);
    if (format != nullptr) udat_close(format);
}

void XLinuxIntlMgr::FormatVDuration(const VDuration& duration, VString& outText, XDateStyle dateStyle,
                                    XDateStyle timeStyle) const {
    int32_t days, hours, minutes, seconds, milliseconds;
    duration.GetDuration(days, hours, minutes, seconds, milliseconds);
    // Shown in GMT, so that the hours stay those of the duration.
    _Format(UDate(((int64_t(days) * 24 + hours) * 3600 + int64_t(minutes) * 60 + seconds) * 1000), outText,
            dateStyle, timeStyle, true);
}

bool XLinuxIntlMgr::LoadCalendarSymbols() const {
    std::lock_guard<std::mutex> lock(fSymbolsMutex);
    auto complete = [this] {
        for (const auto& list : fSymbols) {
            if (list.empty()) return false;
        }
        return true;
    };
    if (complete()) return true;

    UDateFormat* format = OpenDateFormat(GetLocaleID(), UDAT_SHORT, UDAT_SHORT);
    if (format == nullptr) return false;
    static const UDateFormatSymbolType kTypes[kSymbolLists] = {UDAT_WEEKDAYS, UDAT_MONTHS, UDAT_SHORT_WEEKDAYS,
                                                               UDAT_SHORT_MONTHS};
    for (int32_t list = 0; list < kSymbolLists; ++list) {
        if (!fSymbols[list].empty()) continue;
        UDateFormatSymbolType type = kTypes[list];
        // ICU numbers the weekdays from 1 (Sunday), entry 0 being empty.
        bool weekDays = list == kWeekDays || list == kShortWeekDays;
        int32_t first = weekDays ? 1 : 0;
        size_t wanted = weekDays ? 7 : 12;
        std::vector<std::u16string> names;
        for (int32_t i = first; names.size() < wanted && i < udat_countSymbols(format, type); ++i) {
            VString name;
            if (!ReadICUText(name, [format, type, i](UChar* buffer, int32_t size, UErrorCode* status) {
                    return udat_getSymbols(format, type, i, buffer, size, status);
                }))
                break;
            names.emplace_back(name.GetCPointer(), size_t(name.GetLength()));
        }
        if (names.size() == wanted) fSymbols[list] = std::move(names);
    }
    udat_close(format);
    return complete();
}

bool XLinuxIntlMgr::_GetSymbol(int32_t list, int32_t index, VString& outName) const {
    if (!LoadCalendarSymbols()) return false;
    std::lock_guard<std::mutex> lock(fSymbolsMutex);
    const std::vector<std::u16string>& names = fSymbols[list];
    if (index < 0 || size_t(index) >= names.size()) return false;
    outName.FromUniString(names[size_t(index)].data(), int32_t(names[size_t(index)].size()));
    return true;
}

bool XLinuxIntlMgr::GetMonthName(int32_t index, bool abbreviated, VString& outName) const {
    return _GetSymbol(abbreviated ? kShortMonths : kMonths, index, outName);
}

bool XLinuxIntlMgr::GetWeekDayName(int32_t index, bool abbreviated, VString& outName) const {
    return _GetSymbol(abbreviated ? kShortWeekDays : kWeekDays, index, outName);
}

}  // namespace nuxo
