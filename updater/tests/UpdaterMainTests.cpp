// The updater's command line: what it prints and the exit status callers rely on.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "UpdaterMain.h"
#include "nuxo/Kernel.h"

TEST(UpdaterMain, CommandLines) {
    struct Case { std::vector<const char*> args; int status; bool printsVersion; };
    const Case kCases[] = {
        {{"Updater", "--version"}, 0, true},
        {{"Updater"}, 2, false},
        {{"Updater", "--bogus"}, 2, false},
        {{"Updater", "--version", "extra"}, 2, false},
    };
    for (const auto& c : kCases) {
        std::ostringstream out, err;
        int status = UpdaterMain(int(c.args.size()), c.args.data(), out, err);
        EXPECT_EQ(status, c.status) << c.args.size();
        if (c.printsVersion) {
            EXPECT_EQ(out.str(), std::string("Updater ") + nuxo::GetProductVersion() + "\n");
            EXPECT_TRUE(err.str().empty());
        } else {
            EXPECT_TRUE(out.str().empty());
            EXPECT_EQ(err.str(), "usage: Updater --version\n");
        }
    }
}
