// The dictionary as the program ships it: the staged prototypes file and XLIFF groups read by
// Init, checked against the source table they were generated from and the registration tables.
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "CommandRegistrations.h"
#include "DictionaryTestSupport.h"
#include "VDBLanguageContext.h"
#include "VListSyntaxAnalyser.h"
#include "calcblock.h"

using dictionary_test::DictionaryTest;
using dictionary_test::ReadFile;
using dictionary_test::StagedResources;
using dictionary_test::ToUTF8;

namespace {

struct SourceRow {
    std::string kind;
    std::string name;
    int theme = 0;
    int flags = 0;
    std::string function;
    std::string prototype;
};

std::map<int, SourceRow> ReadSourceTable() {
    std::map<int, SourceRow> rows;
    std::istringstream text(ReadFile(std::string(ZQ_DICTIONARY_SOURCE_DIR) + "commands.tsv"));
    std::string line;
    while (std::getline(text, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::string field;
        std::istringstream cells(line);
        while (std::getline(cells, field, '\t')) fields.push_back(field);
        fields.resize(9);
        SourceRow row;
        row.kind = fields[1];
        row.name = fields[2];
        row.theme = fields[3].empty() ? 0 : std::stoi(fields[3]);
        row.flags = std::stoi(fields[6]);
        row.function = fields[7];
        row.prototype = fields[8];
        rows[std::stoi(fields[0])] = row;
    }
    return rows;
}

}  // namespace

// One process and one start-up of the main dictionary for the whole suite: the tests only read.
class ShippedDictionaryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        nuxo::VDebugMgr::Get()->_Reset();
        sProcess = new nuxo::VProcess;
        ASSERT_TRUE(sProcess->Init(0));
        VLegacyLanguage::SetResourcesFolder(nuxo::VString(StagedResources().c_str()));
        fManager = DictionaryTest::ShippedManager();
        sInitialized = VLegacyLanguage::sInstance.Init(fManager, false);
    }
    static void TearDownTestSuite() {
        VLegacyLanguage::sInstance.LoadCommandPrototypes(nuxo::VString(""), nullptr);
        VLegacyLanguage::SetResourcesFolder(nuxo::VString());
        fManager->Release();
        EXPECT_TRUE(nuxo::VTaskMgr::KillAllTasks(20000));
        delete sProcess;
        sProcess = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(sInitialized); }

    static inline nuxo::VProcess* sProcess = nullptr;
    static inline nuxo::VLocalizationManager* fManager = nullptr;
    static inline bool sInitialized = false;
};

TEST_F(ShippedDictionaryTest, EveryCoreRegistrationHasItsLineNameAndFlags) {
    const VLegacyLanguage& language = VLegacyLanguage::sInstance;
    std::map<int, SourceRow> source = ReadSourceTable();
    auto rows = GetCoreCommandRows();
    ASSERT_EQ(rows.size(), 1364u);
    std::set<int> numbers;
    for (const CoreCommandRow& row : rows) {
        EXPECT_TRUE(numbers.insert(row.number).second) << row.number;
        const SourceRow& expected = source[row.number];
        EXPECT_EQ(expected.kind, "core") << row.number;
        EXPECT_EQ(row.flags, expected.flags) << row.number;
        EXPECT_EQ(row.functionName, expected.function) << row.number;
        // A registration lands only on a record the prototypes file made.
        const VZqLanguageCommand* command = language.GetCommand(row.number);
        ASSERT_NE(command, nullptr) << row.number;
        EXPECT_NE(command, &VZqLanguageCommand::sUndefined) << row.number;
        EXPECT_EQ(ToUTF8(command->GetName()), expected.name) << row.number;
        EXPECT_EQ(command->GetTheme(), expected.theme) << row.number;
        if (row.function != nullptr) {
            EXPECT_EQ(command->GetFunction(), row.function) << row.number;
            EXPECT_EQ(command->GetFlags(), row.flags) << row.number;
        } else {
            EXPECT_EQ(command->GetFlags(), 0u) << row.number;
        }
    }
    // 311 does nothing, in a preemptive process too.
    EXPECT_EQ(language.GetCommand(311)->GetFunction(), &do_nop);
    VDBLanguageContext preemptive(language, true);
    calcblock block;
    block.context = &preemptive;
    runtimezqLink link;
    link.block = &block;
    link.commandNo = 311;
    EXPECT_EQ(runtimezq(link), 0);
    link.commandNo = 0;
    EXPECT_EQ(runtimezq(link), 33);
    link.commandNo = 5;  // not built: raises 33 in both tables
    EXPECT_EQ(runtimezq(link), 33);
}

TEST_F(ShippedDictionaryTest, PrivateCommandsKeepTheirStringsAndFlags) {
    const VLegacyLanguage& language = VLegacyLanguage::sInstance;
    std::map<int, SourceRow> source = ReadSourceTable();
    auto rows = GetPrivateCommandRows();
    ASSERT_EQ(rows.size(), 138u);
    int declaredWithCore = 0;
    for (const PrivateCommandRow& row : rows) {
        const SourceRow& expected = source[row.number];
        EXPECT_EQ(expected.kind, "private") << row.number;
        EXPECT_EQ(row.prototype, expected.prototype) << row.number;
        EXPECT_EQ(row.flags, expected.flags) << row.number;
        EXPECT_EQ(row.functionName, expected.function) << row.number;
        if (row.declaredWithCoreCommands) ++declaredWithCore;
        const VZqLanguageCommand* command = language.GetCommand(row.number);
        ASSERT_NE(command, nullptr) << row.number;
        EXPECT_EQ(command->GetFlags(), row.flags | kCommandFlag_Private) << row.number;
        EXPECT_TRUE(command->GetFlags() == 1 || command->GetFlags() == 3) << row.number;
        EXPECT_TRUE(command->IsHidden()) << row.number;
        EXPECT_EQ(ToUTF8(command->GetName()), expected.name) << row.number;
        int32_t found = language.FindCommandByName(command->GetName());
        EXPECT_EQ(found, row.number == 1705 ? 1706 : row.number) << row.number;
    }
    EXPECT_EQ(declaredWithCore, 8);
    EXPECT_EQ(language.CountCommands(), 1827);
    // The no-colon string is all name; the theme-less one reads its list after the colon.
    EXPECT_EQ(ToUTF8(language.GetCommand(1772)->GetName()), "_Zq generate request log with value bags");
    size_t size = 0;
    const void* form = language.GetCommandPrototype(1772, &size);
    EXPECT_EQ(CountSyntaxFormEntries(form, size), 0);
    EXPECT_EQ(language.GetCommand(1745)->GetTheme(), 0);
    form = language.GetCommandPrototype(1745, &size);
    EXPECT_EQ(CountSyntaxFormEntries(form, size), 2);
    // Completion never offers them.
    std::vector<nuxo::VString> names;
    std::u16string pattern = u"_Zq@";
    language.FindAllCommand(reinterpret_cast<const nuxo::UniChar*>(pattern.data()), 4, false, names, true, false, 0);
    EXPECT_TRUE(names.empty());
}

TEST_F(ShippedDictionaryTest, TheFilesAreWhatTheirReadersNeed) {
    const VLegacyLanguage& language = VLegacyLanguage::sInstance;
    std::string file = ReadFile(StagedResources() + "gram.zqsyntax");
    ASSERT_FALSE(file.empty());
    EXPECT_NE(static_cast<unsigned char>(file[0]), 0xEF);  // no byte-order mark
    EXPECT_EQ(file.find('\r'), std::string::npos);
    std::vector<std::string> lines;
    std::istringstream text(file);
    std::string line;
    while (std::getline(text, line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1781u);
    std::map<int, SourceRow> source = ReadSourceTable();
    for (size_t i = 0; i < lines.size(); ++i) {
        int number = static_cast<int>(i + 1);
        EXPECT_LE(lines[i].size(), 255u) << number;
        auto row = source.find(number);
        bool core = row != source.end() && row->second.kind == "core";
        EXPECT_EQ(lines[i].empty(), !core) << number;
    }

    // Names are unique ignoring case and diacritics, except the two commands named "Super".
    std::set<int32_t> seen;
    for (int32_t n = 1; n <= language.CountCommands(); ++n) {
        const VZqLanguageCommand* command = language.GetCommand(n);
        if (command->GetName().IsEmpty()) continue;
        int32_t found = language.FindCommandByName(command->GetName());
        EXPECT_EQ(found, n == 1705 ? 1706 : n) << n << " " << ToUTF8(command->GetName());
    }

    // Group 8 holds the file's names, group 4 every theme up to the highest private one.
    std::vector<nuxo::VString> group;
    ASSERT_TRUE(fManager->LocalizeGroupOfStringsWithAStrSharpID(8, group));
    ASSERT_EQ(group.size(), 1781u);
    VLegacyLanguage plain;
    ASSERT_TRUE(plain.LoadCommandPrototypesFromFile(nullptr));
    for (int32_t n = 1; n <= 1781; ++n)
        EXPECT_EQ(ToUTF8(group[static_cast<size_t>(n - 1)]), ToUTF8(plain.GetCommand(n)->GetName())) << n;
    ASSERT_TRUE(fManager->LocalizeGroupOfStringsWithAStrSharpID(4, group));
    EXPECT_GE(group.size(), 74u);
    ASSERT_TRUE(fManager->LocalizeGroupOfStringsWithAStrSharpID(34, group));
    ASSERT_EQ(group.size(), 16u);
    EXPECT_EQ(ToUTF8(group[15]), "End Use");

    // Every visible command is in exactly one theme list; 311 has no theme.
    int listed = 0;
    bool noTheme = false;
    for (int32_t n = 1; n <= language.CountThemas(); ++n) {
        std::vector<int32_t> numbers;
        language.GetNthThemaCommands(n, numbers);
        listed += static_cast<int>(numbers.size());
        nuxo::VString name;
        language.GetNthThemaName(n, name);
        if (ToUTF8(name) == "!! COMMANDS WITH NO THEME !!") {
            noTheme = true;
            EXPECT_EQ(numbers, (std::vector<int32_t>{311}));
        }
    }
    EXPECT_TRUE(noTheme);
    EXPECT_EQ(listed, 1364);

    EXPECT_EQ(ToUTF8(language.GetBeginSQLName()), "Begin SQL");
    EXPECT_EQ(ToUTF8(language.GetEndSQLName()), "End SQL");
    calctyp type = 0;
    EXPECT_TRUE(language.FindKeyword(nuxo::VString("END USE"), &type));
    EXPECT_EQ(type, 50);

    // Completion limits: three names without the all flag, only command 949 inside SQL.
    std::vector<nuxo::VString> names;
    std::u16string any = u"@";
    const nuxo::UniChar* pattern = reinterpret_cast<const nuxo::UniChar*>(any.data());
    language.FindAllCommand(pattern, 1, false, names, false, false, 0);
    EXPECT_EQ(names.size(), 3u);
    names.clear();
    language.FindAllCommand(pattern, 1, true, names, true, false, 0);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(ToUTF8(names[0]), "End SQL");
    names.clear();
    language.FindAllCommand(pattern, 1, false, names, true, false, 1);
    size_t threadSafe = names.size();
    names.clear();
    language.FindAllCommand(pattern, 1, false, names, true, false, 2);
    EXPECT_EQ(threadSafe + names.size(), 1364u);

    // The help prototype of a command, with the dictionary's own name in front when English.
    nuxo::VString help;
    language.GetCommandPrototypeHelp(41, help);
    EXPECT_EQ(ToUTF8(help), "Alert ( text ; text* )");
    VLegacyLanguage* english = VLegacyLanguage::CreateEnglishUS(fManager);
    ASSERT_NE(english, nullptr);
    english->GetCommandPrototypeHelp(41, help);
    EXPECT_EQ(ToUTF8(help), "Alert( text ; text* )");
    delete english;
}

TEST_F(ShippedDictionaryTest, CollectionMembersAreListedOnce) {
    auto rows = GetMemberFunctionRows();
    ASSERT_EQ(rows.size(), 38u);
    std::set<std::string> names;
    for (const MemberFunctionRow& row : rows) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        // Each prototype names its member and belongs to theme 1.
        nuxo::VMemoryBuffer<> form;
        nuxo::VString name;
        uint64_t theme = 0;
        VMakeSYNT().CompilePrototype(nuxo::VString(row.prototype), form, name, theme);
        EXPECT_EQ(ToUTF8(name), row.name);
        EXPECT_EQ(theme, 1u) << row.name;
    }
    EXPECT_EQ(std::string(rows[14].prototype), "j <== orderBy : 1 :  L' | a' | j' ");
}
