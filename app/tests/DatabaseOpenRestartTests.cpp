// The application database's opening restarting the program: an unusable data file restarts once
// to handle a damaged file, and that restart, with neither backup nor journal, restarts again for
// the maintenance window; while a restart is pending the opening adds no error of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "FileTestSupport.h"
#include "VDatabaseStartupParameters.h"
#include "VLegacyLanguage.h"
#include "VZqApplication.h"
#include "VZqDatabase_application_impl.h"
#include "VZqTask.h"
#include "ZqShutdown.h"
#include "nuxo/VDebugMgr.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFolder.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/XMacSystem.h"

using nuxo::VRefPtr;
using nuxo::VString;
using nuxo::test::ScopedEnv;
using nuxo::test::ScratchFolder;

namespace {

// Every alert answered at once, its text kept.
class KeptAlerts : public nuxo::IUserAlertProvider {
public:
    KeptAlerts() { fPrevious = nuxo::XMacSystem::SetAlertProvider(this); }
    ~KeptAlerts() override { nuxo::XMacSystem::SetAlertProvider(fPrevious); }
    bool RunAlert(nuxo::VUserAlert* inAlert, int32_t& outResponse) override {
        fTexts.push_back(nuxo::test::U8(inAlert->GetHeader()));
        outResponse = nuxo::eAlertOK;
        return true;
    }
    bool PostAlert(nuxo::VUserAlert* inAlert) override {
        fTexts.push_back(nuxo::test::U8(inAlert->GetHeader()));
        inAlert->Answered(nuxo::eAlertOK);
        return true;
    }
    void CancelAlert(nuxo::VUserAlert*) override {}
    std::vector<std::string> fTexts;

private:
    nuxo::IUserAlertProvider* fPrevious;
};

// An application whose first process opens the database with the parameters of its pass.
class OpeningApplication : public VZqApplication {
public:
    std::function<void(OpeningApplication&, int32_t, VDatabaseStartupParameters*)> fBody;
    int32_t fPasses = 0;

    bool Start() override { return true; }

protected:
    nuxo::VFolder* RetainResourcesFolder() const override {
        return new nuxo::VFolder(VString(ZQ_STAGED_RESOURCES), nuxo::FPS_POSIX);
    }
    void RunFirstProcess(VZqTaskConcrete*, nuxo::IRefCountable*) override {
        ++fPasses;
        VRefPtr<VDatabaseStartupParameters> taken = VRefPtr<VDatabaseStartupParameters>::Adopt(ForgetNextStartupParameters());
        if (fBody) fBody(*this, fPasses, taken.Get());
        quit = peutquit = 1;
        while (!okkillpremieretache) nuxo::VTaskMgr::YieldNow();
    }
};

class DatabaseOpenRestart : public ::testing::Test {
protected:
    void SetUp() override {
        nuxo::VDebugMgr::Get()->_Reset();
        VLegacyLanguage::SetResourcesFolder(VString(ZQ_STAGED_RESOURCES));
        // A project of one table, and a data file that is not one.
        const std::string project = fScratch.Posix("Mini/Project");
        std::filesystem::create_directories(project + "/Sources");
        std::ofstream(project + "/Mini.ZqProject") << "{}";
        std::ofstream(project + "/Sources/catalog.ZqCatalog")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<base name=\"Mini\" uuid=\"1A2B3C4D5E6F40718293A4B5C6D7E8F9\">"
               "<table name=\"T\" id=\"1\" uuid=\"2A2B3C4D5E6F40718293A4B5C6D7E8F9\">"
               "<field name=\"A\" id=\"1\" uuid=\"3A2B3C4D5E6F40718293A4B5C6D7E8F9\" type=\"4\"/></table></base>\n";
        std::filesystem::create_directories(fScratch.Posix("Mini/Data"));
        std::ofstream(DataFile(), std::ios::binary) << std::string(4096, 'z');
    }
    void TearDown() override { VLegacyLanguage::SetResourcesFolder(VString()); }
    std::string DataFile() const { return fScratch.Posix("Mini/Data/data.ZqD"); }
    VRefPtr<VDatabaseStartupParameters> Parameters() const {
        auto parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
        VRefPtr<nuxo::VFile> structure = VRefPtr<nuxo::VFile>::Adopt(
            new nuxo::VFile(VString(fScratch.Posix("Mini/Project/Mini.ZqProject").c_str()), nuxo::FPS_POSIX));
        VRefPtr<nuxo::VFile> data = VRefPtr<nuxo::VFile>::Adopt(new nuxo::VFile(VString(DataFile().c_str()), nuxo::FPS_POSIX));
        parameters->SetStructureFile(structure.Get());
        parameters->SetDataFile(data.Get());
        return parameters;
    }
    static int32_t PendingErrorCount() {
        nuxo::VErrorTaskContext* errors = nuxo::VTask::GetErrorContext(false);
        nuxo::VErrorContext* top = errors != nullptr ? errors->GetTop() : nullptr;
        return top != nullptr ? int32_t(top->GetCount()) : 0;
    }

    ScratchFolder fScratch;
    ScopedEnv fData{"XDG_DATA_HOME", fScratch.Posix("data")};
    ScopedEnv fLanguage{"LANGUAGE", nullptr};
};

TEST_F(DatabaseOpenRestart, AnUnusableDataFileRestartsForTheDamagedFileThenForTheMaintenanceWindow) {
    OpeningApplication application;
    KeptAlerts alerts;
    int32_t modeSeen = -1;
    bool toolsAsked = false, toolsSeen = false;
    int32_t errorsAfterFirst = -1;
    application.fBody = [&](OpeningApplication& app, int32_t pass, VDatabaseStartupParameters* taken) {
        if (pass == 3) {
            // The maintenance window is the first process's to open.
            toolsSeen = taken != nullptr && taken->GetOpenTools();
            return;
        }
        VRefPtr<VDatabaseStartupParameters> parameters = pass == 1 ? Parameters() : VRefPtr<VDatabaseStartupParameters>(taken);
        ASSERT_TRUE(parameters);
        VRefPtr<VZqDatabase_application_impl> database = VRefPtr<VZqDatabase_application_impl>::Adopt(
            VZqDatabase_application_impl::Open(parameters.Get(), false, false));
        EXPECT_FALSE(database);
        VDatabaseStartupParameters* next = app.GetNextStartupParameters();
        ASSERT_NE(next, nullptr);
        if (pass == 1) {
            modeSeen = next->GetDataOpeningMode();
            errorsAfterFirst = PendingErrorCount();
        } else {
            toolsAsked = next->GetOpenTools();
        }
        nuxo::VTask::FlushErrors();
    };
    ASSERT_TRUE(application.Init(606));
    application.SetExitStatus(VZqApplication::kExitNormal);
    application.Run();
    application.DeInit();
    EXPECT_EQ(application.fPasses, 3);
    EXPECT_EQ(modeSeen, 4);
    EXPECT_EQ(errorsAfterFirst, 0);
    EXPECT_TRUE(toolsAsked);
    EXPECT_TRUE(toolsSeen);
    // The maintenance window's alert was shown once; the damaged file was left as it was.
    EXPECT_EQ(alerts.fTexts.size(), 1u);
    std::ifstream in(DataFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), std::string(4096, 'z'));
}

}  // namespace
