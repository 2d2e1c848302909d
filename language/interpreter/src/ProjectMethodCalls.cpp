// Calls of project methods written in method text: the arguments in parentheses are evaluated
// left to right into a list of values (element 0 the result), the method is found by name through
// the context's cache of the catalogue and run with them, and its result comes back to the
// expression whatever happened in the method.
#include <cstring>
#include <vector>

#include "InterpreterOperands.h"
#include "LanguageDatabase.h"
#include "VDBLanguageContext.h"
#include "VZqMethodCallCache.h"
#include "VZqWorker.h"
#include "nuxo/VTask.h"

namespace {

void SetUndefined(champvar* v) {
    v->kind = typkind_undefined;
    v->flags = 0;
}

}  // namespace

bool ReadCallArguments(calculLink& link, VLanguageParameterList& ioList) {
    if (link.PeekToken()->type != pareng) return true;
    link.NextToken();
    if (link.PeekToken()->type == parend) {
        link.NextToken();
        return true;
    }
    do {
        champvar value;
        SetUndefined(&value);
        calcul_subexpress(&value, link, false, nullptr);
        if (link.GetError() != 0) {
            DisposeCV(&value);
            return false;
        }
        ioList.Append(value);
    } while (link.stoppedOnSemicolon != 0);
    return true;
}

int16_t CallProjectMethod(calculLink& link, const champoper* token, champvar* result) {
    SetUndefined(result);
    VDBLanguageContext* blockContext = link.GetContext();
    if (blockContext == nullptr) return RaiseSyntaxError(link, 33);
    VDBLanguageContext* context = blockContext->GetParent() != nullptr ? blockContext->GetParent() : blockContext;

    VLanguageParameterList list;
    champvar slot;
    SetUndefined(&slot);
    list.Append(slot);
    if (!ReadCallArguments(link, list)) return link.GetError();

    ILanguageMethod* method = context->GetMethodCallCache().RetainMethod(context->GetDatabase(), token->payload);
    std::vector<champvar*> values(list.GetCount());
    for (size_t i = 0; i < values.size(); ++i) values[i] = list.GetValue(i);
    calcblock* block = link.block;
    int16_t tableNo = block != nullptr ? block->tableNo : link.tableNo;
    int32_t formEvent = block != nullptr ? block->formEvent : link.formEvent;
    VFormContext* form = block != nullptr ? block->GetExecutingFormContext() : nullptr;
    int16_t code = int16_t(context->ExecuteProjectMethod(method, int32_t(values.size()) - 1, values.data(), form,
                                                         tableNo, formEvent));
    if (method != nullptr) method->Release();
    if (nuxo::VTask::GetLastError() != 0) code = context->CheckErrorStack(false);

    // The result reaches the caller even when the method failed.
    champvar* returned = list.GetValue(0);
    std::memcpy(static_cast<void*>(result), returned, sizeof *result);
    SetUndefined(returned);
    return code;
}
