// Project methods called from method text: arguments, results, declarations of parameters and
// variables, and the stop of endless recursion, run with the shipped dictionary.
#include <string>

#include "CVConversions.h"
#include "InterpreterOperands.h"
#include "LanguageErrors.h"
#include "MethodTestSupport.h"
#include "VZqVariables.h"

using method_test::MethodTest;
using method_test::StValue;

namespace {

class MethodCalls : public MethodTest {
protected:
    void SetUp() override {
        MethodTest::SetUp();
        fContext->SetLanguage(*sEnglish);
        // Errors are copied for the handler rather than shown; the handler notes the last.
        Store("Handler", "seen:=Error");
        fContext->SetOnErrorCallback(nuxo::VString("Handler"));
        fContext->SetOnErrorCallbackEnabled(true);
    }

    std::string Text(const std::string& name) {
        StValue value;
        EXPECT_TRUE(GetVariable(name, value)) << name;
        nuxo::VString text;
        if (value->kind == typkind_text) CVToString(value.get(), text);
        EXPECT_EQ(value->kind, typkind_text) << name;
        return token_test::ToUTF8(text);
    }
};

}  // namespace

TEST_F(MethodCalls, AProjectMethodWithDeclaredParametersAndResult) {
    // As the fixture's On Startup calls its method: a text parameter and an integer result.
    Store("AddCustomer",
          "#DECLARE($name : Text)->$count : Integer\rnames:=names+$name+\",\"\r$count:=Length(names)");
    Store("Startup", "names:=\"\"\rcount:=AddCustomer(\"Ada\")+AddCustomer(\"Bob\")\rkind:=AddCustomer(\"\")");
    EXPECT_EQ(Run("Startup"), 0);
    EXPECT_EQ(Real("count"), 4 + 8);
    EXPECT_EQ(Text("names"), "Ada,Bob,,");
    StValue kind;
    ASSERT_TRUE(GetVariable("kind", kind));
    EXPECT_EQ(kind->kind, typkind_longint);

    // The declared result is converted to its kind; the caller gets 6 for 3.
    Store("Twice", "#DECLARE ($p : Integer) -> $r : Real\r$r:=$p*2");
    Store("CallTwice", "got:=Twice(3)");
    EXPECT_EQ(Run("CallTwice"), 0);
    StValue got;
    ASSERT_TRUE(GetVariable("got", got));
    ASSERT_EQ(got->kind, typkind_real);
    EXPECT_EQ(double(got->u.real), 6);
}

TEST_F(MethodCalls, ArgumentsEvaluateLeftToRightAndResultsComeBack) {
    Store("F", "#DECLARE($t : Text)->$r : Text\rs:=s+$t\r$r:=$t");
    Store("Main", "s:=\"\"\rx:=F(\"a\")+F(\"b\")");
    EXPECT_EQ(Run("Main"), 0);
    EXPECT_EQ(Text("s"), "ab");
    EXPECT_EQ(Text("x"), "ab");

    // $1 and $0 without a declaration; a call without parentheses, and with "()".
    Store("Plus", "$0:=$1+$2");
    Store("Three", "$0:=3");
    Store("Calls", "total:=Plus(2;Plus(1;2))\rbare:=Three\rempty:=Three()+Plus(Three;1)");
    EXPECT_EQ(Run("Calls"), 0);
    EXPECT_EQ(Real("total"), 5);
    EXPECT_EQ(Real("bare"), 3);
    EXPECT_EQ(Real("empty"), 7);
}

TEST_F(MethodCalls, TheResultReturnsEvenWhenTheMethodFails) {
    // Without a handler the failing line ends the method; the call still yields what $r held.
    fContext->SetOnErrorCallbackEnabled(false);
    VZqApplication::SetHeadLess(true);
    Store("Fails", "#DECLARE->$r : Integer\r$r:=5\r$x:=+5\r$r:=6");
    VZqTokens* tokens = VZqTokens::CreateTokens(&fDatabase, sEnglish, false, nullptr, nuxo::VString("Fails"));
    ASSERT_NE(tokens, nullptr);
    calcblock block(fContext, nullptr, -1, nullptr);
    calculLink link(&block, tokens->GetLine(1));
    const champoper* name = link.NextToken();
    ASSERT_EQ(name->type, xproc);
    StValue result;
    EXPECT_NE(CallProjectMethod(link, name, result.get()), 0);
    tokens->Release();
    ASSERT_EQ(result->kind, typkind_longint);
    EXPECT_EQ(int32_t(result->u.longint), 5);
    Reports();
    fContext->CancelAbort();
}

TEST_F(MethodCalls, EndlessRecursionStopsAtTheStackLimit) {
    Store("Again", "depth:=0");  // known as a method before its own text names it
    Store("Again", "depth:=depth+1\rAgain");
    Store("Main", "depth:=0\rseen:=0\rAgain");
    Run("Main");
    EXPECT_EQ(Real("seen"), -9996);
    EXPECT_GT(Real("depth"), 10);
}

TEST_F(MethodCalls, MethodsAreLookedUpOncePerCatalogueChange) {
    Store("One", "$0:=1");
    Store("Main", "n:=One+One+One");
    const int32_t before = fDatabase.fLookups;
    EXPECT_EQ(Run("Main"), 0);
    EXPECT_EQ(Real("n"), 3);
    // Main by name, One once.
    EXPECT_EQ(fDatabase.fLookups - before, 2);
    // A changed catalogue is asked again: the new text runs.
    Store("One", "$0:=10");
    EXPECT_EQ(Run("Main"), 0);
    EXPECT_EQ(Real("n"), 30);
}

TEST_F(MethodCalls, DeclareLines) {
    struct Case {
        const char* text;
        int32_t error;  // what the handler saw
        double got;
    };
    const Case cases[] = {
        // A second #DECLARE is refused.
        {"#DECLARE($a : Integer)\r#DECLARE($b : Integer)\rgot:=$a", 48, 4},
        // The parameter's number and its name are one value.
        {"#DECLARE($a : Integer)\r$1:=$1+1\rgot:=$a", 0, 5},
        // A declared parameter beyond what was passed stays unbound: $b is no local.
        {"#DECLARE($a : Integer; $b : Text)\r$b:=1\rgot:=$a+$b", 0, 5},
        // A value that the kind cannot take: 54.
        {"#DECLARE($a : Object)\rgot:=1", 54, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Store("Declared", c.text);
        Store("Main", "seen:=0\rgot:=0\rDeclared(4)");
        Run("Main");
        EXPECT_EQ(Real("seen"), c.error);
        EXPECT_EQ(Real("got"), c.got);
    }
}

TEST_F(MethodCalls, VarLines) {
    struct Case {
        const char* text;
        int32_t error;
        uint8_t kind;  // the kind of got after the lines
    };
    const Case cases[] = {
        // The last case types got for good.
        // A variant takes a text, then a number.
        {"var $x\r$x:=\"a\"\r$x:=1\rgot:=$x", 0, typkind_real},
        {"var $a, $b : Text\rgot:=$a+$b", 0, typkind_text},
        {"var $a; $b : Object\rgot:=$a", 0, typkind_object},
        {"var $n : Integer // a counter\rgot:=$n", 0, typkind_longint},
        {"var got : Real", 0, typkind_real},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Store("Declared", c.text);
        Store("Main", "seen:=0\rDeclared");
        StValue reset;
        fContext->ReplaceContextVariable(kVariableProcess, method_test::TokenName("got").data(), 0, reset.get());
        Run("Main");
        EXPECT_EQ(Real("seen"), c.error);
        StValue got;
        ASSERT_TRUE(GetVariable("got", got));
        EXPECT_EQ(got->kind, c.kind);
    }
}
