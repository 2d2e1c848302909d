// The query commands: the process's query settings (destination, limit, lock) and the query by
// lines, whose lines gather in the table's context until a call without "*" runs them.
#include "CVAdjustCopy.h"
#include "CVConversions.h"
#include "CommandArguments.h"
#include "DatabaseCommands.h"
#include "TableHelpers.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext.h"
#include "VDBTableContext.h"
#include "VDBZqTableProxy.h"
#include "VDataSource_variable.h"
#include "VZqPointer.h"
#include "ZqNumbers.h"
#include "calcblock.h"
#include "calculLink.h"
#include "opers.h"
#include "vzqtokens.h"

using nuxo::VRefPtr;
using nuxo::VString;

namespace {

constexpr int16_t kErrorMissingArgument = 48;
constexpr int16_t kErrorWrongKind = 54;
constexpr int16_t kErrorNotAVariable = 30;
constexpr int16_t kErrorNotAField = 2;

const uint8_t* Item(runtimezqLink* link, int32_t index) {
    if (link == nullptr || link->args == nullptr || index < 1 || index > link->argCount) return nullptr;
    return static_cast<const uint8_t*>(link->args[index - 1]);
}

// The operator of an operator written directly in the argument list, or 0xFF.
uint8_t OperatorArgument(runtimezqLink* link, int32_t index) {
    const uint8_t* item = Item(link, index);
    if (item == nullptr || item[0] != operation || item[1] != kSlotReference) return 0xFF;
    return item[2];
}

VQuerySettings* ProcessQuerySettings(runtimezqLink* link) {
    if (link == nullptr || link->block == nullptr || link->block->context == nullptr) return nullptr;
    VDBBaseContext* base = link->block->context->GetBaseContext();
    return base != nullptr ? &base->GetQuerySettings() : nullptr;
}

// The comparison code of argument `index` (an operator, or a text naming one) and the index after
// it.
int32_t ParseComparisonOperator(runtimezqLink* link, int32_t index, uint8_t* outComparison) {
    const uint8_t op = OperatorArgument(link, index);
    if (op != 0xFF) {
        switch (op) {
            case kOperLess: *outComparison = 5; break;
            case kOperGreater: *outComparison = 3; break;
            case kOperNotEqual: *outComparison = 2; break;
            case kOperLessOrEqual: *outComparison = 6; break;
            case kOperGreaterOrEqual: *outComparison = 4; break;
            case kOperRemainder: *outComparison = 10; break;
            default: *outComparison = 1; break;
        }
        return index + 1;
    }
    VString text;
    GetStringOptParam(link, index, text);
    static const struct {
        const char* text;
        uint8_t code;
    } kTexts[] = {{"#", 2}, {">=", 4}, {"<=", 6}, {">", 3}, {"<", 5}, {"%", 10}};
    *outComparison = 1;
    for (const auto& entry : kTexts)
        if (text.EqualToString(VString(entry.text), true)) {
            *outComparison = entry.code;
            break;
        }
    return index + 1;
}

// The value converted to the kind of the field's values; false when it cannot be.
bool copycv_adjustetype_forquery(VDBLanguageContext* context, VDBZqTableProxy* table, int16_t field,
                                 const champvar& value, champvar* outValue) {
    outValue->kind = typkind_undefined;
    outValue->flags = 0;
    if (value.kind == typkind_null) {
        outValue->kind = typkind_null;
        return true;
    }
    int16_t width = 0;
    const typkind kind = GetCVKindForField(context, table, field, &width);
    if (copycv_adjustetype_uninitialized(&value, outValue, kind, 255, 0)) return outValue->kind != typkind_undefined;
    outValue->kind = typkind_undefined;
    outValue->flags = 0;
    VString text;
    if (!CVToString(&value, text) ||
        (value.kind != typkind_text && value.kind != typkind_string && value.kind != typkind_alpha &&
         value.kind != typkind_legacyText))
        return false;
    const typkind fieldKind = VDBZqTableProxy::GetFieldKind(table, field);
    switch (fieldKind) {
        case typkind_real:
            outValue->kind = typkind_real;
            outValue->u.real = EvalReal(text, 0);
            break;
        case typkind_date:
            outValue->kind = typkind_date;
            EvalDate(text, outValue->u.date);
            break;
        case typkind_bool: {
            // "True" in any case, or a number other than 0.
            outValue->kind = typkind_bool;
            outValue->u.boolean = uint8_t(text.EqualToString(VString("true"), false) || EvalReal(text, 0) != 0 ? 1 : 0);
            break;
        }
        case typkind_int:
            outValue->kind = typkind_int;
            outValue->u.integer = Num2Integer(EvalReal(text, 0));
            break;
        case typkind_longint:
            outValue->kind = typkind_longint;
            outValue->u.longint = Num2Longint(EvalReal(text, 0));
            break;
        case typkind_hour: {
            int32_t seconds = 0;
            if (!EvalTime(text, seconds)) return false;
            outValue->kind = typkind_hour;
            outValue->u.hour = seconds;
            break;
        }
        case typkind_legacyPicture:
        case typkind_picture: VStringToCV(text, outValue); break;
        default: return false;
    }
    return outValue->kind != typkind_undefined;
}

// A pointer to the variable an argument written as a variable designates, or null.
VZqPointer* CreatePointerFromReference(runtimezqLink* link, int32_t index) {
    VRefPtr<VDataSource> source = VRefPtr<VDataSource>::Adopt(CreateDataSource(link, index, false));
    const auto* variable = dynamic_cast<const VDataSource_variable*>(source.Get());
    if (variable == nullptr || variable->GetName()[0] == 0) return nullptr;
    return VZqPointer::CreateVariablePointerWithStackFrame(variable->GetScope(), variable->GetName(), -1, -1,
                                                           variable->GetFrame());
}

// Runs the lines gathered in the table's context with the process's settings: OK is the query's
// result; the lines are emptied and the mode is back to 0 whatever the outcome.
void RunQueryLines(runtimezqLink* link, VDBTableContext* context, VQuerySettings& settings, bool inSelection) {
    VQueryLines& lines = context->GetQueryLines();
    settings.SetMode(inSelection ? 1 : 0);
    bool ok = false;
    if (lines.GetCount() == 0 && lines.GetFormula() == nullptr) {
        // The query editor answers here; without one the query is cancelled.
        ok = false;
    } else {
        if (inSelection && (settings.GetMode() == 0 || settings.GetMode() == 3)) settings.SetMode(1);
        ok = context->Query(link->block->context, lines, settings);
    }
    SetOKVariable(link, ok);
    settings.SetMode(0);
    lines.Kill();
}

}  // namespace

bool GetFieldParam(runtimezqLink* link, int32_t index, VDBZqTableProxy** outTable, int16_t* outField,
                   bool inRequired) {
    if (outTable != nullptr) *outTable = nullptr;
    if (outField != nullptr) *outField = 0;
    const uint8_t* item = Item(link, index);
    VDBZqTableProxy* table = nullptr;
    int16_t field = 0;
    bool found = false;
    if (item != nullptr && item[1] == kSlotReference && item[0] == xcritere) {
        const VFieldTokenReference reference{ReadTokenInt16(item + 2), ReadTokenInt16(item + 4),
                                             ReadTokenInt16(item + 6), ReadTokenInt16(item + 8)};
        VDBZqTableProxy* byDefault = link->block != nullptr ? GetCritHandle(link->block->tableNo) : nullptr;
        found = GetCritHandle(reference, byDefault, &table, &field) && table != nullptr && field != 0 &&
                table->FieldExists(field);
    }
    if (!found) {
        if (inRequired) zsyntax(kErrorNotAField, link);
        return false;
    }
    if (outTable != nullptr) *outTable = table;
    if (outField != nullptr) *outField = field;
    return true;
}

typkind GetCVKindForField(VDBLanguageContext* context, VDBZqTableProxy* table, int16_t field, int16_t* outWidth) {
    int16_t width = 0;
    typkind kind = VDBZqTableProxy::GetFieldKind(table, field, &width);
    const bool unicode = context == nullptr || context->IsUnicode();
    if (kind == typkind_alpha || kind == typkind_legacyText || kind == typkind_text || kind == typkind_string) {
        if (unicode) {
            kind = typkind_text;
            width = 0;
        } else if (kind == typkind_alpha) {
            kind = typkind_string;
            if (width == 0) width = 32;
        }
    } else if (kind == typkind_real || kind == typkind_float) {
        kind = typkind_real;
        width = 0;
    }
    if (outWidth != nullptr) *outWidth = width;
    return kind;
}

void do_Query(runtimezqLink* link) {
    int16_t table = 0;
    int32_t index = ParseFirstTableParam(link, &table, true);
    VQuerySettings* settings = ProcessQuerySettings(link);
    VDBTableContext* context = GetTableContext(link, table);
    if (table < 1 || context == nullptr || settings == nullptr) {
        SetOKVariable(link, false);
        return;
    }
    uint8_t conjunction = 1;
    switch (OperatorArgument(link, index)) {
        case kOperAnd:
            conjunction = 1;
            ++index;
            break;
        case kOperOr:
            conjunction = 2;
            ++index;
            break;
        case kOperNotEqual:
            conjunction = 3;
            ++index;
            break;
        default: break;
    }
    const int32_t remaining = link->argCount - index + 1;
    if (remaining == 1 || remaining == 2) {
        zsyntax(kErrorMissingArgument, link);
        SetOKVariable(link, false);
        return;
    }
    if (remaining > 0) {
        VDBZqTableProxy* proxy = nullptr;
        int16_t field = 0;
        const bool isField = GetFieldParam(link, index, &proxy, &field, true);
        uint8_t comparison = 1;
        const int32_t valueIndex = ParseComparisonOperator(link, index + 1, &comparison);
        const bool continued = OperatorArgument(link, valueIndex + 1) == kOperMultiply;
        if (isField) {
            champvar raw;
            GetParamCV(link, valueIndex, &raw);
            champvar value;
            const bool converted = copycv_adjustetype_forquery(link->block->context, proxy, field, raw, &value);
            DisposeCV(&raw);
            if (!converted) {
                DisposeCV(&value);
                zsyntax(kErrorWrongKind, link);
                SetOKVariable(link, false);
                return;
            }
            context->GetQueryLines().Add(proxy, field, comparison, conjunction, value, nullptr);
            DisposeCV(&value);
        }
        if (continued) {
            SetOKVariable(link, true);
            return;
        }
    }
    RunQueryLines(link, context, *settings, link->commandNo == 341);
}

void do_SetQueryLimit(runtimezqLink* link) {
    const int32_t limit = GetLongParam(link, 1);
    if (VQuerySettings* settings = ProcessQuerySettings(link)) settings->SetLimit(limit);
}

void do_GetQueryLimit(runtimezqLink* link) {
    VQuerySettings* settings = ProcessQuerySettings(link);
    returnLong(link, settings != nullptr ? settings->GetLimit() : 0);
}

void do_SetQueryAndLock(runtimezqLink* link) {
    const bool lock = GetBoolParam(link, 1);
    if (VQuerySettings* settings = ProcessQuerySettings(link)) settings->SetLock(lock);
}

void do_SetQueryDestination(runtimezqLink* link) {
    const int32_t kind = GetLongParam(link, 1);
    VQuerySettings* settings = ProcessQuerySettings(link);
    if (settings == nullptr) return;
    switch (kind) {
        case VQuerySettings::kCurrentSelection: settings->SetContainerCurrentSelection(); break;
        case VQuerySettings::kNamedSet:
        case VQuerySettings::kNamedSelection: {
            VString name;
            if (!GetStringParam(link, 2, name)) break;
            if (kind == VQuerySettings::kNamedSet)
                settings->SetContainerSet(name);
            else
                settings->SetContainerSelection(name);
            break;
        }
        case VQuerySettings::kVariable: {
            VRefPtr<VZqPointer> variable;
            if (link->argCount == 3) {
                GetPointerParam(link, 3, variable);
            } else if (const uint8_t* item = Item(link, 2); item != nullptr && item[1] == kSlotReference) {
                variable = VRefPtr<VZqPointer>::Adopt(CreatePointerFromReference(link, 2));
            }
            if (!variable || !variable->IsVariable()) {
                zsyntax(kErrorNotAVariable, link);
                break;
            }
            settings->SetContainerVariable(variable.Get());
            break;
        }
        default: zsyntax(kErrorMissingArgument, link); break;
    }
}

void do_GetQueryDestination(runtimezqLink* link) {
    VQuerySettings* settings = ProcessQuerySettings(link);
    if (settings == nullptr) return;
    VZqPointer* variable = nullptr;
    VString name;
    const uint8_t kind = settings->GetDestination(&variable, &name);
    SetLongParam(link, 1, kind);
    SetStringParam(link, 2, name);
    SetPointerParam(link, 3, variable);
}
