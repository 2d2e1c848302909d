#include "corelay/ECMAIdentifiers.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace nuxo {

namespace {

UChar32 CodePointAt(const UniChar* unit) {
    if (U16_IS_LEAD(unit[0]) && U16_IS_TRAIL(unit[1])) return U16_GET_SUPPLEMENTARY(unit[0], unit[1]);
    return UChar32(unit[0]);
}

}  // namespace

int32_t ECMACharacterLength(const UniChar* unit) { return U16_IS_LEAD(unit[0]) && U16_IS_TRAIL(unit[1]) ? 2 : 1; }

bool IsECMAIdStart(const UniChar* unit) {
    UChar32 c = CodePointAt(unit);
    return c == u'$' || c == u'_' || u_hasBinaryProperty(c, UCHAR_ID_START);
}

bool IsECMAIdContinue(const UniChar* unit) {
    UChar32 c = CodePointAt(unit);
    return c == u'$' || c == 0x200C || c == 0x200D || u_hasBinaryProperty(c, UCHAR_ID_CONTINUE);
}

bool IsECMAIdentifier(const VString& text) {
    const UniChar* units = text.GetCPointer();
    const int32_t length = text.GetLength();
    if (length == 0 || !IsECMAIdStart(units)) return false;
    for (int32_t i = ECMACharacterLength(units); i < length; i += ECMACharacterLength(units + i))
        if (!IsECMAIdContinue(units + i)) return false;
    return true;
}

}  // namespace nuxo
