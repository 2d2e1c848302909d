// The command-line process object: its command line (the launch service's "-psn_" argument left
// out, help and errors ending the start-up with their exit statuses), the three quit signals,
// the main loop; and the sleep notifier: its registry, the order and safety of its calls, the
// debug handler, no system bus, and the whole exchange with a stand-in systemd-logind on a
// private bus (PrepareForSleep both ways, the delay inhibitor let go of and taken again).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VCommandLineParser.h"
#include "nuxo/VDebugMgr.h"
#include "nuxo/VFileSystemNotifier.h"
#include "nuxo/VLogger.h"
#include "nuxo/VProcessIPC.h"
#include "nuxo/VSleepNotifier.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

extern char** environ;

using namespace nuxo;
using nuxo::test::FileText;
using nuxo::test::PutFile;
using nuxo::test::ScopedEnv;
using nuxo::test::ScratchFolder;

namespace {

constexpr auto kDeadline = std::chrono::seconds(30);

// Executes the main task's messages until the predicate holds; false after the deadline.
bool WaitFor(const std::function<bool()>& inDone) {
    auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!inDone()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (VTaskMgr::sInstanceInited.load() && VTask::GetCurrent() != nullptr)
            VTask::ExecuteMessagesWithTimeout(20, false);
        else
            usleep(20000);
    }
    return true;
}

class TestProgram : public VProcessIPC {
public:
    int32_t DoParseCommandLine(VCommandLineParser& ioParser) override {
        ioParser.AddOption(u'v', "verbose", "Say more", fVerbose);
        return ioParser.Parse();
    }
    bool fVerbose = false;
};

// Stores a command line as main does, for one test.
class StCommandLine {
public:
    explicit StCommandLine(std::vector<std::string> inArguments) : fStorage(std::move(inArguments)) {
        for (std::string& argument : fStorage)
            fPointers.push_back(argument.data());
        fPointers.push_back(nullptr);
        fOldArgc = sProcessCommandLineArgc;
        fOldArgv = sProcessCommandLineArgv;
        sProcessCommandLineArgc = int32_t(fStorage.size());
        sProcessCommandLineArgv = fPointers.data();
    }
    ~StCommandLine() {
        sProcessCommandLineArgc = fOldArgc;
        sProcessCommandLineArgv = fOldArgv;
    }

private:
    std::vector<std::string> fStorage;
    std::vector<char*> fPointers;
    int32_t fOldArgc;
    char** fOldArgv;
};

class ProcessIPCTest : public ::testing::Test {
protected:
    void SetUp() override { VDebugMgr::Get()->_Reset(); }
    void TearDown() override { End(); }
    // A program started with inArguments; Init's answer.
    bool Start(std::vector<std::string> inArguments, uint32_t inFlags = 0) {
        StCommandLine line(std::move(inArguments));
        fProgram = new TestProgram;
        return fProgram->Init(inFlags);
    }
    void End() {
        if (fProgram == nullptr)
            return;
        EXPECT_TRUE(VTaskMgr::KillAllTasks(20000));
        delete fProgram;
        fProgram = nullptr;
    }

    ScratchFolder fDir;
    // No system bus unless a test makes one: the program must run without it.
    ScopedEnv fBus{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + fDir.Posix("no-bus")};
    TestProgram* fProgram = nullptr;
};

TEST_F(ProcessIPCTest, CommandLineDecidesWhetherTheProgramRuns) {
    struct Case {
        std::vector<std::string> fArguments;
        bool fRuns;
        int32_t fExitStatus;
        bool fVerbose;
    };
    const Case cases[] = {
        {{"prog", "-psn_0_12345", "-v"}, true, 0, true},  // the serial number is no argument
        {{"prog"}, true, 0, false},
        {{"prog", "--help"}, false, 0, false},
        {{"prog", "--bogus"}, false, 1, false},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Start(c.fArguments), c.fRuns) << c.fArguments.back();
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(fProgram->GetExitStatus(), c.fExitStatus) << c.fArguments.back();
        EXPECT_EQ(fProgram->fVerbose, c.fVerbose) << c.fArguments.back();
        EXPECT_EQ(fProgram->Init(0), c.fRuns) << "a second Init answers the same";
        EXPECT_EQ(VProcessIPC::sInstance, fProgram);
        End();
        EXPECT_EQ(VProcessIPC::sInstance, nullptr);
    }
}

TEST_F(ProcessIPCTest, EachQuitSignalEndsTheMainLoop) {
    for (int signal : {SIGTERM, SIGINT, SIGQUIT}) {
        ASSERT_TRUE(Start({"prog"}));
        EXPECT_TRUE(fProgram->IsRunning());
        testing::internal::CaptureStdout();
        ASSERT_EQ(kill(getpid(), signal), 0);
        EXPECT_TRUE(WaitFor([&] { return !fProgram->IsRunning(); })) << strsignal(signal);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, signal == SIGINT ? std::string(XPosixProcessIPC::kControlCLine) + "\n" : std::string())
            << strsignal(signal);
        End();
    }
    // The handlers are gone with the program: the default ones are back.
    struct sigaction current;
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST_F(ProcessIPCTest, RunServesMessagesUntilAskedToQuit) {
    ASSERT_TRUE(Start({"prog"}));
    bool served = false;
    VFunctionMessage::PostToMainTask([&] {
        served = true;
        kill(getpid(), SIGTERM);
    });
    fProgram->Run();
    EXPECT_TRUE(served);
    EXPECT_FALSE(fProgram->IsRunning());
}

TEST_F(ProcessIPCTest, NotifiersComeWithTheProgram) {
    ASSERT_TRUE(Start({"prog"}));
    EXPECT_EQ(VFileSystemNotifier::Instance(), nullptr);
    // No system bus: the program runs without sleep notifications, the reason on the stack.
    ASSERT_NE(VSleepNotifier::Instance(), nullptr);
    EXPECT_EQ(VTask::GetLastError(), VE_SLEEP_NOTIFICATIONS_UNAVAILABLE);
    End();
    EXPECT_EQ(VSleepNotifier::Instance(), nullptr);
    ASSERT_TRUE(Start({"prog"}, VProcessIPC::kWithFileSystemNotifications));
    EXPECT_NE(VFileSystemNotifier::Instance(), nullptr);
}

// ---- sleep handlers

class RecordingSleepHandler : public VObject, public VSleepNotifier::ISleepHandler {
public:
    RecordingSleepHandler(std::vector<std::string>& ioJournal, std::string inName)
        : fJournal(ioJournal), fName(std::move(inName)) {}
    void OnSleepNotification() override {
        fJournal.push_back(fName + " sleep");
        fTask = VTask::GetCurrent();
        if (fOnSleep)
            fOnSleep();
    }
    void OnWakeUp() override {
        fJournal.push_back(fName + " wake");
        fTask = VTask::GetCurrent();
    }
    VString GetInfoTag() const override { return VString(fName.c_str()); }

    std::vector<std::string>& fJournal;
    std::string fName;
    std::function<void()> fOnSleep;
    VTask* fTask = nullptr;
};

TEST(SleepNotifier, RegistryKeepsOneReferencePerHandler) {
    std::vector<std::string> journal;
    auto* a = new RecordingSleepHandler(journal, "a");
    VSleepNotifier notifier;
    EXPECT_EQ(notifier.RegisterSleepHandler(nullptr), MakeNuxoError(3));
    EXPECT_EQ(notifier.UnregisterSleepHandler(nullptr), MakeNuxoError(3));
    EXPECT_EQ(notifier.RegisterSleepHandler(a), VE_OK);
    EXPECT_EQ(notifier.RegisterSleepHandler(a), VE_OK);
    EXPECT_EQ(a->GetRefCount(), 2);
    notifier.HaveSleepNotification();
    EXPECT_EQ(journal, std::vector<std::string>({"a sleep"}));
    EXPECT_EQ(notifier.UnregisterSleepHandler(a), VE_OK);
    EXPECT_EQ(notifier.UnregisterSleepHandler(a), VE_OK);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(notifier.RegisterSleepHandler(a), VE_OK);
    EXPECT_EQ(notifier.UnregisterSleepHandlers(), VE_OK);
    EXPECT_EQ(a->GetRefCount(), 1);
    a->Release();
}

TEST(SleepNotifier, HandlersRunInAddressOrderAndOneUnregisteredMeanwhileIsSkipped) {
    std::vector<std::string> journal;
    std::vector<RecordingSleepHandler*> handlers;
    for (const char* name : {"a", "b", "c"})
        handlers.push_back(new RecordingSleepHandler(journal, name));
    std::sort(handlers.begin(), handlers.end());
    VSleepNotifier notifier;
    for (RecordingSleepHandler* handler : handlers)
        notifier.RegisterSleepHandler(handler);
    // The first drops the last and lets go of its own reference to it: it must not be called,
    // nor destroyed while the notification still holds it.
    RecordingSleepHandler* last = handlers[2];
    handlers[0]->fOnSleep = [&] {
        notifier.UnregisterSleepHandler(last);
        last->Release();
    };
    notifier.HaveSleepNotification();
    EXPECT_EQ(journal, std::vector<std::string>({handlers[0]->fName + " sleep", handlers[1]->fName + " sleep"}));
    journal.clear();
    notifier.HaveWakeupNotification();
    EXPECT_EQ(journal, std::vector<std::string>({handlers[0]->fName + " wake", handlers[1]->fName + " wake"}));
    notifier.UnregisterSleepHandlers();
    handlers[0]->Release();
    handlers[1]->Release();
}

class SleepDebugHandlerTest : public nuxo_test::ProcessTest {
protected:
    uint32_t InitFlags() const override { return VProcess::kWithLogger; }
};

TEST_F(SleepDebugHandlerTest, WritesTraceLinesToTheProcessLog) {
    VLogger* logger = fProcess->GetLogger();
    auto* handler = new VSleepDebugHandler;
    EXPECT_TRUE(handler->GetInfoTag().EqualToString(VString("VSleepDebugHandler"), true));
    std::vector<const VValueBag*> bags;
    handler->OnSleepNotification();  // trace is off by default
    EXPECT_EQ(logger->Read(bags, false), 0);
    logger->WithTrace(true);
    handler->OnSleepNotification();
    handler->OnWakeUp();
    ASSERT_EQ(logger->Read(bags, false), 2);
    const char* expected[] = {"System is going to sleep", "System woke up"};
    for (size_t i = 0; i < 2; ++i) {
        VString message, source;
        bags[i]->GetAttribute(ILoggerBagKeys::message, message);
        bags[i]->GetAttribute(ILoggerBagKeys::source, source);
        EXPECT_TRUE(message.EqualToString(VString(expected[i]), true)) << i;
        EXPECT_TRUE(source.EqualToString(VString("testSleepNotifications"), true)) << i;
        EXPECT_EQ(ILoggerBagKeys::GetLevel(*bags[i]), uint32_t(EML_Trace));
        bags[i]->Release();
    }
    handler->Release();
}

// ---- a private bus with a stand-in systemd-logind

// dbus-daemon on a socket in a scratch folder, ended with the object.
class PrivateBus {
public:
    explicit PrivateBus(const ScratchFolder& inDir) {
        fSocket = inDir.Posix("bus");
        std::string config = inDir.Posix("bus.conf");
        PutFile(config,
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>custom</type><listen>unix:path=" + fSocket + "</listen><auth>EXTERNAL</auth>"
                "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
                "<allow receive_sender=\"*\"/></policy></busconfig>\n");
        std::string configArgument = "--config-file=" + config;
        char* argv[] = {const_cast<char*>("dbus-daemon"), configArgument.data(), const_cast<char*>("--nofork"),
                        const_cast<char*>("--nopidfile"), nullptr};
        if (posix_spawnp(&fPid, "dbus-daemon", nullptr, nullptr, argv, environ) != 0)
            fPid = -1;
        // The socket file appears when the daemon binds, before it listens: wait until it accepts.
        auto end = std::chrono::steady_clock::now() + kDeadline;
        while (fPid > 0 && !fUp && std::chrono::steady_clock::now() < end) {
            fUp = _Accepts();
            if (!fUp)
                usleep(10000);
        }
    }
    ~PrivateBus() {
        if (fPid > 0) {
            kill(fPid, SIGTERM);
            waitpid(fPid, nullptr, 0);
        }
    }
    bool IsUp() const { return fUp; }
    std::string Address() const { return "unix:path=" + fSocket; }

private:
    bool _Accepts() const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fSocket.size() >= sizeof(address.sun_path))
            return false;
        fSocket.copy(address.sun_path, fSocket.size());
        int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (probe < 0)
            return false;
        bool accepted = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        close(probe);
        return accepted;
    }

    pid_t fPid = -1;
    bool fUp = false;
    std::string fSocket;
};

// Owns org.freedesktop.login1: hands out inhibitors (pipes whose read ends it keeps) and
// announces sleep and wake. All bus work happens on its own thread.
class FakeLogind {
public:
    explicit FakeLogind(const std::string& inAddress) {
        fReady = sd_bus_new(&fBus) >= 0 && sd_bus_set_address(fBus, inAddress.c_str()) >= 0 &&
                 sd_bus_set_bus_client(fBus, 1) >= 0 && sd_bus_start(fBus) >= 0 &&
                 sd_bus_add_object_vtable(fBus, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                          kTable, this) >= 0 &&
                 sd_bus_request_name(fBus, "org.freedesktop.login1", 0) >= 0;
        if (fReady)
            fThread = std::thread([this] { _Loop(); });
    }
    ~FakeLogind() {
        fStop.store(true);
        if (fThread.joinable())
            fThread.join();
        sd_bus_flush_close_unref(fBus);
        for (int descriptor : fInhibitors)
            close(descriptor);
    }
    bool IsReady() const { return fReady; }
    void Announce(bool inSleeping) { fAnnounce.store(inSleeping ? 1 : 2); }
    int CountInhibitors() {
        std::lock_guard<std::mutex> lock(fMutex);
        return int(fInhibitors.size());
    }
    // Whether every holder of the n-th inhibitor has let go of it.
    bool IsReleased(int inIndex) {
        int descriptor;
        {
            std::lock_guard<std::mutex> lock(fMutex);
            descriptor = fInhibitors.at(size_t(inIndex));
        }
        struct pollfd event = {descriptor, POLLIN, 0};
        return poll(&event, 1, 0) == 1 && (event.revents & POLLHUP) != 0;
    }

private:
    static int Inhibit(sd_bus_message* inCall, void* inSelf, sd_bus_error*) {
        auto* self = static_cast<FakeLogind*>(inSelf);
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return -errno;
        int result = sd_bus_reply_method_return(inCall, "h", ends[1]);
        close(ends[1]);
        std::lock_guard<std::mutex> lock(self->fMutex);
        self->fInhibitors.push_back(ends[0]);
        return result;
    }
    void _Loop() {
        while (!fStop.load()) {
            if (int announce = fAnnounce.exchange(0))
                sd_bus_emit_signal(fBus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                   "PrepareForSleep", "b", announce == 1 ? 1 : 0);
            while (sd_bus_process(fBus, nullptr) > 0) {
            }
            sd_bus_wait(fBus, 20000);
        }
    }
    static const sd_bus_vtable kTable[];

    sd_bus* fBus = nullptr;
    bool fReady = false;
    std::thread fThread;
    std::atomic<bool> fStop{false};
    std::atomic<int> fAnnounce{0};
    std::mutex fMutex;
    std::vector<int> fInhibitors;
};

const sd_bus_vtable FakeLogind::kTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", FakeLogind::Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
    SD_BUS_VTABLE_END,
};

TEST_F(ProcessIPCTest, LogindSleepAndWakeReachTheHandlersOnTheMainTask) {
    PrivateBus bus(fDir);
    if (!bus.IsUp())
        GTEST_SKIP() << "dbus-daemon could not be started";
    ScopedEnv address("DBUS_SYSTEM_BUS_ADDRESS", bus.Address());
    FakeLogind logind(bus.Address());
    ASSERT_TRUE(logind.IsReady());

    ASSERT_TRUE(Start({"prog"}));
    VSleepNotifier* notifier = VSleepNotifier::Instance();
    ASSERT_NE(notifier, nullptr);
    EXPECT_EQ(VTask::GetLastError(), VE_OK);
    // A delay inhibitor is taken at once.
    ASSERT_TRUE(WaitFor([&] { return logind.CountInhibitors() == 1; }));
    EXPECT_FALSE(logind.IsReleased(0));

    std::vector<std::string> journal;
    auto* handler = new RecordingSleepHandler(journal, "h");
    notifier->RegisterSleepHandler(handler);

    logind.Announce(true);
    ASSERT_TRUE(WaitFor([&] { return journal.size() == 1; }));
    EXPECT_EQ(journal[0], "h sleep");
    EXPECT_EQ(handler->fTask, VTask::GetMain());
    // Once the handlers are done the machine may sleep.
    EXPECT_TRUE(WaitFor([&] { return logind.IsReleased(0); }));

    logind.Announce(false);
    ASSERT_TRUE(WaitFor([&] { return journal.size() == 2; }));
    EXPECT_EQ(journal[1], "h wake");
    EXPECT_EQ(handler->fTask, VTask::GetMain());
    // Awake again: the next sleep waits for the handlers too.
    EXPECT_TRUE(WaitFor([&] { return logind.CountInhibitors() == 2; }));

    notifier->UnregisterSleepHandler(handler);
    handler->Release();
    End();
}

}  // namespace
