// The platform half of tasks: the thread of a preemptive task, the fiber of a cooperative one,
// and the platform task manager that makes them and keeps the thread-specific current task.
// A preemptive task's thread is created blocked on its semaphore and runs the task only when Run
// signals it while the task is starting; its ID is a process-unique positive number, since Linux
// reuses thread IDs.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <mutex>

#include "nuxo/VObject.h"
#include "nuxo/XMacFiber.h"

namespace nuxo {

class VTask;
class VString;
class XMacTaskMgr;
enum ETaskStyle : int32_t;

// The data of every fiber that belongs to a task.
class _FiberData {
public:
    explicit _FiberData(VTask* inTask = nullptr) { SetTask(inTask); }
    void SetTask(VTask* inTask);
    VTask* fTask = nullptr;  // not retained
    int32_t fTaskID = 0;
};

class XMacTask : public VObject {
public:
    XMacTask(VTask* inTask, bool inForCallingThread);
    ~XMacTask() override;

    virtual bool Run() = 0;
    virtual void WakeUp() = 0;
    virtual void Freeze() = 0;
    virtual void Sleep(int32_t inMilliseconds) = 0;
    virtual bool CheckSystemMessages() = 0;
    // Ends the calling task; a fiber switches to inNext's fiber and never returns.
    virtual void Exit(VTask* inNext) = 0;
    virtual int32_t GetValueForVTaskID() const { return 0; }
    // The thread's recent share of one processor (0 to 1); false with 0 when it cannot be read.
    virtual bool GetCPUUsage(double& outUsage) const;
    // System and user seconds of the thread; false with 0 and 0 when they cannot be read.
    virtual bool GetCPUTimes(double& outSystemSeconds, double& outUserSeconds) const;

    static XMacTaskMgr* GetManager();

    pthread_t GetThread() const { return fThread; }
    bool HasThread() const { return fHasThread; }
    XMacFiber* GetFiber() const { return fFiber; }
    VTask* GetOwner() const { return fOwner; }
    size_t GetStackSize() const { return fStackSize; }
    // The high end of the stack the task runs on; null until its thread or fiber runs.
    const char* GetStackTop() const { return fStackTop; }

protected:
    // Notes, on the thread that runs the task, which thread it is and the bounds of the stack it
    // runs on: [inStackLow, inStackLow + inStackSize).
    void _RecordRunningThread(const char* inStackLow, size_t inStackSize);
    void _MarkThreadEnded() { fThreadEnded.store(true); }
    bool _IsThreadRunning() const { return fHasThread && fKernelThreadID != 0 && !fThreadEnded.load(); }

    pthread_t fThread{};
    bool fHasThread = false;
    std::atomic<pid_t> fKernelThreadID{0};   // for the per-thread CPU figures
    std::atomic<bool> fThreadEnded{false};
    XMacFiber* fFiber = nullptr;
    VTask* fTask;                            // not retained
    VTask* fOwner = nullptr;                 // the task whose fiber a cooperative task returns to
    size_t fStackSize = 0;
    const char* fStackTop = nullptr;
    bool fForCallingThread;

    mutable std::mutex fCPUSampleMutex;      // the previous sample that GetCPUUsage measures from
    mutable int64_t fLastSampleWallNs = 0;
    mutable int64_t fLastSampleCPUNs = 0;
};

class XMacTask_preemptive : public XMacTask {
public:
    // For the calling thread (the main task), or with a new thread blocked until Run.
    XMacTask_preemptive(VTask* inTask, bool inForCallingThread);
    ~XMacTask_preemptive() override;

    // Makes the thread; false, with the system error pushed, when it cannot be made.
    bool _CreateThread(size_t inStackSize);

    bool Run() override;
    // Before the thread has passed its start wait there is no sleep to end, and a signal would be
    // taken for the start.
    void WakeUp() override {
        if (fStarted.load())
            fSemaphore.Signal();
    }
    void Freeze() override { fSemaphore.Wait(); }
    void Sleep(int32_t inMilliseconds) override { fSemaphore.WaitFor(inMilliseconds); }
    bool CheckSystemMessages() override { return false; }
    void Exit(VTask* inNext) override;
    int32_t GetValueForVTaskID() const override { return fUniqueID; }

private:
    static void* _ThreadProc(void* inArg);

    int32_t fUniqueID;
    XThreadStack fStack;
    XPosixSemaphore fSemaphore;  // start, then sleep and wake-up
    std::atomic<bool> fStarted{false};
};

class XMacTask_fiber : public XMacTask {
public:
    explicit XMacTask_fiber(VTask* inTask) : XMacTask(inTask, false) {}
    ~XMacTask_fiber() override;

    bool Run() override;
    void WakeUp() override;
    void Freeze() override;
    void Sleep(int32_t inMilliseconds) override;
    bool CheckSystemMessages() override { return false; }
    void Exit(VTask* inNext) override;

private:
    static void _FiberProc(void* inData);

    std::atomic<int32_t> fWaitFlag{0};
};

class XMacTaskMgr {
public:
    XMacTaskMgr() = default;
    virtual ~XMacTaskMgr() = default;

    // With fibers on, the calling (main) thread becomes a fiber.
    bool Init(bool inWithFibers);
    // The main thread stops being a fiber even when its task outlives the manager (a fiber that
    // was never scheduled again can still hold it), so that a later Init can adopt it again.
    void Deinit();
    bool AreFibersOn() const { return fFibersOn; }
    // The fiber that Init made of the main thread; null with fibers off.
    XMacFiber* GetMainFiber() const { return fMainFiber; }

    XMacTask* CreateMain(VTask* inTask);
    // Style 1 gives a thread, style 3 a fiber when fibers are on; null otherwise.
    XMacTask* Create(VTask* inTask, ETaskStyle inStyle);
    void TaskStarted(VTask*) {}
    void TaskStopped(VTask*) {}
    // Switches to inTask's fiber when it belongs to the caller's group; nothing otherwise.
    void YieldToFiber(VTask* inTask);

    static size_t ComputeMainTaskStackSize();
    // The calling thread's stack as the system maps it: its lowest usable address and its size.
    static bool GetCurrentThreadStack(const char*& outLow, size_t& outSize);
    static size_t GetCurrentFreeStackSize();
    static size_t GetCurrentFreeStackSizeStatic();
    // Names the calling thread "<name> (id = <id>)", cut to what the system takes.
    static void SetCurrentThreadName(const VString& inName, int32_t inID);
    // The UTF-8 name cut to at most inMaxBytes bytes without splitting a character.
    static void TruncateUTF8(char* ioText, size_t inMaxBytes);

    static VTask* GetCurrentTask();
    static void SetCurrentTask(VTask* inTask);
    // The ID kept for the calling thread when it runs no task: made at the first request from
    // the negative counter that fiber tasks share, so that no two live IDs are equal.
    static int32_t GetCurrentThreadID();
    static int32_t NewNegativeID();
    static int32_t NewPositiveID();

private:
    bool fFibersOn = false;
    XMacFiber* fMainFiber = nullptr;  // owned by the main task's platform task
};

}  // namespace nuxo
