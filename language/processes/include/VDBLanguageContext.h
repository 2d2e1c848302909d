// The language context of a process in one database: the door through which commands, methods and
// formulas run (the jump table taken at creation: the preemptive one for a preemptive task other
// than the main task), the process's error code, abort state, pending errors and error-handler
// method, its system variables, its current execution block and the contexts of the database's
// components. Contexts form small trees: a mixed-mode context owns its interpreted part (its
// "owner"), a component's context names the host's as its "parent"; almost all per-process state
// lives once, on the top owner (GetParentOwner).
//
// A context made by a language root is registered there under its ID. A bare context (made
// directly, without root) serves commands and value conversions on its own: it has no variables
// but those of the store it is given, and runs no methods.
#pragma once

#include <cstdint>
#include <vector>

#include "calcblock.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "runtimezqLink.h"

class ILanguageDatabase;
class ILanguageMethod;
class ILanguageTable;
class VZqFormulaCache;
class VZqMethodCallCache;
class IZqVariableStore;
class VCodeDescriptor;
class VDataSource_variable;
class VDBBaseContext;
class VDBLanguageRoot;
class VLegacyLanguage;
class VZqTokenStringMap;
struct VZqAttributedValue;
namespace nuxo {
class VCollator;
class VErrorBase;
class VErrorContext;
class VIntlMgr;
class VJSONArray;
}  // namespace nuxo

// Variable kinds: the scope byte of names.
enum : uint8_t { kVariableLocal = 0, kVariableProcess = 1, kVariableInterprocess = 2 };

class VDBLanguageContext : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // A bare context: its jump table from the main dictionary, by the kind of the current task.
    VDBLanguageContext();
    // A bare context over the given dictionary's table of that kind (tests and secondary
    // dictionaries).
    VDBLanguageContext(const VLegacyLanguage& language, bool preemptive);
    ~VDBLanguageContext() override;

    // ---- the tree
    VDBLanguageContext* GetParentOwner() const;
    VDBLanguageContext* GetOwner() const { return fOwner; }
    VDBLanguageContext* GetParent() const { return fParent; }
    uint32_t GetContextID() const { return fContextID; }
    bool IsPreemptive() const { return fPreemptive; }
    virtual VDBLanguageRoot* GetRoot() const { return fRoot; }
    // The database of the root; null for a bare context.
    ILanguageDatabase* GetDatabase() const;
    virtual VDBLanguageContext* GetContext_interpreted() { return nullptr; }
    virtual VDBLanguageContext* GetContext_compiled() { return nullptr; }
    virtual bool LinkComponents(ILanguageDatabase*, std::vector<VDBLanguageContext*>&) { return true; }

    // ---- what the database layer keeps for the process (on the top owner)
    // The process database context (not owned; null until the database layer sets it).
    VDBBaseContext* GetBaseContext() const;
    void SetBaseContext(VDBBaseContext* context);
    // The process's list of a slot (see VDBLanguageRoot), no reference added; null until set.
    nuxo::IRefCountable* GetDatabaseList(uint8_t slot) const;
    // The context takes the caller's reference; a list already there is released.
    void SetDatabaseList(uint8_t slot, nuxo::IRefCountable* list);

    // ---- executing
    // The dictionary whose jump table the context took (its prototypes check the calls' arguments);
    // taking another one replaces the table (tests, secondary dictionaries).
    const VLegacyLanguage* GetLanguage() const { return fLanguage; }
    void SetLanguage(const VLegacyLanguage& language);
    // Runs the record's command through the jump table: syntax error 33 for a number of 0 or less
    // or beyond the table. Answers the error code pending afterwards (0 when none).
    int16_t ExecuteCommand(runtimezqLink* link);
    // Runs a project method in the context of its database; the method's result code.
    int32_t ExecuteProjectMethod(ILanguageMethod* method, int32_t paramCount, champvar** params,
                                 VFormContext* form = nullptr, int16_t tableNo = 0, int32_t formEvent = 0);
    int32_t ExecuteRunnableProjectMethod(const nuxo::VString& name, int32_t paramCount, champvar** params,
                                         VFormContext* form = nullptr, int16_t tableNo = 0, int32_t formEvent = 0);
    // Runs code with parameters: -9996 without starting it when the free stack is too small.
    int32_t Execute(VFormContext* form, int16_t tableNo, int32_t formEvent, int32_t paramCount, champvar** params,
                    VCodeDescriptor* code);
    // Evaluates a formula with this context's current block saved around it.
    int16_t ExecuteFormula(calcrec** formula, int16_t tableNo, VFormContext* form, int32_t formEvent,
                           champvar* result, int32_t paramCount, champvar** params);
    // The process's parsed formula of the text (with the table's name in the key when a table is
    // given), through a cache of the root's formula-cache size; null when the size is 0 or the
    // text does not parse. The formula stays the cache's.
    calcrec** GetCachedFormula(ILanguageTable* table, const nuxo::VString& text, bool flag);
    // The project methods that method text run in this context called by name.
    VZqMethodCallCache& GetMethodCallCache();
    // This context when the database is its root's, else the component's context of the process.
    VDBLanguageContext* GetLanguageContextForDatabase(ILanguageDatabase* database);
    // Makes the contexts of the root database's components (entry 0 is this context).
    bool CreateComponentsLanguageContexts();
    VDBLanguageContext* GetComponentContext(int32_t index) const;
    int32_t CountComponentContexts() const;
    void ReleaseComponentContexts();
    // Releases the named semaphores the owner holds in the database and its components.
    void AbortSemaphoresForAllDatabases(int32_t owner);
    // Makes the given block the current one of the process and answers the previous.
    calcblock* SwapCalcBlock(calcblock* block);
    // Blocks of one value for the arguments of command calls, uninitialised, kept by the context
    // (at most 20) between calls; FreeChampvar ignores null.
    champvar* AllocateChampvar();
    void FreeChampvar(champvar* value);

    // ---- between two runs
    // After each top-level run of code in the process (its method, On Startup, On Exit, a menu
    // method): the debugger's window hidden, printing cancelled, the records the tables pushed
    // popped, and an abort lifted unless it cannot be cancelled. The depth is that of the process's
    // window stack above which free windows go (the window stack is not built yet).
    void Reset(uint64_t windowStackDepth);
    // Before the process serves another request (a reused web process): as Reset, then each
    // context of the process let go of what the last run left: its database context back to its
    // initial state, the process's named sets and selections, the last and pending errors and the
    // error code.
    void Reinitialize();
    // Asks the compiled contexts of the process to check the pending errors at their next error
    // check; clearing it is refused while pending errors remain.
    void SetCheckPendingErrorsInAllContexts(bool on);
    // The flag of a compiled context (the compiled run time's per-process record).
    bool GetCheckPendingErrors() const { return fCheckPendingErrors; }
    void SetCheckPendingErrors(bool on) { fCheckPendingErrors = on; }
    calcblock* GetCurrentCalcBlock() const;

    // ---- errors, the error handler and aborts
    // Moves the current task's pending errors into the process's error code: they are reported
    // (headless: logged) when no error-handler method is enabled and a process may show them,
    // else copied for the handler. With runHandler the handler runs here.
    int16_t CheckErrorStack(bool runHandler);
    // Copies the task's errors as the last errors; the language code of the newest (0 for none).
    int16_t CopyTaskErrorContext();
    nuxo::VErrorContext* GetLastErrors() const;
    void SetError(int16_t code);
    int16_t GetError() const;
    virtual void Abort(bool cannotBeCancelled);
    virtual void CancelAbort();
    virtual bool IsAborting() const;
    virtual void AbortContext() {}
    virtual void CancelAbortContext() {}
    // Deferred errors: thrown on the task once the method that raised them has returned.
    void AddPendingError(nuxo::VErrorBase* error);
    bool ThrowPendingErrorsIfNecessary();
    void SetOnErrorCallback(const nuxo::VString& name);
    void GetOnErrorCallback(nuxo::VString& outName) const;
    void SetOnErrorCallbackEnabled(bool enabled);
    virtual bool IsOnErrorCallbackEnabled() const;
    void SetExecutingOnErrorCallback(bool executing);
    virtual bool IsExecutingOnErrorCallback() const;
    // Runs the error-handler method with the error variables set; see the database's callback.
    virtual void ExecuteOnErrorCallback(int16_t code);

    // ---- conversions: the date mode (0 dates as UTC text, 1 as local text, 2 as JSON dates), kept
    // on the owner (or the context itself): 1 for a new context, 2 when the root's database writes
    // JSON dates; the default options of value-to-JSON conversions and of data sources follow it.
    int32_t GetDateMode() const { return _GetOwnerOrSelf()->fDateMode; }
    void SetDateMode(int32_t mode) { _GetOwnerOrSelf()->fDateMode = mode; }
    uint32_t DefaultCVToJSONOptions() const;
    uint32_t DefaultDataSourceOptions() const;

    // ---- what the error reporting and the debugger ask
    virtual bool CanTrace() const { return false; }
    // Asks the debugger to trace the process (reason 0 at a start or a worker's call, 2 asked by
    // another process); no debugger is attached yet, so the request is only recorded.
    virtual void Trace(int32_t reason, const nuxo::VString* description);
    virtual bool CanEdit() const { return false; }
    virtual bool GetCurrentMethodName(nuxo::VString& outName, bool, int32_t* outLine) const;
    virtual bool GetCurrentMethodID(int32_t* outID) const;
    virtual bool GetCurrentFormula(nuxo::VString& outText) const;
    virtual VCodeDescriptor* RetainCurrentCodeDescriptor(int32_t* outLine) const;
    // Appends the call chain as JSON frames, innermost first.
    virtual void CollectStackFrames(nuxo::VJSONArray& ioFrames) const;
    // Between two lines: the process's pending work, then a cooperative yield.
    virtual void CheckTaskThingsToDo();

    // ---- variables: by scope (0 local, 1 process, 2 interprocess), token-string name and frame
    // stamp (0: the current frame's locals). Get: whether it exists, with a copy of its value
    // (undefined when missing) that the caller owns, its attributes (bit 0 kind frozen, bit 1
    // variant) and its change counter. Set: the value set as the store's SetValue does it.
    // Replace: the value handed over whatever the kind. Set and Replace answer -1 without a store.
    virtual bool GetContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* outValue,
                                    uint32_t* outAttributes, uint32_t* outCounter);
    virtual int32_t SetContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value,
                                       uint32_t options, const uint32_t* counter);
    virtual int32_t ReplaceContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value);
    // The variable's record in its store (its value in place, its attributes), or null.
    virtual VZqAttributedValue* GetContextVariableAttributedValue(uint8_t scope, const uint8_t* name, uint32_t stamp);
    // Declares a variable of a value kind (length: the width of fixed strings); -1 without a store.
    virtual int32_t DefineVariable(uint8_t scope, const uint8_t* name, uint8_t valueKind, int16_t length);
    // Later values take the variable's kind; false when it does not exist.
    virtual bool FreezeVariableDataType(uint8_t scope, const uint8_t* name);
    // The variable's value inside its store, or null.
    virtual champvar* GetContextVariableValue(uint8_t scope, const uint8_t* name, uint32_t stamp);
    virtual void RemoveTemporaryVariables(uint32_t formNumber);
    // The context where a variable lives, by its scope, name and ID (a context ID for process and
    // interprocess variables, a frame stamp for locals; 0 for this process); null when none.
    VDBLanguageContext* GetVariableContext(uint8_t scope, const uint8_t* name, uint32_t id);
    bool GetVariable(uint8_t scope, const uint8_t* name, uint32_t id, champvar* outValue,
                     uint32_t* outAttributes = nullptr, uint32_t* outCounter = nullptr);
    int32_t SetVariable(uint8_t scope, const uint8_t* name, uint32_t id, champvar* value, uint32_t options,
                        const uint32_t* counter = nullptr);
    int32_t ReplaceVariable(uint8_t scope, const uint8_t* name, uint32_t id, champvar* value);
    champvar* GetVariableValue(uint8_t scope, const uint8_t* name, uint32_t id);
    // "$form_" and the form number in upper-case hexadecimal, then "_"; a name adds the next value
    // of the process's counter.
    void GetTemporaryVariableNamePrefix(uint32_t formNumber, nuxo::VString& outPrefix) const;
    void GetTemporaryVariableName(uint32_t formNumber, nuxo::VString& outName);
    virtual bool IsCompiled() const { return false; }
    // Whether the database stores text as Unicode (a bare context: yes).
    virtual bool IsUnicode() const;
    // The strings of the text constants, converted once per context; null: none kept.
    virtual VZqTokenStringMap* GetTokenStringMap() { return nullptr; }

    // ---- system variables
    void SetOKVariable(bool ok);
    int32_t GetOKVariable() const;
    void SetDocumentVariable(const nuxo::VString& text);
    // The low bytes of the process variables FldDelimit and RecDelimit (9 and 13 when unreadable).
    void GetImportDelimiters(uint16_t* outField, uint16_t* outRecord);

    // The tolerance of the language's comparisons of reals (the root's when there is one).
    void SetEpsilon(double epsilon);
    double GetEpsilon() const;

    // The collator of the database's international settings, retained (null removes it); set on
    // the top owner at creation.
    void SetCollator(nuxo::VCollator* collator);
    // That collator (the top owner's), else the current task's (null only without an
    // international manager).
    nuxo::VCollator* GetCollator() const;
    void SetIntlMgr(nuxo::VIntlMgr* manager);
    nuxo::VIntlMgr* GetIntlMgr() const;

    // The variable form of pointers and references: the scope byte, then the name as a Pascal
    // string. False when the room is smaller than the name's length + 2; else outLength is that.
    bool FlattenVariableName(uint8_t scope, const uint8_t* name, bool swap, uint8_t* destination, int32_t room,
                             int32_t* outLength) const;
    // Reads that form from at most count bytes: at least 3 bytes, a scope of 0 to 3 and a name that
    // fits. The name is cut to room - 1 characters; outUsed is the name's length + 2. False (scope 1,
    // empty name) otherwise.
    bool UnflattenVariableName(const uint8_t* bytes, int64_t count, int32_t* outUsed, uint8_t* outScope,
                               uint8_t* outName, int32_t room, bool swap) const;

    // The variables a bare context's data sources read (not owned; null: none).
    void SetVariableStore(IZqVariableStore* store) { fVariables = store; }
    IZqVariableStore* GetVariableStore() const { return fVariables; }

    // Called once by the root that created the context.
    void InitSystemVariables();

    // Runs code in this context; the interpreted and compiled contexts implement them.
    virtual int16_t DoExecute(calcblock* block, VCodeDescriptor* code);
    virtual int16_t DoExecuteFormulaInContext(calcblock* block, calcrec** formula, champvar* result);

protected:
    // A context of a root: registered there under a new ID. Preemptive by the kind of the current
    // task (a preemptive task other than the main task), unless told (0 or 1).
    VDBLanguageContext(VDBLanguageRoot* root, VDBLanguageContext* parent, VDBLanguageContext* owner,
                       int32_t preemptive = -1);

private:
    void _TakeJumpTable(const VLegacyLanguage& language);
    // What Reinitialize lets go of in one context.
    void _Reinit();
    // The last context of the owner chain: it holds the error-handler method of its database.
    VDBLanguageContext* _GetHandlerAnchor();
    const VDBLanguageContext* _GetHandlerAnchor() const;
    VDBLanguageContext* _GetOwnerOrSelf() { return fOwner != nullptr ? fOwner : this; }
    const VDBLanguageContext* _GetOwnerOrSelf() const { return fOwner != nullptr ? fOwner : this; }

    VDBLanguageRoot* fRoot = nullptr;      // not retained
    VDBLanguageContext* fOwner = nullptr;  // not retained
    VDBLanguageContext* fParent = nullptr; // not retained
    uint32_t fContextID = 0;
    IZqVariableStore* fVariables = nullptr;
    const VLegacyLanguage* fLanguage = nullptr;
    const CommandFunction* fJumpTable = nullptr;
    int32_t fJumpTableSize = 0;
    bool fPreemptive = false;
    bool fCheckPendingErrors = false;  // a compiled context's

    // On the top owner.
    int16_t fError = 0;
    bool fAborting = false;
    bool fAbortCannotBeCancelled = false;
    std::vector<nuxo::VRefPtr<nuxo::VErrorBase>> fPendingErrors;
    nuxo::VErrorContext* fLastErrors = nullptr;  // retained
    std::vector<VDBLanguageContext*> fComponents;  // retained
    calcblock fBaseBlock;
    VZqFormulaCache* fFormulaCache = nullptr;  // owned
    VZqMethodCallCache* fMethodCallCache = nullptr;  // owned
    calcblock* fCurrentBlock = nullptr;
    int32_t fTemporaryCounter = 0;
    nuxo::VCollator* fCollator = nullptr;  // retained
    nuxo::VIntlMgr* fIntlMgr = nullptr;    // retained
    int32_t fOK = 0;  // a bare context's OK variable
    double fEpsilon = 1e-6;
    int32_t fDateMode = 1;  // on the owner, or the context itself
    // On the last context of the owner chain.
    nuxo::VString fOnErrorMethod;
    bool fOnErrorEnabled = false;
    // On the owner, or the context itself.
    int32_t fOnErrorDepth = 0;

    VDBBaseContext* fBaseContext = nullptr;
    nuxo::IRefCountable* fDatabaseLists[2] = {};  // retained

    std::vector<champvar*> fValuePool;  // own, not the top owner's
    VDataSource_variable* fOKSource = nullptr;        // owned
    VDataSource_variable* fDocumentSource = nullptr;  // owned
};

// Raises and lowers the error-handler depth of a context around the error-handler method.
class StOnErrorCallbackRunning {
public:
    explicit StOnErrorCallbackRunning(VDBLanguageContext* context) : fContext(context) {
        fContext->SetExecutingOnErrorCallback(true);
    }
    ~StOnErrorCallbackRunning() { fContext->SetExecutingOnErrorCallback(false); }
    StOnErrorCallbackRunning(const StOnErrorCallbackRunning&) = delete;
    StOnErrorCallbackRunning& operator=(const StOnErrorCallbackRunning&) = delete;

private:
    VDBLanguageContext* fContext;
};
