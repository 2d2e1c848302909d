// The line parser's checks of a parsed line, with the messages the program ships, its indentation
// moves, block completion and the line written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CParser.h"
#include "EnglishDictionaryTestSupport.h"
#include "LegacyServices.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VRefPtr.h"

using nuxo::VString;
using token_test::EnglishDictionaryTest;
using token_test::ToUTF8;

namespace {

class CParserChecksTest : public EnglishDictionaryTest {
protected:
    void SetUp() override {
        EnglishDictionaryTest::SetUp();
        fMessages = nuxo::VRefPtr<nuxo::VLocalizationManager>::Adopt(new nuxo::VLocalizationManager(1033));
        nuxo::VFile file(nuxo::VFilePath(VString(ZQ_STAGED_RESOURCES "LineChecks.xlf"), nuxo::FPS_POSIX));
        ASSERT_EQ(fMessages->LoadFile(&file, true), nuxo::VE_OK);
        VZqStringLocalization::SetManager(fMessages.Get());
    }
    void TearDown() override { VZqStringLocalization::SetManager(nullptr); }

    CParser& Parse(const std::string& line) {
        fParser.Parse(nullptr, VString(line.c_str()), false, nullptr);
        return fParser;
    }
    static std::string Item(int32_t item) { return ToUTF8(gs(872, item)); }
    static std::string Key(const char* key) { return ToUTF8(gs(VString(key), nullptr)); }

    nuxo::VRefPtr<nuxo::VLocalizationManager> fMessages;
    CParser fParser{false, nullptr, false, sEnglish};
};

TEST_F(CParserChecksTest, NamesWhatIsWrongWithALine) {
    struct Case {
        const char* line;
        std::string message;  // empty: the line is sound
    };
    const std::vector<Case> cases{
        {"$a:=Length($b)+1", ""},
        {")", Item(3)},
        {"$a:=(1", Item(4)},
        {")(", Item(3)},
        {"$t{1}:=2", ""},
        {"$a:=$t}1", Item(1)},
        {"$a:=$t{1", Item(2)},
        {"$a:=$s[[1]]", ""},
        {"$a:=$s]]", Item(5)},
        {"$a:=$s[[1", Item(6)},
        {"End if // done", ""},
        {"End if+$x", Item(11)},
        {"(1) If (True)", Item(12)},
        {"Use ($o)", ""},
        {"(1) Use ($o)", Item(12)},
        {"End use", ""},
        {"$a:=[Nope]x", Item(8)},
        {"var $a : Nonsense", Key("Warning_var_declaration_type")},
    };
    for (const Case& c : cases) {
        VString message("left over");
        bool helpGiven = true;
        const bool sound = Parse(c.line).CheckLineError(&message, 0, &helpGiven, false);
        EXPECT_EQ(sound, c.message.empty()) << c.line;
        EXPECT_EQ(ToUTF8(message), c.message) << c.line;
        EXPECT_FALSE(helpGiven) << c.line;
    }
    // Every message the checks give has its text.
    for (int32_t item : {1, 2, 3, 4, 5, 6, 8, 11, 12}) EXPECT_FALSE(Item(item).empty()) << item;
    EXPECT_FALSE(Key("Warning_method_parameters_declaration").empty());
}

TEST_F(CParserChecksTest, GivesTheHelpOfTheCommandAtTheCursor) {
    const int32_t length = sEnglish->FindCommandByName(VString("Length"));
    ASSERT_GT(length, 0);
    VString help;
    sEnglish->GetCommandPrototypeHelp(length, help);
    ASSERT_FALSE(help.IsEmpty());
    VString message;
    bool helpGiven = false;
    // The cursor inside the parameters: the help of Length, and the line still reports its error.
    EXPECT_FALSE(Parse("$a:=Length($b").CheckLineError(&message, 12, &helpGiven, true));
    EXPECT_TRUE(helpGiven);
    EXPECT_EQ(ToUTF8(message), ToUTF8(help));
    // The cursor after the call: no command is being written.
    EXPECT_TRUE(Parse("$a:=Length($b)+1").CheckLineError(&message, 16, &helpGiven, true));
    EXPECT_TRUE(message.IsEmpty());

    VString proto;
    CParser::GetCommandProto(sEnglish, length, &proto, true);
    EXPECT_EQ(ToUTF8(proto), "(" + std::to_string(length) + ") " + ToUTF8(help));
    CParser::GetCommandProto(sEnglish, length, &proto, false);
    EXPECT_EQ(ToUTF8(proto), ToUTF8(help));
}

TEST_F(CParserChecksTest, MovesTheIndentation) {
    struct Case {
        const char* line;
        int32_t self;
        int32_t after;
        bool expands;
    };
    const std::vector<Case> cases{
        {"", 0, 0, false},
        {"$a:=1", 0, 0, false},
        {"If (True)", 0, 1, true},
        {"Else", -1, 1, true},
        {"End if", -1, 0, false},
        {"Case of", 0, 2, true},
        {": ($a=1)", -1, 1, true},
        {"End case", -2, 0, false},
        {"Use ($o)", 0, 1, true},
        {"End use", -1, 0, false},
        {"Repeat", 0, 1, true},
        {"Until (True)", -1, 0, false},
        {"// note", 0, 0, true},
    };
    for (const Case& c : cases) {
        CParser& parser = Parse(c.line);
        EXPECT_EQ(parser.LevelChange(1), c.self) << c.line;
        EXPECT_EQ(parser.LevelChange(0), c.after) << c.line;
        EXPECT_EQ(parser.CanExpand(), c.expands) << c.line;
    }
}

TEST_F(CParserChecksTest, WritesTheLineBack) {
    VString out("unchanged");
    Parse("$a:=Length($b)  // c").SwapAssignment(out);
    EXPECT_EQ(ToUTF8(out), "Length($b):=$a  // c");
    out = VString("unchanged");
    Parse(":=1").SwapAssignment(out);
    EXPECT_EQ(ToUTF8(out), "unchanged");
    Parse("$a+1").SwapAssignment(out);
    EXPECT_EQ(ToUTF8(out), "unchanged");

    CParser& parser = Parse("$a  :=  length($b)");
    parser.Retokenise(out, nullptr, false, false, false);
    EXPECT_EQ(ToUTF8(out), "$a  :=  length($b)");
    parser.Retokenise(out, nullptr, true, false, false);
    EXPECT_EQ(ToUTF8(out), "$a:=Length($b)");
    parser.Retokenise(out, nullptr, true, false, true);
    EXPECT_NE(ToUTF8(out).find(":C"), std::string::npos) << ToUTF8(out);
}

}  // namespace
