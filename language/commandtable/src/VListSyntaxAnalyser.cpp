// The recursive scanner shared by both prototype compilers, and the two output layouts.
// Entries link to one another by number (next, alternative, group links), so a change to the
// order in which entries are made or linked changes every compiled form stored with a command.
#include "VListSyntaxAnalyser.h"

#include <cstring>

#include "nuxo/StStringConverter.h"
#include "nuxo/VStream.h"

namespace {

bool IsBlank(uint8_t c) { return c < 33; }

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

void PutInt16(uint8_t* at, int16_t value) { std::memcpy(at, &value, sizeof value); }

int16_t GetInt16(const uint8_t* at) {
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

int32_t CountSyntaxFormEntries(const void* form, size_t size) {
    if (form == nullptr || size < kSyntaxHeaderSize) return 0;
    int32_t count = GetInt16(static_cast<const uint8_t*>(form));
    if (count < 0) return 0;
    int32_t fit = static_cast<int32_t>((size - kSyntaxHeaderSize) / kSyntaxEntrySize);
    return count < fit ? count : fit;
}

bool GetSyntaxFormEntry(const void* form, size_t size, int32_t entry, SyntaxFormEntry& outEntry) {
    if (entry < 1 || entry > CountSyntaxFormEntries(form, size)) return false;
    const uint8_t* at = static_cast<const uint8_t*>(form) + kSyntaxHeaderSize + (entry - 1) * kSyntaxEntrySize;
    outEntry.type = at[0];
    outEntry.alternative = GetInt16(at + 2);
    outEntry.optional = at[4];
    outEntry.repeatKind = at[5];
    outEntry.separated = at[6];
    outEntry.next = GetInt16(at + 8);
    outEntry.alternativeNext = GetInt16(at + 10);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Shared scanner

VListSyntaxAnalyser::VListSyntaxAnalyser(nuxo::VStream* stream) {
    fBuffer[0] = 0;
    if (stream != nullptr) stream->SetPos(0);
}

VListSyntaxAnalyser::~VListSyntaxAnalyser() = default;

bool VListSyntaxAnalyser::ExtractCommandName(const uint8_t* prototype, int32_t& outPosition, int32_t& outLength) {
    if (prototype == nullptr || prototype[0] == 0) return false;
    uint8_t copy[256];
    std::memcpy(copy, prototype, prototype[0] + 1);
    int32_t length = copy[0];
    for (int32_t i = 1; i < length; ++i) {
        if (copy[i] == '/' && copy[i + 1] == '/') {
            length = i - 1;
            break;
        }
    }
    for (int32_t i = 1; i <= length; ++i) {
        if (copy[i] == ':') {
            length = i - 1;
            break;
        }
    }
    while (length > 0 && IsBlank(copy[length])) --length;

    int32_t start = 1;
    int32_t less = 0;
    for (int32_t i = 1; i <= length; ++i) {
        if (copy[i] == 0) break;
        if (copy[i] == '<') {
            less = i;
            break;
        }
    }
    if (less > 0) {
        int32_t i = less + 1;
        while (i <= length && IsBlank(copy[i])) ++i;
        if (i < length && copy[i] == '=') {
            ++i;
            while (i <= length && IsBlank(copy[i])) ++i;
            if (i <= length && copy[i] == '=') start = i + 1;
        }
    }
    while (start <= length && IsBlank(copy[start])) ++start;
    outPosition = start;
    outLength = length >= start ? length - start + 1 : 0;
    return true;
}

void VListSyntaxAnalyser::_Load(const nuxo::VString& prototype) {
    nuxo::StStringConverter<char> utf8(prototype, nuxo::VTC_UTF_8);
    size_t size = utf8.IsOK() ? utf8.GetSize() : 0;
    if (size > 255) size = 255;
    fBuffer[0] = static_cast<uint8_t>(size);
    if (size > 0) std::memcpy(fBuffer + 1, utf8.GetCPointer(), size);
    fEmpty = size == 0;
    fPosition = 1;
    fLevel = 0;
    fCount = 0;
    fStopped = false;
    for (Level& level : fLevels) level = Level();
}

void VListSyntaxAnalyser::_CutAtComment() {
    for (int32_t i = 1; i < fBuffer[0]; ++i) {
        if (fBuffer[i] == '/' && fBuffer[i + 1] == '/') {
            fBuffer[0] = static_cast<uint8_t>(i - 1);
            return;
        }
    }
}

void VListSyntaxAnalyser::_SkipBlanks() {
    while (!_AtEnd() && IsBlank(fBuffer[fPosition])) ++fPosition;
}

uint8_t VListSyntaxAnalyser::_PeekNonBlank() const {
    int32_t i = fPosition;
    while (i <= fBuffer[0] && IsBlank(fBuffer[i])) ++i;
    return i <= fBuffer[0] ? fBuffer[i] : 0;
}

VListSyntaxAnalyser::Entry* VListSyntaxAnalyser::_EntryAt(int32_t number) {
    return number >= 1 && number <= fCount ? &fEntries[number] : nullptr;
}

void VListSyntaxAnalyser::_ScanList() {
    fLevel = 0;
    fLevels[0].inherit = true;
    int16_t result = -1;
    _Scan(true, false, result);
}

void VListSyntaxAnalyser::_Scan(bool inherit, bool groupOpening, int16_t& ioResult) {
    if (fStopped) return;
    _SkipBlanks();
    if (_AtEnd()) return;
    uint8_t c = fBuffer[fPosition++];
    if (c == 0) return;

    if (c == '(' || c == '{') {
        fLevels[fLevel].inherit = inherit;
        if (fLevel >= kMaxLevel) {
            fStopped = true;
            return;
        }
        ++fLevel;
        Level& level = fLevels[fLevel];
        level.inherit = true;
        level.result = -1;
        if (_ClearsPendingAlternativeOnOpen()) level.pendingAlternative = -1;
        if (c == '{') level.groupStart = static_cast<int16_t>(fCount + 1);
        int16_t inner = -1;
        _Scan(true, c == '{', inner);
        ioResult = fLevels[fLevel].result;
        --fLevel;
        return;
    }
    if (c == ')' || c == '}') {
        if (fLevel == 0) {
            fStopped = true;
            return;
        }
        _Close(c, inherit, ioResult);
        return;
    }
    _Token(c, inherit, groupOpening, ioResult);
}

void VListSyntaxAnalyser::_Close(uint8_t c, bool inherit, int16_t& ioResult) {
    const int16_t n = fCount;
    const int16_t level = fLevel;
    Entry* last = _EntryAt(n);
    Entry* groupStart = c == '}' ? _EntryAt(fLevels[level].groupStart) : nullptr;
    if (c == '}') {
        if (last != nullptr) last->groupLink = fLevels[level].groupStart;
        if (groupStart != nullptr) groupStart->closedGroupStart = true;
    }

    int16_t result = -1;
    uint8_t following = _PeekNonBlank();
    if (following == 0) {
        fLevels[level].pendingAlternative = -1;
        result = -1;
    } else if (following == ')' || following == '}') {
        --fLevel;
        _Scan(inherit, false, result);
        fLevel = level;
        fLevels[level].pendingAlternative = fLevels[level - 1].pendingAlternative;
    } else if (following == ';') {
        _SkipBlanks();
        ++fPosition;
        _SkipBlanks();
        --fLevel;
        int16_t ignored = -1;
        _Scan(false, false, ignored);
        fLevel = level;
        result = static_cast<int16_t>(n + 1);
        fLevels[level].pendingAlternative = -1;
    } else if (following == '|') {
        _SkipBlanks();
        ++fPosition;
        _SkipBlanks();
        --fLevel;
        _Scan(fLevels[level - 1].inherit, false, result);
        fLevel = level;
        fLevels[level].pendingAlternative = static_cast<int16_t>(n + 1);
    } else {
        result = ioResult;
    }

    fLevels[level].result = result;
    if (last != nullptr) last->next = result;
    if (c == '}' && last != nullptr) {
        if (last->repeatKind == kRepeatFirst) {
            last->repeatKind = kRepeatOnly;
        } else {
            last->repeatKind = kRepeatLast;
            if (groupStart != nullptr) groupStart->groupLink = result;
        }
    }
    ioResult = result;
}

void VListSyntaxAnalyser::_Token(uint8_t c, bool inherit, bool groupOpening, int16_t& ioResult) {
    const int16_t n = fCount;
    if (n >= 255) {
        fStopped = true;
        return;
    }
    fCount = static_cast<int16_t>(n + 1);
    Entry& entry = fEntries[n + 1];
    entry = Entry();
    entry.type = static_cast<uint8_t>(_TokenCode(c));
    entry.repeatKind = groupOpening ? kRepeatFirst : kRepeatNone;

    _SkipBlanks();
    if (_Peek() == '\'' && !_AtEnd()) {
        ++fPosition;
        _SkipBlanks();
        entry.optional = 1;
    }
    _SkipBlanks();
    if (!_AtEnd() && _IsUnseparatedMark(_Peek())) {
        ++fPosition;
        _SkipBlanks();
        entry.separated = 0;
    } else {
        entry.separated = 1;
    }

    // The entry may be reached again through fEntries while the rest is scanned; write it by
    // number afterwards.
    const int16_t self = static_cast<int16_t>(n + 1);
    auto pendingAlternative = [&]() -> int16_t {
        return inherit && fLevel != 0 ? fLevels[fLevel].pendingAlternative : int16_t(-1);
    };

    uint8_t following = _PeekNonBlank();
    int16_t result = -1;
    if (following == 0) {
        fEntries[self].next = -1;
        fEntries[self].alternative = -1;
        result = -1;
    } else if (following == ')' || following == '}') {
        _Scan(inherit, false, result);
        fEntries[self].next = result;
        fEntries[self].alternative = pendingAlternative();
    } else if (following == ';') {
        _SkipBlanks();
        ++fPosition;
        _SkipBlanks();
        int16_t ignored = -1;
        _Scan(false, false, ignored);
        result = static_cast<int16_t>(n + 2);
        fEntries[self].next = result;
        fEntries[self].alternative = pendingAlternative();
    } else if (following == '|') {
        _SkipBlanks();
        ++fPosition;
        _SkipBlanks();
        _Scan(inherit, false, result);
        fEntries[self].next = result;
        fEntries[self].alternative = static_cast<int16_t>(n + 2);
        if (Entry* alternative = _EntryAt(n + 2)) {
            int16_t m = alternative->groupLink;
            if (m > 0 && m != n + 1 && m != n + 2) {
                fEntries[self].groupLink = m;
                fEntries[self].repeatKind = alternative->repeatKind;
            }
        }
    } else {
        // A token directly followed by another: the list is malformed here and stops.
        fEntries[self].next = -1;
        fEntries[self].alternative = -1;
        fStopped = true;
    }
    ioResult = result;
}

// ---------------------------------------------------------------------------------------------
// Syntax form

uint16_t VMakeSYNT::_TokenCode(uint8_t c) {
    switch (c) {
        case 'L':
        case 'l':
            return 1;
        case 'R':
            return 2;
        case 'a':
            return 3;
        case 'A':
            return 4;
        case 'D':
            return 5;
        case 'B':
            return 6;
        case 'T':
            return 7;
        case 'o':
            return 8;
        case 'U':
            return 9;
        case 'e':
            return 10;
        case 'E':
            return 11;
        case 'j':
            return 12;
        case 'p':
            return 13;
        case 'b':
            return 14;
        case 'V':
            return 15;
        case 'C':
            return 16;
        case 'Y':
            return 17;
        case 'F':
            return 18;
        case 'f':
            return 19;
        case '$':
            return 20;
        case 'W':
            return 21;
        case 'y':
            return 22;
        case 'v':
            return 23;
        case '*':
            return 24;
        case '>': {
            uint8_t second = _PeekNonBlank();
            if (second == '=' || second == '<') {
                _SkipBlanks();
                ++fPosition;
                return second == '=' ? 27 : 34;
            }
            return 25;
        }
        case '<':
            if (_PeekNonBlank() == '=') {
                _SkipBlanks();
                ++fPosition;
                return 28;
            }
            return 26;
        case 0xB3:
            return 27;
        case 0xB2:
            return 28;
        case '#':
            return 29;
        case '&':
            return 30;
        case '!':
            return 31;
        case '=':
            return 32;
        case '+':
            if (_PeekNonBlank() == '-') {
                _SkipBlanks();
                ++fPosition;
            }
            return 33;
        case 0xB1:
            return 33;
        case 0xC7:
            return 34;
        case 'Z':
            return 35;
        case '%':
        case 0xA4:
            return 36;
        default:
            return 0;
    }
}

void VMakeSYNT::CompilePrototype(const nuxo::VString& prototype, nuxo::VMemoryBuffer<>& outForm,
                                 nuxo::VString& outName, uint64_t& outTheme) {
    _Load(prototype);
    outName.Clear();
    int32_t namePosition = 0, nameLength = 0;
    if (ExtractCommandName(fBuffer, namePosition, nameLength) && nameLength > 0) {
        outName.FromBlock(fBuffer + namePosition, static_cast<nuxo::VSize>(nameLength), nuxo::VTC_UTF_8);
        if (!outName.IsEmpty() && outName.GetUniChar(1) == u'@') outName.Clear();
    }
    _CutAtComment();

    uint64_t theme = 0;
    fPosition = 1;
    while (!_AtEnd() && fBuffer[fPosition] != ':') ++fPosition;
    if (!_AtEnd()) ++fPosition;
    _SkipBlanks();
    if (!_AtEnd() && IsDigit(fBuffer[fPosition])) {
        while (!_AtEnd() && (IsDigit(fBuffer[fPosition]) || IsBlank(fBuffer[fPosition]))) {
            if (IsDigit(fBuffer[fPosition])) theme = theme * 10 + (fBuffer[fPosition] - '0');
            ++fPosition;
        }
        while (!_AtEnd() && fBuffer[fPosition] != ':') ++fPosition;
        if (!_AtEnd()) ++fPosition;
    }
    for (int32_t i = fPosition; i <= fBuffer[0]; ++i) {
        if (fBuffer[i] == ':') {
            fBuffer[0] = static_cast<uint8_t>(i - 1);
            break;
        }
    }

    _ScanList();

    uint8_t bytes[kSyntaxHeaderSize + 255 * kSyntaxEntrySize];
    std::memset(bytes, 0, sizeof bytes);
    PutInt16(bytes, fCount);
    for (int32_t i = 1; i <= fCount; ++i) {
        const Entry& entry = fEntries[i];
        uint8_t* at = bytes + kSyntaxHeaderSize + (i - 1) * kSyntaxEntrySize;
        at[0] = entry.type;
        PutInt16(at + 2, entry.alternative);
        at[4] = entry.optional;
        at[5] = entry.repeatKind;
        at[6] = entry.separated;
        PutInt16(at + 8, entry.next);
        PutInt16(at + 10, entry.groupLink);
    }
    outForm.SetData(bytes, kSyntaxHeaderSize + fCount * kSyntaxEntrySize);
    outTheme = theme;
}

// ---------------------------------------------------------------------------------------------
// Grammar form

uint16_t VMakeGRAM::GrammarCode(uint8_t c) {
    switch (c) {
        case 'l':
            return 4;
        case 'L':
            return 6;
        case 'R':
            return 3;
        case 'B':
            return 10;
        case 'A':
            return 11;
        case 'a':
        case 'S':
            return 14;
        case 'D':
            return 15;
        case 'p':
            return 16;
        case 'U':
            return 17;
        case 'T':
            return 8;
        case 'o':
            return 56;
        case 'j':
            return 57;
        case 'C':
            return 21;
        case 'F':
        case 'f':
            return 23;
        case 'W':
            return 32;
        case 'u':
            return 33;
        case 'X':
            return 34;
        case 'E':
        case 'e':
            return 36;
        case 'V':
        case 'v':
        case '$':
            return 37;
        case 'Y':
        case 'y':
            return 38;
        case '*':
            return 39;
        case '>':
            return 40;
        case '<':
            return 41;
        case '#':
            return 44;
        case '&':
            return 45;
        case '!':
            return 46;
        case '=':
            return 47;
        case 'Z':
            return 50;
        case 'b':
            return 53;
        case '%':
            return 54;
        default:
            return 0;
    }
}

uint16_t VMakeGRAM::_TokenCode(uint8_t c) {
    uint8_t second = _PeekNonBlank();
    if ((c == '>' && (second == '=' || second == '<')) || (c == '<' && second == '=') || (c == '+' && second == '-')) {
        _SkipBlanks();
        ++fPosition;
        if (c == '>') return second == '=' ? 42 : 49;
        if (c == '<') return 43;
        return 48;
    }
    return GrammarCode(c);
}

bool VMakeGRAM::_HasAWayOut(int32_t entry, bool afterEntry, int depth) const {
    // Links of a malformed prototype may loop; a chain longer than any real one has no way out.
    if (depth > 4 * 256) return false;
    if (afterEntry) {
        if (entry < 1 || entry > fCount) return true;
        int32_t s = _Link(fStored[entry].next);
        if (_HasAWayOut(s, false, depth + 1)) return true;
        if (s >= 1 && s <= fCount) {
            int32_t alternative = _Link(fStored[s].alternative);
            if (alternative != -1 && _HasAWayOut(alternative, false, depth + 1)) return true;
            if ((fStored[s].flags & kGrammarClosedGroupStart) == 0) return false;
            return _HasAWayOut(fStored[s].groupLink, false, depth + 1);
        }
        return false;
    }
    if (entry == -1 || entry > fCount) return true;
    if (entry < 1) return false;
    const Stored& i = fStored[entry];
    if (i.type == 34) return true;
    if ((i.flags & kGrammarOptional) != 0 && _HasAWayOut(_Link(i.next), false, depth + 1)) return true;
    if (_Link(i.alternative) != -1 && _HasAWayOut(_Link(i.alternative), false, depth + 1)) return true;
    switch (i.flags & kGrammarRepeatMask) {
        case kRepeatOnly:
            return _HasAWayOut(_Link(i.next), false, depth + 1);
        case kRepeatFirst:
            return _HasAWayOut(i.groupLink, false, depth + 1);
        default:
            return false;
    }
}

void VMakeGRAM::CompilePrototype(const nuxo::VString& prototype, nuxo::VMemoryBuffer<>& outForm) {
    _Load(prototype);
    _CutAtComment();

    int16_t resultType = 2;
    uint8_t resultSize = 0;
    fPosition = 1;
    _SkipBlanks();
    if (!_AtEnd()) {
        uint8_t ch = fBuffer[fPosition++];
        _SkipBlanks();
        uint8_t after = _AtEnd() ? 0 : fBuffer[fPosition];
        if (after == '<') {
            resultType = ch == 'L' ? 4 : static_cast<int16_t>(GrammarCode(ch));
        } else if (ch == 'a' && IsDigit(after) && fPosition < fBuffer[0]) {
            uint8_t size = 0;
            while (!_AtEnd() && (IsDigit(fBuffer[fPosition]) || IsBlank(fBuffer[fPosition]))) {
                if (IsDigit(fBuffer[fPosition])) size = static_cast<uint8_t>(size * 10 + (fBuffer[fPosition] - '0'));
                ++fPosition;
            }
            if (!_AtEnd() && fBuffer[fPosition] == '<') {
                resultType = 13;
                resultSize = size;
            }
        }
    }

    int32_t lastColon = 0;
    for (int32_t i = 1; i <= fBuffer[0]; ++i)
        if (fBuffer[i] == ':') lastColon = i;
    bool hasList = false;
    if (lastColon > 0) {
        fPosition = lastColon + 1;
        _SkipBlanks();
        hasList = !IsDigit(_Peek()) || _AtEnd();
        fPosition = lastColon + 1;
    }
    if (hasList) _ScanList();

    for (int32_t i = 1; i <= fCount; ++i) {
        const Entry& entry = fEntries[i];
        Stored& stored = fStored[i];
        stored.type = entry.type;
        stored.alternative = _Low(entry.alternative);
        stored.next = _Low(entry.next);
        stored.groupLink = entry.groupLink;
        stored.flags = static_cast<uint8_t>((entry.optional ? kGrammarOptional : 0) |
                                            (entry.separated ? kGrammarSeparated : 0) |
                                            (entry.closedGroupStart ? kGrammarClosedGroupStart : 0) |
                                            (entry.repeatKind & kGrammarRepeatMask));
    }
    for (int32_t j = 1; j < fCount; ++j) {
        if (_HasAWayOut(j, true, 0))
            fStored[j].flags &= static_cast<uint8_t>(~kGrammarNoWayOut);
        else
            fStored[j].flags |= kGrammarNoWayOut;
    }

    uint8_t bytes[kGrammarHeaderSize + 255 * kGrammarEntrySize];
    std::memset(bytes, 0, sizeof bytes);
    PutInt16(bytes, fCount);
    PutInt16(bytes + 2, resultType);
    PutInt16(bytes + 4, resultSize);
    for (int32_t i = 1; i <= fCount; ++i) {
        const Stored& stored = fStored[i];
        uint8_t* at = bytes + kGrammarHeaderSize + (i - 1) * kGrammarEntrySize;
        PutInt16(at, static_cast<int16_t>(stored.type));
        at[2] = stored.alternative;
        at[3] = stored.next;
        PutInt16(at + 4, stored.groupLink);
        at[6] = stored.flags;
    }
    outForm.SetData(bytes, kGrammarHeaderSize + fCount * kGrammarEntrySize);
}
