// Literal constants (strings, dates, times, numbers), plug-in commands and constants written by
// number, bracketed field and table references, and the explicit token forms of names.
#include <cstring>

#include "ACommandEnabler.h"
#include "CLex.h"
#include "CParser.h"
#include "LanguageDatabase.h"
#include "PluginTokens.h"
#include "TokenStrings.h"
#include "VLegacyLanguage.h"
#include "ZqNumbers.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VTask.h"

namespace {

constexpr int32_t kMaxExternalUnits = 80;
// Times hold up to 596523:14:07 (the largest signed 32-bit number of seconds): 12 units.
constexpr int32_t kMaxTimeUnits = 12;
constexpr int64_t kDigitCap = int64_t(1) << 40;  // digit runs stop growing here: they never overflow

bool IsAsciiDigit(nuxo::UniChar c) { return c >= u'0' && c <= u'9'; }

bool IsHexDigit(nuxo::UniChar c) {
    return IsAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

int32_t HexValue(nuxo::UniChar c) {
    if (IsAsciiDigit(c)) return c - u'0';
    return (c | 0x20) - u'a' + 10;
}

// The value of the digits of text[from, from + count) (1-based), capped; -1 when empty or when
// another unit is among them.
int64_t DigitsValue(const nuxo::VString& text, int32_t from, int32_t count) {
    if (count <= 0) return -1;
    int64_t value = 0;
    for (int32_t i = from; i < from + count; ++i) {
        const nuxo::UniChar c = text.GetUniChar(i);
        if (!IsAsciiDigit(c)) return -1;
        if (value < kDigitCap) value = value * 10 + (c - u'0');
    }
    return value;
}

// A text ending with ":" and a run of digits: the number, else -1.
int64_t TrailingNumber(const nuxo::VString& text) {
    const int32_t colon = text.FindUniChar(u':', text.GetLength(), true);
    if (colon <= 0) return -1;
    return DigitsValue(text, colon + 1, text.GetLength() - colon);
}

void SubText(const nuxo::VString& text, int32_t from, int32_t count, nuxo::VString& out) {
    out.Clear();
    if (count > 0) text.GetSubString(from, count, out);
}

}  // namespace

bool CParser::_FixedFormats() const { return fLanguage->IsEnglish(); }

nuxo::UniChar CParser::_DecimalSeparator() const {
    if (_FixedFormats()) return u'.';
    nuxo::VIntlMgr* manager = nuxo::VTask::GetCurrentIntlManager();
    if (manager == nullptr || manager->GetDecimalSeparator().IsEmpty()) return u'.';
    return manager->GetDecimalSeparator().GetUniChar(1);
}

void CParser::StoreStringConstant() {
    nuxo::VString text;
    nuxo::UniChar unit;
    while (fLexer->Read(unit)) {
        if (unit == u'"') break;
        if (unit != u'\\') {
            text.AppendUniChar(unit);
            continue;
        }
        const nuxo::UniChar next = fLexer->Peek();
        const nuxo::UniChar upper = next >= u'a' && next <= u'z' ? nuxo::UniChar(next - 0x20) : next;
        switch (upper) {
            case u'"':
            case u'\'':
            case u'?':
            case u'\\':
                text.AppendUniChar(next);
                fLexer->Advance(1);
                break;
            case u'N':
                text.AppendUniChar(10);
                fLexer->Advance(1);
                break;
            case u'R':
                text.AppendUniChar(13);
                fLexer->Advance(1);
                break;
            case u'T':
                text.AppendUniChar(9);
                fLexer->Advance(1);
                break;
            case u'X':
                // "\x" and two hexadecimal digits: how the text converter writes control characters.
                if (IsHexDigit(fLexer->PeekAhead(1)) && IsHexDigit(fLexer->PeekAhead(2))) {
                    text.AppendUniChar(nuxo::UniChar(HexValue(fLexer->PeekAhead(1)) * 16 + HexValue(fLexer->PeekAhead(2))));
                    fLexer->Advance(3);
                } else {
                    text.AppendUniChar(u'\\');
                }
                break;
            default:
                // Also a backslash ending the line: kept as typed.
                text.AppendUniChar(u'\\');
                break;
        }
    }
    StoreChampOperVString(constante, text, false, false);
}

void CParser::StoreDateConstant() {
    nuxo::VString text;
    nuxo::UniChar unit;
    while (fLexer->Read(unit)) {
        if (unit == u'!') break;
        text.AppendUniChar(unit);
        if (!(nuxo::VIntlMgr::IsDigit(unit) || unit == u' ' || unit == u'-' || unit == u'.' || unit == u'/')) {
            nuxo::VString error("!");
            error.AppendString(text);
            StoreError(error);
            return;
        }
    }
    datum date{0, 0, 0};
    bool read = false;
    if (_FixedFormats()) {
        // year "-" month "-" day, blanks allowed around the numbers and the dashes.
        int64_t numbers[3] = {-1, -1, -1};
        int32_t i = 1;
        const int32_t length = text.GetLength();
        bool form = true;
        for (int part = 0; part < 3 && form; ++part) {
            while (i <= length && text.GetUniChar(i) == u' ') ++i;
            int64_t value = -1;
            for (; i <= length && nuxo::VIntlMgr::IsDigit(text.GetUniChar(i)); ++i) {
                if (value < 0) value = 0;
                if (value < kDigitCap) value = value * 10 + nuxo::VIntlMgr::CharDigitValue(text.GetUniChar(i));
            }
            while (i <= length && text.GetUniChar(i) == u' ') ++i;
            numbers[part] = value;
            if (value < 0) form = false;
            if (part < 2) {
                if (i <= length && text.GetUniChar(i) == u'-')
                    ++i;
                else
                    form = false;
            }
        }
        if (form && i > length) {
            read = true;
            const int64_t year = numbers[0], month = numbers[1], day = numbers[2];
            if (year != 0 || month != 0 || day != 0) {
                // A year beyond what the date holds is refused like a month or a day out of range.
                if (month < 1 || month > 12 || day < 1 || day > 31 || year > INT16_MAX) {
                    nuxo::VString error("!");
                    error.AppendString(text);
                    error.AppendUniChar(u'!');
                    StoreError(error);
                    return;
                }
                date = datum{int16_t(day), int16_t(month), int16_t(year)};
            }
        }
    }
    if (!read) EvalDate(text, date);
    champoper record{};
    record.type = constante;
    record.payload[0] = typkind_date;
    WriteTokenInt16(record.payload + 2, date.day);
    WriteTokenInt16(record.payload + 4, date.month);
    WriteTokenInt16(record.payload + 6, date.year);
    StoreChampOper(record);
}

void CParser::StoreTimeConstant() {
    nuxo::VString text;
    nuxo::UniChar unit;
    while (fLexer->Read(unit)) {
        if (unit == u'?' || unit == kLexTimeQuote) break;
        text.AppendUniChar(unit);
        if (!(unit == u' ' || unit == u':' || nuxo::VIntlMgr::IsDigit(unit)) || text.GetLength() > kMaxTimeUnits) {
            nuxo::VString error("?");
            error.AppendString(text);
            StoreError(error);
            return;
        }
    }
    int64_t seconds = 0;
    if (_FixedFormats()) {
        // Hours, minutes and seconds: the runs of digits in order, missing ones 0.
        int64_t parts[3] = {0, 0, 0};
        const int32_t length = text.GetLength();
        int32_t i = 1;
        for (int part = 0; part < 3; ++part) {
            while (i <= length && !nuxo::VIntlMgr::IsDigit(text.GetUniChar(i))) ++i;
            for (; i <= length && nuxo::VIntlMgr::IsDigit(text.GetUniChar(i)); ++i)
                if (parts[part] < kDigitCap) parts[part] = parts[part] * 10 + nuxo::VIntlMgr::CharDigitValue(text.GetUniChar(i));
        }
        seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
        if (parts[1] > 59 || parts[2] > 59 || seconds > INT32_MAX) seconds = 0;
    } else {
        // A time the reader refuses is 0, as in the fixed form.
        int32_t read = 0;
        if (EvalTime(text, read)) seconds = read;
    }
    champoper record{};
    record.type = constante;
    record.payload[0] = typkind_hour;
    WriteTokenInt32(record.payload + 2, int32_t(seconds));
    StoreChampOper(record);
}

void CParser::StoreExternal() {
    nuxo::VString text;
    nuxo::UniChar unit;
    while (fLexer->Read(unit)) {
        if (unit == 0x2018) break;
        if (text.GetLength() >= kMaxExternalUnits) break;
        text.AppendUniChar(unit);
    }
    champoper record{};
    const bool constant = calctoeknextname(record.payload, text);
    record.type = constant ? xconstant : externzq;
    // A run-time formula may not reach plug-in commands, whatever form names them.
    if (!constant && fEnabler != nullptr) {
        nuxo::VString error(u"\u2018");
        error.AppendString(text);
        error.AppendUniChar(0x2018);
        StoreError(error, 80);
        return;
    }
    StoreChampOper(record);
}

bool CParser::ValidStringNumber(const nuxo::VString& text, bool allowHex) const {
    const int32_t length = text.GetLength();
    if (allowHex && length > 2 && text.GetUniChar(1) == u'0' && (text.GetUniChar(2) | 0x20) == u'x') {
        for (int32_t i = 3; i <= length; ++i)
            if (!IsHexDigit(text.GetUniChar(i))) return false;
        return true;
    }
    const nuxo::UniChar decimal = _DecimalSeparator();
    int32_t i = 1;
    if (i <= length && (text.GetUniChar(i) == u'+' || text.GetUniChar(i) == u'-')) ++i;
    const bool leadingDigit = i <= length && IsAsciiDigit(text.GetUniChar(i));
    int32_t digits = 0;
    for (; i <= length && IsAsciiDigit(text.GetUniChar(i)); ++i) ++digits;
    if (i <= length && text.GetUniChar(i) == decimal) {
        for (++i; i <= length && IsAsciiDigit(text.GetUniChar(i)); ++i) ++digits;
    }
    if (digits == 0) return false;
    if (i > length) return true;
    if (!leadingDigit || (text.GetUniChar(i) | 0x20) != u'e') return false;
    ++i;
    if (i <= length && (text.GetUniChar(i) == u'+' || text.GetUniChar(i) == u'-')) ++i;
    int32_t exponentDigits = 0;
    for (; i <= length && IsAsciiDigit(text.GetUniChar(i)); ++i) ++exponentDigits;
    return exponentDigits > 0 && i > length;
}

bool CParser::GetFieldReference(const nuxo::VString& text, int16_t* table, int16_t* field) {
    *table = 0;
    *field = 0;
    const int32_t open = text.FindUniChar(u'[');
    if (open == 0) {
        if (fCurrentTable == nullptr || text.IsEmpty()) return false;
        *field = FindLanguageFieldByName(fCurrentTable, text, fVirtualStructMode);
        return *field != 0;
    }
    const int32_t close = open == 1 ? text.FindUniChar(u']', 2) : 0;
    if (close == 0) {
        fResult = kParseMisplacedBracket;
        return false;
    }
    nuxo::VString tablePart;
    SubText(text, 2, close - 2, tablePart);
    const int16_t last = fDatabase != nullptr ? fDatabase->GetLastTableNo() : 0;
    const int64_t number = TrailingNumber(tablePart);
    if (number >= 1 && number <= 65536 && number <= last)
        *table = int16_t(number);
    else
        *table = FindLanguageTableByName(fDatabase, tablePart, fVirtualStructMode);
    const ILanguageTable* proxy = GetLanguageTable(fDatabase, *table);
    if (proxy == nullptr) {
        *table = 0;
        return false;
    }
    nuxo::VString fieldPart;
    SubText(text, close + 1, text.GetLength() - close, fieldPart);
    if (fieldPart.IsEmpty()) return true;
    const int64_t fieldNumber = TrailingNumber(fieldPart);
    if (fieldNumber >= 1 && fieldNumber <= proxy->CountFields())
        *field = int16_t(fieldNumber);
    else
        *field = FindLanguageFieldByName(proxy, fieldPart, fVirtualStructMode);
    return *field != 0;
}

bool CParser::GetCurrentTableFieldReference(const nuxo::VString& text, int16_t* table, int16_t* field) {
    *table = 0;
    *field = 0;
    if (fCurrentTable == nullptr) return false;
    const int64_t number = TrailingNumber(text);
    if (number >= 1 && number <= 65536 && number <= fCurrentTable->CountFields())
        *field = int16_t(number);
    else
        *field = FindLanguageFieldByName(fCurrentTable, text, fVirtualStructMode);
    if (*field == 0) return false;
    if (fForceFullyQualified) *table = fCurrentTable->GetTableNo();
    return true;
}

bool CParser::ParseTokenInIdentifier(const nuxo::VString& text, champoper* record) {
    const int32_t length = text.GetLength();
    const int32_t last = text.FindUniChar(u':', length, true);
    if (last <= 0 || last == length) return false;
    if (text.GetUniChar(last + 1) == u'C') {
        const int64_t command = DigitsValue(text, last + 2, length - last - 1);
        if (command < 1 || command > 32767 || command > fLanguage->CountCommands()) return false;
        if (fEnabler != nullptr && !fEnabler->IsCmdEnabled(int32_t(command))) {
            *record = champoper{};
            record->type = errchar;
            VStringToTokenString(text, record->payload + 2, 81);
            return true;
        }
        *record = champoper{};
        record->type = fonction;
        WriteTokenInt16(record->payload, int32_t(command));
        return true;
    }
    const int64_t index = DigitsValue(text, last + 1, length - last);
    if (index < 1 || index > 65535 || last < 3) return false;
    const int32_t previous = text.FindUniChar(u':', last - 1, true);
    if (previous <= 0 || previous + 1 >= last) return false;
    const nuxo::UniChar letter = text.GetUniChar(previous + 1);
    if (letter != u'P' && letter != u'K') return false;
    const int64_t number = DigitsValue(text, previous + 2, last - previous - 2);
    if (number < 1 || number > 65535) return false;
    *record = champoper{};
    if (letter == u'P' && fEnabler != nullptr) {
        // A run-time formula may not reach plug-in commands, whatever form names them.
        record->type = errchar;
        VStringToTokenString(text, record->payload + 2, 81);
        return true;
    }
    record->type = letter == u'P' ? externzq : xconstant;
    record->payload[0] = kBinaryTokenStringLength;
    record->payload[1] = kBinaryTokenStringMarker;
    WriteTokenInt16(record->payload + 2, int32_t(number));
    WriteTokenInt16(record->payload + 4, int32_t(index));
    return true;
}
