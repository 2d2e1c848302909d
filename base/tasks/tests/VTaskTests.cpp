// Tasks and the task manager: life cycle, IDs, the task list, data keys, thread names, killing
// and waiting for death, on threads and on fibers.
#include <gtest/gtest.h>

#include <pthread.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TaskTestSupport.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/XMacTask.h"

using namespace nuxo;
using namespace nuxo_test;

namespace {

// Records which virtual operations ran, in order.
class ScriptedTask : public VTask {
public:
    explicit ScriptedTask(int inRunsBeforeStop, ETaskStyle inStyle = eTaskStylePreemptive)
        : VTask(0, inStyle), fRunsLeft(inRunsBeforeStop) {}
    std::vector<std::string> fLog;  // written by the task, read after its death
    std::atomic<int> fPrepareToDie{0};

protected:
    void DoInit() override { fLog.push_back("init"); }
    bool DoRun() override {
        fLog.push_back("run");
        return --fRunsLeft > 0;
    }
    void DoDeInit() override { fLog.push_back("deinit"); }
    void DoPrepareToDie() override { ++fPrepareToDie; }

private:
    int fRunsLeft;
};

// Runs until killed, waiting for messages in between.
class LoopingTask : public VTask {
public:
    explicit LoopingTask(ETaskStyle inStyle = eTaskStylePreemptive) : VTask(0, inStyle) {}

protected:
    bool DoRun() override {
        if (IsCooperative())
            VTaskMgr::Yield();
        else
            VTask::WaitAndExecuteMessages(20);
        return true;
    }
};

// Recurses with a frame of 4 KiB per level and gives the free stack seen at the deepest level.
__attribute__((noinline)) size_t FreeStackAtDepth(int inDepth) {
    volatile char frame[4096];
    frame[0] = char(inDepth);
    size_t free = inDepth <= 0 ? VTaskMgr::GetCurrentFreeStackSize() : FreeStackAtDepth(inDepth - 1);
    frame[sizeof frame - 1] = frame[0];  // the frame stays in use across the call: no tail call
    return free + size_t(frame[sizeof frame - 1] - char(inDepth));
}

// The free stack of the calling task at its top and 16 levels of 4 KiB deeper, and its stack size.
struct FreeStack {
    size_t fTop = 0, fDeep = 0, fStackSize = 0;
};
FreeStack MeasureFreeStack() {
    FreeStack measure;
    measure.fTop = VTaskMgr::GetCurrentFreeStackSize();
    measure.fDeep = FreeStackAtDepth(16);
    measure.fStackSize = VTask::GetCurrent()->GetStackSize();
    return measure;
}

void ExpectShrinksByTheRecursion(const FreeStack& inMeasure) {
    EXPECT_GT(inMeasure.fTop, 16u * 4096u);
    EXPECT_LE(inMeasure.fTop, inMeasure.fStackSize);
    ASSERT_LT(inMeasure.fDeep, inMeasure.fTop);
    const size_t used = inMeasure.fTop - inMeasure.fDeep;
    EXPECT_GE(used, 16u * 4096u);
    EXPECT_LE(used, 16u * (4096u + 1024u)) << "the frames plus their bookkeeping";
}

}  // namespace

TEST_F(TaskManagerTest, FreeStackIsMeasuredFromTheRealStackOfEachTask) {
    ExpectShrinksByTheRecursion(MeasureFreeStack());  // the main thread
    FreeStack inTask;
    VTask* task = StartTask([&] { inTask = MeasureFreeStack(); });
    ASSERT_TRUE(task->WaitForDeath(60000));
    task->Release();
    ExpectShrinksByTheRecursion(inTask);
    EXPECT_LE(inTask.fStackSize, VTaskMgr::GetDefaultStackSize() + 65536u);
}

TEST_F(FiberTaskTest, FreeStackIsMeasuredFromTheFibersOwnStack) {
    FreeStack inFiber;
    VTask* fiber = StartTask([&] { inFiber = MeasureFreeStack(); }, eTaskStyleCooperative);
    ASSERT_TRUE(fiber->WaitForDeath(60000));
    fiber->Release();
    ExpectShrinksByTheRecursion(inFiber);
}

TEST_F(TaskManagerTest, MainTaskIsCurrentAndRunning) {
    VTask* main = VTask::GetMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(VTask::GetCurrent(), main);
    EXPECT_TRUE(VTask::IsCurrentMain());
    EXPECT_EQ(main->GetState(), TS_RUNNING);
    EXPECT_GT(main->GetID(), 0);
    EXPECT_EQ(VTaskMgr::GetCurrentTaskID(), main->GetID());
    EXPECT_TRUE(main->IsPreemptive());
    EXPECT_GT(main->GetStackSize(), 0u);
    EXPECT_GT(VTaskMgr::GetCurrentFreeStackSize(), 0u);
    EXPECT_LE(VTaskMgr::GetDefaultStackSize(), 1048576u);
}

TEST(VTaskWithoutManager, StaticOperationsDoNothing) {
    EXPECT_EQ(VTask::GetCurrent(), nullptr);
    EXPECT_EQ(VTask::GetMain(), nullptr);
    EXPECT_TRUE(VTask::IsCurrentMain()) << "no main task exists";
    EXPECT_EQ(VTaskMgr::GetCurrentTaskID(), 0);
    EXPECT_FALSE(VTask::ExecuteMessages(true));
    EXPECT_EQ(VTask::GetCurrentData(1), nullptr);
    VTask::Sleep(10);
}

TEST_F(TaskManagerTest, ScriptedTaskRunsInitRunDeInitAndEndsDead) {
    struct Case { int runs; std::vector<std::string> log; };
    const Case cases[] = {
        {1, {"init", "run", "deinit"}},
        {3, {"init", "run", "run", "run", "deinit"}},
    };
    for (const auto& c : cases) {
        auto* task = new ScriptedTask(c.runs);
        ASSERT_TRUE(task->Run());
        EXPECT_FALSE(task->Run()) << "a task starts once";
        ASSERT_TRUE(task->WaitForDeath(60000));
        EXPECT_EQ(task->GetState(), TS_DEAD);
        EXPECT_EQ(task->fLog, c.log);
        EXPECT_EQ(task->fPrepareToDie.load(), 1) << "DoRun returning false kills the task";
        task->Release();
    }
}

TEST_F(TaskManagerTest, TasksThatCannotRun) {
    // A style without a platform task.
    auto* odd = new VTask(0, ETaskStyle(2), [] {});
    EXPECT_FALSE(odd->Run());
    EXPECT_EQ(odd->GetState(), TS_CREATED);
    odd->Release();
    // Fibers are off: a cooperative task has no platform task either.
    auto* fiber = new VTask(0, eTaskStyleCooperative, [] {});
    EXPECT_FALSE(fiber->Run());
    fiber->Release();
    // Killing a task never started only asks it to prepare.
    auto* idle = new ScriptedTask(1);
    idle->Kill();
    EXPECT_EQ(idle->fPrepareToDie.load(), 1);
    EXPECT_EQ(idle->GetState(), TS_CREATED);
    int ticks = -1;
    EXPECT_FALSE(idle->IsDying(&ticks));
    EXPECT_EQ(ticks, 0);
    idle->Release();
    // Released before Run: its thread, waiting to start, ends without running the task.
    bool ran = false;
    auto* never = new VTask(0, eTaskStylePreemptive, [&ran] { ran = true; });
    never->Release();  // joins the thread
    EXPECT_FALSE(ran);
}

TEST_F(TaskManagerTest, ARoutineTaskGetsItselfAndItsResultIsIgnored) {
    static std::atomic<VTask*> sGot;
    sGot = nullptr;
    auto* task = new VTask(nullptr, 0, eTaskStylePreemptive, [](VTask* inTask) -> int32_t {
        sGot = inTask;
        return 42;
    });
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_EQ(sGot.load(), task);
    task->Release();
}

TEST_F(TaskManagerTest, PreemptiveIDsArePositiveUniqueAndNeverReused) {
    std::set<int32_t> ids{VTask::GetMain()->GetID()};
    int32_t last = VTask::GetMain()->GetID();
    for (int round = 0; round < 3; ++round) {
        std::vector<VTask*> tasks;
        for (int i = 0; i < 4; ++i)
            tasks.push_back(StartTask([] {}));
        for (VTask* task : tasks) {
            EXPECT_GT(task->GetID(), last);
            last = task->GetID();
            EXPECT_TRUE(ids.insert(task->GetID()).second);
            EXPECT_TRUE(task->WaitForDeath(60000));
            task->Release();
        }
        VTaskMgr::PurgeDeadTasks();
    }
}

TEST_F(TaskManagerTest, ThreadsWithoutATaskKeepTheirOwnNegativeID) {
    int32_t first[2] = {0, 0}, again[2] = {0, 0};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            first[i] = VTaskMgr::GetCurrentTaskID();
            again[i] = VTaskMgr::GetCurrentTaskID();
        });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_LT(first[i], 0);
        EXPECT_EQ(first[i], again[i]);
    }
    EXPECT_NE(first[0], first[1]);
}

TEST_F(TaskManagerTest, RetainTaskByIDSkipsDeadTasksThatGetTasksStillLists) {
    VTask* task = StartTask([] {});
    const int32_t id = task->GetID();
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_EQ(VTaskMgr::RetainTaskByID(id), nullptr);
    EXPECT_FALSE(VTaskMgr::GetTaskByID(id));
    std::vector<VRefPtr<VTask>> tasks;
    VTaskMgr::GetTasks(tasks);
    ASSERT_FALSE(tasks.empty());
    EXPECT_EQ(tasks.front().Get(), VTask::GetMain());
    bool listed = false;
    for (const auto& t : tasks)
        listed |= t.Get() == task;
    EXPECT_TRUE(listed) << "dead but not yet purged";
    VTask* main = VTaskMgr::RetainTaskByID(VTask::GetMain()->GetID());
    EXPECT_EQ(main, VTask::GetMain());
    main->Release();
    task->Release();
}

TEST_F(TaskManagerTest, TaskCountsFollowStates) {
    VSyncEvent* go = new VSyncEvent;
    VTask* task = StartTask([go] { go->Lock(); });
    const int32_t changes = VTaskMgr::GetListChangeCount();
    EXPECT_EQ(VTaskMgr::GetTaskCount(true), 2);
    go->Unlock();
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_EQ(VTaskMgr::GetTaskCount(true), 1);
    EXPECT_EQ(VTaskMgr::GetTaskCount(false), 1);
    VTaskMgr::PurgeDeadTasks();
    EXPECT_GT(VTaskMgr::GetListChangeCount(), changes);
    task->Release();
    go->Release();
}

TEST_F(TaskManagerTest, WaitForDeathExecutesTheCallersMessagesMeanwhile) {
    EXPECT_FALSE(VTask::GetMain()->WaitForDeath(1000)) << "a task cannot wait for its own death";
    std::atomic<bool> ranOnMain{false};
    VTask* task = StartTask([&] {
        VFunctionMessage::PostToMainTaskAndWait([&] { ranOnMain = VTask::IsCurrentMain(); });
        VTask::Sleep(50);
    });
    EXPECT_TRUE(task->WaitForDeath(60000));
    EXPECT_TRUE(ranOnMain.load());
    EXPECT_EQ(VTask::GetMain()->GetUserState(), eTaskUserStateNone);
    task->Release();
    // A thread without a task can wait too.
    VSyncEvent* go = new VSyncEvent;
    VTask* other = StartTask([go] { go->Lock(); });
    bool dead = false;
    std::thread waiter([&] { dead = other->WaitForDeath(60000); });
    go->Unlock();
    waiter.join();
    EXPECT_TRUE(dead);
    other->Release();
    go->Release();
}

TEST_F(TaskManagerTest, DataKeysAreReusedAndValuesDisposedAtTheTasksEnd) {
    VTaskDataKey first = VTaskMgr::CreateDataKey(nullptr);
    VTaskDataKey second = VTaskMgr::CreateDataKey(nullptr);
    EXPECT_EQ(second, first + 1);
    VTaskMgr::DeleteDataKey(first);
    EXPECT_FALSE(VTaskMgr::CheckDataKey(first));
    EXPECT_EQ(VTaskMgr::CreateDataKey(nullptr), first) << "a freed slot is taken again";
    EXPECT_FALSE(VTaskMgr::CheckDataKey(0));
    EXPECT_FALSE(VTaskMgr::CheckDataKey(second + 1));
    EXPECT_TRUE(VTaskMgr::CheckDataKey(second));

    static std::atomic<int> sDisposed;
    sDisposed = 0;
    VTaskDataKey counted = VTaskMgr::CreateDataKey([](void* v) { sDisposed += *static_cast<int*>(v); });
    int value = 7;
    void* seenBeyond = &value;
    VTask* task = StartTask([&] {
        VTask::SetCurrentData(counted, &value);
        seenBeyond = VTask::GetCurrentData(counted + 1);
    });
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_EQ(seenBeyond, nullptr);
    EXPECT_EQ(sDisposed.load(), 7);
    task->Release();

    VTask::SetCurrentData(5, &value);
    EXPECT_EQ(VTask::GetCurrentData(5), &value);
    EXPECT_EQ(VTask::GetCurrentData(4), nullptr);
    EXPECT_EQ(VTask::GetCurrentData(6), nullptr);
    VTask::SetCurrentData(5, nullptr);
    for (VTaskDataKey key : {first, second, counted})
        VTaskMgr::DeleteDataKey(key);
}

TEST_F(TaskManagerTest, EachTaskHasItsOwnInternationalManager) {
    VIntlMgr* mainManager = VTask::GetCurrentIntlManager();
    ASSERT_NE(mainManager, nullptr);
    EXPECT_EQ(VTask::GetWildChar(), UniChar('@'));
    VIntlMgr* taskManager = nullptr;
    DialectCode taskDialect = 0;
    VTask* task = StartTask([&] {
        VTask::SetCurrentDialectCode(1036, 1);  // French (France), on this task only
        taskManager = VTask::GetCurrentIntlManager();
        taskDialect = taskManager->GetDialectCode();
    });
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_NE(taskManager, mainManager);
    EXPECT_EQ(taskDialect, 1036u);
    EXPECT_EQ(VTask::GetCurrentIntlManager(), mainManager) << "the main task's manager is untouched";
    task->Release();
}

TEST_F(TaskManagerTest, LanguageAwareCallsTakeNoDataKeyOfTheCallers) {
    // The task's manager is made by its first language-aware call; it holds no data slot.
    VIntlMgr* manager = VTask::GetCurrentIntlManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(VString("a").CompareToString(VString("B")), CR_EQUAL);
    VTaskDataKey first = VTaskMgr::CreateDataKey(nullptr);
    VTaskDataKey second = VTaskMgr::CreateDataKey(nullptr);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    VTaskMgr::DeleteDataKey(first);
    VTaskMgr::DeleteDataKey(second);
    EXPECT_EQ(VTask::GetCurrentIntlManager(), manager) << "the caller's keys reach nothing of the library's";

    VTaskDataKey inTask = 0;
    VTask* task = StartTask([&] {
        VTask::SetCurrentDialectCode(1036, 1);
        inTask = VTaskMgr::CreateDataKey(nullptr);
    });
    ASSERT_TRUE(task->WaitForDeath(60000));
    task->Release();
    EXPECT_EQ(inTask, 1u);
    VTaskMgr::DeleteDataKey(inTask);
}

TEST(XMacTaskMgr, NamesAreCutAtCharacterBoundaries) {
    struct Case { const char* text; size_t max; const char* cut; };
    const Case cases[] = {
        {"Logger (id = 7)", 15, "Logger (id = 7)"},
        {"Logger (id = 17)", 15, "Logger (id = 17"},
        {"abcdefghijklm\xC3\xA9xyz", 15, "abcdefghijklm\xC3\xA9"},   // é ends at byte 15
        {"abcdefghijklmn\xC3\xA9xyz", 15, "abcdefghijklmn"},         // é would be split
        {"abcdefghijkl\xE2\x82\xAC", 14, "abcdefghijkl"},            // € would be split
        {"", 15, ""},
    };
    for (const auto& c : cases) {
        char text[64];
        strcpy(text, c.text);
        XMacTaskMgr::TruncateUTF8(text, c.max);
        EXPECT_STREQ(text, c.cut) << c.text;
    }
}

TEST_F(TaskManagerTest, ATaskNamesItsThread) {
    char name[32] = {};
    VTask* task = new VTask(0, eTaskStylePreemptive, [&] {
        pthread_getname_np(pthread_self(), name, sizeof name);
    });
    task->SetName(VString("Logger"));
    const int32_t id = task->GetID();
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(task->WaitForDeath(60000));
    std::string expected = "Logger (id = " + std::to_string(id) + ")";
    EXPECT_EQ(std::string(name), expected.substr(0, 15));
    VString stored;
    task->GetName(stored);
    EXPECT_TRUE(stored.EqualToUSASCIICString("Logger"));
    task->Release();
}

TEST_F(TaskManagerTest, CPUTimesAreReadWhileTheThreadRunsOnly) {
    std::atomic<bool> stop{false};
    VTask* task = StartTask([&] {
        while (!stop.load()) {
        }
    });
    while (task->GetState() == TS_STARTING)
        VTask::Sleep(1);
    double system = -1, user = -1, usage = -1;
    bool readUser = false;
    for (int i = 0; i < 2000 && !readUser; ++i) {
        EXPECT_TRUE(task->GetCPUTimes(system, user));
        readUser = user > 0;
        VTask::Sleep(5);
    }
    EXPECT_TRUE(readUser);
    EXPECT_TRUE(task->GetCPUUsage(usage));
    EXPECT_GE(usage, 0.0);
    stop = true;
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_FALSE(task->GetCPUTimes(system, user));
    EXPECT_EQ(system, 0.0);
    EXPECT_EQ(user, 0.0);
    task->Release();
}

TEST_F(TaskManagerTest, KillAllTasksEndsThemAllFromTheMainTaskOnly) {
    std::vector<VTask*> tasks;
    for (int i = 0; i < 8; ++i) {
        tasks.push_back(new LoopingTask);
        ASSERT_TRUE(tasks.back()->Run());
    }
    bool fromOther = true;
    VTask* other = StartTask([&] { fromOther = VTaskMgr::KillAllTasks(100); });
    ASSERT_TRUE(other->WaitForDeath(60000));
    EXPECT_FALSE(fromOther);
    for (VTask* task : tasks)
        EXPECT_LT(task->GetState(), TS_DYING) << "a task other than the main task kills nothing";
    EXPECT_TRUE(VTaskMgr::KillAllTasks(60000));
    for (VTask* task : tasks) {
        EXPECT_EQ(task->GetState(), TS_DEAD);
        task->Release();
    }
    other->Release();
    std::vector<VRefPtr<VTask>> left;
    VTaskMgr::GetTasks(left);
    EXPECT_EQ(left.size(), 1u);
}

TEST_F(TaskManagerTest, UpdateEventsOnlyModeNests) {
    auto* scheduler = new RoundRobinScheduler(VTask::GetMain());
    VTaskMgr::SetFiberScheduler(scheduler);
    VTaskMgr::MAC_BeginHandlingUpdateEventsOnly();
    VTaskMgr::MAC_BeginHandlingUpdateEventsOnly();
    EXPECT_FALSE(scheduler->IsPolling());
    VTaskMgr::MAC_StopHandlingUpdateEventsOnly();
    EXPECT_EQ(VTaskMgr::GetUpdateEventsOnlyNesting(), 1);
    EXPECT_FALSE(scheduler->IsPolling());
    VTaskMgr::MAC_StopHandlingUpdateEventsOnly();
    EXPECT_EQ(VTaskMgr::GetUpdateEventsOnlyNesting(), 0);
    EXPECT_TRUE(scheduler->IsPolling());
    scheduler->Release();
}

TEST_F(TaskManagerTest, AWakeUpBeforeTheStartIsNotTakenForTheStart) {
    std::atomic<bool> ran{false};
    auto* task = new VTask(0, eTaskStylePreemptive, [&ran] { ran = true; });
    task->WakeUp();
    VTask::Sleep(20);  // room for the thread to take a wrong signal
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_TRUE(ran.load());
    task->Release();
}

TEST_F(TaskManagerTest, SleepEndsEarlyOnWakeUp) {
    std::atomic<bool> woke{false};
    VTask* task = StartTask([&] {
        VTask::Sleep(600000);
        woke = true;
    });
    while (task->GetState() == TS_STARTING)
        VTask::Sleep(1);
    task->WakeUp();
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_TRUE(woke.load());
    task->Release();
}

// ---- fibers

TEST(VTaskFibersWithTheVoidScheduler, RunStartsTheFiberDirectly) {
    ASSERT_TRUE(VTaskMgr::Init(nullptr, true));
    VTask* main = VTask::GetMain();
    EXPECT_TRUE(main->IsCooperative());
    std::vector<std::string> log;
    auto* task = new VTask(0, eTaskStyleCooperative, [&] {
        log.push_back("fiber " + std::to_string(VTask::GetCurrent() != VTask::GetMain()));
    });
    EXPECT_LT(task->GetID(), 0);
    ASSERT_TRUE(task->Run());
    log.push_back("main");
    // The void scheduler never switches: the fiber ran to its end before Run returned.
    std::vector<std::string> expected = {"fiber 1", "main"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(task->GetState(), TS_DEAD);
    task->Release();
    EXPECT_TRUE(VTaskMgr::KillAllTasks(1000));
    VTaskMgr::DeInit();
}

TEST(VTaskFibersWithTheVoidScheduler, WaitsBlockTheFiberUntilTheirTimeOrTheirEvent) {
    ASSERT_TRUE(VTaskMgr::Init(nullptr, true));
    auto cpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1000 + double(ts.tv_nsec) / 1e6;
    };
    auto wallMs = [] {
        return double(std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now().time_since_epoch()).count()) / 1000;
    };
    VSyncEvent* event = new VSyncEvent;
    double slept = 0, sleepCPU = 0, waitCPU = 0;
    bool locked = false;
    auto* task = new VTask(0, eTaskStyleCooperative, [&] {
        double wall = wallMs(), cpu = cpuMs();
        VTask::Sleep(100);
        slept = wallMs() - wall;
        sleepCPU = cpuMs() - cpu;
        std::thread opener([event] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            event->Unlock();
        });
        cpu = cpuMs();
        locked = event->Lock();
        waitCPU = cpuMs() - cpu;
        opener.join();
    });
    ASSERT_TRUE(task->Run());  // the void scheduler runs the fiber to its end
    EXPECT_EQ(task->GetState(), TS_DEAD);
    EXPECT_GE(slept, 95.0) << "a sleep lasts its time";
    EXPECT_LT(sleepCPU, 50.0) << "without spinning";
    EXPECT_TRUE(locked);
    EXPECT_LT(waitCPU, 30.0) << "a wait for an event sleeps until the event";
    task->Release();
    event->Release();
    EXPECT_TRUE(VTaskMgr::KillAllTasks(1000));
    VTaskMgr::DeInit();
}

TEST(VTaskFibersWithTheVoidScheduler, AThreadAlreadyMadeAFiberIsNotAdopted) {
    int data = 0;
    XMacFiber* own = ConvertThreadToFiber(&data);
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(VTaskMgr::Init(nullptr, true));
    EXPECT_EQ(VTask::GetCurrent(), nullptr);
    EXPECT_EQ(GetFiberData(), &data);
    DeleteFiber(own);
}

TEST_F(FiberTaskTest, PurgedFiberIDsAreReusedLastInFirstOut) {
    VSyncEvent* stopMiddle = new VSyncEvent;
    VSyncEvent* stopOthers = new VSyncEvent;
    VTask* a = StartTask([&] { stopOthers->Lock(); }, eTaskStyleCooperative);
    VTask* b = StartTask([&] { stopMiddle->Lock(); }, eTaskStyleCooperative);
    VTask* c = StartTask([&] { stopOthers->Lock(); }, eTaskStyleCooperative);
    const std::set<int32_t> ids{a->GetID(), b->GetID(), c->GetID()};
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_LT(*ids.rbegin(), 0);
    const int32_t middle = b->GetID();
    stopMiddle->Unlock();
    ASSERT_TRUE(b->WaitForDeath(60000));
    VTaskMgr::PurgeDeadTasks();
    VTask* d = StartTask([&] { stopOthers->Lock(); }, eTaskStyleCooperative);
    EXPECT_EQ(d->GetID(), middle);
    // A thread without a task never gets an ID a fiber has.
    int32_t threadID = 0;
    std::thread([&] { threadID = VTaskMgr::GetCurrentTaskID(); }).join();
    for (VTask* t : {a, c, d})
        EXPECT_NE(threadID, t->GetID());
    stopOthers->Unlock();
    for (VTask* t : {a, b, c, d}) {
        EXPECT_TRUE(t->WaitForDeath(60000));
        t->Release();
    }
    stopMiddle->Release();
    stopOthers->Release();
}

TEST_F(FiberTaskTest, FibersOfAGroupRunOneAtATimeAndKillAllTasksEndsThem) {
    std::atomic<int> inside{0};
    int maxInside = 0;
    std::vector<VTask*> tasks;
    std::vector<int> turns(4, 0);
    for (int i = 0; i < 4; ++i) {
        tasks.push_back(StartTask(
            [&, i] {
                while (!VTask::GetCurrent()->IsDying()) {
                    int now = ++inside;
                    maxInside = std::max(maxInside, now);
                    ++turns[i];
                    --inside;
                    VTaskMgr::Yield();
                }
            },
            eTaskStyleCooperative));
    }
    for (int i = 0; i < 50; ++i)
        VTaskMgr::Yield();
    EXPECT_TRUE(VTaskMgr::KillAllTasks(60000));
    EXPECT_EQ(maxInside, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(turns[i], 50) << i;
        EXPECT_EQ(tasks[i]->GetState(), TS_DEAD);
        tasks[i]->Release();
    }
}

TEST_F(FiberTaskTest, AFiberNoLongerScheduledIsMadeDeadAndPurged) {
    VSyncEvent* never = new VSyncEvent;
    VTask* parked = StartTask([never] { never->Lock(); }, eTaskStyleCooperative);
    const int32_t before = VTaskMgr::GetTaskCount(true);
    VTaskMgr::FiberStoppedBeingScheduled(parked);
    EXPECT_EQ(parked->GetState(), TS_RUNNING) << "only a dying fiber is made dead";
    parked->Kill();
    VTaskMgr::FiberStoppedBeingScheduled(parked);
    EXPECT_EQ(parked->GetState(), TS_DEAD);
    EXPECT_EQ(VTaskMgr::GetTaskCount(true), before - 1);
    std::vector<VRefPtr<VTask>> listed;
    VTaskMgr::GetTasks(listed);
    for (const auto& t : listed)
        EXPECT_NE(t.Get(), parked) << "purged";
    VTaskMgr::FiberStoppedBeingScheduled(nullptr);
    parked->Release();  // its parked fiber ends when the scheduler drops the task
    never->Release();
}

TEST_F(FiberTaskTest, CooperativeSleepEndsEarlyOnWakeUp) {
    std::atomic<bool> woke{false};
    VTask* sleeper = StartTask(
        [&] {
            VTask::Sleep(600000);
            woke = true;
        },
        eTaskStyleCooperative);
    VTaskMgr::Yield();
    EXPECT_FALSE(woke.load());
    sleeper->WakeUp();
    ASSERT_TRUE(sleeper->WaitForDeath(60000));
    EXPECT_TRUE(woke.load());
    sleeper->Release();
}
