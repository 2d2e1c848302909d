#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "corelay/VSemaphore.h"

TEST(VSemaphore, ASignalWakesEveryWaiterAndARecycleRearmsIt) {
    auto* semaphore = new nuxo::VSemaphore(3);
    EXPECT_EQ(semaphore->GetOwner(), 3);
    EXPECT_FALSE(semaphore->WaitSignaled(0));
    EXPECT_FALSE(semaphore->WaitSignaled(20));  // the time runs out
    std::vector<std::thread> waiters;
    std::atomic<int32_t> woken{0};
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (semaphore->WaitSignaled(60000)) ++woken;
        });
    semaphore->Signal();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_TRUE(semaphore->WaitSignaled(0));
    semaphore->Recycle(7);
    EXPECT_EQ(semaphore->GetOwner(), 7);
    EXPECT_FALSE(semaphore->IsSignaled());
    semaphore->Release();
}
