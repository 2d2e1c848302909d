// The execution block: the setting in which code runs (language context, default table, form
// event, parameters, the formula being evaluated). Commands reach their process through it, and
// errors raised on a block take their position from its formula. Blocks live on the stack of
// whoever runs the code and own nothing they point to.
#pragma once

#include <cstdint>

#include "nuxo/VObject.h"

template <int N>
struct champvar_template;
using champvar = champvar_template<256>;

class VDBLanguageContext;
class VDBZqTableProxy;
class VFormContext;
struct calcrec;
namespace nuxo {
class VString;
}

class calcblock : public nuxo::VObject {
public:
    calcblock() = default;
    // A block of a context for code that no form or a form runs, with its parameters (element 0
    // the result, 1 to paramCount the parameters; -1 and null for none).
    calcblock(VDBLanguageContext* inContext, VFormContext* form, int32_t inParamCount, champvar** inParams)
        : paramCount(inParamCount), params(inParams), context(inContext), executingForm(form) {}
    ~calcblock() override = default;

    VFormContext* GetExecutingFormContext() const { return executingForm; }

    // The block of whatever runs in the current process now: null without a current process or
    // without a language context. The process layer installs how to find it.
    static calcblock* GetCurrent();
    using CurrentBlockFinder = calcblock* (*)();
    // Installs the finder (null: no process runs) and returns the one it replaces.
    static CurrentBlockFinder SetCurrentBlockFinder(CurrentBlockFinder finder);

    VDBZqTableProxy* tableProxy = nullptr;
    int16_t tableNo = 0;
    int32_t formEvent = 0;
    calcrec** formula = nullptr;
    int32_t paramCount = -1;
    champvar** params = nullptr;
    uint8_t editRequested = 0;
    uint8_t allowMissingParams = 0;
    VDBLanguageContext* context = nullptr;
    VFormContext* executingForm = nullptr;
};

// The interpreter's event log: the application opens it at start and closes it at shutdown, and
// the events that would be logged are handed to it; it records nothing.
class CLogger : public nuxo::VObject {};
void InitLogger(const nuxo::VString& folder, const nuxo::VString& name);
void DeinitLogger();
void LogEvent(int32_t kind, ...);
