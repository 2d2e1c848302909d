// The formula builder: what each Put writes, what it refuses without leaving a partial token, and
// the formula it makes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ExtendedReals.h"
#include "../../processes/tests/StagedConverters.h"
#include "../../values/tests/ValueFixtures.h"
#include "TokenStrings.h"
#include "TokenTestSupport.h"
#include "VZqFormulaBuilder.h"
#include "ZqArrays.h"
#include "calculs.h"
#include "nuxo/VString.h"

namespace {

std::vector<uint8_t> BuilderBytes(const VZqFormulaBuilder& builder) {
    return std::vector<uint8_t>(builder.GetTokens(), builder.GetTokens() + builder.GetLength());
}

// The tokens a builder holds, read back through a formula it makes.
struct Built {
    StFormula formula;
    explicit Built(const VZqFormulaBuilder& builder) : formula(builder.Create()) {}
    std::vector<champoper> Tokens() {
        std::vector<champoper> tokens;
        int16_t position = 0;
        champoper token;
        for (getchampWithComment(formula, &token, &position); token.type != plusrien;
             getchampWithComment(formula, &token, &position))
            tokens.push_back(token);
        return tokens;
    }
};

double RealOf(const champoper& token) {
    double real;
    std::memcpy(&real, token.payload + 2, sizeof real);
    return real;
}

std::string TextOf(const uint8_t* pascal) { return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]); }

TEST(FormulaBuilder, CreateMakesAFormulaAndKeepsTheTokens) {
    VZqFormulaBuilder builder;
    {
        StFormula empty(builder.Create());
        EXPECT_EQ(32, GetFormulaSize(empty));
        EXPECT_EQ(0, GetFormulaTokenLength(empty));
    }
    ASSERT_TRUE(builder.PutKeyword(si));
    ASSERT_TRUE(builder.PutConstant(nuxo::VString("a long enough text to pass 16 bytes")));
    Built first(builder);
    Built second(builder);
    EXPECT_EQ(16 + builder.GetLength(), GetFormulaSize(first.formula));
    EXPECT_EQ(13, ReadTokenInt16(reinterpret_cast<uint8_t*>(*first.formula.f) + 14));
    EXPECT_EQ(TokenBytes(first.formula), TokenBytes(second.formula));
    builder.Clear();
    EXPECT_EQ(0, builder.GetLength());
}

TEST(FormulaBuilder, KeywordsOnlyForTwoByteTypes) {
    const calctyp accepted[] = {pareng, parend, virgule, assigne, spec1, tantque, fintant, si, sinon, finsi, caseof,
                                deuxpoint, endcase, leftbracket, rightbracket, pointeur, pour, finpour, repeter,
                                jusqua, leftstring, rightstring, beginSQL, endSQL, tokenLeftSubscript,
                                tokenRightSubscript, tokenForEach, tokenEndForEach, tokenUse, tokenEndUse,
                                tokenDeclarationVar, tokenDeclarationType, tokenDeclarationSeparator,
                                tokenDeclarationMethod};
    for (calctyp type : accepted) {
        VZqFormulaBuilder builder;
        EXPECT_TRUE(builder.PutKeyword(type)) << type;
        EXPECT_EQ((std::vector<uint8_t>{uint8_t(type), 0}), BuilderBytes(builder));
    }
    const calctyp refused[] = {operation, fonction, constante, xcritere, plusrien, variab, ordre, comment,
                               tokenMember, 45, tokenPrimitiveType, lastTokenConst, -1, 300};
    VZqFormulaBuilder builder;
    builder.PutKeyword(pareng);
    for (calctyp type : refused) {
        EXPECT_FALSE(builder.PutKeyword(type)) << type;
        EXPECT_EQ(2, builder.GetLength()) << type;
    }
}

TEST(FormulaBuilder, SmallTokens) {
    VZqFormulaBuilder builder;
    ASSERT_TRUE(builder.PutOperation(op_greaterOrEqual));
    ASSERT_TRUE(builder.PutCommand(1683));
    ASSERT_TRUE(builder.PutParameter(-1));
    ASSERT_TRUE(builder.PutField(12, 3));
    ASSERT_TRUE(builder.PutMember(nuxo::VString("length")));
    EXPECT_FALSE(builder.PutCommand(40000));
    EXPECT_FALSE(builder.PutCommand(-1));
    const std::vector<uint8_t> expected = {operation, 0, op_greaterOrEqual, 0, fonction, 0, 0x93, 0x06,
                                           parametre, 0, 0xFF, 0xFF, xcritere, 0, 3, 0, 12, 0, 0, 0,
                                           tokenMember, 0, 6, 'l', 'e', 'n', 'g', 't', 'h', 0};
    EXPECT_EQ(expected, BuilderBytes(builder));
}

TEST(FormulaBuilder, VariablesWithTheirIndexes) {
    struct Case {
        uint8_t category;
        int32_t index1, index2;
        std::vector<int> types;
        std::vector<double> indexes;
    };
    const Case cases[] = {
        {0, -1, -1, {localvar}, {}},
        {0, 3, -1, {localvar, leftbracket, constante, rightbracket}, {3}},
        {1, 3, 4, {variab, leftbracket, constante, rightbracket, leftbracket, constante, rightbracket}, {3, 4}},
        {2, -1, 4, {globglobvar}, {}},  // no second index without a first
    };
    for (const Case& c : cases) {
        vardef variable{};
        variable.index1 = c.index1;
        variable.index2 = c.index2;
        variable.category = c.category;
        variable.name[0] = 4;
        std::memcpy(variable.name + 1, "rows", 4);
        VZqFormulaBuilder builder;
        ASSERT_TRUE(builder.PutVariable(variable));
        Built built(builder);
        std::vector<champoper> tokens = built.Tokens();
        std::vector<int> types;
        std::vector<double> indexes;
        for (const champoper& token : tokens) {
            types.push_back(token.type);
            if (token.type == constante) indexes.push_back(RealOf(token));
        }
        EXPECT_EQ(c.types, types);
        EXPECT_EQ(c.indexes, indexes);
        EXPECT_EQ("rows", TextOf(tokens[0].payload));
    }
    vardef field{};
    field.category = 3;
    VZqFormulaBuilder builder;
    EXPECT_FALSE(builder.PutVariable(field));
    EXPECT_EQ(0, builder.GetLength());
}

TEST(FormulaBuilder, CommentsArePiecesOfAtMost251Bytes) {
    struct Case {
        nuxo::VString text;
        std::vector<int> pieces;
    };
    nuxo::VString accents;
    for (int i = 0; i < 300; ++i) accents.AppendUniChar(u'\u00E9');
    const Case cases[] = {
        {nuxo::VString(std::string(600, 'x').c_str()), {251, 251, 98}},
        {accents, {250, 250, 100}},  // two bytes a character: a piece never ends inside one
        {nuxo::VString(std::string(251, 'y').c_str()), {251}},
        {nuxo::VString(), {0}},
    };
    for (const Case& c : cases) {
        VZqFormulaBuilder builder;
        ASSERT_TRUE(builder.PutComment(c.text));
        Built built(builder);
        std::vector<int> pieces;
        nuxo::VString joined;
        for (const champoper& token : built.Tokens()) {
            EXPECT_EQ(comment, token.type);
            EXPECT_EQ(0, token.flag);
            pieces.push_back(token.payload[2]);
            nuxo::VString piece;
            TokenStringToVString(token.payload + 2, piece);
            joined.AppendString(piece);
        }
        EXPECT_EQ(c.pieces, pieces);
        EXPECT_TRUE(joined.EqualToStringRaw(c.text));
    }
}

TEST(FormulaBuilder, TextConstants) {
    UseStagedConverters();  // alpha values are legacy 8-bit text
    nuxo::VString long256;
    for (int i = 0; i < 254; ++i) long256.AppendUniChar('a');
    long256.AppendUniChar(u'\u00E9');  // 256 bytes in UTF-8
    nuxo::VString exact255(std::string(255, 'b').c_str());

    VZqFormulaBuilder builder;
    ASSERT_TRUE(builder.PutConstant(long256));
    ASSERT_TRUE(builder.PutConstant(exact255));
    ASSERT_TRUE(builder.PutConstant(nuxo::VString(std::string(256, 'c').c_str())));
    Built built(builder);
    std::vector<champoper> tokens = built.Tokens();
    ASSERT_EQ(3u, tokens.size());
    EXPECT_EQ(254, tokens[0].payload[2]) << "cut before the character that does not fit";
    EXPECT_EQ(255, tokens[1].payload[2]);
    EXPECT_EQ(255, tokens[2].payload[2]) << "a text of 256 characters is cut to 255";

    StValue text;
    SetText(text.get(), long256);
    StValue fits;
    SetText(fits.get(), exact255);
    VZqFormulaBuilder values;
    EXPECT_FALSE(values.PutConstant(text.get()));
    EXPECT_EQ(0, values.GetLength());
    EXPECT_TRUE(values.PutConstant(fits.get()));
    StValue alpha;
    SetAlpha(alpha.get(), "abc");
    EXPECT_TRUE(values.PutConstant(alpha.get()));
    Built fromValues(values);
    tokens = fromValues.Tokens();
    ASSERT_EQ(2u, tokens.size());
    EXPECT_EQ(typkind_alpha, tokens[1].payload[0]);
    EXPECT_EQ("abc", TextOf(tokens[1].payload + 2));
}

TEST(FormulaBuilder, ValueConstantsByKind) {
    StValue longint, date, time, longeight, boolean, blob;
    longint.v.kind = typkind_longint;
    longint.v.u.longint = -7;
    date.v.kind = typkind_date;
    date.v.u.date = datum{17, 12, 2026};
    time.v.kind = typkind_hour;
    time.v.u.hour = 3600;
    longeight.v.kind = typkind_long8;
    longeight.v.u.long8 = int64_t(1) << 40;
    boolean.v.kind = typkind_bool;
    blob.v.kind = typkind_blob;

    VZqFormulaBuilder builder;
    ASSERT_TRUE(builder.PutConstant(longint.get()));
    ASSERT_TRUE(builder.PutConstant(date.get()));
    ASSERT_TRUE(builder.PutConstant(time.get()));
    ASSERT_TRUE(builder.PutConstant(longeight.get()));
    int32_t length = builder.GetLength();
    EXPECT_FALSE(builder.PutConstant(boolean.get()));
    EXPECT_FALSE(builder.PutConstant(blob.get()));
    EXPECT_EQ(length, builder.GetLength());

    Built built(builder);
    std::vector<champoper> tokens = built.Tokens();
    ASSERT_EQ(4u, tokens.size());
    EXPECT_EQ(typkind_real, tokens[0].payload[0]);
    EXPECT_EQ(-7.0, RealOf(tokens[0]));
    EXPECT_EQ(typkind_date, tokens[1].payload[0]);
    EXPECT_EQ(17, ReadTokenInt16(tokens[1].payload + 2));
    EXPECT_EQ(12, ReadTokenInt16(tokens[1].payload + 4));
    EXPECT_EQ(2026, ReadTokenInt16(tokens[1].payload + 6));
    EXPECT_EQ(typkind_hour, tokens[2].payload[0]);
    EXPECT_EQ(3600, ReadTokenInt32(tokens[2].payload + 2));
    EXPECT_EQ(double(int64_t(1) << 40), RealOf(tokens[3]));
}

TEST(FormulaBuilder, PutTakesTokensAsTheReadersCopyThem) {
    // A line copied token by token into a builder comes out the same.
    uint8_t pi[10];
    Convert8To10(3.25, pi);
    std::vector<uint8_t> real = {constante, 0, typkind_real, 0};
    real.insert(real.end(), pi, pi + 10);
    std::vector<uint8_t> line = Join({NamedToken(variab, "v"), {assigne, 0}, real, {operation, 0, op_minus, 0},
                                      {xcritere, 0, 2, 0, 1, 0, 1, 0, 4, 0}, Comment("c", kCommentBlockLine)});
    StFormula source(FormulaOf(line));
    VZqFormulaBuilder builder;
    int16_t position = 0;
    champoper token;
    for (getchampWithComment(source, &token, &position); token.type != plusrien;
         getchampWithComment(source, &token, &position))
        ASSERT_TRUE(builder.Put(&token));
    EXPECT_EQ(line, BuilderBytes(builder));

    // Marks of block comments carry no text; unstored types and unsized constants add nothing.
    VZqFormulaBuilder marks;
    champoper open{};
    open.type = comment;
    open.flag = kCommentBlockOpen;
    open.payload[2] = 9;
    ASSERT_TRUE(marks.Put(&open));
    EXPECT_EQ((std::vector<uint8_t>{comment, kCommentBlockOpen, 0, 0, 0, 0}), BuilderBytes(marks));
    champoper skipped{};
    skipped.type = 45;
    EXPECT_TRUE(marks.Put(&skipped));
    skipped.type = constante;
    skipped.payload[0] = typkind_string;
    EXPECT_TRUE(marks.Put(&skipped));
    skipped.payload[0] = typkind_blob;
    EXPECT_TRUE(marks.Put(&skipped));
    EXPECT_EQ(6, marks.GetLength());

    VZqFormulaBuilder appended;
    ASSERT_TRUE(appended.PutFormula(source));
    ASSERT_TRUE(appended.PutFormula(nullptr));
    EXPECT_EQ(line, BuilderBytes(appended));
}

TEST(FormulaBuilder, TheTokenLengthStaysWithinWhatAPackedLineCarries) {
    VZqFormulaBuilder builder;
    nuxo::VString piece(std::string(251, 'z').c_str());  // 256 bytes a token
    while (builder.PutComment(piece)) {
    }
    int32_t full = builder.GetLength();
    EXPECT_LE(full, kMaxFormulaTokenLength);
    EXPECT_GT(full, kMaxFormulaTokenLength - 256);
    EXPECT_FALSE(builder.PutComment(nuxo::VString(std::string(600, 'w').c_str())));
    EXPECT_EQ(full, builder.GetLength()) << "a refused group leaves nothing behind";
    while (builder.PutKeyword(pareng)) {
    }
    EXPECT_EQ(kMaxFormulaTokenLength - 1, builder.GetLength());  // tokens have even sizes
    EXPECT_FALSE(builder.PutOperation(op_plus));
    Built built(builder);
    EXPECT_EQ(builder.GetLength(), GetFormulaTokenLength(built.formula));
}

}  // namespace
