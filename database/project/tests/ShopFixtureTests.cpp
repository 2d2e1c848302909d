// The Shop fixture's catalogue makes the engine base the first headless run opens: one table
// "Customers" with its identity and name fields, every object with the UUID the file gives it.
#include <gtest/gtest.h>

#include "ProcessTestSupport.h"
#include "ProjectTestSupport.h"
#include "StructureDefinition.h"
#include "dbzq/CDBZqField.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VUUID.h"
#include "nuxo/VXMLParser.h"

using namespace nuxo;
using namespace project_test;

namespace {

class ShopFixture : public nuxo_test::ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        ASSERT_TRUE(VXMLParser::Init());
    }
    void TearDown() override {
        VXMLParser::DeInit();
        ProcessTest::TearDown();
    }
};

TEST_F(ShopFixture, TheCatalogueMakesTheCustomersTable) {
    ScratchFolder scratch;
    const std::string shop = CopyFixture(scratch, "Shop");
    VRefPtr<VZqProject> project = OpenProject(shop + "/Project/Shop.ZqProject");
    ASSERT_TRUE(project);
    VRefPtr<IFile> catalogFile = VRefPtr<IFile>::Adopt(project->RetainCatalogFile(eFAM_MustExist));
    auto* catalog = dynamic_cast<VFile*>(catalogFile.Get());
    ASSERT_NE(catalog, nullptr);
    bool generated = true;
    VRefPtr<CDBZqBase> base = VRefPtr<CDBZqBase>::Adopt(
        CreateDBZqBaseForProject(catalog, project->GetProjectName(), DC_ENGLISH_US, &generated));
    ASSERT_TRUE(base);
    EXPECT_FALSE(generated);
    VUUID uuid;
    base->GetUUID(uuid);
    EXPECT_EQ(uuid, VUUID("5A0C1E0D2B7F4E6A9C3D8B1F6E2A4C70"));
    ASSERT_EQ(base->GetTableCount(), 1);
    VRefPtr<CDBZqTable> customers = VRefPtr<CDBZqTable>::Adopt(base->RetainTable(1));
    ASSERT_TRUE(customers);
    VString name;
    customers->GetName(name);
    EXPECT_EQ(U8(name), "Customers");
    customers->GetUUID(uuid);
    EXPECT_EQ(uuid, VUUID("8E4B2F1A6C3D4E5F9A0B1C2D3E4F5A61"));
    EXPECT_EQ(customers->GetFieldCount(), 2);
    VRefPtr<CDBZqField> id = VRefPtr<CDBZqField>::Adopt(customers->RetainField(1));
    VRefPtr<CDBZqField> customerName = VRefPtr<CDBZqField>::Adopt(customers->RetainField(2));
    ASSERT_TRUE(id);
    ASSERT_TRUE(customerName);
    id->GetName(name);
    EXPECT_EQ(U8(name), "ID");
    EXPECT_EQ(int32_t(id->GetType()), 4);
    EXPECT_TRUE(id->IsUnique());
    EXPECT_TRUE(id->IsNeverNull());
    EXPECT_TRUE(id->IsAutoSequence());
    customerName->GetName(name);
    EXPECT_EQ(U8(name), "Name");
    EXPECT_EQ(int32_t(customerName->GetType()), 10);
    EXPECT_EQ(customerName->GetMaxLength(), 80);
    customerName->GetUUID(uuid);
    EXPECT_EQ(uuid, VUUID("2A3B4C5D6E7F40918273645546372819"));
}

}  // namespace
