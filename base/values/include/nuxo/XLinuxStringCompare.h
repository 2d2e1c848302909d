// Language-aware comparison and search of UTF-16 texts over ICU collators and ICU string search.
// Without diacritics compares at primary strength (case and accents ignored); with diacritics at
// tertiary strength on texts whose full-width and half-width forms were folded one unit for one
// unit, so that positions found in a folded copy hold in the caller's text. Not thread-safe: it
// belongs to one collator, which belongs to one task.
#pragma once

#include <string>

#include "nuxo/Kernel.h"

struct UCollator;
struct UStringSearch;

namespace nuxo {

class XLinuxStringCompare {
public:
    // localeID is an ICU locale identifier ("de_AT"); an unknown one gets the root rules.
    explicit XLinuxStringCompare(const char* localeID);
    // Clones the other's collators; the searchers are made again on demand.
    XLinuxStringCompare(const XLinuxStringCompare& other);
    XLinuxStringCompare& operator=(const XLinuxStringCompare&) = delete;
    virtual ~XLinuxStringCompare();

    // False when ICU could not give a collator for the locale (missing data).
    bool IsValid() const { return fCollators[0] != nullptr && fCollators[1] != nullptr; }
    const std::string& GetLocaleID() const { return fLocaleID; }

    // -1, 0 or 1; 0 when the collator is not valid.
    CompareResult CompareString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2,
                                bool withDiacritics) const;
    bool EqualString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2,
                     bool withDiacritics) const {
        return CompareString(text1, length1, text2, length2, withDiacritics) == CR_EQUAL;
    }
    // 1-based position of the first match and its length in units of text, or 0 and length 0.
    // Both texts must be non-empty.
    VIndex FindString(const UniChar* text, VIndex textLength, const UniChar* pattern, VIndex patternLength,
                      bool withDiacritics, VIndex* outMatchLength) const;

    // The version of the collation rules ("153.112.40.0"): it changes when ICU's order changes.
    std::string GetCollatorVersion() const;

private:
    UCollator* fCollators[2] = {nullptr, nullptr};  // [0] without diacritics, [1] with
    mutable UStringSearch* fSearches[2] = {nullptr, nullptr};
    // The searchers' own copies of their patterns: a pattern searched again (as in a loop over a
    // text) keeps its collation elements.
    mutable std::u16string fPatterns[2];
    std::string fLocaleID;
};

using XMacStringCompare = XLinuxStringCompare;

}  // namespace nuxo
