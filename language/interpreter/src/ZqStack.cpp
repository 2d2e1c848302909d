#include "ZqStack.h"

#include "LanguageErrors.h"
#include "VDBLanguageContext.h"
#include "nuxo/VTaskMgr.h"

size_t GetFreeStack() { return nuxo::VTaskMgr::GetCurrentFreeStackSize(); }

void RaiseStackError(calcblock* block, VDBLanguageContext* context) {
    SyntaxError(block, -9996, 0);
    if (context != nullptr) context->CheckErrorStack(false);
}
