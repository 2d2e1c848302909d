// The formula builder. Tokens go into the buffer in stored form: reals as 10-byte extended reals,
// strings as Pascal strings in even slots. A group of tokens (a variable with its indexes, a long
// comment) is appended whole or not at all.
#include "VZqFormulaBuilder.h"

#include <algorithm>
#include <cstring>

#include "CVConversions.h"
#include "ExtendedReals.h"
#include "TokenSizes.h"
#include "TokenStrings.h"
#include "ZqArrays.h"
#include "calculs.h"
#include "nuxo/VString.h"

using nuxo::VSize;

namespace {

constexpr int32_t kCommentPieceBytes = 251;

// Whether the type is one of the 2-byte tokens PutKeyword writes.
bool IsKeywordType(calctyp type) {
    switch (type) {
        case pareng: case parend: case virgule: case assigne: case spec1:
        case tantque: case fintant: case si: case sinon: case finsi: case caseof: case deuxpoint: case endcase:
        case leftbracket: case rightbracket: case pointeur: case pour: case finpour: case repeter: case jusqua:
        case leftstring: case rightstring: case beginSQL: case endSQL: case tokenLeftSubscript:
        case tokenRightSubscript: case tokenForEach: case tokenEndForEach: case tokenUse: case tokenEndUse:
        case tokenDeclarationVar: case tokenDeclarationType: case tokenDeclarationSeparator:
        case tokenDeclarationMethod:
            return true;
        default:
            return false;
    }
}

// Where a UTF-8 text of `length` bytes may be cut at or before `limit` without splitting a character.
int32_t CutUTF8(const uint8_t* text, int32_t length, int32_t limit) {
    if (length <= limit) return length;
    int32_t cut = limit;
    while (cut > 0 && (text[cut] & 0xC0) == 0x80) --cut;
    return cut;
}

}  // namespace

uint8_t* VZqFormulaBuilder::_Reserve(int32_t count) {
    int32_t needed = fLength + count;
    if (needed > kMaxFormulaTokenLength) return nullptr;
    if (VSize(needed) > fBuffer.GetAllocatedSize() && !fBuffer._EnlargeAmortized(VSize(needed))) return nullptr;
    return static_cast<uint8_t*>(fBuffer.GetDataPtr()) + fLength;
}

uint8_t* VZqFormulaBuilder::_ReserveConstant(uint8_t kind, int32_t size) {
    uint8_t* room = _Reserve(size);
    if (room != nullptr) {
        room[0] = constante;
        room[1] = 0;
        room[2] = kind;
        room[3] = 0;
    }
    return room;
}

bool VZqFormulaBuilder::_PutBytes(const uint8_t* bytes, int32_t count) {
    uint8_t* room = _Reserve(count);
    if (room == nullptr) return false;
    std::memcpy(room, bytes, size_t(count));
    fLength += count;
    return true;
}

bool VZqFormulaBuilder::_PutNamed(calctyp type, const uint8_t* pascal) {
    int32_t size = 2 + TokenStringSlot(pascal[0]);
    uint8_t* room = _Reserve(size);
    if (room == nullptr) return false;
    room[0] = uint8_t(type);
    room[1] = 0;
    std::memcpy(room + 2, pascal, size_t(pascal[0]) + 1);
    if ((pascal[0] & 1) == 0) room[size - 1] = 0;  // the pad byte of an even length
    fLength += size;
    return true;
}

bool VZqFormulaBuilder::_PutRealConstant(double real) {
    uint8_t* room = _ReserveConstant(typkind_real, 14);
    if (room == nullptr) return false;
    Convert8To10(real, room + 4);
    fLength += 14;
    return true;
}

bool VZqFormulaBuilder::_PutStringConstant(const uint8_t* pascal) {
    int32_t size = 4 + TokenStringSlot(pascal[0]);
    uint8_t* room = _ReserveConstant(typkind_alpha, size);
    if (room == nullptr) return false;
    std::memcpy(room + 4, pascal, size_t(pascal[0]) + 1);
    if ((pascal[0] & 1) == 0) room[size - 1] = 0;
    fLength += size;
    return true;
}

bool VZqFormulaBuilder::Put(const champoper* token) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(token);
    if (token->type == constante) {
        uint8_t kind = token->payload[0];
        if (kind == typkind_real) {
            double real;
            std::memcpy(&real, token->payload + 2, sizeof real);
            uint8_t* room = _Reserve(14);
            if (room == nullptr) return false;
            std::memcpy(room, bytes, 4);
            Convert8To10(real, room + 4);
            fLength += 14;
            return true;
        }
        if (kind == typkind_string) return true;  // readers step over these, but nothing writes them
    }
    if (token->type == comment && IsBlockCommentFlag(token->flag)) {
        // The opening and closing marks of a block comment carry no text.
        const uint8_t mark[6] = {uint8_t(comment), token->flag, 0, 0, 0, 0};
        uint8_t kind = uint8_t(token->flag & ~kTokenFlagLineBreak);
        if (kind == kCommentBlockOpen || kind == kCommentBlockClose) return _PutBytes(mark, 6);
    }
    int32_t size = tokens_internal::StoredTokenSize(bytes, kMaxTokenSize);
    if (size == tokens_internal::kNeverStored || size == tokens_internal::kUnsizedConstant) return true;
    if (size < 0) return false;
    return _PutBytes(bytes, size);
}

bool VZqFormulaBuilder::PutKeyword(calctyp type) {
    if (!IsKeywordType(type)) return false;
    const uint8_t token[2] = {uint8_t(type), 0};
    return _PutBytes(token, 2);
}

bool VZqFormulaBuilder::PutOperation(uint8_t op) {
    const uint8_t token[4] = {uint8_t(operation), 0, op, 0};
    return _PutBytes(token, 4);
}

bool VZqFormulaBuilder::PutCommand(int32_t number) {
    if (number < 0 || number > INT16_MAX) return false;
    uint8_t token[4] = {uint8_t(fonction), 0, 0, 0};
    WriteTokenInt16(token + 2, number);
    return _PutBytes(token, 4);
}

bool VZqFormulaBuilder::PutParameter(int16_t number) {
    uint8_t token[4] = {uint8_t(parametre), 0, 0, 0};
    WriteTokenInt16(token + 2, number);
    return _PutBytes(token, 4);
}

bool VZqFormulaBuilder::PutField(int16_t table, int16_t field) {
    uint8_t token[8] = {uint8_t(xcritere), 0};
    WriteTokenInt16(token + 2, field);
    WriteTokenInt16(token + 4, table);
    WriteTokenInt16(token + 6, 0);
    return _PutBytes(token, 8);
}

bool VZqFormulaBuilder::PutVariable(const vardef& variable) {
    calctyp type;
    switch (variable.category) {
        case 0: type = localvar; break;
        case 1: type = variab; break;
        case 2: type = globglobvar; break;
        default: return false;
    }
    int32_t start = fLength;
    bool ok = _PutNamed(type, variable.name);
    if (ok && variable.index1 != -1) {
        ok = PutKeyword(leftbracket) && _PutRealConstant(variable.index1) && PutKeyword(rightbracket);
        if (ok && variable.index2 != -1)
            ok = PutKeyword(leftbracket) && _PutRealConstant(variable.index2) && PutKeyword(rightbracket);
    }
    if (!ok) fLength = start;
    return ok;
}

bool VZqFormulaBuilder::PutConstant(double real) { return _PutRealConstant(real); }

bool VZqFormulaBuilder::PutConstant(const nuxo::VString& text) {
    uint8_t pascal[256];
    VStringToTokenString(text, pascal, sizeof pascal);
    return _PutStringConstant(pascal);
}

bool VZqFormulaBuilder::PutConstant(const champvar* value) {
    uint8_t kind = value->kind;
    if (IsAlphaKind(kind)) {
        nuxo::VString text;
        uint8_t pascal[256];
        if (!CVToString(value, text) || !VStringToTokenString(text, pascal, sizeof pascal)) return false;
        return _PutStringConstant(pascal);
    }
    if (IsNumericalKind(kind)) {
        double real = 0;
        return CVToReal(value, &real) && _PutRealConstant(real);
    }
    if (kind == typkind_date) {
        uint8_t* room = _ReserveConstant(typkind_date, 10);
        if (room == nullptr) return false;
        datum date = value->u.date;
        WriteTokenInt16(room + 4, date.day);
        WriteTokenInt16(room + 6, date.month);
        WriteTokenInt16(room + 8, date.year);
        fLength += 10;
        return true;
    }
    if (kind == typkind_hour) {
        uint8_t* room = _ReserveConstant(typkind_hour, 8);
        if (room == nullptr) return false;
        WriteTokenInt32(room + 4, value->u.hour);
        fLength += 8;
        return true;
    }
    return false;
}

bool VZqFormulaBuilder::PutMember(const nuxo::VString& name) {
    uint8_t pascal[256];
    VStringToTokenString(name, pascal, sizeof pascal);
    return _PutNamed(tokenMember, pascal);
}

bool VZqFormulaBuilder::PutComment(const nuxo::VString& text) {
    nuxo::VMemoryBuffer<> utf8;
    if (!text.ToBuffer(utf8, nuxo::VTC_UTF_8)) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(utf8.GetDataPtr());
    int32_t remaining = int32_t(std::min<VSize>(utf8.GetDataSize(), VSize(INT32_MAX)));
    int32_t start = fLength;
    do {
        int32_t piece = CutUTF8(bytes, remaining, kCommentPieceBytes);
        if (piece == 0 && remaining > 0) piece = std::min(remaining, kCommentPieceBytes);  // not UTF-8: cut anywhere
        int32_t size = 4 + TokenStringSlot(piece);
        uint8_t* room = _Reserve(size);
        if (room == nullptr) {
            fLength = start;
            return false;
        }
        room[0] = comment;
        room[1] = 0;
        room[2] = 0;
        room[3] = 0;
        room[4] = uint8_t(piece);
        if (piece > 0) std::memcpy(room + 5, bytes, size_t(piece));
        if ((piece & 1) == 0) room[size - 1] = 0;
        fLength += size;
        bytes += piece;
        remaining -= piece;
    } while (remaining > 0);
    return true;
}

bool VZqFormulaBuilder::PutFormula(calcrec** formula) {
    if (formula == nullptr) return true;
    int32_t length = GetFormulaTokenLength(formula);
    return length == 0 || _PutBytes(FormulaTokens(formula), length);
}

calcrec** VZqFormulaBuilder::Create() const {
    calcrec** formula = AllocateFormula(std::max(fLength + kFormulaHeaderSize, 32));
    if (formula == nullptr) return nullptr;
    InitFormulaHeader(*formula, fLength);
    if (fLength > 0) std::memcpy(FormulaTokens(formula), fBuffer.GetDataPtr(), size_t(fLength));
    return formula;
}
