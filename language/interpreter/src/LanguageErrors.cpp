// Raising syntax errors on an execution block. The error keeps the table number and whether a
// formula was being evaluated, so that the error reporting can show where the failing line was.
#include "LanguageErrors.h"

#include "calcblock.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

int16_t GetLanguageErrorCode(nuxo::VError error) {
    if (static_cast<nuxo::OsType>(static_cast<uint64_t>(error) >> 32) != kLanguageErrorSignature) return 0;
    return static_cast<int16_t>(static_cast<uint64_t>(error) & 0xFFFF);
}

int16_t SyntaxError(calcblock* block, int16_t code, int16_t tableNo) {
    nuxo::VErrorBase* error = new nuxo::VErrorBase(MakeLanguageError(code));
    nuxo::VLong table;
    table.FromLong(tableNo);
    error->GetBag()->SetAttribute("table", table);
    nuxo::VBoolean inFormula;
    inFormula.FromBoolean(block != nullptr && block->formula != nullptr);
    error->GetBag()->SetAttribute("in_formula", inFormula);
    nuxo::_PushRetainedError(error);
    return code;
}
