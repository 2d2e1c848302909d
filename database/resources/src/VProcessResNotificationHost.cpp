#include "VProcessResNotificationHost.h"

#include "VZqTask.h"

namespace {

VProcessResNotificationHost sHost;

void ForgetListenersOf(int32_t inProcess) { VResListenerArray::Get().RemoveProcess(inProcess); }

}  // namespace

void VProcessResNotificationHost::Install() {
    SetResNotificationHost(&sHost);
    VZqTask::SetCloseObserver(ForgetListenersOf);
}

void VProcessResNotificationHost::Uninstall() {
    VZqTask::SetCloseObserver(nullptr);
    if (GetResNotificationHost() == &sHost)
        SetResNotificationHost(nullptr);
}

int32_t VProcessResNotificationHost::GetCurrentProcessNumber() {
    VZqTask* process = GetCurrentZqTask();
    return process == nullptr ? 0 : process->GetNumber();
}

bool VProcessResNotificationHost::PostResourceNotification(int32_t process, ResChangeCallback callback, uint32_t type,
                                                           int32_t number, int16_t kind) {
    VZqTask* target = GetZqTask(process);
    if (target == nullptr)
        return false;
    target->PostResourceNotification(callback, type, number, kind);
    target->Release();
    return true;
}

void VProcessResNotificationHost::ExecuteResourceNotifications() {
    if (auto* process = static_cast<VZqTaskConcrete*>(GetCurrentZqTask()))
        process->ExecuteResourceNotifications();
}
