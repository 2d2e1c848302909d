// Character classes, case mapping and words. Classes come from the library's own range tables (not
// from the platform), so that word breaks and letter tests are the same on every system; case
// mapping comes from ICU's root locale; searches go through the manager's collator.
// The tables are sorted, inclusive ranges of UTF-16 units.
#include <algorithm>

#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VMemory.h"
#include "nuxo/VValue.h"

namespace nuxo {

namespace {

struct VCharRange {
    UniChar fFirst;
    UniChar fLast;
};

// The whole CJK ideograph block and the whole Hangul syllable block are letters.
constexpr VCharRange kLettersRanges[] = {
    {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6},
    {0x00D8, 0x00F6}, {0x00F8, 0x0241}, {0x0250, 0x02A8}, {0x02B0, 0x02B8}, {0x02BB, 0x02C1}, {0x02D0, 0x02D1},
    {0x02E0, 0x02E4}, {0x037A, 0x037A}, {0x0386, 0x0386}, {0x0388, 0x038A}, {0x038C, 0x038C}, {0x038E, 0x03A1},
    {0x03A3, 0x03CE}, {0x03D0, 0x03FF}, {0x0400, 0x0482}, {0x048A, 0x04CE}, {0x04D0, 0x04F9}, {0x0500, 0x050F},
    {0x0531, 0x0556}, {0x0559, 0x0559}, {0x0561, 0x0587}, {0x05D0, 0x05EA}, {0x05F0, 0x05F2}, {0x0621, 0x063A},
    {0x0640, 0x064A}, {0x0671, 0x06B7}, {0x06BA, 0x06BE}, {0x06C0, 0x06CE}, {0x06D0, 0x06D3}, {0x06D5, 0x06D5},
    {0x06E5, 0x06E6}, {0x0905, 0x0939}, {0x093D, 0x093D}, {0x0958, 0x0961}, {0x0985, 0x098C}, {0x098F, 0x0990},
    {0x0993, 0x09A8}, {0x09AA, 0x09B0}, {0x09B2, 0x09B2}, {0x09B6, 0x09B9}, {0x09DC, 0x09DD}, {0x09DF, 0x09E1},
    {0x09F0, 0x09F1}, {0x0A05, 0x0A0A}, {0x0A0F, 0x0A10}, {0x0A13, 0x0A28}, {0x0A2A, 0x0A30}, {0x0A32, 0x0A33},
    {0x0A35, 0x0A36}, {0x0A38, 0x0A39}, {0x0A59, 0x0A5C}, {0x0A5E, 0x0A5E}, {0x0A72, 0x0A74}, {0x0A85, 0x0A8B},
    {0x0A8D, 0x0A8D}, {0x0A8F, 0x0A91}, {0x0A93, 0x0AA8}, {0x0AAA, 0x0AB0}, {0x0AB2, 0x0AB3}, {0x0AB5, 0x0AB9},
    {0x0ABD, 0x0ABD}, {0x0AE0, 0x0AE0}, {0x0B05, 0x0B0C}, {0x0B0F, 0x0B10}, {0x0B13, 0x0B28}, {0x0B2A, 0x0B30},
    {0x0B32, 0x0B33}, {0x0B36, 0x0B39}, {0x0B3D, 0x0B3D}, {0x0B5C, 0x0B5D}, {0x0B5F, 0x0B61}, {0x0B85, 0x0B8A},
    {0x0B8E, 0x0B90}, {0x0B92, 0x0B95}, {0x0B99, 0x0B9A}, {0x0B9C, 0x0B9C}, {0x0B9E, 0x0B9F}, {0x0BA3, 0x0BA4},
    {0x0BA8, 0x0BAA}, {0x0BAE, 0x0BB5}, {0x0BB7, 0x0BB9}, {0x0C05, 0x0C0C}, {0x0C0E, 0x0C10}, {0x0C12, 0x0C28},
    {0x0C2A, 0x0C33}, {0x0C35, 0x0C39}, {0x0C60, 0x0C61}, {0x0C85, 0x0C8C}, {0x0C8E, 0x0C90}, {0x0C92, 0x0CA8},
    {0x0CAA, 0x0CB3}, {0x0CB5, 0x0CB9}, {0x0CDE, 0x0CDE}, {0x0CE0, 0x0CE1}, {0x0D05, 0x0D0C}, {0x0D0E, 0x0D10},
    {0x0D12, 0x0D28}, {0x0D2A, 0x0D39}, {0x0D60, 0x0D61}, {0x0E01, 0x0E2E}, {0x0E30, 0x0E30}, {0x0E32, 0x0E33},
    {0x0E40, 0x0E46}, {0x0E81, 0x0E82}, {0x0E84, 0x0E84}, {0x0E87, 0x0E88}, {0x0E8A, 0x0E8A}, {0x0E8D, 0x0E8D},
    {0x0E94, 0x0E97}, {0x0E99, 0x0E9F}, {0x0EA1, 0x0EA3}, {0x0EA5, 0x0EA5}, {0x0EA7, 0x0EA7}, {0x0EAA, 0x0EAB},
    {0x0EAD, 0x0EAE}, {0x0EB0, 0x0EB0}, {0x0EB2, 0x0EB3}, {0x0EBD, 0x0EBD}, {0x0EC0, 0x0EC4}, {0x0EC6, 0x0EC6},
    {0x0EDC, 0x0EDD}, {0x0F40, 0x0F47}, {0x0F49, 0x0F69}, {0x10A0, 0x10C5}, {0x10D0, 0x10F6}, {0x1100, 0x1159},
    {0x115F, 0x11A2}, {0x11A8, 0x11F9}, {0x1E00, 0x1E9B}, {0x1EA0, 0x1EF9}, {0x1F00, 0x1F15}, {0x1F18, 0x1F1D},
    {0x1F20, 0x1F45}, {0x1F48, 0x1F4D}, {0x1F50, 0x1F57}, {0x1F59, 0x1F59}, {0x1F5B, 0x1F5B}, {0x1F5D, 0x1F5D},
    {0x1F5F, 0x1F7D}, {0x1F80, 0x1FB4}, {0x1FB6, 0x1FBC}, {0x1FBE, 0x1FBE}, {0x1FC2, 0x1FC4}, {0x1FC6, 0x1FCC},
    {0x1FD0, 0x1FD3}, {0x1FD6, 0x1FDB}, {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FF4}, {0x1FF6, 0x1FFC}, {0x207F, 0x207F},
    {0x2102, 0x2102}, {0x2107, 0x2107}, {0x210A, 0x2113}, {0x2115, 0x2115}, {0x2118, 0x211D}, {0x2124, 0x2124},
    {0x2126, 0x2126}, {0x2128, 0x2128}, {0x212A, 0x2131}, {0x2133, 0x2138}, {0x3005, 0x3005}, {0x3031, 0x3035},
    {0x3041, 0x3094}, {0x309B, 0x309E}, {0x30A1, 0x30FA}, {0x30FC, 0x30FE}, {0x3105, 0x312C}, {0x3131, 0x318E},
    {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3}, {0xF900, 0xFA2D}, {0xFB00, 0xFB06}, {0xFB13, 0xFB17}, {0xFB1F, 0xFB28},
    {0xFB2A, 0xFB36}, {0xFB38, 0xFB3C}, {0xFB3E, 0xFB3E}, {0xFB40, 0xFB41}, {0xFB43, 0xFB44}, {0xFB46, 0xFBB1},
    {0xFBD3, 0xFD3D}, {0xFD50, 0xFD8F}, {0xFD92, 0xFDC7}, {0xFDF0, 0xFDFB}, {0xFE70, 0xFE72}, {0xFE74, 0xFE74},
    {0xFE76, 0xFEFC}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}, {0xFF66, 0xFFBE}, {0xFFC2, 0xFFC7}, {0xFFCA, 0xFFCF},
    {0xFFD2, 0xFFD7}, {0xFFDA, 0xFFDC},
};

constexpr VCharRange kDigitsRanges[] = {
    {0x0030, 0x0039}, {0x00B2, 0x00B3}, {0x00B9, 0x00B9}, {0x00BC, 0x00BE}, {0x0660, 0x0669}, {0x06F0, 0x06F9},
    {0x0966, 0x096F}, {0x09E6, 0x09EF}, {0x09F4, 0x09F9}, {0x0A66, 0x0A6F}, {0x0AE6, 0x0AEF}, {0x0B66, 0x0B6F},
    {0x0BE7, 0x0BF2}, {0x0C66, 0x0C6F}, {0x0CE6, 0x0CEF}, {0x0D66, 0x0D6F}, {0x0E50, 0x0E59}, {0x0ED0, 0x0ED9},
    {0x0F20, 0x0F33}, {0x2070, 0x2070}, {0x2074, 0x2079}, {0x2080, 0x2089}, {0x2153, 0x2182}, {0x2460, 0x249B},
    {0x24EA, 0x24EA}, {0x2776, 0x2793}, {0x3007, 0x3007}, {0x3021, 0x3029}, {0x3192, 0x3195}, {0x3220, 0x3229},
    {0x3280, 0x3289}, {0xFF10, 0xFF19},
};

constexpr VCharRange kPunctuationRanges[] = {
    {0x0021, 0x0023}, {0x0025, 0x002A}, {0x002C, 0x002F}, {0x003A, 0x003B}, {0x003F, 0x0040}, {0x005B, 0x005D},
    {0x005F, 0x005F}, {0x007B, 0x007B}, {0x007D, 0x007D}, {0x00A1, 0x00A1}, {0x00AB, 0x00AB}, {0x00AD, 0x00AD},
    {0x00B7, 0x00B7}, {0x00BB, 0x00BB}, {0x00BF, 0x00BF}, {0x0374, 0x0375}, {0x037E, 0x037E}, {0x0387, 0x0387},
    {0x055A, 0x055F}, {0x0589, 0x0589}, {0x05BE, 0x05BE}, {0x05C0, 0x05C0}, {0x05C3, 0x05C3}, {0x05F3, 0x05F4},
    {0x060C, 0x060C}, {0x061B, 0x061B}, {0x061F, 0x061F}, {0x066A, 0x066D}, {0x06D4, 0x06D4}, {0x0964, 0x0965},
    {0x0970, 0x0970}, {0x0E2F, 0x0E2F}, {0x0E5A, 0x0E5B}, {0x0EAF, 0x0EAF}, {0x0F04, 0x0F12}, {0x0F3A, 0x0F3F},
    {0x0F85, 0x0F85}, {0x10FB, 0x10FB}, {0x2010, 0x2027}, {0x2030, 0x2043}, {0x2045, 0x2046}, {0x207D, 0x207E},
    {0x208D, 0x208E}, {0x2329, 0x232A}, {0x3001, 0x3003}, {0x3006, 0x3006}, {0x3008, 0x3011}, {0x3014, 0x301F},
    {0x3030, 0x3030}, {0x30FB, 0x30FB}, {0xFD3E, 0xFD3F}, {0xFE30, 0xFE44}, {0xFE49, 0xFE52}, {0xFE54, 0xFE61},
    {0xFE63, 0xFE63}, {0xFE68, 0xFE68}, {0xFE6A, 0xFE6B}, {0xFF01, 0xFF03}, {0xFF05, 0xFF0A}, {0xFF0C, 0xFF0F},
    {0xFF1A, 0xFF1B}, {0xFF1F, 0xFF20}, {0xFF3B, 0xFF3D}, {0xFF3F, 0xFF3F}, {0xFF5B, 0xFF5B}, {0xFF5D, 0xFF5D},
    {0xFF61, 0xFF65},
};

template <size_t N>
bool IsInRanges(const VCharRange (&ranges)[N], UniChar c) {
    const VCharRange* end = ranges + N;
    const VCharRange* found =
        std::lower_bound(ranges, end, c, [](const VCharRange& range, UniChar unit) { return range.fLast < unit; });
    return found != end && found->fFirst <= c;
}

// The classes of the ASCII units, taken from the same tables at compile time: most texts never
// need the range search.
enum : uint8_t { kAsciiLetter = 1, kAsciiDigit = 2, kAsciiPunctuation = 4 };

template <size_t N>
constexpr void MarkAscii(uint8_t (&classes)[128], const VCharRange (&ranges)[N], uint8_t flag) {
    for (const auto& range : ranges) {
        for (uint32_t c = range.fFirst; c <= range.fLast && c < 128; ++c) classes[c] |= flag;
    }
}

struct VAsciiClasses {
    uint8_t fClasses[128] = {};
    constexpr VAsciiClasses() {
        MarkAscii(fClasses, kLettersRanges, kAsciiLetter);
        MarkAscii(fClasses, kDigitsRanges, kAsciiDigit);
        MarkAscii(fClasses, kPunctuationRanges, kAsciiPunctuation);
    }
};
constexpr VAsciiClasses kAscii;

inline bool IsVowel(UniChar c) {
    switch (c) {
        case u'a': case u'e': case u'i': case u'o': case u'u': case u'y':
            return true;
        default:
            return false;
    }
}

}  // namespace

bool VIntlMgr::IsAlpha(UniChar c) {
    return c < 128 ? (kAscii.fClasses[c] & kAsciiLetter) != 0 : IsInRanges(kLettersRanges, c);
}

bool VIntlMgr::IsDigit(UniChar c) {
    return c < 128 ? (kAscii.fClasses[c] & kAsciiDigit) != 0 : IsInRanges(kDigitsRanges, c);
}

bool VIntlMgr::IsPunctuation(UniChar c) {
    return c < 128 ? (kAscii.fClasses[c] & kAsciiPunctuation) != 0 : IsInRanges(kPunctuationRanges, c);
}

bool VIntlMgr::IsSpace(UniChar c, bool) {
    return c == 0x0020 || c == 0x00A0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

int32_t VIntlMgr::CharDigitValue(UniChar c) { return (c >= u'0' && c <= u'9') ? int32_t(c - u'0') : -1; }

bool VIntlMgr::_IsItaDeadChar(UniChar c) { return c < 0x20 || (!IsAlpha(c) && !IsDigit(c)); }

namespace {

constexpr int32_t kMemTagCaseMapping = int32_t(MakeOsType("tupc"));

// A block of units from the memory manager, given back when the scope ends.
class StUnitBlock {
public:
    StUnitBlock() = default;
    StUnitBlock(const StUnitBlock&) = delete;
    StUnitBlock& operator=(const StUnitBlock&) = delete;
    ~StUnitBlock() { VMemory::DisposePtr(fUnits); }
    UniChar* Allocate(VIndex count) {
        VMemory::DisposePtr(fUnits);
        fUnits = static_cast<UniChar*>(VMemory::NewPtr(size_t(count) * sizeof(UniChar), kMemTagCaseMapping));
        return fUnits;
    }

private:
    UniChar* fUnits = nullptr;
};

}  // namespace

void VIntlMgr::ToUpperLowerCase(VString& ioText, bool, bool toUpperCase) const {
    VIndex length = ioText.GetLength();
    if (length <= 0) return;
    UniChar local[512];
    StUnitBlock block;
    UniChar* result = local;
    VIndex room = VIndex(sizeof(local) / sizeof(local[0]));
    if (length >= 256) {
        room = 2 * length;
        result = block.Allocate(room);
        if (result == nullptr) return;
    }
    VIndex size = room;
    bool done = XLinuxIntlMgr::ToUpperLowerCase(ioText.GetCPointer(), length, result, size, toUpperCase);
    if (!done && size > room) {
        // Full mapping may grow a text by more than twice ("\u0390" gives three units): ask again
        // with the room it needs rather than cut the text.
        room = size;
        result = block.Allocate(room);
        if (result == nullptr) return;
        done = XLinuxIntlMgr::ToUpperLowerCase(ioText.GetCPointer(), length, result, size, toUpperCase);
    }
    if (done) ioText.FromUniString(result, size);
}

bool VIntlMgr::GetWordBoundariesWithOptions(const VString& text, VIndexRanges& outWords, uint32_t options) const {
    outWords.clear();
    VIndex length = text.GetLength();
    if (length <= 0) return true;
    if ((options & kWordBoundariesWords) == 0) return false;
    const UniChar* units = text.GetCPointer();
    VIndex i = 0;
    while (i < length) {
        while (i < length && _IsItaDeadChar(units[i])) ++i;
        if (i >= length) break;
        VIndex start = i;
        while (i < length && !_IsItaDeadChar(units[i])) ++i;
        outWords.emplace_back(start + 1, i - start);
    }
    return true;
}

bool VIntlMgr::FindWord(const VString& text, const VString& word, const VCompareOptions& options) const {
    const UniChar* units = text.GetCPointer();
    VIndex length = text.GetLength();
    const UniChar* wordUnits = word.GetCPointer();
    VIndex wordLength = word.GetLength();
    bool withDiacritics = options.IsDiacritical();

    bool hasWildChar = false;
    if (options.IsLike()) {
        UniChar wild = fCollator->GetWildChar();
        for (VIndex i = 0; i < wordLength && !hasWildChar; ++i) hasWildChar = wordUnits[i] == wild;
    }
    if (hasWildChar || (fCollatorKind & 4) != 0) {
        VIndexRanges words;
        GetWordBoundariesWithOptions(text, words, fCollatorKind);
        for (const auto& [start, count] : words) {
            if (fCollator->EqualString_Like(units + start - 1, count, wordUnits, wordLength, withDiacritics))
                return true;
        }
        return false;
    }
    if ((fCollatorKind & 1) == 0) return false;

    VIndex from = 0;
    while (from < length) {
        VIndex matchLength = 0;
        VIndex found = fCollator->FindString(units + from, length - from, wordUnits, wordLength, withDiacritics,
                                             &matchLength);
        if (found <= 0) return false;
        VIndex start = from + found - 1;  // 0-based
        VIndex end = start + matchLength;
        bool wordBefore = start == 0 || _IsItaDeadChar(units[start - 1]);
        bool wordAfter = end >= length || _IsItaDeadChar(units[end]);
        if (wordBefore && wordAfter) return true;
        from = start + 1;
    }
    return false;
}

void VIntlMgr::FindStrings(const VString& text, const VString& searched, EFindStringMode mode, bool withDiacritics,
                           VIndexRanges& outRanges, bool all) const {
    outRanges.clear();
    VIndex searchedLength = searched.GetLength();
    if (searchedLength <= 0) return;
    const UniChar* units = text.GetCPointer();
    VIndex length = text.GetLength();

    bool testStart = mode == eFindWholeWords || mode == eFindAtWordStarts;
    bool testEnd = mode == eFindWholeWords || mode == eFindAtWordEnds;
    VIndexRanges words;
    if (testStart || testEnd) GetWordBoundariesWithOptions(text, words, fCollatorKind);

    VIndex from = 0;
    while (from < length) {
        VIndex matchLength = 0;
        VIndex found = fCollator->FindString(units + from, length - from, searched.GetCPointer(), searchedLength,
                                             withDiacritics, &matchLength);
        if (found <= 0) break;
        VIndex position = from + found;  // 1-based
        VIndex end = position + matchLength;
        bool keep = true;
        for (const auto& [start, count] : words) {
            if ((testStart && start < position && position < start + count) ||
                (testEnd && start < end && end < start + count)) {
                keep = false;
                break;
            }
        }
        if (keep) {
            outRanges.emplace_back(position, matchLength);
            if (!all) break;
        }
        // Continue after the match; an empty match still moves on by one unit.
        from = position - 1 + (matchLength > 0 ? matchLength : 1);
    }
}

int32_t VIntlMgr::GetBidiRuns(const UniChar* text, VIndex count, std::vector<VBidiRun>& outRuns,
                              std::vector<int32_t>& outLevels, int32_t baseDirection, bool dropFinalReturn) const {
    outRuns.clear();
    outLevels.clear();
    if (dropFinalReturn && count > 0 && text[count - 1] == 0x000D) --count;
    int32_t direction = baseDirection & 1;
    outRuns.emplace_back(0, count, 0, direction);
    outLevels.push_back(0);
    return direction;
}

bool VIntlMgr::TextLogicalToVisual(VString& ioText, int32_t) const {
    VIndex length = ioText.GetLength();
    return length == 0 || (length == 1 && ioText.GetCPointer()[0] == 0x000D);
}

bool VIntlMgr::IsAMacCharacter(uint8_t c, uint8_t charClass) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool digit = c >= '0' && c <= '9';
    // Mac Roman accented letters and ligatures.
    bool macLetter = (c >= 0x80 && c <= 0x9F) || c == 0xAE || c == 0xBE || (c >= 0xCB && c <= 0xCF);
    switch (charClass) {
        case 0: return c == '\t' || c == '\r' || (c > 0x1F && c != 0x7F);
        case 1: return letter || digit || macLetter || c == '_';
        case 2: return letter || macLetter || c == '_';
        case 3: return digit || letter || c == '_';
        case 4: return letter || c == '_';
        case 5: return digit;
        default: return false;
    }
}

bool VIntlMgr::_HasApostropheSecondFollowedByVowel(const UniChar* text, VIndex start, VIndex length) {
    if (length <= 3) return false;
    const UniChar* range = text + start - 1;
    if (range[1] != u'\'' && range[1] != 0x2019) return false;
    UniChar third = range[2];
    if (third >= u'A' && third <= u'Z') third = UniChar(third + 0x20);
    return IsVowel(third);
}

bool VIntlMgr::_SplitWordRangeOnDot(const UniChar* text, VIndex start, VIndex length, VIndexRanges& outRanges,
                                    bool keepDots) {
    bool sawDot = false;
    VIndex pieceStart = start;
    for (VIndex position = start; position < start + length; ++position) {
        if (text[position - 1] != u'.') continue;
        sawDot = true;
        if (position > pieceStart) outRanges.emplace_back(pieceStart, position - pieceStart);
        if (keepDots) outRanges.emplace_back(position, 1);
        pieceStart = position + 1;
    }
    if (sawDot && start + length > pieceStart) outRanges.emplace_back(pieceStart, start + length - pieceStart);
    return sawDot;
}

}  // namespace nuxo
