// The application object of Zq, as far as the program runs today: the command line ("--version"
// and the parser's "--help"), the user's preferences, and a main loop that starts nothing yet,
// since no database can be opened: the program then ends with status 3.
#include "VZqApplication.h"

#include <poll.h>

#include <cstdio>
#include <string>

#include "ZqFolders.h"
#include "ZqSignals.h"
#include "markfold/VPreferences.h"
#include "nuxo/Kernel.h"
#include "nuxo/VCommandLineParser.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VLogger.h"
#include "nuxo/VTask.h"
#include "nuxo/XMacFile.h"

using nuxo::VRefPtr;
using nuxo::VString;

VZqApplication::VZqApplication() { sApplication = this; }

VZqApplication::~VZqApplication() {
    if (sApplication == this) sApplication = nullptr;
}

void VZqApplication::LogError(const VString& inText) {
    std::string utf8 = nuxo::XMacFile::AllocatePosixPathFromString(inText);
    std::fprintf(stderr, "ERROR %s\n", utf8.c_str());
    std::fflush(stderr);
    nuxo::VProcess* process = nuxo::VProcess::Get();
    if (nuxo::VLogger* logger = process != nullptr ? process->GetLogger() : nullptr)
        logger->LogMessage(nuxo::EML_Error, inText, VString("Zq"));
}

bool VZqApplication::Init(uint32_t inFlags) {
    if (VZqCoreApplication::Init(inFlags)) return true;
    if (fCommandLineAccepted) {
        SetExitStatus(kExitInitFailed);
        LogError(VString("Zq: start-up failed"));
    } else if (!fCommandLineSeen) {
        LogError(VString("Zq: the process could not start"));
    }
    return false;
}

int32_t VZqApplication::DoParseCommandLine(nuxo::VCommandLineParser& ioParser) {
    fCommandLineSeen = true;
    bool version = false;
    ioParser.AddOption(u' ', "version", "Print the version of Zq and exit", version);
    const int32_t parsed = ioParser.Parse();
    if (parsed != 0) return parsed;
    if (version) {
        VString text("Zq ");
        text.AppendCString(nuxo::GetProductVersion());
        nuxo::VCommandLineParser::Print(text);
        return 2;  // ends the start-up successfully
    }
    fCommandLineAccepted = true;
    return 0;
}

VString VZqApplication::GetShortcutsFileName() const { return VString("Zq Shortcuts v19.xml"); }

bool VZqApplication::DoInitPreferences() {
    VRefPtr<nuxo::VFolder> product = VRefPtr<nuxo::VFolder>::Adopt(RetainZqFolder(eFolder_UserSupport, true, nullptr));
    if (product == nullptr) return false;
    VRefPtr<nuxo::VFile> file = VRefPtr<nuxo::VFile>::Adopt(
        new nuxo::VFile(*product, VString("Zq Preferences v19.ZqPreferences"), nuxo::FPS_POSIX));
    VRefPtr<nuxo::VFile> defaults =
        VRefPtr<nuxo::VFile>::Adopt(nuxo::VPreferences::RetainDefaultPreferencesFile(VString("ZqPreferences")));
    VRefPtr<nuxo::VPreferences> parent;
    if (defaults != nullptr) parent = VRefPtr<nuxo::VPreferences>::Adopt(nuxo::VPreferences::Create(defaults.Get(), nullptr));
    VRefPtr<nuxo::VPreferences> preferences =
        VRefPtr<nuxo::VPreferences>::Adopt(nuxo::VPreferences::Create(file.Get(), parent.Get()));
    SetPreferences(preferences.Get());
    return GetPreferences() != nullptr;
}

bool VZqApplication::Start() {
    _Init_CommonProgressIndicators();
    LogError(VString("Zq: no database to open (opening databases is not available yet)"));
    return false;
}

void VZqApplication::DoRun() {
    if (!Start()) {
        SetExitStatus(kExitStartFailed);
        return;
    }
    // Messages of the main task, and quit requests of the signal handlers.
    while (IsRunning() && !IsQuitting()) {
        if (TakeInterruptRequests() != 0) {
            QuitAsynchronously(nullptr);
            break;
        }
        nuxo::VTask::ExecuteMessagesWithTimeout(0, true);
        struct pollfd event = {GetInterruptEvent(), POLLIN, 0};
        poll(&event, event.fd >= 0 ? 1 : 0, 20);
    }
}
