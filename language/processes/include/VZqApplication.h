// The application object of the program Zq. Declared below every module that calls it (see
// VZqCoreApplication.h); the headless answer and the intercepted-dialog log line are defined
// beside the language, which reads them, the rest by the application shell.
#pragma once

#include "VZqCoreApplication.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VString.h"

class VDBLanguageContext;

namespace nuxo {
class VCommandLineParser;
class VJSONObject;
class VStandardOutputLog;
}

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
    // "opening-mode", "dataless", "cache-folder-name", "headless", "access-key",
    // "webadmin-auto-start", "webadmin-store-settings"; the four flags are always present.
    nuxo::VJSONObject* GetCommandLineOptions() const { return fCommandLineOptions; }
    // The option "webadmin-settings-file"; empty when not given.
    const nuxo::VFilePath& GetWebAdminSettingsFile() const { return fWebAdminSettingsFile; }
    nuxo::VString GetShortcutsFileName() const override;
    // Migrates the per-user files of earlier major versions when the current ones are missing,
    // then loads the preferences over the program's default preferences.
    bool DoInitPreferences() override;
    // Headless, the dialog is logged instead of shown: true.
    bool IsDialogLogged(const nuxo::VString& inName) override;
    // "" the application database (none yet), "/dialZq" (any case) the internal dialogs database,
    // any other text a component of the application database (none without one).
    VZqDatabase* GetDatabaseFromID(const nuxo::VString& inID) override;
    nuxo::VFolder* RetainWindowBoundsFolder(nuxo::VFolder* inParent) override;

    // The per-user files in the product folder of the user's data folder (made when missing);
    // null when it cannot be had.
    nuxo::VFolder* RetainProductFolder() const;
    nuxo::VFile* RetainPreferencesFile() const;
    nuxo::VFolder* RetainFavoritesFolder() const;
    // What the main loop runs first: false when nothing can run (status 3).
    virtual bool Start();

    // Sets the soft limit of open files to min(4096, hard), raising the hard one to 4096 only
    // where the system allows it; a refusal is ignored.
    static void RaiseOpenFileLimit();

    // An ERROR line: on the standard error, and in the program's log when it exists.
    static void LogError(const nuxo::VString& inText);

protected:
    void DoRun() override;
    void DoDeInit() override;

private:
    static VZqApplication* sApplication;
    void _RemoveStandardOutputLog();

    nuxo::VJSONObject* fCommandLineOptions = nullptr;  // retained
    nuxo::VStandardOutputLog* fStandardOutputLog = nullptr;  // retained, headless only
    nuxo::VFilePath fWebAdminSettingsFile;
    bool fCommandLineSeen = false;
    bool fCommandLineAccepted = false;
};
