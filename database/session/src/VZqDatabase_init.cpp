// The initialisation steps that every kind of database shares: each makes one object the database
// owns, in the project's flavour or the binary one, and answers whether the opening may go on.
#include "VZqDatabase.h"

#include "ISecurityManager.h"
#include "VDBSettingsDelegate.h"
#include "VStyleSheetManager.h"
#include "VZqConstants.h"
#include "VZqDatabase_application.h"
#include "VZqLocalizationManager.h"
#include "VZqProject.h"
#include "ZqBagXML.h"
#include "ZqFileExtensions.h"
#include "ZqFolders.h"
#include "ZqLogFolders.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"

using namespace nuxo;

namespace {

constexpr uint32_t kUnknownDialect = 0xFFFFFFFEu;
constexpr uint32_t kEnglishDialect = 1033;

void RegisterRoot(VFileSystemNamespace* inNamespace, const char* inName, const VFolder* inFolder) {
    if (inNamespace != nullptr && inFolder != nullptr)
        inNamespace->RegisterFileSystem(VString(inName), const_cast<VFolder*>(inFolder), 0);
}

// Preferences kept in memory only: what is written is what is read back.
class VMemoryPreferencesDelegate : public VObject, public IPreferencesDelegate {
public:
    bool DoWritePreferences(const VValueBag& inBag) override {
        fBag = VRefPtr<VValueBag>::Adopt(static_cast<VValueBag*>(inBag.Clone()));
        return true;
    }
    VValueBag* DoReadPreferences() override { return fBag ? static_cast<VValueBag*>(fBag->Clone()) : new VValueBag; }
    VValueBag* DoReadPreferencesIfNecessary() override { return nullptr; }

private:
    VRefPtr<VValueBag> fBag;
};

}  // namespace

bool VZqDatabase::_Init_Project(VFile* inStructureFile) {
    if (inStructureFile == nullptr) return true;
    if (!inStructureFile->MatchExtension(kZqProjectExtension) && !inStructureFile->MatchExtension(kZqPackedProjectExtension))
        return true;
    VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(VZqProject::Create(inStructureFile, fFileSystems, IsRemote()));
    if (!project) {
        SetWritable(false);
        return false;
    }
    SetZqProject(project.Get());
    SetWritable(project->IsWritable());
    return true;
}

bool VZqDatabase::_Init_Settings(bool) {
    if (!fSettings) {
        if (fProject != nullptr) {
            VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(fProject->RetainSettingsFile(eFAM_CreateFolders));
            auto* settingsFile = dynamic_cast<VFile*>(file.Get());
            VRefPtr<VFile> defaultsFile = VRefPtr<VFile>::Adopt(RetainDefaultDBSettingsFile());
            VRefPtr<VPreferences> defaults;
            if (defaultsFile) defaults = VRefPtr<VPreferences>::Adopt(VPreferences::Create(defaultsFile.Get(), nullptr));
            if (settingsFile != nullptr)
                fSettings = VRefPtr<VPreferences>::Adopt(VPreferences::Create(settingsFile, defaults.Get()));
        } else if (CPseudoResContainer* container = GetMainResContainer()) {
            VRefPtr<VDBSettingsDelegate> delegate = VRefPtr<VDBSettingsDelegate>::Adopt(new VDBSettingsDelegate(container));
            fSettings = VRefPtr<VPreferences>::Adopt(new VPreferences(delegate.Get(), nullptr));
        }
        if (fSettings) SetUnicodeLanguage(fSettings->GetValue(SettingsDatabaseMisc::unicode_mode));
    }
    return bool(fSettings);
}

bool VZqDatabase::_Init_UserPrefs() {
    VRefPtr<VMemoryPreferencesDelegate> empty = VRefPtr<VMemoryPreferencesDelegate>::Adopt(new VMemoryPreferencesDelegate);
    fUserPreferences = VRefPtr<VPreferences>::Adopt(new VPreferences(empty.Get(), nullptr));
    return bool(fUserPreferences);
}

bool VZqDatabase::_Init_SecurityManager() {
    VZqDatabase* host = gDatabase_application;
    if (host == nullptr || host == this) return true;
    return host->_Init_SecurityManager();
}

void VZqDatabase::SetConstantsManager(std::unique_ptr<VZqConstantsManager> inManager) {
    fConstantsManager = std::move(inManager);
}

ILanguageConstants* VZqDatabase::GetConstantsManager() const { return fConstantsManager.get(); }

bool VZqDatabase::_Init_Constants(bool) {
    // The legacy resource chain holds no constant lists the list maker reads: the XLIFF groups of the
    // two localization managers are the database's constants.
    if (!fConstantsManager) fConstantsManager = std::make_unique<VZqConstantsManager>();
    VLocalizationManager* first = fLocalizationManager != nullptr ? fLocalizationManager->GetBaseLocalizationManager() : nullptr;
    VLocalizationManager* second =
        fLanguageLocalizationManager != nullptr ? fLanguageLocalizationManager->GetBaseLocalizationManager() : nullptr;
    if (first != nullptr) {
        VRefPtr<VZqConstantList> list = VRefPtr<VZqConstantList>::Adopt(VZqConstantList::Create(first, second));
        fConstantsManager->Register(list.Get());
    }
    return true;
}

bool VZqDatabase::_Init_StyleSheetManager() {
    // A binary database's style sheets are kept in its resources, read by the form style sheets'
    // store; until it exists such a database has no style sheet manager.
    fStyleSheetManager.reset();
    if (fProject != nullptr) fStyleSheetManager = std::make_unique<VStyleSheetManager_void>(this);
    return true;
}

bool VZqDatabase::_Init_FileSystems() {
    if (fProject == nullptr) {
        if (VFile* structure = GetStructureFile()) {
            VRefPtr<VFolder> package = VRefPtr<VFolder>::Adopt(structure->RetainParentFolder(false));
            RegisterRoot(fFileSystems, "PROJECT", package.Get());
            RegisterRoot(fFileSystems, "PACKAGE", package.Get());
            VRefPtr<VFolder> resources = VRefPtr<VFolder>::Adopt(RetainResourcesFolder());
            if (resources && resources->Exists()) {
                RegisterRoot(fFileSystems, "RESOURCES", resources.Get());
                RegisterRoot(fFileSystems, "SOURCES", resources.Get());
            }
        }
    }
    // A project registered its own roots; the logs and the data go where this database keeps them.
    VFilePath logs;
    GetLogFolder(this, logs);
    if (logs.IsValid()) {
        VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(new VFolder(logs));
        RegisterRoot(fFileSystems, "LOGS", folder.Get());
    }
    if (VFile* data = GetDataFile()) {
        VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(data->RetainParentFolder(false));
        RegisterRoot(fFileSystems, "DATA", folder.Get());
    }
    return true;
}

bool VZqDatabase::IsStructureFileOpener() const {
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(RetainExtraProperties());
    return extra && DBZqBagKeys::structure_opener.Get(extra.Get());
}

void VZqDatabase::_LoadCommonLocalizationFile(VZqLocalizationManager* inManager, uint32_t inDialect) const {
    if (inManager == nullptr) return;
    VRefPtr<VFolder> program = VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_ApplicationResourcesAlias, false, this));
    if (!program) return;
    VRefPtr<VFolder> database = VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_DatabaseResourcesAlias, false, this));
    LoadCommonLocalizationFiles(inManager, inDialect, program.Get(), database.Get());
}

void VZqDatabase::LoadCommonLocalizationFiles(VZqLocalizationManager* inManager, uint32_t inDialect,
                                              const VFolder* inProgramResources, const VFolder* inDatabaseResources) {
    if (inManager == nullptr || inProgramResources == nullptr) return;
    const VFilePath parent = inProgramResources->GetPath();
    std::vector<VRefPtr<VFolder>> folders;
    uint32_t dialect = kUnknownDialect;
    if (inDialect != kUnknownDialect && VIntlMgr::GetLocalizationFoldersWithDialect(DialectCode(inDialect), parent, folders))
        dialect = inDialect;
    if (dialect == kUnknownDialect && inDatabaseResources != nullptr && inDatabaseResources->Exists()) {
        int32_t detected = -2;
        folders.clear();
        if (VZqLocalizationManager::DetectDatabaseLanguage(inDatabaseResources, -2, detected) &&
            uint32_t(detected) != kUnknownDialect &&
            VIntlMgr::GetLocalizationFoldersWithDialect(DialectCode(detected), parent, folders))
            dialect = uint32_t(detected);
    }
    if (dialect == kUnknownDialect || folders.empty()) {
        dialect = kEnglishDialect;
        folders.clear();
        VIntlMgr::GetLocalizationFoldersWithDialect(DialectCode(dialect), parent, folders);
    }
    VString iso, rfc;
    VIntlMgr::GetISO6391LanguageCode(DialectCode(dialect), iso);
    // "fr-CA": the region as folder and file names write it.
    VIntlMgr::GetBCP47LanguageCode(DialectCode(dialect), rfc);
    for (const VRefPtr<VFolder>& folder : folders) {
        for (const VString* code : {&iso, &rfc}) {
            if (code->IsEmpty()) continue;
            VString name("Common");
            name.AppendString(*code);
            name.AppendString(VString(".xlf"));
            VFile file(*folder, name);
            if (file.Exists()) {
                inManager->LoadFile(&file, true);
                break;
            }
        }
    }
}
