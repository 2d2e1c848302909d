// The application database object: what the opening of the user's database sets up (start-up
// parameters, structure and data files, engine base, names) and the order in which it is taken
// down again. The opening itself fills it; this class holds and answers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ISecurityManager.h"
#include "VDatabaseStartupParameters.h"
#include "VZqDatabase_application.h"
#include "dbzq/CDBZqManager.h"
#include "nuxo/VFile.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VTime.h"
#include "nuxo/VUUID.h"

// Open status of the application database.
enum eZqDatabaseOpenStatus : int32_t {
    eZqDatabaseOpen = 0,
    eZqDatabaseConstructed = 1,
    eZqDatabaseOpening = 2,
};

class CPseudoResDBZq;
class VZqConnection;
class VZqTaskConcrete;
class VZqUserLock;
namespace nuxo {
class VLog4jMsgFileLogger;
}

class VZqDatabase_application_impl : public VZqDatabase_application {
public:
    VZqDatabase_application_impl(VDatabaseStartupParameters* inParameters, bool inForceInterpreted, bool inRemote);
    ~VZqDatabase_application_impl() override;

    // ---- opening
    // Opens the user's database from the start-up parameters in the fixed order of steps and makes
    // it the program's application database: the caller's reference, or null with nothing of the
    // opening left (the calling process's contexts for it released, the files closed). With
    // inDisplayErrors the pending errors are shown at the end; headless, the diagnostic log starts.
    static VZqDatabase_application_impl* Open(VDatabaseStartupParameters* inParameters, bool inForceInterpreted,
                                              bool inDisplayErrors);
    // The steps, in order; true when the database opened (the legacy flag `application`).
    bool _Open();

    // ---- the data file (codes: 0 open, 1 the engine could not open it, 3 cancelled or refused, 5
    // restart for the maintenance window, 6 restart to handle a damaged file, -128 failed and
    // reported; any other restarts asking for a data file)
    int16_t _OpenDatafile(VDatabaseStartupParameters* inParameters);
    // An existing data file, read-write when it can be, else read-only when the settings allow it.
    int16_t _OpenDBZqDataFile(nuxo::VFile* inFile, bool inNotExporting, bool inAllowNewer);
    bool _CheckPrimaryKeysAndDisplayErrorsDialogIfNeeded();
    // Links the journal the data expects; without one (and without the structure's journal flag on
    // a writable data file), nothing to do: 0.
    int16_t _OpenJournal(nuxo::VFile* inDataFile);
    // The journal the open data file expects (empty when none) and the data's identifier.
    void GetJournalInfo(nuxo::VFilePath& outJournal, nuxo::VUUID& outDataUUID) const;
    // The backup journal in the diagnostic log's folder (else the database's log folder).
    void _InitBackupJournal();

    // ---- settings: structure, user, user of the data file; the lowest that exists is in force
    bool _Init_Settings(bool inConvert) override;
    bool _ConvertSettingsFolder();
    // The data file's level (replacing an earlier one), then the cache; false when the opening must
    // stop.
    bool _Init_UserDataSettings(nuxo::VFile* inDataFile);
    bool _Init_DatabaseCache();
    bool _Init_UserPrefs() override;
    // Applies the settings in force where the session copies them.
    void _Signaled_SettingsHaveChanged(nuxo::VPreferences* inSettings);
    nuxo::VPreferences* GetNonOverridenSettings() const { return fStructureSettings.Get(); }
    // The user levels, only to a holder of the "database_settings" lock; null otherwise.
    nuxo::VPreferences* GetUserSettings(VZqUserLock* inLock) const;
    nuxo::VPreferences* GetUserDataFileSettings(VZqUserLock* inLock) const;
    bool GetExecuteHostDatabaseEvent() const { return fExecuteHostDatabaseEvent; }
    // Whether the structure and the data file (the given one, else the database's) share a folder.
    bool StructureAndDataFilesHaveSameLocation(const nuxo::VFile* inDataFile) const;

    // ---- what runs once the data is open
    bool _Init_PostDataOpened();
    bool _Init_LoadPlugins();
    void _Init_Late(bool inCreateStructure);
    bool _Init_MethodList();
    bool _Init_FormLists();
    bool _Init_RegisterProjectMethodPatches();
    // The process's database context (made once), then its language context bound to it and the
    // components' contexts; false when no database context could be made.
    bool DoCreateLanguageContexts(VZqTaskConcrete* inProcess, const nuxo::VUUID& inEngineContextID, bool inFirst,
                                  bool inSecond);
    bool CreateLanguageContextsForCurrentTask(const nuxo::VUUID& inContextID, bool inFlag) override;
    // ---- session services
    void FlushData(bool inWait, bool inEmptyCache, int32_t inReason) override;
    // The engine manager flushes everything (origin 206).
    void FlushStructure(bool inWait) override;
    // The time the database opened; the duration since then (null before it opened).
    void GetOpeningTime(nuxo::VTime& outTime, nuxo::VDuration* outSinceThen) const;
    // The program's own version (a server's information comes with the client/server layer).
    int32_t GetServerVersion() const;
    // The connection a client's processes share, under its recursive lock: every Retain is followed
    // by one Release. No client connection exists in this program yet (none is answered).
    VZqConnection* RetainSharedConnection();
    void ReleaseSharedConnection();
    void CloseAndDeleteSharedConnection();
    const nuxo::VString& GetUserAlias() const { return fUserAlias; }
    // A new alias is told to the engine for the calling process's context.
    void SetUserAlias(const nuxo::VString& inAlias);
    // A client gives the calling process a connection time-out of 7200 while the user interacts.
    void SetInfiniteTimeOutForUserInteraction();
    // Without a bag the base library's error 3; otherwise the request's answer (no connection yet:
    // the engine's "not available").
    nuxo::VError SendRestartServerRequest(nuxo::VValueBag* ioBag, bool inAddLastUser);
    nuxo::VError SendCancelShutdownServerRequest(bool inCancel);
    const nuxo::VUUID& GetServerUserUUID() const { return fServerUserUUID; }
    void SetProcessOneIsBusy(bool inBusy);
    bool IsProcessOneIsBusy() const { return fProcessOneBusy > 0; }
    // Seconds, at least 60.
    void SetRegisterPolling(int32_t inSeconds);

    // The network layer's allow/deny entries of the settings ("+" or "-" and the address, at most
    // 63 bytes of it); none for a table that only allows "*".
    static std::vector<std::string> BuildServerAllowDenyEntries(nuxo::VPreferences* inSettings);
    // Keeps the settings' entries as the table the network layer applies.
    static void _SetupServerAllowDenyForSettings(nuxo::VPreferences* inSettings);
    static std::vector<std::string> GetServerAllowDenyTable();
    // The calling process's language context for this database, or null.
    VDBLanguageContext* GetProcessLanguageContext() const;
    // Any process's, retained, or null.
    VDBLanguageContext* RetainTaskLanguageContext(int32_t inProcessNumber) const;

    // ---- host and files
    VZqDatabase* GetHostDatabase() const override { return const_cast<VZqDatabase_application_impl*>(this); }
    nuxo::VFile* GetStructureFile() const override { return fStructureFile.Get(); }
    nuxo::VFile* GetDataFile() const override { return fDataFile.Get(); }
    void SetStructureFile(nuxo::VFile* inFile) { fStructureFile.Set(inFile); }
    void SetDataFile(nuxo::VFile* inFile) { fDataFile.Set(inFile); }
    // Remote: the names the server gave; local: the files' names.
    void GetStructureFileName(nuxo::VString& outName) const override;
    // Remote, without extension: a trailing ".ZqD" is cut.
    void GetDataFileName(nuxo::VString& outName, bool inWithoutExtension) const override;
    void SetRemoteFileNames(const nuxo::VString& inStructure, const nuxo::VString& inData) {
        fRemoteStructureFileName = inStructure;
        fRemoteDataFileName = inData;
    }
    // The database name of the start-up parameters; without extension, the structure extension is
    // cut.
    void GetName(nuxo::VString& outName, bool inWithoutExtension) const override;
    void GetCacheFolderName(nuxo::VString& outName) const override { GetName(outName, false); }

    // ---- tables
    // True as soon as one table has a valid field.
    bool HasAtLeastOneValidTableWithOneField() const;

    // ---- state
    VDatabaseStartupParameters* GetStartupParameters() const { return fParameters; }
    bool IsForceInterpreted() const { return fForceInterpreted; }
    eZqDatabaseOpenStatus GetOpenStatus() const { return fOpenStatus; }
    void SetOpenStatus(eZqDatabaseOpenStatus inStatus) { fOpenStatus = inStatus; }
    bool GetOpenedForTools() const { return fOpenedForTools; }
    void SetOpenedForTools(bool inForTools) { fOpenedForTools = inForTools; }
    const nuxo::VUUID& GetClientUUID() const { return fClientUUID; }
    bool ClientNeedsByteSwap() const { return !fServerIsLittleEndian; }
    bool AreAllTriggersEnabled() const override { return fAllTriggersEnabled; }
    void EnableAllTriggers(bool inEnabled) { fAllTriggersEnabled = inEnabled; }

    // ---- database methods (indexes 1 to 18) and table triggers
    // The method's number (an existing one is kept), 0 for a bad index, a refused lock or a failure.
    int32_t CreateDatabaseMethod(int16_t inIndex, VZqTokens* inTokens, VZqUserLock* inLock);
    // Deletes under the method's locks; 0 in every case (also in outError).
    int32_t DeleteDatabaseMethod(int16_t inIndex, int32_t* outError);
    bool RepairDatabaseMethodID(int16_t inIndex, int32_t inMethodID);
    // 0 for no table, a sub-table, a refused lock or a failure.
    int32_t CreateTriggerMethod(VDBZqTableProxy* inTable, VZqTokens* inTokens, VZqUserLock* inLock);
    int32_t DeleteTrigger(VDBZqTableProxy* inTable, int32_t* outError);
    // Sets the table's trigger number in the parameter record; false when the edit is refused.
    bool RepairTriggerMethodID(VDBZqTableProxy* inTable, int32_t inMethodID);
    // The table's flag for the action (1 new record, 2 existing record, 3 delete, 4 load) and a
    // trigger method.
    bool IsTriggerDefined(const VDBZqTableProxy* inTable, int32_t inAction) const override;
    // Runs the table's trigger for the action (the Error variable reset first); 0 when none applies.
    int16_t ExecuteTrigger(VDBLanguageContext* inContext, VDBZqTableProxy* inTable, int32_t inAction,
                           int32_t inParamCount, champvar** inParams) override;
    // Runs each component's method 15 with the event, when the setting asks for it.
    void ExecuteComponentsOnHostDatabaseEvent(VDBLanguageContext* inContext, int32_t inEvent) override;
    bool UseGroupsForRadioButtons() const { return fRadioButtonsByGroup; }
    bool AreFieldsEnterableInDialogs() const { return fFieldsEnterableInDialogs; }
    int32_t GetRegisterPollingPeriod() const { return fRegisterPolling; }
    bool GetAutoRegisterClients() const { return fAutoRegisterClients; }
    const nuxo::VTime& GetOpeningTime() const { return fOpeningTime; }

    // ---- opening the structure on the local disk
    // The engine base of the project, built from its catalogue; a catalogue without UUID is written
    // back with the one the base got. True when the base exists.
    bool _OpenDBZq_project();
    // The engine base of a binary structure file, read-write when it can be had (else read-only after
    // the user agreed, unless the settings allow it), and the resources kept inside it.
    bool _OpenDBZq_locally();
    // Whether the structure was opened for writing.
    bool IsStructureWritable() const { return fStructureWritable; }
    CPseudoResContainer* GetMainResContainer() const override;

    // ---- the steps that stand on the opened structure (each true to let the opening go on)
    // The diagnostic log, beside the data or in the user's folder; not started here.
    bool _Init_Logger();
    nuxo::VLog4jMsgFileLogger* GetDiagnosticLog() const { return fDiagnosticLog.get(); }
    // The internal dialogs database's chain when the resources folder asks for it, else a new one.
    bool _Init_ResourceChain();
    // Compiled or interpreted by the database type, the start-up parameters and the last mode.
    bool _Init_ShouldBeOpenedInCompiledMode();
    // Whether this program may open (and convert) the structure; false after the alert that says why.
    bool _CheckAndConfirmConversion(bool& outConversionAllowed);
    // The database's localization manager, over its resources folder in its own language.
    bool _Init_Localization_Manager();
    // The pictures of the database's resources folder, made when missing (unless opened for
    // tools). The picture library that serves them is not built yet: only the folder is.
    bool _Init_PictureManager();
    // A fresh constants manager holding the internal dialogs database's constants, then the base step.
    bool _Init_Constants(bool inUseResourceChain) override;
    // Free access logs the Designer in; otherwise the login dialog.
    bool _Init_Login();
    bool _Init_SecurityManager() override;
    ISecurityManager* GetSecurityManager() const override { return fSecurityManager.Get(); }
    // One table proxy per engine table (a deleted table leaves its slot empty).
    bool _Init_CritHandles();
    // The last checks: a pending legacy error is raised; the current process must be logged in.
    bool _Init_StartupChecks();
    // Keeps the names the structure stores (its package's, its own, the data file's path) in step
    // with the files after the user renamed or moved them, and warns when the package holds another
    // structure file. True when it wrote the stored names.
    bool _CheckDatabaseName();
    // Reads the database's menus; a binary structure without a menu bar gets the default one (File,
    // Edit, Mode) in its resources. A project never does.
    bool _Init_Menus();

    // A client's cache folder in use is marked by "inuse.txt"; this removes the mark.
    void _ForgetConnectionCache();
    // The engine manager the database's end talks to (retained); the program's when none is set.
    void SetDBZqManager(CDBZqManager* inManager) { fManager.Set(inManager); }

private:
    VDatabaseStartupParameters* fParameters = nullptr;  // retained
    bool fForceInterpreted = false;
    nuxo::VString fDatabaseName;
    nuxo::VRefPtr<nuxo::VFile> fStructureFile;
    nuxo::VRefPtr<nuxo::VFile> fDataFile;
    nuxo::VUUID fClientUUID;
    nuxo::VString fRemoteStructureFileName;
    nuxo::VString fRemoteDataFileName;
    bool fServerIsLittleEndian = true;
    eZqDatabaseOpenStatus fOpenStatus = eZqDatabaseConstructed;
    bool fOpenedForTools = false;
    bool fAllTriggersEnabled = true;
    bool fRadioButtonsByGroup = true;
    bool fFieldsEnterableInDialogs = true;
    int32_t fRegisterPolling = 120;
    bool fAutoRegisterClients = true;
    nuxo::VTime fOpeningTime;
    nuxo::VRefPtr<CDBZqManager> fManager;
    CPseudoResDBZq* fResContainer = nullptr;  // owned by the resource manager, closed by this object
    bool fStructureWritable = false;
    bool fSharesDialogsResources = false;  // the internal dialogs database's resource chain
    std::unique_ptr<nuxo::VLog4jMsgFileLogger> fDiagnosticLog;
    nuxo::VRefPtr<ISecurityManager> fSecurityManager;
    nuxo::VRefPtr<nuxo::VPreferences> fStructureSettings;
    nuxo::VRefPtr<nuxo::VPreferences> fUserSettings;
    nuxo::VRefPtr<nuxo::VPreferences> fUserDataSettings;
    bool fExecuteHostDatabaseEvent = false;
    nuxo::VCriticalSection fSharedConnectionLock;
    VZqConnection* fSharedConnection = nullptr;
    nuxo::VString fUserAlias;
    nuxo::VUUID fServerUserUUID;
    int32_t fProcessOneBusy = 0;
};
