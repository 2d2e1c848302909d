// Change notices delivered to real language processes: a listener binds to the process that
// registered it, the notice waits in that process's queue until it checks its messages, and the
// process's listeners go when it closes.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>

#include "VProcessResNotificationHost.h"
#include "VZqTaskManager.h"
#include "nuxo/Kernel.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

namespace {

std::atomic<int32_t> sHeardOn{-1};
std::atomic<int32_t> sHeardNumber{0};

void Listen(uint32_t, int32_t number, int16_t) {
    sHeardNumber.store(number);
    sHeardOn.store(GetCurrentZqTask() != nullptr ? GetCurrentZqTask()->GetNumber() : 0);
}

void SpinUntil(const std::atomic<int32_t>& inFlag, int32_t inValue) {
    while (inFlag.load() != inValue)
        sched_yield();
}

}  // namespace

TEST(ProcessResNotifications, PostedToTheListeningProcessAndForgottenWhenItCloses) {
    ASSERT_TRUE(nuxo::VTaskMgr::Init(nullptr, false));
    auto* manager = new VZqTaskManager;
    VProcessResNotificationHost::Install();
    constexpr uint32_t kType = nuxo::MakeOsType("CCZq");
    const size_t listenersBefore = VResListenerArray::Get().Count();

    std::atomic<int32_t> step{0};
    std::atomic<int32_t> pendingSeen{-1};
    auto* options = new VTaskStartupOptions(kTaskOptionPreemptive, nullptr, -1);
    VZqTaskConcrete* process = manager->CreateTask(
        [&](VZqTaskConcrete* self, nuxo::IRefCountable*) {
            AddListener(kType, Listen);
            step.store(1);
            SpinUntil(step, 2);
            pendingSeen.store(self->CountResourceNotifications());
            CheckResMessages();
        },
        0, nuxo::VString("Listener"), kTaskTypeNewProcess, options, nullptr, nullptr, nullptr, nullptr);
    options->Release();
    ASSERT_NE(process, nullptr);
    SpinUntil(step, 1);
    EXPECT_EQ(VResListenerArray::Get().Count(), listenersBefore + 1);

    // Posted from the main task, run by the listening process when it checks.
    NotifyResChanged(kType, 7, kResDataChanged);
    EXPECT_EQ(sHeardOn.load(), -1);
    step.store(2);
    EXPECT_TRUE(process->GetBaseTask()->WaitForDeath(20000));
    EXPECT_EQ(pendingSeen.load(), 1);
    EXPECT_EQ(sHeardOn.load(), process->GetNumber());
    EXPECT_EQ(sHeardNumber.load(), 7);
    EXPECT_EQ(VResListenerArray::Get().Count(), listenersBefore);

    // Nothing is posted to a process that has gone.
    VProcessResNotificationHost host;
    EXPECT_FALSE(host.PostResourceNotification(process->GetNumber(), Listen, kType, 1, kResDataChanged));
    process->Release();
    VProcessResNotificationHost::Uninstall();
    delete manager;
    EXPECT_TRUE(nuxo::VTaskMgr::KillAllTasks(20000));
    nuxo::VTaskMgr::DeInit();
}
