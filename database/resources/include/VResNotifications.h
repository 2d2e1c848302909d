// Change notices of pseudo-resources. Listeners register a callback for a resource type; a change
// is posted to the language process that registered each listener and runs later on that process,
// when it calls CheckResMessages, in the order the notices were posted to it. Nothing runs at
// once, so a store can notify without fear of re-entering itself.
//
// The scheduler's side is reached through IResNotificationHost: which process runs on this
// thread, and delivery to a process by number (the process keeps its queue in a
// VResTaskNotifications).
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "nuxo/VObject.h"

// Change kinds, the third argument of every callback.
enum EResChangeKind : int16_t {
    kResDataChanged = 1,
    kResNameChanged = 2,
    kResAdded = 3,
    kResRemoved = 4,
    kResTypeRemoved = 5  // every resource of the type (number 0)
};

using ResChangeCallback = void (*)(uint32_t type, int32_t number, int16_t kind);

class VResListenerArray : public nuxo::VObject {
public:
    struct ResListener {
        uint32_t fType;
        ResChangeCallback fCallback;
        int32_t fProcess;
    };

    // The program's list.
    static VResListenerArray& Get();

    // Binds (type, callback) to the process, adding the listener when it is new.
    void Add(uint32_t type, ResChangeCallback callback, int32_t process);
    // Removes the first listener with this type and callback.
    void Remove(uint32_t type, ResChangeCallback callback);
    void RemoveProcess(int32_t process);
    // A copy, so that notices are posted without holding the list.
    std::vector<ResListener> ListenersOf(uint32_t type) const;
    size_t Count() const;

private:
    // Processes add and remove listeners while others notify: the list is guarded.
    mutable std::mutex fLock;
    std::vector<ResListener> fListeners;
};

// A process's first-in first-out queue of notices.
class VResMessageArray : public nuxo::VObject {
public:
    void AddMessage(ResChangeCallback callback, uint32_t type, int32_t number, int16_t kind);
    // Runs the queued notices, oldest first; notices a callback adds here run in the same call.
    void CheckMessages();
    int32_t GetCount() const { return int32_t(fMessages.size()); }

private:
    struct Message {
        ResChangeCallback fCallback;
        uint32_t fType;
        int32_t fNumber;
        int16_t fKind;
    };
    std::deque<Message> fMessages;
};

// The queue a language process keeps: posted to from any thread, run on the process's own.
class VResTaskNotifications {
public:
    VResTaskNotifications() = default;
    VResTaskNotifications(const VResTaskNotifications&) = delete;
    VResTaskNotifications& operator=(const VResTaskNotifications&) = delete;
    ~VResTaskNotifications();

    // The queue is made with the first notice.
    void PostResourceNotification(ResChangeCallback callback, uint32_t type, int32_t number, int16_t kind);
    // Takes the queue out under the lock, then runs it without the lock.
    void ExecuteResourceNotifications();
    // The process closes: its queue and its listeners go.
    void Deinit(int32_t process);
    int32_t GetPendingCount() const;

private:
    mutable std::mutex fLock;
    VResMessageArray* fQueue = nullptr;
};

// What the notices need of the scheduler.
class IResNotificationHost {
public:
    virtual ~IResNotificationHost() = default;
    // The language process running on this thread, 0 when none.
    virtual int32_t GetCurrentProcessNumber() = 0;
    // Posts to the process; false when it no longer exists (nothing is posted then).
    virtual bool PostResourceNotification(int32_t process, ResChangeCallback callback, uint32_t type, int32_t number,
                                          int16_t kind) = 0;
    // Runs the queued notices of the process running on this thread.
    virtual void ExecuteResourceNotifications() = 0;
};

// The scheduler plugs itself in at start-up (null unplugs). Without a host there is no process:
// listeners bind to process 0 and nothing is posted.
void SetResNotificationHost(IResNotificationHost* host);
IResNotificationHost* GetResNotificationHost();

void AddListener(uint32_t type, ResChangeCallback callback);
void DelListener(uint32_t type, ResChangeCallback callback);
void NotifyResChanged(uint32_t type, int32_t number, int16_t kind);
void CheckResMessages();
// Frees the queue, clears the pointer, and removes the process's listeners.
void DeinitResMessages(VResMessageArray** ioQueue, int32_t process);
