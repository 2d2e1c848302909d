// The process object of a program started from a command line: it parses the command line through
// the program's DoParseCommandLine, quits on SIGTERM, SIGINT and SIGQUIT, serves the main task's
// messages until asked to quit, and keeps the exit status that main returns.
// Signal handlers only set a flag and wake a watcher thread through an eventfd; the thread asks
// the process to quit. A second SIGQUIT ends the program by the system's default action.
#pragma once

#include <atomic>
#include <thread>

#include "nuxo/VObject.h"
#include "nuxo/VProcess.h"

namespace nuxo {

class VCommandLineParser;
class VFileSystemNotifier;
class VSleepNotifier;

// The POSIX part: the signal handlers and the thread that turns a signal into a quit request.
class XPosixProcessIPC : public VObject {
public:
    XPosixProcessIPC() = default;
    // Puts the previous handlers back and stops the thread.
    ~XPosixProcessIPC() override;
    XPosixProcessIPC(const XPosixProcessIPC&) = delete;
    XPosixProcessIPC& operator=(const XPosixProcessIPC&) = delete;

    // True when all three handlers were installed. One object at a time may hold them.
    bool Init();

    // The line printed when SIGINT asks the program to quit.
    static constexpr const char* kControlCLine = "\n (ctrl-c has been received - quit)\n";

private:
    void _Watch();

    bool fInstalled = false;
    std::thread fThread;
    std::atomic<bool> fStop{false};
};

class VProcessIPC : public VProcess {
public:
    // Flag of Init: make the file-system notifier.
    static constexpr uint32_t kWithFileSystemNotifications = 0x40;

    VProcessIPC();
    // Deletes the file-system notifier, the sleep notifier and the POSIX part, in that order.
    ~VProcessIPC() override;

    // The start-up of the process object, then the command line ("-psn_" arguments left out),
    // the signal handlers, the file-system notifier when asked, and the sleep notifier. False
    // ends the program with GetExitStatus: 0 after a help, 1 after an error.
    bool Init(uint32_t inFlags) override;
    // Declares the program's options and returns what the parser's Parse returned: 0 go on,
    // 1 error, 2 help (or a request that ends the program successfully).
    virtual int32_t DoParseCommandLine(VCommandLineParser& /*ioParser*/) { return 0; }

    int32_t GetExitStatus() const { return fExitStatus; }
    void SetExitStatus(int32_t inStatus) { fExitStatus = inStatus; }
    VFileSystemNotifier* GetFileSystemNotifier() const { return fFileSystemNotifier; }
    VSleepNotifier* GetSleepNotifier() const { return fSleepNotifier; }

    static VProcessIPC* sInstance;

protected:
    // Executes the main task's messages, 100 ms at a time, while the process runs.
    void DoRun() override;

private:
    bool fInitDone = false;
    bool fInitSucceeded = false;
    XPosixProcessIPC* fPosix = nullptr;                    // owned
    VFileSystemNotifier* fFileSystemNotifier = nullptr;    // owned
    VSleepNotifier* fSleepNotifier = nullptr;              // owned
    int32_t fExitStatus = 1;
};

}  // namespace nuxo
