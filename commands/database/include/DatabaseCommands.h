// The language's database commands: records of the current selection, and what a method asks of
// a table's selection and records. Each works on the process's table context of its table.
#pragma once

#include <cstdint>

#include "calculs.h"
#include "runtimezqLink.h"

class VDBLanguageContext;
class VDBTableContext;
class VDBZqTableProxy;

// Declares the database commands' functions for the dictionaries made from then on (before the
// dictionary's Init).
void InstallDatabaseCommands();

// The process's table context of the table (made on first use); null without a table or without
// a process database context.
VDBTableContext* GetTableContext(runtimezqLink* link, int16_t inTable);

// Commands 47, 50 to 53, 58, 66, 68, 110, 176, 177, 189, 200, 212, 225: the current record and
// selection of the table (the first argument, else the default table).
void do_general(runtimezqLink* link);
// Commands 242 (go to a record by number; it becomes the selection) and 245 (go to a position of
// the selection, from 1).
void do_gotorec(runtimezqLink* link);
// Command 76: the number of records in the table's selection.
void do_RecordsInSelection(runtimezqLink* link);
// Command 83: the number of records in the table.
void do_RecordsInTable(runtimezqLink* link);

// Argument `index` written as a field (a token of kind 3, through its sub-table path): its table
// and field. False otherwise, with syntax error 2 when required.
bool GetFieldParam(runtimezqLink* link, int32_t index, VDBZqTableProxy** outTable, int16_t* outField,
                   bool inRequired);
// The kind of the language values that hold the field's values: texts are Unicode text in Unicode
// mode, else an alpha field is a string of its width (32 for none); reals are reals.
typkind GetCVKindForField(VDBLanguageContext* context, VDBZqTableProxy* table, int16_t field, int16_t* outWidth);

// Commands 277 and 341: adds one query line (table, conjunction, field, comparison, value) to the
// table's lines and, unless the last argument is "*", runs them (341 within the selection).
void do_Query(runtimezqLink* link);
// Commands 395, 1156, 661, 396, 1155: the process's query limit, lock and destination.
void do_SetQueryLimit(runtimezqLink* link);
void do_GetQueryLimit(runtimezqLink* link);
void do_SetQueryAndLock(runtimezqLink* link);
void do_SetQueryDestination(runtimezqLink* link);
void do_GetQueryDestination(runtimezqLink* link);
