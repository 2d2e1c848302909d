// The language processes' side of resource change notices: the process running on this thread,
// and delivery to a process by number into the queue the process keeps, which it runs itself.
// A closing process's listeners go with it.
#pragma once

#include "VResNotifications.h"

class VProcessResNotificationHost : public IResNotificationHost {
public:
    // Plugs the program's host in (and the removal of a closing process's listeners); Uninstall
    // takes both out.
    static void Install();
    static void Uninstall();

    int32_t GetCurrentProcessNumber() override;
    bool PostResourceNotification(int32_t process, ResChangeCallback callback, uint32_t type, int32_t number,
                                  int16_t kind) override;
    void ExecuteResourceNotifications() override;
};
