// The database's type, last opening mode and stored properties, and the process contexts it makes
// over the engine. A binary database keeps these facts in its engine base's extra properties, a
// project in its user preferences.
#include "VZqDatabase.h"

#include <algorithm>
#include <cstring>

#include "ACommandEnabler.h"
#include "ParamRecord.h"
#include "VDBBaseContext.h"
#include "VDBLanguageContext.h"
#include "VDBZqTableProxy.h"
#include "VFormList.h"
#include "VZqDatabase_application.h"
#include "VMacResourceMgr.h"
#include "VZqProject.h"
#include "VStyleSheetManager.h"
#include "VTreeMenu.h"
#include "VZqConstants.h"
#include "VEnumManager.h"
#include "VZqLocalizationManager.h"
#include "VZqUserLockManager.h"
#include "VZqRepository_file.h"
#include "VParameters.h"
#include "VZqTokens.h"
#include "VCodeDescriptors.h"
#include "VMethodInfo.h"
#include "VMethodList.h"
#include "VZqCoreApplication.h"
#include "nuxo/VJSONClassStore.h"
#include "ZqFileExtensions.h"
#include "ZqNumbers.h"
#include "dbzq/DBZqBagKeys.h"
#include "dbzq/CDBZqManager.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VProcess.h"
#include "nuxo/VFolder.h"
#include "nuxo/VBagKey.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTask.h"
#include "nuxo/XMacSystem.h"
#include "LegacyServices.h"
#include "nuxo/VErrorContext.h"

using namespace nuxo;

VZqDatabase_application* gDatabase_application = nullptr;

void SetApplicationDatabase(VZqDatabase_application* inDatabase) {
    const bool changed = inDatabase != gDatabase_application;
    gDatabase_application = inDatabase;
    gLanguageDatabase = inDatabase;
    if (!changed) return;
    // The century a method set belongs to the database that set it.
    DefaultCenturyAndPivotYear = 0;
    // The methods run-time formulas may call were named for the database before.
    ACommandEnabler::GetEnabler()->SetAllowedMethods({});
    if (inDatabase != nullptr) ACommandEnabler::UpdateFromSettings(inDatabase->GetSettings());
}

namespace {

void ParamAlert(const char* inText) {
    XMacSystem::DisplayNotification(VString(), VString(inText), kAlertCaution, nullptr);
}

// The yes/no question of the repair; without a user it answers no.
bool AskUsePreviousParam() {
    int32_t response = eAlertNoAnswer;
    XMacSystem::DisplayNotification(VString("PRZq resource damaged!"), VString("Do you want to use its previous version?"),
                                    2 | kAlertNegativeFirst | kAlertCaution, &response);
    return response == eAlertYes;
}

}  // namespace

namespace {

// Retains the new object and releases the old one; the same object changes nothing.
template <class T>
void Replace(T*& ioHeld, T* inNew) {
    if (ioHeld == inNew) return;
    if (inNew != nullptr) inNew->Retain();
    if (ioHeld != nullptr) ioHeld->Release();
    ioHeld = inNew;
}

}  // namespace

VZqDatabase::VZqDatabase() {
    VProcess* process = VProcess::Get();
    fFileSystems = new VFileSystemNamespace(process != nullptr ? process->GetFileSystemNamespace() : nullptr);
    fUserLockManager = VZqUserLockManager::Create(this);
    fMenuList = std::make_unique<VMenuList>(this);
}

VZqDatabase::~VZqDatabase() {
    fMenuList.reset();
    // The catalogue and the language root point back at the database.
    fMethodList.reset();
    _ReleaseLanguageRoot();
    // The lists go first: their store reads the project and the lock manager.
    delete fEnumManager;
    fEnumManager = nullptr;
    // The class store's functions and the repository point back at the database.
    if (fBase && fClassStore != nullptr) fBase->SetClassStore(nullptr);
    Replace<VJSONClassStore>(fClassStore, nullptr);
    Replace<VZqRepository>(fRepository, nullptr);
    _ClearTableProxies();
    // Components go from the last loaded to the first.
    while (!fComponents.empty()) fComponents.pop_back();
    fSettings = nullptr;
    fUserPreferences = nullptr;
    Replace<VZqLocalizationManager>(fLocalizationManager, nullptr);
    Replace<VZqLocalizationManager>(fLanguageLocalizationManager, nullptr);
    Replace<VResourceChain>(fResourceChain, nullptr);
    Replace<VZqUserLockManager>(fUserLockManager, nullptr);
    Replace<VFileSystemNamespace>(fFileSystems, nullptr);
    Replace<VZqProject>(fProject, nullptr);
    effhandle(&fParam);
}

bool VZqDatabase::_Init_Lists() {
    delete fEnumManager;
    fEnumManager = nullptr;
    if (fProject != nullptr)
        fEnumManager = new VEnumManager_json(this);
    else
        fEnumManager = VEnumManager_resource::Create(this);
    return fEnumManager != nullptr;
}

void VZqDatabase::SetLocalizationManager(VZqLocalizationManager* inManager) {
    Replace(fLocalizationManager, inManager);
}

void VZqDatabase::SetLocalizationManagerForLanguage(VZqLocalizationManager* inManager) {
    Replace(fLanguageLocalizationManager, inManager);
}

void VZqDatabase::SetResourceChain(VResourceChain* inChain) { Replace(fResourceChain, inChain); }

uint32_t VZqDatabase::GetDefaultDialectCode() const {
    return fLocalizationManager != nullptr ? uint32_t(fLocalizationManager->GetDialect()) : 0xFFFFFFFEu;
}

VZqDatabase* VZqDatabase::GetNthComponent(int32_t inNumber) const {
    if (inNumber < 1 || inNumber > int32_t(fComponents.size())) return nullptr;
    return fComponents[size_t(inNumber) - 1].Get();
}

void VZqDatabase::AddComponent(VZqDatabase* inComponent) {
    if (inComponent != nullptr) fComponents.emplace_back(inComponent);
}

int32_t VZqDatabase::FlushOrigin(int32_t inReason) { return inReason >= 1 && inReason <= 3 ? inReason * 2 + 199 : 206; }

void VZqDatabase::FlushData(bool inWait, bool inEmptyCache, int32_t inReason) {
    if (!fBase) return;
    fBase->Flush(inWait, FlushOrigin(inReason));
    if (inEmptyCache) fBase->EmptyCache();
}

void VZqDatabase::FlushStructure(bool inWait) {
    if (!fBase) return;
    VRefPtr<CDBZqBase> structure = VRefPtr<CDBZqBase>::Adopt(fBase->RetainStructureBase());
    if (structure) structure->Flush(inWait, 206);
}

bool VZqDatabase::WithStandardXPath() const {
    if (fSettings && fSettings->HasSpecializedAttribute(SettingsDatabaseMisc::standard_xpath))
        return fSettings->GetValue(SettingsDatabaseMisc::standard_xpath);
    return GetCompatibilityVersion() > 0x182F;
}

bool VZqDatabase::WithDotSyntax() const {
    if (!fSettings || fParam == nullptr) return false;
    if (fSettings->HasSpecializedAttribute(SettingsDatabaseMisc::accept_dot_syntax))
        return fSettings->GetValue(SettingsDatabaseMisc::accept_dot_syntax);
    return GetStructureVersion() > 22;
}

bool VZqDatabase::WithJSONDate() const {
    if (!fSettings || fParam == nullptr) return false;
    return fSettings->GetValue(SettingsDatabaseMisc::allow_json_dates);
}

bool VZqDatabase::WithUnicodeTokens() const {
    return fSettings ? fSettings->GetValue(SettingsDatabaseMisc::store_unicode_tokens) : false;
}

bool VZqDatabase::WithUnicodeLanguageAtNextRelaunch() const {
    return fSettings ? fSettings->GetValue(SettingsDatabaseMisc::unicode_mode) : false;
}

bool VZqDatabase::AreMultiLevelTransactionsAllowed() const {
    const VZqDatabase* source = GetHostDatabase() != nullptr ? GetHostDatabase() : this;
    return source->fSettings ? source->fSettings->GetValue(SettingsDatabaseMisc::allow_nested_transactions) : false;
}

EColorScheme VZqDatabase::ColorSchemeFromName(const VString& inName) {
    if (inName.EqualToString(VString("light"), false)) return eColorSchemeLight;
    if (inName.EqualToString(VString("dark"), false)) return eColorSchemeDark;
    return eColorSchemeNone;
}

EColorScheme VZqDatabase::GetColorScheme() const {
    if (!fIsProject) return eColorSchemeLight;
    if (fColorSchemeOverride != eColorSchemeNone) return fColorSchemeOverride;
    if (fSettings) {
        EColorScheme scheme = ColorSchemeFromName(fSettings->GetValue(SettingsUser::color_scheme));
        if (scheme != eColorSchemeNone) return scheme;
    }
    VZqDatabase* host = GetHostDatabase();
    if (host != nullptr && host != this) return host->GetColorScheme();
    return eColorSchemeNone;
}

bool VZqDatabase::GetPublishingName(VString& outName) const {
    outName = fSettings ? fSettings->GetValue(SettingsServer::publication_name) : VString();
    if (!outName.IsEmpty()) return true;
    GetName(outName, true);
    return false;
}

void VZqDatabase::SetParam(Handle inRecord) {
    if (inRecord == fParam) return;
    effhandle(&fParam);
    fParam = inRecord;
}

void VZqDatabase::SetParameterRecordVersions(int32_t inStructureVersion, int32_t inParameterVersion,
                                             uint16_t inCompatibilityVersion) {
    if (fParam == nullptr) fParam = NewParamRecord(false);
    if (fParam == nullptr) return;
    WriteParam32(fParam, kZqParamOffsetStructureVersion, uint32_t(inStructureVersion));
    WriteParam32(fParam, kZqParamOffsetParameterVersion, uint32_t(inParameterVersion));
    WriteParam16(fParam, kZqParamOffsetCompatibility, inCompatibilityVersion);
}

void VZqDatabase::ReloadParam() {
    CPseudoResContainer* container = GetMainResContainer();
    if (!fWritable || container == nullptr) return;
    VBlobWithPtr blob;
    // A missing record, or one without data, reads as none.
    const int16_t read = container->GetResBlob(kZqParamResourceType, 0, false, blob, nullptr);
    if (read != kResOK && read != kResNotFound && read != kResNullData) return;
    Handle record = nullptr;
    if (blob.GetSize() > 0) {
        record = nouvhandle(int32_t(blob.GetSize()));
        if (record == nullptr) return;
        std::memcpy(*record, blob.GetDataPtr(), blob.GetSize());
    }
    SetParam(record);
    _CheckPRZq(fParam);
}

void VZqDatabase::_WriteParam() {
    CPseudoResContainer* container = GetMainResContainer();
    if (container == nullptr) return;
    // The whole fixed part is required: a short record would be stored over the previous version.
    if (!IsParamRecordSound(fParam)) {
        ParamAlert("PRZq resource has been damaged in memory! Please quit as soon as possible.");
        return;
    }
    // The copy is refreshed first, so that it always holds the last record written sound.
    const int32_t size = GetHandleSize(fParam);
    if (container->AddResData(*fParam, size, kZqParamResourceType, 1, nullptr, nullptr, true) != kResOK) return;
    container->AddResData(*fParam, size, kZqParamResourceType, 0, nullptr, nullptr, true);
}

bool VZqDatabase::_CheckPRZq(Handle inRecord) {
    if (IsParamRecordSound(inRecord)) return true;
    CPseudoResContainer* container = GetMainResContainer();
    VBlobWithPtr copy;
    if (container == nullptr || container->GetResBlob(kZqParamResourceType, 1, false, copy, nullptr) != kResOK ||
        copy.GetSize() == 0) {
        ParamAlert("PRZq resource damaged and no previous version available!");
        return false;
    }
    if (!IsParamRecordSound(copy.GetDataPtr(), int32_t(copy.GetSize()))) {
        ParamAlert("Both PRZq resource and its previous version are damaged!");
        return false;
    }
    if (!AskUsePreviousParam()) return false;
    if (inRecord == nullptr || sethsize(inRecord, int32_t(copy.GetSize())) != 0) return false;
    std::memcpy(*inRecord, copy.GetDataPtr(), copy.GetSize());
    container->AddResData(*inRecord, int32_t(copy.GetSize()), kZqParamResourceType, 0, nullptr, nullptr, true);
    return true;
}

VZqUserLock* VZqDatabase::BeginEditParam(uint32_t inLockOptions, Handle* outRecord, VZqUserLock* inExistingLock) {
    if (outRecord != nullptr) *outRecord = nullptr;
    VZqUserLock* lock = fUserLockManager->AcquireDatabaseSettings(inLockOptions, nullptr, inExistingLock);
    if (lock == nullptr) return nullptr;
    ReloadParam();
    if (outRecord != nullptr) *outRecord = fParam;
    return lock;
}

void VZqDatabase::EndEditParam(VZqUserLock** ioLock, bool inSave) {
    if (inSave) _WriteParam();
    if (ioLock != nullptr && *ioLock != nullptr) {
        (*ioLock)->Release();
        *ioLock = nullptr;
    }
}

StParamEdit::StParamEdit(VZqDatabase* inDatabase, uint32_t inLockOptions, VZqUserLock* inExistingLock)
    : fDatabase(inDatabase) {
    if (fDatabase != nullptr) fLock = fDatabase->BeginEditParam(inLockOptions, &fRecord, inExistingLock);
}

StParamEdit::~StParamEdit() {
    if (fLock != nullptr) fDatabase->EndEditParam(&fLock, true);
}

void StParamEdit::Flush(bool inSave) {
    if (fLock != nullptr) fDatabase->EndEditParam(&fLock, inSave);
}



int32_t VZqDatabase::GetDatabaseTypeFromBag(const VValueBag* inBag, int32_t* outLastOpeningMode) {
    bool source = DBZqBagKeys::source_code_available.Get(inBag);
    uint32_t compiled = DBZqBagKeys::intel64_code_stamp.Get(inBag);
    bool current = compiled != 0 && compiled == DBZqBagKeys::source_code_stamp.Get(inBag);
    int32_t type, mode;
    if (!source) {
        type = kZqDatabaseCompiledOnly;
        mode = kLastOpeningCompiled;
    } else if (current) {
        type = kZqDatabaseBoth;
        mode = DBZqBagKeys::last_opening_mode.Get(inBag);
    } else {
        type = kZqDatabaseInterpretedOnly;
        mode = kLastOpeningInterpreted;
    }
    if (outLastOpeningMode != nullptr) *outLastOpeningMode = mode;
    return type;
}

int32_t VZqDatabase::GetType() const {
    if (fIsProject) return fProjectCompiledMode;
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(RetainExtraProperties());
    return GetDatabaseTypeFromBag(extra.Get(), nullptr);
}

int32_t VZqDatabase::GetLastOpeningMode() const {
    if (fIsProject) return fUserPreferences ? int32_t(fUserPreferences->GetValue(SettingsGeneral::last_opening_mode)) : 0;
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(RetainExtraProperties());
    return DBZqBagKeys::last_opening_mode.Get(extra.Get());
}

void VZqDatabase::SetLastOpeningMode(int32_t inMode) {
    if (fIsProject) {
        if (!fUserPreferences) return;
        fUserPreferences->SetValue(SettingsGeneral::last_opening_mode, ECompilerLastOpeningMode(inMode), false);
        FlushUserPreferences();
        return;
    }
    if (GetLastOpeningMode() == inMode) return;
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(CopyExtraProperties());
    if (!extra) return;
    if (inMode == kLastOpeningInterpreted)
        extra->RemoveAttribute(DBZqBagKeys::last_opening_mode);
    else
        extra->SetAttribute(DBZqBagKeys::last_opening_mode, VLong(&inMode, false));
    SetExtraProperties(extra.Get());
}

bool VZqDatabase::GetRemoteDebuggerAutoAttach() const {
    return fUserPreferences ? fUserPreferences->GetValue(SettingsGeneral::remote_debugger_auto_attach) : false;
}

void VZqDatabase::SetRemoteDebuggerAutoAttach(bool inValue) {
    if (!fUserPreferences) return;  // a project without user preferences cannot remember it
    fUserPreferences->SetValue(SettingsGeneral::remote_debugger_auto_attach, inValue, false);
    FlushUserPreferences();
}

void VZqDatabase::SetTimeAsMillisecondsInJSON(bool inValue) {
    fTimeAsMilliseconds = inValue;
    if (fBase) fBase->SetTimeAsMillisecondsInJSON(inValue);
}

VValueBag* VZqDatabase::RetainExtraProperties() const { return fBase ? fBase->RetainExtraProperties() : nullptr; }

VValueBag* VZqDatabase::CopyExtraProperties() const {
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(RetainExtraProperties());
    return extra ? new VValueBag(*extra) : new VValueBag;
}

void VZqDatabase::SetExtraProperties(const VValueBag* inBag) {
    if (fBase && inBag != nullptr) fBase->SetExtraProperties(inBag);
}

VValueBag* VZqDatabase::RetainDataFileExtraProperties() const {
    return fBase ? fBase->RetainDataFileExtraProperties() : nullptr;
}

VValueBag* VZqDatabase::CopyDataFileExtraProperties() const {
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(RetainDataFileExtraProperties());
    return extra ? new VValueBag(*extra) : new VValueBag;
}

void VZqDatabase::SetDataFileExtraProperties(const VValueBag* inBag) {
    if (fBase && inBag != nullptr) fBase->SetDataFileExtraProperties(inBag);
}

VDBBaseContext_dbzq* VZqDatabase::CreateBaseContext(VRefPtr<CDBZqContext>& ioProcessEngineContext,
                                                    int32_t inProcessNumber, const VString& inProcessName,
                                                    const VUUID* inContextUUID, bool inFlag) {
    if (!fBase) return nullptr;
    if (!ioProcessEngineContext) {
        VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
        if (!manager) return nullptr;
        CDBZqContext* context = inContextUUID == nullptr
                                    ? manager->NewContext(nullptr, nullptr, !inFlag)
                                    : manager->NewContextWithUUID(*inContextUUID, nullptr, nullptr, !inFlag);
        if (context == nullptr) return nullptr;
        ioProcessEngineContext = VRefPtr<CDBZqContext>::Adopt(context);
    }
    auto* context = new VDBBaseContext_dbzq(this, ioProcessEngineContext.Get());
    CDBZqBaseContext* baseContext = context->GetDBZqBaseContext();
    if (baseContext == nullptr) {
        context->Release();
        return nullptr;
    }
    // What others see of this process when they meet its locks.
    VValueBag extra;
    extra.SetAttribute(DBZqBagKeys::task_id, VLong(&inProcessNumber, false));
    extra.SetAttribute(DBZqBagKeys::task_name, inProcessName);
    baseContext->SetExtraData(&extra);
    return context;
}

void VZqDatabase::PopAllRecords(VDBLanguageContext* inContext) {
    if (VDBBaseContext* base = inContext != nullptr ? inContext->GetBaseContext() : nullptr) base->PopAllRecords();
}

void VZqDatabase::ReinitBaseContext(VDBLanguageContext* inContext) {
    if (VDBBaseContext* base = inContext != nullptr ? inContext->GetBaseContext() : nullptr) base->Reinit();
}

VIntlMgr* VZqDatabase::RetainIntlMgrForLanguageContext() const {
    VIntlMgr* manager = fBase ? fBase->GetIntlMgr() : nullptr;
    if (manager == nullptr && fBase) {
        VRefPtr<CDBZqBase> local = VRefPtr<CDBZqBase>::Adopt(fBase->RetainRelatedBase(VString("_OpenDBZq_locally")));
        if (local) manager = local->GetIntlMgr();
    }
    if (manager == nullptr) manager = VTask::GetCurrentIntlManager();
    if (manager != nullptr) manager->Retain();
    return manager;
}

uint16_t VZqDatabase::GetCompatibilityVersion() const {
    constexpr uint16_t kDefault = 0x1800;
    if (fIsProject) return fProjectCompatibilityVersion;
    if (fParam != nullptr && ReadParam32(fParam, kZqParamOffsetParameterVersion) >= 25) {
        uint16_t version = ReadParam16(fParam, kZqParamOffsetCompatibility);
        return version == 0 ? kDefault : version;
    }
    return kDefault;
}

int32_t VZqDatabase::GetStructureVersion() const {
    return int32_t(ReadParam32(fParam, kZqParamOffsetStructureVersion));
}

// ---- tables

void VZqDatabase::_ClearTableProxies() {
    StLocker<VCriticalSection> lock(fTablesLock);
    fTables.clear();
    fDeletedTables.clear();
    fReleased.clear();
}

int16_t VZqDatabase::GetLastTableNo() const {
    StLocker<VCriticalSection> lock(fTablesLock);
    return int16_t(fTables.size());
}

int16_t VZqDatabase::GetNextTableNo(int16_t inNumber) const {
    StLocker<VCriticalSection> lock(fTablesLock);
    for (size_t n = size_t(std::max<int16_t>(inNumber, 0)) + 1; n <= fTables.size(); ++n)
        if (fTables[n - 1]) return int16_t(n);
    return 0;
}

VDBZqTableProxy* VZqDatabase::GetCritHandle(int16_t inNumber) const {
    StLocker<VCriticalSection> lock(fTablesLock);
    if (inNumber < 1 || size_t(inNumber) > fTables.size()) return nullptr;
    return fTables[size_t(inNumber) - 1].get();
}

int16_t VZqDatabase::FindTableNoByEngineName(const VString& inName) const {
    StLocker<VCriticalSection> lock(fTablesLock);
    VString name;
    for (const std::unique_ptr<VDBZqTableProxy>& table : fTables) {
        if (!table) continue;
        VDBZqTableProxy::GetName(table.get(), name);
        if (name.EqualToStringRaw(inName)) return table->GetTableNumber();
    }
    return 0;
}

VFormList* VZqDatabase::GetTableFormList(const VDBZqTableProxy* inTable) const {
    return inTable != nullptr ? inTable->GetFormList() : nullptr;
}

void VZqDatabase::BuildTableProxies() {
    StLocker<VCriticalSection> lock(fTablesLock);
    fTables.clear();
    if (!fBase) return;
    const int32_t count = fBase->GetTableCount();
    fTables.resize(size_t(std::max(count, 0)));
    for (int32_t n = 1; n <= count; ++n) {
        VRefPtr<CDBZqTable> table = VRefPtr<CDBZqTable>::Adopt(fBase->RetainTable(n));
        if (table) fTables[size_t(n) - 1] = std::make_unique<VDBZqTableProxy>(this, table.Get());
    }
    auto* application = dynamic_cast<VZqDatabase_application*>(this);
    for (auto& proxy : fTables)
        if (proxy) proxy->BuildSubTableProxies(application);
}

void VZqDatabase::SynchronizeTableProxies() {
    if (!fBase) return;
    StLocker<VCriticalSection> lock(fTablesLock);
    std::vector<int32_t> stamps;
    fBase->GetTableStamps(stamps);
    if (stamps.size() > fTables.size()) fTables.resize(stamps.size());
    int32_t changes = 0;
    for (size_t i = 0; i < fTables.size(); ++i) {
        const int32_t stamp = i < stamps.size() ? stamps[i] : 0;
        std::unique_ptr<VDBZqTableProxy>& proxy = fTables[i];
        if (proxy && stamp == 0) {
            VRefPtr<CDBZqTable> table = VRefPtr<CDBZqTable>::Adopt(proxy->RetainDBZqTable());
            VUUID uuid;
            if (table) table->GetUUID(uuid);
            proxy->SynchronizeDeletedDBZqTable(uuid, fReleased);
            fDeletedTables.push_back(std::move(proxy));
        } else if (!proxy && stamp != 0) {
            VRefPtr<CDBZqTable> table = VRefPtr<CDBZqTable>::Adopt(fBase->RetainTable(int32_t(i + 1)));
            if (table) proxy = std::make_unique<VDBZqTableProxy>(this, table.Get());
        } else if (proxy && uint32_t(stamp) != proxy->GetDefinitionStamp()) {
            proxy->SynchronizeFromDBZqTable(false, nullptr, &changes, fReleased);
        }
    }
    if (changes > 0) InvalidateCompiledCode();
}

bool VZqDatabase::IsHostDatabaseRemote() const {
    VZqDatabase* host = GetHostDatabase();
    return host != nullptr && host->IsRemote();
}

void VZqDatabase::GetStructureFileName(VString& outName) const {
    outName.Clear();
    if (VFile* file = GetStructureFile()) file->GetPath().GetFileName(outName, true);
}

void VZqDatabase::GetDataFileName(VString& outName, bool inWithoutExtension) const {
    outName.Clear();
    if (VFile* file = GetDataFile()) file->GetPath().GetFileName(outName, !inWithoutExtension);
}

void VZqDatabase::GetName(VString& outName, bool) const { outName = VString("unknown"); }

VZqProject* VZqDatabase::RetainProject() const {
    if (fProject != nullptr) fProject->Retain();
    return fProject;
}

void VZqDatabase::SetZqProject(VZqProject* inProject) {
    Replace(fProject, inProject);
    if (fProject == nullptr) return;
    SetProject(true, fProject->GetCompiledMode());
    fProjectCompatibilityVersion = fProject->GetCompatibilityVersion();
}

VFolder* VZqDatabase::RetainPackageFolder() const {
    if (fProject != nullptr) {
        VFolder* package = fProject->GetPackageFolder();
        if (package != nullptr) package->Retain();
        return package;
    }
    VFile* structure = GetStructureFile();
    return structure == nullptr ? nullptr : structure->RetainParentFolder(false);
}

VFolder* VZqDatabase::RetainResourcesFolder() const {
    if (fProject != nullptr) {
        // A packed project's resources lie in its archive: no folder on disk to hand out.
        VRefPtr<IFolder> resources = VRefPtr<IFolder>::Adopt(fProject->RetainResourcesFolder(eFAM_None));
        auto* folder = dynamic_cast<VFolder*>(resources.Get());
        if (folder != nullptr) folder->Retain();
        return folder;
    }
    VRefPtr<VFolder> package = VRefPtr<VFolder>::Adopt(RetainPackageFolder());
    return package == nullptr ? nullptr : new VFolder(*package, VString("Resources"), FPS_POSIX);
}

bool VZqDatabase::IsDataFileOpenedForWriting() const { return GetDataFile() != nullptr && fBase && !fBase->IsReadOnly(); }

void VZqDatabase::_RemoveStructureExtension(VString& ioName) {
    for (const VString* extension : {&kZqStructureFileExtension, &kZqCompiledStructureFileExtension}) {
        VString suffix(".");
        suffix.AppendString(*extension);
        if (ioName.GetLength() >= suffix.GetLength() && ioName.EndsWithRawString(suffix)) {
            ioName.Truncate(ioName.GetLength() - suffix.GetLength());
            return;
        }
    }
}

// ---- Identity, code and catalogues ----

VZqDatabase* VZqDatabase::GetDatabaseFromID(const VString& inID) {
    VZqDatabase* host = gDatabase_application;
    if (inID.IsEmpty()) return host;
    if (inID.EqualToString(VString("/dialZq"), false)) return gDatabase_dialzq;
    if (host == nullptr) return nullptr;
    for (int32_t i = 1; i <= host->CountComponents(); ++i) {
        VZqDatabase* component = host->GetNthComponent(i);
        VString id;
        if (component != nullptr) component->GetID(id);
        if (component != nullptr && id.EqualToStringRaw(inID)) return component;
    }
    return nullptr;
}

bool VZqDatabase::_Init_Repository(bool inLoadMap) {
    Replace<VZqRepository>(fRepository, nullptr);
    // Binary databases keep their code in resources, which have no repository here yet.
    if (fProject == nullptr) return false;
    fRepository = VZqRepository_file::Create(this, inLoadMap);
    return fRepository != nullptr;
}

bool VZqDatabase::_Init_ClassStore(bool inFromCompiledDefinitions) {
    VJSONClassStore* store = fRepository != nullptr ? fRepository->CreateClassStore(inFromCompiledDefinitions) : nullptr;
    Replace<VJSONClassStore>(fClassStore, nullptr);
    fClassStore = store;
    return true;
}

VFileMethodRepository* VZqDatabase::GetFileMethodRepository() const {
    return fRepository != nullptr ? fRepository->GetFileMethodRepository() : nullptr;
}

void VZqDatabase::InvalidateCompiledCode() {
    fCompiledCodeValid = false;
    if (fRepository != nullptr) fRepository->InvalidateCompiledCode();
}

bool VZqDatabase::IsObjectEditable(uint32_t, int32_t, int32_t, const void*) const {
    // Users and groups come with the security manager; until then the designer may edit the host's
    // objects and no component's.
    return !IsComponent();
}

VCodeDescriptor* VZqDatabase::CreateProjectMethodDescriptor(int32_t inID, const VString& inName) {
    return new VProjectMethodDesc(this, inName, inID);
}

int16_t VZqDatabase::LoadMethod(const VCodeDescriptor& inCode, VZqTokens** outTokens, VParameters** outParameters) {
    if (fRepository == nullptr) return ILanguageDatabase::LoadMethod(inCode, outTokens, outParameters);
    int16_t error = 0;
    VParameters* parameters = nullptr;
    VZqTokens* tokens = fRepository->RetainTokensByID(inCode.GetMethodID(), &parameters, &error);
    if (outTokens != nullptr)
        *outTokens = tokens;
    else if (tokens != nullptr)
        tokens->Release();
    if (outParameters != nullptr)
        *outParameters = parameters;
    else if (parameters != nullptr)
        parameters->Release();
    return tokens != nullptr ? 0 : error;
}

VZqTokens* VZqDatabase::RetainMethodTokens(int32_t inMethodID, int16_t* outError) const {
    if (fRepository == nullptr) return ILanguageDatabase::RetainMethodTokens(inMethodID, outError);
    int16_t error = 0;
    VZqTokens* tokens = fRepository->RetainTokensByID(inMethodID, nullptr, &error);
    if (outError != nullptr) *outError = error;
    return tokens;
}

int32_t VZqDatabase::GetTriggerMethodID(const VDBZqTableProxy* inTable) const {
    return fRepository != nullptr ? fRepository->GetTriggerMethodID(inTable) : 0;
}

int32_t VZqDatabase::GetDatabaseMethodID(int16_t inIndex) const {
    return fRepository != nullptr ? fRepository->GetDatabaseMethodID(inIndex) : 0;
}

void VZqDatabase::SetProjectFormList(std::unique_ptr<VFormList> inList) { fProjectFormList = std::move(inList); }

VFormInfo* VZqDatabase::RetainFormInfo(const VDBZqTableProxy* inTable, int32_t inFormNumber) const {
    VFormList* list = inTable != nullptr ? GetTableFormList(inTable) : fProjectFormList.get();
    return list != nullptr ? list->RetainFormInfo(inFormNumber) : nullptr;
}

VFormInfo* VZqDatabase::RetainFormInfo(const VDBZqTableProxy* inTable, const VString& inFormName) const {
    VFormList* list = inTable != nullptr ? GetTableFormList(inTable) : fProjectFormList.get();
    return list != nullptr ? list->RetainFormInfo(inFormName) : nullptr;
}

// ---- the data journal and the backup journal

bool VZqDatabase::GetStructJournalFlagEnabled() const {
    VRefPtr<VValueBag> extra = VRefPtr<VValueBag>::Adopt(RetainExtraProperties());
    VBagArray* journals = extra ? extra->GetElements(DBZqBagKeys::journal_file) : nullptr;
    if (journals == nullptr || journals->GetCount() != 1) return false;
    VBoolean enabled;
    return journals->GetNth(1)->GetAttribute(DBZqBagKeys::journal_file_enabled, enabled) && enabled.GetBoolean();
}

void VZqDatabase::SetStructJournalFlagEnabled(bool inEnabled) {
    if (!fBase) return;
    VRefPtr<VValueBag> copy = VRefPtr<VValueBag>::Adopt(CopyExtraProperties());
    if (!copy) return;
    VBagArray* journals = copy->GetElements(DBZqBagKeys::journal_file);
    VRefPtr<VValueBag> element;
    if (journals != nullptr && journals->GetCount() == 1)
        element = VRefPtr<VValueBag>(journals->GetNth(1));
    else
        element = VRefPtr<VValueBag>::Adopt(new VValueBag);
    VBoolean value;
    value.FromBoolean(inEnabled ? 1 : 0);
    element->SetAttribute(DBZqBagKeys::journal_file_enabled, value);
    copy->RemoveElements(DBZqBagKeys::journal_file);
    copy->AddElement(DBZqBagKeys::journal_file, element.Get());
    SetExtraProperties(copy.Get());
}

void VZqDatabase::InitBackupJournal(const VFilePath& inFolder) {
    if (IsRemote() || !inFolder.IsValid()) return;
    VFolder folder(inFolder);
    {
        StErrorContextInstaller quiet(false, true);
        if (!folder.Exists() && folder.CreateRecursive() != VE_OK) return;
    }
    // The maintenance subsystem's backup journal writes to this file.
    VString name = gs(3100, 95);
    if (name.IsEmpty()) name = VString("Backup Journal.txt");
    fBackupJournalPath = inFolder;
    fBackupJournalPath.ToSubFile(name);
}
