// The lines of conditional and loop blocks, run from method text with the shipped dictionary.
#include <string>

#include "MethodTestSupport.h"

using method_test::MethodTest;
using method_test::StValue;

namespace {

class ControlFlow : public MethodTest {
protected:
    void SetUp() override {
        MethodTest::SetUp();
        fContext->SetLanguage(*sEnglish);
        Store("Handler", "seen:=Error");
        fContext->SetOnErrorCallback(nuxo::VString("Handler"));
        fContext->SetOnErrorCallbackEnabled(true);
    }

    // Runs the lines (joined by CR) with seen, n and s at 0; the error the handler saw last.
    int32_t RunLines(const std::string& text) {
        Store("Lines", "seen:=0\rn:=0\rs:=0\r" + text);
        EXPECT_EQ(Run("Lines"), 0);
        return int32_t(Real("seen"));
    }
};

}  // namespace

TEST_F(ControlFlow, ForLoops) {
    struct Case {
        const char* lines;
        double count;    // n: passes through the body
        double sum;      // s: sum of the counter over the passes
        const char* counter;
        double after;    // the counter after the loop
    };
    const Case cases[] = {
        {"For (i;1;0)\rn:=n+1\rEnd for", 0, 0, "i", 1},
        {"For (r;1;3;0.5)\rn:=n+1\rs:=s+r\rEnd for", 5, 10, "r", 3.5},
        {"For (d;5;1;-2)\rn:=n+1\rs:=s+d\rEnd for", 3, 9, "d", -1},
        // A longint counter steps by the step rounded: 2.5 adds 2.
        {"k:=Length(\"a\")\rFor (k;1;10;2.5)\rn:=n+1\rs:=s+k\rEnd for", 5, 25, "k", 11},
        // The limit is evaluated once.
        {"m:=3\rFor (j;1;m)\rm:=m+1\rn:=n+1\rEnd for", 3, 0, "j", 4},
        // Nested loops.
        {"For (a;1;3)\rFor (b;1;a)\rn:=n+1\rEnd for\rEnd for", 6, 0, "a", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(RunLines(c.lines), 0);
        EXPECT_EQ(Real("n"), c.count);
        EXPECT_EQ(Real("s"), c.sum);
        EXPECT_EQ(Real(c.counter), c.after);
    }
    StValue value;
    ASSERT_TRUE(GetVariable("k", value));
    EXPECT_EQ(value->kind, typkind_longint);
}

TEST_F(ControlFlow, ForLoopsThatCannotRun) {
    // The counter leaving the 32-bit range ends a longint loop.
    EXPECT_EQ(RunLines("k:=Length(\"a\")\rFor (k;2147483646;2147483647)\rn:=n+1\rEnd for"), 0);
    EXPECT_EQ(Real("n"), 2);
    // No End for: 322, and the method ends.
    EXPECT_EQ(RunLines("For (i;1;2)\rn:=n+1"), 322);
    EXPECT_EQ(Real("n"), 0);
    // A counter that is not a plain variable: 45, and the loop is skipped.
    EXPECT_EQ(RunLines("For (t{1};1;2)\rn:=n+1\rEnd for\rs:=1"), 45);
    EXPECT_EQ(Real("n"), 0);
    EXPECT_EQ(Real("s"), 1);
}

TEST_F(ControlFlow, ConditionsAndLoops) {
    struct Case {
        const char* lines;
        int32_t error;
        double n;
    };
    const Case cases[] = {
        {"If (1=1)\rn:=1\rElse\rn:=2\rEnd if", 0, 1},
        {"If (1=2)\rn:=1\rElse\rn:=2\rEnd if", 0, 2},
        {"If (1=2)\rn:=1\rEnd if\rs:=1", 0, 0},
        // An undefined condition skips silently; a number is an error, and skips too.
        {"If (u)\rn:=1\rElse\rn:=2\rEnd if", 0, 2},
        {"If (3)\rn:=1\rElse\rn:=2\rEnd if", 55, 2},
        {"If (1=1)\rIf (1=2)\rn:=1\rElse\rn:=3\rEnd if\rElse\rn:=2\rEnd if", 0, 3},
        {"Case of\r: (1=2)\rn:=1\r: (1=1)\rn:=2\r: (1=1)\rn:=3\rElse\rn:=4\rEnd case", 0, 2},
        {"Case of\r: (1=2)\rn:=1\rElse\rn:=4\rEnd case", 0, 4},
        {"Case of\r: (1=2)\rn:=1\rEnd case\rn:=5", 0, 5},
        // An If with its Else inside a Case branch.
        {"Case of\r: (1=1)\rIf (1=2)\rn:=1\rElse\rn:=6\rEnd if\r: (1=1)\rn:=2\rEnd case", 0, 6},
        {"While (n<4)\rn:=n+1\rEnd while", 0, 4},
        {"While (u)\rn:=1\rEnd while\rn:=n+7", 55, 7},
        {"Repeat\rn:=n+1\rUntil (True)", 0, 1},
        {"Repeat\rn:=n+1\rUntil (n=3)", 0, 3},
        // Closing lines without a block end the method without an error.
        {"n:=1\rEnd while\rn:=2", 0, 1},
        {"n:=1\rUntil (True)\rn:=2", 0, 1},
        {"n:=1\rEnd for\rn:=2", 0, 1},
        {"n:=1\rEnd if\rEnd case\rn:=2", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(RunLines(c.lines), c.error);
        EXPECT_EQ(Real("n"), c.n);
    }
}
