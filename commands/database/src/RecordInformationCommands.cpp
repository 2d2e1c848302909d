#include "CommandArguments.h"
#include "DatabaseCommands.h"
#include "VDBTableContext.h"

void do_RecordsInSelection(runtimezqLink* link) {
    int16_t table = 0;
    ParseFirstTableParam(link, &table, true);
    VDBTableContext* context = GetTableContext(link, table);
    returnLong(link, context != nullptr ? context->CountSelectedRecords() : 0);
}

void do_RecordsInTable(runtimezqLink* link) {
    int16_t table = 0;
    ParseFirstTableParam(link, &table, true);
    VDBTableContext* context = GetTableContext(link, table);
    returnLong(link, context != nullptr ? context->CountRecords() : 0);
}
