// Sleep and wake notifications: registered handlers are told when the computer is about to sleep
// and when it has woken up. On Linux they come from systemd-logind's PrepareForSleep signal on the
// system bus; a delay inhibitor lets the handlers finish before the machine sleeps. Without a
// system bus (or logind) Init fails with 1150 and the program runs without these notifications.
// Handlers are called on the task that ran Init, outside the lock, from a retained copy of the set.
#pragma once

#include <memory>
#include <set>
#include <thread>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"

namespace nuxo {

class VSleepNotifier;
class VTask;

constexpr VError VE_SLEEP_NOTIFICATIONS_UNAVAILABLE = MakeNuxoError(1150);

// The platform part over sd-bus. Its bus connection is used only by its own thread once Init
// has started it.
class XMacSleepNotifier {
public:
    XMacSleepNotifier() = default;
    ~XMacSleepNotifier();
    XMacSleepNotifier(const XMacSleepNotifier&) = delete;
    XMacSleepNotifier& operator=(const XMacSleepNotifier&) = delete;

    // Connects to the system bus and listens for PrepareForSleep; pushes and returns 1150 when
    // that cannot be done.
    VError Init();
    void SetOwner(VSleepNotifier* inOwner);

    struct Shared;  // what the bus thread and posted messages share with the notifier

private:
    void _Loop();

    std::shared_ptr<Shared> fShared;
    std::thread fThread;
};

class VSleepNotifier : public VObject {
public:
    class ISleepHandler : public IRefCountable {
    public:
        virtual void OnSleepNotification() = 0;
        virtual void OnWakeUp() = 0;
        virtual VString GetInfoTag() const = 0;
    };

    VSleepNotifier();
    // Releases every handler, then deletes the platform part.
    ~VSleepNotifier() override;
    VSleepNotifier(const VSleepNotifier&) = delete;
    VSleepNotifier& operator=(const VSleepNotifier&) = delete;

    // The process IPC object's notifier, or null.
    static VSleepNotifier* Instance();

    // Error 3 for null; registering twice keeps one registration, unregistering one that is
    // not registered does nothing.
    VError RegisterSleepHandler(ISleepHandler* inHandler);
    VError UnregisterSleepHandler(ISleepHandler* inHandler);
    VError UnregisterSleepHandlers();

    VError Init();

    // Called by the platform part on the task that ran Init; the system sleeps only once the
    // first has returned.
    void HaveSleepNotification();
    void HaveWakeupNotification();

private:
    template <class Call>
    void _Notify(bool inSleeping, Call inCall);

    XMacSleepNotifier* fPlatform;  // owned
    std::set<ISleepHandler*> fHandlers;  // retained, ordered by address
    VCriticalSection fLock;
};

// Writes "System is going to sleep" and "System woke up" to the process logger.
class VSleepDebugHandler : public VObject, public VSleepNotifier::ISleepHandler {
public:
    void OnSleepNotification() override;
    void OnWakeUp() override;
    VString GetInfoTag() const override { return VString("VSleepDebugHandler"); }
};

}  // namespace nuxo
