// Per-user files of earlier major versions, the headless dialog log and database identifiers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "VZqApplication.h"
#include "VZqDatabase.h"
#include "nuxo/Kernel.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VLogger.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VXMLParser.h"

using nuxo::test::FileText;
using nuxo::test::NamesIn;
using nuxo::test::PutFile;
using nuxo::test::ScopedEnv;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

class PerUserFilesTest : public nuxo_test::ProcessTest {
protected:
    uint32_t InitFlags() const override { return nuxo::VProcess::kWithLogger; }
    void SetUp() override {
        nuxo_test::ProcessTest::SetUp();
        nuxo::VXMLParser::Init();
        mkdir(fProduct.c_str(), 0755);
    }

    bool Exists(const std::string& name) const {
        struct stat info;
        return stat((fProduct + "/" + name).c_str(), &info) == 0;
    }

    ScratchFolder fScratch;
    ScopedEnv fData{"XDG_DATA_HOME", fScratch.Posix()};
    std::string fProduct = fScratch.Posix("Zq");
};

}  // namespace

TEST_F(PerUserFilesTest, FilesOfEarlierVersionsAreCopiedOnce) {
    PutFile(fProduct + "/Zq Preferences v17.ZqPreferences", "<preferences><a b=\"17\"/></preferences>");
    PutFile(fProduct + "/Zq Preferences v14.ZqPreferences", "<preferences><a b=\"14\"/></preferences>");
    PutFile(fProduct + "/Zq Shortcuts v13.xml", "13");
    mkdir((fProduct + "/Favorites v15").c_str(), 0755);
    PutFile(fProduct + "/Favorites v15/old", "15");
    VZqApplication application;
    ASSERT_TRUE(application.DoInitPreferences());
    EXPECT_EQ(FileText(fProduct + "/Zq Preferences v19.ZqPreferences"), "<preferences><a b=\"17\"/></preferences>");
    EXPECT_EQ(FileText(fProduct + "/Zq Shortcuts v19.xml"), "13");
    EXPECT_FALSE(Exists("Favorites v19"));  // version 15 is never migrated
    EXPECT_FALSE(Exists("Zq Preferences v18.ZqPreferences"));
    // No temporary copy is left beside them.
    for (const std::string& name : NamesIn(fProduct)) EXPECT_NE(name[0], '.') << name;

    // The current files stay as they are.
    PutFile(fProduct + "/Zq Preferences v18.ZqPreferences", "<preferences/>");
    mkdir((fProduct + "/Favorites v16").c_str(), 0755);
    mkdir((fProduct + "/Favorites v16/Local").c_str(), 0755);
    PutFile(fProduct + "/Favorites v16/Local/recent", "16");
    VZqApplication again;
    ASSERT_TRUE(again.DoInitPreferences());
    EXPECT_EQ(FileText(fProduct + "/Zq Preferences v19.ZqPreferences"), "<preferences><a b=\"17\"/></preferences>");
    EXPECT_EQ(FileText(fProduct + "/Favorites v19/Local/recent"), "16");
}

TEST_F(PerUserFilesTest, NoProductFolderNoPreferences) {
    ScopedEnv data("XDG_DATA_HOME", fScratch.Posix("Zq/file"));
    PutFile(fProduct + "/file", "x");
    VZqApplication application;
    EXPECT_FALSE(application.DoInitPreferences());
    EXPECT_EQ(application.RetainPreferencesFile(), nullptr);
    EXPECT_EQ(application.RetainFavoritesFolder(), nullptr);
}

TEST_F(PerUserFilesTest, HeadlessDialogsAreLogged) {
    auto* listener = new nuxo_test::RecordingListener;
    fProcess->GetLogger()->AddLogListener(listener);
    VZqApplication application;
    VZqApplication::SetHeadLess(false);
    EXPECT_FALSE(application.IsDialogLogged(nuxo::VString("Hidden")));
    VZqApplication::SetHeadLess(true);
    EXPECT_TRUE(application.IsDialogLogged(nuxo::VString("Confirm")));
    VZqApplication::LogInterceptedDialog(nullptr, nuxo::VString(), true);
    VZqApplication::SetHeadLess(false);
    fProcess->GetLogger()->Flush();
    ASSERT_EQ(listener->fBags.size(), 2u);
    struct Expected {
        const char* message;
        uint32_t level;
    };
    const Expected kExpected[] = {{"(Confirm)", nuxo::EML_Warning}, {"(Intercepted dialog)", nuxo::EML_Error}};
    for (size_t i = 0; i < 2; ++i) {
        nuxo::VString message;
        nuxo::VLong signature;
        listener->fBags[i]->GetAttribute(nuxo::StPackedDictionaryKey(nuxo::ILoggerBagKeys::message), message);
        listener->fBags[i]->GetAttribute(nuxo::StPackedDictionaryKey(nuxo::ILoggerBagKeys::component_signature),
                                         signature);
        EXPECT_EQ(U8(message), kExpected[i].message);
        EXPECT_EQ(nuxo::ILoggerBagKeys::GetLevel(*listener->fBags[i]), kExpected[i].level);
        EXPECT_EQ(uint32_t(signature.GetLong()), nuxo::MakeOsType("HDLS"));
    }
    fProcess->GetLogger()->RemoveLogListener(listener);
    listener->Release();
}

TEST_F(PerUserFilesTest, DatabaseIdentifiers) {
    VZqDatabase dialogs;
    VZqDatabase* previous = gDatabase_dialzq;
    gDatabase_dialzq = &dialogs;
    VZqApplication application;
    EXPECT_EQ(application.GetDatabaseFromID(nuxo::VString("/dialZq")), &dialogs);
    EXPECT_EQ(application.GetDatabaseFromID(nuxo::VString("/dialzq")), &dialogs);
    EXPECT_EQ(application.GetDatabaseFromID(nuxo::VString("/dial")), nullptr);
    EXPECT_EQ(application.GetDatabaseFromID(nuxo::VString("")), nullptr);        // no application database
    EXPECT_EQ(application.GetDatabaseFromID(nuxo::VString("WebAdmin")), nullptr);  // nor its components
    gDatabase_dialzq = previous;

    nuxo::VFolder parent(nuxo::test::S(fScratch.Posix() + "/"), nuxo::FPS_POSIX);
    nuxo::VRefPtr<nuxo::VFolder> bounds = nuxo::VRefPtr<nuxo::VFolder>::Adopt(application.RetainWindowBoundsFolder(&parent));
    nuxo::VString name;
    bounds->GetName(name);
    EXPECT_EQ(U8(name), "Zq Window Bounds v19");
    EXPECT_FALSE(bounds->Exists());
}
