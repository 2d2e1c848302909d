// The language context of a process: what a command reaches through its block. This holds what
// running a command needs so far: the jump table taken at creation (the preemptive one for a
// preemptive task other than the main task, read once, since the dictionary never changes after
// start-up), the process's error code and its OK variable, and the collator of the database's
// international settings.
#pragma once

#include <cstdint>

#include "nuxo/VObject.h"
#include "runtimezqLink.h"

class VLegacyLanguage;
class IZqVariableStore;
class VZqTokenStringMap;
struct VZqAttributedValue;
class calcblock;
template <int N>
struct champvar_template;
using champvar = champvar_template<256>;
namespace nuxo {
class VCollator;
}

class VDBLanguageContext : public nuxo::VObject {
public:
    // Takes its jump table from the main dictionary, by the kind of the current task.
    VDBLanguageContext();
    // Takes the given dictionary's table of that kind (tests and secondary dictionaries).
    VDBLanguageContext(const VLegacyLanguage& language, bool preemptive);
    ~VDBLanguageContext() override;

    bool IsPreemptive() const { return fPreemptive; }

    // Runs the record's command through the jump table: syntax error 33 for a number of 0 or less
    // or beyond the table. Answers the error code pending afterwards (0 when none).
    int16_t ExecuteCommand(runtimezqLink* link);

    // Moves the current task's pending errors into the process's error code, which it answers
    // (0 when nothing is pending), and empties the task's error context.
    int16_t CheckErrorStack(bool runHandler);

    void SetError(int16_t code) { fError = code; }
    int16_t GetError() const { return fError; }

    void SetOKVariable(bool ok) { fOK = ok ? 1 : 0; }
    int32_t GetOKVariable() const { return fOK; }

    // The tolerance of the language's comparisons of reals.
    void SetEpsilon(double epsilon) { fEpsilon = epsilon; }
    double GetEpsilon() const { return fEpsilon; }

    // The collator of the database's international settings, retained (null removes it).
    void SetCollator(nuxo::VCollator* collator);
    // That collator, else the current task's (null only without an international manager).
    nuxo::VCollator* GetCollator() const;

    // ---- What the statement loop and the evaluator ask of the process. The base answers for a
    // context that runs no method: nothing aborts, no error-handler method, no variables. The
    // interpreted context and the process layer replace them.
    virtual bool IsAborting() const { return false; }
    virtual bool IsOnErrorCallbackEnabled() const { return false; }
    virtual bool IsExecutingOnErrorCallback() const { return false; }
    // Runs the error-handler method for the code (the handler sees the process's current line).
    virtual void ExecuteOnErrorCallback(int16_t /*code*/) {}
    // The process handles its pending work and a cooperative one yields; between lines.
    virtual void CheckTaskThingsToDo() {}
    virtual bool IsCompiled() const { return false; }
    // Whether the database stores text as Unicode.
    virtual bool IsUnicode() const { return true; }
    // The strings of the text constants, converted once per context; null: none kept.
    virtual VZqTokenStringMap* GetTokenStringMap() { return nullptr; }

    // Variables by scope (0 local, 1 process, 2 interprocess), token-string name and frame stamp
    // (0: the current frame's locals). Get: whether it exists, with a copy of its value (undefined
    // when missing) that the caller owns, its attributes (kVariableIsFrozen, kVariableIsVariant)
    // and its change counter. Set: the value set as the store's SetValue does it. Replace: the
    // value handed over whatever the kind (null: only marks a change). Set and Replace answer -1
    // when there is no store.
    virtual bool GetContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* outValue,
                                    uint32_t* outAttributes, uint32_t* outCounter);
    virtual int32_t SetContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value,
                                       uint32_t options, const uint32_t* counter);
    virtual int32_t ReplaceContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value);
    // The variable's record in its store (its value in place, its attributes), or null.
    virtual VZqAttributedValue* GetContextVariableAttributedValue(uint8_t /*scope*/, const uint8_t* /*name*/,
                                                                  uint32_t /*stamp*/) {
        return nullptr;
    }
    bool GetVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* outValue,
                     uint32_t* outAttributes = nullptr, uint32_t* outCounter = nullptr) {
        return GetContextVariable(scope, name, stamp, outValue, outAttributes, outCounter);
    }
    int32_t SetVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value, uint32_t options,
                        const uint32_t* counter = nullptr) {
        return SetContextVariable(scope, name, stamp, value, options, counter);
    }
    int32_t ReplaceVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value) {
        return ReplaceContextVariable(scope, name, stamp, value);
    }

    // The variable form of pointers and references: the scope byte, then the name as a Pascal
    // string. False when the room is smaller than the name's length + 2; else outLength is that.
    bool FlattenVariableName(uint8_t scope, const uint8_t* name, bool swap, uint8_t* destination, int32_t room,
                             int32_t* outLength) const;
    // Reads that form from at most count bytes: at least 3 bytes, a scope of 0 to 3 and a name that
    // fits. The name is cut to room - 1 characters; outUsed is the name's length + 2. False (scope 1,
    // empty name) otherwise.
    bool UnflattenVariableName(const uint8_t* bytes, int64_t count, int32_t* outUsed, uint8_t* outScope,
                               uint8_t* outName, int32_t room, bool swap) const;

    // The variables the process's data sources read (not owned; null: none).
    void SetVariableStore(IZqVariableStore* store) { fVariables = store; }
    IZqVariableStore* GetVariableStore() const { return fVariables; }

private:
    IZqVariableStore* fVariables = nullptr;
    const CommandFunction* fJumpTable = nullptr;
    int32_t fJumpTableSize = 0;
    bool fPreemptive = false;
    int16_t fError = 0;
    int32_t fOK = 0;
    nuxo::VCollator* fCollator = nullptr;
    double fEpsilon = 1e-6;
};
