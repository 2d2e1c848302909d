// Literal constant tokens as values, and the run-time tokens of variables and parameters.
#include <gtest/gtest.h>

#include <cstring>

#include "ExtendedReals.h"
#include "InterpreterTestSupport.h"
#include "TokenTestSupport.h"
#include "calculLink.h"

using interpreter_test::MethodTest;

namespace {

std::vector<uint8_t> Constant(uint8_t subtype, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> token(4 + data.size() + data.size() % 2, 0);
    token[0] = constante;
    token[2] = subtype;
    for (size_t i = 0; i < data.size(); ++i) token[4 + i] = data[i];
    return token;
}

std::vector<uint8_t> RealConstant(double value) {
    std::vector<uint8_t> bytes(10);
    Convert8To10(value, bytes.data());
    return Constant(typkind_real, bytes);
}

}  // namespace

using ConstantTokens = MethodTest;

TEST_F(ConstantTokens, BecomeValuesOfTheirSubtype) {
    calcblock block(fContext, nullptr, -1, nullptr);
    struct Case {
        std::vector<uint8_t> token;
        uint8_t kind;
    } cases[] = {
        {RealConstant(0.1), typkind_real},
        {Constant(typkind_longint, {0xFE, 0xFF, 0xFF, 0xFF}), typkind_longint},
        {Constant(typkind_hour, {0x10, 0x0E, 0, 0}), typkind_hour},
        {Constant(typkind_long8, {1, 0, 0, 0, 0, 0, 0, 0x80}), typkind_long8},
        {Constant(typkind_date, {17, 0, 3, 0, 0xE8, 0x07}), typkind_date},
        {Constant(typkind_bool, {1, 0}), typkind_undefined},  // a sub-type no constant has
    };
    for (auto& c : cases) {
        StFormula formula(FormulaOf(c.token));
        calculLink link(&block, formula.f);
        champvar value;
        value.kind = typkind_undefined;
        link.GetConstanteValue(link.NextToken(), &value);
        ASSERT_EQ(value.kind, c.kind);
        switch (c.kind) {
            case typkind_real: EXPECT_EQ(double(value.u.real), 0.1); break;  // 0.1 survives the round trip
            case typkind_longint: EXPECT_EQ(int32_t(value.u.longint), -2); break;
            case typkind_hour: EXPECT_EQ(int32_t(value.u.longint), 3600); break;
            case typkind_long8: EXPECT_EQ(int64_t(value.u.long8), INT64_MIN + 1); break;
            case typkind_date:
                EXPECT_EQ(int16_t(value.u.date.day), 17);
                EXPECT_EQ(int16_t(value.u.date.month), 3);
                EXPECT_EQ(int16_t(value.u.date.year), 2024);
                break;
            default: break;
        }
    }
    // The 10-byte form holds more precision than a double: the extra bits are dropped.
    std::vector<uint8_t> fine(10);
    Convert8To10(1.0, fine.data());
    fine[9] = 0x01;  // a bit below the double's last one
    StFormula formula(FormulaOf(Constant(typkind_real, fine)));
    calculLink link(&block, formula.f);
    champvar value;
    link.GetConstanteValue(link.NextToken(), &value);
    EXPECT_EQ(double(value.u.real), 1.0);
}

TEST_F(ConstantTokens, RunTimeTokensOfVariablesAndParameters) {
    calcblock block(fContext, nullptr, -1, nullptr);
    StFormula local(FormulaOf(NamedToken(localvar, "total")));
    calculLink link(&block, local.f);
    champoper_runtime* runtime = CreateChampoperRuntimeFromChampoper(link);
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(link.pos, 0);  // the position is kept
    vardef def;
    ASSERT_TRUE(GetVarDef(reinterpret_cast<const uint8_t*>(runtime), &def));
    EXPECT_EQ(def.category, 0);
    EXPECT_EQ(def.index1, -1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(def.name + 1), def.name[0]), "total");
    delete runtime;

    StFormula interprocess(FormulaOf(NamedToken(globglobvar, "shared")));
    calculLink other(&block, interprocess.f);
    runtime = CreateChampoperRuntimeFromChampoper(other);
    ASSERT_TRUE(GetVarDef(reinterpret_cast<const uint8_t*>(runtime), &def));
    EXPECT_EQ(def.category, 2);
    delete runtime;

    // A computed parameter with a number in braces takes that number, negated; a text gives 46.
    std::vector<uint8_t> parameter{parametre, 0, 0xFF, 0xFF};
    std::vector<uint8_t> open{leftbracket, 0};
    std::vector<uint8_t> close{rightbracket, 0};
    StFormula computed(FormulaOf(Join({parameter, open, RealConstant(3), close})));
    calculLink numbered(&block, computed.f);
    runtime = CreateChampoperRuntimeFromChampoper(numbered);
    EXPECT_EQ(runtime->type, parametre);
    EXPECT_EQ(ReadTokenInt16(runtime->payload), -3);
    delete runtime;
    EXPECT_EQ(fContext->GetError(), 0);
    StFormula text(FormulaOf(Join({parameter, open, StringConstant("x"), close})));
    calculLink refused(&block, text.f);
    delete CreateChampoperRuntimeFromChampoper(refused);
    EXPECT_EQ(fContext->GetError(), 46);
}
