// The application object of Zq: start-up, the command line and its options object, the user's
// preferences and the lookup services. The main loop, quitting and restarting are in ZqMainLoop.cpp.
#include "VZqApplication.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "VDatabaseStartupParameters.h"
#include "VSecurityManager.h"
#include "VZqTask.h"
#include "ZqFolders.h"
#include "ZqSignals.h"
#include "LegacyServices.h"
#include "corelay/VChecksumSHA256.h"
#include "corelay/VStandardOutputLog.h"
#include "corelay/VSysLogOutput.h"
#include "markfold/VPreferences.h"
#include "nuxo/VLibrary.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/Kernel.h"
#include "nuxo/VCommandLineParser.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VLogger.h"
#include "nuxo/VTask.h"
#include "nuxo/XMacFile.h"

using nuxo::VRefPtr;
using nuxo::VString;

VZqApplication::VZqApplication() { sApplication = this; }

VZqApplication::~VZqApplication() {
    _ReleaseHeld();
    _RemoveLogOutputs();
    if (fCommandLineOptions != nullptr) fCommandLineOptions->Release();
    if (sApplication == this) sApplication = nullptr;
}

void VZqApplication::LogError(const VString& inText) {
    nuxo::VProcess* process = nuxo::VProcess::Get();
    nuxo::VLogger* logger = process != nullptr ? process->GetLogger() : nullptr;
    // Once a headless run shows its log on the standard output, the line goes there.
    const bool shown = sApplication != nullptr && sApplication->fStandardOutputLog != nullptr && logger != nullptr;
    if (!shown) {
        std::string utf8 = nuxo::XMacFile::AllocatePosixPathFromString(inText);
        std::fprintf(stderr, "ERROR %s\n", utf8.c_str());
        std::fflush(stderr);
    }
    if (logger != nullptr) {
        logger->LogMessage(nuxo::EML_Error, inText, VString("Zq"));
        if (shown) logger->Flush();
    }
}

void VZqApplication::RaiseOpenFileLimit() {
    constexpr rlim_t kWanted = 4096;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kWanted) {
        // The hard limit is raised only where the system allows it.
        struct rlimit raised = limit;
        raised.rlim_max = kWanted;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit.rlim_max = kWanted;
    }
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kWanted : std::min(kWanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);  // a refusal leaves the limit as it was
}

bool VZqApplication::Init(uint32_t inFlags) {
    if (VZqCoreApplication::Init(inFlags)) {
        // Databases get their security managers from here on.
        VSecurityManager::Install();
        // A built application names itself in its strings.
        const VString productName = gs(10135, 10);
        if (!productName.IsEmpty()) fProductName = productName;
        // The system log gets the DEBUG, WARN, ERROR and FATAL lines.
        if (nuxo::VLogger* logger = GetLogger(); logger != nullptr && fSysLogOutput == nullptr) {
            fSysLogOutput = new nuxo::VSysLogOutput(GetLogSourceIdentifier());
            fSysLogOutput->SetLevelMask(232);
            logger->AddLogListener(fSysLogOutput);
        }
        RaiseOpenFileLimit();
        // Headless, the log's INFO, WARN and ERROR lines go to the standard output.
        nuxo::VLogger* logger = GetLogger();
        if (IsHeadLess() && logger != nullptr && fStandardOutputLog == nullptr) {
            fStandardOutputLog = new nuxo::VStandardOutputLog(true);
            fStandardOutputLog->SetLevelMask(112);
            logger->AddLogListener(fStandardOutputLog);
        }
        return true;
    }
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
    nuxo::VFilePath project, structure, data, webAdminSettings;
    bool createData = false, headless = false, dataless = false, storeWebAdminSettings = false, version = false;
    VString userParam, openingMode, customDialog, customDialogParam, cacheFolderName, accessKey, autoStart;
    std::vector<nuxo::VFilePath> positional;

    ioParser.AddParagraph(VString("Zq\n\n\n"));
    ioParser.AddOption(u'p', "project", "Project file", project);
    ioParser.AddOption(u's', "structure", "Structure file", structure);
    ioParser.HideOption(VString("structure"));
    ioParser.AddOption(u' ', "data", "Data file", data);
    ioParser.AddOption(u' ', "create-data", "Create data file if it doesn't exist", createData);
    ioParser.AddOption(u' ', "user-param", "Param for application", userParam);
    ioParser.AddOption(u' ', "opening-mode", "Choose opening mode: \"interpreted\" or \"compiled\"", openingMode);
    ioParser.AddOption(u' ', "custom-dialog", "dialog to show on startup", customDialog);
    ioParser.HideOption(VString("custom-dialog"));
    ioParser.AddOption(u' ', "custom-dialog-param", "param to pass to custom dialog", customDialogParam);
    ioParser.HideOption(VString("custom-dialog-param"));
    ioParser.AddOption(u' ', "headless", "Start in headless mode", headless);
    ioParser.AddOption(u' ', "dataless", "Don't open any data file", dataless);
    ioParser.AddOption(u' ', "cache-folder-name", "Param for C/S", cacheFolderName);
    ioParser.AddOption(u' ', "webadmin-settings-file", "WebAdmin Settings file", webAdminSettings);
    ioParser.AddOption(u' ', "webadmin-access-key", "WebAdmin access key", accessKey);
    ioParser.AddOption(u' ', "webadmin-auto-start", "Auto Start WebAdmin", autoStart);
    ioParser.AddOption(u' ', "webadmin-store-settings", "Store WebAdmin default settings", storeWebAdminSettings);
    ioParser.SetPositionalArguments(positional);
    ioParser.AddParagraph(VString("\nHelp:\n"));
    ioParser.AddOption(u' ', "version", "Print the version and exits", version);

    // Errors point at the help; a help or version that cannot be written is an error.
    const int32_t parsed = ioParser.ParseProgramArguments();
    if (parsed != 0) return parsed;
    if (version) {
        VString text("Zq ");
        text.AppendCString(nuxo::GetProductVersion());
        // 2 ends the start-up successfully; no options are kept.
        return ioParser.PrintToStandardOutput(text) ? 2 : 1;
    }

    if (fCommandLineOptions == nullptr) fCommandLineOptions = new nuxo::VJSONObject;
    nuxo::VJSONObject& options = *fCommandLineOptions;
    auto putText = [&options](const char* key, const VString& value) {
        if (!value.IsEmpty()) options.SetProperty(VString(key), nuxo::VJSONValue(value));
    };
    auto putPath = [&putText](const char* key, const nuxo::VFilePath& path) {
        VString text;
        if (!path.IsEmpty()) path.GetPosixPath(text);
        putText(key, text);
    };
    auto putBool = [&options](const char* key, bool value) {
        options.SetProperty(VString(key), value ? nuxo::VJSONValue::sTrue : nuxo::VJSONValue::sFalse);
    };
    putText("custom-dialog", customDialog);
    putText("custom-dialog-param", customDialogParam);
    putPath("structure", structure);
    putPath("data", data);
    putBool("create-data", createData);
    putPath("project", project);
    putText("user-param", userParam);
    putText("opening-mode", openingMode);
    putBool("dataless", dataless);
    putText("cache-folder-name", cacheFolderName);
    putBool("headless", headless);
    fWebAdminSettingsFile = webAdminSettings;
    // The access key is kept only as its digest: never in the options, never in a log.
    fWebAdminAccessKeyDigest.Clear();
    if (!accessKey.IsEmpty()) fWebAdminAccessKeyDigest = nuxo::VChecksumSHA256::GetChecksumFromStringUTF8Hexa(accessKey);
    accessKey.Clear();
    if (autoStart.EqualToStringRaw(VString("true")) || autoStart.EqualToStringRaw(VString("false")))
        putBool("webadmin-auto-start", autoStart.EqualToStringRaw(VString("true")));
    putBool("webadmin-store-settings", storeWebAdminSettings);

    // A run without interface: the dictionary reads this when it builds its jump tables.
    if (headless) SetHeadLess(true);
    if (!positional.empty()) putPath("structure", positional[0]);
    if (positional.size() == 2) putPath("data", positional[1]);
    fCommandLineAccepted = true;
    return 0;
}

VString VZqApplication::GetShortcutsFileName() const { return VString("Zq Shortcuts v19.xml"); }

namespace {

namespace fs = std::filesystem;

constexpr int32_t kMajorVersion = 19;

std::string PosixOf(const nuxo::VFolder& folder) {
    VString posix;
    folder.GetPath().GetPosixPath(posix);
    return nuxo::XMacFile::AllocatePosixPathFromString(posix);
}

std::string VersionedName(const char* pattern, int32_t version) {
    char name[128];
    std::snprintf(name, sizeof(name), pattern, version);
    return name;
}

// Copies a file or a folder's contents under a temporary name beside the target, then renames it
// into place: the target appears whole or not at all.
bool CopyAtomically(const fs::path& from, const fs::path& to) {
    std::error_code error;
    std::string name = ".";
    name += to.filename().string();
    name += ".copying-";
    name += std::to_string(getpid());
    const fs::path temporary = to.parent_path() / name;
    fs::remove_all(temporary, error);
    if (fs::is_directory(from, error)) {
        fs::copy(from, temporary, fs::copy_options::recursive, error);
    } else {
        fs::copy_file(from, temporary, error);
        if (!error) {
            int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                fsync(fd);
                close(fd);
            }
        }
    }
    if (!error) fs::rename(temporary, to, error);
    if (error) fs::remove_all(temporary, error);
    return !error && fs::exists(to);
}

// When the current file or folder is missing, the newest of the earlier major versions down to
// `oldest` is copied to its name.
void MigrateFromEarlierVersion(const std::string& product, const char* pattern, int32_t oldest) {
    std::error_code error;
    const fs::path current = fs::path(product) / VersionedName(pattern, kMajorVersion);
    if (fs::exists(current, error)) return;
    for (int32_t version = kMajorVersion - 1; version >= oldest; --version) {
        const fs::path earlier = fs::path(product) / VersionedName(pattern, version);
        if (fs::exists(earlier, error)) {
            CopyAtomically(earlier, current);
            return;
        }
    }
}

}  // namespace

nuxo::VFolder* VZqApplication::RetainProductFolder() const { return RetainZqFolder(eFolder_UserSupport, true, nullptr); }

nuxo::VFile* VZqApplication::RetainPreferencesFile() const {
    VRefPtr<nuxo::VFolder> product = VRefPtr<nuxo::VFolder>::Adopt(RetainProductFolder());
    return product == nullptr ? nullptr
                              : new nuxo::VFile(*product, VString("Zq Preferences v19.ZqPreferences"), nuxo::FPS_POSIX);
}

nuxo::VFolder* VZqApplication::RetainFavoritesFolder() const {
    VRefPtr<nuxo::VFolder> product = VRefPtr<nuxo::VFolder>::Adopt(RetainProductFolder());
    return product == nullptr ? nullptr : new nuxo::VFolder(*product, VString("Favorites v19/"), nuxo::FPS_POSIX);
}

nuxo::VFolder* VZqApplication::RetainWindowBoundsFolder(nuxo::VFolder* inParent) {
    return inParent == nullptr ? nullptr : new nuxo::VFolder(*inParent, VString("Zq Window Bounds v19/"), nuxo::FPS_POSIX);
}

bool VZqApplication::DoInitPreferences() {
    VRefPtr<nuxo::VFolder> product = VRefPtr<nuxo::VFolder>::Adopt(RetainProductFolder());
    if (product == nullptr || !product->Exists()) return false;
    const std::string productPath = PosixOf(*product);
    MigrateFromEarlierVersion(productPath, "Zq Preferences v%d.ZqPreferences", 13);
    MigrateFromEarlierVersion(productPath, "Zq Shortcuts v%d.xml", 13);
    MigrateFromEarlierVersion(productPath, "Favorites v%d", 16);
    VRefPtr<nuxo::VFile> file = VRefPtr<nuxo::VFile>::Adopt(RetainPreferencesFile());
    VRefPtr<nuxo::VFile> defaults =
        VRefPtr<nuxo::VFile>::Adopt(nuxo::VPreferences::RetainDefaultPreferencesFile(VString("ZqPreferences")));
    VRefPtr<nuxo::VPreferences> parent;
    if (defaults != nullptr) parent = VRefPtr<nuxo::VPreferences>::Adopt(nuxo::VPreferences::Create(defaults.Get(), nullptr));
    VRefPtr<nuxo::VPreferences> preferences =
        VRefPtr<nuxo::VPreferences>::Adopt(nuxo::VPreferences::Create(file.Get(), parent.Get()));
    SetPreferences(preferences.Get());
    return GetPreferences() != nullptr;
}

bool VZqApplication::IsDialogLogged(const VString& inName) {
    if (!IsHeadLess()) return false;
    // A dialog asked for outside a language process is logged too: nothing else would show it.
    VZqTask* process = GetCurrentZqTask();
    LogInterceptedDialog(process != nullptr ? process->GetLanguageContext() : nullptr, inName, false);
    return true;
}


void VZqApplication::_RemoveLogOutputs() {
    nuxo::VLogger* logger = GetLogger();
    if (logger != nullptr) logger->Flush();
    auto remove = [logger](auto*& output) {
        if (output == nullptr) return;
        if (logger != nullptr) logger->RemoveLogListener(output);
        output->Release();
        output = nullptr;
    };
    remove(fStandardOutputLog);
    remove(fSysLogOutput);
}

void VZqApplication::_ReleaseHeld() {
    auto release = [](auto*& object) {
        if (object != nullptr) object->Release();
        object = nullptr;
    };
    release(fCompilerLibrary);
    release(fCompilerLocalizer);
    release(fNextStartupParameters);
}

void VZqApplication::DoDeInit() {
    _ReleaseHeld();
    _RemoveLogOutputs();
    VZqCoreApplication::DoDeInit();
}

