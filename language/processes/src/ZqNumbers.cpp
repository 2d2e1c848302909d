#include "ZqNumbers.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LegacyServices.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VTask.h"
#include "nuxo/VTime.h"

namespace {

nuxo::UniChar DecimalCharacter(bool english) {
    if (english) return u'.';
    nuxo::VIntlMgr* manager = nuxo::VTask::GetCurrentIntlManager();
    if (manager == nullptr || manager->GetDecimalSeparator().IsEmpty()) return u'.';
    return manager->GetDecimalSeparator().GetUniChar(1);
}

// Up to three runs of digits of the international settings, the non-digits between them skipped.
// Runs are capped far beyond any date or time so that long ones cannot overflow. The count found.
int32_t ReadNumbers(const nuxo::VString& text, int64_t (&outNumbers)[3]) {
    constexpr int64_t kCap = int64_t(1) << 40;
    int32_t found = 0;
    const int32_t length = text.GetLength();
    for (int32_t i = 1; i <= length && found < 3;) {
        if (!nuxo::VIntlMgr::IsDigit(text.GetUniChar(i))) {
            ++i;
            continue;
        }
        int64_t value = 0;
        for (; i <= length && nuxo::VIntlMgr::IsDigit(text.GetUniChar(i)); ++i)
            if (value < kCap) value = value * 10 + nuxo::VIntlMgr::CharDigitValue(text.GetUniChar(i));
        outNumbers[found++] = value;
    }
    return found;
}

}  // namespace

std::atomic<int32_t> DefaultCenturyAndPivotYear{0};

void strreel(const ILanguageDatabase*, double value, nuxo::VString& outText, bool english) {
    outText.Clear();
    if (value >= double(INT32_MIN) && value <= double(INT32_MAX) && value == std::trunc(value)) {
        outText.FromLong(int32_t(value));
        return;
    }
    if (std::isnan(value)) return;
    if (std::isinf(value)) {
        outText.AppendCString(value > 0 ? "INF" : "-INF");
        return;
    }
    const nuxo::UniChar decimal = DecimalCharacter(english);
    const double magnitude = std::fabs(value);
    if (magnitude >= 1 || magnitude < 1e-16) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*g", 13, value);
        const char* point = std::localeconv()->decimal_point;
        const char pointChar = point != nullptr && point[0] != 0 ? point[0] : '.';
        bool replaced = false;
        for (char* c = buffer; *c != 0; ++c) {
            nuxo::UniChar unit = nuxo::UniChar(uint8_t(*c));
            if (*c == pointChar && !replaced) {
                unit = decimal;
                replaced = true;
            }
            outText.AppendUniChar(unit);
        }
        return;
    }
    // Between 1e-16 and 1: 13 significant digits written out without an exponent.
    const int32_t e = int32_t(std::fabs(std::log10(magnitude)));
    const int32_t n = e + 13;
    const uint64_t digits = uint64_t(std::floor(magnitude * std::pow(10.0, n) + 0.5));
    char text[32];
    int32_t count = std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(digits));
    if (count > n) {
        outText.AppendCString(value < 0 ? "-1" : "1");
        return;
    }
    if (value < 0) outText.AppendUniChar(u'-');
    outText.AppendUniChar(u'0');
    outText.AppendUniChar(decimal);
    for (int32_t i = count; i < n; ++i) outText.AppendUniChar(u'0');
    while (count > 1 && text[count - 1] == '0') --count;
    for (int32_t i = 0; i < count; ++i) outText.AppendUniChar(nuxo::UniChar(text[i]));
}

double EvalReal(const nuxo::VString& text, nuxo::UniChar decimal) {
    if (decimal == 0) decimal = DecimalCharacter(false);
    const nuxo::UniChar* units = text.GetCPointer();
    const int32_t length = text.GetLength();
    auto isDigit = [](nuxo::UniChar c) { return c >= u'0' && c <= u'9'; };
    auto isMinus = [](nuxo::UniChar c) { return c == u'-' || c == 0x2212; };
    auto digitAt = [&](int32_t i) { return i < length && isDigit(units[i]); };

    bool negative = false;
    int32_t i = 0;
    for (; i < length; ++i) {
        const nuxo::UniChar c = units[i];
        if (isDigit(c) || (c == decimal && digitAt(i + 1))) break;
        if (c == u'+' || isMinus(c)) {
            negative = isMinus(c);
            ++i;
            break;
        }
    }

    std::string buffer;
    auto append = [&](char c) {
        if (buffer.size() < 199) buffer += c;
    };
    int64_t accumulated = 0;
    int32_t taken = 0;
    int32_t fractionExponent = 0;
    bool isLong = false;
    enum { kInteger, kFraction, kExponent, kDone } part = kInteger;
    int32_t pendingZeros = 0;  // fraction zeros not yet counted: trailing ones never are
    int32_t exponent = 0;
    bool exponentNegative = false;
    bool exponentSign = true;  // a sign may still come
    auto startsExponent = [&](int32_t at) {
        if (at >= length || (units[at] != u'E' && units[at] != u'e')) return false;
        return at + 1 < length && (isDigit(units[at + 1]) || units[at + 1] == u'+' || isMinus(units[at + 1]));
    };
    for (; i < length && part != kDone; ++i) {
        const nuxo::UniChar c = units[i];
        if (part == kInteger || part == kFraction) {
            if (isDigit(c)) {
                append(char(c));
                const int32_t digit = c - u'0';
                if (part == kFraction && digit == 0) {
                    ++pendingZeros;
                    continue;
                }
                for (; pendingZeros > 0; --pendingZeros) {
                    if (taken < 15) {
                        accumulated *= 10;
                        ++taken;
                        --fractionExponent;
                    } else {
                        isLong = true;
                    }
                }
                if (taken < 15) {
                    accumulated = accumulated * 10 + digit;
                    ++taken;
                    if (part == kFraction) --fractionExponent;
                } else {
                    isLong = true;
                }
            } else if (part == kInteger && c == decimal && digitAt(i + 1)) {
                append('.');
                part = kFraction;
            } else if (startsExponent(i)) {
                append('E');
                part = kExponent;
            } else if (part == kInteger && isMinus(c)) {
                part = kDone;
            }
        } else {
            if (exponentSign && (c == u'+' || isMinus(c))) {
                exponentNegative = isMinus(c);
                if (exponentNegative) append('-');
                exponentSign = false;
            } else if (isDigit(c)) {
                exponentSign = false;
                append(char(c));
                if (exponent < 100000) exponent = exponent * 10 + (c - u'0');
            }
        }
    }
    const int32_t combined = (exponentNegative ? -exponent : exponent) + fractionExponent;
    double result;
    if (!isLong && combined >= 0 && taken + combined < 16) {
        result = double(accumulated);
        for (int32_t k = 0; k < combined; ++k) result *= 10;
    } else {
        result = std::strtod(buffer.c_str(), nullptr);
    }
    return negative ? -result : result;
}

bool EvalTimeDateT(const nuxo::VString& text, datum& outDate, int32_t& outSeconds) {
    const int32_t length = text.GetLength();
    if (length < 19) return false;
    auto at = [&](int32_t offset) { return text.GetUniChar(offset + 1); };
    if (at(10) != u'T' || at(4) != u'-' || at(7) != u'-' || at(13) != u':' || at(16) != u':') return false;
    if (length == 19) {
        int32_t fields[6];
        static const int32_t kStarts[6] = {0, 5, 8, 11, 14, 17};
        for (int32_t f = 0; f < 6; ++f) {
            const int32_t width = f == 0 ? 4 : 2;
            int32_t value = 0;
            for (int32_t k = 0; k < width; ++k) {
                const nuxo::UniChar c = at(kStarts[f] + k);
                if (c < u'0' || c > u'9') return false;
                value = value * 10 + (c - u'0');
            }
            fields[f] = value;
        }
        outDate = datum{int16_t(fields[2]), int16_t(fields[1]), int16_t(fields[0])};
        outSeconds = fields[3] * 3600 + fields[4] * 60 + fields[5];
        return true;
    }
    nuxo::VTime time;
    if (!time.FromRfc3339String(text)) return false;
    int16_t year, month, day, hour, minute, second, millisecond;
    time.GetLocalTime(year, month, day, hour, minute, second, millisecond);
    outDate = datum{day, month, year};
    outSeconds = hour * 3600 + minute * 60 + second;
    return true;
}

void EvalDate(const nuxo::VString& text, datum& outDate) {
    int32_t seconds = 0;
    if (EvalTimeDateT(text, outDate, seconds)) return;
    outDate = datum{0, 0, 0};
    const int32_t setting = DefaultCenturyAndPivotYear.load();
    const int32_t century = setting >> 16;
    const int32_t pivot = century != 0 ? (setting & 0xFFFF) : 30;
    const int32_t base = century != 0 ? century * 100 : 1900;
    int64_t numbers[3] = {0, 0, 0};
    if (ReadNumbers(text, numbers) < 3) return;
    nuxo::VIntlMgr* manager = nuxo::VTask::GetCurrentIntlManager();
    const int order = manager != nullptr ? int(manager->GetDateOrder()) : 0;
    // Where day, month and year stand, by order.
    static const int kPlaces[6][3] = {{1, 0, 2}, {0, 1, 2}, {2, 1, 0}, {2, 0, 1}, {0, 2, 1}, {1, 2, 0}};
    const int* places = kPlaces[order >= 0 && order <= 5 ? order : 0];
    const int64_t day = numbers[places[0]], month = numbers[places[1]];
    int64_t year = numbers[places[2]];
    if (day == 0 && month == 0 && year == 0) return;
    if (year <= 99) year += base + (year < pivot ? 100 : 0);
    if (day < 1 || month < 1 || year > INT16_MAX || month > INT16_MAX || day > INT16_MAX) return;
    outDate = datum{int16_t(day), int16_t(month), int16_t(year)};
}

bool EvalTime(const nuxo::VString& text, int32_t& outSeconds) {
    datum date{};
    if (EvalTimeDateT(text, date, outSeconds)) return true;
    outSeconds = 0;
    const nuxo::VString afternoonWord = gs(149, 10);
    const bool afternoon = (!afternoonWord.IsEmpty() &&
                             nuxo::VString::FindRawString(text.GetCPointer(), text.GetLength(), afternoonWord.GetCPointer(),
                                                          afternoonWord.GetLength()) > 0) ||
                           text.FindUniChar(u'p') > 0;
    const bool morning = text.FindUniChar(u'a') > 0 || text.FindUniChar(u'A') > 0;
    int64_t numbers[3] = {0, 0, 0};
    ReadNumbers(text, numbers);
    int64_t hours = numbers[0];
    if (hours == 12 && morning)
        hours = 0;
    else if (hours >= 1 && hours <= 11 && afternoon)
        hours += 12;
    const int64_t seconds = hours * 3600 + numbers[1] * 60 + numbers[2];
    if (seconds > INT32_MAX) return false;
    outSeconds = int32_t(seconds);
    return numbers[1] < 60 && numbers[2] < 60;
}
