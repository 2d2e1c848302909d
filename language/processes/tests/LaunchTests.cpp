// Processes that run methods: their language contexts made at the start or on demand, what a
// process tells the plug-ins, the debugger, printing, the call log and the engine as it starts and
// ends, and the tracing and aborting of another process. The main task is a fiber; each test
// drives the scheduler's passes.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "MethodTestSupport.h"
#include "VZqScheduler.h"
#include "VZqTaskManager.h"
#include "VZqWorker.h"
#include "ZqLaunch.h"
#include "ZqProcessEvents.h"
#include "ZqShutdown.h"
#include "VZqSemaphoreList.h"
#include "nuxo/VPtrStream.h"
#include <cstring>
#include "ZqNeighbourServices.h"
#include "nuxo/VFilePath.h"

using namespace method_test;

namespace {

constexpr int32_t kLongint = 282;

// The tick source the tests drive.
std::atomic<uint32_t> sTicks{1000};
// How far each reading moves the clock (0: it stands still).
std::atomic<uint32_t> sTickStep{0};
uint32_t TestTicks() { return sTicks.fetch_add(sTickStep.load()); }

class LaunchTest : public MethodTest {
protected:
    static void SetUpTestSuite() { SetUpSuite(nuxo::VProcess::kWithLogger | nuxo::VProcess::kFibered); }

    void SetUp() override {
        MethodTest::SetUp();
        VZqApplication::SetHeadLess(true);
        fPreviousTicks = ZqTime::SetTickSource(TestTicks);
        fManager = new VZqTaskManager;
        initprocesses();
        gLanguageDatabase = &fDatabase;
        TakeNeighbourCalls();
    }

    void TearDown() override {
        RunPassesUntil([] { return !HasActiveZqTasks(); });
        EXPECT_FALSE(HasActiveZqTasks());
        for (int i = 0; i < 3; ++i)
            scanprocess(false, false);
        deinitprocesses();
        delete fManager;
        ZqTime::SetTickSource(fPreviousTicks);
        gLanguageDatabase = nullptr;
        application = 0;
        quitglobal = quit = peutquit = fermepourquit = 0;
        okkillpremieretache = dejacallexitproc = false;
        sTickStep.store(0);
        MethodTest::TearDown();
    }

    // A process of the options' flags in the test's database; the caller releases it.
    VZqTaskConcrete* Start(const char* inName, ZqTaskProc inProc, uint32_t inFlags, uint32_t* outID = nullptr) {
        auto* options = new VTaskStartupOptions(inFlags, &fDatabase, -1);
        VZqTaskConcrete* process = fManager->CreateTask(std::move(inProc), 0, nuxo::VString(inName),
                                                        kTaskTypeNewProcess, options, nullptr, nullptr, nullptr, outID);
        options->Release();
        return process;
    }

    template <class Done>
    void RunPassesUntil(Done inDone) {
        const int64_t end = ZqTime::Now() + int64_t(20) * 1000000000;
        while (!inDone() && ZqTime::Now() < end)
            scanprocess(true, true);
    }

    static bool IsDead(VZqTask* inProcess) { return inProcess->GetBaseTask()->GetState() == nuxo::TS_DEAD; }

    // The recorded calls of one process number, and those with the other values (named with
    // their value's index in the list after a "#").
    static std::vector<std::string> CallsOf(int32_t inNumber, const std::vector<int32_t>& inAlso = {}) {
        std::vector<std::string> calls;
        for (const ZqNeighbourCall& call : TakeNeighbourCalls()) {
            if (call.fValue == inNumber) {
                calls.push_back(call.fWhat);
                continue;
            }
            for (size_t i = 0; i < inAlso.size(); ++i)
                if (call.fValue == inAlso[i]) {
                    calls.push_back(call.fWhat + " #" + std::to_string(i));
                    break;
                }
        }
        return calls;
    }

    // A longint value.
    static void Long(champvar& outValue, int32_t inValue) {
        outValue.kind = typkind_longint;
        outValue.flags = 0;
        outValue.u.longint = inValue;
    }

    VZqTaskManager* fManager = nullptr;
    ZqTime::TickSource fPreviousTicks = nullptr;
};

}  // namespace

TEST_F(LaunchTest, ContextsMadeAtTheStartRunMethodsAndGoAtTheEnd) {
    Store("Count", "<>runs:=6*7");
    std::atomic<int32_t> made{0}, fiberContext{0}, sameID{0}, otherID{0}, nullID{0};
    std::atomic<uint32_t> contextID{0};
    std::atomic<int32_t> code{-5};
    VZqTaskConcrete* process = Start("Runner", [&](VZqTaskConcrete* self, nuxo::IRefCountable*) {
        VDBLanguageContext* context = self->GetLanguageContext();
        made.store(context != nullptr);
        if (context == nullptr) return;
        contextID.store(context->GetContextID());
        VDBLanguageContext* fiber = self->RetainFiberLanguageContext();
        fiberContext.store(fiber == context);
        if (fiber != nullptr) fiber->Release();
        nullID.store(self->MakeLanguageContext(nuxo::VUUID(), true));
        sameID.store(self->MakeLanguageContext(self->GetEngineContextID(), true));
        otherID.store(self->MakeLanguageContext(nuxo::VUUID(true), true));
        code.store(context->ExecuteRunnableProjectMethod(nuxo::VString("Count"), 0, nullptr));
    }, kTaskOptionMakeContexts | kTaskOptionTrace | kTaskOptionBaseWindow);
    ASSERT_NE(process, nullptr);
    const int32_t number = process->GetNumber();
    RunPassesUntil([&] { return IsDead(process); });
    EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(fiberContext.load(), 1);
    EXPECT_EQ(nullID.load(), 1);
    EXPECT_EQ(sameID.load(), 1);
    EXPECT_EQ(otherID.load(), 0);
    EXPECT_EQ(code.load(), 0);
    EXPECT_EQ(Real("<>runs"), 42);
    EXPECT_EQ(process->GetLifeState(), kTaskLifeFinished);
    // The context left the root's registry with the process.
    EXPECT_EQ(process->GetLanguageContext(), nullptr);
    EXPECT_EQ(fRoot->GetLanguageContextByID(fContext, contextID.load(), false), nullptr);
    // Start and end as the neighbours heard them, in order (the trace's reason is 0); the context
    // is reset once the function has returned, before the end is logged.
    // (#0: the value 0, the trace's reason and the engine's release without context; #1: the
    // context's ID, which names the debugger's window.)
    const std::vector<std::string> expected = {
        "call log: started",          "debugger: trace #0",         "plugins: process started",
        "debugger: window hidden #1", "printing: cancelled",        "call log: will die",
        "plugins: process ends",      "printing: killed",           "debugger: window hidden #1",
        "engine: released",           "engine: released #0"};
    EXPECT_EQ(CallsOf(number, {0, int32_t(contextID.load())}), expected);
    process->Release();
}

TEST_F(LaunchTest, AFailedStartEndsTheProcessBeforeItsFunction) {
    fDatabase.fRefuseContexts = true;
    std::atomic<int32_t> ran{0};
    uint32_t id = 99;
    // The creator waits: the failed process leaves the table.
    VZqTaskConcrete* waited =
        Start("Refused", [&](VZqTaskConcrete*, nuxo::IRefCountable*) { ran.store(1); },
              kTaskOptionMakeContexts | kTaskOptionWaitStarted, &id);
    EXPECT_EQ(waited, nullptr);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(GetZqTask(1), nullptr);
    // Without waiting, the creator learns it from the life state.
    VZqTaskConcrete* process =
        Start("Refused", [&](VZqTaskConcrete*, nuxo::IRefCountable*) { ran.store(1); }, kTaskOptionMakeContexts);
    ASSERT_NE(process, nullptr);
    RunPassesUntil([&] { return IsDead(process); });
    EXPECT_EQ(process->GetLifeState(), kTaskLifeFailed);
    EXPECT_EQ(ran.load(), 0);
    process->Release();
}

TEST_F(LaunchTest, AContextMadeOnDemandAndATraceAskedByAnother) {
    std::atomic<int32_t> before{-1}, made{0}, go{0};
    VZqTaskConcrete* process = Start("Late", [&](VZqTaskConcrete* self, nuxo::IRefCountable*) {
        before.store(self->GetLanguageContext() != nullptr);
        made.store(self->MakeLanguageContext(nuxo::VUUID(), true));
        while (go.load() == 0)
            nuxo::VTaskMgr::CurrentFiberWaitFlag(&go, 0);
    }, 0);
    const int32_t number = process->GetNumber();
    RunPassesUntil([&] { return made.load() != 0; });
    EXPECT_EQ(before.load(), 0);
    EXPECT_EQ(made.load(), 1);
    traceProcess(number);
    traceProcess(number + 7);  // no such process: nothing
    const std::vector<std::string> started = {"call log: started", "plugins: process started", "debugger: trace #0"};
    EXPECT_EQ(CallsOf(number, {2}), started);
    go.store(1);
    RunPassesUntil([&] { return IsDead(process); });
    process->Release();
}

TEST_F(LaunchTest, AMarkerBesideTheExecutableKeepsRemoteCodeCooperative) {
    EXPECT_TRUE(fManager->AreRemotePreemptiveProcessesAllowed());
    nuxo::VFilePath path = nuxo::VProcess::sInstance->GetExecutableFolderPath();
    path.ToSubFile(nuxo::VString("noRemotePreemptiveProcesses.prm"));
    nuxo::VString posix;
    path.GetPosixPath(posix);
    const std::string marker = token_test::ToUTF8(posix);
    std::ofstream(marker).put('\n');
    auto* other = new VZqTaskManager;
    EXPECT_FALSE(other->AreRemotePreemptiveProcessesAllowed());
    delete other;
    std::remove(marker.c_str());
}

TEST_F(LaunchTest, NewProcessesAndTheirBaseWindows) {
    // A failed start waited for: -1 and no unique ID.
    fDatabase.fRefuseContexts = true;
    uint32_t id = 7;
    EXPECT_EQ(NewZqTask([](VZqTaskConcrete*, nuxo::IRefCountable*) {}, 0, nuxo::VString("No"), kTaskTypeNewProcess,
                        kTaskOptionMakeContexts | kTaskOptionWaitStarted, nullptr, &id),
              -1);
    EXPECT_EQ(id, 0u);
    fDatabase.fRefuseContexts = false;
    // The application database's contexts; the process number and unique ID of a good start.
    std::atomic<int32_t> hadContext{0};
    const int32_t number =
        NewZqTask([&](VZqTaskConcrete* self, nuxo::IRefCountable*) { hadContext.store(self->GetLanguageContext() != nullptr); },
                  0, nuxo::VString("Yes"), kTaskTypeNewProcess, kTaskOptionMakeContexts | kTaskOptionWaitStarted,
                  nullptr, &id);
    EXPECT_EQ(number, 1);
    EXPECT_NE(id, 0u);
    RunPassesUntil([] { return !HasActiveZqTasks(); });
    EXPECT_EQ(hadContext.load(), 1);

    // Process 3 keeps the place, process 1 moves up and left; a far one stays on the screen with
    // at least 350 x 200.
    struct Case {
        int32_t fNumber, fToolBar;
        ZqWindowBounds fBounds;
    } cases[] = {{3, 0, {50, 50, 540, 310}},
                 {1, 0, {30, 10, 520, 270}},
                 {3, 24, {50, 74, 540, 334}},
                 {200, 0, {1565, 875, 1915, 1075}},
                 {60, 0, {620, 875, 1110, 1075}}};
    for (const Case& c : cases)
        EXPECT_EQ(GetProcessBaseWindowBounds(c.fNumber, c.fToolBar, 1920, 1080), c.fBounds) << c.fNumber;

    // Interpreted code never goes to a preemptive thread, even declared thread-safe.
    struct SafeMethod : CatalogueMethod {
        using CatalogueMethod::CatalogueMethod;
        int32_t GetThreadSafety() const override { return 2; }
    };
    auto* safe = new SafeMethod("Safe", 1, &fDatabase);
    EXPECT_FALSE(ShouldLaunchMethodInPreemptiveThread(safe));
    EXPECT_FALSE(ShouldLaunchCodeInPreemptiveThread(&fDatabase, 0, 2));
    safe->Release();
}

TEST_F(LaunchTest, AMethodLaunchedInANewProcessRunsOnceWithItsParameters) {
    Store("Launched", "<>got:=$a+1", {{nuxo::VString(), 0, nuxo::VString()}, {nuxo::VString("a"), kLongint, nuxo::VString()}});
    ILanguageMethod* method = fDatabase.RetainRunnableMethodInfo(nuxo::VString("Launched"));
    ASSERT_NE(method, nullptr);
    VLanguageParameterList params;
    champvar result, value;
    result.kind = typkind_undefined;
    result.flags = 0;
    Long(value, 41);
    params.Append(result);
    params.Append(value);
    uint32_t id = 0;
    const int32_t number = LaunchMethodTask(method, 0, nuxo::VString("Launched"), kTaskTypeNewProcess,
                                            kTaskOptionMakeContexts | kTaskOptionBaseWindow, &params, &id, nullptr,
                                            nullptr, nuxo::VUUID());
    EXPECT_EQ(params.GetCount(), 0u);  // taken over
    ASSERT_GT(number, 0);
    VZqTask* process = GetZqTask(number);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->GetUniqueID(), id);
    EXPECT_FALSE(process->IsPreemptive());
    EXPECT_EQ(process->GetOptions()->fFlags, kTaskOptionMakeContexts | kTaskOptionBaseWindow);
    RunPassesUntil([&] { return IsDead(process); });
    EXPECT_EQ(Real("<>got"), 42);
    process->Release();
    method->Release();
    EXPECT_EQ(LaunchMethodTask(nullptr, 0, nuxo::VString("None"), kTaskTypeNewProcess, 0, nullptr, &id, nullptr,
                               nullptr, nuxo::VUUID()),
              -1);
    EXPECT_EQ(id, 0u);
}

TEST_F(LaunchTest, TheUtilityProcessRelaysTheApplicationsMovesAndEndsWhenIdle) {
    EXPECT_EQ(LaunchUtilityTask(), -1);  // no application database
    Store("OnSystemEvent", "<>events:=(<>events*100)+($a*10)+$b",
          {{nuxo::VString(), 0, nuxo::VString()},
           {nuxo::VString("a"), kLongint, nuxo::VString()},
           {nuxo::VString("b"), kLongint, nuxo::VString()}});
    Store("Init", "<>events:=9");
    EXPECT_EQ(Run("Init"), 0);
    fDatabase.fDatabaseMethods[14] = "OnSystemEvent";
    application = 1;
    const int32_t number = LaunchUtilityTask();
    ASSERT_GT(number, 0);
    EXPECT_EQ(LaunchUtilityTask(), number);
    EXPECT_EQ(getprocesstype(number), kTaskTypeUtility);
    RunPassesUntil([&] { return GetUtilityTaskNumber() == number; });
    for (nuxo::OsType code : {nuxo::MakeOsType("ApMB"), nuxo::MakeOsType("ApMF")}) {
        auto* command = new VZqCommand(code);
        auto* event = new VZqEvent(command);
        EXPECT_TRUE(PostEventToProcess(event, number));
        event->Release();
        command->Release();
    }
    RunPassesUntil([&] { return Real("<>events") == 90102; });
    EXPECT_EQ(Real("<>events"), 90102);
    // Ten minutes without an event end it; the next start makes a new one.
    auto waiting = [&] { return getprocessVTask(number)->GetUserState() == kTaskUserStateWaitingForEvent; };
    RunPassesUntil(waiting);
    sTicks += 35990;
    WakeUpFiberEventQueue(number);
    scanprocess(true, true);
    RunPassesUntil(waiting);
    EXPECT_EQ(GetUtilityTaskNumber(), number);
    sTicks += 11;
    WakeUpFiberEventQueue(number);
    RunPassesUntil([&] { return GetUtilityTaskNumber() == -1; });
    EXPECT_EQ(GetUtilityTaskNumber(), -1);
    // Killed by the database's opening.
    const int32_t again = LaunchUtilityTask();
    ASSERT_GT(again, 0);
    RunPassesUntil([&] { return GetUtilityTaskNumber() == again; });
    KillUtilityTask();
    RunPassesUntil([&] { return GetUtilityTaskNumber() == -1; });
    EXPECT_EQ(GetUtilityTaskNumber(), -1);
}

namespace {

// What the messages of a test saw: their labels in running order and the process that ran each.
struct Journal {
    std::mutex fLock;
    std::vector<std::string> fLabels;
    std::vector<int32_t> fProcesses;
    void Add(const std::string& inLabel) {
        std::lock_guard<std::mutex> lock(fLock);
        fLabels.push_back(inLabel);
        fProcesses.push_back(processid());
    }
    std::vector<std::string> Labels() {
        std::lock_guard<std::mutex> lock(fLock);
        return fLabels;
    }
};

VZqWorkerMessage* Note(Journal& ioJournal, const std::string& inLabel) {
    return VZqWorkerMessage::CreateFunctionMessage([&ioJournal, inLabel](VDBLanguageContext*, VFormContext*) {
        ioJournal.Add(inLabel);
        return int16_t(0);
    });
}

void Post(VZqWorker* inWorker, VZqWorkerMessage* inMessage) {
    inWorker->PostMessage(inMessage);
    inMessage->Release();
}

}  // namespace

TEST_F(LaunchTest, WorkersRunTheirMessagesInPostingOrderInTheirOwnProcess) {
    Journal journal;
    VZqWorker* worker = fManager->RetainWorkerOrCreatePersistent(nuxo::VString("Mail"), nullptr);
    ASSERT_NE(worker, nullptr);
    // Two processes post in turn.
    std::atomic<int32_t> turn{0};
    auto poster = [&](int32_t inFirst) {
        return [&, inFirst](VZqTaskConcrete*, nuxo::IRefCountable*) {
            for (int32_t i = inFirst; i < 6; i += 2) {
                while (turn.load() != i)
                    nuxo::VTaskMgr::CurrentFiberWaitFlag(&turn, turn.load());
                Post(worker, Note(journal, "m" + std::to_string(i)));
                worker->CreateTaskIfNecessary(&fDatabase);
                turn.store(i + 1);
            }
        };
    };
    VZqTaskConcrete* a = Start("A", poster(0), 0);
    VZqTaskConcrete* b = Start("B", poster(1), 0);
    RunPassesUntil([&] { return journal.Labels().size() == 6; });
    EXPECT_EQ(journal.Labels(), (std::vector<std::string>{"m0", "m1", "m2", "m3", "m4", "m5"}));
    // One process ran them all: a worker's (type 5, options 335) of the worker's name.
    VZqTaskConcrete* process = worker->GetCurrentProcess();
    ASSERT_NE(process, nullptr);
    for (int32_t number : journal.fProcesses)
        EXPECT_EQ(number, process->GetNumber());
    EXPECT_EQ(process->GetType(), kTaskTypeWorker);
    EXPECT_EQ(process->GetOptions()->fFlags, 335u);
    EXPECT_EQ(process->GetWorker(), worker);
    // Names are exact: another case is another worker.
    VZqWorker* same = fManager->RetainWorker(nuxo::VString("Mail"));
    VZqWorker* other = fManager->RetainWorkerOrCreatePersistent(nuxo::VString("MAIL"), nullptr);
    EXPECT_EQ(same, worker);
    EXPECT_NE(other, worker);
    EXPECT_EQ(fManager->RetainWorkerOrCreatePersistent(nuxo::VString(), nullptr), nullptr);
    same->Release();
    other->Release();
    fManager->KillPublicWorker(worker);
    RunPassesUntil([&] { return IsDead(a) && IsDead(b) && !HasActiveZqTasks(); });
    a->Release();
    b->Release();
    worker->Release();
}

TEST_F(LaunchTest, KillingAWorkerLetsItsMessageFinishAndItsSuccessorWait) {
    Journal journal;
    std::atomic<int32_t> release{0};
    VZqWorker* worker = fManager->RetainWorkerOrCreatePersistent(nuxo::VString("Job"), nullptr);
    Post(worker, VZqWorkerMessage::CreateFunctionMessage([&](VDBLanguageContext*, VFormContext*) {
        journal.Add("long");
        while (release.load() == 0)
            nuxo::VTaskMgr::CurrentFiberWaitFlag(&release, 0);
        journal.Add("long done");
        return int16_t(0);
    }));
    Post(worker, Note(journal, "queued"));
    worker->CreateTaskIfNecessary(nullptr);
    RunPassesUntil([&] { return journal.Labels().size() == 1; });
    VZqTaskConcrete* first = worker->GetCurrentProcess();
    ASSERT_NE(first, nullptr);
    first->Retain();

    fManager->KillPublicWorker(worker);
    EXPECT_TRUE(worker->IsKilled());
    EXPECT_FALSE(worker->HasPendingMessage());
    EXPECT_TRUE(fManager->HasZombieWorker(nuxo::VString("Job")));
    EXPECT_EQ(fManager->RetainWorker(nuxo::VString("Job")), nullptr);
    Post(worker, Note(journal, "dropped"));
    EXPECT_FALSE(worker->HasPendingMessage());

    // The same name again: a new worker, whose process waits for the old one's end.
    VZqWorker* successor = fManager->RetainWorkerOrCreatePersistent(nuxo::VString("Job"), nullptr);
    ASSERT_NE(successor, worker);
    Post(successor, Note(journal, "next"));
    successor->CreateTaskIfNecessary(nullptr);
    for (int i = 0; i < 5; ++i)
        scanprocess(true, true);
    EXPECT_EQ(successor->GetCurrentProcess(), nullptr);
    EXPECT_EQ(CountActiveZqTasks(), 1);

    release.store(1);
    RunPassesUntil([&] { return journal.Labels().size() == 3; });
    EXPECT_EQ(journal.Labels(), (std::vector<std::string>{"long", "long done", "next"}));
    // "next" ran in a process of its own, started as the first one ended.
    EXPECT_NE(journal.fProcesses[2], 0);
    EXPECT_NE(journal.fProcesses[2], first->GetNumber());
    RunPassesUntil([&] { return IsDead(first); });
    EXPECT_FALSE(fManager->HasZombieWorker(nuxo::VString("Job")));
    fManager->KillPublicWorker(successor);
    first->Release();
    successor->Release();
    worker->Release();
}

TEST_F(LaunchTest, AFailingMessageGoesToTheHandlerOrEndsTheProcess) {
    Store("Handler", "<>handled:=Error");
    Store("Fails", "$r:=+5\r<>after:=1");
    Journal journal;
    ILanguageMethod* fails = fDatabase.RetainRunnableMethodInfo(nuxo::VString("Fails"));
    VZqWorker* worker = fManager->RetainWorkerOrCreatePersistent(nuxo::VString("Errors"), nullptr);
    auto handler = [](bool inOn) {
        return VZqWorkerMessage::CreateFunctionMessage([inOn](VDBLanguageContext* context, VFormContext*) {
            context->SetOnErrorCallback(nuxo::VString(inOn ? "Handler" : ""));
            context->SetOnErrorCallbackEnabled(inOn);
            return int16_t(0);
        });
    };
    Post(worker, handler(true));
    Post(worker, VZqWorkerMessage::CreateProjectMethodMessage(fails, nullptr, false));
    Post(worker, Note(journal, "after handled"));
    Post(worker, handler(false));
    Post(worker, VZqWorkerMessage::CreateProjectMethodMessage(fails, nullptr, false));
    Post(worker, Note(journal, "after unhandled"));
    worker->CreateTaskIfNecessary(nullptr);
    RunPassesUntil([&] { return journal.Labels().size() == 2; });
    EXPECT_EQ(journal.Labels(), (std::vector<std::string>{"after handled", "after unhandled"}));
    EXPECT_EQ(Real("<>handled"), 50);
    EXPECT_EQ(Real("<>after"), 1);
    // The unhandled error ended the first process; a new one ran the rest.
    ASSERT_EQ(journal.fProcesses.size(), 2u);
    EXPECT_NE(journal.fProcesses[0], 0);
    EXPECT_EQ(Reports().size(), 1u);  // the headless report of the unhandled error
    fManager->KillPublicWorker(worker);
    worker->Release();
    fails->Release();
}

TEST_F(LaunchTest, APrivateWorkerRunsOneMessageAndAFailedCreationKeepsTheQueue) {
    Journal journal;
    VZqWorker* solo = fManager->CreatePrivateWorker(nuxo::VString("Solo"), nullptr, nullptr);
    Post(solo, Note(journal, "one"));
    Post(solo, Note(journal, "two"));
    auto* options = new VTaskStartupOptions(0, &fDatabase, -1);
    VZqTaskConcrete* process = fManager->CreateTask(TaskZqMethodProc, 0, nuxo::VString("Solo"), kTaskTypeNewProcess,
                                                    options, nullptr, nullptr, solo, nullptr);
    options->Release();
    RunPassesUntil([&] { return IsDead(process); });
    EXPECT_EQ(journal.Labels(), std::vector<std::string>{"one"});
    EXPECT_TRUE(solo->HasPendingMessage());
    EXPECT_EQ(fManager->RetainWorker(nuxo::VString("Solo")), nullptr);
    process->Release();
    solo->Release();

    // No process can be made: the messages wait for the next try.
    fDatabase.fRefuseContexts = true;
    VZqWorker* worker = fManager->RetainWorkerOrCreatePersistent(nuxo::VString("Later"), nullptr);
    Post(worker, Note(journal, "kept"));
    worker->CreateTaskIfNecessary(nullptr);
    EXPECT_EQ(worker->GetCurrentProcess(), nullptr);
    EXPECT_TRUE(worker->HasPendingMessage());
    EXPECT_TRUE(worker->CanRecycle() == false);
    fDatabase.fRefuseContexts = false;
    worker->CreateTaskIfNecessary(nullptr);
    RunPassesUntil([&] { return journal.Labels().size() == 2; });
    EXPECT_EQ(journal.Labels(), (std::vector<std::string>{"one", "kept"}));
    fManager->KillPublicWorker(worker);
    worker->Release();
}

TEST_F(LaunchTest, AVolatileWorkerBelongsToItsProcess) {
    Journal journal;
    std::atomic<int32_t> go{0};
    VZqWorker* seen = nullptr;
    VZqTaskConcrete* process = Start("Own", [&](VZqTaskConcrete* self, nuxo::IRefCountable*) {
        self->MakeVolatileWorkerIfNecessary();
        seen = self->GetWorker();
        while (go.load() == 0)
            nuxo::VTaskMgr::CurrentFiberWaitFlag(&go, 0);
        if (seen->HasPendingMessage())
            seen->ExecuteMessages(nullptr);
    }, kTaskOptionMakeContexts);
    RunPassesUntil([&] { return seen != nullptr; });
    VZqWorker* registered = fManager->RetainWorker(nuxo::VString("Own"));
    EXPECT_EQ(registered, seen);
    // Killing it only empties its queue.
    Post(seen, Note(journal, "purged"));
    fManager->KillPublicWorker(seen);
    EXPECT_FALSE(seen->IsKilled());
    Post(seen, Note(journal, "run"));
    go.store(1);
    RunPassesUntil([&] { return IsDead(process); });
    EXPECT_EQ(journal.Labels(), std::vector<std::string>{"run"});
    EXPECT_EQ(journal.fProcesses[0], process->GetNumber());
    // Gone from the registry with its process.
    EXPECT_EQ(fManager->RetainWorker(nuxo::VString("Own")), nullptr);
    registered->Release();
    process->Release();
}

// ---- named semaphores

namespace {

// The server of a client: records request 88 and answers with the reply set.
class RecordingServerLink : public IZqServerLink {
public:
    bool SendRequest(uint16_t inCode, const std::vector<uint8_t>& inPayload, std::vector<uint8_t>& outReply) override {
        fCodes.push_back(inCode);
        fPayloads.push_back(inPayload);
        outReply.resize(4);
        std::memcpy(outReply.data(), &fReply, 4);
        return true;
    }
    std::vector<uint16_t> fCodes;
    std::vector<std::vector<uint8_t>> fPayloads;
    int32_t fReply = 1;
};

// What PutValue writes for a text, then the operation byte and the extra number.
std::vector<uint8_t> Request88(const char* inName, uint8_t inOperation, const int32_t* inTimeout = nullptr) {
    nuxo::VPtrStream stream;
    stream.OpenWriting();
    stream.PutValue(nuxo::VString(inName), false);
    stream.Put(inOperation);
    if (inTimeout != nullptr)
        stream.PutLongs(inTimeout, 1);
    stream.CloseWriting();
    const auto* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
    return std::vector<uint8_t>(bytes, bytes + stream.GetDataSize());
}

}  // namespace

TEST_F(LaunchTest, ASemaphoreIsHeldByOneProcessUntilItClearsIt) {
    VZqSemaphoreList* list = fRoot->GetSemaphoreList();
    ASSERT_NE(list, nullptr);
    const nuxo::VString name("lock");
    const uint32_t stamp = list->GetStamp();
    EXPECT_TRUE(list->SetSemaphore(name, 3));
    EXPECT_TRUE(list->SetSemaphore(name, 3));  // the holder again
    EXPECT_FALSE(list->SetSemaphore(name, 4));
    EXPECT_FALSE(list->SetSemaphoreWithTimeout(name, 4, 0));
    int32_t owner = 0;
    EXPECT_TRUE(list->GetSemaphoreOwner(name, &owner));
    EXPECT_EQ(owner, 3);
    EXPECT_FALSE(list->ClearSemaphore(name, 4));
    EXPECT_TRUE(list->ClearSemaphore(name, 3));  // one clear releases
    EXPECT_FALSE(list->GetSemaphoreOwner(name, &owner));
    EXPECT_EQ(owner, 0);
    EXPECT_FALSE(list->ClearSemaphore(name, 3));
    EXPECT_EQ(list->GetStamp(), stamp + 4);  // the set, and each of the three clears
    // The order of names is the collator's, whatever the order of setting.
    for (const char* text : {"b", "A", "a", "\xC3\xA1"})
        list->SetSemaphore(nuxo::VString(text), 1);
    std::vector<nuxo::VString> names;
    list->GetSemaphoreNames(names);
    std::vector<std::string> texts;
    for (const nuxo::VString& text : names)
        texts.push_back(token_test::ToUTF8(text));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "A", "\xC3\xA1", "b"}));
    list->AbortSemaphoresByOwner(1);
    names.clear();
    list->GetSemaphoreNames(names);
    EXPECT_TRUE(names.empty());

    // Local and global names are one semaphore in a local database.
    EXPECT_TRUE(sema_SetSemaphore(fContext, nuxo::VString("$x"), 5));
    EXPECT_TRUE(sema_GetSemaphoreOwner(fContext, nuxo::VString("x"), &owner));
    EXPECT_EQ(owner, 5);
    EXPECT_FALSE(sema_SetSemaphore(fContext, nuxo::VString("x"), 6));
    EXPECT_TRUE(sema_ClearSemaphore(fContext, nuxo::VString("x"), 5));
    nuxo::VString bare;
    EXPECT_EQ(sema_GetRangeFromDecoratedName(nuxo::VString("$x"), &bare), 1);
    EXPECT_EQ(token_test::ToUTF8(bare), "x");
    EXPECT_EQ(sema_GetRangeFromDecoratedName(nuxo::VString(), &bare), 2);
}

TEST_F(LaunchTest, WaitersGetTheSemaphoreWhenItsHolderLetsGoOrEnds) {
    std::atomic<int32_t> stage{0}, secondGot{-1}, thirdGot{-1};
    std::vector<int32_t> order;
    auto set = [](VZqTaskConcrete* self, const char* name, int32_t timeout) {
        return sema_SetSemaphoreWithTimeout(self->GetLanguageContext(), nuxo::VString(name), self->GetNumber(), timeout);
    };
    // The holder sets two names and ends without clearing the second.
    VZqTaskConcrete* holder = Start("Holder", [&](VZqTaskConcrete* self, nuxo::IRefCountable*) {
        set(self, "first", 0);
        set(self, "second", 0);
        stage.store(1);
        while (stage.load() < 2)
            nuxo::VTaskMgr::CurrentFiberWaitFlag(&stage, 1);
        sema_ClearSemaphore(self->GetLanguageContext(), nuxo::VString("first"), self->GetNumber());
    }, kTaskOptionMakeContexts);
    RunPassesUntil([&] { return stage.load() == 1; });
    // Two waiters on "first": whoever takes the lock first wins; the other, with little time
    // left, gives up. A third waits on "second" for the holder's end.
    VZqTaskConcrete* a = Start("A", [&](VZqTaskConcrete* self, nuxo::IRefCountable*) {
        if (set(self, "first", 60000)) order.push_back(self->GetNumber());
        while (stage.load() < 3)
            nuxo::VTaskMgr::CurrentFiberWaitFlag(&stage, 2);
    }, kTaskOptionMakeContexts);
    VZqTaskConcrete* b = Start("B", [&](VZqTaskConcrete* self, nuxo::IRefCountable*) {
        secondGot.store(set(self, "first", 300));
    }, kTaskOptionMakeContexts);
    VZqTaskConcrete* c = Start("C", [&](VZqTaskConcrete* self, nuxo::IRefCountable*) {
        thirdGot.store(set(self, "second", 60000));
    }, kTaskOptionMakeContexts);
    for (int i = 0; i < 5; ++i)
        scanprocess(true, true);
    EXPECT_TRUE(order.empty());
    const int64_t start = ZqTime::Now();
    stage.store(2);
    RunPassesUntil([&] { return IsDead(holder) && IsDead(b) && IsDead(c); });
    // A got "first" at once (it waited longest); B waited out its own 300 ms; C got "second" when
    // the holder closed; nobody waited a minute.
    EXPECT_EQ(order, std::vector<int32_t>{a->GetNumber()});
    EXPECT_EQ(secondGot.load(), 0);
    EXPECT_EQ(thirdGot.load(), 1);
    EXPECT_LT(ZqTime::Now() - start, int64_t(20) * 1000000000);
    stage.store(3);
    RunPassesUntil([&] { return IsDead(a); });
    // A and C ended holding theirs: released at their close.
    std::vector<nuxo::VString> names;
    fRoot->GetSemaphoreList()->GetSemaphoreNames(names);
    EXPECT_TRUE(names.empty());
    for (VZqTaskConcrete* process : {holder, a, b, c})
        process->Release();
}

TEST_F(LaunchTest, GlobalSemaphoresOfAClientAreAskedOfTheServer) {
    RecordingServerLink server;
    SetApplicationServerLink(&server);
    fDatabase.fRemote = true;
    server.fReply = 1;
    EXPECT_TRUE(sema_SetSemaphore(fContext, nuxo::VString("glob"), 2));
    const int32_t timeout = 500;
    EXPECT_TRUE(sema_SetSemaphoreWithTimeout(fContext, nuxo::VString("glob"), 2, timeout));
    server.fReply = 0;
    EXPECT_FALSE(sema_ClearSemaphore(fContext, nuxo::VString("glob"), 2));
    server.fReply = 7;
    int32_t owner = 0;
    EXPECT_TRUE(sema_GetSemaphoreOwner(fContext, nuxo::VString("glob"), &owner));
    EXPECT_EQ(owner, -7);
    ASSERT_EQ(server.fPayloads.size(), 4u);
    EXPECT_EQ(server.fCodes, (std::vector<uint16_t>{88, 88, 88, 88}));
    EXPECT_EQ(server.fPayloads[0], Request88("glob", 0));
    EXPECT_EQ(server.fPayloads[1], Request88("glob", 1, &timeout));
    EXPECT_EQ(server.fPayloads[2], Request88("glob", 3));
    EXPECT_EQ(server.fPayloads[3], Request88("glob", 2));
    // A local name stays on the client.
    EXPECT_TRUE(sema_SetSemaphore(fContext, nuxo::VString("$glob"), 2));
    EXPECT_EQ(server.fPayloads.size(), 4u);
    EXPECT_TRUE(fRoot->GetSemaphoreList()->GetSemaphoreOwner(nuxo::VString("glob"), &owner));
    EXPECT_EQ(owner, 2);
    SetApplicationServerLink(nullptr);
}

// ---- shutdown

namespace {

// A process that answers events until it dies, noting the commands it gets.
ZqTaskProc EventLoop(Journal& ioJournal) {
    return [&ioJournal](VZqTaskConcrete* self, nuxo::IRefCountable*) {
        while (!self->GetBaseTask()->IsDying()) {
            if (VZqEvent* event = RetainNextZqEvent(60)) {
                if (VZqCommand* command = event->GetCommand()) {
                    char code[5] = {char(command->GetCode() >> 24), char(command->GetCode() >> 16),
                                    char(command->GetCode() >> 8), char(command->GetCode()), 0};
                    ioJournal.Add(code);
                }
                event->Release();
            }
        }
    };
}

}  // namespace

TEST_F(LaunchTest, ShutdownClosesEveryProcessAndRunsOnExitInItsOwnProcess) {
    Store("OnExit", "<>exited:=1");
    fDatabase.fDatabaseMethods[3] = "OnExit";
    application = 1;
    Journal journal;
    VZqTaskConcrete* first = Start("One", EventLoop(journal), kTaskOptionMakeContexts);
    VZqTaskConcrete* second = Start("Two", EventLoop(journal), kTaskOptionMakeContexts);
    RunPassesUntil([&] { return getprocessVTask(2)->GetUserState() == kTaskUserStateWaitingForEvent; });
    ferme();
    EXPECT_EQ(journal.Labels(), (std::vector<std::string>{"cALP", "cALP"}));
    EXPECT_TRUE(IsDead(first) && IsDead(second));
    // On Exit ran in "$xx" (type -16) between the components' events 3 and 4.
    EXPECT_EQ(fDatabase.fHostEvents, (std::vector<int32_t>{3, 103, 4}));
    ASSERT_EQ(fDatabase.fMethodProcesses.size(), 1u);
    EXPECT_EQ(fDatabase.fMethodProcesses[0].first, "$xx");
    EXPECT_EQ(fDatabase.fMethodProcesses[0].second, kTaskTypeExitMethod);
    EXPECT_EQ(Real("<>exited"), 1);
    EXPECT_EQ(fermepourquit, 0);
    EXPECT_EQ(gLanguageDatabase, nullptr);  // let go
    EXPECT_TRUE(okkillpremieretache);
    first->Release();
    second->Release();
    EXPECT_FALSE(aborttask_async(5));
}

TEST_F(LaunchTest, ShutdownFreezesWhatDoesNotStopAndKeepsTheDatabase) {
    std::atomic<int32_t> release{0};
    auto stubborn = [&](VZqTaskConcrete*, nuxo::IRefCountable*) {
        while (release.load() == 0)
            nuxo::VTaskMgr::CurrentFiberWaitFlagWithTimeout(&release, 0, 10);
    };
    // Process 1 ends; process 2, of type -1, ignores the abort but does not hold the loop.
    VZqTaskConcrete* ends = Start("Ends", [](VZqTaskConcrete*, nuxo::IRefCountable*) {}, 0);
    VZqTaskConcrete* first = Start("First", stubborn, 0);
    first->SetType(kTaskTypeFirst);
    RunPassesUntil([&] { return IsDead(ends); });
    sTickStep.store(0);
    ferme();
    EXPECT_EQ(fermepourquit, 0);
    EXPECT_FALSE(first->IsAskedToFreeze());
    EXPECT_FALSE(IsDead(first));

    // An ordinary process that ignores it is frozen after 781 ticks; the database stays open.
    gLanguageDatabase = &fDatabase;
    VZqTaskConcrete* other = Start("Other", stubborn, 0);
    sTickStep.store(50);  // time passes while shutdown waits
    ferme();
    sTickStep.store(0);
    EXPECT_EQ(fermepourquit, 1);
    EXPECT_TRUE(other->IsAskedToFreeze());
    EXPECT_FALSE(first->IsAskedToFreeze());  // type -1 is never frozen
    EXPECT_EQ(gLanguageDatabase, &fDatabase);

    // A dialog that opens while quitting holds it up, but not for ever.
    VZqTaskConcrete* dialog = Start("Dialog", [&](VZqTaskConcrete* self, nuxo::IRefCountable*) {
        bool opened = false;
        while (release.load() == 0) {
            if (self->GetBaseTask()->IsDying() && !opened) {
                opened = true;
                countDialPendantQuit = 1;
            }
            nuxo::VTaskMgr::CurrentFiberWaitFlagWithTimeout(&release, 0, 10);
        }
    }, 0);
    sLog->Take();
    sTickStep.store(500);
    ferme();
    sTickStep.store(0);
    EXPECT_EQ(countDialPendantQuit, 0);
    bool logged = false;
    if (sProcess->GetLogger() != nullptr) sProcess->GetLogger()->Flush();
    for (const LogCollector::Entry& entry : sLog->Take())
        logged = logged || entry.text.find("dialogs that hold it up") != std::string::npos;
    EXPECT_TRUE(logged);
    release.store(1);
    RunPassesUntil([&] { return IsDead(other) && IsDead(first) && IsDead(dialog); });
    for (VZqTaskConcrete* process : {ends, first, other, dialog})
        process->Release();
}

TEST_F(LaunchTest, AnOnExitAlreadyRunningIsWaitedForNotRunAgain) {
    Store("OnExit", "<>exited:=1");
    fDatabase.fDatabaseMethods[3] = "OnExit";
    application = 1;
    dejacallexitproc = true;
    std::atomic<int32_t> passes{0};
    VZqTaskConcrete* running = Start("Running", [&](VZqTaskConcrete*, nuxo::IRefCountable*) {
        while (++passes < 5)
            nuxo::VTaskMgr::YieldNow();
        dejacallexitproc = false;
    }, 0);
    ferme();
    EXPECT_GE(passes.load(), 5);
    EXPECT_TRUE(fDatabase.fHostEvents.empty());
    EXPECT_FALSE(dejacallexitproc);
    running->Release();
    // Before the database has started, outside start-up, On Exit does not run.
    gLanguageDatabase = &fDatabase;
    fDatabase.fStartupStatus = 1;
    CallExitProc();
    EXPECT_TRUE(fDatabase.fHostEvents.empty());
}
