#include "VZqWindowManager.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "VZqScheduler.h"
#include "VZqTask.h"
#include "ZqEventDispatch.h"
#include "ZqEvents.h"
#include "ZqFormRuntime.h"
#include "ZqProcessEvents.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VValueBag.h"
#include "panelor/VEvent.h"

using nuxo::VWindow;

namespace {

std::atomic<VZqWindowManager*> sWindowManager{nullptr};

constexpr int32_t kSlotMask = 0x7FFF;
constexpr int32_t kInvalidBit = 0x8000;

// The manager takes no lock: only the cooperative group may use it.
void AssertInCooperativeGroup() { assert(IsInCooperativeGroup()); }

bool IsFocusableLevel(int32_t inLevel) {
    return inLevel == VZqWindowManager::kLevelDocument || inLevel == VZqWindowManager::kLevelFloating ||
           inLevel == VZqWindowManager::kLevelModal;
}

}  // namespace

// ---- states

VZqWindowState::VZqWindowState(VZqWindowManager* inManager, const VWindow& inWindow, int32_t inOwner, int32_t inLevel,
                               int16_t inSerial, const VWindow& inSheetParent)
    : fOwner(inOwner),
      fLevel(inLevel == 0 ? VZqWindowManager::kLevelDocument : inLevel),
      fSerial(inSerial),
      fFocusable(IsFocusableLevel(fLevel)),
      fSheetParent(inSheetParent),
      fManager(inManager),
      fWindow(inWindow) {}

VZqWindowState::~VZqWindowState() {
    if (fSizeConstraints != nullptr)
        fSizeConstraints->Release();
    if (fActivityToken != nullptr)
        fActivityToken->Release();
}

int32_t VZqWindowState::GetNumber() const { return fManager->GetZqWindowID(this); }

void VZqWindowState::InvalRegion(const nuxo::VRegion& inRegion) {
    const nuxo::VRect content = fWindow.GetContentRect();
    if (!inRegion.Intersects(nuxo::VRect(0, 0, content.GetWidth(), content.GetHeight())))
        return;
    fDirtyRegion.Union(inRegion);
    fManager->WindowGotDirtyRegion(this);
}

void VZqWindowState::ClearDirtyRegion() {
    fDirtyRegion.Clear();
    std::erase(fManager->fDirty, this);
}

void VZqWindowState::SwapKinds(uint32_t inKind, uint32_t inOtherKind, bool inRestore) {
    if (!inRestore && fAssociatedKind == inKind) {
        fSavedAssociatedKind = inKind;
        fAssociatedKind = inOtherKind;
    } else if (inRestore && fSavedAssociatedKind == inKind) {
        fAssociatedKind = inKind;
        fSavedAssociatedKind = 0;
    }
}

void VZqWindowState::SetSizeConstraints(nuxo::VValueBag* inConstraints) {
    if (inConstraints == fSizeConstraints)
        return;
    if (inConstraints != nullptr)
        inConstraints->Retain();
    if (fSizeConstraints != nullptr)
        fSizeConstraints->Release();
    fSizeConstraints = inConstraints;
}

void VZqWindowState::UpdateActivityToken() {
    if (fFormContext == nullptr || fWindow.IsNull()) {
        if (fActivityToken != nullptr)
            fActivityToken->Release();
        fActivityToken = nullptr;
    } else if (fActivityToken == nullptr) {
        nuxo::VString reason("Form: ");
        reason.AppendString(fFormContext->GetDecoratedFormName());
        fActivityToken = new nuxo::VActivityToken(reason);
    }
}

// ---- the manager

VZqWindowManager::VZqWindowManager() {
    VZqWindowManager* expected = nullptr;
    sWindowManager.compare_exchange_strong(expected, this);
}

VZqWindowManager::~VZqWindowManager() {
    VZqWindowManager* expected = this;
    sWindowManager.compare_exchange_strong(expected, nullptr);
    for (VZqWindowState* state : fStates)
        delete state;
}

VZqWindowManager* VZqWindowManager::Get() { return sWindowManager.load(); }

int32_t VZqWindowManager::_SlotOf(const VZqWindowState* inState) const {
    if (inState == nullptr)
        return -1;
    for (size_t slot = 0; slot < fStates.size(); ++slot)
        if (fStates[slot] == inState)
            return int32_t(slot);
    return -1;
}

VZqWindowState* VZqWindowManager::FindState(const VWindow& inWindow) const {
    AssertInCooperativeGroup();
    if (inWindow.IsNull())
        return nullptr;
    for (VZqWindowState* state : fStates)
        if (state != nullptr && state->fWindow == inWindow)
            return state;
    return nullptr;
}

VZqWindowState* VZqWindowManager::FindState(const VWindow& inWindow, bool inCreate) {
    VZqWindowState* state = FindState(inWindow);
    if (state == nullptr && inCreate) {
        nuxo::VError error = 0;
        state = AddState(error, inWindow, theprocessid, 0);
    }
    return state;
}

VZqWindowState* VZqWindowManager::GetStateByID(int32_t inNumber) const {
    AssertInCooperativeGroup();
    if ((inNumber & kInvalidBit) != 0)
        return nullptr;
    const size_t slot = size_t(inNumber & kSlotMask);
    if (slot >= fStates.size() || fStates[slot] == nullptr)
        return nullptr;
    VZqWindowState* state = fStates[slot];
    return state->fSerial == int16_t(uint32_t(inNumber) >> 16) ? state : nullptr;
}

VWindow VZqWindowManager::FindZqWindowByID(int32_t inNumber) const {
    VZqWindowState* state = GetStateByID(inNumber);
    return state == nullptr ? VWindow() : state->fWindow;
}

int32_t VZqWindowManager::GetProcessZqID(int32_t inNumber) const {
    VZqWindowState* state = GetStateByID(inNumber);
    return state == nullptr ? -1 : state->fOwner;
}

int32_t VZqWindowManager::GetProcessZqID(const VWindow& inWindow) const {
    if (inWindow.IsNull() || VZqScheduler::sInstance == nullptr)
        return -1;
    VZqWindowState* state = FindState(inWindow);
    if (state == nullptr || state->fOwner < 0 || VZqScheduler::sInstance->GetProcess(state->fOwner) == nullptr)
        return -1;
    return state->fOwner;
}

int32_t VZqWindowManager::GetZqWindowID(const VWindow& inWindow) const { return GetZqWindowID(FindState(inWindow)); }

int32_t VZqWindowManager::GetZqWindowID(const VZqWindowState* inState) const {
    const int32_t slot = _SlotOf(inState);
    if (slot < 0 || inState->fWindow.IsNull())
        return 0;
    return int32_t((uint32_t(uint16_t(inState->fSerial)) << 16) | uint32_t(slot));
}

void VZqWindowManager::SetProcessZqID(const VWindow& inWindow, int32_t inProcess) {
    if (VZqWindowState* state = FindState(inWindow)) {
        state->fOwner = inProcess;
        return;
    }
    nuxo::VError error = 0;
    AddState(error, inWindow, inProcess, 0);
}

int32_t VZqWindowManager::GetWindowLevel(const VWindow& inWindow) const {
    VZqWindowState* state = FindState(inWindow);
    return state == nullptr ? 0 : state->fLevel;
}

void VZqWindowManager::FindZqWindowsByLevel(int32_t inLevel, std::vector<VWindow>& outWindows) const {
    outWindows.clear();
    for (VZqWindowState* state : fStates)
        if (state != nullptr && state->fLevel == inLevel)
            outWindows.push_back(state->fWindow);
}

VWindow VZqWindowManager::GetSheetWindowParent(const VWindow& inWindow) const {
    VZqWindowState* state = FindState(inWindow);
    return state == nullptr ? VWindow() : state->fSheetParent;
}

saisierec* VZqWindowManager::AssociateZwithWindow(const VWindow& inWindow, saisierec* inForm) {
    VZqWindowState* state = FindState(inWindow);
    if (state == nullptr)
        return nullptr;
    saisierec* previous = state->fFormContext;
    state->fFormContext = inForm;
    state->UpdateActivityToken();
    return previous;
}

saisierec* VZqWindowManager::GetZFromWindow(const VWindow& inWindow) const {
    VZqWindowState* state = FindState(inWindow);
    return state == nullptr ? nullptr : state->fFormContext;
}

bool VZqWindowManager::IsMenuHandler(const VWindow& inWindow) const {
    VZqWindowState* state = FindState(inWindow);
    if (state == nullptr || state->fLevel == kLevelToolBar || state->fLevel == kLevelFloating ||
        state->fLevel == kLevelSpecial || state->fFormContext == nullptr)
        return false;
    return state->fFormContext->IsMenuHandler();
}

void VZqWindowManager::SetWindowHidden(const VWindow& inWindow, bool inHidden) {
    if (VZqWindowState* state = FindState(inWindow, true))
        state->fMustStayHidden = inHidden;
}

bool VZqWindowManager::WindowMustStayHidden(const VWindow& inWindow) const {
    VZqWindowState* state = FindState(inWindow);
    return state != nullptr && state->fMustStayHidden;
}

// ---- adding and removing

VZqWindowState* VZqWindowManager::AddState(nuxo::VError& outError, const VWindow& inWindow, int32_t inOwner,
                                           int32_t inLevel, const VWindow& inSheetParent) {
    AssertInCooperativeGroup();
    outError = 0;
    if (inWindow.IsNull()) {
        outError = nuxo::MakeNuxoError(3);
        return nullptr;
    }
    if (VZqWindowState* state = FindState(inWindow)) {
        state->fOwner = inOwner;
        state->fLevel = inLevel == 0 ? kLevelDocument : inLevel;
        return state;
    }
    // The serial wraps past 0: no window is ever numbered 0.
    ++fSerial;
    if (fSerial == 0)
        ++fSerial;
    auto* state = new VZqWindowState(this, inWindow, inOwner, inLevel, fSerial, inSheetParent);
    auto free = std::find(fStates.begin(), fStates.end(), nullptr);
    if (free != fStates.end())
        *free = state;
    else if (fStates.size() <= size_t(kSlotMask))
        fStates.push_back(state);
    else {
        delete state;
        outError = nuxo::MakeNuxoError(3);
        return nullptr;
    }
    ++fChangeCount;
    return state;
}

void VZqWindowManager::RemoveState(VZqWindowState* inState) {
    AssertInCooperativeGroup();
    const int32_t slot = _SlotOf(inState);
    if (slot < 0)
        return;
    std::erase(fDirty, inState);
    if (fCaptureWindow == inState->fWindow)
        fCaptureWindow = VWindow();
    if (fMouseUpWindow == inState->fWindow)
        fMouseUpWindow = VWindow();
    fStates[size_t(slot)] = nullptr;
    delete inState;
    ++fChangeCount;
}

void VZqWindowManager::RemoveStatesOfProcess(int32_t inProcess) {
    for (VZqWindowState* state : fStates)
        if (state != nullptr && state->fOwner == inProcess)
            RemoveState(state);
}

VZqWindowState* VZqWindowManager::GetNextState(int32_t& ioCursor) const {
    if (ioCursor < 0)
        return nullptr;
    while (size_t(ioCursor) < fStates.size()) {
        VZqWindowState* state = fStates[size_t(ioCursor++)];
        if (state != nullptr && !state->fWindow.IsNull())
            return state;
    }
    return nullptr;
}

// ---- dirty regions and update events

void VZqWindowManager::WindowGotDirtyRegion(VZqWindowState* inState) {
    if (std::find(fDirty.begin(), fDirty.end(), inState) == fDirty.end())
        fDirty.push_back(inState);
}

VZqWindowState* VZqWindowManager::GetFirstDirtyWindowState() const { return fDirty.empty() ? nullptr : fDirty.front(); }

VZqWindowState* VZqWindowManager::GetFirstDirtyWindowStateEligibleForUpdate(int32_t inProcess) const {
    for (VZqWindowState* state : fDirty)
        if (state->fOwner == inProcess && state->fUpdateEventsCounter == 0 && state->fDrawingMarks[0] == 0 &&
            state->fDrawingMarks[1] == 0)
            return state;
    return nullptr;
}

void VZqWindowManager::SetUpdateEventsEnabled(const VWindow& inWindow, bool inEnabled) {
    VZqWindowState* state = FindState(inWindow);
    if (state == nullptr)
        return;
    // Headless windows draw nothing, so there are no screen updates to hold.
    state->fUpdateEventsCounter += inEnabled ? -1 : 1;
}

bool VZqWindowManager::IsUpdateEventsEnabled(const VWindow& inWindow) const {
    return IsUpdateEventsEnabled(FindState(inWindow));
}

bool VZqWindowManager::IsUpdateEventsEnabled(const VZqWindowState* inState) const {
    if (inState == nullptr)
        return true;
    if (inState->fUpdateEventsCounter != 0 || inState->fDrawingMarks[0] != 0 || inState->fDrawingMarks[1] != 0)
        return false;
    return FreeForDirectUpdate(inState->fOwner, false);
}

int32_t VZqWindowManager::SetUpdateEventsEnabledCounter(const VWindow& inWindow, int32_t inValue, bool inAdd) {
    VZqWindowState* state = FindState(inWindow);
    if (state == nullptr)
        return 0;
    const int32_t previous = state->fUpdateEventsCounter;
    state->fUpdateEventsCounter = inAdd ? previous + inValue : inValue;
    return previous;
}

// ---- keyboard focus

VZqWindowState* VZqWindowManager::_FirstFocused() const {
    for (VZqWindowState* state : fStates)
        if (state != nullptr && state->fHasFocus)
            return state;
    return nullptr;
}

void VZqWindowManager::SetKeyboardFocusableZq(const VWindow& inWindow, bool inFocusable) {
    VZqWindowState* state = FindState(inWindow, true);
    if (state == nullptr)
        return;
    state->fFocusable = inFocusable;
    if (!inFocusable && state->fHasFocus)
        CheckKeyboardFocusZq(true);
}

bool VZqWindowManager::GetKeyboardFocusableZq(const VWindow& inWindow) const {
    VZqWindowState* state = FindState(inWindow);
    return state != nullptr && state->fFocusable;
}

bool VZqWindowManager::HasKeyboardFocusZq(const VWindow& inWindow) const {
    if (!fCaptureWindow.IsNull())
        return inWindow == fCaptureWindow;
    VZqWindowState* state = FindState(inWindow);
    return state != nullptr && state->fHasFocus;
}

VWindow VZqWindowManager::GetKeyboardFocusZq() const {
    if (!fCaptureWindow.IsNull())
        return fCaptureWindow;
    for (VZqWindowState* state : fStates)
        if (state != nullptr && state->fHasFocus && state->fFocusable && state->fWindow.IsVisible())
            return state->fWindow;
    return VWindow();
}

bool VZqWindowManager::GetSystemFocusZq(VWindow* outWindow) const {
    VWindow focus;
    if (nuxo::VWindowMgr* system = nuxo::VWindowMgr::Get())
        focus = system->GetFocusWindow();
    if (!focus.IsVisible())
        focus = VWindow();
    if (outWindow != nullptr)
        *outWindow = focus;
    return !focus.IsNull();
}

bool VZqWindowManager::_WindowCanGetFocusZq(const VWindow& inWindow) const {
    if (inWindow.IsNull())
        return false;
    if (!fCaptureWindow.IsNull())
        return inWindow == fCaptureWindow;
    if (!inWindow.IsVisible())
        return false;
    VZqWindowState* state = FindState(inWindow);
    if (state == nullptr)
        return true;
    if (!state->fFocusable || state->fHasFocus)
        return false;
    // A focusable window of a lower level in front keeps the focus from this one.
    for (nuxo::VWindowListIterator it; !it.Current().IsNull() && it.Current() != inWindow; it.Next()) {
        const VWindow front = it.Current();
        if (!front.IsVisible())
            continue;
        VZqWindowState* other = FindState(front);
        if (other != nullptr && other->fLevel < state->fLevel && other->fFocusable)
            return false;
    }
    return true;
}

void VZqWindowManager::_MakeKey(const VWindow& inWindow) {
    ++fReentrancy;
    VWindow(inWindow).MakeKey();
    --fReentrancy;
}

bool VZqWindowManager::SetKeyboardFocusZq(const VWindow& inWindow, bool inDeliverNow) {
    AssertInCooperativeGroup();
    if (!_WindowCanGetFocusZq(inWindow))
        return false;
    if (inWindow == fCaptureWindow) {
        _MakeKey(inWindow);
        return true;
    }
    if (VZqWindowState* focused = _FirstFocused())
        LoseFocus(focused, inDeliverNow);
    if (VZqWindowState* state = FindState(inWindow))
        GainFocus(state, inDeliverNow);
    _MakeKey(inWindow);
    return true;
}

void VZqWindowManager::CheckKeyboardFocusZq(bool inModalOrDocumentOnly) {
    AssertInCooperativeGroup();
    if (fReentrancy != 0)
        return;
    const VWindow program = GetKeyboardFocusZq();
    VWindow system;
    GetSystemFocusZq(&system);
    if (program.IsNull() && system.IsNull()) {
        for (nuxo::VWindowListIterator it; !it.Current().IsNull(); it.Next()) {
            const VWindow candidate = it.Current();
            if (inModalOrDocumentOnly) {
                VZqWindowState* state = FindState(candidate);
                if (state == nullptr || (state->fLevel != kLevelModal && state->fLevel != kLevelDocument))
                    continue;
            }
            if (SetKeyboardFocusZq(candidate, false))
                break;
        }
    } else if (program == system) {
    } else if (system.IsNull()) {
        _MakeKey(program);
    } else {
        if (VZqWindowState* focused = _FirstFocused())
            LoseFocus(focused, false);
        if (VZqWindowState* state = FindState(system))
            GainFocus(state, false);
    }
}

void VZqWindowManager::WindowDidTakeSystemFocus(const VWindow& inWindow) {
    VZqWindowState* state = FindState(inWindow);
    if (state == nullptr || state->fHasFocus || !state->fFocusable)
        return;
    if (VZqWindowState* focused = _FirstFocused())
        LoseFocus(focused, false);
    GainFocus(state, false);
}

void VZqWindowManager::WindowDidLoseSystemFocus(const VWindow& inWindow) {
    VZqWindowState* state = FindState(inWindow);
    if (state == nullptr || !state->fHasFocus)
        return;
    if (VZqWindowState* focused = _FirstFocused())
        LoseFocus(focused, false);
}

void VZqWindowManager::WindowDidSystemActivate(const VWindow& inWindow) {
    if (VZqWindowState* state = FindState(inWindow))
        Activate(state);
}

void VZqWindowManager::WindowDidSystemDeactivate(const VWindow& inWindow) {
    if (VZqWindowState* state = FindState(inWindow))
        Deactivate(state);
}

// ---- pending changes

void VZqWindowManager::LoseFocus(VZqWindowState* inState, bool inDeliverNow) {
    inState->fHasFocus = false;
    if (inState->fFocusInPending != 0) {
        inState->fFocusInPending = inState->fFocusOutPending = 0;
    } else if (inState->fFocusOutPending == 0) {
        inState->fFocusOutPending = 1;
        _SendFocusEvent(inState, inDeliverNow);
    }
}

void VZqWindowManager::GainFocus(VZqWindowState* inState, bool inDeliverNow) {
    inState->fHasFocus = true;
    if (inState->fFocusOutPending != 0) {
        inState->fFocusInPending = inState->fFocusOutPending = 0;
    } else if (inState->fFocusInPending == 0) {
        inState->fFocusInPending = 1;
        _SendFocusEvent(inState, inDeliverNow);
    }
}

void VZqWindowManager::Activate(VZqWindowState* inState) {
    if (inState->fDeactivationPending != 0) {
        inState->fDeactivationPending = 0;
    } else if (inState->fActivationPending == 0) {
        inState->fActivationPending = 1;
        _SendFocusEvent(inState, false);
    }
}

void VZqWindowManager::Deactivate(VZqWindowState* inState) {
    if (inState->fActivationPending != 0) {
        inState->fActivationPending = 0;
    } else if (inState->fDeactivationPending == 0) {
        inState->fDeactivationPending = 1;
        _SendFocusEvent(inState, false);
    }
}

void VZqWindowManager::_SendFocusEvent(VZqWindowState* inState, bool inDeliverNow) {
    VZqEvent* event = VZqEvent::CreateFocusEvent(GetZqWindowID(inState));
    if (inDeliverNow && inState->fOwner == processid()) {
        if (saisierec* form = inState->fFormContext) {
            if (form->IsDialZq())
                EventDialZqPalette(event);
            else
                drivesaisie(form, event);
        }
    } else {
        ProcessPostZqEvent(event, inState->fOwner);
    }
    event->Release();
}

// ---- mouse

bool VZqWindowManager::WantsMouseUp(const VWindow& inWindow, uint32_t inTicks, const nuxo::VEvent* inEvent) {
    if (!fCaptureWindow.IsNull() && fCaptureWindow != inWindow)
        return false;
    if (inTicks < fLastMouseUpTicks)
        return false;
    if (inEvent == nullptr || nuxo::XMacEvent::IsMouseButtonDown() ||
        (inEvent->GetKind() == nuxo::VEvent::kMouse && inEvent->GetSubKind() == nuxo::VEvent::kMouseDown)) {
        fMouseUpWindow = inWindow;
        return true;
    }
    return false;
}

// ---- iteration

VZqWindowStateIterator::VZqWindowStateIterator() : fManager(VZqWindowManager::Get()) {
    if (fManager != nullptr)
        fCurrent = fManager->GetNextState(fCursor);
}

VZqWindowState* VZqWindowStateIterator::Next() {
    fCurrent = fManager == nullptr ? nullptr : fManager->GetNextState(fCursor);
    return fCurrent;
}

VZqWindowState* GetZqWindowState(const VWindow& inWindow) {
    VZqWindowManager* manager = VZqWindowManager::Get();
    return manager == nullptr ? nullptr : manager->FindState(inWindow);
}
