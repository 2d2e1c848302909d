// The language's database commands: records of the current selection, and what a method asks of
// a table's selection and records. Each works on the process's table context of its table.
#pragma once

#include <cstdint>

#include "runtimezqLink.h"

class VDBTableContext;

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
