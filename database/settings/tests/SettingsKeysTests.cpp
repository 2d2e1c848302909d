// Preference and settings keys read through stores, their paths, the conversions of the flush
// delay and the data-entry shortcuts, window positions, and the file-name table's spelling.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "FileTestSupport.h"
#include "PreferenceKeys.h"
#include "SettingsConversions.h"
#include "SettingsKeys.h"
#include "WindowsPos.h"
#include "ZqFileExtensions.h"
#include "markfold/VPreferences.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VXMLParser.h"
#include "pixfold/VRect.h"

using namespace nuxo;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VXMLParser::Init(); }


    VRefPtr<VPreferences> Store(const std::string& name, VPreferences* parent = nullptr) const {
        VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(VString((fDir + "/" + name).c_str()), FPS_POSIX));
        return VRefPtr<VPreferences>::Adopt(VPreferences::Create(file.Get(), parent));
    }

    nuxo::test::ScratchFolder fScratch;
    const std::string fDir = fScratch.Posix();
};

std::string Path(const VValueBag::StKeyPath& path) {
    std::string text;
    for (const StPackedDictionaryKey& key : path) text += "[" + std::string(key.GetKey(), key.GetKeyLength()) + "]";
    return text;
}

}  // namespace

TEST_F(SettingsTest, DefaultsThroughAnEmptyStore) {
    VRefPtr<VPreferences> store = Store("none.xml");
    EXPECT_EQ(store->GetValue(PrefsMethodEditor::indentation), 10);
    EXPECT_EQ(store->GetValue(IUPrefs::offscreen_type), -3);
    EXPECT_EQ(store->GetValue(SettingsCacheDBZq::size_maximum), 400);
    EXPECT_TRUE(store->GetValue(SettingsCacheDBZq::flush_buffer_delay).EqualToUSASCIICString("20s"));
    EXPECT_EQ(store->GetValue(SettingsServer::publication_port), 19813);
    EXPECT_EQ(store->GetValue(PrefsZq::startup_mode), EZqStartupMode(4));
    EXPECT_EQ(store->GetValue(IUPrefs::ScriptAppsParameters::zero), 48);
    EXPECT_EQ(store->GetValue(IUPrefs::ObjectLib::thumb_size), 0);
    EXPECT_EQ(store->GetValue(SettingsCPU::for_mono), -2);
    EXPECT_EQ(store->GetValue(SettingsSQL::AccessGroups::full), 1);
    EXPECT_TRUE(store->GetValue(PrefsMethodEditor::font_name).EqualToUSASCIICString("default_font"));
    EXPECT_TRUE(store->GetValue(PrefsStructEditor::dimmed_folder).EqualToUSASCIICString("dimmmed"));
    EXPECT_EQ(store->GetValue(PrefsStructEditor::pk_defaultType), 4);
    EXPECT_TRUE(store->GetValue(SettingsWeb::Log::Backup::weekly).EqualToUSASCIICString("1;{0;0}"));
    EXPECT_TRUE(store->GetValue(SettingsWebOnRemote::Log::Backup::weekly).IsEmpty());
    EXPECT_TRUE(store->GetValue(IUPrefs::LayoutEditor_JSONForm::fold_tools));
}

TEST_F(SettingsTest, KeyPaths) {
    const StBagKeyWithDefault<bool, VBoolean> twoSlashes("a//b", "x", false);
    const StBagKeyWithDefault<bool, VBoolean> single("a", "x", false);
    EXPECT_EQ(Path(twoSlashes.GetPath()), "[a][][b]");
    EXPECT_EQ(Path(single.GetPath()), "[a]");
    EXPECT_EQ(Path(SettingsCacheDBZq::flush_buffer_delay.GetPath()), "[com.zq][database][cache]");
    // The remote web server's configuration lives under "remote", except the shared "allowHttp".
    EXPECT_EQ(Path(SettingsWebOnRemote::ip_address.GetPath()), "[com.zq][web][remote][configuration]");
    EXPECT_EQ(Path(SettingsWebOnRemote::allowHttp.GetPath()), Path(SettingsWeb::allowHttp.GetPath()));
    EXPECT_EQ(Path(SettingsWebOnRemote::Cache::cache_max_size.GetPath()), "[com.zq][web][remote][options][cache]");
}

TEST_F(SettingsTest, BothWebServersShareAllowHttp) {
    VRefPtr<VPreferences> store = Store("s.xml");
    store->SetValue(SettingsWebOnRemote::allowHttp, false, false);
    EXPECT_FALSE(store->GetValue(SettingsWeb::allowHttp));
    store->SetValue(SettingsWebOnRemote::port_number, 8080, false);
    EXPECT_EQ(store->GetValue(SettingsWeb::port_number), 80);
}

TEST_F(SettingsTest, FlushDelay) {
    VRefPtr<VPreferences> store = Store("s.xml");
    struct Case {
        int64_t milliseconds;
        const char* text;
    };
    static const Case kWrites[] = {{120000, "2"}, {20000, "20s"}, {90000, "90s"}, {1500, "1s"}, {0, "0"}};
    for (const Case& c : kWrites) {
        SettingsCacheDBZq::SetFlushDelayMilliseconds(store.Get(), c.milliseconds);
        EXPECT_TRUE(store->GetValue(SettingsCacheDBZq::flush_buffer_delay).EqualToUSASCIICString(c.text)) << c.text;
    }
    static const Case kReads[] = {{120000, "2"}, {20000, "20s"}, {0, ""}, {0, "0"}, {0, "s"}, {300000, "5 min"},
                                  {INT64_MAX, "99999999999999999999"}, {6000000000000, "100000000"}};
    for (const Case& c : kReads) {
        store->SetValue(SettingsCacheDBZq::flush_buffer_delay, VString(c.text), false);
        EXPECT_EQ(SettingsCacheDBZq::GetFlushDelayMilliseconds(store.Get()), c.milliseconds) << c.text;
    }
    EXPECT_EQ(SettingsCacheDBZq::GetFlushDelayMilliseconds(nullptr), 20000);

    // Writing what the parent already says stores nothing in the layer.
    VRefPtr<VPreferences> child = Store("child.xml", Store("parent.xml").Get());
    SettingsCacheDBZq::SetFlushDelayMilliseconds(child.Get(), 20000);
    EXPECT_FALSE(child->IsModified());
}

TEST_F(SettingsTest, DataEntryShortcuts) {
    VRefPtr<VPreferences> store = Store("s.xml");
    shortcuts record;
    DataEntryShortCutsToOldShortcuts(store.Get(), record);
    EXPECT_EQ(record.fEntries[0].fKeyCode, 11311);
    EXPECT_EQ(record.fEntries[0].fModifiers, 0x0300);
    EXPECT_EQ(record.fEntries[1].fKeyCode, 19459);
    EXPECT_EQ(record.fEntries[1].fModifiers, 0);
    EXPECT_EQ(record.fEntries[2].fKeyCode, 13595);
    EXPECT_EQ(record.fEntries[2].fModifiers, 0);

    store->SetValue(SettingsShorcuts::CancelInputForm::alt, true, false);
    store->SetValue(SettingsShorcuts::CancelInputForm::ctrl, true, false);
    store->SetValue(SettingsShorcuts::CancelInputForm::key_code, 0x12345, false);
    DataEntryShortCutsToOldShortcuts(store.Get(), record);
    EXPECT_EQ(record.fEntries[2].fKeyCode, 0x2345);  // cut to 16 bits
    EXPECT_EQ(record.fEntries[2].fModifiers, 0x1800);
    shortcuts untouched;
    untouched.fEntries[0].fKeyCode = 7;
    DataEntryShortCutsToOldShortcuts(nullptr, untouched);
    EXPECT_EQ(untouched.fEntries[0].fKeyCode, 7);
}

TEST_F(SettingsTest, WindowPositions) {
    VRefPtr<VPreferences> store = Store("prefs.xml");
    VRect rect;
    EXPECT_FALSE(IUPrefs::WindowsPos::Get(nullptr, VString("main"), rect));
    EXPECT_FALSE(IUPrefs::WindowsPos::Get(store.Get(), VString("main"), rect));

    IUPrefs::WindowsPos::Set(store.Get(), VString("main"), VRect(1, 2, 30, 40), false, 0, 0, nullptr);
    IUPrefs::WindowsPos::Set(store.Get(), VString("main"), VRect(5, 6, 70, 80), true, 10.7, -3.2, nullptr);
    IUPrefs::WindowsPos::Set(store.Get(), VString("tools"), VRect(0, 0, 10, 10), false, 4, 4, nullptr);
    ASSERT_TRUE(store->Save());
    VRefPtr<VPreferences> again = Store("prefs.xml");
    VRefPtr<VValueBag> windows = VRefPtr<VValueBag>::Adopt(again->RetainBag(VString("internal_prefs_zq/windows"), false));
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->GetElements(IUPrefs::WindowsPos::window)->GetCount(), 2);

    bool maximized = false;
    double x = 1, y = 1;
    ASSERT_TRUE(IUPrefs::WindowsPos::Get(again.Get(), VString("main"), rect, &maximized, &x, &y));
    EXPECT_TRUE(rect == VRect(5, 6, 70, 80));
    EXPECT_TRUE(maximized);
    EXPECT_EQ(x, 10.0);
    EXPECT_EQ(y, -3.0);
    ASSERT_TRUE(IUPrefs::WindowsPos::Get(again.Get(), VString("tools"), rect, &maximized, &x, &y));
    EXPECT_FALSE(maximized);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}

TEST(FileNameTable, NamesKeepTheirCase) {
    struct Case {
        const VString* name;
        const char* text;
    };
    const Case kCases[] = {
        {&kZqLinkFileExtension, "ZqLink"},     {&kZqPackageExtension, "zqbase"},
        {&kZqStructureFileExtension, "ZqB"},  {&kZqLibraryFileExtension, "ZIL"},
        {&kZqLinkFileKind, "com.zq.zq.database-shortcut"}, {&kZqSQLScriptKind, "public.sql"},
        {&kZqDefaultDataFolderName, "Default Data"},
    };
    for (const Case& c : kCases) EXPECT_TRUE(c.name->EqualToUSASCIICString(c.text)) << c.text;
}
