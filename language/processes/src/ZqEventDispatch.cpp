#include "ZqEventDispatch.h"

#include <array>

#include "VZqCoreApplication.h"
#include "VZqScheduler.h"
#include "VZqTask.h"
#include "VZqWindowManager.h"
#include "ZqEventLoop.h"
#include "ZqEvents.h"
#include "ZqFormRuntime.h"
#include "ZqProcessEvents.h"
#include "nuxo/VMessage.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "panelor/VEvent.h"

using nuxo::OsType;
using nuxo::VString;
using nuxo::VWindow;

namespace {

// The editing commands that go to the window with the keyboard focus.
constexpr std::array<OsType, 8> kEditingCommands = {
    nuxo::MakeOsType("CLER"), nuxo::MakeOsType("COPY"), nuxo::MakeOsType("CUT "), nuxo::MakeOsType("DUPL"),
    nuxo::MakeOsType("PAST"), nuxo::MakeOsType("REDO"), nuxo::MakeOsType("SLAL"), nuxo::MakeOsType("UNDO")};

bool IsEditingCommand(OsType inCode) {
    for (OsType code : kEditingCommands)
        if (code == inCode)
            return true;
    return false;
}

// Runs on the main task: the queues and the window manager are read only there.
template <class Work>
void HandToMainTask(Work&& inWork) {
    nuxo::VFunctionMessage::PostToMainTask(std::forward<Work>(inWork));
    NSWakeUpEventLoop();
}

// The target and window number of a command posted to -1.
void ChooseTarget(OsType inCode, int32_t& ioProcess, int32_t& outWindow) {
    outWindow = 0;
    if (ioProcess != -1)
        return;
    if (IsEditingCommand(inCode)) {
        const VWindow focus = GetKeyboardFocusZq();
        if (const int32_t number = GetZqWindowID(focus); number != 0) {
            ioProcess = getprocessid(focus);
            outWindow = number;
        }
        return;
    }
    const VWindow front = GetFrontDocumentZqWindow();
    if (const int32_t number = GetZqWindowID(front); number != 0) {
        ioProcess = getprocessid(front);
        outWindow = number;
    } else {
        ioProcess = GetFrontProcessZq(false);
    }
}

// The front process and what it was computed from.
VWindow sFrontActiveWindow;
bool sFrontBackground = false;
int32_t sFrontStamp = 0;
bool sNotifyingFront = false;

}  // namespace

bool IsInCooperativeGroup() {
    nuxo::VTask* main = nuxo::VTaskMgr::GetMainTask();
    if (main == nullptr || nuxo::VTaskMgr::_IsCurrentCooperative())
        return true;
    return nuxo::VTask::GetCurrent() == main;
}

// ---- posting

bool ProcessPostZqEvent(VZqEvent* inEvent, int32_t inProcess) {
    if (inEvent == nullptr || inProcess < 0)
        return false;
    if (IsInCooperativeGroup())
        return PostEventToProcess(inEvent, inProcess);
    nuxo::VRefPtr<VZqEvent> event(inEvent);
    HandToMainTask([event, inProcess] { PostEventToProcess(event.Get(), inProcess); });
    return true;
}

bool ProcessPostVEvent(nuxo::VEvent* inEvent, int32_t inProcess) {
    if (inEvent == nullptr)
        return false;
    auto event = nuxo::VRefPtr<VZqEvent>::Adopt(new VZqEvent(inEvent));
    return ProcessPostZqEvent(event.Get(), inProcess);
}

bool PostZqCommand(int32_t inProcess, VZqCommand* inCommand) {
    if (inCommand == nullptr)
        return false;
    auto event = nuxo::VRefPtr<VZqEvent>::Adopt(new VZqEvent(inCommand));
    return ProcessPostZqEvent(event.Get(), inProcess);
}

bool PostZqCommandTargetingProcess(int32_t inProcess, OsType inCode, int16_t inParam1, int32_t inParam2,
                                   const VString& inText) {
    auto command = nuxo::VRefPtr<VZqCommand>::Adopt(new VZqCommand(inCode, inParam1, inParam2, inText, 0));
    return PostZqCommand(inProcess, command.Get());
}

bool PostZqCommandTargetingWindow(int32_t inWindow, OsType inCode, int16_t inParam1, int32_t inParam2,
                                  const VString& inText) {
    auto command = nuxo::VRefPtr<VZqCommand>::Adopt(new VZqCommand(inCode, inParam1, inParam2, inText, inWindow));
    if (!IsInCooperativeGroup()) {
        HandToMainTask([command, inWindow] {
            VZqWindowManager* windows = VZqWindowManager::Get();
            if (windows != nullptr)
                PostZqCommand(windows->GetProcessZqID(inWindow), command.Get());
        });
        return true;
    }
    VZqWindowManager* windows = VZqWindowManager::Get();
    return windows != nullptr && PostZqCommand(windows->GetProcessZqID(inWindow), command.Get());
}

bool PostZqCommand(int32_t inProcess, OsType inCode, int16_t inParam1, int32_t inParam2, const VString& inText) {
    if (inProcess == -1 && !IsInCooperativeGroup()) {
        HandToMainTask([inCode, inParam1, inParam2, inText] { PostZqCommand(-1, inCode, inParam1, inParam2, inText); });
        return true;
    }
    int32_t window = 0;
    ChooseTarget(inCode, inProcess, window);
    auto command = nuxo::VRefPtr<VZqCommand>::Adopt(new VZqCommand(inCode, inParam1, inParam2, inText, window));
    return PostZqCommand(inProcess, command.Get());
}

bool processpostevent(VZqEvent* inEvent) {
    if (inEvent == nullptr)
        return false;
    const int32_t owner = getprocessid(GetWindowTargetForEvent(inEvent));
    if (owner == -1 || owner == getpriorityevent())
        return false;
    return ProcessPostZqEvent(inEvent, owner);
}

// ---- windows

int32_t getprocessid(const VWindow& inWindow) {
    VZqWindowManager* windows = VZqWindowManager::Get();
    return windows == nullptr ? -1 : windows->GetProcessZqID(inWindow);
}

int32_t GetZqWindowID(const VWindow& inWindow) {
    VZqWindowManager* windows = VZqWindowManager::Get();
    return windows == nullptr ? 0 : windows->GetZqWindowID(inWindow);
}

VWindow FindZqWindowByID(int32_t inNumber) {
    VZqWindowManager* windows = VZqWindowManager::Get();
    return windows == nullptr ? VWindow() : windows->FindZqWindowByID(inNumber);
}

VWindow GetWindowTargetForEvent(VZqEvent* inEvent) {
    if (inEvent == nullptr)
        return VWindow();
    int32_t number = inEvent->GetTargetWindow();
    if (number == 0) {
        if (VZqCommand* command = inEvent->GetCommand())
            number = command->GetTargetWindow();
        else if (inEvent->GetRecord().what == kZqFocusEvt || inEvent->GetRecord().what == kZqUpdateEvt)
            number = int32_t(inEvent->GetRecord().message);
    }
    return number == 0 ? VWindow() : FindZqWindowByID(number);
}

VWindow GetFrontDocumentZqWindow() {
    nuxo::VWindowMgr* system = nuxo::VWindowMgr::Get();
    return system == nullptr ? VWindow() : system->GetMainWindow();
}

VWindow GetKeyboardFocusZq() {
    VZqWindowManager* windows = VZqWindowManager::Get();
    return windows == nullptr ? VWindow() : windows->GetKeyboardFocusZq();
}

bool SetKeyboardFocusZq(const VWindow& inWindow, bool inDeliverNow) {
    VZqWindowManager* windows = VZqWindowManager::Get();
    return windows != nullptr && windows->SetKeyboardFocusZq(inWindow, inDeliverNow);
}

VWindow GetCaptureZqMouse() {
    VZqWindowManager* windows = VZqWindowManager::Get();
    return windows == nullptr ? VWindow() : windows->GetCaptureZqMouse();
}

void CaptureZqMouse(const VWindow& inWindow) {
    if (VZqWindowManager* windows = VZqWindowManager::Get())
        windows->CaptureZqMouse(inWindow);
}

void CloseCaptureZqMouse() {
    VZqWindowManager* windows = VZqWindowManager::Get();
    if (windows == nullptr || windows->GetCaptureZqMouse().IsNull())
        return;
    const VWindow capture = windows->GetCaptureZqMouse();
    PostZqCommandTargetingWindow(windows->GetZqWindowID(capture), nuxo::MakeOsType("CLOS"));
    // The click that ends the capture goes where it was made, not to the closing window.
    windows->CaptureZqMouse(VWindow());
}

void CloseCaptureZqMouseIfDifferent(const VWindow& inWindow) {
    const VWindow capture = GetCaptureZqMouse();
    if (!capture.IsNull() && capture != inWindow)
        CloseCaptureZqMouse();
}

void SetLastMouseUpTicksCount(uint32_t inTicks) {
    if (VZqWindowManager* windows = VZqWindowManager::Get())
        windows->SetLastMouseUpTicksCount(inTicks);
}

void IdleWindows() {}

// ---- the front process

void CheckIfFrontProcessHasChanged() {
    const VWindow active = GetFrontDocumentZqWindow();
    nuxo::VApplication* application = nuxo::VApplication::Get();
    const bool background = application != nullptr && application->IsInBackground();
    if (frontProcess != -1 && active == sFrontActiveWindow) {
        if (background != sFrontBackground) {
            sFrontBackground = background;
            ++sFrontStamp;
        }
        return;
    }
    sFrontActiveWindow = active;
    ++sFrontStamp;
    sFrontBackground = background;
    const int32_t owner = active.IsNull() ? 1 : getprocessid(active);
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (owner != frontProcess && owner >= 0 && scheduler != nullptr && scheduler->GetProcess(owner) != nullptr &&
        !sNotifyingFront) {
        // The menu bar follows the front process once the shell keeps menus.
        sNotifyingFront = true;
        frontProcess = owner;
        sNotifyingFront = false;
    }
}

int32_t GetFrontProcessZq(bool inRecheck) {
    if (frontProcess == -1 || inRecheck)
        CheckIfFrontProcessHasChanged();
    return frontProcess;
}

bool CurProcessIsFrontmost() {
    CheckIfFrontProcessHasChanged();
    return frontProcess == theprocessid;
}

bool FrontDocumentWindowChangedForCurrentProcess() {
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    processinfo* record = scheduler == nullptr ? nullptr : scheduler->GetCurrentProcess();
    if (record == nullptr || record->fNumber == 0 || record->fFrontStamp == sFrontStamp)
        return false;
    record->fFrontStamp = sFrontStamp;
    return true;
}

// ---- the dispatcher

bool VZqEventDispatcher::_DispatchForWindow(const VWindow& inWindow, nuxo::VEvent* inEvent) {
    auto event = nuxo::VRefPtr<VZqEvent>::Adopt(new VZqEvent(inEvent));
    event->SetTargetWindow(GetZqWindowID(inWindow));
    if (VZqCoreApplication::sSingleton != nullptr && VZqCoreApplication::sSingleton->HandleApplicationShortcut(event.Get()))
        return true;
    int32_t target = getpriorityevent();
    if (target == -1)
        target = getprocessid(inWindow);
    return ProcessPostZqEvent(event.Get(), target);
}

bool VZqEventDispatcher::DispatchKeyEvent(const VWindow& inWindow, nuxo::VEvent* inEvent) {
    if (inEvent == nullptr)
        return false;
    const VWindow capture = GetCaptureZqMouse();
    return _DispatchForWindow(capture.IsNull() ? inWindow : capture, inEvent);
}

bool VZqEventDispatcher::DispatchMouseEvent(const VWindow& inWindow, nuxo::VEvent* inEvent) {
    if (inEvent == nullptr)
        return false;
    if (inEvent->GetSubKind() == nuxo::VEvent::kMouseDown)
        CloseCaptureZqMouseIfDifferent(inWindow);
    else if (inEvent->GetSubKind() == nuxo::VEvent::kMouseUp)
        SetLastMouseUpTicksCount(inEvent->GetTicks());
    return _DispatchForWindow(inWindow, inEvent);
}

bool VZqEventDispatcher::DispatchWheelEvent(const VWindow& inWindow, nuxo::VEvent* inEvent) {
    if (inEvent == nullptr)
        return false;
    auto event = nuxo::VRefPtr<VZqEvent>::Adopt(new VZqEvent(inEvent));
    event->SetTargetWindow(GetZqWindowID(inWindow));
    return ProcessPostZqEvent(event.Get(), getprocessid(inWindow));
}

// ---- the event scope

VZqEventScope::~VZqEventScope() {
    if (fEvent != nullptr)
        fEvent->Release();
}

VZqEvent* VZqEventScope::WaitNextZqEvent() {
    if (fEvent != nullptr)
        fEvent->Release();
    fEvent = nullptr;
    fEvent = RetainNextZqEvent(GetIdlingPeriodForAllFormsInCurrentProcess());
    return fEvent;
}

bool VZqEventScope::RunEventLoop(saisierec* inForm) {
    VZqEvent* event = WaitNextZqEvent();
    _ProcessEvent(event, inForm, true);
    return event != nullptr;
}

VZqCommand* VZqEventScope::RunEventLoopAndGetZqComand(saisierec* inForm) {
    VZqEvent* event = WaitNextZqEvent();
    if (_ProcessEvent(event, inForm, false) || event == nullptr || event->GetKind() != VZqEvent::kCommandKind)
        return nullptr;
    return event->GetCommand();
}

bool VZqEventScope::_ProcessEvent(VZqEvent* inEvent, saisierec* inForm, bool inHandleCommands) {
    saisierec* form = inForm;
    // A list form that opened an input form for a record hands its events to the innermost one.
    while (form != nullptr && form->GetInputForm() != nullptr && form->GetInputForm()->GetInputForm() != nullptr)
        form = form->GetInputForm();
    if (inEvent == nullptr) {
        IdleWindows();
        if (form != nullptr) {
            if (saisierec* input = form->GetInputForm()) {
                input->Idle();
                input->AutoKillIfNecessary();
            } else {
                form->Idle();
            }
        }
        return true;
    }
    if (EventDialZqPalette(inEvent))
        return true;
    const bool handled = drivesaisie(form, inEvent);
    if (handled || !inHandleCommands)
        return handled;
    if (inEvent->GetKind() == VZqEvent::kCommandKind && inEvent->GetCommand() != nullptr &&
        VZqCoreApplication::sSingleton != nullptr)
        return VZqCoreApplication::sSingleton->ProcessZqCommand(inEvent->GetCommand());
    return false;
}
