// Formulas made from raw token bytes, and a holder that frees them at the end of a test.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "vzqtokens.h"

// Frees the formula it holds.
struct StFormula {
    calcrec** f = nullptr;
    StFormula() = default;
    explicit StFormula(calcrec** formula) : f(formula) {}
    ~StFormula() { DisposeFormula(f); }
    StFormula(const StFormula&) = delete;
    StFormula& operator=(const StFormula&) = delete;
    operator calcrec**&() { return f; }
};

// A new formula holding exactly the token bytes (version 13), with `extra` spare data bytes.
inline calcrec** FormulaOf(const std::vector<uint8_t>& tokens, int32_t extra = 0) {
    calcrec** f = AllocateFormula(kFormulaHeaderSize + int32_t(tokens.size()) + extra);
    InitFormulaHeader(*f, int32_t(tokens.size()));
    if (!tokens.empty()) std::memcpy(FormulaTokens(f), tokens.data(), tokens.size());
    return f;
}

inline std::vector<uint8_t> TokenBytes(calcrec** f) {
    const uint8_t* t = FormulaTokens(f);
    return std::vector<uint8_t>(t, t + GetFormulaTokenLength(f));
}

// A token with a Pascal string at `at`: the type, the flag, zeros up to `at`, the string and its pad.
inline std::vector<uint8_t> NamedToken(uint8_t type, const std::string& text, int at = 2, uint8_t flag = 0) {
    std::vector<uint8_t> token(size_t(at) + 1 + text.size() + 1, 0);
    token[0] = type;
    token[1] = flag;
    token[size_t(at)] = uint8_t(text.size());
    for (size_t i = 0; i < text.size(); ++i) token[size_t(at) + 1 + i] = uint8_t(text[i]);
    token.resize(token.size() & ~size_t(1));  // the pad only when the slot needs it
    return token;
}

inline std::vector<uint8_t> StringConstant(const std::string& text) { return NamedToken(2, text, 4); }
inline std::vector<uint8_t> Comment(const std::string& text, uint8_t flag) { return NamedToken(23, text, 4, flag); }

// A field token: the field of the table, through the subtable path.
inline std::vector<uint8_t> Field(int16_t table, int16_t field, std::vector<int16_t> path = {}) {
    std::vector<uint8_t> token(8 + 2 * path.size(), 0);
    token[0] = xcritere;
    WriteTokenInt16(token.data() + 2, field);
    WriteTokenInt16(token.data() + 4, table);
    WriteTokenInt16(token.data() + 6, int32_t(path.size()));
    for (size_t i = 0; i < path.size(); ++i) WriteTokenInt16(token.data() + 8 + 2 * i, path[i]);
    return token;
}

inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The types the reader returns, in order, up to the end token.
inline std::vector<int> TypesOf(calcrec** f, bool withComments) {
    std::vector<int> types;
    int16_t position = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        champoper* token;
        if (withComments)
            get2champWithComment(f, &token, &position);
        else
            get2champ(f, &token, &position);
        if (token->type == plusrien) break;
        types.push_back(token->type);
    }
    return types;
}
