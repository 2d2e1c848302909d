// Where the windowing framework hands the key, mouse and wheel events of its windows: the
// application installs one dispatcher (VApplication::SetEventDispatcher). Each operation answers
// true when the event was given to someone.
#pragma once

#include "panelor/VWindow.h"

namespace nuxo {

class VEvent;

class IEventDispatcher {
public:
    virtual ~IEventDispatcher() = default;
    virtual bool DispatchKeyEvent(const VWindow& inWindow, VEvent* inEvent) = 0;
    virtual bool DispatchMouseEvent(const VWindow& inWindow, VEvent* inEvent) = 0;
    virtual bool DispatchWheelEvent(const VWindow& inWindow, VEvent* inEvent) = 0;
};

}  // namespace nuxo
