// Sleep notifications over systemd-logind: the PrepareForSleep signal says true before sleeping
// and false after waking. A "delay" inhibitor held between the two lets the handlers run before
// the machine sleeps: it is closed once they have returned (logind sleeps anyway past its own
// limit) and asked for again on waking. The bus thread hands each notification to the task that
// ran Init and waits for it; posted notifications reach the notifier only while it lives.
#include "nuxo/VSleepNotifier.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "nuxo/VErrorBase.h"
#include "nuxo/VLogger.h"
#include "nuxo/VMessage.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/XMacFile.h"

namespace nuxo {

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";

}  // namespace

struct XMacSleepNotifier::Shared {
    std::mutex fMutex;
    std::condition_variable fChanged;
    VSleepNotifier* fOwner = nullptr;  // guarded by fMutex; cleared before the notifier dies
    bool fStop = false;                // guarded by fMutex
    int32_t fTaskID = 0;               // the task that ran Init; 0 outside tasks
    // Touched only by the bus thread once it runs.
    sd_bus* fBus = nullptr;
    sd_bus_slot* fMatch = nullptr;
    int fInhibitor = -1;
    int fWake = -1;

    ~Shared() {
        if (fInhibitor >= 0)
            close(fInhibitor);
        if (fWake >= 0)
            close(fWake);
    }
};

namespace {

using Shared = XMacSleepNotifier::Shared;

int OnInhibitReply(sd_bus_message* inReply, void* inShared, sd_bus_error*) {
    auto* shared = static_cast<Shared*>(inShared);
    int descriptor = -1;
    // Without logind (or when it refuses) the program simply does not delay sleep.
    if (sd_bus_message_is_method_error(inReply, nullptr) || sd_bus_message_read(inReply, "h", &descriptor) < 0)
        return 0;
    int kept = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);  // the message closes its own copy
    if (kept >= 0) {
        if (shared->fInhibitor >= 0)
            close(shared->fInhibitor);
        shared->fInhibitor = kept;
    }
    return 0;
}

void RequestInhibitor(Shared* inShared) {
    VString product = VProcess::sInstance != nullptr ? VProcess::sInstance->GetProductName() : VString();
    std::string who;
    XMacFile::StringToPosixBytes(product, who);
    if (who.empty())
        who = "nuxo";
    sd_bus_call_method_async(inShared->fBus, nullptr, kLogin, kLoginPath, kLoginManager, "Inhibit", OnInhibitReply,
                             inShared, "ssss", "sleep", who.c_str(), "Telling its handlers before sleeping", "delay");
}

// Runs the notification on the task that ran Init and waits for it; runs it here when there is
// no such task any more.
void Deliver(const std::shared_ptr<Shared>& inShared, bool inSleeping) {
    auto done = std::make_shared<bool>(false);
    auto notify = [inShared, inSleeping, done]() {
        std::lock_guard<std::mutex> lock(inShared->fMutex);
        if (inShared->fOwner != nullptr) {
            if (inSleeping)
                inShared->fOwner->HaveSleepNotification();
            else
                inShared->fOwner->HaveWakeupNotification();
        }
        *done = true;
        inShared->fChanged.notify_all();
    };
    VTask* task = inShared->fTaskID != 0 && VTaskMgr::sInstanceInited.load()
                      ? VTaskMgr::RetainTaskByID(inShared->fTaskID)
                      : nullptr;
    bool posted = false;
    if (task != nullptr) {
        auto* message = new VFunctionMessage(notify);
        posted = message->PostTo(task);
        message->Release();
        task->Release();
    }
    if (!posted) {
        notify();
        return;
    }
    std::unique_lock<std::mutex> lock(inShared->fMutex);
    inShared->fChanged.wait(lock, [&] { return *done || inShared->fStop; });
}

// The bus thread's callback, given the notifier's own pointer to the shared state, which lives
// at least as long as the thread that runs this.
int OnPrepareForSleep(sd_bus_message* inSignal, void* inShared, sd_bus_error*) {
    int sleeping = 0;
    if (sd_bus_message_read(inSignal, "b", &sleeping) < 0)
        return 0;
    const std::shared_ptr<Shared>& shared = *static_cast<std::shared_ptr<Shared>*>(inShared);
    Deliver(shared, sleeping != 0);
    if (sleeping != 0) {
        if (shared->fInhibitor >= 0) {
            close(shared->fInhibitor);
            shared->fInhibitor = -1;
        }
    } else {
        RequestInhibitor(shared.get());
    }
    return 0;
}

}  // namespace

// ---- XMacSleepNotifier

VError XMacSleepNotifier::Init() {
    if (fShared != nullptr)
        return VE_OK;
    fShared = std::make_shared<Shared>();
    Shared* shared = fShared.get();
    shared->fTaskID = VTaskMgr::sInstanceInited.load() ? VTaskMgr::GetCurrentTaskID() : 0;
    int result = sd_bus_open_system(&shared->fBus);
    if (result >= 0)
        result = sd_bus_match_signal(shared->fBus, &shared->fMatch, kLogin, kLoginPath, kLoginManager,
                                     "PrepareForSleep", OnPrepareForSleep, &fShared);
    if (result >= 0) {
        shared->fWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (shared->fWake < 0)
            result = -errno;
    }
    if (result >= 0) {
        RequestInhibitor(shared);
        try {
            fThread = std::thread([this] { _Loop(); });
        } catch (const std::system_error& e) {
            result = -e.code().value();
        }
    }
    if (result < 0) {
        sd_bus_slot_unref(shared->fMatch);
        sd_bus_flush_close_unref(shared->fBus);
        fShared.reset();
        _ThrowError(MakePosixError(-result));
        _ThrowError(VE_SLEEP_NOTIFICATIONS_UNAVAILABLE);
        return VE_SLEEP_NOTIFICATIONS_UNAVAILABLE;
    }
    return VE_OK;
}

void XMacSleepNotifier::SetOwner(VSleepNotifier* inOwner) {
    if (fShared == nullptr)
        return;
    std::lock_guard<std::mutex> lock(fShared->fMutex);
    fShared->fOwner = inOwner;
}

XMacSleepNotifier::~XMacSleepNotifier() {
    if (fShared == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(fShared->fMutex);
        fShared->fOwner = nullptr;
        fShared->fStop = true;
        fShared->fChanged.notify_all();
    }
    uint64_t one = 1;
    ssize_t written = write(fShared->fWake, &one, sizeof(one));
    (void)written;
    if (fThread.joinable())
        fThread.join();
    sd_bus_slot_unref(fShared->fMatch);
    sd_bus_flush_close_unref(fShared->fBus);
    fShared->fMatch = nullptr;
    fShared->fBus = nullptr;
}

void XMacSleepNotifier::_Loop() {
    Shared* shared = fShared.get();
    auto stopping = [shared] {
        std::lock_guard<std::mutex> lock(shared->fMutex);
        return shared->fStop;
    };
    while (!stopping()) {
        int result;
        while ((result = sd_bus_process(shared->fBus, nullptr)) > 0) {
            if (stopping())
                return;
        }
        if (result < 0)
            return;  // the bus went away: no more notifications
        struct pollfd descriptors[2] = {{sd_bus_get_fd(shared->fBus), short(sd_bus_get_events(shared->fBus)), 0},
                                        {shared->fWake, POLLIN, 0}};
        uint64_t due = 0;
        int timeout = -1;
        if (sd_bus_get_timeout(shared->fBus, &due) >= 0 && due != UINT64_MAX) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            uint64_t nowUs = uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
            timeout = due <= nowUs ? 0 : int((due - nowUs + 999) / 1000);
        }
        if (poll(descriptors, 2, timeout) < 0 && errno != EINTR)
            return;
        if ((descriptors[1].revents & POLLIN) != 0) {
            uint64_t count;
            ssize_t drained = read(shared->fWake, &count, sizeof(count));
            (void)drained;
        }
    }
}

// ---- VSleepNotifier

VSleepNotifier::VSleepNotifier() : fPlatform(new XMacSleepNotifier) {}

VSleepNotifier::~VSleepNotifier() {
    UnregisterSleepHandlers();
    delete fPlatform;
}

VError VSleepNotifier::RegisterSleepHandler(ISleepHandler* inHandler) {
    if (inHandler == nullptr)
        return MakeNuxoError(3);
    StLocker lock(&fLock);
    if (fHandlers.insert(inHandler).second)
        inHandler->Retain();
    return VE_OK;
}

VError VSleepNotifier::UnregisterSleepHandler(ISleepHandler* inHandler) {
    if (inHandler == nullptr)
        return MakeNuxoError(3);
    StLocker lock(&fLock);
    if (fHandlers.erase(inHandler) != 0)
        inHandler->Release();
    return VE_OK;
}

VError VSleepNotifier::UnregisterSleepHandlers() {
    std::set<ISleepHandler*> handlers;
    {
        StLocker lock(&fLock);
        handlers.swap(fHandlers);
    }
    for (ISleepHandler* handler : handlers)
        handler->Release();
    return VE_OK;
}

VError VSleepNotifier::Init() {
    if (fPlatform == nullptr)
        return MakeNuxoError(3);
    VError error = fPlatform->Init();
    if (error == VE_OK)
        fPlatform->SetOwner(this);
    return error;
}

template <class Call>
void VSleepNotifier::_Notify(bool inSleeping, Call inCall) {
    if (IFiberScheduler* scheduler = VTaskMgr::sInstanceInited.load() ? VTaskMgr::RetainFiberScheduler() : nullptr) {
        scheduler->SetSystemCallCFRunloop(inSleeping);
        scheduler->Release();
    }
    // The copy holds its own references: a handler unregistered (even destroyed by its owner)
    // while others run stays alive until the copy lets go; one unregistered before its turn is
    // skipped.
    std::vector<ISleepHandler*> handlers;
    {
        StLocker lock(&fLock);
        for (ISleepHandler* handler : fHandlers) {
            handler->Retain();
            handlers.push_back(handler);
        }
    }
    for (ISleepHandler* handler : handlers) {
        bool registered;
        {
            StLocker lock(&fLock);
            registered = fHandlers.count(handler) != 0;
        }
        if (registered)
            inCall(handler);
        handler->Release();
    }
}

void VSleepNotifier::HaveSleepNotification() {
    _Notify(true, [](ISleepHandler* handler) { handler->OnSleepNotification(); });
}

void VSleepNotifier::HaveWakeupNotification() {
    _Notify(false, [](ISleepHandler* handler) { handler->OnWakeUp(); });
}

// ---- VSleepDebugHandler

namespace {

void LogTrace(const char* inMessage) {
    VLogger* logger = VProcess::sInstance != nullptr ? VProcess::sInstance->GetLogger() : nullptr;
    if (logger != nullptr && logger->ShouldLog(EML_Trace))
        logger->LogMessage(EML_Trace, VString(inMessage), VString("testSleepNotifications"));
}

}  // namespace

void VSleepDebugHandler::OnSleepNotification() { LogTrace("System is going to sleep"); }

void VSleepDebugHandler::OnWakeUp() { LogTrace("System woke up"); }

}  // namespace nuxo
