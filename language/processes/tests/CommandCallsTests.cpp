// Commands called from method text: the arguments matched against the command's prototype (a
// dictionary of test prototypes whose commands record their calls), and the core commands that the
// language holds itself, run with the shipped dictionary.
#include <string>
#include <vector>

#include "CVConversions.h"
#include "CommandArguments.h"
#include "MethodTestSupport.h"
#include "VErrorZq.h"
#include "VLegacyLanguage.h"
#include "nuxo/VErrorContext.h"

using method_test::MethodTest;
using method_test::StValue;

namespace {

struct RecordedArgument {
    uint8_t flag;
    uint8_t kind;
    std::string text;
};

struct RecordedCall {
    int32_t command;
    std::vector<RecordedArgument> arguments;
};

std::vector<RecordedCall> gCalls;
int32_t gCounter = 0;

void Recorder(runtimezqLink* link) {
    RecordedCall call{link->commandNo, {}};
    for (int32_t i = 1; i <= link->argCount; ++i) {
        const uint8_t* item = static_cast<const uint8_t*>(link->args[i - 1]);
        StValue value;
        GetParamCV(link, i, value.get());
        nuxo::VString text;
        CVToString(value.get(), text);
        call.arguments.push_back({item[1], GetParamKind(link, i), token_test::ToUTF8(text)});
    }
    gCalls.push_back(call);
}

// Counts its calls and returns the count.
void Counter(runtimezqLink* link) { returnLong(link, ++gCounter); }

// Records, then fails.
void Failing(runtimezqLink* link) {
    Recorder(link);
    zsyntax(54, link);
}

// Numbers of the shipped dictionary, so that method text names them, with test prototypes.
struct TestCommand {
    int32_t number;
    const char* prototype;
    CommandFunction function;
};
const TestCommand kTestCommands[] = {
    {16, "L <== Length : 0 : a", &Recorder},
    {77, "Set channel : 0 : L ; L", &Recorder},
    {100, "L <== Random : 0", &Counter},
    {311, "No operation : 0", &Recorder},
    {837, "List box last moved row : 0 : a | L", &Recorder},
    {844, "List box last moved column : 0 : L | V", &Recorder},
    {947, "Execute SQL block : 0 : a", &Recorder},
    {948, "Begin SQL : 0", &Recorder},
    {949, "End SQL : 0", &Recorder},
    {1010, "Find XML element by ID : 0 : { E }", &Recorder},
    {1129, "Assert : 0 : B ; a'", &Recorder},
    {1160, "HTTP set option : 0 : a ; a", &Failing},
    {1705, "Super : 0 : X | { E }", &Recorder},
    {1706, "o <== Super : 0", &Recorder},
};

VLegacyLanguage* MakeTestDictionary() {
    std::vector<std::string> lines(1827);
    for (size_t i = 0; i < lines.size(); ++i) lines[i] = "Unused" + std::to_string(i + 1) + " : 0";
    for (const TestCommand& c : kTestCommands) lines[size_t(c.number - 1)] = c.prototype;
    std::string text;
    for (const std::string& line : lines) text += line + "\r";
    auto* language = new VLegacyLanguage;
    EXPECT_TRUE(language->LoadCommandPrototypes(nuxo::VString(text.c_str()), nullptr));
    for (const TestCommand& c : kTestCommands) language->DeclareCommand(c.number, c.function, kCommandFlag_ThreadSafe);
    language->BuildJumpTables();
    return language;
}

class CommandCalls : public MethodTest {
protected:
    static void SetUpTestSuite() {
        MethodTest::SetUpTestSuite();
        sTestDictionary = MakeTestDictionary();
    }
    static void TearDownTestSuite() {
        delete sTestDictionary;
        MethodTest::TearDownTestSuite();
    }
    void SetUp() override {
        MethodTest::SetUp();
        fContext->SetLanguage(*sTestDictionary);
        Store("Handler", "seen:=Error");
        fContext->SetOnErrorCallback(nuxo::VString("Handler"));
        fContext->SetOnErrorCallbackEnabled(true);
        gCalls.clear();
        gCounter = 0;
    }

    // Runs one line; the error the handler saw (0 for none).
    int32_t RunLine(const std::string& line) {
        Store("Line", "seen:=0\r" + line);
        EXPECT_EQ(Run("Line"), 0);
        return int32_t(Real("seen"));
    }

    // The types listed by the last error 59, as the last errors hold it.
    std::vector<uint8_t> LastExpectedTypes() {
        nuxo::VErrorContext* errors = fContext->GetLastErrors();
        if (errors == nullptr) return {};
        for (const auto& error : errors->GetErrors())
            if (auto* syntax = dynamic_cast<VSyntaxErrorZq*>(error.Get())) return syntax->GetExpectedTypes();
        return {};
    }

    static inline VLegacyLanguage* sTestDictionary = nullptr;
};

}  // namespace

TEST_F(CommandCalls, ArgumentsAreCheckedAgainstThePrototype) {
    struct Case {
        const char* line;
        int32_t error;
        int32_t calls;     // calls recorded
        int32_t argCount;  // of the last call
    };
    const Case cases[] = {
        {"No operation", 0, 1, 0},
        {"No operation()", 0, 1, 0},
        {"No operation(1)", 58, 0, 0},
        {"Set channel", 1, 0, 0},
        {"Set channel(1;2)", 0, 1, 2},
        {"Set channel(1;\"x\")", 59, 0, 0},
        {"Set channel(1;2;3)", 58, 0, 0},
        {"Set channel(1)", 59, 0, 0},
        {"Find XML element by ID(1;\"a\";2.5)", 0, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        gCalls.clear();
        EXPECT_EQ(RunLine(c.line), c.error);
        ASSERT_EQ(int32_t(gCalls.size()), c.calls);
        if (c.calls > 0) {
            EXPECT_EQ(int32_t(gCalls.back().arguments.size()), c.argCount);
        }
    }
    EXPECT_EQ(RunLine("Set channel(1;\"x\")"), 59);
    EXPECT_EQ(LastExpectedTypes(), std::vector<uint8_t>{1});
}

TEST_F(CommandCalls, ValuesAndReferences) {
    // "a | L": the number fails the text entry and the cached value is taken by the number entry;
    // the argument's expression ran once.
    EXPECT_EQ(RunLine("List box last moved row(Random)"), 0);
    EXPECT_EQ(gCounter, 1);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].arguments[0].flag, kSlotValue);
    EXPECT_EQ(gCalls[0].arguments[0].kind, typkind_longint);
    // "L | V": a number variable is passed as a value, a text variable by reference.
    gCalls.clear();
    EXPECT_EQ(RunLine("$n:=4\r$t:=\"hi\"\rList box last moved column($n)\rList box last moved column($t)"), 0);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].arguments[0].flag, kSlotValue);
    EXPECT_EQ(gCalls[1].arguments[0].flag, kSlotReference);
    EXPECT_EQ(gCalls[1].arguments[0].kind, typkind_text);
    EXPECT_EQ(gCalls[1].arguments[0].text, "hi");
    // A failing command's slots are released all the same, and the method goes on.
    gCalls.clear();
    EXPECT_EQ(RunLine("HTTP set option(\"a\"+\"b\";\"c\")"), 54);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].arguments[0].text, "ab");
}

TEST_F(CommandCalls, NeverMoreThan128Arguments) {
    std::string line = "Find XML element by ID(1";
    for (int i = 2; i <= 129; ++i) line += ";" + std::to_string(i);
    line += ")";
    RunLine(line);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].arguments.size(), 128u);
}

TEST_F(CommandCalls, AssertionsOffSkipTheirArguments) {
    EXPECT_EQ(RunLine("Assert(Random=1)"), 0);
    EXPECT_EQ(gCounter, 1);
    fRoot->SetAssertEnabledAllContexts(false);
    gCalls.clear();
    EXPECT_EQ(RunLine("Assert(Random=1)"), 0);
    EXPECT_EQ(gCounter, 1);
    EXPECT_TRUE(gCalls.empty());
    fRoot->SetAssertEnabledAllContexts(true);
}

TEST_F(CommandCalls, SuperWithParenthesesConstructs) {
    EXPECT_EQ(RunLine("Super(1)\rx:=Super"), 0);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].command, 1705);
    EXPECT_EQ(gCalls[0].arguments.size(), 1u);
    EXPECT_EQ(gCalls[1].command, 1706);
}

TEST_F(CommandCalls, CaseOfEvaluatesBranchesUpToTheFirstTrueOne) {
    // Random counts its calls: the first branch sees 1, the second 2 and is taken.
    EXPECT_EQ(RunLine("Case of\r: (Random=2)\rx:=1\r: (Random=2)\rx:=2\r: (Random=3)\rx:=3\rEnd case"), 0);
    EXPECT_EQ(Real("x"), 2);
    EXPECT_EQ(gCounter, 2);
}

TEST_F(CommandCalls, SQLBlocksRunTheirTextOnce) {
    struct Case {
        const char* lines;
        const char* text;
    };
    const Case cases[] = {
        {"Begin SQL\ra\rb\rEnd SQL", "a\rb"},
        {"Begin SQL\rEnd SQL", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        gCalls.clear();
        EXPECT_EQ(RunLine(c.lines), 0);
        ASSERT_EQ(gCalls.size(), 3u);
        EXPECT_EQ(gCalls[0].command, 948);
        EXPECT_EQ(gCalls[1].command, 947);
        ASSERT_EQ(gCalls[1].arguments.size(), 1u);
        EXPECT_EQ(gCalls[1].arguments[0].text, c.text);
        EXPECT_EQ(gCalls[2].command, 949);
    }
}

using CoreCommandsFromText = MethodTest;

TEST_F(CoreCommandsFromText, TrueFalseNullAndLength) {
    fContext->SetLanguage(*sEnglish);
    Store("Core", "t:=True\rf:=False\rn:=(Null=Null)\rl:=Length(\"abc\")\rz:=Length(\"\")");
    ASSERT_EQ(Run("Core"), 0);
    StValue value;
    ASSERT_TRUE(GetVariable("t", value));
    EXPECT_EQ(value->kind, typkind_bool);
    EXPECT_EQ(value->u.boolean, 1);
    ASSERT_TRUE(GetVariable("f", value));
    EXPECT_EQ(value->kind, typkind_bool);
    EXPECT_EQ(value->u.boolean, 0);
    EXPECT_EQ(Real("l"), 3);
    EXPECT_EQ(Real("z"), 0);
}
