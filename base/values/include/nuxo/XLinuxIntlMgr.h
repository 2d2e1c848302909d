// The platform part of an international manager: the ICU locale of its dialect, made on first use
// and kept until the manager dies, the dialect-independent case mapping, and the formatting of
// dates, times and durations in the locale's styles with its calendar names.
// A copy takes only the dialect; its locale and names are made again on demand.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "nuxo/Kernel.h"

namespace nuxo {

class VString;
class VTime;
class VDuration;

// The locale's date and time styles (the numbers of ICU's UDateFormatStyle).
enum XDateStyle : int32_t {
    eXDateStyleNone = -1,
    eXDateStyleFull = 0,
    eXDateStyleLong = 1,
    eXDateStyleMedium = 2,
    eXDateStyleShort = 3,
};

class XLinuxIntlMgr {
public:
    explicit XLinuxIntlMgr(DialectCode dialect) : fDialect(dialect) {}
    XLinuxIntlMgr(const XLinuxIntlMgr& other) : fDialect(other.fDialect) {}
    XLinuxIntlMgr& operator=(const XLinuxIntlMgr&) = delete;
    virtual ~XLinuxIntlMgr();

    DialectCode GetDialectCode() const { return fDialect; }

    // The ICU locale identifier ("en_US"). For the system's dialect, the user's own locale when it
    // speaks the same language (so that its region's conventions hold), else the dialect's.
    const std::string& GetLocaleID() const;
    // The locale identifier of a dialect's BCP 47 code; the root locale ("") for an unknown dialect.
    static std::string CreateLocaleID(DialectCode dialect);

    // Maps sourceCount units to upper or lower case by the root locale. ioDestinationSize gives the
    // room in units and receives the result's length. When the room is too small the result is
    // false and ioDestinationSize the room needed.
    static bool ToUpperLowerCase(const UniChar* source, VIndex sourceCount, UniChar* destination,
                                 VIndex& ioDestinationSize, bool toUpperCase);

    // The time stamp's UTC date and time to the second (milliseconds are dropped) in the locale's
    // styles, shown in GMT or in the process's default time zone. The result is cleared first and
    // stays empty when both styles are none.
    void FormatVTime(const VTime& time, VString& outText, XDateStyle dateStyle, XDateStyle timeStyle,
                     bool inUTC) const;
    // The same after the locale's best pattern for a skeleton of pattern letters ("yMMMd").
    void FormatVTimeWithTemplate(const VTime& time, VString& outText, const VString& skeleton, bool inUTC) const;
    // The duration's hours, minutes and seconds shown as a time of day (GMT).
    void FormatVDuration(const VDuration& duration, VString& outText, XDateStyle dateStyle,
                         XDateStyle timeStyle) const;

    // Loads the names of the weekdays (from Sunday) and months (from January), full and abbreviated,
    // on first use; true when all four lists exist.
    bool LoadCalendarSymbols() const;
    // Entry index (from 0) of a list; false, the text untouched, when the names cannot be had.
    bool GetMonthName(int32_t index, bool abbreviated, VString& outName) const;
    bool GetWeekDayName(int32_t index, bool abbreviated, VString& outName) const;

private:
    enum { kWeekDays, kMonths, kShortWeekDays, kShortMonths, kSymbolLists };
    bool _GetSymbol(int32_t list, int32_t index, VString& outName) const;
    // Formats ICU's date (milliseconds since 1970 UTC) with the kept formatter of the styles.
    void _Format(double date, VString& outText, XDateStyle dateStyle, XDateStyle timeStyle, bool inUTC) const;

    DialectCode fDialect;
    mutable std::string fLocaleID;
    mutable bool fLocaleMade = false;
    // The process's manager serves threads without a task: the names are loaded, and the formatters
    // made and used, under a lock.
    mutable std::mutex fSymbolsMutex;
    mutable std::vector<std::u16string> fSymbols[kSymbolLists];
    // ICU formatters (UDateFormat) by date style, time style (each from none to short) and zone (the
    // default zone, GMT), made on first use: making one costs far more than using it. Those of the
    // default zone are made again when that zone changes.
    mutable std::mutex fFormattersMutex;
    mutable void* fFormatters[5][5][2] = {};
    mutable std::u16string fFormattersZone;
};

using XMacIntlMgr = XLinuxIntlMgr;

}  // namespace nuxo
