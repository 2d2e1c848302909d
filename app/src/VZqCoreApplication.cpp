// The core application object: the program-wide managers, set up in one fixed order by Init and
// taken down again by DoQuit and DoDeInit. Managers whose subsystems are not built yet (windows,
// events, dialogs, themes, spell checking, network layer, pictures) are left out of the order; the
// steps that exist keep their places.
#include "VZqCoreApplication.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <unicode/uclean.h>

#include "DatabaseCommands.h"
#include "VClassMethodObject.h"

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ACommandEnabler.h"
#include "VZqWindowManager.h"
#include "ZqEventDispatch.h"
#include "LanguageCommands.h"
#include "SystemCommands.h"
#include "KeyboardMapping.h"
#include "PreferenceKeys.h"
#include "VMacResourceMgr.h"
#include "VProcessResNotificationHost.h"
#include "VUniToMacConverter.h"
#include "VZqApplication.h"
#include "ResourceByteOrder.h"
#include "VZqLocalizationManager.h"
#include "VZqScheduler.h"
#include "VZqTaskManager.h"
#include "VLegacyLanguage.h"
#include "ZqFolders.h"
#include "czip/CZipComponent.h"
#include "dbzq/CDBZqManager.h"
#include "markfold/VPreferences.h"
#include "nuxo/VComponentManager.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VMessage.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VUTIManager.h"
#include "nuxo/VXMLParser.h"
#include "nuxo/XMacFile.h"
#include "nuxo/XMacSystem.h"
#include "panelor/VKeyboardManager.h"

using nuxo::MakeOsType;
using nuxo::VFile;
using nuxo::VFolder;
using nuxo::VRefPtr;
using nuxo::VString;

namespace {

constexpr int32_t kEnglishUS = 1033;
constexpr uint32_t kComponentGroup = MakeOsType("BBBB");
// The signatures whose errors the base localization manager translates.
constexpr const char* kLocalizedSignatures[] = {"nuxo", "PW32", "VSS ", "srvr", "xmlc", "zqcm",
                                                "LDZq", "MIME", "SMTP", "POP3", "IMAP", "JFEM"};

// A four-character code from a text of four characters.
uint32_t Signature(const char* text) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint8_t(text[3]);
}

int64_t ReadMemTotal() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    int64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit)
        if (key == "MemTotal:") return kib * 1024;
    return 0;
}

std::atomic<VZqCoreApplication::PhysicalMemoryFunction> sPhysicalMemory{&ReadMemTotal};

// The executables' magic numbers: ELF, then the Mach-O forms a copied bundle may still hold.
bool IsExecutableMagic(const unsigned char* head) {
    static const unsigned char kMagics[][4] = {{0x7F, 'E', 'L', 'F'},
                                               {0xCA, 0xFE, 0xBA, 0xBE},
                                               {0xBE, 0xBA, 0xFE, 0xCA},
                                               {0xCE, 0xFA, 0xED, 0xFE},
                                               {0xCF, 0xFA, 0xED, 0xFE}};
    for (const auto& magic : kMagics)
        if (std::memcmp(head, magic, 4) == 0) return true;
    return false;
}

}  // namespace

// ---- construction

VZqCoreApplication::VZqCoreApplication() : fResourceChain(new VResourceChain) {
    sSingleton = this;
    MyCoreEndianFlipProcInit();
}

VZqCoreApplication::~VZqCoreApplication() {
    // DoDeInit released everything after a run; a failed Init leaves some managers to free here.
    DoDeInit();
    if (sSingleton == this) sSingleton = nullptr;
}

// ---- start-up

bool VZqCoreApplication::Init(uint32_t inFlags) {
    if (!nuxo::VApplication::Init(inFlags)) return false;
    fDefaultConverter = ::GetUniToMacConverter(0);
    // The file current at start-up stays in the chain without being owned by it.
    const int16_t current = VMacResourceMgr::Get()->CurResFile();
    fResourceChain->AddRef(current, false);
    applres = vraiapplres = current;

    UErrorCode icuStatus = U_ZERO_ERROR;
    u_init(&icuStatus);
    if (U_FAILURE(icuStatus)) {
        nuxo::XMacSystem::DisplayNotification(VString("The ICU framework is malformed. Please verify Zq installation."),
                                              VString(), 0, nullptr);
        return false;
    }
    std::fesetround(FE_TONEAREST);
    _ChmodEmbeddedApps();
    if (!nuxo::VXMLParser::Init() || !nuxo::VUTIManager::Init() || !_Init_Localization_Manager()) {
        _InitClosingSteps(false);
        return false;
    }
    _Init_ErrorLocalizers();
    _Init_ExternalComponents();
    _RetainGlobalComponents();
    _Init_ResourceChain();
    bool ok = DoInitPreferences();
    if (ok) {
        nuxo::VIntlMgr* intl = nuxo::VTask::GetCurrentIntlManager();
        const int32_t dialect = intl != nullptr ? int32_t(intl->GetDialectCode()) : kEnglishUS;
        if (VUniToMacConverter::GetScriptFromDialect(uint32_t(dialect)) != 0) scriptmanager.store(true);
        uni_diese = '#';
        uni_hardspace = '^';
        uni_star = '*';
        uni_zeroforce = '0';
        uni_semicol = ';';
        uni_hardspace2 = 0x00A0;
        uni_ampersand = '&';
        const VString separator = intl != nullptr ? intl->GetDecimalSeparator() : VString(".");
        uni_comma = separator.IsEmpty() ? uint16_t('.') : uint16_t(separator.GetUniChar(1));
        nullStr[0] = 0;
        spaceStr[0] = 1;
        spaceStr[1] = ' ';
        _Init_KeyboardManager();
        ok = _Init_Dialogs();
        if (ok) _Init_Processes();
    }
    if (ok) ok = _Init_Language();
    // The internal dialogs database opens here once it exists; Init succeeds without it.
    _InitClosingSteps(ok);
    return ok;
}

void VZqCoreApplication::_InitClosingSteps(bool) {
    // The editor themes follow the internal dialogs database, the action manager and the text
    // areas' context menu their own subsystems: none of them exists yet.
}

nuxo::VFolder* VZqCoreApplication::RetainResourcesFolder() const { return RetainFolder(MakeOsType("RSRC")); }

nuxo::VFolder* VZqCoreApplication::RetainNativeComponentsFolder() const { return RetainFolder(MakeOsType("NCMP")); }

nuxo::VFolder* VZqCoreApplication::RetainProductSupportFolder() const {
    return RetainZqFolder(eFolder_UserSupport, false, nullptr);
}

bool VZqCoreApplication::_Init_Localization_Manager() {
    VRefPtr<VFolder> resources = VRefPtr<VFolder>::Adopt(RetainResourcesFolder());
    int32_t dialect = 0;
    if (!VZqLocalizationManager::DetectApplicationLanguage(resources.Get(), dialect)) return false;
    VZqLocalizationManager* manager = VZqLocalizationManager::Create(fResourceChain, dialect, resources.Get());
    if (manager == nullptr) return true;
    if (fLocalizationManager != nullptr) fLocalizationManager->Release();
    fLocalizationManager = manager;
    // The language reaches the application's strings through it.
    VZqStringLocalization::SetLocalizer(manager);
    return true;
}

void VZqCoreApplication::_Init_ErrorLocalizers() {
    nuxo::VLocalizationManager* base =
        fLocalizationManager != nullptr ? fLocalizationManager->GetBaseLocalizationManager() : nullptr;
    if (base == nullptr) return;
    // 'ZqRT' gets the runtime-error localizer once the language's errors are built.
    for (const char* signature : kLocalizedSignatures) nuxo::VErrorBase::RegisterLocalizer(Signature(signature), base);
}

void VZqCoreApplication::_Init_ExternalComponents() {
    VRefPtr<VFolder> components = VRefPtr<VFolder>::Adopt(RetainNativeComponentsFolder());
    if (components == nullptr || !components->Exists()) return;
    std::vector<VRefPtr<VFolder>> folders;
    components->GetContents(nullptr, &folders);
    const VString compiler("Zq Compiler");
    for (const VRefPtr<VFolder>& folder : folders) {
        VString name;
        folder->GetName(name);
        // The compiler's bundle is loaded on demand by the compiler driver.
        if (name.BeginsWith(compiler, false)) continue;
        RegisterComponentLibrary(*folder);
    }
}

void VZqCoreApplication::RegisterComponentLibrary(const VFolder& inFolder) {
    // A folder that holds no library is no reason to stop the start-up.
    nuxo::StErrorContextInstaller quiet(false, true);
    nuxo::VComponentManager::RegisterComponentLibrary(inFolder.GetPath());
}

bool VZqCoreApplication::_RetainGlobalComponents() {
    auto retain = [this](const char* type) {
        nuxo::StErrorContextInstaller quiet(false, true);
        if (nuxo::CComponent* component = nuxo::VComponentManager::RetainComponent(Signature(type), kComponentGroup))
            fComponents[Signature(type)] = component;
    };
    retain("cecm");
    retain("lscm");
    nuxo::VLocalizationManager* base =
        fLocalizationManager != nullptr ? fLocalizationManager->GetBaseLocalizationManager() : nullptr;
    fDBZqManager = CDBZqManager::RetainManager(base);
    // The zip archives are the program's own: its creator is there before anyone asks.
    czip::CZipComponent::Register();
    for (const char* type : {"webc", "webw", "CZip", "HTTP", "ugmg"}) retain(type);
    if (fDBZqManager != nullptr) {
        fDBZqManager->StartUp(false);
    } else {
        nuxo::XMacSystem::DisplayNotification(VString("DBZq Component was not loaded. It's going to be difficult."),
                                              VString(), 0, nullptr);
    }
    return true;
}

void VZqCoreApplication::_ReleaseGlobalComponents() {
    auto release = [this](const char* type) {
        auto found = fComponents.find(Signature(type));
        if (found == fComponents.end()) return;
        found->second->Release();
        fComponents.erase(found);
    };
    release("ugmg");
    release("cecm");
    release("lscm");
    if (fDBZqManager != nullptr) {
        fDBZqManager->Release();
        fDBZqManager = nullptr;
    }
    for (const char* type : {"webc", "webw", "CZip", "HTTP"}) release(type);
}


bool VZqCoreApplication::_Init_ResourceChain() {
    VRefPtr<VFolder> resources = VRefPtr<VFolder>::Adopt(RetainResourcesFolder());
    if (resources != nullptr) {
        std::vector<VRefPtr<VFolder>> folders;
        nuxo::VIntlMgr::GetLocalizationFoldersWithDialect(nuxo::DialectCode(GetDefaultDialect()), resources->GetPath(),
                                                          folders);
        for (const VRefPtr<VFolder>& folder : folders) _LoadOneResourceFolder(folder.Get(), fResourceChain);
    }
    applres = fResourceChain->GetLast();
    VMacResourceMgr::Get()->UseResFile(applres);
    return true;
}

bool VZqCoreApplication::VFileComparator(const VRefPtr<VFile>& first, const VRefPtr<VFile>& second) {
    VString a, b;
    first->GetName(a);
    second->GetName(b);
    return a.CompareToString(b, true) == nuxo::CR_SMALLER;
}

void VZqCoreApplication::_LoadOneResourceFolder(const VFolder* inFolder, VResourceChain* ioChain) {
    if (inFolder == nullptr || ioChain == nullptr) return;
    std::vector<VRefPtr<VFile>> files, resourceFiles;
    inFolder->GetContents(&files, nullptr);
    for (const VRefPtr<VFile>& file : files) {
        VString name, extension;
        file->GetName(name);
        file->GetExtension(extension);
        if (!extension.EqualToStringRaw(VString("zxr")) && !extension.EqualToStringRaw(VString("rsrc"))) continue;
        if (name.EqualToString(VString("Localized.rsrc"), false) ||
            name.EqualToString(VString("Compatibility.rsrc"), false))
            continue;
        resourceFiles.push_back(file);
    }
    std::sort(resourceFiles.begin(), resourceFiles.end(), VFileComparator);
    for (const VRefPtr<VFile>& file : resourceFiles) {
        int16_t number = -1;
        OpenVFileResourceFork(*file, 1, number);
        if (number != -1) ioChain->AddRef(number, true);
    }
}

bool VZqCoreApplication::_Init_KeyboardManager() {
    delete fKeyboardManager;
    fKeyboardManager = new nuxo::VKeyboardManager;
    VRefPtr<VFolder> resources = VRefPtr<VFolder>::Adopt(RetainResourcesFolder());
    VRefPtr<VFile> mapping;
    if (resources != nullptr) mapping = VRefPtr<VFile>::Adopt(new VFile(*resources, VString("KeyboardMapping.xml"), nuxo::FPS_POSIX));
    ConfigureKeyboardManager(*fKeyboardManager, mapping.Get());
    return true;
}

nuxo::VFile* VZqCoreApplication::RetainShortcutsFile(bool inUserFile) {
    if (inUserFile) {
        VRefPtr<VFolder> product = VRefPtr<VFolder>::Adopt(RetainProductSupportFolder());
        return product == nullptr ? nullptr : new VFile(*product, GetShortcutsFileName(), nuxo::FPS_POSIX);
    }
    VRefPtr<VFolder> resources = VRefPtr<VFolder>::Adopt(RetainResourcesFolder());
    return resources == nullptr ? nullptr : new VFile(*resources, VString("Shortcuts.xml"), nuxo::FPS_POSIX);
}

bool VZqCoreApplication::_Init_Dialogs() {
    application = inusermode = quitglobal = enback = askquit = quit = peutquit = fermepourquit = 0;
    finuse = 1;
    // The control renderer comes with its subsystem.
    if (fEventDispatcher == nullptr) {
        fEventDispatcher = new VZqEventDispatcher;
        SetEventDispatcher(fEventDispatcher);
    }
    if (fWindowManager == nullptr) fWindowManager = new VZqWindowManager;
    VRefPtr<VFolder> resources = VRefPtr<VFolder>::Adopt(RetainResourcesFolder());
    return InitTokens(resources.Get()) == 0;
}

void VZqCoreApplication::_Init_Processes() {
    if (fTaskManager != nullptr) return;
    fTaskManager = new VZqTaskManager;
    initprocesses();
    VProcessResNotificationHost::Install();
}

void VZqCoreApplication::_DeInit_Processes() {
    if (fTaskManager == nullptr) return;
    VProcessResNotificationHost::Uninstall();
    deinitprocesses();
    delete fTaskManager;
    fTaskManager = nullptr;
}

bool VZqCoreApplication::UseLocalizedLanguage() const {
    return fPreferences != nullptr ? fPreferences->GetValue(PrefsMethodEditor::use_localized_language)
                                   : PrefsMethodEditor::use_localized_language.GetDefault();
}

bool VZqCoreApplication::_Init_Language() {
    auto base = [](VZqLocalizationManager* manager) {
        return manager != nullptr ? manager->GetBaseLocalizationManager() : nullptr;
    };
    if (fLanguageLocalizationManager != nullptr) fLanguageLocalizationManager->Release();
    fLanguageLocalizationManager = nullptr;
    // The commands of the modules above the language join the dictionary's table.
    InstallDatabaseCommands();
    InstallLanguageCommands();
    InstallSystemCommands();
    bool ok = false;
    if (UseLocalizedLanguage()) {
        if (fLocalizationManager != nullptr) fLocalizationManager->Retain();
        fLanguageLocalizationManager = fLocalizationManager;
        ok = VLegacyLanguage::sInstance.Init(base(fLanguageLocalizationManager), false);
    } else {
        if (fLocalizationManager != nullptr &&
            (fLocalizationManager->GetBaseDialect() == kEnglishUS ||
             VZqLocalizationManager::HasLocalizationFolders(fLocalizationManager->GetFolder(), kEnglishUS)))
            fLanguageLocalizationManager = fLocalizationManager->RetainLocalizationManagerForDialect(kEnglishUS);
        if (fLanguageLocalizationManager != nullptr)
            ok = VLegacyLanguage::sInstance.Init(base(fLanguageLocalizationManager), true);
        if (!ok) {
            // Without English files the application's language serves.
            if (fLanguageLocalizationManager != nullptr) fLanguageLocalizationManager->Release();
            if (fLocalizationManager != nullptr) fLocalizationManager->Retain();
            fLanguageLocalizationManager = fLocalizationManager;
            ok = VLegacyLanguage::sInstance.Init(base(fLanguageLocalizationManager), false);
        }
    }
    // Run-time formulas ask the application whether the current user is a super user.
    ACommandEnabler::SetSuperUserTest([] {
        VZqCoreApplication* application = VZqCoreApplication::sSingleton;
        return application != nullptr &&
               (application->IsCurrentUserAdmin() || application->IsCurrentUserDesigner(false));
    });
    // The language's object classes and JSON factories are registered by their subsystems: the
    // class stores of projects make their functions through the class function objects.
    VClassMethodObject::InstallFactory();
    fLanguageInitialized = true;
    return ok;
}

VLegacyLanguage* VZqCoreApplication::GetLegacyLanguage_EnglishUS() {
    if (VLegacyLanguage::sInstance.IsEnglish()) return &VLegacyLanguage::sInstance;
    if (fLegacyLanguageEnglishUS == nullptr && fLocalizationManager != nullptr)
        fLegacyLanguageEnglishUS = VLegacyLanguage::CreateEnglishUS(fLocalizationManager->GetBaseLocalizationManager());
    return fLegacyLanguageEnglishUS;
}

int32_t VZqCoreApplication::GetDefaultDialect() const {
    return fLocalizationManager != nullptr ? fLocalizationManager->GetDialect() : -2;
}

VUniToMacConverter* VZqCoreApplication::GetUniToMacConverter(int32_t inScript) { return ::GetUniToMacConverter(inScript); }

bool VZqCoreApplication::_Init_CommonProgressIndicators() {
    // The common progress indicators are internal dialogs; they come with the progress windows.
    return true;
}

// ---- preferences

void VZqCoreApplication::SetPreferences(nuxo::VPreferences* inPreferences) {
    if (inPreferences == fPreferences) return;
    if (inPreferences != nullptr) inPreferences->Retain();
    if (fPreferences != nullptr) fPreferences->Release();
    fPreferences = inPreferences;
    // Stores signal no changes yet: the first call is the only one.
    if (fPreferences != nullptr) DoPreferencesChanged(fPreferences);
}

void VZqCoreApplication::DoPreferencesChanged(nuxo::VPreferences*) {
    // Windows, the method editor and the form editors follow the preferences once they exist.
}

// ---- the cache size

VZqCoreApplication::PhysicalMemoryFunction VZqCoreApplication::SetPhysicalMemoryFunction(
    PhysicalMemoryFunction inFunction) {
    return sPhysicalMemory.exchange(inFunction != nullptr ? inFunction : &ReadMemTotal);
}

int64_t VZqCoreApplication::GetPhysicalMemory() { return sPhysicalMemory.load()(); }

int64_t VZqCoreApplication::ComputeDatabaseBestCacheSize(int64_t inMax, int64_t inMin, int64_t inReserved,
                                                         int32_t inPercent) {
    const int64_t engine =
        fDBZqManager != nullptr ? fDBZqManager->GetBestCacheSize(inMax, inMin, inReserved, inPercent) : 0;
    return BestCacheSize(engine, inMax, inMin, inReserved, inPercent, GetPhysicalMemory());
}

int64_t VZqCoreApplication::BestCacheSize(int64_t inEngine, int64_t inMax, int64_t inMin, int64_t inReserved,
                                          int32_t inPercent, int64_t inPhysicalMemory) {
    const int64_t engine = std::max(inEngine, inMin);
    if (engine >= inMax) return engine;
    const int64_t available =
        inPhysicalMemory > inReserved ? (inPhysicalMemory - inReserved) / 100 * inPercent : engine;
    return std::max(engine, std::min(inMax, available));
}

// ---- execute bits of embedded programs

void VZqCoreApplication::_ChmodEmbeddedApps() {
    VRefPtr<VFolder> bundle = VRefPtr<VFolder>::Adopt(RetainFolder(MakeOsType("BNDL")));
    if (bundle == nullptr) return;
    VString posix;
    bundle->GetPath().GetPosixPath(posix);
    // Only a program that runs from a bundle has one to repair: another (a test program in a
    // build tree) would have the folders above its own walked.
    struct stat info;
    const std::string plist = nuxo::XMacFile::AllocatePosixPathFromString(posix) + "/Contents/Info.plist";
    if (stat(plist.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    ChmodEmbeddedApps(posix);
}

void VZqCoreApplication::ChmodEmbeddedApps(const VString& inBundlePosixPath) {
    namespace fs = std::filesystem;
    std::string root = nuxo::XMacFile::AllocatePosixPathFromString(inBundlePosixPath);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::error_code error;
    // Links are neither followed into folders nor examined: a link may lead out of the bundle.
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const fs::path& path = walk->path();
        if (path.filename().string().find('.') != std::string::npos) continue;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if ((info.st_mode & 0111) == 0111 || info.st_size < 28) continue;
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        unsigned char head[28];
        const ssize_t got = read(fd, head, sizeof(head));
        close(fd);
        if (got != ssize_t(sizeof(head)) || !IsExecutableMagic(head)) continue;
        if (chmod(path.c_str(), (info.st_mode & 0666) | 0111) == 0)
            syslog(LOG_NOTICE, "successful chmod +x %s", path.c_str());
        else
            syslog(LOG_ERR, "failed(%d) chmod +x %s", errno, path.c_str());
    }
}

// ---- quitting

void VZqCoreApplication::QuitAsynchronously(const VString* inReason) {
    // Only the cooperative group may touch the shell's flags: others hand the request over.
    nuxo::VTask* current = nuxo::VTask::GetCurrent();
    if (current == nullptr || !current->IsCooperative()) {
        VString reason = inReason != nullptr ? *inReason : VString();
        const bool withReason = inReason != nullptr;
        nuxo::VFunctionMessage::PostToMainTask([reason, withReason] {
            if (VZqCoreApplication::sSingleton != nullptr)
                VZqCoreApplication::sSingleton->QuitAsynchronously(withReason ? &reason : nullptr);
        });
        return;
    }
    if (fDBZqManager != nullptr) fDBZqManager->FlushAll(false, false, 0);
    quit = quitglobal = escape = 1;
    if (nuxo::VTask* main = nuxo::VTask::GetMain()) main->SetMessageQueueEvent();
}

void VZqCoreApplication::ConfirmAndQuit() { QuitAsynchronously(nullptr); }

bool VZqCoreApplication::DoCheckSystemVersion(int32_t inVersion) {
    return nuxo::VApplication::DoCheckSystemVersion(inVersion);
}

void VZqCoreApplication::DoInBackgroundChanged() {
    nuxo::VApplication::DoInBackgroundChanged();
    enback = IsInBackground() ? 1 : 0;
}

bool VZqCoreApplication::IsDialogLogged(const VString&) { return false; }

nuxo::VFolder* VZqCoreApplication::RetainWindowBoundsFolder(VFolder* inParent) {
    return inParent == nullptr ? nullptr : new VFolder(*inParent, VString("Window Bounds"), nuxo::FPS_POSIX);
}

VZqDatabase* VZqCoreApplication::GetDatabaseFromID(const VString& inID) {
    return inID.EqualToString(VString("/dialZq"), false) ? gDatabase_dialzq : nullptr;
}

nuxo::VTask* VZqCoreApplication::RetainPreferredTaskForUserInterface() {
    nuxo::VTask* main = nuxo::VTask::GetMain();
    if (main != nullptr) main->Retain();
    return main;
}

void VZqCoreApplication::DoQuit() {
    if (fPreferences != nullptr) fPreferences->Save();
    nuxo::VErrorBase::UnregisterLocalizer(MakeOsType("nuxo"));
    gDatabase_dialzq = nullptr;
    if (fDBZqManager != nullptr) {
        fDBZqManager->CloseAll();
        // Released here, and cleared so that DoDeInit does not release it again.
        fDBZqManager->Release();
        fDBZqManager = nullptr;
    }
    _KillAllTasksAndWait();
    nuxo::XMacSystem::CancelAllPendingUserNotifications();
    nuxo::VApplication::DoQuit();
}

int32_t VZqCoreApplication::CountTasksLeft(VString& outLastName) {
    std::vector<VRefPtr<nuxo::VTask>> tasks;
    nuxo::VTaskMgr::GetTasks(tasks);
    nuxo::VTask* main = nuxo::VTask::GetMain();
    int32_t count = 0;
    outLastName.Clear();
    for (const VRefPtr<nuxo::VTask>& task : tasks) {
        if (task.Get() == main || task->GetState() == nuxo::TS_DEAD) continue;
        ++count;
        task->GetName(outLastName);
    }
    return count;
}

VString VZqCoreApplication::TasksPendingDetail(int32_t inCount, const VString& inLastName) {
    VString detail("Task \"");
    detail.AppendString(inLastName);
    if (inCount <= 1) {
        detail.AppendCString("\" is still running.");
    } else {
        detail.AppendCString("\" and ");
        detail.AppendLong(inCount - 1);
        detail.AppendCString(" others are still running.");
    }
    detail.AppendCString("\nTo let the application finish its work click \"OK\".");
    detail.AppendCString("\nTo terminate and quit click \"Cancel\".");
    return detail;
}

bool VZqCoreApplication::AskToWaitForTasks(const VString&, const VString&) { return false; }

void VZqCoreApplication::_KillAllTasksAndWait() {
    for (;;) {
        nuxo::VTaskMgr::KillAllTasks(5000);
        VString last;
        const int32_t count = CountTasksLeft(last);
        if (count == 0) return;
        const VString detail = TasksPendingDetail(count, last);
        if (AskToWaitForTasks(VString("Tasks pending"), detail)) continue;
        // Nothing can wait for an answer without a user: the tasks are named and the process
        // ends, as Cancel would end it, but with the status that says work was left.
        VString line("Tasks pending: "), first;
        detail.GetSubString(1, detail.Find(VString("\n")) - 1, first);
        line.AppendString(first);
        VZqApplication::LogError(line);
        EndProcess(VZqApplication::kExitTasksLeft);
        return;
    }
}

void VZqCoreApplication::EndProcess(int32_t inStatus) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(inStatus);
}

void VZqCoreApplication::DoDeInit() {
    _DeInit_Processes();
    delete fWindowManager;
    fWindowManager = nullptr;
    if (fEventDispatcher != nullptr) {
        SetEventDispatcher(nullptr);
        delete fEventDispatcher;
        fEventDispatcher = nullptr;
    }
    _ReleaseGlobalComponents();
    // The registry keeps no reference: every signature given to the manager lets go of it first.
    if (fLocalizationManager != nullptr && fLocalizationManager->GetBaseLocalizationManager() != nullptr)
        for (const char* signature : kLocalizedSignatures) {
            if (nuxo::VErrorBase::GetLocalizer(Signature(signature)) == fLocalizationManager->GetBaseLocalizationManager())
                nuxo::VErrorBase::UnregisterLocalizer(Signature(signature));
        }
    auto release = [](auto*& object) {
        if (object != nullptr) object->Release();
        object = nullptr;
    };
    VRefPtr<IZqStringLocalizer> installed = VRefPtr<IZqStringLocalizer>::Adopt(VZqStringLocalization::RetainLocalizer());
    if (installed.Get() != nullptr && installed.Get() == fLocalizationManager) VZqStringLocalization::SetLocalizer(nullptr);
    release(fLocalizationManager);
    release(fLanguageLocalizationManager);
    release(fPreferences);
    release(fResourceChain);
    delete fKeyboardManager;
    fKeyboardManager = nullptr;
    delete fLegacyLanguageEnglishUS;
    fLegacyLanguageEnglishUS = nullptr;
    nuxo::VApplication::DoDeInit();
}
