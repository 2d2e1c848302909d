// Running a command from a filled call record, and the command that does nothing.
#include "CommandRegistrations.h"
#include "LanguageErrors.h"
#include "VDBLanguageContext.h"
#include "calcblock.h"
#include "runtimezqLink.h"

int16_t runtimezq(runtimezqLink& link) {
    VDBLanguageContext* context = link.block != nullptr ? link.block->context : nullptr;
    if (context == nullptr) return SyntaxError(link.block, 33, 0);
    return context->ExecuteCommand(&link);
}

void do_nop(runtimezqLink* /*link*/) {}
