// What the method editor asks of a parsed line: is it well formed on its own, how does it move the
// indentation, may its block be completed, and the line written back, rebuilt or with the sides of
// its assignment swapped.
#include <memory>

#include "CParser.h"
#include "CTokens2Text.h"
#include "LegacyServices.h"
#include "VLegacyLanguage.h"
#include "VZqFormulaBuilder.h"

namespace {

// The localised list of the line checks' messages, and its items.
constexpr int32_t kLineCheckList = 872;
enum : int32_t {
    kUnopenedBrace = 1,
    kUnclosedBrace = 2,
    kUnopenedParenthesis = 3,
    kUnclosedParenthesis = 4,
    kUnopenedStringIndex = 5,
    kUnclosedStringIndex = 6,
    kUnreadableText = 8,
    kKeywordNotAlone = 11,
    kKeywordNotFirst = 12,
};
const char* const kVariableDeclarationWarning = "Warning_var_declaration_type";
const char* const kMethodDeclarationWarning = "Warning_method_parameters_declaration";

// A closing met before its opening makes the opening count this, so that it never balances.
constexpr int32_t kClosedBeforeOpened = -99999;

// The command being written, during the check: the frames nest as commands are called inside
// the parameters of others.
struct CCurrentCommand {
    std::unique_ptr<CCurrentCommand> enclosing;
    int32_t openParentheses = 0;
    int32_t start = 0;
    int16_t command = 0;
};

// A pair of brackets counted through the line.
struct BracketCount {
    int32_t opened = 0;
    int32_t closed = 0;
    void Open() { ++opened; }
    void Close() {
        if (closed >= opened) opened = kClosedBeforeOpened;
        ++closed;
    }
    // The item for a closing too many, an opening left open, or 0.
    int32_t Item(int32_t unopened, int32_t unclosed) const {
        if (opened < closed) return unopened;
        if (opened > closed) return unclosed;
        return 0;
    }
};

bool IsComment(const champoper& record) { return record.type == comment; }

// Keywords that stand alone on their line, and those that open a block with a condition.
bool IsStandAloneKeyword(int32_t type) {
    switch (type) {
        case fintant: case sinon: case finsi: case caseof: case endcase: case finpour: case repeter:
        case tokenEndForEach: case tokenEndUse:
            return true;
        default:
            return false;
    }
}
bool IsBlockKeyword(int32_t type) {
    switch (type) {
        case tantque: case si: case pour: case jusqua: case tokenForEach: case tokenUse:
            return true;
        default:
            return false;
    }
}

void Localize(int32_t item, nuxo::VString& out) { VZqStringLocalization::LocalizeStrSharpCode(kLineCheckList, item, out); }

}  // namespace

bool CParser::CheckLineError(nuxo::VString* message, int32_t cursor, bool* helpGiven, bool wantHelp) {
    nuxo::VString text;
    nuxo::VString help;
    std::unique_ptr<CCurrentCommand> frame;
    BracketCount parentheses, braces, stringIndexes;
    bool error = false;
    bool standAlone = false;
    bool misplaced = false;
    int32_t codePosition = 0;
    int32_t lastCodePosition = 0;
    const champoper* previous = nullptr;
    auto open = [&](const CToken* token) {
        auto command = std::make_unique<CCurrentCommand>();
        command->enclosing = std::move(frame);
        command->start = token->start;
        command->command = ReadTokenInt16(token->record.payload);
        frame = std::move(command);
    };
    auto close = [&]() { frame = std::move(frame->enclosing); };
    for (int32_t i = 0; i < fTokens.Count(); ++i) {
        const CToken* token = fTokens.Get(i);
        const champoper& record = token->record;
        const int32_t here = codePosition;
        lastCodePosition = here;
        // A comment takes no place among the code, except the close of a block comment.
        if (!IsComment(record) || (record.flag & ~kTokenFlagLineBreak) == kCommentBlockClose) ++codePosition;
        switch (record.type) {
            case fonction:
                open(token);
                break;
            case pareng:
                if (frame) ++frame->openParentheses;
                parentheses.Open();
                break;
            case parend:
                if (frame && --frame->openParentheses <= 0) close();
                parentheses.Close();
                break;
            case virgule:
                if (frame && frame->openParentheses <= 0) close();
                break;
            case assigne:
                frame.reset();
                break;
            case leftbracket:
                braces.Open();
                break;
            case rightbracket:
                braces.Close();
                break;
            case leftstring:
                stringIndexes.Open();
                break;
            case rightstring:
                stringIndexes.Close();
                break;
            case errchar:
                error = true;
                break;
            case deuxpoint:
                if (previous != nullptr && (IsComment(*previous) || previous->type == plusrien) && here > 0)
                    misplaced = true;
                open(token);
                break;
            default:
                if (IsStandAloneKeyword(record.type)) standAlone = true;
                if ((IsStandAloneKeyword(record.type) || IsBlockKeyword(record.type)) && here > 0) misplaced = true;
                break;
        }
        if (cursor > 0 && frame && token->end >= cursor) fLanguage->GetCommandPrototypeHelp(frame->command, help);
        previous = &record;
    }
    while (frame) close();

    if (error) {
        const int32_t first = FirstOperKind();
        if (first == tokenDeclarationVar)
            VZqStringLocalization::LocalizeStringWithKey(nuxo::VString(kVariableDeclarationWarning), text);
        else if (first == tokenDeclarationMethod)
            VZqStringLocalization::LocalizeStringWithKey(nuxo::VString(kMethodDeclarationWarning), text);
        else
            Localize(kUnreadableText, text);
    } else if (standAlone && lastCodePosition >= 2) {
        Localize(kKeywordNotAlone, text);
    } else if (misplaced) {
        Localize(kKeywordNotFirst, text);
    } else if (const int32_t item = parentheses.Item(kUnopenedParenthesis, kUnclosedParenthesis); item != 0) {
        Localize(item, text);
    } else if (const int32_t item = braces.Item(kUnopenedBrace, kUnclosedBrace); item != 0) {
        Localize(item, text);
    } else if (const int32_t item = stringIndexes.Item(kUnopenedStringIndex, kUnclosedStringIndex); item != 0) {
        Localize(item, text);
    }
    // A message that could not be localised still tells of the error.
    const bool sound = !(error || (standAlone && lastCodePosition >= 2) || misplaced ||
                         parentheses.Item(1, 1) != 0 || braces.Item(1, 1) != 0 || stringIndexes.Item(1, 1) != 0);
    if (helpGiven != nullptr) *helpGiven = wantHelp;
    if (message != nullptr) *message = wantHelp ? help : text;
    return sound;
}

int32_t CParser::LevelChange(int32_t direction) const {
    const int32_t first = FirstOperKind();
    if (direction == 1) {
        switch (first) {
            case fintant: case sinon: case finsi: case deuxpoint: case finpour: case jusqua: case endSQL:
            case tokenEndForEach: case tokenEndUse:
                return -1;
            case endcase:
                return -2;
            default:
                return 0;
        }
    }
    switch (first) {
        case tantque: case si: case sinon: case deuxpoint: case pour: case repeter: case beginSQL: case tokenForEach:
        case tokenUse:
            return 1;
        case caseof:
            return 2;
        default:
            return 0;
    }
}

bool CParser::CanExpand() const {
    switch (FirstOperKind()) {
        case tantque: case si: case sinon: case caseof: case deuxpoint: case comment: case pour: case repeter:
        case beginSQL: case tokenForEach: case tokenUse: case tokenClassFunction: case tokenClassConstructor:
            return true;
        default:
            return false;
    }
}

void CParser::SwapAssignment(nuxo::VString& out) const {
    int32_t assignment = -1;
    for (int32_t i = 0; i < fTokens.Count() && assignment < 0; ++i)
        if (fTokens.Get(i)->record.type == assigne) assignment = i;
    if (assignment <= 0) return;
    VZqFormulaBuilder builder;
    const champoper* note = nullptr;
    for (int32_t i = assignment + 1; i < fTokens.Count(); ++i) {
        const champoper* record = &fTokens.Get(i)->record;
        if (IsComment(*record)) {
            note = record;
            break;
        }
        builder.Put(record);
    }
    builder.Put(&fTokens.Get(assignment)->record);
    for (int32_t i = 0; i < assignment; ++i) builder.Put(&fTokens.Get(i)->record);
    if (note != nullptr) builder.Put(note);
    calcrec** formula = builder.Create();
    if (formula == nullptr) return;
    CTokens2Text converter(formula, fCurrentTable, false, false, fLanguage);
    converter.GetText(out);
    DisposeFormula(formula);
}

void CParser::Retokenise(nuxo::VString& out, int32_t*, bool rebuild, bool, bool option) const {
    if (!rebuild) {
        const nuxo::UniChar* units = fRebuiltText.GetCPointer();
        int32_t length = 0;
        while (length < fRebuiltText.GetLength() && units[length] != 0) ++length;
        out.FromUniString(units, length);
        return;
    }
    calcrec** formula = CreateCalc();
    if (formula == nullptr) {
        out.Clear();
        return;
    }
    CTokens2Text converter(formula, fCurrentTable, option, false, fLanguage);
    converter.GetText(out);
    DisposeFormula(formula);
}

void CParser::GetCommandProto(const VLegacyLanguage* language, int32_t command, nuxo::VString* out, bool withNumber) {
    if (out == nullptr) return;
    if (language == nullptr) language = &VLegacyLanguage::sInstance;
    nuxo::VString help;
    language->GetCommandPrototypeHelp(command, help);
    out->Clear();
    if (withNumber) {
        out->AppendUniChar(u'(');
        out->AppendLong(command);
        out->AppendCString(") ");
    }
    out->AppendString(help);
}

void CParser::GetCommandDescription(int32_t command, nuxo::VString& out) {
    nuxo::VString key("desc");
    key.AppendLong(command);
    VZqStringLocalization::LocalizeStringWithKey(key, out);
}
