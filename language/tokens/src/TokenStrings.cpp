// Token strings and the conversions of whole formulas between UTF-8 and Mac Roman. A converted
// string may change its slot size, so the formula is grown or shrunk around it; the token length
// never passes the largest a packed line can carry, and a formula that cannot grow keeps its
// string. ASCII strings are the same in both encodings and are never touched.
#include "TokenStrings.h"

#include <algorithm>
#include <cstring>

#include "VUniToMacConverter.h"
#include "calculs.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VString.h"
#include "nuxo/VTask.h"
#include "nuxo/VTextConverter.h"
#include "nuxo/VTextConverters.h"

using nuxo::VIndex;
using nuxo::VSize;
using nuxo::VTC_UTF_8;

namespace {

constexpr int32_t kMacRomanScript = 0;
constexpr int32_t kMaxUnitsFromUTF8 = 512;

int32_t PascalRoom(int32_t capacity) { return std::clamp(capacity - 1, 0, 255); }

bool IsAscii(const uint8_t* bytes, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (bytes[i] >= 0x80) return false;
    return true;
}

// Units to UTF-8 within room bytes, never splitting a character; the bytes written.
int32_t UnitsToUTF8(const UniChar* units, int32_t count, uint8_t* out, int32_t room, int32_t* outConsumed) {
    VIndex consumed = 0;
    VSize produced = 0;
    nuxo::VTextConverters::Get()->GetStdLibFromUnicodeConverter()->Convert(units, count, consumed, out, VSize(room),
                                                                         produced);
    if (outConsumed != nullptr) *outConsumed = consumed;
    return int32_t(produced);
}

// The index of the first byte where the two runs differ (the shorter length when one is a prefix).
int32_t FirstDifference(const uint8_t* a, int32_t countA, const uint8_t* b, int32_t countB) {
    int32_t i = 0;
    while (i < countA && i < countB && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

bool VStringToTokenString(const nuxo::VString& text, uint8_t* out, int32_t capacity) {
    if (capacity < 1) return false;
    int32_t consumed = 0;
    out[0] = uint8_t(UnitsToUTF8(text.GetCPointer(), text.GetLength(), out + 1, PascalRoom(capacity), &consumed));
    return consumed == text.GetLength();
}

void TokenStringToVString(const uint8_t* tokenString, nuxo::VString& text) {
    text.Clear();
    if (tokenString[0] > 0) text.FromBlock(tokenString + 1, tokenString[0], VTC_UTF_8);
}

bool MacPStringToUTF8(const uint8_t* source, uint8_t* out, int32_t capacity, int32_t* lost) {
    VUniToMacConverter* mac = GetUniToMacConverter(kMacRomanScript);
    if (mac == nullptr || capacity < 1) return false;
    int32_t n = source[0];
    UniChar units[256];
    const uint8_t* s = source + 1;
    UniChar* d = units;
    if (!mac->Mac2Uni(s, d, units + 256, n)) return false;
    int32_t count = int32_t(d - units);
    int32_t consumed = 0;
    out[0] = uint8_t(UnitsToUTF8(units, count, out + 1, PascalRoom(capacity), &consumed));
    if (lost != nullptr && consumed < count) {
        // What the result gives back in Mac Roman, against the source.
        uint8_t back[256];
        const UniChar* u = units;
        uint8_t* b = back;
        mac->Uni2Mac(u, b, back + sizeof back, consumed);
        *lost = n - FirstDifference(back, int32_t(b - back), source + 1, n);
    }
    return true;
}

bool MacPStringFromUTF8(const uint8_t* source, uint8_t* out, int32_t capacity, int32_t* lost) {
    VUniToMacConverter* mac = GetUniToMacConverter(kMacRomanScript);
    if (mac == nullptr || capacity < 1) return false;
    int32_t n = source[0];
    UniChar units[kMaxUnitsFromUTF8];
    VSize bytesConsumed = 0;
    VIndex count = 0;
    if (n > 0 && !nuxo::VTextConverters::Get()->GetStdLibToUnicodeConverter()->Convert(
                     source + 1, VSize(n), bytesConsumed, units, kMaxUnitsFromUTF8, count))
        return false;
    const UniChar* u = units;
    uint8_t* d = out + 1;
    mac->Uni2Mac(u, d, out + 1 + PascalRoom(capacity), count);
    out[0] = uint8_t(d - (out + 1));
    int32_t consumed = int32_t(u - units);
    if (lost != nullptr && (consumed < count || int32_t(bytesConsumed) < n)) {
        // What the result gives back in UTF-8, against the source.
        UniChar again[256];
        const uint8_t* m = out + 1;
        UniChar* a = again;
        mac->Mac2Uni(m, a, again + 256, out[0]);
        uint8_t back[1024];
        int32_t backCount = UnitsToUTF8(again, int32_t(a - again), back, sizeof back, nullptr);
        *lost = n - FirstDifference(back, backCount, source + 1, n);
    }
    return true;
}

namespace {

// Sets the formula's token length; the block must hold it.
void SetTokenLength(calcrec** formula, int32_t length) {
    WriteTokenInt16(reinterpret_cast<uint8_t*>(*formula) + 2, length);
}

// Makes the block hold `length` token bytes; false (nothing changed) when it cannot.
bool EnsureRoom(calcrec**& formula, int32_t length) {
    if (length > kMaxFormulaTokenLength) return false;
    if (GetFormulaSize(formula) >= length + kFormulaHeaderSize) return true;
    return ResizeFormula(formula, length + kFormulaHeaderSize);
}

// Converts the Pascal string at `offset` of the tokens (the end of the token before `position`).
void ConvertStringAt(calcrec**& formula, int16_t& position, int32_t offset, TokenStringConverter converter,
                     uint8_t* overflow) {
    if (overflow != nullptr) overflow[0] = 0;
    int32_t tokenLength = GetFormulaTokenLength(formula);
    const uint8_t* string = FormulaTokens(formula) + offset;
    int32_t n = string[0];
    int32_t oldSlot = TokenStringSlot(n);
    int32_t slotEnd = offset + oldSlot;
    if (slotEnd > tokenLength || IsAscii(string + 1, n)) return;
    uint8_t converted[256];
    int32_t lostCount = 0;
    if (!converter(string, converted, sizeof converted, overflow != nullptr ? &lostCount : nullptr)) return;
    int32_t delta = TokenStringSlot(converted[0]) - oldSlot;
    if (delta > 0 && !EnsureRoom(formula, tokenLength + delta)) return;
    uint8_t* tokens = FormulaTokens(formula);
    if (overflow != nullptr && lostCount > 0) {
        lostCount = std::min(lostCount, n);
        overflow[0] = uint8_t(lostCount);
        std::memcpy(overflow + 1, tokens + offset + 1 + n - lostCount, size_t(lostCount));
    }
    if (delta != 0) std::memmove(tokens + slotEnd + delta, tokens + slotEnd, size_t(tokenLength - slotEnd));
    std::memcpy(tokens + offset, converted, size_t(converted[0]) + 1);
    if ((converted[0] & 1) == 0) tokens[offset + TokenStringSlot(converted[0]) - 1] = 0;
    position = int16_t(position + delta);
    SetTokenLength(formula, tokenLength + delta);
}

// Converts what a string constant lost into further constants joined to it by "+", inserted at
// the position.
void PlaceOverflow(calcrec**& formula, int16_t& position, uint8_t* overflow, TokenStringConverter converter) {
    while (overflow[0] > 0) {
        uint8_t piece[256];
        int32_t lostAgain = 0;
        if (!converter(overflow, piece, sizeof piece, &lostAgain)) return;
        if (lostAgain >= overflow[0]) return;  // no progress: the rest cannot be converted
        int32_t insert = 4 + 4 + TokenStringSlot(piece[0]);
        int32_t tokenLength = GetFormulaTokenLength(formula);
        if (!EnsureRoom(formula, tokenLength + insert)) return;
        uint8_t* at = FormulaTokens(formula) + position;
        std::memmove(at + insert, at, size_t(tokenLength - position));
        const uint8_t plus[8] = {uint8_t(operation), 0, op_plus, 0, uint8_t(constante), 0, typkind_alpha, 0};
        std::memcpy(at, plus, sizeof plus);
        std::memcpy(at + 8, piece, size_t(piece[0]) + 1);
        if ((piece[0] & 1) == 0) at[insert - 1] = 0;
        position = int16_t(position + insert);
        SetTokenLength(formula, tokenLength + insert);
        if (lostAgain > 0) std::memmove(overflow + 1, overflow + 1 + overflow[0] - lostAgain, size_t(lostAgain));
        overflow[0] = uint8_t(std::max(lostAgain, 0));
    }
}

}  // namespace

void ConvertTokenString(calcrec**& formula, int16_t& position, uint8_t* string, TokenStringConverter converter,
                        uint8_t* overflow) {
    if (overflow != nullptr) overflow[0] = 0;
    if (formula == nullptr || GetFormulaTokenLength(formula) == 0) return;
    const uint8_t* tokens = FormulaTokens(formula);
    if (string < tokens || string >= tokens + GetFormulaTokenLength(formula)) return;
    ConvertStringAt(formula, position, int32_t(string - tokens), converter, overflow);
}

void ConvertTokenStrings(calcrec**& formula, TokenStringConverter converter) {
    if (formula == nullptr) return;
    int16_t position = 0;
    for (;;) {
        int32_t start = position;
        champoper* token;
        get2champWithComment(formula, &token, &position);
        if (token->type == plusrien) return;
        switch (token->type) {
            case variab:
            case xproc:
            case localvar:
            case globglobvar:
                ConvertStringAt(formula, position, start + 2, converter, nullptr);
                break;
            case externzq:
            case xconstant:
                // The binary form of a plug-in command's string is no text.
                if (!(token->payload[0] == 5 && token->payload[1] == 2))
                    ConvertStringAt(formula, position, start + 2, converter, nullptr);
                break;
            case comment:
                if (token->flag >= 3) token->flag = 0;
                ConvertStringAt(formula, position, start + 4, converter, nullptr);
                break;
            case errchar:
            case codeSQL:
                ConvertStringAt(formula, position, start + 4, converter, nullptr);
                break;
            case constante: {
                uint8_t kind = token->payload[0];
                if (kind != typkind_alpha && kind != typkind_string) break;
                // The reader ends the line after a constant it cannot size; only sized ones are here.
                if (start + GetTokenSize(token) != position) break;
                uint8_t overflow[256];
                ConvertStringAt(formula, position, start + (kind == typkind_alpha ? 4 : 6), converter, overflow);
                PlaceOverflow(formula, position, overflow, converter);
                break;
            }
            default:
                break;
        }
    }
}

void ConvertAsciiFormulaToUnicode(calcrec**& formula) { ConvertTokenStrings(formula, MacPStringToUTF8); }

void ConvertUnicodeFormulaToAscii(calcrec**& formula) { ConvertTokenStrings(formula, MacPStringFromUTF8); }

void UpperStringForCompiler(const uint8_t* tokenString, uint8_t* out, int32_t capacity) {
    if (capacity < 1) return;
    int32_t n = std::min<int32_t>(tokenString[0], PascalRoom(capacity));
    if (IsAscii(tokenString + 1, n)) {
        out[0] = uint8_t(n);
        for (int32_t i = 1; i <= n; ++i) {
            uint8_t c = tokenString[i];
            out[i] = (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c;
        }
        return;
    }
    uint8_t cut[256];
    cut[0] = uint8_t(n);
    std::memcpy(cut + 1, tokenString + 1, size_t(n));
    nuxo::VString text;
    TokenStringToVString(cut, text);
    UpperStringForCompiler(text);
    VStringToTokenString(text, out, capacity);
}

void UpperStringForCompiler(nuxo::VString& text) {
    int32_t length = text.GetLength();
    const UniChar* units = text.GetCPointer();
    for (int32_t i = 0; i < length; ++i) {
        if (units[i] >= 0x80) {
            nuxo::VIntlMgr* intl = nuxo::VTask::GetCurrentIntlManager();
            if (intl != nullptr) intl->ToUpperLowerCase(text, false, true);
            return;
        }
    }
    for (int32_t i = 1; i <= length; ++i) {
        UniChar c = text.GetUniChar(i);
        if (c >= 'a' && c <= 'z') text.SetUniChar(i, UniChar(c - 'a' + 'A'));
    }
}

nuxo::VString GetTokenFunctionName(const champoper* token, std::map<int32_t, int32_t>* keywords) {
    nuxo::VString name;
    if (token->type != tokenClassFunction) return name;
    TokenStringToVString(token->payload, name);
    int32_t comma = name.FindUniChar(',');
    if (comma == 0) return name;
    int32_t length = name.GetLength();
    for (int32_t i = comma; i + 2 <= length && name.GetUniChar(i) == ',' && name.GetUniChar(i + 1) == 'k'; i += 3) {
        UniChar c = name.GetUniChar(i + 2);
        if (c > '0' && c < 'P' && keywords != nullptr) ++(*keywords)[c - '0'];
    }
    name.Truncate(comma - 1);
    return name;
}
