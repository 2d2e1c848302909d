// A stand-in for the scheduler's side of change notices: processes by number, each with its
// queue, and the process running on the calling thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "VResNotifications.h"

class TestResNotificationHost : public IResNotificationHost {
public:
    void StartProcess(int32_t process) {
        std::lock_guard<std::mutex> guard(fLock);
        fProcesses[process] = std::make_unique<VResTaskNotifications>();
    }
    // As a closing process does: its queue and listeners go.
    void EndProcess(int32_t process) {
        std::unique_ptr<VResTaskNotifications> ended;
        {
            std::lock_guard<std::mutex> guard(fLock);
            auto found = fProcesses.find(process);
            if (found == fProcesses.end()) return;
            ended = std::move(found->second);
            fProcesses.erase(found);
        }
        ended->Deinit(process);
    }
    void SetCurrent(int32_t process) { sCurrent = process; }
    // -1 for a process that does not exist.
    int32_t PendingCount(int32_t process) {
        std::lock_guard<std::mutex> guard(fLock);
        auto found = fProcesses.find(process);
        return found == fProcesses.end() ? -1 : found->second->GetPendingCount();
    }

    int32_t GetCurrentProcessNumber() override { return sCurrent; }
    bool PostResourceNotification(int32_t process, ResChangeCallback callback, uint32_t type, int32_t number,
                                  int16_t kind) override {
        std::lock_guard<std::mutex> guard(fLock);
        auto found = fProcesses.find(process);
        if (found == fProcesses.end()) return false;
        found->second->PostResourceNotification(callback, type, number, kind);
        return true;
    }
    void ExecuteResourceNotifications() override {
        VResTaskNotifications* queue = nullptr;
        {
            std::lock_guard<std::mutex> guard(fLock);
            auto found = fProcesses.find(sCurrent);
            if (found != fProcesses.end()) queue = found->second.get();
        }
        // The current process runs its own queue; it cannot end meanwhile.
        if (queue != nullptr) queue->ExecuteResourceNotifications();
    }

private:
    std::mutex fLock;
    std::map<int32_t, std::unique_ptr<VResTaskNotifications>> fProcesses;
    static inline thread_local int32_t sCurrent = 0;
};
