// The interpreter's side of the language state. The interpreted root holds what the processes of a
// database share when they run interpreted code (the interprocess variables, the epsilon of real
// comparisons); the interpreted context holds what one process owns: its process variables and
// its call chain with the local variables of each frame. The context runs a tokenised method by
// pushing a frame and handing it to the statement loop. No debugger is attached yet: the
// debugger's hooks answer "nothing to do".
#pragma once

#include <cstdint>

#include "AStack.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageRoot.h"

class VZqTokenStringMap;
class VZqVariables;
struct cctLink;

class VDBLanguageRoot_interpreted : public VDBLanguageRoot {
public:
    // A root whose Unicode mode is the database's; a component names its host's root as parent.
    static VDBLanguageRoot_interpreted* Create(ILanguageDatabase* database, VDBLanguageRoot* parent);
    ~VDBLanguageRoot_interpreted() override;

    VDBLanguageRoot* GetRoot_interpreted() override { return this; }
    void SetEpsilon(double epsilon) override { fEpsilon = epsilon; }
    double GetEpsilon() const override { return fEpsilon; }
    VZqVariables* GetInterprocessVariables() const { return fInterprocess; }

protected:
    VDBLanguageRoot_interpreted(ILanguageDatabase* database, VDBLanguageRoot* parent, bool unicode);
    VDBLanguageContext* DoCreateContext(VDBLanguageContext* parent, VDBLanguageContext* owner) override;

private:
    VZqVariables* fInterprocess;  // owned
    double fEpsilon = 1e-6;
};

class VDBLanguageContext_interpreted : public VDBLanguageContext {
public:
    ~VDBLanguageContext_interpreted() override;

    VDBLanguageRoot* GetRoot() const override { return fRoot; }
    VDBLanguageContext* GetContext_interpreted() override { return this; }

    // ---- variables: kind 0 the locals of the current frame (or of the frame with the stamp), 1
    // the process variables, 2 the root's interprocess variables (none in a preemptive process).
    bool GetContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* outValue,
                            uint32_t* outAttributes, uint32_t* outCounter) override;
    int32_t SetContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value, uint32_t options,
                               const uint32_t* counter) override;
    int32_t ReplaceContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value) override;
    int32_t DefineVariable(uint8_t scope, const uint8_t* name, uint8_t valueKind, int16_t length) override;
    VZqAttributedValue* GetContextVariableAttributedValue(uint8_t scope, const uint8_t* name,
                                                          uint32_t stamp) override;
    bool FreezeVariableDataType(uint8_t scope, const uint8_t* name) override;
    champvar* GetContextVariableValue(uint8_t scope, const uint8_t* name, uint32_t stamp) override;
    void RemoveTemporaryVariables(uint32_t formNumber) override;
    // The store of a kind (and frame stamp for locals), or null.
    VZqVariables* GetVariables(uint8_t scope, uint32_t stamp) const;
    VZqTokenStringMap* GetTokenStringMap() override { return fConstants; }

    // ---- running code
    int16_t DoExecute(calcblock* block, VCodeDescriptor* code) override;
    int16_t DoExecuteFormulaInContext(calcblock* block, calcrec** formula, champvar* result) override;
    // Evaluates the formula as if in the frame of the link, an earlier frame of the call chain (the
    // data sources of expressions and the debugger's watches): its locals are those of that frame.
    // 0, evaluating nothing, when the frame is not on the stack; else the evaluation's code.
    int16_t ExecuteFormulaInArbitraryStackFrame(cctLink* link, calcrec** formula, champvar* result);
    // For callers that run a statement loop themselves; the stamp of the new frame.
    uint32_t PushCctLink(cctLink* link, VZqVariables* locals, VCodeDescriptor* code, VParameters* parameters);
    void PopCctLink(cctLink* link);
    AStack* GetStack() const { return fStack; }
    uint32_t GetCurrentStackStamp() const { return fStack->GetCurrentStackFrameID(); }

    // ---- what the error reporting asks, from the top frame
    bool CanEdit() const override;
    bool GetCurrentMethodName(nuxo::VString& outName, bool option, int32_t* outLine) const override;
    bool GetCurrentMethodID(int32_t* outID) const override;
    bool GetCurrentFormula(nuxo::VString& outText) const override;
    VCodeDescriptor* RetainCurrentCodeDescriptor(int32_t* outLine) const override;
    void CollectStackFrames(nuxo::VJSONArray& ioFrames) const override;

protected:
    friend class VDBLanguageRoot_interpreted;
    VDBLanguageContext_interpreted(VDBLanguageRoot_interpreted* root, VDBLanguageContext* parent,
                                   VDBLanguageContext* owner);

private:
    VDBLanguageRoot_interpreted* fRoot;  // not retained
    VZqVariables* fProcessVariables;     // owned
    AStack* fStack;                      // retained; shared with the host's context of the process
    VZqTokenStringMap* fConstants;       // owned
};

// The value kind a declaration command gives its variables (5 for any other number).
uint8_t GetTypeKindFromFunctionID(int32_t command, bool unicode);
