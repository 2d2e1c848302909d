// Expression evaluation, strictly from left to right: an accumulator holds the value so far, an
// operator only sets the pending operator, and each operand is combined with the accumulator at
// once. Parentheses are the only grouping; each costs one recursion level, which the stack guard
// bounds.
#include <cstring>

#include "CVConversions.h"
#include "CVIndexedAccess.h"
#include "InterpreterOperands.h"
#include "LanguageErrors.h"
#include "VDBLanguageContext.h"
#include "VZqPointer.h"
#include "VZqVariables.h"
#include "ZqStack.h"
#include "cctLink.h"
#include "opers.h"

namespace {

void SetUndefined(champvar* v) {
    v->kind = typkind_undefined;
    v->flags = 0;
}

bool IsNumberValue(const champvar& v) {
    return v.kind == typkind_real || v.kind == typkind_longint || v.kind == typkind_long8;
}

bool EndsExpression(uint8_t type) {
    return type == parend || type == virgule || type == plusrien || type == rightbracket || type == rightstring ||
           type == tokenRightSubscript;
}

// Combines the operand with the accumulator by the pending operator; the operand is consumed.
void Combine(subexpressLink& s) {
    calculLink& link = *s.link;
    if (link.GetError() == 0) {
        if (s.accumulator->kind == typkind_undefined && s.oper == kOperMultiply) {
            // The first operand: taken as it is (negated when asked), with nothing to copy.
            champvar* operand = &s.operand;
            if (s.negate) {
                switch (operand->kind) {
                    case typkind_long8: operand->u.long8 = int64_t(0ull - uint64_t(operand->u.long8)); break;
                    case typkind_longint: operand->u.longint = int32_t(0u - uint32_t(operand->u.longint)); break;
                    case typkind_real: operand->u.real = -operand->u.real; break;
                    default: break;
                }
            }
            std::memcpy(static_cast<void*>(s.accumulator), operand, sizeof(champvar));
            s.accumulator->flags = 0;
            SetUndefined(operand);
        } else {
            SetUndefined(&s.work);
            int16_t code = do_oper(s.accumulator, &s.operand, s.oper, &s.work, s.negate, link.GetContext());
            if (code != 0) {
                RaiseSyntaxError(link, code);
            } else {
                DisposeCV(s.accumulator);
                std::memcpy(static_cast<void*>(s.accumulator), &s.work, sizeof(champvar));
                SetUndefined(&s.work);
            }
        }
    }
    DisposeCV(&s.operand);
    SetUndefined(&s.operand);
    s.oper = kOperMultiply;
    s.expectingOperand = false;
    s.negate = false;
}

// The operand's value after a reading routine, with the tails that may follow it.
void PointerTail(subexpressLink& s) { subpointeur(s, &s.operand); }
void MemberTail(subexpressLink& s) { subMember(s, &s.operand); }
void CharacterTail(subexpressLink& s) { subleftstring(s, &s.operand); }

// "->" as an operand: a pointer to the field or variable that follows.
void MakePointer(subexpressLink& s) {
    calculLink& link = *s.link;
    champoper* token = link.NextToken();
    VZqPointer* pointer = nullptr;
    switch (token->type) {
        case xcritere: {
            int16_t field = ReadTokenInt16(token->payload);
            int16_t table = ReadTokenInt16(token->payload + 2);
            if (table == 0) table = link.tableNo;
            if (table != 0) pointer = VZqPointer::CreateFieldPointer(table, field);
            break;
        }
        case variab:
        case localvar:
        case globglobvar: {
            vardef def;
            FillVariableDef(token, &def);
            int32_t index = -1;
            int32_t index2 = -1;
            if (ParseArrayIndex(link, &index, &index2)) {
                champvar current;
                SetUndefined(&current);
                link.GetContext()->GetVariable(def.category, def.name, kCurrentFrameStamp, &current);
                if (!IsArrayKind(current.kind) && current.kind != typkind_blob) {
                    RaiseSyntaxError(link, 52);
                    index = index2 = -1;
                }
                DisposeCV(&current);
            }
            uint8_t next = link.PeekToken()->type;
            if (next == tokenMember || next == tokenLeftSubscript || next == 45) {
                RaiseSyntaxError(link, -10717);
                break;
            }
            pointer = VZqPointer::CreateVariablePointer(def.category, def.name, index, index2, link.GetContext());
            break;
        }
        default: RaiseSyntaxError(link, 56); return;
    }
    s.operand.kind = typkind_pointer;
    s.operand.u.pointer = pointer;
}

// A method parameter as an operand.
void ParameterOperand(subexpressLink& s, const champoper* token) {
    calculLink& link = *s.link;
    int32_t n = ReadTokenInt16(token->payload);
    if (n == -1 && link.PeekToken()->type == leftbracket) {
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
        if (link.GetError() != 0) return;
    }
    if (n >= 0 && n <= link.paramCount && link.params != nullptr && link.params[n] != nullptr) {
        const champvar* parameter = link.params[n];
        int32_t index = -1;
        int32_t index2 = -1;
        bool indexed = IsArrayKind(parameter->kind) && ParseArrayIndex(link, &index, &index2);
        if (link.GetError() != 0) return;
        if (indexed) {
            champvar element;
            SetUndefined(&element);
            if (gettabvar(parameter, index, index2, &element) != 0) {
                RaiseSyntaxError(link, 53);
            } else if (IsArrayKind(element.kind)) {
                double selected = element.u.array.current;
                DisposeCV(&element);
                s.operand.kind = typkind_real;
                s.operand.u.real = selected;
            } else {
                std::memcpy(static_cast<void*>(&s.operand), &element, sizeof element);
            }
        } else if (IsArrayKind(parameter->kind)) {
            s.operand.kind = typkind_real;
            s.operand.u.real = parameter->u.array.current;
        } else if (!copycv(parameter, &s.operand)) {
            SetUndefined(&s.operand);
        }
        s.operand.flags = 0;
        PointerTail(s);
        MemberTail(s);
    } else if (link.frame == nullptr && link.GetContext()->IsCompiled() &&
               (link.block == nullptr || link.block->allowMissingParams == 0)) {
        RaiseSyntaxError(link, 60);
        return;
    }
    PointerTail(s);
    CharacterTail(s);
    Combine(s);
}

void VariableOperand(subexpressLink& s, const champoper* token) {
    calculLink& link = *s.link;
    VDBLanguageContext* context = link.GetContext();
    if (token->type == localvar && link.frame == nullptr && context->IsCompiled()) {
        RaiseSyntaxError(link, 60);
        return;
    }
    FillVariableDef(token, &s.variable);
    int32_t index = -1;
    int32_t index2 = -1;
    if (link.PeekToken()->type == leftbracket) {
        if (!ParseArrayIndex(link, &index, &index2)) return;
        VZqAttributedValue* record = context->GetContextVariableAttributedValue(
            s.variable.category, s.variable.name, kCurrentFrameStamp);
        uint8_t kind = record == nullptr ? uint8_t(typkind_undefined) : GetCVKind(&record->value);
        if (!IsArrayKind(kind) && kind != typkind_blob) {
            RaiseSyntaxError(link, 52);
            index = index2 = -1;
        }
    } else if (token->type == variab && link.PeekToken()->type == pareng) {
        RaiseSyntaxError(link, -10508);
        return;
    }
    s.variable.index1 = index;
    s.variable.index2 = index2;
    subvar1(s, &s.operand);
    PointerTail(s);
    MemberTail(s);
    PointerTail(s);
    CharacterTail(s);
    Combine(s);
}

}  // namespace

int16_t calcul_subexpress(champvar* result, calculLink& link, bool stopAtAssignment, bool* endedWithOperand) {
    VDBLanguageContext* context = link.GetContext();
    size_t margin = context != nullptr && context->IsExecutingOnErrorCallback() ? kMinFreeStackInHandler
                                                                               : kMinFreeStack;
    if (GetFreeStack() < margin) {
        RaiseStackError(link.block, context);
        link.stoppedOnSemicolon = 0;
        link.stoppedOnClose = 1;
        SetUndefined(result);
        if (endedWithOperand != nullptr) *endedWithOperand = false;
        return link.GetError();
    }

    subexpressLink s;
    s.accumulator = result;
    SetUndefined(result);
    SetUndefined(&s.operand);
    SetUndefined(&s.work);
    s.stopAtAssignment = stopAtAssignment;
    s.link = &link;
    s.memberHead = link.memberHead != 0;
    link.memberHead = 0;

    bool first = true;
    bool lastWasOperand = false;
    int16_t before = link.pos;
    uint8_t ending = 0xFF;
    for (;;) {
        if (stopAtAssignment) before = link.pos;
        champoper* token = link.NextToken();
        s.token = token;
        uint8_t type = token->type;
        bool ends = EndsExpression(type);
        if (s.memberHead) {
            if (type == assigne) {
                link.assignFollows = 1;
                link.pendingToken = token;
                ends = true;
            } else if (type == tokenMember || type == tokenLeftSubscript) {
                link.memberFollows = 1;
                link.pendingToken = token;
                ends = true;
            } else if (type == pointeur && stopAtAssignment) {
                ends = true;
            }
        } else if ((type == assigne || type == pointeur) && stopAtAssignment) {
            ends = true;
        }
        if (ends) {
            ending = type;
            break;
        }
        lastWasOperand = type != operation && type != assigne;
        switch (type) {
            case operation: {
                uint8_t oper = token->payload[0];
                if (s.expectingOperand) {
                    if (oper == kOperSubtract)
                        s.negate = !s.negate;
                    else if (oper != kOperMultiply)
                        RaiseSyntaxError(link, 50);
                } else {
                    s.oper = oper;
                    s.expectingOperand = true;
                }
                break;
            }
            case fonction:
                SetUndefined(&s.operand);
                calcul_subanalyse(ReadTokenInt16(token->payload), &s.operand, link.block, link);
                PointerTail(s);
                MemberTail(s);
                CharacterTail(s);
                Combine(s);
                break;
            case constante:
                link.GetConstanteValue(token, &s.operand);
                CharacterTail(s);
                Combine(s);
                break;
            case xcritere:
                ReadFieldOperand(link, token, &s.operand);
                MemberTail(s);
                CharacterTail(s);
                Combine(s);
                break;
            case pareng:
                calcul_subexpress(&s.operand, link, false, nullptr);
                PointerTail(s);
                CharacterTail(s);
                Combine(s);
                break;
            case assigne:
                if (!first) RaiseSyntaxError(link, 49);
                break;
            case variab:
            case globglobvar:
            case localvar: VariableOperand(s, token); break;
            case xproc: {
                SetUndefined(&s.operand);
                int16_t code = CallProjectMethod(link, token, &s.operand);
                if (code != 0 && context != nullptr) context->SetError(code);
                PointerTail(s);
                MemberTail(s);
                CharacterTail(s);
                Combine(s);
                break;
            }
            case spec1: RaiseSyntaxError(link, 48); break;
            case parametre: ParameterOperand(s, token); break;
            case externzq:
                do_extfonc(link, token, &s.operand);
                if (s.operand.kind != typkind_undefined || link.GetError() != 0) {
                    MemberTail(s);
                    CharacterTail(s);
                    Combine(s);
                } else {
                    s.oper = kOperMultiply;
                    s.expectingOperand = false;
                }
                break;
            case errchar:
                RaiseSyntaxError(link, 48);
                ending = type;
                break;
            case pointeur:
                MakePointer(s);
                Combine(s);
                break;
            case leftstring: TakeIndexedCharacter(link, s.accumulator); break;
            case xconstant:
                GetNamedConstantValue(link, token, &s.operand);
                CharacterTail(s);
                Combine(s);
                break;
            case tokenMember: subMember(s, s.accumulator); break;
            default: break;
        }
        first = false;
        if (ending != 0xFF || link.GetError() != 0) break;
    }
    if (stopAtAssignment && (ending == assigne || ending == pointeur)) link.pos = before;
    link.stoppedOnSemicolon = ending == virgule ? 1 : 0;
    link.stoppedOnClose = ending == parend ? 1 : 0;
    if (endedWithOperand != nullptr) *endedWithOperand = lastWasOperand;
    DisposeCV(&s.operand);
    DisposeCV(&s.work);
    return link.GetError();
}
