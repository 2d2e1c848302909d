// Reporting the current task's pending errors. Without a screen (headless) the program's log gets
// one entry, "(Error: #n description)" followed by the call chain as JSON, and the failing context
// is aborted. With a screen the run-time error dialog is not built yet: the errors are dropped and
// the context aborted, as when the dialog cannot be shown.
#include "LanguageErrors.h"
#include "VDBLanguageContext.h"
#include "VZqApplication.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VLogger.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTask.h"
#include "nuxo/VValueBag.h"

namespace {

void LogError(VDBLanguageContext* context, nuxo::VErrorBase* error) {
    nuxo::VProcess* process = nuxo::VProcess::Get();
    nuxo::VLogger* logger = process != nullptr ? process->GetLogger() : nullptr;
    if (logger == nullptr) return;
    nuxo::VString description;
    error->GetErrorDescription(description);
    nuxo::VString message("(Error: #");
    message.AppendLong(nuxo::VErrorNumber(error->GetError())).AppendCString(" ").AppendString(description);
    message.AppendCString(")");
    if (context != nullptr) {
        auto frames = nuxo::VRefPtr<nuxo::VJSONArray>::Adopt(new nuxo::VJSONArray);
        context->CollectStackFrames(*frames);
        nuxo::VString json;
        nuxo::VJSONValue(frames.Get()).Stringify(json, nuxo::kJSONWriteQuoted);
        message.AppendString(json);
    }
    auto bag = nuxo::VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
    nuxo::ILoggerBagKeys::SetLevel(*bag, nuxo::EML_Error);
    bag->SetAttribute(nuxo::StPackedDictionaryKey(nuxo::ILoggerBagKeys::message), message);
    nuxo::VLong signature;
    signature.FromLong(int32_t(nuxo::MakeOsType(VZqApplication::IsHeadLess() ? "HDLS" : "APPL")));
    bag->SetAttribute(nuxo::StPackedDictionaryKey(nuxo::ILoggerBagKeys::component_signature), signature);
    logger->LogBag(bag.Get());
}

}  // namespace

bool DisplayErrorDialog(VDBLanguageContext* context) {
    nuxo::VErrorTaskContext* errors = nuxo::VTask::GetErrorContext(false);
    nuxo::VErrorContext* top = errors != nullptr ? errors->GetTop() : nullptr;
    if (top == nullptr || top->IsEmpty()) return true;
    // The copy keeps the errors while the task's stack is emptied.
    auto copy = nuxo::VRefPtr<nuxo::VErrorContext>::Adopt(new nuxo::VErrorContext);
    copy->PushErrors(*top);
    top->Flush();
    nuxo::VErrorBase* newest = copy->GetLast();
    if (VZqApplication::IsHeadLess()) {
        LogError(context, newest);
        if (context != nullptr && !context->IsAborting()) context->Abort(false);
    } else if (context != nullptr) {
        context->Abort(false);
    }
    top->Flush();
    return false;
}
