// Formula records: one tokenised line of method text (or a stand-alone expression) in one block,
// a 16-byte header then the tokens back to back. The layout is also the stored one (methods are
// kept as arrays of these records), so every field is little-endian and every token has an even
// size. Records come from stored and exchanged data: every reader here stays inside the block and
// every walk ends, whatever the bytes say.
#pragma once

#include <cstdint>

#include "LegacyHandles.h"

// Token types, stored in the first byte of each token. The same alias the dictionary uses for its
// keyword types.
using calctyp = int16_t;

enum : calctyp {
    operation = 0,
    fonction = 1,
    constante = 2,
    xcritere = 3,
    pareng = 4,
    parend = 5,
    virgule = 6,
    assigne = 7,
    plusrien = 8,
    variab = 9,
    ordre = 10,
    xproc = 11,
    spec1 = 12,
    parametre = 13,
    tantque = 14,
    fintant = 15,
    si = 16,
    sinon = 17,
    finsi = 18,
    caseof = 19,
    deuxpoint = 20,
    endcase = 21,
    externzq = 22,
    comment = 23,
    leftbracket = 24,
    rightbracket = 25,
    localvar = 26,
    errchar = 27,
    pointeur = 28,
    pour = 29,
    finpour = 30,
    repeter = 31,
    jusqua = 32,
    leftstring = 33,
    rightstring = 34,
    globglobvar = 35,
    xconstant = 36,
    beginSQL = 37,
    endSQL = 38,
    codeSQL = 39,
    unused = 40,
    tokenMember = 41,
    tokenVariable = 42,
    tokenLeftSubscript = 43,
    tokenRightSubscript = 44,
    tokenForEach = 46,
    tokenEndForEach = 47,
    tokenUse = 49,
    tokenEndUse = 50,
    tokenClassFunction = 52,
    tokenClassExtends = 53,
    tokenClassConstructor = 54,
    tokenDeclarationVar = 55,
    tokenDeclarationType = 56,
    tokenDeclarationSeparator = 57,
    tokenPrimitiveType = 58,
    tokenDeclarationMethod = 59,
    lastTokenConst = 60,
};

// Operators of `operation` tokens (byte 2); what each computes belongs to the interpreter.
enum optyp : uint8_t {
    op_plus = 0,
    op_minus = 1,
    op_divide = 2,
    op_multiply = 3,
    op_less = 4,
    op_greater = 5,
    op_equal = 6,
    op_notEqual = 7,
    op_and = 8,
    op_or = 9,
    op_power = 10,
    op_lessOrEqual = 11,
    op_greaterOrEqual = 12,
    op_plusMinus = 13,
    op_scaleHorizontal = 14,
    op_scaleVertical = 15,
    op_integerDivide = 16,
    op_modulo = 17,
    op_xor = 18,
    op_not = 19,
    op_shiftRight = 20,
    op_shiftLeft = 21,
    op_bitSet = 22,
    op_bitClear = 23,
    op_bitTest = 24,
};

// Flag byte values.
constexpr uint8_t kTokenFlagLineBreak = 2;  // the source line continues after this token
constexpr uint8_t kCommentBlockOpen = 244;
constexpr uint8_t kCommentBlockClose = 248;
constexpr uint8_t kCommentBlockLine = 252;

// Format versions: 13 token strings in UTF-8, 12 in Mac Roman, 11 and below flags carry nothing.
constexpr int16_t kFormulaVersionUnicode = 13;
constexpr int16_t kFormulaVersionMacRoman = 12;

constexpr int32_t kFormulaHeaderSize = 16;
// The largest token length: a packed line stores token length + 18 in an int16.
constexpr int32_t kMaxFormulaTokenLength = 32749;
// The largest token, and the size of a token copy.
constexpr int32_t kMaxTokenSize = 264;
// The deepest subtable path a field token may hold.
constexpr int16_t kMaxFieldPath = 128;

#pragma pack(push, 1)
struct calcrec {
    int16_t reserved;
    int16_t length;  // bytes of tokens after the header
    uint8_t reserved2[4];
    uint8_t signature[6];
    int16_t version;
};

// One token, as stored (pointer readers) or as copied out (a real constant then holds a double
// at byte 4). Multi-byte fields are little-endian and unaligned: read them with the helpers below.
struct champoper {
    uint8_t type;
    uint8_t flag;
    uint8_t payload[kMaxTokenSize - 2];
};
#pragma pack(pop)
static_assert(sizeof(calcrec) == kFormulaHeaderSize);
static_assert(sizeof(champoper) == kMaxTokenSize);

// Little-endian fields of tokens and headers.
inline int16_t ReadTokenInt16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }
inline void WriteTokenInt16(uint8_t* p, int32_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}
inline int32_t ReadTokenInt32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}
inline void WriteTokenInt32(uint8_t* p, int32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(value) >> (8 * i));
}
inline int64_t ReadTokenInt64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return int64_t(v);
}
inline void WriteTokenInt64(uint8_t* p, int64_t value) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(uint64_t(value) >> (8 * i));
}

// The slot a Pascal string of length n takes in a token: n + 1 rounded up to even.
constexpr int32_t TokenStringSlot(int32_t n) { return (n + 2) & ~1; }

// Whether a comment flag marks a piece of a block comment; the line-break bit does not count.
inline bool IsBlockCommentFlag(uint8_t flag) {
    uint8_t kind = uint8_t(flag & ~kTokenFlagLineBreak);
    return kind == kCommentBlockOpen || kind == kCommentBlockClose || kind == kCommentBlockLine;
}

// ---- formula blocks

// A zero-filled formula of size data bytes; null when memory is short or the size is negative.
calcrec** AllocateFormula(int32_t size);
// An empty formula: 32 data bytes, signature and version 13, no tokens.
calcrec** CreateFormula();
// The data size asked for (0 for null).
int32_t GetFormulaSize(calcrec** formula);
// A copy of all data bytes; null for null or when memory is short.
calcrec** DuplicateFormula(calcrec** formula);
void DisposeFormula(calcrec**& formula);
// Replaces the block by a zero-filled one of size data bytes holding the first bytes of the old
// one; the header's token length is cut to what the new size holds. False (the reference
// untouched) for null or when memory is short.
bool ResizeFormula(calcrec**& formula, int32_t size);
// Writes the 16-byte header of a new formula: signature, version 13, token length.
void InitFormulaHeader(calcrec* record, int32_t tokenLength);

// The token bytes (just after the header), and how many of them can be read: the header's token
// length cut to the data the block holds (0 for null, a negative length or a block too short).
inline uint8_t* FormulaTokens(calcrec** formula) { return reinterpret_cast<uint8_t*>(*formula) + kFormulaHeaderSize; }
int32_t GetFormulaTokenLength(calcrec** formula);

// Clears the flag byte of the token at the position, when the position lies inside the tokens.
void clearfilfield(calcrec** formula, int16_t position);

// The stored size of a token by its type (and its kind, length byte or path count); 0 for a type
// that is never stored, a constant kind without a stored size, or a field path out of 0..128.
int32_t GetTokenSize(const champoper* token);

// ---- readers: each returns the token at the position and advances it by the token's size;
// past the end, at a bad position and for a type that is never stored they give the end token.

// The token in place (valid until the formula is reallocated).
void get2champWithComment(calcrec** formula, champoper** token, int16_t* position);
// A copy of the token, a real constant holding a double.
void getchampWithComment(calcrec** formula, champoper* token, int16_t* position);
// The same two skipping the pieces of block comments (line comments are returned).
void get2champ(calcrec** formula, champoper** token, int16_t* position);
void getchamp(calcrec** formula, champoper* token, int16_t* position);
