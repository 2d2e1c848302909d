// The event method: its process claims every dispatched event, publishes it through the six
// process variables, calls the method and passes the event on to the window's owner; a new
// method keeps the process, a failing one ends it and the events go to their owners again.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "MethodTestSupport.h"
#include "VOnEventCallBackController.h"
#include "VZqScheduler.h"
#include "VZqTaskManager.h"
#include "VZqWindowManager.h"
#include "ZqEventDispatch.h"
#include "ZqEvents.h"
#include "ZqProcessEvents.h"
#include "nuxo/VRefPtr.h"
#include "panelor/VEvent.h"

using namespace method_test;
using nuxo::VString;
using nuxo::VWindow;

namespace {

class EventCallTest : public MethodTest {
protected:
    static void SetUpTestSuite() { SetUpSuite(nuxo::VProcess::kWithLogger | nuxo::VProcess::kFibered); }

    void SetUp() override {
        MethodTest::SetUp();
        VZqApplication::SetHeadLess(true);
        fTasks = new VZqTaskManager;
        initprocesses();
        gLanguageDatabase = &fDatabase;
        nuxo::VWindowMgr::Init();
        fWindows = new VZqWindowManager;
    }

    void TearDown() override {
        fController->KillTask();
        fRelease.store(1);
        for (int32_t number = 1; number < VZqScheduler::sInstance->GetTableSize(); ++number)
            WakeUpFiberEventQueue(number);
        RunPassesUntil([] { return !HasActiveZqTasks(); });
        for (int i = 0; i < 3; ++i)
            scanprocess(false, false);
        delete fWindows;
        for (VWindow& window : fSystemWindows)
            window.Close();
        nuxo::VWindowMgr::DeInit();
        deinitprocesses();
        delete fTasks;
        gLanguageDatabase = nullptr;
        fController->Release();
        MethodTest::TearDown();
    }

    template <class Done>
    void RunPassesUntil(Done inDone) {
        const int64_t end = ZqTime::Now() + int64_t(20) * 1000000000;
        while (!inDone() && ZqTime::Now() < end)
            scanprocess(true, true);
    }

    // A process that owns windows and only waits.
    int32_t StartOwner() {
        auto* options = new VTaskStartupOptions(0, nullptr, -1);
        VZqTaskConcrete* process = fTasks->CreateTask(
            [this](VZqTaskConcrete*, nuxo::IRefCountable*) {
                while (fRelease.load() == 0)
                    VZqScheduler::sInstance->WaitForEvent(600);
            },
            64 * 1024, VString("Owner"), kTaskTypeNewProcess, options, nullptr, nullptr, nullptr, nullptr);
        options->Release();
        const int32_t number = process->GetNumber();
        process->Release();
        return number;
    }

    VWindow Open(int32_t inOwner, double inLeft, double inTop) {
        VWindow window = VWindow::Create(nuxo::VRect(inLeft, inTop, 300, 200), 0, 0, VString("w"));
        window.Show();
        fSystemWindows.push_back(window);
        nuxo::VError error = 0;
        fWindows->AddState(error, window, inOwner, 1);
        return window;
    }

    int32_t QueueLength(int32_t inProcess) {
        processinfo* record = VZqScheduler::sInstance->GetProcess(inProcess);
        return record == nullptr ? -1 : record->fEventQueue->GetCount();
    }

    void Click(const VWindow& inWindow, double inX, double inY, int32_t inButton) {
        auto event = nuxo::VRefPtr<nuxo::VEvent>::Adopt(new nuxo::VEvent(nuxo::VEvent::kMouse, nuxo::VEvent::kMouseDown));
        event->SetPosition(inX, inY);
        event->SetButton(inButton);
        fDispatcher.DispatchMouseEvent(inWindow, event.Get());
    }

    void Key(const VWindow& inWindow, nuxo::OsType inSubKind, uint32_t inWindowsKey) {
        auto event = nuxo::VRefPtr<nuxo::VEvent>::Adopt(new nuxo::VEvent(nuxo::VEvent::kKey, inSubKind));
        event->SetWindowsKey(inWindowsKey);
        fDispatcher.DispatchKeyEvent(inWindow, event.Get());
    }

    void WaitForCalls(int32_t inCalls) {
        RunPassesUntil([&] { return Real("<>calls") == inCalls; });
        EXPECT_EQ(Real("<>calls"), inCalls);
    }

    VZqTaskManager* fTasks = nullptr;
    VZqWindowManager* fWindows = nullptr;
    VZqEventDispatcher fDispatcher;
    VOnEventCallBackController* fController = new VOnEventCallBackController;
    std::vector<VWindow> fSystemWindows;
    std::atomic<int32_t> fRelease{0};
};

}  // namespace

TEST_F(EventCallTest, TheMethodSeesEveryClickAndKeyAndPassesThemOn) {
    Store("Init", "<>calls:=0");
    ASSERT_EQ(Run("Init"), 0);
    Store("OnEvent",
          "<>calls:=<>calls+1\r<>down:=Mousedown\r<>x:=Mousex\r<>y:=Mousey\r<>proc:=Mouseproc\r<>key:=Keycode\r"
          "<>mods:=Modifiers");
    const int32_t owner = StartOwner();
    RunPassesUntil([] { return VZqScheduler::sInstance->GetEventWaiters() == 1; });
    const VWindow window = Open(owner, 100, 50);

    ASSERT_TRUE(fController->Start(&fDatabase, VString("$Event Calls"), VString("OnEvent")));
    RunPassesUntil([&] { return fController->IsActive() && getpriorityevent() != -1; });
    const int32_t caller = fController->GetProcessNumber();
    ASSERT_NE(caller, -1);
    EXPECT_EQ(getpriorityevent(), caller);

    // A right click in the owner's window: the method sees it in the window's coordinates, with
    // the owner's number and control added; then the owner gets the click.
    Click(window, 110.7, 62.2, 1);
    WaitForCalls(1);
    EXPECT_EQ(Real("<>down"), 1);
    EXPECT_EQ(Real("<>x"), 10);
    EXPECT_EQ(Real("<>y"), 12);
    EXPECT_EQ(Real("<>proc"), owner);
    EXPECT_EQ(Real("<>mods"), 0x1000);
    RunPassesUntil([&] { return QueueLength(owner) == 1; });
    EXPECT_EQ(QueueLength(owner), 1);

    // F5 (Windows key 0x74, Mac key 0x60): the key code is minus the Mac code.
    Key(window, nuxo::VEvent::kKeyDown, 0x74);
    WaitForCalls(2);
    EXPECT_EQ(Real("<>key"), -96);
    EXPECT_EQ(Real("<>down"), 0);
    RunPassesUntil([&] { return QueueLength(owner) == 2; });
    // A key release reaches neither the method nor the owner.
    Key(window, nuxo::VEvent::kKeyUp, 0x74);
    Click(window, 120, 60, 0);
    WaitForCalls(3);
    EXPECT_EQ(Real("<>mods"), 0);
    RunPassesUntil([&] { return QueueLength(owner) == 3; });
    EXPECT_EQ(QueueLength(owner), 3);

    // A new method keeps the process and renames it.
    Store("Other", "<>calls:=<>calls+10");
    ASSERT_TRUE(fController->Start(&fDatabase, VString("$Renamed"), VString("Other")));
    EXPECT_EQ(fController->GetProcessNumber(), caller);
    EXPECT_EQ(FindZqTaskByName(VString("$Renamed")), caller);
    Click(window, 120, 60, 0);
    WaitForCalls(13);
}

TEST_F(EventCallTest, AFailingMethodEndsTheProcessAndEventsGoBackToTheirOwners) {
    Store("Fails", "$r:=+5");
    const int32_t owner = StartOwner();
    RunPassesUntil([] { return VZqScheduler::sInstance->GetEventWaiters() == 1; });
    const VWindow window = Open(owner, 0, 0);
    ASSERT_TRUE(fController->Start(&fDatabase, VString("$Event Calls"), VString("Fails")));
    RunPassesUntil([&] { return getpriorityevent() != -1; });
    const int32_t caller = fController->GetProcessNumber();
    Click(window, 5, 5, 0);
    RunPassesUntil([&] { return !fController->IsActive() && getpriorityevent() == -1; });
    EXPECT_FALSE(fController->IsActive());
    EXPECT_EQ(getpriorityevent(), -1);
    EXPECT_EQ(fController->GetProcessNumber(), -1);
    // The failing call's event still went on; the next goes straight to the owner.
    RunPassesUntil([&] { return QueueLength(owner) == 1; });
    Click(window, 5, 5, 0);
    EXPECT_EQ(QueueLength(owner), 2);
    EXPECT_NE(caller, owner);
    Reports();
}
