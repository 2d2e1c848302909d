// Folder kinds resolved on a staged bundle and a temporary home.
#include <unistd.h>

#include "FoldersTestSupport.h"
#include "VZqProject.h"
#include "ZqFolders.h"
#include "nuxo/VSystem.h"

using namespace nuxo;
using namespace folders_test;

namespace {

class ZqFoldersTest : public FoldersTest {
protected:
    std::string Retain(KindZqFolder inKind, bool inCreate, const VZqDatabase* inDatabase) {
        VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(RetainZqFolder(inKind, inCreate, inDatabase));
        return PathOf(folder.Get());
    }
};

TEST_F(ZqFoldersTest, EveryKindOnAStagedBundle) {
    const std::string bundle = fScratch.Posix("Zq.app");
    const std::string base = fScratch.Posix("base");
    TestDatabase database;
    database.SetStructure(base + "/Invoices.ZqB");
    database.SetData(fScratch.Posix("data") + "/Invoices.ZqD");
    MakeFolder(base);
    MakeFolder(fScratch.Posix("data"));
    const std::string support = fHome + "/data/Zq";
    const std::string caches = support + "/ZqServer/Invoices.ZqB";
    const struct {
        KindZqFolder kind;
        std::string path;
    } cases[] = {
        {eFolder_Executable, bundle + "/Contents/Linux"},
        {eFolder_BundleParent, fScratch.Posix()},
        {eFolder_Data, fScratch.Posix("data")},
        {eFolder_Database, base},
        {eFolder_UserSupport, support},
        {eFolder_DatabaseUserPreferences, support + "/Invoices.ZqB"},
        {eFolder_SharedSupport, fScratch.Posix("shared") + "/Zq"},
        {eFolder_NativeComponents, bundle + "/Contents/Native Components"},
        {eFolder_InternalComponents, bundle + "/Contents/Resources/Internal Components"},
        {eFolder_DTDs, bundle + "/Contents/Resources/DTD"},
        {eFolder_XSDs, bundle + "/Contents/Resources/XSD"},
        {eFolder_XSLs, bundle + "/Contents/Resources/XSL"},
        {eFolder_RemoteFavorites, support + "/Favorites v19/Remote"},
        {eFolder_LocalFavorites, support + "/Favorites v19/Local"},
        {eFolder_ClientUpgrade, bundle + "/Contents/UpgradeZqClient"},
        {eFolder_ClientCopy, fScratch.Posix("$ZqClient")},
        {eFolder_WindowsPluginParts, base + "/WinZqX"},
        {eFolder_MacPluginParts, base + "/MacZqX"},
        {eFolder_DatabasePlugins, base + "/Plugins"},
        {eFolder_DatabasePluginsCache, caches + "/Database/Plugins/Cache"},
        {eFolder_ApplicationPlugins, bundle + "/Contents/Plugins"},
        {eFolder_ApplicationPluginsCache, caches + "/Plugins/Cache"},
        {eFolder_Extras, base + "/Extras"},
        {eFolder_ExtrasCache, caches + "/Database/Extras/Cache"},
        {eFolder_ApplicationComponents, bundle + "/Contents/Components"},
        {eFolder_ApplicationComponentsCache, caches + "/Components/Cache"},
        {eFolder_DatabaseComponents, base + "/Components"},
        {eFolder_DatabaseComponentsCache, caches + "/Database/Components/Cache"},
        {eFolder_ApplicationResources, bundle + "/Contents/Resources"},
        {eFolder_ApplicationResourcesAlias, bundle + "/Contents/Resources"},
        {eFolder_DatabaseResourcesAlias, base + "/Resources"},
        {eFolder_PropertyLists, bundle + "/Contents"},
        {eFolder_ApplicationResourcesAlias2, bundle + "/Contents/Resources"},
        {eFolder_Package, base},
        {eFolder_DatabaseResources, base + "/Resources"},
        {eFolder_DatabaseResourcesCache, caches + "/Database/Resources/Cache"},
        {eFolder_StructureSettings, base + "/Settings"},
        {eFolder_HostFolder, base},
        // No engine base has the data file open for writing: the system log folder.
        {eFolder_Logs, support + "/Invoices/Logs"},
        {eFolder_UserCaches, fHome + "/cache/Zq"},
        {eFolder_PHP, bundle + "/Contents/Resources/php/Mac"},
        {eFolder_UserApplicationSupport, fHome + "/data"},
        {eFolder_GraphTemplates, bundle + "/Contents/Resources/GraphTemplates"},
        {eFolder_InternalUserComponents, bundle + "/Contents/Resources/Internal User Components"},
        {eFolder_DataSettings, fScratch.Posix("data") + "/Settings"},
        {eFolder_UserZqSupport, fHome + "/data/Zq"},
        {eFolder_DatabaseMethods, base + "/Resources/Methods"},
        {eFolder_TrashMethods, base + "/Trash/Methods"},
        {eFolder_MobileApps, fScratch.Posix("data") + "/MobileApps"},
        {eFolder_StructureSystemLogs, support + "/Invoices/Logs"},
        {eFolder_Libraries, base + "/Libraries"},
        {eFolder_LibrariesCache, caches + "/Database/Libraries/Cache"},
        {eFolder_EditorThemes, support + "/Zq Editor Themes"},
        {eFolder_SystemLogs, support + "/Invoices/Logs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Retain(c.kind, true, &database), c.path);
        EXPECT_TRUE(Exists(c.path));
        // Once there, it is found without creation too.
        EXPECT_EQ(Retain(c.kind, false, &database), c.path);
    }
    // The per-installation log folder is named after the database and this bundle's path.
    std::string logs = Retain(eFolder_ApplicationLogs, true, &database);
    EXPECT_EQ(logs.rfind(support + "/Invoices.ZqB-", 0), 0u) << logs;
    EXPECT_EQ(logs.substr(logs.size() - 5), "/Logs");
}

TEST_F(ZqFoldersTest, KindsWithoutFolderAndMissingFolders) {
    TestDatabase database;
    database.SetStructure(fScratch.Posix("base") + "/Invoices.ZqB");
    for (int32_t kind : {7, 15, 62, -1, 1000}) EXPECT_EQ(RetainZqFolder(KindZqFolder(kind), true, &database), nullptr);
    // Kinds that need a database have none without one.
    for (KindZqFolder kind : {eFolder_Data, eFolder_DatabaseUserPreferences, eFolder_Package,
                              eFolder_DatabaseResources, eFolder_HostFolder, eFolder_WindowBounds,
                              eFolder_DataSettings, eFolder_StructureSystemLogs})
        EXPECT_EQ(RetainZqFolder(kind, true, nullptr), nullptr) << kind;
    // A missing folder is never handed out, and its path is empty.
    EXPECT_EQ(RetainZqFolder(eFolder_Logs, false, &database), nullptr);
    EXPECT_EQ(RetainZqFolder(eFolder_DatabasePlugins, false, &database), nullptr);
    EXPECT_FALSE(Exists(fScratch.Posix("base")));
    // The database folder is looked up without creation: its sub-folders need it there.
    EXPECT_EQ(RetainZqFolder(eFolder_DatabasePlugins, true, &database), nullptr);
    MakeFolder(fScratch.Posix("base"));
    VString path("stale");
    GetZqFolderPath(&database, path, eFolder_DatabasePlugins, false, true);
    EXPECT_TRUE(path.IsEmpty());
    GetZqFolderPath(&database, path, eFolder_DatabasePlugins, true, true);
    EXPECT_EQ(U8(path), fScratch.Posix("base") + "/Plugins/");
    GetZqFolderPath(&database, path, eFolder_DatabasePlugins, false, false);
    EXPECT_EQ(path.GetUniChar(path.GetLength()), ':');
}

TEST_F(ZqFoldersTest, DatabaseFolderAndHostRules) {
    // Without a database, the executable's folder, never made.
    EXPECT_EQ(Retain(eFolder_Database, true, nullptr), fScratch.Posix("Zq.app") + "/Contents/Linux");
    // A database without structure file while an application database is open: the latter's.
    TestDatabase application;
    application.SetStructure(fScratch.Posix("app") + "/App.ZqB");
    MakeFolder(fScratch.Posix("app"));
    TestDatabase component;
    component.fHost = &application;
    VZqDatabase_application* previous = gDatabase_application;
    SetApplicationDatabase(&application);
    EXPECT_EQ(Retain(eFolder_Database, true, &component), fScratch.Posix("app"));
    // The internal dialogs database lives in the application database's folder.
    TestDatabase dialogs;
    dialogs.fDialZq = true;
    EXPECT_EQ(Retain(eFolder_HostFolder, true, &dialogs), fScratch.Posix("app"));
    SetApplicationDatabase(previous);
    EXPECT_EQ(Retain(eFolder_HostFolder, true, &dialogs), fScratch.Posix("Zq.app") + "/Contents/Linux");
    // A component's user preferences sit below its host's name.
    component.SetStructure(fScratch.Posix("app") + "/Parts.ZqB");
    EXPECT_EQ(Retain(eFolder_DatabaseUserPreferences, true, &component), fHome + "/data/Zq/App.ZqB/Parts.ZqB");
}

TEST_F(ZqFoldersTest, RemoteHostKeepsApplicationFoldersBesideTheDatabase) {
    TestDatabase client;
    client.SetRemote(true);
    client.fHost = &client;
    client.SetStructure(fScratch.Posix("client") + "/Remote.ZqB");
    MakeFolder(fScratch.Posix("client"));
    EXPECT_EQ(Retain(eFolder_ApplicationPlugins, true, &client), fScratch.Posix("client") + "/Zq/Plugins");
    EXPECT_EQ(Retain(eFolder_ApplicationComponents, true, &client), fScratch.Posix("client") + "/Zq/Components");
    // Its caches live in the package folder too.
    EXPECT_EQ(Retain(eFolder_DatabaseResourcesCache, true, &client),
              fScratch.Posix("client") + "/Zq/Database/Resources/Cache");
}

TEST_F(ZqFoldersTest, TwoInstallationsKeepTheirLogsApart) {
    TestDatabase database;
    database.SetStructure(fScratch.Posix("base") + "/Invoices.ZqB");
    std::string first = Retain(eFolder_ApplicationLogs, true, &database);
    StartProcess(fScratch.Posix("other/Zq.app"));
    std::string second = Retain(eFolder_ApplicationLogs, true, &database);
    EXPECT_NE(first, "<none>");
    EXPECT_NE(second, "<none>");
    EXPECT_NE(first, second);
    // 64 hexadecimal digits of SHA-256 after the name.
    std::string name = first.substr(0, first.size() - 5);
    name = name.substr(name.rfind('/') + 1);
    EXPECT_EQ(name.size(), std::string("Invoices.ZqB-").size() + 64) << name;
}

TEST_F(ZqFoldersTest, CacheKindsAndApplicationPath) {
    const int32_t pairs[][2] = {{20, 21}, {22, 23}, {24, 25}, {30, 31}, {32, 33}, {40, 41}, {58, 59}};
    for (const auto& pair : pairs) {
        EXPECT_EQ(GetCacheFolderKind(pair[0]), pair[1]);
        EXPECT_EQ(GetCacheFolderKind(pair[1]), pair[1]);
    }
    for (int32_t kind : {0, 3, 7, 39, 44, 61, 99}) EXPECT_EQ(GetCacheFolderKind(kind), -1) << kind;
    VString path;
    MakeApplicationPath(path);
    VString posix;
    VFilePath(path, FPS_SYSTEM).GetPosixPath(posix);
    EXPECT_NE(path.GetUniChar(path.GetLength()), ':');
    EXPECT_EQ(U8(posix), fScratch.Posix("Zq.app"));
}

TEST_F(ZqFoldersTest, PreviousVersionedFilesNewestFirst) {
    VFolder folder(S(fScratch.Posix() + "/"), FPS_POSIX);
    PutFile(fScratch.Posix("Prefs v15.xml"), "a");
    PutFile(fScratch.Posix("Prefs v17.xml"), "b");
    PutFile(fScratch.Posix("Prefs v19.xml"), "current");
    MakeFolder(fScratch.Posix("Favorites v16"));
    VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(RetainPreviousVersionedFile(folder, "Prefs v%d.xml", 13));
    ASSERT_TRUE(file);
    VString name;
    file->GetPath().GetFileName(name, true);
    EXPECT_EQ(U8(name), "Prefs v17.xml");
    VRefPtr<VFolder> found = VRefPtr<VFolder>::Adopt(RetainPreviousVersionedFolder(folder, "Favorites v%d", 13));
    EXPECT_EQ(PathOf(found.Get()), fScratch.Posix("Favorites v16"));
    // An oldest version at or above the current major one tries nothing.
    EXPECT_EQ(GetCurrentMajorVersion(), 19);
    EXPECT_EQ(RetainPreviousVersionedFile(folder, "Prefs v%d.xml", 19), nullptr);
    EXPECT_EQ(RetainPreviousVersionedFile(folder, "Prefs v%d.xml", 18), nullptr);
}

TEST_F(ZqFoldersTest, SettingsPaths) {
    TestDatabase database;
    database.SetStructure(fScratch.Posix("base") + "/Invoices.ZqB");
    MakeFolder(fScratch.Posix("base"));
    VString posix;
    GetStructureSettingsPath(&database).GetPosixPath(posix);
    EXPECT_EQ(U8(posix), fScratch.Posix("base") + "/Settings/");
    // A settings folder that is a link leads to its target.
    MakeFolder(fScratch.Posix("elsewhere"));
    MakeFolder(fScratch.Posix("data"));
    ASSERT_EQ(::symlink(fScratch.Posix("elsewhere").c_str(), fScratch.Posix("data/Settings").c_str()), 0);
    GetDataSettingsPath(VFilePath(S(fScratch.Posix("data/Invoices.ZqD")), FPS_POSIX), &database).GetPosixPath(posix);
    EXPECT_EQ(U8(posix), fScratch.Posix("elsewhere") + "/");
    GetDataSettingsPath(VFilePath(), &database).GetPosixPath(posix);
    EXPECT_EQ(U8(posix), fScratch.Posix("base") + "/Settings/");
}

}  // namespace

namespace {

TEST_F(ZqFoldersTest, AProjectKeepsItsFoldersInItsPackage) {
    MakeFolder(fScratch.Posix("Shop"));
    VRefPtr<VFolder> package = VRefPtr<VFolder>::Adopt(new VFolder(S(fScratch.Posix("Shop") + "/"), FPS_POSIX));
    VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(VZqProject::Create(package.Get(), VString("Shop"), nullptr));
    ASSERT_TRUE(project);
    TestDatabase database;
    database.SetZqProject(project.Get());
    EXPECT_TRUE(database.IsProject());
    VString login;
    VSystem::GetLoginUserName(login);
    EXPECT_EQ(Retain(eFolder_Package, false, &database), fScratch.Posix("Shop"));
    EXPECT_EQ(Retain(eFolder_DatabaseUserPreferences, true, &database),
              fScratch.Posix("Shop") + "/userPreferences." + U8(login));
    VRefPtr<VZqProject> held = VRefPtr<VZqProject>::Adopt(database.RetainProject());
    EXPECT_EQ(held.Get(), project.Get());
}

}  // namespace
