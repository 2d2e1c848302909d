// Workers: mailboxes of calls run by one language process each. Any process or thread posts
// messages; the worker's process takes them in posting order and runs each in its own language
// context. A persistent worker (called by name) gets a process when a message waits and it has
// none, and a new one when its process ended with messages left; a private worker's process runs
// exactly one message; a volatile worker belongs to a process that runs its queue when it chooses.
// The registry of workers by name lives in the task manager.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "calculs.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VUUID.h"

class ILanguageDatabase;
class ILanguageMethod;
class VDBLanguageContext;
class VFormContext;
class VZqTaskConcrete;
namespace nuxo {
class VStream;
}

// The values of a call: element 0 the result, then the parameters. The list owns them.
class VLanguageParameterList : public nuxo::VObject, public nuxo::IRefCountable {
public:
    VLanguageParameterList() = default;
    ~VLanguageParameterList() override;
    VLanguageParameterList(const VLanguageParameterList&) = delete;
    VLanguageParameterList& operator=(const VLanguageParameterList&) = delete;

    // Appends a value, taken over (the caller's is left undefined).
    void Append(champvar& ioValue);
    size_t GetCount() const { return fValues.size(); }
    champvar* GetValue(size_t inIndex) { return &fValues[inIndex]; }
    // Takes the other list's values; the other is left empty.
    void TakeOver(VLanguageParameterList& ioOther);

    // The list form (see WriteParameterValuesToStream); pointers designate variables of the
    // context.
    nuxo::VError WriteToStream(nuxo::VStream& ioStream, VDBLanguageContext* inContext) const;
    // Replaces the values by those of a list read in the list form.
    nuxo::VError ReadFromStream(nuxo::VStream& ioStream);

private:
    std::vector<champvar> fValues;
};

// The list form of call values: the value count, the byte length of the value block, then the
// values in the buffer format, the first value (the result slot) first; counts in the stream's byte
// order. An empty list is two zeros. The reader checks every count against the bytes left.
nuxo::VError WriteParameterValuesToStream(nuxo::VStream& ioStream, const champvar* inValues, size_t inCount,
                                          VDBLanguageContext* inContext);

// What a process started for a method carries: its database, the method and an identifier.
class VTaskStartupParameters_zqmethod : public nuxo::VObject, public nuxo::IRefCountable {
public:
    VTaskStartupParameters_zqmethod(ILanguageMethod* inMethod, nuxo::IRefCountable* inServerUser);
    ~VTaskStartupParameters_zqmethod() override;

    ILanguageDatabase* GetDatabase() const { return fDatabase; }
    ILanguageMethod* GetMethodInfo() const { return fMethod; }
    ILanguageMethod* RetainMethodInfo() const;

private:
    ILanguageDatabase* fDatabase;
    ILanguageMethod* fMethod;          // retained
    nuxo::IRefCountable* fServerUser;  // retained
    nuxo::VUUID fID;
};

// One call: run in the worker's process with its language context (and the form context when a
// form runs it); the call's own answer is not used.
using ZqWorkerCall = std::function<int16_t(VDBLanguageContext*, VFormContext*)>;

class VZqWorkerMessage : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // Calls the method with the list's values (taken over: the caller's list is left empty).
    static VZqWorkerMessage* CreateProjectMethodMessage(ILanguageMethod* inMethod, VLanguageParameterList* ioParams,
                                                        bool inTrace);
    // Runs the database method of that number (no parameters).
    static VZqWorkerMessage* CreateDatabaseMethodMessage(ILanguageDatabase* inDatabase, int32_t inNumber);
    static VZqWorkerMessage* CreateFunctionMessage(ZqWorkerCall inCall);

    // Runs the call, then reads the context's errors: 0, or the error code when no error handler
    // could take it (the handler runs here when it can, and the answer is then 0).
    int16_t _Execute(VDBLanguageContext* inContext, VFormContext* inForm);
    bool GetTrace() const { return fTrace; }

private:
    VZqWorkerMessage(ZqWorkerCall inCall, bool inTrace) : fCall(std::move(inCall)), fTrace(inTrace) {}
    ZqWorkerCall fCall;
    bool fTrace;
};

class VZqWorker : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // A persistent (loops) or private worker for a method (or none).
    VZqWorker(const nuxo::VString& inName, ILanguageMethod* inMethod, bool inLoops, nuxo::IRefCountable* inServerUser);
    // The volatile worker of an existing process.
    explicit VZqWorker(VZqTaskConcrete* inProcess);
    ~VZqWorker() override;

    const nuxo::VString& GetName() const { return fName; }
    bool IsPersistent() const { return fLoops; }
    bool IsPublic() const { return fRegistered; }
    bool IsKilled() const;
    VTaskStartupParameters_zqmethod* GetStartupParameters() const { return fStartupParameters; }

    // Queues the message (retained) and wakes the worker's process; dropped once killed.
    void PostMessage(VZqWorkerMessage* inMessage);
    // The oldest message with its reference, or null.
    VZqWorkerMessage* PopMessage();
    bool HasPendingMessage() const;
    // Runs queued messages in the context (null: the current process's) until one answers a code,
    // the context aborts, the worker is killed or its process dies; that code or 0.
    int16_t ExecuteMessages(VDBLanguageContext* inContext);
    // The body of the worker's process: its loop, or its one message; the last code.
    int16_t Run(VZqTaskConcrete* inProcess);
    // Starts a process for a persistent worker whose messages wait (in the database given, else
    // the application's).
    void CreateTaskIfNecessary(ILanguageDatabase* inDatabase);
    // Kills the worker: its messages go, later posts are dropped, its process is woken; whether
    // that process has still to end.
    bool KillWorkerTask();
    void TaskWillDie(VZqTaskConcrete* inProcess);
    bool CanRecycle() const;
    void PurgeMessages();
    // Retains the new successor (null: none) and releases the previous one.
    void SetSuccessor(VZqWorker* inSuccessor);
    VZqWorker* RetainSuccessor() const;
    // The process that runs the worker (not retained), or null.
    VZqTaskConcrete* GetCurrentProcess() const;

private:
    nuxo::VString fName;
    const bool fLoops;
    const bool fRegistered;
    std::deque<VZqWorkerMessage*> fQueue;  // retained
    nuxo::VSyncEvent* fQueueEvent;         // retained
    mutable nuxo::VCriticalSection fLock;
    VTaskStartupParameters_zqmethod* fStartupParameters = nullptr;  // retained
    VZqTaskConcrete* fCurrentProcess = nullptr;
    VZqWorker* fSuccessor = nullptr;  // retained
    bool fStarting;
    bool fKilled = false;
    const int32_t fMenuBarOwner = -1;
};

// The default process function of LaunchMethodTask and of workers' processes: runs the worker
// the process serves.
void TaskZqMethodProc(VZqTaskConcrete* inProcess, nuxo::IRefCountable* inParam);
