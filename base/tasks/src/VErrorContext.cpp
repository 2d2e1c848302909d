// Error contexts, a task's stack of them and the scoped installer.
#include "nuxo/VErrorContext.h"

#include <algorithm>
#include <cstdarg>

#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VLogger.h"
#include "nuxo/VProcess.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

namespace {

ILogger* ProcessLogger() { return VProcess::sInstance == nullptr ? nullptr : VProcess::sInstance->GetLogger(); }

void LogErrors(const VErrorContext& context) {
    if (ILogger* logger = ProcessLogger()) {
        for (const auto& error : context.GetErrors())
            logger->LogErrorIfNecessary(error.Get());
    }
}

VString SignatureText(VError code) {
    VString text;
    const OsType signature = VErrorSignature(code);
    for (int shift = 24; shift >= 0; shift -= 8)
        text.AppendUniChar(UniChar(uint8_t(signature >> shift)));
    return text;
}

}  // namespace

// ---- VErrorContext

VErrorContext::VErrorContext(const VErrorContext& other)
    : VObject(other),
      IRefCountable(other),
      fParameters(other.fParameters == nullptr ? nullptr : static_cast<VValueBag*>(other.fParameters->Clone())) {
    PushErrors(other);
}

VErrorContext::~VErrorContext() {
    if (fParameters != nullptr)
        fParameters->Release();
    Flush();
}

bool VErrorContext::PushError(VErrorBase* error) {
    if (error == nullptr)
        return false;
    if (error->GetError() == VE_MEMORY_FULL)
        fFailedForMemory = true;
    if (fParameters != nullptr)
        error->GetBag()->UnionClone(fParameters);
    try {
        fErrors.emplace_back(error);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void VErrorContext::PushErrors(const VErrorContext& other) {
    for (const auto& error : other.fErrors) {
        if (fParameters != nullptr)
            error->GetBag()->UnionClone(fParameters);
        fErrors.push_back(error);
    }
    fFailedForMemory = other.fFailedForMemory;
}

void VErrorContext::Flush() {
    while (!fErrors.empty())
        fErrors.pop_back();  // the last first
    fFailedForMemory = false;
}

VErrorBase* VErrorContext::Find(VError code) const {
    for (const auto& error : fErrors) {
        if (error->GetError() == code)
            return error.Get();
    }
    return nullptr;
}

bool VErrorContext::FindAny(VError code1, ...) const {
    if (code1 == 0 || fErrors.empty())
        return false;
    std::vector<VError> codes{code1};
    va_list args;
    va_start(args, code1);
    for (VError code = va_arg(args, VError); code != 0; code = va_arg(args, VError))
        codes.push_back(code);
    va_end(args);
    for (const auto& error : fErrors) {
        if (std::find(codes.begin(), codes.end(), error->GetError()) != codes.end())
            return true;
    }
    return false;
}

bool VErrorContext::IsErrorFiltered(VError code) const {
    return std::find(fFilter.begin(), fFilter.end(), code) != fFilter.end();
}

VValueBag* VErrorContext::GetParametersForPushedErrors(bool inCreate) {
    if (fParameters == nullptr && inCreate)
        fParameters = new VValueBag;
    return fParameters;
}

void VErrorContext::_ResetForReuse(bool inKeep, bool inSilent) {
    fKeepingErrors = inKeep;
    fSilent = inSilent;
    fFailedForMemory = false;
}

VError VErrorContext::SaveToBag(VValueBag& ioBag) const {
    for (const auto& error : fErrors) {
        auto* bag = new VValueBag;
        error->SaveToBag(*bag);
        ioBag.AddElement(ErrorBagKeys::error, bag);
        bag->Release();
    }
    return VE_OK;
}

VError VErrorContext::LoadFromBag(const VValueBag& bag) {
    VBagArray* elements = bag.GetElements(ErrorBagKeys::error);
    if (elements == nullptr)
        return VE_OK;
    for (VIndex i = 1; i <= elements->GetCount(); ++i) {
        auto* error = new (std::nothrow) VErrorBase;
        if (error == nullptr)
            return VE_MEMORY_FULL;
        VError result = error->LoadFromBag(*elements->GetNth(i));
        if (result != VE_OK) {
            error->Release();
            return result;
        }
        fErrors.emplace_back(VRefPtr<VErrorBase>::Adopt(error));
    }
    return VE_OK;
}

void VErrorContext::SaveToJSONArray(VJSONValue& outValue) const {
    if (fErrors.empty()) {
        outValue.SetUndefined();
        return;
    }
    auto* array = new VJSONArray;
    for (const auto& error : fErrors) {
        auto* object = new VJSONObject;
        VString message;
        error->GetErrorDescription(message);
        object->SetProperty("message", VJSONValue(message));
        object->SetProperty("componentSignature", VJSONValue(SignatureText(error->GetError())));
        object->SetProperty("errCode", VJSONValue(double(VErrorNumber(error->GetError()))));
        array->Push(VJSONValue(object));
        object->Release();
    }
    outValue.SetArray(array);
    array->Release();
}

void VErrorContext::SendErrorsToLogger() const { LogErrors(*this); }

// ---- VErrorTaskContext

VErrorTaskContext::VErrorTaskContext() : fSpare(new VErrorContext) {}

VErrorTaskContext::~VErrorTaskContext() {
    if (fSpare != nullptr)
        fSpare->Release();
    while (!fStack.empty())
        fStack.pop_back();
}

bool VErrorTaskContext::PushError(VErrorBase* error, bool* outSilent) {
    if (outSilent != nullptr)
        *outSilent = false;
    if (error == nullptr)
        return false;
    if (fStack.empty())
        fStack.push_back(VRefPtr<VErrorContext>::Adopt(new VErrorContext));
    VErrorContext* top = fStack.back().Get();
    if (!top->PushError(error))
        return false;
    bool silent = false;
    for (auto it = fStack.rbegin(); it != fStack.rend(); ++it) {
        if ((*it)->IsSilent()) {
            silent = true;
            break;
        }
        if ((*it)->IsErrorFiltered(error->GetError())) {
            top->SetSilent(true);
            top->SetKeepingErrors(false);
            silent = true;
            break;
        }
    }
    if (outSilent != nullptr)
        *outSilent = silent;
    return true;
}

void VErrorTaskContext::PushErrorsFromContext(const VErrorContext* context) {
    if (context == nullptr)
        return;
    for (const auto& error : context->GetErrors())
        PushError(error.Get(), nullptr);
}

void VErrorTaskContext::PushErrorsFromBag(const VValueBag& bag) {
    VBagArray* elements = bag.GetElements(ErrorBagKeys::error);
    if (elements == nullptr)
        return;
    for (VIndex i = 1; i <= elements->GetCount(); ++i) {
        auto* error = new (std::nothrow) VErrorBase;
        if (error == nullptr)
            return;
        bool loaded = error->LoadFromBag(*elements->GetNth(i)) == VE_OK;
        if (loaded)
            PushError(error, nullptr);
        error->Release();
        if (!loaded)
            return;
    }
}

VErrorContext* VErrorTaskContext::PushNewContext(bool inKeepErrors, bool inSilent) {
    VErrorContext* context = fSpare;
    if (context != nullptr) {
        fSpare = nullptr;
        context->_ResetForReuse(inKeepErrors, inSilent);
    } else {
        context = new (std::nothrow) VErrorContext;
        if (context == nullptr)
            return nullptr;
        context->_ResetForReuse(inKeepErrors, inSilent);
    }
    fStack.emplace_back(context);  // the stack's reference; the caller keeps the first one
    return context;
}

void VErrorTaskContext::PopContext() {
    if (fStack.empty())
        return;
    VRefPtr<VErrorContext> top = fStack.back();
    if (top->IsEmpty() || !top->IsKeepingErrors()) {
        fStack.pop_back();
        return;
    }
    if (fStack.size() == 1) {
        if (top->IsSilent())
            LogErrors(*top);
        // The unread errors stay on the task as its base context; the installer keeps its own.
        fStack.back() = VRefPtr<VErrorContext>::Adopt(new VErrorContext(*top));
        return;
    }
    fStack.pop_back();
    VErrorContext* below = fStack.back().Get();
    if (top->IsSilent() && !below->IsSilent())
        LogErrors(*top);
    below->PushErrors(*top);
}

void VErrorTaskContext::RecycleContext(VErrorContext* context) {
    if (context == nullptr)
        return;
    if (fSpare == nullptr && context->IsEmpty() && !context->HasFilter() &&
        context->GetParametersForPushedErrors(false) == nullptr && context->GetRefCount() == 1) {
        fSpare = context;
        return;
    }
    context->Release();
}

void VErrorTaskContext::MergeAndFlushLastContext(bool inLogErrors) {
    if (fStack.empty())
        return;
    VErrorContext* top = fStack.back().Get();
    if (top->IsEmpty())
        return;
    if (top->IsKeepingErrors()) {
        if (inLogErrors)
            LogErrors(*top);
        if (fStack.size() > 1)
            fStack[fStack.size() - 2]->PushErrors(*top);
        else
            fStack.insert(fStack.begin(), VRefPtr<VErrorContext>::Adopt(new VErrorContext(*top)));
    }
    top->Flush();
    top->SetSilent(inLogErrors);
}

void VErrorTaskContext::Flush() {
    if (!fStack.empty())
        fStack.back()->Flush();
}

VErrorBase* VErrorTaskContext::GetLast() const {
    for (auto it = fStack.rbegin(); it != fStack.rend(); ++it) {
        if (!(*it)->IsEmpty())
            return (*it)->GetLast();
    }
    return nullptr;
}

VErrorBase* VErrorTaskContext::GetFirst() const {
    for (const auto& context : fStack) {
        if (!context->IsEmpty())
            return context->GetFirst();
    }
    return nullptr;
}

VError VErrorTaskContext::GetLastError() const { return fStack.empty() ? VE_OK : fStack.back()->GetLastError(); }

VErrorBase* VErrorTaskContext::Find(VError code) const {
    for (const auto& context : fStack) {
        if (VErrorBase* error = context->Find(code))
            return error;
    }
    return nullptr;
}

bool VErrorTaskContext::FailedForMemory() const { return !fStack.empty() && fStack.back()->FailedForMemory(); }

bool VErrorTaskContext::IsErrorFiltered(VError code) const {
    for (const auto& context : fStack) {
        if (context->IsErrorFiltered(code))
            return true;
    }
    return false;
}

void VErrorTaskContext::GetErrors(VErrorContext& into) const {
    for (const auto& context : fStack)
        into.PushErrors(*context);
}

void VErrorTaskContext::BuildErrorStack(VValueBag& ioBag) {
    VErrorTaskContext* taskContext = VTask::GetErrorContext(false);
    if (taskContext == nullptr)
        return;
    VErrorContext all;
    taskContext->GetErrors(all);
    for (const auto& error : all.GetErrors()) {
        auto* bag = new VValueBag;
        VString message;
        error->GetErrorDescription(message);
        bag->SetAttribute("message", message);
        bag->SetAttribute("componentSignature", SignatureText(error->GetError()));
        VLong code;
        code.FromLong(VErrorNumber(error->GetError()));
        bag->SetAttribute("errCode", code);
        ioBag.AddElement("__ERROR", bag);
        bag->Release();
    }
}

// ---- StErrorContextInstaller

void StErrorContextInstaller::_Init(bool inKeepErrors, bool inSilent) {
    fSilent = inSilent;
    if (VTaskMgr::sInstanceInited.load() && VTask::GetCurrent() != nullptr)
        fTaskContext = VTask::GetErrorContext(true);
    if (fTaskContext != nullptr) {
        fContext = fTaskContext->PushNewContext(inKeepErrors, inSilent);
    } else {
        fContext = new (std::nothrow) VErrorContext;
        if (fContext != nullptr)
            fContext->_ResetForReuse(inKeepErrors, inSilent);
    }
}

StErrorContextInstaller::StErrorContextInstaller(VError code1, VError code2, ...) {
    _Init(true, false);
    if (fContext == nullptr)
        return;
    fContext->AddErrorToFilter(code1);
    if (code2 == 0)
        return;
    fContext->AddErrorToFilter(code2);
    va_list args;
    va_start(args, code2);
    for (VError code = va_arg(args, VError); code != 0; code = va_arg(args, VError))
        fContext->AddErrorToFilter(code);
    va_end(args);
}

StErrorContextInstaller::~StErrorContextInstaller() {
    if (fContext == nullptr)
        return;
    if (fTaskContext != nullptr) {
        fTaskContext->PopContext();
        fTaskContext->RecycleContext(fContext);
    } else {
        fContext->Release();
    }
}

}  // namespace nuxo
