// The program entry: exit statuses and lines of the staged program, the signal handlers, and a run
// ended by SIGTERM.
#include <gtest/gtest.h>

#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "FileTestSupport.h"
#include "ProgramTestSupport.h"
#include "VLegacyLanguage.h"
#include "VZqApplication.h"
#include "ZqMain.h"
#include "ZqSignals.h"
#include "nuxo/Kernel.h"
#include "nuxo/VDebugMgr.h"
#include "nuxo/VFolder.h"

using nuxo::test::FileText;
using nuxo::test::ScopedEnv;
using nuxo::test::ScratchFolder;

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the staged program with the arguments (already quoted for the shell), its user data in
// a scratch folder.
Outcome RunZq(const std::string& arguments, const std::string& dataHome = std::string()) {
    ScratchFolder scratch;
    const std::string data = dataHome.empty() ? scratch.Posix("data") : dataHome;
    const std::string command = "XDG_DATA_HOME='" + data + "' LANGUAGE= LANG=C '" + ZQ_PROGRAM + "' " + arguments +
                                " >'" + scratch.Posix("out") + "' 2>'" + scratch.Posix("err") + "' </dev/null";
    const int raw = std::system(command.c_str());
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, FileText(scratch.Posix("out")),
                    FileText(scratch.Posix("err"))};
    return outcome;
}

bool HasErrorLine(const std::string& text) { return text.rfind("ERROR ", 0) == 0 || text.find("\nERROR ") != std::string::npos; }

}  // namespace

// The conventions a shell user expects of --help, -h, unknown options and --version, the standard
// output closed or full included.
TEST(ZqProgram, CommandLineConventions) {
    nuxo::test::ExpectCommandLineConventions(ZQ_PROGRAM, "Zq", std::string("Zq ") + nuxo::GetProductVersion() + "\n");
    // The help lists the program's own options with their meanings, and not the hidden ones.
    nuxo::test::ProgramRun help = nuxo::test::RunProgram(ZQ_PROGRAM, {"--help"});
    for (const char* line : {"--project", "Project file", "--data", "--create-data", "--headless",
                             "Start in headless mode", "--dataless", "--user-param"})
        EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
    for (const char* hidden : {"--structure", "--custom-dialog"})
        EXPECT_EQ(help.out.find(hidden), std::string::npos) << hidden << "\n" << help.out;
}

TEST(ZqProgram, ExitStatusesAndTheirLines) {
    {
        Outcome o = RunZq("--version");
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, std::string("Zq ") + nuxo::GetProductVersion() + "\n");
        EXPECT_EQ(o.err, "");
    }
    {
        // The banner before the options, the help paragraph before "version", the hidden ones out.
        Outcome o = RunZq("--help");
        EXPECT_EQ(o.status, 0);
        const size_t banner = o.out.find("Zq\n\n\n"), project = o.out.find("--project"),
                     help = o.out.find("\nHelp:\n"), version = o.out.find("--version");
        EXPECT_LT(banner, project) << o.out;
        EXPECT_LT(project, help) << o.out;
        EXPECT_LT(help, version) << o.out;
        EXPECT_NE(version, std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("--custom-dialog"), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("--structure"), std::string::npos) << o.out;
    }
    for (const char* bad : {"--bogus", "--version=yes", "--headless=yes", "--headless=yes --version"}) {
        Outcome o = RunZq(bad);
        EXPECT_EQ(o.status, 1) << bad;
        EXPECT_EQ(o.out, "") << bad;
        EXPECT_FALSE(o.err.empty()) << bad;
    }
    EXPECT_NE(RunZq("--headless=yes").err.find("expected 0, 1, true or false"), std::string::npos);
    {
        // The structure does not exist: nothing to open, so the run ends at once.
        Outcome o = RunZq("/nowhere/a.4DB");
        EXPECT_EQ(o.status, 3);
        EXPECT_TRUE(HasErrorLine(o.err)) << o.err;
    }
    {
        // A project that exists is taken for the first process, which cannot open it yet: the run
        // still ends as a failure, never as a success.
        ScratchFolder project;
        std::filesystem::create_directories(project.Posix("P/Project"));
        nuxo::test::PutFile(project.Posix("P/Project/P.ZqProject"), "{}");
        Outcome o = RunZq("--headless --project '" + project.Posix("P/Project/P.ZqProject") + "'");
        EXPECT_EQ(o.status, 3);
        EXPECT_NE(o.out.find("ERROR - Zq: the database could not be opened"), std::string::npos) << o.out;
    }
    {
        // Headless, the log shows on the standard output: INFO, WARN and ERROR lines, no DEBUG.
        Outcome o = RunZq("--headless /nowhere/a.4DB");
        EXPECT_EQ(o.status, 3);
        EXPECT_NE(o.out.find("[Zq] ERROR - Zq: no database to open"), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("DEBUG"), std::string::npos) << o.out;
        EXPECT_FALSE(HasErrorLine(o.err)) << o.err;
    }
    {
        // The product folder cannot be made where a file stands: start-up fails after the
        // command line.
        ScratchFolder scratch;
        nuxo::test::PutFile(scratch.Posix("file"), "x");
        Outcome o = RunZq("", scratch.Posix("file"));
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(HasErrorLine(o.err)) << o.err;
    }
}

TEST(ZqMain, AFailedStartUpInstallsNoHandler) {
    ScratchFolder scratch;
    nuxo::test::PutFile(scratch.Posix("file"), "x");
    ScopedEnv data("XDG_DATA_HOME", scratch.Posix("file"));
    struct sigaction before;
    sigaction(SIGINT, nullptr, &before);
    char name[] = "Zq";
    char* argv[] = {name, nullptr};
    nuxo::VDebugMgr::Get()->_Reset();
    EXPECT_EQ(ZqMain(1, argv), 2);
    struct sigaction after;
    sigaction(SIGINT, nullptr, &after);
    EXPECT_NE(after.sa_handler, &Signal_Interrupt);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(ZqMain, OpenFileLimit) {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    VZqApplication::RaiseOpenFileLimit();
    struct rlimit now;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    const rlim_t hard = now.rlim_max == RLIM_INFINITY ? 4096 : now.rlim_max;
    EXPECT_EQ(now.rlim_cur, std::min<rlim_t>(4096, hard));
    EXPECT_GE(now.rlim_max, saved.rlim_max);  // the hard limit is never lowered
    setrlimit(RLIMIT_NOFILE, &saved);
}

TEST(ZqSignals, InterruptsAreCountedAndWakeTheEventAndAClosedPipeGivesEPIPE) {
    struct sigaction savedInt, savedTerm, savedPipe;
    sigaction(SIGINT, nullptr, &savedInt);
    sigaction(SIGTERM, nullptr, &savedTerm);
    sigaction(SIGPIPE, nullptr, &savedPipe);
    ASSERT_TRUE(InstallZqSignalHandlers());
    ASSERT_GE(GetInterruptEvent(), 0);
    TakeInterruptRequests();
    struct pollfd event = {GetInterruptEvent(), POLLIN, 0};
    EXPECT_EQ(poll(&event, 1, 0), 0);
    raise(SIGTERM);
    raise(SIGINT);
    EXPECT_EQ(poll(&event, 1, 0), 1);
    EXPECT_EQ(TakeInterruptRequests(), 2u);
    EXPECT_EQ(poll(&event, 1, 0), 0);
    EXPECT_EQ(TakeInterruptRequests(), 0u);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    errno = 0;
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);

    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGTERM, &savedTerm, nullptr);
    sigaction(SIGPIPE, &savedPipe, nullptr);
}

namespace {

// An application whose start succeeds and whose first work is a SIGTERM.
class TerminatedApplication : public VZqApplication {
public:
    explicit TerminatedApplication(const std::string& resources) : fResources(resources) {}
    bool Start() override {
        raise(SIGTERM);
        return true;
    }

protected:
    nuxo::VFolder* RetainResourcesFolder() const override {
        return new nuxo::VFolder(nuxo::test::S(fResources), nuxo::FPS_POSIX);
    }

private:
    std::string fResources;
};

}  // namespace

TEST(ZqMain, OneSigtermEndsARunWithStatusZero) {
    ScratchFolder scratch;
    ScopedEnv data("XDG_DATA_HOME", scratch.Posix());
    ScopedEnv language("LANGUAGE", nullptr);
    struct sigaction savedInt, savedTerm, savedPipe;
    sigaction(SIGINT, nullptr, &savedInt);
    sigaction(SIGTERM, nullptr, &savedTerm);
    sigaction(SIGPIPE, nullptr, &savedPipe);
    VLegacyLanguage::SetResourcesFolder(nuxo::VString(ZQ_STAGED_RESOURCES));
    nuxo::VDebugMgr::Get()->_Reset();
    int32_t status = -1;
    {
        TerminatedApplication application(ZQ_STAGED_RESOURCES);
        ASSERT_TRUE(application.Init(606));
        ASSERT_TRUE(InstallZqSignalHandlers());
        TakeInterruptRequests();
        application.SetExitStatus(VZqApplication::kExitNormal);
        application.Run();
        EXPECT_TRUE(application.IsQuitting());
        application.DeInit();
        status = application.GetExitStatus();
    }
    EXPECT_EQ(status, 0);
    VLegacyLanguage::SetResourcesFolder(nuxo::VString());
    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGTERM, &savedTerm, nullptr);
    sigaction(SIGPIPE, &savedPipe, nullptr);
}
