// Checks of tokenised method lines against the token format and the open database: every token
// type, operator, command number, constant kind, parameter number and field reference lies within
// what they allow. Variable names holding ".", "[" or "]" stay legal but are collected, with the
// line that first names them, so that the caller can report them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "vzqtokens.h"

class ILanguageDatabase;
class ILanguageTable;

// What the checks answer.
enum : int32_t {
    kMethodCheckOK = 0,
    kMethodCheckPositionOverflow = 32700,  // the reading position ran past 32767, or the byte order could not be converted
    kMethodCheckBadCommand = 32701,        // a command beyond the dictionary's
    kMethodCheckBadTokenType = 32702,      // a token type above 59
    kMethodCheckBadOperator = 32703,       // an operator above 24
    kMethodCheckBadConstant = 32704,       // a constant of a kind that is never stored
    kMethodCheckBadField = 32705,          // a table, field or subtable path that does not exist
    kMethodCheckBadParameter = 32706,      // a parameter number below -1
    kMethodCheckNotLoaded = 32707,         // the method's tokens could not be loaded, or a line is missing
};

// Variable name ("$" before a local's name, "<>" before an interprocess variable's) to the line
// that first names it.
using VariableLines = std::map<std::u16string, int32_t>;

// One line (table: the current one, for fields named without theirs; may be null).
int32_t checkoneline(ILanguageDatabase* database, ILanguageTable* table, calcrec** formula, VariableLines& variables,
                     int32_t line);
// Every line of a project method, loaded through the database's method repository; the code of
// the first line that is not sound, or 0.
int32_t checkonemethod(ILanguageDatabase* database, ILanguageTable* table, int32_t method, VariableLines& variables);
