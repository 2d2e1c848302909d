// ICU collation and string search behind the system collator.
// Width folding maps each full-width or half-width unit to exactly one unit, never more, so that
// match positions and lengths found in a folded copy are those of the caller's text; texts without
// such units are handed to ICU as they are, without a copy.
#include "nuxo/XLinuxStringCompare.h"

#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/usearch.h>

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "nuxo/VMemory.h"

namespace nuxo {

namespace {

constexpr UniChar kWidthBlockFirst = 0xFF00;
constexpr UniChar kWidthBlockLast = 0xFFEF;
constexpr UniChar kIdeographicSpace = 0x3000;
constexpr int32_t kMemTagIntl = int32_t(MakeOsType("intl"));

// For each unit of the half-width and full-width block, its one-unit wide or narrow counterpart
// (0 when it has none), read once from ICU's decomposition data.
const std::array<UniChar, kWidthBlockLast - kWidthBlockFirst + 1>& WidthFoldTable() {
    static const auto sTable = [] {
        std::array<UniChar, kWidthBlockLast - kWidthBlockFirst + 1> table{};
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
        if (U_FAILURE(status)) return table;
        for (UChar32 c = kWidthBlockFirst; c <= kWidthBlockLast; ++c) {
            int32_t type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
            if (type != U_DT_WIDE && type != U_DT_NARROW) continue;
            UChar mapped[4];
            status = U_ZERO_ERROR;
            int32_t n = unorm2_getRawDecomposition(nfkc, c, mapped, 4, &status);
            if (U_SUCCESS(status) && n == 1) table[c - kWidthBlockFirst] = mapped[0];
        }
        return table;
    }();
    return sTable;
}

inline bool IsWidthVariant(UniChar c) {
    return (c >= kWidthBlockFirst && c <= kWidthBlockLast) || c == kIdeographicSpace;
}

// The index of the first width variant, or the length when there is none. Every variant lies at or
// above U+3000, so runs of units below it are passed over 32 at a time.
VIndex FirstWidthVariant(const UniChar* text, VIndex length) {
    VIndex i = 0;
#if defined(__SSE2__)
    const __m128i highestBelow = _mm_set1_epi16(short(kIdeographicSpace - 1));
    const __m128i zero = _mm_setzero_si128();
    // Unsigned saturating subtraction leaves 0 exactly for the units below U+3000.
    auto above = [&](VIndex at) {
        return _mm_subs_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), highestBelow);
    };
    for (; i + 32 <= length; i += 32) {
        __m128i any = _mm_or_si128(_mm_or_si128(above(i), above(i + 8)), _mm_or_si128(above(i + 16), above(i + 24)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) != 0xFFFF) break;
    }
    for (; i + 8 <= length; i += 8)
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(above(i), zero)) != 0xFFFF) break;
#endif
    for (; i < length; ++i)
        if (IsWidthVariant(text[i])) return i;
    return length;
}

// A text as ICU should see it with diacritics: the caller's own buffer, or a folded copy (on the
// stack when short). When a long copy cannot be had the text is compared unfolded.
class StWidthFoldedText {
public:
    StWidthFoldedText(const UniChar* text, VIndex length) : fText(text) {
        VIndex first = FirstWidthVariant(text, length);
        if (first == length) return;
        UniChar* copy = fLocal;
        if (length > VIndex(kLocalSize)) {
            fHeap = static_cast<UniChar*>(VMemory::NewPtr(size_t(length) * sizeof(UniChar), kMemTagIntl));
            if (fHeap == nullptr) return;
            copy = fHeap;
        }
        const auto& table = WidthFoldTable();
        for (VIndex i = 0; i < length; ++i) {
            UniChar c = text[i];
            if (i >= first && IsWidthVariant(c)) {
                if (c == kIdeographicSpace) {
                    c = 0x0020;
                } else if (UniChar mapped = table[c - kWidthBlockFirst]; mapped != 0) {
                    c = mapped;
                }
            }
            copy[i] = c;
        }
        fText = copy;
    }
    StWidthFoldedText(const StWidthFoldedText&) = delete;
    StWidthFoldedText& operator=(const StWidthFoldedText&) = delete;
    ~StWidthFoldedText() { VMemory::DisposePtr(fHeap); }
    const UniChar* Get() const { return fText; }

private:
    static constexpr size_t kLocalSize = 256;
    const UniChar* fText;
    UniChar fLocal[kLocalSize];
    UniChar* fHeap = nullptr;
};

UCollator* OpenCollator(const char* localeID, UColAttributeValue strength) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(localeID, &status);
    if (U_FAILURE(status)) {
        if (collator != nullptr) ucol_close(collator);
        return nullptr;
    }
    // Texts are taken as given: decomposed or reordered accents must still compare equal.
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setStrength(collator, strength);
    return collator;
}

}  // namespace

XLinuxStringCompare::XLinuxStringCompare(const char* localeID) : fLocaleID(localeID != nullptr ? localeID : "") {
    fCollators[0] = OpenCollator(fLocaleID.c_str(), UCOL_PRIMARY);
    fCollators[1] = OpenCollator(fLocaleID.c_str(), UCOL_TERTIARY);
}

XLinuxStringCompare::XLinuxStringCompare(const XLinuxStringCompare& other) : fLocaleID(other.fLocaleID) {
    for (int i = 0; i < 2; ++i) {
        if (other.fCollators[i] == nullptr) continue;
        UErrorCode status = U_ZERO_ERROR;
        fCollators[i] = ucol_clone(other.fCollators[i], &status);
        if (U_FAILURE(status) && fCollators[i] != nullptr) {
            ucol_close(fCollators[i]);
            fCollators[i] = nullptr;
        }
    }
}

XLinuxStringCompare::~XLinuxStringCompare() {
    for (int i = 0; i < 2; ++i) {
        if (fSearches[i] != nullptr) usearch_close(fSearches[i]);
        if (fCollators[i] != nullptr) ucol_close(fCollators[i]);
    }
}

CompareResult XLinuxStringCompare::CompareString(const UniChar* text1, VIndex length1, const UniChar* text2,
                                                 VIndex length2, bool withDiacritics) const {
    UCollator* collator = fCollators[withDiacritics ? 1 : 0];
    if (collator == nullptr) return CR_EQUAL;
    UCollationResult result;
    if (withDiacritics) {
        StWidthFoldedText folded1(text1, length1);
        StWidthFoldedText folded2(text2, length2);
        result = ucol_strcoll(collator, folded1.Get(), length1, folded2.Get(), length2);
    } else {
        // Primary strength already ignores width.
        result = ucol_strcoll(collator, text1, length1, text2, length2);
    }
    return result == UCOL_LESS ? CR_SMALLER : (result == UCOL_GREATER ? CR_BIGGER : CR_EQUAL);
}

VIndex XLinuxStringCompare::FindString(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                       VIndex patternLength, bool withDiacritics, VIndex* outMatchLength) const {
    if (outMatchLength != nullptr) *outMatchLength = 0;
    int index = withDiacritics ? 1 : 0;
    if (fCollators[index] == nullptr || textLength <= 0 || patternLength <= 0) return 0;

    StWidthFoldedText foldedText(text, withDiacritics ? textLength : 0);
    StWidthFoldedText foldedPattern(pattern, withDiacritics ? patternLength : 0);
    const UniChar* searchedText = withDiacritics ? foldedText.Get() : text;
    const UniChar* searchedPattern = withDiacritics ? foldedPattern.Get() : pattern;

    // The searcher is kept between calls and reads its pattern from its own copy.
    UErrorCode status = U_ZERO_ERROR;
    UStringSearch*& search = fSearches[index];
    std::u16string& kept = fPatterns[index];
    bool samePattern = search != nullptr && kept.size() == size_t(patternLength) &&
                       std::char_traits<char16_t>::compare(kept.data(), searchedPattern, size_t(patternLength)) == 0;
    if (!samePattern) kept.assign(searchedPattern, size_t(patternLength));
    if (search == nullptr) {
        search = usearch_openFromCollator(kept.data(), patternLength, searchedText, textLength, fCollators[index],
                                          nullptr, &status);
        if (U_FAILURE(status)) {
            if (search != nullptr) usearch_close(search);
            search = nullptr;
            return 0;
        }
    } else {
        // Text first: the searcher never looks at a text of an earlier call.
        usearch_setText(search, searchedText, textLength, &status);
        if (!samePattern) usearch_setPattern(search, kept.data(), patternLength, &status);
        if (U_FAILURE(status)) {
            // The pattern may be half set: make it again next time.
            kept.clear();
            return 0;
        }
    }
    int32_t start = usearch_first(search, &status);
    VIndex position = 0;
    if (U_SUCCESS(status) && start != USEARCH_DONE) {
        position = VIndex(start) + 1;
        if (outMatchLength != nullptr) *outMatchLength = VIndex(usearch_getMatchedLength(search));
    }
    return position;
}

std::string XLinuxStringCompare::GetCollatorVersion() const {
    if (fCollators[1] == nullptr) return {};
    UVersionInfo version;
    ucol_getVersion(fCollators[1], version);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(version, text);
    return text;
}

}  // namespace nuxo
