// The expression table run as project methods: stored as text in the catalogue, run by name
// through the language context (hence the interpreted context's DoExecute and the statement
// loop), the failing ones reported to an error-handler method.
#include <string>

#include "CVConversions.h"
#include "ExpressionCases.h"
#include "MethodTestSupport.h"

using method_test::MethodTest;
using method_test::StValue;

namespace {

std::string Utf8(const char16_t* text) {
    nuxo::VString s(text);
    return token_test::ToUTF8(s);
}

double Number(const champvar* v) {
    switch (v->kind) {
        case typkind_real: return v->u.real;
        case typkind_longint:
        case typkind_hour: return v->u.longint;
        case typkind_bool: return v->u.boolean;
        case typkind_date: return v->u.date.year * 10000.0 + v->u.date.month * 100 + v->u.date.day;
        default: return -1e300;
    }
}

}  // namespace

using ExpressionsThroughMethods = MethodTest;

TEST_F(ExpressionsThroughMethods, GiveTheTablesValuesAndErrors) {
    Store("Handler", "seen:=Error");
    fContext->SetOnErrorCallback(nuxo::VString("Handler"));
    fContext->SetOnErrorCallbackEnabled(true);
    int index = 0;
    for (const interpreter_test::ExpressionCase& c : interpreter_test::kExpressionCases) {
        // A process variable of its own per case: a failing line assigns nothing.
        std::string name = "case" + std::to_string(++index);
        std::string text = "seen:=0\r" + name + ":=" + Utf8(c.expression);
        SCOPED_TRACE(text);
        Store("Expression", text);
        ASSERT_EQ(Run("Expression"), 0);
        EXPECT_EQ(Real("seen"), c.error);
        StValue value;
        bool exists = GetVariable(name, value);
        if (c.error != 0 || c.kind == typkind_undefined) {
            EXPECT_FALSE(exists);
            continue;
        }
        ASSERT_TRUE(exists);
        ASSERT_EQ(value->kind, c.kind);
        if (c.text != nullptr) {
            nuxo::VString s;
            CVToString(value.get(), s);
            EXPECT_EQ(token_test::ToUTF8(s), c.text);
        } else {
            EXPECT_EQ(Number(value.get()), c.number);
        }
    }
}
