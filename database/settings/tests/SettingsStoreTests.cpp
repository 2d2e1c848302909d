// The settings resource of binary databases and the compatibility settings list.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CPseudoResContainer.h"
#include "FileTestSupport.h"
#include "SettingsKeys.h"
#include "VDBSettingsDelegate.h"
#include "VZqDatabase.h"
#include "markfold/VPreferences.h"
#include "nuxo/Kernel.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VXMLParser.h"

using namespace nuxo;

namespace {

constexpr uint32_t kDBSt = MakeOsType("DBSt");

// Resources kept in memory, with a switch that makes every call fail.
class MemoryContainer : public CPseudoResContainer {
public:
    MemoryContainer() : CPseudoResContainer(nullptr, false, nullptr) {}

    std::map<std::pair<uint32_t, int32_t>, std::string> fResources;
    bool fFail = false;

    int16_t AddResData(const void* data, int32_t size, uint32_t type, int32_t number, const VResourceInfo*,
                       uint32_t*, bool) override {
        if (fFail) return kResFailed;
        fResources[{type, number}] = std::string(static_cast<const char*>(data), size_t(size));
        return kResOK;
    }
    int16_t GetResBlob(uint32_t type, int32_t number, bool, VBlob& outBlob, bool*) override {
        if (fFail) return kResFailed;
        auto found = fResources.find({type, number});
        if (found == fResources.end()) return kResNotFound;
        outBlob.FromData(found->second.data(), found->second.size());
        return kResOK;
    }
};

}  // namespace

TEST(DBSettingsDelegate, KeepsTheSettingsAsOneResource) {
    MemoryContainer container;
    VValueBag bag;
    // No resource yet: an empty document, read successfully.
    VLong one;
    one.FromLong(1);
    bag.SetAttribute(StPackedDictionaryKey("left"), one);
    ASSERT_TRUE(VDBSettingsDelegate::ReadPreferences(&container, bag));
    EXPECT_TRUE(bag.IsEmpty());

    VValueBag settings;
    VLong cache;
    cache.FromLong(400);
    settings.SetAttribute(StPackedDictionaryKey("cache"), cache);
    settings.SetAttribute(StPackedDictionaryKey("name"), VString("été"));
    auto same = [](const VValueBag& read) {
        VLong cache;
        VString name;
        return read.GetAttribute(StPackedDictionaryKey("cache"), cache) && cache.GetLong() == 400 &&
               read.GetAttribute(StPackedDictionaryKey("name"), name) && name.EqualToStringRaw(VString("été"));
    };
    ASSERT_TRUE(VDBSettingsDelegate::WritePreferences(&container, settings));
    ASSERT_EQ(container.fResources.count({kDBSt, 0}), 1u);

    VRefPtr<VDBSettingsDelegate> delegate = VRefPtr<VDBSettingsDelegate>::Adopt(new VDBSettingsDelegate(&container));
    VRefPtr<VValueBag> read = VRefPtr<VValueBag>::Adopt(delegate->DoReadPreferences());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(same(*read));
    read = VRefPtr<VValueBag>::Adopt(delegate->DoReadPreferencesIfNecessary());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(same(*read));

    // Bytes that are no bag, a failing store, and no store at all.
    container.fResources[{kDBSt, 0}] = std::string("\xFF\xFF\xFF\x7F garbage", 12);
    EXPECT_EQ(delegate->DoReadPreferences(), nullptr);
    container.fFail = true;
    EXPECT_FALSE(delegate->DoWritePreferences(settings));
    EXPECT_EQ(delegate->DoReadPreferences(), nullptr);
    EXPECT_FALSE(VDBSettingsDelegate::WritePreferences(nullptr, settings));
    EXPECT_FALSE(VDBSettingsDelegate::ReadPreferences(nullptr, bag));
    VDBSettingsDelegate without(nullptr);
    EXPECT_EQ(without.DoReadPreferences(), nullptr);
}

TEST(DBSettingsDelegate, ServesAPreferenceStore) {
    MemoryContainer container;
    VRefPtr<VDBSettingsDelegate> delegate = VRefPtr<VDBSettingsDelegate>::Adopt(new VDBSettingsDelegate(&container));
    {
        VRefPtr<VPreferences> store = VRefPtr<VPreferences>::Adopt(new VPreferences(delegate.Get(), nullptr));
        EXPECT_EQ(store->GetValue(SettingsDatabaseMisc::unicode_mode), SettingsDatabaseMisc::unicode_mode.GetDefault());
        store->SetValue(SettingsDatabaseMisc::unicode_mode, false, false);
        ASSERT_TRUE(store->Save());
    }
    VRefPtr<VPreferences> again = VRefPtr<VPreferences>::Adopt(new VPreferences(delegate.Get(), nullptr));
    EXPECT_FALSE(again->GetValue(SettingsDatabaseMisc::unicode_mode));
}

namespace {

class CompatibilityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VXMLParser::Init(); }

    // A database with a parameter record of that structure version and a settings store (the
    // user's level over a root level).
    VRefPtr<VZqDatabase> Database(int32_t structureVersion, bool project = false, bool remote = false) {
        auto database = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
        database->SetParameterRecordVersions(structureVersion, 25, 0x1900);
        database->SetProject(project, 0);
        database->SetRemote(remote);
        VRefPtr<VFile> rootFile = VRefPtr<VFile>::Adopt(new VFile(nuxo::test::S(fScratch.Posix("root.xml")), FPS_POSIX));
        VRefPtr<VFile> userFile = VRefPtr<VFile>::Adopt(new VFile(nuxo::test::S(fScratch.Posix("user.xml")), FPS_POSIX));
        fRoot = VRefPtr<VPreferences>::Adopt(VPreferences::Create(rootFile.Get(), nullptr));
        VRefPtr<VPreferences> user = VRefPtr<VPreferences>::Adopt(VPreferences::Create(userFile.Get(), fRoot.Get()));
        database->SetSettings(user.Get());
        return database;
    }

    static std::vector<std::string> List(const VZqDatabase* database, std::vector<int32_t>* outKinds = nullptr) {
        std::vector<VString> paths, attributes;
        std::vector<int32_t> kinds;
        VSettingsAndCompatibilities::GetSettingsCompatibilities(database, paths, attributes, kinds);
        EXPECT_EQ(paths.size(), attributes.size());
        EXPECT_EQ(paths.size(), kinds.size());
        std::vector<std::string> entries;
        for (size_t i = 0; i < paths.size(); ++i)
            entries.push_back(nuxo::test::U8(paths[i]) + "@" + nuxo::test::U8(attributes[i]));
        if (outKinds != nullptr) *outKinds = kinds;
        return entries;
    }

    static bool Has(const std::vector<std::string>& entries, const std::string& attribute) {
        for (const std::string& entry : entries)
            if (entry.substr(entry.find('@') + 1) == attribute) return true;
        return false;
    }

    nuxo::test::ScratchFolder fScratch;
    VRefPtr<VPreferences> fRoot;
};

}  // namespace

TEST_F(CompatibilityTest, CurrentStructuresListOnlyWhatIsAlwaysListedOrChanged) {
    VRefPtr<VZqDatabase> database = Database(26);
    std::vector<int32_t> kinds;
    std::vector<std::string> entries = List(database.Get(), &kinds);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "/preferences/com.zq/server/network/options@use_legacy_network_layer");
    EXPECT_TRUE(Has(entries, "generate_applications_for_read_only_deployment"));
    EXPECT_EQ(kinds, (std::vector<int32_t>{6, 6}));
    EXPECT_FALSE(Has(entries, "unicode_mode"));

    // Changed from true, the Unicode mode is listed; set back to true, no longer.
    database->GetSettings()->SetValue(SettingsDatabaseMisc::unicode_mode, false, false);
    EXPECT_TRUE(Has(List(database.Get()), "unicode_mode"));
    database->GetSettings()->SetValue(SettingsDatabaseMisc::unicode_mode, true, false);
    EXPECT_FALSE(Has(List(database.Get()), "unicode_mode"));

    // A project never lists the read-only deployment setting.
    EXPECT_FALSE(Has(List(Database(26, true).Get()), "generate_applications_for_read_only_deployment"));
}

TEST_F(CompatibilityTest, OlderStructuresListTheirSettingsInOrder) {
    std::vector<int32_t> kinds;
    std::vector<std::string> entries = List(Database(14).Get(), &kinds);
    ASSERT_GE(entries.size(), 20u);
    EXPECT_EQ(entries[0], "/preferences/com.zq/interface/misc@fields_enterable_in_dialogs");
    EXPECT_EQ(kinds[2], 9);  // "platform" is a long integer
    EXPECT_TRUE(Has(entries, "use_new_context_ref_mode"));
    EXPECT_NE(entries[6].find("/standalone_server/"), std::string::npos) << entries[6];
    EXPECT_NE(List(Database(16, false, true).Get())[0].find("/remote/"), std::string::npos);

    std::vector<std::string> twenty = List(Database(20).Get());
    EXPECT_FALSE(Has(twenty, "automatic_variables_management"));
    EXPECT_TRUE(Has(twenty, "store_unicode_tokens"));
    EXPECT_TRUE(Has(List(Database(19).Get()), "automatic_variables_management"));
    EXPECT_TRUE(Has(List(Database(23).Get()), "accept_dot_syntax"));
    EXPECT_FALSE(Has(List(Database(24).Get()), "allow_json_dates"));
}

TEST_F(CompatibilityTest, StandardXPathFollowsTheCompatibilityVersionOrAnExplicitSetting) {
    VRefPtr<VZqDatabase> database = Database(26);
    database->SetParameterRecordVersions(26, 25, 0x1820);
    EXPECT_TRUE(Has(List(database.Get()), "standard_xpath"));
    database->SetParameterRecordVersions(26, 25, 0x1830);
    EXPECT_FALSE(Has(List(database.Get()), "standard_xpath"));
    database->GetSettings()->SetValue(SettingsDatabaseMisc::standard_xpath,
                                      SettingsDatabaseMisc::standard_xpath.GetDefault(), false);
    EXPECT_TRUE(Has(List(database.Get()), "standard_xpath"));
    // An old parameter record has no compatibility version of its own: 0x1800.
    database->SetParameterRecordVersions(26, 24, 0x1900);
    EXPECT_EQ(database->GetCompatibilityVersion(), 0x1800);
}

TEST_F(CompatibilityTest, NothingWithoutRecordVersionOrSettings) {
    EXPECT_TRUE(List(nullptr).empty());
    auto bare = VRefPtr<VZqDatabase>::Adopt(new VZqDatabase);
    EXPECT_TRUE(List(bare.Get()).empty());
    EXPECT_TRUE(List(Database(0).Get()).empty());
    VRefPtr<VZqDatabase> database = Database(14);
    database->SetSettings(nullptr);
    EXPECT_TRUE(List(database.Get()).empty());
}
