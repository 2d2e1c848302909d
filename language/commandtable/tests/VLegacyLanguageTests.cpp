// The dictionary over small prototype texts: the table, names, themes, completion, registration
// rules, the jump tables and their substitutes, keywords and types.
#include <cstring>
#include <string>

#include "CommandRegistrations.h"
#include "DictionaryTestSupport.h"
#include "FileTestSupport.h"
#include "VDBLanguageContext.h"
#include "calcblock.h"

using dictionary_test::DictionaryTest;
using dictionary_test::ToUTF8;

namespace {

int gCalls = 0;
void CountingCommand(runtimezqLink*) { ++gCalls; }

std::vector<std::string> Names(const std::vector<nuxo::VString>& names) {
    std::vector<std::string> out;
    for (const nuxo::VString& name : names) out.push_back(ToUTF8(name));
    return out;
}

// A resources folder with a prototypes file, and an XLIFF file with theme names and the first
// `keywords` keywords.
class TemporaryResources {
public:
    TemporaryResources(const std::string& prototypes, const std::vector<std::string>& themes, int keywords) {
        // A folder of its own: test programs running at once must not share (and remove) one.
        fFolder = fScratch.Posix() + "/";
        std::ofstream(fFolder + "gram.zqsyntax") << prototypes;
        std::ofstream out(XLIFF());
        out << "<?xml version='1.0' encoding='UTF-8'?><xliff version='1.2'><file target-language='en'><body>"
               "<group id='4'>";
        int index = 1;
        for (const std::string& theme : themes)
            out << "<trans-unit id='" << index++ << "'><target>" << theme << "</target></trans-unit>";
        out << "</group><group id='34'>";
        const char* words[] = {"If", "Else", "End if", "While", "End while", "Case of", ":", "End case",
                               "For", "End for", "Repeat", "Until", "For each", "End for each", "Use", "End Use"};
        for (int i = 0; i < keywords; ++i)
            out << "<trans-unit id='" << i + 1 << "'><target>" << words[i] << "</target></trans-unit>";
        out << "</group></body></file></xliff>";
        out.close();
        VLegacyLanguage::SetResourcesFolder(nuxo::VString(fFolder.c_str()));
    }
    ~TemporaryResources() {
        VLegacyLanguage::SetResourcesFolder(nuxo::VString(dictionary_test::StagedResources().c_str()));
    }
    std::string XLIFF() const { return fFolder + "Language.xlf"; }

private:
    nuxo::test::ScratchFolder fScratch;
    std::string fFolder;
};

}  // namespace

class LanguageDictionaryTest : public DictionaryTest {
protected:
    // Loads the prototype lines and gives themes 1 to 3 their names.
    void Load(const char* text) {
        ASSERT_TRUE(fLanguage.LoadCommandPrototypes(nuxo::VString(text), nullptr));
    }
    VLegacyLanguage fLanguage;
};

TEST_F(LanguageDictionaryTest, AnEmptyLineGivesThePlaceholder) {
    Load("A : 1 : L\n\nC : 1");
    ASSERT_EQ(fLanguage.CountCommands(), 3);
    const VZqLanguageCommand* second = fLanguage.GetCommand(2);
    EXPECT_EQ(second, &VZqLanguageCommand::sUndefined);
    EXPECT_TRUE(second->GetName().IsEmpty());
    EXPECT_TRUE(second->IsHidden());
    size_t size = 0;
    const uint8_t* prototype = static_cast<const uint8_t*>(fLanguage.GetCommandPrototype(2, &size));
    ASSERT_EQ(size, 16u);
    for (size_t i = 0; i < size; ++i) EXPECT_EQ(prototype[i], 0) << i;
    fLanguage.DeclareCommand(2, &CountingCommand, kCommandFlag_ThreadSafe);
    EXPECT_EQ(second->GetFunction(), nullptr);
    EXPECT_EQ(second->GetFlags(), kCommandFlag_Undefined);
    fLanguage.BuildJumpTables();
    for (bool preemptive : {false, true}) {
        const CommandFunction* table = nullptr;
        int32_t count = 0;
        fLanguage.GetJumpTable(preemptive, table, count);
        ASSERT_EQ(count, 3);
        EXPECT_EQ(table[1], &VLegacyLanguage::KitchenSink);
    }
}

TEST_F(LanguageDictionaryTest, LineEndsAllReadAlike) {
    const char* texts[] = {"A : 1 : L ; a\n  B : 2 : o' \n\nD", "A : 1 : L ; a\r\n  B : 2 : o' \r\n\r\nD",
                           "A : 1 : L ; a\r  B : 2 : o' \r\rD"};
    std::vector<std::string> reference;
    for (const char* text : texts) {
        VLegacyLanguage language;
        ASSERT_TRUE(language.LoadCommandPrototypes(nuxo::VString(text), nullptr));
        std::vector<std::string> described;
        for (int32_t n = 1; n <= language.CountCommands(); ++n) {
            const VZqLanguageCommand* command = language.GetCommand(n);
            size_t size = 0;
            const uint8_t* form = static_cast<const uint8_t*>(language.GetCommandPrototype(n, &size));
            described.push_back(ToUTF8(command->GetName()) + "/" + std::to_string(command->GetTheme()) + "/" +
                                std::string(reinterpret_cast<const char*>(form), size));
        }
        if (reference.empty())
            reference = described;
        else
            EXPECT_EQ(described, reference) << text;
    }
    EXPECT_EQ(reference.size(), 4u);
}

TEST_F(LanguageDictionaryTest, NamesThemesAndCompletion) {
    Load("Alpha : 1 : L\n_Secret : 1 : L\nBeta : 0\nGamma : 9\nAlphabet : 2 : X | L\nDelta : 2");
    fLanguage.DeclarePrivateCommand(8, nuxo::VString("o <== _Zq Private thing : 1 : a"), nullptr, 2);
    ASSERT_EQ(fLanguage.CountCommands(), 8);
    EXPECT_EQ(fLanguage.GetCommand(7), &VZqLanguageCommand::sUndefined);
    EXPECT_EQ(fLanguage.GetCommand(8)->GetFlags(), kCommandFlag_Private | kCommandFlag_ThreadSafe);

    // The dictionary's themes come from its manager; here from a vector-free rebuild.
    ASSERT_TRUE(fLanguage.BuildThemas());
    EXPECT_EQ(fLanguage.FindCommandByName(nuxo::VString("_secret")), 2);
    EXPECT_EQ(fLanguage.FindCommandByName(nuxo::VString("ALPHA")), 1);
    EXPECT_EQ(fLanguage.FindCommandByName(nuxo::VString("_Zq Private thing")), 8);
    EXPECT_EQ(fLanguage.FindCommandByName(nuxo::VString("Alph")), 0);
    // The wildcard gives the first match in the index's order.
    EXPECT_EQ(fLanguage.FindCommandByName(nuxo::VString("Alph@")), 1);
    EXPECT_EQ(fLanguage.FindCommandByName(nuxo::VString("@elt@")), 6);

    // Without theme names every visible command has no theme: one list, under the no-theme name.
    ASSERT_EQ(fLanguage.CountThemas(), 1);
    nuxo::VString name;
    fLanguage.GetNthThemaName(1, name);
    EXPECT_EQ(ToUTF8(name), "!! COMMANDS WITH NO THEME !!");
    std::vector<int32_t> numbers;
    fLanguage.GetNthThemaCommands(1, numbers);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 3, 4, 5, 6}));  // not _Secret, not the private one

    fLanguage.GetNthThemaName(0, name);
    EXPECT_TRUE(name.IsEmpty());
    fLanguage.GetNthThemaCommands(0, numbers);
    EXPECT_TRUE(numbers.empty());
    name = nuxo::VString("x");
    fLanguage.GetCommandName(0, name);
    EXPECT_TRUE(name.IsEmpty());
    name = nuxo::VString("x");
    fLanguage.GetCommandName(fLanguage.CountCommands() + 1, name);
    EXPECT_TRUE(name.IsEmpty());
    for (int32_t n : {0, -1, fLanguage.CountCommands() + 1}) EXPECT_FALSE(fLanguage.IsCommandThreadSafe(n)) << n;
    EXPECT_TRUE(fLanguage.IsCommandThreadSafe(8));

    std::vector<nuxo::VString> found;
    std::u16string all = u"@";
    fLanguage.FindAllCommand(reinterpret_cast<const nuxo::UniChar*>(all.data()), 1, false, found, true, true, 0);
    EXPECT_EQ(Names(found),
              (std::vector<std::string>{"Alpha()", "Beta", "Gamma", "Alphabet()", "Delta"}));
    found.clear();
    fLanguage.FindAllCommand(reinterpret_cast<const nuxo::UniChar*>(all.data()), 1, false, found, false, false, 0);
    EXPECT_EQ(found.size(), 3u);
    found.clear();
    std::u16string hidden = u"_@";
    fLanguage.FindAllCommand(reinterpret_cast<const nuxo::UniChar*>(hidden.data()), 2, false, found, true, false, 0);
    EXPECT_TRUE(found.empty());
}

TEST_F(LanguageDictionaryTest, ThemeListsFollowTheirNamesAndDropEmptyLists) {
    struct Case {
        const char* prototypes;
        std::vector<std::string> lists;  // "theme name: names"
    };
    const Case cases[] = {
        {"Alpha : 2 : L\nBeta : 1\nGamma : 2\nDelta : 0\n_Hidden : 1\nEpsilon : 9",
         {"!! COMMANDS WITH NO THEME !!: Delta Epsilon", "Alpha things: Alpha Gamma", "Zeta things: Beta"}},
        {"Alpha : 2 : L\nBeta : 1", {"Alpha things: Alpha", "Zeta things: Beta"}},
    };
    for (const Case& c : cases) {
        TemporaryResources resources(c.prototypes, {"Zeta things", "Alpha things", "Empty"}, 16);
        nuxo::VLocalizationManager* manager = LoadManager(resources.XLIFF());
        ASSERT_TRUE(fLanguage.Init(manager, false)) << c.prototypes;
        manager->Release();
        std::vector<std::string> lists;
        for (int32_t n = 1; n <= fLanguage.CountThemas(); ++n) {
            nuxo::VString name;
            fLanguage.GetNthThemaName(n, name);
            std::string line = ToUTF8(name) + ":";
            std::vector<int32_t> numbers;
            fLanguage.GetNthThemaCommands(n, numbers);
            for (int32_t number : numbers) {
                fLanguage.GetCommandName(number, name);
                line += " " + ToUTF8(name);
            }
            lists.push_back(line);
        }
        EXPECT_EQ(lists, c.lists) << c.prototypes;
        // The no-theme name stays among the theme names even when its list is gone.
        nuxo::VString name;
        fLanguage.GetThemaNameByID(4, name);
        EXPECT_EQ(ToUTF8(name), "!! COMMANDS WITH NO THEME !!");
        fLanguage.GetThemaNameByID(5, name);
        EXPECT_TRUE(name.IsEmpty());
        EXPECT_EQ(fLanguage.FindCommandByName(nuxo::VString("Alpha")), 1);
    }
}

TEST_F(LanguageDictionaryTest, RegistrationRules) {
    Load("A : 1 : L\nB : 1\n");
    ASSERT_EQ(fLanguage.CountCommands(), 3);  // the last line end starts an empty third line
    fLanguage.DeclareCommand(0, &CountingCommand, 2);
    fLanguage.DeclareCommand(-4, &CountingCommand, 2);
    fLanguage.DeclareCommand(4, &CountingCommand, 2);
    EXPECT_EQ(fLanguage.CountCommands(), 3);
    fLanguage.DeclareCommand(1, &do_nop, 8);
    fLanguage.DeclareCommand(1, &CountingCommand, 2);
    EXPECT_EQ(fLanguage.GetCommand(1)->GetFunction(), &CountingCommand);
    EXPECT_EQ(fLanguage.GetCommand(1)->GetFlags(), 10u);
    // A private declaration grows the table with placeholders and replaces what stood there.
    fLanguage.DeclarePrivateCommand(2, nuxo::VString("L <== _Zq Two : 0 : a"), &CountingCommand, 0);
    fLanguage.DeclarePrivateCommand(6, nuxo::VString("_Zq Six : 0"), nullptr, 2);
    EXPECT_EQ(fLanguage.CountCommands(), 6);
    EXPECT_EQ(ToUTF8(fLanguage.GetCommand(2)->GetName()), "_Zq Two");
    EXPECT_EQ(fLanguage.GetCommand(2)->GetFlags(), kCommandFlag_Private);
    EXPECT_EQ(fLanguage.GetCommand(4), &VZqLanguageCommand::sUndefined);
    EXPECT_EQ(fLanguage.GetCommand(6)->GetFlags(), 3u);
    // A prototype that compiles to nothing leaves the placeholder.
    fLanguage.DeclarePrivateCommand(5, nuxo::VString("// nothing"), &CountingCommand, 0);
    EXPECT_EQ(fLanguage.GetCommand(5), &VZqLanguageCommand::sUndefined);
    EXPECT_TRUE(fLanguage.RegisterArrayMemberFunction(nullptr, nuxo::VString("push"),
                                                      nuxo::VString("j <== push : 1 : E ; { E }")));
    EXPECT_FALSE(fLanguage.RegisterArrayMemberFunction(nullptr, nuxo::VString("push"), nuxo::VString("")));
    ASSERT_NE(fLanguage.GetArrayMemberFunction(nuxo::VString("push")), nullptr);
    EXPECT_EQ(fLanguage.GetArrayMemberFunction(nuxo::VString("Push")), nullptr);
    std::vector<nuxo::VString> members;
    fLanguage.FindArrayMember(nuxo::VString("pu@"), members);
    EXPECT_EQ(Names(members), (std::vector<std::string>{"push"}));
}

// Which function the tables hold, by flags, headless running and table, and what each substitute
// does when a context runs it.
TEST_F(LanguageDictionaryTest, JumpTablesByFlagsHeadlessAndTable) {
    std::string text;
    for (int n = 1; n <= 200; ++n) text += "Command " + std::to_string(n) + " : 1\n";
    Load(text.c_str());
    const uint32_t flagSets[] = {0, 2, 8, 10, 24, 26};
    for (uint32_t flags : flagSets) fLanguage.DeclareCommand(static_cast<int32_t>(100 + flags), &CountingCommand, flags);

    using VL = VLegacyLanguage;
    struct Case {
        uint32_t flags;
        bool headless;
        CommandFunction cooperative;
        CommandFunction preemptive;
    };
    const Case cases[] = {
        {0, false, &CountingCommand, &VL::KitchenSink_unsafe},
        {2, false, &CountingCommand, &CountingCommand},
        {8, false, &CountingCommand, &VL::KitchenSink_unsafe},
        {10, false, &CountingCommand, &CountingCommand},
        {24, false, &CountingCommand, &VL::KitchenSink_unsafe},
        {26, false, &CountingCommand, &CountingCommand},
        {0, true, &CountingCommand, &VL::KitchenSink_unsafe},
        {2, true, &CountingCommand, &CountingCommand},
        {8, true, &VL::KitchenSink_noHeadLess, &VL::KitchenSink_unsafe},
        {10, true, &VL::KitchenSink_noHeadLess, &VL::KitchenSink_noHeadLess},
        {24, true, &VL::KitchenSink_noHeadLess_noOK, &VL::KitchenSink_unsafe},
        {26, true, &VL::KitchenSink_noHeadLess_noOK, &VL::KitchenSink_noHeadLess},
    };
    for (const Case& c : cases) {
        VZqApplication::SetHeadLess(c.headless);
        fLanguage.BuildJumpTables();
        const CommandFunction* cooperative = nullptr;
        const CommandFunction* preemptive = nullptr;
        int32_t count = 0;
        fLanguage.GetJumpTable(false, cooperative, count);
        fLanguage.GetJumpTable(true, preemptive, count);
        ASSERT_EQ(count, 201);
        int32_t number = static_cast<int32_t>(100 + c.flags);
        EXPECT_EQ(cooperative[number - 1], c.cooperative) << c.flags << " headless " << c.headless;
        EXPECT_EQ(preemptive[number - 1], c.preemptive) << c.flags << " headless " << c.headless;
        EXPECT_EQ(cooperative[0], &VL::KitchenSink);
        EXPECT_EQ(preemptive[0], &VL::KitchenSink);
    }
}

TEST_F(LanguageDictionaryTest, SubstitutesRaiseLogAndSetOK) {
    // Command 40 is named in the main dictionary's table, which the substitutes read.
    ASSERT_TRUE(VLegacyLanguage::sInstance.LoadCommandPrototypes(
        nuxo::VString(("\n\nThird : 1\n" + std::string(36, '\n') + "Dialog : 1 : o\nAlert : 1 : a").c_str()), nullptr));
    ASSERT_EQ(VLegacyLanguage::sInstance.CountCommands(), 41);
    VLegacyLanguage::sInstance.DeclareCommand(3, &CountingCommand, 0);
    VLegacyLanguage::sInstance.DeclareCommand(40, &CountingCommand, 8);
    VLegacyLanguage::sInstance.DeclareCommand(41, &CountingCommand, 26);
    VZqApplication::SetHeadLess(true);
    VLegacyLanguage::sInstance.BuildJumpTables();

    VDBLanguageContext cooperative(VLegacyLanguage::sInstance, false);
    VDBLanguageContext preemptive(VLegacyLanguage::sInstance, true);
    struct Case {
        VDBLanguageContext* context;
        int32_t command;
        int16_t error;
        int32_t okAfter;  // the OK variable starts at 1
        const char* log;  // nullptr: nothing logged
    };
    const Case cases[] = {
        {&cooperative, 40, 0, 0, "(Dialog)"},
        {&preemptive, 40, -10530, 1, nullptr},
        {&preemptive, 3, -10530, 1, nullptr},
        {&cooperative, 2, 33, 1, nullptr},
        {&cooperative, 0, 33, 1, nullptr},
        {&cooperative, 42, 33, 1, nullptr},
        {&preemptive, 41, 0, 0, "([Call of Forbidden Method] Alert: )"},
        {&cooperative, 41, 0, 1, "([Call of Forbidden Method] Alert: )"},
    };
    gCalls = 0;
    for (const Case& c : cases) {
        LogLines();
        calcblock block;
        block.context = c.context;
        c.context->SetOKVariable(true);
        c.context->SetError(0);
        runtimezqLink link;
        link.block = &block;
        link.commandNo = c.command;
        int16_t error = runtimezq(link);
        // The alert's text argument is absent: it reads as the empty text, without an error.
        EXPECT_EQ(error, c.error) << c.command;
        EXPECT_EQ(c.context->GetOKVariable(), c.okAfter) << c.command;
        // Only the intercepted-dialog lines; errors reach the log too.
        std::vector<dictionary_test::LogCollector::Line> lines;
        for (const auto& line : LogLines())
            if (line.text.rfind("(", 0) == 0) lines.push_back(line);
        if (c.log == nullptr) {
            EXPECT_TRUE(lines.empty()) << c.command;
        } else {
            ASSERT_EQ(lines.size(), 1u) << c.command;
            EXPECT_EQ(lines[0].text, c.log);
            EXPECT_EQ(lines[0].level, nuxo::EML_Error);
        }
    }
    EXPECT_EQ(gCalls, 0);

    // Not headless, the command itself runs.
    VZqApplication::SetHeadLess(false);
    VLegacyLanguage::sInstance.BuildJumpTables();
    VDBLanguageContext interactive(VLegacyLanguage::sInstance, false);
    calcblock block;
    block.context = &interactive;
    runtimezqLink link;
    link.block = &block;
    link.commandNo = 40;
    EXPECT_EQ(runtimezq(link), 0);
    EXPECT_EQ(gCalls, 1);
    for (const auto& line : LogLines()) EXPECT_NE(line.text.rfind("(", 0), 0u) << line.text;
    ASSERT_TRUE(VLegacyLanguage::sInstance.LoadCommandPrototypes(nuxo::VString(""), nullptr));
}

TEST_F(LanguageDictionaryTest, KeywordsAndTypesOfTheEnglishDictionary) {
    nuxo::VLocalizationManager* manager = ShippedManager(1036);
    VLegacyLanguage* english = VLegacyLanguage::CreateEnglishUS(manager);
    manager->Release();
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->GetLanguageDialect(), 1033);
    calctyp type = -1;
    EXPECT_TRUE(english->FindKeyword(nuxo::VString("End Use"), &type));
    EXPECT_EQ(type, 50);
    EXPECT_TRUE(english->FindKeyword(nuxo::VString("until"), &type));
    EXPECT_EQ(type, 32);
    type = -1;
    EXPECT_FALSE(english->FindKeyword(nuxo::VString("Otherwise"), &type));
    EXPECT_EQ(type, -1);
    EXPECT_TRUE(english->GetKeyword(22).IsEmpty());
    EXPECT_EQ(ToUTF8(english->GetKeyword(23)), "*/");
    EXPECT_EQ(ToUTF8(english->GetKeyword(55)), "var ");
    EXPECT_EQ(ToUTF8(english->GetKeyword(47)), "End for each");

    std::vector<nuxo::VString> offered;
    std::u16string startsWithE = u"E@";
    english->FindAllKeywords(reinterpret_cast<const nuxo::UniChar*>(startsWithE.data()), 2, offered, true);
    EXPECT_TRUE(offered.empty());
    std::u16string any = u"@";
    english->FindAllKeywords(reinterpret_cast<const nuxo::UniChar*>(any.data()), 1, offered, true);
    EXPECT_EQ(Names(offered), (std::vector<std::string>{"If", "While", "Case of", ":", "For", "Repeat", "For each",
                                                        "Use", "var ", "#DECLARE"}));
    offered.clear();
    english->FindAllKeywords(reinterpret_cast<const nuxo::UniChar*>(any.data()), 1, offered, false);
    EXPECT_EQ(offered.size(), 3u);

    bool flag = true;
    EXPECT_EQ(english->FindType(nuxo::VString("Integer"), &flag), 283);
    EXPECT_FALSE(flag);
    EXPECT_EQ(english->FindType(nuxo::VString("cs"), &flag), 1710);
    EXPECT_TRUE(flag);
    EXPECT_EQ(english->FindType(nuxo::VString("Nothing"), &flag), 0);
    EXPECT_TRUE(flag);
    EXPECT_FALSE(english->IsTypedCommand(282));
    EXPECT_TRUE(english->IsTypedCommand(283));
    nuxo::VString typeName("unchanged");
    english->GetTypeName(282, typeName);
    EXPECT_EQ(ToUTF8(typeName), "unchanged");
    english->GetTypeName(1488, typeName);
    EXPECT_EQ(ToUTF8(typeName), "Collection");
    std::vector<nuxo::VString> types;
    english->FindTypes(nuxo::VString("P@"), types);
    EXPECT_EQ(Names(types), (std::vector<std::string>{"Picture", "Pointer"}));
    delete english;
}

TEST_F(LanguageDictionaryTest, AnIncompleteKeywordGroupFailsInitAndLeavesNoKeywords) {
    TemporaryResources resources("Alpha : 1 : L", {"Theme"}, 15);
    nuxo::VLocalizationManager* manager = LoadManager(resources.XLIFF());
    EXPECT_FALSE(fLanguage.Init(manager, false));
    EXPECT_FALSE(fLanguage.FindKeyword(nuxo::VString("If")));
    // The table, the registrations and the types are there all the same.
    EXPECT_EQ(fLanguage.CountCommands(), 1827);
    EXPECT_EQ(fLanguage.FindCommandByName(nuxo::VString("Super")), 1705);
    EXPECT_TRUE(fLanguage.IsTypedCommand(1709));
    manager->Release();

    TemporaryResources complete("Alpha : 1 : L", {"Theme"}, 16);
    manager = LoadManager(complete.XLIFF());
    EXPECT_TRUE(fLanguage.Init(manager, false));
    manager->Release();
    calctyp type = 0;
    EXPECT_TRUE(fLanguage.FindKeyword(nuxo::VString("end use"), &type));
    EXPECT_EQ(type, 50);
}
