// The steps of the application database's opening that open its structure on the local disk and
// prepare what stands on it: the diagnostic log, the resource chain, the compiled mode, the consent
// to convert an older structure, localization, constants, the security manager and login, the table
// proxies and the last checks.
#include "VZqDatabase_application_impl.h"

#include <cstring>

#include "CPseudoResDBZq.h"
#include "CPseudoResManager.h"
#include "ISecurityManager.h"
#include "LanguageErrors.h"
#include "VErrorZq.h"
#include "LegacyServices.h"
#include "ParamRecord.h"
#include "PreferenceKeys.h"
#include "SettingsKeys.h"
#include "StructureDataPath.h"
#include "StructureDefinition.h"
#include "VDBSettingsDelegate.h"
#include "VMacResourceMgr.h"
#include "VTreeMenu.h"
#include "VZqConstants.h"
#include "VZqCoreApplication.h"
#include "VZqLocalizationManager.h"
#include "VZqProject.h"
#include "VZqRepository_file.h"
#include "VZqTask.h"
#include "ZqAlerts.h"
#include "ZqFileExtensions.h"
#include "ZqFolders.h"
#include "ZqLogFolders.h"
#include "dbzq/DBZqBagKeys.h"
#include "dbzq/DBZqTypes.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VSplitableLogFile.h"

using namespace nuxo;

namespace {

constexpr int32_t kCurrentStructureVersion = 26;
constexpr int16_t kErreureReported = -128;
constexpr int16_t kErreureNotLoggedIn = 3;

// A legacy step's pending code as a language error; the opening shows the pending errors when it ends.
void RaisePending(int16_t inCode) { ThrowErrorAndReleaseNoDisplay(new VErrorZq_generic(inCode, VString(), VString())); }

// The dialect new bases collate in: the program's preference, else the system's.
DialectCode PreferredDialect() {
    int32_t dialect = PrefsZq::NewDatabase::dialect.GetDefault();
    if (VZqCoreApplication::sSingleton != nullptr && VZqCoreApplication::sSingleton->GetPreferences() != nullptr)
        dialect = VZqCoreApplication::sSingleton->GetPreferences()->GetValue(PrefsZq::NewDatabase::dialect);
    return VIntlMgr::ResolveDialectCode(DialectCode(dialect));
}

// The two 16-bit versions of a 'VEZq' resource (stored big-endian), false when it is shorter.
bool ReadVersionRange(Handle inData, uint16_t& outLowest, uint16_t& outHighest) {
    if (inData == nullptr || GetHandleSize(inData) < 4) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*inData);
    outLowest = uint16_t(bytes[0] << 8 | bytes[1]);
    outHighest = uint16_t(bytes[2] << 8 | bytes[3]);
    return true;
}

}  // namespace

CPseudoResContainer* VZqDatabase_application_impl::GetMainResContainer() const { return fResContainer; }

bool VZqDatabase_application_impl::_OpenDBZq_project() {
    VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(RetainProject());
    if (!project) return false;
    VRefPtr<IFile> catalogue = VRefPtr<IFile>::Adopt(project->RetainCatalogFile(eFAM_None));
    bool generated = false;
    VRefPtr<CDBZqBase> base = VRefPtr<CDBZqBase>::Adopt(
        CreateDBZqBaseForProject(catalogue.Get(), project->GetProjectName(), PreferredDialect(), &generated));
    if (!base) return false;
    SetDBZqBase(base.Get());
    if (fParameters != nullptr) SetStructureFile(fParameters->GetStructureFile());
    // The UUID the base got must be the one it has at the next opening.
    if (generated) {
        VRefPtr<IFile> target = VRefPtr<IFile>::Adopt(project->RetainCatalogFile(eFAM_CreateFolders));
        StErrorContextInstaller quiet(false, true);
        VZqRepository_file::SaveDBZqBaseStructureDefinition(base.Get(), target.Get());
    }
    return true;
}

bool VZqDatabase_application_impl::_OpenDBZq_locally() {
    VFile* structure = fParameters != nullptr ? fParameters->GetStructureFile() : nullptr;
    VRefPtr<CDBZqManager> manager = fManager;
    if (!manager) manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    if (structure == nullptr || !manager) return false;
    uint32_t options = fParameters->GetStructureConversionMode() == 2 ? 34 : 2;
    if (structure->MatchExtension(kZqCatalogExtension)) options += 384;

    VRefPtr<CDBZqBase> base;
    {
        // Another program holding the file, or a file that cannot be written, leaves the read-only
        // attempt below to say what is wrong.
        StErrorContextInstaller filtered(VE_DBZQ_READ_ONLY_FILE, VE_DBZQ_HELD_BY_ANOTHER_PROGRAM, VE_DBZQ_CANNOT_OPEN, 0);
        VError error = VE_OK;
        base = VRefPtr<CDBZqBase>::Adopt(manager->OpenBase(*structure, options, &error, DBZQ_ACCESS_READ_WRITE));
    }
    fStructureWritable = bool(base);
    if (!base) {
        VError error = VE_OK;
        base = VRefPtr<CDBZqBase>::Adopt(manager->OpenBase(*structure, options, &error, DBZQ_ACCESS_READ));
        if (!base) return false;
    }
    SetDBZqBase(base.Get());

    CPseudoResManager* resources = CPseudoResManager::GetManager();
    fResContainer = resources != nullptr ? resources->OpenDBZq(structure, base.Get(), !fStructureWritable) : nullptr;
    if (fResContainer == nullptr) {
        base->Close();
        SetDBZqBase(nullptr);
        return false;
    }
    resources->SetDBResFalse(fResContainer);
    fResContainer->OpenCustFile(MakeOsType("BAS5"), createur);
    resources->SetCurFile(fResContainer);

    // A brand-new structure holds at most its first resource.
    if (!fResContainer->IsReadOnly() && !GetOpenedForTools() && fResContainer->CountRes() <= 1) {
        if (!SetNewBasePrefs(fResContainer)) return false;
    }
    if (!fStructureWritable && !GetOpenedForTools()) {
        VRefPtr<VDBSettingsDelegate> delegate = VRefPtr<VDBSettingsDelegate>::Adopt(new VDBSettingsDelegate(fResContainer));
        VRefPtr<VPreferences> settings = VRefPtr<VPreferences>::Adopt(new VPreferences(delegate.Get(), nullptr));
        // Only a setting the structure holds counts: the key's default would allow every structure.
        VString stored;
        const bool allowed = settings->GetValue(SettingsDevelopper::allow_read_only_structure, stored) &&
                             settings->GetValue(SettingsDevelopper::allow_read_only_structure);
        if (!allowed && !daccord(1017, 39)) {
            fResContainer->Close(false);
            fResContainer = nullptr;
            base->Close();
            SetDBZqBase(nullptr);
            return false;
        }
    }
    SetStructureFile(structure);
    return true;
}

bool VZqDatabase_application_impl::_Init_Logger() {
    VFile* data = fParameters != nullptr ? fParameters->GetDataFile() : nullptr;
    const bool dataWritable = data != nullptr && (!data->Exists() || data->IsWritable());
    VFilePath folder;
    GetLogFolder(GetStructureFile(), data, GetLogFolderOptionsForDatabase(this, dataWritable), folder);
    fDiagnosticLog.reset();
    if (folder.IsValid()) fDiagnosticLog = std::make_unique<VLog4jMsgFileLogger>(VFolder(folder), VString("ZqDiagnosticLog"));
    return true;
}

bool VZqDatabase_application_impl::_Init_ResourceChain() {
    VRefPtr<VFolder> resources = VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_DatabaseResources, false, this));
    const bool shared = resources && gDatabase_dialzq != nullptr && gDatabase_dialzq->GetResourceChain() != nullptr &&
                        VFile(*resources, VString("use_zq_resources")).Exists();
    if (shared) {
        SetResourceChain(gDatabase_dialzq->GetResourceChain());
    } else {
        VRefPtr<VResourceChain> chain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
        SetResourceChain(chain.Get());
    }
    fSharesDialogsResources = shared;
    return true;
}

bool VZqDatabase_application_impl::_Init_ShouldBeOpenedInCompiledMode() {
    // A remote structure's mode comes with the server's information, which the remote opening reads.
    if (IsRemote()) return true;
    switch (GetType()) {
        case kZqDatabaseInterpretedOnly:
            SetCompiled(false);
            return true;
        case kZqDatabaseCompiledOnly:
            SetCompiled(true);
            return true;
        case kZqDatabaseBoth: {
            const int32_t mode = fParameters != nullptr ? fParameters->GetStructureOpeningMode() : 0;
            SetCompiled(mode != 0 ? mode == 2 : GetLastOpeningMode() == kLastOpeningCompiled);
            return true;
        }
        default: {
            VString name, text = gs(VString("Appl_PackedNoCompiledNoSource"),
                                    "{database_name} holds neither compiled code nor source code.");
            GetName(name, false);
            text.ExchangeRawString(VString("{database_name}"), name);
            attention(text);
            erreure = kErreureReported;
            return false;
        }
    }
}

bool VZqDatabase_application_impl::_CheckAndConfirmConversion(bool& outConversionAllowed) {
    outConversionAllowed = true;
    if (IsRemote()) return true;
    bool result = true;
    uint16_t lowest = 0, highest = 0;
    if (fResourceChain != nullptr &&
        ReadVersionRange(fResourceChain->GetResource(MakeOsType("VEZq"), 128), lowest, highest) &&
        (progvers < lowest || progvers > highest)) {
        attention(400, 10);
        result = false;
    }
    const int32_t version = GetStructureVersion();
    const int32_t mode = fParameters != nullptr ? fParameters->GetStructureConversionMode() : 0;
    if (version > kCurrentStructureVersion) {
        attention(400, 12);
        outConversionAllowed = false;
    } else if (version < kCurrentStructureVersion) {
        const int32_t type = GetType();
        if (type != kZqDatabaseInterpretedOnly && type != kZqDatabaseBoth) {
            attention(400, 14);
            outConversionAllowed = false;
        } else if (mode == 0) {
            outConversionAllowed = daccord(1012, 2);
            if (!outConversionAllowed) erreure = kErreureReported;
        }
    }
    return result;
}

bool VZqDatabase_application_impl::_Init_Localization_Manager() {
    if (fSharesDialogsResources && gDatabase_dialzq != nullptr) {
        SetLocalizationManager(gDatabase_dialzq->GetLocalizationManager());
        return true;
    }
    VRefPtr<VFolder> resources = VRefPtr<VFolder>::Adopt(RetainResourcesFolder());
    int32_t dialect = -2;
    VZqLocalizationManager::DetectDatabaseLanguage(resources.Get(), -2, dialect);
    VRefPtr<VZqLocalizationManager> manager =
        VRefPtr<VZqLocalizationManager>::Adopt(VZqLocalizationManager::Create(fResourceChain, dialect, resources.Get()));
    if (manager) _LoadCommonLocalizationFile(manager.Get(), uint32_t(dialect));
    SetLocalizationManager(manager.Get());
    return true;
}

bool VZqDatabase_application_impl::_Init_PictureManager() {
    if (fSharesDialogsResources) return true;
    VRefPtr<VFolder> pictures =
        VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_DatabaseResourcesAlias, !GetOpenedForTools(), this));
    return true;
}

bool VZqDatabase_application_impl::_Init_Constants(bool inUseResourceChain) {
    auto constants = std::make_unique<VZqConstantsManager>();
    if (gDatabase_dialzq != nullptr && gDatabase_dialzq->GetZqConstantsManager() != nullptr)
        constants->RegisterAll(*gDatabase_dialzq->GetZqConstantsManager());
    SetConstantsManager(std::move(constants));
    return VZqDatabase::_Init_Constants(inUseResourceChain);
}

bool VZqDatabase_application_impl::_Init_SecurityManager() {
    if (fSecurityManager) return true;
    fSecurityManager = VRefPtr<ISecurityManager>::Adopt(ISecurityManager::Create(this));
    return fSecurityManager && fSecurityManager->BaseOpened();
}

bool VZqDatabase_application_impl::_Init_Login() {
    if (fSecurityManager && fSecurityManager->IsFreeAccess()) {
        VRefPtr<IRefCountable> token = VRefPtr<IRefCountable>::Adopt(
            fSecurityManager->RetainToken(ISecurityManager::kDesignerUser, VString(), 0));
        return token && fSecurityManager->Login(token.Get(), ISecurityManager::kLoginSchemeInternal) == 1;
    }
    // The login dialog comes with the users and groups; without it nobody can log in.
    return false;
}

bool VZqDatabase_application_impl::_Init_CritHandles() {
    if (!fBase) return false;
    BuildTableProxies();
    return true;
}

bool VZqDatabase_application_impl::_Init_StartupChecks() {
    if (!IsRemote() && erreure != 0) {
        RaisePending(erreure);
        return false;
    }
    hparam = fParam;
    if (IsRemote() && erreure != 0) {
        if (erreure != kErreureNotLoggedIn) RaisePending(erreure);
        return true;
    }
    VZqTask* current = GetCurrentZqTask();
    VRefPtr<IRefCountable> token;
    if (current != nullptr) token = VRefPtr<IRefCountable>::Adopt(current->RetainLoginToken());
    if (!token)
        erreure = kErreureNotLoggedIn;
    else if (erreure != 0 && erreure != kErreureNotLoggedIn)
        RaisePending(erreure);
    return true;
}

bool VZqDatabase_application_impl::_CheckDatabaseName() {
    VFile* structure = GetStructureFile();
    if (IsRemote() || structure == nullptr || !structure->Exists()) return false;
    VRefPtr<VFolder> package = VRefPtr<VFolder>::Adopt(structure->RetainParentFolder(false));
    if (!package) return false;
    // "My.App.zqbase" is the package of "My.App": only the extension is cut.
    VString packageName;
    package->GetName(packageName);
    const int32_t dot = packageName.FindUniChar(u'.', packageName.GetLength(), true);
    if (dot <= 1) return false;
    packageName.Truncate(dot - 1);
    VRefPtr<CDBZqManager> manager = fManager;
    if (!manager) manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    if (!manager) return false;
    VRefPtr<VValueBag> stored;
    {
        StErrorContextInstaller quiet(false, true);
        stored = VRefPtr<VValueBag>::Adopt(manager->ReadStoredProperties(*structure, nullptr, nullptr, nullptr));
    }
    if (!stored) return false;
    VString structureName;
    structure->GetNameWithoutExtension(structureName);

    VString storedPackage, storedStructure;
    const bool hasPackage = stored->GetAttribute(DBZqBagKeys::package_name, storedPackage);
    const bool hasStructure = stored->GetAttribute(DBZqBagKeys::structure_file_name, storedStructure);
    if (hasPackage && hasStructure && storedPackage.EqualToStringRaw(packageName) &&
        storedStructure.EqualToStringRaw(structureName))
        return false;

    VString newDataPath;
    if (hasPackage && hasStructure) {
        std::vector<VRefPtr<IFile>> files;
        package->GetElements(&files, nullptr);
        if (!packageName.EqualToStringRaw(structureName)) {
            for (const VRefPtr<IFile>& file : files) {
                if (!file->MatchExtension(kZqStructureFileExtension) || file->GetPath().GetPath().EqualToStringRaw(structure->GetPath().GetPath())) continue;
                VString text;
                if (fLocalizationManager == nullptr ||
                    !fLocalizationManager->LocalizeString(VString(":xliff:Warning. Package name and file name don't match"),
                                                           nullptr, nullptr, text) ||
                    text.BeginsWithRawString(VString(":xliff:")))
                    text = VString("The package holds another structure file; this one is \"zqbFile\".");
                VString fileName;
                structure->GetName(fileName);
                text.ExchangeRawString(VString("zqbFile"), fileName);
                attention(text);
                break;
            }
        }
        VString dataPath;
        if (stored->GetAttribute(DBZqBagKeys::data_file_path, dataPath) && !dataPath.IsEmpty()) {
            VFilePath resolved;
            ResolveStoredRelativPath(structure->GetPath(), dataPath, resolved);
            VFilePath resolvedFolder = resolved;
            resolvedFolder.ToParent();
            if (resolved.IsValid() && !VFile(resolved).Exists() && resolvedFolder.GetPath().EqualToStringRaw(package->GetPath().GetPath())) {
                std::vector<VRefPtr<IFile>> dataFiles;
                for (const VRefPtr<IFile>& file : files)
                    if (file->MatchExtension(kZqDataFileExtension)) dataFiles.push_back(file);
                if (dataFiles.size() == 1) {
                    VString native, packagePath;
                    dataFiles.front()->GetPlatformPath(native, FPS_POSIX);
                    package->GetPlatformPath(packagePath, FPS_POSIX);
                    if (native.BeginsWithRawString(packagePath)) native.Replace(VString(":"), 1, packagePath.GetLength());
                    newDataPath = native;
                }
            }
        }
    }
    VRefPtr<VValueBag> copy = VRefPtr<VValueBag>::Adopt(static_cast<VValueBag*>(stored->Clone()));
    if (!storedPackage.EqualToStringRaw(packageName) || !hasPackage) copy->SetAttribute(DBZqBagKeys::package_name, packageName);
    if (!storedStructure.EqualToStringRaw(structureName) || !hasStructure)
        copy->SetAttribute(DBZqBagKeys::structure_file_name, structureName);
    if (!newDataPath.IsEmpty()) copy->SetAttribute(DBZqBagKeys::data_file_path, newDataPath);
    SetExtraProperties(copy.Get());
    return true;
}

namespace {

struct DefaultMenuItem {
    const char* title;
    const char* action;
    const char* key;
    bool styled;
};

// The default menu bar: File, Edit and Mode, each a title of the bar linked to the menu of its number.
struct DefaultMenu {
    const char* title;
    int32_t number;
    std::vector<DefaultMenuItem> items;
};

const std::vector<DefaultMenu>& DefaultMenus() {
    static const std::vector<DefaultMenu> menus = {
        {":xliff:CommonMenuFile", 32001, {{":xliff:CommonMenuItemQuit", "quit", "Q", true}}},
        {":xliff:CommonMenuEdit",
         32002,
         {{":xliff:CommonMenuItemUndo", "undo", "Z", true},
          {"(-", nullptr, nullptr, false},
          {":xliff:CommonMenuItemCut", "cut", "X", true},
          {":xliff:CommonMenuItemCopy", "copy", "C", true},
          {":xliff:CommonMenuItemPaste", "paste", "V", true},
          {":xliff:CommonMenuItemClear", "clear", "", true},
          {":xliff:CommonMenuItemSelectAll", "selectAll", "A", true},
          {"(-", nullptr, nullptr, false},
          {":xliff:CommonMenuItemShowClipboard", "showClipboard", "", false}}},
        {":xliff:CommonMenuMode", 32003, {{":xliff:CommonMenuItemDesign", "design", "", true}}},
    };
    return menus;
}

VRefPtr<VTreeMenuItem> NewItem(VZqDatabase* inDatabase, const char* inTitle) {
    VRefPtr<VTreeMenuItem> item = VRefPtr<VTreeMenuItem>::Adopt(new VTreeMenuItem(inDatabase));
    item->SetTitle(VString(inTitle));
    return item;
}

}  // namespace

bool VZqDatabase_application_impl::_Init_Menus() {
    // The application's own menu bar and its database settings item follow the shell's menus.
    VMenuList* menus = GetMenuList();
    menus->LoadMenus(true);
    if (fParameters == nullptr || fParameters->GetStructureFile() == nullptr) return true;
    // Menu icons of old structures ('MEPI') become pictures of the picture library once it exists;
    // until then they stay as they are.
    CPseudoResContainer* container = GetMainResContainer();
    if (menus->GetMenuBarCount() != 0 || container == nullptr) return true;

    menus->ReloadMenusFromResources(2);
    VRefPtr<VTreeMenu> bar = VRefPtr<VTreeMenu>::Adopt(VTreeMenu::NewTreeMenu(this));
    bar->SetZqID(1);
    bar->SetResourceID(1);
    std::vector<VRefPtr<VTreeMenu>> built;
    for (const DefaultMenu& definition : DefaultMenus()) {
        VRefPtr<VTreeMenuItem> title = NewItem(this, definition.title);
        title->SetDistantMenuID(definition.number);
        bar->AddMenuItem(title.Get(), 0);
        VRefPtr<VTreeMenu> menu = VRefPtr<VTreeMenu>::Adopt(VTreeMenu::NewTreeMenu(this));
        menu->SetMenuDistantID(definition.number);
        menu->SetMenuDistantName(VString(definition.title));
        for (const DefaultMenuItem& entry : definition.items) {
            VRefPtr<VTreeMenuItem> item = NewItem(this, entry.title);
            if (entry.action == nullptr) {
                item->SetMenuItemSeparatorFlag(true);
            } else {
                item->SetMenuItemCheckable(true);
                item->SetMenuItemChecked(VTreeMenuItem::kUnchecked);
                item->SetMenuItemEnable(true);
                item->SetMenuItemStandardActionName(VString(entry.action));
                if (entry.key[0] != 0) item->SetMenuItemKey(VString(entry.key));
                if (entry.styled) item->SetMenuItemStyle(0);
            }
            menu->AddMenuItem(item.Get(), 0);
        }
        built.push_back(menu);
    }
    bool written = menus->AddMenuBarResource(bar.Get(), 0);
    VString name;
    if (fLocalizationManager == nullptr || !fLocalizationManager->LocalizeStringWithKey(VString("MenuEditorNewBar"), name))
        name = VString("Menu Bar #");
    name.AppendString(VString("1"));
    if (written) container->SetResName(MakeOsType("BAZq"), bar->GetResourceID(), name);
    for (const VRefPtr<VTreeMenu>& menu : built) written = menus->AddMenuResource(menu.Get()) && written;
    menus->ReloadMenusFromResources(1);
    return true;
}
