#include "ZqProcessEvents.h"

#include "VZqCoreApplication.h"
#include "VZqScheduler.h"
#include "VZqTask.h"
#include "VZqWindowManager.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "panelor/VEvent.h"

namespace {

constexpr int32_t kMaxQueuedEvents = 200;

processinfo* RecordOf(int32_t inNumber) {
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (scheduler == nullptr || !nuxo::VTaskMgr::_IsCurrentCooperative())
        return nullptr;
    return scheduler->GetProcess(inNumber);
}

processinfo* CurrentRecord() {
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    return scheduler == nullptr ? nullptr : scheduler->GetCurrentProcess();
}

bool IsWheel(const VZqEvent* inEvent) { return inEvent->GetKind() == nuxo::VEvent::kWheel; }

bool IsAutoRepeatKey(const VZqEvent* inEvent) {
    return inEvent->GetKind() == nuxo::VEvent::kKey && inEvent->GetSystemEvent() != nullptr &&
           inEvent->GetSystemEvent()->IsAutoRepeat();
}

bool IsTrimmable(const VZqEvent* inEvent) {
    switch (inEvent->GetRecord().what) {
        case kZqMouseDown: case kZqMouseUp: case kZqKeyDown: case kZqKeyRepeat: case kZqFocusEvt:
            return true;
        default:
            return false;
    }
}

void SetCurrentEvent(processinfo* inRecord, VZqEvent* inEvent) {
    if (inEvent != nullptr)
        inEvent->Retain();
    if (inRecord->fCurrentEvent != nullptr)
        inRecord->fCurrentEvent->Release();
    inRecord->fCurrentEvent = inEvent;
}

}  // namespace

// ---- update events

VZqUpdateEvent::VZqUpdateEvent(int32_t inWindowNumber) : VZqEvent(kUpdateKind), fWindowNumber(inWindowNumber) {
    GetRecord().what = kZqUpdateEvt;
    GetRecord().message = inWindowNumber;
}

bool VZqUpdateEvent::DoExecute() {
    VZqWindowManager* windows = VZqWindowManager::Get();
    VZqWindowState* state = windows == nullptr ? nullptr : windows->GetStateByID(fWindowNumber);
    if (state == nullptr)
        return true;
    if (!windows->IsUpdateEventsEnabled(state))
        return false;
    // Forms draw their windows; a window without a form has its pending region discarded.
    state->ClearDirtyRegion();
    return true;
}

VZqEvent* PollZqUpdateEvent(int32_t inNumber, bool inCheckPolling) {
    VZqWindowManager* windows = VZqWindowManager::Get();
    if (windows == nullptr || RecordOf(inNumber) == nullptr || noDirectUpdate.load() != 0)
        return nullptr;
    if (inCheckPolling && !VZqScheduler::sInstance->WithSystemEventPolling())
        return nullptr;
    VZqWindowState* state = windows->GetFirstDirtyWindowStateEligibleForUpdate(inNumber);
    return state == nullptr ? nullptr : new VZqUpdateEvent(state->GetNumber());
}

// ---- queues

void addevent(VZqEventQueue* inQueue, VZqEvent* inEvent) {
    if (inEvent == nullptr || inQueue == nullptr)
        return;
    if (inEvent->GetRecord().what != kZqDragAndDropEvt) {
        const bool wheel = IsWheel(inEvent);
        const bool key = inEvent->GetKind() == nuxo::VEvent::kKey;
        if (wheel || key) {
            for (VZqEventIterator it(inQueue); VZqEvent* queued = it.GetEvent(); ++it) {
                if (wheel && IsWheel(queued))
                    return;
                if (key && IsAutoRepeatKey(queued))
                    return;
            }
        }
    }
    inQueue->Enqueue(inEvent);
    if (inQueue->GetCount() > kMaxQueuedEvents) {
        for (VZqEventIterator it(inQueue); VZqEvent* queued = it.GetEvent(); ++it) {
            if (IsTrimmable(queued)) {
                it.Dequeue()->Release();
                break;
            }
        }
    }
}

VZqEvent* getevent(int32_t inNumber, bool inTake) {
    processinfo* record = RecordOf(inNumber);
    if (record == nullptr || record->fEventQueue == nullptr)
        return nullptr;
    for (;;) {
        VZqEventIterator it(record->fEventQueue);
        VZqEvent* first = it.GetEvent();
        VZqEvent* answer = nullptr;
        if (first == nullptr || (first->IsMouseOrKey() && !record->fLastWasUpdate))
            answer = PollZqUpdateEvent(inNumber, true);
        if (answer == nullptr && first != nullptr) {
            if (!inTake) {
                first->Retain();
                return first;
            }
            answer = it.Dequeue();
            if (answer->GetRecord().what == kZqFocusEvt) {
                VZqWindowManager* windows = VZqWindowManager::Get();
                if (windows == nullptr || windows->GetStateByID(int32_t(answer->GetRecord().message)) == nullptr) {
                    answer->Release();
                    continue;
                }
            }
        }
        if (inTake)
            record->fLastWasUpdate = answer != nullptr && answer->IsUpdate();
        return answer;
    }
}

VZqEvent* RetainNextZqEvent(double inIdleTicks) {
    processinfo* record = CurrentRecord();
    if (record == nullptr)
        return nullptr;
    for (;;) {
        if (auto* process = static_cast<VZqTaskConcrete*>(GetCurrentZqTask()))
            process->CheckThingsToDo();
        nuxo::VTask::ExecuteMessages(true);
        SetCurrentEvent(record, nullptr);
        VZqEvent* event = getevent(record->fNumber, true);
        if (event != nullptr) {
            nuxo::VTaskMgr::YieldNow();
        } else {
            VZqScheduler::sInstance->WaitForEvent(inIdleTicks);
            event = getevent(record->fNumber, true);
        }
        SetCurrentEvent(record, event);
        if (event == nullptr) {
            if (VZqCoreApplication::sSingleton != nullptr)
                VZqCoreApplication::sSingleton->Idle();
            return nullptr;
        }
        if (!event->Execute())
            return event;
        event->Release();
        SetCurrentEvent(record, nullptr);
    }
}

VZqEvent* GetProcessCurrentZqEvent(int32_t inNumber) {
    processinfo* record = RecordOf(inNumber);
    return record == nullptr ? nullptr : record->fCurrentEvent;
}

VZqEvent* GetCurrentZqEvent() {
    processinfo* record = CurrentRecord();
    return record == nullptr ? nullptr : record->fCurrentEvent;
}

bool PostEventToProcess(VZqEvent* inEvent, int32_t inNumber) {
    processinfo* record = RecordOf(inNumber);
    if (record == nullptr || record->fEventQueue == nullptr)
        return false;
    addevent(record->fEventQueue, inEvent);
    return true;
}

void ProcessPostEvent(const EventZqRecord& inRecord, int32_t inNumber) {
    auto* event = new VZqEvent(inRecord);
    PostEventToProcess(event, inNumber);
    event->Release();
}

void FlushMouseAndKeyEvents() {
    processinfo* record = CurrentRecord();
    if (record == nullptr)
        return;
    VZqEventIterator it(record->fEventQueue);
    while (VZqEvent* event = it.GetEvent()) {
        if (event->IsMouseOrKey() || event->GetRecord().what == kZqFocusEvt)
            it.Dequeue()->Release();
        else
            ++it;
    }
}

// ---- direct-update permissions

void SetDirectUpdate(int32_t inNumber, bool inAllow) {
    if (inNumber == -1) {
        noDirectUpdate += inAllow ? -1 : 1;
        return;
    }
    if (processinfo* record = RecordOf(inNumber))
        record->fDirectUpdateOff += inAllow ? -1 : 1;
}

bool FreeForDirectUpdate(int32_t inNumber, bool inCheckQueue) {
    processinfo* record = RecordOf(inNumber);
    return record != nullptr && record->fIOCounter == nullptr &&
           (record->fWaitFlag == nullptr || record->fDirectUpdateWhileWaiting > 0) &&
           record->fMessageToRun == nullptr && noDirectUpdate.load() == 0 && record->fDirectUpdateOff == 0 &&
           record->fMessageToAnswer == nullptr && (!inCheckQueue || record->fEventQueue->IsEmpty());
}

bool IsProcessEncoursUpdateOrGrow(int32_t inNumber) {
    processinfo* record = RecordOf(inNumber);
    return record != nullptr && (record->fMessageToRun != nullptr || record->fMessageToAnswer != nullptr);
}

void trappourprocess() {
    ProcessTrapped = true;
    if (noDirectUpdate.load() != 0)
        --noDirectUpdate;
}

void detrappourprocess() {
    ProcessTrapped = false;
    ++noDirectUpdate;
}

// ---- installer

VZqEventInstaller::VZqEventInstaller(VZqEvent* inEvent) {
    processinfo* record = CurrentRecord();
    if (record == nullptr)
        return;
    fInstalled = true;
    fPrevious = record->fCurrentEvent;
    if (fPrevious != nullptr)
        fPrevious->Retain();
    SetCurrentEvent(record, inEvent);
}

VZqEventInstaller::~VZqEventInstaller() {
    if (!fInstalled)
        return;
    if (processinfo* record = CurrentRecord())
        SetCurrentEvent(record, fPrevious);
    if (fPrevious != nullptr)
        fPrevious->Release();
}
