// The interpreted root and context: variable stores by kind, running a method's lines through the
// statement loop with its declared parameters bound to locals, and what the error reporting asks
// of the call chain.
#include "VDBLanguageContext_interpreted.h"

#include <vector>

#include "CTokens2Text.h"
#include "CVAdjustCopy.h"
#include "LanguageDatabase.h"
#include "LanguageErrors.h"
#include "TokenStrings.h"
#include "VCodeDescriptor.h"
#include "VErrorZq.h"
#include "VParameters.h"
#include "VZqTokenStringMap.h"
#include "VZqTokens.h"
#include "VZqVariables.h"
#include "cctLink.h"
#include "calculLink.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VTask.h"

uint8_t GetTypeKindFromFunctionID(int32_t command, bool unicode) {
    switch (command) {
        case 282: case 283: case 352: return typkind_longint;
        case 284: return unicode ? typkind_text : typkind_legacyText;
        case 285: return typkind_real;
        case 286: return typkind_picture;
        case 293: return unicode ? typkind_text : typkind_string;
        case 301: return typkind_pointer;
        case 305: return typkind_bool;
        case 306: return typkind_hour;
        case 307: return typkind_date;
        case 354: return typkind_long8;
        case 604: return typkind_blob;
        case 1216: case 1709: case 1710: return typkind_object;
        case 1488: return typkind_collection;
        case 1683: return typkind_variant;
        default: return typkind_undefined;
    }
}

// ---- the root

VDBLanguageRoot_interpreted* VDBLanguageRoot_interpreted::Create(ILanguageDatabase* database, VDBLanguageRoot* parent) {
    // No mixed-mode root stands above it yet: the interpreted root keeps the database's semaphores.
    auto* root = new VDBLanguageRoot_interpreted(database, parent, database == nullptr || database->WithUnicodeLanguage());
    root->_CreateSemaphoreList();
    return root;
}

VDBLanguageRoot_interpreted::VDBLanguageRoot_interpreted(ILanguageDatabase* database, VDBLanguageRoot* parent,
                                                         bool unicode)
    : VDBLanguageRoot(database, parent, unicode), fInterprocess(new VZqVariables(unicode)) {}

VDBLanguageRoot_interpreted::~VDBLanguageRoot_interpreted() { fInterprocess->Release(); }

VDBLanguageContext* VDBLanguageRoot_interpreted::DoCreateContext(VDBLanguageContext* parent,
                                                                 VDBLanguageContext* owner) {
    return new VDBLanguageContext_interpreted(this, parent, owner);
}

// ---- the context

VDBLanguageContext_interpreted::VDBLanguageContext_interpreted(VDBLanguageRoot_interpreted* root,
                                                               VDBLanguageContext* parent, VDBLanguageContext* owner)
    : VDBLanguageContext(root, parent, owner),
      fRoot(root),
      fProcessVariables(new VZqVariables(root->WithUnicodeLanguage())),
      fStack(nullptr),
      fConstants(new VZqTokenStringMap) {
    // A component's context and its host's in one process have one call chain.
    auto* host = parent != nullptr ? dynamic_cast<VDBLanguageContext_interpreted*>(parent->GetContext_interpreted())
                                   : nullptr;
    if (host != nullptr) {
        fStack = host->fStack;
        fStack->Retain();
    } else {
        fStack = new AStack;
    }
}

VDBLanguageContext_interpreted::~VDBLanguageContext_interpreted() {
    fProcessVariables->Release();
    fStack->Release();
    delete fConstants;
}

VZqVariables* VDBLanguageContext_interpreted::GetVariables(uint8_t scope, uint32_t stamp) const {
    switch (scope) {
        case kVariableLocal: return fStack->GetLocals(stamp);
        case kVariableProcess: return fProcessVariables;
        case kVariableInterprocess: return IsPreemptive() ? nullptr : fRoot->GetInterprocessVariables();
        default: return nullptr;
    }
}

bool VDBLanguageContext_interpreted::GetContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp,
                                                        champvar* outValue, uint32_t* outAttributes,
                                                        uint32_t* outCounter) {
    VZqVariables* store = GetVariables(scope, stamp);
    if (store == nullptr) {
        if (outValue != nullptr) {
            outValue->kind = typkind_undefined;
            outValue->flags = 0;
        }
        if (outAttributes != nullptr) *outAttributes = 1;
        return false;
    }
    return store->GetValue(GetCollator(), name, outValue, outAttributes, outCounter);
}

int32_t VDBLanguageContext_interpreted::SetContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp,
                                                           champvar* value, uint32_t options,
                                                           const uint32_t* counter) {
    VZqVariables* store = GetVariables(scope, stamp);
    if (store == nullptr) return VDBLanguageContext::SetContextVariable(scope, name, stamp, value, options, counter);
    return store->SetValue(GetCollator(), name, value, options, counter);
}

int32_t VDBLanguageContext_interpreted::ReplaceContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp,
                                                               champvar* value) {
    VZqVariables* store = GetVariables(scope, stamp);
    if (store == nullptr) return VDBLanguageContext::ReplaceContextVariable(scope, name, stamp, value);
    return store->ReplaceValue(GetCollator(), name, value);
}

int32_t VDBLanguageContext_interpreted::DefineVariable(uint8_t scope, const uint8_t* name, uint8_t valueKind,
                                                       int16_t length) {
    VZqVariables* store = GetVariables(scope, 0);
    return store != nullptr ? store->DefineVariable(GetCollator(), name, valueKind, length) : -1;
}

VZqAttributedValue* VDBLanguageContext_interpreted::GetContextVariableAttributedValue(uint8_t scope,
                                                                                      const uint8_t* name,
                                                                                      uint32_t stamp) {
    VZqVariables* store = GetVariables(scope, stamp);
    return store != nullptr ? store->GetVariableAttributedValue(GetCollator(), name) : nullptr;
}

bool VDBLanguageContext_interpreted::FreezeVariableDataType(uint8_t scope, const uint8_t* name) {
    VZqAttributedValue* record = GetContextVariableAttributedValue(scope, name, 0);
    if (record == nullptr) return false;
    record->attributes |= kVariableKindFrozen;
    return true;
}

champvar* VDBLanguageContext_interpreted::GetContextVariableValue(uint8_t scope, const uint8_t* name, uint32_t stamp) {
    VZqAttributedValue* record = GetContextVariableAttributedValue(scope, name, stamp);
    return record != nullptr ? &record->value : nullptr;
}

void VDBLanguageContext_interpreted::RemoveTemporaryVariables(uint32_t formNumber) {
    nuxo::VString prefix;
    GetTemporaryVariableNamePrefix(formNumber, prefix);
    fProcessVariables->RemoveVariablesWithPrefix(GetCollator(), prefix);
}

uint32_t VDBLanguageContext_interpreted::PushCctLink(cctLink* link, VZqVariables* locals, VCodeDescriptor* code,
                                                     VParameters* parameters) {
    return fStack->PushCctLink(link, locals, code, parameters);
}

void VDBLanguageContext_interpreted::PopCctLink(cctLink*) { fStack->PopCctLink(); }

namespace {

// A slot of the caller's value array that points at a local for the length of the run.
struct BoundSlot {
    int32_t index;
    champvar* original;
};

}  // namespace

int16_t VDBLanguageContext_interpreted::DoExecute(calcblock* block, VCodeDescriptor* code) {
    ILanguageDatabase* database = code != nullptr ? code->GetDatabase() : nullptr;
    if (database == nullptr) database = GetDatabase();
    VZqTokens* tokens = nullptr;
    VParameters* declarations = nullptr;
    int16_t loaded = database != nullptr && code != nullptr ? database->LoadMethod(*code, &tokens, &declarations)
                                                            : int16_t(-43);
    if (tokens == nullptr) {
        if (declarations != nullptr) declarations->Release();
        SetError(0);
        return loaded;
    }
    cctLink frame(this, block, tokens, code->GetMethodID());
    auto* locals = new VZqVariables(fRoot->WithUnicodeLanguage());
    nuxo::VCollator* collator = GetCollator();

    // The declared parameters: named ones become locals holding what was passed, and the caller's
    // slot points at the local while the method runs.
    std::vector<BoundSlot> bound;
    champvar* resultSlot = nullptr;
    champvar* resultLocal = nullptr;
    const int32_t passed = block->params != nullptr ? (block->paramCount < 0 ? 0 : block->paramCount) : -1;
    for (int32_t k = 0; declarations != nullptr && k < declarations->GetCount() && k <= passed; ++k) {
        const Parameter& declaration = declarations->Get(k);
        if (declaration.type <= 0) continue;
        uint8_t kind = GetTypeKindFromFunctionID(declaration.type, fRoot->WithUnicodeLanguage());
        champvar* slot = block->params[k];
        if (slot == nullptr) continue;
        if (declaration.name.IsEmpty()) {
            if (k == 0) {
                effcv(slot);
                BuildEmptyCV(kind, 0, slot);
                slot->flags = kind == typkind_variant ? 0 : 1;
            }
            continue;
        }
        uint8_t name[256];
        VStringToTokenString(declaration.name, name, int32_t(sizeof name));
        if (k == 0) {
            locals->DefineVariable(collator, name, kind, 0);
            VZqAttributedValue* record = locals->GetVariableAttributedValue(collator, name);
            if (record == nullptr) continue;
            resultSlot = slot;
            resultLocal = &record->value;
            block->params[0] = resultLocal;
            continue;
        }
        int32_t error = 0;
        VZqVariable* variable = locals->DefineAndSetValue(collator, name, kind, slot, kSetValueGive | kSetValueAdapt,
                                                          &error);
        if (error == -2) {
            ILanguageTable* table = GetLanguageTable(block->tableNo);
            ThrowErrorAndRelease(block, new VSyntaxErrorZq(54, 0, table, block->formula, -1), false);
            CheckErrorStack(false);
            continue;
        }
        if (variable == nullptr) continue;
        slot->kind = typkind_undefined;
        bound.push_back({k, slot});
        block->params[k] = &variable->GetAttributedValue()->value;
    }
    frame.params = block->params;

    int16_t result = loaded;
    if (loaded == 0) {
        fStack->PushCctLink(&frame, locals, code, declarations);
        calcblock* previous = SwapCalcBlock(block);
        result = cct_interpreted(frame);
        SwapCalcBlock(previous);
        fStack->PopCctLink();
    }

    if (resultSlot != nullptr) {
        // What the caller preset is disposed of, then the declared result moves back.
        effcv(resultSlot);
        copy2cv(resultLocal, resultSlot);
        block->params[0] = resultSlot;
        resultLocal->kind = typkind_undefined;
    }
    // The caller's slots of parameters no longer point into the locals, which go now.
    for (const BoundSlot& slot : bound) block->params[slot.index] = slot.original;
    locals->Release();
    if (declarations != nullptr) declarations->Release();
    tokens->Release();
    return result;
}

int16_t VDBLanguageContext_interpreted::DoExecuteFormulaInContext(calcblock* block, calcrec** formula,
                                                                  champvar* result) {
    int16_t code;
    cctLink* current = fStack->GetCurrentLink();
    if (current != nullptr && current->block == block) {
        calculLink link(current, formula);
        code = link.Execute(result);
    } else {
        calculLink link(block, formula);
        code = link.Execute(result);
    }
    nuxo::VTask* task = nuxo::VTask::GetCurrent();
    if (code != 0 && IsOnErrorCallbackEnabled() && !IsAborting() && !(task != nullptr && task->IsDying())) {
        VDBLanguageContext* owner = GetOwner() != nullptr ? GetOwner() : this;
        ILanguageDatabase* database = GetDatabase();
        if (database != nullptr) database->ExecuteOnErrorCallback(owner, code);
    }
    return code;
}

int16_t VDBLanguageContext_interpreted::ExecuteFormulaInArbitraryStackFrame(cctLink* link, calcrec** formula,
                                                                            champvar* result) {
    AStack* clone = link != nullptr ? fStack->Clone(link) : nullptr;
    if (clone == nullptr) return 0;
    // The clone's top is the frame, so the evaluation runs inside it.
    AStack* saved = fStack;
    fStack = clone;
    int16_t code = DoExecuteFormulaInContext(link->block, formula, result);
    fStack = saved;
    clone->Release();
    return code;
}

bool VDBLanguageContext_interpreted::CanEdit() const {
    const AStackFrame* top = fStack->GetTop();
    return top != nullptr && top->code != nullptr && top->code->IsEditionAllowed();
}

bool VDBLanguageContext_interpreted::GetCurrentMethodName(nuxo::VString& outName, bool option,
                                                          int32_t* outLine) const {
    const AStackFrame* top = fStack->GetTop();
    if (top == nullptr || top->link == nullptr || top->code == nullptr) {
        outName.Clear();
        if (outLine != nullptr) *outLine = 0;
        return false;
    }
    top->code->GetLabelString(outName, option);
    if (outLine != nullptr) *outLine = top->link->line;
    return true;
}

bool VDBLanguageContext_interpreted::GetCurrentMethodID(int32_t* outID) const {
    const AStackFrame* top = fStack->GetTop();
    if (outID != nullptr) *outID = top != nullptr && top->code != nullptr ? top->code->GetMethodID() : 0;
    return top != nullptr;
}

VCodeDescriptor* VDBLanguageContext_interpreted::RetainCurrentCodeDescriptor(int32_t* outLine) const {
    const AStackFrame* top = fStack->GetTop();
    if (top == nullptr || top->link == nullptr || top->code == nullptr) {
        if (outLine != nullptr) *outLine = 0;
        return nullptr;
    }
    if (outLine != nullptr) *outLine = top->link->line;
    top->code->Retain();
    return top->code;
}

bool VDBLanguageContext_interpreted::GetCurrentFormula(nuxo::VString& outText) const {
    outText.Clear();
    calcblock* block = GetCurrentCalcBlock();
    calcrec** formula = block != nullptr ? block->formula : nullptr;
    const AStackFrame* top = fStack->GetTop();
    if (formula == nullptr && top != nullptr && top->link != nullptr && top->link->line >= 1 &&
        top->link->line <= top->link->lineCount)
        formula = top->link->lines->GetLine(top->link->line);
    if (formula == nullptr) return false;
    CTokens2Text text(formula, GetLanguageTable(block != nullptr ? block->tableNo : 0), false, true);
    text.GetText(outText);
    return true;
}

void VDBLanguageContext_interpreted::CollectStackFrames(nuxo::VJSONArray& ioFrames) const {
    static const char* const kTypes[] = {"",          "projectMethod", "formObjectMethod", "formMethod",
                                         "",          "databaseMethod", "executeOnServer", "triggerMethod",
                                         "",          "executeFormula", "classFunction"};
    for (int32_t i = fStack->GetCount() - 1; i >= 0; --i) {
        AStackFrame frame;
        fStack->GetStackDesc(i, frame);
        if (frame.code == nullptr) continue;
        auto object = nuxo::VRefPtr<nuxo::VJSONObject>::Adopt(new nuxo::VJSONObject);
        int32_t kind = frame.code->GetKind();
        object->SetProperty(nuxo::VString("type"),
                            nuxo::VJSONValue(nuxo::VString(kind >= 0 && kind <= 10 ? kTypes[kind] : "")));
        nuxo::VString name;
        frame.code->GetLabelString(name, false);
        object->SetProperty(nuxo::VString("name"), nuxo::VJSONValue(name));
        object->SetProperty(nuxo::VString("line"), nuxo::VJSONValue(double(frame.link != nullptr ? frame.link->line : 0)));
        nuxo::VString database;
        if (frame.code->GetDatabase() != nullptr) frame.code->GetDatabase()->GetName(database);
        object->SetProperty(nuxo::VString("database"), nuxo::VJSONValue(database));
        ioFrames.Push(nuxo::VJSONValue(object.Get()));
    }
}
