// String from method text: each kind of value as text, and what is refused.
#include <string>

#include "CVConversions.h"
#include "LanguageCommands.h"
// The language processes' helper, not the project tests' one of the same name.
#include "processes/tests/MethodTestSupport.h"

using method_test::MethodTest;
using method_test::StValue;

namespace {

class StringCommand : public MethodTest {
protected:
    static void SetUpTestSuite() {
        InstallLanguageCommands();
        MethodTest::SetUpTestSuite();
    }
    void SetUp() override {
        MethodTest::SetUp();
        fContext->SetLanguage(*sEnglish);
    }
    // The text the expression gives, through a method; the error code of the run.
    std::pair<std::string, int32_t> Text(const std::string& inExpression) {
        Store("M", "r:=\"unset\"\rr:=String(" + inExpression + ")");
        const int32_t code = Run("M");
        StValue value;
        EXPECT_TRUE(GetVariable("r", value));
        nuxo::VString text;
        CVToString(value.get(), text);
        return {token_test::ToUTF8(text), code};
    }
};

}  // namespace

TEST_F(StringCommand, EachKindOfValueAsText) {
    const struct {
        const char* expression;
        const char* text;
    } cases[] = {
        {"42", "42"},       {"-7", "-7"},         {"2.5", "2.5"},    {"2.5;\"&xml\"", "2.5"},
        {"\"abc\"", "abc"}, {"\"\"", ""},         {"True", "True"},  {"False", "False"},
    };
    for (const auto& c : cases) {
        const auto [text, code] = Text(c.expression);
        EXPECT_EQ(code, 0) << c.expression;
        EXPECT_EQ(text, c.text) << c.expression;
    }
}

TEST_F(StringCommand, FormatsNotYetKnownAreRefusedRatherThanIgnored) {
    nuxo::StErrorContextInstaller errors(false, true);
    for (const char* expression : {"42;3", "!2024-01-02!", "?12:30:00?"}) {
        const auto [text, code] = Text(expression);
        EXPECT_NE(code, 0) << expression;
        EXPECT_EQ(text, "unset") << expression;
    }
}
