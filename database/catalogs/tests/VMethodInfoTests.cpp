// What a project method's entry reads from its attributes, and the legacy record built from them.
#include <cstring>

#include "CatalogTestSupport.h"
#include "VUniToMacConverter.h"

using namespace nuxo;
using namespace catalog_test;

namespace {

const ::testing::Environment* const kZip = ::testing::AddGlobalTestEnvironment(new ZipComponentEnvironment);

class MethodInfo : public ShopCatalogTest {
protected:
    VRefPtr<VMethodInfo_json> Info(const char* attributes, bool trashed = false, const char* name = "M") {
        return VRefPtr<VMethodInfo_json>::Adopt(
            new VMethodInfo_json(fDatabase.Get(), 7, S(name), trashed, ParseObject(attributes).Get()));
    }
};

TEST_F(MethodInfo, FlagsFollowTheReadingRules) {
    struct Case {
        const char* attributes;
        bool visible;
        int32_t threadSafety;
        EMethodRESTMode rest;
        int16_t restTable;
    } cases[] = {
        {"{}", true, 0, eMethodREST_None, 0},
        // Only a JSON true counts.
        {"{\"invisible\":\"true\"}", true, 0, eMethodREST_None, 0},
        {"{\"invisible\":1}", true, 0, eMethodREST_None, 0},
        {"{\"invisible\":null}", true, 0, eMethodREST_None, 0},
        {"{\"invisible\":true}", false, 0, eMethodREST_None, 0},
        {"{\"preemptive\":\"indifferent\"}", true, 0, eMethodREST_None, 0},
        {"{\"preemptive\":5}", true, 0, eMethodREST_None, 0},
        {"{\"preemptive\":\"capable\"}", true, 2, eMethodREST_None, 0},
        {"{\"preemptive\":\"incapable\"}", true, 1, eMethodREST_None, 0},
        {"{\"publishedZqMobile\":{\"scope\":\"everything\",\"table\":\"Customers\"}}", true, 0, eMethodREST_None, 1},
        {"{\"publishedZqMobile\":{\"scope\":\"currentRecord\",\"table\":\"customers\"}}", true, 0,
         eMethodREST_CurrentRecord, 1},
        {"{\"publishedZqMobile\":{\"scope\":\"table\",\"table\":\"NoSuchTable\"}}", true, 0, eMethodREST_Table, 0},
        {"{\"publishedZqMobile\":\"table\"}", true, 0, eMethodREST_None, 0},
    };
    for (const Case& c : cases) {
        VRefPtr<VMethodInfo_json> info = Info(c.attributes);
        EXPECT_EQ(info->IsVisible(false), c.visible) << c.attributes;
        EXPECT_TRUE(info->IsVisible(true)) << c.attributes;
        EXPECT_EQ(info->GetThreadSafety(), c.threadSafety) << c.attributes;
        EXPECT_EQ(info->GetRESTMode(), c.rest) << c.attributes;
        EXPECT_EQ(info->GetRESTTable(), c.restTable) << c.attributes;
    }
    EXPECT_FALSE(Info("{}", true)->IsVisible(true));
}

TEST_F(MethodInfo, IconsPutThePublicationsFirst) {
    struct Case {
        const char* attributes;
        bool trashed;
        int32_t icon;
    } cases[] = {
        {"{\"publishedSoap\":true,\"publishedWsdl\":true}", false, 613},
        {"{\"publishedSoap\":true}", false, 611},
        {"{\"publishedSoap\":true}", true, 611},
        {"{\"publishedWeb\":true}", false, 612},
        {"{}", true, 618},
        {"{\"invisible\":true}", false, 618},
        {"{}", false, 602},
    };
    for (const Case& c : cases) EXPECT_EQ(Info(c.attributes, c.trashed)->GetIconID(), c.icon) << c.attributes;
}

TEST_F(MethodInfo, NamesAndCompilerMethods) {
    EXPECT_TRUE(Info("{}", false, "Compiler_Init")->IsCompilerMethod());
    EXPECT_TRUE(Info("{}", false, "CompilerMethods")->IsCompilerMethod());
    EXPECT_FALSE(Info("{}", false, "Compile")->IsCompilerMethod());
    VString name;
    Info("{}", false, "Plain")->GetDecoratedName(name);
    EXPECT_EQ(U8(name), "Plain");
    // A component's method names its database.
    class Component : public VZqDatabase {
    public:
        explicit Component(VZqDatabase* host) : fHost(host) {}
        bool IsComponent() const override { return true; }
        VZqDatabase* GetHostDatabase() const override { return fHost; }
        void GetName(VString& outName, bool) const override { outName = VString("Tools"); }
        VZqDatabase* fHost;
    };
    VRefPtr<Component> component = VRefPtr<Component>::Adopt(new Component(fDatabase.Get()));
    VMethodInfo_json info(component.Get(), 1, S("Helper"), false, ParseObject("{}").Get());
    info.GetDecoratedName(name);
    EXPECT_EQ(U8(name), "Helper (Tools)");
}

TEST_F(MethodInfo, TheLegacyRecordFromAttributes) {
    struct Case {
        const char* attributes;
        uint8_t soapBefore, wsdlBefore, restBefore;
        int16_t tableBefore;
        uint8_t soap, wsdl, rest;
        int16_t table;
    } cases[] = {
        // SOAP false clears WSDL; WSDL true needs SOAP.
        {"{\"publishedSoap\":false,\"publishedWsdl\":true}", 1, 1, 0, 0, 0, 0, 0, 0},
        {"{\"publishedWsdl\":true}", 0, 0, 0, 0, 0, 0, 0, 0},
        {"{\"publishedWsdl\":true}", 1, 0, 0, 0, 1, 1, 0, 0},
        // A table that does not exist leaves the publication; "none" clears it.
        {"{\"publishedZqMobile\":{\"scope\":\"table\",\"table\":\"Nothing\"}}", 0, 0, 2, 1, 0, 0, 2, 1},
        {"{\"publishedZqMobile\":{\"scope\":\"none\",\"table\":\"Customers\"}}", 0, 0, 2, 1, 0, 0, 0, 0},
        {"{\"publishedZqMobile\":{\"scope\":\"odd\",\"table\":\"Customers\"}}", 0, 0, 0, 0, 0, 0, 0, 0},
        // A table alone keeps the scope there is, or clears a publication there is not.
        {"{\"publishedZqMobile\":{\"table\":\"Customers\"}}", 0, 0, 2, 0, 0, 0, 2, 1},
        {"{\"publishedZqMobile\":{\"table\":\"Customers\"}}", 0, 0, 0, 1, 0, 0, 0, 0},
        {"{\"publishedZqMobile\":{\"scope\":\"currentSelection\",\"table\":\"customers\"}}", 0, 0, 0, 0, 0, 0, 3, 1},
    };
    for (const Case& c : cases) {
        procrec record;
        std::memset(&record, 0, sizeof(record));
        record.soap = c.soapBefore;
        record.wsdl = c.wsdlBefore;
        record.restMode = c.restBefore;
        record.restTable = c.tableBefore;
        EXPECT_EQ(UpdateLegacyInfosWithAttributes(ParseObject(c.attributes).Get(), fDatabase.Get(), record, false), 0);
        EXPECT_EQ(int32_t(record.soap), c.soap) << c.attributes;
        EXPECT_EQ(int32_t(record.wsdl), c.wsdl) << c.attributes;
        EXPECT_EQ(int32_t(record.restMode), c.rest) << c.attributes;
        EXPECT_EQ(int32_t(record.restTable), c.table) << c.attributes;
    }
    procrec record{};
    EXPECT_EQ(UpdateLegacyInfosWithAttributes(ParseObject("{}").Get(), nullptr, record, false), 3);

    // A project entry's record: name, number, and the flags of its attributes.
    VUniToMacConverter::SetLanguageSupportFolder(std::string(ZQ_STAGED_RESOURCES) + "Language Support/");
    Info("{\"shared\":true,\"preemptive\":\"capable\",\"executedOnServer\":1}", true, "Exported")->GetLegacyInfo(record);
    EXPECT_EQ(record.name[0], 8);
    EXPECT_EQ(std::memcmp(record.name + 1, "Exported", 8), 0);
    EXPECT_EQ(int32_t(record.number), 7);
    EXPECT_EQ(int32_t(record.shared), 1);
    EXPECT_EQ(int32_t(record.threadSafety), 2);
    EXPECT_EQ(int32_t(record.server), 0);
    EXPECT_EQ(int32_t(record.trashed), 1);
}

}  // namespace
