// Collators: language-aware comparison, equality and search of UTF-16 texts, with or without regard
// to case and diacritics, and matching against patterns in which a wildcard unit stands for any run.
// VCollator holds the pattern logic over four primitives; VCollator_system gives them from ICU.
// Positions are 1-based, lengths count UTF-16 units; a match length is measured in the text searched,
// which may differ from the pattern's length when case or diacritics are ignored.
#pragma once

#include "nuxo/IRefCountable.h"
#include "nuxo/Kernel.h"
#include "nuxo/VObject.h"
#include "nuxo/XLinuxStringCompare.h"

namespace nuxo {

class VIntlMgr;
class VString;

class VCollator : public VObject, public IRefCountable {
public:
    // Options bit: set, a wildcard counts only as the first or last unit of a pattern.
    static constexpr uint8_t kWildCharOnlyAtEnds = 2;
    // The wildcard of a new or reset collator: '@'.
    static UniChar sDefaultWildChar;

    VCollator(DialectCode dialect, UniChar wildChar, uint8_t options)
        : fDialect(dialect), fWildChar(wildChar), fOptions(options) {}

    virtual CompareResult CompareString(const UniChar* text1, VIndex length1, const UniChar* text2,
                                        VIndex length2, bool withDiacritics) const = 0;
    virtual bool EqualString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2,
                             bool withDiacritics) const = 0;
    // First match: its 1-based position, or 0; the out length receives the matched length (0 if none).
    virtual VIndex FindString(const UniChar* text, VIndex textLength, const UniChar* pattern, VIndex patternLength,
                              bool withDiacritics, VIndex* outMatchLength = nullptr) const = 0;
    // Last match, overlapping matches included.
    virtual VIndex ReversedFindString(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                      VIndex patternLength, bool withDiacritics,
                                      VIndex* outMatchLength = nullptr) const = 0;
    virtual bool BeginsWithString(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                  VIndex patternLength, bool withDiacritics, VIndex* outMatchLength = nullptr) const;
    virtual bool EndsWithString(const UniChar* text, VIndex textLength, const UniChar* pattern, VIndex patternLength,
                                bool withDiacritics, VIndex* outMatchLength = nullptr) const;
    virtual VCollator* Clone() const = 0;
    virtual void SetWildChar(UniChar wildChar) { fWildChar = wildChar; }
    // The name of the ordering: stored orders (indexes) compare it to know whether they still hold.
    virtual void GetStringComparisonAlgorithmSignature(VString& outSignature) const = 0;
    virtual void Reset() { SetWildChar(sDefaultWildChar); }

    // Pattern comparisons: -1, 0 or 1, 0 when the text matches the pattern.
    virtual CompareResult _CompareString_Like_IgnoreWildCharInMiddle(const UniChar* text, VIndex textLength,
                                                                     const UniChar* pattern, VIndex patternLength,
                                                                     bool withDiacritics) const;
    virtual CompareResult _CompareString_Like_SupportWildCharInMiddle(const UniChar* text, VIndex textLength,
                                                                      const UniChar* pattern, VIndex patternLength,
                                                                      bool withDiacritics) const;

    CompareResult CompareString_Like(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                     VIndex patternLength, bool withDiacritics) const;
    // Settles plain ASCII texts unit by unit and hands the rest to the pattern comparison.
    bool EqualString_Like(const UniChar* text, VIndex textLength, const UniChar* pattern, VIndex patternLength,
                          bool withDiacritics) const;
    // Whether a sorted index can answer the pattern by a range search: only a single trailing
    // wildcard, and no kana (whose order without diacritics does not allow it).
    bool IsPatternCompatibleWithDichotomyAndDiacritics(const UniChar* pattern, VIndex patternLength) const;

    DialectCode GetDialectCode() const { return fDialect; }
    UniChar GetWildChar() const { return fWildChar; }
    uint8_t GetOptions() const { return fOptions; }
    void SetOptions(uint8_t options) { fOptions = options; }

protected:
    VCollator(const VCollator&) = default;

    // The last match found by searching again one unit after each match start (0 when none).
    VIndex _FindLastMatch(const UniChar* text, VIndex textLength, const UniChar* pattern, VIndex patternLength,
                          bool withDiacritics, VIndex* outMatchLength) const;
    CompareResult _CompareString_Like(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                      VIndex patternLength, bool withDiacritics) const {
        return (fOptions & kWildCharOnlyAtEnds) != 0
                   ? _CompareString_Like_IgnoreWildCharInMiddle(text, textLength, pattern, patternLength, withDiacritics)
                   : _CompareString_Like_SupportWildCharInMiddle(text, textLength, pattern, patternLength,
                                                                 withDiacritics);
    }

    DialectCode fDialect;
    UniChar fWildChar;
    uint8_t fOptions;
};

// The library's collator: comparison and search by the platform's collation of a locale.
class VCollator_system : public VCollator {
public:
    // A new collator (count 1) with the default wildcard and options 1, or null when the platform
    // has no collation for it. Given a manager, it uses the manager's locale.
    static VCollator_system* Create(DialectCode dialect, const VIntlMgr* manager = nullptr);

    CompareResult CompareString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2,
                                bool withDiacritics) const override;
    bool EqualString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2,
                     bool withDiacritics) const override;
    VIndex FindString(const UniChar* text, VIndex textLength, const UniChar* pattern, VIndex patternLength,
                      bool withDiacritics, VIndex* outMatchLength = nullptr) const override;
    VIndex ReversedFindString(const UniChar* text, VIndex textLength, const UniChar* pattern, VIndex patternLength,
                              bool withDiacritics, VIndex* outMatchLength = nullptr) const override;
    VCollator* Clone() const override;
    // "system:", the OS text, then the collation rules' version, so that an ICU update that changes
    // the order also changes the signature.
    void GetStringComparisonAlgorithmSignature(VString& outSignature) const override;

    const XLinuxStringCompare& GetPlatformCompare() const { return fCompare; }

private:
    VCollator_system(DialectCode dialect, const char* localeID);
    VCollator_system(const VCollator_system& other) = default;

    XLinuxStringCompare fCompare;
};

// The text of a key from the process's localizer, else the default (null: an empty text).
VString LocalizeString(const VString& key, const char* defaultText = nullptr);

}  // namespace nuxo
