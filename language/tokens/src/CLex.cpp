#include "CLex.h"

#include "LanguageDatabase.h"

namespace {

constexpr nuxo::UniChar kLastMarker = 4;

// What "[" opens after the dereference arrow, by the type of the token before the arrow.
constexpr int8_t kAfterPointer[45] = {1, 2, 0, 2, 1, 2, 1, 1, 1, 2, 0, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 1, 2, 2, 0, 2, 0, 0, 0, 0, 1, 1, 2, 0, 0, 0, 0, 0, 2, 0, 0, 2};

bool AlwaysSeparates(nuxo::UniChar unit) {
    switch (unit) {
        case 0:
        case u'"':
        case u'#':
        case u'$':
        case u'%':
        case u'&':
        case u'(':
        case u')':
        case u'*':
        case u'+':
        case u'-':
        case u'/':
        case u';':
        case u'<':
        case u'=':
        case u'>':
        case u'?':
        case u'\\':
        case u'^':
        case u'`':
        case u'{':
        case u'|':
        case u'}':
        case u'~':
        case 0x00A5:
        case 0x00A7:
        case 0x00B1:
        case kLexPointerChar:
        case 0x2018:
        case kLexTimeQuote:
        case kLexStringIndexOpen:
        case kLexStringIndexClose:
        case kLexInterprocessChar:
            return true;
        default:
            return false;
    }
}

}  // namespace

CLex::CLex(const BGString& text, ILanguageDatabase* database) : fText(text), fDatabase(database) { _Init(); }

CLex::CLex(const nuxo::UniChar* units, int32_t count, ILanguageDatabase* database) : fDatabase(database) {
    fText.FromUniBlock(units, count < 0 ? 0 : count);
    _Init();
}

CLex::~CLex() = default;

void CLex::_Init() {
    fUnits = fText.GetCPointer();
    fLength = fText.GetLength();
    if (fDatabase != nullptr) {
        fDotSyntax = fDatabase->WithDotSyntax();
        fUnicodeTokens = fDatabase->WithUnicodeTokens();
    }
}

int32_t CLex::_SkipMarkersFrom(int32_t position) const {
    // A run announced longer than the text left ends with the text.
    while (position < fLength && fUnits[position] <= kLastMarker) position += int32_t(fUnits[position]) + 2;
    return position < fLength ? position : fLength;
}

nuxo::UniChar CLex::PeekAhead(int32_t n) const {
    int32_t position = _SkipMarkersFrom(fPosition);
    for (; n > 0 && position < fLength; --n) position = _SkipMarkersFrom(position + 1);
    return position < fLength ? fUnits[position] : 0;
}

void CLex::Advance(int32_t n) {
    for (; n > 0; --n) {
        _SkipMarkers();
        if (fPosition >= fLength) return;
        ++fPosition;
    }
}

nuxo::UniChar CLex::ToMacTokenChar(nuxo::UniChar unit) {
    const nuxo::UniChar next = Peek();
    switch (unit) {
        case u'-':
            if (next != u'>') break;
            Advance(1);
            return kLexPointerChar;
        case u'<':
            if (next != u'>') break;
            Advance(1);
            return kLexInterprocessChar;
        case u'?':
            // An operator "?+", "?-" or "??" follows; otherwise a time constant opens or closes.
            return next == u'+' || next == u'-' || next == u'?' ? u'?' : kLexTimeQuote;
        case u'[':
            if (next != u'[') break;
            Advance(1);
            return kLexStringIndexOpen;
        case u']': {
            if (next != u']') break;
            bool closesIndex = !fDotSyntax;
            if (fDotSyntax) {
                // With subscripts, "]]" closes a character index only when one is the innermost
                // open bracket; inside nested subscripts each "]" closes one subscript.
                for (auto it = fContextStack.rbegin(); it != fContextStack.rend(); ++it) {
                    if (*it == MemberContext) continue;
                    closesIndex = *it == StringIndexContext;
                    break;
                }
            }
            if (!closesIndex) break;
            Advance(1);
            return kLexStringIndexClose;
        }
        default:
            break;
    }
    return unit;
}

bool CLex::IsIdentifierSeparator(nuxo::UniChar unit, int32_t skip) const {
    if (AlwaysSeparates(unit)) return true;
    switch (unit) {
        case u':':
            return PeekAhead(skip + 1) == u'=';
        case u'[':
            return fDotSyntax || PeekAhead(skip + 1) == u'[';
        case u']':
            return PeekAhead(skip + 1) == u']';
        default:
            return false;
    }
}

int32_t CLex::GetOperFromString(nuxo::UniChar unit, bool unicodeTokens) {
    const nuxo::UniChar next = Peek();
    int32_t lexeme = 0;
    switch (unit) {
        case u'*':
            if (next == u'+')
                lexeme = kLexScaleHorizontal;
            else if (next == u'/' && unicodeTokens)
                lexeme = kLexBlockCommentClose;
            else if (next == u'|')
                lexeme = kLexScaleVertical;
            break;
        case u'-':
            if (next == u'>') lexeme = kLexPointer;
            break;
        case u'/':
            if (next == u'/')
                lexeme = kLexLineComment;
            else if (next == u'*' && unicodeTokens)
                lexeme = kLexBlockCommentOpen;
            break;
        case u':':
            if (next == u'=') lexeme = kLexAssign;
            break;
        case u'<':
            // "<<>" is "<" then the interprocess sign.
            if (next == u'<' && PeekAhead(1) != u'>')
                lexeme = kLexShiftLeft;
            else if (next == u'=')
                lexeme = kLexLessOrEqual;
            break;
        case u'>':
            if (next == u'=')
                lexeme = kLexGreaterOrEqual;
            else if (next == u'>')
                lexeme = kLexShiftRight;
            break;
        case u'?':
        case kLexTimeQuote:
            if (next == u'+')
                lexeme = kLexBitSet;
            else if (next == u'-')
                lexeme = kLexBitClear;
            else if (next == unit)
                lexeme = kLexBitTest;
            break;
        case u'\\':
            if (next != u'\\') return kLexIntegerDivide;
            lexeme = kLexShiftLeft;
            break;
        case u'^':
            if (next == u'|') lexeme = kLexXor;
            break;
        default:
            break;
    }
    if (lexeme == 0) return unit;
    Advance(1);
    return lexeme;
}

int32_t CLex::AcceptTableOrSbscript() const {
    const int32_t last = fRecentTypes[fRecentIndex];
    switch (last) {
        case operation:
        case pareng:
        case virgule:
        case assigne:
        case plusrien:
        case leftbracket:
        case leftstring:
            return 1;
        case fonction:
        case xcritere:
        case parend:
        case variab:
        case xproc:
        case parametre:
        case rightbracket:
        case localvar:
        case globglobvar:
        case tokenMember:
        case tokenRightSubscript:
            return 2;
        case pointeur: {
            const int32_t before = fRecentTypes[1 - fRecentIndex];
            return before < int32_t(sizeof(kAfterPointer)) ? kAfterPointer[before] : 0;
        }
        default:
            return 0;
    }
}
