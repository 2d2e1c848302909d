// Idle handlers. An idle message holds its handler without a reference, and a delayed one may
// come due after the handler is gone: handlers are listed while they live, and a message whose
// handler is no longer listed does nothing.
#include "nuxo/IIdleable.h"

#include <mutex>
#include <unordered_set>

#include "nuxo/VTask.h"

namespace nuxo {

namespace {

std::mutex& LiveIdlersLock() {
    static std::mutex sLock;
    return sLock;
}

std::unordered_set<const IIdleable*>& LiveIdlers() {
    static std::unordered_set<const IIdleable*> sIdlers;
    return sIdlers;
}

}  // namespace

IIdleable::IIdleable() {
    std::lock_guard<std::mutex> lock(LiveIdlersLock());
    LiveIdlers().insert(this);
}

IIdleable::~IIdleable() {
    {
        std::lock_guard<std::mutex> lock(LiveIdlersLock());
        LiveIdlers().erase(this);
    }
    StopIdling();
}

void IIdleable::StartIdling(VTask* inTask) {
    fIdling = true;
    if (inTask == fTask)
        return;
    if (fTask != nullptr) {
        fTask->UnregisterIdler(this);
        fTask->Release();
    }
    fTask = inTask;
    if (fTask != nullptr) {
        fTask->Retain();
        fTask->RegisterIdler(this);
    }
}

void IIdleable::StartIdling() { StartIdling(VTask::GetCurrent()); }

void IIdleable::StopIdling() {
    fIdling = false;
    if (fTask != nullptr) {
        fTask->UnregisterIdler(this);
        fTask->Release();
        fTask = nullptr;
    }
}

void IIdleable::Idle() {
    if (fIdling)
        DoIdle();
}

void XIdleMessage::DoExecute() {
    {
        std::lock_guard<std::mutex> lock(LiveIdlersLock());
        if (LiveIdlers().count(fIdler) == 0)
            return;
    }
    if (!fIdler->IsIdling())
        return;
    fIdler->DoIdle();
    if (VTask* task = VTask::GetCurrent()) {
        XIdleMessage* next = new XIdleMessage(fIdler);
        next->PostTo(task, false, 16);
        next->Release();
    }
}

}  // namespace nuxo
