// The argument routines the dictionary's substitutes use. Reading a value argument as text needs
// the language value record's conversions; until they are linked in here, only the failure path
// (syntax error 8, text untouched) exists.
#include "CommandArguments.h"

#include "LanguageErrors.h"
#include "VDBLanguageContext.h"
#include "calcblock.h"

namespace {

// The text of a value slot's item; false when it holds no text.
bool ReadTextValue(const void* /*item*/, nuxo::VString& /*outText*/) { return false; }

}  // namespace

bool GetStringParam(runtimezqLink* link, int32_t index, nuxo::VString& outText) {
    if (link == nullptr) return false;
    if (index < 1 || index > link->argCount || link->args == nullptr || link->args[index - 1] == nullptr) {
        SyntaxError(link->block, 8, 0);
        return false;
    }
    const uint8_t* item = static_cast<const uint8_t*>(link->args[index - 1]);
    nuxo::VString text;
    if (item[1] == kSlotReference || !ReadTextValue(item, text)) {
        SyntaxError(link->block, 8, 0);
        return false;
    }
    outText = text;
    return true;
}

void SetOKVariable(runtimezqLink* link, bool ok) {
    if (link != nullptr && link->block != nullptr && link->block->context != nullptr)
        link->block->context->SetOKVariable(ok);
}
