// Language processes. A process is one line of execution of the language: it owns a language
// context, its windows, its event queue and its menu bar. Each VZqTaskConcrete is bound one to
// one to a base task that runs as a fiber of the main thread (cooperative, run by VZqScheduler)
// or as a thread of its own (preemptive). The table of processes is VZqTaskManager's.
//
// No process acts on another directly: it sets a request bit on the target and wakes the
// target's message queue; the target handles the request itself in CheckThingsToDo.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VUUID.h"

namespace nuxo {
class VJSONArray;
class VMessageQueue;
class VTask;
}  // namespace nuxo

class ILanguageDatabase;
class VDBLanguageContext;
class VZqTask;
class VZqTaskConcrete;
class VZqWorker;

// Process types (who made the process).
using taskusertype = int32_t;
enum : taskusertype {
    kTaskTypeWorker = 5,
    kTaskTypeNewProcess = 4,
    kTaskTypeUserMode = 3,
    kTaskTypeMenu = 2,
    kTaskTypeFirst = -1,
    kTaskTypeWeb = -3,
    kTaskTypeUtility = -7,
    kTaskTypeExitMethod = -16,
    kTaskTypeClientController = -25,
    kTaskTypeWebPool = -32,
    kTaskTypeWebSession = -33,
};

// Start-up option flags.
enum : uint32_t {
    kTaskOptionNoContextCreation = 0x01,
    kTaskOptionBaseWindow = 0x02,
    kTaskOptionMakeContexts = 0x08,
    kTaskOptionTrace = 0x10,
    kTaskOptionWaitStarted = 0x40,
    kTaskOptionPreemptive = 0x80,
    kTaskOptionDontStart = 0x200,
};

// Life states of a process.
enum : int32_t {
    kTaskLifeCreated = 0,
    kTaskLifeFailed = 1,
    kTaskLifeRunning = 2,
    kTaskLifeFinished = 3,
};

// The user states the scheduler sets on a process's base task.
enum : int32_t {
    kTaskUserStateSleeping = 1,
    kTaskUserStateFrozen = 2,
    kTaskUserStateWaitingForEvent = 3,
};

class VTaskStartupOptions : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // Null identifiers; the creator's queue is the calling task's.
    VTaskStartupOptions(uint32_t inFlags, ILanguageDatabase* inDatabase, int32_t inMenuBarOwner);
    VTaskStartupOptions(uint32_t inFlags, ILanguageDatabase* inDatabase, const nuxo::VUUID& inContextID,
                        const nuxo::VUUID& inSecondID, int32_t inMenuBarOwner);
    ~VTaskStartupOptions() override;

    uint32_t fFlags;
    ILanguageDatabase* fDatabase;                 // not retained
    nuxo::VUUID fContextID;
    nuxo::VMessageQueue* fCreatorQueue = nullptr;  // retained
    nuxo::VUUID fSecondID;
    int32_t fMenuBarOwner;
};

using ZqTaskProc = std::function<void(VZqTaskConcrete*, nuxo::IRefCountable*)>;
// A resource change to report to a process: (type, ID, flag).
using ZqResourceCallback = void (*)(uint32_t, int32_t, int16_t);

// The menu bar of a process. Menus are not built yet: the controller only counts what it is
// asked, so that the sharing of menu bars between processes holds.
class VTaskMenuBarController : public nuxo::VObject {
public:
    explicit VTaskMenuBarController(VZqTask* inOwner) : fOwner(inOwner) {}
    VZqTask* GetOwner() const { return fOwner; }

private:
    VZqTask* fOwner;  // not retained: the process owns the controller
};

class VZqTask : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // Request flags.
    static constexpr uint32_t kRequestAbort = 2;
    static constexpr uint32_t kRequestSleep = 4;
    static constexpr uint32_t kRequestMessages = 8;
    static constexpr uint32_t kRequestExtraData = 16;

    VZqTask(int32_t inNumber, nuxo::VTask* inTask, ZqTaskProc inProc, taskusertype inType,
            nuxo::IRefCountable* inToken, VTaskStartupOptions* inOptions, nuxo::IRefCountable* inParam,
            VZqWorker* inWorker);
    ~VZqTask() override;

    int32_t GetNumber() const { return fNumber; }
    uint32_t GetUniqueID() const { return fUniqueID; }
    taskusertype GetType() const { return fType.load(); }
    void SetType(taskusertype inType) { fType.store(inType); }
    int32_t GetLifeState() const { return fLifeState.load(); }
    void SetLifeState(int32_t inState) { fLifeState.store(inState); }
    nuxo::VTask* GetBaseTask() const { return fTask; }
    VTaskStartupOptions* GetOptions() const { return fOptions; }
    nuxo::IRefCountable* GetParam() const { return fParam; }
    const ZqTaskProc& GetProc() const { return fProc; }
    bool IsPreemptive() const;
    bool IsHidden() const { return fHidden.load(); }
    void SetHidden(bool inHidden) { fHidden.store(inHidden); }
    bool GetErrorDisplay() const { return fErrorDisplay; }
    void SetErrorDisplay(bool inOn) { fErrorDisplay = inOn; }

    // The language context of the process's database (null until made); the process holds it
    // until it closes.
    VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
    // Retains the new context; the previous one (and its components' contexts) goes.
    void SetLanguageContext(VDBLanguageContext* inContext);
    // The context, retained (from any task), or null.
    VDBLanguageContext* RetainLanguageContext() const;
    // The context, retained, for cooperative code: null when the process runs preemptively, when
    // the caller is a preemptive task other than the main task, or when there is none.
    VDBLanguageContext* RetainFiberLanguageContext() const;
    // What the database layer keeps for the process (each retained; null until it makes them): the
    // process's database context and its engine context. They go after the language context, when
    // the process closes or ends.
    nuxo::IRefCountable* GetDatabaseContext() const { return fDatabaseContext; }
    void SetDatabaseContext(nuxo::IRefCountable* inContext);
    nuxo::IRefCountable* GetEngineContext() const { return fEngineContext; }
    void SetEngineContext(nuxo::IRefCountable* inContext);
    // The identifier of the engine context the language context was made with.
    const nuxo::VUUID& GetEngineContextID() const { return fEngineContextID; }
    void SetEngineContextID(const nuxo::VUUID& inID) { fEngineContextID = inID; }
    // The worker the process serves (not retained), or null.
    VZqWorker* GetWorker() const { return fWorker; }
    // Told the number of every process that closes, after its notifications are dropped: the
    // resource layer forgets the listeners the process registered (null: none).
    using CloseObserver = void (*)(int32_t);
    static void SetCloseObserver(CloseObserver inObserver);

    // The login token (retained), under the process lock (as is the language context).
    void SetLoginToken(nuxo::IRefCountable* inToken);
    nuxo::IRefCountable* RetainLoginToken() const;

    void PostResourceNotification(ZqResourceCallback inCallback, uint32_t inType, int32_t inID, int16_t inFlag);
    int32_t CountResourceNotifications() const;

    // Requests from other processes.
    void Abort();
    // Ignored unless positive.
    void AskToSleep(int32_t inMilliseconds);
    void AskToFreeze();
    void ClearAskToFreeze();
    bool IsAskedToFreeze() const { return fFreezeAsked.load(); }
    void AskToUpdateExtraData();
    uint32_t GetRequests() const { return fRequests.load(); }

    bool IsStoredProcedure() const { return false; }
    int32_t GetClientID() const { return 0; }
    VTaskMenuBarController* GetMenuBarControllerUnsafe() const { return fMenuBarController; }
    int32_t GetMenuBarUsers() const { return fMenuBarUsers.load(); }

protected:
    friend class VTaskMenuBarControllerPtr;
    friend class VZqTaskManager;

    const int32_t fNumber;
    const uint32_t fUniqueID;
    std::atomic<taskusertype> fType;
    std::atomic<int32_t> fLifeState{kTaskLifeCreated};
    nuxo::VTask* fTask;                      // retained
    VTaskStartupOptions* fOptions;           // retained
    nuxo::IRefCountable* fParam;             // retained
    ZqTaskProc fProc;
    VDBLanguageContext* fLanguageContext = nullptr;  // retained
    nuxo::IRefCountable* fDatabaseContext = nullptr;  // retained
    nuxo::IRefCountable* fEngineContext = nullptr;    // retained
    nuxo::VUUID fEngineContextID;
    nuxo::IRefCountable* fLoginToken;        // retained, under fLock
    std::atomic<int32_t> fSleepRequest{0};
    std::atomic<uint32_t> fRequests{0};
    std::atomic<bool> fFreezeAsked{false};
    VTaskMenuBarController* fMenuBarController;  // owned
    struct ResourceNotification {
        ZqResourceCallback fCallback;
        uint32_t fType;
        int32_t fID;
        int16_t fFlag;
    };
    std::vector<ResourceNotification>* fNotifications = nullptr;  // under fLock
    VZqWorker* fWorker;                      // retained
    std::atomic<int32_t> fMenuBarUsers{0};
    bool fErrorDisplay = true;
    std::atomic<bool> fHidden{false};
    mutable nuxo::VCriticalSection fLock;

    static std::atomic<CloseObserver> sCloseObserver;
};

class VZqTaskConcrete : public VZqTask {
public:
    using VZqTask::VZqTask;
    ~VZqTaskConcrete() override;

    // Handles the first pending request in the order sleep, abort, messages, extra data.
    void CheckThingsToDo();
    // -1 freezes until woken after ClearAskToFreeze (or until the task dies); otherwise sleeps.
    void FreezeOrSleep(int32_t inMilliseconds);
    // Runs the posted resource notifications, oldest first, without the process lock.
    void ExecuteResourceNotifications();
    // Makes the language context in the options' database when there is none (the identifier,
    // else the options' context ID, names the engine context); with one, true for a null
    // identifier, else whether it is the identifier of its engine context.
    bool MakeLanguageContext(const nuxo::VUUID& inID, bool inFlag);
    // A process that serves no worker gets a volatile one.
    void MakeVolatileWorkerIfNecessary();
    // The process's own end, after its procedure: the plug-ins, printing, the debugger and the
    // semaphores hear of it, other processes' hold on its menu bar ends, its notifications and
    // listeners go, and its contexts are released.
    void Close();

    uint8_t GetMessagesOff() const { return fMessagesOff; }
    void SetMessagesOff(uint8_t inOff) { fMessagesOff = inOff; }
    const nuxo::VString& GetName() const { return fName; }
    void SetName(const nuxo::VString& inName) { fName = inName; }

private:
    uint8_t fMessagesOff = 0;
    nuxo::VString fName;
};

// A counted pointer to the menu bar controller that a process shows: its menu bar owner's when
// that process lives, else its own; null once the holder has finished.
class VTaskMenuBarControllerPtr {
public:
    explicit VTaskMenuBarControllerPtr(VZqTask* inProcess);
    VTaskMenuBarControllerPtr(VTaskMenuBarControllerPtr&& inOther) noexcept;
    VTaskMenuBarControllerPtr& operator=(VTaskMenuBarControllerPtr&& inOther) noexcept;
    VTaskMenuBarControllerPtr(const VTaskMenuBarControllerPtr&) = delete;
    VTaskMenuBarControllerPtr& operator=(const VTaskMenuBarControllerPtr&) = delete;
    ~VTaskMenuBarControllerPtr();

    VTaskMenuBarController* Get() const { return fController; }

private:
    void _Drop();
    VZqTask* fHolder = nullptr;  // retained
    VTaskMenuBarController* fController = nullptr;
};

// For its scope sets the calling process's messages-off byte; restored only if the calling
// process is still the same number.
class StMessageOffSetter {
public:
    explicit StMessageOffSetter(uint8_t inOff);
    ~StMessageOffSetter();
    StMessageOffSetter(const StMessageOffSetter&) = delete;
    StMessageOffSetter& operator=(const StMessageOffSetter&) = delete;

private:
    int32_t fNumber = 0;
    uint8_t fPrevious = 0;
};

// Visits the live processes in number order.
class VZqTaskIterator {
public:
    VZqTaskIterator();
    ~VZqTaskIterator();
    VZqTaskIterator(const VZqTaskIterator&) = delete;
    VZqTaskIterator& operator=(const VZqTaskIterator&) = delete;
    // The next process (held until the next step), or null after the last (the number is then -1).
    VZqTask* Next();
    VZqTask* GetTask() const { return fTask; }
    int32_t GetNumber() const { return fNumber; }

private:
    int32_t fNumber = 0;
    VZqTask* fTask = nullptr;  // retained
};

// ---- the process of the running code
// The process whose fiber or thread runs (set by the process at its start): the interpreter's
// `curtu`. Every fiber is a thread of its own, so it is kept per thread.
extern thread_local VZqTask* curtu;

// ---- queries over the table (null, 0 or false without a task manager)
VZqTask* GetCurrentZqTask();
VZqTask* GetZqTask(int32_t inNumber);
VZqTask* GetZqTaskByUniqueID(uint32_t inID);
bool IsValidTaskID(int32_t inNumber);
int32_t GetGreatestZqTaskID();
bool HasActiveZqTasks();
int32_t CountActiveZqTasks();
bool GetTaskName(int32_t inNumber, nuxo::VString& outName);
int32_t FindZqTaskByName(const nuxo::VString& inName);
taskusertype getprocesstype(int32_t inNumber);
void settasktype(int32_t inNumber, taskusertype inType);
VZqTask* GetTaskuserForTask(nuxo::VTask* inTask);
VZqTask* GetTaskuserForIndexAndID(int32_t inNumber, uint32_t inID);
bool UserCanKillTask(taskusertype inType);
int32_t CountUserProcesses();
nuxo::IRefCountable* RetainCurrentLoginToken();
// Waits until the process with that number and unique ID has died.
void WaitTaskTermination(int32_t inNumber, uint32_t inID);
// Processes 1 and below are refused (0). The windows are hidden by the window layer (0 when it
// succeeds); the flag is set then.
int32_t HideZqTask(int32_t inNumber);
void ShowZqTask(int32_t inNumber);
void GetTaskSystemID(nuxo::VTask* inTask, nuxo::VString& outText);
// The language's state of a process from its base task's user state.
int32_t TaskUserStateToZqProcessState(int32_t inUserState);
// The process state command's answer for a number: -100 at or below 0 and above the greatest
// number, -1 for an empty slot, else the state.
int32_t GetZqProcessState(int32_t inNumber);
// One object per base task, in the base task manager's order (the caller releases the array).
nuxo::VJSONArray* CreateProcessesJSONArray();
// Asks the process's language context to trace (reason 2).
void traceProcess(int32_t inNumber);
// The number of the current language process: 0 on the main task, -1 when the current task is
// not a language process.
int32_t processid();
// The same for a given task; -1 for a null task.
int32_t getprocessid(nuxo::VTask* inTask);
// The base task of a process, or null (not retained: the process holds it).
nuxo::VTask* getprocessVTask(int32_t inNumber);
