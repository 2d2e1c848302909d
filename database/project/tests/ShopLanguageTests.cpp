// The Shop fixture opened as the application database: the language names its table and fields
// through the open database and the table proxies, reads a trigger's method file with its table
// as the current one, and saved methods read back the same.
#include <gtest/gtest.h>

#include <cstring>

#include "EnglishDictionarySupport.h"
#include "CParser.h"
#include "LanguageDatabase.h"
#include "ProcessTestSupport.h"
#include "ProjectTestSupport.h"
#include "StructureDefinition.h"
#include "VFileMethodRepository.h"
#include "VLegacyLanguage.h"
#include "VMethodPath.h"
#include "VZqDatabase_application.h"
#include "VZqTokens.h"
#include "ZqNumbers.h"
#include "markfold/VPreferences.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VXMLParser.h"

using namespace nuxo;
using namespace project_test;

namespace {

class ShopLanguage : public nuxo_test::ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        ASSERT_TRUE(VXMLParser::Init());
        fShop = CopyFixture(fScratch, "Shop");
        fProject = OpenProject(fShop + "/Project/Shop.ZqProject");
        ASSERT_TRUE(fProject);
        VRefPtr<IFile> catalogFile = VRefPtr<IFile>::Adopt(fProject->RetainCatalogFile(eFAM_MustExist));
        bool generated = false;
        VRefPtr<CDBZqBase> base = VRefPtr<CDBZqBase>::Adopt(CreateDBZqBaseForProject(
            dynamic_cast<VFile*>(catalogFile.Get()), fProject->GetProjectName(), DC_ENGLISH_US, &generated));
        ASSERT_TRUE(base);
        fDatabase = VRefPtr<VZqDatabase_application>::Adopt(new VZqDatabase_application);
        // A project of this compatibility has object syntax: classes read as classes.
        fDatabase->SetParameterRecordVersions(26, 25, 0x1908);
        VRefPtr<VFile> settingsFile = VRefPtr<VFile>::Adopt(new VFile(fScratch.File("settings.xml")));
        fSettings = VRefPtr<VPreferences>::Adopt(VPreferences::Create(settingsFile.Get(), nullptr));
        fDatabase->SetSettings(fSettings.Get());
        fDatabase->SetDBZqBase(base.Get());
        fDatabase->SetZqProject(fProject.Get());
        fDatabase->BuildTableProxies();
        SetApplicationDatabase(fDatabase.Get());
    }
    void TearDown() override {
        SetApplicationDatabase(nullptr);
        fDatabase = nullptr;
        fSettings = nullptr;
        fProject = nullptr;
        VXMLParser::DeInit();
        ProcessTest::TearDown();
    }

    // The first token of a method text read as the file at that place of the sources.
    champoper FirstToken(const std::string& relative, const char* text) {
        VRefPtr<VFile> file = FileAt(fShop + "/Project/Sources/" + relative);
        VRefPtr<VZqTokens> tokens =
            VRefPtr<VZqTokens>::Adopt(VFileMethodRepository::CreateTokensFromText(fDatabase.Get(), file.Get(), S(text)));
        champoper token{};
        if (!tokens || tokens->GetLineCount() < 1) return token;
        int16_t position = 0;
        getchamp(tokens->GetLine(1), &token, &position);
        return token;
    }

    ScratchFolder fScratch;
    std::string fShop;
    VRefPtr<VZqProject> fProject;
    VRefPtr<VPreferences> fSettings;
    VRefPtr<VZqDatabase_application> fDatabase;
};

TEST_F(ShopLanguage, TheOpenDatabaseNamesItsTableAndFields) {
    ASSERT_EQ(gLanguageDatabase, static_cast<ILanguageDatabase*>(fDatabase.Get()));
    EXPECT_EQ(gLanguageDatabase->GetLastTableNo(), 1);
    ILanguageTable* customers = GetLanguageTable(1);
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(customers, static_cast<ILanguageTable*>(fDatabase->GetCritHandle(1)));
    EXPECT_EQ(GetLanguageTable(2), nullptr);
    EXPECT_EQ(customers->GetTableNo(), 1);
    EXPECT_EQ(customers->CountFields(), 2);
    EXPECT_TRUE(customers->FieldExists(2));
    EXPECT_FALSE(customers->FieldExists(3));
    EXPECT_FALSE(customers->IsDeleted());
    EXPECT_FALSE(customers->IsFieldSubTable(2));
    EXPECT_EQ(FindLanguageTableByName(gLanguageDatabase, S("Customers"), false), 1);
    EXPECT_EQ(FindLanguageFieldByName(customers, S("Name"), false), 2);
    EXPECT_EQ(FindLanguageFieldByName(customers, S("Email"), false), 0);
    // The engine's name is matched exactly.
    EXPECT_EQ(gLanguageDatabase->FindTableNoByEngineName(S("Customers")), 1);
    EXPECT_EQ(gLanguageDatabase->FindTableNoByEngineName(S("customers")), 0);
    VString decorated;
    ILanguageTable::GetDecoratedFieldName(customers, 2, decorated, false);
    EXPECT_EQ(U8(decorated), "[Customers]Name");

    // Method text names them: a field reference by its numbers.
    CParser parser(false, gLanguageDatabase, false, nullptr);
    parser.Parse(nullptr, S("[Customers]Name:=$name"), false, nullptr);
    ASSERT_GE(parser.CountTokens(), 1);
    const champoper field = parser.GetTokenByID(0)->record;
    EXPECT_EQ(field.type, xcritere);
    EXPECT_EQ(ReadTokenInt16(field.payload), 2);
    EXPECT_EQ(ReadTokenInt16(field.payload + 2), 1);
}

TEST_F(ShopLanguage, ATriggerFileIsReadWithItsTable) {
    // A field named alone is the current table's: the trigger's table, none in a project method.
    const champoper trigger = FirstToken("Triggers/table_1.zqm", "Name:=\"Ada\"");
    EXPECT_EQ(trigger.type, xcritere);
    EXPECT_EQ(ReadTokenInt16(trigger.payload), 2);
    EXPECT_NE(FirstToken("Methods/AddCustomer.zqm", "Name:=\"Ada\"").type, xcritere);
}

TEST_F(ShopLanguage, ClosingTheDatabaseLeavesTheLanguageWithoutIt) {
    DefaultCenturyAndPivotYear = (20 << 16) | 50;
    SetApplicationDatabase(nullptr);
    EXPECT_EQ(gLanguageDatabase, nullptr);
    EXPECT_EQ(gDatabase_application, nullptr);
    EXPECT_EQ(GetLanguageTable(1), nullptr);
    // The century a method set does not outlive its database.
    EXPECT_EQ(DefaultCenturyAndPivotYear.load(), 0);
}

}  // namespace

namespace {

// The program's dictionary in English-US, as the application fills it at start-up, for the
// method files' text to name commands.
class ShopMethodText : public ShopLanguage {
protected:
    static void SetUpTestSuite() { project_test::InstallEnglishDictionary(); }
};

TEST_F(ShopMethodText, SavedMethodsReadBackAsTheyWereWritten) {
    ASSERT_TRUE(VLegacyLanguage::sInstance.IsEnglish());
    VRefPtr<VFileMethodRepository> repository =
        VRefPtr<VFileMethodRepository>::Adopt(new VFileMethodRepository(fDatabase.Get()));
    struct Case {
        const char* file;
        int32_t kind;
        int16_t table;
        const char* indentation = "";  // what the saved text adds on its last, empty line
    } cases[] = {
        {"Methods/AddCustomer.zqm", eMethodPath_ProjectMethod, 0},
        {"DatabaseMethods/onStartup.zqm", eMethodPath_DatabaseMethod, 0},
        {"DatabaseMethods/onExit.zqm", eMethodPath_DatabaseMethod, 0},
        // Empty lines are indented like the block they stand in.
        {"Classes/Person.zqm", eMethodPath_Class, 0, "\t"},
        {"Triggers/table_1.zqm", eMethodPath_Trigger, 1},
    };
    for (const Case& c : cases) {
        const std::string path = fShop + "/Project/Sources/" + c.file;
        std::string original = ReadText(path);
        // The catalogue keeps a project method's attributes: without one the line is not written.
        if (original.rfind("//%attributes", 0) == 0) original.erase(0, original.find('\n') + 1);
        original += c.indentation;
        VRefPtr<VFile> file = FileAt(path);
        const int32_t id = repository->_GetMethodID(file.Get(), true, nullptr, false);
        ASSERT_NE(id, 0) << c.file;
        int16_t error = 0;
        VRefPtr<VZqTokens> read = VRefPtr<VZqTokens>::Adopt(repository->RetainTokens(id, nullptr, &error));
        ASSERT_TRUE(read) << c.file << " " << error;
        VString before;
        ASSERT_TRUE(read->GetText(nullptr, VZqTokens::kTextIndented, before));

        EXPECT_EQ(repository->SaveMethod(id, c.kind, fDatabase->GetCritHandle(c.table), read.Get()), VE_OK) << c.file;
        EXPECT_EQ(ReadText(path), original) << c.file;
        VRefPtr<VZqTokens> again = VRefPtr<VZqTokens>::Adopt(repository->RetainTokens(id, nullptr, &error));
        ASSERT_TRUE(again) << c.file << " " << error;
        ASSERT_NE(again.Get(), read.Get()) << c.file;
        VString after;
        ASSERT_TRUE(again->GetText(nullptr, VZqTokens::kTextIndented, after));
        EXPECT_EQ(U8(after), U8(before)) << c.file;
        ASSERT_EQ(again->GetLineCount(), read->GetLineCount()) << c.file;
        for (int32_t line = 1; line <= read->GetLineCount(); ++line) {
            calcrec** a = read->GetLine(line);
            calcrec** b = again->GetLine(line);
            ASSERT_EQ(GetHandleSize(Handle(a)), GetHandleSize(Handle(b))) << c.file << " " << line;
            EXPECT_EQ(std::memcmp(*a, *b, size_t(GetHandleSize(Handle(a)))), 0) << c.file << " " << line;
        }
    }
}

}  // namespace
