// The operand routines: variables and their elements, the dereference of variable pointers, the
// character of a text and named constants. The routines whose layers are not here yet (fields of
// the engine's records, members of objects, plug-in calls, object paths) refuse with "unimplemented command or function" (33), or, for a
// field, with the failure of a field that has no table context (-1).
#include <atomic>
#include <cstring>

#include "CVConversions.h"
#include "CVIndexedAccess.h"
#include "InterpreterOperands.h"
#include "LanguageDatabase.h"
#include "LanguageErrors.h"
#include "VDBLanguageContext.h"
#include "VDataSource_value.h"
#include "VZqPointer.h"
#include "VZqVariables.h"

namespace {

constexpr int16_t kUnimplemented = 33;

void SetUndefined(champvar* v) {
    v->kind = typkind_undefined;
    v->flags = 0;
}

bool IsNumberValue(const champvar& v) {
    return v.kind == typkind_real || v.kind == typkind_longint || v.kind == typkind_long8;
}

// Evaluates one index in braces, the "{" already read.
bool ReadIndex(calculLink& link, int32_t* outIndex) {
    champvar index;
    SetUndefined(&index);
    calcul_subexpress(&index, link, false, nullptr);
    bool ok = link.GetError() == 0;
    if (ok && !IsNumberValue(index)) {
        RaiseSyntaxError(link, 7);
        ok = false;
    }
    if (ok) *outIndex = cv2long(&index);
    DisposeCV(&index);
    return ok;
}

}  // namespace

bool ParseArrayIndex(calculLink& link, int32_t* outIndex, int32_t* outIndex2) {
    if (link.PeekToken()->type != leftbracket) return false;
    link.NextToken();
    if (!ReadIndex(link, outIndex)) return false;
    if (outIndex2 != nullptr && link.PeekToken()->type == leftbracket) {
        link.NextToken();
        if (!ReadIndex(link, outIndex2)) return false;
    }
    return true;
}

int32_t gettabvar(const champvar* array, int32_t index1, int32_t index2, champvar* outValue) {
    SetUndefined(outValue);
    if (array->kind == typkind_blob) return GetByteInBlob(array, index1, outValue);
    champvar element;
    SetUndefined(&element);
    bool owned = false;
    int32_t result = GetArrayCVElem(array, index1, index2, &element, &owned, false);
    if (result != 0) return result;
    if (owned) {
        std::memcpy(static_cast<void*>(outValue), &element, sizeof element);
    } else if (!copycv(&element, outValue)) {
        SetUndefined(outValue);
        return eDS_Memory;
    }
    outValue->flags = 0;
    return 0;
}

int32_t settabvar(champvar* array, int32_t index1, int32_t index2, champvar* value) {
    if (array->kind == typkind_blob) return SetByteInBlob(array, index1, value);
    return SetArrayCVElem(array, index1, index2, value, kSetElemAdapt);
}

void subvar1(subexpressLink& s, champvar* outValue) {
    calculLink& link = *s.link;
    VDBLanguageContext* context = link.GetContext();
    const vardef& v = s.variable;
    SetUndefined(outValue);
    VZqAttributedValue* record = context->GetContextVariableAttributedValue(v.category, v.name, kCurrentFrameStamp);
    if (record == nullptr) {
        if (v.index1 < 0) context->GetVariable(v.category, v.name, kCurrentFrameStamp, outValue);
        return;
    }
    if (v.index1 < 0) {
        // An array read whole gives the number of its selected element, as a real.
        if (IsArrayKind(record->value.kind)) {
            outValue->kind = typkind_real;
            outValue->u.real = record->value.u.array.current;
        } else if (!copycv(&record->value, outValue)) {
            SetUndefined(outValue);
        }
        outValue->flags = 0;
        return;
    }
    int32_t result = gettabvar(&record->value, v.index1, v.index2, outValue);
    if (result == eDS_BadIndex)
        RaiseSyntaxError(link, 53);
    else if (result != 0)
        RaiseSyntaxError(link, 54);
}

void subpointeur(subexpressLink& s, champvar* value) {
    calculLink& link = *s.link;
    while (link.GetError() == 0 && link.PeekToken()->type == pointeur &&
           (value->kind == typkind_pointer || value->kind == typkind_legacyPointer)) {
        if (s.stopAtAssignment) return;  // the target of an assignment: the caller reads it
        link.NextToken();
        VZqPointer* pointer = nullptr;
        CVToPointer(value, pointer);
        DisposeCV(value);
        SetUndefined(value);
        if (pointer == nullptr) {
            RaiseSyntaxError(link, 56);
            return;
        }
        if (!pointer->IsVariable()) {
            pointer->Release();
            RaiseSyntaxError(link, -1);
            return;
        }
        VDBLanguageContext* context = link.GetContext();
        if (pointer->GetIndex1() < 0) {
            context->GetVariable(pointer->GetScope(), pointer->GetName(), pointer->GetStackFrame(), value);
        } else {
            VZqAttributedValue* record = context->GetContextVariableAttributedValue(
                pointer->GetScope(), pointer->GetName(), pointer->GetStackFrame());
            if (record != nullptr &&
                gettabvar(&record->value, pointer->GetIndex1(), pointer->GetIndex2(), value) == eDS_BadIndex)
                RaiseSyntaxError(link, 53);
        }
        pointer->Release();
    }
}

void subMember(subexpressLink& s, champvar*) {
    if (s.memberHead) return;
    calculLink& link = *s.link;
    uint8_t next = link.PeekToken()->type;
    if (next == tokenMember || next == tokenLeftSubscript) {
        link.NextToken();
        RaiseSyntaxError(link, kUnimplemented);
    }
}

void TakeIndexedCharacter(calculLink& link, champvar* value) {
    if (value->kind != typkind_legacyText && value->kind != typkind_text && value->kind != typkind_string) {
        RaiseSyntaxError(link, 8);
        return;
    }
    int32_t position = 0;
    if (!ReadIndex(link, &position)) return;
    champvar character;
    SetUndefined(&character);
    if (GetCVIndexedChar(value, position, &character, link.GetContext()->IsUnicode()) != 0) {
        DisposeCV(&character);
        RaiseSyntaxError(link, 53);
        return;
    }
    DisposeCV(value);
    std::memcpy(static_cast<void*>(value), &character, sizeof character);
}

void subleftstring(subexpressLink& s, champvar* value) {
    calculLink& link = *s.link;
    if (link.GetError() != 0 || link.PeekToken()->type != leftstring) return;
    link.NextToken();
    TakeIndexedCharacter(link, value);
}

void do_extfonc(calculLink& link, const champoper*, champvar* result) {
    if (result != nullptr) SetUndefined(result);
    RaiseSyntaxError(link, kUnimplemented);
}

namespace {

std::atomic<ILanguageFieldAccess*> sFieldAccess{nullptr};

}  // namespace

void SetLanguageFieldAccess(ILanguageFieldAccess* access) { sFieldAccess.store(access); }

ILanguageFieldAccess* GetLanguageFieldAccess() { return sFieldAccess.load(); }

VDataSource* CreateFieldDataSource(VDBLanguageContext* context, int16_t table, int16_t field) {
    ILanguageFieldAccess* access = GetLanguageFieldAccess();
    if (access == nullptr || context == nullptr) return nullptr;
    return access->CreateFieldDataSource(context, table, field, context->DefaultDataSourceOptions() | kDataSourceAdapt);
}

void ReadFieldOperand(calculLink& link, const champoper* token, champvar* outValue) {
    SetUndefined(outValue);
    int16_t table = ReadTokenInt16(token->payload + 2);
    if (table == 0) table = link.tableNo;
    nuxo::VRefPtr<VDataSource> source =
        nuxo::VRefPtr<VDataSource>::Adopt(CreateFieldDataSource(link.GetContext(), table, ReadTokenInt16(token->payload)));
    champvar view;
    if (!source || source->GetValue(&view) != 0 || !copycv(&view, outValue)) {
        SetUndefined(outValue);
        RaiseSyntaxError(link, -1);
    }
}

void GetNamedConstantValue(calculLink& link, const champoper* token, champvar* outValue) {
    SetUndefined(outValue);
    VDBLanguageContext* context = link.GetContext();
    ILanguageDatabase* database = context != nullptr ? context->GetDatabase() : nullptr;
    const ILanguageConstants* constants = database != nullptr ? database->GetConstantsManager() : GetLanguageConstants();
    // A constant that no list knows reads as undefined.
    if (constants != nullptr) constants->GetValue(token, outValue);
}

void ExecuteObjectPathStatement(calculLink& link, champvar*) { RaiseSyntaxError(link, kUnimplemented); }

// ---- declarations

int32_t DefineVariable(const champoper_runtime* token, calcblock* block, VDBLanguageContext* context, uint8_t kind,
                       int16_t size) {
    if (token == nullptr) return 0;
    if (token->type == tokenVariable) {
        if (context != nullptr) context->DefineVariable(token->payload[0], token->payload + 14, kind, size);
    } else if (token->type == variab || token->type == localvar || token->type == globglobvar) {
        vardef def;
        FillVariableDef(reinterpret_cast<const champoper*>(token), &def);
        if (context != nullptr) context->DefineVariable(def.category, def.name, kind, size);
    } else if (token->type == parametre && block != nullptr) {
        const int32_t number = ReadTokenInt16(token->payload);
        const int32_t first = number >= 0 ? number : -number;
        const int32_t last = number >= 0 ? number : block->paramCount;
        const uint32_t options = context != nullptr ? context->DefaultDataSourceOptions() : 0;
        for (int32_t n = first; n <= last; ++n) VDataSource_parameter(block, n, options).Redefine(kind, size);
    }
    return 0;
}
