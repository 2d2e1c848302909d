// The evaluation link and the statement walker: reading tokens, running a formula as an
// expression or as a statement, and assigning to variables, elements, characters and parameters.
#include "calculLink.h"

#include <cstring>

#include "CVAdjustCopy.h"
#include "CVConversions.h"
#include "CVIndexedAccess.h"
#include "InterpreterOperands.h"
#include "LanguageErrors.h"
#include "VDBLanguageContext.h"
#include "VZqVariables.h"
#include "cctLink.h"

namespace {

bool IsBlockKeyword(uint8_t type) {
    return (type >= tantque && type <= endcase) || (type >= pour && type <= jusqua) || type == tokenForEach ||
           type == tokenEndForEach;
}

bool IsNumberValue(const champvar& v) {
    return v.kind == typkind_real || v.kind == typkind_longint || v.kind == typkind_long8;
}

void SetUndefined(champvar* v) {
    v->kind = typkind_undefined;
    v->flags = 0;
}

// The commands whose result may be dereferenced with "->" to designate an assignment target.
bool ReturnsPointer(int32_t command) {
    switch (command) {
        case 252:
        case 253:
        case 278:
        case 304:
        case 308:
        case 1124:
        case 1265:
        case 1278: return true;
        default: return false;
    }
}

}  // namespace

calculLink::calculLink(cctLink* inFrame, calcrec** inFormula)
    : tableProxy(inFrame->tableProxy),
      formula(inFormula),
      tableNo(inFrame->tableNo),
      formEvent(inFrame->formEvent),
      paramCount(int16_t(inFrame->paramCount)),
      params(inFrame->params),
      block(inFrame->block),
      frame(inFrame) {}

calculLink::calculLink(calcblock* inBlock, calcrec** inFormula)
    : tableProxy(inBlock->tableProxy),
      formula(inFormula),
      tableNo(inBlock->tableNo),
      formEvent(inBlock->formEvent),
      paramCount(int16_t(inBlock->paramCount)),
      params(inBlock->params),
      block(inBlock) {}

VDBLanguageContext* calculLink::GetContext() const {
    if (frame != nullptr) return frame->context;
    return block != nullptr ? block->context : nullptr;
}

int16_t calculLink::GetError() const {
    VDBLanguageContext* context = GetContext();
    return context == nullptr ? 0 : context->GetError();
}

champoper* calculLink::NextToken() {
    champoper* token;
    get2champ(formula, &token, &pos);
    if (IsBlockKeyword(token->type)) get2champ(formula, &token, &pos);
    errPos = pos;
    return token;
}

champoper* calculLink::PeekToken() {
    int16_t before = pos;
    int16_t errBefore = errPos;
    champoper* token = NextToken();
    pos = before;
    errPos = errBefore;
    return token;
}

int16_t RaiseSyntaxError(calculLink& link, int16_t code) {
    SyntaxError(link.block, code, link.tableNo);
    VDBLanguageContext* context = link.GetContext();
    if (context != nullptr) context->CheckErrorStack(false);
    return code;
}

int16_t calculLink::Execute(champvar* result) {
    if (GetError() != 0 || formula == nullptr) {
        if (result != nullptr) SetUndefined(result);
        return GetError();
    }
    calcrec** previous = nullptr;
    if (block != nullptr) {
        previous = block->formula;
        block->formula = formula;
    }
    if (result != nullptr)
        calcul_subexpress(result, *this, false, nullptr);
    else
        explore(*this);
    if (block != nullptr) block->formula = previous;
    return GetError();
}

// ---- the statement walker

namespace {

// What an assignment writes to.
struct Target {
    enum Kind : uint8_t { kNone, kVariable, kField, kParameter } kind = kNone;
    vardef variable{};
    int16_t table = 0;
    int16_t field = 0;
    int32_t fieldIndex = -1;
    int32_t parameter = -1;
    int32_t charPosition = 0;  // 0: the whole value
};

// Resolves a variable or field target from the token at link.pos (consumed when resolved).
bool getfieldvar(calculLink& link, Target& target) {
    int16_t before = link.pos;
    champoper* token = link.NextToken();
    switch (token->type) {
        case variab:
        case localvar:
        case globglobvar: {
            // The variable, or what the pointers that follow it designate.
            link.pos = before;
            target = Target();
            champoper_runtime field;
            if (getvar(&target.variable, &field, nullptr, link)) {
                target.kind = Target::kVariable;
                return true;
            }
            target.kind = Target::kField;
            target.field = ReadTokenInt16(field.payload);
            target.table = ReadTokenInt16(field.payload + 2);
            int32_t index = -1;
            if (ParseArrayIndex(link, &index)) target.fieldIndex = index;
            return true;
        }
        case xcritere:
            target = Target();
            target.kind = Target::kField;
            target.table = ReadTokenInt16(token->payload + 2);
            target.field = ReadTokenInt16(token->payload);
            {
                int32_t index = -1;
                if (ParseArrayIndex(link, &index)) target.fieldIndex = index;
            }
            return true;
        default:
            link.pos = before;
            return false;
    }
}

// A value of kind long8 stored where a new or untyped variable takes the value's kind.
void Long8ToReal(champvar* value) {
    if (value->kind == typkind_long8) {
        double r = double(int64_t(value->u.long8));
        value->kind = typkind_real;
        value->u.real = r;
    }
}

bool ConvertInto(const champvar* value, champvar* destination) {
    return copycv_adjustetype(value, destination, false, true);
}

void AssignToVariable(calculLink& link, Target& target, champvar* value) {
    VDBLanguageContext* context = link.GetContext();
    vardef& v = target.variable;
    uint8_t scope = v.category;
    if (scope == 0 && link.frame == nullptr && context->IsCompiled() && !(v.name[0] >= 5 && v.name[1] < 8)) {
        RaiseSyntaxError(link, 60);
        return;
    }
    VZqAttributedValue* record = context->GetContextVariableAttributedValue(scope, v.name, kCurrentFrameStamp);
    if (v.index1 >= 0) {
        if (record == nullptr || !(IsArrayKind(record->value.kind) || record->value.kind == typkind_blob)) {
            RaiseSyntaxError(link, 52);
            v.index1 = -1;
        } else {
            int32_t result = 0;
            if (target.charPosition == 0) {
                result = settabvar(&record->value, v.index1, v.index2, value);
            } else {
                champvar element;
                SetUndefined(&element);
                result = gettabvar(&record->value, v.index1, v.index2, &element);
                if (result == 0) {
                    if (SetCVIndexedChar(&element, target.charPosition, value, context->IsUnicode()) == -2)
                        RaiseSyntaxError(link, 8);
                    else
                        result = settabvar(&record->value, v.index1, v.index2, &element);
                }
                DisposeCV(&element);
            }
            if (result == eDS_BadIndex) RaiseSyntaxError(link, 53);
            else if (result != 0) RaiseSyntaxError(link, 54);
            context->ReplaceVariable(scope, v.name, kCurrentFrameStamp, nullptr);
            return;
        }
    }
    if (target.charPosition != 0) {
        if (record == nullptr) {
            RaiseSyntaxError(link, 8);
            return;
        }
        if (SetCVIndexedChar(&record->value, target.charPosition, value, context->IsUnicode()) == -2)
            RaiseSyntaxError(link, 8);
        else
            context->ReplaceVariable(scope, v.name, kCurrentFrameStamp, nullptr);
        return;
    }
    uint8_t kind = record == nullptr ? uint8_t(typkind_undefined) : record->value.kind;
    bool variant = record != nullptr && (record->attributes & kVariableVariant) != 0;
    bool frozen = record != nullptr && (record->attributes & kVariableKindFrozen) != 0;
    if (value->kind == typkind_null && !variant && kind != typkind_picture && kind != typkind_object &&
        kind != typkind_pointer && kind != typkind_collection) {
        RaiseSyntaxError(link, -10718);
        return;
    }
    if (kind == typkind_undefined) {
        if (value->kind == typkind_undefined) return;
        Long8ToReal(value);
        context->ReplaceVariable(scope, v.name, kCurrentFrameStamp, value);
        return;
    }
    if (IsArrayKind(kind)) {
        int16_t selected;
        if (value->kind == typkind_longint)
            selected = int16_t(value->u.longint);
        else if (value->kind == typkind_long8)
            selected = int16_t(int64_t(value->u.long8));
        else if (value->kind == typkind_real)
            selected = Num2Integer(value->u.real);
        else {
            RaiseSyntaxError(link, 54);
            return;
        }
        record->value.u.array.current = selected;
        context->ReplaceVariable(scope, v.name, kCurrentFrameStamp, nullptr);
        return;
    }
    if (variant) {
        Long8ToReal(value);
        context->ReplaceVariable(scope, v.name, kCurrentFrameStamp, value);
        return;
    }
    if (frozen || (kind == typkind_legacyText && IsAlphaKind(value->kind)) || value->kind == typkind_undefined) {
        champvar converted;
        SetUndefined(&converted);
        if (SameCVKind(&record->value, value)) {
            copy2cv(value, &converted);
            SetUndefined(value);
        } else {
            int16_t width = 0;
            GetCVKind(&record->value, &width);
            BuildEmptyCV(kind, width, &converted);
            if (!ConvertInto(value, &converted)) {
                DisposeCV(&converted);
                RaiseSyntaxError(link, 54);
                return;
            }
        }
        context->ReplaceVariable(scope, v.name, kCurrentFrameStamp, &converted);
        return;
    }
    Long8ToReal(value);
    context->ReplaceVariable(scope, v.name, kCurrentFrameStamp, value);
}

void AssignToParameter(calculLink& link, Target& target, champvar* value) {
    int32_t n = target.parameter;
    if (n < 0 || n > link.paramCount || link.params == nullptr || link.params[n] == nullptr) return;
    champvar* parameter = link.params[n];
    VDBLanguageContext* context = link.GetContext();
    if (target.charPosition != 0) {
        if (SetCVIndexedChar(parameter, target.charPosition, value, context->IsUnicode()) == -2)
            RaiseSyntaxError(link, 8);
        return;
    }
    uint8_t flags = parameter->flags;
    bool typed = flags != 0;
    bool differs = parameter->kind != value->kind ||
                   (parameter->kind == typkind_string && parameter->u.string.width != value->u.string.width);
    if (typed && differs) {
        if (SameCVKind(parameter, value)) {
            DisposeCV(parameter);
            copy2cv(value, parameter);
            SetUndefined(value);
        } else if (!copycv_adjustetype(value, parameter, false, true)) {
            RaiseSyntaxError(link, 54);
        }
    } else {
        DisposeCV(parameter);
        copy2cv(value, parameter);
        SetUndefined(value);
    }
    parameter->flags = flags;
}

void AssignToField(calculLink& link, Target& target, champvar* value) {
    // Fields are written through a field data source over the table context of the database
    // context; the source converts the value to the field's kind and takes it over. A character
    // or byte of a field is not written yet.
    if (target.field == 0) return;
    const int16_t table = target.table != 0 ? target.table : link.tableNo;
    int32_t result = kDataSourceNoValue;
    if (target.fieldIndex < 0 && target.charPosition == 0) {
        nuxo::VRefPtr<VDataSource> source =
            nuxo::VRefPtr<VDataSource>::Adopt(CreateFieldDataSource(link.GetContext(), table, target.field));
        if (source) {
            result = source->SetValue(*value, kDataSourceAdapt | kDataSourceGive);
            SetUndefined(value);
        }
    }
    if (result == 0) return;
    SyntaxError(link.block, result == kDataSourceBadIndex ? 53 : result == kDataSourceKindMismatch ? 18 : -1,
                link.tableNo);
    VDBLanguageContext* context = link.GetContext();
    if (context != nullptr) context->CheckErrorStack(false);
}

void Assign(calculLink& link, Target& target) {
    champvar value;
    SetUndefined(&value);
    calcul_subexpress(&value, link, false, nullptr);
    if (link.GetError() == 0) {
        switch (target.kind) {
            case Target::kVariable: AssignToVariable(link, target, &value); break;
            case Target::kField: AssignToField(link, target, &value); break;
            case Target::kParameter: AssignToParameter(link, target, &value); break;
            case Target::kNone: break;
        }
    }
    DisposeCV(&value);
}

// A parameter number read after its token: the computed form "${expression}".
int32_t ReadParameterNumber(calculLink& link, const champoper* token) {
    int32_t n = ReadTokenInt16(token->payload);
    if (n != -1) return n;
    if (link.PeekToken()->type != leftbracket) return n;
    link.NextToken();
    champvar index;
    SetUndefined(&index);
    calcul_subexpress(&index, link, false, nullptr);
    if (link.GetError() == 0) {
        if (IsNumberValue(index))
            n = cv2long(&index);
        else
            RaiseSyntaxError(link, 46);
    }
    DisposeCV(&index);
    return n;
}

}  // namespace

void explore(calculLink& link) {
    VDBLanguageContext* context = link.GetContext();
    int16_t start = link.pos;
    // Pre-scan for an object path: a member name or "[" outside brackets before any ":=".
    bool objectPath = false;
    int32_t depth = 0;
    for (int guard = 0; guard < 32768; ++guard) {
        champoper* token = link.NextToken();
        uint8_t type = token->type;
        if (type == assigne || type == plusrien) break;
        if (type == pareng || type == leftbracket || type == leftstring) ++depth;
        else if (type == parend || type == rightbracket || type == rightstring) --depth;
        else if ((type == tokenMember || type == tokenLeftSubscript) && depth == 0) {
            objectPath = true;
            break;
        }
    }
    link.pos = start;
    link.errPos = start;
    if (objectPath) {
        champvar head;
        SetUndefined(&head);
        link.memberHead = 1;
        link.memberFollows = 0;
        link.assignFollows = 0;
        calcul_subexpress(&head, link, false, nullptr);
        link.memberHead = 0;
        if (link.assignFollows != 0) {
            link.pos = start;
            link.errPos = start;
        } else {
            if (context->GetError() == 0) ExecuteObjectPathStatement(link, &head);
            DisposeCV(&head);
            return;
        }
        DisposeCV(&head);
    }

    Target target;
    bool pending = false;
    for (int guard = 0; guard < 32768; ++guard) {
        champoper* next = link.PeekToken();
        uint8_t type = next->type;
        if (type == plusrien) break;
        if (type == comment) {
            link.NextToken();
            continue;
        }
        if (type == spec1 || type == errchar || type > lastTokenConst) {
            link.NextToken();
            RaiseSyntaxError(link, 48);
            continue;
        }
        if (type == xcritere || type == variab || type == localvar || type == globglobvar ||
            (type == fonction && ReturnsPointer(ReadTokenInt16(next->payload)))) {
            if (getfieldvar(link, target)) {
                pending = true;
                continue;
            }
        }
        champoper* token = link.NextToken();
        switch (token->type) {
            case parametre:
                target = Target();
                target.kind = Target::kParameter;
                target.parameter = ReadParameterNumber(link, token);
                if (link.frame == nullptr && context->IsCompiled()) RaiseSyntaxError(link, 60);
                pending = true;
                break;
            case leftstring: {
                champvar index;
                SetUndefined(&index);
                calcul_subexpress(&index, link, false, nullptr);
                if (context->GetError() == 0) {
                    if (IsNumberValue(index))
                        target.charPosition = cv2long(&index);
                    else
                        RaiseSyntaxError(link, 7);
                }
                DisposeCV(&index);
                break;
            }
            case xproc: {
                if (pending) {
                    RaiseSyntaxError(link, 37);
                    break;
                }
                champvar result;
                SetUndefined(&result);
                int16_t code = CallProjectMethod(link, token, &result);
                if (code != 0) context->SetError(code);
                DisposeCV(&result);
                return;
            }
            case fonction: {
                if (pending) {
                    RaiseSyntaxError(link, 37);
                    return;
                }
                champvar result;
                SetUndefined(&result);
                calcul_subanalyse(ReadTokenInt16(token->payload), &result, link.block, link);
                DisposeCV(&result);
                return;
            }
            case externzq:
                if (pending)
                    RaiseSyntaxError(link, 37);
                else
                    do_extfonc(link, token, nullptr);
                return;
            case assigne:
                if (pending) {
                    Assign(link, target);
                    return;
                }
                break;
            default: break;
        }
    }
    if (pending) RaiseSyntaxError(link, 37);
}
