// The method token container: text cut into code lines (continued lines, comments, SQL blocks),
// lines added and removed, text written back with indentation, and the packed form with its
// checks of damaged data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../../processes/tests/StagedConverters.h"
#include "EnglishDictionaryTestSupport.h"
#include "SwapDescriptions.h"
#include "SwapTokens.h"
#include "TokenTestSupport.h"
#include "VZqTokens.h"
#include "nuxo/VRefPtr.h"

using nuxo::VRefPtr;
using nuxo::VString;
using token_test::EnglishDictionaryTest;
using token_test::ToUTF8;

namespace {

VString Text(const std::string& utf8) { return VString(utf8.data(), utf8.size(), nuxo::VTC_UTF_8); }

std::vector<uint8_t> Bytes(const VPackedMethodBuffer& buffer) {
    const auto* data = static_cast<const uint8_t*>(buffer.GetDataPtr());
    return std::vector<uint8_t>(data, data + buffer.GetDataSize());
}

struct Line {
    int type;
    int flag;
};

// The first token of each line, with its flag byte.
std::vector<Line> FirstTokens(const VZqTokens* tokens) {
    std::vector<Line> lines;
    for (int32_t i = 1; i <= tokens->GetLineCount(); ++i) {
        VZqTokenIterator it(tokens->GetLine(i));
        lines.push_back({it.GetToken().type, it.GetToken().flag});
    }
    return lines;
}

class VZqTokensTest : public EnglishDictionaryTest {
protected:
    VRefPtr<VZqTokens> Parse(const std::string& text) {
        VRefPtr<VZqTokens> tokens = VRefPtr<VZqTokens>::Adopt(VZqTokens::CreateTokens(nullptr, sEnglish, false, nullptr, Text(text)));
        EXPECT_TRUE(tokens);
        return tokens;
    }
    std::string TextOf(const VZqTokens* tokens, uint32_t flags = 0) {
        VString text;
        EXPECT_TRUE(tokens->GetText(nullptr, flags, text, sEnglish));
        return ToUTF8(text);
    }
    static VRefPtr<VZqTokens> Read(const std::vector<uint8_t>& bytes, int16_t* outError) {
        return VRefPtr<VZqTokens>::Adopt(VZqTokens::CreateTokens(bytes.data(), bytes.size(), outError));
    }
};

TEST_F(VZqTokensTest, PacksAnAssignmentByteForByte) {
    VRefPtr<VZqTokens> tokens = Parse("$x:=3");
    ASSERT_EQ(tokens->GetLineCount(), 1);
    VPackedMethodBuffer buffer;
    ASSERT_TRUE(tokens->Pack(buffer, true, false));
    const std::vector<uint8_t> expected{
        0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 0x0D, 0x00, 0xFF, 0xFF, 0x26, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 0x0D, 0x00, 0x1A, 0x00, 0x01, 0x78, 0x07, 0x00,
        0x02, 0x00, 0x01, 0x00, 0x40, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00};
    EXPECT_EQ(Bytes(buffer), expected);
    // Exactly what is written is reserved: 10 + the lines' tokens + 20 each.
    EXPECT_EQ(buffer.GetAllocatedSize(), expected.size());

    int16_t error = 99;
    VRefPtr<VZqTokens> back = Read(expected, &error);
    ASSERT_TRUE(back);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(back->GetVersion(), 13);
    EXPECT_EQ(TextOf(back.Get()), "$x:=3");
    // A reader of the line meets the explicit end token after the tokens.
    EXPECT_EQ(TypesOf(back->GetLine(1), true), (std::vector<int>{localvar, assigne, constante}));

    VRefPtr<VZqTokens> empty = VRefPtr<VZqTokens>::Adopt(VZqTokens::Create());
    ASSERT_TRUE(empty->Pack(buffer, true, false));
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 0x0D, 0x00, 0x00, 0x00}));
    back = Read(Bytes(buffer), &error);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetLineCount(), 0);
}

TEST_F(VZqTokensTest, ReadsPositiveCountsAndLegacyStrings) {
    UseStagedConverters();
    VRefPtr<VZqTokens> tokens = Parse("$x:=\"\xC3\xA9t\xC3\xA9\"\r$y:=1");
    VPackedMethodBuffer buffer;
    ASSERT_TRUE(tokens->Pack(buffer, true, false));
    std::vector<uint8_t> bytes = Bytes(buffer);
    bytes[8] = 2;  // +2 instead of -2
    bytes[9] = 0;
    int16_t error = 0;
    VRefPtr<VZqTokens> back = Read(bytes, &error);
    ASSERT_TRUE(back);
    EXPECT_EQ(TextOf(back.Get()), "$x:=\"\xC3\xA9t\xC3\xA9\"\r$y:=1");

    // Packed for an older reader the strings are Mac Roman; reading converts them back, and the
    // method keeps the version it was stored with, or 0 when its signature is not the one known.
    ASSERT_TRUE(tokens->Pack(buffer, false, false));
    bytes = Bytes(buffer);
    EXPECT_EQ(ReadTokenInt16(bytes.data() + 6), 12);
    const std::vector<uint8_t> macRoman{0x8E, 't', 0x8E};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), macRoman.begin(), macRoman.end()), bytes.end());
    back = Read(bytes, &error);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetVersion(), 12);
    EXPECT_EQ(TextOf(back.Get()), "$x:=\"\xC3\xA9t\xC3\xA9\"\r$y:=1");
    bytes[0] = 'X';
    back = Read(bytes, &error);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetVersion(), 0);
    EXPECT_EQ(TextOf(back.Get()), "$x:=\"\xC3\xA9t\xC3\xA9\"\r$y:=1");
}

TEST_F(VZqTokensTest, RefusesDamagedPackedForms) {
    VRefPtr<VZqTokens> tokens = Parse("$x:=3\r$y:=4");
    VPackedMethodBuffer buffer;
    ASSERT_TRUE(tokens->Pack(buffer, true, false));
    const std::vector<uint8_t> good = Bytes(buffer);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto with = [&](size_t at, std::vector<uint8_t> values) {
        std::vector<uint8_t> bytes = good;
        for (size_t i = 0; i < values.size(); ++i) bytes[at + i] = values[i];
        return bytes;
    };
    const size_t second = 10 + 2 + 38;
    const std::vector<Case> cases{
        {"fewer than 10 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 9)},
        {"the last line cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"no room for the length word", std::vector<uint8_t>(good.begin(), good.begin() + second + 1)},
        {"a line shorter than its header", with(10, {17, 0})},
        {"a negative line length", with(10, {0xFE, 0xFF})},
        {"a line longer than the data", with(second, {0x7F, 0})},
        {"a token length that is not L - 18", with(12 + 2, {0x13, 0})},
        {"more lines than the data holds", with(8, {0xFD, 0xFF})},
        {"the most negative count", with(8, {0x00, 0x80})},
    };
    for (const Case& c : cases) {
        int16_t error = 0;
        erreure = 0;
        EXPECT_FALSE(Read(c.bytes, &error)) << c.what;
        EXPECT_EQ(error, -1) << c.what;
        EXPECT_EQ(erreure, -1) << c.what;
    }
    int16_t error = 0;
    EXPECT_FALSE(VZqTokens::CreateTokens(nullptr, 40, &error));
    EXPECT_EQ(error, -1);
}

TEST_F(VZqTokensTest, CutsTextIntoCodeLines) {
    // A continued line is one code line; the token before the break remembers it.
    VRefPtr<VZqTokens> tokens = Parse("$a:=$b\\\r+$c");
    ASSERT_EQ(tokens->GetLineCount(), 1);
    std::vector<int> flags;
    for (VZqTokenIterator it(tokens->GetLine(1)); it.IsValid(); ++it) flags.push_back(it.GetToken().flag);
    EXPECT_EQ(flags, (std::vector<int>{0, 0, 2, 0, 0}));
    EXPECT_EQ(tokens->CodeLineToTextLine(1), 2);
    EXPECT_EQ(tokens->CodeLineToTextLine(0), 0);
    EXPECT_EQ(tokens->CodeLineToTextLine(2), 0);
    EXPECT_EQ(TextOf(tokens.Get()), "$a:=$b\\\r+$c");

    // A backslash alone: an empty code line, then the line that follows.
    tokens = Parse("\\\r$a:=1\r$b:=2");
    ASSERT_EQ(tokens->GetLineCount(), 3);
    EXPECT_EQ(TypesOf(tokens->GetLine(1), true), std::vector<int>{});
    EXPECT_EQ(FirstTokens(tokens.Get())[1].type, localvar);
    EXPECT_EQ(tokens->CodeLineToTextLine(3), 3);

    // A comment that goes on: a second piece of the same comment, on the same code line.
    tokens = Parse("// first\\\rsecond\r$a:=1");
    ASSERT_EQ(tokens->GetLineCount(), 2);
    EXPECT_EQ(TypesOf(tokens->GetLine(1), true), (std::vector<int>{comment, comment}));
    EXPECT_EQ(FirstTokens(tokens.Get())[0].flag & kTokenFlagLineBreak, kTokenFlagLineBreak);
    EXPECT_EQ(tokens->CodeLineToTextLine(2), 3);
    EXPECT_EQ(TextOf(tokens.Get()), "// first\\\rsecond\r$a:=1");

    // A break on a token already broken keeps the numbering of text lines with an empty line.
    tokens = Parse("$a:=\\\r\\\r1\r$b:=2");
    ASSERT_EQ(tokens->GetLineCount(), 3);
    EXPECT_EQ(tokens->CodeLineToTextLine(2), 3);
    EXPECT_EQ(tokens->CodeLineToTextLine(3), 4);

    // LF and CR LF are line ends too; after the last one comes an empty line.
    const std::string cr = "$a:=1\r$b:=\\\r2\r";
    VString expected;
    ASSERT_TRUE(Parse(cr)->GetText(nullptr, 0, expected, sEnglish));
    for (const std::string& other : {std::string("$a:=1\n$b:=\\\n2\n"), std::string("$a:=1\r\n$b:=\\\r\n2\r\n")}) {
        VRefPtr<VZqTokens> again = Parse(other);
        EXPECT_EQ(again->GetLineCount(), 3);
        EXPECT_EQ(TextOf(again.Get()), ToUTF8(expected));
        EXPECT_EQ(TextOf(again.Get()), cr);
    }
}

TEST_F(VZqTokensTest, KeepsSQLBlocksAsText) {
    VRefPtr<VZqTokens> tokens = Parse("Begin SQL\r  SELECT a\r  FROM t; \rEnd SQL x\rend sql\r$a:=1");
    const std::vector<Line> lines = FirstTokens(tokens.Get());
    ASSERT_EQ(lines.size(), 6u);
    const std::vector<int> types{beginSQL, codeSQL, codeSQL, codeSQL, endSQL, localvar};
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].type, types[i]) << i;
    // The block's first SQL line begins a statement; without the SQL component, the others go on
    // with it.
    EXPECT_EQ(lines[1].flag, 1);
    EXPECT_EQ(lines[2].flag, 0);
    EXPECT_EQ(TextOf(tokens.Get()), "Begin SQL\rSELECT a\rFROM t; \rEnd SQL x\rEnd SQL\r$a:=1");

    // With a component that tells where statements end.
    SetSQLStatementEndTest([](const VString& sql) { return sql.GetLength() > 0 && sql.GetUniChar(sql.GetLength()) == u';'; });
    tokens = Parse("Begin SQL\rSELECT 1;\rSELECT\r2;\rEnd SQL");
    SetSQLStatementEndTest(nullptr);
    std::vector<int> starts;
    for (const Line& line : FirstTokens(tokens.Get()))
        if (line.type == codeSQL) starts.push_back(line.flag);
    EXPECT_EQ(starts, (std::vector<int>{1, 1, 0}));

    // A long SQL line is kept whole, in pieces.
    const std::string longLine(600, 'x');
    tokens = Parse("Begin SQL\r" + longLine + "\rEnd SQL");
    ASSERT_EQ(tokens->GetLineCount(), 3);
    EXPECT_EQ(TextOf(tokens.Get()), "Begin SQL\r" + longLine + "\rEnd SQL");
}

TEST_F(VZqTokensTest, StopsAt32000Lines) {
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "$a:=1\r";
    VRefPtr<VZqTokens> tokens = Parse(text);
    EXPECT_EQ(tokens->GetLineCount(), 32000);
}

TEST_F(VZqTokensTest, IndentsBlocks) {
    VRefPtr<VZqTokens> tokens = Parse("Case of\r: ($a=1)\r$b:=2\rEnd case\rUse ($o)\r$c:=\\\r3\rEnd use");
    EXPECT_EQ(TextOf(tokens.Get(), VZqTokens::kTextIndented),
              "Case of \r\t: ($a=1)\r\t\t$b:=2\rEnd case \rUse ($o)\r\t$c:=\\\r\t\t3\rEnd Use ");
}

TEST_F(VZqTokensTest, AddsAndRemovesLines) {
    VRefPtr<VZqTokens> tokens = Parse("$a:=1\r$b:=2");
    calcrec** extra = CreateFormula();
    EXPECT_FALSE(tokens->InsertLine(4, extra));  // count + 2: the formula stays the caller's
    EXPECT_FALSE(tokens->InsertLine(0, extra));
    EXPECT_FALSE(tokens->SetLine(3, extra));
    ASSERT_TRUE(tokens->InsertLine(3, extra));
    EXPECT_EQ(tokens->GetLine(3), extra);
    EXPECT_FALSE(tokens->AddLine(nullptr));
    ASSERT_TRUE(tokens->InsertLine(1, CreateFormula()));
    EXPECT_EQ(tokens->GetLineCount(), 4);
    EXPECT_EQ(TextOf(tokens.Get()), "\r$a:=1\r$b:=2\r");
    ASSERT_TRUE(tokens->SetLine(1, DuplicateFormula(tokens->GetLine(2))));
    EXPECT_TRUE(tokens->DeleteLine(4));
    EXPECT_FALSE(tokens->DeleteLine(4));
    EXPECT_EQ(TextOf(tokens.Get()), "$a:=1\r$a:=1\r$b:=2");
    VRefPtr<VZqTokens> copy = VRefPtr<VZqTokens>::Adopt(tokens->Clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->GetLine(1), tokens->GetLine(1));
    EXPECT_EQ(TextOf(copy.Get()), "$a:=1\r$a:=1\r$b:=2");
    EXPECT_FALSE(VZqTokenIterator(nullptr).IsValid());
}

TEST_F(VZqTokensTest, SwapsThePackedFormBothWays) {
    // The line header's description, as the structure description file gives it.
    RegisterSwapDescription(kSwapKindLineHeader, {2, 2, -4, -6, 2});
    VRefPtr<VZqTokens> tokens = Parse("$x:=3+Length(\"ab\")\r// note\r$d:=!2020-01-02!\r$t:=?01:02:03?");
    VPackedMethodBuffer native;
    VPackedMethodBuffer swapped;
    ASSERT_TRUE(tokens->Pack(native, true, false));
    ASSERT_TRUE(tokens->Pack(swapped, true, true));
    EXPECT_EQ(errSwap, 0);
    std::vector<uint8_t> bytes = Bytes(swapped);
    EXPECT_NE(bytes, Bytes(native));
    EXPECT_EQ(bytes[8], 0xFF);  // -4 written big-endian
    EXPECT_EQ(bytes[9], 0xFC);
    SwapProcZq(kSwapToNative, int64_t(bytes.size()), bytes.data());
    EXPECT_EQ(errSwap, 0);
    EXPECT_EQ(bytes, Bytes(native));
    RegisterSwapDescription(kSwapKindLineHeader, {});

    // Without the description the headers stay as they are; a token the walk does not know stops it.
    bytes = Bytes(native);
    bytes[10 + 2 + 16] = 45;
    SwapProcZq(kSwapFromNative, int64_t(bytes.size()), bytes.data());
    EXPECT_EQ(errSwap, 1);
    SwapProcZq(kSwapFromNative, 9, bytes.data());
    EXPECT_EQ(errSwap, 1);
}

}  // namespace
