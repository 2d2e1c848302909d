// The project package: opening the fixture project, packed projects, the package folder, the
// override keys, file names of code, the compatibility version, the users-and-groups file and
// the compiled mode.
#include <gtest/gtest.h>

#include "ProjectTestSupport.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VSystem.h"

using namespace nuxo;
using namespace project_test;

namespace {

const ::testing::Environment* const kZip = ::testing::AddGlobalTestEnvironment(new ZipComponentEnvironment);

class ProjectTest : public ::testing::Test {
protected:
    // A project folder "<name>/Project" holding "<name>.ZqProject" with the JSON given.
    VRefPtr<VZqProject> MakeProject(const std::string& json, const std::string& name = "P") {
        fPackage = fScratch.Posix(name);
        PutText(fPackage + "/Project/" + name + ".ZqProject", json);
        return OpenProject(fPackage + "/Project/" + name + ".ZqProject");
    }
    ScratchFolder fScratch;
    std::string fPackage;
};

TEST_F(ProjectTest, TheShopFixtureOpens) {
    const std::string shop = CopyFixture(fScratch, "Shop");
    VRefPtr<VZqProject> project = OpenProject(shop + "/Project/Shop.ZqProject");
    ASSERT_TRUE(project);
    EXPECT_EQ(PathOf(project->GetPackageFolder()), shop + "/");
    EXPECT_EQ(PathOf(project->GetProjectFolder()), shop + "/Project/");
    EXPECT_EQ(U8(project->GetProjectName()), "Shop");
    EXPECT_EQ(project->GetCompatibilityVersion(), 0x1908);
    EXPECT_EQ(project->GetCompiledMode(), eCompiledMode_Interpreted);
    EXPECT_FALSE(project->ShouldSaveCodeWithTextTokens());
    EXPECT_TRUE(project->IsWritable());

    // Every unit of code of the fixture is where its role says.
    const std::pair<VRefPtr<IFile>, std::string> units[] = {
        {VRefPtr<IFile>::Adopt(project->RetainCatalogFile(eFAM_MustExist)), "Sources/catalog.ZqCatalog"},
        {VRefPtr<IFile>::Adopt(project->RetainFileFromProjectMethodName(VString("AddCustomer"), eFAM_MustExist, false)),
         "Sources/Methods/AddCustomer.zqm"},
        {VRefPtr<IFile>::Adopt(project->RetainClassFile(VString("Person"), eFAM_MustExist, false)),
         "Sources/Classes/Person.zqm"},
        {VRefPtr<IFile>::Adopt(project->RetainFileFromDatabaseMethodIndex(1, eFAM_MustExist)),
         "Sources/DatabaseMethods/onStartup.zqm"},
        {VRefPtr<IFile>::Adopt(project->RetainFileFromDatabaseMethodIndex(3, eFAM_MustExist)),
         "Sources/DatabaseMethods/onExit.zqm"},
        {VRefPtr<IFile>::Adopt(project->RetainTriggerMethodFile(1, eFAM_MustExist)), "Sources/Triggers/table_1.zqm"},
        {VRefPtr<IFile>::Adopt(project->RetainFileFromProjectMethodName(VString("(OldReport)"), eFAM_MustExist, true)),
         "Trash/Methods/(OldReport).zqm"},
    };
    for (const auto& [file, relative] : units) EXPECT_EQ(PathOf(file), shop + "/Project/" + relative) << relative;
    // No data folder; getters that must find it give none, and nothing was created.
    EXPECT_FALSE(VRefPtr<IFolder>::Adopt(project->RetainDefaultDataFolder(eFAM_MustExist)));
    EXPECT_FALSE(VRefPtr<IFile>::Adopt(project->RetainFileFromDatabaseMethodIndex(2, eFAM_MustExist)));
    EXPECT_FALSE(VRefPtr<IFile>::Adopt(project->RetainFileFromDatabaseMethodIndex(0, eFAM_None)));
    EXPECT_FALSE(std::filesystem::exists(shop + "/Data"));
    // The roots are registered in the project's namespace.
    VRefPtr<IFile> viaRoot = VRefPtr<IFile>::Adopt(
        project->GetNamespace()->RetainFile(VString("/SOURCES/Methods/AddCustomer.zqm"), nullptr, 3, false));
    EXPECT_TRUE(viaRoot && viaRoot->Exists());
}

TEST_F(ProjectTest, PackageFolderOfAProjectFile) {
    const struct {
        const char* projectFile;
        const char* package;
    } cases[] = {
        {"G.zqbase/Project/x.ZqProject", "G.zqbase/"},
        {"G/Project/x.ZqProject", "G/"},
        {"G/Other/x.ZqProject", "G/Other/"},
        {"G/Project/x.ZqZ", "G/Project/"},
        {"G/Project/x.txt", ""},
    };
    for (const auto& c : cases) {
        VRefPtr<VFile> file = FileAt(fScratch.Posix(c.projectFile));
        VRefPtr<VFolder> package = VRefPtr<VFolder>::Adopt(VZqProject::RetainPackageFolderFromStructureFile(file.Get()));
        EXPECT_EQ(PathOf(package), *c.package ? fScratch.Posix(c.package) : "") << c.projectFile;
    }
}

TEST_F(ProjectTest, WhatDoesNotOpen) {
    EXPECT_FALSE(OpenProject(fScratch.Posix("none/Project/none.ZqProject")));
    PutText(fScratch.Posix("a/Project/a.ZqProject"), "[1, 2]");
    EXPECT_FALSE(OpenProject(fScratch.Posix("a/Project/a.ZqProject")));
    PutText(fScratch.Posix("b/Project/b.txt"), "{}");
    EXPECT_FALSE(OpenProject(fScratch.Posix("b/Project/b.txt")));
    PutText(fScratch.Posix("c/c.ZqZ"), "not an archive");
    EXPECT_FALSE(OpenProject(fScratch.Posix("c/c.ZqZ")));
}

TEST_F(ProjectTest, CodeFileNamesAreEncoded) {
    VRefPtr<VZqProject> project = MakeProject("{}");
    ASSERT_TRUE(project);
    const std::string methods = fPackage + "/Project/Sources/Methods/";
    const std::pair<std::string, std::string> cases[] = {
        {"a/b:c", methods + "a%2Fb%3Ac.zqm"},
        {"..", methods + "%2E..zqm"},
        {".hidden", methods + "%2Ehidden.zqm"},
        {std::string(251, 'x'), methods + std::string(251, 'x') + ".zqm"},
        {std::string(252, 'x'), ""},   // 256 bytes with the extension's dot: over 255
        {std::string(84, '/'), ""},     // 252 encoded units
        {"", ""},
    };
    for (const auto& [name, expected] : cases) {
        VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(project->RetainFileFromProjectMethodName(S(name), eFAM_None, false));
        EXPECT_EQ(PathOf(file), expected) << name;
    }
    EXPECT_EQ(U8(VZqProject::GetFormObjectMethodFileName(VString("b:OK"))), "ObjectMethods/b%3AOK.zqm");
    VRefPtr<IFolder> form = VRefPtr<IFolder>::Adopt(project->RetainFormFolder(3, VString("In/put"), eFAM_None, true));
    EXPECT_EQ(PathOf(form), fPackage + "/Project/Trash/TableForms/3/In%2Fput/");
    EXPECT_EQ(PathOf(VRefPtr<IFile>::Adopt(project->RetainMarkdownComment(0, VString("Input"), eFAM_None))),
              fPackage + "/Documentation/Forms/Input/form.md");
    EXPECT_EQ(PathOf(VRefPtr<IFile>::Adopt(project->RetainMarkdownComment(2, VString("In.put"), eFAM_None))),
              fPackage + "/Documentation/TableForms/2/In.put/form.md");
}

TEST_F(ProjectTest, UnusableSourcesKeysLeaveNoSources) {
    for (const char* value : {"\"../x\"", "\"\"", "5", "\"/NOPE/x\""}) {
        SCOPED_TRACE(value);
        std::filesystem::create_directories(fScratch.Posix("P/x"));
        VRefPtr<VZqProject> project = MakeProject(std::string("{\"sourcesFolder\": ") + value + "}");
        ASSERT_TRUE(project);
        EXPECT_FALSE(VRefPtr<IFolder>::Adopt(project->RetainSourcesFolder(eFAM_None)));
        EXPECT_FALSE(VRefPtr<IFolder>::Adopt(project->RetainMethodsFolder(eFAM_None)));
        EXPECT_FALSE(VRefPtr<IFile>::Adopt(project->RetainCatalogFile(eFAM_None)));
        EXPECT_FALSE(VRefPtr<IFile>::Adopt(project->RetainStyleSheetsFile(eMachine_Any, eFAM_None)));
        EXPECT_FALSE(VRefPtr<IFile>::Adopt(project->RetainFileFromDatabaseMethodIndex(1, eFAM_CreateFolders)));
    }
    // A relative value inside the project folder serves; the default place is then not used.
    VRefPtr<VZqProject> project = MakeProject("{\"sourcesFolder\": \"Shared/Sources\"}");
    VRefPtr<IFile> catalog = VRefPtr<IFile>::Adopt(project->RetainCatalogFile(eFAM_CreateFolders));
    EXPECT_EQ(PathOf(catalog), fPackage + "/Project/Shared/Sources/catalog.ZqCatalog");
    EXPECT_TRUE(std::filesystem::is_directory(fPackage + "/Project/Shared/Sources"));
}

TEST_F(ProjectTest, OverrideKeysServeEveryRootTheyAreUsedWith) {
    VRefPtr<VZqProject> project =
        MakeProject("{\"methodsFolder\": \"/PACKAGE/Code\", \"classesFolder\": \"\", \"settingsFolder\": \"Conf\","
                    " \"documentationFolder\": 3}");
    ASSERT_TRUE(project);
    VRefPtr<IFolder> methods = VRefPtr<IFolder>::Adopt(project->RetainMethodsFolder(eFAM_None));
    VRefPtr<IFolder> trashed = VRefPtr<IFolder>::Adopt(project->RetainTrashedMethodsFolder(eFAM_None));
    EXPECT_EQ(PathOf(methods), fPackage + "/Code/");
    EXPECT_EQ(PathOf(trashed), fPackage + "/Code/");
    EXPECT_FALSE(VRefPtr<IFolder>::Adopt(project->RetainClassesFolder(eFAM_None)));  // empty text: none, not the default
    EXPECT_FALSE(VRefPtr<IFolder>::Adopt(project->RetainDocumentationFolder(eFAM_None)));
    VRefPtr<IFile> build = VRefPtr<IFile>::Adopt(project->RetainBuildSettingsFile(eFAM_None));
    EXPECT_EQ(PathOf(build), fPackage + "/Project/Conf/buildApp.ZqSettings");
    // Defaults of the other roots and files.
    EXPECT_EQ(PathOf(VRefPtr<IFile>::Adopt(project->RetainDefaultDataFile(eFAM_None))), fPackage + "/Data/data.ZqD");
    EXPECT_EQ(PathOf(VRefPtr<IFile>::Adopt(project->RetainStyleSheetsFile(7, eFAM_None))),
              fPackage + "/Project/Sources/styleSheets.css");
    EXPECT_EQ(PathOf(VRefPtr<IFile>::Adopt(project->RetainStyleSheetsFile(eMachine_Mac, eFAM_None))),
              fPackage + "/Project/Sources/styleSheets_mac.css");
    EXPECT_EQ(PathOf(VRefPtr<IFile>::Adopt(project->RetainFormAttributesFile(0, eFAM_None))),
              fPackage + "/Project/DerivedData/formAttributes.json");
    EXPECT_EQ(PathOf(VRefPtr<IFile>::Adopt(project->RetainFormAttributesFile(12, eFAM_None))),
              fPackage + "/Project/DerivedData/12/formAttributes.json");
    EXPECT_EQ(PathOf(VRefPtr<IFile>::Adopt(project->RetainCompiledCodeFile(MakeOsType("IX64"), 0, eFAM_None))),
              fPackage + "/Project/DerivedData/CompiledCode/IX64 0");
    EXPECT_FALSE(VRefPtr<IFile>::Adopt(project->RetainMarkdownComment(0, VString("Input"), eFAM_None)));
    // A file's folders are made on demand, the file never.
    VRefPtr<IFile> map = VRefPtr<IFile>::Adopt(project->RetainCompiledMapFile(eFAM_CreateFolders));
    ASSERT_TRUE(map);
    EXPECT_TRUE(std::filesystem::is_directory(fPackage + "/Project/DerivedData/CompiledCode"));
    EXPECT_FALSE(map->Exists());
}

TEST_F(ProjectTest, CompatibilityVersion) {
    const std::pair<const char*, uint16_t> cases[] = {
        {"\"1850\"", 0x1850}, {"\"1850 beta\"", 0x1850}, {"\"18a0\"", 0x1800}, {"\"185\"", 0x1800},
        {"1900", 0x1900},     {"1.5", 0x1800},           {"-3", 0x1800},       {"10000", 0x1800},
        {"true", 0x1800},
    };
    for (const auto& [value, expected] : cases) {
        VRefPtr<VZqProject> project = MakeProject(std::string("{\"compatibilityVersion\": ") + value + "}");
        ASSERT_TRUE(project);
        EXPECT_EQ(project->GetCompatibilityVersion(), expected) << value;
    }
    EXPECT_EQ(MakeProject("{}")->GetCompatibilityVersion(), 0x1800);
}

TEST_F(ProjectTest, UsersAndGroupsFile) {
    VRefPtr<VZqProject> project = MakeProject("{}");
    bool atPackage = true;
    EXPECT_FALSE(VRefPtr<IFile>::Adopt(project->RetainDirectoryFile(false, &atPackage)));
    EXPECT_FALSE(atPackage);
    VRefPtr<IFile> created = VRefPtr<IFile>::Adopt(project->RetainDirectoryFile(true, &atPackage));
    EXPECT_EQ(PathOf(created), fPackage + "/Settings/directory.json");
    EXPECT_TRUE(atPackage);
    EXPECT_TRUE(std::filesystem::is_regular_file(fPackage + "/Settings/directory.json"));
    // A Settings folder in DATA without the file: the package's file is found.
    std::filesystem::create_directories(fPackage + "/Data/Settings");
    EXPECT_EQ(PathOf(VRefPtr<IFile>::Adopt(project->RetainDirectoryFile(false, &atPackage))),
              fPackage + "/Settings/directory.json");
    EXPECT_TRUE(atPackage);
    PutText(fPackage + "/Data/Settings/directory.json", "{}");
    EXPECT_EQ(PathOf(VRefPtr<IFile>::Adopt(project->RetainDirectoryFile(false, &atPackage))),
              fPackage + "/Data/Settings/directory.json");
    EXPECT_FALSE(atPackage);
}

TEST_F(ProjectTest, CompiledMode) {
    VRefPtr<VZqProject> project = MakeProject("{}");
    std::filesystem::create_directories(fPackage + "/Project/Sources/Methods");
    EXPECT_EQ(project->GetCompiledMode(), eCompiledMode_Interpreted);
    PutText(fPackage + "/Project/DerivedData/CompiledCode/map.json", "{}");
    EXPECT_EQ(project->GetCompiledMode(), eCompiledMode_Interpreted);  // a map without code
    PutText(fPackage + "/Libraries/libzq-x86-64.so", "");
    EXPECT_TRUE(project->ContainsCompiledCodeForTarget(kTarget_Native));
    EXPECT_FALSE(project->ContainsCompiledCodeForTarget(kTarget_MacX64));
    EXPECT_FALSE(project->ContainsCompiledCodeForTarget(3));
    EXPECT_EQ(project->GetCompiledMode(), eCompiledMode_CompiledWithSources);
    std::filesystem::remove_all(fPackage + "/Project/Sources/Methods");
    EXPECT_EQ(project->GetCompiledMode(), eCompiledMode_CompiledOnly);
    std::filesystem::remove_all(fPackage + "/Libraries");
    PutText(fPackage + "/Project/DerivedData/CompiledCode/IX64 0", "code");
    EXPECT_EQ(project->GetCompiledMode(), eCompiledMode_CompiledOnly);
}

TEST_F(ProjectTest, PackedProjects) {
    const std::string shop = CopyFixture(fScratch, "Shop");
    std::filesystem::create_directories(fScratch.Posix("packed"));
    PackFolder(shop, fScratch.Posix("packed/Shop.ZqZ"));
    VRefPtr<VZqProject> project = OpenProject(fScratch.Posix("packed/Shop.ZqZ"));
    ASSERT_TRUE(project);
    EXPECT_TRUE(project->IsReadOnly());
    EXPECT_FALSE(project->IsWritable());
    EXPECT_EQ(PathOf(project->GetPackageFolder()), fScratch.Posix("packed/"));
    EXPECT_EQ(U8(project->GetProjectName()), "Shop");
    EXPECT_EQ(project->GetCompatibilityVersion(), 0x1908);
    EXPECT_EQ(project->GetCompiledMode(), eCompiledMode_Interpreted);
    // SOURCES lies in the archive; DATA next to the packed file.
    VRefPtr<IFile> method =
        VRefPtr<IFile>::Adopt(project->RetainFileFromProjectMethodName(VString("AddCustomer"), eFAM_MustExist, false));
    ASSERT_TRUE(method);
    VString text;
    EXPECT_EQ(method->GetContentAsString(text), VE_OK);
    EXPECT_TRUE(U8(text).find("Records in selection") != std::string::npos);
    EXPECT_EQ(PathOf(VRefPtr<IFile>::Adopt(project->RetainDefaultDataFile(eFAM_None))),
              fScratch.Posix("packed/Data/data.ZqD"));
    // Nothing is made inside the archive, and writing there fails.
    EXPECT_FALSE(VRefPtr<IFile>::Adopt(project->RetainClassFile(VString("New"), eFAM_CreateFolders, true)));
    EXPECT_NE(method->SetContent("x", 1), VE_OK);
    VRefPtr<VFileSystem> projectRoot =
        VRefPtr<VFileSystem>::Adopt(project->GetNamespace()->RetainFileSystem(VZqProjectFileSystems::project, 0));
    ASSERT_TRUE(projectRoot);
    EXPECT_FALSE(projectRoot->IsWritable());

    // Packed without sources and without compiled code: neither.
    const std::string bare = fScratch.Posix("bare");
    PutText(bare + "/Project/Bare.ZqProject", "{}");
    PackFolder(bare, fScratch.Posix("packed/Bare.ZqZ"));
    VRefPtr<VZqProject> empty = OpenProject(fScratch.Posix("packed/Bare.ZqZ"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetCompiledMode(), eCompiledMode_Neither);
}

TEST_F(ProjectTest, APackedProjectReachesNothingOutsideItsPackage) {
    const std::string inner = fScratch.Posix("inner");
    PutText(inner + "/Project/In.ZqProject",
            "{\"methodsFolder\": \"../../..\", \"settingsFolder\": \"/PACKAGE/Conf\", \"librariesFolder\": \"../Libs\"}");
    PutText(inner + "/Project/Sources/Methods/m.zqm", "x");
    std::filesystem::create_directories(fScratch.Posix("pkg"));
    PackFolder(inner, fScratch.Posix("pkg/In.ZqZ"));
    VRefPtr<VZqProject> project = OpenProject(fScratch.Posix("pkg/In.ZqZ"));
    ASSERT_TRUE(project);
    EXPECT_FALSE(VRefPtr<IFolder>::Adopt(project->RetainMethodsFolder(eFAM_None)));
    EXPECT_EQ(PathOf(VRefPtr<IFile>::Adopt(project->RetainBuildSettingsFile(eFAM_None))),
              fScratch.Posix("pkg/Conf/buildApp.ZqSettings"));
    EXPECT_TRUE(VRefPtr<IFolder>::Adopt(project->RetainLibrariesFolder(eFAM_None)));  // inside the archive
}

TEST_F(ProjectTest, AProjectMadeInAFolderTakesEveryDefault) {
    std::filesystem::create_directories(fScratch.Posix("plain"));
    VRefPtr<VFolder> folder = FolderAt(fScratch.Posix("plain"));
    VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(VZqProject::Create(folder.Get(), VString("Plain"), nullptr));
    ASSERT_TRUE(project);
    EXPECT_FALSE(project->IsWritable());
    EXPECT_TRUE(project->ShouldSaveCodeWithTextTokens());
    EXPECT_EQ(PathOf(VRefPtr<IFolder>::Adopt(project->RetainMethodsFolder(eFAM_None))),
              fScratch.Posix("plain/Sources/Methods/"));
    VRefPtr<VFolder> missing = FolderAt(fScratch.Posix("missing"));
    EXPECT_FALSE(VRefPtr<VZqProject>::Adopt(VZqProject::Create(missing.Get(), VString("M"), nullptr)));
    // A namespace shared with an earlier project keeps that project's roots.
    VRefPtr<VZqProject> second = VRefPtr<VZqProject>::Adopt(VZqProject::Create(folder.Get(), VString("Again"), project->GetNamespace()));
    EXPECT_EQ(second->GetNamespace(), project->GetNamespace());
}

TEST_F(ProjectTest, ARemoteProjectKeepsItsCachesWithTheUser) {
    nuxo::test::ScopedEnv data("XDG_DATA_HOME", fScratch.Posix("home"));
    fPackage = fScratch.Posix("R");
    PutText(fPackage + "/Project/R.ZqProject", "{}");
    VRefPtr<VZqProject> project = OpenProject(fPackage + "/Project/R.ZqProject", true);
    ASSERT_TRUE(project);
    EXPECT_TRUE(project->IsRemote());
    EXPECT_TRUE(project->IsWritable());
    EXPECT_EQ(PathOf(VRefPtr<IFile>::Adopt(project->RetainMethodAttributesFile(eFAM_CreateFolders))),
              fScratch.Posix("home/Zq/R/DerivedDataRemote/methodAttributes.json"));
    EXPECT_TRUE(std::filesystem::is_directory(fScratch.Posix("home/Zq/R/DerivedDataRemote")));
    // Compiled code stays with the project.
    EXPECT_EQ(PathOf(VRefPtr<IFile>::Adopt(project->RetainCompiledMapFile(eFAM_None))),
              fPackage + "/Project/DerivedData/CompiledCode/map.json");
    EXPECT_EQ(PathOf(VRefPtr<IFolder>::Adopt(project->RetainUserPreferencesFolder(eFAM_None))),
              fScratch.Posix("home/Zq/R/userPreferences/"));
    // A folder that must exist and does not gives none, and nothing is made.
    EXPECT_FALSE(VRefPtr<IFolder>::Adopt(project->RetainClangSourcesFolder(eFAM_MustExist)));
}

TEST_F(ProjectTest, UserPreferencesFolderOfALocalProject) {
    VString login;
    VSystem::GetLoginUserName(login);
    VRefPtr<VZqProject> project = MakeProject("{}");
    EXPECT_EQ(PathOf(VRefPtr<IFolder>::Adopt(project->RetainUserPreferencesFolder(eFAM_None))),
              fPackage + "/userPreferences." + U8(login) + "/");
    VRefPtr<IFile> positions = VRefPtr<IFile>::Adopt(project->RetainFormWindowPositionsFile());
    EXPECT_EQ(PathOf(positions), fPackage + "/userPreferences." + U8(login) + "/formWindowPositions.json");
    EXPECT_TRUE(std::filesystem::is_directory(fPackage + "/userPreferences." + U8(login)));
    project = MakeProject("{\"userPreferencesFolder\": \"Prefs/u.\"}", "Q");
    EXPECT_EQ(PathOf(VRefPtr<IFolder>::Adopt(project->RetainUserPreferencesFolder(eFAM_None))),
              fPackage + "/Prefs/u." + U8(login) + "/");
    project = MakeProject("{\"userPreferencesFolder\": false}", "S");
    EXPECT_FALSE(VRefPtr<IFolder>::Adopt(project->RetainUserPreferencesFolder(eFAM_None)));
}

TEST_F(ProjectTest, DefaultProjectFileIsNeverOverwritten) {
    PutText(fScratch.Posix("d/Project/d.ZqProject"), "{\"mine\": 1}");
    VRefPtr<VFile> existing = FileAt(fScratch.Posix("d/Project/d.ZqProject"));
    EXPECT_FALSE(VZqProject::CreateDefaultProjectFolder(existing.Get(), true));
    EXPECT_EQ(ReadText(fScratch.Posix("d/Project/d.ZqProject")), "{\"mine\": 1}");
    // Without the program's template nothing is written, and that is no error.
    VRefPtr<VFile> fresh = FileAt(fScratch.Posix("e/Project/e.ZqProject"));
    EXPECT_TRUE(VZqProject::CreateDefaultProjectFolder(fresh.Get(), true));
    EXPECT_TRUE(std::filesystem::is_directory(fScratch.Posix("e/Project/Sources/Methods")));
}

}  // namespace
