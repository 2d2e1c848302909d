// How input and posted commands reach the language process that must handle them, and how that
// process consumes them. The dispatcher receives the key, mouse and wheel events of the windows
// and queues them to the process that owns the window (or to the process that claimed every
// event, the priority process). The posting family builds application commands and queues them
// to a process chosen by number, by window or by the front window. An event scope is the event
// loop step of a process that shows a form or a dialog.
//
// Posting works from any thread: the queues and the window manager belong to the cooperative
// group, so a post made elsewhere is handed to the main task as a message, which queues it there
// (and picks the target there for -1 and for window numbers).
#pragma once

#include <cstdint>

#include "nuxo/Kernel.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "panelor/IEventDispatcher.h"
#include "panelor/VWindow.h"

namespace nuxo {
class VEvent;
}

class saisierec;
class VZqCommand;
class VZqEvent;

// Whether the caller belongs to the cooperative group (the fibers of the main thread, or the main
// task itself); true also before the task manager exists.
bool IsInCooperativeGroup();

// ---- posting (any thread); each answers whether the event was queued or handed to the main task
// Wraps the framework event in a new event and queues it to the process.
bool ProcessPostVEvent(nuxo::VEvent* inEvent, int32_t inProcess);
// Queues an existing event (the queue takes its own reference).
bool ProcessPostZqEvent(VZqEvent* inEvent, int32_t inProcess);
// Wraps the command in a command event and queues it.
bool PostZqCommand(int32_t inProcess, VZqCommand* inCommand);
// A command with window number 0 for that process.
bool PostZqCommandTargetingProcess(int32_t inProcess, nuxo::OsType inCode, int16_t inParam1 = 0, int32_t inParam2 = 0,
                                   const nuxo::VString& inText = {});
// A command for the owner of that window, carrying the window's number.
bool PostZqCommandTargetingWindow(int32_t inWindow, nuxo::OsType inCode, int16_t inParam1 = 0, int32_t inParam2 = 0,
                                  const nuxo::VString& inText = {});
// A command for a process; -1 picks the owner of the focus window for the editing commands, else
// the owner of the front document window, else the front process.
bool PostZqCommand(int32_t inProcess, nuxo::OsType inCode, int16_t inParam1 = 0, int32_t inParam2 = 0,
                   const nuxo::VString& inText = {});
// Queues the event to the owner of its target window, unless that is -1 or the priority process.
bool processpostevent(VZqEvent* inEvent);

// ---- windows as the dispatch sees them (cooperative group only)
// The owner process of a window, -1 without window manager or owner.
int32_t getprocessid(const nuxo::VWindow& inWindow);
int32_t GetZqWindowID(const nuxo::VWindow& inWindow);
nuxo::VWindow FindZqWindowByID(int32_t inNumber);
// The window of the event's window number (a focus, update or command event), or the null window.
nuxo::VWindow GetWindowTargetForEvent(VZqEvent* inEvent);
// The system's main window (the sheet attached to it is not kept headless).
nuxo::VWindow GetFrontDocumentZqWindow();
nuxo::VWindow GetKeyboardFocusZq();
bool SetKeyboardFocusZq(const nuxo::VWindow& inWindow, bool inDeliverNow);
nuxo::VWindow GetCaptureZqMouse();
void CaptureZqMouse(const nuxo::VWindow& inWindow);
// Asks the capture window to close ('CLOS' to its owner) and ends the capture.
void CloseCaptureZqMouse();
// The same, only when the capture window is another window than this one.
void CloseCaptureZqMouseIfDifferent(const nuxo::VWindow& inWindow);
void SetLastMouseUpTicksCount(uint32_t inTicks);
// The idle work of the program's windows (headless: nothing to show or hide).
void IdleWindows();

// ---- the front process
// The owner of the active window, or process 1 without one; checked again when asked or unknown.
int32_t GetFrontProcessZq(bool inRecheck);
void CheckIfFrontProcessHasChanged();
bool CurProcessIsFrontmost();
// True once per change of the front process for the calling process.
bool FrontDocumentWindowChangedForCurrentProcess();

// ---- the dispatcher the core application installs into the window layer
class VZqEventDispatcher : public nuxo::VObject, public nuxo::IEventDispatcher {
public:
    ~VZqEventDispatcher() override = default;
    // For the capture window when one exists, else for the window.
    bool DispatchKeyEvent(const nuxo::VWindow& inWindow, nuxo::VEvent* inEvent) override;
    // A mouse down first ends another window's capture; a mouse up notes its time.
    bool DispatchMouseEvent(const nuxo::VWindow& inWindow, nuxo::VEvent* inEvent) override;
    // To the owner of the window; neither shortcuts nor the priority process are asked.
    bool DispatchWheelEvent(const nuxo::VWindow& inWindow, nuxo::VEvent* inEvent) override;

private:
    bool _DispatchForWindow(const nuxo::VWindow& inWindow, nuxo::VEvent* inEvent);
};

// ---- the event loop step of a process
class VZqEventScope : public nuxo::VObject {
public:
    VZqEventScope() = default;
    VZqEventScope(const VZqEventScope&) = delete;
    VZqEventScope& operator=(const VZqEventScope&) = delete;
    ~VZqEventScope() override;

    // Drops the previous event and waits for the next (kept by the scope, null after an idle wait).
    VZqEvent* WaitNextZqEvent();
    // Waits, then processes the event with commands handed to the application; whether one came.
    bool RunEventLoop(saisierec* inForm);
    // Waits and processes without handing commands to the application: the command of an
    // unhandled command event, valid until the next call or the end of the scope, or null.
    VZqCommand* RunEventLoopAndGetZqComand(saisierec* inForm);

    // Gives the event (null: idle) to the form's input form, the palettes, the data-entry loop,
    // and, when asked, a command event to the application; whether it was handled.
    static bool _ProcessEvent(VZqEvent* inEvent, saisierec* inForm, bool inHandleCommands);

private:
    VZqEvent* fEvent = nullptr;  // retained
};
