// The line parser: one line of method text into tokens, each a token record with the place of its
// text in the line, so that the method editor can colour, check, complete and rewrite what was
// typed and a formula record can be built from the line. Parsing never fails: text that fits no
// form becomes an error record (`errchar`) keeping the text. A parser is reused for the lines of a
// method and keeps, between lines, its options and the depth of open block comments.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BGString.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "vzqtokens.h"

class ACommandEnabler;
class CLex;
class ILanguageDatabase;
class ILanguageTable;
class VLegacyLanguage;

// One token of the line: where its text lies in the rebuilt line, and its record.
class CToken : public nuxo::VObject {
public:
    int32_t start = 0;       // offset of the first unit in the rebuilt text
    int32_t end = 0;         // offset just past the last unit
    int32_t trimmedEnd = 0;  // end less the token's trailing blanks
    champoper record{};
};

class CTokenArray : public nuxo::VObject {
public:
    int32_t Count() const { return int32_t(fTokens.size()); }
    CToken* Get(int32_t index) const { return fTokens[size_t(index)].get(); }
    void Append(std::unique_ptr<CToken> token) { fTokens.push_back(std::move(token)); }
    void Clear() { fTokens.clear(); }

private:
    std::vector<std::unique_ptr<CToken>> fTokens;
};

class CParser : public nuxo::VObject {
public:
    // Whether the parser uses dot syntax: the database's setting, or forced on or off.
    enum OverrideObjectSyntax : int32_t { kObjectSyntaxOfDatabase = 0, kObjectSyntaxOn = 1, kObjectSyntaxOff = 2 };
    // Results of Parse; a later one replaces an earlier one.
    enum : int32_t {
        kParseOK = 0,
        kParseMisplacedBracket = 2,  // a field reference whose "[" is not first or has no "]"
        kParseNameRefused = 3,       // a name too long, or a method that may not be called
    };

    // A null dictionary is the program's.
    CParser(bool allowInvisibleMethods, ILanguageDatabase* database, bool virtualStructMode,
            const VLegacyLanguage* language, OverrideObjectSyntax objectSyntax = kObjectSyntaxOfDatabase);
    ~CParser() override;
    CParser(const CParser&) = delete;
    CParser& operator=(const CParser&) = delete;

    // Parses the line (table: the one whose fields may be named alone; enabler: what run-time
    // formulas may use, null for everything) and returns the result code. The flag is recorded.
    virtual int32_t Parse(ILanguageTable* table, const BGString& text, bool flag, ACommandEnabler* enabler);
    int32_t Parse(ILanguageTable* table, const nuxo::VString& text, bool flag, ACommandEnabler* enabler);

    int16_t CountTokens() const { return int16_t(fTokens.Count()); }
    CToken* GetTokenByID(int32_t index) const;
    // From the last token backwards, the first whose start is below the offset (or equal to it
    // when inclusive); -1 when none.
    int32_t GetTokenByPos(int32_t offset, bool inclusive) const;
    CToken* FirstToken() const { return GetTokenByID(0); }
    CToken* LastToken() const { return GetTokenByID(fTokens.Count() - 1); }
    const CTokenArray& GetTokenArray() const { return fTokens; }
    // The type of the first token, `plusrien` without one.
    int32_t FirstOperKind() const;
    // A formula of the tokens. A line whose tokens would not fit in a formula keeps those that
    // fit and ends with an error record, so that checking the line flags it. Null when memory is
    // short.
    calcrec** CreateCalc() const;

    void ForceFullyQualified() { fForceFullyQualified = true; }
    void SetVirtualStructMode(bool on) { fVirtualStructMode = on; }
    void SetWebActionMethodsOnly(bool on) { fWebActionMethodsOnly = on; }
    int32_t GetCommentDepth() const { return fCommentDepth; }
    void SetCommentDepth(int32_t depth) { fCommentDepth = depth; }
    const BGString& GetRebuiltText() const { return fRebuiltText; }
    int32_t GetResult() const { return fResult; }
    bool WithDotSyntax() const { return fDotSyntax; }

    // Sets the line-break bit of each token named by index (a line of text ends after it); the
    // result counts the valid indexes equal to the valid one before them (the first compared with
    // -1): breaks that fell on a token already broken.
    int32_t SetLineBreaks(const std::vector<int16_t>& tokenIndexes);

    // ---- checks and rewriting of the parsed line (CParserChecks.cpp)
    // Whether the line is well formed on its own: brackets balanced, keywords alone or first, no
    // unreadable text. The message says what is wrong (empty when nothing is). With wantHelp, the
    // message becomes the prototype help of the command whose parameters hold the cursor (empty
    // when none does) and helpGiven is set.
    bool CheckLineError(nuxo::VString* message, int32_t cursor, bool* helpGiven, bool wantHelp);
    // How the line moves its own indentation (direction 1) or that of the lines after it.
    int32_t LevelChange(int32_t direction) const;
    // Whether the line opens a block or a comment the editor may complete.
    bool CanExpand() const;
    // The line with the two sides of its assignment swapped, its comment kept last; out is left
    // alone when the line assigns nothing or begins with the assignment.
    void SwapAssignment(nuxo::VString& out) const;
    // The line as typed, or rebuilt from its tokens (option: the numbered form).
    void Retokenise(nuxo::VString& out, int32_t*, bool rebuild, bool, bool option) const;
    // The command's prototype help, after "(number) " when asked.
    static void GetCommandProto(const VLegacyLanguage* language, int32_t command, nuxo::VString* out,
                                bool withNumber);
    // The command's localised description.
    static void GetCommandDescription(int32_t command, nuxo::VString& out);

    // Whether the text could be a name (a new variable's, say).
    virtual bool ValidIdentifier(const BGString& text);
    // The lexeme of an operator unit just read, with the parser's unicode-tokens setting.
    int32_t GetOperFromString(nuxo::UniChar unit);

protected:
    // Starts a line: forgets the previous tokens and makes a lexer over the text.
    void BeginLine(ILanguageTable* table, const BGString& text, bool flag, ACommandEnabler* enabler);

    // ---- storing
    void StoreChampOper(const champoper& record);
    // The text in records of the type, pieces of at most 251 UTF-8 bytes; string constants are
    // joined by "+" records.
    void StoreChampOperVString(calctyp type, const nuxo::VString& text, bool markLineBreak, bool insideBlock);
    void StoreError(const nuxo::VString& text, int32_t maxBytes = 255);

    // ---- constants, references and explicit forms
    void StoreStringConstant();
    void StoreDateConstant();
    void StoreTimeConstant();
    void StoreExternal();
    bool ValidStringNumber(const nuxo::VString& text, bool allowHex) const;
    bool GetFieldReference(const nuxo::VString& text, int16_t* table, int16_t* field);
    bool GetCurrentTableFieldReference(const nuxo::VString& text, int16_t* table, int16_t* field);
    bool ParseTokenInIdentifier(const nuxo::VString& text, champoper* record);

    // ---- names and members
    void StoreIdentifier(nuxo::UniChar first, bool nameMode, bool declMode);
    void GuessIdentifier(const nuxo::VString& name, champoper* record, bool declMode);
    void StoreObjectMember();
    bool TryParseEcmaId(nuxo::UniChar unit, nuxo::VString& name);

    // ---- declarations
    bool ParseClassDeclaration(nuxo::UniChar unit, bool& declaration);
    bool ParseVariableDeclaration(nuxo::UniChar unit, const nuxo::VString& keyword, calctyp type, bool& declaration);

    ACommandEnabler* fEnabler = nullptr;
    BGString fSourceText;
    BGString fRebuiltText;
    ILanguageTable* fCurrentTable = nullptr;
    bool fParseFlag = false;
    CLex* fLexer = nullptr;
    int32_t fResult = kParseOK;
    CTokenArray fTokens;
    int32_t fTokenStart = 0;
    const VLegacyLanguage* fLanguage;
    bool fDotSyntax = false;
    bool fUnicodeTokens = false;
    int32_t fCommentDepth = 0;
    ILanguageDatabase* fDatabase;
    bool fVirtualStructMode;
    bool fAllowInvisibleMethods;
    bool fForceFullyQualified = false;
    bool fWebActionMethodsOnly = false;
    bool fDeclaration = false;  // the line declares (names after it are declared names and types)

private:
    void _Dispatch(int32_t code, nuxo::UniChar unit);
    void _StoreType(calctyp type);
    void _StoreOperator(uint8_t op);
    void _StoreLineComment(calctyp type, bool escapes);
    // Reads block-comment text from the unit just read; the code of the "/*" or "*/" it stopped
    // at (its second unit not read yet), or 0 at the end of the line.
    int32_t _ReadBlockComment(nuxo::UniChar unit, int32_t positionBefore);
    bool _IsFirstOfLine() const;
    bool _FixedFormats() const;
    nuxo::UniChar _DecimalSeparator() const;
    // Whether the parser's current unit and the following visible units spell the keyword
    // (A to Z folded to a to z); the count of visible units matched in outMatched.
    bool _MatchKeyword(nuxo::UniChar unit, const nuxo::VString& keyword, int32_t* outMatched) const;
    bool _ConsumeKeyword(nuxo::UniChar& current, const nuxo::VString& keyword, int32_t value,
                         std::vector<int32_t>& keywords);
    bool _ParseClassForm(nuxo::UniChar unit, const nuxo::VString& keyword, calctyp type, bool withName,
                         const std::vector<int32_t>* keywords);
};
