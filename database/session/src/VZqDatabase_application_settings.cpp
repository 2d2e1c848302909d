// The settings of the application database: the chain of levels (structure, user, user of the data
// file; the lowest that exists is in force), the conversion of older settings folders, the engine
// cache sized from them, the user preferences, and the settings spread where the session copies
// them.
#include "ACommandEnabler.h"
#include "DatabaseParameters.h"
#include "SettingsConversions.h"
#include "SettingsKeys.h"
#include "VZqApplication.h"
#include "VZqDatabase_application_impl.h"
#include "VZqProject.h"
#include "VZqScheduler.h"
#include "VZqUserLockManager.h"
#include "ZqAlerts.h"
#include "ZqFileExtensions.h"
#include "ZqFolders.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"

using namespace nuxo;

namespace {

constexpr int64_t kMiB = 1048576;

// "settings.ZqSettings", the file of a user level.
VString UserSettingsFileName() {
    VString name("settings.");
    name.AppendString(kZqSettingsExtension);
    return name;
}

// A level over that file (which need not exist: nothing is written until a setting changes).
VRefPtr<VPreferences> NewLevel(const VFolder& inFolder, VPreferences* inParent) {
    // The store keeps the file (a reference of its own).
    VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(inFolder, UserSettingsFileName()));
    return VRefPtr<VPreferences>::Adopt(VPreferences::Create(file.Get(), inParent));
}

// Renames a folder's child; false when the rename was tried and failed.
bool RenameChild(const VFolder& inParent, const char* inFrom, const char* inTo) {
    VFolder from(inParent, VString(inFrom), FPS_POSIX);
    VFolder to(inParent, VString(inTo), FPS_POSIX);
    if (to.Exists() || !from.Exists()) return true;
    StErrorContextInstaller quiet(false, true);
    return from.Rename(VString(inTo), nullptr) == VE_OK;
}

// Moves "<sub>/<file>" of the settings folder up as "<newName>.ZqSettings"; the emptied sub-folder
// goes. False when the move failed.
bool MoveUp(const VFolder& inSettings, const char* inSub, const char* inFile, const char* inNewName) {
    VFolder sub(inSettings, VString(inSub), FPS_POSIX);
    VFile file(sub, VString(inFile));
    if (!sub.Exists() || !file.Exists()) return true;
    VString name(inNewName);
    name.AppendUniChar(u'.').AppendString(kZqSettingsExtension);
    StErrorContextInstaller quiet(false, true);
    if (file.Move(VFile(inSettings, name)) != VE_OK) return false;
    if (sub.IsEmpty()) sub.Delete(false);
    return true;
}

}  // namespace

bool VZqDatabase_application_impl::_Init_Settings(bool inConvert) {
    if (inConvert && !IsRemote() && !_ConvertSettingsFolder()) return bool(fSettings);
    if (!VZqDatabase::_Init_Settings(inConvert)) return false;
    fStructureSettings = fSettings;
    if (fStructureSettings->GetValue(SettingsDatabaseMisc::allow_user_settings) && !IsRemote()) {
        VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_StructureSettings, inConvert, this));
        if (folder && folder->Exists()) {
            fUserSettings = NewLevel(*folder, fStructureSettings.Get());
            if (fUserSettings) fSettings = fUserSettings;
        }
    }
    fExecuteHostDatabaseEvent = fStructureSettings->GetValue(SettingsGeneral::execute_host_database_event);
    return bool(fSettings);
}

bool VZqDatabase_application_impl::_ConvertSettingsFolder() {
    VRefPtr<VFolder> package = VRefPtr<VFolder>::Adopt(RetainPackageFolder());
    if (package) {
        if (!RenameChild(*package, "Preferences", "Settings")) return false;
        VFolder settings(*package, VString("Settings"), FPS_POSIX);
        if (settings.Exists()) {
            if (!MoveUp(settings, "Backup", "Backup.xml", "backup")) return false;
            if (!MoveUp(settings, "BuildApp", "BuildApp.xml", "buildApp")) return false;
        }
    }
    VFile* data = fParameters != nullptr ? fParameters->GetDataFile() : nullptr;
    if (data != nullptr) {
        VRefPtr<VFolder> dataFolder = VRefPtr<VFolder>::Adopt(data->RetainParentFolder(false));
        const bool samePlace = package && dataFolder && dataFolder->GetPath().GetPath().EqualToStringRaw(package->GetPath().GetPath());
        if (dataFolder && !samePlace) RenameChild(*dataFolder, "Preferences", "Settings");
    }
    return true;
}

bool VZqDatabase_application_impl::_Init_UserDataSettings(VFile* inDataFile) {
    if (fUserDataSettings) {
        fSettings = fUserSettings ? fUserSettings : fStructureSettings;
        fUserDataSettings = nullptr;
    }
    if (fStructureSettings && fStructureSettings->GetValue(SettingsDatabaseMisc::allow_user_settings) &&
        inDataFile != nullptr && !IsRemote() && !StructureAndDataFilesHaveSameLocation(inDataFile)) {
        VRefPtr<VFolder> dataFolder = VRefPtr<VFolder>::Adopt(inDataFile->RetainParentFolder(false));
        if (dataFolder) {
            VFolder settings(*dataFolder, VString("Settings"), FPS_POSIX);
            fUserDataSettings = NewLevel(settings, fUserSettings ? fUserSettings.Get() : fStructureSettings.Get());
            if (fUserDataSettings) fSettings = fUserDataSettings;
        }
    }
    return _Init_DatabaseCache();
}

bool VZqDatabase_application_impl::_Init_DatabaseCache() {
    if (IsRemote() || !fSettings) return true;
    VRefPtr<CDBZqManager> manager = fManager;
    if (!manager) manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    if (!manager) return true;
    const bool adaptative = fSettings->GetValue(SettingsCacheDBZq::adaptative);
    int64_t minimum = 0, size = 0;
    if (adaptative) {
        minimum = int64_t(fSettings->GetValue(SettingsCacheDBZq::size_minimum)) * kMiB;
        size = manager->GetBestCacheSize(int64_t(fSettings->GetValue(SettingsCacheDBZq::size_maximum)) * kMiB, minimum,
                                         int64_t(fSettings->GetValue(SettingsCacheDBZq::size_reserved)) * kMiB,
                                         fSettings->GetValue(SettingsCacheDBZq::percentage));
    } else {
        minimum = int64_t(fSettings->GetValue(SettingsCacheDBZq::size_fixed)) * kMiB;
        size = minimum;
    }
    if (minimum < 0) minimum = 0;
    {
        StErrorContextInstaller quiet(false, true);
        const int64_t obtained = manager->SetCacheSize(size);
        manager->SetFlushThreshold(obtained / 10);
    }
    const int64_t cache = manager->GetCacheSize();
    if (cache + kMiB < minimum) {
        attention(91, 123);
        return false;
    }
    if (cache >= minimum || (minimum - cache) * 100 <= minimum) return true;
    // The dialog that lets the user accept a smaller cache: nobody can answer it headless, and the
    // built-in dialogs are not available with a screen either; the smaller cache is refused.
    VString text("CacheAlert: ");
    text.AppendLong8(cache / kMiB).AppendCString(" MiB of ").AppendLong8(minimum / kMiB).AppendCString(" MiB");
    VZqApplication::LogInterceptedDialog(nullptr, text, true);
    return false;
}

bool VZqDatabase_application_impl::_Init_UserPrefs() {
    VRefPtr<VPreferences> preferences;
    if (VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(RetainProject())) {
        VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(project->RetainUserPreferencesFile(eFAM_None));
        if (auto* onDisk = dynamic_cast<VFile*>(file.Get()))
            preferences = VRefPtr<VPreferences>::Adopt(VPreferences::Create(onDisk, nullptr));
    } else if (VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_DatabaseUserPreferences, false, this))) {
        VString name("preferences v15."), older("preferences.");
        name.AppendString(kZqPreferencesExtension);
        older.AppendString(kZqPreferencesExtension);
        VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(*folder, name));
        VFile previous(*folder, older);
        if (!file->Exists() && previous.Exists()) {
            StErrorContextInstaller quiet(false, true);
            previous.CopyTo(*file);
        }
        preferences = VRefPtr<VPreferences>::Adopt(VPreferences::Create(file.Get(), nullptr));
    }
    if (preferences) {
        SetUserPreferences(preferences.Get());
        return true;
    }
    // Without a folder for them, the preferences live in memory only.
    return VZqDatabase::_Init_UserPrefs();
}

void VZqDatabase_application_impl::_Signaled_SettingsHaveChanged(VPreferences*) {
    VRefPtr<VPreferences> settings = fSettings;
    if (!settings) return;
    ACommandEnabler::UpdateFromSettings(settings.Get());
    fAutoRegisterClients = settings->GetValue(SettingsServer::auto_register_clients);
    fFieldsEnterableInDialogs = settings->GetValue(SettingsInterfaceMisc::fields_enterable_in_dialogs);
    fRadioButtonsByGroup = !settings->GetValue(SettingsInterfaceMisc::radio_buttons_grouped_by_name);
    VRefPtr<CDBZqManager> manager = fManager;
    if (!manager) manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    if (manager) manager->SetFlushDelay(int32_t(SettingsCacheDBZq::GetFlushDelayMilliseconds(settings.Get())));
    int16_t busyInterval = 0, busyWait = 0, idleWait = 0;
    LoadSchedulerValues(this, -1, busyInterval, busyWait, idleWait);
    if (VZqScheduler::sInstance != nullptr) VZqScheduler::sInstance->SetSettings(busyInterval, busyWait, idleWait);
    if (settings->GetValue(SettingsDatabaseMisc::unicode_mode) != WithUnicodeLanguage()) InvalidateCompiledCode();
    _SetupServerAllowDenyForSettings(settings.Get());
}

VPreferences* VZqDatabase_application_impl::GetUserSettings(VZqUserLock* inLock) const {
    return inLock != nullptr && inLock->IsAcquired(VString(VZqUserLock::kDatabaseSettings), 0) ? fUserSettings.Get() : nullptr;
}

VPreferences* VZqDatabase_application_impl::GetUserDataFileSettings(VZqUserLock* inLock) const {
    return inLock != nullptr && inLock->IsAcquired(VString(VZqUserLock::kDatabaseSettings), 0) ? fUserDataSettings.Get()
                                                                                             : nullptr;
}

bool VZqDatabase_application_impl::StructureAndDataFilesHaveSameLocation(const VFile* inDataFile) const {
    // A remote database asks the server's information, which comes with the client/server layer.
    if (IsRemote()) return false;
    VString structureLocation;
    if (VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(RetainProject())) {
        if (VFolder* package = project->GetPackageFolder()) structureLocation = package->GetPath().GetPath();
    } else if (VFile* structure = GetStructureFile()) {
        VFilePath folder = structure->GetPath();
        folder.ToFolder();
        structureLocation = folder.GetPath();
    }
    const VFile* data = inDataFile != nullptr ? inDataFile : GetDataFile();
    if (data == nullptr) return false;
    VFilePath dataFolder = data->GetPath();
    dataFolder.ToFolder();
    if (!dataFolder.IsValid() || dataFolder.GetPath().IsEmpty()) return false;
    return dataFolder.GetPath().EqualToString(structureLocation, false);
}
