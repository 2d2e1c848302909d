// Raw string editing, search and comparison: code units compared exactly, no language rules.
// Every change first makes the buffer writable (a shared buffer is copied) and, except Truncate
// and the one-unit Exchange, marks the value not null and dirty.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "nuxo/VString.h"

namespace nuxo {

namespace {

inline void MoveUnits(UniChar* to, const UniChar* from, int64_t count) {
    if (count > 0) memmove(to, from, sizeof(UniChar) * size_t(count));
}

inline bool IsHighSurrogate(UniChar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

inline UniChar FoldASCII(UniChar unit) { return (unit >= u'A' && unit <= u'Z') ? UniChar(unit + 32) : unit; }

// One-based place of the pattern in the text, 0 when absent; the pattern is not empty and not
// longer than the text.
int32_t FindByKMP(const UniChar* text, int32_t textLength, const UniChar* pattern, int32_t patternLength) {
    // Knuth-Morris-Pratt: f[i] is the length of the longest proper prefix of the first i pattern
    // units that is also their suffix. Short patterns need no heap.
    constexpr int32_t kLocalTable = 256;
    int32_t local[kLocalTable];
    int32_t* failure = local;
    if (patternLength >= kLocalTable) {
        failure = static_cast<int32_t*>(malloc(sizeof(int32_t) * (size_t(patternLength) + 1)));
        if (failure == nullptr) return 0;
    }
    failure[0] = -1;
    for (int32_t i = 0, k = -1; i < patternLength;) {
        while (k >= 0 && pattern[k] != pattern[i]) k = failure[k];
        failure[++i] = ++k;
    }

    int32_t found = 0;
    for (int32_t i = 0, j = 0; i < textLength;) {
        if (text[i] == pattern[j]) {
            ++i;
            if (++j == patternLength) {
                found = i - patternLength + 1;
                break;
            }
        } else if (j >= 1) {
            j = failure[j];
        } else {
            ++i;
        }
    }
    if (failure != local) free(failure);
    return found;
}

}  // namespace

// ---- appending

VString& VString::AppendUniChar(UniChar unit) {
    if (!_PrepareWrite(int64_t(fLength) + 1, true)) return *this;
    fString[fLength++] = unit;
    fString[fLength] = 0;
    _Touch();
    return *this;
}

VString& VString::AppendUniChars(const UniChar* text, int32_t count) {
    if (count < 0) return *this;
    // The text may lie in this string's own buffer, which growth replaces.
    std::less_equal<const UniChar*> lessEqual;
    bool own = count > 0 && lessEqual(fString, text) && lessEqual(text, fString + fLength);
    ptrdiff_t offset = own ? text - fString : 0;
    if (!_PrepareWrite(int64_t(fLength) + count, true)) return *this;
    if (own) text = fString + offset;
    MoveUnits(fString + fLength, text, count);
    fLength += count;
    fString[fLength] = 0;
    _Touch();
    return *this;
}

VString& VString::AppendString(const VString& text) { return AppendUniChars(text.fString, text.fLength); }

VString& VString::AppendValue(const VValueSingle& value) {
    VStr<255> text;
    value.GetString(text);
    return AppendString(text);
}

VString operator+(const VString& a, const VString& b) {
    VString result(a);
    result.AppendString(b);
    return result;
}

// ---- inserting and removing

void VString::Insert(UniChar unit, int32_t pos) {
    if (unit == 0 || pos <= 0) return;
    if (pos > fLength) {
        AppendUniChar(unit);
        return;
    }
    if (!_PrepareWrite(int64_t(fLength) + 1, true)) return;
    MoveUnits(fString + pos, fString + pos - 1, fLength - pos + 1);
    fString[pos - 1] = unit;
    fString[++fLength] = 0;
    _Touch();
}

void VString::Insert(const VString& text, int32_t pos) {
    if (pos <= 0) return;
    if (&text == this) {
        VString copy(text);
        Insert(copy, pos);
        return;
    }
    if (pos > fLength) {
        AppendString(text);
        return;
    }
    int32_t count = text.fLength;
    if (!_PrepareWrite(int64_t(fLength) + count, true)) return;
    MoveUnits(fString + pos - 1 + count, fString + pos - 1, fLength - pos + 1);
    MoveUnits(fString + pos - 1, text.fString, count);
    fLength += count;
    fString[fLength] = 0;
    _Touch();
}

void VString::Remove(int32_t pos, int32_t count) {
    if (pos <= 0 || count < 0 || pos > fLength) return;
    if (!_PrepareWrite(fLength, true)) return;
    if (int64_t(pos) + count > fLength) {
        fLength = pos - 1;
    } else {
        MoveUnits(fString + pos - 1, fString + pos - 1 + count, fLength - (pos - 1 + count));
        fLength -= count;
    }
    fString[fLength] = 0;
    _Touch();
}

void VString::Replace(const VString& text, int32_t pos, int32_t count) {
    if (pos <= 0 || count <= 0 || pos > fLength) return;
    if (&text == this) {
        VString copy(text);
        Replace(copy, pos, count);
        return;
    }
    int32_t textLength = text.fLength;
    if (int64_t(pos) + count - 1 < fLength) {
        int64_t newLength = int64_t(fLength) - count + textLength;
        if (!_PrepareWrite(std::max<int64_t>(newLength, fLength), true)) return;
        if (textLength != count)
            MoveUnits(fString + pos - 1 + textLength, fString + pos - 1 + count, fLength - (pos - 1 + count));
        MoveUnits(fString + pos - 1, text.fString, textLength);
        fLength = int32_t(newLength);
    } else {
        if (!_PrepareWrite(int64_t(pos) - 1 + textLength, true)) return;
        MoveUnits(fString + pos - 1, text.fString, textLength);
        fLength = pos - 1 + textLength;
    }
    fString[fLength] = 0;
    _Touch();
}

void VString::Truncate(int32_t newLength, bool keepPairs) {
    if (keepPairs && newLength > 0 && newLength <= fLength && IsHighSurrogate(fString[newLength - 1])) --newLength;
    if (newLength >= fLength) return;
    newLength = std::max(newLength, 0);
    int32_t oldLength = fLength;
    uint8_t bits = fFlags & kOwnership;
    // Inline text and caller's buffers keep their buffer; a heap buffer is kept unless it is
    // shared or much larger than the new text.
    bool keep = _IsInline() || bits == kOwnership ||
                (!_IsShared() && int64_t(newLength) + newLength / 8 + 32 >= fMaxLength);
    fLength = newLength;
    if (keep) {
        fString[fLength] = 0;
        return;
    }
    if (!_ReallocBuffer(newLength, true)) {
        fLength = oldLength;
        return;
    }
    fString[fLength] = 0;
}

void VString::SubString(int32_t pos, int32_t count) {
    if (pos < 1 || pos > fLength + 1 || count < 0) return;
    count = int32_t(std::min<int64_t>(count, int64_t(fLength) - pos + 1));
    if (!_PrepareWrite(fLength, true)) return;
    MoveUnits(fString, fString + pos - 1, count);
    fLength = count;
    fString[fLength] = 0;
    _Touch();
}

void VString::GetSubString(int32_t pos, int32_t count, VString& outText) const {
    if (pos < 1 || count < 0 || pos > fLength || count == 0) {
        outText.Clear();
        return;
    }
    outText.FromUniString(fString + pos - 1, int32_t(std::min<int64_t>(count, int64_t(fLength) - pos + 1)));
}

VString VString::Before(int32_t pos) const {
    if (pos < 1) return VString();
    if (pos > fLength) return *this;
    VString result;
    result.FromUniString(fString, pos - 1);
    return result;
}

VString VString::After(int32_t pos) const {
    if (pos < 1) return *this;
    if (pos >= fLength) return VString();
    VString result;
    result.FromUniString(fString + pos, fLength - pos);
    return result;
}

// ---- searching and replacing

int32_t VString::FindUniChar(UniChar unit, int32_t startPos, bool backwards) const {
    if (fLength == 0 || startPos > fLength) return 0;
    if (startPos <= 0) startPos = 1;
    if (backwards) {
        for (int32_t i = startPos - 1; i >= 0; --i)
            if (fString[i] == unit) return i + 1;
    } else {
        for (int32_t i = startPos - 1; i < fLength; ++i)
            if (fString[i] == unit) return i + 1;
    }
    return 0;
}

int32_t VString::FindRawString(const UniChar* text, int32_t textLength, const UniChar* pattern,
                               int32_t patternLength) {
    if (patternLength <= 0) return 1;
    if (patternLength > textLength) return 0;
    const UniChar first = pattern[0];
    const UniChar last = pattern[patternLength - 1];
    const int32_t lastStart = textLength - patternLength;  // the last place a match can begin
    // Candidates are places where the pattern's first and last units both stand; only they are
    // compared whole. Comparisons that fail after a long common run are counted: when they
    // outweigh the text passed (a periodic text such as "aaaa...ab"), the rest goes to KMP, which
    // never reads a unit twice.
    auto matchesAt = [&](int32_t at) {
        return patternLength < 3 ||
               memcmp(text + at + 1, pattern + 1, sizeof(UniChar) * size_t(patternLength - 2)) == 0;
    };
    int64_t wasted = 0;
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi16(short(first));
    const __m128i lasts = _mm_set1_epi16(short(last));
    for (; i + 8 <= lastStart + 1; i += 8) {
        __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + patternLength - 1));
        uint32_t mask = uint32_t(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(heads, firsts),
                                                                 _mm_cmpeq_epi16(tails, lasts))));
        mask &= 0x5555u;  // one bit per unit
        while (mask != 0) {
            int32_t at = i + __builtin_ctz(mask) / 2;
            if (matchesAt(at)) return at + 1;
            wasted += patternLength;
            mask &= mask - 1;
        }
        if (wasted > 4 * int64_t(i) + 4096) break;
    }
#endif
    for (; i <= lastStart; ++i) {
        if (text[i] == first && text[i + patternLength - 1] == last) {
            if (matchesAt(i)) return i + 1;
            wasted += patternLength;
            if (wasted > 4 * int64_t(i) + 4096) break;
        }
    }
    if (i > lastStart) return 0;
    int32_t found = FindByKMP(text + i, textLength - i, pattern, patternLength);
    return found == 0 ? 0 : found + i;
}

int32_t VString::ExchangeRawString(const VString& pattern, const VString& replacement, int32_t startPos,
                                   int32_t maxCount) {
    if (&pattern == this || &replacement == this) {
        VString patternCopy(pattern);
        VString replacementCopy(replacement);
        return ExchangeRawString(patternCopy, replacementCopy, startPos, maxCount);
    }
    const int32_t patternLength = pattern.fLength;
    const int32_t replacementLength = replacement.fLength;
    if (maxCount < 1 || patternLength == 0 || startPos < 1 || startPos > fLength + 1) return 0;

    auto findFrom = [&](int32_t index) -> int32_t {  // 0-based index of the next match, or -1
        int32_t found = FindRawString(fString + index, fLength - index, pattern.fString, patternLength);
        return found == 0 ? -1 : index + found - 1;
    };
    int32_t first = findFrom(startPos - 1);
    if (first < 0) return 0;

    const UniChar* with = replacement.fString;
    int32_t count = 0;
    if (replacementLength == patternLength) {
        if (!_PrepareWrite(fLength, true)) return 0;
        for (int32_t at = first; at >= 0 && count < maxCount; at = findFrom(at + patternLength)) {
            MoveUnits(fString + at, with, replacementLength);
            ++count;
        }
    } else if (replacementLength < patternLength) {
        // One left-to-right pass: each kept run and each replacement moves down once. Searches
        // read the text beyond the write position, which is still untouched.
        if (!_PrepareWrite(fLength, true)) return 0;
        int32_t write = first;
        int32_t read = first;
        for (int32_t at = first; at >= 0 && count < maxCount;) {
            MoveUnits(fString + write, fString + read, at - read);
            write += at - read;
            MoveUnits(fString + write, with, replacementLength);
            write += replacementLength;
            read = at + patternLength;
            ++count;
            at = count < maxCount ? findFrom(read) : -1;
        }
        MoveUnits(fString + write, fString + read, fLength - read);
        fLength = write + (fLength - read);
    } else {
        // Collect the gaps between occurrences, grow once, then rebuild: the tail after the first
        // occurrence moves to the end of the final layout, and each run moves down to its place.
        constexpr int32_t kLocalGaps = 1024;
        int32_t localGaps[kLocalGaps];
        int32_t* gaps = localGaps;
        int32_t capacity = kLocalGaps;
        int32_t gapCount = 0;
        bool failed = false;
        for (int32_t at = findFrom(first + patternLength), previousEnd = first + patternLength;
             at >= 0 && gapCount + 1 < maxCount; at = findFrom(previousEnd)) {
            if (gapCount == capacity) {
                int32_t* grown = static_cast<int32_t*>(malloc(sizeof(int32_t) * size_t(capacity) * 2));
                if (grown == nullptr) {
                    failed = true;
                    break;
                }
                memcpy(grown, gaps, sizeof(int32_t) * size_t(gapCount));
                if (gaps != localGaps) free(gaps);
                gaps = grown;
                capacity *= 2;
            }
            gaps[gapCount++] = at - previousEnd;
            previousEnd = at + patternLength;
        }
        int32_t occurrences = gapCount + 1;
        int64_t finalLength = int64_t(fLength) + int64_t(occurrences) * (replacementLength - patternLength);
        if (failed || !_PrepareWrite(finalLength, true)) {
            if (gaps != localGaps) free(gaps);
            return 0;
        }
        int32_t tailLength = fLength - (first + patternLength);
        int64_t tailStart = finalLength - tailLength;
        MoveUnits(fString + tailStart, fString + first + patternLength, tailLength);
        MoveUnits(fString + first, with, replacementLength);
        int64_t write = first + replacementLength;
        int64_t read = tailStart;
        for (int32_t i = 0; i < gapCount; ++i) {
            MoveUnits(fString + write, fString + read, gaps[i]);
            write += gaps[i];
            read += gaps[i] + patternLength;
            MoveUnits(fString + write, with, replacementLength);
            write += replacementLength;
        }
        if (gaps != localGaps) free(gaps);
        fLength = int32_t(finalLength);
        count = occurrences;
    }
    fString[fLength] = 0;
    _Touch();
    return count;
}

void VString::Exchange(UniChar from, UniChar to, int32_t startPos, int32_t maxCount) {
    if (fLength == 0 || IsNull() || startPos <= 0 || maxCount <= 0 || startPos > fLength) return;
    int32_t at = FindUniChar(from, startPos);
    if (at == 0 || !_PrepareWrite(fLength, true)) return;
    for (int32_t i = at - 1, count = 0; i < fLength && count < maxCount; ++i) {
        if (fString[i] == from) {
            fString[i] = to;
            ++count;
        }
    }
}

bool VString::BeginsWithRawString(const VString& prefix) const {
    return prefix.fLength <= fLength &&
           memcmp(fString, prefix.fString, sizeof(UniChar) * size_t(prefix.fLength)) == 0;
}

bool VString::EndsWithRawString(const VString& suffix) const {
    return suffix.fLength <= fLength &&
           memcmp(fString + fLength - suffix.fLength, suffix.fString, sizeof(UniChar) * size_t(suffix.fLength)) == 0;
}

// ---- comparing

bool VString::EqualToStringRaw(const VString& other) const {
    return fLength == other.fLength && memcmp(fString, other.fString, sizeof(UniChar) * size_t(fLength)) == 0;
}

CompareResult VString::CompareToStringRaw(const VString& other) const {
    // Up to and including the first terminator, so a prefix sorts first.
    for (const UniChar *a = fString, *b = other.fString;; ++a, ++b) {
        if (*a != *b) return *a < *b ? CR_SMALLER : CR_BIGGER;
        if (*a == 0) return CR_EQUAL;
    }
}

CompareResult VString::CompareToStringRawCase(const VString& other) const {
    for (const UniChar *a = fString, *b = other.fString;; ++a, ++b) {
        UniChar x = FoldASCII(*a);
        UniChar y = FoldASCII(*b);
        if (x != y) return x < y ? CR_SMALLER : CR_BIGGER;
        if (x == 0) return CR_EQUAL;
    }
}

bool VString::EqualToUSASCIICString(const char* text) const {
    if (text == nullptr) text = "";
    int32_t i = 0;
    for (; i < fLength; ++i)
        if (text[i] == 0 || fString[i] != UniChar(uint8_t(text[i]))) return false;
    return text[i] == 0;
}

// ---- measures

uint32_t VString::GetHashValue() const {
    uint32_t h = uint32_t(fLength);
    if (fLength <= 16) {
        for (int32_t i = 0; i < fLength; ++i) h = h * 257 + fString[i];
    } else {
        for (int32_t i = 0; i < 8; ++i) h = h * 257 + fString[i];
        for (int32_t i = fLength - 8; i < fLength; ++i) h = h * 257 + fString[i];
    }
    return h + (h << (uint32_t(fLength) % 32));
}

double VString::SimilarToString(const VString& other) const {
    if (fLength == 0 || other.fLength == 0) return 0.0;
    // Longest common subsequence with two rows of counters.
    size_t columns = size_t(other.fLength) + 1;
    int32_t* previous = static_cast<int32_t*>(calloc(columns * 2, sizeof(int32_t)));
    if (previous == nullptr) return 0.0;
    int32_t* current = previous + columns;
    for (int32_t i = 0; i < fLength; ++i) {
        current[0] = 0;
        for (int32_t j = 0; j < other.fLength; ++j) {
            current[j + 1] = fString[i] == other.fString[j] ? previous[j] + 1 : std::max(previous[j + 1], current[j]);
        }
        std::swap(previous, current);
    }
    int32_t common = previous[other.fLength];
    free(std::min(previous, current));
    return double(common) / double(fLength);
}

}  // namespace nuxo
