// The initialisation steps a database runs while it opens, on copies of the Shop project and on new
// binary structures: the project step, the named folders, the program's common texts, the structure
// opening of a project (its catalogue) and of a binary file (read-write or read-only), the
// diagnostic log, the compiled mode, the conversion consent and the table proxies.
#include <sys/file.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CPseudoResDBZq.h"
#include "CPseudoResManager.h"
#include "FileTestSupport.h"
#include "LegacyHandles.h"
#include "ParamRecord.h"
#include "ProjectTestSupport.h"
#include "SessionTestSupport.h"
#include "StructureDefinition.h"
#include "VDBSettingsDelegate.h"
#include "VZqCoreApplication.h"
#include "VZqDatabase_application_impl.h"
#include "VTreeMenu.h"
#include "VZqLocalizationManager.h"
#include "ZqLogFolders.h"
#include "nuxo/VSplitableLogFile.h"
#include "dbzq/DBZqTypes.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VFolder.h"
#include "nuxo/XMacSystem.h"

using namespace nuxo;
using namespace session_test;
using nuxo::test::S;
using nuxo::test::ScopedEnv;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

std::string PosixOf(const IFileSystemObject* inItem) {
    VString path;
    if (inItem != nullptr) inItem->GetPlatformPath(path, FPS_POSIX);
    return U8(path);
}

std::string PosixOf(const VFilePath& inPath) {
    VString path;
    inPath.GetPosixPath(path);
    return U8(path);
}


class InitSteps : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        erreure = 0;
        CPseudoResManager::InitManager();
        fShop = project_test::CopyFixture(fScratch, "Shop");
        fProjectFile = fShop + "/Project/Shop.ZqProject";
        fCatalogue = fShop + "/Project/Sources/catalog.ZqCatalog";
    }
    void TearDown() override {
        erreure = 0;
        SessionTest::TearDown();
    }

    VRefPtr<VZqDatabase_application_impl> Database(const std::string& inStructure, const std::string& inData = "") {
        auto parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
        VRefPtr<VFile> structure = VRefPtr<VFile>::Adopt(new VFile(S(inStructure), FPS_POSIX));
        parameters->SetStructureFile(structure.Get());
        if (!inData.empty()) {
            VRefPtr<VFile> data = VRefPtr<VFile>::Adopt(new VFile(S(inData), FPS_POSIX));
            parameters->SetDataFile(data.Get());
        }
        return VRefPtr<VZqDatabase_application_impl>::Adopt(
            new VZqDatabase_application_impl(parameters.Get(), false, false));
    }

    // As the opening leaves it once the files are known.
    VRefPtr<VZqDatabase_application_impl> DatabaseWithFiles(const std::string& inStructure, const std::string& inData = "") {
        VRefPtr<VZqDatabase_application_impl> database = Database(inStructure, inData);
        database->SetStructureFile(database->GetStartupParameters()->GetStructureFile());
        database->SetDataFile(database->GetStartupParameters()->GetDataFile());
        return database;
    }

    // The project opened as far as its structure.
    VRefPtr<VZqDatabase_application_impl> OpenShop(bool* outOpened = nullptr) {
        VRefPtr<VZqDatabase_application_impl> database = Database(fProjectFile);
        EXPECT_TRUE(database->_Init_Project(database->GetStartupParameters()->GetStructureFile()));
        const bool opened = database->_OpenDBZq_project();
        if (outOpened != nullptr)
            *outOpened = opened;
        else
            EXPECT_TRUE(opened);
        return database;
    }

    // An empty binary structure file made by the engine.
    std::string NewStructure(const std::string& inName) {
        const std::string path = fScratch.Posix(inName);
        VFile file(S(path), FPS_POSIX);
        EXPECT_TRUE(CreateDatabaseStructureFromDefinition(file, nullptr, DC_ENGLISH_US, false));
        return path;
    }

    ScratchFolder fScratch;
    std::string fShop, fProjectFile, fCatalogue;
};

}  // namespace

TEST_F(InitSteps, ProjectStepOpensOnlyProjectFiles) {
    project_test::PutText(fScratch.Posix("bad/Project/bad.ZqProject"), "[1, 2]");
    struct Case {
        std::string path;
        bool result, project, writable;
    } cases[] = {
        {fScratch.Posix("x.ZqB"), true, false, false},
        {fScratch.Posix("bad/Project/bad.ZqProject"), false, false, false},
        {fProjectFile, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        VRefPtr<VZqDatabase_application_impl> database = Database(c.path);
        database->SetWritable(true);
        EXPECT_EQ(database->_Init_Project(database->GetStartupParameters()->GetStructureFile()), c.result);
        EXPECT_EQ(database->IsProject(), c.project);
        // A binary structure is left as it was; a project decides.
        EXPECT_EQ(database->IsWritable(), c.project ? c.writable : c.result);
    }
    VRefPtr<VZqDatabase_application_impl> none = Database(fProjectFile);
    EXPECT_TRUE(none->_Init_Project(nullptr));
    EXPECT_FALSE(none->IsProject());
}

TEST_F(InitSteps, FileSystemsOfABinaryStructureAndOfAProject) {
    ScopedEnv home("XDG_DATA_HOME", fScratch.Posix("home"));
    std::filesystem::create_directories(fScratch.Posix("Base/Resources"));
    VRefPtr<VZqDatabase_application_impl> binary =
        DatabaseWithFiles(fScratch.Posix("Base/Base.ZqB"), fScratch.Posix("Data/Base.ZqD"));
    ASSERT_TRUE(binary->_Init_FileSystems());
    auto root = [](VZqDatabase* inDatabase, const char* inName) {
        VRefPtr<VFolder> folder =
            VRefPtr<VFolder>::Adopt(inDatabase->GetFileSystemNamespace()->RetainFileSystemRootFolder(VString(inName), 0));
        return PosixOf(folder.Get());
    };
    EXPECT_EQ(root(binary.Get(), "PROJECT"), fScratch.Posix("Base/"));
    EXPECT_EQ(root(binary.Get(), "PACKAGE"), fScratch.Posix("Base/"));
    EXPECT_EQ(root(binary.Get(), "RESOURCES"), fScratch.Posix("Base/Resources/"));
    EXPECT_EQ(root(binary.Get(), "SOURCES"), fScratch.Posix("Base/Resources/"));
    EXPECT_EQ(root(binary.Get(), "DATA"), fScratch.Posix("Data/"));
    VFilePath logs;
    GetLogFolder(binary.Get(), logs);
    EXPECT_EQ(root(binary.Get(), "LOGS"), PosixOf(logs));

    // Without a resources folder there is no such root; a project keeps its own, but its logs and
    // data are where this database keeps them.
    VRefPtr<VZqDatabase_application_impl> bare = DatabaseWithFiles(fScratch.Posix("Bare/Bare.ZqB"));
    ASSERT_TRUE(bare->_Init_FileSystems());
    EXPECT_EQ(root(bare.Get(), "RESOURCES"), "");
    EXPECT_EQ(root(bare.Get(), "DATA"), "");

    VRefPtr<VZqDatabase_application_impl> project = DatabaseWithFiles(fProjectFile, fScratch.Posix("Elsewhere/data.ZqD"));
    ASSERT_TRUE(project->_Init_Project(project->GetStartupParameters()->GetStructureFile()));
    ASSERT_TRUE(project->_Init_FileSystems());
    EXPECT_EQ(root(project.Get(), "PACKAGE"), fShop + "/");
    EXPECT_EQ(root(project.Get(), "DATA"), fScratch.Posix("Elsewhere/"));
    GetLogFolder(project.Get(), logs);
    EXPECT_EQ(root(project.Get(), "LOGS"), PosixOf(logs));
    EXPECT_NE(root(project.Get(), "LOGS"), fShop + "/Logs/");
}

TEST_F(InitSteps, CommonTextsOfTheDialectOrOfEnglish) {
    auto xliff = [](const std::string& inPath, const std::string& inText) {
        project_test::PutText(inPath,
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\"><file original=\"Common\" "
                              "source-language=\"en\" target-language=\"en\" datatype=\"plaintext\"><body>"
                              "<trans-unit resname=\"CommonProbe\"><source>" +
                                  inText + "</source><target>" + inText + "</target></trans-unit></body></file></xliff>\n");
    };
    const std::string program = fScratch.Posix("Program");
    xliff(program + "/en.lproj/Commonen.xlf", "English");
    // Only the file named with the region's code: it is the one loaded for French of Canada.
    xliff(program + "/fr-CA.lproj/Commonfr-CA.xlf", "Canadien");
    std::filesystem::create_directories(fScratch.Posix("DatabaseResources"));
    VRefPtr<VFolder> programFolder = project_test::FolderAt(program);
    VRefPtr<VFolder> empty = project_test::FolderAt(fScratch.Posix("DatabaseResources"));
    VRefPtr<VFolder> missing = project_test::FolderAt(fScratch.Posix("None"));

    struct Case {
        uint32_t dialect;
        VFolder* database;
        const char* expected;
    } cases[] = {
        {0xFFFFFFFEu, missing.Get(), "English"},
        {0xFFFFFFFEu, nullptr, "English"},
        {3084, missing.Get(), "Canadien"},
        {1031, missing.Get(), "English"},  // no German folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialect);
        VRefPtr<VZqLocalizationManager> manager =
            VRefPtr<VZqLocalizationManager>::Adopt(VZqLocalizationManager::Create(nullptr, 1033, empty.Get()));
        ASSERT_TRUE(manager);
        VZqDatabase::LoadCommonLocalizationFiles(manager.Get(), c.dialect, programFolder.Get(), c.database);
        VString text;
        EXPECT_TRUE(manager->LocalizeStringWithKey(VString("CommonProbe"), text));
        EXPECT_EQ(U8(text), c.expected);
    }
    // Without a manager or a program folder nothing happens.
    VZqDatabase::LoadCommonLocalizationFiles(nullptr, 1033, programFolder.Get(), nullptr);
    VRefPtr<VZqLocalizationManager> manager =
        VRefPtr<VZqLocalizationManager>::Adopt(VZqLocalizationManager::Create(nullptr, 1033, empty.Get()));
    VZqDatabase::LoadCommonLocalizationFiles(manager.Get(), 1033, nullptr, nullptr);
    VString text;
    EXPECT_FALSE(manager->LocalizeStringWithKey(VString("CommonProbe"), text));
}

TEST_F(InitSteps, ProjectCatalogueGetsItsUUIDWrittenOnce) {
    // No catalogue: the base's new UUID is written back, and a second opening writes nothing.
    std::filesystem::remove(fCatalogue);
    VUUID first;
    {
        VRefPtr<VZqDatabase_application_impl> database = OpenShop();
        ASSERT_NE(database->GetDBZqBase(), nullptr);
        database->GetDBZqBase()->GetUUID(first);
        EXPECT_EQ(database->GetStructureFile(), database->GetStartupParameters()->GetStructureFile());
    }
    ASSERT_TRUE(std::filesystem::exists(fCatalogue));
    const std::string written = project_test::ReadText(fCatalogue);
    VString uuidText;
    first.GetString(uuidText);
    EXPECT_NE(written.find(U8(uuidText)), std::string::npos);
    const auto stamp = std::filesystem::last_write_time(fCatalogue);
    {
        VRefPtr<VZqDatabase_application_impl> database = OpenShop();
        VUUID second;
        database->GetDBZqBase()->GetUUID(second);
        EXPECT_EQ(second, first);
    }
    EXPECT_EQ(project_test::ReadText(fCatalogue), written);
    EXPECT_EQ(std::filesystem::last_write_time(fCatalogue), stamp);
}

TEST_F(InitSteps, ProjectCatalogueWithUUIDOrDamagedIsLeftAlone) {
    const std::string original = project_test::ReadText(fCatalogue);
    const auto stamp = std::filesystem::last_write_time(fCatalogue);
    {
        VRefPtr<VZqDatabase_application_impl> database = OpenShop();
        EXPECT_EQ(database->GetDBZqBase()->GetTableCount(), 1);
    }
    EXPECT_EQ(project_test::ReadText(fCatalogue), original);
    EXPECT_EQ(std::filesystem::last_write_time(fCatalogue), stamp);

    // Cut in the middle: the opening fails and the file stays as it was.
    const std::string truncated = original.substr(0, original.size() / 2);
    std::ofstream(fCatalogue, std::ios::binary | std::ios::trunc) << truncated;
    AnsweringAlerts alerts(eAlertOK);
    bool opened = true;
    VRefPtr<VZqDatabase_application_impl> database = OpenShop(&opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(database->GetDBZqBase(), nullptr);
    EXPECT_EQ(project_test::ReadText(fCatalogue), truncated);
}

TEST_F(InitSteps, NewBinaryStructureGetsItsFirstResources) {
    const std::string path = NewStructure("New.ZqB");
    VRefPtr<VZqDatabase_application_impl> database = Database(path);
    ASSERT_TRUE(database->_OpenDBZq_locally());
    EXPECT_TRUE(database->IsStructureWritable());
    CPseudoResContainer* container = database->GetMainResContainer();
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->GetResSize(kZqParamResourceType, 0), kZqParamFixedSize);
    int16_t error = 0;
    Handle record = container->GetRes(kZqParamResourceType, 0, &error);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ReadParam16(record, kZqParamOffsetMagic), kZqParamMagic);
    EXPECT_EQ(ReadParam32(record, kZqParamOffsetStructureVersion), 26u);
    EXPECT_EQ(ReadParam32(record, kZqParamOffsetParameterVersion), 26u);
    EXPECT_EQ(ReadParam16(record, kZqParamOffsetCompatibility), progvers);
    EXPECT_EQ(ReadParam32(record, 60), 8080u);
    EXPECT_EQ(ReadParam8(record, 87), 1);
    EXPECT_EQ(container->GetResSize(MakeOsType("LIBA"), 0), 4);
    EXPECT_EQ(container->GetResSize(MakeOsType("LiHe"), 0), 1);
    EXPECT_EQ(database->GetStructureFile(), database->GetStartupParameters()->GetStructureFile());
}

TEST_F(InitSteps, StructureHeldElsewhereOpensReadOnlyOnlyWhenAllowed) {
    const std::string path = NewStructure("Held.ZqB");
    {
        // Its first opening writes its resources; then the settings may allow a read-only opening.
        VRefPtr<VZqDatabase_application_impl> database = Database(path);
        ASSERT_TRUE(database->_OpenDBZq_locally());
    }
    // Another program holds the file for writing.
    const int held = open(path.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

    {
        // Refused: nothing stays open, and the read-write attempt's errors never reach the caller.
        AnsweringAlerts alerts(eAlertCancel);
        StErrorContextInstaller errors;
        VRefPtr<VZqDatabase_application_impl> database = Database(path);
        EXPECT_FALSE(database->_OpenDBZq_locally());
        EXPECT_EQ(database->GetDBZqBase(), nullptr);
        EXPECT_EQ(database->GetMainResContainer(), nullptr);
        ASSERT_EQ(alerts.fTexts.size(), 1u);
        EXPECT_FALSE(errors.GetContext() != nullptr && errors.GetContext()->Find(VE_DBZQ_HELD_BY_ANOTHER_PROGRAM));
    }
    {
        AnsweringAlerts alerts(eAlertOK);
        VRefPtr<VZqDatabase_application_impl> database = Database(path);
        EXPECT_TRUE(database->_OpenDBZq_locally());
        EXPECT_FALSE(database->IsStructureWritable());
        EXPECT_EQ(alerts.fTexts.size(), 1u);
    }
    flock(held, LOCK_UN);
    {
        // The developer allows read-only structures: no question.
        VRefPtr<VZqDatabase_application_impl> database = Database(path);
        ASSERT_TRUE(database->_OpenDBZq_locally());
        VRefPtr<VValueBag> settings = VRefPtr<VValueBag>::Adopt(new VValueBag);
        VRefPtr<VPreferences> preferences = VRefPtr<VPreferences>::Adopt(new VPreferences(
            VRefPtr<VDBSettingsDelegate>::Adopt(new VDBSettingsDelegate(database->GetMainResContainer())).Get(), nullptr));
        preferences->SetValue(SettingsDevelopper::allow_read_only_structure, true, false);
        ASSERT_TRUE(preferences->Save());
    }
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    {
        AnsweringAlerts alerts(eAlertCancel);
        VRefPtr<VZqDatabase_application_impl> database = Database(path);
        EXPECT_TRUE(database->_OpenDBZq_locally());
        EXPECT_FALSE(database->IsStructureWritable());
        EXPECT_TRUE(alerts.fTexts.empty());
    }
    close(held);
}

TEST_F(InitSteps, DiagnosticLogFolder) {
    ScopedEnv home("XDG_DATA_HOME", fScratch.Posix("home"));
    // Without a data file the logs go to the user's folder under the structure's name.
    VRefPtr<VZqDatabase_application_impl> database = Database(fProjectFile);
    ASSERT_TRUE(database->_Init_Project(database->GetStartupParameters()->GetStructureFile()));
    ASSERT_TRUE(database->_OpenDBZq_project());
    ASSERT_TRUE(database->_Init_Logger());
    ASSERT_NE(database->GetDiagnosticLog(), nullptr);
    EXPECT_FALSE(database->GetDiagnosticLog()->IsStarted());
    VFilePath folder;
    database->GetDiagnosticLog()->GetLogFolderPath(folder);
    EXPECT_EQ(PosixOf(folder), fScratch.Posix("home/Zq/Shop/Logs/"));

    // A data file that can be written keeps its logs beside it.
    std::filesystem::create_directories(fScratch.Posix("Data"));
    VRefPtr<VZqDatabase_application_impl> withData = Database(fProjectFile, fScratch.Posix("Data/data.ZqD"));
    ASSERT_TRUE(withData->_Init_Project(withData->GetStartupParameters()->GetStructureFile()));
    ASSERT_TRUE(withData->_Init_Logger());
    withData->GetDiagnosticLog()->GetLogFolderPath(folder);
    EXPECT_EQ(PosixOf(folder), fScratch.Posix("Data/Logs/"));
}

TEST_F(InitSteps, CompiledModeByTypeOpeningModeAndLastMode) {
    // A project's type is its compiled mode; the last opening mode is kept in its user preferences.
    struct Case {
        int32_t type, openingMode, lastMode;
        bool result, compiled;
    } cases[] = {
        {0, 2, 1, true, false}, {1, 0, 0, true, true},  {2, 2, 0, true, true},
        {2, 1, 1, true, false}, {2, 0, 1, true, true},  {2, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.openingMode << " " << c.lastMode);
        VRefPtr<VZqDatabase_application_impl> database = Database(fProjectFile);
        database->SetProject(true, c.type);
        database->_Init_UserPrefs();
        database->SetLastOpeningMode(c.lastMode);
        database->GetStartupParameters()->SetStructureOpeningMode(c.openingMode);
        database->SetCompiled(!c.compiled);
        EXPECT_EQ(database->_Init_ShouldBeOpenedInCompiledMode(), c.result);
        EXPECT_EQ(database->IsCompiled(), c.compiled);
    }
    // A packed project without compiled code or source: the alert names the database.
    AnsweringAlerts alerts(eAlertOK);
    VRefPtr<VZqDatabase_application_impl> database = Database(fProjectFile);
    database->SetProject(true, 3);
    EXPECT_FALSE(database->_Init_ShouldBeOpenedInCompiledMode());
    EXPECT_EQ(erreure, -128);
    ASSERT_EQ(alerts.fTexts.size(), 1u);
    EXPECT_NE(alerts.fTexts[0].find("Shop"), std::string::npos) << alerts.fTexts[0];
    EXPECT_EQ(alerts.fTexts[0].find("{database_name}"), std::string::npos);
}

TEST_F(InitSteps, ConversionConsentByStructureVersion) {
    struct Case {
        int32_t version, type, conversionMode, answer;
        bool allowed, asked;
        int16_t erreure;
    } cases[] = {
        {26, 0, 0, eAlertOK, true, false, 0},      {27, 0, 1, eAlertOK, false, true, 0},
        {25, 0, 0, eAlertOK, true, true, 0},       {25, 0, 0, eAlertCancel, false, true, -128},
        {25, 2, 1, eAlertOK, true, false, 0},      {25, 1, 2, eAlertOK, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.type << " " << c.conversionMode);
        erreure = 0;
        AnsweringAlerts alerts(c.answer);
        VRefPtr<VZqDatabase_application_impl> database = Database(fProjectFile);
        database->SetProject(true, c.type);
        database->SetParameterRecordVersions(c.version, c.version, 0x1800);
        database->GetStartupParameters()->SetStructureConversionMode(c.conversionMode);
        bool allowed = !c.allowed;
        EXPECT_TRUE(database->_CheckAndConfirmConversion(allowed));
        EXPECT_EQ(allowed, c.allowed);
        EXPECT_EQ(!alerts.fTexts.empty(), c.asked);
        EXPECT_EQ(erreure, c.erreure);
    }
}

TEST_F(InitSteps, TableProxiesLeaveDeletedTablesEmpty) {
    VRefPtr<VZqDatabase_application_impl> database = Database(fProjectFile);
    EXPECT_FALSE(database->_Init_CritHandles());  // no engine base yet
    namespace k = DBZqBagKeys;
    VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    VRefPtr<CDBZqBase> base = VRefPtr<CDBZqBase>::Adopt(manager->CreateMemoryBase(nullptr, VUUID(true), VString("p")));
    VRefPtr<VValueBag> definition = VRefPtr<VValueBag>::Adopt(new VValueBag);
    for (const char* name : {"A", "B", "C"}) {
        VRefPtr<VValueBag> table = VRefPtr<VValueBag>::Adopt(new VValueBag);
        table->SetAttribute(k::name, VString(name));
        VRefPtr<VValueBag> field = VRefPtr<VValueBag>::Adopt(new VValueBag);
        field->SetAttribute(k::name, VString("F"));
        int32_t type = DBZQ_LONG;
        field->SetAttribute(k::type, VLong(&type, false));
        table->AddElement(k::field, field.Get());
        definition->AddElement(k::table, table.Get());
    }
    ASSERT_EQ(base->CreateElementsFromBag(*definition, nullptr), VE_OK);
    ASSERT_EQ(base->DeleteTable(2, nullptr), VE_OK);
    database->SetDBZqBase(base.Get());
    ASSERT_TRUE(database->_Init_CritHandles());
    EXPECT_EQ(database->GetLastTableNo(), 3);
    EXPECT_NE(database->GetCritHandle(1), nullptr);
    EXPECT_EQ(database->GetCritHandle(2), nullptr);
    EXPECT_NE(database->GetCritHandle(3), nullptr);
    EXPECT_EQ(database->GetNextTableNo(1), 3);
}

TEST_F(InitSteps, StructureOpenerMarksTheRebuildingBase) {
    VRefPtr<VZqDatabase_application_impl> database = Database(fProjectFile);
    EXPECT_FALSE(database->IsStructureFileOpener());  // no base
    VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    VRefPtr<CDBZqBase> base = VRefPtr<CDBZqBase>::Adopt(manager->CreateMemoryBase(nullptr, VUUID(true), VString("p")));
    database->SetDBZqBase(base.Get());
    EXPECT_FALSE(database->IsStructureFileOpener());
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(new VValueBag);
    const uint8_t yes = 1;
    extra->SetAttribute(DBZqBagKeys::structure_opener, VBoolean(&yes, false));
    database->SetExtraProperties(extra.Get());
    EXPECT_TRUE(database->IsStructureFileOpener());
}

TEST_F(InitSteps, StartupChecksWithoutLoginToken) {
    VRefPtr<VZqDatabase_application_impl> database = Database(fProjectFile);
    database->SetParameterRecordVersions(26, 26, 0x1800);
    // No language process, so no token: the opening goes on with the code the caller reports.
    EXPECT_TRUE(database->_Init_StartupChecks());
    EXPECT_EQ(erreure, 3);
    EXPECT_EQ(hparam, database->GetParam());
    // A pending code of a local database is raised and stops the opening.
    erreure = 12;
    {
        StErrorContextInstaller errors(true, true);
        EXPECT_FALSE(database->_Init_StartupChecks());
        EXPECT_NE(errors.GetContext(), nullptr);
        EXPECT_FALSE(errors.GetContext()->IsEmpty());
    }
    database = nullptr;
    EXPECT_EQ(hparam, nullptr);
}

TEST_F(InitSteps, StoredNamesFollowThePackage) {
    auto stored = [](VZqDatabase* inDatabase, const StPackedDictionaryKey& inKey) {
        VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(inDatabase->RetainExtraProperties());
        VString value;
        if (extra) extra->GetAttribute(inKey, value);
        return U8(value);
    };
    auto open = [this](const std::string& inPath) {
        VRefPtr<VZqDatabase_application_impl> database = Database(inPath);
        EXPECT_TRUE(database->_OpenDBZq_locally());
        return database;
    };
    // A folder without extension is no package: nothing is checked or written.
    std::filesystem::create_directories(fScratch.Posix("Plain"));
    const std::string plain = NewStructure("Plain/Base.ZqB");
    {
        VRefPtr<VZqDatabase_application_impl> database = open(plain);
        EXPECT_FALSE(database->_CheckDatabaseName());
        EXPECT_EQ(stored(database.Get(), DBZqBagKeys::package_name), "");
    }
    // The first opening stores the names; the next finds them equal and writes nothing.
    std::filesystem::create_directories(fScratch.Posix("My.App.zqbase"));
    NewStructure("My.App.zqbase/My.App.ZqB");
    {
        AnsweringAlerts alerts(eAlertOK);
        VRefPtr<VZqDatabase_application_impl> database = open(fScratch.Posix("My.App.zqbase/My.App.ZqB"));
        EXPECT_TRUE(database->_CheckDatabaseName());
        EXPECT_EQ(stored(database.Get(), DBZqBagKeys::package_name), "My.App");
        EXPECT_EQ(stored(database.Get(), DBZqBagKeys::structure_file_name), "My.App");
        EXPECT_FALSE(database->_CheckDatabaseName());
        EXPECT_TRUE(alerts.fTexts.empty());
    }
    // Renamed by the user, with the data file moved away and another data file left in the folder.
    std::filesystem::rename(fScratch.Posix("My.App.zqbase"), fScratch.Posix("Shop.zqbase"));
    const std::string renamed = fScratch.Posix("Shop.zqbase/My.App.ZqB");
    project_test::PutText(fScratch.Posix("Shop.zqbase/kept.ZqD"), "");
    {
        VRefPtr<VZqDatabase_application_impl> database = open(renamed);
        VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(database->CopyExtraProperties());
        extra->SetAttribute(DBZqBagKeys::data_file_path, VString(":gone.ZqD"));
        database->SetExtraProperties(extra.Get());
    }
    {
        AnsweringAlerts alerts(eAlertOK);
        VRefPtr<VZqDatabase_application_impl> database = open(renamed);
        EXPECT_TRUE(database->_CheckDatabaseName());
        EXPECT_EQ(stored(database.Get(), DBZqBagKeys::package_name), "Shop");
        EXPECT_EQ(stored(database.Get(), DBZqBagKeys::structure_file_name), "My.App");
        EXPECT_EQ(stored(database.Get(), DBZqBagKeys::data_file_path), ":kept.ZqD");
        EXPECT_TRUE(alerts.fTexts.empty());
    }
    // A second structure file in the renamed package: the warning names this one.
    NewStructure("Shop.zqbase/Other.ZqB");
    {
        VRefPtr<VZqDatabase_application_impl> database = open(renamed);
        VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(database->CopyExtraProperties());
        extra->SetAttribute(DBZqBagKeys::package_name, VString("Before"));
        database->SetExtraProperties(extra.Get());
    }
    AnsweringAlerts alerts(eAlertOK);
    VRefPtr<VZqDatabase_application_impl> database = open(renamed);
    EXPECT_TRUE(database->_CheckDatabaseName());
    ASSERT_EQ(alerts.fTexts.size(), 1u);
    EXPECT_NE(alerts.fTexts[0].find("My.App.ZqB"), std::string::npos) << alerts.fTexts[0];
    EXPECT_EQ(alerts.fTexts[0].find("zqbFile"), std::string::npos);
}

TEST_F(InitSteps, DefaultMenuBarForABinaryStructureWithoutBars) {
    const std::string path = NewStructure("Menus.ZqB");
    {
        VRefPtr<VZqDatabase_application_impl> database = Database(path);
        ASSERT_TRUE(database->_OpenDBZq_locally());
        ASSERT_TRUE(database->_Init_Menus());
        VMenuList* menus = database->GetMenuList();
        ASSERT_EQ(menus->GetMenuBarCount(), 1);
        ASSERT_EQ(menus->GetMenuCount(), 3);
        VTreeMenu* bar = menus->GetMenuBarFromZqID(1);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetResourceID(), 1);
        EXPECT_EQ(U8(bar->GetMenuDistantName()), "Menu Bar #1");
        ASSERT_EQ(bar->GetMenuItemCount(), 3);
        const int32_t numbers[] = {32001, 32002, 32003};
        const char* titles[] = {":xliff:CommonMenuFile", ":xliff:CommonMenuEdit", ":xliff:CommonMenuMode"};
        for (int32_t i = 0; i < 3; ++i) {
            VRefPtr<VTreeMenuItem> title = VRefPtr<VTreeMenuItem>::Adopt(bar->GetMenuItemAt(i + 1));
            EXPECT_EQ(title->GetDistantMenuID(), numbers[i]);
            EXPECT_EQ(U8(title->GetTitle()), titles[i]);
            VTreeMenu* menu = menus->GetMenuFromDistantID(numbers[i]);
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(U8(menu->GetMenuDistantName()), titles[i]);
        }
        struct Expected {
            const char *title, *action, *key;
            bool separator, styled;
        } edit[] = {
            {":xliff:CommonMenuItemUndo", "undo", "Z", false, true},
            {"(-", "", "", true, false},
            {":xliff:CommonMenuItemCut", "cut", "X", false, true},
            {":xliff:CommonMenuItemCopy", "copy", "C", false, true},
            {":xliff:CommonMenuItemPaste", "paste", "V", false, true},
            {":xliff:CommonMenuItemClear", "clear", "", false, true},
            {":xliff:CommonMenuItemSelectAll", "selectAll", "A", false, true},
            {"(-", "", "", true, false},
            {":xliff:CommonMenuItemShowClipboard", "showClipboard", "", false, false},
        };
        VTreeMenu* menu = menus->GetMenuFromDistantID(32002);
        ASSERT_EQ(menu->GetMenuItemCount(), 9);
        for (int32_t i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            VRefPtr<VTreeMenuItem> item = VRefPtr<VTreeMenuItem>::Adopt(menu->GetMenuItemAt(i + 1));
            EXPECT_EQ(U8(item->GetTitle()), edit[i].title);
            EXPECT_EQ(U8(item->GetMenuItemStandardActionName()), edit[i].action);
            EXPECT_EQ(U8(item->GetMenuItemKey()), edit[i].key);
            EXPECT_EQ(item->GetMenuItemSeparatorFlag(), edit[i].separator);
            EXPECT_EQ(item->GetMenuItemCheckable(), !edit[i].separator);
            EXPECT_EQ(item->GetMenuItemChecked(), VTreeMenuItem::kUnchecked);
            EXPECT_TRUE(item->GetMenuItemEnable());
            int32_t style = -1;
            EXPECT_EQ(item->GetTreeItem()->GetCustomDataLong("Zq_style", style), edit[i].styled);
        }
        VRefPtr<VTreeMenuItem> quit = VRefPtr<VTreeMenuItem>::Adopt(menus->GetMenuFromDistantID(32001)->GetMenuItemAt(1));
        EXPECT_EQ(U8(quit->GetMenuItemStandardActionName()), "quit");
        EXPECT_EQ(U8(quit->GetMenuItemKey()), "Q");
        VRefPtr<VTreeMenuItem> design = VRefPtr<VTreeMenuItem>::Adopt(menus->GetMenuFromDistantID(32003)->GetMenuItemAt(1));
        EXPECT_EQ(U8(design->GetMenuItemStandardActionName()), "design");
    }
    {
        // Reopened: the stored bar is read, nothing is added.
        VRefPtr<VZqDatabase_application_impl> database = Database(path);
        ASSERT_TRUE(database->_OpenDBZq_locally());
        const int32_t resources = database->GetMainResContainer()->CountRes();
        ASSERT_TRUE(database->_Init_Menus());
        EXPECT_EQ(database->GetMainResContainer()->CountRes(), resources);
        EXPECT_EQ(database->GetMenuList()->GetMenuBarCount(), 1);
        EXPECT_EQ(database->GetMenuList()->GetMenuCount(), 3);
    }
    // A project has no resources to add a bar to; without a menus file it has none.
    VRefPtr<VZqDatabase_application_impl> project = OpenShop();
    ASSERT_TRUE(project->_Init_Menus());
    EXPECT_EQ(project->GetMenuList()->GetMenuBarCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(fShop + "/Project/Sources/menus.json"));
}

TEST_F(InitSteps, ProjectMenusFileIsRead) {
    project_test::PutText(fShop + "/Project/Sources/menus.json", R"({
        "bars": [{"id": 1, "name": "Main", "items": [{"title": "File", "link": 32001}]}],
        "menus": [{"link": 32001, "title": "File", "items": [
            {"title": "Quit", "action": "quit", "shortcutKey": "Q", "shortcutAccel": true},
            {"isSeparator": true},
            {"title": "Report", "method": "Report", "enabled": false, "state": "Checked"}]}]})");
    VRefPtr<VZqDatabase_application_impl> project = OpenShop();
    ASSERT_TRUE(project->_Init_Menus());
    VMenuList* menus = project->GetMenuList();
    ASSERT_EQ(menus->GetMenuBarCount(), 1);
    EXPECT_EQ(U8(menus->GetMenuBarNth(1)->GetMenuDistantName()), "Main");
    EXPECT_EQ(menus->GetMenuBarNth(1)->GetResourceID(), 1);
    VTreeMenu* file = menus->GetMenuFromDistantID(32001);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->GetMenuItemCount(), 3);
    VRefPtr<VTreeMenuItem> quit = VRefPtr<VTreeMenuItem>::Adopt(file->GetMenuItemAt(1));
    EXPECT_EQ(U8(quit->GetMenuItemKey()), "Q");
    EXPECT_EQ(U8(quit->GetMenuItemStandardActionName()), "quit");
    VRefPtr<VTreeMenuItem> separator = VRefPtr<VTreeMenuItem>::Adopt(file->GetMenuItemAt(2));
    EXPECT_TRUE(separator->GetMenuItemSeparatorFlag());
    VRefPtr<VTreeMenuItem> report = VRefPtr<VTreeMenuItem>::Adopt(file->GetMenuItemAt(3));
    EXPECT_FALSE(report->GetMenuItemEnable());
    EXPECT_EQ(report->GetMenuItemChecked(), VTreeMenuItem::kUnchecked);  // "Checked" is not "checked"
}
