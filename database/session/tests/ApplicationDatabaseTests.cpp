// The application database object: names and files of a local and a remote database, its tables,
// and what its end leaves behind.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "SessionTestSupport.h"
#include "VZqDatabase_application_impl.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VFolder.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"

using namespace nuxo;
using namespace session_test;
using nuxo::test::U8;

namespace {

VRefPtr<VDatabaseStartupParameters> Parameters(const char* inStructure) {
    auto parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
    VRefPtr<VFile> structure = VRefPtr<VFile>::Adopt(new VFile(VString(inStructure), FPS_POSIX));
    parameters->SetStructureFile(structure.Get());
    return parameters;
}

// A base in memory whose tables have the numbers of fields given.
VRefPtr<CDBZqBase> BaseWithTables(std::initializer_list<int32_t> inFieldCounts) {
    namespace k = DBZqBagKeys;
    VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    VRefPtr<CDBZqBase> base =
        VRefPtr<CDBZqBase>::Adopt(manager->CreateMemoryBase(nullptr, VUUID(true), VString("project")));
    VRefPtr<VValueBag> definition = VRefPtr<VValueBag>::Adopt(new VValueBag);
    int32_t number = 0;
    for (int32_t count : inFieldCounts) {
        VRefPtr<VValueBag> table = VRefPtr<VValueBag>::Adopt(new VValueBag);
        table->SetAttribute(k::name, VString(("T" + std::to_string(++number)).c_str()));
        for (int32_t f = 1; f <= count; ++f) {
            VRefPtr<VValueBag> field = VRefPtr<VValueBag>::Adopt(new VValueBag);
            field->SetAttribute(k::name, VString(("f" + std::to_string(f)).c_str()));
            int32_t type = DBZQ_LONG;
            field->SetAttribute(k::type, VLong(&type, false));
            table->AddElement(k::field, field.Get());
        }
        definition->AddElement(k::table, table.Get());
    }
    EXPECT_EQ(base->CreateElementsFromBag(*definition, nullptr), VE_OK);
    return base;
}

class ApplicationDatabaseTest : public SessionTest {};

TEST_F(ApplicationDatabaseTest, NamesOfALocalAndARemoteDatabase) {
    VRefPtr<VDatabaseStartupParameters> parameters = Parameters((fFolder + "/Shop.ZqB").c_str());
    VRefPtr<VZqDatabase_application_impl> local =
        VRefPtr<VZqDatabase_application_impl>::Adopt(new VZqDatabase_application_impl(parameters.Get(), false, false));
    EXPECT_EQ(parameters->GetRefCount(), 2);
    VString name;
    local->GetName(name, false);
    EXPECT_EQ(U8(name), "Shop");
    local->GetCacheFolderName(name);
    EXPECT_EQ(U8(name), "Shop");
    EXPECT_EQ(local->GetHostDatabase(), local.Get());
    EXPECT_EQ(local->GetOpenStatus(), eZqDatabaseConstructed);
    EXPECT_FALSE(local->ClientNeedsByteSwap());
    EXPECT_TRUE(local->IsStandAlone());
    // A local database names its files.
    VRefPtr<VFile> data = VRefPtr<VFile>::Adopt(new VFile(File("Shop.ZqD")));
    local->SetDataFile(data.Get());
    local->GetDataFileName(name, true);
    EXPECT_EQ(U8(name), "Shop");
    local->GetDataFileName(name, false);
    EXPECT_EQ(U8(name), "Shop.ZqD");

    // A remote one answers the names the server gave.
    VRefPtr<VZqDatabase_application_impl> remote =
        VRefPtr<VZqDatabase_application_impl>::Adopt(new VZqDatabase_application_impl(parameters.Get(), false, true));
    const struct {
        const char* data;
        bool withoutExtension;
        const char* expected;
    } cases[] = {
        {"x.ZqD", true, "x"},       {"x.ZqD", false, "x.ZqD"}, {"x.dat", true, "x.dat"},
        {"x.ZqD.ZqD", true, "x.ZqD"}, {"x", true, "x"},          {"", true, ""},
    };
    for (const auto& c : cases) {
        remote->SetRemoteFileNames(VString("Shop.ZqB"), VString(c.data));
        remote->GetDataFileName(name, c.withoutExtension);
        EXPECT_EQ(U8(name), c.expected) << c.data;
    }
    remote->GetStructureFileName(name);
    EXPECT_EQ(U8(name), "Shop.ZqB");
    EXPECT_FALSE(remote->IsStandAlone());
    // Each object has a client identifier of its own.
    EXPECT_FALSE(remote->GetClientUUID() == local->GetClientUUID());
    remote = nullptr;
    local = nullptr;
    EXPECT_EQ(parameters->GetRefCount(), 1);
}

TEST_F(ApplicationDatabaseTest, TablesWithFields) {
    VRefPtr<VZqDatabase_application_impl> database =
        VRefPtr<VZqDatabase_application_impl>::Adopt(new VZqDatabase_application_impl(nullptr, false, false));
    EXPECT_FALSE(database->HasAtLeastOneValidTableWithOneField());
    database->SetDBZqBase(BaseWithTables({0, 0}).Get());
    database->BuildTableProxies();
    EXPECT_FALSE(database->HasAtLeastOneValidTableWithOneField());
    database->SetDBZqBase(BaseWithTables({0, 2}).Get());
    database->BuildTableProxies();
    EXPECT_TRUE(database->HasAtLeastOneValidTableWithOneField());
}

TEST_F(ApplicationDatabaseTest, TheEndLetsGoOfTheBaseAndForgetsTheCacheFolder) {
    VRefPtr<VDatabaseStartupParameters> parameters = Parameters((fFolder + "/Shop.ZqB").c_str());
    VRefPtr<VFolder> cache = VRefPtr<VFolder>::Adopt(new VFolder(nuxo::test::S(fFolder + "/cache/"), FPS_POSIX));
    ASSERT_EQ(cache->CreateRecursive(), VE_OK);
    parameters->SetClientCacheFolder(cache.Get());
    nuxo::test::PutFile(fFolder + "/cache/inuse.txt", "1");
    nuxo::test::PutFile(fFolder + "/cache/uuid.txt", "kept");
    VRefPtr<CDBZqBase> base = BaseWithTables({1});
    auto* database = new VZqDatabase_application_impl(parameters.Get(), false, true);
    VRefPtr<RecordingManager> manager = VRefPtr<RecordingManager>::Adopt(new RecordingManager);
    database->SetDBZqManager(manager.Get());
    database->SetDBZqBase(base.Get());
    database->BuildTableProxies();
    ASSERT_NE(database->GetCritHandle(1), nullptr);
    database->Release();
    struct stat info {};
    EXPECT_NE(::stat((fFolder + "/cache/inuse.txt").c_str(), &info), 0);
    EXPECT_EQ(::stat((fFolder + "/cache/uuid.txt").c_str(), &info), 0);
    EXPECT_EQ(parameters->GetRefCount(), 1);
    EXPECT_EQ(base->GetRefCount(), 1);  // the database let go of its base
    // The engine flushes what it holds before the base closes, then forgets the database's
    // network manager and request logger.
    EXPECT_EQ(manager->fCalls, (std::vector<std::string>{"FlushAll 1 0 206", "SetNetworkManager null",
                                                         "SetRequestLogger null"}));
    EXPECT_EQ(manager->GetRefCount(), 1);
}

}  // namespace
