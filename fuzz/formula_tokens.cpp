// Bytes from stored or exchanged data read as a formula record (header and tokens): the four
// readers, the string conversions both ways and the conversion of the oldest format. Every token
// the readers hand out lies inside the block, every walk ends, and the conversions leave formulas
// whose token length the block holds and the packed form can carry; every formula is written as
// text in bounded length. The same bytes read as UTF-16 method text go through the lexer: every
// read moves forward and stays inside the text.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "CLex.h"
#include "CTokens2Text.h"
#include "LanguageDatabase.h"
#include "FuzzLanguage.h"
#include "FuzzSupport.h"
#include "TokenStrings.h"
#include "VUniToMacConverter.h"
#include "vzqtokens.h"

namespace {

// Walks the formula with one reader; checks each token lies in the block and the walk ends.
void Walk(calcrec** formula, int reader) {
    int32_t limit = GetFormulaTokenLength(formula);
    FUZZ_CHECK(limit >= 0 && (limit == 0 || limit <= GetFormulaSize(formula) - kFormulaHeaderSize),
               "token length %d in %d data bytes", int(limit), int(GetFormulaSize(formula)));
    const uint8_t* tokens = limit > 0 ? FormulaTokens(formula) : nullptr;
    int16_t position = 0;
    champoper copy;
    // Each token takes 2 bytes at least; a constant the reader cannot size jumps to the end.
    for (int32_t steps = 0;; ++steps) {
        FUZZ_CHECK(steps <= limit / 2 + 1, "walk %d did not end after %d tokens of %d bytes", reader, int(steps),
                   int(limit));
        int16_t before = position;
        int type;
        if (reader < 2) {
            champoper* token;
            if (reader == 0)
                get2champ(formula, &token, &position);
            else
                get2champWithComment(formula, &token, &position);
            type = token->type;
            if (type != plusrien) {
                const uint8_t* at = reinterpret_cast<const uint8_t*>(token);
                FUZZ_CHECK(at >= tokens && at < tokens + limit, "token outside the tokens");
                int32_t size = GetTokenSize(token);
                FUZZ_CHECK(size == 0 || at + size <= tokens + limit, "token of %d bytes passes the end", int(size));
            }
        } else {
            if (reader == 2)
                getchamp(formula, &copy, &position);
            else
                getchampWithComment(formula, &copy, &position);
            type = copy.type;
        }
        FUZZ_CHECK(position >= before && position <= limit, "position %d after %d (length %d)", int(position),
                   int(before), int(limit));
        if (type == plusrien && position == before) return;
    }
}

void ToText(calcrec** formula);

void WalkAll(calcrec** formula) {
    for (int reader = 0; reader < 4; ++reader) Walk(formula, reader);
    ToText(formula);
}

// One table of three fields whose second is a subtable field holding the table itself, so that
// field paths of any depth resolve.
class LoopTable : public ILanguageTable {
public:
    int16_t GetTableNo() const override { return 1; }
    int32_t CountFields() const override { return 3; }
    bool FieldExists(int16_t field) const override { return field >= 1 && field <= 3; }
    void GetValidFields(std::vector<int16_t>& outFields) const override { outFields = {1, 2, 3}; }
    bool IsDeleted() const override { return false; }
    bool IsFieldSubTable(int16_t field) const override { return field == 2; }
    ILanguageTable* GetSubTable(int16_t field) override { return field == 2 ? this : nullptr; }
    void GetName(nuxo::VString& outName) const override { outName = nuxo::VString("T"); }
    void GetFieldName(int16_t field, nuxo::VString& outName) const override {
        outName.Clear();
        if (FieldExists(field)) outName.AppendLong(field);
    }
};

// A database with that table, answering its two language settings.
class FuzzDatabase : public ILanguageDatabase {
public:
    explicit FuzzDatabase(bool on) : fOn(on) {}
    bool WithDotSyntax() const override { return fOn; }
    bool WithUnicodeTokens() const override { return fOn; }
    int16_t GetLastTableNo() const override { return 1; }
    ILanguageTable* GetCritHandle(int16_t table) const override { return table == 1 ? &fTable : nullptr; }
    int16_t FindTableNoByEngineName(const nuxo::VString&) const override { return 0; }
    ILanguageConstants* GetConstantsManager() const override { return nullptr; }
    ILanguagePlugins* GetPluginList() const override { return nullptr; }
    ILanguageMethod* RetainRunnableMethodInfo(const nuxo::VString&) const override { return nullptr; }
    void GetMethodNames(std::vector<nuxo::VString>&) const override {}

private:
    bool fOn;
    mutable LoopTable fTable;
};

// The formula as text in the forms the editor and the exports ask for, and each token's style.
void ToText(calcrec** formula) {
    FuzzDatabase database(true);
    ILanguageDatabase* previous = gLanguageDatabase;
    gLanguageDatabase = &database;
    const int32_t length = GetFormulaTokenLength(formula);
    for (int form = 0; form < 4; ++form) {
        CTokens2Text converter(formula, form & 1 ? database.GetCritHandle(1) : nullptr, (form & 2) != 0, form < 2,
                               nullptr);
        converter.SetVirtualStructMode(form == 3);
        if (form == 1) converter.SetPrefix(nuxo::VString("\t"));
        nuxo::VString text;
        converter.GetText(text);
        FUZZ_CHECK(text.GetLength() <= 8 * (length + 2), "%d units of text from %d bytes", int(text.GetLength()),
                   int(length));
    }
    champoper* token;
    champoper* before = nullptr;
    int16_t position = 0;
    for (int32_t steps = 0; steps <= length / 2 + 1; ++steps) {
        get2champWithComment(formula, &token, &position);
        if (token->type == plusrien) break;
        int32_t style = CTokens2Text::Oper2Style(&database, token, nullptr, before);
        FUZZ_CHECK(style >= 0 && style <= 19, "style %d", int(style));
        before = token;
    }
    gLanguageDatabase = previous;
}

// The bytes as a line of UTF-16 text through the lexer, as the parser reads it: each unit read,
// mapped, asked whether it ends a name, and through operator recognition.
void Lex(const uint8_t* data, size_t size, bool settings) {
    std::u16string text(size / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
    FuzzDatabase database(settings);
    CLex lex(reinterpret_cast<const nuxo::UniChar*>(text.data()), int32_t(text.size()), &database);
    int32_t length = lex.GetLength();
    nuxo::UniChar unit;
    for (int32_t steps = 0; lex.Read(unit); ++steps) {
        FUZZ_CHECK(steps < length, "lexer read %d units of %d", int(steps), int(length));
        int32_t before = lex.GetPosition();
        (void)lex.IsIdentifierSeparator(unit, steps % 3);
        nuxo::UniChar mapped = lex.ToMacTokenChar(unit);
        int32_t lexeme = lex.GetOperFromString(mapped, settings);
        FUZZ_CHECK(lexeme == mapped || lexeme > kLexemeBase, "lexeme %d for unit %d", int(lexeme), int(mapped));
        FUZZ_CHECK(lex.GetPosition() >= before && lex.GetPosition() <= length, "position %d after %d of %d",
                   int(lex.GetPosition()), int(before), int(length));
        (void)lex.Peek();
        // Stored tokens and brackets as a parse would leave them, from the units themselves.
        if ((unit & 7) == 0) lex.PushContext(CLex::contexts(unit % 3));
        if ((unit & 7) == 1) lex.PopContext();
        lex.NoteStoredToken(calctyp(unit % 61), uint8_t(unit >> 8));
        int32_t accepted = lex.AcceptTableOrSbscript();
        FUZZ_CHECK(accepted >= 0 && accepted <= 2, "bracket answer %d", int(accepted));
    }
    FUZZ_CHECK(lex.AtEnd() && lex.Peek() == 0, "lexer stopped before the end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    nuxo::fuzz::EnsureProcess();
    nuxo::fuzz::UseStagedConverters();
    nuxo::StErrorContextInstaller errors(false, true);
    if (inSize > 65536) return 0;

    calcrec** formula = AllocateFormula(int32_t(inSize));
    if (formula == nullptr) return 0;
    if (inSize > 0) std::memcpy(*formula, inData, inSize);
    WalkAll(formula);

    for (TokenStringConverter converter : {MacPStringToUTF8, MacPStringFromUTF8}) {
        calcrec** converted = DuplicateFormula(formula);
        if (converted == nullptr) continue;
        int32_t before = GetFormulaTokenLength(converted);
        ConvertTokenStrings(converted, converter);
        int32_t after = GetFormulaTokenLength(converted);
        FUZZ_CHECK(after <= before || after <= kMaxFormulaTokenLength, "converted to %d bytes from %d", int(after),
                   int(before));
        WalkAll(converted);
        DisposeFormula(converted);
    }

    calcrec** current = ConvertFormulaFrom55(formula);
    if (current != nullptr) {
        FUZZ_CHECK(GetFormulaTokenLength(current) <= kMaxFormulaTokenLength, "old format made %d bytes",
                   int(GetFormulaTokenLength(current)));
        WalkAll(current);
        DisposeFormula(current);
    }
    DisposeFormula(formula);

    Lex(inData, inSize, false);
    Lex(inData, inSize, true);
    return 0;
}
