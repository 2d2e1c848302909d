// The updater's command line as a shell user meets it: what it prints where, and its status.
#include <gtest/gtest.h>

#include "ProgramTestSupport.h"
#include "nuxo/Kernel.h"

TEST(UpdaterMain, CommandLines) {
    nuxo::test::ExpectCommandLineConventions(ZQ_PROGRAM, "Updater",
                                             std::string("Updater ") + nuxo::GetProductVersion() + "\n");
    // Nothing runs without an option yet, and the updater takes no bare arguments.
    const std::string pointer = "Try `Updater --help` for more information.\n";
    nuxo::test::ProgramRun run = nuxo::test::RunProgram(ZQ_PROGRAM, {});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error: missing option\n" + pointer);
    run = nuxo::test::RunProgram(ZQ_PROGRAM, {"--version", "extra"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error: unknown option `extra`\n" + pointer);
}
