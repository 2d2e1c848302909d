// The windowing framework's application class: the process object of a program with a user
// interface. This layer has no display: windows, menus and events are the headless backend's, and
// the class adds to the command-line process the window manager of the run and what the
// application shell relies on: the end of the daemon layer (DeInit) and the background state.
#pragma once

#include "nuxo/VProcessIPC.h"

namespace nuxo {

class IEventDispatcher;
class VCommand;
class VCommandContext;

class VApplication : public VProcessIPC {
public:
    VApplication();
    ~VApplication() override;

    static VApplication* Get() { return sApplication; }

    // The process start-up and the command line (VProcessIPC::Init).
    bool Init(uint32_t inFlags) override;
    // Ends the daemon layer after Run: DoDeInit once, only after an Init that succeeded.
    void DeInit();

    // Headless, the program is never in front of anything and never behind either.
    virtual bool IsInBackground() const { return false; }
    virtual void DoInBackgroundChanged() {}

    // A command of the command system (a menu item, a shortcut) was triggered; true when handled.
    // The framework's own handler knows no command.
    virtual bool DoCommandTriggered(const VCommand&, const VCommandContext&) { return false; }

    // The dispatcher that receives the events of the windows (not owned; null when none).
    void SetEventDispatcher(IEventDispatcher* inDispatcher) { fEventDispatcher = inDispatcher; }
    IEventDispatcher* GetEventDispatcher() const { return fEventDispatcher; }

protected:
    virtual void DoDeInit() {}

private:
    static VApplication* sApplication;
    IEventDispatcher* fEventDispatcher = nullptr;
    bool fInitSucceeded = false;
    bool fDeInitDone = false;
};

}  // namespace nuxo
