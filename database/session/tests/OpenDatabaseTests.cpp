// What the open database answers from its parameter record and its settings: compatibility,
// XPath, dot syntax, colour scheme; its names, components and flushing.
#include <string>

#include "FileTestSupport.h"
#include "SessionTestSupport.h"
#include "VZqDatabase.h"
#include "markfold/VPreferences.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VRefPtr.h"

using namespace nuxo;
using namespace session_test;

namespace {

class OpenDatabaseTest : public SessionTest {
protected:
    // A settings store whose own level lies over a root level, both in the scratch folder.
    VRefPtr<VPreferences> Settings() {
        VRefPtr<VFile> rootFile = VRefPtr<VFile>::Adopt(new VFile(File("root" + std::to_string(fCount) + ".xml")));
        VRefPtr<VFile> ownFile = VRefPtr<VFile>::Adopt(new VFile(File("own" + std::to_string(fCount) + ".xml")));
        ++fCount;
        fRoot = VRefPtr<VPreferences>::Adopt(VPreferences::Create(rootFile.Get(), nullptr));
        return VRefPtr<VPreferences>::Adopt(VPreferences::Create(ownFile.Get(), fRoot.Get()));
    }
    VRefPtr<VPreferences> fRoot;
    int32_t fCount = 0;
};

class HostedDatabase : public VZqDatabase {
public:
    VZqDatabase* GetHostDatabase() const override { return fHost; }
    VZqDatabase* fHost = nullptr;
};

TEST_F(OpenDatabaseTest, CompatibilityXPathAndDotSyntaxFromTheRecord) {
    struct Case {
        const char* what;
        bool record;
        int32_t structureVersion, parameterVersion;
        uint16_t word;
        uint16_t compatibility;
        bool xpath, dot;
    } cases[] = {
        {"no record", false, 0, 0, 0, 0x1800, false, false},
        {"parameter version 24 ignores the word", true, 26, 24, 0x1900, 0x1800, false, true},
        {"parameter version 25 reads it", true, 26, 25, 0x1900, 0x1900, true, true},
        {"a word of 0 is 0x1800", true, 26, 25, 0, 0x1800, false, true},
        {"0x182F", true, 22, 25, 0x182F, 0x182F, false, false},
        {"0x1830", true, 23, 25, 0x1830, 0x1830, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VRefPtr<VZqDatabase> database = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
        if (c.record) database->SetParameterRecordVersions(c.structureVersion, c.parameterVersion, c.word);
        VRefPtr<VPreferences> settings = Settings();
        database->SetSettings(settings.Get());
        EXPECT_EQ(database->GetCompatibilityVersion(), c.compatibility);
        EXPECT_EQ(database->WithStandardXPath(), c.xpath);
        EXPECT_EQ(database->WithDotSyntax(), c.dot);
        // Set at the settings' own level, or at the level above, the setting wins.
        settings->SetValue(SettingsDatabaseMisc::standard_xpath, !c.xpath, false);
        settings->SetValue(SettingsDatabaseMisc::accept_dot_syntax, !c.dot, false);
        EXPECT_EQ(database->WithStandardXPath(), !c.xpath);
        EXPECT_EQ(database->WithDotSyntax(), c.record ? !c.dot : false);
    }
    // A project gives its own compatibility version.
    VRefPtr<VZqDatabase> project = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
    project->SetParameterRecordVersions(26, 25, 0x1900);
    project->SetProject(true, 0);
    project->SetProjectCompatibilityVersion(0x1835);
    EXPECT_EQ(project->GetCompatibilityVersion(), 0x1835);
    EXPECT_TRUE(project->WithStandardXPath());
    // Without settings there is no dot syntax, whatever the record says.
    project->SetSettings(nullptr);
    EXPECT_FALSE(project->WithDotSyntax());
}

TEST_F(OpenDatabaseTest, AnExplicitSettingOfTheParentLevelWinsToo) {
    VRefPtr<VZqDatabase> database = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
    database->SetParameterRecordVersions(26, 25, 0x1900);
    // A chain of three: the root level's value is only a default; the middle level's is explicit.
    VRefPtr<VPreferences> middle = Settings();
    VRefPtr<VFile> lowFile = VRefPtr<VFile>::Adopt(new VFile(File("low.xml")));
    VRefPtr<VPreferences> low = VRefPtr<VPreferences>::Adopt(VPreferences::Create(lowFile.Get(), middle.Get()));
    database->SetSettings(low.Get());
    fRoot->SetValue(SettingsDatabaseMisc::standard_xpath, false, false);
    EXPECT_TRUE(database->WithStandardXPath());
    middle->SetValue(SettingsDatabaseMisc::standard_xpath, false, false);
    EXPECT_FALSE(database->WithStandardXPath());
}

TEST_F(OpenDatabaseTest, ColourScheme) {
    VRefPtr<VZqDatabase> binary = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
    VRefPtr<VPreferences> settings = Settings();
    settings->SetValue(SettingsUser::color_scheme, VString("dark"), false);
    binary->SetSettings(settings.Get());
    binary->SetColorScheme(eColorSchemeDark);
    EXPECT_EQ(binary->GetColorScheme(), eColorSchemeLight);

    VRefPtr<HostedDatabase> project = VRefPtr<HostedDatabase>::Adopt(new HostedDatabase);
    project->SetProject(true, 0);
    EXPECT_EQ(project->GetColorScheme(), eColorSchemeNone);
    project->SetSettings(settings.Get());
    EXPECT_EQ(project->GetColorScheme(), eColorSchemeDark);
    project->SetColorScheme(eColorSchemeLight);
    EXPECT_EQ(project->GetColorScheme(), eColorSchemeLight);
    // No own scheme: the host's.
    VRefPtr<HostedDatabase> component = VRefPtr<HostedDatabase>::Adopt(new HostedDatabase);
    component->SetProject(true, 0);
    component->fHost = project.Get();
    EXPECT_EQ(component->GetColorScheme(), eColorSchemeLight);
    EXPECT_EQ(VZqDatabase::ColorSchemeFromName(VString("DARK")), eColorSchemeDark);
    EXPECT_EQ(VZqDatabase::ColorSchemeFromName(VString("sepia")), eColorSchemeNone);
}

TEST_F(OpenDatabaseTest, NamesComponentsAndFlushing) {
    VRefPtr<VZqDatabase> database = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
    VString name;
    database->GetName(name, false);
    EXPECT_EQ(nuxo::test::U8(name), "unknown");
    database->GetStructureFileName(name);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(database->RetainPackageFolder(), nullptr);
    // The publication name, else the name without extension.
    EXPECT_FALSE(database->GetPublishingName(name));
    EXPECT_EQ(nuxo::test::U8(name), "unknown");
    VRefPtr<VPreferences> settings = Settings();
    settings->SetValue(SettingsServer::publication_name, VString("shop"), false);
    database->SetSettings(settings.Get());
    EXPECT_TRUE(database->GetPublishingName(name));
    EXPECT_EQ(nuxo::test::U8(name), "shop");

    const struct {
        const char* in;
        const char* out;
    } names[] = {{"Shop.ZqB", "Shop"}, {"Shop.ZqC", "Shop"}, {"Shop.ZqB.ZqC", "Shop.ZqB"}, {"Shop.zqb", "Shop.zqb"},
                 {"Shop", "Shop"},     {"", ""},             {".ZqB", ""}};
    for (const auto& n : names) {
        VString text(n.in);
        VZqDatabase::_RemoveStructureExtension(text);
        EXPECT_EQ(nuxo::test::U8(text), n.out) << n.in;
    }

    // Components are numbered from 1 in load order.
    VRefPtr<VZqDatabase> first = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
    VRefPtr<VZqDatabase> second = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
    database->AddComponent(first.Get());
    database->AddComponent(second.Get());
    EXPECT_EQ(database->CountComponents(), 2);
    EXPECT_EQ(database->GetNthComponent(0), nullptr);
    EXPECT_EQ(database->GetNthComponent(1), first.Get());
    EXPECT_EQ(database->GetNthComponent(2), second.Get());
    EXPECT_EQ(database->GetNthComponent(3), nullptr);
    EXPECT_EQ(first->GetRefCount(), 2);

    const int32_t origins[][2] = {{1, 201}, {2, 203}, {3, 205}, {4, 206}, {0, 206}, {-1, 206}};
    for (const auto& o : origins) EXPECT_EQ(VZqDatabase::FlushOrigin(o[0]), o[1]) << o[0];
    database->FlushData(true, true, 1);  // no engine base: nothing to flush
    database->FlushStructure(true);

    // Its own file-system namespace below the process's.
    ASSERT_NE(database->GetFileSystemNamespace(), nullptr);
    EXPECT_EQ(database->GetFileSystemNamespace()->GetParent(), fProcess->GetFileSystemNamespace());
    EXPECT_EQ(database->GetDefaultDialectCode(), 0xFFFFFFFEu);
}

TEST_F(OpenDatabaseTest, NestedTransactionsFollowTheHost) {
    VRefPtr<HostedDatabase> host = VRefPtr<HostedDatabase>::Adopt(new HostedDatabase);
    VRefPtr<HostedDatabase> component = VRefPtr<HostedDatabase>::Adopt(new HostedDatabase);
    component->fHost = host.Get();
    VRefPtr<VPreferences> own = Settings();
    own->SetValue(SettingsDatabaseMisc::allow_nested_transactions, true, false);
    component->SetSettings(own.Get());
    EXPECT_FALSE(component->AreMultiLevelTransactionsAllowed());  // the host has no settings
    host->SetSettings(own.Get());
    EXPECT_TRUE(component->AreMultiLevelTransactionsAllowed());
    component->fHost = nullptr;
    EXPECT_TRUE(component->AreMultiLevelTransactionsAllowed());
}

}  // namespace
