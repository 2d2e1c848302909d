// The line parser with the English-US dictionary over the fake database: tokens of lines,
// comments across lines, declarations, and lines that read back from their text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ACommandEnabler.h"
#include "CParser.h"
#include "CTokens2Text.h"
#include "EnglishDictionaryTestSupport.h"
#include "FakeLanguageDatabase.h"
#include "TokenStrings.h"
#include "TokenTestSupport.h"
#include "VZqFormulaCache.h"

using token_test::EnglishDictionaryTest;
using token_test::FakeLanguageDatabase;
using token_test::StOpenFakeDatabase;
using token_test::ToUTF8;

namespace {

std::string Pascal(const uint8_t* p) {
    nuxo::VString text;
    TokenStringToVString(p, text);
    std::string out;
    for (char c : ToUTF8(text)) {
        if (uint8_t(c) < 32) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\%02x", unsigned(uint8_t(c)));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// A record as a short text: its kind and what it holds.
std::string Describe(const champoper& r) {
    const uint8_t* p = r.payload;
    char buffer[64];
    switch (r.type) {
        case operation:
            return "op" + std::to_string(p[0]);
        case fonction:
            return "cmd" + std::to_string(ReadTokenInt16(p));
        case constante:
            switch (p[0]) {
                case 0:
                    return "str:" + Pascal(p + 2);
                case 1: {
                    double real;
                    std::memcpy(&real, p + 2, sizeof real);
                    std::snprintf(buffer, sizeof buffer, "real:%g", real);
                    return buffer;
                }
                case 4:
                    std::snprintf(buffer, sizeof buffer, "date:%d/%d/%d", ReadTokenInt16(p + 2), ReadTokenInt16(p + 4),
                                  ReadTokenInt16(p + 6));
                    return buffer;
                case 9:
                    return std::string(p[1] == 1 ? "hex:" : "long:") + std::to_string(ReadTokenInt32(p + 2));
                case 11:
                    return "time:" + std::to_string(ReadTokenInt32(p + 2));
                default:
                    return "const?";
            }
        case xcritere: {
            std::string text = "field:" + std::to_string(ReadTokenInt16(p + 2)) + "/" + std::to_string(ReadTokenInt16(p));
            for (int i = 0; i < ReadTokenInt16(p + 4); ++i) text += "/" + std::to_string(ReadTokenInt16(p + 6 + 2 * i));
            return text;
        }
        case variab:
            return "var:" + Pascal(p);
        case xproc:
            return "proc:" + Pascal(p);
        case parametre:
            return "param" + std::to_string(ReadTokenInt16(p));
        case externzq:
        case xconstant:
            if (p[0] == 5 && p[1] == 2)
                return std::string(r.type == externzq ? "plugin:" : "const:") + std::to_string(ReadTokenInt16(p + 2)) +
                       "/" + std::to_string(ReadTokenInt16(p + 4));
            return "plugin:" + Pascal(p);
        case comment:
            return "comment" + std::to_string(r.flag) + ":" + Pascal(p + 2);
        case localvar:
            return "local:" + Pascal(p);
        case errchar:
            return "err:" + Pascal(p + 2);
        case globglobvar:
            return "ipvar:" + Pascal(p);
        case tokenMember:
            return "member:" + Pascal(p);
        case tokenClassFunction:
        case tokenClassExtends:
        case tokenClassConstructor:
            return std::to_string(r.type) + ":" + Pascal(p);
        case tokenPrimitiveType:
            return "type" + std::to_string(ReadTokenInt16(p));
        default:
            return std::to_string(r.type);
    }
}

std::vector<std::string> Describe(const CParser& parser) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < parser.CountTokens(); ++i) out.push_back(Describe(parser.GetTokenByID(i)->record));
    return out;
}

nuxo::VString Text(const std::u16string& text) {
    nuxo::VString out;
    out.FromUniString(reinterpret_cast<const nuxo::UniChar*>(text.data()), int32_t(text.size()));
    return out;
}

using Tokens = std::vector<std::string>;

}  // namespace

class LineParser : public EnglishDictionaryTest {
protected:
    Tokens Parse(const std::u16string& line, ACommandEnabler* enabler = nullptr, int32_t* result = nullptr,
                 ILanguageTable* table = nullptr) {
        CParser parser(false, &fDatabase, false, sEnglish);
        int32_t code = parser.Parse(table, Text(line), false, enabler);
        if (result != nullptr) *result = code;
        return Describe(parser);
    }

    FakeLanguageDatabase fDatabase;
};

TEST_F(LineParser, AssignmentBytes) {
    StOpenFakeDatabase open(&fDatabase);
    CParser parser(false, &fDatabase, false, sEnglish);
    EXPECT_EQ(parser.Parse(nullptr, Text(u"$x:=3"), false, nullptr), 0);
    StFormula formula(parser.CreateCalc());
    ASSERT_NE(formula.f, nullptr);
    EXPECT_EQ(TokenBytes(formula), (std::vector<uint8_t>{0x1A, 0x00, 0x01, 0x78, 0x07, 0x00, 0x02, 0x00, 0x01, 0x00,
                                                         0x40, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(ToUTF8(nuxo::VString(parser.GetRebuiltText().GetCPointer())), "$x:=3");
    EXPECT_EQ(parser.FirstOperKind(), localvar);
}

TEST_F(LineParser, Lines) {
    StOpenFakeDatabase open(&fDatabase);
    const std::u16string long32(32, u'v');
    const std::u16string local40 = u"$" + std::u16string(40, u'w');
    struct Case {
        std::u16string line;
        Tokens tokens;
        int32_t result = 0;
    } cases[] = {
        {u"$t:=\"a\\tb\\q\"", {"local:t", "7", "str:a\\09b\\q"}},
        {u"$s:=\"\\\"\\x01\\\\\\n\\r\\?\\'\"", {"local:s", "7", "str:\"\\01\\\\0a\\0d?'"}},
        {u"$s:=\"open", {"local:s", "7", "str:open"}},
        {u"$s:=\"end\\", {"local:s", "7", "str:end\\"}},
        {u"$h:=0x1F", {"local:h", "7", "hex:31"}},
        {u"$h:=0x1FFFFFFFF", {"local:h", "7", "hex:-1"}},
        {u"1e3", {"real:1000"}},
        {u"1.5e-2+.5", {"real:0.015", "op0", "real:0.5"}},
        {u".5e3", {"var:.5e3"}},
        {u"0x", {"var:0x"}},
        {u"!2020-02-30!", {"date:30/2/2020"}},
        {u"! 2020 - 2 - 3 !", {"date:3/2/2020"}},
        {u"!2020-13-01!", {"err:!2020-13-01!"}},
        {u"!0-0-0!", {"date:0/0/0"}},
        {u"!2020-0a-01!", {"err:!2020-0a", "op1", "var:01!"}},
        {u"?12:30?", {"time:45000"}},
        {u"?25:61:00?", {"time:0"}},
        {u"?596523:14:07?", {"time:2147483647"}},
        {u"?596523:14:08?", {"time:0"}},
        {u"?1234567:00:00?", {"err:?1234567:00:00", "time:0"}},
        {u"?12a", {"err:?12a"}},
        {u"$1", {"param1"}},
        {u"$70000", {"param4464"}},
        {u"${1}", {"param-1", "24", "real:1", "25"}},
        {long32, {"err:" + std::string(32, 'v')}, CParser::kParseNameRefused},
        {local40, {"local:" + std::string(31, 'w')}},
        {u"<>g:=$a", {"ipvar:g", "7", "local:a"}},
        {u"[T:3]F:2", {"field:3/2"}},
        {u"[T]", {"field:3/0"}},
        {u"[Employees]Children'Age", {"field:1/3/2"}},
        {u"name:C12", {"cmd12"}},
        {u"Substring($a;1)", {"cmd12", "4", "local:a", "6", "real:1", "5"}},
        {u"Super(1)", {"cmd1705", "4", "real:1", "5"}},
        {u"Super", {"cmd1706"}},
        {u"DoIt", {"proc:DoIt"}},
        {u"PL Beta($a)", {"plugin:12000/2", "4", "local:a", "5"}},
        {u"\u201812000;3\u2018", {"plugin:12000/3"}},
        {u"x:P12000:3", {"plugin:12000/3"}},
        {u"x:K7:1", {"const:7/1"}},
        {u"Red", {"const:7/1"}},
        {u"If ($a=1)", {"16", "4", "local:a", "op6", "real:1", "5"}},
        {u"$a<<>b", {"local:a", "op4", "ipvar:b"}},
        {u"$a<<2", {"local:a", "op21", "real:2"}},
        {u"$p->", {"local:p", "28"}},
        {u"$a?+1?-2??3", {"local:a", "op22", "real:1", "op23", "real:2", "op24", "real:3"}},
        {u"$a+\u0011+\u0005", {"local:a", "op0", "err:\\11", "op0", "err:\\05"}},
        {u"\t $a ", {"local:a"}},
        {u"$c[2]", {"local:c", "43", "real:2", "44"}},
        {u"$o.a.b", {"local:o", "member:a", "member:b"}},
        {u"$o.f()", {"local:o", "member:f", "4", "5"}},
        {u"$o.a[1]", {"local:o", "member:a", "43", "real:1", "44"}},
        {u"$s[[1]]", {"local:s", "33", "real:1", "34"}},
        {u"$o.1", {"local:o", "real:0.1"}},
        {u"$o.%", {"local:o", "err:.", "op17"}},
    };
    for (const Case& c : cases) {
        int32_t result = -1;
        EXPECT_EQ(Parse(c.line, nullptr, &result), c.tokens) << ToUTF8(Text(c.line));
        EXPECT_EQ(result, c.result) << ToUTF8(Text(c.line));
    }
}

TEST_F(LineParser, LookupOrderAndEnabler) {
    StOpenFakeDatabase open(&fDatabase);
    // A command wins over a method, a method over a plug-in command.
    fDatabase.fMethods = {"DoIt", "Sum", "PL Beta"};
    EXPECT_EQ(Parse(u"Sum"), Tokens{"cmd1"});
    EXPECT_EQ(Parse(u"PL Beta"), Tokens{"proc:PL Beta"});

    ACommandEnabler enabler;
    EXPECT_EQ(Parse(u"name:C12", &enabler), Tokens{"cmd12"});
    EXPECT_EQ(Parse(u"name:C1706", &enabler), Tokens{"err:name:C1706"});
    EXPECT_EQ(Parse(u"Sum", &enabler), Tokens{"cmd1"});
    EXPECT_EQ(Parse(u"Super", &enabler), Tokens{"err:Super"});
    // Every plug-in command, by name or by numbers.
    EXPECT_EQ(Parse(u"PL Alpha", &enabler), Tokens{"err:PL Alpha"});
    EXPECT_EQ(Parse(u"\u201812000;3\u2018", &enabler), Tokens{"err:\u201812000;3\u2018"});
    EXPECT_EQ(Parse(u"x:P12000:3", &enabler), Tokens{"err:x:P12000:3"});
    int32_t result = 0;
    EXPECT_EQ(Parse(u"DoIt", &enabler, &result), Tokens{"err:DoIt"});
    EXPECT_EQ(result, CParser::kParseNameRefused);
    // A bracket out of place (without dot syntax, where "[" does not end a name).
    fDatabase.fDotSyntax = false;
    EXPECT_EQ(Parse(u"x[T]F", nullptr, &result), Tokens{"err:x[T]F"});
    EXPECT_EQ(result, CParser::kParseMisplacedBracket);
    EXPECT_EQ(Parse(u"[T]F", nullptr, &result), Tokens{"field:3/2"});
    fDatabase.fDotSyntax = true;
    EXPECT_EQ(Parse(u"DoIt", &enabler, &result), Tokens{"err:DoIt"});
    EXPECT_EQ(result, CParser::kParseNameRefused);
    enabler.SetAllowedMethods({nuxo::VString("Do@")});
    EXPECT_EQ(Parse(u"DoIt", &enabler), Tokens{"proc:DoIt"});
}

TEST_F(LineParser, Comments) {
    StOpenFakeDatabase open(&fDatabase);
    EXPECT_EQ(Parse(u"$a:=1 // hi"), (Tokens{"local:a", "7", "real:1", "comment0: hi"}));
    EXPECT_EQ(Parse(u"//"), Tokens{"comment0:"});
    EXPECT_EQ(Parse(u"`x\u001by\u001b"), (Tokens{"comment2:x", "comment2:y"}));
    EXPECT_EQ(Parse(u"*/ $a"), (Tokens{"comment248:", "local:a"}));

    CParser parser(false, &fDatabase, false, sEnglish);
    parser.Parse(nullptr, Text(u"$a:=1 /* x"), false, nullptr);
    EXPECT_EQ(Describe(parser), (Tokens{"local:a", "7", "real:1", "comment244:", "comment252: x"}));
    EXPECT_EQ(parser.GetCommentDepth(), 1);
    parser.Parse(nullptr, Text(u"y */ $b:=2"), false, nullptr);
    EXPECT_EQ(Describe(parser), (Tokens{"comment252:y ", "comment248:", "local:b", "7", "real:2"}));
    EXPECT_EQ(parser.GetCommentDepth(), 0);
    // Inside a comment the text is kept as typed.
    parser.SetCommentDepth(1);
    parser.Parse(nullptr, Text(u"a->b ?x [[ */"), false, nullptr);
    EXPECT_EQ(Describe(parser), (Tokens{"comment252:a->b ?x [[ ", "comment248:"}));
    EXPECT_EQ(ToUTF8(nuxo::VString(parser.GetRebuiltText().GetCPointer())), "a->b ?x [[ */");

    fDatabase.fUnicodeTokens = false;
    EXPECT_EQ(Parse(u"$a /* x"), (Tokens{"local:a", "op2", "op3", "var:x"}));
}

TEST_F(LineParser, Declarations) {
    StOpenFakeDatabase open(&fDatabase);
    struct Case {
        std::u16string line;
        Tokens tokens;
    } cases[] = {
        {u"local exposed Function f", {"52:f,k1,k2"}},
        {u"Function my func($a)", {"52:myfunc", "4", "local:a", "5"}},
        {u"Class extends Base", {"53:Base"}},
        {u"Class constructor($a)", {"54:", "4", "local:a", "5"}},
        {u"var $a : Text", {"55", "local:a", "20", "type284"}},
        {u"var $a; $b : Object", {"55", "local:a", "6", "local:b", "20", "type1216"}},
        {u"VAR $a", {"55", "local:a"}},
        {u"var $a : Nothing", {"55", "local:a", "20", "err:Nothing"}},
        {u"var <>g", {"55", "err:<>g"}},
        {u"#DECLARE($a : Text)", {"59", "4", "local:a", "20", "type284", "5"}},
        {u"Variable", {"var:Variable"}},
        {u" Function f", {"var:Function f"}},
        {u"Function (", {"52:", "4"}},
        {u"Class extends 1", {"var:Class extends 1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.line), c.tokens) << ToUTF8(Text(c.line));
    fDatabase.fDotSyntax = false;
    EXPECT_EQ(Parse(u"Function f"), Tokens{"var:Function f"});
}

TEST_F(LineParser, TokenPlaces) {
    StOpenFakeDatabase open(&fDatabase);
    CParser parser(false, &fDatabase, false, sEnglish);
    EXPECT_EQ(parser.Parse(nullptr, Text(u"DoIt  ($a)"), false, nullptr), 0);
    ASSERT_EQ(parser.CountTokens(), 4);
    const CToken* name = parser.FirstToken();
    EXPECT_EQ(name->start, 0);
    EXPECT_EQ(name->end, 6);
    EXPECT_EQ(name->trimmedEnd, 4);
    EXPECT_EQ(parser.GetTokenByPos(4, false), 0);
    EXPECT_EQ(parser.GetTokenByPos(6, true), 1);
    EXPECT_EQ(parser.GetTokenByPos(0, false), -1);
    EXPECT_EQ(parser.GetTokenByID(4), nullptr);
    EXPECT_EQ(parser.LastToken()->record.type, parend);

    // Blank lines keep their blanks, a tab as a blank.
    EXPECT_EQ(parser.Parse(nullptr, Text(u" \t "), false, nullptr), 0);
    EXPECT_EQ(parser.CountTokens(), 0);
    EXPECT_EQ(ToUTF8(nuxo::VString(parser.GetRebuiltText().GetCPointer())), "   ");
    EXPECT_EQ(parser.FirstOperKind(), plusrien);

    EXPECT_TRUE(parser.ValidIdentifier(BGString(u"my name")));
    EXPECT_FALSE(parser.ValidIdentifier(BGString(u"a+b")));
    EXPECT_FALSE(parser.ValidIdentifier(BGString(u"(a")));
    EXPECT_FALSE(parser.ValidIdentifier(BGString(u"")));
}

TEST_F(LineParser, LongLines) {
    StOpenFakeDatabase open(&fDatabase);
    // A literal past 251 bytes becomes a sum of literals.
    const std::u16string text(600, u'z');
    Tokens tokens = Parse(u"$s:=\"" + text + u"\"");
    ASSERT_EQ(tokens.size(), 7u);
    EXPECT_EQ(tokens[2], "str:" + std::string(251, 'z'));
    EXPECT_EQ(tokens[3], "op0");
    EXPECT_EQ(tokens[6], "str:" + std::string(600 - 502, 'z'));

    // A line too long for a formula keeps what fits and ends with an error record.
    std::u16string line;
    for (int i = 0; i < 3000; ++i) line += u"$abcdefghij+";
    CParser parser(false, &fDatabase, false, sEnglish);
    parser.Parse(nullptr, Text(line), false, nullptr);
    StFormula formula(parser.CreateCalc());
    ASSERT_NE(formula.f, nullptr);
    const int32_t length = GetFormulaTokenLength(formula);
    EXPECT_LE(length, kMaxFormulaTokenLength);
    EXPECT_GT(length, kMaxFormulaTokenLength - 20);
    std::vector<int> types = TypesOf(formula, true);
    EXPECT_EQ(types.back(), errchar);
}

TEST_F(LineParser, RoundTrip) {
    StOpenFakeDatabase open(&fDatabase);
    // Text to tokens to text to tokens gives the same tokens; lines written as the converter
    // writes them come back as the same text.
    struct Case {
        std::u16string line;
        bool sameText;
    } cases[] = {
        {u"$t:=\"a\\tb\\\"\\x01\\\\\"", true},
        {u"$h:=0x001F", true},
        {u"$d:=!2009-03-05!", true},
        {u"$e:=!00-00-00!", true},
        {u"$t:=?01:02:05?", true},
        {u"$t:=-?01:02:05?", true},
        {u"$t:=?596523:14:07?", true},
        {u"[T:3]F:2:=Substring:C12($a;1)", false},
        {u"[Employees]Children'Age:=1", false},
        {u"$a:=1  // note\\ ", true},
        {u"If ($a=1)", true},
        {u"$a:=$b & $c", true},
        {u"$x:=1.5+2e+20-0.05", true},
        {u"$o.a[1]:=$c[[2]]", true},
        {u"PL Gamma(Red)", true},
        {u"local exposed Function f", true},
        {u"var $a, $b : Text", true},
        {u"$x:=DoIt(<>g;${1})", true},
    };
    for (const Case& c : cases) {
        const std::string line = ToUTF8(Text(c.line));
        CParser parser(false, &fDatabase, false, sEnglish);
        parser.Parse(nullptr, Text(c.line), false, nullptr);
        StFormula first(parser.CreateCalc());
        CTokens2Text converter(first, nullptr, false, true, sEnglish);
        nuxo::VString text;
        converter.GetText(text);
        if (c.sameText) {
            EXPECT_EQ(ToUTF8(text), line);
        }
        parser.Parse(nullptr, text, false, nullptr);
        StFormula second(parser.CreateCalc());
        EXPECT_EQ(TokenBytes(second), TokenBytes(first)) << line << " -> " << ToUTF8(text);
    }
}

TEST_F(LineParser, FormulaCacheTokenizesWithTheParser) {
    StOpenFakeDatabase open(&fDatabase);
    SetFormulaTokenizer(nullptr);
    VZqFormulaCache cache(&fDatabase, 4, false);
    calcrec** formula = cache.GetFormula(fDatabase.GetCritHandle(3), nuxo::VString("F:=$x+1"), false);
    ASSERT_NE(formula, nullptr);
    CParser parser(false, &fDatabase, false, nullptr);
    parser.Parse(fDatabase.GetCritHandle(3), nuxo::VString("F:=$x+1"), false, nullptr);
    StFormula expected(parser.CreateCalc());
    EXPECT_EQ(TokenBytes(formula), TokenBytes(expected));
    EXPECT_EQ(TypesOf(formula, true), (std::vector<int>{xcritere, assigne, localvar, operation, constante}));
    EXPECT_EQ(cache.GetFormula(fDatabase.GetCritHandle(3), nuxo::VString("F:=$x+1"), false), formula);
}
