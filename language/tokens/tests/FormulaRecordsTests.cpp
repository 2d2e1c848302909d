// Formula records: block sizes and resizing, token sizes, and the four readers on well-formed
// lines and on bytes that claim more than the block holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ExtendedReals.h"
#include "TokenTestSupport.h"
#include "calculs.h"

namespace {

champoper TokenFrom(const std::vector<uint8_t>& bytes) {
    champoper token{};
    std::memcpy(&token, bytes.data(), std::min(bytes.size(), sizeof token));
    return token;
}

TEST(FormulaBlocks, NewFormulasAndSizes) {
    StFormula empty(CreateFormula());
    ASSERT_NE(nullptr, empty.f);
    EXPECT_EQ(32, GetFormulaSize(empty));
    const uint8_t header[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 0x0D, 0x00};
    EXPECT_EQ(0, std::memcmp(*empty.f, header, 16));
    for (int i = 16; i < 32; ++i) EXPECT_EQ(0, reinterpret_cast<uint8_t*>(*empty.f)[i]);

    StFormula ten(AllocateFormula(10));
    EXPECT_EQ(10, GetFormulaSize(ten)) << "the size asked for, not the allocator's";
    EXPECT_EQ(0, GetFormulaTokenLength(ten));
    EXPECT_EQ(0, GetFormulaSize(nullptr));
    EXPECT_EQ(nullptr, AllocateFormula(-1));
    EXPECT_EQ(nullptr, DuplicateFormula(nullptr));

    SetHandleFailureCountdown(1);
    EXPECT_EQ(nullptr, CreateFormula());
    SetHandleFailureCountdown(0);
}

TEST(FormulaBlocks, DuplicateCopiesEveryDataByte) {
    StFormula f(FormulaOf({pareng, 0, parend, 0}, 6));
    reinterpret_cast<uint8_t*>(*f.f)[21] = 0x5A;  // past the tokens
    StFormula copy(DuplicateFormula(f));
    ASSERT_NE(nullptr, copy.f);
    ASSERT_EQ(GetFormulaSize(f), GetFormulaSize(copy));
    EXPECT_EQ(0, std::memcmp(*f.f, *copy.f, size_t(GetFormulaSize(f))));
    EXPECT_NE(*f.f, *copy.f);
}

TEST(FormulaBlocks, ResizeKeepsTheFirstBytesAndCutsTheTokenLength) {
    StFormula f(FormulaOf({pareng, 0, parend, 0, virgule, 0, assigne, 0}));
    ASSERT_TRUE(ResizeFormula(f, 20));
    EXPECT_EQ(20, GetFormulaSize(f));
    EXPECT_EQ(4, ReadTokenInt16(reinterpret_cast<uint8_t*>(*f.f) + 2)) << "the header says what the block holds";
    EXPECT_EQ((std::vector<int>{pareng, parend}), TypesOf(f, true));

    ASSERT_TRUE(ResizeFormula(f, 64));
    EXPECT_EQ(64, GetFormulaSize(f));
    EXPECT_EQ((std::vector<int>{pareng, parend}), TypesOf(f, true));
    for (int i = 20; i < 64; ++i) EXPECT_EQ(0, reinterpret_cast<uint8_t*>(*f.f)[i]) << "zero-filled growth";

    ASSERT_TRUE(ResizeFormula(f, 10));  // the header itself is cut
    EXPECT_EQ(10, GetFormulaSize(f));
    EXPECT_EQ(0, GetFormulaTokenLength(f));
    EXPECT_EQ(0x45, reinterpret_cast<uint8_t*>(*f.f)[8]);
    EXPECT_EQ(std::vector<int>{}, TypesOf(f, true));

    calcrec** before = f.f;
    SetHandleFailureCountdown(1);
    EXPECT_FALSE(ResizeFormula(f, 100));
    SetHandleFailureCountdown(0);
    EXPECT_EQ(before, f.f);
    calcrec** none = nullptr;
    EXPECT_FALSE(ResizeFormula(none, 10));
}

TEST(TokenSizes, ByType) {
    struct Case {
        std::vector<uint8_t> token;
        int32_t size;
        const char* what;
    };
    const Case cases[] = {
        {StringConstant(""), 6, "empty string constant"},
        {StringConstant("a"), 6, "one character"},
        {StringConstant("ab"), 8, "two characters"},
        {NamedToken(variab, "abcde"), 8, "process variable of 5 characters"},
        {NamedToken(localvar, "abcdef"), 10, "local of 6 characters"},
        {{xcritere, 0, 3, 0, 1, 0, 2, 0, 7, 0, 9, 0}, 12, "field with a path of 2"},
        {{xcritere, 0, 3, 0, 1, 0, 128, 0}, 264, "the deepest path"},
        {{xcritere, 0, 3, 0, 1, 0, 129, 0}, 0, "a path too deep"},
        {{xcritere, 0, 3, 0, 1, 0, 0xFF, 0xFF}, 0, "a negative path"},
        {{constante, 0, typkind_real}, 14, "real"},
        {{constante, 0, typkind_date}, 10, "date"},
        {{constante, 0, typkind_longint}, 8, "longint"},
        {{constante, 0, typkind_hour}, 8, "time"},
        {{constante, 0, typkind_long8}, 12, "long8"},
        {{constante, 0, typkind_string, 0, 10, 0, 3}, 10, "fixed string: width, then 3 characters"},
        {{constante, 0, typkind_blob}, 0, "a kind without a stored size"},
        {Comment("abc", 0), 8, "comment"},
        {NamedToken(errchar, "x", 4), 6, "error text"},
        {{operation, 0, op_modulo, 0}, 4, "operation"},
        {{fonction, 0, 1, 2}, 4, "command"},
        {{tokenPrimitiveType, 0}, 4, "declared type"},
        {{pareng, 0}, 2, "keyword"},
        {{ordre, 0}, 0, "retired"},
        {{45, 0}, 0, "never stored"},
        {{lastTokenConst, 0}, 0, "end of the enumeration"},
        {{255, 0}, 0, "invalid"},
    };
    for (const Case& c : cases) {
        champoper token = TokenFrom(c.token);
        EXPECT_EQ(c.size, GetTokenSize(&token)) << c.what;
    }
}

TEST(TokenReaders, WalkALine) {
    // $a := [3]7 + "xy"
    std::vector<uint8_t> field = {xcritere, 0, 7, 0, 3, 0, 2, 0, 5, 0, 7, 0};
    StFormula f(FormulaOf(Join({NamedToken(localvar, "a"), {assigne, 0}, field, {operation, 0, op_plus, 0},
                                StringConstant("xy")})));
    const int expectedTypes[] = {localvar, assigne, xcritere, operation, constante};
    const int16_t expectedEnds[] = {4, 6, 18, 22, 30};
    int16_t position = 0;
    for (int i = 0; i < 5; ++i) {
        champoper* token;
        get2champ(f, &token, &position);
        EXPECT_EQ(expectedTypes[i], token->type);
        EXPECT_EQ(expectedEnds[i], position);
        if (token->type == xcritere) {
            EXPECT_EQ(2, ReadTokenInt16(token->payload + 4));
            EXPECT_EQ(7, ReadTokenInt16(token->payload + 8)) << "the last number is the field meant";
        }
    }
    champoper copy;
    getchamp(f, &copy, &position);
    EXPECT_EQ(plusrien, copy.type);
    EXPECT_EQ(0, copy.flag);
    EXPECT_EQ(30, position) << "past the end the position does not move";
}

TEST(TokenReaders, EmptyAndNullFormulasEndAtOnce) {
    StFormula empty(CreateFormula());
    calcrec** none = nullptr;
    for (calcrec** f : {empty.f, none}) {
        int16_t position = 0;
        champoper* token;
        get2champ(f, &token, &position);
        EXPECT_EQ(plusrien, token->type);
        EXPECT_EQ(0, position);
        champoper copy;
        copy.type = 99;
        getchampWithComment(f, &copy, &position);
        EXPECT_EQ(plusrien, copy.type);
        EXPECT_EQ(0, position);
    }
}

TEST(TokenReaders, UnstoredTypesEndTheLineAndStepTwoBytes) {
    for (uint8_t type : {uint8_t(ordre), uint8_t(unused), uint8_t(tokenVariable), uint8_t(45), uint8_t(48),
                         uint8_t(51), uint8_t(lastTokenConst), uint8_t(200)}) {
        StFormula f(FormulaOf({pareng, 0, type, 0, parend, 0}));
        int16_t position = 0;
        champoper* token;
        get2champ(f, &token, &position);
        EXPECT_EQ(pareng, token->type);
        get2champ(f, &token, &position);
        EXPECT_EQ(plusrien, token->type) << int(type);
        EXPECT_EQ(4, position) << int(type);
        get2champ(f, &token, &position);
        EXPECT_EQ(parend, token->type) << "a caller that reads on finds the next token";
    }
}

TEST(TokenReaders, BlockCommentPiecesAreSkippedLineCommentsAreNot) {
    StFormula pieces(FormulaOf(Join({Comment("", kCommentBlockOpen), Comment("inside", kCommentBlockLine),
                                     Comment("broken", kCommentBlockLine | kTokenFlagLineBreak),
                                     Comment("", kCommentBlockClose)})));
    EXPECT_EQ(std::vector<int>{}, TypesOf(pieces, false));
    EXPECT_EQ((std::vector<int>{comment, comment, comment, comment}), TypesOf(pieces, true));
    champoper copy;
    int16_t position = 0;
    getchamp(pieces, &copy, &position);
    EXPECT_EQ(plusrien, copy.type);

    StFormula mixed(FormulaOf(Join({Comment("note", 0), {pareng, 0}, Comment("x", kCommentBlockLine),
                                    Comment("wrapped", kTokenFlagLineBreak), {parend, 0}})));
    EXPECT_EQ((std::vector<int>{comment, pareng, comment, parend}), TypesOf(mixed, false));
    position = 0;
    int seen = 0;
    for (getchamp(mixed, &copy, &position); copy.type != plusrien; getchamp(mixed, &copy, &position)) ++seen;
    EXPECT_EQ(4, seen);
}

TEST(TokenReaders, CopiedRealsHoldTheDoubleOfTheStoredValue) {
    const double values[] = {1.0, -2.5, 3.141592653589793, 1e300, 5e-324};
    for (double value : values) {
        std::vector<uint8_t> token = {constante, 0, typkind_real, 0};
        uint8_t extended[10];
        Convert8To10(value, extended);
        token.insert(token.end(), extended, extended + 10);
        StFormula f(FormulaOf(token));
        champoper copy;
        int16_t position = 0;
        getchamp(f, &copy, &position);
        ASSERT_EQ(constante, copy.type);
        EXPECT_EQ(14, position);
        double real;
        std::memcpy(&real, copy.payload + 2, sizeof real);
        EXPECT_EQ(value, real);
        champoper* inPlace;
        position = 0;
        get2champ(f, &inPlace, &position);
        EXPECT_EQ(0, std::memcmp(inPlace->payload + 2, extended, 10)) << "the pointer reader sees the stored form";
    }
    // A value of more precision than a double: the lower mantissa bits are dropped.
    StFormula f(FormulaOf({constante, 0, typkind_real, 0, 0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0x07, 0xFF}));
    champoper copy;
    int16_t position = 0;
    getchamp(f, &copy, &position);
    double real;
    std::memcpy(&real, copy.payload + 2, sizeof real);
    EXPECT_EQ(1.0, real);
}

TEST(TokenReaders, TokensThatClaimMoreThanTheBlockReadAsTheEnd) {
    struct Case {
        std::vector<uint8_t> tokens;
        int32_t extraData;
        int16_t headerLength;  // -1: the tokens' size
        std::vector<int> types;
        const char* what;
    };
    const Case cases[] = {
        {Join({{pareng, 0}, {localvar, 0, 40, 'a'}}), 0, -1, {pareng}, "a name longer than the tokens"},
        {Join({{pareng, 0}, {xcritere, 0, 1, 0, 1, 0, 0xFF, 0x7F}}), 0, -1, {pareng}, "a path count above 128"},
        {Join({{pareng, 0}, {xcritere, 0, 1, 0, 1, 0, 0xFE, 0xFF}}), 0, -1, {pareng}, "a negative path count"},
        {Join({{pareng, 0}, {xcritere, 0, 1, 0}}), 0, -1, {pareng}, "a field token cut before its count"},
        {Join({{pareng, 0}, {parend, 0}}), 0, 400, {pareng, parend}, "a header length beyond the data"},
        {Join({{pareng, 0}, {parend, 0}}), 0, -5, {}, "a negative header length"},
        {Join({{pareng, 0}, {comment, 0}}), 0, -1, {pareng}, "a comment cut before its length byte"},
        {Join({{pareng, 0}, {parend, 0}}), 0, 3, {pareng}, "an odd length that cuts a token"},
        {Join({{pareng, 0}, {constante, 0, typkind_string, 0, 4, 0, 3, 'a', 'b', 'c'}, {parend, 0}}), 0, -1,
         {pareng, constante, parend}, "a fixed string is stepped over"},
        {Join({{pareng, 0}, {constante, 0, typkind_blob, 0, 1, 2}, {parend, 0}}), 0, -1, {pareng, constante},
         "an unsized constant is shown once and ends the line"},
    };
    for (const Case& c : cases) {
        StFormula f(FormulaOf(c.tokens, c.extraData));
        if (c.headerLength != -1) WriteTokenInt16(reinterpret_cast<uint8_t*>(*f.f) + 2, c.headerLength);
        EXPECT_EQ(c.types, TypesOf(f, true)) << c.what;
        // The copying reader never writes past its buffer nor reads past the block (ASan).
        champoper copy;
        int16_t position = 0;
        int count = 0;
        for (getchampWithComment(f, &copy, &position); copy.type != plusrien;
             getchampWithComment(f, &copy, &position))
            ++count;
        EXPECT_EQ(int(c.types.size()), count) << c.what;
    }
}

TEST(TokenReaders, BadPositionsReadAsTheEnd) {
    StFormula f(FormulaOf({pareng, 0, parend, 0}));
    for (int16_t start : {int16_t(-2), int16_t(4), int16_t(32767)}) {
        int16_t position = start;
        champoper* token;
        get2champWithComment(f, &token, &position);
        EXPECT_EQ(plusrien, token->type);
        EXPECT_EQ(start, position);
    }
}

TEST(TokenReaders, ClearFlagOnlyInsideTheTokens) {
    StFormula f(FormulaOf({pareng, 2, parend, 2}, 4));
    clearfilfield(f, 2);
    clearfilfield(f, 4);   // past the tokens: the spare bytes are not touched
    clearfilfield(f, -2);
    EXPECT_EQ((std::vector<uint8_t>{pareng, 2, parend, 0}), TokenBytes(f));
}

}  // namespace
