// The process object: the one application object of a program. Its Init brings up the base
// library in a fixed order (international manager, task manager and main task, errors, debug
// manager, and the process logger when asked); its destructor takes them down again.
// On Linux the program lives in a bundle-shaped tree found from /proc/self/exe:
// <App>.app/Contents/Linux/<exe>, Contents/Info.plist, Contents/Resources.
#pragma once

#include <set>
#include <string>

#include "nuxo/IRefCountable.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VMessage.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"

namespace nuxo {

class VActivityToken;
class VFile;
class VFileSystemNamespace;
class VFolder;
class VIntlMgr;
class VJSONClassStore;
class VJSONObject;
class VLogger;

// The command line as main received it; main stores it before it builds the process object.
extern int32_t sProcessCommandLineArgc;
extern char** sProcessCommandLineArgv;

class VProcess : public VObject, public virtual IMessageable {
public:
    // Flags of Init.
    static constexpr uint32_t kFibered = 0x02;
    static constexpr uint32_t kWithLogger = 0x10;

    VProcess();
    ~VProcess() override;
    VProcess(const VProcess&) = delete;
    VProcess& operator=(const VProcess&) = delete;

    static VProcess* Get() { return sInstance; }

    // The first call runs the start-up and keeps its result; later calls return it.
    virtual bool Init(uint32_t inFlags);
    // Runs DoRun then DoQuit on the main task.
    void Run();
    virtual void QuitAsynchronously(const VString* inMessage = nullptr);
    bool IsRunning() const;
    bool IsFibered() const { return fFibered; }

    virtual VFolder* RetainFolder(OsType inKind) const;
    VFile* RetainFile(OsType inKind, const VString& inName, OsType inFallbackKind) const;
    virtual VString GetLogSourceIdentifier() const { return fProductName; }

    // The process logger, not retained; null unless Init was asked for it.
    VLogger* GetLogger() const { return fLogger; }
    VIntlMgr* GetIntlMgr() const { return fIntlMgr; }
    // The root namespace of named file systems, made with the process.
    VFileSystemNamespace* GetFileSystemNamespace() const { return fFileSystemNamespace; }
    // The class store "zq", not retained; null before Init.
    VJSONClassStore* GetClassStore() const { return fClassStore; }
    // The class of that name when the store is the process's (exact store name), else null.
    virtual VRefPtr<VJSONObject> GetClassObject(const VString& inStoreName, const VString& inClassName) const;

    const VString& GetProductName() const { return fProductName; }
    const VString& GetProductVersion() const { return fProductVersion; }
    const VString& GetProductFolderName() const { return fProductFolderName; }
    VString GetBuildNumber() const;
    int32_t GetChangeListNumber() const;
    VString GetShortProductVersion() const;
    VString GetMainProductVersion() const;

    // The executable and its folder; empty when /proc/self/exe cannot be read.
    const VFilePath& GetExecutableFilePath() const { return fExecutablePath; }
    VFilePath GetExecutableFolderPath() const;
    VFile* RetainExecutableFile() const;

    static int32_t GetSystemID();
    static bool IsProcessRunning(int32_t inPid);
    // The text of <string> after <key>inKey</key> in an Info.plist's text; empty when absent. Uses
    // nothing of the library, so that the memory manager can read its key before anything exists.
    static std::string PlistValue(const std::string& inPlist, const std::string& inKey);

    // ---- activity tokens
    void RegisterActivityToken(VActivityToken* inToken);
    void UnregisterActivityToken(VActivityToken* inToken);
    // True while a token exists, or when the last one went less than inDelayMs ago.
    bool HasSomeActivityTokens(uint32_t inDelayMs);

    static VProcess* sInstance;

protected:
    virtual void DoRun() {}
    virtual void DoQuit() {}
    virtual bool DoCheckSystemVersion(int32_t inVersion);
    // Reads CFBundleName and CFBundleShortVersionString of the bundle's Info.plist.
    void _ReadBundleInfo();

    VString fProductName;
    VString fProductVersion;
    VString fProductFolderName;

private:
    bool _Start(uint32_t inFlags);
    // ".USER_HOME_DIRECTORY", ".PRODUCT_RESOURCES", then the Resources' "fileSystems.json".
    bool _RegisterFileSystems();
    // The class store "zq" with its root classes, replacing any earlier one.
    void _CreateClassStore();
    void _DeInit();

    VCriticalSection fActivityLock;
    std::set<VActivityToken*> fActivityTokens;  // not retained
    uint32_t fLastActivityTime = 0;
    bool fInitCalled = false;
    bool fInitOK = false;
    bool fFibered = false;
    bool fTaskMgrStarted = false;
    VIntlMgr* fIntlMgr = nullptr;  // retained
    VFileSystemNamespace* fFileSystemNamespace = nullptr;  // owned
    bool fFileKindsStarted = false;
    VFilePath fExecutablePath;
    VLogger* fLogger = nullptr;  // retained
    VJSONClassStore* fClassStore = nullptr;  // retained
};

// Marks activity of the process while it lives; every running task holds one.
class VActivityToken : public VObject, public IRefCountable {
public:
    explicit VActivityToken(const VString& inName);
    ~VActivityToken() override;
    const VString& GetName() const { return fName; }

private:
    VString fName;
    VProcess* fProcess;  // the process it registered with, when there was one
};

}  // namespace nuxo
