// The operand routines the evaluator and the statement walker call: variables and their
// elements, what may follow an operand ("->", members, "[[" characters), and the calls of
// commands, methods and plug-in commands. Each reads the link's tokens from link.pos.
#pragma once

#include <cstdint>

#include "ZqArrays.h"
#include "calculLink.h"

class VDataSource;
class VLanguageParameterList;

// The state of one expression evaluation, which the operand routines share.
struct subexpressLink {
    champoper* token = nullptr;
    champvar* accumulator = nullptr;
    champvar operand;
    // The array value of the last array variable read, then the result of each combination.
    champvar work;
    uint8_t oper = 3;
    bool expectingOperand = true;
    bool negate = false;
    bool stopAtAssignment = false;
    calculLink* link = nullptr;
    bool memberHead = false;
    vardef variable;
};

// The frame stamp of locals read through the link: 0, the current frame.
constexpr uint32_t kCurrentFrameStamp = 0;

// Reads an element index in braces when the next token is "{": true with the index in outIndex
// (and a second one in outIndex2 for "{i}{j}" when asked). An index that is not a number raises
// syntax error 7.
bool ParseArrayIndex(calculLink& link, int32_t* outIndex, int32_t* outIndex2 = nullptr);

// The value of the variable `s.variable` (its element when index1 is 0 or more; the number of its
// selected element, as a real, for an array read whole) into outValue, which the caller owns. A
// variable that does not exist reads as undefined.
void subvar1(subexpressLink& s, champvar* outValue);

// Element access of array and blob values (blob elements are bytes, as longints).
int32_t gettabvar(const champvar* array, int32_t index1, int32_t index2, champvar* outValue);
int32_t settabvar(champvar* array, int32_t index1, int32_t index2, champvar* value);

// The tails that may follow an operand, applied to `value` in place.
void subpointeur(subexpressLink& s, champvar* value);
void subMember(subexpressLink& s, champvar* value);
void subleftstring(subexpressLink& s, champvar* value);
// "[[" read: a text value replaced by its character at the position that follows (syntax error 8
// for a value that is no text, 7 for a position that is no number, 53 out of range).
void TakeIndexedCharacter(calculLink& link, champvar* value);

// Runs the command whose token was just read into the result (preset to undefined): its arguments
// are read against its prototype and passed in a call record.
void calcul_subanalyse(int32_t commandNo, champvar* result, calcblock* block, calculLink& link);
// A method parameter at the link's position ("$" and a number, or "${expression}") into the
// token, the position moved past it; false (position kept) when there is none, or when the
// parameter was not passed to the block and the command does not declare it.
bool ParseParameter(int32_t command, calculLink& link, struct champoper_runtime* outToken);
// Calls the project method of the token into the result (which it first makes undefined), with
// the arguments in parentheses that follow; answers the error code.
int16_t CallProjectMethod(calculLink& link, const champoper* token, champvar* result);
// Reads the arguments of a call when "(" follows: each expression up to ";" or ")" is evaluated
// and appended to the list. False when an argument raised an error (the call must not run).
bool ReadCallArguments(calculLink& link, VLanguageParameterList& ioList);
// Runs the plug-in command of the token, into the result when given.
void do_extfonc(calculLink& link, const champoper* token, champvar* result);
// The value of the field of a field token in the current record.
void ReadFieldOperand(calculLink& link, const champoper* token, champvar* outValue);

// How method lines and command arguments reach the fields of the current records: the database
// layer, which holds the process's table contexts, installs it. Without it a field can be neither
// read nor written.
class ILanguageFieldAccess {
public:
    virtual ~ILanguageFieldAccess() = default;
    // A new field data source (one reference) over the field of the current record of the table's
    // context in the language context's database context (made when missing); null without one.
    virtual VDataSource* CreateFieldDataSource(VDBLanguageContext* context, int16_t table, int16_t field,
                                               uint32_t options) = 0;
};
void SetLanguageFieldAccess(ILanguageFieldAccess* access);
ILanguageFieldAccess* GetLanguageFieldAccess();
// A field data source through the installed access, with the context's default options plus 4
// (converting what it stores); null without access, context or table context.
VDataSource* CreateFieldDataSource(VDBLanguageContext* context, int16_t table, int16_t field);
// The value of a named constant token.
void GetNamedConstantValue(calculLink& link, const champoper* token, champvar* outValue);
// The statement of an object path whose head the evaluator left in `head`.
void ExecuteObjectPathStatement(calculLink& link, champvar* head);

// Reads a variable (scope, name, up to two "{" indexes) at the link's position, or a method
// parameter's value, then follows the "->" that come after it while the value is a pointer: a
// pointer to a variable gives that variable (and its indexes), a null pointer raises 85. False
// when the chain ends on a field, whose token then fills outField; an empty name when no
// variable was read.
bool getvar(vardef* def, struct champoper_runtime* outField, uint32_t* outFrame, calculLink& link);

// Reads a variable token's place (scope and name) into the definition, indexes -1.
void FillVariableDef(const champoper* token, vardef* outDef);

// Gives what a run-time token names a kind (and the width of fixed strings): a variable is
// declared through the context; method parameter N (0 the result) is redefined on the block, and
// -N redefines every parameter from N to the block's count. Other tokens are ignored. Answers 0.
int32_t DefineVariable(const struct champoper_runtime* token, calcblock* block, VDBLanguageContext* context,
                       uint8_t kind, int16_t size);
