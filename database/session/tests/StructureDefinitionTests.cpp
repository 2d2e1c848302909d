// Structure definition files and the engine bases made from them.
#include <fstream>

#include "SessionTestSupport.h"
#include "StructureDefinition.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VUUID.h"

using namespace nuxo;
using namespace session_test;

namespace {

using DefinitionTest = SessionTest;

const char kCatalogue[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<base name=\"Shop\" uuid=\"0123456789ABCDEF0123456789ABCDEF\" collation_locale=\"fr\">\n"
    "  <table name=\"Customers\" id=\"1\">\n"
    "    <field name=\"name\" type=\"10\" id=\"1\"><field_extra enumeration_id=\"4\"/></field>\n"
    "    <field name=\"age\" type=\"4\" id=\"2\"/>\n"
    "  </table>\n"
    "  <base_extra package_name=\"Shop\"/>\n"
    "</base>\n";

TEST_F(DefinitionTest, AProjectBaseFromItsCatalogue) {
    // Without a catalogue: an empty base with a generated UUID.
    bool generated = false;
    VRefPtr<CDBZqBase> base = VRefPtr<CDBZqBase>::Adopt(
        CreateDBZqBaseForProject(nullptr, VString("Empty"), DC_ENGLISH_US, &generated));
    ASSERT_TRUE(base);
    EXPECT_TRUE(generated);
    EXPECT_EQ(base->GetTableCount(), 0);
    // With one: its UUID, tables and base_extra.
    std::ofstream(fFolder + "/catalog.ZqCatalog") << kCatalogue;
    VFile catalogue = File("catalog.ZqCatalog");
    base = VRefPtr<CDBZqBase>::Adopt(CreateDBZqBaseForProject(&catalogue, VString("Shop"), DC_ENGLISH_US, &generated));
    ASSERT_TRUE(base);
    EXPECT_FALSE(generated);
    VUUID uuid;
    base->GetUUID(uuid);
    EXPECT_EQ(uuid, VUUID("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(base->GetTableCount(), 1);
    VRefPtr<CDBZqTable> customers = VRefPtr<CDBZqTable>::Adopt(base->RetainTable(1));
    ASSERT_TRUE(customers);
    EXPECT_EQ(customers->GetFieldCount(), 2);
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(base->RetainExtraProperties());
    ASSERT_TRUE(extra);
    EXPECT_TRUE(extra->AttributeExists(StPackedDictionaryKey("package_name")));
    // A catalogue that cannot be parsed gives no base.
    std::ofstream(fFolder + "/broken.ZqCatalog") << "<base><table></base>";
    VFile broken = File("broken.ZqCatalog");
    EXPECT_EQ(CreateDBZqBaseForProject(&broken, VString("Broken"), DC_ENGLISH_US, &generated), nullptr);
}

TEST_F(DefinitionTest, CollatorOptionsFollowTheDefinition) {
    struct Case {
        const char* fLocale;
        bool fMiddle;
        bool fDead;
        uint8_t fOptions;
    } cases[] = {{nullptr, false, false, 1}, {nullptr, true, false, 3}, {nullptr, true, true, 35},
                 {"ja", false, false, 1 + 0x5C}, {"fr", false, true, 33}};
    for (const Case& c : cases) {
        VValueBag definition;
        if (c.fLocale != nullptr) definition.SetAttribute(StPackedDictionaryKey("collation_locale"), VString(c.fLocale));
        if (c.fMiddle) definition.SetAttribute(StPackedDictionaryKey("collator_ignores_middle_wildchar"), VString("true"));
        if (c.fDead) definition.SetAttribute(StPackedDictionaryKey("consider_only_dead_chars_for_keywords"), VString("true"));
        VRefPtr<VIntlMgr> intl = VRefPtr<VIntlMgr>::Adopt(CreateIntlMgrForDatabase(&definition, DC_ENGLISH_US));
        ASSERT_TRUE(intl);
        EXPECT_EQ(CollatorOptionsForDefinition(&definition, intl->GetDialectCode()), c.fOptions)
            << (c.fLocale != nullptr ? c.fLocale : "-");
    }
    VValueBag japanese;
    japanese.SetAttribute(StPackedDictionaryKey("collation_locale"), VString("ja"));
    VRefPtr<VIntlMgr> intl = VRefPtr<VIntlMgr>::Adopt(CreateIntlMgrForDatabase(&japanese, DC_ENGLISH_US));
    EXPECT_EQ(intl->GetDialectCode(), 1041u);
}

TEST_F(DefinitionTest, ChoiceListsOfANewStructure) {
    auto fieldWith = [](int extras) {
        auto* field = new VValueBag;
        for (int i = 0; i < extras; ++i) {
            auto* extra = new VValueBag;
            int32_t id = 7;
            extra->SetAttribute(StPackedDictionaryKey("enumeration_id"), VLong(&id, false));
            field->AddElement(StPackedDictionaryKey("field_extra"), extra);
            extra->Release();
        }
        return field;
    };
    VValueBag definition;
    auto* table = new VValueBag;
    VValueBag* one = fieldWith(1);
    VValueBag* two = fieldWith(2);
    table->AddElement(StPackedDictionaryKey("field"), one);
    table->AddElement(StPackedDictionaryKey("field"), two);
    definition.AddElement(StPackedDictionaryKey("table"), table);
    ResetFieldEnumerations(definition);
    VLong id;
    one->GetElements(StPackedDictionaryKey("field_extra"))->GetNth(1)->GetAttribute(StPackedDictionaryKey("enumeration_id"), id);
    EXPECT_EQ(id.GetLong(), -1);
    for (VIndex i = 1; i <= 2; ++i) {
        two->GetElements(StPackedDictionaryKey("field_extra"))->GetNth(i)->GetAttribute(StPackedDictionaryKey("enumeration_id"), id);
        EXPECT_EQ(id.GetLong(), 7);  // two extras: kept as they are
    }
    one->Release();
    two->Release();
    table->Release();
}

TEST_F(DefinitionTest, ANewStructureFileFromADefinition) {
    std::ofstream(fFolder + "/def.xml") << kCatalogue;
    VFile definition = File("def.xml");
    ASSERT_TRUE(CreateDatabaseStructureFromDefinition(File("New.ZqS"), &definition, DC_ENGLISH_US, false));
    VError err = 0;
    VRefPtr<CDBZqBase> base = VRefPtr<CDBZqBase>::Adopt(CreateDBZqBaseForStructureFile(File("New.ZqS"), 0, &err, DBZQ_ACCESS_READ_WRITE));
    ASSERT_TRUE(base);
    EXPECT_EQ(base->GetTableCount(), 1);
    VRefPtr<CDBZqTable> resources = VRefPtr<CDBZqTable>::Adopt(base->RetainTableByName(VString("Resources")));
    EXPECT_TRUE(resources);
    base->Close();
    // An existing file is not replaced.
    EXPECT_FALSE(CreateDatabaseStructureFromDefinition(File("New.ZqS"), nullptr, DC_ENGLISH_US, false));
}

}  // namespace
