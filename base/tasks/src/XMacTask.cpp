// Platform tasks: threads for preemptive tasks, fibers for cooperative ones, and the platform task
// manager. A platform task is destroyed only after its thread has ended (it joins it), so the
// thread may use the object up to its last instruction; the one exception is a task released for
// the last time on its own thread, whose thread is then detached and whose stack is left mapped.
#include "nuxo/XMacTask.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cassert>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "XThreadErrors.h"
#include "nuxo/VString.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

namespace nuxo {

namespace {

thread_local VTask* tCurrentTask = nullptr;
thread_local int32_t tThreadID = 0;

std::atomic<int32_t> sLastNegativeID{0};
std::atomic<int32_t> sLastPositiveID{0};

int64_t NowNs(clockid_t inClock) {
    timespec ts;
    if (clock_gettime(inClock, &ts) != 0)
        return -1;
    return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

pid_t CurrentKernelThreadID() { return pid_t(syscall(SYS_gettid)); }

}  // namespace

void _FiberData::SetTask(VTask* inTask) {
    fTask = inTask;
    fTaskID = inTask == nullptr ? 0 : inTask->GetID();
}

// ---- XMacTask

XMacTask::XMacTask(VTask* inTask, bool inForCallingThread) : fTask(inTask), fForCallingThread(inForCallingThread) {}

XMacTask::~XMacTask() {
    if (fFiber != nullptr) {
        if (fForCallingThread && fFiber == GetCurrentFiber()) {
            delete static_cast<_FiberData*>(fFiber->fData);
            fFiber->fData = nullptr;
        }
        DeleteFiber(fFiber);
        fFiber = nullptr;
    }
}

XMacTaskMgr* XMacTask::GetManager() { return VTaskMgr::GetPlatformTaskMgr(); }

void XMacTask::_RecordRunningThread(const char* inStackLow, size_t inStackSize) {
    fStackSize = inStackSize;
    fStackTop = inStackLow == nullptr ? nullptr : inStackLow + inStackSize;
    fThread = pthread_self();
    fHasThread = true;
    fKernelThreadID.store(CurrentKernelThreadID());
    fLastSampleWallNs = NowNs(CLOCK_MONOTONIC);
    fLastSampleCPUNs = 0;
}

bool XMacTask::GetCPUUsage(double& outUsage) const {
    outUsage = 0;
    if (!_IsThreadRunning())
        return false;
    clockid_t cpuClock;
    if (pthread_getcpuclockid(fThread, &cpuClock) != 0)
        return false;
    int64_t cpu = NowNs(cpuClock);
    int64_t wall = NowNs(CLOCK_MONOTONIC);
    if (cpu < 0 || wall < 0)
        return false;
    std::lock_guard<std::mutex> lock(fCPUSampleMutex);
    int64_t wallSpent = wall - fLastSampleWallNs;
    int64_t cpuSpent = cpu - fLastSampleCPUNs;
    fLastSampleWallNs = wall;
    fLastSampleCPUNs = cpu;
    if (wallSpent > 0 && cpuSpent > 0)
        outUsage = double(cpuSpent) / double(wallSpent);
    return true;
}

bool XMacTask::GetCPUTimes(double& outSystemSeconds, double& outUserSeconds) const {
    outSystemSeconds = 0;
    outUserSeconds = 0;
    if (!_IsThreadRunning())
        return false;
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(fKernelThreadID.load()));
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return false;
    char line[1024];
    bool ok = fgets(line, sizeof line, file) != nullptr;
    fclose(file);
    // The command name may hold spaces and parentheses: the fields start after the last ')'.
    const char* rest = ok ? strrchr(line, ')') : nullptr;
    unsigned long userTicks = 0, systemTicks = 0;
    if (rest == nullptr ||
        sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &userTicks, &systemTicks) != 2)
        return false;
    const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
    outUserSeconds = double(userTicks) / ticksPerSecond;
    outSystemSeconds = double(systemTicks) / ticksPerSecond;
    return true;
}

// ---- XMacTask_preemptive

XMacTask_preemptive::XMacTask_preemptive(VTask* inTask, bool inForCallingThread)
    : XMacTask(inTask, inForCallingThread), fUniqueID(XMacTaskMgr::NewPositiveID()) {
    if (!inForCallingThread)
        return;
    const char* low = nullptr;
    size_t size = 0;
    XMacTaskMgr::GetCurrentThreadStack(low, size);
    _RecordRunningThread(low, size);
    if (GetManager()->AreFibersOn() && GetManager()->GetMainFiber() == GetCurrentFiber()) {
        fFiber = GetManager()->GetMainFiber();
        fOwner = inTask;
        if (fFiber != nullptr && fFiber->fData != nullptr)
            static_cast<_FiberData*>(fFiber->fData)->SetTask(inTask);
    }
}

XMacTask_preemptive::~XMacTask_preemptive() {
    if (fHasThread && !fForCallingThread) {
        // A thread that never started finds the task not starting and ends.
        fSemaphore.Signal();
        if (pthread_equal(fThread, pthread_self())) {
            pthread_detach(fThread);
            fStack.Release();  // still running on it
        } else {
            pthread_join(fThread, nullptr);
        }
    }
}

bool XMacTask_preemptive::_CreateThread(size_t inStackSize) {
    int error = fSemaphore.IsValid() ? 0 : fSemaphore.GetInitError();
    if (error == 0)
        error = fStack.Allocate(inStackSize);
    if (error == 0) {
        fStackSize = fStack.GetStackSize();
        error = fStack.CreateThread(_ThreadProc, this, &fThread);
    }
    if (error != 0) {
        ThrowPosixError(error);
        fStack.Free();
        return false;
    }
    fHasThread = true;
    return true;
}

void* XMacTask_preemptive::_ThreadProc(void* inArg) {
    XMacTask_preemptive* self = static_cast<XMacTask_preemptive*>(inArg);
    VTask* task = self->fTask;
    // Run signals only once the task is fully made, so the task is read only after this wait.
    self->fSemaphore.Wait();
    self->fStarted.store(true);
    if (task->GetState() != TS_STARTING)
        return nullptr;
    if (GetManager()->AreFibersOn()) {
        auto* data = new _FiberData(task);
        self->fFiber = ConvertThreadToFiber(data);
        if (self->fFiber == nullptr)
            delete data;
        self->fOwner = task;
    }
    self->_RecordRunningThread(static_cast<const char*>(self->fStack.GetStackBottom()), self->fStack.GetStackSize());
    XMacTaskMgr::SetCurrentTask(task);
    task->_Run();
    self->Exit(self->fOwner == task ? nullptr : self->fOwner);
    return nullptr;
}

bool XMacTask_preemptive::Run() {
    if (!fHasThread)
        return false;
    fSemaphore.Signal();
    return true;
}

void XMacTask_preemptive::Exit(VTask*) {
    XMacFiber* fiber = GetCurrentFiber();
    if (fiber != nullptr) {
        delete static_cast<_FiberData*>(fiber->fData);
        fiber->fData = nullptr;
    }
    _MarkThreadEnded();
    fTask->_SetStateDead();  // from here on the task may be released; it joins this thread first
    pthread_exit(nullptr);
}

// ---- XMacTask_fiber

XMacTask_fiber::~XMacTask_fiber() = default;

bool XMacTask_fiber::Run() {
    VTask* current = XMacTaskMgr::GetCurrentTask();
    // The new fiber joins the caller's group, so the caller must be a fiber itself.
    if (current == nullptr || GetCurrentFiber() == nullptr)
        return false;
    _FiberData* data = new _FiberData(fTask);
    XMacFiber* fiber = CreateFiberEx(0, fTask->GetStackSize(), 0, _FiberProc, data);
    if (fiber == nullptr) {
        delete data;
        return false;
    }
    XMacTask* currentPlatform = current->GetPlatformTask();
    VTask* owner = currentPlatform == nullptr ? nullptr : currentPlatform->GetOwner();
    fOwner = owner != nullptr ? owner : current;
    fStackSize = fiber->fStack.GetStackSize();
    fFiber = fiber;
    SwitchToFiber(fiber);
    XMacTaskMgr::SetCurrentTask(current);
    return true;
}

void XMacTask_fiber::_FiberProc(void* inData) {
    VTask* task = static_cast<_FiberData*>(inData)->fTask;
    XMacTask_fiber* self = static_cast<XMacTask_fiber*>(task->GetPlatformTask());
    const XThreadStack& stack = self->fFiber->fStack;
    self->_RecordRunningThread(static_cast<const char*>(stack.GetStackBottom()), stack.GetStackSize());
    XMacTaskMgr::SetCurrentTask(task);
    task->_Run();
    self->Exit(self->fOwner == task ? nullptr : self->fOwner);
}

void XMacTask_fiber::WakeUp() {
    ++fWaitFlag;
    VTaskMgr::WakeUpSystemEventPolling();  // a scheduler that blocks the sleeper looks again
    VTaskMgr::YieldNow();
}

void XMacTask_fiber::Freeze() { VTaskMgr::CurrentFiberWaitFlag(&fWaitFlag, fWaitFlag.load()); }

void XMacTask_fiber::Sleep(int32_t inMilliseconds) {
    VTaskMgr::CurrentFiberWaitFlagWithTimeout(&fWaitFlag, fWaitFlag.load(), inMilliseconds);
}

void XMacTask_fiber::Exit(VTask* inNext) {
    XMacFiber* own = fFiber;
    delete static_cast<_FiberData*>(own->fData);
    own->fData = nullptr;
    XMacFiber* next = nullptr;
    if (inNext != nullptr && inNext->GetPlatformTask() != nullptr)
        next = inNext->GetPlatformTask()->GetFiber();
    _MarkThreadEnded();
    fTask->_SetStateDead();
    if (next == nullptr)
        pthread_exit(nullptr);
    SwitchToFiber(next);
    // Parked for good: only DeleteFiber wakes this fiber again, and it then ends the thread.
    for (;;) {
        own->fSemaphore.Wait();
        if (own->fAbort.load())
            pthread_exit(nullptr);
    }
}

// ---- XMacTaskMgr

bool XMacTaskMgr::Init(bool inWithFibers) {
    fFibersOn = inWithFibers;
    fMainFiber = nullptr;
    if (!fFibersOn)
        return true;
    // A thread that someone else already made a fiber is not ours to adopt.
    if (GetCurrentFiber() != nullptr)
        return false;
    auto* data = new _FiberData();
    fMainFiber = ConvertThreadToFiber(data);
    if (fMainFiber == nullptr) {
        delete data;
        return false;
    }
    return true;
}

void XMacTaskMgr::Deinit() {
    if (fMainFiber != nullptr && GetCurrentFiber() == fMainFiber)
        ConvertFiberToThread();
    fMainFiber = nullptr;
}

XMacTask* XMacTaskMgr::CreateMain(VTask* inTask) {
    XMacTask* platform = new XMacTask_preemptive(inTask, true);
    SetCurrentTask(inTask);
    return platform;
}

XMacTask* XMacTaskMgr::Create(VTask* inTask, ETaskStyle inStyle) {
    if (inStyle == eTaskStylePreemptive) {
        auto* platform = new XMacTask_preemptive(inTask, false);
        if (!platform->_CreateThread(inTask->GetStackSize())) {
            delete platform;
            return nullptr;
        }
        return platform;
    }
    if (inStyle == eTaskStyleCooperative && fFibersOn)
        return new XMacTask_fiber(inTask);
    return nullptr;
}

void XMacTaskMgr::YieldToFiber(VTask* inTask) {
    VTask* current = GetCurrentTask();
    if (inTask == nullptr || current == nullptr || inTask->GetPlatformTask() == nullptr ||
        current->GetPlatformTask() == nullptr)
        return;
    VTask* currentOwner = current->GetPlatformTask()->GetOwner();
    if (currentOwner == nullptr || currentOwner != inTask->GetPlatformTask()->GetOwner())
        return;
    SwitchToFiber(inTask->GetPlatformTask()->GetFiber());
    SetCurrentTask(current);
}

bool XMacTaskMgr::GetCurrentThreadStack(const char*& outLow, size_t& outSize) {
    outLow = nullptr;
    outSize = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return false;
    void* low = nullptr;
    size_t size = 0;
    bool ok = pthread_attr_getstack(&attr, &low, &size) == 0 && low != nullptr;
    pthread_attr_destroy(&attr);
    if (ok) {
        outLow = static_cast<const char*>(low);
        outSize = size;
    }
    return ok;
}

size_t XMacTaskMgr::ComputeMainTaskStackSize() {
    const char* low = nullptr;
    size_t size = 0;
    return GetCurrentThreadStack(low, size) ? size : 0;
}

size_t XMacTaskMgr::GetCurrentFreeStackSizeStatic() {
    rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return size_t(limit.rlim_cur);
    return 1048576;
}

size_t XMacTaskMgr::GetCurrentFreeStackSize() {
    VTask* task = GetCurrentTask();
    XMacTask* platform = task == nullptr ? nullptr : task->GetPlatformTask();
    // The frame address, not a local's: a local may live in a sanitizer's fake frame elsewhere.
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (platform == nullptr || platform->GetStackTop() == nullptr) {
        // A thread no task runs on: its own stack as the system reports it, asked once per
        // thread (for the main thread the system reads the process's memory map).
        thread_local const char* low = nullptr;
        thread_local size_t size = 0;
        thread_local bool known = GetCurrentThreadStack(low, size);
        if (known && here > low && here <= low + size)
            return size_t(here - low);
        return GetCurrentFreeStackSizeStatic();
    }
    ptrdiff_t used = platform->GetStackTop() - here;
    if (used < 0 || size_t(used) >= platform->GetStackSize())
        return 0;
    return platform->GetStackSize() - size_t(used);
}

void XMacTaskMgr::TruncateUTF8(char* ioText, size_t inMaxBytes) {
    size_t length = strlen(ioText);
    if (length <= inMaxBytes)
        return;
    size_t cut = inMaxBytes;
    // Back up over continuation bytes (10xxxxxx) to the start of the character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(ioText[cut]) & 0xC0) == 0x80)
        --cut;
    ioText[cut] = 0;
}

void XMacTaskMgr::SetCurrentThreadName(const VString& inName, int32_t inID) {
    // Only the first 15 bytes reach the system: encoding more of a long name is wasted.
    char text[64];
    size_t used = 0;
    const UniChar* units = inName.GetCPointer();
    const int32_t length = inName.GetLength();
    for (int32_t i = 0; i < length && used + 4 < 32; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            text[used++] = char(c);
        } else if (c < 0x800) {
            text[used++] = char(0xC0 | (c >> 6));
            text[used++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text[used++] = char(0xE0 | (c >> 12));
            text[used++] = char(0x80 | ((c >> 6) & 0x3F));
            text[used++] = char(0x80 | (c & 0x3F));
        } else {
            text[used++] = char(0xF0 | (c >> 18));
            text[used++] = char(0x80 | ((c >> 12) & 0x3F));
            text[used++] = char(0x80 | ((c >> 6) & 0x3F));
            text[used++] = char(0x80 | (c & 0x3F));
        }
    }
    snprintf(text + used, sizeof text - used, " (id = %d)", int(inID));
    // The system takes at most 15 bytes besides the terminating zero.
    TruncateUTF8(text, 15);
    pthread_setname_np(pthread_self(), text);
}

VTask* XMacTaskMgr::GetCurrentTask() { return tCurrentTask; }

void XMacTaskMgr::SetCurrentTask(VTask* inTask) { tCurrentTask = inTask; }

int32_t XMacTaskMgr::GetCurrentThreadID() {
    if (tThreadID == 0)
        tThreadID = NewNegativeID();
    return tThreadID;
}

int32_t XMacTaskMgr::NewNegativeID() { return sLastNegativeID.fetch_sub(1) - 1; }

int32_t XMacTaskMgr::NewPositiveID() { return sLastPositiveID.fetch_add(1) + 1; }

}  // namespace nuxo
