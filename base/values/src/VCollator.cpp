// The pattern logic shared by every collator, the ICU-backed system collator, and localized texts.
// The pattern comparisons are built only from CompareString, FindString, BeginsWithString and
// EndsWithString, so that they follow the collation rules (case, diacritics, width) of the collator.
#include "nuxo/VCollator.h"

#include <atomic>

#include "nuxo/ILocalizer.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VString.h"
#include "nuxo/VSystem.h"

namespace nuxo {

UniChar VCollator::sDefaultWildChar = u'@';

namespace {

// Control units that carry nothing to compare; tab, line feed, vertical tab, form feed and
// carriage return are kept.
inline bool IsSkippedInLike(UniChar c) { return c < 0x09 || c == 0x7F || (c >= 0x0E && c <= 0x1F); }

inline UniChar AsciiUpper(UniChar c) { return (c >= u'a' && c <= u'z') ? UniChar(c - 0x20) : c; }

inline bool IsKana(UniChar c) {
    return (c >= 0x3040 && c <= 0x3094) || (c >= 0x309D && c <= 0x309E) || (c >= 0x30A1 && c <= 0x30FE) ||
           (c >= 0xFF65 && c <= 0xFF9F);
}

const UniChar kNoUnits[1] = {0};

}  // namespace

VIndex VCollator::_FindLastMatch(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                 VIndex patternLength, bool withDiacritics, VIndex* outMatchLength) const {
    VIndex last = 0, lastLength = 0, start = 0;
    while (start < textLength) {
        VIndex length = 0;
        VIndex found = FindString(text + start, textLength - start, pattern, patternLength, withDiacritics, &length);
        if (found <= 0) break;
        last = start + found;
        lastLength = length;
        start = last;  // one unit after this match's start
    }
    if (outMatchLength != nullptr) *outMatchLength = lastLength;
    return last;
}

bool VCollator::BeginsWithString(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                 VIndex patternLength, bool withDiacritics, VIndex* outMatchLength) const {
    if (patternLength <= 0) {
        if (outMatchLength != nullptr) *outMatchLength = 0;
        return true;
    }
    VIndex length = 0;
    bool begins = FindString(text, textLength, pattern, patternLength, withDiacritics, &length) == 1;
    if (outMatchLength != nullptr) *outMatchLength = begins ? length : 0;
    return begins;
}

bool VCollator::EndsWithString(const UniChar* text, VIndex textLength, const UniChar* pattern, VIndex patternLength,
                               bool withDiacritics, VIndex* outMatchLength) const {
    if (outMatchLength != nullptr) *outMatchLength = 0;
    if (patternLength <= 0) return true;
    VIndex last = _FindLastMatch(text, textLength, pattern, patternLength, withDiacritics, nullptr);
    if (last <= 0) return false;
    VIndex tailLength = textLength - (last - 1);
    if (!EqualString(text + last - 1, tailLength, pattern, patternLength, withDiacritics)) return false;
    if (outMatchLength != nullptr) *outMatchLength = tailLength;
    return true;
}

CompareResult VCollator::_CompareString_Like_IgnoreWildCharInMiddle(const UniChar* text, VIndex textLength,
                                                                    const UniChar* pattern, VIndex patternLength,
                                                                    bool withDiacritics) const {
    bool starts = patternLength > 0 && pattern[0] == fWildChar;
    bool ends = patternLength > 0 && pattern[patternLength - 1] == fWildChar;
    if (!starts && !ends) return CompareString(text, textLength, pattern, patternLength, withDiacritics);
    if (starts && ends) {
        if (patternLength < 3) return CR_EQUAL;
        if (FindString(text, textLength, pattern + 1, patternLength - 2, withDiacritics) > 0) return CR_EQUAL;
        return textLength > patternLength ? CR_BIGGER : CR_SMALLER;
    }
    if (ends) {
        if (BeginsWithString(text, textLength, pattern, patternLength - 1, withDiacritics)) return CR_EQUAL;
        return CompareString(text, textLength, pattern, patternLength - 1, withDiacritics);
    }
    if (EndsWithString(text, textLength, pattern + 1, patternLength - 1, withDiacritics)) return CR_EQUAL;
    return textLength > patternLength ? CR_BIGGER : CR_SMALLER;
}

CompareResult VCollator::_CompareString_Like_SupportWildCharInMiddle(const UniChar* text, VIndex textLength,
                                                                     const UniChar* pattern, VIndex patternLength,
                                                                     bool withDiacritics) const {
    if (patternLength <= 0) return CompareString(text, textLength, kNoUnits, 0, withDiacritics);
    VIndex t = 0, p = 0;
    for (;;) {
        if (p >= patternLength) return CompareString(text + t, textLength - t, kNoUnits, 0, withDiacritics);
        if (pattern[p] == fWildChar) {
            while (p < patternLength && pattern[p] == fWildChar) ++p;
            if (p >= patternLength) return CR_EQUAL;
            VIndex segmentEnd = p;
            while (segmentEnd < patternLength && pattern[segmentEnd] != fWildChar) ++segmentEnd;
            VIndex segmentLength = segmentEnd - p;
            if (segmentEnd >= patternLength) {
                // The last segment must end the text: try its last occurrence.
                VIndex found = _FindLastMatch(text + t, textLength - t, pattern + p, segmentLength, withDiacritics,
                                              nullptr);
                if (found <= 0) return CR_SMALLER;
                VIndex matchStart = t + found - 1;
                return CompareString(text + matchStart, textLength - matchStart, pattern + p, segmentLength,
                                     withDiacritics) == CR_EQUAL
                           ? CR_EQUAL
                           : CR_SMALLER;
            }
            VIndex matchLength = 0;
            VIndex found = FindString(text + t, textLength - t, pattern + p, segmentLength, withDiacritics,
                                      &matchLength);
            if (found <= 0) return CR_SMALLER;
            t += found - 1 + matchLength;
            p = segmentEnd;
        } else {
            VIndex segmentEnd = p;
            while (segmentEnd < patternLength && pattern[segmentEnd] != fWildChar) ++segmentEnd;
            if (segmentEnd >= patternLength)
                return CompareString(text + t, textLength - t, pattern + p, patternLength - p, withDiacritics);
            VIndex matchLength = 0;
            if (!BeginsWithString(text + t, textLength - t, pattern + p, segmentEnd - p, withDiacritics,
                                  &matchLength))
                return CompareString(text + t, textLength - t, pattern + p, segmentEnd - p, withDiacritics);
            t += matchLength;
            p = segmentEnd;
        }
    }
}

CompareResult VCollator::CompareString_Like(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                            VIndex patternLength, bool withDiacritics) const {
    return _CompareString_Like(text, textLength, pattern, patternLength, withDiacritics);
}

bool VCollator::EqualString_Like(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                 VIndex patternLength, bool withDiacritics) const {
    const bool onlyAtEnds = (fOptions & kWildCharOnlyAtEnds) != 0;
    VIndex t = 0, p = 0;
    for (;;) {
        while (t < textLength && IsSkippedInLike(text[t])) ++t;
        while (p < patternLength && IsSkippedInLike(pattern[p])) ++p;
        if (t >= textLength && p >= patternLength) return true;
        if (p >= patternLength) {
            // Below 0x7F nothing can still match an empty pattern; above, a combining mark might.
            if (text[t] < 0x7F) return false;
            return _CompareString_Like(text, textLength, pattern, patternLength, withDiacritics) == CR_EQUAL;
        }
        if (t >= textLength) {
            VIndex q = p;
            while (q < patternLength && (pattern[q] == fWildChar || IsSkippedInLike(pattern[q]))) ++q;
            if (q >= patternLength) return true;
            if (pattern[q] < 0x7F) return false;
            return _CompareString_Like(text, textLength, pattern, patternLength, withDiacritics) == CR_EQUAL;
        }
        UniChar tc = text[t], pc = pattern[p];
        // Circumflex and grave accent may combine with a neighbour in the collation: never settled here.
        bool plain = tc <= 0x7F && pc <= 0x7F && tc != u'^' && tc != u'`' && pc != u'^' && pc != u'`';
        bool literalWild = pc == fWildChar && onlyAtEnds && p != 0 && p != patternLength - 1;
        if ((plain && pc != fWildChar) || literalWild) {
            if (withDiacritics ? tc != pc : AsciiUpper(tc) != AsciiUpper(pc)) return false;
            ++t;
            ++p;
            continue;
        }
        if (pc == fWildChar && p == patternLength - 1) return true;
        return _CompareString_Like(text + t, textLength - t, pattern + p, patternLength - p, withDiacritics) ==
               CR_EQUAL;
    }
}

bool VCollator::IsPatternCompatibleWithDichotomyAndDiacritics(const UniChar* pattern, VIndex patternLength) const {
    VIndex firstWild = -1;
    for (VIndex i = 0; i < patternLength; ++i) {
        if (pattern[i] == fWildChar) {
            firstWild = i;
            break;
        }
    }
    if (firstWild < 0) return true;
    if (firstWild != patternLength - 1) return false;
    for (VIndex i = 0; i < patternLength; ++i) {
        if (IsKana(pattern[i])) return false;
    }
    return true;
}

VCollator_system::VCollator_system(DialectCode dialect, const char* localeID)
    : VCollator(dialect, sDefaultWildChar, 1), fCompare(localeID) {}

VCollator_system* VCollator_system::Create(DialectCode dialect, const VIntlMgr* manager) {
    std::string localeID =
        manager != nullptr ? manager->GetPlatformPart().GetLocaleID() : XLinuxIntlMgr::CreateLocaleID(dialect);
    auto* collator = new VCollator_system(dialect, localeID.c_str());
    if (!collator->fCompare.IsValid()) {
        collator->Release();
        return nullptr;
    }
    return collator;
}

CompareResult VCollator_system::CompareString(const UniChar* text1, VIndex length1, const UniChar* text2,
                                              VIndex length2, bool withDiacritics) const {
    if (length1 <= 0) return length2 <= 0 ? CR_EQUAL : CR_SMALLER;
    if (length2 <= 0) return CR_BIGGER;
    return fCompare.CompareString(text1, length1, text2, length2, withDiacritics);
}

bool VCollator_system::EqualString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2,
                                   bool withDiacritics) const {
    return fCompare.EqualString(text1, length1 > 0 ? length1 : 0, text2, length2 > 0 ? length2 : 0, withDiacritics);
}

VIndex VCollator_system::FindString(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                    VIndex patternLength, bool withDiacritics, VIndex* outMatchLength) const {
    if (textLength <= 0 || patternLength <= 0) {
        if (outMatchLength != nullptr) *outMatchLength = 0;
        return (textLength > 0 && patternLength <= 0) ? 1 : 0;
    }
    return fCompare.FindString(text, textLength, pattern, patternLength, withDiacritics, outMatchLength);
}

VIndex VCollator_system::ReversedFindString(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                            VIndex patternLength, bool withDiacritics,
                                            VIndex* outMatchLength) const {
    if (textLength <= 0 || patternLength <= 0) return FindString(text, textLength, pattern, patternLength,
                                                                 withDiacritics, outMatchLength);
    return _FindLastMatch(text, textLength, pattern, patternLength, withDiacritics, outMatchLength);
}

VCollator* VCollator_system::Clone() const {
    auto* clone = new VCollator_system(*this);
    if (!clone->fCompare.IsValid()) {
        clone->Release();
        return nullptr;
    }
    return clone;
}

void VCollator_system::GetStringComparisonAlgorithmSignature(VString& outSignature) const {
    VString osVersion;
    VSystem::GetOSVersionString(osVersion);
    std::string version = " icu-collator:" + fCompare.GetCollatorVersion();
    outSignature = VString("system:");
    outSignature.AppendUniChars(osVersion.GetCPointer(), osVersion.GetLength());
    VString collatorVersion(version.c_str());
    outSignature.AppendUniChars(collatorVersion.GetCPointer(), collatorVersion.GetLength());
}

namespace {
std::atomic<ILocalizer*> sProcessLocalizer{nullptr};
}

ILocalizer* GetProcessLocalizer() { return sProcessLocalizer.load(std::memory_order_acquire); }

void SetProcessLocalizer(ILocalizer* localizer) { sProcessLocalizer.store(localizer, std::memory_order_release); }

VString LocalizeString(const VString& key, const char* defaultText) {
    VString text;
    ILocalizer* localizer = GetProcessLocalizer();
    if ((localizer == nullptr || !localizer->LocalizeStringWithKey(key, text)) && defaultText != nullptr)
        text = VString(defaultText);
    return text;
}

}  // namespace nuxo
