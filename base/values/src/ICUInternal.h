// Small helpers over ICU's C interface that the international manager's files share: reading the
// texts that ICU writes into caller buffers, and opening date formatters.
#pragma once

#include <unicode/udat.h>

#include <string>

#include "nuxo/VString.h"

namespace nuxo {

// Reads a text that an ICU call writes into a buffer, asking again with the room it needs.
template <class Call>
bool ReadICUText(VString& outText, Call call) {
    UniChar local[128];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = call(local, int32_t(sizeof(local) / sizeof(local[0])), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        std::u16string large(size_t(length), u'\0');
        status = U_ZERO_ERROR;
        length = call(large.data(), length, &status);
        if (U_FAILURE(status)) return false;
        outText.FromUniString(large.data(), length);
        return true;
    }
    if (U_FAILURE(status)) return false;
    outText.FromUniString(local, length);
    return true;
}

// A formatter of the locale in the given styles (UDAT_PATTERN for both with a pattern), in the
// zone named (null: the process's default zone); null when ICU makes none.
inline UDateFormat* OpenDateFormat(const std::string& locale, UDateFormatStyle time, UDateFormatStyle date,
                                   const UChar* zone = u"UTC", const UChar* pattern = nullptr,
                                   int32_t patternLength = -1) {
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format = udat_open(time, date, locale.c_str(), zone, -1, pattern, patternLength, &status);
    if (U_FAILURE(status)) {
        if (format != nullptr) udat_close(format);
        return nullptr;
    }
    return format;
}

}  // namespace nuxo
