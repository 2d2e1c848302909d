// The process object: start-up and shutdown of the base library, the bundle's folders and
// Info.plist, activity tokens.
#include "nuxo/VProcess.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "nuxo/VDebugMgr.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileKind.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VJSONClassStore.h"
#include "nuxo/VLogger.h"
#include "nuxo/VProgressIndicator.h"
#include "nuxo/VResourceFile.h"
#include "nuxo/VSystem.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/XMacFile.h"

namespace nuxo {

int32_t sProcessCommandLineArgc = 0;
char** sProcessCommandLineArgv = nullptr;

VProcess* VProcess::sInstance = nullptr;

std::string VProcess::PlistValue(const std::string& inPlist, const std::string& inKey) {
    const std::string key = "<key>" + inKey + "</key>";
    size_t at = inPlist.find(key);
    if (at == std::string::npos)
        return std::string();
    at += key.size();
    while (at < inPlist.size() && std::isspace(static_cast<unsigned char>(inPlist[at])))
        ++at;
    const std::string open = "<string>";
    if (inPlist.compare(at, open.size(), open) != 0)
        return std::string();
    at += open.size();
    size_t end = inPlist.find("</string>", at);
    return end == std::string::npos ? std::string() : inPlist.substr(at, end - at);
}

VProcess::VProcess()
    : fLastActivityTime(VSystem::GetCurrentTime()), fFileSystemNamespace(new VFileSystemNamespace(nullptr)) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n > 0) {
        exe[n] = 0;
        XMacFile::GetFilePathFromPosixPath(exe, false, fExecutablePath);
    }
    _ReadBundleInfo();
    fProductFolderName = fProductName;
}

void VProcess::_ReadBundleInfo() {
    VFolder* contents = RetainFolder(MakeOsType("PLST"));
    if (contents == nullptr)
        return;
    VString posix;
    contents->GetPath().GetPosixPath(posix);
    contents->Release();
    std::ifstream file(XMacFile::AllocatePosixPathFromString(posix) + "Info.plist");
    if (!file)
        return;
    std::stringstream text;
    text << file.rdbuf();
    fProductName = VString(PlistValue(text.str(), "CFBundleName").c_str());
    fProductVersion = VString(PlistValue(text.str(), "CFBundleShortVersionString").c_str());
}

VProcess::~VProcess() {
    if (fFileSystemNamespace != nullptr) {
        fFileSystemNamespace->Release();
        fFileSystemNamespace = nullptr;
    }
    if (fLogger != nullptr) {
        fLogger->Stop();
        fLogger->Release();
        fLogger = nullptr;
    }
    if (fInitCalled)
        _DeInit();
    if (fClassStore != nullptr) {
        fClassStore->Release();
        fClassStore = nullptr;
    }
}

bool VProcess::Init(uint32_t inFlags) {
    if (fInitCalled)
        return fInitOK;
    fInitCalled = true;
    fInitOK = _Start(inFlags);
    return fInitOK;
}

bool VProcess::_Start(uint32_t inFlags) {
    bool versionOK = DoCheckSystemVersion(14);
    sInstance = this;
    fFibered = (inFlags & kFibered) != 0;
    if (!versionOK)
        return false;
    if (!VIntlMgr::Init())
        return false;
    fIntlMgr = VIntlMgr::Create(DC_NONE, DC_NONE, 1);
    if (fIntlMgr == nullptr)
        return false;
    VIntlMgr::SetProcessMgr(fIntlMgr);
    if (!VFile::Init())
        return false;
    fFileKindsStarted = VFileKindManager::Init();
    if (!fFileKindsStarted || !VResourceFile::Init())
        return false;
    // The check for a case-insensitive installation belongs to macOS volumes: Linux file systems
    // are case-sensitive by nature and the program is built for them.
    if (!VTaskMgr::Init(this, fFibered))
        return false;
    fTaskMgrStarted = true;
    SetMessagingTask(VTask::GetMain()->GetID());
    if (!VErrorBase::Init() || !VDebugMgr::Get()->Init() || !VProgressManager::Init())
        return false;
    if (!_RegisterFileSystems())
        return false;
    _CreateClassStore();
    if ((inFlags & kWithLogger) != 0) {
        fLogger = new VLogger;
        fLogger->Start();
    }
    return true;
}

void VProcess::_DeInit() {
    sInstance = nullptr;
    VDebugMgr::Get()->DeInit();
    VErrorBase::DeInit();
    if (fTaskMgrStarted) {
        VTaskMgr::DeInit();
        fTaskMgrStarted = false;
    }
    VResourceFile::DeInit();
    if (fFileKindsStarted) {
        VFileKindManager::DeInit();
        fFileKindsStarted = false;
    }
    VFile::DeInit();
    VProgressManager::Deinit();
    if (fIntlMgr != nullptr) {
        fIntlMgr->Release();
        fIntlMgr = nullptr;
    }
    VIntlMgr::ICU_Cleanup();
}

bool VProcess::_RegisterFileSystems() {
    VError error = VE_OK;
    if (VFolder* home = VFolder::RetainSystemFolder(eFK_UserDocuments, false)) {
        error = fFileSystemNamespace->RegisterFileSystem(".USER_HOME_DIRECTORY", home, 16);
        home->Release();
    }
    if (error != VE_OK)
        return false;
    VFolder* resources = RetainFolder(MakeOsType("RSRC"));
    if (resources == nullptr)
        return true;
    error = fFileSystemNamespace->RegisterFileSystem(".PRODUCT_RESOURCES", resources, 0);
    if (error == VE_OK) {
        auto* definitions = new VFile(*resources, "fileSystems.json", FPS_POSIX);
        if (definitions->Exists())
            error = fFileSystemNamespace->LoadFromDefinitionFile(definitions);
        definitions->Release();
    }
    resources->Release();
    return error == VE_OK;
}

void VProcess::_CreateClassStore() {
    // Published before its roots are made, so that the roots' own objects find "Object" as it comes.
    VJSONClassStore* previous = fClassStore;
    fClassStore = new VJSONClassStore(VString("zq"));
    if (previous != nullptr)
        previous->Release();
    fClassStore->AddRootClasses();
}

VRefPtr<VJSONObject> VProcess::GetClassObject(const VString& inStoreName, const VString& inClassName) const {
    if (fClassStore == nullptr || !fClassStore->GetName().EqualToStringRaw(inStoreName))
        return nullptr;
    return fClassStore->GetClassObject(inClassName, false);
}

bool VProcess::DoCheckSystemVersion(int32_t inVersion) { return VSystem::IsSystemVersionOrAbove(inVersion); }

void VProcess::Run() {
    VTask* main = VTaskMgr::sInstanceInited.load() ? VTask::GetMain() : nullptr;
    if (main == nullptr || VTask::GetCurrent() != main || main->GetState() != TS_RUNNING)
        return;
    if (!fInitCalled)
        Init(0x50);
    if (!fInitOK) {
        VString text("VApplication::DoInit failed");
        _ThrowError(MakeNuxoError(4), &text);
        return;
    }
    VTask::FlushErrors();
    StartMessaging();
    DoRun();
    DoQuit();
    main->Kill();
    StopMessaging();
}

void VProcess::QuitAsynchronously(const VString*) {
    if (!VTaskMgr::sInstanceInited.load())
        return;
    if (VTask* main = VTask::GetMain()) {
        main->Kill();
        main->SetMessageQueueEvent();
    }
}

bool VProcess::IsRunning() const {
    VTask* main = VTaskMgr::sInstanceInited.load() ? VTask::GetMain() : nullptr;
    return main != nullptr && !main->IsDying();
}

int32_t VProcess::GetSystemID() { return int32_t(getpid()); }

bool VProcess::IsProcessRunning(int32_t inPid) { return kill(pid_t(inPid), 0) == 0 || errno != ESRCH; }

// ---- folders

VFilePath VProcess::GetExecutableFolderPath() const {
    VFilePath folder;
    if (!fExecutablePath.IsEmpty())
        fExecutablePath.GetParent(folder);
    return folder;
}

VFile* VProcess::RetainExecutableFile() const {
    return fExecutablePath.IsEmpty() ? nullptr : new VFile(fExecutablePath);
}

VFolder* VProcess::RetainFolder(OsType inKind) const {
    VFilePath exec = GetExecutableFolderPath();
    if (exec.IsEmpty())
        return nullptr;
    VFilePath contents;
    if (!exec.GetParent(contents))
        return nullptr;
    auto sub = [](const VFilePath& base, const char* name) {
        VFilePath path(base);
        path.ToSubFolder(VString(name));
        return new VFolder(path);
    };
    switch (inKind) {
        case MakeOsType("BNDL"): {
            VFilePath bundle;
            return contents.GetParent(bundle) ? new VFolder(bundle) : nullptr;
        }
        case MakeOsType("EXEC"):
            return new VFolder(exec);
        case MakeOsType("PLST"):
            return new VFolder(contents);
        case MakeOsType("RSRC"):
            return sub(contents, "Resources");
        case MakeOsType("NCMP"):
            return sub(contents, "Native Components");
        case MakeOsType("DTDs"):
        case MakeOsType("XSDs"):
        case MakeOsType("XSLs"):
        case MakeOsType("JSNs"): {
            VFolder* resources = RetainFolder(MakeOsType("RSRC"));
            if (resources == nullptr)
                return nullptr;
            const char* name = inKind == MakeOsType("DTDs")   ? "DTD"
                               : inKind == MakeOsType("XSDs") ? "XSD"
                               : inKind == MakeOsType("XSLs") ? "XSL"
                                                              : "JSONSchemas";
            VFolder* folder = sub(resources->GetPath(), name);
            resources->Release();
            return folder;
        }
        default:
            return nullptr;
    }
}

VFile* VProcess::RetainFile(OsType inKind, const VString& inName, OsType inFallbackKind) const {
    if (VFolder* folder = RetainFolder(inKind)) {
        auto* file = new VFile(*folder, inName, FPS_POSIX);
        folder->Release();
        if (file->Exists())
            return file;
        file->Release();
    }
    if (inFallbackKind != 0) {
        if (VFolder* folder = RetainFolder(inFallbackKind)) {
            VFile* file = nullptr;
            if (folder->Exists()) {
                file = new VFile(*folder, inName, FPS_SYSTEM);
                if (!file->Exists()) {
                    file->Release();
                    file = nullptr;
                }
            }
            folder->Release();
            return file;
        }
    }
    return nullptr;
}

// ---- version pieces

VString VProcess::GetBuildNumber() const {
    VString build;
    int32_t at = fProductVersion.Find("build ", 1, false);
    if (at > 0) {
        fProductVersion.GetSubString(at + 6, fProductVersion.GetLength() - at - 5, build);
        build.RemoveWhiteSpaces();
    }
    return build;
}

VString VProcess::GetShortProductVersion() const {
    VString version = fProductVersion;
    int32_t at = version.Find("build ", 1, false);
    if (at > 0)
        version.Truncate(at - 1);
    version.RemoveWhiteSpaces();
    return version;
}

VString VProcess::GetMainProductVersion() const {
    VString version = GetShortProductVersion();
    int32_t dot = version.FindUniChar(u'.');
    if (dot > 0)
        version.Truncate(dot - 1);
    return version;
}

int32_t VProcess::GetChangeListNumber() const {
    VString build = GetBuildNumber();
    int32_t dot = build.FindUniChar(u'.', build.GetLength(), true);
    if (dot <= 0)
        return 0;
    VString rest;
    build.GetSubString(dot + 1, build.GetLength() - dot, rest);
    return rest.GetLong();
}

// ---- activity tokens

void VProcess::RegisterActivityToken(VActivityToken* inToken) {
    StLocker lock(&fActivityLock);
    fActivityTokens.insert(inToken);
}

void VProcess::UnregisterActivityToken(VActivityToken* inToken) {
    StLocker lock(&fActivityLock);
    fActivityTokens.erase(inToken);
    if (fActivityTokens.empty())
        fLastActivityTime = VSystem::GetCurrentTime();
}

bool VProcess::HasSomeActivityTokens(uint32_t inDelayMs) {
    StLocker lock(&fActivityLock);
    return !fActivityTokens.empty() || int32_t(VSystem::GetCurrentTime() - fLastActivityTime) < int32_t(inDelayMs);
}

VActivityToken::VActivityToken(const VString& inName) : fName(inName), fProcess(VProcess::sInstance) {
    if (fProcess != nullptr)
        fProcess->RegisterActivityToken(this);
}

VActivityToken::~VActivityToken() {
    // A token that outlives its process has nobody left to tell.
    if (fProcess != nullptr && fProcess == VProcess::sInstance)
        fProcess->UnregisterActivityToken(this);
}

}  // namespace nuxo
