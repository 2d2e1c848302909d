// The window manager's numbers, dirty list, focus, capture and mouse-up rules, and the road of
// input and posted commands to language processes: the dispatcher, the posting family with its
// choice of target for -1, and the event scope of a process.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "VZqScheduler.h"
#include "VZqTask.h"
#include "VZqTaskManager.h"
#include "VZqWindowManager.h"
#include "ZqEventDispatch.h"
#include "ZqEvents.h"
#include "ZqLegacyKeys.h"
#include "ZqProcessEvents.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "panelor/VEvent.h"

using nuxo::MakeOsType;
using nuxo::VRect;
using nuxo::VRegion;
using nuxo::VWindow;

namespace {

// The off-screen windows and one window manager, without processes.
class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override { nuxo::VWindowMgr::Init(); }
    void TearDown() override {
        for (VWindow& window : fWindows)
            window.Close();
        nuxo::VWindowMgr::DeInit();
    }

    // A visible window of that level, owned by the process, in front of those opened before.
    VZqWindowState* Open(int32_t inLevel, int32_t inOwner = 1, bool inShow = true) {
        VWindow window = VWindow::Create(VRect(0, 0, 200, 100), 0, 0, nuxo::VString("w"));
        if (inShow)
            window.Show();
        fWindows.push_back(window);
        nuxo::VError error = 0;
        return fManager.AddState(error, window, inOwner, inLevel);
    }

    VZqWindowManager fManager;
    std::vector<VWindow> fWindows;
};

}  // namespace

TEST_F(WindowManagerTest, NumbersSerialsAndSlots) {
    VZqWindowState* first = Open(1);
    ASSERT_NE(first, nullptr);
    const int32_t number = first->GetNumber();
    EXPECT_EQ(number, 0x10000);
    EXPECT_EQ(fManager.FindZqWindowByID(number), first->GetWindow());
    fManager.RemoveState(first);
    VZqWindowState* second = Open(1);
    EXPECT_EQ(second->GetNumber(), 0x20000);
    EXPECT_EQ(fManager.GetStateByID(number), nullptr);
    EXPECT_EQ(fManager.GetProcessZqID(number), -1);
    EXPECT_TRUE(fManager.FindZqWindowByID(number).IsNull());
    // Bit 15 is never part of a valid number, whatever the slot.
    EXPECT_EQ(fManager.GetStateByID(0x20000 | 0x8000), nullptr);
    EXPECT_EQ(fManager.GetStateByID(0x20000 | 0x8001), nullptr);
    // A null window: error ('nuxo', 3), no state; a window already known keeps its state.
    nuxo::VError error = 0;
    EXPECT_EQ(fManager.AddState(error, VWindow(), 1, 0), nullptr);
    EXPECT_EQ(error, nuxo::MakeNuxoError(3));
    EXPECT_EQ(fManager.AddState(error, second->GetWindow(), 4, 0), second);
    EXPECT_EQ(second->GetOwner(), 4);
    EXPECT_EQ(second->GetLevel(), 1);
    EXPECT_EQ(fManager.GetZqWindowID(VWindow()), 0);
}

TEST_F(WindowManagerTest, SerialWrapSkipsZero) {
    // Serials run 1 … 32767, -32768 … -1, then 1 again: never 0.
    int16_t last = 0;
    for (int i = 0; i < 65536; ++i) {
        VZqWindowState* state = Open(1, 1, false);
        ASSERT_NE(state, nullptr);
        ASSERT_NE(state->GetSerial(), 0);
        ASSERT_NE(state->GetNumber(), 0);
        last = state->GetSerial();
        if (i == 65534) {
            EXPECT_EQ(last, -1);
            EXPECT_EQ(fManager.GetStateByID(state->GetNumber()), state);
        }
        fManager.RemoveState(state);
        fWindows.back().Close();
        fWindows.pop_back();
    }
    EXPECT_EQ(last, 1);
}

TEST_F(WindowManagerTest, DirtyRegionsAndUpdateEligibility) {
    VZqWindowState* a = Open(1, 3);
    VZqWindowState* b = Open(1, 3);
    // Wholly outside the content (200 × 100): the window stays clean.
    a->InvalRegion(VRegion(VRect(250, 10, 20, 20)));
    EXPECT_TRUE(a->GetDirtyRegion().IsEmpty());
    EXPECT_EQ(fManager.GetFirstDirtyWindowState(), nullptr);
    // Overlapping: the whole region is kept, and the window is listed once.
    b->InvalRegion(VRegion(VRect(190, 90, 50, 50)));
    a->InvalRegion(VRegion(VRect(190, 90, 50, 50)));
    a->InvalRegion(VRegion(VRect(0, 0, 5, 5)));
    EXPECT_EQ(a->GetDirtyRegion().GetBounds(), VRect(0, 0, 240, 140));
    EXPECT_EQ(fManager.GetFirstDirtyWindowState(), b);
    b->ClearDirtyRegion();
    EXPECT_EQ(fManager.GetFirstDirtyWindowState(), a);
    // Held updates and drawing marks make a dirty window ineligible.
    EXPECT_EQ(fManager.GetFirstDirtyWindowStateEligibleForUpdate(3), a);
    EXPECT_EQ(fManager.GetFirstDirtyWindowStateEligibleForUpdate(4), nullptr);
    fManager.SetUpdateEventsEnabled(a->GetWindow(), false);
    EXPECT_EQ(fManager.GetFirstDirtyWindowStateEligibleForUpdate(3), nullptr);
    EXPECT_EQ(fManager.SetUpdateEventsEnabledCounter(a->GetWindow(), 0, false), 1);
    a->fDrawingMarks[1] = 1;
    EXPECT_EQ(fManager.GetFirstDirtyWindowStateEligibleForUpdate(3), nullptr);
    a->fDrawingMarks[1] = 0;
    EXPECT_EQ(fManager.GetFirstDirtyWindowStateEligibleForUpdate(3), a);
    // A removed window leaves the dirty list.
    fManager.RemoveState(a);
    EXPECT_EQ(fManager.GetFirstDirtyWindowState(), nullptr);
}

TEST_F(WindowManagerTest, CaptureLevelsAndMouseUp) {
    VZqWindowState* document = Open(1);
    VZqWindowState* palette = Open(2);
    EXPECT_TRUE(document->IsFocusable());
    EXPECT_FALSE(palette->IsFocusable());
    VZqWindowState* modal = Open(4);
    EXPECT_TRUE(fManager.SetKeyboardFocusZq(modal->GetWindow(), false));
    EXPECT_EQ(fManager.GetKeyboardFocusZq(), modal->GetWindow());
    // A level-4 window behind a visible focusable level-1 window cannot take the focus.
    VZqWindowState* behind = Open(4);
    VWindow(document->GetWindow()).BringToFront();
    EXPECT_FALSE(fManager.SetKeyboardFocusZq(behind->GetWindow(), false));
    EXPECT_EQ(fManager.GetKeyboardFocusZq(), modal->GetWindow());

    // The capture window refuses the focus to every other window and is the focus window.
    fManager.CaptureZqMouse(palette->GetWindow());
    EXPECT_FALSE(fManager.SetKeyboardFocusZq(document->GetWindow(), false));
    EXPECT_EQ(fManager.GetKeyboardFocusZq(), palette->GetWindow());
    EXPECT_TRUE(fManager.HasKeyboardFocusZq(palette->GetWindow()));
    EXPECT_FALSE(fManager.HasKeyboardFocusZq(modal->GetWindow()));

    // Mouse-up: another capture window or an older tick refuses.
    EXPECT_FALSE(fManager.WantsMouseUp(document->GetWindow(), 100));
    fManager.CaptureZqMouse(VWindow());
    fManager.SetLastMouseUpTicksCount(100);
    EXPECT_FALSE(fManager.WantsMouseUp(document->GetWindow(), 99));
    EXPECT_TRUE(fManager.GetWantsMouseUpWindow().IsNull());
    auto moved = nuxo::VRefPtr<nuxo::VEvent>::Adopt(new nuxo::VEvent(nuxo::VEvent::kMouse, nuxo::VEvent::kMouseMoved));
    EXPECT_FALSE(fManager.WantsMouseUp(document->GetWindow(), 100, moved.Get()));
    auto down = nuxo::VRefPtr<nuxo::VEvent>::Adopt(new nuxo::VEvent(nuxo::VEvent::kMouse, nuxo::VEvent::kMouseDown));
    EXPECT_TRUE(fManager.WantsMouseUp(document->GetWindow(), 100, down.Get()));
    EXPECT_EQ(fManager.GetWantsMouseUpWindow(), document->GetWindow());
}

namespace {

// Processes under the cooperative scheduler, windows and the program's window manager.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(nuxo::VTaskMgr::Init(nullptr, true));
        fTasks = new VZqTaskManager;
        initprocesses();
        nuxo::VWindowMgr::Init();
        fWindows = new VZqWindowManager;
    }

    void TearDown() override {
        fRelease.store(1);
        for (int32_t number = 1; number < VZqScheduler::sInstance->GetTableSize(); ++number)
            WakeUpFiberEventQueue(number);
        RunPassesUntil([] { return !HasActiveZqTasks(); });
        for (int i = 0; i < 3; ++i)
            scanprocess(false, false);
        setpriorityevent(-1);
        delete fWindows;
        for (VWindow& window : fSystemWindows)
            window.Close();
        nuxo::VWindowMgr::DeInit();
        deinitprocesses();
        delete fTasks;
        EXPECT_TRUE(nuxo::VTaskMgr::KillAllTasks(20000));
        nuxo::VTaskMgr::DeInit();
    }

    // A process that waits for events until released; the fixture keeps the reference.
    int32_t StartIdle(const char* inName) {
        auto* options = new VTaskStartupOptions(0, nullptr, -1);
        VZqTaskConcrete* process = fTasks->CreateTask(
            [this](VZqTaskConcrete*, nuxo::IRefCountable*) {
                while (fRelease.load() == 0)
                    VZqScheduler::sInstance->WaitForEvent(600);
            },
            64 * 1024, nuxo::VString(inName), kTaskTypeNewProcess, options, nullptr, nullptr, nullptr, nullptr);
        options->Release();
        const int32_t number = process->GetNumber();
        process->Release();
        return number;
    }

    template <class Done>
    void RunPassesUntil(Done inDone) {
        const int64_t end = ZqTime::Now() + int64_t(20) * 1000000000;
        while (!inDone() && ZqTime::Now() < end)
            scanprocess(true, true);
    }

    // A shown window of the process (front of those before it).
    VWindow Open(int32_t inOwner, int32_t inLevel = 1) {
        VWindow window = VWindow::Create(VRect(0, 0, 300, 200), 0, 0, nuxo::VString("w"));
        window.Show();
        fSystemWindows.push_back(window);
        nuxo::VError error = 0;
        fWindows->AddState(error, window, inOwner, inLevel);
        return window;
    }

    int32_t QueueLength(int32_t inProcess) {
        processinfo* record = VZqScheduler::sInstance->GetProcess(inProcess);
        return record == nullptr ? -1 : record->fEventQueue->GetCount();
    }

    // The events of the process's queue, taken (the caller releases them).
    std::vector<nuxo::VRefPtr<VZqEvent>> Take(int32_t inProcess) {
        std::vector<nuxo::VRefPtr<VZqEvent>> events;
        processinfo* record = VZqScheduler::sInstance->GetProcess(inProcess);
        VZqEventIterator it(record->fEventQueue);
        while (VZqEvent* event = it.Dequeue())
            events.push_back(nuxo::VRefPtr<VZqEvent>::Adopt(event));
        return events;
    }

    VZqTaskManager* fTasks = nullptr;
    VZqWindowManager* fWindows = nullptr;
    std::vector<VWindow> fSystemWindows;
    std::atomic<int32_t> fRelease{0};
};

nuxo::VRefPtr<nuxo::VEvent> MouseEvent(nuxo::OsType inSubKind) {
    return nuxo::VRefPtr<nuxo::VEvent>::Adopt(new nuxo::VEvent(nuxo::VEvent::kMouse, inSubKind));
}

}  // namespace

TEST_F(DispatchTest, CommandsPostedToMinusOne) {
    const int32_t first = StartIdle("First");
    const int32_t other = StartIdle("Other");
    ASSERT_EQ(first, 1);
    RunPassesUntil([] { return VZqScheduler::sInstance->GetEventWaiters() == 2; });

    // An editing command without a focus window goes nowhere.
    EXPECT_FALSE(PostZqCommand(-1, MakeOsType("COPY"), 0, 0, nuxo::VString()));
    EXPECT_EQ(QueueLength(first), 0);
    EXPECT_EQ(QueueLength(other), 0);

    // Without a document window, 'QUIT' goes to the front process (process 1), window number 0.
    EXPECT_TRUE(PostZqCommand(-1, MakeOsType("QUIT"), -1, 0, nuxo::VString()));
    auto events = Take(first);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_NE(events[0]->GetCommand(), nullptr);
    EXPECT_EQ(events[0]->GetCommand()->GetCode(), MakeOsType("QUIT"));
    EXPECT_EQ(events[0]->GetCommand()->GetParam1(), -1);
    EXPECT_EQ(events[0]->GetCommand()->GetTargetWindow(), 0);

    // With a document window of the other process, commands go there with its number; the
    // editing commands follow the keyboard focus.
    const VWindow document = Open(other);
    EXPECT_TRUE(PostZqCommand(-1, MakeOsType("fDAb")));
    events = Take(other);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->GetCommand()->GetTargetWindow(), GetZqWindowID(document));
    EXPECT_FALSE(PostZqCommand(-1, MakeOsType("PAST")));
    ASSERT_TRUE(SetKeyboardFocusZq(document, false));
    Take(other);  // the focus event
    EXPECT_TRUE(PostZqCommand(-1, MakeOsType("PAST")));
    events = Take(other);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->GetCommand()->GetCode(), MakeOsType("PAST"));

    // Posts to processes and windows that do not exist vanish.
    EXPECT_FALSE(PostZqCommand(77, MakeOsType("QUIT")));
    EXPECT_FALSE(PostZqCommandTargetingWindow(GetZqWindowID(document) + 0x10000, MakeOsType("CLOS")));
    EXPECT_TRUE(PostZqCommandTargetingWindow(GetZqWindowID(document), MakeOsType("CLOS")));
    EXPECT_EQ(QueueLength(other), 1);
}

TEST_F(DispatchTest, PostsFromOutsideTheCooperativeGroup) {
    const int32_t first = StartIdle("First");
    RunPassesUntil([] { return VZqScheduler::sInstance->GetEventWaiters() == 1; });
    const int32_t window = GetZqWindowID(Open(first));
    // A preemptive thread posts to -1, to a window and to a number: the main task queues them.
    std::thread poster([window, first] {
        EXPECT_FALSE(IsInCooperativeGroup());
        EXPECT_TRUE(PostZqCommand(-1, MakeOsType("QUIT"), -1, 0, nuxo::VString()));
        EXPECT_TRUE(PostZqCommandTargetingWindow(window, MakeOsType("CLOS")));
        EXPECT_TRUE(PostZqCommandTargetingProcess(first, MakeOsType("cALP")));
    });
    poster.join();
    RunPassesUntil([&] { return QueueLength(first) == 3; });
    auto events = Take(first);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]->GetCommand()->GetCode(), MakeOsType("QUIT"));
    EXPECT_EQ(events[0]->GetCommand()->GetTargetWindow(), window);
    EXPECT_EQ(events[1]->GetCommand()->GetTargetWindow(), window);
    EXPECT_EQ(events[2]->GetCommand()->GetTargetWindow(), 0);
}

TEST_F(DispatchTest, DispatcherTargetsCaptureAndPriority) {
    const int32_t a = StartIdle("A");
    const int32_t b = StartIdle("B");
    const int32_t c = StartIdle("C");
    RunPassesUntil([] { return VZqScheduler::sInstance->GetEventWaiters() == 3; });
    const VWindow windowA = Open(a);
    const VWindow windowB = Open(b);
    VZqEventDispatcher dispatcher;

    // A mouse down in A while B holds the capture: B is asked to close, and the capture ends
    // before the click is queued to A.
    CaptureZqMouse(windowB);
    EXPECT_TRUE(dispatcher.DispatchMouseEvent(windowA, MouseEvent(nuxo::VEvent::kMouseDown).Get()));
    EXPECT_TRUE(GetCaptureZqMouse().IsNull());
    auto events = Take(b);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->GetCommand()->GetCode(), MakeOsType("CLOS"));
    EXPECT_EQ(events[0]->GetCommand()->GetTargetWindow(), GetZqWindowID(windowB));
    events = Take(a);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->GetRecord().what, kZqMouseDown);
    EXPECT_EQ(events[0]->GetTargetWindow(), GetZqWindowID(windowA));

    // Keys go to the capture window's owner; a mouse up notes its time.
    CaptureZqMouse(windowB);
    auto key = nuxo::VRefPtr<nuxo::VEvent>::Adopt(new nuxo::VEvent(nuxo::VEvent::kKey, nuxo::VEvent::kKeyDown));
    EXPECT_TRUE(dispatcher.DispatchKeyEvent(windowA, key.Get()));
    EXPECT_EQ(Take(b).size(), 1u);
    auto up = MouseEvent(nuxo::VEvent::kMouseUp);
    up->SetTicks(4242);
    EXPECT_TRUE(dispatcher.DispatchMouseEvent(windowB, up.Get()));
    EXPECT_EQ(fWindows->GetLastMouseUpTicksCount(), 4242u);
    Take(b);
    CaptureZqMouse(VWindow());

    // With a priority process (an event-call task) every click goes to it, wheels do not.
    setpriorityevent(c);
    EXPECT_TRUE(dispatcher.DispatchMouseEvent(windowA, MouseEvent(nuxo::VEvent::kMouseDown).Get()));
    EXPECT_TRUE(dispatcher.DispatchMouseEvent(windowB, MouseEvent(nuxo::VEvent::kMouseDown).Get()));
    EXPECT_EQ(QueueLength(c), 2);
    EXPECT_EQ(QueueLength(a), 0);
    auto wheel = nuxo::VRefPtr<nuxo::VEvent>::Adopt(new nuxo::VEvent(nuxo::VEvent::kWheel, 0));
    EXPECT_TRUE(dispatcher.DispatchWheelEvent(windowA, wheel.Get()));
    EXPECT_EQ(QueueLength(a), 1);
    // Passing an event on skips the priority process and goes to the target window's owner.
    events = Take(c);
    EXPECT_TRUE(processpostevent(events[1].Get()));
    EXPECT_EQ(QueueLength(b), 1);
    setpriorityevent(-1);
    // Without owner, nothing is dispatched.
    const VWindow stray = VWindow::Create(VRect(0, 0, 10, 10), 0, 0, nuxo::VString("stray"));
    fSystemWindows.push_back(stray);
    EXPECT_FALSE(dispatcher.DispatchMouseEvent(stray, MouseEvent(nuxo::VEvent::kMouseDown).Get()));
}

TEST_F(DispatchTest, FocusChangesCancelOutBeforeDelivery) {
    const int32_t a = StartIdle("A");
    RunPassesUntil([] { return VZqScheduler::sInstance->GetEventWaiters() == 1; });
    const VWindow window = Open(a);
    VZqWindowState* state = fWindows->FindState(window);
    ASSERT_TRUE(SetKeyboardFocusZq(window, false));
    EXPECT_EQ(state->fFocusInPending, 1);
    EXPECT_EQ(QueueLength(a), 1);
    // The process takes the focus event and clears what it read.
    Take(a);
    state->fFocusInPending = 0;
    // Lost and regained before the process ran: one event for the loss, none for the gain, and
    // the process finds no change.
    fWindows->WindowDidLoseSystemFocus(window);
    EXPECT_EQ(state->fFocusOutPending, 1);
    EXPECT_EQ(QueueLength(a), 1);
    fWindows->WindowDidTakeSystemFocus(window);
    EXPECT_EQ(QueueLength(a), 1);
    EXPECT_EQ(state->fFocusInPending, 0);
    EXPECT_EQ(state->fFocusOutPending, 0);
    EXPECT_TRUE(state->HasFocus());
    // Activation pairs cancel the same way.
    fWindows->WindowDidSystemActivate(window);
    fWindows->WindowDidSystemDeactivate(window);
    EXPECT_EQ(state->fActivationPending, 0);
    EXPECT_EQ(state->fDeactivationPending, 0);
    EXPECT_EQ(QueueLength(a), 2);
}

TEST_F(DispatchTest, EventScopeKeepsTheCommandUntilTheNextCall) {
    std::atomic<int32_t> step{0};
    nuxo::OsType seen = 0;
    int32_t refsWhileHeld = 0;
    bool secondWasNull = false;
    auto* options = new VTaskStartupOptions(0, nullptr, -1);
    VZqTaskConcrete* process = fTasks->CreateTask(
        [&](VZqTaskConcrete*, nuxo::IRefCountable*) {
            VZqEventScope scope;
            VZqCommand* command = nullptr;
            while (command == nullptr && fRelease.load() == 0)
                command = scope.RunEventLoopAndGetZqComand(nullptr);
            if (command == nullptr)
                return;
            seen = command->GetCode();
            // Only the scope's event holds the command now.
            refsWhileHeld = command->GetRefCount();
            step.store(1);
            // Waits that end without a command answer nothing.
            VZqCommand* next = nullptr;
            while (next == nullptr && step.load() == 1 && fRelease.load() == 0)
                next = scope.RunEventLoopAndGetZqComand(nullptr);
            secondWasNull = next == nullptr;
        },
        64 * 1024, nuxo::VString("Scope"), kTaskTypeNewProcess, options, nullptr, nullptr, nullptr, nullptr);
    options->Release();
    const int32_t number = process->GetNumber();
    RunPassesUntil([] { return VZqScheduler::sInstance->GetEventWaiters() == 1; });
    PostZqCommandTargetingProcess(number, MakeOsType("zzzz"), 1, 2, nuxo::VString("x"));
    RunPassesUntil([&] { return step.load() == 1; });
    EXPECT_EQ(seen, MakeOsType("zzzz"));
    EXPECT_EQ(refsWhileHeld, 1);
    step.store(2);
    WakeUpFiberEventQueue(number);
    RunPassesUntil([&] { return process->GetBaseTask()->GetState() == nuxo::TS_DEAD; });
    EXPECT_TRUE(secondWasNull);
    process->Release();
}

TEST(LegacyKeys, KeyMessagesAndModifiers) {
    struct Case {
        uint32_t fWindowsKey;
        char16_t fCharacter;
        uint32_t fCarried;
        uint16_t fMessage;
        bool fFunction;
    };
    const Case cases[] = {
        {0x70, 0, 0, 0x7A10, true},     // F1
        {0x74, 0, 0, 0x6010, true},     // F5
        {0x7E, 0, 0, 0x7110, true},     // F15
        {0x25, 0, 0, 0x7B1C, true},     // left arrow
        {0x22, 0, 0, 0x790C, true},     // page down
        {0x1B, 0, 0, 0x351B, true},     // escape
        {0x41, u'a', 0, 0x0061, false}, // a letter: its character
        {0x41, u'é', 0, 0x0000, false}, // no one-byte code
        {0x74, 0, 0x1234, 0x1234, false},  // a message carried by the event wins
    };
    for (const Case& c : cases) {
        auto event = nuxo::VRefPtr<nuxo::VEvent>::Adopt(new nuxo::VEvent(nuxo::VEvent::kKey, nuxo::VEvent::kKeyDown));
        event->SetWindowsKey(c.fWindowsKey);
        event->SetCharacter(c.fCharacter);
        event->SetKeyMessage(c.fCarried);
        bool function = false;
        EXPECT_EQ(GetKeyEventMacMessage(event.Get(), function, true), c.fMessage) << std::hex << c.fWindowsKey;
        EXPECT_EQ(function, c.fFunction) << std::hex << c.fWindowsKey;
    }
    auto click = nuxo::VRefPtr<nuxo::VEvent>::Adopt(new nuxo::VEvent(nuxo::VEvent::kMouse, nuxo::VEvent::kMouseDown));
    click->SetModifiers(kZqShiftKey);
    EXPECT_EQ(GetMouseEventMacModifiers(click.Get()), kZqShiftKey);
    click->SetButton(1);
    EXPECT_EQ(GetMouseEventMacModifiers(click.Get()), kZqShiftKey | kZqControlKey);
}
