// The event queue of each language process (kept in its scheduler record): which events are
// coalesced, dropped or trimmed, which go first, and the event loop step of a process. Update
// events are never queued: they are made on demand from the window manager's dirty list and
// alternate with queued input so that neither starves. Queues belong to the main thread.
#pragma once

#include <cstdint>

#include "ZqEventDispatch.h"
#include "ZqEvents.h"

// An update event for a window (kind nuxo::MakeOsType("dEvt"), record code 6).
class VZqUpdateEvent : public VZqEvent {
public:
    explicit VZqUpdateEvent(int32_t inWindowNumber);
    int32_t GetWindowNumber() const { return fWindowNumber; }

protected:
    // A window that has gone is done with; one whose updates are off is left to its forms.
    bool DoExecute() override;

private:
    int32_t fWindowNumber;
};

// Appends with the queue's rules: repeated wheel events and keys behind an automatic repeat are
// dropped, and beyond 200 events the oldest input event goes.
void addevent(VZqEventQueue* inQueue, VZqEvent* inEvent);
// The next event for the process (retained), or null; with take it leaves the queue.
VZqEvent* getevent(int32_t inNumber, bool inTake);
// The event loop step of the calling process: the next event it must handle itself (the caller
// releases it), or null after waiting idle ticks.
VZqEvent* RetainNextZqEvent(double inIdleTicks);
// The process's current event (not retained), or null.
VZqEvent* GetProcessCurrentZqEvent(int32_t inNumber);
// The calling process's current event, or null.
VZqEvent* GetCurrentZqEvent();
// Wraps the record in a new event for that process's queue.
void ProcessPostEvent(const EventZqRecord& inRecord, int32_t inNumber);
// Appends to the queue of a process (false when it has no queue; nothing is kept then).
bool PostEventToProcess(VZqEvent* inEvent, int32_t inNumber);
// Removes the calling process's queued mouse, key and record-38 events.
void FlushMouseAndKeyEvents();
// A new update event for a dirty window of the process, or null.
VZqEvent* PollZqUpdateEvent(int32_t inNumber, bool inCheckPolling);

// Direct-update permissions.
void SetDirectUpdate(int32_t inNumber, bool inAllow);
bool FreeForDirectUpdate(int32_t inNumber, bool inCheckQueue);
bool IsProcessEncoursUpdateOrGrow(int32_t inNumber);
void trappourprocess();
void detrappourprocess();

// Makes an event the calling process's current one for its scope.
class VZqEventInstaller {
public:
    explicit VZqEventInstaller(VZqEvent* inEvent);
    ~VZqEventInstaller();
    VZqEventInstaller(const VZqEventInstaller&) = delete;
    VZqEventInstaller& operator=(const VZqEventInstaller&) = delete;

private:
    bool fInstalled = false;
    VZqEvent* fPrevious = nullptr;  // retained
};
