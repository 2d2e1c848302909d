// The code repository of a project: creating units, trash names, duplicates, moves and deletions
// with the per-user documents, the structure catalogue and the table count of the parameter block.
#include <gtest/gtest.h>

#include "ParamRecord.h"
#include "RepositoryTestSupport.h"
#include "VCodeDescriptors.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VScalars.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"
#include "pixfold/VRect.h"

using namespace nuxo;
using namespace repository_test;

namespace {

const ::testing::Environment* const kZip = ::testing::AddGlobalTestEnvironment(new ZipComponentEnvironment);

template <class T>
VRefPtr<T> Adopt(T* object) {
    return VRefPtr<T>::Adopt(object);
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

using CodeRepositoryTest = RepositoryTest;

TEST(CodeRepositoryNames, UntrashedNames) {
    struct {
        const char* name;
        bool parenthesised;
        const char* expected;
    } const cases[] = {{"(Compute_2)", true, "Compute"}, {"(Compute)", true, "Compute"},
                       {"(My_Method)", true, "My_Method"}, {"(_5)", true, "_5"},
                       {"Compute", true, "Compute"},        {"Invoice_3", false, "Invoice"},
                       {"Invoice_3b", false, "Invoice_3b"}, {"_3", false, "_3"},
                       {"()", true, ""},                    {"(", true, "("}};
    for (const auto& c : cases) {
        VString out;
        VZqRepository::GetUntrashedName(VString(c.name), out, c.parenthesised);
        EXPECT_EQ(U8(out), c.expected) << c.name;
    }
    VString name("Compute");
    VZqRepository::GetTrashedName(name, name, 0);
    EXPECT_EQ(U8(name), "(Compute)");
    VZqRepository::GetTrashedName(VString("Compute"), name, 12);
    EXPECT_EQ(U8(name), "(Compute_12)");
}

TEST_F(CodeRepositoryTest, TrashNamesAvoidWhatTheTrashHolds) {
    PutText(Project("Trash/Methods/(Compute).zqm"), "");
    PutText(Project("Trash/Methods/(Compute_1).zqm"), "");
    VString name;
    EXPECT_TRUE(Repository()->GetMethodNameForTrash(VString("Compute"), name, true));
    EXPECT_EQ(U8(name), "(Compute_2)");
    EXPECT_TRUE(Repository()->GetMethodNameForTrash(VString("(Compute_2)"), name, false));
    EXPECT_EQ(U8(name), "Compute");

    PutText(Project("Trash/Classes/Invoice.zqm"), "");
    EXPECT_TRUE(Repository()->GetClassNameForTrash(VString("Invoice"), name));
    EXPECT_EQ(U8(name), "Invoice_1");
    PutText(Project("Trash/Classes/Other.txt"), "");
    std::vector<VString> trashed;
    Repository()->GetTrashedClasses(trashed);
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_EQ(U8(trashed[0]), "Invoice");
}

TEST_F(CodeRepositoryTest, DuplicatesCountOnFromTheTrailingNumber) {
    struct {
        const char* source;
        const char* taken;  // a name already used, or null
        const char* expected;
    } const cases[] = {{"Report_12", nullptr, "Report_13"}, {"Phase0", nullptr, "Phase01"},
                       {"Step007", nullptr, "Step8"},       {"Compute", "Compute1", "Compute2"}};
    for (const auto& c : cases) {
        PutText(Sources(std::string("Methods/") + c.source + ".zqm"), std::string("// ") + c.source + "\n");
        if (c.taken != nullptr) PutText(Sources(std::string("Methods/") + c.taken + ".zqm"), "");
        VString made;
        EXPECT_TRUE(Repository()->DuplicateProjectMethod(VString(c.source), &made)) << c.source;
        EXPECT_EQ(U8(made), c.expected);
        EXPECT_EQ(ReadText(Sources(std::string("Methods/") + c.expected + ".zqm")), std::string("// ") + c.source + "\n");
    }
    EXPECT_FALSE(Repository()->DuplicateProjectMethod(VString("Missing"), nullptr));
    VString made;
    EXPECT_TRUE(Repository()->DuplicateClass(VString("Person"), &made));
    EXPECT_EQ(U8(made), "Person1");
    EXPECT_EQ(ReadText(Sources("Classes/Person1.zqm")), ReadText(Sources("Classes/Person.zqm")));
}

TEST_F(CodeRepositoryTest, CreatingUnits) {
    const std::string existing = ReadText(Sources("Methods/AddCustomer.zqm"));
    const int32_t known = IDOf("Sources/Methods/AddCustomer.zqm");
    VProjectMethodDesc* made = nullptr;
    ASSERT_EQ(Repository()->CreateProjectMethod(VString("AddCustomer"), &made), 0);
    auto held = Adopt(made);
    EXPECT_EQ(made->GetMethodID(), known);
    EXPECT_EQ(ReadText(Sources("Methods/AddCustomer.zqm")), existing);

    ASSERT_EQ(Repository()->CreateProjectMethod(VString("Compute"), &made), 0);
    auto compute = Adopt(made);
    EXPECT_NE(made->GetMethodID(), 0);
    EXPECT_TRUE(Exists(Sources("Methods/Compute.zqm")));

    // A name that differs only in case would make a twin file.
    EXPECT_EQ(Repository()->CreateProjectMethod(VString("addcustomer"), &made), kRepositoryMissing);
    EXPECT_EQ(made, nullptr);
    EXPECT_FALSE(Exists(Sources("Methods/addcustomer.zqm")));
    VClassDesc* madeClass = nullptr;
    EXPECT_EQ(Repository()->CreateClass(VString("person"), &madeClass), kRepositoryMissing);
    ASSERT_EQ(Repository()->CreateClass(VString("Invoice"), &madeClass), 0);
    Adopt(madeClass);

    // A read-only database (a packed project) creates nothing.
    fHost->SetWritable(false);
    EXPECT_EQ(Repository()->CreateProjectMethod(VString("Other"), &made), kRepositoryMissing);
    EXPECT_FALSE(Exists(Sources("Methods/Other.zqm")));
    ASSERT_EQ(Repository()->CreateProjectMethod(VString("Compute"), &made), 0);  // exists: reused
    Adopt(made);

    // Database methods and triggers: identifiers only for files that exist.
    EXPECT_NE(Repository()->GetDatabaseMethodID(1), 0);  // onStartup
    EXPECT_EQ(Repository()->GetDatabaseMethodID(2), 0);
    EXPECT_TRUE(fHost->IsDatabaseMethodDefined(3));  // onExit
}

TEST_F(CodeRepositoryTest, PerUserDocumentsFollowTheMethod) {
    VProjectMethodDesc* made = nullptr;
    ASSERT_EQ(Repository()->CreateProjectMethod(VString("Compute"), &made), 0);
    auto compute = Adopt(made);
    const int32_t id = made->GetMethodID();
    VJSONValue preferences(VString("unchanged"));
    EXPECT_FALSE(Repository()->GetMethodPreferences(id, preferences));
    EXPECT_TRUE(preferences.IsString());

    VRefPtr<VJSONObject> stored = Adopt(new VJSONObject);
    stored->SetProperty(VString("zoom"), VJSONValue(2.0));
    Repository()->SetMethodPreferences(id, VJSONValue(stored.Get()));
    Repository()->SetMethodWindowPosition(id, VRect(10.7, 20.2, 300.9, 200.5));
    EXPECT_TRUE(Repository()->GetMethodPreferences(id, preferences));
    EXPECT_EQ(preferences.GetObject()->GetProperty(VString("zoom")).GetNumber(), 2.0);
    VRect rect;
    EXPECT_TRUE(Repository()->GetMethodWindowPosition(id, rect));
    EXPECT_EQ(rect, VRect(10, 20, 300, 200));

    // Renamed: both entries move to the new key.
    EXPECT_EQ(Repository()->MoveProjectMethod(id, VString("Total"), false), VE_OK);
    EXPECT_TRUE(Exists(Sources("Methods/Total.zqm")));
    EXPECT_TRUE(Repository()->GetMethodPreferences(id, preferences));
    EXPECT_TRUE(Repository()->GetMethodWindowPosition(id, rect));
    // Onto an existing file: refused, the file stays.
    {
        StErrorContextInstaller errors(false, true);
        EXPECT_EQ(Repository()->MoveProjectMethod(id, VString("AddCustomer"), false), VE_FILE_CANNOT_MOVE);
    }
    EXPECT_TRUE(Exists(Sources("Methods/Total.zqm")));

    // Deleted: the preferences and the documentation go, the window position stays.
    PutText(fShop + "/Documentation/Methods/Total.md", "# Total\n");
    EXPECT_EQ(Repository()->DeleteMethod(made), 0);
    EXPECT_FALSE(Exists(Sources("Methods/Total.zqm")));
    EXPECT_FALSE(Exists(fShop + "/Documentation/Methods/Total.md"));
    PutText(Sources("Methods/Total.zqm"), "");
    ASSERT_EQ(Repository()->CreateProjectMethod(VString("Total"), &made), 0);
    auto again = Adopt(made);
    preferences = VJSONValue(VString("unchanged"));
    EXPECT_FALSE(Repository()->GetMethodPreferences(made->GetMethodID(), preferences));
    EXPECT_TRUE(preferences.IsUndefined());
    EXPECT_TRUE(Repository()->GetMethodWindowPosition(made->GetMethodID(), rect));
}

// A base in memory with one table of the name given.
VRefPtr<CDBZqBase> BaseWithTable(const char* name) {
    VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
    VRefPtr<CDBZqBase> base = Adopt(manager->CreateMemoryBase(nullptr, VUUID(true), VString("Shop")));
    VRefPtr<VValueBag> definition = Adopt(new VValueBag);
    VRefPtr<VValueBag> table = Adopt(new VValueBag);
    table->SetAttribute(DBZqBagKeys::name, VString(name));
    VRefPtr<VValueBag> field = Adopt(new VValueBag);
    field->SetAttribute(DBZqBagKeys::name, VString("ID"));
    int32_t type = DBZQ_LONG;
    field->SetAttribute(DBZqBagKeys::type, VLong(&type, false));
    table->AddElement(DBZqBagKeys::field, field.Get());
    definition->AddElement(DBZqBagKeys::table, table.Get());
    EXPECT_EQ(base->CreateElementsFromBag(*definition, nullptr), VE_OK);
    return base;
}

TEST_F(CodeRepositoryTest, StructureCatalogue) {
    const std::string catalog = Sources("catalog.ZqCatalog");
    const std::string before = ReadText(catalog);
    VRefPtr<CDBZqBase> base = BaseWithTable("Customers");
    VRefPtr<VValueBag> extra = Adopt(new VValueBag);
    const int32_t five = 5;
    extra->SetAttribute(StPackedDictionaryKey("source_code_stamp"), VLong(&five, false));
    extra->SetAttribute(StPackedDictionaryKey("kept"), VLong(&five, false));
    base->SetExtraProperties(extra.Get());
    fHost->SetDBZqBase(base.Get());
    ASSERT_TRUE(fHost->_Init_Repository(false));

    // Right after opening nothing is written.
    Repository()->SaveStructureDefinitionIfNecessary();
    EXPECT_EQ(ReadText(catalog), before);

    VString text;
    VZqRepository_file::GetDBZqBaseStructureDefinition(base.Get(), text);
    const std::string xml = U8(text);
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE base SYSTEM \"", 0), 0u) << xml;
    EXPECT_EQ(xml.find("source_code_stamp"), std::string::npos);
    const size_t table = xml.find("<table");
    const size_t extraAt = xml.find("<base_extra");
    EXPECT_NE(table, std::string::npos);
    if (extraAt != std::string::npos) {
        EXPECT_LT(table, extraAt);
    }

    // A change of structure writes the catalogue once.
    VRefPtr<VValueBag> more = Adopt(new VValueBag);
    VRefPtr<VValueBag> newTable = Adopt(new VValueBag);
    newTable->SetAttribute(DBZqBagKeys::name, VString("Orders"));
    more->AddElement(DBZqBagKeys::table, newTable.Get());
    ASSERT_EQ(base->CreateElementsFromBag(*more, nullptr), VE_OK);
    Repository()->SaveStructureDefinitionIfNecessary();
    const std::string written = ReadText(catalog);
    EXPECT_NE(written.find("Orders"), std::string::npos);
    EXPECT_EQ(VZqRepository_file::SaveDBZqBaseStructureDefinition(nullptr, nullptr), VE_OK);
}

TEST_F(CodeRepositoryTest, TableCountOfTheParameterBlock) {
    Handle param = nouvhandle(kZqParamFixedSize + 5 * kZqParamTableEntrySize, 0);
    WriteParam16(param, kZqParamOffsetTableCount, 5);
    bool changed = true;
    EXPECT_TRUE(Repository()->SynchronizeParamWithTables(param, {}, {}, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(ReadParam16(param, kZqParamOffsetTableCount), fHost->GetLastTableNo());
    EXPECT_EQ(GetHandleSize(param), kZqParamFixedSize + 5 * kZqParamTableEntrySize);
    effhandle(&param);
}

}  // namespace
