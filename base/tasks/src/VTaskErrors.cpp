// The current task's errors, activity token and properties.
// The error context belongs to the task's own thread or fiber: only static operations on the
// current task reach it.
#include <mutex>

#include "nuxo/VDebugMgr.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTask.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

VErrorTaskContext* VTask::GetErrorContext(bool inCreate) {
    if (!VTaskMgr::sInstanceInited.load())
        return nullptr;
    VTask* task = GetCurrent();
    if (task == nullptr)
        return nullptr;
    if (task->fErrorContext == nullptr && inCreate)
        task->fErrorContext = new (std::nothrow) VErrorTaskContext;
    return task->fErrorContext;
}

bool VTask::PushError(VErrorBase* inError) {
    if (inError == nullptr)
        return false;
    VErrorTaskContext* context = GetErrorContext(true);
    if (context == nullptr)
        return false;
    bool silent = false;
    bool pushed = context->PushError(inError, &silent);
    if (pushed && !silent)
        VDebugMgr::Get()->ErrorThrown(inError);
    return pushed;
}

bool VTask::PushRetainedError(VErrorBase* inError) {
    bool pushed = PushError(inError);
    if (inError != nullptr)
        inError->Release();
    return pushed;
}

void VTask::PushErrors(const VErrorContext* inContext) {
    if (inContext == nullptr || inContext->IsEmpty())
        return;
    if (VErrorTaskContext* context = GetErrorContext(true))
        context->PushErrorsFromContext(inContext);
}

void VTask::FlushErrors() {
    if (VErrorTaskContext* context = GetErrorContext(false))
        context->Flush();
}

VError VTask::GetLastError() {
    VErrorTaskContext* context = GetErrorContext(false);
    return context == nullptr ? VE_OK : context->GetLastError();
}

bool VTask::FailedForMemory() {
    VErrorTaskContext* context = GetErrorContext(false);
    return context != nullptr && context->FailedForMemory();
}

void VTask::ReleaseCurrentActivityToken() {
    if (VTask* task = GetCurrent()) {
        if (VActivityToken* token = task->fActivityToken.exchange(nullptr))
            token->Release();
    }
}

const VValueBag* VTask::RetainProperties() const {
    std::lock_guard<std::recursive_mutex> lock(VTaskMgr::_GetTaskTableLock());
    if (fProperties != nullptr)
        fProperties->Retain();
    return fProperties;
}

void VTask::SetProperties(const VValueBag* inProperties) {
    const VValueBag* old;
    {
        std::lock_guard<std::recursive_mutex> lock(VTaskMgr::_GetTaskTableLock());
        if (inProperties != nullptr)
            inProperties->Retain();
        old = fProperties;
        fProperties = inProperties;
    }
    if (old != nullptr)
        old->Release();
}

}  // namespace nuxo
