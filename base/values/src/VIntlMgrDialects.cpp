// The dialect table and the static services on dialect codes: conversions to and from ISO,
// RFC 3066bis and BCP 47 codes, and the user's languages read from the locale environment.
// The table's order is significant: look-ups by code or by language take the first matching row
// (1044, 1050 and 1065 appear twice), and GetAllDialects hands the rows out in this order.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "VIntlMgrInternal.h"
#include "nuxo/VIntlMgr.h"

namespace nuxo {

namespace {

const VDialectRow kDialects[] = {
    {1078, "af", "afr", "afrikaans", "ZA", ""},
    {1052, "sq", "alb", "albanian", "AL", ""},
    {94, "am", "amh", "amharic", "", ""},
    {1, "ar", "ara", "arabic", "", ""},
    {1025, "ar", "ara", "arabic", "SA", "sa"},
    {2049, "ar", "ara", "arabic", "IQ", "iq"},
    {3073, "ar", "ara", "arabic", "EG", "eg"},
    {4097, "ar", "ara", "arabic", "LY", "ly"},
    {5121, "ar", "ara", "arabic", "DZ", "dz"},
    {6145, "ar", "ara", "arabic", "MA", "ma"},
    {7169, "ar", "ara", "arabic", "TN", "tn"},
    {8193, "ar", "ara", "arabic", "OM", "om"},
    {9217, "ar", "ara", "arabic", "YE", "ye"},
    {10241, "ar", "ara", "arabic", "SY", "sy"},
    {11265, "ar", "ara", "arabic", "JO", "jo"},
    {12289, "ar", "ara", "arabic", "LB", "lb"},
    {13313, "ar", "ara", "arabic", "KW", "kw"},
    {14337, "ar", "ara", "arabic", "AE", "ae"},
    {15361, "ar", "ara", "arabic", "BH", "bh"},
    {16385, "ar", "ara", "arabic", "QA", "qa"},
    {1067, "hy", "hye", "armenian", "AM", ""},
    {44, "az", "aze", "azerbaijani", "", ""},
    {1069, "eu", "baq", "spanish", "ES", "es"},
    {1059, "be", "bel", "belarusian", "BY", ""},
    {1093, "bn", "ben", "bangladesh", "BD", "bd"},
    {1026, "bg", "bul", "bulgarian", "BG", ""},
    {1027, "ca", "cat", "catalan", "ES", ""},
    {1028, "zh", "chi", "chinese", "TW", "Hant"},
    {2052, "zh", "chi", "chinese", "CN", "Hans"},
    {3076, "zh", "chi", "chinese", "HK", "hk"},
    {4100, "zh", "chi", "chinese", "SG", "sg"},
    {1050, "hr", "scr", "croatian", "HR", ""},
    {1029, "cs", "cze", "czech", "CZ", ""},
    {1030, "da", "dan", "danish", "DK", ""},
    {1043, "nl", "dut", "dutch", "NL", ""},
    {2067, "nl", "dut", "dutch", "BE", "be"},
    {1122, "fy", "dut", "dutch", "NL", "nl"},
    {1033, "en", "eng", "english", "US", ""},
    {2057, "en", "eng", "english", "GB", "gb"},
    {3081, "en", "eng", "english", "AU", "au"},
    {4105, "en", "eng", "english", "CA", "ca"},
    {5129, "en", "eng", "english", "NZ", "nz"},
    {6153, "en", "eng", "english", "IE", "ie"},
    {7177, "en", "eng", "english", "ZA", "za"},
    {8201, "en", "eng", "english", "JM", "jm"},
    {9225, "en", "eng", "english", "CB", "cb"},
    {10249, "en", "eng", "english", "BZ", "bz"},
    {11273, "en", "eng", "english", "TT", "tt"},
    {18441, "en", "eng", "english", "SG", "sg"},
    {1061, "et", "est", "estonian", "EE", ""},
    {1080, "fo", "fao", "faorese", "FO", ""},
    {1065, "fa", "per", "persian", "IR", ""},
    {1035, "fi", "fin", "finnish", "FI", ""},
    {1036, "fr", "fre", "french", "FR", ""},
    {2060, "fr", "fre", "french", "BE", "be"},
    {3084, "fr", "fre", "french", "CA", "ca"},
    {4108, "fr", "fre", "french", "CH", "ch"},
    {5132, "fr", "fre", "french", "LU", "lu"},
    {8192, "fr", "fre", "french", "NC", ""},
    {11264, "fr", "fre", "french", "NC", ""},
    {1169, "gd", "eng", "english", "GB", ""},
    {1110, "gl", "spa", "spanish", "ES", ""},
    {1031, "de", "ger", "german", "DE", ""},
    {2055, "de", "ger", "german", "CH", "ch"},
    {3079, "de", "ger", "german", "AT", "at"},
    {4103, "de", "ger", "german", "LU", "lu"},
    {5127, "de", "ger", "german", "LI", "li"},
    {1032, "el", "gre", "greek", "GR", ""},
    {1095, "gu", "guj", "india", "IN", ""},
    {1037, "he", "heb", "hebrew", "IL", ""},
    {1081, "hi", "hin", "india", "IN", ""},
    {1038, "hu", "hun", "hungarian", "HU", ""},
    {1039, "is", "ice", "iceland", "IS", ""},
    {1057, "id", "ind", "indonesian", "ID", ""},
    {2108, "ga", "gle", "ireland", "IE", ""},
    {1040, "it", "ita", "italian", "IT", ""},
    {2064, "it", "ita", "italian", "CH", "ch"},
    {1041, "ja", "jpn", "japanese", "JP", ""},
    {83, "kh", "khm", "khmer", "", ""},
    {1159, "rw", "kin", "kinyarwanda", "RW", ""},
    {1089, "sw", "swk", "kiswahili", "KE", ""},
    {1042, "ko", "kor", "korean", "", ""},
    {2066, "ko", "kor", "korean", "", ""},
    {1062, "lv", "lav", "latvian", "LV", ""},
    {1063, "lt", "lit", "lithuanian", "LT", ""},
    {1134, "lb", "ltz", "luxembourg", "LU", "lu"},
    {1071, "mk", "mkd", "macedonian", "MK", ""},
    {1086, "ms", "may", "malaysian", "MY", "my"},
    {58, "mt", "mlt", "malte", "", ""},
    {129, "mi", "mao", "new zealand", "", ""},
    {1102, "mr", "mar", "india", "IN", ""},
    {1100, "ml", "mal", "india", "IN", ""},
    {1104, "mn", "mon", "mongolian", "MN", ""},
    {1121, "ne", "nep", "nepali", "NP", ""},
    {1044, "no", "nor", "norwegian", "NO", ""},
    {1044, "nb", "nob", "bokmal", "NO", "no"},
    {2068, "nn", "nno", "nynorsk", "NO", "no"},
    {1154, "oc", "oci", "french", "FR", "fr"},
    {72, "or", "ori", "oriya", "", ""},
    {1065, "fa", "peo", "persian", "IR", "ir"},
    {1045, "pl", "pol", "polish", "PL", ""},
    {2070, "pt", "por", "portuguese", "PT", ""},
    {1046, "pt", "por", "portuguese", "BR", "br"},
    {70, "pa", "pan", "punjabi", "", ""},
    {1131, "qu", "que", "bolivia", "BO", ""},
    {1048, "ro", "rum", "romanian", "RO", ""},
    {1049, "ru", "rus", "russian", "RU", ""},
    {1083, "se", "sme", "Sami", "", ""},
    {2107, "se", "sme", "Sami", "", ""},
    {3131, "se", "sme", "Sami", "", ""},
    {4155, "smj", "smj", "Sami", "", ""},
    {5179, "smj", "smj", "Sami", "", ""},
    {6203, "sma", "sma", "Sami", "", ""},
    {7227, "sma", "sma", "Sami", "", ""},
    {8251, "sms", "sms", "Sami", "", ""},
    {9275, "smn", "smn", "Sami", "", ""},
    {1050, "sr", "scc", "serbian", "", ""},
    {2074, "sr", "scc", "serbian", "RS", "Latn"},
    {3098, "sr", "scc", "serbian", "RS", "Cyrl"},
    {1074, "tn", "afr", "afrikaans", "ZA", ""},
    {1115, "si", "sin", "sri lanka", "LK", ""},
    {1051, "sk", "slo", "slovak", "SK", ""},
    {1060, "sl", "slv", "slovenian", "SI", ""},
    {1034, "es", "spa", "spanish", "ES", "es"},
    {2058, "es", "spa", "spanish", "MX", "mx"},
    {3082, "es", "spa", "spanish", "", ""},
    {4106, "es", "spa", "spanish", "GT", "gt"},
    {5130, "es", "spa", "spanish", "CR", "cr"},
    {6154, "es", "spa", "spanish", "PA", "pa"},
    {7178, "es", "spa", "spanish", "DO", "do"},
    {8202, "es", "spa", "spanish", "VE", "ve"},
    {9226, "es", "spa", "spanish", "CO", "co"},
    {10250, "es", "spa", "spanish", "PE", "pe"},
    {11274, "es", "spa", "spanish", "AR", "ar"},
    {12298, "es", "spa", "spanish", "EC", "ec"},
    {13322, "es", "spa", "spanish", "CL", "cl"},
    {14346, "es", "spa", "spanish", "UY", "uy"},
    {15370, "es", "spa", "spanish", "PY", "py"},
    {16394, "es", "spa", "spanish", "BO", "bo"},
    {17418, "es", "spa", "spanish", "SV", "sv"},
    {18442, "es", "spa", "spanish", "HN", "hn"},
    {19466, "es", "spa", "spanish", "NI", "ni"},
    {20490, "es", "spa", "spanish", "PR", "pr"},
    {1053, "sv", "swe", "swedish", "SE", ""},
    {2077, "sv", "swe", "swedish", "FI", "fi"},
    {73, "ta", "tam", "indian", "", ""},
    {1054, "th", "tha", "thai", "TH", ""},
    {1055, "tr", "tur", "turkish", "TR", ""},
    {1058, "uk", "ukr", "ukrainian", "UA", ""},
    {1056, "ur", "urd", "pakistan", "PK", "pk"},
    {1066, "vi", "vie", "vietnamese", "VN", ""},
    {1106, "cy", "wel", "english", "GB", "gb"},
    {1076, "xh", "xho", "afrikaans", "ZA", ""},
    {1077, "zu", "zul", "afrikaans", "ZA", ""},
};

constexpr size_t kDialectCount = sizeof(kDialects) / sizeof(kDialects[0]);
static_assert(kDialectCount == 154);

struct VScriptRow {
    DialectCode fCode;
    uint32_t fScript;
};

// Sorted by dialect code.
const VScriptRow kScripts[] = {
    {1025, 5},
    {1026, 8},
    {1027, 0},
    {1028, 2},
    {1029, 9},
    {1030, 0},
    {1031, 0},
    {1032, 7},
    {1033, 0},
    {1034, 0},
    {1035, 0},
    {1036, 0},
    {1037, 6},
    {1038, 9},
    {1039, 11},
    {1040, 0},
    {1041, 1},
    {1042, 4},
    {1043, 0},
    {1044, 0},
    {1045, 9},
    {1046, 0},
    {1048, 13},
    {1049, 8},
    {1050, 10},
    {1051, 9},
    {1052, 0},
    {1053, 0},
    {1054, 14},
    {1055, 16},
    {1057, 0},
    {1058, 8},
    {1059, 8},
    {1060, 10},
    {1061, 9},
    {1062, 9},
    {1063, 9},
    {1064, 8},
    {1065, 12},
    {1066, 15},
    {1068, 0},
    {1069, 0},
    {1070, 0},
    {1071, 8},
    {1078, 0},
    {1080, 11},
    {1083, 0},
    {1086, 0},
    {1091, 9},
    {1092, 8},
    {1104, 8},
    {1106, 0},
    {1122, 0},
    {1134, 0},
    {2049, 5},
    {2052, 3},
    {2055, 0},
    {2057, 0},
    {2058, 0},
    {2060, 0},
    {2064, 0},
    {2066, 4},
    {2067, 0},
    {2068, 0},
    {2070, 0},
    {2074, 9},
    {2077, 0},
    {2092, 8},
    {2094, 0},
    {2107, 0},
    {2108, 0},
    {2115, 8},
    {3073, 5},
    {3076, 3},
    {3079, 0},
    {3081, 0},
    {3082, 0},
    {3084, 0},
    {3098, 8},
    {3131, 0},
    {4097, 5},
    {4100, 2},
    {4103, 0},
    {4105, 0},
    {4106, 0},
    {4108, 0},
    {4122, 10},
    {4155, 0},
    {5121, 5},
    {5127, 0},
    {5129, 0},
    {5130, 0},
    {5132, 0},
    {5146, 0},
    {5179, 0},
    {6145, 5},
    {6153, 0},
    {6154, 0},
    {6170, 9},
    {6203, 0},
    {7169, 5},
    {7177, 0},
    {7178, 0},
    {7194, 8},
    {7227, 0},
    {8192, 0},
    {8193, 5},
    {8201, 0},
    {8202, 0},
    {8251, 0},
    {9217, 5},
    {9225, 0},
    {9226, 0},
    {9275, 0},
    {10241, 5},
    {10249, 0},
    {10250, 0},
    {11265, 5},
    {11273, 0},
    {11274, 0},
    {12289, 5},
    {12298, 0},
    {13313, 5},
    {13322, 0},
    {14337, 5},
    {14346, 0},
    {15361, 5},
    {15370, 0},
    {16385, 5},
    {16394, 0},
    {17418, 0},
    {18441, 0},
    {18442, 0},
    {19466, 0},
    {20490, 0},
};

}  // namespace

const VDialectRow* GetDialectRows(size_t& outCount) {
    outCount = kDialectCount;
    return kDialects;
}

const VDialectRow* FindDialectRow(DialectCode code) {
    for (const auto& row : kDialects) {
        if (row.fCode == code) return &row;
    }
    return nullptr;
}

bool EqualAsciiNoCase(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
    }
    return *a == *b;
}

std::string GetBCP47Code(DialectCode code) {
    const VDialectRow* row = FindDialectRow(code);
    if (row == nullptr) return {};
    std::string text = row->fISO6391;
    if (*row->fRegion != 0) {
        text += '-';
        text += row->fRegion;
    }
    return text;
}

std::string LocaleNameToLanguageTag(const char* name) {
    if (name == nullptr) return {};
    std::string tag;
    for (const char* s = name; *s != 0 && *s != '.' && *s != '@'; ++s) tag += (*s == '_') ? '-' : *s;
    if (tag == "C" || tag == "POSIX") tag.clear();
    return tag;
}

std::vector<std::string> GetPreferredLanguageTags() {
    std::vector<std::string> tags;
    const char* list = std::getenv("LANGUAGE");
    if (list != nullptr) {
        std::string entry;
        for (const char* s = list;; ++s) {
            if (*s == ':' || *s == 0) {
                if (!entry.empty()) tags.push_back(LocaleNameToLanguageTag(entry.c_str()));
                entry.clear();
                if (*s == 0) break;
            } else {
                entry += *s;
            }
        }
    }
    if (tags.empty()) {
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value != nullptr && *value != 0) {
                tags.push_back(LocaleNameToLanguageTag(value));
                break;
            }
        }
    }
    return tags;
}

std::string GetUserLocaleTag() {
    for (const char* variable : {"LC_ALL", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != 0) return LocaleNameToLanguageTag(value);
    }
    return {};
}

namespace {

// The text as ASCII; false when it holds anything else (no row can match it then).
bool GetAsciiText(const VString& text, std::string& outText) {
    outText.clear();
    const UniChar* units = text.GetCPointer();
    for (VIndex i = 0; i < text.GetLength(); ++i) {
        if (units[i] >= 0x80) return false;
        outText += char(units[i]);
    }
    return true;
}

void SetAsciiText(VString& outText, const char* text) {
    UniChar units[64];
    VIndex length = 0;
    for (; text[length] != 0 && length < VIndex(sizeof(units) / sizeof(units[0])); ++length)
        units[length] = UniChar(uint8_t(text[length]));
    outText.FromUniString(units, length);
}

// Pieces between separators, empty ones dropped.
std::vector<std::string> SplitNonEmpty(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) parts.push_back(std::move(part));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

bool SetFromColumn(DialectCode code, VString& outText, const char* VDialectRow::*column) {
    outText.Clear();
    const VDialectRow* row = FindDialectRow(code);
    if (row == nullptr || *(row->*column) == 0) return false;
    SetAsciiText(outText, row->*column);
    return true;
}

inline DialectCode DefaultDialectOf(DialectCode code) { return (code & 0x3FF) | 0x400; }

std::atomic<DialectCode> sSystemDialect{DC_SYSTEM};

}  // namespace

DialectCode VIntlMgr::ResolveDialectCode(DialectCode code) {
    if (code != DC_NONE && code != DC_USER && code != DC_SYSTEM) return code;
    // Concurrent first calls compute the same value.
    DialectCode system = sSystemDialect.load(std::memory_order_relaxed);
    if (system == DC_SYSTEM) {
        system = GetSystemUIDialectCode();
        sSystemDialect.store(system, std::memory_order_relaxed);
    }
    return system;
}

bool VIntlMgr::IsDialectCode(DialectCode code) { return FindDialectRow(code) != nullptr; }

void VIntlMgr::GetAllDialects(std::vector<DialectCode>& outDialects) {
    outDialects.reserve(outDialects.size() + kDialectCount);
    for (const auto& row : kDialects) outDialects.push_back(row.fCode);
}

void VIntlMgr::GetDialectsHavingCollator(std::vector<std::pair<VString, DialectCode>>& outDialects) {
    outDialects.reserve(outDialects.size() + kDialectCount);
    for (const auto& row : kDialects) {
        VString language;
        SetAsciiText(language, FindDialectRow(row.fCode)->fISO6391);
        outDialects.emplace_back(std::move(language), row.fCode);
    }
}

const char* VIntlMgr::GetISO6391LanguageCode(DialectCode code) {
    const VDialectRow* row = FindDialectRow(code);
    return row != nullptr ? row->fISO6391 : nullptr;
}

const char* VIntlMgr::GetISO3166RegionCode(DialectCode code) {
    const VDialectRow* row = FindDialectRow(code);
    return row != nullptr ? row->fRegion : nullptr;
}

bool VIntlMgr::GetISO6391LanguageCode(DialectCode code, VString& outCode) {
    return SetFromColumn(code, outCode, &VDialectRow::fISO6391);
}

bool VIntlMgr::GetISO6392LanguageCode(DialectCode code, VString& outCode) {
    return SetFromColumn(code, outCode, &VDialectRow::fISO6392);
}

bool VIntlMgr::GetISOLanguageName(DialectCode code, VString& outName) {
    return SetFromColumn(code, outName, &VDialectRow::fLanguageName);
}

bool VIntlMgr::GetISO3166RegionCode(DialectCode code, VString& outCode) {
    return SetFromColumn(code, outCode, &VDialectRow::fRegion);
}

bool VIntlMgr::GetRFC3066BisSubTagRegionCode(DialectCode code, VString& outCode) {
    return SetFromColumn(code, outCode, &VDialectRow::fSubTag);
}

bool VIntlMgr::GetBCP47LanguageCode(DialectCode code, VString& outCode) {
    outCode.Clear();
    std::string text = GetBCP47Code(code);
    if (text.empty()) return false;
    SetAsciiText(outCode, text.c_str());
    return true;
}

bool VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(DialectCode code, VString& outCode, UniChar separator) {
    outCode.Clear();
    const VDialectRow* row = FindDialectRow(code);
    if (row == nullptr) return false;
    SetAsciiText(outCode, row->fISO6391);
    if (*row->fSubTag != 0) {
        VString subTag;
        SetAsciiText(subTag, row->fSubTag);
        outCode.AppendUniChar(separator);
        outCode.AppendUniChars(subTag.GetCPointer(), subTag.GetLength());
    }
    return true;
}

bool VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(const char* language, const char* region,
                                                        DialectCode& outCode, bool fallback, bool defaultForm) {
    outCode = DC_SYSTEM;
    if (language == nullptr) return false;
    if (region == nullptr || *region == 0) {
        for (const auto& row : kDialects) {
            if (*row.fSubTag == 0 && EqualAsciiNoCase(row.fISO6391, language)) {
                outCode = defaultForm ? DefaultDialectOf(row.fCode) : row.fCode;
                return true;
            }
        }
        return false;
    }
    for (const auto& row : kDialects) {
        if (*row.fSubTag != 0 && EqualAsciiNoCase(row.fISO6391, language) && EqualAsciiNoCase(row.fSubTag, region)) {
            outCode = row.fCode;
            return true;
        }
    }
    // Most regions of the table have no subtag of their own ("zh-CN", "pt-PT", "de-DE").
    for (const auto& row : kDialects) {
        if (*row.fRegion != 0 && EqualAsciiNoCase(row.fISO6391, language) && EqualAsciiNoCase(row.fRegion, region)) {
            outCode = row.fCode;
            return true;
        }
    }
    if (fallback) {
        for (const auto& row : kDialects) {
            if (*row.fSubTag == 0 && EqualAsciiNoCase(row.fISO6391, language)) {
                outCode = DefaultDialectOf(row.fCode);
                return true;
            }
        }
    }
    return false;
}

bool VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(const VString& languageCode, DialectCode& outCode,
                                                        bool fallback, bool defaultForm) {
    outCode = DC_SYSTEM;
    std::string text;
    if (!GetAsciiText(languageCode, text)) return false;
    if (text.find('-') == std::string::npos && text.find('_') == std::string::npos)
        return GetDialectCodeWithRFC3066BisLanguageCode(text.c_str(), nullptr, outCode, fallback, defaultForm);
    std::vector<std::string> parts = SplitNonEmpty(text, '-');
    if (parts.size() != 2) parts = SplitNonEmpty(text, '_');
    if (parts.size() != 2) return false;
    return GetDialectCodeWithRFC3066BisLanguageCode(parts[0].c_str(), parts[1].c_str(), outCode, fallback,
                                                    defaultForm);
}

bool VIntlMgr::GetDialectCodeWithISOLanguageName(const VString& name, DialectCode& outCode) {
    VIntlMgr* manager = GetDefaultMgr();
    std::string ascii;
    bool isAscii = GetAsciiText(name, ascii);
    for (const auto& row : kDialects) {
        if (*row.fSubTag != 0) continue;
        bool equal;
        if (manager != nullptr) {
            VString rowName;
            SetAsciiText(rowName, row.fLanguageName);
            equal = manager->EqualString(name.GetCPointer(), name.GetLength(), rowName.GetCPointer(),
                                         rowName.GetLength(), false);
        } else {
            equal = isAscii && EqualAsciiNoCase(ascii.c_str(), row.fLanguageName);
        }
        if (equal) {
            outCode = (row.fCode & 0xFF) | 0x400;
            return true;
        }
    }
    return false;
}

int32_t VIntlMgr::Compare2RFC3066LanguageCodes(const VString& code1, const VString& code2) {
    std::string text1, text2;
    DialectCode dialect;
    if (!GetAsciiText(code1, text1) || !GetAsciiText(code2, text2)) return -1;
    std::transform(text1.begin(), text1.end(), text1.begin(), AsciiLower);
    std::transform(text2.begin(), text2.end(), text2.begin(), AsciiLower);
    if (!GetDialectCodeWithRFC3066BisLanguageCode(code1, dialect, true, true) ||
        !GetDialectCodeWithRFC3066BisLanguageCode(code2, dialect, true, true))
        return -1;
    if (text1 == text2) return 4;
    std::vector<std::string> parts1 = SplitNonEmpty(text1, '-');
    std::vector<std::string> parts2 = SplitNonEmpty(text2, '-');
    if (parts1.empty() || parts2.empty() || parts1[0] != parts2[0]) return 0;
    if (parts1.size() == 2 && parts2.size() == 1) return 3;
    if (parts1.size() == 1 && parts2.size() == 2) return 2;
    if (parts1.size() == 2 && parts2.size() == 2) return 1;
    return 0;
}

DialectCode VIntlMgr::GetSystemUIDialectCode() {
    std::vector<std::string> tags = GetPreferredLanguageTags();
    if (tags.empty() || tags[0].empty()) return DC_ENGLISH_US;
    DialectCode code;
    VString tag;
    SetAsciiText(tag, tags[0].c_str());
    return GetDialectCodeWithRFC3066BisLanguageCode(tag, code, true, true) ? code : DC_ENGLISH_US;
}

void VIntlMgr::GetSystemUIDialectCodes(std::vector<DialectCode>& outDialects) {
    outDialects.clear();
    for (const auto& text : GetPreferredLanguageTags()) {
        DialectCode code = DC_ENGLISH_US;
        VString tag;
        SetAsciiText(tag, text.c_str());
        if (text.empty() || !GetDialectCodeWithRFC3066BisLanguageCode(tag, code, true, true) || !IsDialectCode(code))
            code = DC_ENGLISH_US;
        outDialects.push_back(code);
    }
}

bool VIntlMgr::IsSystemUIDialectIdeographic() {
    switch (GetSystemUIDialectCode()) {
        case 1028: case 1041: case 1042: case 2052: case 2066: case 3076: case 4100:
            return true;
        default:
            return false;
    }
}

bool VIntlMgr::IsRightToLeftDialect(DialectCode code) {
    switch (ResolveDialectCode(code) & 0x3FF) {
        case 0x01: case 0x0D: case 0x20: case 0x29:
            return true;
        default:
            return false;
    }
}

uint32_t VIntlMgr::DialectCodeToScriptCode(DialectCode code) {
    auto end = std::end(kScripts);
    auto found = std::lower_bound(std::begin(kScripts), end, code,
                                  [](const VScriptRow& row, DialectCode c) { return row.fCode < c; });
    return (found != end && found->fCode == code) ? found->fScript : 0xFFFFFFFFu;
}

DialectCode VIntlMgr::MAC_LanguageCodeToDialectCode(int32_t languageCode) {
    switch (languageCode) {
        case 1: return 1036;
        case 2: return 1031;
        case 3: return 1040;
        case 4: return 1043;
        case 5: return 1053;
        case 6: return 3082;
        case 7: return 1030;
        case 8: return 2070;
        case 9: return 1044;
        case 10: return 1037;
        case 11: return 1041;
        case 12: return 1025;
        case 13: return 1035;
        case 14: return 1032;
        case 15: return 1039;
        case 17: return 1055;
        case 18: return 1050;
        case 19: return 1028;
        case 22: return 1054;
        case 23: return 1042;
        case 24: return 1063;
        case 25: return 1045;
        case 26: return 1038;
        case 28: return 1062;
        case 30: return 1080;
        case 31: return 1065;
        case 32: return 1049;
        case 33: return 2052;
        case 36: return 1052;
        case 37: return 1048;
        case 38: return 1029;
        case 39: return 1051;
        case 40: return 1060;
        case 42: return 2074;
        case 44: return 1026;
        case 45: return 1058;
        case 46: return 1059;
        case 80: return 1066;
        case 81: return 1057;
        case 129: return 1069;
        case 130: return 1027;
        case 141: return 1078;
        default: return DC_ENGLISH_US;
    }
}

}  // namespace nuxo
