// What the international manager's files share privately: the dialect table and the reading of the
// user's languages from the locale environment.
#pragma once

#include <string>
#include <vector>

#include "nuxo/Kernel.h"

namespace nuxo {

struct VDialectRow {
    DialectCode fCode;
    const char* fISO6391;
    const char* fISO6392;
    const char* fLanguageName;
    const char* fRegion;  // ISO 3166
    const char* fSubTag;  // RFC 3066bis
};

// The table in its fixed order (look-ups by code take the first row with that code).
const VDialectRow* GetDialectRows(size_t& outCount);
const VDialectRow* FindDialectRow(DialectCode code);

// The dialect's BCP 47 code ("en-US", "es"), empty when unknown.
std::string GetBCP47Code(DialectCode code);

// The user's languages in preference order as language tags ("fr-CA"): the LANGUAGE list, else the
// first of LC_ALL, LC_MESSAGES and LANG. An entry of "C" or "POSIX" gives an empty tag (unknown).
std::vector<std::string> GetPreferredLanguageTags();
// The language tag of the user's own locale (LC_ALL, else LANG), empty when none or C/POSIX.
std::string GetUserLocaleTag();
// A POSIX locale name ("de_AT.UTF-8@euro") as a language tag ("de-AT"); empty for C and POSIX.
std::string LocaleNameToLanguageTag(const char* name);

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
bool EqualAsciiNoCase(const char* a, const char* b);

}  // namespace nuxo
