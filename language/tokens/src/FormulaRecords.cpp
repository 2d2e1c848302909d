// Formula blocks and the token readers. The block is a legacy handle (its master keeps the size
// asked for); the readable tokens are the header's token length cut to the data the block holds,
// and a token that would pass that limit, or whose size cannot be known, reads as the end.
#include "vzqtokens.h"

#include <algorithm>
#include <cstring>

#include "ExtendedReals.h"
#include "TokenSizes.h"
#include "calculs.h"

namespace {

constexpr uint8_t kSignature[6] = {0x45, 0x56, 0x53, 0x52, 0x4F, 0x49};

// The token in place and the bytes it takes, or null for the end token; moves the position.
const uint8_t* ReadToken(calcrec** formula, int16_t* position, int32_t* outSize) {
    int32_t limit = GetFormulaTokenLength(formula);
    int32_t pos = *position;
    if (pos < 0 || pos >= limit) return nullptr;
    const uint8_t* token = FormulaTokens(formula) + pos;
    int32_t available = limit - pos;
    int32_t size = tokens_internal::StoredTokenSize(token, available);
    if (size == tokens_internal::kNeverStored) {
        *position = int16_t(std::min(pos + 2, limit));
        return nullptr;
    }
    if (size == tokens_internal::kUnsizedConstant) {
        // Shown once so that checks see it, then the line ends: its extent is unknown.
        *position = int16_t(limit);
        *outSize = std::min(available, kMaxTokenSize);
        return token;
    }
    if (size < 0 || size > available) return nullptr;
    *position = int16_t(pos + size);
    *outSize = size;
    return token;
}

champoper* NullToken() {
    static thread_local champoper sNull{};
    sNull.type = plusrien;
    return &sNull;
}

// Copies the token out, or makes the copy the end token for null.
void CopyToken(const uint8_t* stored, int32_t size, champoper* token) {
    if (stored == nullptr) {
        token->type = plusrien;
        token->flag = 0;
        return;
    }
    std::memcpy(token, stored, size_t(size));
    if (token->type == constante && size == 14 && token->payload[0] == typkind_real) {
        double real;
        Convert10To8(stored + 4, &real);
        std::memcpy(token->payload + 2, &real, sizeof real);
    }
}

}  // namespace

void InitFormulaHeader(calcrec* record, int32_t tokenLength) {
    record->reserved = 0;
    std::memset(record->reserved2, 0, sizeof record->reserved2);
    std::memcpy(record->signature, kSignature, sizeof kSignature);
    WriteTokenInt16(reinterpret_cast<uint8_t*>(&record->version), kFormulaVersionUnicode);
    WriteTokenInt16(reinterpret_cast<uint8_t*>(&record->length), tokenLength);
}

calcrec** AllocateFormula(int32_t size) {
    if (size < 0) return nullptr;
    return reinterpret_cast<calcrec**>(nouvhandle(size, 0));
}

calcrec** CreateFormula() {
    calcrec** formula = AllocateFormula(32);
    if (formula != nullptr) InitFormulaHeader(*formula, 0);
    return formula;
}

int32_t GetFormulaSize(calcrec** formula) { return GetHandleSize(reinterpret_cast<Handle>(formula)); }

calcrec** DuplicateFormula(calcrec** formula) {
    Handle copy = nullptr;
    if (formula == nullptr || handletohandle(reinterpret_cast<Handle>(formula), &copy) != 0) return nullptr;
    return reinterpret_cast<calcrec**>(copy);
}

void DisposeFormula(calcrec**& formula) {
    Handle h = reinterpret_cast<Handle>(formula);
    effhandle(&h);
    formula = nullptr;
}

bool ResizeFormula(calcrec**& formula, int32_t size) {
    if (formula == nullptr) return false;
    calcrec** resized = AllocateFormula(size);
    if (resized == nullptr) return false;
    int32_t kept = std::min(size, GetFormulaSize(formula));
    if (kept > 0) std::memcpy(*resized, *formula, size_t(kept));
    if (size >= 4) {
        uint8_t* lengthField = reinterpret_cast<uint8_t*>(*resized) + 2;
        int32_t room = std::max(size - kFormulaHeaderSize, 0);
        if (ReadTokenInt16(lengthField) > room) WriteTokenInt16(lengthField, room);
    }
    DisposeFormula(formula);
    formula = resized;
    return true;
}

int32_t GetFormulaTokenLength(calcrec** formula) {
    int32_t room = GetFormulaSize(formula) - kFormulaHeaderSize;
    if (room <= 0) return 0;
    int32_t length = ReadTokenInt16(reinterpret_cast<const uint8_t*>(*formula) + 2);
    return std::clamp(length, 0, room);
}

void clearfilfield(calcrec** formula, int16_t position) {
    if (position >= 0 && position + 1 < GetFormulaTokenLength(formula)) FormulaTokens(formula)[position + 1] = 0;
}

int32_t GetTokenSize(const champoper* token) {
    int32_t size = tokens_internal::StoredTokenSize(reinterpret_cast<const uint8_t*>(token), kMaxTokenSize);
    return size > 0 ? size : 0;
}

void get2champWithComment(calcrec** formula, champoper** token, int16_t* position) {
    int32_t size = 0;
    const uint8_t* stored = ReadToken(formula, position, &size);
    *token = stored != nullptr ? reinterpret_cast<champoper*>(const_cast<uint8_t*>(stored)) : NullToken();
}

void getchampWithComment(calcrec** formula, champoper* token, int16_t* position) {
    int32_t size = 0;
    const uint8_t* stored = ReadToken(formula, position, &size);
    CopyToken(stored, size, token);
}

void get2champ(calcrec** formula, champoper** token, int16_t* position) {
    for (;;) {
        int32_t size = 0;
        const uint8_t* stored = ReadToken(formula, position, &size);
        if (stored == nullptr) {
            *token = NullToken();
            return;
        }
        if (stored[0] != comment || !IsBlockCommentFlag(stored[1])) {
            *token = reinterpret_cast<champoper*>(const_cast<uint8_t*>(stored));
            return;
        }
    }
}

void getchamp(calcrec** formula, champoper* token, int16_t* position) {
    for (;;) {
        int32_t size = 0;
        const uint8_t* stored = ReadToken(formula, position, &size);
        if (stored == nullptr || stored[0] != comment || !IsBlockCommentFlag(stored[1])) {
            CopyToken(stored, size, token);
            return;
        }
    }
}
