// The open database, as far as the services built so far need it: its engine base, whether it is a
// project (with the project's compiled mode), the user preferences where a project keeps what a
// binary database keeps in its engine base, and its table list (one proxy per engine table, kept in
// step with the engine). The full object (catalogues, settings, resources, language root) replaces
// this class; the operations below keep their names.
// The table lock guards the table list and every table proxy; it is recursive and owned by a task.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "CPseudoResContainer.h"
#include "LanguageDatabase.h"
#include "LegacyHandles.h"
#include "SettingsKeys.h"
#include "VDBZqTableProxy.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "markfold/VPreferences.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VValueBag.h"

namespace nuxo {
class VFile;
class VFileSystemNamespace;
class VFolder;
class VIntlMgr;
class VJSONObject;
}  // namespace nuxo

class ISecurityManager;
class VCodeDescriptor;
class VDBBaseContext_dbzq;
class VFileMethodRepository;
class VMenuList;
class VStyleSheetManager;
class VZqConstantsManager;
class VFormInfo;
class VEnumManager;
class VFormList;
class VMethodInfo;
class VMethodList;
struct runtimezqLink;
class VDBLanguageRoot;
class VResourceChain;
class VZqRepository;
namespace nuxo {
class VJSONClassStore;
}
class VZqLocalizationManager;
class VZqProject;

// Colour schemes of a database: none (let the program decide), light or dark.
enum EColorScheme : int32_t {
    eColorSchemeNone = 0,
    eColorSchemeLight = 1,
    eColorSchemeDark = 2,
};

// Database types and last opening modes.
enum EZqDatabaseType : int32_t {
    kZqDatabaseInterpretedOnly = 0,
    kZqDatabaseCompiledOnly = 1,
    kZqDatabaseBoth = 2,
    kZqDatabaseTypeUnknown = 3,
};
constexpr ECompilerLastOpeningMode kLastOpeningInterpreted = ECompilerLastOpeningMode(0);
constexpr ECompilerLastOpeningMode kLastOpeningCompiled = ECompilerLastOpeningMode(1);

class VZqUserLock;
class VZqUserLockManager;

class VZqDatabase : public nuxo::VObject, public nuxo::IRefCountable, public ILanguageDatabase {
public:
    VZqDatabase();
    ~VZqDatabase() override;

    // ---- kind and host (a kind of database answers "nothing" for what it does not have)
    virtual bool IsDialZq() const { return false; }
    virtual bool IsDialZqForPlugin() const { return false; }
    virtual bool IsComponent() const { return false; }
    virtual VZqDatabase* GetHostDatabase() const { return nullptr; }
    bool IsStandAlone() const { return !fIsRemote; }
    bool IsRemoteOpenedInSitu() const { return false; }
    bool IsHostDatabaseRemote() const override;

    // ---- names and files
    // Not retained; null when the database has none.
    virtual nuxo::VFile* GetStructureFile() const { return nullptr; }
    virtual nuxo::VFile* GetDataFile() const { return nullptr; }
    // Cleared when there is no such file.
    virtual void GetStructureFileName(nuxo::VString& outName) const;
    virtual void GetDataFileName(nuxo::VString& outName, bool inWithoutExtension) const;
    // The language's name of the database keeps its own answer until the method catalogue gives one.
    using ILanguageDatabase::GetName;
    virtual void GetName(nuxo::VString& outName, bool inWithoutExtension) const;
    virtual void GetCacheFolderName(nuxo::VString& outName) const { GetName(outName, false); }
    // The project's package folder; else the folder holding the structure file (retained), or null.
    virtual nuxo::VFolder* RetainPackageFolder() const;
    // The project's resources folder; else "Resources" beside the structure file (retained, not
    // made on disk), or null.
    virtual nuxo::VFolder* RetainResourcesFolder() const;
    // The project when the structure is one (retained), or null.
    VZqProject* RetainProject() const;
    // Holds the project (retained): the database becomes a project one, with the project's
    // compiled mode and compatibility version.
    void SetZqProject(VZqProject* inProject);
    // The data file exists for this database and its engine base was not opened read-only.
    bool IsDataFileOpenedForWriting() const;
    // Whether the data file was opened (or created) for writing.
    bool IsDataWritable() const { return fDataWritable; }
    void SetDataWritable(bool inWritable) { fDataWritable = inWritable; }

    // ---- the data journal and the backup journal
    // The structure's journal flag, kept in the engine base's extra properties (one "journal_file"
    // element); false without base, without properties or with other than one element.
    bool GetStructJournalFlagEnabled() const;
    // Writes the flag as the only "journal_file" element; nothing without base.
    void SetStructJournalFlagEnabled(bool inEnabled);
    // The backup journal goes to that folder (made with its parents); a folder that cannot be made
    // keeps the previous place. Nothing for a remote database.
    void InitBackupJournal(const nuxo::VFilePath& inFolder);
    // The backup journal's file, invalid until InitBackupJournal found its folder.
    const nuxo::VFilePath& GetBackupJournalPath() const { return fBackupJournalPath; }
    // Cuts a trailing ".ZqB", else a trailing ".ZqC".
    static void _RemoveStructureExtension(nuxo::VString& ioName);
    // The publication name of the settings; when empty, the name without extension and false.
    bool GetPublishingName(nuxo::VString& outName) const;

    // ---- flushing: reasons 1 to 3 give the engine the origins 201, 203 and 205, others 206
    virtual void FlushData(bool inWait, bool inEmptyCache, int32_t inReason);
    virtual void FlushStructure(bool inWait);
    static int32_t FlushOrigin(int32_t inReason);

    // ---- options that the settings and the parameter record decide
    // The setting when held explicitly (at the settings' level or one above their root); else
    // compatibility above 0x182F.
    bool WithStandardXPath() const;
    // Off without settings or record; the setting when held explicitly; else structure version
    // above 22.
    bool WithDotSyntax() const override;
    bool WithJSONDate() const override;
    bool WithUnicodeLanguage() const override { return fUnicodeLanguage; }
    void SetUnicodeLanguage(bool inUnicode) { fUnicodeLanguage = inUnicode; }
    bool WithUnicodeTokens() const override;
    bool WithUnicodeLanguageAtNextRelaunch() const;
    // The host's setting when there is a host, else this database's; false without settings.
    bool AreMultiLevelTransactionsAllowed() const;
    // A binary database is light; else the override, the settings' scheme, the host's.
    virtual EColorScheme GetColorScheme() const;
    virtual void SetColorScheme(EColorScheme inScheme) { fColorSchemeOverride = inScheme; }
    // "light" and "dark" (any case); none for any other name.
    static EColorScheme ColorSchemeFromName(const nuxo::VString& inName);

    // ---- components, in load order (numbered from 1), each retained
    int32_t CountComponents() const override { return int32_t(fComponents.size()); }
    // Null outside 1 .. count.
    VZqDatabase* GetNthComponent(int32_t inNumber) const override;
    void AddComponent(VZqDatabase* inComponent);
    bool IsUnrestrictedAccessToHostFromCommands() const { return fUnrestrictedAccessToHost; }
    void SetUnrestrictedAccessToHostFromCommands(bool inAllowed) { fUnrestrictedAccessToHost = inAllowed; }

    // ---- initialisation steps: the kinds of database call them in their own orders and stop at the
    // first that answers false
    // A project file ("ZqProject", or packed "ZqZ") becomes the database's project, whose roots join
    // the database's namespace; the database is then writable as the project is. Any other file, or
    // none, does nothing. False (and not writable) when the project cannot be opened.
    bool _Init_Project(nuxo::VFile* inStructureFile);
    // Settings are made once: a project's over its settings file, chained under the program's
    // default database settings; a binary database's from its structure's resources. The Unicode
    // flag of the language follows them. True when the database has settings.
    virtual bool _Init_Settings(bool inConversionAllowed);
    // Empty user preferences.
    virtual bool _Init_UserPrefs();
    // The host application database's step; true when there is none.
    virtual bool _Init_SecurityManager();
    // The constants the localization manager's XLIFF files define (and, when asked, the resource
    // chain's), registered with the database's constants manager.
    virtual bool _Init_Constants(bool inUseResourceChain);
    // A project keeps no style sheets of its own here; a binary database's come with its resources.
    bool _Init_StyleSheetManager();
    // Names the database's folders in its namespace: "PROJECT", "PACKAGE", "RESOURCES" and
    // "SOURCES" for a binary structure (a project registered its own), "LOGS" always, "DATA" with
    // a data file.
    bool _Init_FileSystems();
    // Whether the engine base was opened to rebuild a structure from its data.
    bool IsStructureFileOpener() const;
    // Loads the program's "Common" texts of the dialect (else of the database's language, else
    // English) into the manager; missing folders or files are skipped.
    void _LoadCommonLocalizationFile(VZqLocalizationManager* inManager, uint32_t inDialect) const;
    // The same over the program's and the database's resources folders (the latter may be null).
    static void LoadCommonLocalizationFiles(VZqLocalizationManager* inManager, uint32_t inDialect,
                                            const nuxo::VFolder* inProgramResources,
                                            const nuxo::VFolder* inDatabaseResources);
    // Null until the opening made them.
    virtual ISecurityManager* GetSecurityManager() const { return nullptr; }
    VStyleSheetManager* GetStyleSheetManager() const { return fStyleSheetManager.get(); }
    VZqConstantsManager* GetZqConstantsManager() const { return fConstantsManager.get(); }
    void SetConstantsManager(std::unique_ptr<VZqConstantsManager> inManager);

    // ---- the menus and menu bars of the database (read when the database opens)
    VMenuList* GetMenuList() const { return fMenuList.get(); }

    // ---- choice lists: the project's lists file for a project, else the structure's resources
    // Makes the store (replacing one); false when the structure's list names cannot be read.
    bool _Init_Lists();
    // Null before _Init_Lists.
    VEnumManager* GetEnumManager() const { return fEnumManager; }

    // ---- localization and resources (each setter retains the new object, releases the old one)
    VZqLocalizationManager* GetLocalizationManager() const { return fLocalizationManager; }
    VZqLocalizationManager* GetLocalizationManagerForLanguage() const { return fLanguageLocalizationManager; }
    void SetLocalizationManager(VZqLocalizationManager* inManager);
    void SetLocalizationManagerForLanguage(VZqLocalizationManager* inManager);
    VResourceChain* GetResourceChain() const { return fResourceChain; }
    void SetResourceChain(VResourceChain* inChain);
    // The localization manager's dialect, 0xFFFFFFFE without one.
    uint32_t GetDefaultDialectCode() const;
    // The database's own namespace of named file systems, a child of the process's.
    nuxo::VFileSystemNamespace* GetFileSystemNamespace() const { return fFileSystems; }
    bool IsCompiled() const { return fCompiled; }
    void SetCompiled(bool inCompiled) { fCompiled = inCompiled; }
    bool UsesGlobalTableCatalog() const { return fGlobalTableCatalog; }
    void SetGlobalTableCatalog(bool inGlobal) { fGlobalTableCatalog = inGlobal; }

    // ---- what the database holds
    CDBZqBase* GetDBZqBase() const { return fBase.Get(); }
    void SetDBZqBase(CDBZqBase* inBase) { fBase.Set(inBase); }
    // A project database answers its project's compiled mode as its type.
    bool IsProject() const { return fIsProject; }
    void SetProject(bool inIsProject, int32_t inCompiledMode) {
        fIsProject = inIsProject;
        fProjectCompiledMode = inCompiledMode;
    }
    // The attributes the project method catalogue keeps for a project method, retained, or null.
    virtual nuxo::VJSONObject* RetainMethodAttributesByID(int32_t inMethodID) const;
    // The user preferences of a project (null when it has none); flushing writes them out.
    nuxo::VPreferences* GetUserPreferences() const { return fUserPreferences.Get(); }
    void SetUserPreferences(nuxo::VPreferences* inPreferences) { fUserPreferences.Set(inPreferences); }
    void FlushUserPreferences() {
        if (fUserPreferences) fUserPreferences->Save();
    }

    // ---- the parameter record (owned; null when the structure has none)
    Handle GetParam() const { return fParam; }
    // Takes the record over; the previous one is freed.
    void SetParam(Handle inRecord);
    bool HasParameterRecord() const { return fParam != nullptr; }
    // Writes the three versions into the record, making a 94-byte one when there is none.
    void SetParameterRecordVersions(int32_t inStructureVersion, int32_t inParameterVersion,
                                    uint16_t inCompatibilityVersion);
    bool IsWritable() const { return fWritable; }
    void SetWritable(bool inWritable) { fWritable = inWritable; }
    // The main container of the database's pseudo-resources, where the record is stored as
    // 'PRZq' 0 and its previous version as 'PRZq' 1; null without a resource manager, and then
    // the record is neither re-read nor written.
    virtual CPseudoResContainer* GetMainResContainer() const { return nullptr; }
    VZqUserLockManager* GetUserLockManager() const { return fUserLockManager; }

    // Takes the database-settings design lock (options and existing lock passed on), re-reads and
    // checks the record, and hands it out; null (and a null record) when the lock is refused.
    VZqUserLock* BeginEditParam(uint32_t inLockOptions, Handle* outRecord, VZqUserLock* inExistingLock);
    // Writes the record when asked, releases the lock and clears the caller's pointer.
    void EndEditParam(VZqUserLock** ioLock, bool inSave);
    // Re-reads 'PRZq' 0 and checks it, when the database is writable and has a main container.
    void ReloadParam();
    // Stores a sound record as 'PRZq' 0 after keeping the stored one as 'PRZq' 1; a damaged
    // record in memory is not written (after an alert).
    void _WriteParam();
    // A sound record answers true; a damaged one is replaced by its sound previous version when
    // the user agrees (after the alerts that say why not otherwise).
    bool _CheckPRZq(Handle inRecord);

    // 0 without a parameter record.
    int32_t GetStructureVersion() const;
    // A project's own; else the record's (0 read as 0x1800) when its parameter version is 25 or
    // more; else 0x1800.
    uint16_t GetCompatibilityVersion() const;
    void SetProjectCompatibilityVersion(uint16_t inVersion) { fProjectCompatibilityVersion = inVersion; }
    // The lowest level of the settings chain (null when it has none).
    nuxo::VPreferences* GetSettings() const { return fSettings.Get(); }
    void SetSettings(nuxo::VPreferences* inSettings) { fSettings.Set(inSettings); }
    bool IsRemote() const { return fIsRemote; }
    void SetRemote(bool inRemote) { fIsRemote = inRemote; }

    // ---- type, last opening mode and stored properties
    // With a null bag every key takes its default. A zero compiled stamp is never current.
    static int32_t GetDatabaseTypeFromBag(const nuxo::VValueBag* inBag, int32_t* outLastOpeningMode);
    int32_t GetType() const;
    int32_t GetLastOpeningMode() const;
    void SetLastOpeningMode(int32_t inMode);
    bool GetRemoteDebuggerAutoAttach() const;
    void SetRemoteDebuggerAutoAttach(bool inValue);
    void SetTimeAsMillisecondsInJSON(bool inValue);
    bool GetTimeAsMillisecondsInJSON() const override { return fTimeAsMilliseconds; }
    // The engine's bags: retained (null without base or bag), copied (a new bag, empty when there
    // is nothing to copy), or replaced (a null bag or no base does nothing).
    nuxo::VValueBag* RetainExtraProperties() const;
    nuxo::VValueBag* CopyExtraProperties() const;
    void SetExtraProperties(const nuxo::VValueBag* inBag);
    nuxo::VValueBag* RetainDataFileExtraProperties() const;
    nuxo::VValueBag* CopyDataFileExtraProperties() const;
    void SetDataFileExtraProperties(const nuxo::VValueBag* inBag);

    // ---- process contexts
    // A new database context of a process over the engine (the caller's reference): the
    // process's engine context is made on first use (from the manager, with the UUID when given,
    // local unless the flag says it serves a remote peer) and reused after; the engine learns the
    // process's number and name. Null when the engine gives no context (the process then keeps
    // none).
    VDBBaseContext_dbzq* CreateBaseContext(nuxo::VRefPtr<CDBZqContext>& ioProcessEngineContext,
                                           int32_t inProcessNumber, const nuxo::VString& inProcessName,
                                           const nuxo::VUUID* inContextUUID, bool inFlag);
    // The process's database context, when its language context has one: the records its
    // tables pushed popped; back to its initial state.
    void PopAllRecords(VDBLanguageContext* inContext) override;
    void ReinitBaseContext(VDBLanguageContext* inContext) override;
    // The international manager of a new language context (retained): the engine base's, else
    // that of the related base "_OpenDBZq_locally", else the calling task's.
    nuxo::VIntlMgr* RetainIntlMgrForLanguageContext() const;

    // ---- tables: one proxy per engine table at its number; a deleted table frees its place
    nuxo::VCriticalSection& GetTablesLock() const { return fTablesLock; }
    // The size of the table list (the highest table number, freed places included).
    int16_t GetLastTableNo() const override;
    // The smallest greater number whose place holds a proxy, 0 when none (0 gives the first).
    int16_t GetNextTableNo(int16_t inNumber) const;
    // Null below 1, beyond the list or for a freed place.
    VDBZqTableProxy* GetCritHandle(int16_t inNumber) const override;
    // The table whose engine name is exactly that, 0 when none.
    int16_t FindTableNoByEngineName(const nuxo::VString& inName) const override;
    // The table's form list (a sub-table proxy's is its main proxy's), or null.
    VFormList* GetTableFormList(const VDBZqTableProxy* inTable) const;
    // At opening: one proxy per engine table, then the sub-table proxies.
    void BuildTableProxies();
    // After a structure change: new tables get a proxy, deleted ones are emptied and kept aside,
    // changed ones are brought in step; compiled code is invalidated when a field changed.
    void SynchronizeTableProxies();
    // Compiled code stays unused from an invalidation until the code is compiled again; the code
    // repository forgets its record of the compiled code.
    void InvalidateCompiledCode();
    bool IsCompiledCodeValid() const { return fCompiledCodeValid; }
    void SetCompiledCodeValid() { fCompiledCodeValid = true; }

    // ---- what the language reads: the named constants once the opening made them; loaded plug-ins
    // and the project method catalogue answer none
    ILanguageConstants* GetConstantsManager() const override;
    ILanguagePlugins* GetPluginList() const override { return nullptr; }

    // ---- methods across the database and its components
    // The own method of that name, exported or not; else the first exported one of a component.
    ILanguageMethod* RetainRunnableMethodInfo(const nuxo::VString& inName) const override;
    uint32_t GetMethodCatalogStamp() const override;
    // The own method of that name when it is exported, else null.
    VMethodInfo* RetainExportedMethodInfo(const nuxo::VString& inName) const;
    // The first component's exported method of that name.
    VMethodInfo* RetainComponentExportedMethodInfo(const nuxo::VString& inName) const;
    bool HasAtLeastOneRunnableMethod() const;
    bool HasAtLeastOneExportedMethod() const;
    bool HasAtLeastOneExportedComponentMethod() const;
    // The names of the own methods in catalogue order (removed ones left out).
    void GetMethodNames(std::vector<nuxo::VString>& outNames) const override;

    // ---- the language run time: one root for the database, a context per process
    // Makes the interpreted root (no compiled code runs here: a compiled database falls back to
    // interpreted); false for a database not in Unicode mode ('ZqRT' -10521) or without a root.
    bool _Init_LanguageRuntime(bool inCompiled);
    VDBLanguageRoot* GetLanguageRoot() const override { return fLanguageRoot; }
    // A context of the root for the current process, with the database's international manager.
    VDBLanguageContext* CreateLanguageContext(VDBLanguageContext* inParent) override;
    // Runs the database method of that number in the context's context for this database; 0 when
    // the method is not defined or there is no such context.
    int32_t ExecuteDatabaseMethod(VDBLanguageContext* inContext, int32_t inNumber, int32_t inUnused,
                                  int32_t inParamCount, champvar** inParams) override;

    // ---- native routines that built-in dialogs put in place of project methods of their database
    using ProjectMethodPatch = void (*)(runtimezqLink*);
    // Installs or replaces the name's patch; a null handler removes it.
    void RegisterProjectMethodPatch(const nuxo::VString& inName, ProjectMethodPatch inHandler);
    // The name's patch (names compared without diacritics), or null.
    ProjectMethodPatch GetProjectMethodPatch(const nuxo::VString& inName) const;

    // ---- identity: a component's identifier; empty for the host database
    virtual void GetID(nuxo::VString& outID) const { outID.Clear(); }
    // The host database for an empty identifier, the internal dialogs database for "/dialZq",
    // otherwise the host's component of that identifier; null when there is none.
    static VZqDatabase* GetDatabaseFromID(const nuxo::VString& inID);

    // ---- code: the code repository, its method files and the class store
    // Makes the code repository: a project's when the database has a project (reading the
    // compiled-code record, and its method map when asked); false when none could be made.
    bool _Init_Repository(bool inLoadMap);
    // Asks the repository for the class store (from the compiled class definitions when asked) and
    // keeps it.
    bool _Init_ClassStore(bool inFromCompiledDefinitions);
    // Not retained; null before _Init_Repository or without a project.
    VZqRepository* GetRepository() const { return fRepository; }
    VFileMethodRepository* GetFileMethodRepository() const;
    nuxo::VJSONClassStore* GetClassStore() const { return fClassStore; }
    // Whether the current user may edit the object; a component's objects are not editable.
    bool IsObjectEditable(uint32_t inKind, int32_t inID, int32_t inGroup, const void* inToken) const override;
    VCodeDescriptor* CreateProjectMethodDescriptor(int32_t inID, const nuxo::VString& inName) override;
    // The code of a unit and its declared parameters, from the code repository.
    int16_t LoadMethod(const VCodeDescriptor& inCode, VZqTokens** outTokens, VParameters** outParameters) override;
    VZqTokens* RetainMethodTokens(int32_t inMethodID, int16_t* outError) const override;

    // ---- the method catalogue (owned; entries retained, or null without a list)
    VMethodList* GetProjectMethodList() const { return fMethodList.get(); }
    // Takes the list (the previous one is deleted).
    void SetProjectMethodList(VMethodList* inList);
    virtual VMethodInfo* RetainMethodInfo(int32_t inMethodID) const;
    virtual VMethodInfo* RetainMethodInfo(const nuxo::VString& inName) const;
    // 0 when no project method has the name, -1 without a method list.
    int32_t GetMethodIDFromName(const nuxo::VString& inName) const;
    bool GetMethodNameFromId(int32_t inMethodID, nuxo::VString& outName) const;
    // The code repository's answers; 0 without one.
    int32_t GetTriggerMethodID(const VDBZqTableProxy* inTable) const;
    int32_t GetDatabaseMethodID(int16_t inIndex) const;
    bool IsDatabaseMethodDefined(int32_t inIndex) const override {
        return inIndex >= 1 && inIndex <= 18 && GetDatabaseMethodID(int16_t(inIndex)) != 0;
    }

    // ---- forms: the project forms' list (owned; null until the forms are loaded)
    VFormList* GetProjectFormList() const { return fProjectFormList.get(); }
    void SetProjectFormList(std::unique_ptr<VFormList> inList);
    // The form of a table (none for a project form) by number or name, retained, or null.
    VFormInfo* RetainFormInfo(const VDBZqTableProxy* inTable, int32_t inFormNumber) const;
    VFormInfo* RetainFormInfo(const VDBZqTableProxy* inTable, const nuxo::VString& inFormName) const;

protected:
    void _ClearTableProxies();
    void _ReleaseLanguageRoot();
    VZqRepository* fRepository = nullptr;             // retained
    nuxo::VJSONClassStore* fClassStore = nullptr;     // retained
    std::unique_ptr<VFormList> fProjectFormList;
    std::unique_ptr<VMethodList> fMethodList;
    VDBLanguageRoot* fLanguageRoot = nullptr;         // retained
    struct PatchNameLess {
        bool operator()(const nuxo::VString& a, const nuxo::VString& b) const {
            return a.CompareToString(b, false) == nuxo::CR_SMALLER;
        }
    };
    mutable std::mutex fPatchesLock;
    std::map<nuxo::VString, ProjectMethodPatch, PatchNameLess> fPatches;

    nuxo::VRefPtr<CDBZqBase> fBase;
    bool fIsProject = false;
    int32_t fProjectCompiledMode = 0;
    nuxo::VRefPtr<nuxo::VPreferences> fUserPreferences;
    bool fTimeAsMilliseconds = false;
    Handle fParam = nullptr;
    bool fWritable = false;
    VZqUserLockManager* fUserLockManager = nullptr;  // retained
    nuxo::VFileSystemNamespace* fFileSystems = nullptr;  // retained
    std::vector<nuxo::VRefPtr<VZqDatabase>> fComponents;
    VZqLocalizationManager* fLocalizationManager = nullptr;          // retained
    VZqLocalizationManager* fLanguageLocalizationManager = nullptr;  // retained
    VResourceChain* fResourceChain = nullptr;                        // retained
    VZqProject* fProject = nullptr;                                  // retained
    VEnumManager* fEnumManager = nullptr;                            // owned
    std::unique_ptr<VStyleSheetManager> fStyleSheetManager;
    std::unique_ptr<VMenuList> fMenuList;
    std::unique_ptr<VZqConstantsManager> fConstantsManager;
    EColorScheme fColorSchemeOverride = eColorSchemeNone;
    bool fUnicodeLanguage = true;
    bool fGlobalTableCatalog = true;
    bool fCompiled = false;
    bool fUnrestrictedAccessToHost = false;
    uint16_t fProjectCompatibilityVersion = 0x1800;
    nuxo::VRefPtr<nuxo::VPreferences> fSettings;
    bool fIsRemote = false;
    mutable nuxo::VCriticalSection fTablesLock;
    std::vector<std::unique_ptr<VDBZqTableProxy>> fTables;
    // Proxies of deleted tables, kept alive for whoever still points at them.
    std::vector<std::unique_ptr<VDBZqTableProxy>> fDeletedTables;
    // Engine objects the proxies dropped, kept until the database closes.
    std::vector<nuxo::VRefPtr<nuxo::IRefCountable>> fReleased;
    bool fCompiledCodeValid = true;
    bool fDataWritable = true;
    nuxo::VFilePath fBackupJournalPath;
};

// Edits the parameter record of a database under its settings lock: taken at construction, the
// record written and the lock given back by Flush (when saving) or at the end of the scope.
class StParamEdit {
public:
    StParamEdit(VZqDatabase* inDatabase, uint32_t inLockOptions, VZqUserLock* inExistingLock);
    ~StParamEdit();
    StParamEdit(const StParamEdit&) = delete;
    StParamEdit& operator=(const StParamEdit&) = delete;

    // The lock was obtained: the record may be edited.
    bool IsLocked() const { return fLock != nullptr; }
    Handle GetRecord() const { return fRecord; }
    VZqUserLock* GetLock() const { return fLock; }
    // Writes the record when asked and gives the lock back at once.
    void Flush(bool inSave);

private:
    VZqDatabase* fDatabase;
    VZqUserLock* fLock = nullptr;  // retained while held
    Handle fRecord = nullptr;
};
