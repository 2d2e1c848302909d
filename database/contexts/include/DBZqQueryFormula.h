// Query formulas into engine queries: the formula's top-level and/or/except structure becomes the
// engine's conjunctions and parentheses (the left part of each conjunction in its own parentheses,
// so that the engine's left-to-right reading groups as the interpreter does), each comparison of a
// field with a value an engine criterion, a comparison of fields of two tables a join, and
// whatever the engine cannot evaluate a language expression it calls back for each record.
#pragma once

#include <cstdint>

#include "calculs.h"

class CDBZqQuery;
class CDBZqTable;
class VDBLanguageContext;
struct calcrec;

// A new query of the table from the whole formula, or null when the formula does not split into
// parts the engine takes (the caller then runs it its own way). params holds count + 1 values,
// element 0 the result slot.
CDBZqQuery* ConvertFormulaToDBZqQuery(VDBLanguageContext* inContext, calcrec** inFormula, int32_t inCount,
                                      champvar** inParams, CDBZqTable* inTable);

// Fills the query from the tokens at positions [inStart, inEnd) of the formula.
bool ParseQueryFormula(CDBZqQuery* inQuery, VDBLanguageContext* inContext, calcrec** inFormula, int32_t inCount,
                       champvar** inParams, int16_t inStart, int16_t inEnd, CDBZqTable* inTable);

// Whether one of parameters 1 to count points to a variable.
bool ParametersContainsVariablePointer(int32_t inCount, champvar** inParams);
