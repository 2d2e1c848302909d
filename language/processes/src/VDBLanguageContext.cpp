// The language context of a process: running commands and code through it, its error and abort
// state, its error-handler method, the placement of variables and the system variables.
#include "VDBLanguageContext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "LanguageDatabase.h"
#include "LanguageErrors.h"
#include "LegacyServices.h"
#include "VCodeDescriptor.h"
#include "VDBLanguageRoot.h"
#include "VDataSource_variable.h"
#include "VErrorZq.h"
#include "VLegacyLanguage.h"
#include "VZqFormulaCache.h"
#include "VZqMethodCallCache.h"
#include "VZqSemaphoreList.h"
#include "VZqTask.h"
#include "ZqNeighbourServices.h"
#include "ZqStack.h"
#include "TokenStrings.h"
#include "calculs.h"
#include "nuxo/VCollator.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

namespace {

bool IsCurrentTaskPreemptive() {
    nuxo::VTask* task = nuxo::VTask::GetCurrent();
    return task != nullptr && task->IsPreemptive() && task != nuxo::VTask::GetMain();
}

}  // namespace

// ---- construction

VDBLanguageContext::VDBLanguageContext() {
    fPreemptive = IsCurrentTaskPreemptive();
    _TakeJumpTable(VLegacyLanguage::sInstance);
}

VDBLanguageContext::VDBLanguageContext(const VLegacyLanguage& language, bool preemptive) : fPreemptive(preemptive) {
    _TakeJumpTable(language);
}

VDBLanguageContext::VDBLanguageContext(VDBLanguageRoot* root, VDBLanguageContext* parent, VDBLanguageContext* owner,
                                       int32_t preemptive)
    : fRoot(root), fOwner(owner), fParent(parent) {
    fPreemptive = preemptive < 0 ? IsCurrentTaskPreemptive() : preemptive != 0;
    _TakeJumpTable(VLegacyLanguage::sInstance);
    if (fRoot != nullptr) fRoot->RegisterLanguageContext(this, &fContextID);
    if (ILanguageDatabase* database = GetDatabase(); database != nullptr && database->WithJSONDate()) fDateMode = 2;
}

void VDBLanguageContext::_TakeJumpTable(const VLegacyLanguage& language) {
    SetLanguage(language);
    fBaseBlock.context = this;
    fCurrentBlock = &fBaseBlock;
}

void VDBLanguageContext::SetLanguage(const VLegacyLanguage& language) {
    fLanguage = &language;
    language.GetJumpTable(fPreemptive, fJumpTable, fJumpTableSize);
}

VDBLanguageContext::~VDBLanguageContext() {
    if (fRoot != nullptr) fRoot->UnregisterLanguageContext(this);
    delete fOKSource;
    delete fDocumentSource;
    // Only a top owner holds component contexts; entry 0, itself, holds no reference any more.
    for (VDBLanguageContext* context : fComponents)
        if (context != nullptr && context != this) context->Release();
    if (fLastErrors != nullptr) fLastErrors->Release();
    delete fFormulaCache;
    delete fMethodCallCache;
    for (nuxo::IRefCountable* list : fDatabaseLists)
        if (list != nullptr) list->Release();
    SetCollator(nullptr);
    SetIntlMgr(nullptr);
    for (champvar* value : fValuePool) ::operator delete(value);
}

champvar* VDBLanguageContext::AllocateChampvar() {
    if (fValuePool.empty()) return static_cast<champvar*>(::operator new(sizeof(champvar)));
    champvar* value = fValuePool.back();
    fValuePool.pop_back();
    return value;
}

void VDBLanguageContext::FreeChampvar(champvar* value) {
    constexpr size_t kPooled = 20;
    if (value == nullptr) return;
    if (fValuePool.size() < kPooled)
        fValuePool.push_back(value);
    else
        ::operator delete(value);
}

uint32_t VDBLanguageContext::DefaultCVToJSONOptions() const {
    ILanguageDatabase* database = GetDatabase();
    bool milliseconds = database != nullptr && database->GetTimeAsMillisecondsInJSON();
    int32_t mode = GetDateMode();
    uint32_t options = mode == 0 ? 2u : mode == 1 ? 3u : 0u;
    return options | (milliseconds ? 4u : 0u);
}

uint32_t VDBLanguageContext::DefaultDataSourceOptions() const {
    ILanguageDatabase* database = GetDatabase();
    bool milliseconds = database != nullptr && database->GetTimeAsMillisecondsInJSON();
    int32_t mode = GetDateMode();
    uint32_t options = mode == 0 ? 512u : mode == 1 ? 544u : 4u;
    return options | (milliseconds ? 1024u : 0u);
}

VDBBaseContext* VDBLanguageContext::GetBaseContext() const { return GetParentOwner()->fBaseContext; }

void VDBLanguageContext::SetBaseContext(VDBBaseContext* context) { GetParentOwner()->fBaseContext = context; }

nuxo::IRefCountable* VDBLanguageContext::GetDatabaseList(uint8_t slot) const {
    return slot < std::size(fDatabaseLists) ? GetParentOwner()->fDatabaseLists[slot] : nullptr;
}

void VDBLanguageContext::SetDatabaseList(uint8_t slot, nuxo::IRefCountable* list) {
    if (slot >= std::size(fDatabaseLists)) {
        if (list != nullptr) list->Release();
        return;
    }
    nuxo::IRefCountable*& held = GetParentOwner()->fDatabaseLists[slot];
    if (held != nullptr && held != list) held->Release();
    held = list;
}

VDBLanguageContext* VDBLanguageContext::GetParentOwner() const {
    const VDBLanguageContext* context = fOwner != nullptr ? fOwner : this;
    context = context->fParent != nullptr ? context->fParent : context;
    context = context->fOwner != nullptr ? context->fOwner : context;
    return const_cast<VDBLanguageContext*>(context);
}

ILanguageDatabase* VDBLanguageContext::GetDatabase() const {
    VDBLanguageRoot* root = GetRoot();
    return root != nullptr ? root->GetDatabase() : nullptr;
}

bool VDBLanguageContext::IsUnicode() const {
    VDBLanguageRoot* root = GetRoot();
    return root == nullptr || root->WithUnicodeLanguage();
}

VDBLanguageContext* VDBLanguageContext::_GetHandlerAnchor() {
    VDBLanguageContext* context = this;
    while (context->fOwner != nullptr) context = context->fOwner;
    return context;
}

const VDBLanguageContext* VDBLanguageContext::_GetHandlerAnchor() const {
    const VDBLanguageContext* context = this;
    while (context->fOwner != nullptr) context = context->fOwner;
    return context;
}

// ---- collator, international settings, epsilon

void VDBLanguageContext::SetCollator(nuxo::VCollator* collator) {
    VDBLanguageContext* top = GetParentOwner();
    if (collator != nullptr) collator->Retain();
    if (top->fCollator != nullptr) top->fCollator->Release();
    top->fCollator = collator;
}

nuxo::VCollator* VDBLanguageContext::GetCollator() const {
    if (nuxo::VCollator* collator = GetParentOwner()->fCollator; collator != nullptr) return collator;
    nuxo::VIntlMgr* intl = nuxo::VTask::GetCurrentIntlManager();
    return intl == nullptr ? nullptr : intl->GetCollator();
}

void VDBLanguageContext::SetIntlMgr(nuxo::VIntlMgr* manager) {
    VDBLanguageContext* top = GetParentOwner();
    if (manager != nullptr) manager->Retain();
    if (top->fIntlMgr != nullptr) top->fIntlMgr->Release();
    top->fIntlMgr = manager;
}

nuxo::VIntlMgr* VDBLanguageContext::GetIntlMgr() const { return GetParentOwner()->fIntlMgr; }

void VDBLanguageContext::SetEpsilon(double epsilon) {
    if (VDBLanguageRoot* root = GetRoot(); root != nullptr)
        root->SetEpsilon(epsilon);
    else
        fEpsilon = epsilon;
}

double VDBLanguageContext::GetEpsilon() const {
    VDBLanguageRoot* root = GetRoot();
    return root != nullptr ? root->GetEpsilon() : fEpsilon;
}

// ---- executing

int16_t VDBLanguageContext::ExecuteCommand(runtimezqLink* link) {
    if (link->commandNo <= 0 || link->commandNo > fJumpTableSize || fJumpTable == nullptr)
        SyntaxError(link->block, 33, 0);
    else
        fJumpTable[link->commandNo - 1](link);
    return CheckErrorStack(false);
}

int32_t VDBLanguageContext::ExecuteRunnableProjectMethod(const nuxo::VString& name, int32_t paramCount,
                                                         champvar** params, VFormContext* form, int16_t tableNo,
                                                         int32_t formEvent) {
    ILanguageDatabase* database = GetDatabase();
    ILanguageMethod* method = database != nullptr ? database->RetainRunnableMethodInfo(name) : nullptr;
    int32_t result = ExecuteProjectMethod(method, paramCount, params, form, tableNo, formEvent);
    if (method != nullptr) method->Release();
    return result;
}

int32_t VDBLanguageContext::ExecuteProjectMethod(ILanguageMethod* method, int32_t paramCount, champvar** params,
                                                 VFormContext* form, int16_t tableNo, int32_t formEvent) {
    calcblock errors;
    errors.context = this;
    errors.executingForm = form;
    if (method == nullptr || method->IsTrashed()) {
        procerr7(&errors, 63, -10508);
        return -10508;
    }
    ILanguageDatabase* database = method->GetDatabase();
    VDBLanguageContext* target = GetLanguageContextForDatabase(database);
    if (!method->IsAllowed()) {
        procerr7(&errors, 63, -9991);
        return -9991;
    }
    if (target == nullptr) return -1;
    nuxo::VString name;
    method->GetName(name);
    VCodeDescriptor* code = database->CreateProjectMethodDescriptor(method->GetID(), name);
    int32_t result = target->Execute(form, tableNo, formEvent, paramCount, params, code);
    code->Release();
    return result;
}

int32_t VDBLanguageContext::Execute(VFormContext* form, int16_t tableNo, int32_t formEvent, int32_t paramCount,
                                    champvar** params, VCodeDescriptor* code) {
    size_t minimum = IsExecutingOnErrorCallback() ? kMinFreeStackInHandler : kMinFreeStack;
    if (GetFreeStack() < minimum) {
        ThrowErrorAndRelease(GetParentOwner()->fCurrentBlock,
                             new VErrorZq_generic(-9996, nuxo::VString(), nuxo::VString()), false);
        CheckErrorStack(false);
        return -9996;
    }
    calcblock block;
    block.context = this;
    block.executingForm = form;
    block.tableNo = tableNo < 0 ? int16_t(-tableNo) : tableNo;
    block.formEvent = formEvent;
    block.paramCount = paramCount;
    block.params = params;
    int32_t result = DoExecute(&block, code);
    ThrowPendingErrorsIfNecessary();
    return result;
}

int16_t VDBLanguageContext::ExecuteFormula(calcrec** formula, int16_t tableNo, VFormContext* form, int32_t formEvent,
                                           champvar* result, int32_t paramCount, champvar** params) {
    calcblock block;
    block.context = this;
    block.executingForm = form;
    block.paramCount = paramCount;
    block.params = params;
    block.tableNo = tableNo;
    block.formEvent = formEvent;
    calcblock* saved = SwapCalcBlock(&block);
    int16_t code = DoExecuteFormulaInContext(&block, formula, result);
    SwapCalcBlock(saved);
    return code;
}

calcrec** VDBLanguageContext::GetCachedFormula(ILanguageTable* table, const nuxo::VString& text, bool) {
    VDBLanguageContext* top = GetParentOwner();
    VDBLanguageRoot* root = GetRoot();
    int32_t capacity = root != nullptr ? root->GetFormulaCacheSize() : 0;
    if (capacity <= 0) {
        delete top->fFormulaCache;
        top->fFormulaCache = nullptr;
        return nullptr;
    }
    if (top->fFormulaCache == nullptr)
        top->fFormulaCache = new VZqFormulaCache(GetDatabase(), uint32_t(capacity), false);
    else
        top->fFormulaCache->Resize(uint32_t(capacity));
    return top->fFormulaCache->GetFormula(table, text, false);
}

VZqMethodCallCache& VDBLanguageContext::GetMethodCallCache() {
    if (fMethodCallCache == nullptr) fMethodCallCache = new VZqMethodCallCache;
    return *fMethodCallCache;
}

int16_t VDBLanguageContext::DoExecute(calcblock*, VCodeDescriptor*) { return -1; }

int16_t VDBLanguageContext::DoExecuteFormulaInContext(calcblock*, calcrec**, champvar* result) {
    if (result != nullptr) result->kind = typkind_undefined;
    return -1;
}

calcblock* VDBLanguageContext::SwapCalcBlock(calcblock* block) {
    VDBLanguageContext* top = GetParentOwner();
    calcblock* previous = top->fCurrentBlock;
    top->fCurrentBlock = block;
    return previous;
}

calcblock* VDBLanguageContext::GetCurrentCalcBlock() const { return GetParentOwner()->fCurrentBlock; }

VDBLanguageContext* VDBLanguageContext::GetLanguageContextForDatabase(ILanguageDatabase* database) {
    if (database != nullptr && GetDatabase() == database) return this;
    for (VDBLanguageContext* component : GetParentOwner()->fComponents)
        if (component != nullptr && database != nullptr && component->GetDatabase() == database) return component;
    return nullptr;
}

bool VDBLanguageContext::CreateComponentsLanguageContexts() {
    ILanguageDatabase* database = GetDatabase();
    VDBLanguageContext* top = GetParentOwner();
    int32_t count = database != nullptr ? database->CountComponents() : 0;
    top->ReleaseComponentContexts();
    top->fComponents.assign(size_t(count) + 1, nullptr);
    Retain();
    top->fComponents[0] = this;
    for (int32_t i = 1; i <= count; ++i) {
        ILanguageDatabase* component = database->GetNthComponent(i);
        VDBLanguageContext* context = component != nullptr ? component->CreateLanguageContext(this) : nullptr;
        if (context == nullptr) return false;
        top->fComponents[size_t(i)] = context;
    }
    for (VDBLanguageContext* context : top->fComponents)
        if (!context->LinkComponents(database, top->fComponents)) return false;
    return true;
}

VDBLanguageContext* VDBLanguageContext::GetComponentContext(int32_t index) const {
    const auto& components = GetParentOwner()->fComponents;
    return index >= 0 && size_t(index) < components.size() ? components[size_t(index)] : nullptr;
}

int32_t VDBLanguageContext::CountComponentContexts() const { return int32_t(GetParentOwner()->fComponents.size()); }

void VDBLanguageContext::AbortSemaphoresForAllDatabases(int32_t owner) {
    std::vector<VZqSemaphoreList*> lists;
    auto add = [&lists](VDBLanguageContext* context) {
        VDBLanguageRoot* root = context != nullptr ? context->GetRoot() : nullptr;
        VZqSemaphoreList* list = root != nullptr ? root->GetSemaphoreList() : nullptr;
        if (list != nullptr && std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
    };
    add(this);
    for (VDBLanguageContext* context : GetParentOwner()->fComponents) add(context);
    for (VZqSemaphoreList* list : lists) list->AbortSemaphoresByOwner(owner);
}

// ---- between two runs

namespace {

// What the process leaves when its run ends: the debugger's window and a print job under way.
void HideWindowsAndCancelPrinting(VDBLanguageContext* context) {
    HideDebugWindow(context, true);
    VZqTask* process = GetCurrentZqTask();
    CancelPrinting(process != nullptr ? process->GetNumber() : 0);
    // The free windows above the depth belong to the window stack, which is not built yet.
}

}  // namespace

void VDBLanguageContext::Reset(uint64_t) {
    HideWindowsAndCancelPrinting(this);
    VDBLanguageContext* top = GetParentOwner();
    if (ILanguageDatabase* database = top->GetDatabase()) database->PopAllRecords(top);
    CancelAbort();
}

void VDBLanguageContext::Reinitialize() {
    HideWindowsAndCancelPrinting(this);
    CancelAbort();
    // This context, the process's top owner (which the components' contexts list once they are
    // made) and every component's.
    VDBLanguageContext* top = GetParentOwner();
    std::vector<VDBLanguageContext*> contexts{this};
    if (top != this) contexts.push_back(top);
    for (VDBLanguageContext* context : top->fComponents)
        if (context != nullptr && std::find(contexts.begin(), contexts.end(), context) == contexts.end())
            contexts.push_back(context);
    for (VDBLanguageContext* context : contexts) context->_Reinit();
}

void VDBLanguageContext::_Reinit() {
    // The database context, the lists and the errors are the top owner's; the other contexts of
    // the process hold none of their own.
    if (GetParentOwner() == this)
        if (ILanguageDatabase* database = GetDatabase()) database->ReinitBaseContext(this);
    for (nuxo::IRefCountable*& list : fDatabaseLists) {
        if (list != nullptr) list->Release();
        list = nullptr;
    }
    if (fLastErrors != nullptr) fLastErrors->Release();
    fLastErrors = nullptr;
    SetError(0);
    fPendingErrors.clear();
}

void VDBLanguageContext::SetCheckPendingErrorsInAllContexts(bool on) {
    VDBLanguageContext* top = GetParentOwner();
    if (!on && !top->fPendingErrors.empty()) return;
    auto set = [on](VDBLanguageContext* context) {
        if (VDBLanguageContext* compiled = context != nullptr ? context->GetContext_compiled() : nullptr)
            compiled->fCheckPendingErrors = on;
    };
    // Before its components' contexts are made, the process has only its own.
    if (top->fComponents.empty()) set(top);
    for (VDBLanguageContext* context : top->fComponents) set(context);
}

void VDBLanguageContext::ReleaseComponentContexts() {
    VDBLanguageContext* top = GetParentOwner();
    std::vector<VDBLanguageContext*> components;
    components.swap(top->fComponents);
    for (VDBLanguageContext* context : components)
        if (context != nullptr && context != this) context->Release();
    // Entry 0 is the context itself: its own reference goes without destroying it here.
    for (VDBLanguageContext* context : components)
        if (context == this) nuxo::IRefCountable::Release();
}

// ---- errors

int16_t VDBLanguageContext::CheckErrorStack(bool runHandler) {
    if (nuxo::VTask::GetLastError() == 0) return 0;
    VDBLanguageContext* top = GetParentOwner();
    nuxo::VTask* task = nuxo::VTask::GetCurrent();
    bool show = IsOnErrorCallbackEnabled() ? false : !(task != nullptr && task->IsDying());
    bool shown = show;
    int16_t result = 0;
    nuxo::VErrorTaskContext* errors = nuxo::VTask::GetErrorContext(false);
    nuxo::VErrorContext* context = errors != nullptr ? errors->GetTop() : nullptr;
    if (context != nullptr && !context->IsEmpty()) {
        // A context made by a root belongs to a process, which reports its errors; a bare context
        // (a command run outside any process) only copies them.
        if (show && fRoot != nullptr) {
            DisplayErrorDialog(this);
            result = top->IsAborting() ? -1000 : 0;
            shown = true;
        } else {
            result = CopyTaskErrorContext();
            shown = false;
        }
        context->Flush();
    }
    if (shown || result != 0) top->fError = result;
    if (result == 0 || !runHandler) return result;
    if (IsOnErrorCallbackEnabled() && !top->IsAborting()) {
        ExecuteOnErrorCallback(result);
        return 0;
    }
    Abort(false);
    return -1000;
}

int16_t VDBLanguageContext::CopyTaskErrorContext() {
    VDBLanguageContext* anchor = this;
    while (anchor->GetParentOwner() != anchor) anchor = anchor->GetParentOwner();
    nuxo::VErrorTaskContext* errors = nuxo::VTask::GetErrorContext(false);
    nuxo::VErrorContext* context = errors != nullptr ? errors->GetTop() : nullptr;
    if (context != nullptr && !context->IsEmpty()) {
        auto* copy = new nuxo::VErrorContext;
        copy->PushErrors(*context);
        int16_t result = GetErrorZqFromErrorContext(copy);
        if (anchor->fLastErrors != nullptr) anchor->fLastErrors->Release();
        anchor->fLastErrors = copy;
        return result;
    }
    if (anchor->fLastErrors != nullptr) anchor->fLastErrors->Release();
    anchor->fLastErrors = nullptr;
    return 0;
}

nuxo::VErrorContext* VDBLanguageContext::GetLastErrors() const {
    const VDBLanguageContext* anchor = this;
    while (anchor->GetParentOwner() != anchor) anchor = anchor->GetParentOwner();
    return anchor->fLastErrors;
}

void VDBLanguageContext::SetError(int16_t code) { GetParentOwner()->fError = code; }

int16_t VDBLanguageContext::GetError() const { return GetParentOwner()->fError; }

void VDBLanguageContext::Abort(bool cannotBeCancelled) {
    VDBLanguageContext* top = GetParentOwner();
    top->fAborting = true;
    top->fAbortCannotBeCancelled = top->fAbortCannotBeCancelled || cannotBeCancelled;
    if (top->fError == 0) top->fError = -1000;
    if (top->fComponents.empty())
        AbortContext();
    else
        for (VDBLanguageContext* context : top->fComponents)
            if (context != nullptr) context->AbortContext();
}

void VDBLanguageContext::CancelAbort() {
    VDBLanguageContext* top = GetParentOwner();
    if (top->fError == -1000) top->fError = 0;
    if (top->fAbortCannotBeCancelled) return;
    top->fAborting = false;
    if (top->fComponents.empty())
        CancelAbortContext();
    else
        for (VDBLanguageContext* context : top->fComponents)
            if (context != nullptr) context->CancelAbortContext();
}

bool VDBLanguageContext::IsAborting() const { return GetParentOwner()->fAborting; }

void VDBLanguageContext::AddPendingError(nuxo::VErrorBase* error) {
    if (error != nullptr) GetParentOwner()->fPendingErrors.emplace_back(error);
}

bool VDBLanguageContext::ThrowPendingErrorsIfNecessary() {
    VDBLanguageContext* top = GetParentOwner();
    if (top->fPendingErrors.empty() || IsExecutingOnErrorCallback()) return false;
    {
        nuxo::StErrorContextInstaller keep(true, true);
        for (auto& error : top->fPendingErrors) nuxo::VTask::PushError(error.Get());
        top->fPendingErrors.clear();
    }
    return true;
}

void VDBLanguageContext::SetOnErrorCallback(const nuxo::VString& name) { _GetHandlerAnchor()->fOnErrorMethod = name; }

void VDBLanguageContext::GetOnErrorCallback(nuxo::VString& outName) const {
    outName = _GetHandlerAnchor()->fOnErrorMethod;
}

void VDBLanguageContext::SetOnErrorCallbackEnabled(bool enabled) { _GetHandlerAnchor()->fOnErrorEnabled = enabled; }

bool VDBLanguageContext::IsOnErrorCallbackEnabled() const { return _GetHandlerAnchor()->fOnErrorEnabled; }

void VDBLanguageContext::SetExecutingOnErrorCallback(bool executing) {
    _GetOwnerOrSelf()->fOnErrorDepth += executing ? 1 : -1;
}

bool VDBLanguageContext::IsExecutingOnErrorCallback() const { return _GetOwnerOrSelf()->fOnErrorDepth > 0; }

void VDBLanguageContext::ExecuteOnErrorCallback(int16_t code) {
    nuxo::VString name;
    GetOnErrorCallback(name);
    if (name.IsEmpty()) return;
    StOnErrorCallbackRunning running(this);
    SetOnErrorCallbackEnabled(false);
    auto setLong = [this](const char* variable, int32_t value) {
        VDataSource_variable source(this, kVariableProcess, variable, kDataSourceAdapt);
        source.SetLong(value);
    };
    int32_t line = 0;
    nuxo::VString method, formula;
    GetCurrentMethodName(method, false, &line);
    GetCurrentFormula(formula);
    setLong("Error", code);
    setLong("Error line", line);
    VDataSource_variable(this, kVariableProcess, "Error method", kDataSourceAdapt).SetString(method);
    VDataSource_variable(this, kVariableProcess, "Error formula", kDataSourceAdapt).SetString(formula);
    ILanguageDatabase* database = GetDatabase();
    ILanguageMethod* handler = database != nullptr ? database->RetainRunnableMethodInfo(name) : nullptr;
    int32_t result = ExecuteProjectMethod(handler, 0, nullptr);
    if (handler != nullptr) handler->Release();
    if (result != 0 && result != -1000) {
        ThrowErrorAndReleaseNoDisplay(new VErrorZq_generic(-10532, nuxo::VString(), name));
    }
    DisplayErrorDialog(this);
    SetOnErrorCallbackEnabled(true);
}

// ---- what the error reporting asks: a context that runs no method knows nothing

bool VDBLanguageContext::GetCurrentMethodName(nuxo::VString& outName, bool, int32_t* outLine) const {
    outName.Clear();
    if (outLine != nullptr) *outLine = 0;
    return false;
}

bool VDBLanguageContext::GetCurrentMethodID(int32_t* outID) const {
    if (outID != nullptr) *outID = 0;
    return false;
}

bool VDBLanguageContext::GetCurrentFormula(nuxo::VString& outText) const {
    outText.Clear();
    return false;
}

VCodeDescriptor* VDBLanguageContext::RetainCurrentCodeDescriptor(int32_t* outLine) const {
    if (outLine != nullptr) *outLine = 0;
    return nullptr;
}

void VDBLanguageContext::CollectStackFrames(nuxo::VJSONArray&) const {}

void VDBLanguageContext::CheckTaskThingsToDo() {
    // The requests other processes left (sleep, abort, messages), then a cooperative process
    // gives way.
    if (auto* process = static_cast<VZqTaskConcrete*>(GetCurrentZqTask()))
        process->CheckThingsToDo();
    if (!fPreemptive) nuxo::VTaskMgr::Yield();
}

void VDBLanguageContext::Trace(int32_t reason, const nuxo::VString*) { RecordNeighbourCall("debugger: trace", reason); }

// ---- variables

bool VDBLanguageContext::GetContextVariable(uint8_t scope, const uint8_t* name, uint32_t, champvar* outValue,
                                            uint32_t* outAttributes, uint32_t* outCounter) {
    if (outAttributes != nullptr) *outAttributes = 0;
    if (outCounter != nullptr) *outCounter = 0;
    if (fVariables != nullptr && outValue != nullptr &&
        fVariables->GetVariableValue(scope, name, -1, -1, outValue) == 0)
        return true;
    if (outValue != nullptr) {
        outValue->kind = typkind_undefined;
        outValue->flags = 0;
    }
    if (outAttributes != nullptr) *outAttributes = 1;
    return false;
}

int32_t VDBLanguageContext::SetContextVariable(uint8_t, const uint8_t*, uint32_t, champvar* value, uint32_t options,
                                               const uint32_t*) {
    if (value != nullptr && (options & kDataSourceGive) != 0) effcv(value);
    return -1;
}

int32_t VDBLanguageContext::ReplaceContextVariable(uint8_t, const uint8_t*, uint32_t, champvar* value) {
    if (value != nullptr) effcv(value);
    return -1;
}

int32_t VDBLanguageContext::DefineVariable(uint8_t, const uint8_t*, uint8_t, int16_t) { return -1; }

bool VDBLanguageContext::FreezeVariableDataType(uint8_t, const uint8_t*) { return false; }

champvar* VDBLanguageContext::GetContextVariableValue(uint8_t, const uint8_t*, uint32_t) { return nullptr; }

VZqAttributedValue* VDBLanguageContext::GetContextVariableAttributedValue(uint8_t, const uint8_t*, uint32_t) {
    return nullptr;
}

void VDBLanguageContext::RemoveTemporaryVariables(uint32_t formNumber) {
    VDBLanguageContext* interpreted = GetParentOwner()->GetContext_interpreted();
    if (interpreted != nullptr && interpreted != this) interpreted->RemoveTemporaryVariables(formNumber);
}

namespace {

// Compiled code names its variables by references of at least 5 bytes starting with a code of 0 to 7.
bool IsCompiledReference(const uint8_t* name) { return name != nullptr && name[0] >= 5 && name[1] <= 7; }

}  // namespace

VDBLanguageContext* VDBLanguageContext::GetVariableContext(uint8_t scope, const uint8_t* name, uint32_t id) {
    VDBLanguageContext* top = GetParentOwner();
    VDBLanguageRoot* root = GetRoot();
    auto fromRegistry = [&](bool byRoot) -> VDBLanguageContext* {
        return root != nullptr ? root->GetLanguageContextByID(this, id, byRoot) : nullptr;
    };
    if (!IsCompiledReference(name)) {
        if (scope == kVariableLocal) {
            VDBLanguageContext* interpreted = fOwner != nullptr ? fOwner->GetContext_interpreted() : nullptr;
            return fOwner != nullptr ? interpreted : this;
        }
        if (id == fContextID) return this;
        if (id == 0) return fOwner != nullptr ? fOwner : this;
        if (fOwner != nullptr) {
            if (fOwner->fContextID == id) return fOwner;
            if (VDBLanguageContext* interpreted = fOwner->GetContext_interpreted();
                interpreted != nullptr && interpreted->fContextID == id)
                return interpreted;
        } else if (VDBLanguageContext* interpreted = GetContext_interpreted();
                   interpreted != nullptr && interpreted->fContextID == id) {
            return interpreted;
        }
        if (scope != kVariableInterprocess) {
            for (VDBLanguageContext* component : top->fComponents) {
                if (component == nullptr) continue;
                VDBLanguageContext* compiled = component->GetContext_compiled();
                VDBLanguageContext* interpreted = component->GetContext_interpreted();
                if (component->fContextID == id || (compiled != nullptr && compiled->fContextID == id) ||
                    (interpreted != nullptr && interpreted->fContextID == id))
                    return component;
            }
        }
        return fromRegistry(scope == kVariableInterprocess);
    }
    if (id == fContextID) return (scope == kVariableInterprocess && fPreemptive) ? nullptr : this;
    if (id == 0) return fOwner != nullptr ? fOwner->GetContext_compiled() : this;
    if (scope == kVariableInterprocess) return nullptr;
    VDBLanguageContext* compiled = (fOwner != nullptr ? fOwner : this)->GetContext_compiled();
    if (compiled != nullptr && compiled->fContextID == id) return compiled;
    VDBLanguageContext* found = nullptr;
    for (VDBLanguageContext* component : top->fComponents)
        if (component != nullptr && component->fContextID == id) found = component;
    if (found == nullptr) found = fromRegistry(false);
    if (found != nullptr && scope == kVariableLocal && found->GetParentOwner() != top) return nullptr;
    return found;
}

bool VDBLanguageContext::GetVariable(uint8_t scope, const uint8_t* name, uint32_t id, champvar* outValue,
                                     uint32_t* outAttributes, uint32_t* outCounter) {
    VDBLanguageContext* context = GetVariableContext(scope, name, id);
    uint32_t stamp = scope == kVariableLocal ? id : 0;
    if (context == nullptr) {
        if (outValue != nullptr) {
            outValue->kind = typkind_undefined;
            outValue->flags = 0;
        }
        if (outAttributes != nullptr) *outAttributes = 1;
        return false;
    }
    return context->GetContextVariable(scope, name, stamp, outValue, outAttributes, outCounter);
}

int32_t VDBLanguageContext::SetVariable(uint8_t scope, const uint8_t* name, uint32_t id, champvar* value,
                                        uint32_t options, const uint32_t* counter) {
    VDBLanguageContext* context = GetVariableContext(scope, name, id);
    if (context == nullptr) {
        if (value != nullptr && (options & kDataSourceGive) != 0) effcv(value);
        return -1;
    }
    return context->SetContextVariable(scope, name, scope == kVariableLocal ? id : 0, value, options, counter);
}

int32_t VDBLanguageContext::ReplaceVariable(uint8_t scope, const uint8_t* name, uint32_t id, champvar* value) {
    VDBLanguageContext* context = GetVariableContext(scope, name, id);
    if (context == nullptr) {
        if (value != nullptr) effcv(value);
        return -1;
    }
    return context->ReplaceContextVariable(scope, name, scope == kVariableLocal ? id : 0, value);
}

champvar* VDBLanguageContext::GetVariableValue(uint8_t scope, const uint8_t* name, uint32_t id) {
    VDBLanguageContext* context = GetVariableContext(scope, name, id);
    return context != nullptr ? context->GetContextVariableValue(scope, name, scope == kVariableLocal ? id : 0)
                              : nullptr;
}

void VDBLanguageContext::GetTemporaryVariableNamePrefix(uint32_t formNumber, nuxo::VString& outPrefix) const {
    char text[32];
    std::snprintf(text, sizeof text, "$form_%X_", formNumber);
    outPrefix = nuxo::VString(text);
}

void VDBLanguageContext::GetTemporaryVariableName(uint32_t formNumber, nuxo::VString& outName) {
    GetTemporaryVariableNamePrefix(formNumber, outName);
    char text[16];
    std::snprintf(text, sizeof text, "%X", uint32_t(++GetParentOwner()->fTemporaryCounter));
    outName.AppendCString(text);
}

// ---- system variables

void VDBLanguageContext::InitSystemVariables() {
    delete fOKSource;
    fOKSource = new VDataSource_variable(this, kVariableProcess, "OK", 12);
    fOKSource->SetLong(0);
    const uint8_t ok[] = "\002OK";
    FreezeVariableDataType(kVariableProcess, ok);
    delete fDocumentSource;
    fDocumentSource = new VDataSource_variable(this, kVariableProcess, "Document", kDataSourceAdapt);
    fDocumentSource->SetString(nuxo::VString(""));
    const uint8_t document[] = "\010Document";
    FreezeVariableDataType(kVariableProcess, document);
    VDBLanguageContext* holder = (fContextID != 0 && fOwner != nullptr) ? fOwner : this;
    const struct {
        const char* name;
        int32_t value;
    } numbers[] = {{"FldDelimit", 9}, {"RecDelimit", 13}, {"Error", 0}};
    for (const auto& number : numbers) {
        uint8_t name[32];
        name[0] = uint8_t(std::strlen(number.name));
        std::memcpy(name + 1, number.name, name[0]);
        champvar value;
        value.kind = typkind_longint;
        value.flags = 0;
        value.u.longint = number.value;
        holder->SetContextVariable(kVariableProcess, name, 0, &value, kDataSourceGive | kDataSourceAdapt, nullptr);
        holder->FreezeVariableDataType(kVariableProcess, name);
    }
}

void VDBLanguageContext::SetOKVariable(bool ok) {
    if (fOKSource != nullptr)
        fOKSource->SetLong(ok ? 1 : 0);
    else
        fOK = ok ? 1 : 0;
}

int32_t VDBLanguageContext::GetOKVariable() const {
    if (fOKSource == nullptr) return fOK;
    int32_t value = 0;
    fOKSource->GetLong(&value);
    return value > 0 ? 1 : 0;
}

void VDBLanguageContext::SetDocumentVariable(const nuxo::VString& text) {
    if (fDocumentSource != nullptr) fDocumentSource->SetString(text);
}

void VDBLanguageContext::GetImportDelimiters(uint16_t* outField, uint16_t* outRecord) {
    int32_t field = 9, record = 13;
    if (VDataSource_variable(this, kVariableProcess, "FLDdelimit", kDataSourceAdapt).GetLong(&field) != 0) field = 9;
    if (VDataSource_variable(this, kVariableProcess, "RECdelimit", kDataSourceAdapt).GetLong(&record) != 0)
        record = 13;
    *outField = uint16_t(field & 0xFF);
    *outRecord = uint16_t(record & 0xFF);
}

// ---- variable names in pointers and references

// Compiled code's contexts first turn their internal names into declared ones; names here are
// always declared names, and the form has no multi-byte field to swap.
bool VDBLanguageContext::FlattenVariableName(uint8_t scope, const uint8_t* name, bool, uint8_t* destination,
                                             int32_t room, int32_t* outLength) const {
    int32_t length = name == nullptr ? 0 : name[0];
    if (room < length + 2) {
        if (outLength != nullptr) *outLength = 0;
        return false;
    }
    destination[0] = scope;
    destination[1] = uint8_t(length);
    if (length > 0) std::memcpy(destination + 2, name + 1, size_t(length));
    if (outLength != nullptr) *outLength = length + 2;
    return true;
}

bool VDBLanguageContext::UnflattenVariableName(const uint8_t* bytes, int64_t count, int32_t* outUsed, uint8_t* outScope,
                                               uint8_t* outName, int32_t room, bool) const {
    if (bytes == nullptr || count < 3 || bytes[0] > 3 || int64_t(bytes[1]) + 2 > count || room < 1) {
        if (outScope != nullptr) *outScope = 1;
        if (outName != nullptr && room >= 1) outName[0] = 0;
        if (outUsed != nullptr) *outUsed = 0;
        return false;
    }
    int32_t length = bytes[1];
    int32_t kept = length < room - 1 ? length : room - 1;
    if (outScope != nullptr) *outScope = bytes[0];
    if (outName != nullptr) {
        outName[0] = uint8_t(kept);
        if (kept > 0) std::memcpy(outName + 1, bytes + 2, size_t(kept));
    }
    if (outUsed != nullptr) *outUsed = length + 2;
    return true;
}
