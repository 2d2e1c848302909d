// The language's binary operators on values. The evaluator calls `do_oper` for each operator
// between two operands and compiled code calls it for values whose kinds are only known at run
// time. Nothing is raised here: a refusal is a result code, which the caller raises at the
// operator's position.
#pragma once

#include <cstdint>

#include "calculs.h"

class VDBLanguageContext;

// Operator codes, the operator byte of an operator token.
enum EZqOperator : uint8_t {
    kOperAdd = 0,
    kOperSubtract = 1,
    kOperDivide = 2,
    kOperMultiply = 3,
    kOperLess = 4,
    kOperGreater = 5,
    kOperEqual = 6,
    kOperNotEqual = 7,
    kOperAnd = 8,
    kOperOr = 9,
    kOperPower = 10,
    kOperLessOrEqual = 11,
    kOperGreaterOrEqual = 12,
    kOperPlusMinus = 13,
    kOperScaleHorizontal = 14,
    kOperScaleVertical = 15,
    kOperQuotient = 16,
    kOperRemainder = 17,
    kOperExclusiveOr = 18,
    kOperTilde = 19,
    kOperShiftRight = 20,
    kOperShiftLeft = 21,
    kOperSetBit = 22,
    kOperClearBit = 23,
    kOperTestBit = 24,
};

// Result codes of the operators.
enum EOperResult : int16_t {
    kOperOK = 0,
    kOperNotOnBooleans = 11,
    kOperNotOnNumbers = 12,
    kOperNotOnTexts = 13,
    kOperNotOnDates = 14,
    kOperKindsMismatch = 15,
    kOperNotOnPictures = 70,
    kOperMemoryFull = -108,
};

// The state of one operation; the mixed-kind routines take it.
struct do_operLink {
    uint8_t oper = 0;
    champvar* left = nullptr;
    champvar* right = nullptr;
    champvar* result = nullptr;
    bool handled = false;
    int16_t error = 0;
    VDBLanguageContext* context = nullptr;
};

// Applies the operator to the two values into the result, which must hold nothing (it is set to
// undefined first). Operands may be converted in place; with negateRight a numeric right operand
// is negated first. The context gives the tolerance of real comparisons and the collator of text
// comparisons; without one the defaults and the current task's are used.
int16_t do_oper(champvar* left, champvar* right, uint8_t oper, champvar* result, bool negateRight,
                VDBLanguageContext* context);

// A text and a number (either order): only "*", repetition.
void oper_quelqreel(do_operLink& link);
// A time and a number (either order), both taken as reals of seconds.
void oper_timereel(do_operLink& link);
// A picture and a number (either order).
void oper_graphreel(do_operLink& link);

// The result becomes a Unicode text of the units repeated count times, under a new tag. The length
// is cut to what a text can hold; false when memory ran out (the result is then undefined).
bool do_oper_mulunicode(champvar* result, int32_t count, const UniChar* units, int32_t length);
// The same into a text in place: it takes a buffer of its own (the one it held is released) and a
// new tag; false when memory ran out (the text is then empty).
bool do_oper_mulunicode(nuxo::VInlineString& ioText, int32_t count, const UniChar* units, int32_t length);
// The result becomes a legacy text of the bytes repeated count times, cut to 32,000 bytes; false
// when memory ran out (the result is then undefined).
bool do_oper_mulquelq(champvar* result, int32_t count, const uint8_t* bytes, int32_t length);
