// The expression table: method-text expressions and what they evaluate to, strictly from left to
// right. Shared by every path that evaluates expressions (the statement loop over tokens as the
// line parser makes them, and any later form of the same lines), so that all give the same values.
#pragma once

#include <cstdint>

#include "calculs.h"

namespace interpreter_test {

struct ExpressionCase {
    const char16_t* expression;
    int16_t error;    // the error code of the line; 0 when it evaluates
    uint8_t kind;     // the result's kind when it evaluates
    double number;    // reals, longints, booleans (0 or 1), times (seconds), dates (yyyymmdd)
    const char* text; // texts
};

inline constexpr ExpressionCase kExpressionCases[] = {
    // No precedence: each operator applies as it comes; parentheses group.
    {u"2+3*4", 0, typkind_real, 20, nullptr},
    {u"2+(3*4)", 0, typkind_real, 14, nullptr},
    {u"2^3^2", 0, typkind_real, 64, nullptr},
    {u"1+2=3", 0, typkind_bool, 1, nullptr},
    {u"3=1+2", 15, typkind_undefined, 0, nullptr},  // (3=1)+2: a boolean plus a number
    {u"((1+2)*(3+4))-1", 0, typkind_real, 20, nullptr},
    // Signs before an operand.
    {u"--5", 0, typkind_real, 5, nullptr},
    {u"-5", 0, typkind_real, -5, nullptr},
    {u"+5", 50, typkind_undefined, 0, nullptr},
    {u"*5", 0, typkind_real, 5, nullptr},
    {u"-2^2", 0, typkind_real, 4, nullptr},
    {u"3*-2", 0, typkind_real, -6, nullptr},
    // Quotients and remainders; number literals are reals, hex literals longints.
    {u"7\\2", 0, typkind_real, 3, nullptr},
    {u"-7\\2", 0, typkind_real, -4, nullptr},
    {u"7%0", 0, typkind_real, 0, nullptr},
    {u"7/2", 0, typkind_real, 3.5, nullptr},
    {u"0x7\\0x2", 0, typkind_longint, 3, nullptr},
    {u"-0x7\\0x2", 0, typkind_longint, -3, nullptr},
    {u"0x7FFFFFFF+0x1", 0, typkind_longint, -2147483648.0, nullptr},
    {u"0x80000000\\0xFFFFFFFF", 0, typkind_longint, -2147483648.0, nullptr},
    {u"0x80000000%0xFFFFFFFF", 0, typkind_longint, 0, nullptr},
    {u"0x80000000-0x1", 0, typkind_longint, 2147483647, nullptr},
    // Bits: reals become longints first.
    {u"-1>>1", 0, typkind_longint, 2147483647, nullptr},
    {u"0x1<<32", 0, typkind_longint, 0, nullptr},
    {u"5??40", 0, typkind_bool, 0, nullptr},
    {u"5??2", 0, typkind_bool, 1, nullptr},
    {u"1.5&3", 0, typkind_longint, 2, nullptr},
    // Texts.
    {u"\"ab\"*3", 0, typkind_text, 0, "ababab"},
    {u"3*\"ab\"", 0, typkind_text, 0, "ababab"},
    {u"\"ab\"+\"cd\"", 0, typkind_text, 0, "abcd"},
    {u"\"ab\"+1", 15, typkind_undefined, 0, nullptr},
    {u"\"abc\"=\"ABC\"", 0, typkind_bool, 1, nullptr},
    {u"\"abc\"<\"abd\"", 0, typkind_bool, 1, nullptr},
    {u"\"ab\"-\"a\"", 13, typkind_undefined, 0, nullptr},
    // Reals compare with the tolerance (1e-6).
    {u"1<1.0000005", 0, typkind_bool, 0, nullptr},
    {u"1<=1.0000005", 0, typkind_bool, 1, nullptr},
    {u"1=1.0000005", 0, typkind_bool, 1, nullptr},
    {u"1#1.1", 0, typkind_bool, 1, nullptr},
    // Dates move by days and compare; a number minus a date moves it back.
    {u"!2024-02-28!+2", 0, typkind_date, 20240301, nullptr},
    {u"!2024-01-01!-1", 0, typkind_date, 20231231, nullptr},
    {u"1-!2024-01-01!", 0, typkind_date, 20231231, nullptr},
    {u"!2024-03-01!-!2024-02-01!", 0, typkind_real, 29, nullptr},
    {u"!2024-01-01!<!2024-01-01!", 0, typkind_bool, 0, nullptr},
    {u"!2024-01-01!<=!2024-01-01!", 0, typkind_bool, 1, nullptr},
    {u"!2024-01-02!>!2024-01-01!", 0, typkind_bool, 1, nullptr},
    {u"!2024-01-01!+!2024-01-01!", 14, typkind_undefined, 0, nullptr},
    {u"!2024-01-01!*2", 15, typkind_undefined, 0, nullptr},
    // Times: with a time, a time; with a number, a real of seconds.
    {u"?01:00:00?+?00:00:30?", 0, typkind_hour, 3630, nullptr},
    {u"?00:01:00?+1.5", 0, typkind_real, 61.5, nullptr},
    {u"?00:01:00?*?00:00:02?", 0, typkind_real, 120, nullptr},
    {u"?00:01:00?<?00:02:00?", 0, typkind_bool, 1, nullptr},
    {u"?00:01:00?&?00:02:00?", 12, typkind_undefined, 0, nullptr},
    // Undefined values: "*" takes the other operand, anything else is refused.
    {u"$never*5", 0, typkind_real, 5, nullptr},
    {u"$never+1", 15, typkind_undefined, 0, nullptr},
    {u"$never=$nothing", 15, typkind_undefined, 0, nullptr},
};

}  // namespace interpreter_test
