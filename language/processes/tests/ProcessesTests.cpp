// Language processes under the cooperative scheduler: the main task is a fiber, every process a
// fiber of its group, and the test drives the passes from the main fiber.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <string>
#include <vector>

#include "VDBLanguageContext.h"
#include "VZqScheduler.h"
#include "VZqTask.h"
#include "VZqTaskManager.h"
#include "VZqWindowManager.h"
#include "ZqProcessEvents.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "panelor/VEvent.h"

namespace {

// ASCII texts only.
std::string Text(const nuxo::VString& inText) {
    std::string text;
    for (int32_t i = 0; i < inText.GetLength(); ++i)
        text += char(inText.GetCPointer()[i]);
    return text;
}

int64_t Coarse() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class ProcessesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(nuxo::VTaskMgr::Init(nullptr, true));
        fManager = new VZqTaskManager;
        initprocesses();
    }

    void TearDown() override {
        fRelease.store(1);
        RunPassesUntil([] { return !HasActiveZqTasks(); });
        EXPECT_FALSE(HasActiveZqTasks());
        for (int i = 0; i < 3; ++i)
            scanprocess(false, false);  // the records of the dead go
        deinitprocesses();
        delete fManager;
        EXPECT_TRUE(nuxo::VTaskMgr::KillAllTasks(20000));
        nuxo::VTaskMgr::DeInit();
    }

    // A started cooperative process; the caller releases it.
    VZqTaskConcrete* Start(const char* inName, ZqTaskProc inProc, uint32_t inFlags = 0, uint32_t* outID = nullptr,
                           size_t inStack = 64 * 1024) {
        auto* options = new VTaskStartupOptions(inFlags, nullptr, -1);
        VZqTaskConcrete* process = fManager->CreateTask(std::move(inProc), inStack, nuxo::VString(inName),
                                                        kTaskTypeNewProcess, options, nullptr, nullptr, nullptr, outID);
        options->Release();
        return process;
    }

    // A process that waits until the flag given or the fixture's release flag is raised.
    ZqTaskProc WaitsFor(std::atomic<int32_t>* inFlag) {
        return [inFlag, this](VZqTaskConcrete*, nuxo::IRefCountable*) {
            while (inFlag->load() == 0 && fRelease.load() == 0) {
                nuxo::VTaskMgr::CurrentFiberWaitFlagWithTimeout(inFlag, 0, 50);
            }
        };
    }

    template <class Done>
    void RunPassesUntil(Done inDone) {
        // Bounded by time, not by passes: some waits end at deadlines.
        const int64_t end = ZqTime::Now() + int64_t(20) * 1000000000;
        while (!inDone() && ZqTime::Now() < end)
            scanprocess(true, true);
    }

    VZqTaskManager* fManager = nullptr;
    std::atomic<int32_t> fRelease{0};
};

}  // namespace

TEST_F(ProcessesTest, NumbersUniqueIDsAndDeadNames) {
    std::atomic<int32_t> end[3] = {0, 0, 0};
    uint32_t ids[3];
    VZqTaskConcrete* processes[3];
    const char* names[3] = {"Jobs", "Second", "Jobs"};
    for (int i = 0; i < 3; ++i)
        processes[i] = Start(names[i], WaitsFor(&end[i]), 0, &ids[i]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(processes[i]->GetNumber(), i + 1);
        EXPECT_EQ(ids[i], ids[0] + uint32_t(i));
        EXPECT_EQ(processes[i]->GetBaseTask()->GetKind(), nuxo::MakeOsType("zqut"));
    }
    RunPassesUntil([&] { return processes[2]->GetLifeState() == kTaskLifeRunning; });
    EXPECT_EQ(processes[0]->GetLifeState(), kTaskLifeRunning);

    // Names: the lower number of two equal names, and the wild card.
    EXPECT_EQ(FindZqTaskByName(nuxo::VString("Jobs")), 1);
    EXPECT_EQ(FindZqTaskByName(nuxo::VString("J@")), 1);
    EXPECT_EQ(FindZqTaskByName(nuxo::VString("Sec@")), 2);
    EXPECT_EQ(FindZqTaskByName(nuxo::VString("None")), 0);

    end[1].store(1);
    RunPassesUntil([&] { return processes[1]->GetBaseTask()->GetState() == nuxo::TS_DEAD; });
    EXPECT_EQ(processes[1]->GetLifeState(), kTaskLifeFinished);
    VZqTask* gone = GetZqTask(2);
    EXPECT_EQ(gone, nullptr);
    nuxo::VString name;
    EXPECT_TRUE(GetTaskName(2, name));
    EXPECT_EQ(Text(name), "Second");
    EXPECT_EQ(GetZqProcessState(2), -1);
    EXPECT_EQ(GetZqProcessState(0), -100);
    EXPECT_EQ(GetZqProcessState(9), -100);
    EXPECT_EQ(CountActiveZqTasks(), 2);

    std::atomic<int32_t> endNew{0};
    uint32_t newID = 0;
    VZqTaskConcrete* reused = Start("Fourth", WaitsFor(&endNew), 0, &newID);
    EXPECT_EQ(reused->GetNumber(), 2);
    EXPECT_EQ(newID, ids[0] + 3);
    RunPassesUntil([&] { return reused->GetLifeState() == kTaskLifeRunning; });
    VZqTask* found = GetZqTaskByUniqueID(newID);
    EXPECT_EQ(found, reused);
    if (found != nullptr)
        found->Release();

    // The last number's process ends: the table shrinks and its stale name goes.
    end[2].store(1);
    RunPassesUntil([&] { return processes[2]->GetBaseTask()->GetState() == nuxo::TS_DEAD; });
    std::atomic<int32_t> endLast{0};
    VZqTaskConcrete* last = Start("Last", WaitsFor(&endLast));
    EXPECT_EQ(last->GetNumber(), 3);
    EXPECT_EQ(GetGreatestZqTaskID(), 3);
    for (VZqTaskConcrete* process : processes)
        process->Release();
    reused->Release();
    last->Release();
}

TEST_F(ProcessesTest, StackOptionsAndTheJSONList) {
    EXPECT_EQ(VZqTaskManager::GetBaseTaskStackSize(64 * 1024), 229376u);
    EXPECT_EQ(VZqTaskManager::GetBaseTaskStackSize(VZqTaskManager::GetStackSizeFromTaskType(4)), 917504u);

    std::atomic<int32_t> ran{0};
    VZqTaskConcrete* held = Start(
        "Held", [&](VZqTaskConcrete*, nuxo::IRefCountable*) { ran.store(1); }, kTaskOptionDontStart);
    for (int i = 0; i < 5; ++i)
        scanprocess(true, true);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(held->GetLifeState(), kTaskLifeCreated);
    EXPECT_EQ(held->GetBaseTask()->GetState(), nuxo::TS_CREATED);
    EXPECT_TRUE(held->GetBaseTask()->Run());
    RunPassesUntil([&] { return ran.load() != 0; });
    EXPECT_EQ(ran.load(), 1);

    // The creator that waits gets the process once it runs.
    std::atomic<int32_t> end{0};
    VZqTaskConcrete* waited = Start("Waited", WaitsFor(&end), kTaskOptionWaitStarted);
    ASSERT_NE(waited, nullptr);
    EXPECT_EQ(waited->GetLifeState(), kTaskLifeRunning);

    nuxo::VJSONArray* list = CreateProcessesJSONArray();
    bool sawMain = false, sawWaited = false;
    for (size_t i = 0; i < list->GetCount(); ++i) {
        nuxo::VJSONObject* object = list->GetAt(i).GetObject();
        ASSERT_NE(object, nullptr);
        std::vector<std::pair<nuxo::VString, nuxo::VJSONValue>> properties;
        object->GetOrderedProperties(properties);
        std::vector<std::string> keys;
        for (const auto& property : properties)
            keys.push_back(Text(property.first));
        const std::vector<std::string> expected = {"name",  "number",   "ID",      "visible",    "systemID", "type",
                                                   "state", "cpuUsage", "cpuTime", "preemptive", "sessionID"};
        EXPECT_EQ(keys, expected);
        nuxo::VString name;
        object->GetProperty(nuxo::VString("name")).GetString(name);
        const double number = object->GetProperty(nuxo::VString("number")).GetNumber();
        const double type = object->GetProperty(nuxo::VString("type")).GetNumber();
        if (Text(name) == "Main") {
            sawMain = true;
            EXPECT_EQ(number, 0);
            EXPECT_EQ(type, -39);
            EXPECT_FALSE(object->GetProperty(nuxo::VString("visible")).GetBool());
        } else if (Text(name) == "Waited") {
            sawWaited = true;
            EXPECT_EQ(number, waited->GetNumber());
            EXPECT_EQ(type, kTaskTypeNewProcess);
            EXPECT_TRUE(object->GetProperty(nuxo::VString("visible")).GetBool());
        }
    }
    list->Release();
    EXPECT_TRUE(sawMain);
    EXPECT_TRUE(sawWaited);

    // Process 1 cannot be hidden; others can.
    std::atomic<int32_t> endOther{0};
    VZqTaskConcrete* other = Start("Other", WaitsFor(&endOther));
    ASSERT_EQ(waited->GetNumber(), 1);
    ASSERT_EQ(other->GetNumber(), 2);
    EXPECT_EQ(HideZqTask(1), 0);
    EXPECT_FALSE(waited->IsHidden());
    EXPECT_EQ(HideZqTask(2), 0);
    EXPECT_TRUE(other->IsHidden());
    other->Release();
    held->Release();
    waited->Release();
}

TEST_F(ProcessesTest, SleepGoesFirstThenTheAbort) {
    std::atomic<int32_t> go{0};
    std::atomic<int32_t> abortedAfterFirst{-1}, requestsAfterFirst{-1}, abortedAfterSecond{-1};
    auto* context = new VDBLanguageContext;
    VZqTaskConcrete* process = Start("Requests", [&](VZqTaskConcrete* self, nuxo::IRefCountable*) {
        while (go.load() == 0)
            nuxo::VTaskMgr::CurrentFiberWaitFlag(&go, 0);
        self->CheckThingsToDo();
        abortedAfterFirst.store(context->IsAborting());
        requestsAfterFirst.store(int32_t(self->GetRequests()));
        self->CheckThingsToDo();
        abortedAfterSecond.store(context->IsAborting());
    });
    process->SetLanguageContext(context);
    RunPassesUntil([&] { return process->GetLifeState() == kTaskLifeRunning; });
    process->AskToSleep(20);
    process->Abort();
    go.store(1);
    RunPassesUntil([&] { return process->GetBaseTask()->GetState() == nuxo::TS_DEAD; });
    EXPECT_EQ(abortedAfterFirst.load(), 0);
    EXPECT_EQ(requestsAfterFirst.load(), int32_t(VZqTask::kRequestAbort));
    EXPECT_EQ(abortedAfterSecond.load(), 1);
    // The reset at the end of the run took the -1000 away, not the abort, which cannot be
    // cancelled.
    EXPECT_EQ(context->GetError(), 0);
    EXPECT_TRUE(context->IsAborting());
    // The process let its context go when it closed.
    EXPECT_EQ(process->GetLanguageContext(), nullptr);
    context->Release();
    process->Release();
}

TEST_F(ProcessesTest, SchedulerSettings) {
    struct Triple {
        int16_t fBusyInterval, fBusyWait, fIdleWait;
        int32_t fSetting;
    } standard[] = {{0, 256, 4096, -3}, {0, 0, 2048, -2}, {5, 0, 256, -1}};
    for (const Triple& t : standard) {
        EXPECT_EQ(ConvertSchedulerValuesToSetting(t.fBusyInterval, t.fBusyWait, t.fIdleWait), t.fSetting);
        int16_t busyInterval, busyWait, idleWait;
        ConvertSettingToSchedulerValues(t.fSetting, busyInterval, busyWait, idleWait);
        EXPECT_EQ(busyInterval, t.fBusyInterval);
        EXPECT_EQ(busyWait, t.fBusyWait);
        EXPECT_EQ(idleWait, t.fIdleWait);
    }
    int16_t busyInterval, busyWait, idleWait;
    ConvertSettingToSchedulerValues(0x00050A03, busyInterval, busyWait, idleWait);
    EXPECT_EQ(busyInterval, 3);
    EXPECT_EQ(idleWait, 2560);
    EXPECT_EQ(busyWait, 1280);
    EXPECT_EQ(ConvertSchedulerValuesToSetting(3, 1280, 2560), 0x00050A03);
    // Bounds: 20 ticks between pulls, 100 ticks of wait.
    ConvertSettingToSchedulerValues(0x007F7F7F, busyInterval, busyWait, idleWait);
    EXPECT_EQ(busyInterval, 20);
    EXPECT_EQ(idleWait, 25600);
    // A busy wait above the idle wait keeps the scheduler's current one (standard -2: 0).
    ConvertSettingToSchedulerValues(0x00050203, busyInterval, busyWait, idleWait);
    EXPECT_EQ(busyWait, 0);
    EXPECT_EQ(ConvertSchedulerValuesToSetting(-9, 0, 0), -2);
    GetStdSchedulerValues(0, busyInterval, busyWait, idleWait);
    EXPECT_EQ(idleWait, 4096);
    GetStdSchedulerValues(7, busyInterval, busyWait, idleWait);
    EXPECT_EQ(busyInterval + busyWait + idleWait, 0);
}

TEST_F(ProcessesTest, PullsOnlyForEventWaiters) {
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    // No process waits for events: passes never pull.
    std::atomic<int32_t> end{0};
    VZqTaskConcrete* busy = Start("Busy", WaitsFor(&end));
    const int64_t before = scheduler->GetLastPull();
    for (int i = 0; i < 5; ++i)
        scanprocess(true, true);
    EXPECT_EQ(scheduler->GetLastPull(), before);

    // Two processes wait for events 30 ticks away: with the standard setting a pull waits 8 ticks.
    std::atomic<int32_t> stop{0};
    std::atomic<int32_t> waiting{0};
    ZqTaskProc waiter = [&](VZqTaskConcrete*, nuxo::IRefCountable*) {
        ++waiting;
        while (stop.load() == 0)
            VZqScheduler::sInstance->WaitForEvent(30);
    };
    end.store(1);
    VZqTaskConcrete* first = Start("Waiter 1", waiter);
    VZqTaskConcrete* second = Start("Waiter 2", waiter);
    RunPassesUntil([&] { return waiting.load() == 2 && busy->GetBaseTask()->GetState() == nuxo::TS_DEAD; });
    scanprocess(false, false);
    EXPECT_EQ(scheduler->GetEventWaiters(), 2);
    double waitTicks = 0;
    EXPECT_TRUE(scheduler->NeedsToPullEvent(1, waitTicks));
    EXPECT_DOUBLE_EQ(waitTicks, 8);
    // Busy (code 2): a pull only once per tick, without waiting.
    scheduler->RequiresSystemEventPolling();
    EXPECT_TRUE(scheduler->NeedsToPullEvent(2, waitTicks));
    EXPECT_EQ(waitTicks, 0);
    scanprocess(true, true);
    EXPECT_NE(scheduler->GetLastPull(), before);

    stop.store(1);
    WakeUpFiberEventQueue(first->GetNumber());
    WakeUpFiberEventQueue(second->GetNumber());
    busy->Release();
    first->Release();
    second->Release();
}

TEST_F(ProcessesTest, SlicesAndYields) {
    int32_t passes = 0;
    std::atomic<int32_t> switchedInSlice{0}, yieldsInSlice{0};
    std::atomic<int64_t> longestSlice{0};
    std::atomic<int32_t> done{0};
    const int32_t* passCounter = &passes;
    VZqTaskConcrete* process = Start("Yielder", [&](VZqTaskConcrete*, nuxo::IRefCountable*) {
        // Inside a slice a yield costs a clock read and switches nothing.
        for (int i = 0; i < 1000; ++i) {
            const bool inSlice = Coarse() < gProcessTimer;
            const int32_t seen = *passCounter;
            nuxo::VTaskMgr::Yield();
            if (inSlice) {
                ++yieldsInSlice;
                if (*passCounter != seen)
                    ++switchedInSlice;
            }
        }
        // A busy fiber keeps the main thread for about one tick per slice.
        for (int slice = 0; slice < 3; ++slice) {
            const int32_t seen = *passCounter;
            const int64_t start = Coarse();
            while (*passCounter == seen)
                nuxo::VTaskMgr::Yield();
            longestSlice.store(std::max(longestSlice.load(), Coarse() - start));
        }
        done.store(1);
    });
    while (done.load() == 0 && passes < 100000) {
        ++passes;
        scanprocess(true, true);
    }
    EXPECT_EQ(done.load(), 1);
    EXPECT_GT(yieldsInSlice.load(), 0);
    EXPECT_EQ(switchedInSlice.load(), 0);
    // The coarse clock's grain is a few milliseconds; a slice lasts 16.
    EXPECT_GE(longestSlice.load(), 10 * 1000000);
    process->Release();
}

TEST_F(ProcessesTest, FlagWaitsAndIOWaits) {
    std::atomic<int32_t> flag{0};
    std::atomic<int64_t> waited{-1}, zeroWaited{-1};
    std::atomic<int32_t> counter{1};
    std::atomic<int32_t> ioDone{0};
    VZqTaskConcrete* timed = Start("Timed", [&](VZqTaskConcrete*, nuxo::IRefCountable*) {
        int64_t start = ZqTime::Now();
        nuxo::VTaskMgr::CurrentFiberWaitFlagWithTimeout(&flag, 0, 100);
        waited.store(ZqTime::Now() - start);
        start = ZqTime::Now();
        nuxo::VTaskMgr::CurrentFiberWaitFlagWithTimeout(&flag, 0, 0);
        zeroWaited.store(ZqTime::Now() - start);
    });
    VZqTaskConcrete* io = Start("IO", [&](VZqTaskConcrete*, nuxo::IRefCountable*) {
        waitIO(&counter);
        while (counter.load() > 0)
            nuxo::VTaskMgr::YieldNow();
        waitIO(nullptr);
        ioDone.store(1);
    });
    RunPassesUntil([&] { return zeroWaited.load() >= 0; });
    // The flag never changed: the wait ends at its deadline (6 ticks: 100 ms).
    EXPECT_GE(waited.load(), 100 * 1000000);
    EXPECT_LT(zeroWaited.load(), 16 * 1000000);
    for (int i = 0; i < 5; ++i)
        scanprocess(true, true);
    EXPECT_EQ(ioDone.load(), 0);
    AbandonProcessIO(io->GetNumber());
    RunPassesUntil([&] { return ioDone.load() != 0; });
    EXPECT_EQ(counter.load(), -10052);
    timed->Release();
    io->Release();
}

TEST_F(ProcessesTest, ProcessMadeDuringAPassRunsInThatPass) {
    std::atomic<int32_t> childRan{0};
    std::atomic<int32_t> make{0};
    VZqTaskConcrete* child = nullptr;
    VZqTaskConcrete* parent = Start("Parent", [&](VZqTaskConcrete*, nuxo::IRefCountable*) {
        while (make.load() == 0)
            nuxo::VTaskMgr::CurrentFiberWaitFlag(&make, 0);
        child = Start("Child", [&](VZqTaskConcrete*, nuxo::IRefCountable*) { childRan.store(1); });
    });
    RunPassesUntil([&] { return parent->GetLifeState() == kTaskLifeRunning; });
    make.store(1);
    scanprocess(false, false);
    ASSERT_NE(child, nullptr);
    EXPECT_GT(child->GetNumber(), parent->GetNumber());
    EXPECT_EQ(childRan.load(), 1);
    parent->Release();
    child->Release();
}

TEST_F(ProcessesTest, QueueDisciplineAndUpdates) {
    VZqWindowManager windows;
    std::atomic<int32_t> stop{0};
    VZqTaskConcrete* process = Start("Events", [&](VZqTaskConcrete*, nuxo::IRefCountable*) {
        while (stop.load() == 0)
            VZqScheduler::sInstance->WaitForEvent(600);
    });
    RunPassesUntil([&] { return VZqScheduler::sInstance->GetEventWaiters() == 1; });
    const int32_t number = process->GetNumber();
    nuxo::VWindowMgr::Init();
    nuxo::VWindow system = nuxo::VWindow::Create(nuxo::VRect(0, 0, 100, 100), 0, 0, nuxo::VString("Events"));
    nuxo::VError error = 0;
    VZqWindowState* state = windows.AddState(error, system, number, 0);
    ASSERT_NE(state, nullptr);
    const int32_t window = state->GetNumber();
    state->InvalRegion(nuxo::VRegion(nuxo::VRect(0, 0, 10, 10)));

    auto post = [&](nuxo::OsType inKind, nuxo::OsType inSubKind, bool inRepeat = false) {
        auto* system = new nuxo::VEvent(inKind, inSubKind);
        system->SetAutoRepeat(inRepeat);
        auto* event = new VZqEvent(system);
        EXPECT_TRUE(PostEventToProcess(event, number));
        event->Release();
        system->Release();
    };
    auto take = [&]() -> uint16_t {
        VZqEvent* event = getevent(number, true);
        const uint16_t what = event == nullptr ? 0 : event->GetRecord().what;
        if (event != nullptr)
            event->Release();
        return what;
    };
    // A mouse event behind a dirty window: the update first, then the mouse event.
    post(nuxo::VEvent::kMouse, nuxo::VEvent::kMouseDown);
    EXPECT_EQ(take(), kZqUpdateEvt);
    EXPECT_EQ(take(), kZqMouseDown);
    // Two updates in a row, then queued input goes first.
    EXPECT_EQ(take(), kZqUpdateEvt);
    EXPECT_EQ(take(), kZqUpdateEvt);
    post(nuxo::VEvent::kMouse, nuxo::VEvent::kMouseUp);
    EXPECT_EQ(take(), kZqMouseUp);
    state->ClearDirtyRegion();
    EXPECT_EQ(take(), 0);

    // Coalescing: a second wheel event, and a key behind an automatic repeat, are dropped.
    post(nuxo::VEvent::kWheel, 0);
    post(nuxo::VEvent::kWheel, 0);
    post(nuxo::VEvent::kKey, nuxo::VEvent::kKeyDown, true);
    post(nuxo::VEvent::kKey, nuxo::VEvent::kKeyDown);
    EXPECT_EQ(take(), kZqWheelEvt);
    EXPECT_EQ(take(), kZqKeyDown);
    EXPECT_EQ(take(), 0);

    // The 201st event trims the oldest input event, never a command.
    auto* command = new VZqCommand(nuxo::MakeOsType("CLER"));
    auto* commandEvent = new VZqEvent(command);
    EXPECT_TRUE(PostEventToProcess(commandEvent, number));
    for (int i = 0; i < 200; ++i) {
        EventZqRecord record{};
        record.what = kZqMouseDown;
        record.message = i;
        ProcessPostEvent(record, number);
    }
    VZqEvent* head = getevent(number, false);
    EXPECT_EQ(head, commandEvent);
    head->Release();
    int32_t count = 0;
    int64_t firstMouse = -1;
    while (VZqEvent* event = getevent(number, true)) {
        if (count == 1)
            firstMouse = event->GetRecord().message;
        ++count;
        event->Release();
    }
    EXPECT_EQ(count, 200);
    EXPECT_EQ(firstMouse, 1);
    commandEvent->Release();
    command->Release();

    // Unknown processes have no queue.
    auto* orphan = VZqEvent::CreateFocusEvent(window);
    EXPECT_FALSE(PostEventToProcess(orphan, 77));
    orphan->Release();
    stop.store(1);
    WakeUpFiberEventQueue(number);
    RunPassesUntil([&] { return process->GetBaseTask()->GetState() == nuxo::TS_DEAD; });
    process->Release();
    system.Close();
    nuxo::VWindowMgr::DeInit();
}

TEST_F(ProcessesTest, FreezeEndsByWakeUpOrByAbort) {
    std::atomic<int32_t> thawed{0}, stateWhileFrozen{-1};
    VZqTaskConcrete* woken = Start("Woken", [&](VZqTaskConcrete* self, nuxo::IRefCountable*) {
        fManager->FreezeTask(self->GetNumber());
        thawed.store(1);
    });
    VZqTaskConcrete* killed = Start("Killed", [&](VZqTaskConcrete* self, nuxo::IRefCountable*) {
        self->AskToFreeze();
        self->CheckThingsToDo();
    });
    RunPassesUntil([&] { return woken->GetBaseTask()->GetUserState() == kTaskUserStateFrozen &&
                                killed->GetBaseTask()->GetUserState() == kTaskUserStateFrozen; });
    stateWhileFrozen.store(GetZqProcessState(woken->GetNumber()));
    EXPECT_EQ(stateWhileFrozen.load(), 5);
    for (int i = 0; i < 5; ++i)
        scanprocess(true, true);
    EXPECT_EQ(thawed.load(), 0);
    fManager->AwakeTask(woken->GetNumber());
    RunPassesUntil([&] { return thawed.load() != 0; });
    EXPECT_EQ(thawed.load(), 1);
    // A frozen process whose task is dying ends: an abort reaches it.
    killed->Abort();
    RunPassesUntil([&] { return killed->GetBaseTask()->GetState() == nuxo::TS_DEAD; });
    EXPECT_EQ(killed->GetBaseTask()->GetState(), nuxo::TS_DEAD);
    woken->Release();
    killed->Release();
}

TEST_F(ProcessesTest, ProcessNumbersOfTasks) {
    std::atomic<int32_t> seenInside{-2};
    std::atomic<int32_t> end{0};
    VZqTaskConcrete* process = Start("Asks", [&](VZqTaskConcrete*, nuxo::IRefCountable*) {
        seenInside.store(processid());
        while (end.load() == 0 && fRelease.load() == 0)
            nuxo::VTaskMgr::CurrentFiberWaitFlagWithTimeout(&end, 0, 50);
    });
    RunPassesUntil([&] { return seenInside.load() != -2; });
    EXPECT_EQ(seenInside.load(), process->GetNumber());
    EXPECT_EQ(processid(), 0);
    EXPECT_EQ(getprocessid(process->GetBaseTask()), process->GetNumber());
    EXPECT_EQ(getprocessid(nullptr), -1);
    EXPECT_EQ(getprocessVTask(process->GetNumber()), process->GetBaseTask());
    EXPECT_EQ(getprocessVTask(42), nullptr);
    // A task that is not a language process.
    auto* plain = new nuxo::VTask(0, nuxo::eTaskStylePreemptive, [] {});
    EXPECT_EQ(getprocessid(plain), -1);
    plain->Release();
    EXPECT_TRUE(UserCanKillTask(4));
    EXPECT_FALSE(UserCanKillTask(-1));
    EXPECT_TRUE(UserCanKillTask(-26));
    end.store(1);
    process->Release();
}
