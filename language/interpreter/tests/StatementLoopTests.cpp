// Methods run from their text: the expression table, assignments by the kinds of their targets,
// the statement loop's error hand-off and abort, parameters and the stack guard.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CVConversions.h"
#include "ExpressionCases.h"
#include "InterpreterTestSupport.h"
#include "calculLink.h"
#include "nuxo/VString.h"

using interpreter_test::ExpressionCase;
using interpreter_test::MethodTest;
using interpreter_test::Name;

namespace {

std::string Utf8(const champvar& v) {
    nuxo::VString s;
    if (!CVToString(&v, s)) return "<not a text>";
    return token_test::ToUTF8(s);
}

double Number(const champvar& v) {
    switch (v.kind) {
        case typkind_real: return v.u.real;
        case typkind_longint:
        case typkind_hour: return v.u.longint;
        case typkind_long8: return double(int64_t(v.u.long8));
        case typkind_bool: return v.u.boolean;
        case typkind_date: return v.u.date.year * 10000.0 + v.u.date.month * 100 + v.u.date.day;
        default: return NAN;
    }
}

}  // namespace

using ExpressionTable = MethodTest;

TEST_F(ExpressionTable, EvaluatesStrictlyFromLeftToRight) {
    for (const ExpressionCase& c : interpreter_test::kExpressionCases) {
        std::u16string text = u"$r:=";
        text += c.expression;
        SCOPED_TRACE(token_test::ToUTF8(nuxo::VString(text.c_str())));
        fContext->Store(0)->RemoveVariablesWithPrefix(nullptr, nuxo::VString(""));
        int16_t code = Run(text);
        EXPECT_EQ(code, c.error);
        champvar r = Get("$r");
        if (c.error == 0) {
            ASSERT_EQ(r.kind, c.kind);
            if (c.text != nullptr) {
                EXPECT_EQ(Utf8(r), c.text);
            } else if (c.kind != typkind_undefined) {
                EXPECT_EQ(Number(r), c.number);
            }
        } else {
            EXPECT_EQ(r.kind, typkind_undefined);  // a failing line assigns nothing
        }
        DisposeCV(&r);
    }
}
