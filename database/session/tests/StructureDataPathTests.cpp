// The data file path stored with a structure, and stored relative paths.
#include "SessionTestSupport.h"
#include "StructureDataPath.h"
#include "VZqDatabase.h"
#include "dbzq/CDBZqManager.h"
#include "nuxo/VUUID.h"

using namespace nuxo;
using namespace session_test;

namespace {

using DataPathTest = SessionTest;

TEST_F(DataPathTest, StoredPathsResolveAgainstTheStructuresFolder) {
    VFilePath structure(VString("Disk:Apps:Shop:Shop.ZqS"));
    VFilePath expected(VString("Disk:Apps:Shop:Sub:f.ZqD"));
    struct Case {
        const char* fStored;
        const char* fResolved;  // null: cleared
    } cases[] = {
        {":Sub:f.ZqD", "Disk:Apps:Shop:Sub:f.ZqD"},
        {"/Sub/f.ZqD", "Disk:Apps:Shop:Sub:f.ZqD"},    // read as ":Sub:f.ZqD"
        {"\\Sub\\f.ZqD", "Disk:Apps:Shop:Sub:f.ZqD"},
        {"Other:Data:x.ZqD", "Other:Data:x.ZqD"},      // a volume first: a full path
        {"Other:a/b.ZqD", "Other:a/b.ZqD"},            // its '/' is no separator
        {"", nullptr},
    };
    for (const Case& c : cases) {
        VFilePath out(VString("Disk:old"));
        ResolveStoredRelativPath(structure, VString(c.fStored), out);
        if (c.fResolved == nullptr)
            EXPECT_TRUE(out.IsEmpty()) << c.fStored;
        else
            EXPECT_TRUE(out.GetPath().EqualToStringRaw(VString(c.fResolved))) << c.fStored;
    }
    VFilePath posix;
    ResolveStoredRelativePosixPath(structure, VString("Data/y.ZqD"), posix);
    EXPECT_TRUE(posix.GetPath().EqualToStringRaw(VString("Disk:Apps:Shop:Data:y.ZqD")));
    VFilePath defaultData;
    GetDefaultReadOnlyDataFilePath(VFile(structure), defaultData);
    EXPECT_TRUE(defaultData.GetPath().EqualToStringRaw(VString("Disk:Apps:Shop:Default Data:Default.ZqD")));
}

TEST_F(DataPathTest, TheTypeComesFromTheExtensionWhenNothingCanBeRead) {
    struct Case {
        const char* fName;
        int32_t fType;
    } cases[] = {{"missing.ZqC", 1}, {"missing.ZqS", 0}};
    for (const Case& c : cases) {
        VString path("kept");
        int32_t type = -1, mode = -1;
        GetStructPathToData(File(c.fName), path, type, mode);
        EXPECT_EQ(type, c.fType) << c.fName;
        EXPECT_EQ(mode, 0);
    }
}

TEST_F(DataPathTest, ABinaryStructureKeepsThePathInItsFile) {
    VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    VRefPtr<CDBZqBase> base = VRefPtr<CDBZqBase>::Adopt(
        manager->CreateStructureFile(File("Shop.ZqS"), 0, nullptr, nullptr, VUUID(true), nullptr));
    ASSERT_TRUE(base);
    VRefPtr<VZqDatabase> database = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
    database->SetDBZqBase(base.Get());
    VValueBag start;
    base->SetExtraProperties(&start);
    EXPECT_EQ(SetStructPathToData(database.Get(), VString(":Data:Shop.ZqD")), 0);
    VString path;
    GetStructPathToData(database.Get(), path);
    EXPECT_TRUE(path.EqualToUSASCIICString(":Data:Shop.ZqD"));
    base->Close();
    int32_t type = -1, mode = -1;
    path.Clear();
    EXPECT_EQ(GetStructPathToData(File("Shop.ZqS"), path, type, mode), VE_OK);
    EXPECT_TRUE(path.EqualToUSASCIICString(":Data:Shop.ZqD"));
    EXPECT_EQ(type, 0);
    // A project keeps it in its user preferences.
    VRefPtr<VZqDatabase> project = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
    project->SetProject(true, 0);
    // The store keeps a reference to its file: a file object of its own.
    VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(File("user.ZqPreferences")));
    VRefPtr<VPreferences> preferences = VRefPtr<VPreferences>::Adopt(VPreferences::Create(file.Get(), nullptr));
    project->SetUserPreferences(preferences.Get());
    SetStructPathToData(project.Get(), VString("/data/Shop.ZqD"));
    GetStructPathToData(project.Get(), path);
    EXPECT_TRUE(path.EqualToUSASCIICString("/data/Shop.ZqD"));
    VRefPtr<VPreferences> reread = VRefPtr<VPreferences>::Adopt(VPreferences::Create(file.Get(), nullptr));
    EXPECT_TRUE(reread->GetValue(SettingsDataStorage::data_path).EqualToUSASCIICString("/data/Shop.ZqD"));
}

}  // namespace
