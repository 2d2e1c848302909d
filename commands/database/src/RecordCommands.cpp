#include "CommandArguments.h"
#include "CommandRegistrations.h"
#include "DatabaseCommands.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext.h"
#include "VDBTableContext.h"
#include "calcblock.h"
#include "dbzq/CDBZqContext.h"

namespace {

constexpr int16_t kPushRefused = 42;

}  // namespace

void InstallDatabaseCommands() {
    static const struct {
        int16_t number;
        CommandFunction function;
    } kCommands[] = {
        {47, &do_general},   {50, &do_general},  {51, &do_general},  {52, &do_general},  {53, &do_general},
        {58, &do_general},   {66, &do_general},  {68, &do_general},  {110, &do_general}, {176, &do_general},
        {177, &do_general},  {189, &do_general}, {200, &do_general}, {212, &do_general}, {225, &do_general},
        {242, &do_gotorec},  {245, &do_gotorec}, {76, &do_RecordsInSelection},         {83, &do_RecordsInTable},
        {277, &do_Query},    {341, &do_Query},   {395, &do_SetQueryLimit}, {1156, &do_GetQueryLimit},
        {661, &do_SetQueryAndLock}, {396, &do_SetQueryDestination}, {1155, &do_GetQueryDestination},
    };
    for (const auto& command : kCommands) InstallCoreCommandFunction(command.number, command.function);
}

VDBTableContext* GetTableContext(runtimezqLink* link, int16_t inTable) {
    if (inTable < 1 || link == nullptr || link->block == nullptr || link->block->context == nullptr) return nullptr;
    VDBBaseContext* base = link->block->context->GetBaseContext();
    return base != nullptr ? base->GetTableContext(inTable, true) : nullptr;
}

void do_general(runtimezqLink* link) {
    int16_t table = 0;
    ParseFirstTableParam(link, &table, true);
    VDBTableContext* context = GetTableContext(link, table);
    if (context == nullptr) return;
    switch (link->commandNo) {
        case 47: context->AllRecords(0); break;
        case 50: context->FirstRecord(0); break;
        case 51: context->NextRecord(0); break;
        case 52: {
            // Loads the record at the current position again.
            const int32_t position = context->GetCurrentSelectedRecordNumber();
            if (position >= 0) {
                context->UnloadCurrentRecord(true);
                context->GotoSelectedRecord(position, 0);
            }
            break;
        }
        case 53: context->SaveCurrentRecord(kSaveSelectNew); break;
        case 58:
            context->DeleteCurrentRecord(context->IsCurrentRecordLoaded() ? kDeleteKeepSelection
                                                                           : kDeleteEmptySelection);
            break;
        case 66: context->DeleteSelectedRecords(link->block->context); break;
        case 68: context->CreateRecord(0); break;
        case 110: context->PreviousRecord(0); break;
        case 176:
            if (!context->PushRecord()) zsyntax(kPushRefused, link);
            break;
        case 177: context->PullRecord(); break;
        case 189: context->OneRecordSelect(); break;
        case 200: context->LastRecord(0); break;
        case 212:
            // The engine passes on the process's pending releases at once rather than at the
            // process context's next periodic action.
            context->UnloadCurrentRecord(true);
            if (CDBZqBaseContext* engine = context->GetDBZqBaseContext()) engine->ForgetCachedRecords();
            break;
        case 225: context->DetachCurrentRecord(); break;
        default: break;
    }
}

void do_gotorec(runtimezqLink* link) {
    int16_t table = 0;
    const int32_t next = ParseFirstTableParam(link, &table, true);
    if (table < 1) return;
    const int32_t number = GetLongParam(link, next);
    VDBTableContext* context = GetTableContext(link, table);
    if (context == nullptr) return;
    if (link->commandNo == 242) {
        // The record becomes the selection, loaded or not.
        context->GotoRecord(number, kGotoErrorWhenMissing);
        context->OneRecordSelect();
    } else if (number == 0) {
        context->UnloadCurrentRecord(false);
    } else if (number > 0 && number <= context->CountSelectedRecords()) {
        context->GotoSelectedRecord(number - 1, 0);
    }
}
