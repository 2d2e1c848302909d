// A stand-in line parser and text writer for the method file tests, installed for one test: each
// text line becomes one formula and back. "Class constructor", "Class extends X" and
// "Function name(...)" become their declaration tokens, "//text" a comment, an empty line an empty
// formula, and any other line a comment token holding "%code:" and the line (so that it counts
// as an instruction, not as a plain comment). A line holding "#fail" cannot be tokenised. The
// parser records the table numbers it was given; the writer records the flags it was given.
#pragma once

#include <cstring>
#include <vector>

#include "TableHelpers.h"
#include "TokenStrings.h"
#include "VZqFormulaBuilder.h"
#include "VZqFormulaCache.h"
#include "VZqTokens.h"
#include "nuxo/VString.h"

namespace method_test {

class FakeLanguage : public IFormulaTokenizer, public IFormulaTextWriter {
public:
    FakeLanguage() {
        SetFormulaTokenizer(this);
        SetFormulaTextWriter(this);
    }
    ~FakeLanguage() override {
        SetFormulaTokenizer(nullptr);
        SetFormulaTextWriter(nullptr);
    }

    calcrec** Tokenize(ILanguageTable* table, const nuxo::VString& inText, ILanguageDatabase*, bool, bool) override {
        fTables.push_back(table != nullptr ? 1 : 0);
        nuxo::VString text(inText);
        while (!text.IsEmpty() && (text.GetUniChar(1) == u'\t' || text.GetUniChar(1) == u' ')) text.Remove(1, 1);
        if (text.FindRawString(text.GetCPointer(), text.GetLength(), u"#fail", 5) > 0) return nullptr;
        VZqFormulaBuilder builder;
        if (text.EqualToStringRaw(nuxo::VString("Class constructor"))) {
            PutNamed(builder, tokenClassConstructor, nuxo::VString());
        } else if (text.BeginsWithRawString(nuxo::VString("Class extends "))) {
            PutNamed(builder, tokenClassExtends, text.After(14));
        } else if (text.BeginsWithRawString(nuxo::VString("Function "))) {
            nuxo::VString name = text.After(9);
            const int32_t paren = name.FindUniChar(u'(');
            if (paren > 0) name.Truncate(paren - 1);
            PutNamed(builder, tokenClassFunction, name);
        } else if (text.BeginsWithRawString(nuxo::VString("//"))) {
            builder.PutComment(text.After(2));
        } else if (!text.IsEmpty()) {
            nuxo::VString code("%code:");
            code.AppendString(text);
            builder.PutComment(code);
        }
        return builder.Create();
    }
    void GetTableName(ILanguageTable*, nuxo::VString& outName) override { outName.Clear(); }

    bool GetLineText(ILanguageTable*, calcrec** formula, uint32_t flags, int16_t, nuxo::VString& outText) override {
        fFlags.push_back(flags);
        champoper token{};
        int16_t position = 0;
        getchampWithComment(formula, &token, &position);
        nuxo::VString name;
        switch (token.type) {
            case tokenClassConstructor:
                outText = nuxo::VString("Class constructor");
                return true;
            case tokenClassExtends:
            case tokenClassFunction:
                TokenStringToVString(token.payload, name);
                outText = nuxo::VString(token.type == tokenClassFunction ? "Function " : "Class extends ");
                outText.AppendString(name);
                return true;
            case comment:
                TokenStringToVString(reinterpret_cast<const uint8_t*>(&token) + 4, name);
                if (name.BeginsWithRawString(nuxo::VString("%code:"))) {
                    outText = name.After(6);
                } else {
                    outText = nuxo::VString("//");
                    outText.AppendString(name);
                }
                return true;
            default:
                outText.Clear();
                return true;
        }
    }

    std::vector<int32_t> fTables;
    std::vector<uint32_t> fFlags;

private:
    static void PutNamed(VZqFormulaBuilder& builder, calctyp type, const nuxo::VString& name) {
        champoper token{};
        token.type = uint8_t(type);
        VStringToTokenString(name, token.payload, 255);
        builder.Put(&token);
    }
};

}  // namespace method_test
