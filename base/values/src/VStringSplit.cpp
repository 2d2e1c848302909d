// Cutting texts into pieces and joining them, trimming white space, XML escaping, and the two
// date literal shapes. The escaping functions build the new text in a second string and leave
// this one untouched when nothing changes, so escaping a plain text costs no copy.
#include <algorithm>

#include "nuxo/VArrayValue.h"
#include "nuxo/VCollator.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VString.h"

namespace nuxo {

namespace {

constexpr int64_t kMaxJoinedLength = 0x7FFFFFFE;

inline bool IsBlank(UniChar unit) { return unit == u' '; }

inline bool IsDigit(UniChar unit) { return unit >= u'0' && unit <= u'9'; }

inline int32_t HexDigitValue(UniChar unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    return -1;
}

bool IsISODateShape(const UniChar* text) {
    for (int32_t i = 0; i < 10; ++i) {
        bool dash = i == 4 || i == 7;
        if (dash ? text[i] != u'-' : !IsDigit(text[i])) return false;
    }
    return true;
}

void PushPiece(std::vector<VString>& outPieces, VString& piece, bool keepEmpty, bool trimBlanks) {
    if (trimBlanks) piece.TrimeSpaces();
    if (!piece.IsEmpty() || keepEmpty) outPieces.push_back(std::move(piece));
}

// The entities TranscodeToXML writes, by unit.
const char16_t* EntityOf(UniChar unit) {
    switch (unit) {
        case u'"': return u"&quot;";
        case u'&': return u"&amp;";
        case u'\'': return u"&apos;";
        case u'<': return u"&lt;";
        case u'>': return u"&gt;";
        default: return nullptr;
    }
}

inline bool IsEscapedControl(UniChar unit) {
    return (unit < 0x20 && unit != 0x09 && unit != 0x0A && unit != 0x0D) || unit == 0x7F;
}

// The named entities TranscodeFromXML decodes, without their ampersand.
struct NamedEntity {
    const char16_t* fName;
    int32_t fLength;
    UniChar fUnit;
};
const NamedEntity kNamedEntities[] = {
    {u"amp;", 4, u'&'}, {u"gt;", 3, u'>'}, {u"quot;", 5, u'"'}, {u"lt;", 3, u'<'}, {u"apos;", 5, u'\''},
};

}  // namespace

// ---- white space

void VString::RemoveWhiteSpaces(bool leading, bool trailing, int32_t* outLeadingCount, int32_t* outTrailingCount,
                                VIntlMgr* manager, bool managerFlag) {
    auto isWhite = [manager, managerFlag](UniChar unit) {
        return manager != nullptr ? manager->IsSpace(unit, managerFlag) : (unit == u' ' || unit == u'\t');
    };
    if (leading) {
        int32_t count = 0;
        while (count < fLength && isWhite(fString[count])) ++count;
        if (count > 0) Remove(1, count);
        if (outLeadingCount != nullptr) *outLeadingCount = count;
    }
    if (trailing) {
        int32_t count = 0;
        while (count < fLength && isWhite(fString[fLength - 1 - count])) ++count;
        if (count > 0) Truncate(fLength - count, true);
        if (outTrailingCount != nullptr) *outTrailingCount = count;
    }
}

void VString::TrimeSpaces() {
    int32_t first = 0;
    while (first < fLength && IsBlank(fString[first])) ++first;
    if (first == fLength) {
        if (fLength > 0) Clear();
        return;
    }
    int32_t end = fLength;
    while (end > first && IsBlank(fString[end - 1])) --end;
    if (first == 0 && end == fLength) return;
    SubString(first + 1, end - first);
}

// ---- splitting and joining

bool VString::GetSubStrings(UniChar separator, std::vector<VString>& outPieces, bool keepEmpty,
                            bool trimBlanks) const {
    outPieces.clear();
    if (fLength == 0) {
        if (keepEmpty) outPieces.push_back(*this);
        return false;
    }
    bool found = false;
    int32_t pos = 1;
    int32_t separatorPos;
    do {
        separatorPos = FindUniChar(separator, pos);
        int32_t end = separatorPos > 0 ? separatorPos : fLength + 1;
        VString piece;
        GetSubString(pos, end - pos, piece);
        PushPiece(outPieces, piece, keepEmpty, trimBlanks);
        if (separatorPos > 0) {
            found = true;
            if (keepEmpty && separatorPos == fLength) outPieces.emplace_back();
        }
        pos = end + 1;
    } while (separatorPos > 0 && pos <= fLength);
    return found;
}

bool VString::GetSubStrings(UniChar separator, VArrayString& outPieces, bool keepEmpty, bool trimBlanks) const {
    std::vector<VString> pieces;
    bool found = GetSubStrings(separator, pieces, keepEmpty, trimBlanks);
    outPieces.Destroy();
    for (const VString& piece : pieces) outPieces.AppendString(piece);
    return found;
}

bool VString::GetSubStrings(const VString& separator, std::vector<VString>& outPieces, bool keepEmpty,
                            bool trimBlanks, bool diacritical) const {
    outPieces.clear();
    if (fLength == 0) return false;
    if (separator.IsEmpty()) {
        outPieces.push_back(*this);
        return false;
    }
    const VIntlMgr* manager = VIntlMgr::GetDefaultMgr();
    const VCollator* collator = manager != nullptr ? manager->GetCollator() : nullptr;
    bool found = false;
    int32_t pos = 1;
    for (;;) {
        int32_t matchLength = 0;
        int32_t relative = 0;
        if (collator != nullptr) {
            relative = collator->FindString(fString + pos - 1, fLength - pos + 1, separator.fString, separator.fLength,
                                            diacritical, &matchLength);
        } else {
            relative = FindRawString(fString + pos - 1, fLength - pos + 1, separator.fString, separator.fLength);
            matchLength = separator.fLength;
        }
        // A match of no units (a separator made only of ignorable characters) would never move on.
        if (relative <= 0 || matchLength <= 0) {
            VString piece;
            GetSubString(pos, fLength - pos + 1, piece);
            PushPiece(outPieces, piece, keepEmpty, trimBlanks);
            break;
        }
        found = true;
        int32_t start = pos + relative - 1;
        VString piece;
        GetSubString(pos, start - pos, piece);
        PushPiece(outPieces, piece, keepEmpty, trimBlanks);
        pos = start + matchLength;
        if (pos > fLength) {
            if (keepEmpty) outPieces.emplace_back();
            break;
        }
    }
    return found;
}

bool VString::Join(const std::vector<VString>& pieces, const VString& separator) {
    if (pieces.empty()) {
        Clear();
        return true;
    }
    int64_t total = int64_t(separator.fLength) * int64_t(pieces.size() - 1);
    for (const VString& piece : pieces) total += piece.fLength;
    if (total > kMaxJoinedLength) {
        _ThrowError(VE_STRING_TOO_LONG);
        return false;
    }
    // The separator or a piece may be this very string, whose text the write below replaces.
    if (&separator == this || (this >= pieces.data() && this < pieces.data() + pieces.size())) {
        VString joined;
        if (!joined.Join(pieces, separator)) return false;
        FromString(joined);
        return true;
    }
    const VString& between = separator;
    if (!_PrepareWrite(total, false)) return false;
    UniChar* out = fString;
    bool first = true;
    for (const VString& piece : pieces) {
        if (!first) {
            std::copy_n(between.fString, between.fLength, out);
            out += between.fLength;
        }
        first = false;
        std::copy_n(piece.fString, piece.fLength, out);
        out += piece.fLength;
    }
    fLength = int32_t(total);
    fString[fLength] = 0;
    _Touch();
    return true;
}

bool VString::Join(const std::vector<VString>& pieces, UniChar separator) {
    VStr<4> text(separator);
    return Join(pieces, text);
}

// ---- XML escaping

void VString::TranscodeToXML(bool escapeControls) {
    VString escaped;
    bool started = false;
    int64_t expected = 0;
    int32_t copied = 0;  // units of this text already in escaped
    for (int32_t i = 0; i < fLength; ++i) {
        UniChar unit = fString[i];
        const char16_t* entity = EntityOf(unit);
        UniChar reference[8];
        int32_t referenceLength = 0;
        if (entity == nullptr) {
            if (!escapeControls || !IsEscapedControl(unit)) continue;
            static const char kHex[] = "0123456789ABCDEF";
            const char16_t* head = u"&#x";
            for (; referenceLength < 3; ++referenceLength) reference[referenceLength] = head[referenceLength];
            reference[referenceLength++] = UniChar(kHex[unit >> 4]);
            reference[referenceLength++] = UniChar(kHex[unit & 0xF]);
            reference[referenceLength++] = u';';
            entity = reference;
        } else {
            referenceLength = UniCStringLength(entity);
        }
        if (!started) {
            // The first unit that needs an entity: room for the text and a few entities.
            escaped.GetCPointerForWrite(fLength + std::min(fLength, 1024) + 8);
            started = true;
        }
        escaped.AppendUniChars(fString + copied, i - copied);
        escaped.AppendUniChars(entity, referenceLength);
        expected += (i - copied) + referenceLength;
        copied = i + 1;
    }
    if (!started) return;
    escaped.AppendUniChars(fString + copied, fLength - copied);
    expected += fLength - copied;
    // A growth that failed on the way left the escaped text short; keep the original then.
    if (escaped.GetLength() != expected) return;
    FromString(escaped);
}

void VString::TranscodeFromXML() {
    VString decoded;
    bool any = false;
    int32_t copied = 0;
    int64_t expected = 0;
    for (int32_t i = 0; i < fLength; ++i) {
        if (fString[i] != u'&') continue;
        const UniChar* rest = fString + i + 1;
        int32_t restLength = fLength - i - 1;
        UniChar units[2];
        int32_t unitCount = 0;
        int32_t entityLength = 0;  // after the ampersand
        for (const NamedEntity& entity : kNamedEntities) {
            if (restLength >= entity.fLength && std::equal(entity.fName, entity.fName + entity.fLength, rest)) {
                units[unitCount++] = entity.fUnit;
                entityLength = entity.fLength;
                break;
            }
        }
        if (unitCount == 0 && restLength >= 4 && rest[0] == u'#' && rest[1] == u'x') {
            uint32_t value = 0;
            int32_t k = 2;
            while (k < restLength && HexDigitValue(rest[k]) >= 0) {
                if (value <= 0x10FFFF) value = value * 16 + uint32_t(HexDigitValue(rest[k]));
                ++k;
            }
            // Only references to characters are decoded: no digits, no semicolon, zero, a surrogate
            // or a value past U+10FFFF leave the text as it is.
            bool valid = k > 2 && k < restLength && rest[k] == u';' && value != 0 && value <= 0x10FFFF &&
                         (value < 0xD800 || value > 0xDFFF);
            if (valid) {
                if (value > 0xFFFF) {
                    value -= 0x10000;
                    units[unitCount++] = UniChar(0xD800 + (value >> 10));
                    units[unitCount++] = UniChar(0xDC00 + (value & 0x3FF));
                } else {
                    units[unitCount++] = UniChar(value);
                }
                entityLength = k + 1;
            }
        }
        if (unitCount == 0) continue;
        if (!any) {
            decoded.GetCPointerForWrite(fLength);
            any = true;
        }
        decoded.AppendUniChars(fString + copied, i - copied);
        decoded.AppendUniChars(units, unitCount);
        expected += (i - copied) + unitCount;
        copied = i + 1 + entityLength;
        i = copied - 1;
    }
    if (!any) return;
    decoded.AppendUniChars(fString + copied, fLength - copied);
    expected += fLength - copied;
    if (decoded.GetLength() != expected) return;
    FromString(decoded);
}

void VString::GetXMLString(VString& outText, uint32_t) const {
    outText.FromString(*this);
    outText.TranscodeToXML(false);
}

bool VString::FromXMLString(const VString& text) {
    FromString(text);
    TranscodeFromXML();
    return true;
}

// ---- date literal shapes

bool VString::IsISODate() const { return fLength == 10 && IsISODateShape(fString); }

bool VString::IsNonAmbigousDate() const {
    return fLength == 14 && fString[0] == u'!' && fString[1] == u'!' && IsISODateShape(fString + 2) &&
           fString[12] == u'!' && fString[13] == u'!';
}

}  // namespace nuxo
