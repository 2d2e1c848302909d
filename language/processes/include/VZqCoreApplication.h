// The application object's base class. Every module reaches the application through
// `VZqCoreApplication::sSingleton`, so the class is declared here, below them all; its operations
// are defined by the application shell (app/), which is linked only into the program and its
// tests. The managers it owns are named by forward declarations.
//
// Also here: the shell's program-wide flags and legacy constants that legacy code reads and writes.
#pragma once

#include <cstdint>
#include <map>

#include "VZqActionManager.h"
#include "nuxo/Kernel.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "panelor/VApplication.h"

namespace nuxo {
class CComponent;
class VCommand;
class VCommandContext;
class VFile;
class VFolder;
class VKeyboardManager;
class VPreferences;
class VTask;
}  // namespace nuxo

class CDBZqManager;
class VLegacyLanguage;
class VResourceChain;
class VZqDatabase;
class VZqLocalizationManager;
class VZqCommand;
class VZqEvent;
class VZqEventDispatcher;
class VZqWindowManager;
class VZqTaskManager;
class VUniToMacConverter;

// ---- program-wide flags of the shell (bytes)
extern uint8_t application, finuse, inusermode, quitglobal, enback, askquit, quit, peutquit, fermepourquit, escape;
// The number of the design process, -1 when there is none.
extern int32_t structprocess;
// The resource-file numbers: the file current at start-up, and the last file of the chain.
extern int16_t applres, vraiapplres;
// Legacy character constants (UTF-16 units) and the two Pascal strings.
extern uint16_t uni_diese, uni_hardspace, uni_star, uni_zeroforce, uni_semicol, uni_hardspace2, uni_ampersand,
    uni_comma;
extern uint8_t nullStr[1], spaceStr[2];
// The internal dialogs database (none until its database is opened).
extern VZqDatabase* gDatabase_dialzq;
// The parameter record of the open database (its handle: char**), null while none is open.
extern char** hparam;
// The program's version word (major in the high byte) and creator code.
extern uint16_t progvers;
extern uint32_t createur;

class VZqCoreApplication : public nuxo::VApplication, public IZqActionHandler {
public:
    static VZqCoreApplication* sSingleton;

    VZqCoreApplication();
    ~VZqCoreApplication() override;

    // The start-up sequence; false when the program cannot run.
    bool Init(uint32_t inFlags) override;
    // Flushes the engine's data and raises `quit`, `quitglobal` and `escape`: the main loop ends.
    void QuitAsynchronously(const nuxo::VString* inReason = nullptr) override;
    bool DoCheckSystemVersion(int32_t inVersion) override;
    void DoInBackgroundChanged() override;

    virtual bool IsDialogLogged(const nuxo::VString& inName);
    virtual void ConfirmAndQuit();
    virtual void NeedMoreTimeToQuit() {}
    // "Window Bounds" inside the parent (not created on disk), or null without a parent.
    virtual nuxo::VFolder* RetainWindowBoundsFolder(nuxo::VFolder* inParent);
    // The user's shortcuts file (named by GetShortcutsFileName) in the product's folder of the
    // user's data folder, or the built-in "Shortcuts.xml" of the resources; the caller owns it.
    virtual nuxo::VFile* RetainShortcutsFile(bool inUserFile);
    virtual nuxo::VString GetShortcutsFileName() const = 0;
    virtual void ReloadShortcuts() {}
    // The internal dialogs database for "/dialZq", else none.
    virtual VZqDatabase* GetDatabaseFromID(const nuxo::VString& inID);
    virtual int32_t GetCurrentUserID() { return 1; }
    virtual void GetCurrentUserName(nuxo::VString& outName) { outName.Clear(); }
    virtual int32_t GetCurrentUserDefaultOwner() { return 0; }
    virtual bool IsCurrentUserDesigner(bool) { return true; }
    virtual bool IsCurrentUserAdmin() { return true; }
    virtual bool IsCurrentUserInGroup(int32_t, void* /*token*/) { return true; }
    virtual bool IsDesignModeAllowed(int16_t) { return false; }
    virtual bool IsRuntimeExplorerShortcutAllowed() { return false; }
    virtual bool IsUserModeAllowed(int16_t) { return false; }
    virtual void Idle() {}
    // An application command that the process it was posted to does not handle; true when run.
    // The base class handles the standard actions ('StdA'), quitting, help, the clipboard window
    // and the window commands; the derived application handles more codes first.
    virtual bool ProcessZqCommand(VZqCommand* inCommand);
    // A menu command of the window layer: the five commands of the application menu are posted
    // as application commands to -1; others go to the window layer's own handler.
    bool DoCommandTriggered(const nuxo::VCommand& inCommand, const nuxo::VCommandContext& inContext) override;

    // ---- the application at the end of every chain of action handlers: "quit", "showClipboard"
    void IAH_GetExposedActions(VZqActionUIStateCollection&) override {}
    bool IAH_UpdateExposedActions(VZqActionUIStateCollection&) override { return false; }
    bool IAH_InvokeAction(const nuxo::VString& inAction) override;
    void IAH_GetActionsStatus(VZqActionUIStateCollection& ioActions) override;
    IZqActionHandler* IAH_GetNextActionHandler() override { return nullptr; }

    // ---- menus: the derived class that owns menus maps commands and keeps the items current
    virtual nuxo::OsType GetZqCommandFromMenuCommand(int32_t /*inMenuCommand*/, const nuxo::VCommandContext&,
                                                     int16_t& /*outParam1*/, int32_t& /*outParam2*/) {
        return 0;
    }
    virtual int32_t GetMenuCommandFromZqCommand(nuxo::OsType /*inCode*/) { return 0; }
    virtual void SetZqCommandEnable(nuxo::OsType, bool) {}
    virtual void SetMenuCommandChecked(nuxo::OsType, bool) {}
    virtual void SetMenuCommandTitle(nuxo::OsType, const nuxo::VString&) {}
    virtual void SetMenuItemCheckedByID(const nuxo::VString&, bool) {}
    virtual void SetMenuItemTitleByID(const nuxo::VString&, const nuxo::VString&) {}
    virtual void UpdateStandardMenuCommands() {}
    // A key or mouse event that the application takes as one of its shortcuts; true when taken.
    virtual bool HandleApplicationShortcut(VZqEvent*) { return false; }
    virtual void PushMenuBarState(bool) {}
    virtual void PopMenuBarState() {}
    virtual bool GetHelp(VZqDatabase*, int32_t) { return false; }
    // The base library's main task, retained.
    virtual nuxo::VTask* RetainPreferredTaskForUserInterface();
    // False here: the derived class loads the preferences and hands them to SetPreferences.
    virtual bool DoInitPreferences() { return false; }
    virtual void DoPreferencesChanged(nuxo::VPreferences* inPreferences);

    // ---- the managers
    VResourceChain* GetResourceChain() const { return fResourceChain; }
    VZqLocalizationManager* GetLocalizationManager() const { return fLocalizationManager; }
    VZqLocalizationManager* GetLanguageLocalizationManager() const { return fLanguageLocalizationManager; }
    nuxo::VKeyboardManager* GetKeyboardManager() const { return fKeyboardManager; }
    CDBZqManager* GetDBZqManager() const { return fDBZqManager; }
    // The table of language processes, made by Init (with the cooperative scheduler) and kept
    // until DoDeInit.
    VZqTaskManager* GetTaskManager() const { return fTaskManager; }
    // The program's window manager, made with the dialogs and kept until DoDeInit.
    VZqWindowManager* GetWindowManager() const { return fWindowManager; }
    nuxo::CComponent* GetComponent(uint32_t inType) const;
    nuxo::VPreferences* GetPreferences() const { return fPreferences; }
    void SetPreferences(nuxo::VPreferences* inPreferences);
    // The application localization manager's dialect; -2 when there is none.
    int32_t GetDefaultDialect() const;
    // The converter of a script, cached for the process (not retained); null when it has none.
    VUniToMacConverter* GetUniToMacConverter(int32_t inScript);
    // The dictionary with English names: the program's when it was made English, else one of
    // this object's, made at the first call. Virtual, so that the layers below the shell reach it
    // through the application object without linking the shell.
    virtual VLegacyLanguage* GetLegacyLanguage_EnglishUS();
    bool GetMainWindowRToL() const { return false; }
    bool IsQuitting() const { return quitglobal != 0; }

    // The engine's cache size for these bounds (bytes), raised towards percent of the physical
    // memory left after the reserve, never above the maximum unless the engine asked for more.
    int64_t ComputeDatabaseBestCacheSize(int64_t inMax, int64_t inMin, int64_t inReserved, int32_t inPercent);
    // The physical memory in bytes (MemTotal of /proc/meminfo; 0 when unknown). Tests replace it.
    using PhysicalMemoryFunction = int64_t (*)();
    static PhysicalMemoryFunction SetPhysicalMemoryFunction(PhysicalMemoryFunction inFunction);
    static int64_t GetPhysicalMemory();

    // Gives the execute bits back to the executables inside a bundle that lost them in a copy:
    // files without extension, at least 28 bytes long, starting with an ELF or Mach-O magic.
    static void ChmodEmbeddedApps(const nuxo::VString& inBundlePosixPath);

    // The rule of ComputeDatabaseBestCacheSize over the engine's value and the physical memory.
    static int64_t BestCacheSize(int64_t inEngine, int64_t inMax, int64_t inMin, int64_t inReserved,
                                 int32_t inPercent, int64_t inPhysicalMemory);

    // Adds the legacy resource files of one folder (not its subfolders) to the chain, by name.
    static void _LoadOneResourceFolder(const nuxo::VFolder* inFolder, VResourceChain* ioChain);
    // Resource files by name, with the international manager's collation, diacritics significant.
    static bool VFileComparator(const nuxo::VRefPtr<nuxo::VFile>& inFirst, const nuxo::VRefPtr<nuxo::VFile>& inSecond);

    // Created by Start when the engine exists; nothing to create while the progress windows
    // are not built.
    bool _Init_CommonProgressIndicators();

protected:
    void DoQuit() override;
    // Asks the user to confirm the localized text of the key; headless nobody answers: false.
    virtual bool sure(const nuxo::VString& inKey);
    // Opens the bundle's help book ("index.html" of the folder that the Info.plist key
    // "CFBundleHelpBookName" names in the resources) with the desktop's viewer; never headless.
    virtual void OpenHelpBook();
    void DoDeInit() override;

    // The application's resources folder (kind 'RSRC'), retained; tests give their own.
    virtual nuxo::VFolder* RetainResourcesFolder() const;
    // The product's folder in the user's data folder, retained, or null when it does not exist.
    virtual nuxo::VFolder* RetainProductSupportFolder() const;
    // The native components folder (kind 'NCMP'), retained, or null.
    virtual nuxo::VFolder* RetainNativeComponentsFolder() const;
    // Registers one folder of the native components folder as a component library.
    virtual void RegisterComponentLibrary(const nuxo::VFolder& inFolder);
    // Reads `use_localized_language` of the method editor's preferences.
    virtual bool UseLocalizedLanguage() const;
    // Asks the OK/Cancel question of the tasks left at quit; false ends the process. Headless: an
    // ERROR line and the process ends with status 4.
    virtual bool AskToWaitForTasks(const nuxo::VString& inMessage, const nuxo::VString& inDetail);
    // Ends the process at once with that status (streams flushed).
    virtual void EndProcess(int32_t inStatus);

    bool _Init_Localization_Manager();
    void _Init_ErrorLocalizers();
    void _Init_ExternalComponents();
    bool _RetainGlobalComponents();
    void _ReleaseGlobalComponents();
    bool _Init_ResourceChain();
    bool _Init_KeyboardManager();
    bool _Init_Dialogs();
    // The process table, the scheduler and the delivery of resource notices to processes.
    void _Init_Processes();
    void _DeInit_Processes();
    bool _Init_Language();
    void _KillAllTasksAndWait();
    void _ChmodEmbeddedApps();

    // The names of the other tasks still alive, the last one counted first.
    static int32_t CountTasksLeft(nuxo::VString& outLastName);
    // The detail text of "Tasks pending" for that count and name.
    static nuxo::VString TasksPendingDetail(int32_t inCount, const nuxo::VString& inLastName);

private:
    void _InitClosingSteps(bool inSucceeded);

    VResourceChain* fResourceChain = nullptr;                       // retained
    VZqLocalizationManager* fLocalizationManager = nullptr;         // retained
    VZqLocalizationManager* fLanguageLocalizationManager = nullptr; // retained
    VLegacyLanguage* fLegacyLanguageEnglishUS = nullptr;            // owned
    nuxo::VPreferences* fPreferences = nullptr;                     // retained
    nuxo::VKeyboardManager* fKeyboardManager = nullptr;             // owned
    CDBZqManager* fDBZqManager = nullptr;                           // retained
    VZqTaskManager* fTaskManager = nullptr;                         // owned
    VZqWindowManager* fWindowManager = nullptr;                     // owned
    VZqEventDispatcher* fEventDispatcher = nullptr;                 // owned, installed in the window layer
    std::map<uint32_t, nuxo::CComponent*> fComponents;              // each retained
    VUniToMacConverter* fDefaultConverter = nullptr;                // the process cache's
    bool fLanguageInitialized = false;
};
