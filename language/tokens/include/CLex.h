// The lexer of one line of method text. It owns a copy of the line and a read position, steps over
// the marker runs the method editor embeds in its text (a unit of value 0 to 4 and the value + 1
// units after it), turns a few two-character forms into the single characters the parser knows,
// decides where an identifier ends, and keeps what the parser needs to tell what a square bracket
// means: the stack of open bracket contexts and the types of the last two tokens stored.
// A lexer serves one parse of one line, on one task.
#pragma once

#include <cstdint>
#include <vector>

#include "BGString.h"
#include "nuxo/VObject.h"
#include "vzqtokens.h"

class ILanguageDatabase;

// The codes operator recognition answers for compound operators and comment marks. They lie
// above the UTF-16 range, so that a raw unit of the text (a control character of the same small
// value) is never taken for one; any other answer is the unit itself.
enum ELexeme : int32_t {
    kLexemeBase = 0x10000,
    kLexAssign = kLexemeBase + 1,              // ":="
    kLexScaleHorizontal = kLexemeBase + 2,     // "*+"
    kLexScaleVertical = kLexemeBase + 3,       // "*|"
    kLexPointer = kLexemeBase + 4,             // "->"
    kLexLessOrEqual = kLexemeBase + 5,         // "<="
    kLexGreaterOrEqual = kLexemeBase + 6,      // ">="
    kLexXor = kLexemeBase + 7,                 // "^|"
    kLexShiftRight = kLexemeBase + 8,          // ">>"
    kLexShiftLeft = kLexemeBase + 11,          // "<<", or a doubled backslash
    kLexBitSet = kLexemeBase + 12,             // "?+"
    kLexBitClear = kLexemeBase + 14,           // "?-"
    kLexBitTest = kLexemeBase + 15,            // "??"
    kLexIntegerDivide = kLexemeBase + 16,      // "\"
    kLexLineComment = kLexemeBase + 17,        // "//"
    kLexBlockCommentOpen = kLexemeBase + 18,   // "/*"
    kLexBlockCommentClose = kLexemeBase + 19,  // "*/"
};

// The single characters the digraphs become.
constexpr nuxo::UniChar kLexPointerChar = 0x00BB;       // "->"
constexpr nuxo::UniChar kLexInterprocessChar = 0x25CA;  // "<>", the interprocess-variable sign
constexpr nuxo::UniChar kLexTimeQuote = 0x2020;         // "?" opening or closing a time constant
constexpr nuxo::UniChar kLexStringIndexOpen = 0x2264;   // "[["
constexpr nuxo::UniChar kLexStringIndexClose = 0x2265;  // "]]"

class CLex : public nuxo::VObject {
public:
    // The open bracket contexts.
    enum contexts : int32_t {
        StringIndexContext = 0,  // "[[" opened a character index
        SubscriptContext = 1,    // "[" opened an object or collection subscript
        MemberContext = 2,       // an object member name was stored
    };

    // The settings come from the database (both off without one).
    CLex(const BGString& text, ILanguageDatabase* database);
    CLex(const nuxo::UniChar* units, int32_t count, ILanguageDatabase* database);
    ~CLex() override;
    CLex(const CLex&) = delete;
    CLex& operator=(const CLex&) = delete;

    // ---- reading (marker runs are invisible to all of these)
    // The next visible unit, moving past it; false at the end of the text.
    bool Read(nuxo::UniChar& outUnit) {
        _SkipMarkers();
        if (fPosition >= fLength) return false;
        outUnit = fUnits[fPosition++];
        return true;
    }
    bool AtEnd() {
        _SkipMarkers();
        return fPosition >= fLength;
    }
    // The next visible unit without reading it; 0 when there is none.
    nuxo::UniChar Peek() const { return PeekAhead(0); }
    // The visible unit after n others (Peek is PeekAhead(0)); 0 when there is none.
    nuxo::UniChar PeekAhead(int32_t n) const;
    // Moves past n visible units and the marker runs before them, stopping at the end.
    void Advance(int32_t n);

    int32_t GetPosition() const { return fPosition; }
    void SetPosition(int32_t position) { fPosition = position < 0 ? 0 : (position > fLength ? fLength : position); }
    int32_t GetLength() const { return fLength; }
    const BGString& GetText() const { return fText; }
    const nuxo::UniChar* GetUnits() const { return fUnits; }

    // The unit just read, with a digraph it opens turned into one character (its second
    // character then read too).
    nuxo::UniChar ToMacTokenChar(nuxo::UniChar unit);
    // Whether the unit, standing at the position and not yet read, ends an identifier; skip
    // counts the visible units already looked past for ":", "[" and "]", which depend on what
    // follows.
    bool IsIdentifierSeparator(nuxo::UniChar unit, int32_t skip) const;
    // The lexeme of an operator unit just read: a compound operator's code (its second
    // character read too), else the unit. The parser passes its own unicode-tokens setting.
    int32_t GetOperFromString(nuxo::UniChar unit, bool unicodeTokens);

    // ---- bracket contexts
    void PushContext(contexts context) { fContextStack.push_back(context); }
    // Removes the top only when it is a member context.
    void PopMemberContext() {
        if (!fContextStack.empty() && fContextStack.back() == MemberContext) fContextStack.pop_back();
    }
    void PopContext() {
        if (!fContextStack.empty()) fContextStack.pop_back();
    }
    const std::vector<int32_t>& GetContextStack() const { return fContextStack; }

    // ---- the last two tokens stored
    // The parser reports each token it stores; line comments do not count.
    void NoteStoredToken(calctyp type, uint8_t flag) {
        if (type == comment && flag < 4) return;
        fRecentIndex = (fRecentIndex + 1) % 2;
        fRecentTypes[fRecentIndex] = uint8_t(type);
    }
    calctyp GetLastStoredType() const { return fRecentTypes[fRecentIndex]; }
    // 1 when a "[" here opens a table name, 2 when it opens a subscript, 0 when neither.
    int32_t AcceptTableOrSbscript() const;

    ILanguageDatabase* GetDatabase() const { return fDatabase; }
    bool WithDotSyntax() const { return fDotSyntax; }
    bool WithUnicodeTokens() const { return fUnicodeTokens; }

private:
    void _Init();
    // The first unit at or after `position` outside a marker run (the length when none).
    int32_t _SkipMarkersFrom(int32_t position) const;
    void _SkipMarkers() { fPosition = _SkipMarkersFrom(fPosition); }

    BGString fText;
    const nuxo::UniChar* fUnits = nullptr;  // fText's units
    int32_t fLength = 0;
    int32_t fPosition = 0;
    ILanguageDatabase* fDatabase = nullptr;
    std::vector<int32_t> fContextStack;  // top last
    int32_t fRecentIndex = 0;
    uint8_t fRecentTypes[2] = {plusrien, plusrien};
    bool fDotSyntax = false;
    bool fUnicodeTokens = false;
};
