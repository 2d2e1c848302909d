// The lexer: marker runs, digraphs, identifier ends, operator recognition and what a "[" opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CLex.h"
#include "FakeLanguageDatabase.h"

using token_test::FakeLanguageDatabase;

namespace {

using namespace std::string_literals;

CLex MakeLex(const std::u16string& text, ILanguageDatabase* database) {
    return CLex(reinterpret_cast<const nuxo::UniChar*>(text.data()), int32_t(text.size()), database);
}

bool IsOperatorUnit(nuxo::UniChar unit) {
    return std::u16string_view(u"*-/:<>?\\^").find(char16_t(unit)) != std::u16string_view::npos ||
           unit == kLexTimeQuote;
}

// The lexemes of a line as the parser sees them: each unit read, mapped by ToMacTokenChar, then
// through operator recognition when it may open an operator.
std::vector<int32_t> Lexemes(const std::u16string& text, ILanguageDatabase* database, bool unicodeTokens = true) {
    CLex lex(reinterpret_cast<const nuxo::UniChar*>(text.data()), int32_t(text.size()), database);
    std::vector<int32_t> out;
    nuxo::UniChar unit;
    while (lex.Read(unit)) {
        nuxo::UniChar mapped = lex.ToMacTokenChar(unit);
        out.push_back(IsOperatorUnit(mapped) ? lex.GetOperFromString(mapped, unicodeTokens) : int32_t(mapped));
    }
    return out;
}

std::vector<int32_t> Codes(std::initializer_list<int32_t> codes) { return codes; }

}  // namespace

TEST(CLexTest, DigraphsAndOperators) {
    FakeLanguageDatabase database;
    database.fDotSyntax = false;  // no parser pushes the bracket contexts here
    struct Case {
        std::u16string text;
        std::vector<int32_t> lexemes;
    } cases[] = {
        {u"a->b", Codes({'a', kLexPointerChar, 'b'})},
        // "<<" is not a shift when ">" follows: "<" then the interprocess sign.
        {u"$a<<>b", Codes({'$', 'a', '<', kLexInterprocessChar, 'b'})},
        {u"$a<<2", Codes({'$', 'a', kLexShiftLeft, '2'})},
        {u"1\\\\2", Codes({'1', kLexShiftLeft, '2'})},
        {u"1\\2", Codes({'1', kLexIntegerDivide, '2'})},
        // "?" before a digit quotes a time; before "+", "-" or "?" it starts an operator.
        {u"?12:00?", Codes({kLexTimeQuote, '1', '2', ':', '0', '0', kLexTimeQuote})},
        {u"a?+1", Codes({'a', kLexBitSet, '1'})},
        {u"a?-1", Codes({'a', kLexBitClear, '1'})},
        {u"a??1", Codes({'a', kLexBitTest, '1'})},
        {u"a:=b", Codes({'a', kLexAssign, 'b'})},
        {u"a<=b>=c>>d", Codes({'a', kLexLessOrEqual, 'b', kLexGreaterOrEqual, 'c', kLexShiftRight, 'd'})},
        {u"a*+b*|c^|d", Codes({'a', kLexScaleHorizontal, 'b', kLexScaleVertical, 'c', kLexXor, 'd'})},
        {u"[[1]]", Codes({kLexStringIndexOpen, '1', kLexStringIndexClose})},
        {u"//x", Codes({kLexLineComment, 'x'})},
        {u"/*x*/", Codes({kLexBlockCommentOpen, 'x', kLexBlockCommentClose})},
        // Raw control units are never taken for the lexemes of the same small value.
        {u"\u0011\u0005\u0012\u0013", Codes({0x11, 0x05, 0x12, 0x13})},
        // Marker runs are invisible, also between the two characters of a digraph.
        {u"a-\u0001xy>b", Codes({'a', kLexPointerChar, 'b'})},
        {u"\u0000x\u0004abcde"s, Codes({})},
        // A run announced longer than the text ends with it.
        {u"ab\u0004c", Codes({'a', 'b'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(Lexemes(c.text, &database), c.lexemes);
    }
    // Without UTF-8 tokens "/*" and "*/" are not comment marks.
    EXPECT_EQ(Lexemes(u"/*x*/", &database, false), Codes({'/', '*', 'x', '*', '/'}));
}

TEST(CLexTest, ReadingOverMarkerRuns) {
    const std::u16string text = u"\u0002abc\u0000zd"s;
    CLex lex = MakeLex(text, nullptr);
    EXPECT_EQ(lex.Peek(), u'd');
    EXPECT_EQ(lex.PeekAhead(1), 0);
    lex.Advance(5);
    EXPECT_TRUE(lex.AtEnd());
    EXPECT_EQ(lex.GetPosition(), int32_t(text.size()));
    nuxo::UniChar unit = 'q';
    EXPECT_FALSE(lex.Read(unit));
    EXPECT_EQ(unit, u'q');
    EXPECT_EQ(lex.Peek(), 0);
}

TEST(CLexTest, ClosingBracketsFollowTheContexts) {
    FakeLanguageDatabase database;
    // Without dot syntax "]]" always closes a character index.
    database.fDotSyntax = false;
    {
        CLex lex = MakeLex(u"]]", &database);
        nuxo::UniChar unit;
        ASSERT_TRUE(lex.Read(unit));
        EXPECT_EQ(lex.ToMacTokenChar(unit), kLexStringIndexClose);
        EXPECT_TRUE(lex.AtEnd());
    }
    database.fDotSyntax = true;
    struct Case {
        std::vector<CLex::contexts> stack;
        nuxo::UniChar first;
    } cases[] = {
        {{CLex::StringIndexContext}, kLexStringIndexClose},
        {{CLex::StringIndexContext, CLex::MemberContext}, kLexStringIndexClose},
        // The innermost bracket that is not a member is a subscript: "]" closes it alone.
        {{CLex::SubscriptContext, CLex::SubscriptContext}, u']'},
        {{CLex::StringIndexContext, CLex::SubscriptContext, CLex::MemberContext}, u']'},
        {{}, u']'},
    };
    for (const Case& c : cases) {
        CLex lex = MakeLex(u"]]", &database);
        for (CLex::contexts context : c.stack) lex.PushContext(context);
        nuxo::UniChar unit;
        ASSERT_TRUE(lex.Read(unit));
        EXPECT_EQ(lex.ToMacTokenChar(unit), c.first);
        EXPECT_EQ(lex.AtEnd(), c.first == kLexStringIndexClose);
    }
    CLex lex = MakeLex(u"", &database);
    lex.PushContext(CLex::SubscriptContext);
    lex.PushContext(CLex::MemberContext);
    lex.PopMemberContext();
    lex.PopMemberContext();  // the top is a subscript now: kept
    EXPECT_EQ(lex.GetContextStack(), std::vector<int32_t>{CLex::SubscriptContext});
    lex.PopContext();
    lex.PopContext();
    EXPECT_TRUE(lex.GetContextStack().empty());
}

TEST(CLexTest, IdentifierSeparators) {
    FakeLanguageDatabase database;
    database.fDotSyntax = false;
    // The unit tested stands at the position: what decides ":", "[" and "]" is the unit after it.
    struct Case {
        std::u16string text;  // from the unit tested
        bool dotSyntax;
        bool separates;
    } cases[] = {
        {u":2", false, false},  // a field name followed by ":" and a number stays one name
        {u":=", false, true},
        {u"[x", false, false},
        {u"[[", false, true},
        {u"[x", true, true},
        {u"]x", false, false},
        {u"]]", false, true},
        {u":\u0001ab=", false, true},  // marker runs between do not count
        {u" x", false, false},
        {u".x", false, false},
        {u"_x", false, false},
        {u"!x", false, false},
        {u"(x", false, true},
        {u"\u2020x", false, true},
        {u"\u00A7x", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        database.fDotSyntax = c.dotSyntax;
        CLex lex = MakeLex(c.text, &database);
        EXPECT_EQ(lex.IsIdentifierSeparator(c.text[0], 0), c.separates);
    }
    // With skip, the unit examined lies further on: "a:=" tested for its ":" from "a".
    CLex lex = MakeLex(u"a:=", &database);
    EXPECT_TRUE(lex.IsIdentifierSeparator(u':', 1));
    EXPECT_FALSE(lex.IsIdentifierSeparator(u':', 0));
}

TEST(CLexTest, WhatABracketOpens) {
    CLex lex = MakeLex(u"", nullptr);
    EXPECT_EQ(lex.AcceptTableOrSbscript(), 1);  // nothing stored yet
    struct Case {
        calctyp last;
        int32_t expected;
    } direct[] = {{operation, 1}, {pareng, 1}, {virgule, 1}, {assigne, 1}, {leftbracket, 1}, {leftstring, 1},
                  {fonction, 2},  {xcritere, 2}, {parend, 2}, {variab, 2}, {xproc, 2},      {parametre, 2},
                  {rightbracket, 2}, {localvar, 2}, {globglobvar, 2}, {tokenMember, 2}, {tokenRightSubscript, 2},
                  {rightstring, 0}, {constante, 0}, {si, 0}};
    for (const Case& c : direct) {
        lex.NoteStoredToken(c.last, 0);
        EXPECT_EQ(lex.AcceptTableOrSbscript(), c.expected) << c.last;
    }
    // After the arrow, by the token before it; it differs from the direct rule for 28 and 34.
    struct Arrow {
        calctyp before;
        int32_t expected;
    } arrows[] = {{pointeur, 2}, {rightstring, 1}, {localvar, 2}, {operation, 1}, {constante, 0}, {tokenMember, 2},
                  {tokenRightSubscript, 2}, {45, 0}, {59, 0}};
    for (const Arrow& a : arrows) {
        lex.NoteStoredToken(a.before, 0);
        lex.NoteStoredToken(pointeur, 0);
        EXPECT_EQ(lex.AcceptTableOrSbscript(), a.expected) << a.before;
    }
    // A line comment is not counted as stored; a block-comment piece is.
    lex.NoteStoredToken(localvar, 0);
    lex.NoteStoredToken(comment, 2);
    EXPECT_EQ(lex.GetLastStoredType(), localvar);
    lex.NoteStoredToken(comment, kCommentBlockLine);
    EXPECT_EQ(lex.GetLastStoredType(), comment);
}
