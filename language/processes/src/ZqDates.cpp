// Day numbers over the proleptic Gregorian calendar; months and days outside their ranges carry
// over as a calendar would, so any stored date gives a number.
#include "ZqDates.h"

#include "nuxo/VTime.h"

namespace {

// Days from 1 January 1970 of a civil date (month 1 to 12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int64_t DayNumber(int64_t y, int64_t m, int64_t d) {
    int64_t months = y * 12 + (m - 1);
    int64_t year = months >= 0 ? months / 12 : (months - 11) / 12;
    int64_t month = months - year * 12 + 1;
    return DaysFromCivil(year, month, 1) + (d - 1);
}

// The civil date of a day number from 1 January 1970.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

int64_t Key(const datum& d) { return int64_t(d.day) + 100 * int64_t(d.month) + 10000 * int64_t(d.year); }

}  // namespace

double ConvertDateToDays(const datum& date) {
    static const int64_t base = DayNumber(1904, 1, 1);
    if (date.day == 0 && date.month == 0 && date.year == 0) {
        // The base time class's zero time (all fields 0) against 1 January 1904, in whole days.
        nuxo::VTime zero;
        zero.FromUTCTime(0, 0, 0, 0, 0, 0, 0);
        nuxo::VTime start;
        start.FromUTCTime(1904, 1, 1, 0, 0, 0, 0);
        return double((zero.GetMilliseconds() - start.GetMilliseconds()) / 86400000);
    }
    return double(DayNumber(date.year, date.month, date.day) - base);
}

datum AddDaysToDate(const datum& date, double days) {
    if ((date.day == 0 && date.month == 0 && date.year == 0) || !(days == days)) return date;
    // Beyond this no date of the 16-bit years exists; the comparison also keeps NaN out.
    constexpr double kSpan = 30000.0 * 366.0;
    if (days > kSpan || days < -kSpan) return date;
    int64_t y = 0, m = 0, d = 0;
    CivilFromDays(DayNumber(date.year, date.month, date.day) + int64_t(days), y, m, d);
    if (y < 1 || y > 32767) return date;
    return datum{int16_t(d), int16_t(m), int16_t(y)};
}

bool egald(const datum& a, const datum& b) { return a.day == b.day && a.month == b.month && a.year == b.year; }
bool supd(const datum& a, const datum& b) { return Key(a) >= Key(b); }
bool infd(const datum& a, const datum& b) { return Key(a) <= Key(b); }
bool supstrictd(const datum& a, const datum& b) { return Key(a) > Key(b); }
bool infstrictd(const datum& a, const datum& b) { return Key(a) < Key(b); }
