// Standard actions as the shell sees them: the handlers that a chain asks for action states and
// invocations, the names of the standard actions, and the standard-action manager's answers on
// them. The full manager (with the actions' definitions, loaded by Init) comes with the form
// helpers; until then it knows the standard names from a small table.
#pragma once

#include "nuxo/VString.h"

class VZqActionUIStateCollection;

class IZqActionHandler {
public:
    virtual ~IZqActionHandler() = default;
    virtual void IAH_GetExposedActions(VZqActionUIStateCollection& ioActions) = 0;
    virtual bool IAH_UpdateExposedActions(VZqActionUIStateCollection& ioActions) = 0;
    virtual bool IAH_InvokeAction(const nuxo::VString& inAction) = 0;
    virtual void IAH_GetActionsStatus(VZqActionUIStateCollection& ioActions) = 0;
    virtual IZqActionHandler* IAH_GetNextActionHandler() = 0;
};

namespace VZqActionNames {
inline const char* const none = "";
inline const char* const quit = "quit";
inline const char* const undo = "undo";
inline const char* const cut = "cut";
inline const char* const copy = "copy";
inline const char* const paste = "paste";
inline const char* const clear = "clear";
inline const char* const selectAll = "selectAll";
inline const char* const showClipboard = "showClipboard";
inline const char* const design = "design";
}  // namespace VZqActionNames

class StdActionURL {
public:
    // The name part of an action text: what comes before its first '/' or '?'.
    static nuxo::VString GetActionName(const nuxo::VString& inAction);
};

class VZqActionManager {
public:
    // Whether the action acts on the object that has the focus (the editing actions).
    static bool IsActionForFocus(const nuxo::VString& inName);
    // Whether a handler may disable the action.
    static bool IsActionDeactivable(const nuxo::VString& inName);
    // Asks the chain from the handler for the states of the collection's actions, until every
    // state is known or the chain ends.
    static void GetActionsStatus(IZqActionHandler* inHandler, VZqActionUIStateCollection& ioActions);
};
