// The application object of the program Zq. Declared below every module that calls it (see
// VZqCoreApplication.h); the headless answer and the intercepted-dialog log line are defined
// beside the language, which reads them, the rest by the application shell.
#pragma once

#include <vector>

#include "VZqCoreApplication.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VString.h"

class VDBLanguageContext;
class VDatabaseStartupParameters;
class VZqDatabase_application;
class VZqTaskConcrete;

namespace nuxo {
class IRefCountable;
class VCommandLineParser;
class VJSONObject;
class VLibrary;
class VLocalizationManager;
class VStandardOutputLog;
class VSysLogOutput;
}

// User mode may be entered (set by the application mode).
extern bool gCanGoUserMode;

class VZqApplication : public VZqCoreApplication {
public:
    // Exit statuses of the program.
    static constexpr int32_t kExitNormal = 0;
    static constexpr int32_t kExitCommandLine = 1;
    static constexpr int32_t kExitInitFailed = 2;
    static constexpr int32_t kExitStartFailed = 3;
    static constexpr int32_t kExitTasksLeft = 4;

    VZqApplication();
    ~VZqApplication() override;

    static VZqApplication* Get() { return sApplication; }

    // Whether the program runs without windows. The dictionary reads it once, when it builds its
    // jump tables, and any thread may ask afterwards.
    static bool IsHeadLess();
    static void SetHeadLess(bool inHeadless);
    // Headless: one entry in the program's log, the text in parentheses ("(Intercepted dialog)"
    // for an empty text), at level 6 (error) when `asError` and 5 (warning) otherwise. Not
    // headless: nothing.
    static void LogInterceptedDialog(VDBLanguageContext* inContext, const nuxo::VString& inText, bool inAsError);

    // Init records its failure after the command line as status 2 (the command line's own as 1).
    bool Init(uint32_t inFlags) override;
    // Declares the program's options, parses, and keeps what was given as the options object:
    // 0 go on, 1 the parser's failure, 2 the version was printed.
    int32_t DoParseCommandLine(nuxo::VCommandLineParser& ioParser) override;
    // The parsed options (not retained), null before a parse that went on. Keys: "custom-dialog",
    // "custom-dialog-param", "structure", "data", "create-data", "project", "user-param",
    // "opening-mode", "dataless", "cache-folder-name", "headless", "webadmin-auto-start",
    // "webadmin-store-settings"; the four flags are always present. The web administration's
    // access key is not among them (see GetWebAdminAccessKeyDigest).
    nuxo::VJSONObject* GetCommandLineOptions() const { return fCommandLineOptions; }
    // The option "webadmin-settings-file"; empty when not given.
    const nuxo::VFilePath& GetWebAdminSettingsFile() const { return fWebAdminSettingsFile; }
    nuxo::VString GetShortcutsFileName() const override;
    // Migrates the per-user files of earlier major versions when the current ones are missing,
    // then loads the preferences over the program's default preferences.
    bool DoInitPreferences() override;
    // Headless, the dialog is logged instead of shown: true.
    bool IsDialogLogged(const nuxo::VString& inName) override;
    // "" the application database, "/dialZq" (any case) the internal dialogs database, any other
    // text the component of the application database of that name (none without one).
    VZqDatabase* GetDatabaseFromID(const nuxo::VString& inID) override;
    // The open application database, or null.
    static VZqDatabase_application* GetDatabaseApplication();
    // The class in the process's class store of that name, else in the class store of the database
    // that the store's name identifies; null when neither has it.
    nuxo::VRefPtr<nuxo::VJSONObject> GetClassObject(const nuxo::VString& inStoreName,
                                                    const nuxo::VString& inClassName) const override;
    // The POSIX paths of the application database's resources folder and of its package folder:
    // 0, or the error ('nuxo', 650) with an empty path when there is no such folder.
    nuxo::VError GetDBResourcePath(nuxo::VString& outPath) const;
    nuxo::VError GetDatabasePath(nuxo::VString& outPath) const;
    // The compiler's bundle "Zq Compiler.bundle" of the native components folder, loaded and kept
    // at the first call that finds it; retained, or null (a later call looks again).
    nuxo::VLibrary* RetainCompilerLibrary();
    // The texts of the compiler's bundle in the application's language; retained, or null.
    nuxo::VLocalizationManager* RetainCompilerLocalizer();
    // The base task of process 1, retained; null without one.
    nuxo::VTask* RetainPreferredTaskForUserInterface() override;
    nuxo::VFolder* RetainWindowBoundsFolder(nuxo::VFolder* inParent) override;

    // The per-user files in the product folder of the user's data folder (made when missing);
    // null when it cannot be had.
    nuxo::VFolder* RetainProductFolder() const;
    nuxo::VFile* RetainPreferencesFile() const;
    nuxo::VFolder* RetainFavoritesFolder() const;
    // What the main loop runs first: the bundle's keys, the common progress indicators, what to
    // open, then the custom dialog the command line names; false when nothing can run (status 3).
    virtual bool Start();

    // ---- a built application's settings
    // Reads the keys of the bundle's Info.plist once per run (a restart does not read them again);
    // false after ('nuxo', 4) for a lookup mode the application may not use.
    bool _Init_EngineSettings();
    // Holds the parameters of what to open as those of the next start: the command line's or the
    // launch documents', else the structure a built application carries. False when a stand-alone
    // application has nothing to open, or a headless built client no server.
    bool ReadSystemStartupParameters();
    // The dialog "custom-dialog" names, with "custom-dialog-param", before any language process.
    void ShowCustomDialogIfNecessary();
    // Nothing without the internal dialogs database, which holds the forms.
    void ShowCustomDialog(const nuxo::VString& inFormName, const nuxo::VString& inParameter);
    bool IsReadOnlyEnginedApplication() const;
    bool IsBuiltClient() const;
    void GetEnginedClientInfo(struct EnginedServerSignature& outSignature) const;

    // ---- the current user, from the current process's login token, else process 1's
    int32_t GetCurrentUserID() override;
    void GetCurrentUserName(nuxo::VString& outName) override;
    int32_t GetCurrentUserDefaultOwner() override;
    bool IsCurrentUserDesigner(bool inAskProcessOne) override;
    bool IsCurrentUserAdmin() override;
    // Group 0 always; with no token to ask (no process 1, or one without token) true as well.
    bool IsCurrentUserInGroup(int32_t inGroup, void* inToken) override;
    bool IsRuntimeExplorerShortcutAllowed() override;
    bool HasWriteRights();
    bool HasViewRights();
    // "msc", "userMode", "design", "databaseSettings", then the core's actions; true when handled.
    bool IAH_InvokeAction(const nuxo::VString& inName) override;
    void IAH_GetActionsStatus(VZqActionUIStateCollection& ioActions) override;
    // The SHA-256 digest (lower-case hexadecimal) of the option "webadmin-access-key"; empty when
    // none was given. The key itself is kept nowhere.
    const nuxo::VString& GetWebAdminAccessKeyDigest() const { return fWebAdminAccessKeyDigest; }
    // Nothing without the internal dialogs database, whose component the worker runs.
    void LaunchAdminWorker();

    // ---- the application database opening and closing
    // The did-open hooks in their order; the last one's result.
    int32_t TellDatabaseDidOpen(VZqDatabase_application* inDatabase);
    void TellDatabaseFailedToOpen(nuxo::VError) {}
    void TellDatabaseWillClose(VZqDatabase_application* inDatabase);

    // ---- quitting and restarting
    // Asks for the end of the program and returns at once.
    void QuitAsynchronously(const nuxo::VString* inReason = nullptr) override;
    // Holds the parameters (retained; null clears the held ones, which makes the request a plain
    // quit) as those of the next pass of the main loop, then quits. The cause of the restart is the
    // reason, or the empty text when none is given. Virtual so that the layers below the shell
    // (the database's opening) reach it through the application object.
    virtual void RestartAsynchronously(const nuxo::VString* inReason, VDatabaseStartupParameters* inParameters);
    // The seconds are not used.
    void RestartAsynchronouslyWithTimeout(int32_t inSeconds, const nuxo::VString* inReason,
                                          VDatabaseStartupParameters* inParameters);
    // Restarts without asking the user.
    void ConfirmAndRestart(VDatabaseStartupParameters* inParameters);
    // The held parameters, handed to the caller (who owns the reference); null when none.
    VDatabaseStartupParameters* ForgetNextStartupParameters();
    VDatabaseStartupParameters* GetNextStartupParameters() const { return fNextStartupParameters; }
    // 'QUIT': -1 quits, -2 quits through ConfirmAndQuit, any other value drops a pending restart
    // and quits. Other commands go to the core processing.
    bool ProcessZqCommand(VZqCommand* inCommand) override;
    // Tells the database method for system events, through the utility process, that the
    // application went to the background ('ApMB') or came to the front ('ApMF').
    void DoInBackgroundChanged() override;
    static bool IsEngined() { return true; }

    // Sets the soft limit of open files to min(4096, hard), raising the hard one to 4096 only
    // where the system allows it; a refusal is ignored.
    static void RaiseOpenFileLimit();

    // An ERROR line: on the standard error, and in the program's log when it exists.
    static void LogError(const nuxo::VString& inText);

protected:
    // The hooks of TellDatabaseDidOpen and TellDatabaseWillClose. The web server, the backup
    // scheduler, the SQL bridge and the help menus they start and stop are not part of the program
    // yet: each answers 0.
    virtual int32_t _DatabaseDidOpen_InitWebServer(VZqDatabase_application*) { return 0; }
    virtual int32_t _DatabaseDidOpen_InitBackup(VZqDatabase_application*) { return 0; }
    virtual int32_t _DatabaseDidOpen_InitComponents(VZqDatabase_application*) { return 0; }
    virtual int32_t _DatabaseDidOpen_Init_Others(VZqDatabase_application* inDatabase);
    virtual void _DatabaseWillClose_DeInitComponents(VZqDatabase_application*) {}
    virtual void _DatabaseWillClose_DeInit_Others(VZqDatabase_application* inDatabase);

    // The main loop: Start, then passes of the first process under the scheduler, each ended by
    // the shutdown; a held restart starts a new pass.
    void DoRun() override;
    void DoDeInit() override;
    // The body of the first process of each pass.
    virtual void RunFirstProcess(VZqTaskConcrete* inProcess, nuxo::IRefCountable* inParam);

private:
    static VZqApplication* sApplication;
    // Takes the standard-output and system-log outputs off the logger.
    void _RemoveLogOutputs();
    // Lets go of the compiler's bundle and texts, and of the parameters of a next pass.
    void _ReleaseHeld();
    // One pass of the main loop; false when the program must not restart.
    bool _RunPass();
    // Lets the application database go once the shutdown is done with it.
    void _CloseApplicationDatabase();
    // Whether the held restart may run: headless, a second restart for one cause in a run quits.
    bool _AcceptRestart();
    // The watcher of the interrupt signals, on its own thread for the length of DoRun.
    void _WatchInterrupts(int inStopEvent);

    nuxo::VJSONObject* fCommandLineOptions = nullptr;  // retained
    nuxo::VStandardOutputLog* fStandardOutputLog = nullptr;  // retained, headless only
    nuxo::VSysLogOutput* fSysLogOutput = nullptr;            // retained
    nuxo::VFilePath fWebAdminSettingsFile;
    nuxo::VString fWebAdminAccessKeyDigest;
    bool fEngineSettingsRead = false;
    bool fCommandLineSeen = false;
    bool fCommandLineAccepted = false;
    VDatabaseStartupParameters* fNextStartupParameters = nullptr;  // retained
    nuxo::VLibrary* fCompilerLibrary = nullptr;                // retained
    nuxo::VLocalizationManager* fCompilerLocalizer = nullptr;  // retained
    nuxo::VString fRestartCause;
    std::vector<nuxo::VString> fRestartCauses;  // those restarted for in this run
};
