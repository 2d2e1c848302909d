// Assembles a formula token by token, in stored form, then makes the formula record. Every Put
// either appends one whole token (or a whole group of them) or leaves the tokens as they were and
// returns false; the tokens never grow past the largest token length a packed line can carry.
#pragma once

#include <cstdint>

#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VObject.h"
#include "vzqtokens.h"

namespace nuxo {
class VString;
}

template <int N>
struct champvar_template;
using champvar = champvar_template<256>;
struct vardef;

class VZqFormulaBuilder : public nuxo::VObject {
public:
    VZqFormulaBuilder() = default;
    ~VZqFormulaBuilder() override = default;

    // A token as the readers copy it out (a real constant holds a double). A comment opening or
    // closing a block comment takes 6 bytes; a type never stored, or a constant of a kind without
    // a stored size, appends nothing and succeeds.
    bool Put(const champoper* token);
    // Only the types of 2-byte keyword and punctuation tokens.
    bool PutKeyword(calctyp type);
    bool PutOperation(uint8_t op);
    // False for a number outside 0..32767.
    bool PutCommand(int32_t number);
    bool PutParameter(int16_t number);
    bool PutField(int16_t table, int16_t field);
    // The variable token, then "{" index "}" for a first index, and again for a second one.
    bool PutVariable(const vardef& variable);
    bool PutConstant(double real);
    // The UTF-8 text cut to 255 bytes.
    bool PutConstant(const nuxo::VString& text);
    // Texts (failing beyond 255 UTF-8 bytes), numbers as reals, dates and times.
    bool PutConstant(const champvar* value);
    bool PutMember(const nuxo::VString& name);
    // Comment tokens of at most 251 bytes of text each, never cut inside a character.
    bool PutComment(const nuxo::VString& text);
    // All the tokens of a formula; nothing for null.
    bool PutFormula(calcrec** formula);

    // A new formula holding the tokens (the builder keeps them); null when memory is short.
    calcrec** Create() const;
    void Clear() { fLength = 0; }

    int32_t GetLength() const { return fLength; }
    const uint8_t* GetTokens() const { return static_cast<const uint8_t*>(fBuffer.GetDataPtr()); }

private:
    // Room for count more bytes at the end, or null (nothing changed).
    uint8_t* _Reserve(int32_t count);
    // The same for a constant of the kind, its first 4 bytes written.
    uint8_t* _ReserveConstant(uint8_t kind, int32_t size);
    bool _PutBytes(const uint8_t* bytes, int32_t count);
    bool _PutNamed(calctyp type, const uint8_t* pascal);
    bool _PutRealConstant(double real);
    bool _PutStringConstant(const uint8_t* pascal);

    nuxo::VMemoryBuffer<> fBuffer;
    int32_t fLength = 0;
};
