#include "ZqNumbers.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "nuxo/VIntlMgr.h"
#include "nuxo/VTask.h"

namespace {

nuxo::UniChar DecimalCharacter(bool english) {
    if (english) return u'.';
    nuxo::VIntlMgr* manager = nuxo::VTask::GetCurrentIntlManager();
    if (manager == nullptr || manager->GetDecimalSeparator().IsEmpty()) return u'.';
    return manager->GetDecimalSeparator().GetUniChar(1);
}

}  // namespace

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
