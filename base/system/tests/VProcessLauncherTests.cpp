// Child processes run for real: /bin/sh and cat with arguments, environment, working folder,
// pipes in both directions, exit statuses, signals, time limits and children let go of.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>

#include "nuxo/VProcessLauncher.h"

using namespace nuxo;

namespace {

std::string Text(const VMemoryBuffer<>& buffer) {
    return std::string(static_cast<const char*>(buffer.GetDataPtr()), buffer.GetDataSize());
}

std::string Narrow(const VString& s) {
    std::string out;
    for (int32_t i = 0; i < s.GetLength(); ++i) out.push_back(char(s.GetCPointer()[i]));
    return out;
}

struct ChildRun {
    int32_t result = -1;
    int32_t status = -99;
    std::string out, err;
};

ChildRun Execute(const char* line, const std::string& input = "", const VEnvironmentMap* env = nullptr,
            const VFilePath* folder = nullptr, const std::vector<VString>* more = nullptr) {
    VMemoryBuffer<> in, out, err;
    in.SetData(input.data(), input.size());
    ChildRun run;
    run.result = VProcessLauncher::ExecuteCommandLine(VString(line), 0, &in, &out, &err, env, folder, &run.status,
                                                      nullptr, more);
    run.out = Text(out);
    run.err = Text(err);
    return run;
}

}  // namespace

TEST(VProcessLauncher, CutsCommandLinesIntoArguments) {
    struct Case {
        const char* line;
        std::vector<const char*> args;
    };
    const Case cases[] = {
        {"tool \"a b\" c", {"tool", "a b", "c"}},
        {"x\\ y", {"x y"}},
        {"\"say \\\"hi\\\"\"", {"say \"hi\""}},
        {"   ", {}},
        {"\"ab\"cd", {"ab", "d"}},  // the character after a closing quote is a separator
        {"'it is' \"open", {"it is", "open"}},
        {"  a   b ", {"a", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<VString> got = XPosixProcessLauncher::CutCommandLine(c.line);
        ASSERT_EQ(got.size(), c.args.size()) << c.line;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(Narrow(got[i]), c.args[i]) << c.line;
    }
    XPosixProcessLauncher launcher;
    launcher.SetBinaryPath(VString("/bin/echo"));
    launcher.CreateArgumentsFromFullCommandLine(VString("   "));
    EXPECT_TRUE(launcher.GetArguments().empty());
    EXPECT_STREQ(launcher.GetBinaryPath(), "/bin/echo");
    launcher.AddArgument(VString(""));
    EXPECT_TRUE(launcher.GetArguments().empty());
    launcher.AddArgument(VString(""), true);
    ASSERT_EQ(launcher.GetArguments().size(), 1u);
    EXPECT_EQ(Narrow(launcher.GetArguments()[0]), "\"\"");
}

TEST(VProcessLauncher, RunsCommandsWithTheirOutputsAndExitStatuses) {
    ChildRun run = Execute("/bin/sh -c 'echo out; echo err >&2; exit 3'");
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "out\n");
    EXPECT_EQ(run.err, "err\n");

    run = Execute("/bin/sh -c 'kill -TERM $$'");
    EXPECT_EQ(run.status, XPosixProcessLauncher::kEndedBySignal);

    // Found on the PATH, with arguments appended after the command line.
    std::vector<VString> more{VString("two"), VString(""), VString("three")};
    run = Execute("echo one", "", nullptr, nullptr, &more);
    EXPECT_EQ(run.out, "one two three\n");

    EXPECT_NE(Execute("/no/such/program").result, 0);
}

TEST(VProcessLauncher, FeedsLargeInputsWhileReadingOutputs) {
    // Far more than a pipe holds in both directions: writing all the input first would block.
    std::string input;
    for (int i = 0; i < 200000; ++i) input += "line " + std::to_string(i) + "\n";
    ChildRun run = Execute("cat", input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.size(), input.size());
    EXPECT_TRUE(run.out == input);
}

TEST(VProcessLauncher, PassesEnvironmentAndWorkingFolder) {
    VEnvironmentMap env{{VString("ONLY"), VString("日本")}};
    ChildRun run = Execute("/bin/sh -c 'echo \"$ONLY\"; env | wc -l'", "", &env);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "日本");
    // The shell adds PWD, SHLVL and _ of its own; nothing of ours leaks in.
    EXPECT_LE(std::stoi(run.out.substr(run.out.find('\n') + 1)), 4);

    setenv("ZQ_LAUNCHER_TEST", "inherited", 1);
    run = Execute("/bin/sh -c 'echo $ZQ_LAUNCHER_TEST'");
    EXPECT_EQ(run.out, "inherited\n");
    unsetenv("ZQ_LAUNCHER_TEST");

    VFilePath tmp(VString("/tmp/"), FPS_POSIX);
    run = Execute("pwd", "", nullptr, &tmp);
    EXPECT_EQ(run.out, "/tmp\n");
}

TEST(VProcessLauncher, ChildrenGetTheDefaultSigpipe) {
    // Ignored here, the child must still die of SIGPIPE when its reader is gone.
    struct sigaction ignore {}, saved{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    ChildRun run = Execute("/bin/sh -c 'yes | head -1'");
    sigaction(SIGPIPE, &saved, nullptr);
    EXPECT_EQ(run.out, "y\n");
    // With SIGPIPE ignored, yes would report the broken pipe on its standard error.
    EXPECT_EQ(run.err, "");
}

TEST(VProcessLauncher, TalksToAChildThroughItsPipes) {
    XPosixProcessLauncher launcher;
    launcher.CreateArgumentsFromFullCommandLine(VString("cat"));
    ASSERT_EQ(launcher.Start(), 0);
    EXPECT_TRUE(launcher.IsRunning());
    EXPECT_GT(launcher.GetPid(), 0);
    EXPECT_EQ(launcher.WriteToChild("ping", 4, false), 4);
    EXPECT_EQ(launcher.WaitForData() & 1, 1);
    char buffer[16];
    EXPECT_EQ(launcher.ReadFromChild(buffer, sizeof(buffer)), 4);
    EXPECT_EQ(launcher.ReadFromChild(buffer, sizeof(buffer)), 0);  // nothing more yet
    launcher.CloseStandardInput();
    EXPECT_EQ(launcher.WriteToChild("x", 1, false), -1);
    EXPECT_EQ(launcher.Shutdown(false, false), 0);
    EXPECT_FALSE(launcher.IsRunning());
    EXPECT_EQ(launcher.GetExitStatus(), 0);
    EXPECT_EQ(launcher.Shutdown(false, false), 0);  // a second one has nothing to do
}

TEST(VProcessLauncher, ReadsAsynchronouslyUntilTheChildEnds) {
    XPosixProcessLauncher launcher;
    launcher.CreateArgumentsFromFullCommandLine(VString("/bin/sh -c 'echo a; echo b >&2; exit 5'"));
    ASSERT_EQ(launcher.Start(), 0);
    std::mutex lock;
    std::string out, err;
    launcher.ReadFromChildAndShutdown(
        [&](const void* p, size_t n) {
            std::lock_guard<std::mutex> g(lock);
            out.append(static_cast<const char*>(p), n);
        },
        [&](const void* p, size_t n) {
            std::lock_guard<std::mutex> g(lock);
            err.append(static_cast<const char*>(p), n);
        });
    EXPECT_EQ(out, "a\n");
    EXPECT_EQ(err, "b\n");
    EXPECT_EQ(launcher.GetExitStatus(), 5);
}

TEST(VProcessLauncher, KillsChildrenOnShutdown) {
    XPosixProcessLauncher launcher;
    launcher.SetRedirectStandardOutput(false);
    launcher.CreateArgumentsFromFullCommandLine(VString("sleep 30"));
    ASSERT_EQ(launcher.Start(), 0);
    EXPECT_EQ(launcher.Shutdown(true, false), 0);
    EXPECT_FALSE(launcher.IsRunning());
    EXPECT_EQ(launcher.GetExitStatus(), XPosixProcessLauncher::kEndedBySignal);
    EXPECT_FALSE(VProcessLauncher::KillProcess(0));
}

TEST(VProcessLauncher, WatchdogEndsChildrenThatRunTooLong) {
    XPosixProcessLauncher launcher;
    launcher.CreateArgumentsFromFullCommandLine(VString("sleep 30"));
    launcher.SetWaitClosingChildProcess(100);
    ASSERT_EQ(launcher.Start(), 0);
    EXPECT_EQ(launcher.Shutdown(false, false), 0);
    EXPECT_EQ(launcher.GetExitStatus(), XPosixProcessLauncher::kEndedBySignal);
}

TEST(VProcessLauncher, ChildrenLetGoOfAreReapedWithoutAnotherStart) {
    pid_t pid = 0;
    {
        XPosixProcessLauncher launcher;
        launcher.CreateArgumentsFromFullCommandLine(VString("/bin/sh -c 'sleep 0.2'"));
        launcher.SetWaitClosingChildProcess(0);
        ASSERT_EQ(launcher.Start(), 0);
        pid = launcher.GetPid();
    }  // returns at once: the child is let go of
    EXPECT_EQ(kill(pid, 0), 0);
    for (int i = 0; i < 200 && kill(pid, 0) == 0; ++i) usleep(20000);
    EXPECT_NE(kill(pid, 0), 0);  // reaped: not even a zombie is left
}

namespace {

// The state letter of a process in /proc ('Z' for a zombie), or 0 when it is gone.
char ProcessState(pid_t inPid) {
    std::ifstream stat("/proc/" + std::to_string(inPid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

bool IsAlive(pid_t inPid) {
    char state = ProcessState(inPid);
    return state != 0 && state != 'Z';
}

}  // namespace

TEST(VProcessLauncher, TreeKillSignalsOnlyAGroupWhoseLeaderIsStillOurs) {
    XPosixProcessLauncher launcher;
    launcher.CreateArgumentsFromFullCommandLine(VString("/bin/sh -c 'sleep 30 & echo $!'"));
    launcher.EnableProcessTreeKill();
    ASSERT_EQ(launcher.Start(), 0);
    const pid_t child = launcher.GetPid();
    std::string out;
    char buffer[64];
    while (out.find('\n') == std::string::npos && (launcher.WaitForData() & 1) != 0) {
        int32_t got = launcher.ReadFromChild(buffer, sizeof buffer);
        if (got <= 0) break;
        out.append(buffer, size_t(got));
    }
    const pid_t grandchild = pid_t(std::stol(out));
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);  // ended, left for the launcher

    // Its end is recorded, but the child stays a zombie: its group's ID cannot be handed out again.
    EXPECT_FALSE(launcher.IsRunning());
    EXPECT_EQ(launcher.GetExitStatus(), 0);
    EXPECT_EQ(ProcessState(child), 'Z');
    EXPECT_TRUE(IsAlive(grandchild));

    EXPECT_EQ(launcher.Shutdown(false, true), 0);
    EXPECT_EQ(ProcessState(child), 0) << "reaped once its group was signalled";
    for (int i = 0; i < 500 && IsAlive(grandchild); ++i) usleep(2000);  // the kill lands
    EXPECT_FALSE(IsAlive(grandchild)) << "the rest of the tree was killed";

    // With the leader reaped, a later tree kill has no group left that is known to be ours.
    EXPECT_EQ(launcher.Shutdown(false, true), 0);
}
