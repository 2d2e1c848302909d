// Command calls from method lines: the arguments written after a command token are matched
// against the command's compiled prototype, entry by entry, evaluated (once per argument position,
// whatever alternatives are tried) or read as references, and handed to the command through one
// call record, whose slots are released whatever the command did.
#include <cstring>
#include <vector>

#include "CVAdjustCopy.h"
#include "CVConversions.h"
#include "InterpreterOperands.h"
#include "LanguageDatabase.h"
#include "LanguageErrors.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageContext_interpreted.h"
#include "VDBLanguageRoot.h"
#include "VErrorZq.h"
#include "VLegacyLanguage.h"
#include "VListSyntaxAnalyser.h"
#include "VZqPointer.h"
#include "VZqVariables.h"
#include "cctLink.h"
#include "opers.h"
#include "runtimezqLink.h"

namespace {

constexpr int32_t kMaxArguments = 128;
constexpr int32_t kSlotRoom = 130;

// What a slot owns: a value to dispose, a run-time token to free, or nothing (formula slots).
enum : uint8_t { kOwnsToken = 0, kOwnsValue = 1, kOwnsNothing = 2 };

void SetUndefined(champvar* v) {
    v->kind = typkind_undefined;
    v->flags = 0;
}

bool IsNumberValue(const champvar& v) {
    return v.kind == typkind_real || v.kind == typkind_longint || v.kind == typkind_long8;
}

struct subanalyseLink {
    int32_t entry = 1;
    int32_t command = 0;
    int16_t argStart = 0;
    bool valueCached = false;
    bool endedWithOperand = false;
    bool valueStoppedOnSemicolon = false;
    bool valueStoppedOnClose = false;
    int16_t valueEnd = 0;
    bool separatorFollowed = false;
    bool closeFollowed = false;
    bool closeConsumed = false;
    bool lastEndedOnClose = false;
    bool quiet = false;
    bool hasParenthesis = false;
    bool listEnded = false;
    champvar cached{};
    void* slots[kSlotRoom] = {};
    uint8_t owned[kSlotRoom] = {};
    int32_t used = 0;
    std::vector<uint8_t> tried;
    calculLink* link = nullptr;
    // The context whose value pool gives the slots' values (none: the heap).
    VDBLanguageContext* pool = nullptr;

    void DropCache() {
        if (valueCached) DisposeCV(&cached);
        SetUndefined(&cached);
        valueCached = false;
    }
};

// ---- values

// Tests the cached value against a value type and makes the slot's converted copy.
bool ConvertValue(uint8_t type, const champvar& value, bool unicode, champvar* out) {
    SetUndefined(out);
    uint8_t k = value.kind;
    auto toReal = [&](double real) {
        out->kind = typkind_real;
        out->u.real = real;
        return true;
    };
    switch (type) {
        case 1:
            if (k == typkind_long8) return toReal(double(value.u.long8));
            if (k == typkind_hour) return toReal(double(value.u.hour));
            if (k != typkind_real && k != typkind_longint) return false;
            break;
        case 2:
            if (k == typkind_long8) return toReal(double(value.u.long8));
            if (k == typkind_hour || k == typkind_longint) return toReal(double(value.u.longint));
            if (k != typkind_real) return false;
            break;
        case 3:
        case 4: {
            uint8_t target = k;
            if (unicode) {
                if (k == typkind_legacyText || k == typkind_string) target = typkind_text;
                else if (k != typkind_text) return false;
            } else {
                if (k == typkind_text || (type == 4 && k == typkind_string)) target = typkind_legacyText;
                else if (k != typkind_legacyText && k != typkind_string) return false;
            }
            if (target != k) return copycv_adjustetype_uninitialized(&value, out, target, 0, 0);
            break;
        }
        case 5: if (k != typkind_date) return false; break;
        case 6: if (k != typkind_bool) return false; break;
        case 7: if (k != typkind_hour) return false; break;
        case 8: if (k != typkind_object) return false; break;
        case 9: if (k != typkind_pointer && k != typkind_legacyPointer) return false; break;
        case 10: break;
        case 11: if (k == typkind_undefined) return false; break;
        case 12: if (k != typkind_collection) return false; break;
        case 13: if (k != typkind_picture && k != typkind_legacyPicture) return false; break;
        case 14: if (k != typkind_blob) return false; break;
        default: return false;
    }
    if (!copycv(&value, out)) {
        SetUndefined(out);
        return false;
    }
    out->flags = 0;
    return true;
}

// ---- references

// A reference read from the tokens: a run-time token (a variable of type 42, a field of type 3, or
// type 0 when the argument is not a reference) and the element index of a field.
struct Reference {
    champoper_runtime token{};
    int32_t elementIndex = -1;
    bool IsVariable() const { return token.type == tokenVariable && token.payload[14] != 0; }
    bool IsField() const { return token.type == xcritere; }
    int16_t Field() const { return ReadTokenInt16(token.payload); }
    int16_t Table() const { return ReadTokenInt16(token.payload + 2); }
};

void MakeVariableToken(const vardef& def, uint32_t frame, champoper_runtime* out) {
    std::memset(out, 0, sizeof *out);
    out->type = tokenVariable;
    out->payload[0] = def.category;
    WriteTokenInt32(out->payload + 2, def.index1);
    WriteTokenInt32(out->payload + 6, def.index2);
    WriteTokenInt32(out->payload + 10, int32_t(frame));
    std::memcpy(out->payload + 14, def.name, size_t(def.name[0]) + 1);
}

void MakeFieldToken(int16_t table, int16_t field, champoper_runtime* out) {
    std::memset(out, 0, sizeof *out);
    out->type = xcritere;
    WriteTokenInt16(out->payload, field);
    WriteTokenInt16(out->payload + 2, table);
}

// The indexes in braces that a variable reached through a pointer still takes.
bool ReadMissingIndexes(calculLink& link, vardef& def) {
    if (def.index1 < 0) {
        int32_t index1 = -1;
        int32_t index2 = -1;
        if (ParseArrayIndex(link, &index1, &index2)) {
            def.index1 = index1;
            def.index2 = index2;
        }
    } else if (def.index2 < 0) {
        int32_t index = -1;
        if (ParseArrayIndex(link, &index)) def.index2 = index;
    }
    return link.GetError() == 0;
}

// Follows the pointer in `value`: a variable fills the definition, a field the reference. False
// when the pointer is null (85 raised) or designates nothing.
bool ResolvePointer(calculLink& link, VZqPointer* pointer, vardef& def, uint32_t& frame, Reference& out) {
    if (pointer == nullptr) {
        RaiseSyntaxError(link, 85);
        std::memset(static_cast<void*>(&def), 0, sizeof def);
        def.index1 = def.index2 = -1;
        return false;
    }
    if (pointer->IsVariable()) {
        def.category = pointer->GetScope();
        std::memcpy(def.name, pointer->GetName(), size_t(pointer->GetName()[0]) + 1);
        def.index1 = pointer->GetIndex1();
        def.index2 = pointer->GetIndex2();
        frame = pointer->GetStackFrame();
        return ReadMissingIndexes(link, def);
    }
    def.name[0] = 0;
    MakeFieldToken(pointer->GetTableNumber(), pointer->GetFieldNumber(), &out.token);
    return true;
}

bool ReadVariable(calculLink& link, vardef& def, uint32_t& frame, Reference& out) {
    std::memset(static_cast<void*>(&def), 0, sizeof def);
    def.index1 = def.index2 = -1;
    def.category = 1;
    frame = 0;
    champvar held;
    SetUndefined(&held);
    champoper* token = link.PeekToken();
    if (token->type == variab || token->type == localvar || token->type == globglobvar) {
        link.NextToken();
        FillVariableDef(token, &def);
        if (!ReadMissingIndexes(link, def)) return true;
    } else if (token->type == parametre) {
        calcul_subexpress(&held, link, true, nullptr);
        if (link.GetError() != 0) {
            DisposeCV(&held);
            return true;
        }
    } else {
        return true;
    }
    bool isVariable = true;
    while (link.GetError() == 0 && link.PeekToken()->type == pointeur) {
        champvar current;
        SetUndefined(&current);
        if (def.name[0] != 0) {
            VDBLanguageContext* context = link.GetContext();
            if (def.index1 >= 0) {
                VZqAttributedValue* record = context->GetContextVariableAttributedValue(def.category, def.name, frame);
                if (record != nullptr) gettabvar(&record->value, def.index1, def.index2, &current);
            } else {
                context->GetVariable(def.category, def.name, frame, &current);
            }
        } else {
            copy2cv(&held, &current);
            SetUndefined(&held);
        }
        VZqPointer* pointer = nullptr;
        bool converted = CVToPointer(&current, pointer);
        DisposeCV(&current);
        if (!converted) break;
        link.NextToken();
        bool resolved = ResolvePointer(link, pointer, def, frame, out);
        if (pointer != nullptr) pointer->Release();
        if (!resolved) break;
        if (def.name[0] == 0 && out.IsField()) {
            isVariable = false;
            break;
        }
    }
    DisposeCV(&held);
    return isVariable;
}

}  // namespace

bool getvar(vardef* def, champoper_runtime* outField, uint32_t* outFrame, calculLink& link) {
    Reference reference;
    uint32_t frame = 0;
    bool isVariable = ReadVariable(link, *def, frame, reference);
    if (outFrame != nullptr) *outFrame = frame;
    if (!isVariable && outField != nullptr) std::memcpy(outField, &reference.token, sizeof reference.token);
    return isVariable;
}

namespace {

// getfieldvar: any by-reference argument at the link's position.
void ReadReference(calculLink& link, Reference& out) {
    out = Reference();
    champoper* first = link.PeekToken();
    switch (first->type) {
        case fonction:
        case pareng:
        case xproc:
        case externzq: {
            champvar value;
            SetUndefined(&value);
            calcul_subexpress(&value, link, true, nullptr);
            VZqPointer* pointer = nullptr;
            if (link.GetError() == 0 && link.PeekToken()->type == pointeur && CVToPointer(&value, pointer)) {
                link.NextToken();
                vardef def;
                std::memset(static_cast<void*>(&def), 0, sizeof def);
                def.index1 = def.index2 = -1;
                uint32_t frame = 0;
                if (pointer == nullptr) {
                    MakeFieldToken(0, 0, &out.token);
                } else if (ResolvePointer(link, pointer, def, frame, out) && def.name[0] != 0) {
                    MakeVariableToken(def, frame, &out.token);
                }
                if (pointer != nullptr) pointer->Release();
            }
            DisposeCV(&value);
            return;
        }
        case xcritere: {
            link.NextToken();
            int32_t size = GetTokenSize(first);
            std::memcpy(&out.token, first, size_t(size > 0 && size <= int32_t(sizeof out.token) ? size : 6));
            int32_t index = -1;
            if (ParseArrayIndex(link, &index)) out.elementIndex = index;
            return;
        }
        case variab:
        case localvar:
        case globglobvar:
        case parametre: {
            vardef def;
            uint32_t frame = 0;
            if (getvar(&def, &out.token, &frame, link)) {
                if (def.name[0] != 0) MakeVariableToken(def, frame, &out.token);
                return;
            }
            // A field through a pointer: its element index must be a number.
            if (link.PeekToken()->type == leftbracket) {
                link.NextToken();
                champvar index;
                SetUndefined(&index);
                calcul_subexpress(&index, link, false, nullptr);
                if (link.GetError() == 0) {
                    if (IsNumberValue(index))
                        out.elementIndex = cv2long(&index);
                    else
                        RaiseSyntaxError(link, 7);
                }
                DisposeCV(&index);
            }
            return;
        }
        case spec1: link.NextToken(); RaiseSyntaxError(link, 48); return;
        default: return;
    }
}

bool AcceptsReference(uint8_t type, const Reference& r) {
    bool field = r.IsField();
    bool noIndex = r.elementIndex < 0;
    switch (type) {
        case 15:
        case 23: return r.IsVariable();
        case 16: return field && noIndex;
        case 17:
        case 22: return r.IsVariable() || (field && r.Field() != 0);
        case 18: return field && r.Table() != 0 && noIndex;
        case 19: return field && r.Table() != 0 && r.Field() == 0 && noIndex;
        case 21: return field && noIndex;
        default: return false;
    }
}

uint8_t MarkerOperator(uint8_t type) {
    switch (type) {
        case 24: return kOperMultiply;
        case 25: return kOperGreater;
        case 26: return kOperLess;
        case 27: return kOperGreaterOrEqual;
        case 28: return kOperLessOrEqual;
        case 29: return kOperNotEqual;
        case 30: return kOperAnd;
        case 31: return kOperOr;
        case 32: return kOperEqual;
        case 33: return kOperPlusMinus;
        case 36: return kOperRemainder;
        default: return 0xFF;
    }
}

void FillSlot(subanalyseLink& s, void* item, uint8_t ownership) {
    ++s.used;
    s.slots[s.used] = item;
    s.owned[s.used] = ownership;
}

void FillReferenceSlot(subanalyseLink& s, const champoper_runtime& token) {
    auto* copy = new champoper_runtime;
    std::memcpy(copy, &token, sizeof token);
    copy->flag = kSlotReference;
    FillSlot(s, copy, kOwnsToken);
}

void FillValueSlot(subanalyseLink& s, const champvar& value) {
    auto* copy = s.pool != nullptr ? s.pool->AllocateChampvar() : static_cast<champvar*>(::operator new(sizeof(champvar)));
    std::memcpy(static_cast<void*>(copy), &value, sizeof value);
    copy->flags = kSlotValue;
    FillSlot(s, copy, kOwnsValue);
}

void ReleaseSlots(subanalyseLink& s) {
    for (int32_t i = 1; i <= s.used; ++i) {
        if (s.owned[i] == kOwnsValue) {
            champvar* value = static_cast<champvar*>(s.slots[i]);
            DisposeCV(value);
            if (s.pool != nullptr)
                s.pool->FreeChampvar(value);
            else
                ::operator delete(value);
        } else if (s.owned[i] == kOwnsToken) {
            delete static_cast<champoper_runtime*>(s.slots[i]);
        }
        s.slots[i] = nullptr;
    }
    s.used = 0;
}

// The commands that declare their arguments' kind, which may name parameters not passed.
bool IsDeclarationCommand(int32_t command) { return GetTypeKindFromFunctionID(command, true) != typkind_undefined; }

// Peeks ";" or ")" after a reference or a marker; consumes it and sets the flags.
bool TakeSeparator(subanalyseLink& s) {
    calculLink& link = *s.link;
    uint8_t next = link.PeekToken()->type;
    if (next != virgule && next != parend) return false;
    link.NextToken();
    s.separatorFollowed = next == virgule;
    s.closeFollowed = next == parend;
    if (next == parend) s.closeConsumed = true;
    s.lastEndedOnClose = next == parend;
    return true;
}

}  // namespace

bool ParseParameter(int32_t command, calculLink& link, champoper_runtime* outToken) {
    int16_t before = link.pos;
    int16_t errBefore = link.errPos;
    champoper* token = link.PeekToken();
    if (token->type != parametre) return false;
    link.NextToken();
    std::memset(outToken, 0, sizeof *outToken);
    outToken->type = parametre;
    int32_t number = ReadTokenInt16(token->payload);
    auto fail = [&] {
        link.pos = before;
        link.errPos = errBefore;
        return false;
    };
    if (number >= 0) {
        if (number <= link.paramCount || IsDeclarationCommand(command)) {
            WriteTokenInt16(outToken->payload, int16_t(number));
            return true;
        }
        VDBLanguageContext* context = link.GetContext();
        if (link.frame == nullptr && context != nullptr && context->IsCompiled()) RaiseSyntaxError(link, 60);
        return fail();
    }
    // "${expression}": the parameter whose number the expression gives.
    if (link.PeekToken()->type != leftbracket) return fail();
    link.NextToken();
    champvar index;
    SetUndefined(&index);
    calcul_subexpress(&index, link, false, nullptr);
    if (link.GetError() != 0) {
        DisposeCV(&index);
        return false;
    }
    if (!IsNumberValue(index)) {
        DisposeCV(&index);
        RaiseSyntaxError(link, 7);
        return false;
    }
    int32_t value = cv2long(&index);
    DisposeCV(&index);
    if (value < 0) value = -value;
    WriteTokenInt16(outToken->payload, int16_t(-value));
    return true;
}

namespace {

int16_t errsyntax(subanalyseLink& s) {
    calculLink& link = *s.link;
    ILanguageTable* table = link.block != nullptr ? GetLanguageTable(link.tableNo) : nullptr;
    ThrowErrorAndRelease(link.block, new VSyntaxErrorZq(59, table, link.formula, link.errPos, s.tried), false);
    VDBLanguageContext* context = link.GetContext();
    return context != nullptr ? context->CheckErrorStack(false) : 59;
}

// One try of entry `e` at the current argument position: whether it matched, and whether an
// argument was taken.
bool TryEntry(subanalyseLink& s, const SyntaxFormEntry& e, bool* outTook) {
    calculLink& link = *s.link;
    *outTook = false;
    uint8_t type = e.type;
    if (s.used >= kMaxArguments) return false;
    if (type == 0) {
        s.separatorFollowed = true;
        if (s.entry > 1) s.closeFollowed = true;
        s.quiet = true;
        return s.entry != 1;
    }
    if (s.listEnded) return false;
    if (type == 35) {
        // A formula: the rest of the call, read by the command from the line itself.
        if (s.valueCached) link.pos = s.argStart;
        int16_t start = link.pos;
        int32_t depth = 0;
        for (;;) {
            champoper* token = link.NextToken();
            if (token->type == plusrien) {
                RaiseSyntaxError(link, 48);
                return false;
            }
            if (token->type == pareng) ++depth;
            if (token->type == parend && depth-- == 0) break;
        }
        FillSlot(s, link.formula, kOwnsNothing);
        FillSlot(s, reinterpret_cast<void*>(intptr_t(start)), kOwnsNothing);
        FillSlot(s, nullptr, kOwnsNothing);
        s.separatorFollowed = true;
        s.closeFollowed = true;
        s.closeConsumed = true;
        s.lastEndedOnClose = true;
        *outTook = true;
        return true;
    }
    if (type >= 1 && type <= 14) {
        if (!s.valueCached) {
            link.pos = s.argStart;
            SetUndefined(&s.cached);
            calcul_subexpress(&s.cached, link, false, &s.endedWithOperand);
            s.valueCached = true;
            s.valueStoppedOnSemicolon = link.stoppedOnSemicolon != 0;
            s.valueStoppedOnClose = link.stoppedOnClose != 0;
            s.valueEnd = link.pos;
            s.lastEndedOnClose = s.valueStoppedOnClose;
            if (link.GetError() != 0) return false;
        }
        VDBLanguageContext* context = link.GetContext();
        champvar converted;
        bool accepted = ConvertValue(type, s.cached, context == nullptr || context->IsUnicode(), &converted);
        if (!accepted && s.cached.kind == typkind_undefined && s.endedWithOperand &&
            (e.alternative != -1 || e.optional != 0 || e.next != -1 ||
             (e.alternativeNext != -1 && (e.repeatKind == kRepeatLast || e.repeatKind == kRepeatOnly)))) {
            SetUndefined(&converted);
            accepted = true;
        }
        if (!accepted) return false;
        link.pos = s.valueEnd;
        s.separatorFollowed = s.valueStoppedOnSemicolon;
        s.closeFollowed = s.valueStoppedOnClose;
        if (s.closeFollowed) s.closeConsumed = true;
        FillValueSlot(s, converted);
        *outTook = true;
        return true;
    }
    if (type >= 15 && type <= 23) {
        link.pos = s.argStart;
        champoper_runtime parameter;
        bool matched = false;
        Reference reference;
        if (type != 20) {
            ReadReference(link, reference);
            if (link.GetError() != 0) return false;
            matched = AcceptsReference(type, reference);
            if (matched && !TakeSeparator(s) && e.separated != 0) matched = false;
            if (!matched) link.pos = s.argStart;
        }
        if (!matched && (type == 20 || type == 22 || type == 23)) {
            if (ParseParameter(s.command, link, &parameter)) {
                uint8_t next = link.PeekToken()->type;
                if (next == virgule || next == parend) {
                    TakeSeparator(s);
                    reference.token = parameter;
                    matched = true;
                }
            }
            if (!matched) link.pos = s.argStart;
        }
        if (!matched) return false;
        s.DropCache();
        FillReferenceSlot(s, reference.token);
        *outTook = true;
        return true;
    }
    uint8_t op = MarkerOperator(type);
    link.pos = s.argStart;
    champoper* token = link.NextToken();
    bool matched = token->type == operation &&
                   (type == 34 ? (token->payload[0] == kOperLess || token->payload[0] == kOperGreater)
                               : token->payload[0] == op);
    if (matched && !TakeSeparator(s) && e.separated != 0) matched = false;
    if (!matched) {
        link.pos = s.argStart;
        return false;
    }
    s.DropCache();
    auto* copy = new champoper_runtime;
    std::memset(copy, 0, sizeof *copy);
    std::memcpy(copy, token, 3);
    copy->flag = kSlotReference;
    FillSlot(s, copy, kOwnsToken);
    *outTook = true;
    return true;
}

// Walks the prototype over the arguments; false when the walk stopped on an error.
void Walk(subanalyseLink& s, const void* form, size_t size) {
    calculLink& link = *s.link;
    int32_t count = CountSyntaxFormEntries(form, size);
    s.argStart = link.pos;
    while (link.GetError() == 0 && s.entry != -1 && s.entry >= 1 && s.entry <= count) {
        SyntaxFormEntry e;
        GetSyntaxFormEntry(form, size, s.entry, e);
        s.tried.push_back(e.type);
        bool took = false;
        bool matched = TryEntry(s, e, &took);
        if (link.GetError() != 0) break;
        int32_t next;
        if (matched) {
            switch (e.repeatKind) {
                case kRepeatFirst: next = e.next == -1 ? s.entry : e.next; break;
                case kRepeatLast:
                case kRepeatOnly: next = s.closeFollowed ? -1 : e.alternativeNext; break;
                default: next = e.next; break;
            }
            s.DropCache();
            s.tried.clear();
        } else if (e.alternative != -1) {
            next = e.alternative;
        } else if (e.optional == 0) {
            switch (e.repeatKind) {
                case kRepeatFirst: next = e.alternativeNext; break;
                case kRepeatLast: next = e.next; break;
                case kRepeatOnly: next = s.entry + 1; break;
                default:
                    if (s.endedWithOperand && s.valueCached && s.cached.kind == typkind_undefined && s.tried.size() >= 2) {
                        champvar placeholder;
                        SetUndefined(&placeholder);
                        FillValueSlot(s, placeholder);
                        link.pos = s.valueEnd;
                        s.separatorFollowed = s.valueStoppedOnSemicolon;
                        s.closeFollowed = s.valueStoppedOnClose;
                        if (s.closeFollowed) s.closeConsumed = true;
                        s.DropCache();
                        s.tried.clear();
                        took = true;
                        next = s.entry + 1;
                    } else {
                        if (!s.quiet) errsyntax(s);
                        return;
                    }
                    break;
            }
        } else {
            switch (e.repeatKind) {
                case kRepeatLast: next = s.closeFollowed ? -1 : e.alternativeNext; break;
                case kRepeatOnly: next = s.entry + 1; break;
                default: next = e.next; break;
            }
            if (next == -1 && !s.closeFollowed && !s.lastEndedOnClose) {
                if (!s.quiet) errsyntax(s);
                return;
            }
        }
        if (s.closeFollowed) s.listEnded = true;
        if (took) {
            bool separated = e.separated != 0 && e.type != 0;
            if (!separated || s.separatorFollowed) {
                if (s.separatorFollowed && !s.closeFollowed && next == -1) {
                    RaiseSyntaxError(link, 58);
                    return;
                }
            } else if (!s.separatorFollowed && !s.closeFollowed) {
                RaiseSyntaxError(link, next == -1 ? 58 : 24);
                return;
            }
            s.argStart = link.pos;
        }
        s.entry = next;
    }
}

}  // namespace

void calcul_subanalyse(int32_t commandNo, champvar* result, calcblock* block, calculLink& link) {
    SetUndefined(result);
    VDBLanguageContext* context = link.GetContext();
    if (context == nullptr) return;
    if (commandNo == 1129) {
        VDBLanguageContext* top = context->GetParent() != nullptr ? context->GetParent() : context;
        VDBLanguageRoot* root = top->GetRoot();
        if (root != nullptr && !root->IsAssertEnabled()) {
            while (link.PeekToken()->type != plusrien) link.NextToken();
            return;
        }
    }
    if (commandNo == 1706 && link.PeekToken()->type == pareng) commandNo = 1705;

    subanalyseLink s;
    s.command = commandNo;
    s.link = &link;
    s.pool = context->GetContext_interpreted() != nullptr ? context->GetContext_interpreted() : context;
    SetUndefined(&s.cached);
    size_t size = 0;
    const VLegacyLanguage* language = context->GetLanguage();
    const void* form = language != nullptr ? language->GetCommandPrototype(commandNo, &size) : nullptr;
    int32_t count = form != nullptr ? CountSyntaxFormEntries(form, size) : 0;
    int16_t callPosition = link.pos;
    s.hasParenthesis = link.PeekToken()->type == pareng;
    bool walk = false;
    if (count > 0) {
        SyntaxFormEntry first;
        GetSyntaxFormEntry(form, size, 1, first);
        if (s.hasParenthesis) {
            link.NextToken();
            walk = true;
        } else if (first.type != 0) {
            RaiseSyntaxError(link, 1);
        }
    } else if (s.hasParenthesis) {
        link.NextToken();
        if (link.PeekToken()->type == parend) {
            link.NextToken();
            s.closeConsumed = true;
        } else {
            RaiseSyntaxError(link, 58);
        }
    }
    if (walk && link.GetError() == 0) Walk(s, form, size);
    if (link.GetError() == 0 && !s.closeConsumed && s.hasParenthesis) {
        // A rejected value whose reading ended on the call's ")" has already consumed it.
        if (s.valueCached && s.valueStoppedOnClose)
            link.pos = s.valueEnd;
        else if (link.PeekToken()->type == parend)
            link.NextToken();
    }
    s.DropCache();
    if (link.GetError() == 0) {
        runtimezqLink call;
        call.result = result;
        call.block = block;
        call.args = s.used > 0 ? &s.slots[1] : nullptr;
        call.argCount = s.used;
        call.commandNo = commandNo;
        call.tokenPos = uint16_t(callPosition);
        int16_t code = context->ExecuteCommand(&call);
        context->SetError(code);
    }
    ReleaseSlots(s);
}
