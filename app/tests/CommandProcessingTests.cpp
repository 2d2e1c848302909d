// Commands that reach the application: menu commands posted to the front process, which takes
// them back through its event scope to the application's command processing, and the standard
// actions the application handles at the end of every chain.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "VZqActionUIState.h"
#include "VZqApplication.h"
#include "VZqScheduler.h"
#include "VZqTask.h"
#include "VZqTaskManager.h"
#include "ZqEventDispatch.h"
#include "ZqEvents.h"
#include "ZqNeighbourServices.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/XMacSystem.h"
#include "panelor/VCommand.h"

using nuxo::MakeOsType;
using nuxo::VString;

namespace {

// The core application, not started: it counts how it was asked to quit.
class CommandApplication : public VZqCoreApplication {
public:
    VString GetShortcutsFileName() const override { return VString("Shortcuts.xml"); }
    void QuitAsynchronously(const VString*) override { ++fQuits; }
    void ConfirmAndQuit() override { ++fConfirms; }

    std::atomic<int32_t> fQuits{0};
    std::atomic<int32_t> fConfirms{0};
};

class CommandProcessingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(nuxo::VTaskMgr::Init(nullptr, true));
        fTasks = new VZqTaskManager;
        initprocesses();
        TakeNeighbourCalls();
    }

    void TearDown() override {
        fRelease.store(1);
        for (int32_t number = 1; number < VZqScheduler::sInstance->GetTableSize(); ++number)
            WakeUpFiberEventQueue(number);
        RunPassesUntil([] { return !HasActiveZqTasks(); });
        for (int i = 0; i < 3; ++i)
            scanprocess(false, false);
        deinitprocesses();
        delete fTasks;
        EXPECT_TRUE(nuxo::VTaskMgr::KillAllTasks(20000));
        nuxo::VTaskMgr::DeInit();
    }

    template <class Done>
    void RunPassesUntil(Done inDone) {
        const int64_t end = ZqTime::Now() + int64_t(20) * 1000000000;
        while (!inDone() && ZqTime::Now() < end)
            scanprocess(true, true);
    }

    // The first process: it runs the event loop of a process without forms.
    void StartFrontProcess() {
        auto* options = new VTaskStartupOptions(0, nullptr, -1);
        VZqTaskConcrete* process = fTasks->CreateTask(
            [this](VZqTaskConcrete*, nuxo::IRefCountable*) {
                VZqEventScope scope;
                while (fRelease.load() == 0)
                    if (scope.RunEventLoop(nullptr))
                        ++fEvents;
            },
            64 * 1024, VString("First"), kTaskTypeNewProcess, options, nullptr, nullptr, nullptr, nullptr);
        options->Release();
        ASSERT_EQ(process->GetNumber(), 1);
        process->Release();
    }

    CommandApplication fApplication;
    VZqTaskManager* fTasks = nullptr;
    std::atomic<int32_t> fRelease{0};
    std::atomic<int32_t> fEvents{0};
};

// A user who answers every alert with the given button, and counts them.
class AnsweringUser : public nuxo::IUserAlertProvider {
public:
    explicit AnsweringUser(int32_t inAnswer) : fAnswer(inAnswer) { fPrevious = nuxo::XMacSystem::SetAlertProvider(this); }
    ~AnsweringUser() override { nuxo::XMacSystem::SetAlertProvider(fPrevious); }
    bool RunAlert(nuxo::VUserAlert*, int32_t& outResponse) override {
        ++fAsked;
        outResponse = fAnswer;
        return true;
    }
    bool PostAlert(nuxo::VUserAlert* inAlert) override {
        ++fAsked;
        inAlert->Answered(fAnswer);
        return true;
    }
    void CancelAlert(nuxo::VUserAlert*) override {}

    int32_t fAnswer;
    int32_t fAsked = 0;
    nuxo::IUserAlertProvider* fPrevious = nullptr;
};

nuxo::OsType Code(const char* inCode) {
    return nuxo::OsType(uint8_t(inCode[0])) << 24 | nuxo::OsType(uint8_t(inCode[1])) << 16 |
           nuxo::OsType(uint8_t(inCode[2])) << 8 | nuxo::OsType(uint8_t(inCode[3]));
}

bool Process(const char* inCode, int16_t inParam1 = 0, const char* inText = "") {
    auto command = nuxo::VRefPtr<VZqCommand>::Adopt(new VZqCommand(Code(inCode), inParam1, 0, VString(inText)));
    return VZqCoreApplication::sSingleton->ProcessZqCommand(command.Get());
}

}  // namespace

TEST_F(CommandProcessingTest, MenuQuitReachesTheApplicationThroughTheFrontProcess) {
    StartFrontProcess();
    // "CMD_QUIT" with -1 quits at once; with 0 it asks through ConfirmAndQuit.
    EXPECT_TRUE(fApplication.DoCommandTriggered(nuxo::VCommand(VString("CMD_QUIT")), nuxo::VCommandContext(-1)));
    RunPassesUntil([&] { return fApplication.fQuits.load() == 1; });
    EXPECT_EQ(fApplication.fQuits.load(), 1);
    EXPECT_EQ(fApplication.fConfirms.load(), 0);
    EXPECT_TRUE(fApplication.DoCommandTriggered(nuxo::VCommand(VString("cmd_quit")), nuxo::VCommandContext(0)));
    RunPassesUntil([&] { return fApplication.fConfirms.load() == 1; });
    EXPECT_EQ(fApplication.fConfirms.load(), 1);
    EXPECT_EQ(fApplication.fQuits.load(), 1);
    // A menu selection that maps to no command posts nothing; unknown identifiers are not taken.
    const int32_t events = fEvents.load();
    EXPECT_TRUE(fApplication.DoCommandTriggered(nuxo::VCommand(VString("CMD_MENU_SELECT")), nuxo::VCommandContext(3)));
    EXPECT_FALSE(fApplication.DoCommandTriggered(nuxo::VCommand(VString("CMD_OTHER")), nuxo::VCommandContext()));
    for (int i = 0; i < 5; ++i)
        scanprocess(true, true);
    EXPECT_EQ(fEvents.load(), events);
}

TEST_F(CommandProcessingTest, CodesTheBaseClassHandles) {
    struct Case {
        const char* fCode;
        int16_t fParam1;
        bool fHandled;
    };
    const Case cases[] = {
        {"HELP", 2, false}, {"HELP", 1, true}, {"HELP", 0, true}, {"PHLP", 0, true},  // no help book: still handled
        {"CLIP", 0, true},  {"WAIF", 0, true}, {"WMIA", 0, true}, {"WBAF", 0, true},
        {"WMIN", 0, true},  {"ToTa", 0, true}, {"MeTa", 0, true}, {"NeTa", 0, true},
        {"PrTa", 0, true},  {"cALL", 0, true}, {"fDAb", 0, false}, {"xxxx", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Process(c.fCode, c.fParam1), c.fHandled) << c.fCode << " " << c.fParam1;
    const std::vector<ZqNeighbourCall> calls = TakeNeighbourCalls();
    const std::vector<ZqNeighbourCall> expected = {
        {"ShowClipboardDialog", 0}, {"myCascadeWindows", 0}, {"CloseAutoCloseModelessDialogs", 0}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(fApplication.fQuits.load(), 0);
}

TEST_F(CommandProcessingTest, StandardActionsOfTheApplication) {
    StartFrontProcess();
    // "quit" asks first: declined, the program goes on, and the action counts as handled.
    {
        AnsweringUser user(nuxo::eAlertCancel);
        EXPECT_TRUE(Process("StdA", 0, "quit"));
        EXPECT_TRUE(fApplication.IAH_InvokeAction(VString("Quit")));
        EXPECT_EQ(user.fAsked, 2);
        EXPECT_EQ(fApplication.fQuits.load(), 0);
    }
    {
        AnsweringUser user(nuxo::eAlertOK);
        EXPECT_TRUE(fApplication.IAH_InvokeAction(VString("quit")));
        EXPECT_EQ(fApplication.fQuits.load(), 1);
    }
    EXPECT_FALSE(fApplication.IAH_InvokeAction(VString("copy")));
    // "showClipboard" posts 'CLIP' to the front process, which hands it back to the application.
    EXPECT_TRUE(fApplication.IAH_InvokeAction(VString("showClipboard")));
    RunPassesUntil([] {
        for (const ZqNeighbourCall& call : TakeNeighbourCalls())
            if (call.fWhat == "ShowClipboardDialog")
                return true;
        return false;
    });
    EXPECT_EQ(fEvents.load(), 1);

    VZqActionUIStateCollection actions;
    actions.Insert(VString("quit"), VZqUIState(VZqUIState::kVisible | VZqUIState::kEnabled));
    actions.Insert(VString("showClipboard"));
    fApplication.IAH_GetActionsStatus(actions);
    EXPECT_EQ(actions.GetActionState(VString("quit")).GetState(), 0x21u);
    EXPECT_TRUE(actions.GetActionState(VString("showClipboard")).IsEnabled());
    EXPECT_FALSE(actions.GetActionState(VString("showClipboard")).IsUnknownState());
    EXPECT_EQ(fApplication.IAH_GetNextActionHandler(), nullptr);
}
