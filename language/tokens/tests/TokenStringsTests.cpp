// Token strings and the conversions of whole formulas between UTF-8 and Mac Roman, the oldest
// format's conversion, and the two name readers.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../../processes/tests/StagedConverters.h"
#include "ExtendedReals.h"
#include "TokenStrings.h"
#include "TokenTestSupport.h"
#include "calculs.h"
#include "nuxo/VString.h"

namespace {

// Built byte by byte: g++ 12 at -O2 reports a range insert of an empty text as an over-read.
std::vector<uint8_t> Pascal(const std::string& bytes) {
    std::vector<uint8_t> p(bytes.size() + 1);
    p[0] = uint8_t(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) p[i + 1] = uint8_t(bytes[i]);
    return p;
}

std::string Text(const uint8_t* pascal) { return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]); }

class TokenStrings : public ::testing::Test {
protected:
    void SetUp() override { UseStagedConverters(); }
};

TEST_F(TokenStrings, UnicodeStringsAndTokenStrings) {
    uint8_t out[8];
    EXPECT_TRUE(VStringToTokenString(nuxo::VString(u"h\u00E9"), out, sizeof out));
    EXPECT_EQ("h\xC3\xA9", Text(out));
    // Room for 7 bytes: "abcdef" and "é" take 8, so the "é" is left out whole.
    EXPECT_FALSE(VStringToTokenString(nuxo::VString(u"abcdef\u00E9"), out, sizeof out));
    EXPECT_EQ("abcdef", Text(out));
    EXPECT_FALSE(VStringToTokenString(nuxo::VString("x"), out, 0));

    nuxo::VString text("not emptied");
    const std::vector<uint8_t> name = Pascal("\xE2\x84\xA2x");
    TokenStringToVString(name.data(), text);
    EXPECT_TRUE(text.EqualToStringRaw(nuxo::VString(u"\u2122x")));
    const std::vector<uint8_t> empty = Pascal("");
    TokenStringToVString(empty.data(), text);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(TokenStrings, MacRomanAndUTF8PascalStrings) {
    uint8_t out[256];
    int32_t lost = -1;
    const std::vector<uint8_t> cafe = Pascal("caf\x8E");  // é in Mac Roman
    ASSERT_TRUE(MacPStringToUTF8(cafe.data(), out, sizeof out, &lost));
    EXPECT_EQ("caf\xC3\xA9", Text(out));
    EXPECT_EQ(-1, lost) << "nothing lost: left as the caller set it";

    const std::vector<uint8_t> marks = Pascal(std::string(255, '\xAA'));  // "™", three bytes in UTF-8
    ASSERT_TRUE(MacPStringToUTF8(marks.data(), out, sizeof out, &lost));
    EXPECT_EQ(255, out[0]);
    EXPECT_EQ(170, lost);

    uint8_t back[256];
    lost = -1;
    const std::vector<uint8_t> utf8 = Pascal("caf\xC3\xA9 \xE2\x84\xA2");
    ASSERT_TRUE(MacPStringFromUTF8(utf8.data(), back, sizeof back, &lost));
    EXPECT_EQ("caf\x8E \xAA", Text(back));
    EXPECT_EQ(-1, lost);
    ASSERT_TRUE(MacPStringFromUTF8(utf8.data(), back, 4, &lost));
    EXPECT_EQ("caf", Text(back));
    EXPECT_EQ(6, lost) << "bytes of the source from the first character that did not make it";
}

TEST_F(TokenStrings, ALongMacRomanConstantBecomesAChainOfConstants) {
    StFormula f(FormulaOf(Join({NamedToken(localvar, "t"), {assigne, 0},
                                StringConstant(std::string(255, '\xAA')), {parend, 0}})));
    ConvertAsciiFormulaToUnicode(f);
    std::vector<int> types = TypesOf(f, true);
    EXPECT_EQ((std::vector<int>{localvar, assigne, constante, operation, constante, operation, constante, parend}),
              types);
    int16_t position = 0;
    champoper token;
    nuxo::VString joined;
    int constants = 0;
    for (getchamp(f, &token, &position); token.type != plusrien; getchamp(f, &token, &position)) {
        if (token.type == operation) {
            EXPECT_EQ(op_plus, token.payload[0]);
        }
        if (token.type != constante) continue;
        EXPECT_EQ(255, token.payload[2]);
        nuxo::VString piece;
        TokenStringToVString(token.payload + 2, piece);
        EXPECT_EQ(85, piece.GetLength());
        joined.AppendString(piece);
        ++constants;
    }
    EXPECT_EQ(3, constants);
    nuxo::VString all;
    for (int i = 0; i < 255; ++i) all.AppendUniChar(u'\u2122');
    EXPECT_TRUE(joined.EqualToStringRaw(all)) << "no character lost or repeated";
}

TEST_F(TokenStrings, WholeFormulasBothWays) {
    std::vector<uint8_t> plugIn = {externzq, 0, 5, 2, 0x81, 0x82, 0x83, 0x84};  // binary form: no text
    std::vector<uint8_t> ascii = Join({NamedToken(variab, "total"), {assigne, 0}, plugIn,
                                       Comment("in a block", kCommentBlockLine), NamedToken(errchar, "??", 4)});
    std::vector<uint8_t> flagCleared = ascii;
    flagCleared[8 + 2 + plugIn.size() + 1] = 0;  // the comment's flag byte
    for (auto convert : {ConvertAsciiFormulaToUnicode, ConvertUnicodeFormulaToAscii}) {
        StFormula f(FormulaOf(ascii));
        convert(f);
        EXPECT_EQ(flagCleared, TokenBytes(f))
            << "ASCII strings keep their size and place; a comment's kind does not survive the conversion";
    }

    // é is one byte in Mac Roman, two in UTF-8: the slots grow and shrink and what follows moves.
    std::vector<uint8_t> mac = Join({NamedToken(localvar, "\x8E"), {pareng, 0}, NamedToken(xproc, "m\x8E"),
                                     Comment("\x8E", 0), {parend, 0}});
    std::vector<uint8_t> utf8 = Join({NamedToken(localvar, "\xC3\xA9"), {pareng, 0},
                                      NamedToken(xproc, "m\xC3\xA9"), Comment("\xC3\xA9", 0), {parend, 0}});
    StFormula f(FormulaOf(mac));
    ConvertAsciiFormulaToUnicode(f);
    EXPECT_EQ(utf8, TokenBytes(f));
    ConvertUnicodeFormulaToAscii(f);
    EXPECT_EQ(mac, TokenBytes(f));
}

TEST_F(TokenStrings, OneStringWithItsOverflow) {
    StFormula f(FormulaOf(Join({StringConstant(std::string(100, '\xAA')), {parend, 0}})));
    int16_t position = 106;
    uint8_t overflow[256];
    ConvertTokenString(f, position, FormulaTokens(f) + 4, MacPStringToUTF8, overflow);
    EXPECT_EQ(4 + 256, position);
    EXPECT_EQ(255, FormulaTokens(f)[4]);
    EXPECT_EQ(15, overflow[0]);
    EXPECT_EQ(0xAA, overflow[1]);
    EXPECT_EQ(parend, FormulaTokens(f)[position]);
}

TEST_F(TokenStrings, AFormulaThatCannotGrowKeepsItsStrings) {
    // Already near the largest token length: growing any string would pass it.
    std::vector<uint8_t> tokens;
    while (tokens.size() + 256 <= size_t(kMaxFormulaTokenLength)) {
        std::vector<uint8_t> c = Comment(std::string(251, 'a'), 0);
        tokens.insert(tokens.end(), c.begin(), c.end());
    }
    std::vector<uint8_t> last = NamedToken(localvar, std::string(200, '\xAA'));
    while (tokens.size() + last.size() > size_t(kMaxFormulaTokenLength)) tokens.resize(tokens.size() - 256);
    tokens.insert(tokens.end(), last.begin(), last.end());
    StFormula f(FormulaOf(tokens));
    ConvertAsciiFormulaToUnicode(f);
    EXPECT_LE(GetFormulaTokenLength(f), kMaxFormulaTokenLength);
    EXPECT_EQ(tokens, TokenBytes(f));
}

TEST_F(TokenStrings, FormulasOfTheOldestFormat) {
    uint8_t one[10];
    Convert8To10(1.5, one);
    std::vector<uint8_t> real = {constante, 0, typkind_real, 0};
    real.insert(real.end(), one, one + 10);
    std::vector<uint8_t> shortName = {variab, 0, 3, 'a', 'b', 'c', 0, 0};                       // 8 bytes
    std::vector<uint8_t> longName = {localvar, 0, 11, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0x8E};  // 14
    std::vector<uint8_t> method = {xproc, 0, 2, 'm', 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // 18
    std::vector<uint8_t> field = {xcritere, 0, 9, 0, 1, 0, 7, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0};  // count 7 read as 5
    std::vector<uint8_t> oldKind = {constante, 0, typkind_blob, 0, 1, 2, 3, 4, 5, 6, 7, 8};      // 12, dropped
    std::vector<uint8_t> stop = {xconstant, 0, 1, 'k'};
    StFormula old(FormulaOf(Join({shortName, {assigne, 0}, longName, method, field, oldKind, real, stop, {parend, 0}})));
    std::vector<uint8_t> before = TokenBytes(old);
    StFormula converted(ConvertFormulaFrom55(old));
    ASSERT_NE(nullptr, converted.f);
    EXPECT_EQ(before, TokenBytes(old)) << "the source is left as it was";
    EXPECT_EQ(13, ReadTokenInt16(reinterpret_cast<uint8_t*>(*converted.f) + 14));

    std::vector<uint8_t> expected = Join({{variab, 0, 3, 'a', 'b', 'c'}, {assigne, 0},
                                          {localvar, 0, 12, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0xC3, 0xA9, 0},
                                          {xproc, 0, 2, 'm', 'x', 0},
                                          {xcritere, 0, 9, 0, 1, 0, 5, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}, real});
    EXPECT_EQ(expected, TokenBytes(converted));

    // The 11-character name of the old format alone: 14 bytes before and after.
    StFormula alone(FormulaOf({localvar, 0, 11, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'}));
    StFormula aloneConverted(ConvertFormulaFrom55(alone));
    EXPECT_EQ(14, GetFormulaTokenLength(aloneConverted));

    // A name longer than its slot ends the conversion there.
    StFormula bad(FormulaOf({pareng, 0, variab, 0, 12, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'}));
    StFormula badConverted(ConvertFormulaFrom55(bad));
    EXPECT_EQ((std::vector<uint8_t>{pareng, 0}), TokenBytes(badConverted));
    EXPECT_EQ(nullptr, ConvertFormulaFrom55(nullptr));
}

TEST_F(TokenStrings, UpperCaseForTheCompiler) {
    struct Case {
        std::string source;
        int32_t capacity;
        std::string upper;
    };
    const Case cases[] = {
        {"my_var_2x", 256, "MY_VAR_2X"},
        {"abc", 3, "AB"},
        {"\xC3\xA9t\xC3\xA9", 256, "\xC3\x89T\xC3\x89"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> source = Pascal(c.source);
        uint8_t out[256];
        UpperStringForCompiler(source.data(), out, c.capacity);
        EXPECT_EQ(c.upper, Text(out)) << c.source;
    }
    nuxo::VString text(u"rang\u00E9_1");
    UpperStringForCompiler(text);
    EXPECT_TRUE(text.EqualToStringRaw(nuxo::VString(u"RANG\u00C9_1")));
}

TEST_F(TokenStrings, FunctionNamesAndTheirKeywords) {
    struct Case {
        std::string name;
        std::string function;
        std::map<int32_t, int32_t> keywords;
    };
    const Case cases[] = {
        {"f,k1,k2", "f", {{1, 1}, {2, 1}}},
        {"plain", "plain", {}},
        {"g,k2,k2,x,k1", "g", {{2, 2}}},  // the chain ends at the first group that is not ",k"
        {"h,k0,kP,k1", "h", {{1, 1}}},    // only characters from "1" to "O" count
        {"i,k", "i", {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = NamedToken(tokenClassFunction, c.name);
        champoper token{};
        std::memcpy(&token, bytes.data(), bytes.size());
        std::map<int32_t, int32_t> keywords;
        nuxo::VString name = GetTokenFunctionName(&token, &keywords);
        EXPECT_TRUE(name.EqualToStringRaw(nuxo::VString(c.function.c_str()))) << c.name;
        EXPECT_EQ(c.keywords, keywords) << c.name;
        EXPECT_TRUE(GetTokenFunctionName(&token, nullptr).EqualToStringRaw(name));
    }
    std::vector<uint8_t> bytes = NamedToken(tokenClassExtends, "f,k1");
    champoper other{};
    std::memcpy(&other, bytes.data(), bytes.size());
    EXPECT_TRUE(GetTokenFunctionName(&other, nullptr).IsEmpty());
}

}  // namespace
