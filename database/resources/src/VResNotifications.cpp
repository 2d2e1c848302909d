// Listeners and the delivery of resource change notices.
#include "VResNotifications.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

std::atomic<IResNotificationHost*> sHost{nullptr};

}  // namespace

VResListenerArray& VResListenerArray::Get() {
    static VResListenerArray* sListeners = new VResListenerArray;  // lives as long as the program
    return *sListeners;
}

void VResListenerArray::Add(uint32_t type, ResChangeCallback callback, int32_t process) {
    std::lock_guard<std::mutex> guard(fLock);
    for (ResListener& listener : fListeners)
        if (listener.fType == type && listener.fCallback == callback) {
            listener.fProcess = process;
            return;
        }
    fListeners.push_back({type, callback, process});
}

void VResListenerArray::Remove(uint32_t type, ResChangeCallback callback) {
    std::lock_guard<std::mutex> guard(fLock);
    auto found = std::find_if(fListeners.begin(), fListeners.end(), [&](const ResListener& listener) {
        return listener.fType == type && listener.fCallback == callback;
    });
    if (found != fListeners.end()) fListeners.erase(found);
}

void VResListenerArray::RemoveProcess(int32_t process) {
    std::lock_guard<std::mutex> guard(fLock);
    std::erase_if(fListeners, [&](const ResListener& listener) { return listener.fProcess == process; });
}

std::vector<VResListenerArray::ResListener> VResListenerArray::ListenersOf(uint32_t type) const {
    std::lock_guard<std::mutex> guard(fLock);
    std::vector<ResListener> result;
    for (const ResListener& listener : fListeners)
        if (listener.fType == type) result.push_back(listener);
    return result;
}

size_t VResListenerArray::Count() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fListeners.size();
}

void VResMessageArray::AddMessage(ResChangeCallback callback, uint32_t type, int32_t number, int16_t kind) {
    fMessages.push_back({callback, type, number, kind});
}

void VResMessageArray::CheckMessages() {
    while (!fMessages.empty()) {
        const Message message = fMessages.front();
        fMessages.pop_front();
        if (message.fCallback != nullptr) message.fCallback(message.fType, message.fNumber, message.fKind);
    }
}

VResTaskNotifications::~VResTaskNotifications() { delete fQueue; }

void VResTaskNotifications::PostResourceNotification(ResChangeCallback callback, uint32_t type, int32_t number,
                                                     int16_t kind) {
    std::lock_guard<std::mutex> guard(fLock);
    if (fQueue == nullptr) fQueue = new VResMessageArray;
    fQueue->AddMessage(callback, type, number, kind);
}

void VResTaskNotifications::ExecuteResourceNotifications() {
    VResMessageArray* queue = nullptr;
    {
        std::lock_guard<std::mutex> guard(fLock);
        std::swap(queue, fQueue);
    }
    if (queue == nullptr) return;
    queue->CheckMessages();
    delete queue;
}

void VResTaskNotifications::Deinit(int32_t process) {
    std::lock_guard<std::mutex> guard(fLock);
    DeinitResMessages(&fQueue, process);
}

int32_t VResTaskNotifications::GetPendingCount() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fQueue == nullptr ? 0 : fQueue->GetCount();
}

void SetResNotificationHost(IResNotificationHost* host) { sHost.store(host); }

IResNotificationHost* GetResNotificationHost() { return sHost.load(); }

void AddListener(uint32_t type, ResChangeCallback callback) {
    IResNotificationHost* host = sHost.load();
    VResListenerArray::Get().Add(type, callback, host != nullptr ? host->GetCurrentProcessNumber() : 0);
}

void DelListener(uint32_t type, ResChangeCallback callback) { VResListenerArray::Get().Remove(type, callback); }

void NotifyResChanged(uint32_t type, int32_t number, int16_t kind) {
    IResNotificationHost* host = sHost.load();
    if (host == nullptr) return;
    for (const VResListenerArray::ResListener& listener : VResListenerArray::Get().ListenersOf(type))
        host->PostResourceNotification(listener.fProcess, listener.fCallback, type, number, kind);
}

void CheckResMessages() {
    IResNotificationHost* host = sHost.load();
    if (host != nullptr && host->GetCurrentProcessNumber() != 0) host->ExecuteResourceNotifications();
}

void DeinitResMessages(VResMessageArray** ioQueue, int32_t process) {
    if (ioQueue != nullptr) {
        delete *ioQueue;
        *ioQueue = nullptr;
    }
    VResListenerArray::Get().RemoveProcess(process);
}
