// The command-line process object and its POSIX part. The signal handler only records the signal
// in a lock-free word and writes to an eventfd made once for the process and never closed, so a
// handler running late on another thread never writes into a descriptor reused for something
// else; the watcher thread does the printing and asks the process to quit.
#include "nuxo/VProcessIPC.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "nuxo/VCommandLineParser.h"
#include "nuxo/VFileSystemNotifier.h"
#include "nuxo/VSleepNotifier.h"
#include "nuxo/VTask.h"

namespace nuxo {

VProcessIPC* VProcessIPC::sInstance = nullptr;

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGQUIT};

std::atomic<int> sWakeEvent{-1};
std::atomic<uint32_t> sPendingSignals{0};
std::atomic<XPosixProcessIPC*> sHolder{nullptr};
struct sigaction sPrevious[3];
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

void SignalHandler(int inSignal) {
    int saved = errno;
    sPendingSignals.fetch_or(1u << inSignal);
    int event = sWakeEvent.load();
    if (event >= 0) {
        uint64_t one = 1;
        ssize_t written = write(event, &one, sizeof(one));
        (void)written;  // a full counter already wakes the watcher
    }
    errno = saved;
}

int ProcessWakeEvent() {
    int event = sWakeEvent.load();
    if (event < 0) {
        int made = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (made >= 0 && !sWakeEvent.compare_exchange_strong(event, made))
            close(made);
        event = sWakeEvent.load();
    }
    return event;
}

}  // namespace

// ---- XPosixProcessIPC

bool XPosixProcessIPC::Init() {
    XPosixProcessIPC* expected = nullptr;
    if (fInstalled || !sHolder.compare_exchange_strong(expected, this))
        return false;
    if (ProcessWakeEvent() < 0) {
        sHolder.store(nullptr);
        return false;
    }
    sPendingSignals.store(0);
    fInstalled = true;
    bool all = true;
    for (size_t i = 0; i < 3; ++i) {
        struct sigaction action;
        memset(&action, 0, sizeof(action));
        action.sa_handler = SignalHandler;
        sigemptyset(&action.sa_mask);
        // Each blocks the other two while it runs; a second SIGQUIT takes the default action.
        for (int other : kSignals) {
            if (other != kSignals[i])
                sigaddset(&action.sa_mask, other);
        }
        action.sa_flags = SA_RESTART | (kSignals[i] == SIGQUIT ? SA_RESETHAND : 0);
        if (sigaction(kSignals[i], &action, &sPrevious[i]) != 0) {
            sPrevious[i].sa_handler = SIG_ERR;
            all = false;
        }
    }
    try {
        fThread = std::thread([this] { _Watch(); });
    } catch (const std::system_error&) {
        all = false;
    }
    return all;
}

XPosixProcessIPC::~XPosixProcessIPC() {
    if (!fInstalled)
        return;
    for (size_t i = 0; i < 3; ++i) {
        if (sPrevious[i].sa_handler != SIG_ERR)
            sigaction(kSignals[i], &sPrevious[i], nullptr);
    }
    fStop.store(true);
    uint64_t one = 1;
    ssize_t written = write(sWakeEvent.load(), &one, sizeof(one));
    (void)written;
    if (fThread.joinable())
        fThread.join();
    sHolder.store(nullptr);
}

void XPosixProcessIPC::_Watch() {
    struct pollfd event = {sWakeEvent.load(), POLLIN, 0};
    while (!fStop.load()) {
        if (poll(&event, 1, -1) < 0 && errno != EINTR)
            break;
        uint64_t count;
        ssize_t drained = read(event.fd, &count, sizeof(count));
        (void)drained;
        uint32_t signals = sPendingSignals.exchange(0);
        VProcess* process = VProcess::sInstance;
        if (signals == 0 || process == nullptr || fStop.load())
            continue;
        if ((signals & (1u << SIGINT)) != 0) {
            fputs(kControlCLine, stdout);
            fputc('\n', stdout);
            fflush(stdout);
        }
        process->QuitAsynchronously(nullptr);
    }
}

// ---- VProcessIPC

VProcessIPC::VProcessIPC() { sInstance = this; }

VProcessIPC::~VProcessIPC() {
    delete fFileSystemNotifier;
    fFileSystemNotifier = nullptr;
    delete fSleepNotifier;
    fSleepNotifier = nullptr;
    delete fPosix;
    fPosix = nullptr;
    sInstance = nullptr;
}

bool VProcessIPC::Init(uint32_t inFlags) {
    if (fInitDone)
        return fInitSucceeded;
    fInitSucceeded = VProcess::Init(inFlags);
    if (!fInitSucceeded) {
        fExitStatus = 1;
        return false;
    }
    fInitDone = true;

    // The process serial number that a launch service may add is no argument of the program.
    std::vector<VString> arguments;
    for (int32_t i = 0; i < sProcessCommandLineArgc && sProcessCommandLineArgv != nullptr; ++i) {
        const char* argument = sProcessCommandLineArgv[i];
        if (argument != nullptr && strncmp(argument, "-psn_", 5) != 0)
            arguments.emplace_back(argument);
    }
    int32_t parsed;
    {
        VCommandLineParser parser(arguments);
        parsed = DoParseCommandLine(parser);
    }
    fExitStatus = (parsed == 0 || parsed == 2) ? 0 : 1;
    fInitSucceeded = parsed == 0;
    if (parsed != 0)
        return false;

    fPosix = new XPosixProcessIPC;
    fInitSucceeded = fPosix->Init();
    if (!fInitSucceeded) {
        fExitStatus = 1;
        return false;
    }
    if ((inFlags & kWithFileSystemNotifications) != 0)
        fFileSystemNotifier = new VFileSystemNotifier;
    fSleepNotifier = new VSleepNotifier;
    fSleepNotifier->Init();  // without it the program runs, its error left on the stack
    return true;
}

void VProcessIPC::DoRun() {
    while (IsRunning())
        VTask::ExecuteMessagesWithTimeout(100, true);
}

// ---- instances

VFileSystemNotifier* VFileSystemNotifier::Instance() {
    return VProcessIPC::sInstance == nullptr ? nullptr : VProcessIPC::sInstance->GetFileSystemNotifier();
}

VSleepNotifier* VSleepNotifier::Instance() {
    return VProcessIPC::sInstance == nullptr ? nullptr : VProcessIPC::sInstance->GetSleepNotifier();
}

}  // namespace nuxo
