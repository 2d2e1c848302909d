// Commands that reach the application object: menu commands of the window layer, translated into
// posted application commands, and posted commands that no form handled. The application is the
// last handler of every chain of standard actions: it knows "quit" and "showClipboard".
#include <fstream>
#include <sstream>

#include "VZqActionUIState.h"
#include "VZqApplication.h"
#include "VZqLocalizationManager.h"
#include "ZqAlerts.h"
#include "ZqEventDispatch.h"
#include "ZqEvents.h"
#include "ZqFormRuntime.h"
#include "ZqNeighbourServices.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/XMacFile.h"
#include "panelor/VCommand.h"

using nuxo::MakeOsType;
using nuxo::OsType;
using nuxo::VString;

namespace {

bool Is(const VString& inText, const char* inName) { return inText.EqualToString(VString(inName), false); }

}  // namespace

bool VZqCoreApplication::DoCommandTriggered(const nuxo::VCommand& inCommand, const nuxo::VCommandContext& inContext) {
    const VString& identifier = inCommand.GetIdentifier();
    const int64_t value = inContext.GetLong();
    OsType code = 0;
    int16_t first = 0;
    int32_t second = 0;
    if (Is(identifier, "CMD_QUIT")) {
        code = MakeOsType("QUIT");
        first = int16_t(value);
    } else if (Is(identifier, "CMD_ABOUT_PRODUCT")) {
        code = MakeOsType("fDAb");
    } else if (Is(identifier, "CMD_HELP_PRODUCT")) {
        code = MakeOsType("HELP");
        first = int16_t(value);
    } else if (Is(identifier, "CMD_PREFS_PRODUCT")) {
        code = MakeOsType("PREF");
    } else if (Is(identifier, "CMD_MENU_SELECT")) {
        code = GetZqCommandFromMenuCommand(int32_t(value), inContext, first, second);
        if (code == 0) return true;
    } else {
        return nuxo::VApplication::DoCommandTriggered(inCommand, inContext);
    }
    PostZqCommand(-1, code, first, second, VString());
    return true;
}

bool VZqCoreApplication::ProcessZqCommand(VZqCommand* inCommand) {
    if (inCommand == nullptr) return false;
    const OsType code = inCommand->GetCode();
    const int16_t first = inCommand->GetParam1();
    if (code == MakeOsType("StdA")) return IAH_InvokeAction(inCommand->GetText());
    if (code == MakeOsType("QUIT")) {
        if (first == -1)
            QuitAsynchronously(nullptr);
        else
            ConfirmAndQuit();
        return true;
    }
    if (code == MakeOsType("HELP")) {
        if (first > 1) return false;
        auto help = nuxo::VRefPtr<VZqCommand>::Adopt(new VZqCommand(MakeOsType("PHLP"), 0, 0, VString()));
        ProcessZqCommand(help.Get());
        return true;
    }
    if (code == MakeOsType("PHLP")) {
        OpenHelpBook();
        return true;
    }
    if (code == MakeOsType("CLIP")) {
        // The clipboard window comes with the command table's windows.
        RecordNeighbourCall("ShowClipboardDialog", 0);
        return true;
    }
    if (code == MakeOsType("WAIF")) {
        RecordNeighbourCall("myCascadeWindows", 0);
        return true;
    }
    // Collapsing windows and window tabs: headless windows have neither, so there is nothing to do.
    for (OsType windowCommand : {MakeOsType("WBAF"), MakeOsType("WMIA"), MakeOsType("WMIN"), MakeOsType("ToTa"),
                                 MakeOsType("MeTa"), MakeOsType("NeTa"), MakeOsType("PrTa")})
        if (code == windowCommand) return true;
    if (code == MakeOsType("cALL")) {
        CloseAutoCloseModelessDialogs(false);
        return true;
    }
    return false;
}

bool VZqCoreApplication::IAH_InvokeAction(const VString& inAction) {
    if (Is(inAction, VZqActionNames::quit)) {
        if (sure(VString("SureToQuit"))) QuitAsynchronously(nullptr);
        return true;
    }
    if (Is(inAction, VZqActionNames::showClipboard)) {
        PostZqCommand(-1, MakeOsType("CLIP"), 0, 0, VString());
        return true;
    }
    return false;
}

void VZqCoreApplication::IAH_GetActionsStatus(VZqActionUIStateCollection& ioActions) {
    ioActions.ResetActionState(VString(VZqActionNames::quit));
    ioActions.SetActionStateEnabled(VString(VZqActionNames::showClipboard), true);
}

bool VZqCoreApplication::sure(const VString& inKey) {
    VString text;
    if (fLocalizationManager == nullptr || !fLocalizationManager->LocalizeStringWithKey(inKey, text) || text.IsEmpty())
        text = inKey;
    return daccord(text);
}

void VZqCoreApplication::OpenHelpBook() {
    if (VZqApplication::IsHeadLess()) return;
    nuxo::VRefPtr<nuxo::VFolder> contents = nuxo::VRefPtr<nuxo::VFolder>::Adopt(RetainFolder(MakeOsType("PLST")));
    if (contents == nullptr) return;
    VString posix;
    contents->GetPath().GetPosixPath(posix);
    const std::string folder = nuxo::XMacFile::AllocatePosixPathFromString(posix);
    std::ifstream plist(folder + "Info.plist");
    if (!plist) return;
    std::stringstream text;
    text << plist.rdbuf();
    const std::string book = nuxo::VProcess::PlistValue(text.str(), "CFBundleHelpBookName");
    // A name that would leave the resources folder is no help book.
    if (book.empty() || book.find('/') != std::string::npos || book == "..") return;
    const std::string index = folder + "Resources/" + book + "/index.html";
    std::ifstream exists(index);
    if (!exists) return;
    nuxo::XMacFile::OpenInFileViewer(index.c_str());
}
