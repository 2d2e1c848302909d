// The command enabler of run-time formulas, plug-in token strings, and the first parameter of a
// call cut out of a formula.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "ACommandEnabler.h"
#include "FakeLanguageDatabase.h"
#include "PluginTokens.h"
#include "TokenTestSupport.h"
#include "markfold/VPreferences.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "ProcessTestSupport.h"

using token_test::FakeLanguageDatabase;
using token_test::StOpenFakeDatabase;

namespace {

const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> kFullLists("com.zq/interface/user",
                                                                 "formula_editor_with_full_lists", false);
const nuxo::StBagKeyWithDefault<bool, nuxo::VBoolean> kNoFiltering("com.zq/interface/developper",
                                                                   "disable_formula_editor_filtering", false);

bool gSuperUser = false;
bool SuperUserAnswer() { return gSuperUser; }

std::vector<uint8_t> Cmd(int32_t number) { return {fonction, 0, uint8_t(number), uint8_t(number >> 8)}; }
std::vector<uint8_t> Key(uint8_t type) { return {type, 0}; }

}  // namespace

class CommandEnabler : public nuxo_test::ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        ACommandEnabler::SetSuperUserTest(&SuperUserAnswer);
        gSuperUser = false;
    }
    void TearDown() override {
        SetSettings(false, false);
        ACommandEnabler::SetSuperUserTest(nullptr);
        ProcessTest::TearDown();
    }

    // The settings as the database's settings store holds them (a store over a file never written).
    static void SetSettings(bool fullLists, bool noFiltering) {
        std::string path = "/tmp/zq-enabler-settings-" + std::to_string(getpid()) + ".xml";
        nuxo::VFile file(nuxo::VFilePath(nuxo::VString(path.c_str()), nuxo::FPS_POSIX));
        nuxo::VPreferences* settings = nuxo::VPreferences::Create(&file, nullptr);
        ASSERT_NE(settings, nullptr);
        settings->SetValue(kFullLists, fullLists, false);
        settings->SetValue(kNoFiltering, noFiltering, false);
        ACommandEnabler::UpdateFromSettings(settings);
        settings->Release();
    }

    ACommandEnabler fEnabler;
    FakeLanguageDatabase fDatabase;
};

TEST_F(CommandEnabler, CommandsAndMethods) {
    // No database open: everything passes.
    EXPECT_TRUE(fEnabler.IsCmdEnabled(45));
    EXPECT_TRUE(fEnabler.IsMethodEnabled(nuxo::VString("Anything")));
    EXPECT_TRUE(fEnabler.CanBypassCommandEnabler());

    StOpenFakeDatabase open(&fDatabase);
    std::vector<int32_t> enabled;
    for (int32_t n = -1; n <= 40000; ++n)
        if (fEnabler.IsCmdEnabled(n)) enabled.push_back(n);
    EXPECT_EQ(enabled.size(), 70u);
    EXPECT_EQ(enabled.front(), 1);
    EXPECT_EQ(enabled.back(), 1470);
    EXPECT_FALSE(fEnabler.IsCmdEnabled(45));
    EXPECT_FALSE(fEnabler.CanBypassCommandEnabler());

    EXPECT_FALSE(fEnabler.IsMethodEnabled(nuxo::VString("DoIt")));
    fEnabler.SetAllowedMethods({nuxo::VString("Zeta"), nuxo::VString("Calc@"), nuxo::VString("Alpha")});
    struct Case {
        const char* name;
        bool enabled;
    } cases[] = {{"Zeta", true}, {"alpha", true}, {"Calc", true}, {"Calculate", true}, {"calcul", true},
                 {"Cal", false}, {"Zet", false},  {"DoIt", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(fEnabler.IsMethodEnabled(nuxo::VString(c.name)), c.enabled) << c.name;
    std::vector<nuxo::VString> names{nuxo::VString("stale")};
    fEnabler.GetAllowedMethods(names);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_TRUE(names[0].EqualToStringRaw(nuxo::VString("Alpha")));
    EXPECT_TRUE(names[1].EqualToStringRaw(nuxo::VString("Zeta")));
    EXPECT_TRUE(names[2].EqualToStringRaw(nuxo::VString("Calc@")));
    fEnabler.SetAllowedMethods({});
    fEnabler.GetAllowedMethods(names);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(fEnabler.IsMethodEnabled(nuxo::VString("Zeta")));
}

TEST_F(CommandEnabler, Settings) {
    StOpenFakeDatabase open(&fDatabase);
    ACommandEnabler::UpdateFromSettings(nullptr);
    EXPECT_FALSE(fEnabler.IsCmdEnabled(45));

    SetSettings(true, false);  // full lists: everything, for everyone
    EXPECT_TRUE(fEnabler.IsCmdEnabled(45));
    EXPECT_TRUE(fEnabler.IsMethodEnabled(nuxo::VString("DoIt")));
    ACommandEnabler::UpdateFromSettings(nullptr);  // changes nothing
    EXPECT_TRUE(fEnabler.IsCmdEnabled(45));

    // No filtering for the super users: the Administrator and Designers pass, others are filtered.
    SetSettings(false, true);
    gSuperUser = false;
    EXPECT_FALSE(fEnabler.IsCmdEnabled(45));
    EXPECT_FALSE(fEnabler.CanBypassCommandEnabler());
    EXPECT_TRUE(fEnabler.IsCmdEnabled(215));
    gSuperUser = true;
    EXPECT_TRUE(fEnabler.IsCmdEnabled(45));
    EXPECT_TRUE(fEnabler.IsMethodEnabled(nuxo::VString("DoIt")));
    EXPECT_TRUE(fEnabler.CanBypassCommandEnabler());

    SetSettings(false, false);
    EXPECT_FALSE(fEnabler.IsCmdEnabled(45));
    EXPECT_EQ(ACommandEnabler::GetEnabler(), ACommandEnabler::GetEnabler());
}

TEST_F(CommandEnabler, PlugInTokenStrings) {
    StOpenFakeDatabase open(&fDatabase);
    uint8_t out[32];
    calcexterntoken(out, 3);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{5, 2, 0xE0, 0x2E, 3, 0}));
    nuxo::VString name;
    calcexternname(name, out);
    EXPECT_TRUE(name.EqualToStringRaw(nuxo::VString("PL Gamma")));
    EXPECT_EQ(FindPluginCommandByTokenString(out), 3);

    const uint8_t byName[] = {7, 'P', 'L', ' ', 'B', 'e', 't', 'a'};
    calcexternname(name, byName);
    EXPECT_TRUE(name.EqualToStringRaw(nuxo::VString("PL Beta")));
    EXPECT_EQ(FindPluginCommandByTokenString(byName), 2);

    // A binary form naming no loaded command.
    const uint8_t unknownIndex[] = {5, 2, 0xE0, 0x2E, 9, 0};
    const uint8_t unknownPlugin[] = {5, 2, 0x10, 0x27, 1, 0};
    EXPECT_EQ(FindPluginCommandByTokenString(unknownIndex), 0);
    EXPECT_EQ(FindPluginCommandByTokenString(unknownPlugin), 0);
    calcexternname(name, unknownPlugin);
    EXPECT_TRUE(name.EqualToStringRaw(nuxo::VString(u"\u201810000;1\u2018")));

    fDatabase.fWithPlugins = false;
    calcexternname(name, out);
    EXPECT_TRUE(name.EqualToStringRaw(nuxo::VString(u"\u201812000;3\u2018")));
    EXPECT_EQ(FindPluginCommandByTokenString(out), 0);
    EXPECT_EQ(FindPluginCommandByTokenString(byName), 0);

    struct Case {
        const char* text;
        bool withK;
        int16_t number;
        int16_t index;
    } cases[] = {{"k12000;3", true, 12000, 3}, {"12000;3", false, 12000, 3}, {"7", false, 7, 0}, {"k7;", true, 7, 0}};
    for (const Case& c : cases) {
        uint8_t binary[6] = {};
        EXPECT_EQ(calctoeknextname(binary, nuxo::VString(c.text)), c.withK) << c.text;
        EXPECT_TRUE(IsBinaryTokenString(binary));
        EXPECT_EQ(ReadTokenInt16(binary + 2), c.number) << c.text;
        EXPECT_EQ(ReadTokenInt16(binary + 4), c.index) << c.text;
    }
}

TEST(FirstCallParameter, IsCutOut) {
    std::vector<uint8_t> local = NamedToken(localvar, "a");
    // Substring(Sum($a;$b);3): the first parameter is the inner call, whole.
    StFormula formula(FormulaOf(Join({Cmd(12), Key(pareng), Cmd(1), Key(pareng), local, Key(virgule),
                                      NamedToken(localvar, "b"), Key(parend), Key(virgule), local, Key(parend)})));
    StFormula first(ExtractFirstFunctionCallParameterFormula(formula, 0));
    ASSERT_NE(first.f, nullptr);
    EXPECT_EQ(TokenBytes(first), Join({Cmd(1), Key(pareng), local, Key(virgule), NamedToken(localvar, "b"),
                                       Key(parend)}));
    // From a later position, the first call found from there.
    StFormula inner(ExtractFirstFunctionCallParameterFormula(formula, 6));
    ASSERT_NE(inner.f, nullptr);
    EXPECT_EQ(TokenBytes(inner), local);

    StFormula empty(FormulaOf(Join({Cmd(12), Key(pareng), Key(parend)})));
    EXPECT_EQ(ExtractFirstFunctionCallParameterFormula(empty, 0), nullptr);
    StFormula noCall(FormulaOf(local));
    EXPECT_EQ(ExtractFirstFunctionCallParameterFormula(noCall, 0), nullptr);
    // An unclosed call keeps what it has.
    StFormula open(FormulaOf(Join({Cmd(12), Key(pareng), local})));
    StFormula partial(ExtractFirstFunctionCallParameterFormula(open, 0));
    ASSERT_NE(partial.f, nullptr);
    EXPECT_EQ(TokenBytes(partial), local);
}
