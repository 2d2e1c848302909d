// What the layers below the application shell use of the application object without the shell
// being linked: the singletons, the shell's flags, the headless answer (set from the command line's
// "headless"), the intercepted-dialog log entry and the components retained at start-up. The headless answer is read from any thread
// once the dictionary is built, so it is atomic.
#include "VZqApplication.h"

#include <atomic>

#include "VDBLanguageContext.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VLogger.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

uint8_t application = 0, finuse = 0, inusermode = 0, quitglobal = 0, enback = 0, askquit = 0, quit = 0, peutquit = 0,
        fermepourquit = 0, escape = 0;
int32_t structprocess = -1;
int16_t applres = -1, vraiapplres = -1;
uint16_t uni_diese = '#', uni_hardspace = '^', uni_star = '*', uni_zeroforce = '0', uni_semicol = ';',
         uni_hardspace2 = 0x00A0, uni_ampersand = '&', uni_comma = ',';
uint8_t nullStr[1] = {0}, spaceStr[2] = {1, ' '};
VZqDatabase* gDatabase_dialzq = nullptr;
char** hparam = nullptr;
uint16_t progvers = 0x1900;
uint32_t createur = 0x5A712020;  // 'Zq  '

VZqCoreApplication* VZqCoreApplication::sSingleton = nullptr;
VZqApplication* VZqApplication::sApplication = nullptr;
bool gCanGoUserMode = false;

nuxo::CComponent* VZqCoreApplication::GetComponent(uint32_t inType) const {
    auto found = fComponents.find(inType);
    return found == fComponents.end() ? nullptr : found->second;
}

namespace {

std::atomic<bool> sHeadLess{false};

}  // namespace

bool VZqApplication::IsHeadLess() { return sHeadLess.load(std::memory_order_relaxed); }

void VZqApplication::SetHeadLess(bool inHeadless) { sHeadLess.store(inHeadless, std::memory_order_relaxed); }

void VZqApplication::LogInterceptedDialog(VDBLanguageContext* inContext, const nuxo::VString& inText,
                                          bool inAsError) {
    if (!IsHeadLess()) return;
    nuxo::VProcess* process = nuxo::VProcess::Get();
    nuxo::VLogger* logger = process != nullptr ? process->GetLogger() : nullptr;
    if (logger == nullptr) return;
    nuxo::VString line("(");
    line.AppendString(inText.IsEmpty() ? nuxo::VString("Intercepted dialog") : inText).AppendCString(")");
    // The call chain that asked for the dialog follows, as compact JSON (nothing without one).
    if (inContext != nullptr) {
        auto frames = nuxo::VRefPtr<nuxo::VJSONArray>::Adopt(new nuxo::VJSONArray);
        inContext->CollectStackFrames(*frames);
        nuxo::VString json;
        nuxo::VJSONWriter writer;
        if (frames->GetCount() > 0 && writer.StringifyArray(frames.Get(), json) == 0) line.AppendString(json);
    }
    auto bag = nuxo::VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
    nuxo::ILoggerBagKeys::SetLevel(*bag, inAsError ? nuxo::EML_Error : nuxo::EML_Warning);
    bag->SetAttribute(nuxo::StPackedDictionaryKey(nuxo::ILoggerBagKeys::message), line);
    nuxo::VLong signature;
    signature.FromLong(int32_t(nuxo::MakeOsType("HDLS")));
    bag->SetAttribute(nuxo::StPackedDictionaryKey(nuxo::ILoggerBagKeys::component_signature), signature);
    logger->LogBag(bag.Get());
}
