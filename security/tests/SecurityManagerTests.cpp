// The security manager of an opening database: free access logs the Designer in without a dialog
// and gives the opening process its token; a project or a structure that stores users and groups
// is refused, never opened as free access.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "CPseudoResManager.h"
#include "FileTestSupport.h"
#include "LegacyHandles.h"
#include "ProcessTestSupport.h"
#include "ProjectTestSupport.h"
#include "VSecurityManager.h"
#include "VZqCoreApplication.h"
#include "VZqDatabase_application_impl.h"
#include "VZqScheduler.h"
#include "VZqTask.h"
#include "VZqTaskManager.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VXMLParser.h"

using namespace nuxo;
using nuxo::test::S;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

class SecurityTest : public nuxo_test::ProcessTest {
protected:
    uint32_t InitFlags() const override { return VProcess::kFibered; }

    void SetUp() override {
        ProcessTest::SetUp();
        ASSERT_TRUE(VXMLParser::Init());
        CPseudoResManager::InitManager();
        VSecurityManager::Install();
        erreure = 0;
        fManager = new VZqTaskManager;
        initprocesses();
        fShop = project_test::CopyFixture(fScratch, "Shop");
    }
    void TearDown() override {
        RunPassesUntil([] { return !HasActiveZqTasks(); });
        for (int i = 0; i < 3; ++i) scanprocess(false, false);
        deinitprocesses();
        delete fManager;
        ISecurityManager::SetMakers(nullptr, nullptr);
        erreure = 0;
        VXMLParser::DeInit();
        ProcessTest::TearDown();
    }

    template <class Done>
    void RunPassesUntil(Done inDone) {
        const int64_t end = ZqTime::Now() + int64_t(20) * 1000000000;
        while (!inDone() && ZqTime::Now() < end) scanprocess(true, true);
    }

    // Runs the function in a new language process and waits for its end.
    void RunInProcess(std::function<void()> inFunction) {
        std::atomic<int32_t> done{0};
        auto* options = new VTaskStartupOptions(0, nullptr, -1);
        VZqTaskConcrete* process = fManager->CreateTask(
            [&](VZqTaskConcrete*, IRefCountable*) {
                inFunction();
                done.store(1);
            },
            64 * 1024, VString("opening"), kTaskTypeNewProcess, options, nullptr, nullptr, nullptr, nullptr);
        options->Release();
        ASSERT_NE(process, nullptr);
        RunPassesUntil([&] { return done.load() != 0; });
        EXPECT_EQ(done.load(), 1);
        process->Release();
    }

    VRefPtr<VZqDatabase_application_impl> OpenShopStructure() {
        auto parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
        VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(S(fShop + "/Project/Shop.ZqProject"), FPS_POSIX));
        parameters->SetStructureFile(file.Get());
        auto database = VRefPtr<VZqDatabase_application_impl>::Adopt(
            new VZqDatabase_application_impl(parameters.Get(), false, false));
        EXPECT_TRUE(database->_Init_Project(file.Get()));
        EXPECT_TRUE(database->_OpenDBZq_project());
        database->SetParameterRecordVersions(26, 26, 0x1800);
        return database;
    }

    VZqTaskManager* fManager = nullptr;
    ScratchFolder fScratch;
    std::string fShop;
};

}  // namespace

TEST_F(SecurityTest, FreeAccessLogsTheDesignerInWithoutDialog) {
    VRefPtr<VZqDatabase_application_impl> database = OpenShopStructure();
    bool secured = false, loggedIn = false, checked = false;
    int16_t code = -1;
    IRefCountable* token = nullptr;
    RunInProcess([&] {
        secured = database->_Init_SecurityManager();
        loggedIn = database->_Init_Login();
        checked = database->_Init_StartupChecks();
        code = erreure;
        token = GetCurrentZqTask()->RetainLoginToken();
    });
    EXPECT_TRUE(secured);
    ASSERT_NE(database->GetSecurityManager(), nullptr);
    EXPECT_TRUE(database->GetSecurityManager()->IsFreeAccess());
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(checked);
    EXPECT_EQ(code, 0);
    ASSERT_NE(token, nullptr);
    auto* designer = dynamic_cast<VSecurityToken*>(token);
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->GetUserID(), 1);
    token->Release();
    // A second call keeps the manager it made.
    ISecurityManager* manager = database->GetSecurityManager();
    EXPECT_TRUE(database->_Init_SecurityManager());
    EXPECT_EQ(database->GetSecurityManager(), manager);
}

TEST_F(SecurityTest, OnlyTheDesignerWithoutPasswordGetsAToken) {
    VRefPtr<VZqDatabase_application_impl> database = OpenShopStructure();
    ASSERT_TRUE(database->_Init_SecurityManager());
    ISecurityManager* manager = database->GetSecurityManager();
    EXPECT_EQ(manager->RetainToken(2, VString(), 0), nullptr);
    EXPECT_EQ(manager->RetainToken(1, VString("secret"), 0), nullptr);
    VRefPtr<IRefCountable> token = VRefPtr<IRefCountable>::Adopt(manager->RetainToken(1, VString(), 0));
    ASSERT_TRUE(token);
    EXPECT_EQ(manager->Login(nullptr, 1), 0);
    VRefPtr<VSecurityToken> foreign = VRefPtr<VSecurityToken>::Adopt(new VSecurityToken(1));
    EXPECT_EQ(manager->Login(foreign.Get(), 1), 0);
}

TEST_F(SecurityTest, StoredUsersAndGroupsAreRefused) {
    project_test::PutText(fShop + "/Settings/directory.json", "{\"users\": [{\"name\": \"Ada\"}]}");
    VRefPtr<VZqDatabase_application_impl> database = OpenShopStructure();
    StErrorContextInstaller errors(true, true);
    EXPECT_FALSE(database->_Init_SecurityManager());
    ASSERT_NE(errors.GetContext(), nullptr);
    const std::vector<std::string> described = nuxo_test::DescribeErrors(*errors.GetContext());
    ASSERT_EQ(described.size(), 1u);
    EXPECT_NE(described[0].find("directory.json"), std::string::npos) << described[0];
    // Nothing logs anybody in.
    EXPECT_FALSE(database->_Init_Login());
}

TEST_F(SecurityTest, WithoutMakerNoSecurityManager) {
    ISecurityManager::SetMakers(nullptr, nullptr);
    VRefPtr<VZqDatabase_application_impl> database = OpenShopStructure();
    EXPECT_FALSE(database->_Init_SecurityManager());
    EXPECT_FALSE(database->_Init_Login());
}
