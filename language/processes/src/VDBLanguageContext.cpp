// Running a command from a call record through the context's jump table.
#include "VDBLanguageContext.h"

#include "LanguageErrors.h"
#include "VLegacyLanguage.h"
#include "calcblock.h"
#include "nuxo/VCollator.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VTask.h"

VDBLanguageContext::VDBLanguageContext() {
    nuxo::VTask* task = nuxo::VTask::GetCurrent();
    fPreemptive = task != nullptr && task->IsPreemptive() && task != nuxo::VTask::GetMain();
    VLegacyLanguage::sInstance.GetJumpTable(fPreemptive, fJumpTable, fJumpTableSize);
}

VDBLanguageContext::VDBLanguageContext(const VLegacyLanguage& language, bool preemptive) : fPreemptive(preemptive) {
    language.GetJumpTable(preemptive, fJumpTable, fJumpTableSize);
}

VDBLanguageContext::~VDBLanguageContext() { SetCollator(nullptr); }

void VDBLanguageContext::SetCollator(nuxo::VCollator* collator) {
    if (collator != nullptr) collator->Retain();
    if (fCollator != nullptr) fCollator->Release();
    fCollator = collator;
}

nuxo::VCollator* VDBLanguageContext::GetCollator() const {
    if (fCollator != nullptr) return fCollator;
    nuxo::VIntlMgr* intl = nuxo::VTask::GetCurrentIntlManager();
    return intl == nullptr ? nullptr : intl->GetCollator();
}

int16_t VDBLanguageContext::ExecuteCommand(runtimezqLink* link) {
    if (link->commandNo <= 0 || link->commandNo > fJumpTableSize || fJumpTable == nullptr)
        SyntaxError(link->block, 33, 0);
    else
        fJumpTable[link->commandNo - 1](link);
    return CheckErrorStack(false);
}

int16_t VDBLanguageContext::CheckErrorStack(bool /*runHandler*/) {
    nuxo::VErrorTaskContext* errors = nuxo::VTask::GetErrorContext(false);
    nuxo::VErrorContext* top = errors != nullptr ? errors->GetTop() : nullptr;
    if (top == nullptr || top->IsEmpty()) return 0;
    nuxo::VError last = top->GetLastError();
    int16_t code = GetLanguageErrorCode(last);
    if (code == 0) code = static_cast<int16_t>(nuxo::VErrorNumber(last));
    top->Flush();
    SetError(code);
    return code;
}
