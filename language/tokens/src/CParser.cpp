// The line parser's main loop, its dispatch of units and operators, the store operations every
// reader ends with, comments, and the formula made from the tokens.
#include "CParser.h"

#include <cstring>

#include "CLex.h"
#include "LanguageDatabase.h"
#include "TokenStrings.h"
#include "VLegacyLanguage.h"
#include "VZqFormulaBuilder.h"

namespace {

constexpr nuxo::UniChar kEscape = 27;
constexpr int32_t kCommandSuper = 1706;
constexpr int32_t kCommandSuperCall = 1705;
constexpr int32_t kPieceBytes = 251;
// An empty error record: what ends a line whose tokens do not all fit in a formula.
constexpr int32_t kEmptyErrorSize = 6;

// Raw units whose value is also a lexeme code: never taken for the lexeme, kept as errors.
bool CollidesWithLexeme(int32_t code) {
    return (code >= 5 && code <= 8) || code == 11 || code == 12 || (code >= 14 && code <= 19);
}

}  // namespace

CParser::CParser(bool allowInvisibleMethods, ILanguageDatabase* database, bool virtualStructMode,
                 const VLegacyLanguage* language, OverrideObjectSyntax objectSyntax)
    : fLanguage(language != nullptr ? language : &VLegacyLanguage::sInstance),
      fDatabase(database),
      fVirtualStructMode(virtualStructMode),
      fAllowInvisibleMethods(allowInvisibleMethods) {
    switch (objectSyntax) {
        case kObjectSyntaxOn:
            fDotSyntax = true;
            break;
        case kObjectSyntaxOff:
            fDotSyntax = false;
            break;
        default:
            fDotSyntax = database != nullptr && database->WithDotSyntax();
            break;
    }
    fUnicodeTokens = database != nullptr && database->WithUnicodeTokens();
}

CParser::~CParser() { delete fLexer; }

int32_t CParser::Parse(ILanguageTable* table, const nuxo::VString& text, bool flag, ACommandEnabler* enabler) {
    BGString units;
    units.FromUniBlock(text.GetCPointer(), text.GetLength());
    return Parse(table, units, flag, enabler);
}

void CParser::BeginLine(ILanguageTable* table, const BGString& text, bool flag, ACommandEnabler* enabler) {
    fEnabler = enabler;
    fParseFlag = flag;
    fTokens.Clear();
    fCurrentTable = table;
    fSourceText = text;
    delete fLexer;
    fLexer = new CLex(text, fDatabase);
    fRebuiltText.Empty();
    fResult = kParseOK;
    fDeclaration = false;
}

int32_t CParser::Parse(ILanguageTable* table, const BGString& text, bool flag, ACommandEnabler* enabler) {
    BeginLine(table, text, flag, enabler);

    nuxo::UniChar unit;
    for (;;) {
        fTokenStart = fLexer->GetPosition();
        if (!fLexer->Read(unit)) break;
        int32_t code;
        if (fCommentDepth < 1) {
            code = GetOperFromString(fLexer->ToMacTokenChar(unit));
        } else {
            // Comment text is kept as typed: no digraph is made of it.
            code = _ReadBlockComment(unit, fTokenStart);
            if (code == 0) continue;
            fLexer->Advance(1);
        }
        _Dispatch(code, unit);
    }
    delete fLexer;
    fLexer = nullptr;
    return fResult;
}

int32_t CParser::GetOperFromString(nuxo::UniChar unit) { return fLexer->GetOperFromString(unit, fUnicodeTokens); }

void CParser::_Dispatch(int32_t code, nuxo::UniChar raw) {
    switch (code) {
        case kLexAssign:
            if (fDotSyntax) fLexer->PopMemberContext();
            _StoreType(assigne);
            return;
        case kLexScaleHorizontal:
            _StoreOperator(op_scaleHorizontal);
            return;
        case kLexScaleVertical:
            _StoreOperator(op_scaleVertical);
            return;
        case kLexPointer:
        case kLexPointerChar:
            _StoreType(pointeur);
            return;
        case kLexLessOrEqual:
            _StoreOperator(op_lessOrEqual);
            return;
        case kLexGreaterOrEqual:
            _StoreOperator(op_greaterOrEqual);
            return;
        case kLexXor:
            _StoreOperator(op_xor);
            return;
        case kLexShiftRight:
            _StoreOperator(op_shiftRight);
            return;
        case kLexShiftLeft:
            _StoreOperator(op_shiftLeft);
            return;
        case kLexBitSet:
            _StoreOperator(op_bitSet);
            return;
        case kLexBitClear:
            _StoreOperator(op_bitClear);
            return;
        case kLexBitTest:
            _StoreOperator(op_bitTest);
            return;
        case kLexIntegerDivide:
            _StoreOperator(op_integerDivide);
            return;
        case kLexLineComment:
        case u'`':
            _StoreLineComment(comment, true);
            return;
        case kLexBlockCommentOpen:
        case kLexBlockCommentClose: {
            champoper record{};
            record.type = comment;
            record.flag = code == kLexBlockCommentOpen ? kCommentBlockOpen : kCommentBlockClose;
            StoreChampOper(record);
            // A "*/" without an open comment leaves the depth at 0.
            fCommentDepth = code == kLexBlockCommentOpen ? fCommentDepth + 1 : (fCommentDepth > 0 ? fCommentDepth - 1 : 0);
            return;
        }
        case u'\t':
            fRebuiltText += nuxo::UniChar(u' ');
            return;
        case u' ':
        case 0x00A0:
            fRebuiltText += nuxo::UniChar(code);
            return;
        case u'!':
            StoreDateConstant();
            return;
        case u'"':
            StoreStringConstant();
            return;
        case u'#': {
            bool declaration = false;
            if (fTokens.Count() == 0 &&
                ParseVariableDeclaration(raw, VLegacyLanguage::stMethodDeclaration, tokenDeclarationMethod, declaration)) {
                fDeclaration = true;
                return;
            }
            _StoreOperator(op_notEqual);
            return;
        }
        case u'%':
            _StoreOperator(op_modulo);
            return;
        case u'&':
            _StoreOperator(op_and);
            return;
        case u'(':
            _StoreType(pareng);
            return;
        case u')':
            _StoreType(parend);
            return;
        case u'*':
            _StoreOperator(op_multiply);
            return;
        case u'+':
            _StoreOperator(op_plus);
            return;
        case u',':
            _StoreType(tokenDeclarationSeparator);
            return;
        case u'-':
            _StoreOperator(op_minus);
            return;
        case u'.': {
            const nuxo::UniChar next = fLexer->Peek();
            if (fDotSyntax && !(next >= u'0' && next <= u'9'))
                StoreObjectMember();
            else
                StoreIdentifier(u'.', false, false);
            return;
        }
        case u'/':
            _StoreOperator(op_divide);
            return;
        case u':':
            if (fDeclaration)
                _StoreType(deuxpoint);
            else
                StoreIdentifier(u':', false, false);
            return;
        case u';':
            if (fDotSyntax) fLexer->PopMemberContext();
            _StoreType(virgule);
            return;
        case u'<':
            _StoreOperator(op_less);
            return;
        case u'=':
            _StoreOperator(op_equal);
            return;
        case u'>':
            _StoreOperator(op_greater);
            return;
        case u']':
            if (fDotSyntax) {
                fLexer->PopContext();
                _StoreType(tokenRightSubscript);
            } else {
                StoreIdentifier(u']', false, false);
            }
            return;
        case u'^':
            _StoreOperator(op_power);
            return;
        case u'{':
            _StoreType(leftbracket);
            return;
        case u'|':
            _StoreOperator(op_or);
            return;
        case u'}':
            _StoreType(rightbracket);
            return;
        case u'~':
            _StoreOperator(op_not);
            return;
        case 0x00A7:
            _StoreType(spec1);
            return;
        case 0x00B1:
            _StoreOperator(op_plusMinus);
            return;
        case 0x2018:
            StoreExternal();
            return;
        case kLexTimeQuote:
            StoreTimeConstant();
            return;
        case kLexStringIndexOpen:
            if (fDotSyntax) fLexer->PushContext(CLex::StringIndexContext);
            _StoreType(leftstring);
            return;
        case kLexStringIndexClose:
            if (fDotSyntax) fLexer->PopContext();
            _StoreType(rightstring);
            return;
        default:
            break;
    }
    if (CollidesWithLexeme(code)) {
        StoreError(nuxo::VString(nuxo::UniChar(code)));
        return;
    }
    const nuxo::UniChar unit = nuxo::UniChar(code);
    bool declaration = false;
    if (fDotSyntax && _IsFirstOfLine() && ParseClassDeclaration(unit, declaration)) {
        if (declaration) fDeclaration = true;
        return;
    }
    nuxo::VString var(VLegacyLanguage::stDeclarationVar);
    var.AppendUniChar(u' ');
    if (fTokens.Count() == 0 && ParseVariableDeclaration(unit, var, tokenDeclarationVar, declaration)) {
        fDeclaration = true;
        return;
    }
    if (!fDeclaration && fTokens.Count() > 0 && LastToken()->record.type == pointeur &&
        fLexer->AcceptTableOrSbscript() == 2) {
        nuxo::VString name;
        if (TryParseEcmaId(unit, name)) {
            fLexer->SetPosition(fLexer->GetPosition() - 1);
            StoreObjectMember();
            return;
        }
    }
    const bool nameMode = fDeclaration && fTokens.Count() > 0 && LastToken()->record.type != deuxpoint;
    StoreIdentifier(unit, nameMode, fDeclaration);
}

bool CParser::_IsFirstOfLine() const { return fTokens.Count() == 0 && fRebuiltText.IsEmpty(); }

void CParser::_StoreType(calctyp type) {
    champoper record{};
    record.type = uint8_t(type);
    StoreChampOper(record);
}

void CParser::_StoreOperator(uint8_t op) {
    champoper record{};
    record.type = operation;
    record.payload[0] = op;
    StoreChampOper(record);
    fLexer->PopMemberContext();
}

void CParser::StoreChampOper(const champoper& record) {
    const int32_t before = fRebuiltText.GetLength();
    const int32_t end = fLexer->GetPosition();
    const nuxo::UniChar* source = fSourceText.GetCPointer();
    int32_t trailing = 0;
    if (end > fTokenStart) {
        fRebuiltText.ConcatInPlace(source + fTokenStart, end - fTokenStart);
        for (int32_t i = end - 1; i > fTokenStart && source[i] == u' '; --i) ++trailing;
    }
    if (record.type == pareng && fTokens.Count() > 0) {
        champoper& last = LastToken()->record;
        if (last.type == fonction && ReadTokenInt16(last.payload) == kCommandSuper)
            WriteTokenInt16(last.payload, kCommandSuperCall);
    }
    auto token = std::make_unique<CToken>();
    token->start = before;
    token->end = fRebuiltText.GetLength();
    token->trimmedEnd = token->end - trailing;
    std::memcpy(&token->record, &record, sizeof record);
    fTokens.Append(std::move(token));
    fTokenStart = end;
    fLexer->NoteStoredToken(record.type, record.flag);
}

void CParser::StoreChampOperVString(calctyp type, const nuxo::VString& text, bool markLineBreak, bool insideBlock) {
    const uint8_t flag = type == comment && insideBlock ? kCommentBlockLine : 0;
    int32_t from = 0;
    bool first = true;
    do {
        champoper record{};
        record.type = uint8_t(type);
        record.flag = flag;
        nuxo::VString rest;
        if (from > 0)
            text.GetSubString(from + 1, text.GetLength() - from, rest);
        uint8_t* pascal = record.payload + 2;  // byte 4
        VStringToTokenString(from > 0 ? rest : text, pascal, kPieceBytes + 1);
        nuxo::VString piece;
        TokenStringToVString(pascal, piece);
        if (piece.IsEmpty() && !(first && text.IsEmpty())) break;
        from += piece.GetLength();
        if (markLineBreak && from >= text.GetLength()) record.flag |= kTokenFlagLineBreak;
        if (type == constante && !first) _StoreOperator(op_plus);
        StoreChampOper(record);
        first = false;
    } while (from < text.GetLength());
}

void CParser::StoreError(const nuxo::VString& text, int32_t maxBytes) {
    champoper record{};
    record.type = errchar;
    VStringToTokenString(text, record.payload + 2, maxBytes + 1);
    StoreChampOper(record);
}

void CParser::_StoreLineComment(calctyp type, bool escapes) {
    nuxo::VString text;
    bool escapeMet = false;
    nuxo::UniChar unit;
    while (fLexer->Read(unit)) {
        if (escapes && unit == kEscape) {
            StoreChampOperVString(type, text, true, false);
            text.Clear();
            escapeMet = true;
        } else {
            text.AppendUniChar(unit);
        }
    }
    if (!escapeMet || !text.IsEmpty()) StoreChampOperVString(type, text, false, false);
}

int32_t CParser::_ReadBlockComment(nuxo::UniChar unit, int32_t positionBefore) {
    nuxo::VString pending;
    // Stores the pending text as the piece of text up to the given position.
    auto flush = [&](int32_t at, bool lineBreak) {
        if (pending.IsEmpty()) return;
        const int32_t position = fLexer->GetPosition();
        fLexer->SetPosition(at);
        StoreChampOperVString(comment, pending, lineBreak, true);
        fLexer->SetPosition(position);
        fTokenStart = at;
        pending.Clear();
    };
    for (;;) {
        if (unit == kEscape) {
            flush(fLexer->GetPosition(), true);
        } else if (fUnicodeTokens && ((unit == u'/' && fLexer->Peek() == u'*') || (unit == u'*' && fLexer->Peek() == u'/'))) {
            flush(positionBefore, false);
            return unit == u'/' ? kLexBlockCommentOpen : kLexBlockCommentClose;
        } else {
            pending.AppendUniChar(unit);
        }
        positionBefore = fLexer->GetPosition();
        if (!fLexer->Read(unit)) {
            flush(fLexer->GetPosition(), false);
            return 0;
        }
    }
}

CToken* CParser::GetTokenByID(int32_t index) const {
    return index >= 0 && index < fTokens.Count() ? fTokens.Get(index) : nullptr;
}

int32_t CParser::GetTokenByPos(int32_t offset, bool inclusive) const {
    for (int32_t i = fTokens.Count() - 1; i >= 0; --i) {
        const int32_t start = fTokens.Get(i)->start;
        if (start < offset || (inclusive && start == offset)) return i;
    }
    return -1;
}

int32_t CParser::FirstOperKind() const { return fTokens.Count() > 0 ? int32_t(fTokens.Get(0)->record.type) : int32_t(plusrien); }

calcrec** CParser::CreateCalc() const {
    VZqFormulaBuilder builder;
    int32_t total = 0;
    for (int32_t i = 0; i < fTokens.Count(); ++i) total += GetTokenSize(&fTokens.Get(i)->record);
    const bool fits = total <= kMaxFormulaTokenLength;
    for (int32_t i = 0; i < fTokens.Count(); ++i) {
        const champoper* record = &fTokens.Get(i)->record;
        if (!fits && builder.GetLength() + GetTokenSize(record) + kEmptyErrorSize > kMaxFormulaTokenLength) {
            champoper error{};
            error.type = errchar;
            builder.Put(&error);
            break;
        }
        builder.Put(record);
    }
    return builder.Create();
}

bool CParser::ValidIdentifier(const BGString& text) {
    CLex* previous = fLexer;
    CLex lexer(text, fDatabase);
    fLexer = &lexer;
    bool valid = false;
    nuxo::UniChar unit;
    if (lexer.Read(unit)) {
        const int32_t code = GetOperFromString(lexer.ToMacTokenChar(unit));
        const bool refusedLexeme = code > kLexemeBase && code <= kLexemeBase + 17 && code != kLexemeBase + 10 &&
                                   code != kLexemeBase + 13;
        bool refusedUnit = false;
        switch (code) {
            case u'\t':
            case u' ':
            case u'!':
            case u'"':
            case u'#':
            case u'-':
            case u'/':
            case u'[':
            case u']':
            case u'^':
            case u'`':
            case 0x00A0:
            case 0x00A7:
            case 0x00B1:
            case kLexPointerChar:
            case 0x2018:
            case kLexTimeQuote:
            case kLexStringIndexOpen:
            case kLexStringIndexClose:
                refusedUnit = true;
                break;
            default:
                refusedUnit = (code >= u'%' && code <= u'+') || (code >= u':' && code <= u'?') ||
                              (code >= u'{' && code <= u'~');
                break;
        }
        valid = !refusedLexeme && !refusedUnit;
        while (valid && !lexer.AtEnd()) {
            if (lexer.IsIdentifierSeparator(lexer.Peek(), 0)) valid = false;
            lexer.Advance(1);
        }
    }
    fLexer = previous;
    return valid;
}

int32_t CParser::SetLineBreaks(const std::vector<int16_t>& tokenIndexes) {
    int32_t repeated = 0;
    int32_t previous = -1;
    for (const int16_t index : tokenIndexes) {
        CToken* token = GetTokenByID(index);
        if (token == nullptr) continue;
        token->record.flag |= kTokenFlagLineBreak;
        if (index == previous) ++repeated;
        previous = index;
    }
    return repeated;
}
