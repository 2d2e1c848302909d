#include "ZqEventLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>

#include "panelor/VEvent.h"

namespace {

int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The loop lives as long as the program: other threads may wake it during exit.
class EventLoop {
public:
    EventLoop() {
        fEventFD = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        fEpollFD = epoll_create1(EPOLL_CLOEXEC);
        if (fEventFD >= 0 && fEpollFD >= 0) {
            epoll_event watched{};
            watched.events = EPOLLIN;
            watched.data.fd = fEventFD;
            epoll_ctl(fEpollFD, EPOLL_CTL_ADD, fEventFD, &watched);
        }
    }

    void Signal() {
        const uint64_t one = 1;
        ssize_t written;
        do {
            written = write(fEventFD, &one, sizeof one);
        } while (written < 0 && errno == EINTR);
    }

    void Drain() {
        uint64_t count;
        while (read(fEventFD, &count, sizeof count) > 0) {
        }
    }

    // Blocks until the eventfd is written or the time (ms, -1: none) passed.
    void Wait(int32_t inMs) {
        epoll_event ready;
        int n;
        do {
            n = epoll_wait(fEpollFD, &ready, 1, inMs);
        } while (n < 0 && errno == EINTR && inMs < 0);
        Drain();
    }

    std::mutex fLock;
    std::deque<nuxo::VEvent*> fEvents;  // retained
    std::function<void(nuxo::VEvent*)> fHandler;
    std::atomic<bool> fWakeUp{false};
    int fEventFD = -1;
    int fEpollFD = -1;
};

EventLoop& Loop() {
    static EventLoop* sLoop = new EventLoop;
    return *sLoop;
}

}  // namespace

bool ReceiveNextNSEvent(double inTimeoutSeconds) {
    [[maybe_unused]] CocoaNSAutoReleasePool pool;
    EventLoop& loop = Loop();
    const bool wait = inTimeoutSeconds > 0 && !std::isnan(inTimeoutSeconds);
    const int64_t deadline =
        wait ? MonotonicNs() + int64_t(std::min(inTimeoutSeconds, 1e6) * 1e9) : 0;
    for (;;) {
        // The wake-up goes in front of every queued event.
        if (loop.fWakeUp.exchange(false))
            return false;
        nuxo::VEvent* event = nullptr;
        std::function<void(nuxo::VEvent*)> handler;
        {
            std::lock_guard<std::mutex> guard(loop.fLock);
            if (!loop.fEvents.empty()) {
                event = loop.fEvents.front();
                loop.fEvents.pop_front();
                handler = loop.fHandler;
            }
        }
        if (event != nullptr) {
            if (handler)
                handler(event);
            event->Release();
            return true;
        }
        if (!wait)
            return false;
        const int64_t left = deadline - MonotonicNs();
        if (left <= 0)
            return false;
        loop.Wait(int32_t((left + 999999) / 1000000));
    }
}

void NSWakeUpEventLoop() {
    [[maybe_unused]] CocoaNSAutoReleasePool pool;
    EventLoop& loop = Loop();
    loop.fWakeUp.store(true);
    loop.Signal();
}

void PostNSEvent(nuxo::VEvent* inEvent) {
    if (inEvent == nullptr)
        return;
    EventLoop& loop = Loop();
    inEvent->Retain();
    {
        std::lock_guard<std::mutex> guard(loop.fLock);
        loop.fEvents.push_back(inEvent);
    }
    loop.Signal();
}

void SetNSEventHandler(std::function<void(nuxo::VEvent*)> inHandler) {
    EventLoop& loop = Loop();
    std::lock_guard<std::mutex> guard(loop.fLock);
    loop.fHandler = std::move(inHandler);
}

void* CreateNSActivityDisablingAppNap(bool inKeepSystemAwake) {
    static char sActivities[2];
    return &sActivities[inKeepSystemAwake ? 1 : 0];
}

void NSReleaseActivity(void*) {}
