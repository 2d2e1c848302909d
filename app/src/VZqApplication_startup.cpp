// The application object's start: a built application's bundle keys and what a start opens, the
// current user and what that user may do, the named actions, and the services told when the
// application database opens and closes.
#include "VZqApplication.h"

#include "LegacyServices.h"
#include "VDatabaseStartupParameters.h"
#include "VSecurityManager.h"
#include "VZqDatabase_application.h"
#include "VZqTask.h"
#include "VZqTaskManager.h"
#include "ZqBuildAppSettings.h"
#include "VZqActionUIState.h"
#include "ZqStartupDatabase.h"
#include "nuxo/VFile.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VProcess.h"

using nuxo::VRefPtr;
using nuxo::VString;

// ---- a built application's settings

bool VZqApplication::_Init_EngineSettings() {
    if (fEngineSettingsRead) return true;
    fEngineSettingsRead = true;
    bool ok = true;
    VBuildAppSettings settings;
    // Contents/Info.plist, beside the executable's folder.
    nuxo::VFilePath plistPath = GetExecutableFolderPath();
    plistPath.ToParent();
    plistPath.ToSubFile(VString("Info.plist"));
    VInfoPlist plist;
    VRefPtr<nuxo::VFile> file = VRefPtr<nuxo::VFile>::Adopt(new nuxo::VFile(plistPath));
    if (plist.LoadFromFile(*file)) ok = settings.ReadFrom(plist) == nuxo::VE_OK;
    SetBuildAppSettings(settings);
    // The client's upgrade folder, the "NoRemoteDebugger" menu tag and the menu bar come with the
    // client/server layer and the menus.
    return ok;
}

bool VZqApplication::IsReadOnlyEnginedApplication() const { return GetBuildAppSettings().fReadOnly; }

bool VZqApplication::IsBuiltClient() const { return GetBuildAppSettings().fBuiltClient; }

void VZqApplication::GetEnginedClientInfo(EnginedServerSignature& outSignature) const {
    const VBuildAppSettings& settings = GetBuildAppSettings();
    outSignature.fBuildName = settings.fBuildName;
    outSignature.fHardLink = settings.fHardLink;
    outSignature.fCurrentVersion = settings.fCurrentVers;
    outSignature.fMinVersion = settings.fRangeVersMin;
    outSignature.fMaxVersion = settings.fRangeVersMax;
    outSignature.fPublishName = settings.fPublishName;
    outSignature.fNoQueryForUpgrade = settings.fNoQueryForUpgrade;
}

bool VZqApplication::ReadSystemStartupParameters() {
    VRefPtr<VDatabaseStartupParameters> parameters =
        VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
    bool found = false;
    const bool builtClient = IsBuiltClient();
    if (!builtClient) {
        // The command line comes first: the program itself carries no structure.
        found = GetSystemStartupDatabase(parameters.Get()) || GetEngineDataBase(parameters.Get());
    }
    // A built client's server link is not part of the program yet: it finds no server.
    if (fNextStartupParameters != nullptr) fNextStartupParameters->Release();
    fNextStartupParameters = parameters.Forget();
    return found || (builtClient && !IsHeadLess());
}

void VZqApplication::ShowCustomDialogIfNecessary() {
    VString form, parameter;
    if (fCommandLineOptions == nullptr) return;
    nuxo::VJSONValue value = fCommandLineOptions->GetProperty(VString("custom-dialog"));
    if (value.IsString()) value.GetString(form);
    value = fCommandLineOptions->GetProperty(VString("custom-dialog-param"));
    if (value.IsString()) value.GetString(parameter);
    if (!form.IsEmpty()) ShowCustomDialog(form, parameter);
}

void VZqApplication::ShowCustomDialog(const VString& inFormName, const VString&) {
    // The forms live in the internal dialogs database: without it no dialog can be made.
    if (gDatabase_dialzq == nullptr) {
        VString text("Zq: the dialog \"");
        text.AppendString(inFormName).AppendCString("\" cannot be shown (no internal dialogs)");
        LogInterceptedDialog(nullptr, text, false);
    }
}

// ---- the current user

namespace {

// The login token of a process (retained), as a security token, or null.
VRefPtr<VSecurityToken> TokenOf(VZqTask* inProcess) {
    if (inProcess == nullptr) return nullptr;
    VRefPtr<nuxo::IRefCountable> token = VRefPtr<nuxo::IRefCountable>::Adopt(inProcess->RetainLoginToken());
    auto* security = dynamic_cast<VSecurityToken*>(token.Get());
    return VRefPtr<VSecurityToken>(security);
}

VRefPtr<VSecurityToken> CurrentToken() { return TokenOf(GetCurrentZqTask()); }

// Process 1 and its token: whether process 1 exists, and its token (null without one).
bool ProcessOneToken(VRefPtr<VSecurityToken>& outToken) {
    outToken = nullptr;
    VZqTaskManager* manager = VZqTaskManager::Get();
    VZqTaskConcrete* first = manager != nullptr ? manager->GetTask(1) : nullptr;
    if (first == nullptr) return false;
    VRefPtr<VZqTaskConcrete> held = VRefPtr<VZqTaskConcrete>::Adopt(first);
    outToken = TokenOf(held.Get());
    return true;
}

VSecurityManager* SecurityManagerOf(VZqDatabase* inDatabase) {
    return inDatabase != nullptr ? dynamic_cast<VSecurityManager*>(inDatabase->GetSecurityManager()) : nullptr;
}

bool IsFreeAccess(VZqDatabase* inDatabase) {
    ISecurityManager* manager = inDatabase != nullptr ? inDatabase->GetSecurityManager() : nullptr;
    return manager != nullptr && manager->IsFreeAccess();
}

}  // namespace

int32_t VZqApplication::GetCurrentUserID() {
    if (VRefPtr<VSecurityToken> token = CurrentToken()) return token->GetUserID();
    VZqDatabase_application* database = GetDatabaseApplication();
    if (database == nullptr || IsFreeAccess(database)) return ISecurityManager::kDesignerUser;
    VRefPtr<VSecurityToken> first;
    if (!ProcessOneToken(first)) return ISecurityManager::kDesignerUser;
    return first ? first->GetUserID() : 0;
}

void VZqApplication::GetCurrentUserName(VString& outName) {
    outName.Clear();
    VSecurityManager* manager = SecurityManagerOf(GetDatabaseApplication());
    if (manager != nullptr) manager->GetUserNameByID(GetCurrentUserID(), outName);
}

bool VZqApplication::IsCurrentUserDesigner(bool inAskProcessOne) {
    if (VRefPtr<VSecurityToken> token = CurrentToken()) return token->IsDesigner();
    VZqDatabase_application* database = GetDatabaseApplication();
    if (database == nullptr || IsFreeAccess(database) || !inAskProcessOne) return true;
    VRefPtr<VSecurityToken> first;
    return ProcessOneToken(first) && first && first->IsDesigner();
}

bool VZqApplication::IsCurrentUserAdmin() {
    if (VRefPtr<VSecurityToken> token = CurrentToken()) return token->IsAdmin();
    VZqDatabase_application* database = GetDatabaseApplication();
    if (database != nullptr && database->GetSecurityManager() != nullptr && !IsFreeAccess(database)) {
        VRefPtr<VSecurityToken> first;
        return ProcessOneToken(first) && first && first->IsAdmin();
    }
    return true;
}

int32_t VZqApplication::GetCurrentUserDefaultOwner() {
    VRefPtr<VSecurityToken> token = CurrentToken();
    return token ? token->GetDefaultOwner() : 0;
}

bool VZqApplication::IsCurrentUserInGroup(int32_t inGroup, void* inToken) {
    if (inGroup == 0) return true;
    VRefPtr<VSecurityToken> token(static_cast<VSecurityToken*>(static_cast<nuxo::IRefCountable*>(inToken)));
    if (!token) token = CurrentToken();
    if (!token && (!ProcessOneToken(token) || !token)) return true;
    return token->IsInGroup(inGroup);
}

bool VZqApplication::IsRuntimeExplorerShortcutAllowed() {
    VZqDatabase_application* database = GetDatabaseApplication();
    if (application == 0 || database == nullptr || IsQuitting()) return false;
    if (database->IsProject() && !database->IsRemote()) return false;
    if (IsCurrentUserAdmin() || IsCurrentUserDesigner(true)) return true;
    VSecurityManager* manager = SecurityManagerOf(database);
    return manager != nullptr && hparam != nullptr && IsCurrentUserInGroup(manager->GetDesignAccessGroup(), nullptr);
}

bool VZqApplication::HasWriteRights() {
    VZqDatabase_application* database = GetDatabaseApplication();
    return database != nullptr && database->IsDataFileOpenedForWriting();
}

bool VZqApplication::HasViewRights() { return GetDatabaseApplication() != nullptr; }

bool VZqApplication::IAH_InvokeAction(const VString& inName) {
    if (inName.EqualToStringRaw(VString("msc"))) {
        // The maintenance window comes with the maintenance tools: there is nothing to show.
        return true;
    }
    if (inName.EqualToStringRaw(VString("userMode")) || inName.EqualToStringRaw(VString("design"))) {
        if (gCanGoUserMode) quitglobal = 1;
        return true;
    }
    if (inName.EqualToStringRaw(VString("databaseSettings"))) {
        // The settings dialog comes with the preferences dialogs: there is nothing to show.
        return true;
    }
    return VZqCoreApplication::IAH_InvokeAction(inName);
}

void VZqApplication::IAH_GetActionsStatus(VZqActionUIStateCollection& ioActions) {
    for (const char* name : {"msc", "design", "userMode", "databaseSettings"}) ioActions.ResetActionState(VString(name));
    VZqCoreApplication::IAH_GetActionsStatus(ioActions);
}

void VZqApplication::LaunchAdminWorker() {
    // The worker runs a component of the internal dialogs database: nothing to run without one.
    if (gDatabase_dialzq == nullptr) return;
}

// ---- the application database opening and closing

int32_t VZqApplication::TellDatabaseDidOpen(VZqDatabase_application* inDatabase) {
    _DatabaseDidOpen_InitWebServer(inDatabase);
    _DatabaseDidOpen_InitBackup(inDatabase);
    _DatabaseDidOpen_InitComponents(inDatabase);
    return _DatabaseDidOpen_Init_Others(inDatabase);
}

int32_t VZqApplication::_DatabaseDidOpen_Init_Others(VZqDatabase_application*) { return 0; }

void VZqApplication::TellDatabaseWillClose(VZqDatabase_application* inDatabase) {
    _DatabaseWillClose_DeInitComponents(inDatabase);
    _DatabaseWillClose_DeInit_Others(inDatabase);
}

void VZqApplication::_DatabaseWillClose_DeInit_Others(VZqDatabase_application*) {}
