// The ICU locale of a manager's dialect, and case mapping by the root locale.
// Case mapping never depends on the dialect: "i" becomes "I" even for Turkish.
#include "nuxo/XLinuxIntlMgr.h"

#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include "VIntlMgrInternal.h"
#include "nuxo/VIntlMgr.h"

namespace nuxo {

namespace {

std::string LanguageTagToLocaleID(const std::string& tag) {
    if (tag.empty()) return {};
    char id[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    int32_t parsed = 0;
    int32_t length = uloc_forLanguageTag(tag.c_str(), id, sizeof(id), &parsed, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0) return {};
    return std::string(id, size_t(length));
}

std::string LanguageOfLocaleID(const std::string& id) {
    char language[ULOC_LANG_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uloc_getLanguage(id.c_str(), language, sizeof(language), &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return {};
    return std::string(language, size_t(length));
}

}  // namespace

std::string XLinuxIntlMgr::CreateLocaleID(DialectCode dialect) { return LanguageTagToLocaleID(GetBCP47Code(dialect)); }

const std::string& XLinuxIntlMgr::GetLocaleID() const {
    if (!fLocaleMade) {
        std::string id;
        if (fDialect == VIntlMgr::ResolveDialectCode(DC_NONE)) {
            std::string user = LanguageTagToLocaleID(GetUserLocaleTag());
            const char* language = VIntlMgr::GetISO6391LanguageCode(fDialect);
            if (!user.empty() && language != nullptr && EqualAsciiNoCase(LanguageOfLocaleID(user).c_str(), language))
                id = std::move(user);
        }
        if (id.empty()) id = CreateLocaleID(fDialect);
        fLocaleID = std::move(id);
        fLocaleMade = true;
    }
    return fLocaleID;
}

bool XLinuxIntlMgr::ToUpperLowerCase(const UniChar* source, VIndex sourceCount, UniChar* destination,
                                     VIndex& ioDestinationSize, bool toUpperCase) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = toUpperCase ? u_strToUpper(destination, ioDestinationSize, source, sourceCount, "", &status)
                                 : u_strToLower(destination, ioDestinationSize, source, sourceCount, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        ioDestinationSize = length;
        return false;
    }
    if (U_FAILURE(status)) {
        ioDestinationSize = 0;
        return false;
    }
    ioDestinationSize = length;
    return length != 0 || sourceCount == 0;
}

}  // namespace nuxo
