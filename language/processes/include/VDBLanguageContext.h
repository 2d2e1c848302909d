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
