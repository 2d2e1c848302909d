// The main program's command line: what it prints and the exit status callers rely on.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "ZqMain.h"
#include "nuxo/Kernel.h"

TEST(ZqMain, CommandLines) {
    struct Case { std::vector<const char*> args; int status; bool printsVersion; };
    const Case kCases[] = {
        {{"Zq", "--version"}, 0, true},
        {{"Zq"}, 2, false},
        {{"Zq", "--bogus"}, 2, false},
        {{"Zq", "--version", "extra"}, 2, false},
    };
    for (const auto& c : kCases) {
        std::ostringstream out, err;
        int status = ZqMain(int(c.args.size()), c.args.data(), out, err);
        EXPECT_EQ(status, c.status) << c.args.size();
        if (c.printsVersion) {
            EXPECT_EQ(out.str(), std::string("Zq ") + nuxo::GetProductVersion() + "\n");
            EXPECT_TRUE(err.str().empty());
        } else {
            EXPECT_TRUE(out.str().empty());
            EXPECT_EQ(err.str(), "usage: Zq --version\n");
        }
    }
}
