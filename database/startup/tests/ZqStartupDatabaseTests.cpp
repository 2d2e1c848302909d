// Choosing what a start opens: the command line and launch documents, package folders, "zq" URLs,
// the data file of a project, a built application's structure and data file, the per-user data
// path mapping, the token file of a server project, and the keys of a built application's bundle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SettingsKeys.h"
#include "StartupTestSupport.h"
#include "VZqProject.h"
#include "ZqBuildAppSettings.h"
#include "ZqStartupDatabase.h"
#include "markfold/VPreferences.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFolder.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VURL.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;
using namespace startup_test;

namespace {

namespace fs = std::filesystem;

// Writes a file, making its folders.
void Put(const std::string& posix, const std::string& content) {
    fs::create_directories(fs::path(posix).parent_path());
    PutFile(posix, content);
}

std::string PosixOf(const VFile* inFile) {
    if (inFile == nullptr) return std::string();
    VString text;
    inFile->GetPlatformPath(text, FPS_POSIX);
    return U8(text);
}

std::string PosixOf(const VFilePath& inPath) {
    VString text;
    inPath.GetPosixPath(text);
    return U8(text);
}

class StartupDatabaseTest : public ::testing::Test {
protected:
    // A package "<name>/" whose project file "Project/<name>.ZqProject" holds an empty project.
    std::string MakeProject(const std::string& name = "App") {
        const std::string package = fScratch.Posix(name);
        Put(package + "/Project/" + name + ".ZqProject", "{}");
        return package + "/Project/" + name + ".ZqProject";
    }
    // Stores "data_path" in the project's user preferences, as the open does.
    void StoreDataPath(const std::string& projectFile, const std::string& stored) {
        VRefPtr<VFile> file = FileAt(projectFile);
        VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(VZqProject::Create(file.Get(), nullptr, false));
        ASSERT_TRUE(project);
        VRefPtr<IFile> preferencesFile = VRefPtr<IFile>::Adopt(project->RetainUserPreferencesFile(eFAM_CreateFolders));
        auto* local = dynamic_cast<VFile*>(preferencesFile.Get());
        ASSERT_NE(local, nullptr);
        VRefPtr<VPreferences> preferences = VRefPtr<VPreferences>::Adopt(VPreferences::Create(local, nullptr));
        preferences->SetValue(SettingsDataStorage::data_path, S(stored), false);
        ASSERT_TRUE(preferences->Save());
    }
    VRefPtr<VJSONObject> Options(std::initializer_list<std::pair<const char*, VJSONValue>> inValues) {
        VRefPtr<VJSONObject> options = VRefPtr<VJSONObject>::Adopt(new VJSONObject);
        for (const auto& [key, value] : inValues) options->SetProperty(VString(key), value);
        return options;
    }
    static VJSONValue Text(const std::string& inText) { return VJSONValue(S(inText)); }

    ScratchFolder fScratch;
};

TEST_F(StartupDatabaseTest, TheCommandLineNamesTheProjectAndItsDataFile) {
    const std::string project = MakeProject();
    const std::string data = fScratch.Posix("elsewhere/d.ZqD");
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, VJSONValue>> options;
        bool answer;
        std::string dataFile;
        bool create;
        int32_t openingMode;
    } cases[] = {
        {"project and create-data", {{"project", Text(project)}, {"create-data", VJSONValue::sTrue}}, true, "", true, 1},
        // Not a data file's extension: ignored; the open finds the data file later.
        {"data without the extension", {{"structure", Text(project)}, {"data", Text(fScratch.Posix("d.txt"))}}, true, "",
         false, 1},
        {"data named, to create",
         {{"structure", Text(project)}, {"data", Text(data)}, {"create-data", VJSONValue::sTrue},
          {"opening-mode", Text("compiled")}},
         true, data, true, 2},
        // "structure" wins over "project".
        {"structure refused", {{"structure", Text(fScratch.Posix("none.ZqProject"))}, {"project", Text(project)}}, false,
         "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VRefPtr<VJSONObject> options = VRefPtr<VJSONObject>::Adopt(new VJSONObject);
        for (const auto& [key, value] : c.options) options->SetProperty(VString(key), value);
        options->SetProperty(VString("user-param"), Text("hello"));
        VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
        // A refused structure does not fall back to the launch documents.
        EXPECT_EQ(GetSystemStartupDatabase(options.Get(), {VFilePath(S(project), FPS_POSIX)}, parameters.Get()), c.answer);
        EXPECT_EQ(PosixOf(parameters->GetStructureFile()), c.answer ? project : "");
        EXPECT_EQ(PosixOf(parameters->GetDataFile()), c.dataFile);
        EXPECT_EQ(parameters->GetCreateDataFile(), c.create);
        EXPECT_EQ(parameters->GetStructureOpeningMode(), c.openingMode);
        EXPECT_EQ(U8(parameters->GetUserParam()), "hello");
    }
}

TEST_F(StartupDatabaseTest, LaunchDocumentsTakeTheFirstDatabaseAndAnExistingDataFile) {
    const std::string project = MakeProject();
    Put(fScratch.Posix("early.ZqD"), "x");
    Put(fScratch.Posix("late.ZqD"), "x");
    const std::vector<VFilePath> documents = {fScratch.File("missing.ZqD"), fScratch.File("early.ZqD"),
                                              fScratch.File("gone.ZqProject"), VFilePath(S(project), FPS_POSIX),
                                              fScratch.File("late.ZqD")};
    VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
    EXPECT_TRUE(GetSystemStartupDatabase(nullptr, documents, parameters.Get()));
    EXPECT_EQ(PosixOf(parameters->GetStructureFile()), project);
    // The documents before the accepted one count too; a missing one does not.
    EXPECT_EQ(PosixOf(parameters->GetDataFile()), fScratch.Posix("early.ZqD"));

    VRefPtr<VDatabaseStartupParameters> none = NewParameters();
    EXPECT_FALSE(GetSystemStartupDatabase(nullptr, {fScratch.File("early.ZqD")}, none.Get()));
}

TEST_F(StartupDatabaseTest, APackageFolderPrefersItsPackedProject) {
    struct Case {
        std::vector<std::string> files;
        std::string found;
    } cases[] = {
        {{"App.zqbase/App.ZqB", "App.zqbase/Other.ZqZ"}, "App.zqbase/Other.ZqZ"},
        {{"App.zqbase/B.ZqB", "App.zqbase/App.ZqB", "App.zqbase/App.ZqC"}, "App.zqbase/App.ZqB"},
        {{"App.zqbase/App.ZqC", "App.zqbase/Project/App.ZqProject"}, "App.zqbase/App.ZqC"},
        {{"App.zqbase/Project/App.ZqProject"}, "App.zqbase/Project/App.ZqProject"},
        {{"App.zqbase/readme.txt"}, ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(fScratch.Posix("App.zqbase"));
        for (const std::string& name : c.files) Put(fScratch.Posix(name), "x");
        VFolder folder(fScratch.Folder("App.zqbase"));
        VRefPtr<VFile> found = VRefPtr<VFile>::Adopt(RetainStructureFileFromPackageFolder(folder));
        EXPECT_EQ(PosixOf(found.Get()), c.found.empty() ? "" : fScratch.Posix(c.found));
    }
    Put(fScratch.Posix("Other.zip/App.ZqZ"), "x");
    VFolder notAPackage(fScratch.Folder("Other.zip"));
    EXPECT_EQ(RetainStructureFileFromPackageFolder(notAPackage), nullptr);
}

TEST_F(StartupDatabaseTest, AZqURLNamesAServerWithItsPort) {
    VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
    EXPECT_TRUE(GetStartupParametersForURL(VURL(S("zq://ann:secret@db.example:19812/ignored/path"), true),
                                           parameters.Get()));
    VString name, user, password, digest;
    parameters->GetServerName(name);
    EXPECT_EQ(U8(name), "db.example:19812");
    EXPECT_EQ(U8(parameters->GetServerAddress()), "db.example:19812");
    parameters->GetLoginUser(user, password, digest);
    EXPECT_EQ(U8(user), "ann");
    EXPECT_EQ(U8(password), "secret");

    VRefPtr<VDatabaseStartupParameters> plain = NewParameters();
    EXPECT_TRUE(GetStartupParametersForURL(VURL(S("zq://db.example"), true), plain.Get()));
    plain->GetServerName(name);
    EXPECT_EQ(U8(name), "db.example");
    EXPECT_FALSE(GetStartupParametersForURL(VURL(S("http://db.example/"), true), NewParameters().Get()));
}

TEST_F(StartupDatabaseTest, AProjectsStoredDataPathIsReadFromTheFolderOfItsProjectFile) {
    const std::string project = MakeProject();
    const std::string package = fScratch.Posix("App");
    VRefPtr<VFile> file = FileAt(project);
    VString stored;
    VFilePath dataPath;
    int32_t type = 3;
    // Nothing stored yet.
    EXPECT_EQ(GetDatabaseInfos(*file, stored, dataPath, type), VE_OK);
    EXPECT_TRUE(dataPath.IsEmpty());
    EXPECT_EQ(type, 0);

    StoreDataPath(project, "../Data/data.ZqD");
    EXPECT_EQ(GetDatabaseInfos(*file, stored, dataPath, type), VE_OK);
    EXPECT_EQ(U8(stored), "../Data/data.ZqD");
    EXPECT_EQ(PosixOf(dataPath), package + "/Data/data.ZqD");

    // The stored data path names the data file even before it exists; the mode is interpreted.
    VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
    ASSERT_TRUE(GetStartupParametersForFilePath(VFilePath(S(project), FPS_POSIX), parameters.Get()));
    EXPECT_EQ(PosixOf(parameters->GetDataFile()), package + "/Data/data.ZqD");
    EXPECT_EQ(parameters->GetStructureOpeningMode(), 1);
}

TEST_F(StartupDatabaseTest, AProjectsDataFileIsTheNamedOneTheStoredOneOrTheDefault) {
    const std::string project = MakeProject();
    const std::string package = fScratch.Posix("App");
    VRefPtr<VFile> file = FileAt(project);
    VRefPtr<VZqProject> opened = VRefPtr<VZqProject>::Adopt(VZqProject::Create(file.Get(), nullptr, false));
    ASSERT_TRUE(opened);
    auto dataFileFor = [&](VDatabaseStartupParameters* parameters, bool& create) {
        VRefPtr<VFile> data =
            VRefPtr<VFile>::Adopt(RetainDataFileForProject(opened.Get(), VUUID(), parameters, false, create));
        return PosixOf(data.Get());
    };
    bool create = true;
    // Nothing named, nothing stored, no Data/data.ZqD: none, and no Data folder is made.
    EXPECT_EQ(dataFileFor(NewParameters().Get(), create), "");
    EXPECT_FALSE(create);
    EXPECT_FALSE(fs::exists(package + "/Data"));
    // The default, once it exists.
    Put(package + "/Data/data.ZqD", "x");
    EXPECT_EQ(dataFileFor(NewParameters().Get(), create), package + "/Data/data.ZqD");
    EXPECT_FALSE(create);
    // A stored path outside the package.
    Put(fScratch.Posix("Shared/shop.ZqD"), "x");
    StoreDataPath(project, fScratch.Posix("Shared/shop.ZqD"));
    EXPECT_EQ(dataFileFor(NewParameters().Get(), create), fScratch.Posix("Shared/shop.ZqD"));
    // Named and to create: made unless it exists.
    VRefPtr<VDatabaseStartupParameters> named = NewParameters();
    named->SetDataFile(FileAt(fScratch.Posix("new.ZqD")).Get());
    named->SetCreateDataFile(true);
    EXPECT_EQ(dataFileFor(named.Get(), create), fScratch.Posix("new.ZqD"));
    EXPECT_TRUE(create);
    named->SetDataFile(FileAt(package + "/Data/data.ZqD").Get());
    EXPECT_EQ(dataFileFor(named.Get(), create), package + "/Data/data.ZqD");
    EXPECT_FALSE(create);
    // Named, missing, not to create: none.
    named->SetDataFile(FileAt(fScratch.Posix("missing.ZqD")).Get());
    named->SetCreateDataFile(false);
    EXPECT_EQ(dataFileFor(named.Get(), create), "");
}

TEST_F(StartupDatabaseTest, TheDefaultDataFileLiesBesideTheStructureOrThePackage) {
    const std::string project = MakeProject();
    VRefPtr<VFile> file = FileAt(project);
    VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
    EXPECT_FALSE(GetDefaultDataFileForStructure(*file, parameters.Get()));
    Put(fScratch.Posix("App/App.ZqD"), "x");
    EXPECT_TRUE(GetDefaultDataFileForStructure(*file, parameters.Get()));
    EXPECT_EQ(PosixOf(parameters->GetDataFile()), fScratch.Posix("App/App.ZqD"));
    Put(fScratch.Posix("Bin/App.ZqB"), "x");
    Put(fScratch.Posix("Bin/App.ZqD"), "x");
    EXPECT_TRUE(GetDefaultDataFileForStructure(*FileAt(fScratch.Posix("Bin/App.ZqB")), parameters.Get()));
    EXPECT_EQ(PosixOf(parameters->GetDataFile()), fScratch.Posix("Bin/App.ZqD"));
}

// A built application's bundle: Contents/Linux/<exe> and Contents/Database/<exe>.<ext>.
class BuiltApplicationTest : public StartupDatabaseTest {
protected:
    VFilePath MakeBundle(const std::string& structureRelative) {
        Put(fScratch.Posix("App.app/Contents/Linux/App"), "x");
        Put(fScratch.Posix("App.app/Contents/Database/" + structureRelative), "x");
        return fScratch.File("App.app/Contents/Linux/App");
    }
};

TEST_F(BuiltApplicationTest, TheStructureIsFoundAndTheDataFileSearchedInOrder) {
    const VFilePath executable = MakeBundle("App.ZqC");
    const std::string database = fScratch.Posix("App.app/Contents/Database/");
    VBuildAppSettings settings;
    VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
    // Without any data file the answer is still true: the first process asks later.
    ASSERT_TRUE(GetEngineDataBase(executable, nullptr, settings, parameters.Get()));
    EXPECT_EQ(PosixOf(parameters->GetStructureFile()), database + "App.ZqC");
    EXPECT_EQ(parameters->GetDataFile(), nullptr);
    // The default beside the structure, then the provisioned read-only one before it.
    Put(database + "App.ZqD", "x");
    parameters = NewParameters();
    GetEngineDataBase(executable, nullptr, settings, parameters.Get());
    EXPECT_EQ(PosixOf(parameters->GetDataFile()), database + "App.ZqD");
    Put(database + "Default Data/Default.ZqD", "x");
    parameters = NewParameters();
    GetEngineDataBase(executable, nullptr, settings, parameters.Get());
    EXPECT_EQ(PosixOf(parameters->GetDataFile()), database + "Default Data/Default.ZqD");
    // "BuildDataPath" relative to the structure's folder.
    Put(database + "Mine/data.ZqD", "x");
    settings.fHasBuildDataPath = true;
    settings.fBuildDataPath = S("Mine/data.ZqD");
    parameters = NewParameters();
    GetEngineDataBase(executable, nullptr, settings, parameters.Get());
    EXPECT_EQ(PosixOf(parameters->GetDataFile()), database + "Mine/data.ZqD");
    // "dataless" stops the search; the command line's data file comes first.
    settings.fDataless = true;
    parameters = NewParameters();
    GetEngineDataBase(executable, nullptr, settings, parameters.Get());
    EXPECT_TRUE(parameters->GetDataless());
    EXPECT_EQ(parameters->GetDataFile(), nullptr);
    VRefPtr<VJSONObject> options = Options({{"data", Text(fScratch.Posix("given.ZqD"))}, {"create-data", VJSONValue::sTrue}});
    parameters = NewParameters();
    GetEngineDataBase(executable, options.Get(), settings, parameters.Get());
    EXPECT_EQ(PosixOf(parameters->GetDataFile()), fScratch.Posix("given.ZqD"));
    EXPECT_TRUE(parameters->GetCreateDataFile());
    EXPECT_FALSE(parameters->GetDataless());
}

TEST_F(BuiltApplicationTest, APackedProjectComesBeforeACompiledStructureAndNoneGivesFalse) {
    const VFilePath executable = MakeBundle("Project/App.ZqProject");
    Put(fScratch.Posix("App.app/Contents/Database/App.ZqZ"), "x");
    VRefPtr<VDatabaseStartupParameters> parameters = NewParameters();
    ASSERT_TRUE(GetEngineDataBase(executable, nullptr, VBuildAppSettings(), parameters.Get()));
    EXPECT_EQ(PosixOf(parameters->GetStructureFile()), fScratch.Posix("App.app/Contents/Database/App.ZqZ"));
    fs::remove(fScratch.Posix("App.app/Contents/Database/App.ZqZ"));
    ASSERT_TRUE(GetEngineDataBase(executable, nullptr, VBuildAppSettings(), parameters.Get()));
    EXPECT_EQ(PosixOf(parameters->GetStructureFile()),
              fScratch.Posix("App.app/Contents/Database/Project/App.ZqProject"));
    fs::remove_all(fScratch.Posix("App.app/Contents/Database"));
    EXPECT_FALSE(GetEngineDataBase(executable, nullptr, VBuildAppSettings(), NewParameters().Get()));
}

TEST_F(StartupDatabaseTest, TheMappingKeepsOneEntryPerExecutableAndIsReplacedWhole) {
    VRefPtr<VFile> mapping = FileAt(fScratch.Posix("lastDataPath.xml"));
    const VFilePath first = fScratch.File("A.app/Contents/Linux/A"), second = fScratch.File("B.app/Contents/Linux/B");
    ASSERT_TRUE(SaveDataFilePathMapping(*mapping, first, fScratch.File("one.ZqD")));
    ASSERT_TRUE(SaveDataFilePathMapping(*mapping, second, fScratch.File("two.ZqD")));
    ASSERT_TRUE(SaveDataFilePathMapping(*mapping, first, fScratch.File("three.ZqD")));
    // Nothing but the mapping is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fScratch.Posix())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"lastDataPath.xml"});

    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(LoadDataPathMapping(*mapping));
    ASSERT_TRUE(bag);
    ASSERT_NE(bag->GetElements(StPackedDictionaryKey("DataPathEntry")), nullptr);
    EXPECT_EQ(bag->GetElements(StPackedDictionaryKey("DataPathEntry"))->GetCount(), 2);
    VFilePath found;
    ASSERT_TRUE(FindMappedDataFile(*bag, eDataLookup_ByAppPath, first, found));
    EXPECT_EQ(PosixOf(found), fScratch.Posix("three.ZqD"));
    // Paths compare exactly: another spelling of the executable finds nothing.
    EXPECT_FALSE(FindMappedDataFile(*bag, eDataLookup_ByAppPath, fScratch.File("a.app/Contents/Linux/A"), found));
    // By name: the latest opening of any executable.
    ASSERT_TRUE(FindMappedDataFile(*bag, eDataLookup_ByAppName, second, found));
    EXPECT_EQ(PosixOf(found), fScratch.Posix("three.ZqD"));
}

TEST_F(StartupDatabaseTest, AHandWrittenMappingIsReadFromItsLastEntries) {
    const std::string exe = fScratch.Posix("A.app/Contents/Linux/A");
    // Paths are stored in the system form.
    auto system = [](const std::string& posix) { return U8(VFilePath(S(posix), FPS_POSIX).GetPath()); };
    auto entry = [&system](const std::string& exe, const std::string& data, const std::string& time) {
        return "<DataPathEntry executablePath=\"" + system(exe) + "\" dataFilePath=\"" + system(data) +
               "\" lastOpened=\"" + time + "\"/>";
    };
    Put(fScratch.Posix("m.xml"), "<DataPathMapping>" + entry(exe, "/d/early.ZqD", "2026-01-02T00:00:00Z") +
                                         entry("/other/B", "/d/tie-first.ZqD", "2026-03-01T00:00:00Z") +
                                         entry(exe, "/d/later.ZqD", "2026-01-01T00:00:00Z") +
                                         entry("/other/C", "/d/tie-last.ZqD", "2026-03-01T00:00:00Z") +
                                         entry("/other/D", "/d/bad-time.ZqD", "yesterday") + "</DataPathMapping>");
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(LoadDataPathMapping(*FileAt(fScratch.Posix("m.xml"))));
    ASSERT_TRUE(bag);
    VFilePath found;
    ASSERT_TRUE(FindMappedDataFile(*bag, eDataLookup_ByAppPath, VFilePath(S(exe), FPS_POSIX), found));
    EXPECT_EQ(PosixOf(found), "/d/later.ZqD");
    ASSERT_TRUE(FindMappedDataFile(*bag, eDataLookup_ByAppName, VFilePath(S(exe), FPS_POSIX), found));
    EXPECT_EQ(PosixOf(found), "/d/tie-last.ZqD");
    // A file that is no mapping gives none.
    for (const char* text : {"not xml at all", "<DataPathMapping><DataPathEntry"}) {
        Put(fScratch.Posix("bad.xml"), text);
        EXPECT_EQ(LoadDataPathMapping(*FileAt(fScratch.Posix("bad.xml"))), nullptr) << text;
    }
}

TEST_F(StartupDatabaseTest, MappingFunctionsDoNothingOutsideAStandAloneApplicationThatLooksUp) {
    ScopedEnv data("XDG_DATA_HOME", fScratch.Posix("xdg").c_str());
    VBuildAppSettings settings;
    SetBuildAppSettings(settings);
    EXPECT_EQ(RetainDataPathMappingFile(), nullptr);
    EXPECT_FALSE(SaveDataFilePathMapping(fScratch.File("A"), fScratch.File("a.ZqD")));
    settings.fLookupMode = eDataLookup_ByAppPath;
    settings.fBuiltClient = true;
    SetBuildAppSettings(settings);
    EXPECT_EQ(RetainDataPathMappingFile(), nullptr);
    SetBuildAppSettings(VBuildAppSettings());
}

TEST(ProjectTokenTest, ATokenFileNeedsATokenAndAFullPosixPath) {
    struct Case {
        const char* json;
        bool answer;
        const char* token;
    } cases[] = {
        {R"({"token":"abc","path":"/srv/copy/App.ZqProject"})", true, "abc"},
        {R"({"token":"abc"})", false, "abc"},
        {R"({"token":"abc","path":"relative/App.ZqProject"})", false, "abc"},
        {R"({"token":12,"path":"/x"})", false, ""},
        {R"(["token"])", false, ""},
        {"{", false, ""},
    };
    for (const Case& c : cases) {
        VString token;
        VFilePath path;
        EXPECT_EQ(ParseProjectToken(S(c.json), token, path), c.answer) << c.json;
        EXPECT_EQ(U8(token), c.token) << c.json;
        if (c.answer) {
            EXPECT_EQ(PosixOf(path), "/srv/copy/App.ZqProject");
        }
    }
}

TEST(BuildAppSettingsTest, TheBundleKeysGiveTheKindOfApplicationAndItsLookupMode) {
    auto plist = [](std::initializer_list<std::pair<const char*, const char*>> keys) {
        std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
        for (const auto& [key, value] : keys) text += std::string("<key>") + key + "</key><string>" + value + "</string>";
        return text + "</dict></plist>";
    };
    struct Case {
        const char* what;
        std::string text;
        bool error, builtClient, readOnly;
        EDataFileLookupMode mode;
        bool dataless;
    } cases[] = {
        {"no keys", plist({}), false, false, false, eDataLookup_InDbStruct, false},
        {"hard link without a published name", plist({{"BuildHardLink", "x"}, {"com.Zq.BuildApp.LastDataPathLookup", "ByAppName"}}),
         false, false, false, eDataLookup_InDbStruct, false},
        {"built client", plist({{"BuildHardLink", "x"}, {"PublishName", "Shop"}}), false, true, false,
         eDataLookup_InDbStruct, false},
        {"read-only, default by name", plist({{"com.Zq.BuildApp.ReadOnlyApp", "true"}}), false, false, true,
         eDataLookup_ByAppName, false},
        {"read-only in the structure", plist({{"com.Zq.BuildApp.ReadOnlyApp", "true"}, {"com.Zq.BuildApp.LastDataPathLookup", "InDbStruct"}}),
         true, false, true, eDataLookup_ByAppName, false},
        {"by path", plist({{"com.Zq.BuildApp.LastDataPathLookup", "ByAppPath"}}), false, false, false,
         eDataLookup_ByAppPath, false},
        {"unknown mode", plist({{"com.Zq.BuildApp.LastDataPathLookup", "Nowhere"}, {"com.zq.BuildApp.dataless", "true"}}),
         true, false, false, eDataLookup_InDbStruct, true},
        {"other spelling of dataless", plist({{"com.Zq.BuildApp.dataless", "true"}}), false, false, false,
         eDataLookup_InDbStruct, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VInfoPlist info;
        ASSERT_TRUE(info.LoadFromBytes(c.text.data(), c.text.size()));
        VBuildAppSettings settings;
        EXPECT_EQ(settings.ReadFrom(info) == MakeNuxoError(4), c.error);
        EXPECT_EQ(settings.fBuiltClient, c.builtClient);
        EXPECT_EQ(settings.fReadOnly, c.readOnly);
        EXPECT_EQ(settings.fLookupMode, c.mode);
        EXPECT_EQ(settings.fDataless, c.dataless);
    }
    // A key's value is the first string after it; a key without one is absent.
    const std::string text = "<plist><dict><key>A</key><integer>3</integer><string>x</string><key>B</key></dict>"
                             "<dict><key>B</key><string>y</string></dict></plist>";
    VInfoPlist info;
    ASSERT_TRUE(info.LoadFromBytes(text.data(), text.size()));
    VString value;
    EXPECT_TRUE(info.GetText(S("A"), value));
    EXPECT_EQ(U8(value), "x");
    EXPECT_FALSE(info.HasKey(S("B")));
    for (const char* bad : {"<dict/>", "<plist/>", "garbage"}) EXPECT_FALSE(info.LoadFromBytes(bad, strlen(bad))) << bad;
}

}  // namespace
