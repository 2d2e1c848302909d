// Messages between tasks, message queues, delayed and idle messages, and the task message loop.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TaskTestSupport.h"
#include "nuxo/IIdleable.h"
#include "nuxo/VMessageQueue.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VSystem.h"

using namespace nuxo;
using namespace nuxo_test;

namespace {

// Records where and how often it ran; an optional gate holds it inside DoExecute.
class RecordingMessage : public VMessage {
public:
    explicit RecordingMessage(std::vector<int>* inLog = nullptr, int inTag = 0) : fLog(inLog), fTag(inTag) {}
    void DoExecute() override {
        fRanOn = VTask::GetCurrent();
        fTicks = VSystem::GetCurrentTicks();
        if (fLog != nullptr)
            fLog->push_back(fTag);
        if (fGate != nullptr)
            fGate->Lock();
        ++fRuns;
    }
    std::atomic<int> fRuns{0};
    std::atomic<VTask*> fRanOn{nullptr};
    std::atomic<uint32_t> fTicks{0};
    VSyncEvent* fGate = nullptr;

private:
    std::vector<int>* fLog;
    int fTag;
};

class CoalescingMessage : public RecordingMessage {
public:
    uint32_t GetCoalescingSignature() const override { return 7; }
    bool DoCoalesce(const VMessage&) override { return false; }
};

// A message loop task: executes its messages until killed.
VTask* StartLoop() {
    return TaskManagerTest::StartTask([] {
        while (!VTask::GetCurrent()->IsDying())
            VTask::WaitAndExecuteMessages(50);
    });
}

// A task that blocks on inGate before running its message loop.
VTask* StartBusyLoop(VSyncEvent* inGate) {
    return TaskManagerTest::StartTask([inGate] {
        inGate->Lock();
        while (!VTask::GetCurrent()->IsDying())
            VTask::WaitAndExecuteMessages(50);
    });
}

void EndTask(VTask* inTask) {
    inTask->Kill();
    EXPECT_TRUE(inTask->WaitForDeath(60000));
    inTask->Release();
}

// An object that receives its messages on the task that made it.
class Receiver : public IMessageable {
public:
    void DoMessage(VMessage&) override {
        ++fCount;
        fRanOn = VTask::GetCurrent();
    }
    std::atomic<int> fCount{0};
    std::atomic<VTask*> fRanOn{nullptr};
};

}  // namespace

TEST_F(TaskManagerTest, SendingToTheCallersOwnTaskExecutesAtOnce) {
    auto* message = new RecordingMessage;
    EXPECT_TRUE(message->SendTo(VTask::GetMain()));
    EXPECT_EQ(message->fRuns.load(), 1);
    EXPECT_EQ(message->fRanOn.load(), VTask::GetMain());
    EXPECT_TRUE(message->Answered());
    EXPECT_FALSE(VTask::GetMain()->IsAnyMessagePending()) << "nothing was queued";
    EXPECT_FALSE(message->SendTo(nullptr));
    EXPECT_FALSE(message->PostTo(nullptr));
    message->Release();
}

TEST_F(TaskManagerTest, MessagesRunOnTheTargetTaskInQueueOrder) {
    VTask* target = StartLoop();
    std::vector<int> log;  // written by the target only, read after the final send
    std::vector<RecordingMessage*> posted;
    for (int i = 0; i < 5; ++i) {
        posted.push_back(new RecordingMessage(&log, i));
        EXPECT_TRUE(posted.back()->PostTo(target));
    }
    auto* last = new RecordingMessage(&log, 99);
    EXPECT_TRUE(last->SendTo(target));
    EXPECT_EQ(last->fRanOn.load(), target);
    const std::vector<int> expected = {0, 1, 2, 3, 4, 99};
    EXPECT_EQ(log, expected);
    for (auto* m : posted) {
        EXPECT_TRUE(m->Answered());
        m->Release();
    }
    last->Release();
    EndTask(target);
}

TEST_F(TaskManagerTest, SendsToEndedOrEndingTasksFail) {
    // Ended before the send: fails at once.
    VTask* ended = StartTask([] {});
    ASSERT_TRUE(ended->WaitForDeath(60000));
    auto* message = new RecordingMessage;
    EXPECT_FALSE(message->SendTo(ended));
    EXPECT_FALSE(message->PostTo(ended));
    ended->Release();

    // Ends while the message is queued: its queue is cancelled and the blocked sender gets false.
    VSyncEvent* gate = new VSyncEvent;
    VTask* ending = StartTask([gate] { gate->Lock(); });
    std::thread opener([&] {
        while (!ending->IsAnyMessagePending())
            VTask::Sleep(1), std::this_thread::yield();
        gate->Unlock();
    });
    EXPECT_FALSE(message->SendTo(ending));
    EXPECT_TRUE(message->Aborted());
    EXPECT_EQ(message->fRuns.load(), 0);
    opener.join();
    EXPECT_TRUE(ending->WaitForDeath(60000));
    ending->Release();
    gate->Release();
    message->Release();
}

TEST_F(TaskManagerTest, ATimedOutSendIsNotExecutedLater) {
    VSyncEvent* gate = new VSyncEvent;
    VTask* busy = StartBusyLoop(gate);
    auto* message = new RecordingMessage;
    EXPECT_FALSE(message->SendTo(busy, 100));
    EXPECT_TRUE(message->Aborted());
    gate->Unlock();
    auto* after = new RecordingMessage;
    EXPECT_TRUE(after->SendTo(busy));  // the target went past the abandoned message
    EXPECT_EQ(message->fRuns.load(), 0);
    EXPECT_EQ(after->fRuns.load(), 1);
    // A message given up can be sent again.
    EXPECT_TRUE(message->SendTo(busy, 60000));
    EXPECT_EQ(message->fRuns.load(), 1);
    message->Release();
    after->Release();
    EndTask(busy);
    gate->Release();
}

TEST_F(TaskManagerTest, AStartedMessageIsWaitedForPastTheTimeOut) {
    VTask* target = StartLoop();
    auto* message = new RecordingMessage;
    message->fGate = new VSyncEvent;
    const uint32_t start = VSystem::GetCurrentTime();
    std::thread opener([&] {
        // Holds the started message until the sender's time-out has passed.
        while (message->fRanOn.load() == nullptr)
            std::this_thread::yield();
        while (VSystem::GetCurrentTime() - start < 700)
            std::this_thread::yield();
        message->fGate->Unlock();
    });
    EXPECT_TRUE(message->SendTo(target, 500)) << "execution had started before the time-out";
    EXPECT_EQ(message->fRuns.load(), 1);
    opener.join();
    message->fGate->Release();
    message->Release();
    EndTask(target);
}

TEST_F(TaskManagerTest, APendingMessageIsQueuedOnceAndCoalescedMessagesAreRefused) {
    VSyncEvent* gate = new VSyncEvent;
    VTask* busy = StartBusyLoop(gate);
    auto* message = new RecordingMessage;
    EXPECT_TRUE(message->PostTo(busy));
    EXPECT_TRUE(message->PostTo(busy)) << "pending: true without queueing again";
    EXPECT_FALSE(message->SendTo(busy)) << "pending: a send fails";
    EXPECT_EQ(VTaskMgr::CountMessagesFor(busy), 1);

    auto* first = new CoalescingMessage;
    auto* second = new CoalescingMessage;
    EXPECT_TRUE(first->PostTo(busy));
    EXPECT_FALSE(second->PostTo(busy)) << "refused by the queued message of the same signature";
    EXPECT_FALSE(second->IsPending());
    EXPECT_EQ(VTaskMgr::CountMessagesFor(busy), 2);

    gate->Unlock();
    auto* sync = new RecordingMessage;
    EXPECT_TRUE(sync->SendTo(busy));
    EXPECT_EQ(message->fRuns.load(), 1);
    EXPECT_EQ(first->fRuns.load(), 1);
    EXPECT_EQ(second->fRuns.load(), 0);
    for (VMessage* m : std::initializer_list<VMessage*>{message, first, second, sync})
        m->Release();
    EndTask(busy);
    gate->Release();
}

TEST(VMessageQueue, WaitsForAMessageOrAWakeUp) {
    auto* queue = new VMessageQueue;
    bool timedOut = false;
    EXPECT_EQ(queue->RetainMessageWithTimeout(20, &timedOut), nullptr);
    EXPECT_TRUE(timedOut) << "neither a message nor a wake-up";

    queue->SetEvent();
    timedOut = true;
    EXPECT_EQ(queue->RetainMessageWithTimeout(60000, &timedOut), nullptr);
    EXPECT_FALSE(timedOut) << "a wake-up without a message";
    EXPECT_EQ(queue->RetainMessageWithTimeout(20, &timedOut), nullptr);
    EXPECT_TRUE(timedOut) << "the wake-up was consumed";

    auto* a = new RecordingMessage;
    auto* b = new RecordingMessage;
    EXPECT_TRUE(queue->AddMessage(a));
    EXPECT_TRUE(queue->AddMessage(b));
    EXPECT_EQ(queue->CountMessages(), 2);
    queue->SetEvent();
    EXPECT_EQ(queue->RetainMessageWithTimeout(60000, &timedOut), nullptr) << "a pending wake-up comes first";
    VMessage* got = queue->RetainMessageWithTimeout(60000, &timedOut);
    EXPECT_EQ(got, a);
    EXPECT_FALSE(timedOut);
    got->Release();
    EXPECT_TRUE(queue->RemoveMessage(b));
    EXPECT_FALSE(queue->RemoveMessage(b));
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->RetainMessageWithTimeout(20, &timedOut), nullptr);
    EXPECT_TRUE(timedOut) << "the event is reset once the queue is empty";
    a->Release();
    b->Release();
    queue->Release();
}

TEST_F(TaskManagerTest, FunctionMessagesRunOnTheMainTask) {
    std::vector<std::string> log;
    VFunctionMessage::PostToMainTaskAndWait([&] { log.push_back("at once on main"); });
    VFunctionMessage::PostToMainTask([&] { log.push_back("queued"); });
    log.push_back("after post");
    VTask::ExecuteMessages(false);
    VFunctionMessage::PostToMainTask([&] { log.push_back("here"); }, true);
    const std::vector<std::string> expected = {"at once on main", "after post", "queued", "here"};
    EXPECT_EQ(log, expected);

    std::atomic<VTask*> ranOn{nullptr};
    VTask* worker = StartTask([&] {
        VFunctionMessage::PostToMainTaskAndWait([&] { ranOn = VTask::GetCurrent(); });
    });
    EXPECT_TRUE(worker->WaitForDeath(60000));
    EXPECT_EQ(ranOn.load(), VTask::GetMain());
    worker->Release();
}

TEST_F(TaskManagerTest, PostAndWaitExecutesTheCallersMessagesAndGivesUpAtTheTimeOut) {
    VTask* main = VTask::GetMain();
    std::atomic<int> mainRuns{0};
    VTask* target = StartLoop();
    // The target, while executing our message, asks the main task for something and waits.
    VFunctionMessage* message = new VFunctionMessage([&] {
        VFunctionMessage::PostToAndWait(main, [&] { ++mainRuns; });
    });
    EXPECT_TRUE(message->PostToAndWaitExecutingMessages(target));
    EXPECT_EQ(mainRuns.load(), 1) << "the waiting caller executed the target's request";
    message->Release();
    EndTask(target);

    VSyncEvent* gate = new VSyncEvent;
    VTask* busy = StartBusyLoop(gate);
    auto* late = new RecordingMessage;
    EXPECT_FALSE(late->PostToAndWaitExecutingMessages(busy, 100));
    EXPECT_TRUE(late->Aborted());
    gate->Unlock();
    auto* sync = new RecordingMessage;
    EXPECT_TRUE(sync->SendTo(busy));
    EXPECT_EQ(late->fRuns.load(), 0);
    late->Release();
    sync->Release();
    EndTask(busy);
    gate->Release();

    // A thread without a task falls back to a blocking send.
    VTask* loop = StartLoop();
    auto* fromThread = new RecordingMessage;
    bool answered = false;
    std::thread([&] { answered = fromThread->PostToAndWaitExecutingMessages(loop); }).join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(fromThread->fRanOn.load(), loop);
    fromThread->Release();
    EndTask(loop);
}

TEST_F(TaskManagerTest, DelayedMessagesAreRepostedAtTheirTickByAnIdleRound) {
    VTask* main = VTask::GetMain();
    auto* message = new RecordingMessage;
    const uint32_t posted = VSystem::GetCurrentTicks();
    EXPECT_TRUE(message->PostTo(main, false, 100));  // 6 ticks
    EXPECT_TRUE(message->IsPending());
    EXPECT_EQ(VTaskMgr::CountMessagesFor(main), 1) << "held by the task manager";
    EXPECT_FALSE(main->IsAnyMessagePending());
    for (int i = 0; i < 200 && message->fRuns.load() == 0; ++i)
        VTask::WaitAndExecuteMessages(20);
    ASSERT_EQ(message->fRuns.load(), 1);
    EXPECT_GE(int32_t(message->fTicks.load() - posted), 6);
    EXPECT_EQ(VTaskMgr::CountMessagesFor(main), 0);

    // Cancelled while delayed: aborted, never run.
    Receiver receiver;
    auto* cancelled = new RecordingMessage;
    EXPECT_TRUE(cancelled->PostTo(&receiver, false, 60000));
    EXPECT_EQ(VTaskMgr::CountMessagesFor(&receiver), 1);
    VTaskMgr::CancelMessages(&receiver);
    EXPECT_EQ(VTaskMgr::CountMessagesFor(&receiver), 0);
    EXPECT_TRUE(cancelled->Aborted());

    // Due after its task died: dropped.
    VTask* shortLived = StartTask([] {});
    auto* orphan = new RecordingMessage;
    EXPECT_TRUE(orphan->PostTo(shortLived, false, 20));
    ASSERT_TRUE(shortLived->WaitForDeath(60000));
    for (int i = 0; i < 20; ++i)
        VTask::WaitAndExecuteMessages(20);
    EXPECT_FALSE(orphan->IsPending());
    EXPECT_EQ(orphan->fRuns.load(), 0);
    shortLived->Release();
    for (VMessage* m : std::initializer_list<VMessage*>{message, cancelled, orphan})
        m->Release();
}

TEST_F(TaskManagerTest, MessagesForADestroyedObjectRunAsNothing) {
    VSyncEvent* gate = new VSyncEvent;
    std::atomic<Receiver*> receiver{nullptr};
    VTask* owner = StartTask([&] {
        Receiver local;
        receiver = &local;
        gate->Lock();  // the receiver lives until the gate opens
        receiver = nullptr;
    });
    while (receiver.load() == nullptr)
        VTask::Sleep(1);
    EXPECT_EQ(receiver.load()->GetMessagingTask(), owner->GetID()) << "messages go to the task that made it";
    auto* queued = new RecordingMessage;
    // Bound to the receiver but queued to a live loop task: once the receiver is gone, the
    // message still executes, as nothing, and counts as answered.
    VTask* loop = StartLoop();
    EXPECT_TRUE(queued->ActivateContext(receiver.load()));
    EXPECT_TRUE(queued->IsPending());
    gate->Unlock();
    ASSERT_TRUE(owner->WaitForDeath(60000));
    ASSERT_TRUE(loop->AddMessage(queued));
    auto* sync = new RecordingMessage;
    EXPECT_TRUE(sync->SendTo(loop));
    EXPECT_TRUE(queued->Answered());
    owner->Release();
    queued->Release();
    sync->Release();
    EndTask(loop);
    gate->Release();
}

TEST_F(TaskManagerTest, ObjectsReceiveOnTheirTaskAndStoppedMessagingRefuses) {
    Receiver receiver;  // made on the main task
    VTask* sender = StartTask([&] {
        auto* message = new VMessage;  // runs the target's DoMessage
        message->SendTo(&receiver);
        message->Release();
    });
    EXPECT_TRUE(sender->WaitForDeath(60000));
    EXPECT_EQ(receiver.fCount.load(), 1);
    EXPECT_EQ(receiver.fRanOn.load(), VTask::GetMain());
    sender->Release();

    receiver.StopMessaging();
    auto* refused = new RecordingMessage;
    EXPECT_FALSE(refused->PostTo(&receiver));
    EXPECT_FALSE(refused->SendTo(&receiver));
    receiver.StartMessaging();
    EXPECT_TRUE(refused->SendTo(&receiver));
    refused->Release();
}

// ---- the message loop

TEST_F(TaskManagerTest, WaitAndExecuteMessagesEndsOnTimeOutOrWakeUp) {
    bool timedOut = false;
    EXPECT_FALSE(VTask::WaitAndExecuteMessages(0, &timedOut));
    EXPECT_TRUE(timedOut);
    EXPECT_TRUE(VTask::WaitAndExecuteMessages(100, &timedOut));
    EXPECT_TRUE(timedOut);

    VTask* main = VTask::GetMain();
    std::vector<int> log;
    VTask* waker = StartTask([&] {
        for (int i = 0; i < 3; ++i) {
            auto* m = new RecordingMessage(&log, i);
            m->PostTo(main);
            m->Release();
        }
        main->SetMessageQueueEvent();
    });
    EXPECT_FALSE(VTask::WaitAndExecuteMessages(600000, &timedOut));
    EXPECT_FALSE(timedOut);
    VTask::ExecuteMessages(false);  // whatever came with the wake-up
    const std::vector<int> expected = {0, 1, 2};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(waker->WaitForDeath(60000));
    waker->Release();

    // The form without a time-out returns after a wake-up too.
    VTask* wakerAgain = StartTask([main] { main->SetMessageQueueEvent(); });
    VTask::WaitAndExecuteMessages();
    EXPECT_TRUE(wakerAgain->WaitForDeath(60000));
    wakerAgain->Release();
}

namespace {

class IdleTask : public VTask {
public:
    IdleTask() : VTask(0, eTaskStylePreemptive) {}
    std::vector<uint32_t> fIdleTicks;  // read after the task's death

protected:
    bool DoRun() override {
        VTask::ExecuteMessages(true);
        return fIdleTicks.size() < 6;
    }
    void DoIdle() override { fIdleTicks.push_back(VSystem::GetCurrentTicks()); }
};

class CountingIdler : public IIdleable {
public:
    void DoIdle() override {
        ++fCount;
        if (fOnIdle)
            fOnIdle();
    }
    std::atomic<int> fCount{0};
    std::function<void()> fOnIdle;
};

}  // namespace

TEST_F(TaskManagerTest, IdleRoundsAreSpacedByMoreThanTheIdlePeriod) {
    auto* task = new IdleTask;
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(task->WaitForDeath(60000));
    ASSERT_GE(task->fIdleTicks.size(), 2u);
    for (size_t i = 1; i < task->fIdleTicks.size(); ++i)
        EXPECT_GE(int32_t(task->fIdleTicks[i] - task->fIdleTicks[i - 1]), 2) << i;
    task->Release();
}

TEST_F(TaskManagerTest, IdleHandlersRunInOrderAndARoundStopsWhenTheListChanges) {
    CountingIdler a, b, c;
    a.StartIdling();
    b.StartIdling();
    c.StartIdling();
    VTask* main = VTask::GetMain();
    main->CallIdlers();
    EXPECT_EQ(a.fCount + b.fCount + c.fCount, 3);
    a.fOnIdle = [&] { c.StopIdling(); };
    main->CallIdlers();
    EXPECT_EQ(a.fCount.load(), 2);
    EXPECT_EQ(b.fCount.load(), 1) << "the round stopped after the handler that changed the list";
    EXPECT_EQ(c.fCount.load(), 1);
    a.fOnIdle = nullptr;
    main->CallIdlers();
    EXPECT_EQ(b.fCount.load(), 2);
    EXPECT_EQ(c.fCount.load(), 1) << "no longer registered";
    a.StopIdling();
    b.StopIdling();
}

TEST_F(TaskManagerTest, TheIdleMessageRepostsItselfUntilItsHandlerStops) {
    VTask* main = VTask::GetMain();
    auto* idler = new CountingIdler;
    idler->StartIdling(nullptr);  // idling, registered nowhere: only the messages call it
    auto* first = new XIdleMessage(idler);
    ASSERT_TRUE(first->PostTo(main));
    first->Release();
    for (int i = 0; i < 500 && idler->fCount.load() < 3; ++i)
        VTask::WaitAndExecuteMessages(20);
    EXPECT_GE(idler->fCount.load(), 3);
    // Destroyed with its next message pending: the message finds no handler and stops.
    delete idler;
    for (int i = 0; i < 10; ++i)
        VTask::WaitAndExecuteMessages(20);
    EXPECT_EQ(VTaskMgr::CountMessagesFor(main), 0);
}

// ---- many tasks at once

TEST_F(FiberTaskTest, ThreadsAndFibersExchangeMessagesAndAllEnd) {
    constexpr int kThreads = 6;
    constexpr int kFibers = 3;
    constexpr int kRounds = 20;
    std::vector<VTask*> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.push_back(StartLoop());
    std::atomic<int> executed{0};
    std::atomic<int> sendFailures{0};
    std::vector<VTask*> fibers;
    for (int f = 0; f < kFibers; ++f) {
        fibers.push_back(StartTask(
            [&, f] {
                VTask* self = VTask::GetCurrent();
                for (int r = 0; r < kRounds; ++r) {
                    // A blocking send to a thread: the other fibers run while this one waits.
                    auto* sent = new VFunctionMessage([&] { ++executed; });
                    if (!sent->SendTo(threads[(f + r) % kThreads]))
                        ++sendFailures;
                    sent->Release();
                    // A post to a thread that answers by posting back to this fiber.
                    auto* posted = new VFunctionMessage([&, self] {
                        ++executed;
                        VFunctionMessage* back = new VFunctionMessage([&] { ++executed; });
                        back->PostTo(self);
                        back->Release();
                    });
                    posted->PostTo(threads[(f * 7 + r) % kThreads]);
                    posted->Release();
                    VTask::ExecuteMessages(false);
                    VTaskMgr::Yield();
                }
                while (!self->IsDying())
                    VTask::WaitAndExecuteMessages(20);
            },
            eTaskStyleCooperative));
    }
    const int expected = kFibers * kRounds * 3;
    for (int i = 0; i < 100000 && executed.load() < expected; ++i)
        VTask::WaitAndExecuteMessages(5);
    EXPECT_EQ(executed.load(), expected);
    EXPECT_EQ(sendFailures.load(), 0);
    EXPECT_TRUE(VTaskMgr::KillAllTasks(60000));
    for (VTask* task : threads) {
        EXPECT_EQ(task->GetState(), TS_DEAD);
        task->Release();
    }
    for (VTask* task : fibers) {
        EXPECT_EQ(task->GetState(), TS_DEAD);
        task->Release();
    }
}
