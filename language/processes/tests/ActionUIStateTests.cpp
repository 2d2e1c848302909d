// States of standard actions: the bits of a state, the count of states that became known in a
// collection (once per entry), merging collections, and the walk along a chain of handlers.
#include <gtest/gtest.h>

#include <vector>

#include "VZqActionManager.h"
#include "VZqActionUIState.h"

using nuxo::VString;

namespace {

// A handler that sets the states it was given, then hands on to the next.
class Handler : public IZqActionHandler {
public:
    Handler(std::vector<const char*> inEnables, IZqActionHandler* inNext) : fEnables(std::move(inEnables)), fNext(inNext) {}
    void IAH_GetExposedActions(VZqActionUIStateCollection&) override {}
    bool IAH_UpdateExposedActions(VZqActionUIStateCollection&) override { return false; }
    bool IAH_InvokeAction(const VString&) override { return false; }
    void IAH_GetActionsStatus(VZqActionUIStateCollection& ioActions) override {
        ++fAsked;
        for (const char* action : fEnables)
            ioActions.SetActionStateEnabled(VString(action), true);
    }
    IZqActionHandler* IAH_GetNextActionHandler() override { return fNext; }

    std::vector<const char*> fEnables;
    IZqActionHandler* fNext;
    int32_t fAsked = 0;
};

}  // namespace

TEST(ActionUIState, AChainFillsTheStatesUntilAllAreKnown) {
    Handler last({"cut"}, nullptr);
    Handler second({"paste"}, &last);
    Handler first({"copy", "undo"}, &second);
    VZqActionUIStateCollection actions;
    for (const char* action : {"copy", "undo", "paste"})
        EXPECT_TRUE(actions.Insert(VString(action)));
    EXPECT_FALSE(actions.GotAllStatuses());
    VZqActionManager::GetActionsStatus(&first, actions);
    EXPECT_TRUE(actions.GotAllStatuses());
    EXPECT_EQ(first.fAsked, 1);
    EXPECT_EQ(second.fAsked, 1);
    EXPECT_EQ(last.fAsked, 0);  // every state was known before it
    EXPECT_EQ(actions.GetActionState(VString("paste")).GetState(), VZqUIState::kVisible | VZqUIState::kEnabled);
}

TEST(ActionUIState, KnownStatesAreCountedOncePerEntry) {
    VZqActionUIStateCollection actions;
    actions.Insert(VString("copy"));
    actions.Insert(VString("paste"));
    // Disabling an unknown state makes it known: visible, disabled.
    actions.SetActionStateEnabled(VString("copy"), false);
    EXPECT_EQ(actions.GetActionState(VString("copy")).GetState(), 0x01u);
    EXPECT_EQ(actions.GetKnownCount(), 1);
    // The same state again, and another change of the same entry, count nothing more.
    actions.SetActionStateEnabled(VString("copy"), false);
    actions.SetActionState(VString("copy"), VZqUIState(VZqUIState::kVisible | VZqUIState::kChecked));
    EXPECT_EQ(actions.GetKnownCount(), 1);
    EXPECT_FALSE(actions.GotAllStatuses());
    // A missing action is ignored by the enabling, added unknown by the reset.
    actions.SetActionStateEnabled(VString("cut"), true);
    EXPECT_EQ(actions.Find(VString("cut")), actions.End());
    actions.ResetActionState(VString("cut"));
    ASSERT_NE(actions.Find(VString("cut")), actions.End());
    EXPECT_EQ(actions.GetActionState(VString("cut")).GetState(), 0x21u);
    EXPECT_EQ(actions.GetActionState(VString("redo")).GetState(), 0x21u);
    // A duplicate is refused and the entry keeps its state.
    EXPECT_FALSE(actions.Insert(VString("copy"), VZqUIState(VZqUIState::kEnabled)));
    EXPECT_EQ(actions.GetActionState(VString("copy")).GetState(), VZqUIState::kVisible | VZqUIState::kChecked);
    // An entry inserted known counts at once.
    EXPECT_TRUE(actions.Insert(VString("selectAll"), VZqUIState(VZqUIState::kVisible)));
    EXPECT_EQ(actions.GetKnownCount(), 2);
    actions.Clear();
    EXPECT_TRUE(actions.Empty());
    EXPECT_EQ(actions.GetKnownCount(), 0);
}

TEST(ActionUIState, StateBitsAndResets) {
    struct Case {
        void (*fChange)(VZqUIState&);
        uint32_t fExpected;
    };
    const Case cases[] = {
        {[](VZqUIState& s) { s.SetEnabled(true); }, 0x05},
        {[](VZqUIState& s) { s.SetChecked(true); }, 0x09},
        {[](VZqUIState& s) { s.SetMixed(true); }, 0x11},
        {[](VZqUIState& s) { s.SetVisible(false); }, 0x00},
        {[](VZqUIState& s) { s.SetEnabled(true), s.Reset(); }, 0x21},
    };
    for (const Case& c : cases) {
        VZqUIState state;
        c.fChange(state);
        EXPECT_EQ(state.GetState(), c.fExpected);
    }
    // A reset lowers the flags: the next change of the entry counts again.
    VZqActionUIStateCollection actions;
    actions.Insert(VString("undo"));
    actions.SetActionStateEnabled(VString("undo"), true);
    EXPECT_EQ(actions.GetKnownCount(), 1);
    auto& entry = const_cast<VZqActionUIState&>(*actions.Find(VString("undo"))->second);
    entry.State().Reset();
    entry.SetStateEnabled(false);
    EXPECT_EQ(actions.GetKnownCount(), 2);
}

TEST(ActionUIState, ActionsForTheFocusAndNames) {
    struct Case {
        const char* fAction;
        bool fForFocus;
        const char* fName;
    };
    const Case cases[] = {
        {"copy", true, "copy"},          {"quit", false, "quit"},
        {"quit?now=1", true, "quit"},    {"fontName/Arial", true, "fontName"},
        {"showClipboard", false, "showClipboard"},
    };
    for (const Case& c : cases) {
        VZqActionUIState entry{VString(c.fAction)};
        EXPECT_EQ(entry.IsActionForFocus(), c.fForFocus) << c.fAction;
        EXPECT_TRUE(entry.ActionName().EqualToString(VString(c.fName), true)) << c.fAction;
    }
    EXPECT_TRUE(VZqActionUIState(VString("paste")).IsActionDeactivable());
    EXPECT_FALSE(VZqActionUIState(VString("quit")).IsActionDeactivable());
    EXPECT_TRUE(VZqActionUIState(VString("Copy")).Match(VString("copy")));
}

TEST(ActionUIState, MergingCollections) {
    VZqActionUIStateCollection mine;
    mine.Insert(VString("copy"));
    VZqActionUIStateCollection other;
    other.Insert(VString("copy"), VZqUIState(VZqUIState::kVisible | VZqUIState::kEnabled));
    other.Insert(VString("paste"), VZqUIState(VZqUIState::kVisible));
    VZqActionUIState named{VString("cut")};
    named.SetDisplayName(VString("Cut"));
    named.SetValueForUpdate(VString("v"));
    other.Insert(named);
    EXPECT_EQ(mine.Insert(other.Begin(), other.End()), 3);
    EXPECT_EQ(mine.GetActionState(VString("copy")).GetState(), VZqUIState::kVisible | VZqUIState::kEnabled);
    VString name;
    mine.GetActionDisplayName(VString("cut"), name);
    EXPECT_TRUE(name.EqualToString(VString("Cut"), true));
    EXPECT_TRUE(mine.Find(VString("cut"))->second->GetValueForUpdate().EqualToString(VString("v"), true));
    EXPECT_EQ(mine.GetKnownCount(), 2);  // copy became known, paste came known
    // Its own entries are skipped.
    EXPECT_EQ(mine.Insert(mine.Begin(), mine.End()), 0);
    // Entries are ordered by the collator, case and diacritics aside.
    std::vector<std::string> order;
    VZqActionUIStateCollection sorted;
    for (const char* action : {"gamma", "Beta", "alpha"})
        sorted.Insert(VString(action));
    for (auto it = sorted.Begin(); it != sorted.End(); ++it) {
        std::string text;
        for (int32_t i = 0; i < it->first.GetLength(); ++i)
            text += char(it->first.GetCPointer()[i]);
        order.push_back(text);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"alpha", "Beta", "gamma"}));
}
