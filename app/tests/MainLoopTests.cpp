// The main loop: passes of the first process under the scheduler, the command 'QUIT', restarts
// and their parameters, a pass that ends when no process is left, and interrupt signals sent from
// outside to a program whose first process keeps running.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "FakeLanguageDatabase.h"
#include "FileTestSupport.h"
#include "VDatabaseStartupParameters.h"
#include "VLegacyLanguage.h"
#include "VSecurityManager.h"
#include "VZqApplication.h"
#include "VZqScheduler.h"
#include "VZqTask.h"
#include "ZqEvents.h"
#include "ZqLaunch.h"
#include "ZqProcessEvents.h"
#include "ZqShutdown.h"
#include "ZqSignals.h"
#include "nuxo/VDebugMgr.h"
#include "nuxo/VFolder.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

extern char** environ;

using nuxo::VRefPtr;
using nuxo::VString;
using nuxo::test::ScopedEnv;
using nuxo::test::ScratchFolder;

namespace {

// An application whose start succeeds and whose first process runs the test's body for each pass,
// then ends the way the first process ends: done, and waiting for the shutdown to let it go.
class LoopApplication : public VZqApplication {
public:
    using Body = std::function<void(LoopApplication&, int32_t inPass, VZqTaskConcrete*)>;
    Body fBody;
    std::function<void()> fBeforeQuit;
    bool fStart = true;
    int32_t fPasses = 0;
    int32_t fConfirmAndQuit = 0;
    bool fQuitRan = false, fDeInitRan = false;
    VRefPtr<VDatabaseStartupParameters> fTaken;  // by the current pass

    bool fBackground = false;

    bool Start() override { return fStart; }
    bool IsInBackground() const override { return fBackground; }
    void ConfirmAndQuit() override {
        ++fConfirmAndQuit;
        VZqApplication::ConfirmAndQuit();
    }

protected:
    nuxo::VFolder* RetainResourcesFolder() const override {
        return new nuxo::VFolder(VString(ZQ_STAGED_RESOURCES), nuxo::FPS_POSIX);
    }
    void RunFirstProcess(VZqTaskConcrete* inProcess, nuxo::IRefCountable*) override {
        ++fPasses;
        // As the first process does, the held parameters are taken for this pass.
        fTaken = VRefPtr<VDatabaseStartupParameters>::Adopt(ForgetNextStartupParameters());
        if (fBody) fBody(*this, fPasses, inProcess);
        if (inProcess->GetBaseTask()->IsDying()) return;  // aborted: ends without saying it is done
        quit = peutquit = 1;
        while (!okkillpremieretache) nuxo::VTaskMgr::YieldNow();
    }
    void DoQuit() override {
        fQuitRan = true;
        if (fBeforeQuit) fBeforeQuit();
        VZqApplication::DoQuit();
    }
    void DoDeInit() override {
        fDeInitRan = true;
        VZqApplication::DoDeInit();
    }
};

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        nuxo::VDebugMgr::Get()->_Reset();
        VLegacyLanguage::SetResourcesFolder(VString(ZQ_STAGED_RESOURCES));
    }
    void TearDown() override {
        VZqApplication::SetHeadLess(false);
        VLegacyLanguage::SetResourcesFolder(VString());
    }

    // Runs the application as the program does; its exit status.
    static int32_t Run(LoopApplication& ioApplication) {
        if (!ioApplication.Init(606)) return -1;
        ioApplication.SetExitStatus(VZqApplication::kExitNormal);
        ioApplication.Run();
        ioApplication.DeInit();
        return ioApplication.GetExitStatus();
    }

    ScratchFolder fScratch;
    ScopedEnv fData{"XDG_DATA_HOME", fScratch.Posix("data")};
    ScopedEnv fLanguage{"LANGUAGE", nullptr};
};

VDatabaseStartupParameters* NewParameters() { return new VDatabaseStartupParameters; }

// A database that has, or has not, the method for system events (database method 14).
class SystemEventsDatabase : public token_test::FakeLanguageDatabase {
public:
    bool fDefined = false;
    bool IsDatabaseMethodDefined(int32_t inNumber) const override { return fDefined && inNumber == 14; }
};

}  // namespace

TEST_F(MainLoopTest, StartFailingCreatesNoProcessAndStillQuits) {
    LoopApplication application;
    application.fStart = false;
    EXPECT_EQ(Run(application), VZqApplication::kExitStartFailed);
    EXPECT_EQ(application.fPasses, 0);
    EXPECT_TRUE(application.fQuitRan);
    EXPECT_TRUE(application.fDeInitRan);
}

// 'QUIT' after a restart was asked: -1 and -2 quit and leave the restart, -2 through
// ConfirmAndQuit; any other value drops the restart.
TEST_F(MainLoopTest, TheQuitCommandsParameter) {
    struct Case {
        int16_t param;
        int32_t passes, confirmAndQuit;
    };
    for (const Case& c : {Case{-1, 2, 0}, Case{-2, 2, 1}, Case{0, 1, 0}, Case{5, 1, 0}}) {
        LoopApplication application;
        application.fBody = [&c](LoopApplication& app, int32_t pass, VZqTaskConcrete*) {
            if (pass != 1) return;
            VRefPtr<VDatabaseStartupParameters> parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(NewParameters());
            app.RestartAsynchronously(nullptr, parameters.Get());
            VRefPtr<VZqCommand> command = VRefPtr<VZqCommand>::Adopt(new VZqCommand(nuxo::MakeOsType("QUIT"), c.param));
            EXPECT_TRUE(app.ProcessZqCommand(command.Get()));
            EXPECT_TRUE(app.IsQuitting());
        };
        EXPECT_EQ(Run(application), VZqApplication::kExitNormal) << c.param;
        EXPECT_EQ(application.fPasses, c.passes) << c.param;
        EXPECT_EQ(application.fConfirmAndQuit, c.confirmAndQuit) << c.param;
        EXPECT_EQ(application.GetNextStartupParameters(), nullptr);
    }
}

TEST_F(MainLoopTest, ARestartHandsItsParametersToTheNextPassAndNullParametersQuit) {
    VRefPtr<VDatabaseStartupParameters> held = VRefPtr<VDatabaseStartupParameters>::Adopt(NewParameters());
    VDatabaseStartupParameters* received = nullptr;
    LoopApplication application;
    application.fBody = [&](LoopApplication& app, int32_t pass, VZqTaskConcrete* process) {
        if (pass == 1) {
            // The user interface is served by the first process.
            VRefPtr<nuxo::VTask> ui = VRefPtr<nuxo::VTask>::Adopt(app.RetainPreferredTaskForUserInterface());
            EXPECT_EQ(ui.Get(), process->GetBaseTask());
            // Asked twice with other parameters: the last ones are held.
            VRefPtr<VDatabaseStartupParameters> first = VRefPtr<VDatabaseStartupParameters>::Adopt(NewParameters());
            app.RestartAsynchronously(nullptr, first.Get());
            app.ConfirmAndRestart(held.Get());
        } else if (pass == 2) {
            received = app.fTaken.Get();
            EXPECT_EQ(app.ForgetNextStartupParameters(), nullptr);
            // A restart on null parameters is a quit.
            VString reason("new parameters");
            app.RestartAsynchronouslyWithTimeout(10, &reason, nullptr);
        }
    };
    EXPECT_EQ(Run(application), VZqApplication::kExitNormal);
    EXPECT_EQ(application.fPasses, 2);
    EXPECT_EQ(received, held.Get());
}

TEST_F(MainLoopTest, APassEndsWhenEveryProcessWasAbortedWithoutQuit) {
    LoopApplication application;
    bool quitSeen = true;
    application.fBody = [&](LoopApplication&, int32_t, VZqTaskConcrete* process) {
        aborttask_async(process->GetNumber());
        while (!process->GetBaseTask()->IsDying()) nuxo::VTaskMgr::YieldNow();
        quitSeen = quit != 0 || quitglobal != 0;
    };
    EXPECT_EQ(Run(application), VZqApplication::kExitNormal);
    EXPECT_EQ(application.fPasses, 1);
    EXPECT_FALSE(quitSeen);
}

// Without a user to break it, a run that restarts twice for one cause quits with status 3; a new
// cause restarts.
TEST_F(MainLoopTest, HeadlessASecondRestartForOneCauseQuits) {
    VZqApplication::SetHeadLess(true);
    LoopApplication application;
    application.fBody = [](LoopApplication& app, int32_t pass, VZqTaskConcrete*) {
        VString reason(pass == 2 ? "other" : "again");
        VRefPtr<VDatabaseStartupParameters> parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(NewParameters());
        app.RestartAsynchronously(&reason, parameters.Get());
    };
    EXPECT_EQ(Run(application), VZqApplication::kExitStartFailed);
    EXPECT_EQ(application.fPasses, 3);
    EXPECT_EQ(application.GetNextStartupParameters(), nullptr);
}

namespace {

// A clock that moves a second at each look, so that the shutdown's waits run out at once.
std::atomic<uint32_t> sFastTicks{0};
uint32_t FastTicks() { return sFastTicks.fetch_add(60); }

// Set once the shutdown has given up on the process that ignores it.
std::atomic<bool> sReleaseStubborn{false};
void StubbornProcess(VZqTaskConcrete*, nuxo::IRefCountable*) {
    while (!sReleaseStubborn.load()) nuxo::VTaskMgr::YieldNow();
}

}  // namespace

// A shutdown that leaves a process running cannot start the held restart beside it: the
// parameters are dropped and the program quits.
TEST_F(MainLoopTest, ARestartIsDroppedWhenTheShutdownLeavesAProcessRunning) {
    sReleaseStubborn = false;
    LoopApplication application;
    application.fBody = [](LoopApplication& app, int32_t pass, VZqTaskConcrete*) {
        if (pass != 1) return;
        NewZqTask(&StubbornProcess, 0, VString("stubborn"), 2, 0, nullptr, nullptr);
        VRefPtr<VDatabaseStartupParameters> parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(NewParameters());
        app.RestartAsynchronously(nullptr, parameters.Get());
        ZqTime::SetTickSource(&FastTicks);
    };
    application.fBeforeQuit = [] {
        ZqTime::SetTickSource(nullptr);
        sReleaseStubborn = true;
    };
    Run(application);
    EXPECT_EQ(application.fPasses, 1);
    EXPECT_EQ(application.GetNextStartupParameters(), nullptr);
}

namespace {

// A process that waits for the application to quit.
void IdleProcess(VZqTaskConcrete*, nuxo::IRefCountable*) {
    while (quitglobal == 0) nuxo::VTaskMgr::YieldNow();
}

// The user number of a process's login token; 0 without one.
int32_t TokenUser(int32_t inNumber) {
    VZqTask* process = GetZqTask(inNumber);
    if (process == nullptr) return -1;
    VRefPtr<nuxo::IRefCountable> token = VRefPtr<nuxo::IRefCountable>::Adopt(process->RetainLoginToken());
    process->Release();
    auto* security = dynamic_cast<VSecurityToken*>(token.Get());
    return security != nullptr ? security->GetUserID() : 0;
}

}  // namespace

// Without users and groups the opening's login makes the Designer the user of the process and of
// the processes of the kinds that share it; every question about the current user then answers
// as for the Designer.
TEST_F(MainLoopTest, AFreeAccessLoginMakesTheDesignerTheCurrentUser) {
    LoopApplication application;
    application.fBody = [](LoopApplication& app, int32_t, VZqTaskConcrete* process) {
        const int32_t shared = NewZqTask(&IdleProcess, 0, VString("menu"), kTaskTypeMenu, 0, nullptr, nullptr);
        const int32_t web = NewZqTask(&IdleProcess, 0, VString("web"), kTaskTypeWeb, 0, nullptr, nullptr);
        VRefPtr<VSecurityManager> manager = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(
            static_cast<VZqDatabase*>(nullptr)));
        ASSERT_TRUE(manager->BaseOpened());
        EXPECT_TRUE(manager->IsFreeAccess());
        VRefPtr<nuxo::IRefCountable> token =
            VRefPtr<nuxo::IRefCountable>::Adopt(manager->RetainToken(ISecurityManager::kDesignerUser, VString(), 0));
        ASSERT_TRUE(token);
        EXPECT_EQ(manager->Login(token.Get(), ISecurityManager::kLoginSchemeInternal), 1);
        EXPECT_EQ(TokenUser(process->GetNumber()), 1);
        EXPECT_EQ(TokenUser(shared), 1);
        EXPECT_EQ(TokenUser(web), 0);
        EXPECT_EQ(app.GetCurrentUserID(), 1);
        EXPECT_TRUE(app.IsCurrentUserDesigner(true));
        EXPECT_TRUE(app.IsCurrentUserAdmin());
        EXPECT_TRUE(app.IsCurrentUserInGroup(15001, nullptr));
        EXPECT_TRUE(app.IsCurrentUserInGroup(0, nullptr));
        EXPECT_EQ(app.GetCurrentUserDefaultOwner(), 0);
        // Leaving for User mode or the design environment ends the program, when allowed at all.
        gCanGoUserMode = false;
        EXPECT_TRUE(app.IAH_InvokeAction(VString("userMode")));
        EXPECT_FALSE(app.IsQuitting());
        gCanGoUserMode = true;
        EXPECT_TRUE(app.IAH_InvokeAction(VString("design")));
        EXPECT_TRUE(app.IsQuitting());
        gCanGoUserMode = false;
        process->SetLoginToken(nullptr);
    };
    EXPECT_EQ(Run(application), VZqApplication::kExitNormal);
}

// Moving to the background reaches the database method for system events through the utility
// process only when the database has that method.
TEST_F(MainLoopTest, TheBackgroundReachesTheUtilityProcessOnlyWithTheSystemEventsMethod) {
    for (bool defined : {false, true}) {
        SystemEventsDatabase database;
        database.fDefined = defined;
        LoopApplication app;
        app.fBackground = true;
        int32_t utility = -2;
        nuxo::OsType posted = 0;
        app.fBody = [&](LoopApplication& running, int32_t, VZqTaskConcrete*) {
            gLanguageDatabase = &database;
            application = 1;
            running.DoInBackgroundChanged();
            utility = GetUtilityTaskNumber();
            if (utility > 0) {
                if (VZqEvent* event = getevent(utility, false)) {
                    if (event->GetCommand() != nullptr) posted = event->GetCommand()->GetCode();
                    event->Release();
                }
            }
            gLanguageDatabase = nullptr;
            application = 0;
        };
        EXPECT_EQ(Run(app), VZqApplication::kExitNormal);
        if (defined) {
            EXPECT_GT(utility, 1);
            EXPECT_EQ(posted, nuxo::MakeOsType("ApMB"));
        } else {
            EXPECT_EQ(utility, -1);
        }
    }
}

// ---- signals sent from outside

namespace {

struct Probe {
    pid_t pid = -1;
    int out = -1;
    std::string text;

    explicit Probe(const std::vector<std::string>& inArguments, const std::string& inDataHome) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> storage{ZQ_LOOP_PROBE};
        storage.insert(storage.end(), inArguments.begin(), inArguments.end());
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment{"XDG_DATA_HOME=" + inDataHome, "LANG=C", "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (std::string& s : environment) envp.push_back(s.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid, ZQ_LOOP_PROBE, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fds[0];
    }
    ~Probe() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }

    // Reads the output until it holds the text; false when the program ended first or a minute
    // passed (a hung run).
    bool WaitFor(const std::string& inText) {
        while (text.find(inText) == std::string::npos) {
            struct pollfd ready = {out, POLLIN, 0};
            if (poll(&ready, 1, 60000) <= 0) return false;
            char buffer[512];
            const ssize_t got = read(out, buffer, sizeof(buffer));
            if (got <= 0) return false;
            text.append(buffer, size_t(got));
        }
        return true;
    }
    // The exit status, the rest of the output read.
    int Finish() {
        WaitFor("\x01");  // up to the end of the output
        int raw = 0;
        waitpid(pid, &raw, 0);
        pid = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
};

}  // namespace

TEST(MainLoopSignals, OneInterruptEndsARunWhoseFirstProcessLoops) {
    for (int signal : {SIGTERM, SIGINT}) {
        ScratchFolder scratch;
        Probe probe({"forever", "--headless"}, scratch.Posix("data"));
        ASSERT_GT(probe.pid, 0);
        ASSERT_TRUE(probe.WaitFor("first process running\n")) << probe.text;
        kill(probe.pid, signal);
        EXPECT_EQ(probe.Finish(), 0) << probe.text;
        EXPECT_NE(probe.text.find("WARN - Zq: interrupted: quitting"), std::string::npos) << probe.text;
        EXPECT_EQ(probe.text.find("[Zq] ERROR"), std::string::npos) << probe.text;
    }
}

// A first process that never ends keeps the shutdown waiting: the second interrupt finds the
// program quitting already, the third ends it at once with status 4.
TEST(MainLoopSignals, TheThirdInterruptEndsTheProcess) {
    ScratchFolder scratch;
    Probe probe({"stubborn", "--headless"}, scratch.Posix("data"));
    ASSERT_GT(probe.pid, 0);
    ASSERT_TRUE(probe.WaitFor("first process running\n")) << probe.text;
    kill(probe.pid, SIGTERM);
    ASSERT_TRUE(probe.WaitFor("Zq: interrupted: quitting")) << probe.text;
    kill(probe.pid, SIGINT);
    ASSERT_TRUE(probe.WaitFor("Zq: interrupted again")) << probe.text;
    kill(probe.pid, SIGTERM);
    EXPECT_EQ(probe.Finish(), VZqApplication::kExitTasksLeft) << probe.text;
    EXPECT_NE(probe.text.find("ERROR - Zq: interrupted a third time"), std::string::npos) << probe.text;
}
