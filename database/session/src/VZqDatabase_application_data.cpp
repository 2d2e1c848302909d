// The data step of the application database's opening: the data file found, created or opened
// through the engine, its journal linked, where it is recorded, and the restarts that hand an
// unusable data file to the recovery or to the maintenance window.
#include "LanguageErrors.h"
#include "LegacyServices.h"
#include "SettingsKeys.h"
#include "StructureDataPath.h"
#include "VDatabaseStartupParameters.h"
#include "VZqApplication.h"
#include "VZqDatabase_application_impl.h"
#include "VZqProject.h"
#include "ZqAlerts.h"
#include "ZqStartupDatabase.h"
#include "ZqFolders.h"
#include "dbzq/DBZqBagKeys.h"
#include "dbzq/DBZqTypes.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VSplitableLogFile.h"

using namespace nuxo;

namespace {

constexpr int16_t kDataOpen = 0;
constexpr int16_t kDataEngineFailed = 1;
constexpr int16_t kDataRefused = 3;
constexpr int16_t kDataRestartForTools = 5;
constexpr int16_t kDataRestartDamaged = 6;
constexpr int16_t kDataFailedReported = -128;
constexpr int32_t kOpeningModeDamaged = 4;

// The text of the localized key, or the fallback.
VString Localized(const char* inKey, const char* inFallback) { return gs(VString(inKey), inFallback); }

void ShowPendingErrors() { DisplayErrorDialog(nullptr); }

// The parameters copied for the next pass of the main loop (they are the application's then).
void Restart(VDatabaseStartupParameters* inParameters, void (*inChange)(VDatabaseStartupParameters*)) {
    if (inParameters == nullptr) return;
    VRefPtr<VDatabaseStartupParameters> copy = VRefPtr<VDatabaseStartupParameters>::Adopt(inParameters->CloneForRestart());
    if (!copy) return;
    inChange(copy.Get());
    if (VZqApplication* application = VZqApplication::Get()) application->RestartAsynchronously(nullptr, copy.Get());
}

// A project's stored data path: relative to the folder of the project file when the data file lies
// in the package ("../Data/data.ZqD"), else its full POSIX path.
VString ProjectDataPath(const VZqProject& inProject, const VFile& inDataFile) {
    const VFilePath data = inDataFile.GetPath();
    VString full;
    data.GetPosixPath(full);
    IFile* projectFile = inProject.GetProjectFile();
    VFolder* package = inProject.GetPackageFolder();
    if (projectFile == nullptr || package == nullptr) return full;
    VFilePath base = projectFile->GetPath();
    base.ToFolder();
    VString ups;
    while (base.IsValid() && base.IsSameOrChildOf(package->GetPath())) {
        VString relative;
        if (data.IsChildOf(base) && data.GetRelativePosixPath(base, relative)) {
            ups.AppendString(relative);
            return ups;
        }
        base.ToParent();
        ups.AppendString(VString("../"));
    }
    return full;
}

}  // namespace

int16_t VZqDatabase_application_impl::_OpenDatafile(VDatabaseStartupParameters* inParameters) {
    bool create = false;
    VRefPtr<VFile> file;
    if (IsProject()) {
        VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(RetainProject());
        VUUID uuid;
        if (fBase) fBase->GetUUID(uuid);
        file = VRefPtr<VFile>::Adopt(RetainDataFileForProject(project.Get(), uuid, inParameters, false, create));
    } else {
        file = VRefPtr<VFile>::Adopt(RetainDataFileForStructure(GetStructureFile(), inParameters, false, create));
    }
    if (!file || !fBase) return kDataFailedReported;

    int16_t code = kDataOpen;
    if (create) {
        const int32_t useJournal = inParameters != nullptr ? inParameters->GetUseJournalFile() : 0;
        // The default backup policy comes with the maintenance subsystem; until then only the
        // parameters and the structure's flag ask for a journal.
        const bool withJournal = useJournal == 1 || (useJournal == 2 && GetStructJournalFlagEnabled());
        VRefPtr<VFile> journal;
        if (withJournal) {
            VFilePath path = file->GetPath();
            path.SetExtension(VString("journal"));
            journal = VRefPtr<VFile>::Adopt(new VFile(path));
        }
        if (!_Init_UserDataSettings(file.Get())) return kDataFailedReported;
        VFilePath folderPath = file->GetPath();
        folderPath.ToFolder();
        VFolder(folderPath).CreateRecursive();
        // The engine's refusal stays on the error stack for the caller to report.
        if (fBase->CreateDataFile(*file, 2, journal.Get()) != VE_OK) return kDataFailedReported;
        SetDataWritable(true);
        // Set once the data file has its journal: a refused creation must not leave the structure
        // asking for a journal at every later creation.
        if (journal) SetStructJournalFlagEnabled(true);
        code = _CheckPrimaryKeysAndDisplayErrorsDialogIfNeeded() ? kDataOpen : kDataFailedReported;
    } else if (inParameters != nullptr && inParameters->GetDataOpeningMode() == kOpeningModeDamaged) {
        // Restoring from the last backup or rebuilding from the journal come with the maintenance
        // subsystem: with neither, the damaged file goes to the maintenance window.
        code = kDataRestartForTools;
    } else {
        code = _OpenDBZqDataFile(file.Get(), true,
                                 inParameters != nullptr && inParameters->GetAllowedToOpenOneVersionMoreRecentData());
        if (code == kDataRefused) {
            ShowPendingErrors();
            return kDataRefused;
        }
        if (code != kDataOpen) {
            code = kDataRestartDamaged;
        } else if (!_CheckPrimaryKeysAndDisplayErrorsDialogIfNeeded()) {
            ShowPendingErrors();
            return kDataFailedReported;
        } else {
            code = _OpenJournal(file.Get());
        }
    }

    if (!create) {
        ShowPendingErrors();
        switch (code) {
            case kDataOpen: break;
            case kDataRefused:
            case kDataFailedReported: return code;
            case kDataRestartForTools:
                attention(Localized("LaunchingInMSCMode", "The data file cannot be used: the maintenance window opens."));
                Restart(inParameters, [](VDatabaseStartupParameters* p) { p->SetOpenTools(true); });
                return code;
            case kDataRestartDamaged:
                Restart(inParameters, [](VDatabaseStartupParameters* p) { p->SetDataOpeningMode(kOpeningModeDamaged); });
                return code;
            default:
                Restart(inParameters, [](VDatabaseStartupParameters* p) {
                    p->SetDataFile(nullptr);
                    p->SetCreateDataFile(false);
                });
                return code;
        }
    }

    // The data file in use, and where it is recorded for the next opening.
    SetDataFile(file.Get());
    if (inParameters != nullptr) {
        inParameters->SetDataFile(file.Get());
        inParameters->SetCreateDataFile(false);
    }
    // This program is no built application: its data file's place is stored with the structure.
    if (VFile* structure = GetStructureFile(); structure != nullptr && !IsProject()) {
        VFilePath readOnlyDefault;
        GetDefaultReadOnlyDataFilePath(*structure, readOnlyDefault);
        if (readOnlyDefault.GetPath().EqualToStringRaw(file->GetPath().GetPath())) return code;
    }
    VString path;
    if (IsProject()) {
        VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(RetainProject());
        if (project) path = ProjectDataPath(*project, *file);
    } else {
        path = file->GetPath().GetPath();
        VRefPtr<VFolder> bundleParent = VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_BundleParent, false, nullptr));
        if (bundleParent) {
            const VString prefix = bundleParent->GetPath().GetPath();
            if (path.BeginsWithRawString(prefix)) path.Replace(VString(":"), 1, prefix.GetLength());
        }
    }
    VString stored;
    GetStructPathToData(this, stored);
    if (!path.IsEmpty() && !stored.EqualToStringRaw(path)) SetStructPathToData(this, path);
    return code;
}

int16_t VZqDatabase_application_impl::_OpenDBZqDataFile(VFile* inFile, bool inNotExporting, bool inAllowNewer) {
    if (inFile == nullptr || !fBase) return kDataEngineFailed;
    if (!_Init_UserDataSettings(inFile)) return kDataRefused;
    uint32_t options = inAllowNewer ? 2066 : 18;
    if (!inNotExporting) options += 8;
    if (fParameters != nullptr && fParameters->GetDataConversionMode() == 2) options += 32;
    const bool readOnlyAllowed = fSettings && fSettings->GetValue(SettingsDataStorage::allow_data_read_only);

    bool defaultReadOnly = false;
    if (VFile* structure = GetStructureFile(); structure != nullptr && !IsProject()) {
        VFilePath readOnlyDefault;
        GetDefaultReadOnlyDataFilePath(*structure, readOnlyDefault);
        defaultReadOnly = readOnlyDefault.GetPath().EqualToStringRaw(inFile->GetPath().GetPath());
    }
    int16_t code = kDataOpen;
    if (!defaultReadOnly) {
        VError error = VE_OK;
        {
            StErrorContextInstaller filtered(VE_DBZQ_CANNOT_OPEN, VE_DBZQ_HELD_BY_ANOTHER_PROGRAM, VE_OK);
            error = fBase->OpenDataFile(*inFile, options, DBZQ_ACCESS_READ_WRITE);
            VErrorContext* context = filtered.GetContext();
            if (error == VE_DBZQ_DATA_FILE_REFUSED || (context != nullptr && context->Find(VE_DBZQ_DATA_FILE_REFUSED))) {
                code = kDataRefused;
            } else if (error == VE_DBZQ_DATA_FILE_UNUSABLE ||
                       (context != nullptr && context->Find(VE_DBZQ_DATA_FILE_UNUSABLE))) {
                code = kDataEngineFailed;
            }
            if (context != nullptr) context->Flush();
        }
        if (code == kDataRefused) attention(169, 1);
        if (error == VE_OK && fBase->HasDataFile()) {
            SetDataWritable(true);
            return code;
        }
        if (code != kDataOpen) return code;
    }
    VError error = VE_OK;
    {
        StErrorContextInstaller quiet(false, true);
        error = fBase->OpenDataFile(*inFile, options, DBZQ_ACCESS_READ);
    }
    if (error != VE_OK || !fBase->HasDataFile()) return kDataEngineFailed;
    if (!readOnlyAllowed && !defaultReadOnly) {
        attention(400, 18);
        return kDataRefused;
    }
    SetDataWritable(false);
    return kDataOpen;
}

bool VZqDatabase_application_impl::_CheckPrimaryKeysAndDisplayErrorsDialogIfNeeded() {
    // The primary-key validator comes with the design tools; without it no table is counted as
    // having primary-key issues.
    return true;
}

void VZqDatabase_application_impl::GetJournalInfo(VFilePath& outJournal, VUUID& outDataUUID) const {
    outJournal.Clear();
    outDataUUID.Clear();
    if (!fBase || !fBase->HasDataFile()) return;
    fBase->GetDataUUID(outDataUUID);
    VFile* data = GetDataFile();
    VRefPtr<CDBZqManager> manager = fManager;
    if (!manager) manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    if (data == nullptr || !manager) return;
    VRefPtr<VValueBag> stored;
    {
        StErrorContextInstaller quiet(false, true);
        stored = VRefPtr<VValueBag>::Adopt(manager->ReadStoredProperties(*data, nullptr, nullptr, nullptr));
    }
    VBagArray* journals = stored ? stored->GetElements(LogFileBagKey::journal_file) : nullptr;
    VString path;
    if (journals != nullptr && journals->GetCount() == 1 && journals->GetNth(1)->GetAttribute(LogFileBagKey::filepath, path) &&
        !path.IsEmpty())
        outJournal.FromFullPath(path, FPS_POSIX);
}

int16_t VZqDatabase_application_impl::_OpenJournal(VFile* inDataFile) {
    if (inDataFile == nullptr || !fBase) return kDataOpen;
    VFilePath journalPath;
    VUUID dataUUID;
    {
        // The data file is not this object's yet: ask about the one given.
        VRefPtr<VFile> held(GetDataFile());
        SetDataFile(inDataFile);
        GetJournalInfo(journalPath, dataUUID);
        SetDataFile(held.Get());
    }
    const bool needed = journalPath.IsValid() || (GetStructJournalFlagEnabled() && IsDataWritable());
    if (!needed || !journalPath.IsFile()) return kDataOpen;
    const VError error = fBase->OpenJournal(VFile(journalPath));
    if (error == VE_OK) return kDataOpen;
    ShowPendingErrors();
    // Choosing another journal, or a new one, comes with the maintenance subsystem's dialogs.
    attention(Localized("WorkingWihtoutLogFile", "The data file's journal cannot be used."));
    return 4;
}

void VZqDatabase_application_impl::_InitBackupJournal() {
    VFilePath folder;
    if (fDiagnosticLog) {
        fDiagnosticLog->GetLogFolderPath(folder);
    } else {
        VRefPtr<VFolder> logs = VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_Logs, true, this));
        if (logs) folder = logs->GetPath();
    }
    if (folder.IsValid()) InitBackupJournal(folder);
}
