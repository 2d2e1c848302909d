// The thin layer over the system's event loop that the scheduler uses to receive events and to
// wake itself. Events wait in one queue (posted by the display backend, or by code that injects
// input); a wait sleeps in epoll on an eventfd that every post and every wake-up writes, so any
// thread can end it.
#pragma once

#include <functional>

namespace nuxo {
class VEvent;
}

// A scope of the system's object runtime; Linux has no autorelease pools, so it holds nothing.
class CocoaNSAutoReleasePool {
public:
    CocoaNSAutoReleasePool() = default;
    ~CocoaNSAutoReleasePool() = default;
    CocoaNSAutoReleasePool(const CocoaNSAutoReleasePool&) = delete;
    CocoaNSAutoReleasePool& operator=(const CocoaNSAutoReleasePool&) = delete;
};

// Takes the next event, waiting up to the timeout (seconds; 0 takes only a waiting event), and
// dispatches it: true. No event within the time, or the wake-up, gives false.
bool ReceiveNextNSEvent(double inTimeoutSeconds);
// From any thread: a ReceiveNextNSEvent that waits returns false at once (the next one does when
// none waits).
void NSWakeUpEventLoop();
// Queues an event (retained) for ReceiveNextNSEvent; from any thread.
void PostNSEvent(nuxo::VEvent* inEvent);
// Who receives the dispatched events (the application's event dispatcher). Without one, events are
// dropped.
void SetNSEventHandler(std::function<void(nuxo::VEvent*)> inHandler);

// Nothing keeps the process from napping on Linux: the activity is a token.
void* CreateNSActivityDisablingAppNap(bool inKeepSystemAwake);
void NSReleaseActivity(void* inActivity);
