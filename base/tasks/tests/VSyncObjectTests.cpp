// Sync events, task-owned critical sections and condition variables, between threads, between
// preemptive tasks, and between the fibers of one group.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TaskTestSupport.h"
#include "nuxo/VSyncObject.h"

using namespace nuxo;
using namespace nuxo_test;

TEST(VSyncEvent, StaysSetFromUnlockUntilReset) {
    VSyncEvent* event = new VSyncEvent;
    EXPECT_FALSE(event->Lock(0)) << "created unset";
    EXPECT_FALSE(event->Lock(20));
    event->Unlock();
    EXPECT_TRUE(event->Lock());
    EXPECT_TRUE(event->Lock(0));
    EXPECT_TRUE(event->Lock(0)) << "set for good until Reset";
    event->Reset();
    EXPECT_FALSE(event->Lock(0));
    EXPECT_FALSE(event->Lock(20));
    event->Release();
}

TEST(VSyncEvent, UnlockWakesEveryWaitingThread) {
    VSyncEvent* event = new VSyncEvent;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&, i] {
            if (i % 2 == 0 ? event->Lock() : event->Lock(60000))
                ++woken;
        });
    event->Unlock();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 4);
    event->Release();
}

namespace {

// Each of inThreads runs inLoops increments of a plain counter inside the section; any overlap
// loses increments. Also checks that nobody is ever inside together with someone else.
void HammerSection(VCriticalSection& ioSection, int inThreads, int inLoops, const std::function<void(std::function<void()>)>& inStart,
                   const std::function<void()>& inJoinAll, int64_t& outCounter, int& outMaxInside) {
    std::atomic<int> inside{0};
    int maxInside = 0;
    int64_t counter = 0;
    for (int t = 0; t < inThreads; ++t) {
        inStart([&] {
            for (int i = 0; i < inLoops; ++i) {
                StLocker<VCriticalSection> lock(ioSection);
                StLocker<VCriticalSection> again(ioSection);  // recursive
                int now = ++inside;
                if (now > maxInside)
                    maxInside = now;
                ++counter;
                --inside;
            }
        });
    }
    inJoinAll();
    outCounter = counter;
    outMaxInside = maxInside;
}

}  // namespace

TEST(VCriticalSection, ExcludesThreadsEvenBeforeTheTaskManagerExists) {
    VCriticalSection section;
    std::vector<std::thread> threads;
    int64_t counter = 0;
    int maxInside = 0;
    HammerSection(
        section, 4, 20000, [&](std::function<void()> f) { threads.emplace_back(std::move(f)); },
        [&] {
            for (auto& t : threads)
                t.join();
        },
        counter, maxInside);
    EXPECT_EQ(counter, 4 * 20000);
    EXPECT_EQ(maxInside, 1);
}

TEST_F(TaskManagerTest, CriticalSectionExcludesPreemptiveTasks) {
    VCriticalSection section;
    std::vector<VTask*> tasks;
    int64_t counter = 0;
    int maxInside = 0;
    HammerSection(
        section, 4, 20000, [&](std::function<void()> f) { tasks.push_back(StartTask(std::move(f))); },
        [&] {
            for (VTask* task : tasks) {
                EXPECT_TRUE(task->WaitForDeath(60000));
                task->Release();
            }
        },
        counter, maxInside);
    EXPECT_EQ(counter, 4 * 20000);
    EXPECT_EQ(maxInside, 1);
}

TEST_F(TaskManagerTest, CriticalSectionIsRecursiveForItsOwnerOnly) {
    VCriticalSection section;
    ASSERT_TRUE(section.Lock());
    ASSERT_TRUE(section.TryToLock());
    section.Unlock();  // locked twice, unlocked once: still owned
    std::atomic<int> otherGotIt{-1};
    auto probe = [&] {
        VTask* task = StartTask([&] {
            bool got = section.TryToLock();
            if (got)
                section.Unlock();
            otherGotIt = got ? 1 : 0;
        });
        task->WaitForDeath(60000);
        task->Release();
        return otherGotIt.load();
    };
    EXPECT_EQ(probe(), 0);
    section.Unlock();
    EXPECT_EQ(probe(), 1);
    EXPECT_FALSE(section.Unlock()) << "an unbalanced unlock is refused instead of wrapping the count";
    EXPECT_EQ(probe(), 1);
}

TEST_F(TaskManagerTest, EachUnlockLetsExactlyOneWaiterIn) {
    VCriticalSection section;
    section.Lock();
    std::atomic<int> entered{0};
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    VSyncEvent* leave = new VSyncEvent;
    std::vector<VTask*> tasks;
    for (int i = 0; i < 3; ++i)
        tasks.push_back(StartTask([&] {
            StLocker<VCriticalSection> lock(section);
            int now = ++inside;
            if (now > maxInside)
                maxInside = now;
            ++entered;
            leave->Lock();
            --inside;
        }));
    VTask::Sleep(50);
    EXPECT_EQ(entered.load(), 0);
    section.Unlock();
    while (entered.load() < 1)
        VTask::Sleep(1);
    VTask::Sleep(50);
    EXPECT_EQ(entered.load(), 1) << "one unlock lets one task in";
    leave->Unlock();  // each task leaves in turn, letting the next one in
    for (VTask* task : tasks) {
        EXPECT_TRUE(task->WaitForDeath(60000));
        task->Release();
    }
    EXPECT_EQ(entered.load(), 3);
    EXPECT_EQ(maxInside.load(), 1);
    leave->Release();
}

TEST_F(TaskManagerTest, ConditionVariableRefusesASecondSectionAndWakesOnBroadcast) {
    VCriticalSection sectionA, sectionB;
    VConditionVariable condition;
    std::atomic<int> waiting{0};
    std::atomic<int> woken{0};
    std::vector<VTask*> tasks;
    for (int i = 0; i < 2; ++i)
        tasks.push_back(StartTask([&] {
            StLocker<VCriticalSection> lock(sectionA);
            ++waiting;
            if (condition.Wait(&sectionA))
                ++woken;
        }));
    while (waiting.load() < 2)
        VTask::Sleep(1);
    sectionA.Lock();  // both counted while holding it: having released it, both are inside the wait
    sectionA.Unlock();

    sectionB.Lock();
    EXPECT_FALSE(condition.Wait(&sectionB, 1000)) << "another section is bound";
    std::atomic<int> otherGotB{-1};
    VTask* probe = StartTask([&] { otherGotB = sectionB.TryToLock() ? 1 : 0; });
    probe->WaitForDeath(60000);
    probe->Release();
    EXPECT_EQ(otherGotB.load(), 0) << "the refused waiter still holds its section";
    sectionB.Unlock();

    condition.Broadcast();
    for (VTask* task : tasks) {
        EXPECT_TRUE(task->WaitForDeath(60000));
        task->Release();
    }
    EXPECT_EQ(woken.load(), 2);

    // With no waiter left the event is reset: a new wait needs a new broadcast.
    condition.Broadcast();
    sectionA.Lock();
    EXPECT_FALSE(condition.Wait(&sectionA, 50));
    sectionA.Unlock();
}

// ---- between the fibers of one group

TEST_F(FiberTaskTest, AFiberWaitingForASectionLetsTheOwnerFiberRunAndRelease) {
    VCriticalSection section;
    std::vector<std::string> log;  // fibers of one group run one at a time
    VTask* holder = StartTask(
        [&] {
            section.Lock();
            section.Lock();
            log.push_back("holder locked");
            VTask::Sleep(30);  // lets the group run meanwhile
            log.push_back("holder unlocks");
            section.Unlock();
            section.Unlock();
        },
        eTaskStyleCooperative);
    VTask* waiter = StartTask(
        [&] {
            log.push_back("waiter wants");
            section.Lock();
            log.push_back("waiter owns");
            section.Unlock();
        },
        eTaskStyleCooperative);
    EXPECT_TRUE(holder->WaitForDeath(60000));
    EXPECT_TRUE(waiter->WaitForDeath(60000));
    const std::vector<std::string> expected = {"holder locked", "waiter wants", "holder unlocks", "waiter owns"};
    EXPECT_EQ(log, expected);
    holder->Release();
    waiter->Release();
}

TEST_F(FiberTaskTest, AFiberWaitingForAnEventLetsTheGroupRunAndWakesWhenAThreadSetsIt) {
    VSyncEvent* event = new VSyncEvent;
    std::atomic<int> otherFiberTurns{0};
    std::atomic<bool> waiterDone{false};
    std::atomic<bool> stop{false};
    VTask* waiter = StartTask(
        [&] {
            waiterDone = event->Lock();
        },
        eTaskStyleCooperative);
    VTask* counter = StartTask(
        [&] {
            while (!stop.load()) {
                ++otherFiberTurns;
                VTaskMgr::Yield();
            }
        },
        eTaskStyleCooperative);
    while (otherFiberTurns.load() < 10)
        VTaskMgr::Yield();
    EXPECT_FALSE(waiterDone.load());
    std::thread setter([&] { event->Unlock(); });
    setter.join();
    EXPECT_GT(fScheduler->CountWakeUps(), 0) << "setting an event that fibers wait on wakes the polling";
    EXPECT_TRUE(waiter->WaitForDeath(60000));
    EXPECT_TRUE(waiterDone.load());
    stop = true;
    EXPECT_TRUE(counter->WaitForDeath(60000));
    waiter->Release();
    counter->Release();
    event->Release();
}
