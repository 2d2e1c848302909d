// The command call record's own routines: the data source of an argument, the language error of a
// data source's failure, and the kinds and copies of arguments.
#include <cstring>

#include "InterpreterOperands.h"
#include "LanguageDatabase.h"
#include "LanguageErrors.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageRoot.h"
#include "VDataSource_value.h"
#include "VZqPointer.h"
#include "ZqArrays.h"
#include "calcblock.h"
#include "calculs.h"
#include "nuxo/VTask.h"
#include "runtimezqLink.h"
#include "vzqtokens.h"

namespace {

constexpr int16_t kDefaultDataSourceAction = 110;

const uint8_t* SlotItem(const runtimezqLink* link, int32_t index) {
    if (link == nullptr || link->args == nullptr || index < 1 || index > link->argCount) return nullptr;
    return static_cast<const uint8_t*>(link->args[index - 1]);
}

// Sources made for commands convert what they store to the target's kind.
uint32_t ArgumentSourceOptions(const runtimezqLink*) { return kDataSourceAdapt; }

}  // namespace

VDataSource* CreateDataSource(runtimezqLink* link, int32_t index, bool allowValues) {
    const uint8_t* item = SlotItem(link, index);
    if (item == nullptr) return nullptr;
    uint32_t options = ArgumentSourceOptions(link);
    calcblock* block = link->block;
    if (item[1] == kSlotReference) {
        switch (item[0]) {
            case variab:
            case tokenVariable: {
                vardef def;
                uint32_t frame = 0;
                if (!GetVarDef(item, &def, &frame) || block == nullptr) return nullptr;
                return new VDataSource_variable(block->context, def.category, def.name, def.index1, def.index2,
                                                options);
            }
            case parametre: {
                if (block == nullptr || block->params == nullptr) return nullptr;
                int32_t number = ReadTokenInt16(item + 2);
                if (number < 0) number = -number;
                if (block->paramCount < number) return nullptr;
                return new VDataSource_parameter(block, number, options);
            }
            case xcritere: {
                if (block == nullptr) return nullptr;
                int16_t table = ReadTokenInt16(item + 4);
                if (table == 0) table = block->tableNo;
                return CreateFieldDataSource(block->context, table, ReadTokenInt16(item + 2));
            }
            default: return nullptr;
        }
    }
    champvar* value = static_cast<champvar*>(link->args[index - 1]);
    if (allowValues) return new VDataSource_const_value(options, value);
    if (item[1] == kSlotFillIn) {
        value->flags = kSlotValue;
        return new VDataSource_value(options, value, true);
    }
    return nullptr;
}

VDataSource* CreateDataSourceFromPointer(VDBLanguageContext* context, VZqPointer* pointer) {
    if (context == nullptr || pointer == nullptr) return nullptr;
    if (pointer->IsVariable())
        return new VDataSource_variable(context, pointer, context->DefaultDataSourceOptions() | kDataSourceAdapt);
    if (pointer->GetFieldNumber() < 1) return nullptr;
    return CreateFieldDataSource(context, pointer->GetTableNumber(), pointer->GetFieldNumber());
}

bool ReportDataSourceError(calcblock* block, int32_t result, uint8_t expectedKind, int16_t messageIndex) {
    int16_t item = messageIndex == 0 ? kDefaultDataSourceAction : messageIndex;
    switch (result) {
        case kDataSourceOK: return true;
        case kDataSourceNoValue: SyntaxError(block, 48, 0); break;
        case kDataSourceKindMismatch: {
            int16_t code;
            switch (expectedKind) {
                case typkind_alpha:
                case typkind_legacyText:
                case typkind_string:
                case typkind_text: code = 8; break;
                case typkind_real:
                case typkind_int:
                case typkind_longint: code = 7; break;
                case typkind_legacyPicture:
                case typkind_picture: code = 64; break;
                case typkind_date: code = 32; break;
                case typkind_bool: code = 55; break;
                case typkind_arrayReal:
                case typkind_arrayInteger:
                case typkind_arrayLongint: code = 73; break;
                case typkind_arrayLegacyPointer:
                case typkind_arrayPointer: code = 72; break;
                default: code = IsArrayKind(expectedKind) ? 52 : 54; break;
            }
            SyntaxError(block, code, 0);
            break;
        }
        case eDS_Memory: procerr7(block, item, -108); break;
        case eDS_Negative: SyntaxError(block, 59, 0); break;
        case kDataSourceReadOnly: SyntaxError(block, 45, 0); break;
        case eDS_BadIndex: SyntaxError(block, 53, 0); break;
        default: {
            // The source's own error, when it pushed one, says more than a generic failure.
            if (nuxo::VTask::GetLastError() == 0) procerr7(block, item, -50);
            break;
        }
    }
    return false;
}

void zsyntax(int16_t code, runtimezqLink* link) {
    SyntaxError(link != nullptr ? link->block : nullptr, code, link != nullptr && link->block != nullptr ? link->block->tableNo : 0);
}

namespace {

uint8_t KindThroughSource(runtimezqLink* link, int32_t index, bool defined) {
    const uint8_t* item = SlotItem(link, index);
    if (item == nullptr) return typkind_undefined;
    if (item[1] != kSlotReference) return item[0];
    VDataSource* source = CreateDataSource(link, index, true);
    if (source == nullptr) return typkind_undefined;
    int16_t kind = typkind_undefined;
    int32_t result = defined ? source->GetDefinedKind(&kind) : source->GetValueKind(&kind);
    source->Release();
    return result == 0 ? uint8_t(kind) : uint8_t(typkind_undefined);
}

}  // namespace

uint8_t GetParamKind(runtimezqLink* link, int32_t index) { return KindThroughSource(link, index, false); }

uint8_t GetDefinedParamKind(runtimezqLink* link, int32_t index) { return KindThroughSource(link, index, true); }

void GetParamCV(runtimezqLink* link, int32_t index, champvar* outValue) {
    outValue->kind = typkind_undefined;
    outValue->flags = 0;
    const uint8_t* item = SlotItem(link, index);
    if (item == nullptr) return;
    if (item[1] != kSlotReference) {
        if (!copycv(static_cast<const champvar*>(link->args[index - 1]), outValue)) {
            outValue->kind = typkind_undefined;
            procerr7(link->block, kDefaultDataSourceAction, -108);
        }
        outValue->flags = 0;
        return;
    }
    VDataSource* source = CreateDataSource(link, index, true);
    if (source == nullptr) return;
    champvar view;
    int32_t result = source->GetValue(&view);
    if (result == 0 && !copycv(&view, outValue)) result = eDS_Memory;
    if (result != 0) {
        outValue->kind = typkind_undefined;
        ReportDataSourceError(link->block, result, typkind_variant);
    }
    outValue->flags = 0;
    source->Release();
}

// ---- the record's accessors

ILanguageDatabase* runtimezqLink::GetHostDatabase() const {
    VDBLanguageContext* context = block != nullptr ? block->context : nullptr;
    VDBLanguageRoot* root = context != nullptr ? context->GetRoot() : nullptr;
    if (root == nullptr) return context != nullptr ? context->GetDatabase() : nullptr;
    // A component's root names its host's root as parent.
    while (root->GetParent() != nullptr) root = root->GetParent();
    return root->GetDatabase();
}

bool runtimezqLink::IsHostDatabaseRemote() const {
    VDBLanguageContext* context = block != nullptr ? block->context : nullptr;
    ILanguageDatabase* database = context != nullptr ? context->GetDatabase() : nullptr;
    return database != nullptr && database->IsHostDatabaseRemote();
}
