// The states that menus, buttons and toolbars show for standard actions: visible, enabled,
// checked, mixed, or unknown while no handler has told. A collection of actions starts with every
// state unknown and is handed along a chain of action handlers (the focused object, the form, the
// window, the application) until every state is known; a small dirty-flag scheme tells the
// collection when an entry's state became known, once per entry.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {
class VCollator;
}

// An observer with a dirty flag and a parent up a chain; raising a flag raises the parents'.
class IDirtyFlagObserver {
public:
    IDirtyFlagObserver() = default;
    // Links are never copied: a copy starts detached and clean.
    IDirtyFlagObserver(const IDirtyFlagObserver&) {}
    IDirtyFlagObserver& operator=(const IDirtyFlagObserver&) { return *this; }
    virtual ~IDirtyFlagObserver() = default;

    virtual void OnNotifyFlag(IDirtyFlagObserver* /*inSource*/) {}

    IDirtyFlagObserver* GetParentObserver() const { return fParent; }
    void SetParentObserver(IDirtyFlagObserver* inParent) { fParent = inParent; }
    bool GetFlag() const { return fDirty; }
    // The parent's first, then this one's; true when the parent's call answered true or this flag
    // changed.
    bool _SetFlag(bool inFlag);

protected:
    // After a change of this observer: raises its flag and, when that answered true, tells it and
    // every parent up the chain, with this observer as the source.
    void _NotifyChange();
    void _NotifyFrom(IDirtyFlagObserver* inSource);

private:
    IDirtyFlagObserver* fParent = nullptr;  // not owned
    bool fDirty = false;
};

class VZqUIState : public nuxo::VObject, public IDirtyFlagObserver {
public:
    static constexpr uint32_t kVisible = 0x01;
    static constexpr uint32_t kEnabled = 0x04;
    static constexpr uint32_t kChecked = 0x08;
    static constexpr uint32_t kMixed = 0x10;
    static constexpr uint32_t kUnknown = 0x20;
    static constexpr uint32_t kDefault = kVisible | kUnknown;

    VZqUIState() = default;
    explicit VZqUIState(uint32_t inState) : fState(inState) {}
    // Copies the state word only.
    VZqUIState(const VZqUIState& inOther) : nuxo::VObject(), IDirtyFlagObserver(), fState(inOther.fState) {}
    VZqUIState& operator=(const VZqUIState& inOther) {
        fState = inOther.fState;
        return *this;
    }

    uint32_t GetState() const { return fState; }
    bool IsUnknownState() const { return (fState & kUnknown) != 0; }
    bool IsVisible() const { return (fState & kVisible) != 0; }
    bool IsEnabled() const { return (fState & kEnabled) != 0; }
    bool IsChecked() const { return (fState & kChecked) != 0; }
    bool IsMixed() const { return (fState & kMixed) != 0; }

    // Each makes the state known and notifies when the word changed.
    void SetChecked(bool inOn) { _SetBit(kChecked, inOn); }
    void SetMixed(bool inOn) { _SetBit(kMixed, inOn); }
    void SetEnabled(bool inOn) { _SetBit(kEnabled, inOn); }
    void SetVisible(bool inOn) { _SetBit(kVisible, inOn); }
    // Takes another word; notifies when it changed.
    void SetStateWord(uint32_t inState);
    // Back to the default, with the flags lowered.
    void Reset();

private:
    void _SetBit(uint32_t inBit, bool inOn);

    uint32_t fState = kDefault;
};

class VZqActionUIState : public nuxo::VObject, public IDirtyFlagObserver {
public:
    explicit VZqActionUIState(const nuxo::VString& inAction, uint32_t inState = VZqUIState::kDefault);
    VZqActionUIState(const VZqActionUIState& inOther);
    VZqActionUIState& operator=(const VZqActionUIState&) = delete;

    // Whether the action equals the text, diacritics aside.
    bool Match(const nuxo::VString& inText) const;
    VZqUIState& State() { return fState; }
    const VZqUIState& State() const { return fState; }
    void SetState(const VZqUIState& inState) { fState.SetStateWord(inState.GetState()); }
    void SetStateEnabled(bool inEnabled) { fState.SetEnabled(inEnabled); }
    const nuxo::VString& Action() const { return fAction; }
    const nuxo::VString& ActionName() const { return fActionName; }
    // Actions with parameters ('/' or '?') always concern the focus; others as the action
    // manager says.
    bool IsActionForFocus() const;
    bool IsActionDeactivable() const;
    void SetValueForUpdate(const nuxo::VString& inValue) { fValueForUpdate = inValue; }
    const nuxo::VString& GetValueForUpdate() const { return fValueForUpdate; }
    // Notifies from the entry when the name changed (diacritics aside).
    void SetDisplayName(const nuxo::VString& inName);
    const nuxo::VString& GetDisplayName() const { return fDisplayName; }

private:
    nuxo::VString fActionName;
    nuxo::VString fAction;
    VZqUIState fState;  // its parent observer is this entry
    nuxo::VString fDisplayName;
    nuxo::VString fValueForUpdate;
};

class VZqActionUIStateCollection : public nuxo::VObject, public IDirtyFlagObserver {
    // Action texts in the order of the collator the collection was made with, diacritics aside.
    struct Less {
        nuxo::VCollator* fCollator;
        bool operator()(const nuxo::VString& inFirst, const nuxo::VString& inSecond) const;
    };
    using Map = std::map<nuxo::VString, std::unique_ptr<VZqActionUIState>, Less>;

public:
    using const_iterator = Map::const_iterator;

    // Keeps the calling task's collator: the order must not change with the task that reads it.
    VZqActionUIStateCollection();
    ~VZqActionUIStateCollection() override;
    VZqActionUIStateCollection(const VZqActionUIStateCollection&) = delete;
    VZqActionUIStateCollection& operator=(const VZqActionUIStateCollection&) = delete;

    const_iterator Find(const nuxo::VString& inAction) const { return fMap.find(inAction); }
    const_iterator Begin() const { return fMap.begin(); }
    const_iterator End() const { return fMap.end(); }
    bool Empty() const { return fMap.empty(); }
    size_t GetCount() const { return fMap.size(); }

    // False, and nothing changed, when the action is there already.
    bool Insert(const VZqActionUIState& inEntry);
    bool Insert(const nuxo::VString& inAction) { return Insert(VZqActionUIState(inAction)); }
    bool Insert(const nuxo::VString& inAction, const VZqUIState& inState) {
        return Insert(VZqActionUIState(inAction, inState.GetState()));
    }
    // Merges the entries of another collection's range; answers how many were merged.
    int32_t Insert(const_iterator inFirst, const_iterator inLast);

    // Ignored for a missing action.
    void SetActionStateEnabled(const nuxo::VString& inAction, bool inEnabled);
    // Inserts a missing action with that state.
    void SetActionState(const nuxo::VString& inAction, const VZqUIState& inState);
    void ResetActionState(const nuxo::VString& inAction) { SetActionState(inAction, VZqUIState()); }
    // A detached copy; the default state for a missing action.
    VZqUIState GetActionState(const nuxo::VString& inAction) const;
    void GetActionDisplayName(const nuxo::VString& inAction, nuxo::VString& outName) const;
    bool GotAllStatuses() const { return fKnownCount == int32_t(fMap.size()); }
    int32_t GetKnownCount() const { return fKnownCount; }
    void Clear();

    void OnNotifyFlag(IDirtyFlagObserver* inSource) override;

private:
    nuxo::VCollator* fCollator;  // retained; null without an international manager
    Map fMap;
    int32_t fKnownCount = 0;
};
