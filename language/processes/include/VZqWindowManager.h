// The window manager: for every window the program opens (form windows of language processes,
// internal dialogs, palettes, sheets) a state that the window layer does not carry: the owner
// process, the window's number as the language sees it, its level, the form shown in it, its
// pending dirty region, whether it may take and whether it holds the keyboard focus, and the
// focus and activation changes not yet delivered to its process. It also keeps the window that
// captured the mouse and the one that waits for a mouse-up.
//
// A window number is (serial << 16) | slot; a number with bit 15 set, or 0, names no window.
// One manager exists per program (the core application makes it); it belongs to the cooperative
// group (the fibers of the main thread) and is never used from a preemptive task.
#pragma once

#include <cstdint>
#include <vector>

#include "nuxo/Kernel.h"
#include "nuxo/VObject.h"
#include "panelor/VWindow.h"
#include "pixfold/VRegion.h"

namespace nuxo {
class VActivityToken;
class VEvent;
class VValueBag;
}  // namespace nuxo

class saisierec;
class VZqWindowManager;

class VZqWindowState : public nuxo::VObject {
public:
    ~VZqWindowState() override;

    int32_t GetOwner() const { return fOwner; }
    void SetOwner(int32_t inProcess) { fOwner = inProcess; }
    int32_t GetLevel() const { return fLevel; }
    int16_t GetSerial() const { return fSerial; }
    const nuxo::VWindow& GetWindow() const { return fWindow; }
    // The window's number (0 when the state is not in its manager's table).
    int32_t GetNumber() const;
    saisierec* GetFormContext() const { return fFormContext; }

    // Adds the whole region when some of it lies inside the content (local coordinates); the
    // state joins the dirty list then.
    void InvalRegion(const nuxo::VRegion& inRegion);
    void ClearDirtyRegion();
    const nuxo::VRegion& GetDirtyRegion() const { return fDirtyRegion; }

    // Exchanges the associated kind for another, or restores it.
    void SwapKinds(uint32_t inKind, uint32_t inOtherKind, bool inRestore);
    uint32_t GetAssociatedKind() const { return fAssociatedKind; }
    void SetAssociatedKind(uint32_t inKind) { fAssociatedKind = inKind; }
    uint32_t GetSavedAssociatedKind() const { return fSavedAssociatedKind; }
    // Retains the bag (null: none).
    void SetSizeConstraints(nuxo::VValueBag* inConstraints);
    nuxo::VValueBag* GetSizeConstraints() const { return fSizeConstraints; }
    // A form on screen keeps the program active: a token while a form context is shown.
    void UpdateActivityToken();
    nuxo::VActivityToken* GetActivityToken() const { return fActivityToken; }

    // Set by the code that draws the window directly; no update event while either is set.
    uint8_t fDrawingMarks[2] = {0, 0};
    // The focus and activation changes waiting for the owner process, which reads and clears them
    // when it takes the focus event.
    uint8_t fActivationPending = 0;
    uint8_t fDeactivationPending = 0;
    uint8_t fFocusInPending = 0;
    uint8_t fFocusOutPending = 0;
    // Kept for the code that draws the process windows.
    int32_t fDrawValues[2] = {0x7FFF0000, 0x7FFF0000};

    bool HasFocus() const { return fHasFocus; }
    bool IsFocusable() const { return fFocusable; }
    int32_t GetUpdateEventsCounter() const { return fUpdateEventsCounter; }

private:
    friend class VZqWindowManager;
    VZqWindowState(VZqWindowManager* inManager, const nuxo::VWindow& inWindow, int32_t inOwner, int32_t inLevel,
                   int16_t inSerial, const nuxo::VWindow& inSheetParent);

    int32_t fOwner;
    int32_t fLevel;
    saisierec* fFormContext = nullptr;  // not owned
    int16_t fSerial;
    int32_t fUpdateEventsCounter = 0;
    bool fHasFocus = false;
    bool fFocusable;
    bool fMustStayHidden = false;
    nuxo::VWindow fSheetParent;
    VZqWindowManager* fManager;  // not owned
    nuxo::VWindow fWindow;
    nuxo::VRegion fDirtyRegion;
    uint32_t fAssociatedKind = 0;
    uint32_t fSavedAssociatedKind = 0;
    nuxo::VValueBag* fSizeConstraints = nullptr;  // retained
    nuxo::VActivityToken* fActivityToken = nullptr;  // owned (one reference)
};

class VZqWindowManager : public nuxo::VObject {
public:
    // The level of ordinary windows; 0 given at creation means it.
    static constexpr int32_t kLevelDocument = 1;
    static constexpr int32_t kLevelToolBar = 2;
    static constexpr int32_t kLevelFloating = 3;
    static constexpr int32_t kLevelModal = 4;
    static constexpr int32_t kLevelSpecial = 7;

    VZqWindowManager();
    ~VZqWindowManager() override;
    // The program's manager, null until one is made.
    static VZqWindowManager* Get();

    // ---- lookup
    VZqWindowState* FindState(const nuxo::VWindow& inWindow) const;
    // Adds a state for the calling process (level 1, no sheet parent) when asked and missing.
    VZqWindowState* FindState(const nuxo::VWindow& inWindow, bool inCreate);
    VZqWindowState* GetStateByID(int32_t inNumber) const;
    nuxo::VWindow FindZqWindowByID(int32_t inNumber) const;
    int32_t GetProcessZqID(int32_t inNumber) const;
    // -1 for a null window, without scheduler or state, or for an owner the scheduler does not know.
    int32_t GetProcessZqID(const nuxo::VWindow& inWindow) const;
    int32_t GetZqWindowID(const nuxo::VWindow& inWindow) const;
    int32_t GetZqWindowID(const VZqWindowState* inState) const;
    void SetProcessZqID(const nuxo::VWindow& inWindow, int32_t inProcess);
    int32_t GetWindowLevel(const nuxo::VWindow& inWindow) const;
    void FindZqWindowsByLevel(int32_t inLevel, std::vector<nuxo::VWindow>& outWindows) const;
    nuxo::VWindow GetSheetWindowParent(const nuxo::VWindow& inWindow) const;
    // Answers the previous form context (null without a state).
    saisierec* AssociateZwithWindow(const nuxo::VWindow& inWindow, saisierec* inForm);
    saisierec* GetZFromWindow(const nuxo::VWindow& inWindow) const;
    bool IsMenuHandler(const nuxo::VWindow& inWindow) const;
    void SetWindowHidden(const nuxo::VWindow& inWindow, bool inHidden);
    bool WindowMustStayHidden(const nuxo::VWindow& inWindow) const;

    // ---- adding and removing
    // A null window: error ('nuxo', 3) and null. A window with a state gets the owner and level.
    VZqWindowState* AddState(nuxo::VError& outError, const nuxo::VWindow& inWindow, int32_t inOwner, int32_t inLevel,
                             const nuxo::VWindow& inSheetParent = nuxo::VWindow());
    void RemoveState(VZqWindowState* inState);
    // A dead process's windows go with it.
    void RemoveStatesOfProcess(int32_t inProcess);
    // The next state from the cursor whose window is not null; the cursor moves past it.
    VZqWindowState* GetNextState(int32_t& ioCursor) const;
    int32_t GetChangeCount() const { return fChangeCount; }

    // ---- dirty regions and update events
    void WindowGotDirtyRegion(VZqWindowState* inState);
    VZqWindowState* GetFirstDirtyWindowState() const;
    // The first dirty state of the process whose updates are enabled and that is not being drawn.
    VZqWindowState* GetFirstDirtyWindowStateEligibleForUpdate(int32_t inProcess) const;
    void SetUpdateEventsEnabled(const nuxo::VWindow& inWindow, bool inEnabled);
    bool IsUpdateEventsEnabled(const nuxo::VWindow& inWindow) const;
    bool IsUpdateEventsEnabled(const VZqWindowState* inState) const;
    // Sets the counter (or adds to it); answers the previous one (0 without a state).
    int32_t SetUpdateEventsEnabledCounter(const nuxo::VWindow& inWindow, int32_t inValue, bool inAdd);

    // ---- keyboard focus
    void SetKeyboardFocusableZq(const nuxo::VWindow& inWindow, bool inFocusable);
    bool GetKeyboardFocusableZq(const nuxo::VWindow& inWindow) const;
    bool HasKeyboardFocusZq(const nuxo::VWindow& inWindow) const;
    nuxo::VWindow GetKeyboardFocusZq() const;
    bool GetSystemFocusZq(nuxo::VWindow* outWindow) const;
    bool SetKeyboardFocusZq(const nuxo::VWindow& inWindow, bool inDeliverNow);
    void CheckKeyboardFocusZq(bool inModalOrDocumentOnly);
    void WindowDidTakeSystemFocus(const nuxo::VWindow& inWindow);
    void WindowDidLoseSystemFocus(const nuxo::VWindow& inWindow);
    void WindowDidSystemActivate(const nuxo::VWindow& inWindow);
    void WindowDidSystemDeactivate(const nuxo::VWindow& inWindow);

    // ---- mouse
    void CaptureZqMouse(const nuxo::VWindow& inWindow) { fCaptureWindow = inWindow; }
    const nuxo::VWindow& GetCaptureZqMouse() const { return fCaptureWindow; }
    bool IsMouseCaptureWindow(const nuxo::VWindow& inWindow) const {
        return !inWindow.IsNull() && inWindow == fCaptureWindow;
    }
    bool WantsMouseUp(const nuxo::VWindow& inWindow, uint32_t inTicks, const nuxo::VEvent* inEvent = nullptr);
    void UnregisterMouseUpWindow() { fMouseUpWindow = nuxo::VWindow(); }
    const nuxo::VWindow& GetWantsMouseUpWindow() const { return fMouseUpWindow; }
    void SetLastMouseUpTicksCount(uint32_t inTicks) { fLastMouseUpTicks = inTicks; }
    uint32_t GetLastMouseUpTicksCount() const { return fLastMouseUpTicks; }

    // ---- the states' pending changes
    // Each sends a focus event unless the opposite change still waits (then both cancel out).
    void LoseFocus(VZqWindowState* inState, bool inDeliverNow);
    void GainFocus(VZqWindowState* inState, bool inDeliverNow);
    void Activate(VZqWindowState* inState);
    void Deactivate(VZqWindowState* inState);

private:
    friend class VZqWindowState;
    int32_t _SlotOf(const VZqWindowState* inState) const;
    VZqWindowState* _FirstFocused() const;
    bool _WindowCanGetFocusZq(const nuxo::VWindow& inWindow) const;
    void _MakeKey(const nuxo::VWindow& inWindow);
    void _SendFocusEvent(VZqWindowState* inState, bool inDeliverNow);

    std::vector<VZqWindowState*> fStates;  // owned, by slot; null: free slot
    std::vector<VZqWindowState*> fDirty;   // first dirty first, each once
    nuxo::VWindow fMouseUpWindow;
    uint32_t fLastMouseUpTicks = 0;
    nuxo::VWindow fCaptureWindow;
    int32_t fReentrancy = 0;
    int16_t fSerial = 0;
    int32_t fChangeCount = 0;
};

// Walks the states of the running program's manager in slot order.
class VZqWindowStateIterator : public nuxo::VObject {
public:
    VZqWindowStateIterator();
    VZqWindowState* Current() const { return fCurrent; }
    VZqWindowState* Next();

private:
    VZqWindowManager* fManager;
    int32_t fCursor = 0;
    VZqWindowState* fCurrent = nullptr;
};

// The state of a window in the running program's manager, or null.
VZqWindowState* GetZqWindowState(const nuxo::VWindow& inWindow);
