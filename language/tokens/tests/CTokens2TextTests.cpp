// Formula records written back as method text with the English-US dictionary, and the editor
// styles of tokens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CTokens2Text.h"
#include "EnglishDictionaryTestSupport.h"
#include "FakeLanguageDatabase.h"
#include "TokenTestSupport.h"
#include "VZqFormulaBuilder.h"

using token_test::EnglishDictionaryTest;
using token_test::FakeLanguageDatabase;
using token_test::StOpenFakeDatabase;
using token_test::ToUTF8;

namespace {

std::vector<uint8_t> Int16Token(uint8_t type, int32_t value, uint8_t flag = 0) {
    return {type, flag, uint8_t(value), uint8_t(value >> 8)};
}
std::vector<uint8_t> Cmd(int32_t number) { return Int16Token(fonction, number); }
std::vector<uint8_t> Param(int32_t number) { return Int16Token(parametre, number); }
std::vector<uint8_t> Op(uint8_t op) { return {operation, 0, op, 0}; }
std::vector<uint8_t> Key(uint8_t type, uint8_t flag = 0) { return {type, flag}; }
std::vector<uint8_t> Local(const std::string& name, uint8_t flag = 0) { return NamedToken(localvar, name, 2, flag); }
std::vector<uint8_t> Int32Constant(uint8_t kind, int32_t value, uint8_t second = 0) {
    std::vector<uint8_t> token{constante, 0, kind, second, 0, 0, 0, 0};
    WriteTokenInt32(token.data() + 4, value);
    return token;
}
std::vector<uint8_t> DateConstant(int16_t day, int16_t month, int16_t year) {
    std::vector<uint8_t> token{constante, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    WriteTokenInt16(token.data() + 4, day);
    WriteTokenInt16(token.data() + 6, month);
    WriteTokenInt16(token.data() + 8, year);
    return token;
}
std::vector<uint8_t> Long8Constant(int64_t value) {
    std::vector<uint8_t> token(12, 0);
    token[0] = constante;
    token[2] = 25;
    WriteTokenInt64(token.data() + 4, value);
    return token;
}
std::vector<uint8_t> RealConstant(double value) {
    VZqFormulaBuilder builder;
    builder.PutConstant(value);
    return std::vector<uint8_t>(builder.GetTokens(), builder.GetTokens() + builder.GetLength());
}
// A binary token string (5, 2, number, index) in a token of the type.
std::vector<uint8_t> BinaryNamed(uint8_t type, int16_t number, int16_t index) {
    std::vector<uint8_t> token{type, 0, 5, 2, 0, 0, 0, 0};
    WriteTokenInt16(token.data() + 4, number);
    WriteTokenInt16(token.data() + 6, index);
    return token;
}

struct TextOptions {
    bool numbered = false;
    bool lineBreaks = true;
    bool virtualNames = false;
    int16_t currentTable = 0;
    bool spaced = false;
};

}  // namespace

class TokensToText : public EnglishDictionaryTest {
protected:
    std::string Text(const std::vector<uint8_t>& tokens, TextOptions options = {}) {
        StFormula formula(FormulaOf(tokens));
        CTokens2Text converter(formula, fDatabase.GetCritHandle(options.currentTable), options.numbered,
                               options.lineBreaks, options.spaced ? sEnglishSpaced : sEnglish);
        converter.SetVirtualStructMode(options.virtualNames);
        nuxo::VString text;
        converter.GetText(text);
        return ToUTF8(text);
    }

    FakeLanguageDatabase fDatabase;
};

TEST_F(TokensToText, Tokens) {
    StOpenFakeDatabase open(&fDatabase);
    TextOptions numbered;
    numbered.numbered = true;
    TextOptions inT;
    inT.currentTable = 3;
    TextOptions numberedInT = inT;
    numberedInT.numbered = true;
    TextOptions virtualNames;
    virtualNames.virtualNames = true;
    TextOptions noBreaks;
    noBreaks.lineBreaks = false;
    TextOptions spaced;
    spaced.spaced = true;

    struct Case {
        const char* what;
        std::vector<uint8_t> tokens;
        std::string text;
        TextOptions options = {};  // the defaults unless a case names others
    } cases[] = {
        {"command 0", Cmd(0), ""},
        {"command without a name", Cmd(45), ":C45"},
        {"command", Cmd(12), "Substring"},
        {"numbered command", Cmd(12), "Substring:C12", numbered},
        {"parameter sign", Param(-1), "$"},
        {"parameter", Param(3), "$3"},
        {"spaced operator", Join({Local("a"), Op(op_and), Local("b")}), "$a & $b"},
        {"plain operator", Join({Local("a"), Op(op_plus), Local("b")}), "$a+$b"},
        {"shift", Join({Local("a"), Op(op_shiftLeft), Int32Constant(9, 2)}), "$a << 2"},
        {"operator without spelling", Join({Local("a"), Op(30), Local("b")}), "$a$b"},
        {"escapes", StringConstant("a\t\"\x01"), "\"a\\t\\\"\\x01\""},
        {"line ends and backslash", StringConstant("\r\n\\"), "\"\\r\\n\\\\\""},
        {"UTF-8 text", StringConstant("\xC3\xA9t\xC3\xA9"), "\"\xC3\xA9t\xC3\xA9\""},
        {"date", DateConstant(5, 3, 2009), "!2009-03-05!"},
        {"empty date", DateConstant(0, 0, 0), "!00-00-00!"},
        {"hex longint", Int32Constant(9, 31, 1), "0x001F"},
        {"wide hex longint", Int32Constant(9, 0x12345, 1), "0x00012345"},
        {"longint", Int32Constant(9, -5), "-5"},
        {"time", Int32Constant(11, 3725), "?01:02:05?"},
        {"negative time", Int32Constant(11, -3725), "-?01:02:05?"},
        {"long time", Int32Constant(11, 100 * 3600 + 7), "?100:00:07?"},
        {"real", RealConstant(1.5), "1.5"},
        {"whole real", RealConstant(-3), "-3"},
        {"long8", Long8Constant(int64_t(1) << 40), "1099511627776"},
        {"numbered field", Field(3, 2), "[T:3]F:2", numbered},
        {"field with its table", Field(3, 2), "[T]F"},
        {"field of the current table", Field(0, 2), "F", inT},
        {"numbered field of the current table", Field(0, 2), "[T:3]F:2", numberedInT},
        {"table", Field(3, 0), "[T]"},
        {"numbered table", Field(3, 0), "[T:3]", numbered},
        {"missing field", Field(3, 9), "[T]"},
        {"table beyond the last", Field(4, 1), ""},
        {"subtable field", Field(1, 3, {2}), "[Employees]Children'Age"},
        {"unresolved subtable path", Field(1, 3, {9}), ""},
        {"virtual names", Field(3, 2), "[vT]vF", virtualNames},
        {"two line comments", Join({Comment("a", 0), Comment("b", 0)}), "//ab"},
        {"comment after code", Join({Local("a"), Comment(" x", 0)}), "$a  // x"},
        {"comment ending in a backslash", Comment("x\\", 0), "//x\\ ", noBreaks},
        {"comment starting with a slash", Comment("/x", 0), "// /x", noBreaks},
        {"block comment", Join({Comment("", kCommentBlockOpen), Comment(" x", kCommentBlockLine),
                                Comment("", kCommentBlockClose)}),
         "/* x*/"},
        {"broken token", Join({Local("a", kTokenFlagLineBreak), Op(op_plus), Local("b")}), "$a\\\r+$b"},
        {"line break ignored", Join({Local("a", kTokenFlagLineBreak), Op(op_plus), Local("b")}), "$a+$b", noBreaks},
        {"separator", Join({Cmd(12), Key(pareng), Local("a"), Key(virgule), Param(1), Key(parend)}),
         "Substring($a;$1)"},
        {"separator with a blank", Join({Cmd(12), Key(pareng), Local("a"), Key(virgule), Param(1), Key(parend)}),
         "Substring($a; $1)", spaced},
        {"if", Join({Key(si), Key(pareng), Local("a"), Key(parend)}), "If ($a)"},
        {"until after a parenthesis", Join({Key(pareng), Key(parend), Key(jusqua)}), "() Until "},
        {"case branch", Join({Key(deuxpoint), Local("a")}), ": $a"},
        {"case branch after a token", Join({Local("a"), Key(deuxpoint)}), "$a : "},
        {"members", Join({Local("o"), NamedToken(tokenMember, "a"), Key(pointeur), NamedToken(tokenMember, "b")}),
         "$o.a->b"},
        {"subscripts and indexes", Join({Local("c"), Key(tokenLeftSubscript), Param(1), Key(tokenRightSubscript),
                                          Key(leftstring), Param(2), Key(rightstring), Key(leftbracket),
                                          Param(3), Key(rightbracket), Key(assigne), Key(spec1)}),
         "$c[$1][[$2]]{$3}:=\xC2\xA7"},
        {"variables and methods", Join({NamedToken(variab, "v"), NamedToken(globglobvar, "g"), NamedToken(xproc, "DoIt")}),
         "v<>gDoIt"},
        {"plug-in command", BinaryNamed(externzq, 12000, 3), "PL Gamma"},
        {"numbered plug-in command", BinaryNamed(externzq, 12000, 3), "PL Gamma:P12000:3", numbered},
        {"plug-in by name", NamedToken(externzq, "PL Beta"), "PL Beta"},
        {"constant", BinaryNamed(xconstant, 7, 1), "Red"},
        {"numbered constant", BinaryNamed(xconstant, 7, 2), "Green:K7:2", numbered},
        {"text kept", Join({NamedToken(errchar, "oops", 4), NamedToken(codeSQL, " SELECT", 4)}), "oops SELECT"},
        {"SQL block", Join({Key(beginSQL), Key(endSQL)}), "Begin SQLEnd SQL"},
        {"class function", NamedToken(tokenClassFunction, "f,k1,k2"), "local exposed Function f"},
        {"class extends", NamedToken(tokenClassExtends, "Base"), "Class extends Base"},
        {"declaration", Join({Key(tokenDeclarationVar), Local("a"), Key(tokenDeclarationSeparator), Local("b"),
                              Key(tokenDeclarationType), Int16Token(tokenPrimitiveType, 284)}),
         "var $a, $b : Text"},
        {"type 0", Int16Token(tokenPrimitiveType, 0), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.tokens, c.options), c.text) << c.what;
}

TEST_F(TokensToText, PlugInsNotLoadedAndLinePrefix) {
    fDatabase.fWithPlugins = false;
    StOpenFakeDatabase open(&fDatabase);
    EXPECT_EQ(Text(BinaryNamed(externzq, 12000, 3)), "\xE2\x80\x98" "12000;3\xE2\x80\x98");

    // The prefix starts the line and, one step deeper, each continued line.
    StFormula formula(FormulaOf(Join({Local("a", kTokenFlagLineBreak), Op(op_plus), Local("b")})));
    CTokens2Text converter(formula, nullptr, false, true, sEnglish);
    converter.SetPrefix(nuxo::VString("\t"));
    nuxo::VString text;
    converter.GetText(text);
    EXPECT_EQ(ToUTF8(text), "\t$a\\\r\t\t+$b");
    EXPECT_TRUE(converter.HasLineBreak());
    EXPECT_EQ(converter.GetFirstTokenType(), localvar);
    // Asked again, the same text with the prefix of the moment.
    converter.SetPrefix(nuxo::VString());
    converter.GetText(text);
    EXPECT_EQ(ToUTF8(text), "$a\\\r\t\t+$b");

    StFormula second(FormulaOf(Join({Local("c")})));
    calcrec** lines[] = {formula, second};
    tabcalchandleToText(lines, -2, nullptr, kFormulaVersionUnicode, text);
    EXPECT_EQ(ToUTF8(text), "$a\\\r+$b\r$c");
    tabcalchandleToText(lines, 2, nullptr, 11, text);
    EXPECT_EQ(ToUTF8(text), "$a+$b\r$c");
}

TEST_F(TokensToText, Styles) {
    auto token = [](const std::vector<uint8_t>& bytes) {
        champoper t{};
        std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(&t));
        return t;
    };
    const champoper tableOf = token(Cmd(1482));
    const champoper open = token(Key(pareng));
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t style;
        const champoper* next = nullptr;
        const champoper* previous = nullptr;
    } cases[] = {
        {Op(op_plus), 0},
        {Int32Constant(9, 1), 0},
        {Field(3, 2), 1},
        {Field(0, 9), 1},
        {Field(3, 0), 2},
        {Field(3, 9), 2},
        {Field(4, 1), 2},
        {NamedToken(tokenMember, "T"), 2, nullptr, &tableOf},
        {NamedToken(variab, "v"), 3},
        {BinaryNamed(xconstant, 7, 1), 4},
        {NamedToken(xproc, "DoIt"), 5},
        {Cmd(12), 6},
        {Key(beginSQL), 6},
        {Key(endSQL), 6},
        {Int16Token(tokenPrimitiveType, 284), 6},
        {Key(si), 7},
        {Key(deuxpoint), 7},
        {Key(repeter), 7},
        {Key(tokenEndUse), 7},
        {NamedToken(tokenClassFunction, "f"), 7},
        {Key(tokenDeclarationVar), 7},
        {Key(tokenDeclarationMethod), 7},
        {BinaryNamed(externzq, 12000, 1), 9},
        {NamedToken(errchar, "x", 4), 10},
        {Comment("x", 0), 11},
        {Local("a"), 12},
        {Param(1), 13},
        {NamedToken(globglobvar, "g"), 14},
        {NamedToken(codeSQL, "x", 4), 15},
        {StringConstant("s"), 17},
        {NamedToken(tokenMember, "f"), 18, &open},
        {NamedToken(tokenMember, "T"), 19},
        {NamedToken(tokenMember, "NoTable"), 19, nullptr, &tableOf},
    };
    for (const Case& c : cases) {
        const champoper t = token(c.bytes);
        EXPECT_EQ(CTokens2Text::Oper2Style(&fDatabase, &t, c.next, c.previous), c.style) << int(t.type);
    }
}
