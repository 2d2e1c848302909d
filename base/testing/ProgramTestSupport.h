// Runs a program as a child process and collects what it wrote and how it ended: the tests of the
// programs' command lines see them as a shell user does.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace nuxo::test {

struct ProgramRun {
    int status = -1;  // the exit status; 128 + the signal when a signal ended it
    std::string out, err;
};

// Runs path with args (argv[0] is path). The standard output goes to standardOutput when given
// (e.g. "/dev/full"), else it is collected like the standard error.
inline ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args,
                             const char* standardOutput = nullptr) {
    ProgramRun run;
    const char* tmp = getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/zqprogram-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        ADD_FAILURE() << "no scratch folder";
        return run;
    }
    std::string outPath = standardOutput != nullptr ? standardOutput : folder + "/out";
    std::string errPath = folder + "/err";

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << path;
    } else {
        int wstatus = 0;
        while (waitpid(pid, &wstatus, 0) < 0) {
        }
        run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    auto slurp = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    if (standardOutput == nullptr) run.out = slurp(outPath);
    run.err = slurp(errPath);
    if (standardOutput == nullptr) unlink(outPath.c_str());
    unlink(errPath.c_str());
    rmdir(folder.c_str());
    return run;
}

}  // namespace nuxo::test

namespace nuxo::test {

// The command-line conventions both programs keep: the help on the standard output with status
// 0, errors named on the standard error with a pointer to the help and status 1, the version on
// the standard output, and a failure when the standard output cannot be written. What an empty
// command line or a bare argument does is each program's own.
inline void ExpectCommandLineConventions(const std::string& path, const std::string& name,
                                         const std::string& versionLine) {
    const std::string pointer = "Try `" + name + " --help` for more information.\n";
    struct Case {
        std::vector<std::string> args;
        const char* standardOutput;
        int status;
        std::string out;  // "Usage:" stands for any usage text
        std::string err;  // "cannot write" stands for the write error line
    };
    const Case kCases[] = {
        {{"--help"}, nullptr, 0, "Usage:", ""},
        {{"-h"}, nullptr, 0, "Usage:", ""},
        {{"--bogus"}, nullptr, 1, "", "error: unknown option `bogus`\n" + pointer},
        {{"-x"}, nullptr, 1, "", "error: unknown option `x`\n" + pointer},
        {{"--version"}, nullptr, 0, versionLine, ""},
        {{"--version"}, "/dev/full", 1, "", "cannot write"},
        {{"--help"}, "/dev/full", 1, "", "cannot write"},
    };
    for (const Case& c : kCases) {
        std::string label = name;
        for (const std::string& a : c.args) label += " " + a;
        if (c.standardOutput != nullptr) label += std::string(" >") + c.standardOutput;
        SCOPED_TRACE(label);
        ProgramRun run = RunProgram(path, c.args, c.standardOutput);
        EXPECT_EQ(run.status, c.status);
        if (c.out == "Usage:") {
            EXPECT_EQ(run.out.rfind("Usage: ", 0), 0u) << run.out;
            EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("-h, --help"), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.out, c.out);
        }
        if (c.err == "cannot write") {
            EXPECT_EQ(run.err, name + ": cannot write to the standard output: No space left on device\n");
        } else {
            EXPECT_EQ(run.err, c.err);
        }
    }
}

}  // namespace nuxo::test
