// The headless answer and the intercepted-dialog log line. The answer is read by the dictionary
// when it builds its jump tables, from any thread afterwards, so it is atomic.
#include "VZqApplication.h"

#include <atomic>

#include "nuxo/VLogger.h"
#include "nuxo/VProcess.h"

namespace {

std::atomic<bool> sHeadLess{false};

}  // namespace

bool VZqApplication::IsHeadLess() { return sHeadLess.load(std::memory_order_relaxed); }

void VZqApplication::SetHeadLess(bool headless) { sHeadLess.store(headless, std::memory_order_relaxed); }

void VZqApplication::LogInterceptedDialog(VDBLanguageContext* /*context*/, const nuxo::VString& text, bool asError) {
    if (!IsHeadLess()) return;
    nuxo::VProcess* process = nuxo::VProcess::Get();
    nuxo::VLogger* logger = process != nullptr ? process->GetLogger() : nullptr;
    if (logger == nullptr) return;
    nuxo::VString line("(");
    line.AppendString(text.IsEmpty() ? nuxo::VString("Intercepted dialog") : text).AppendCString(")");
    logger->LogMessage(asError ? nuxo::EML_Error : nuxo::EML_Warning, line, nuxo::VString("Zq"));
}
