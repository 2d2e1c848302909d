// Running a command from a filled call record, and the few core commands that the language's own
// folders hold: doing nothing, the boolean and null constants and the length of a text.
#include "CommandArguments.h"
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

void do_TrueFalse(runtimezqLink* link) { returnBool(link, link->commandNo == 214); }

void do_Null(runtimezqLink* link) {
    if (link->result == nullptr) return;
    champvar null;
    null.kind = typkind_null;
    null.flags = 0;
    DisposeCV(link->result);
    copy2cv(&null, link->result);
}

void do_longueur(runtimezqLink* link) {
    nuxo::VString text;
    if (IsAlphaKind(GetParamKind(link, 1)) && GetStringParam(link, 1, text))
        returnLong(link, int32_t(text.GetLength()));
    else
        returnLong(link, 0);
}
