// The application database's settings levels and engine cache, its session services, and the
// database parameters: request 71's bytes, the scheduler settings and the dispatch of selectors.
#include <cstring>
#include <vector>

#include "DatabaseParameters.h"
#include "FileTestSupport.h"
#include "SessionTestSupport.h"
#include "SettingsKeys.h"
#include "VZqDatabase_application_impl.h"
#include "VZqScheduler.h"
#include "VZqUserLockManager.h"
#include "markfold/VPreferences.h"
#include "nuxo/VPtrStream.h"

using namespace nuxo;
using namespace session_test;

namespace {

constexpr int64_t kMiB = 1048576;

// The engine grants the cache the test says, whatever was asked.
class GrantingManager : public RecordingManager {
public:
    int64_t GetCacheSize() const override { return fGranted; }
    int64_t fGranted = 0;
};

class SessionServices : public SessionTest {
protected:
    // Settings kept in a file of the scratch folder (never written unless saved).
    VRefPtr<VPreferences> NewSettings(const std::string& inName, VPreferences* inParent = nullptr) {
        VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(File(inName)));
        return VRefPtr<VPreferences>::Adopt(VPreferences::Create(file.Get(), inParent));
    }
    VRefPtr<VZqDatabase_application_impl> NewDatabase() {
        return VRefPtr<VZqDatabase_application_impl>::Adopt(new VZqDatabase_application_impl(nullptr, false, false));
    }
};

TEST_F(SessionServices, TheCacheGrantedAgainstTheFixedSizeAsked) {
    struct Case {
        const char* what;
        int32_t fixedMiB;
        int64_t granted;
        bool accepted, alert, dialog;
    } cases[] = {
        {"512 MiB, 511.5 granted: short by less than 1 MiB and 1 %", 512, 512 * kMiB - kMiB / 2, true, false, false},
        {"50 MiB, 49.4 granted: short by 1.2 %, the refused dialog", 50, 50 * kMiB - kMiB * 6 / 10, false, false, true},
        {"48 MiB granted of 50: short by more than 1 MiB, 91/123", 50, 48 * kMiB, false, true, false},
        {"all of it", 50, 50 * kMiB, true, false, false},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VRefPtr<GrantingManager> manager = VRefPtr<GrantingManager>::Adopt(new GrantingManager);
        manager->fGranted = c.granted;
        VRefPtr<VZqDatabase_application_impl> database = NewDatabase();
        database->SetDBZqManager(manager.Get());
        VRefPtr<VPreferences> settings = NewSettings("cache" + std::to_string(n++) + ".xml");
        settings->SetValue(SettingsCacheDBZq::adaptative, false, false);
        settings->SetValue(SettingsCacheDBZq::size_fixed, c.fixedMiB, false);
        database->SetSettings(settings.Get());
        AnsweringAlerts alerts(eAlertOK);
        EXPECT_EQ(database->_Init_DatabaseCache(), c.accepted);
        EXPECT_EQ(!alerts.fTexts.empty() && alerts.fTexts[0].rfind("91/123", 0) == 0, c.alert)
            << ::testing::PrintToString(alerts.fTexts);
        if (c.dialog) {
            EXPECT_TRUE(alerts.fTexts.empty());
        }
    }
}

TEST_F(SessionServices, SettingsLevels) {
    const std::string shop = fFolder + "/Shop";
    std::filesystem::copy(std::string(ZQ_FIXTURES_DIR) + "/projects/Shop", shop, std::filesystem::copy_options::recursive);
    VRefPtr<VFile> project = VRefPtr<VFile>::Adopt(new VFile(VString((shop + "/Project/Shop.ZqProject").c_str()), FPS_POSIX));
    VRefPtr<VZqDatabase_application_impl> database = NewDatabase();
    VRefPtr<GrantingManager> manager = VRefPtr<GrantingManager>::Adopt(new GrantingManager);
    manager->fGranted = 1024 * kMiB;
    database->SetDBZqManager(manager.Get());
    ASSERT_TRUE(database->_Init_Project(project.Get()));
    // Whatever lies in the user folders, user settings not allowed: the structure settings rule.
    std::filesystem::create_directories(shop + "/Settings");
    std::ofstream(shop + "/Settings/settings.ZqSettings") << "<preferences/>";
    ASSERT_TRUE(database->_Init_Settings(false));
    VPreferences* structure = database->GetNonOverridenSettings();
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(database->GetSettings(), structure);

    structure->SetValue(SettingsDatabaseMisc::allow_user_settings, true, false);
    // A data file in the package folder: no data file level.
    VRefPtr<VFile> inPackage = VRefPtr<VFile>::Adopt(new VFile(VString((shop + "/data.ZqD").c_str()), FPS_POSIX));
    EXPECT_TRUE(database->_Init_UserDataSettings(inPackage.Get()));
    EXPECT_EQ(database->GetSettings(), structure);
    // Elsewhere: the data file's level lies over the others, and goes when another file opens.
    std::filesystem::create_directories(fFolder + "/Elsewhere");
    VRefPtr<VFile> elsewhere = VRefPtr<VFile>::Adopt(new VFile(VString((fFolder + "/Elsewhere/data.ZqD").c_str()), FPS_POSIX));
    EXPECT_TRUE(database->_Init_UserDataSettings(elsewhere.Get()));
    ASSERT_NE(database->GetSettings(), structure);
    EXPECT_EQ(database->GetSettings()->GetParent(), structure);
    EXPECT_TRUE(database->_Init_UserDataSettings(inPackage.Get()));
    EXPECT_EQ(database->GetSettings(), structure);
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/Elsewhere/Settings"));

    // The user levels only to a holder of the database settings lock.
    VRefPtr<VZqUserLockManager> locks = VRefPtr<VZqUserLockManager>::Adopt(VZqUserLockManager::Create(database.Get()));
    VRefPtr<VZqUserLock> other = VRefPtr<VZqUserLock>::Adopt(locks->AcquireDatabaseMethodList(0, nullptr, nullptr));
    ASSERT_TRUE(other);
    EXPECT_EQ(database->GetUserSettings(other.Get()), nullptr);
    EXPECT_EQ(database->GetUserSettings(nullptr), nullptr);
    EXPECT_TRUE(database->_Init_UserDataSettings(elsewhere.Get()));
    VRefPtr<VZqUserLock> settingsLock = VRefPtr<VZqUserLock>::Adopt(locks->AcquireDatabaseSettings(0, nullptr, nullptr));
    ASSERT_TRUE(settingsLock);
    EXPECT_EQ(database->GetUserDataFileSettings(settingsLock.Get()), database->GetSettings());
    EXPECT_EQ(database->GetUserDataFileSettings(other.Get()), nullptr);
}

TEST_F(SessionServices, AllowDenyEntries) {
    struct Element {
        const char* address;
        int allow;  // -1: no "allow"
    };
    struct Case {
        const char* what;
        std::vector<Element> elements;
        std::vector<std::string> entries;
    } cases[] = {
        {"\"*\" allowed alone: no entry", {{"*", 1}}, {}},
        {"\"*\" among two", {{"*", 1}, {"10.0.0.1", 0}}, {"+*", "-10.0.0.1"}},
        {"an empty address or no allow gives none", {{"", 1}, {"1.2.3.4", -1}, {"5.6.7.8", 1}}, {"+5.6.7.8"}},
        {"at most 63 bytes", {{"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnop", 0}},
         {"-abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijk"}},
        {"\"*\" denied alone", {{"*", 0}}, {"-*"}},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VRefPtr<VPreferences> settings = NewSettings("ip" + std::to_string(n++) + ".xml");
        VRefPtr<VValueBag> table =
            VRefPtr<VValueBag>::Adopt(settings->RetainBag(VString("com.zq/server/ip_config/allow_deny_table"), true));
        ASSERT_TRUE(table);
        for (const Element& e : c.elements) {
            VRefPtr<VValueBag> element = VRefPtr<VValueBag>::Adopt(new VValueBag);
            element->SetAttribute(SettingsServer::IPConfig::address, VString(e.address));
            if (e.allow >= 0) {
                VBoolean allow;
                allow.FromBoolean(e.allow);
                element->SetAttribute(SettingsServer::IPConfig::allow, allow);
            }
            table->AddElement(SettingsServer::IPConfig::allow_deny, element.Get());
        }
        // A user level above finds the structure's table.
        VRefPtr<VPreferences> user = NewSettings("ipuser" + std::to_string(n) + ".xml", settings.Get());
        EXPECT_EQ(VZqDatabase_application_impl::BuildServerAllowDenyEntries(user.Get()), c.entries);
        VZqDatabase_application_impl::_SetupServerAllowDenyForSettings(user.Get());
        EXPECT_EQ(VZqDatabase_application_impl::GetServerAllowDenyTable(), c.entries);
    }
    VZqDatabase_application_impl::_SetupServerAllowDenyForSettings(nullptr);
}

TEST_F(SessionServices, RegisterPollingRestartRequestBusyMarkAndOpeningTime) {
    VRefPtr<VZqDatabase_application_impl> database = NewDatabase();
    database->SetRegisterPolling(10);
    EXPECT_EQ(database->GetRegisterPollingPeriod(), 60);
    database->SetRegisterPolling(90);
    EXPECT_EQ(database->GetRegisterPollingPeriod(), 90);

    EXPECT_EQ(database->SendRestartServerRequest(nullptr, true), MakeNuxoError(3));
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    EXPECT_NE(database->SendRestartServerRequest(bag.Get(), true), VE_OK);
    EXPECT_TRUE(bag->AttributeExists(StPackedDictionaryKey("last_user_uuid")));

    database->SetProcessOneIsBusy(true);
    database->SetProcessOneIsBusy(true);
    database->SetProcessOneIsBusy(false);
    EXPECT_TRUE(database->IsProcessOneIsBusy());
    database->SetProcessOneIsBusy(false);
    EXPECT_FALSE(database->IsProcessOneIsBusy());

    VTime opened;
    VDuration since;
    database->GetOpeningTime(opened, &since);
    EXPECT_TRUE(since.IsNull());

    // Nested use of the shared connection by one task.
    EXPECT_EQ(database->RetainSharedConnection(), nullptr);
    EXPECT_EQ(database->RetainSharedConnection(), nullptr);
    database->ReleaseSharedConnection();
    database->ReleaseSharedConnection();
}

TEST_F(SessionServices, RequestSeventyOneInBothByteOrders) {
    struct Case {
        bool swap;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {false, {1, 1, 0, 13, 0, 0, 0, 0xE0, 0xE3, 0xFF, 0xFF}},
        {true, {1, 0, 1, 0, 0, 0, 13, 0xFF, 0xFF, 0xE3, 0xE0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swap);
        VPtrStream stream;
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        // The stream swaps when the peer's byte order differs from this (little-endian) machine's.
        stream.SetNeedSwap(c.swap);
        WriteGetSetDBParamRequest(stream, 1, 13, true, -7200);
        stream.CloseWriting();
        ASSERT_EQ(stream.GetDataSize(), 11u);
        const auto* data = static_cast<const uint8_t*>(stream.GetDataPtr());
        EXPECT_EQ(std::vector<uint8_t>(data, data + 11), c.bytes);
    }
}

TEST_F(SessionServices, SchedulerSettings) {
    VRefPtr<VPreferences> settings = NewSettings("cpu.xml");
    int16_t busyInterval = 0, busyWait = 0, idleWait = 0;
    // Nothing stored: the standard values of stand-alone.
    LoadSchedulerValues(settings.Get(), kSchedulerModeServer, false, busyInterval, busyWait, idleWait);
    int16_t standardInterval = 0, standardBusy = 0, standardIdle = 0;
    ConvertSettingToSchedulerValues(-2, standardInterval, standardBusy, standardIdle);
    EXPECT_EQ(busyInterval, standardInterval);
    EXPECT_EQ(busyWait, standardBusy);
    EXPECT_EQ(idleWait, standardIdle);

    // A round trip for each mode; the current mode is stand-alone, or remote for a client.
    ASSERT_TRUE(SaveSchedulerValues(settings.Get(), kSchedulerModeServer, false, 7, 20 << 8, 60 << 8));
    LoadSchedulerValues(settings.Get(), kSchedulerModeServer, false, busyInterval, busyWait, idleWait);
    EXPECT_EQ(std::vector<int16_t>({busyInterval, busyWait, idleWait}), std::vector<int16_t>({7, 20 << 8, 60 << 8}));
    ASSERT_TRUE(SaveSchedulerValues(settings.Get(), 0x8000, true, 3, 10 << 8, 30 << 8));
    LoadSchedulerValues(settings.Get(), kSchedulerModeRemote, false, busyInterval, busyWait, idleWait);
    EXPECT_EQ(std::vector<int16_t>({busyInterval, busyWait, idleWait}), std::vector<int16_t>({3, 10 << 8, 30 << 8}));
    EXPECT_FALSE(SaveSchedulerValues(settings.Get(), 4, false, 1, 1, 1));

    // An older structure's 'schd': slice count, then the percentages of the third and second values.
    const uint8_t schd[] = {0, 7, 0, 60, 0, 20};
    EXPECT_EQ(ConvertSchedulerResource(schd, sizeof(schd)), ConvertSchedulerValuesToSetting(7, 20 << 8, 60 << 8));
    EXPECT_EQ(ConvertSchedulerResource(schd, 4), -2);
    ConvertSchedulerValuesToV12(nullptr, settings.Get());
    EXPECT_EQ(settings->GetValue(SettingsCPU::for_mono), -2);
    EXPECT_EQ(settings->GetValue(SettingsCPU::for_server), -2);
    EXPECT_EQ(settings->GetValue(SettingsCPU::for_remote), -2);
}

TEST_F(SessionServices, ParametersOfAStandAloneDatabaseAndWithoutOne) {
    bool unknown = false;
    EXPECT_EQ(GetSetDBParam(1, 13, false, 0, &unknown, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(unknown);
    VRefPtr<VZqDatabase_application_impl> database = NewDatabase();
    // No selector is handled by this program yet: each is unknown.
    EXPECT_EQ(GetSetDBParam(1, 13, false, 0, &unknown, nullptr, database.Get(), nullptr), 0);
    EXPECT_TRUE(unknown);
}

}  // namespace
