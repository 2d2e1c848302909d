#include "VZqActionUIState.h"

#include "VZqActionManager.h"
#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"

using nuxo::VString;

// ---- dirty flags

bool IDirtyFlagObserver::_SetFlag(bool inFlag) {
    const bool parentChanged = fParent != nullptr && fParent->_SetFlag(inFlag);
    const bool changed = fDirty != inFlag;
    fDirty = inFlag;
    return parentChanged || changed;
}

void IDirtyFlagObserver::_NotifyFrom(IDirtyFlagObserver* inSource) {
    for (IDirtyFlagObserver* observer = this; observer != nullptr; observer = observer->fParent)
        observer->OnNotifyFlag(inSource);
}

void IDirtyFlagObserver::_NotifyChange() {
    if (_SetFlag(true))
        _NotifyFrom(this);
}

// ---- one state

void VZqUIState::_SetBit(uint32_t inBit, bool inOn) {
    const uint32_t state = (fState & ~(inBit | kUnknown)) | (inOn ? inBit : 0);
    SetStateWord(state);
}

void VZqUIState::SetStateWord(uint32_t inState) {
    if (inState == fState)
        return;
    fState = inState;
    _NotifyChange();
}

void VZqUIState::Reset() {
    fState = kDefault;
    if (_SetFlag(false))
        _NotifyFrom(this);
}

// ---- one action

VZqActionUIState::VZqActionUIState(const VString& inAction, uint32_t inState)
    : fActionName(StdActionURL::GetActionName(inAction)), fAction(inAction), fState(inState) {
    fState.SetParentObserver(this);
}

VZqActionUIState::VZqActionUIState(const VZqActionUIState& inOther)
    : nuxo::VObject(),
      IDirtyFlagObserver(),
      fActionName(inOther.fActionName),
      fAction(inOther.fAction),
      fState(inOther.fState),
      fDisplayName(inOther.fDisplayName),
      fValueForUpdate(inOther.fValueForUpdate) {
    fState.SetParentObserver(this);
}

bool VZqActionUIState::Match(const VString& inText) const { return fAction.EqualToString(inText, false); }

bool VZqActionUIState::IsActionForFocus() const {
    for (int32_t i = 0; i < fAction.GetLength(); ++i) {
        const nuxo::UniChar c = fAction.GetCPointer()[i];
        if (c == '/' || c == '?')
            return true;
    }
    return VZqActionManager::IsActionForFocus(fActionName);
}

bool VZqActionUIState::IsActionDeactivable() const { return VZqActionManager::IsActionDeactivable(fActionName); }

void VZqActionUIState::SetDisplayName(const VString& inName) {
    if (fDisplayName.EqualToString(inName, false))
        return;
    fDisplayName = inName;
    _NotifyChange();
}

// ---- the collection

bool VZqActionUIStateCollection::Less::operator()(const VString& inFirst, const VString& inSecond) const {
    if (fCollator == nullptr)
        return inFirst.CompareToStringRawCase(inSecond) == nuxo::CR_SMALLER;
    return fCollator->CompareString(inFirst.GetCPointer(), inFirst.GetLength(), inSecond.GetCPointer(),
                                    inSecond.GetLength(), false) == nuxo::CR_SMALLER;
}

namespace {

nuxo::VCollator* RetainCurrentCollator() {
    nuxo::VIntlMgr* manager = nuxo::VIntlMgr::GetDefaultMgr();
    nuxo::VCollator* collator = manager == nullptr ? nullptr : manager->GetCollator();
    if (collator != nullptr)
        collator->Retain();
    return collator;
}

}  // namespace

VZqActionUIStateCollection::VZqActionUIStateCollection()
    : fCollator(RetainCurrentCollator()), fMap(Less{fCollator}) {}

VZqActionUIStateCollection::~VZqActionUIStateCollection() {
    fMap.clear();
    if (fCollator != nullptr)
        fCollator->Release();
}

bool VZqActionUIStateCollection::Insert(const VZqActionUIState& inEntry) {
    if (fMap.find(inEntry.Action()) != fMap.end())
        return false;
    if (!inEntry.State().IsUnknownState())
        ++fKnownCount;
    auto entry = std::make_unique<VZqActionUIState>(inEntry);
    entry->SetParentObserver(this);
    fMap.emplace(entry->Action(), std::move(entry));
    _NotifyChange();
    return true;
}

int32_t VZqActionUIStateCollection::Insert(const_iterator inFirst, const_iterator inLast) {
    int32_t merged = 0;
    for (auto it = inFirst; it != inLast; ++it) {
        const VZqActionUIState& other = *it->second;
        if (other.GetParentObserver() == this)
            continue;
        ++merged;
        auto own = fMap.find(other.Action());
        if (own == fMap.end()) {
            Insert(other);
            continue;
        }
        own->second->SetState(other.State());
        own->second->SetDisplayName(other.GetDisplayName());
        own->second->SetValueForUpdate(other.GetValueForUpdate());
    }
    return merged;
}

void VZqActionUIStateCollection::SetActionStateEnabled(const VString& inAction, bool inEnabled) {
    auto it = fMap.find(inAction);
    if (it != fMap.end())
        it->second->SetStateEnabled(inEnabled);
}

void VZqActionUIStateCollection::SetActionState(const VString& inAction, const VZqUIState& inState) {
    auto it = fMap.find(inAction);
    if (it == fMap.end())
        Insert(inAction, inState);
    else
        it->second->SetState(inState);
}

VZqUIState VZqActionUIStateCollection::GetActionState(const VString& inAction) const {
    auto it = fMap.find(inAction);
    return it == fMap.end() ? VZqUIState() : VZqUIState(it->second->State().GetState());
}

void VZqActionUIStateCollection::GetActionDisplayName(const VString& inAction, VString& outName) const {
    auto it = fMap.find(inAction);
    if (it == fMap.end())
        outName.Clear();
    else
        outName = it->second->GetDisplayName();
}

void VZqActionUIStateCollection::Clear() {
    fMap.clear();
    fKnownCount = 0;
}

void VZqActionUIStateCollection::OnNotifyFlag(IDirtyFlagObserver* inSource) {
    auto* state = dynamic_cast<VZqUIState*>(inSource);
    if (state != nullptr && !state->IsUnknownState())
        ++fKnownCount;
}

// ---- the standard actions

VString StdActionURL::GetActionName(const VString& inAction) {
    for (int32_t i = 0; i < inAction.GetLength(); ++i) {
        const nuxo::UniChar c = inAction.GetCPointer()[i];
        if (c == '/' || c == '?') {
            VString name(inAction);
            name.Truncate(i);
            return name;
        }
    }
    return inAction;
}

namespace {

bool IsOneOf(const VString& inName, std::initializer_list<const char*> inNames) {
    for (const char* name : inNames)
        if (inName.EqualToString(VString(name), false))
            return true;
    return false;
}

}  // namespace

bool VZqActionManager::IsActionForFocus(const VString& inName) {
    return IsOneOf(inName, {"undo", "redo", "cut", "copy", "paste", "clear", "selectAll"});
}

bool VZqActionManager::IsActionDeactivable(const VString& inName) {
    return IsOneOf(inName, {"undo", "redo", "cut", "copy", "paste", "clear", "selectAll", "showClipboard"});
}

void VZqActionManager::GetActionsStatus(IZqActionHandler* inHandler, VZqActionUIStateCollection& ioActions) {
    for (IZqActionHandler* handler = inHandler; handler != nullptr && !ioActions.GotAllStatuses();
         handler = handler->IAH_GetNextActionHandler())
        handler->IAH_GetActionsStatus(ioActions);
}
