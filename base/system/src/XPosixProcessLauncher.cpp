// Starting, feeding, reading and ending child processes on Linux.
// A child that a launcher lets go of while it still runs is reaped by one thread waiting on the
// pidfds of all such children, so no zombie waits for the next start. Children start with every signal at its default
// (SIGPIPE included) and with no descriptor of ours but their three standard streams.
#include "nuxo/XPosixProcessLauncher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "nuxo/StStringConverter.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VSystem.h"
#include "nuxo/VTaskMgr.h"

extern char** environ;

namespace nuxo {

namespace {


int PidFdOpen(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }
int PidFdSignal(int pidFd, int signal) { return int(syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0)); }

std::string Utf8(const VString& text) {
    StStringConverter<char> converter(text, VTC_UTF_8, eCRM_NONE);
    return std::string(converter.GetCPointer() != nullptr ? converter.GetCPointer() : "", converter.GetSize());
}

int32_t StatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return XPosixProcessLauncher::kEndedBySignal;
    return 0;  // only stopped
}

// Reaps the children nobody waits for any more, each as soon as it ends: one thread polls their
// pidfds. Only that thread reaps them, so the ID it waits for cannot belong to a newer child yet.
// The reaper is a static object whose destructor stops and joins that thread, so nothing touches
// its set once the set is gone at exit.
class Reaper {
public:
    static Reaper& Get() {
        static Reaper sReaper;
        return sReaper;
    }

    // Takes the pidfd, closed once the child is reaped.
    void Add(pid_t pid, int pidFd) {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fStopping || fWake < 0) {
            close(pidFd);  // at exit: the system reaps what remains
            return;
        }
        fChildren[pid] = pidFd;
        if (fThread == nullptr) {
            fThread = new std::thread([this] { Run(); });
            fOwner = getpid();
        }
        Wake();
    }

private:
    Reaper() : fWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Reaper() {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fStopping = true;
            Wake();
        }
        // A forked child that exits has a copy of the object but not the thread: nothing to join.
        if (fThread != nullptr && fOwner == getpid()) {
            fThread->join();
            delete fThread;
        }
        for (const auto& child : fChildren) close(child.second);
        if (fWake >= 0) close(fWake);
    }

    void Wake() {
        uint64_t one = 1;
        if (fWake >= 0 && write(fWake, &one, sizeof one) < 0) {
            // The counter is full: the thread is awake already.
        }
    }

    void Run() {
        std::vector<pollfd> polled;
        std::vector<pid_t> pids;
        for (;;) {
            polled.assign(1, pollfd{fWake, POLLIN, 0});
            pids.assign(1, 0);
            {
                std::lock_guard<std::mutex> lock(fMutex);
                if (fStopping) return;
                for (const auto& child : fChildren) {
                    polled.push_back(pollfd{child.second, POLLIN, 0});
                    pids.push_back(child.first);
                }
            }
            while (poll(polled.data(), nfds_t(polled.size()), -1) < 0 && errno == EINTR) {
            }
            uint64_t count;
            while (read(fWake, &count, sizeof count) > 0) {
            }
            std::lock_guard<std::mutex> lock(fMutex);
            for (size_t i = 1; i < polled.size(); ++i) {
                if (polled[i].revents == 0) continue;
                int status;
                waitpid(pids[i], &status, WNOHANG);
                close(polled[i].fd);
                fChildren.erase(pids[i]);
            }
        }
    }

    std::mutex fMutex;
    std::map<pid_t, int> fChildren;  // children let go, with their pidfds
    std::thread* fThread = nullptr;  // started with the first child
    pid_t fOwner = 0;                // the process that started it
    bool fStopping = false;
    int fWake;  // an eventfd that makes the thread read the set again, or stop
};

void ReapLater(pid_t pid, int pidFd) { Reaper::Get().Add(pid, pidFd); }

bool WaitReadable(int fd, int32_t timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int got;
    while ((got = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    return got > 0;
}

}  // namespace

// Kills the child's group after its delay unless cancelled; it owns duplicates of the descriptors
// it polls, so it may outlive the launcher.
struct XPosixProcessLauncher::Watchdog {
    std::atomic<bool> fFired{false};
    int fCancel[2] = {-1, -1};
};

XPosixProcessLauncher::XPosixProcessLauncher() = default;

XPosixProcessLauncher::~XPosixProcessLauncher() {
    if (fRunning && (fPid <= 0 || !_Collect())) Shutdown(false, false);
    _ReapEnded();
    _JoinReaders();
    if (fWatchdog) _Close(fWatchdog->fCancel[1]);
    _ClosePipes();
    _Close(fPidFd);
}

// ----------------------------------------------------------------------------------------------
// Configuration
// ----------------------------------------------------------------------------------------------

void XPosixProcessLauncher::SetBinaryPath(const VString& path) {
    fProgram = path.IsNull() ? std::string() : Utf8(path);
    if (fArguments.empty())
        fArguments.push_back(path);
    else
        fArguments[0] = path;
}

std::vector<VString> XPosixProcessLauncher::CutCommandLine(const char* line) {
    std::vector<VString> result;
    const char* p = line;
    while (*p != 0) {
        while (*p == ' ') ++p;
        if (*p == 0) break;
        std::string argument;
        char quote = (*p == '"' || *p == '\'') ? *p : 0;
        if (quote != 0) ++p;
        while (*p != 0) {
            if (*p == '\\' && p[1] != 0) {
                argument.push_back(p[1]);
                p += 2;
                continue;
            }
            if (quote != 0 ? *p == quote : *p == ' ') break;
            argument.push_back(*p++);
        }
        // The character after a closing quote is a separator, whatever it is.
        if (quote != 0 && *p == quote) {
            ++p;
            if (*p != 0) ++p;
        }
        result.emplace_back(argument.c_str());
    }
    return result;
}

void XPosixProcessLauncher::CreateArgumentsFromFullCommandLine(const VString& commandLine) {
    fArguments.clear();
    if (commandLine.IsEmpty()) return;
    fArguments = CutCommandLine(Utf8(commandLine).c_str());
    if (!fArguments.empty()) fProgram = Utf8(fArguments[0]);
}

void XPosixProcessLauncher::AddArgument(const VString& argument, bool quote) {
    VString text = argument;
    if (quote) text = VString("\"").AppendString(argument).AppendUniChar(u'"');
    if (!text.IsEmpty()) fArguments.push_back(text);
}

void XPosixProcessLauncher::SetEnvironmentVariable(const VString& name, const VString& value) {
    if (!name.IsEmpty()) fEnvironment[name] = value;
}

void XPosixProcessLauncher::SetDefaultDirectory(const VFilePath& folder) {
    VString posix;
    if (!folder.GetPath().IsEmpty()) folder.GetPosixPath(posix);
    fFolder = posix.IsEmpty() ? std::string() : Utf8(posix);
}

// ----------------------------------------------------------------------------------------------
// Starting
// ----------------------------------------------------------------------------------------------

void XPosixProcessLauncher::_SearchProgram() {
    if (fProgram.empty() || fProgram[0] == '/') return;
    const char* search = getenv("PATH");
    if (search == nullptr) search = getenv("path");
    if (search == nullptr) return;
    struct stat info;
    if (stat(fProgram.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return;
    const char* p = search;
    while (true) {
        const char* end = strchr(p, ':');
        std::string joined(p, end != nullptr ? size_t(end - p) : strlen(p));
        joined.push_back('/');
        joined += fProgram;
        if (joined.size() < 1024 && stat(joined.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            fProgram = joined;
            return;
        }
        if (end == nullptr) return;
        p = end + 1;
    }
}

void XPosixProcessLauncher::_Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void XPosixProcessLauncher::_ClosePipes() {
    for (int* fd : {&fInRead, &fInWrite, &fOutRead, &fOutWrite, &fErrRead, &fErrWrite}) _Close(*fd);
}

int32_t XPosixProcessLauncher::Start(const VEnvironmentMap& environment) {
    _SearchProgram();
    _JoinReaders();
    _ClosePipes();
    _Close(fPidFd);

    int fds[2];
    if (fRedirectInput) {
        if (pipe2(fds, O_CLOEXEC) != 0) return -1;
        fInRead = fds[0];
        fInWrite = fds[1];
    }
    if (fRedirectOutput) {
        if (pipe2(fds, O_CLOEXEC) != 0) {
            _ClosePipes();
            return -1;
        }
        fOutRead = fds[0];
        fOutWrite = fds[1];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            _ClosePipes();
            return -1;
        }
        fErrRead = fds[0];
        fErrWrite = fds[1];
        fcntl(fOutRead, F_SETFL, fcntl(fOutRead, F_GETFL) | O_NONBLOCK);
        fcntl(fErrRead, F_SETFL, fcntl(fErrRead, F_GETFL) | O_NONBLOCK);
    }

    // The pipes are close-on-exec; dup2 gives the child its own copies as 0, 1 and 2.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    int error = posix_spawn_file_actions_init(&actions);
    if (error == 0 && fRedirectInput) error = posix_spawn_file_actions_adddup2(&actions, fInRead, 0);
    if (error == 0 && fRedirectOutput) error = posix_spawn_file_actions_adddup2(&actions, fOutWrite, 1);
    if (error == 0 && fRedirectOutput) error = posix_spawn_file_actions_adddup2(&actions, fErrWrite, 2);
    if (error == 0 && !fFolder.empty()) error = posix_spawn_file_actions_addchdir_np(&actions, fFolder.c_str());
    if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    bool attributesMade = false;
    if (error == 0) {
        error = posix_spawnattr_init(&attributes);
        attributesMade = error == 0;
    }
    sigset_t empty, all;
    sigemptyset(&empty);
    sigfillset(&all);
    if (error == 0)
        error = posix_spawnattr_setflags(&attributes,
                                         POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &empty);
    if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &all);
    if (error == 0) error = posix_spawnattr_setpgroup(&attributes, 0);
    if (error != 0) {
        syslog(LOG_ERR, "init_pipes error");
        posix_spawn_file_actions_destroy(&actions);
        if (attributesMade) posix_spawnattr_destroy(&attributes);
        _ClosePipes();
        return error;
    }

    std::vector<std::string> argumentTexts;
    for (const VString& argument : fArguments) argumentTexts.push_back(Utf8(argument));
    std::vector<char*> argv;
    for (std::string& text : argumentTexts) argv.push_back(text.data());
    argv.push_back(nullptr);

    _ReapEnded();

    std::vector<std::string> environmentTexts;
    std::vector<char*> envp;
    char** childEnvironment = environ;
    if (!environment.empty()) {
        for (const auto& [name, value] : environment) {
            if (name.IsEmpty()) continue;
            environmentTexts.push_back(Utf8(name) + "=" + Utf8(value));
        }
        for (std::string& text : environmentTexts) envp.push_back(text.data());
        envp.push_back(nullptr);
        childEnvironment = envp.data();
    }

    fRunning = true;
    fExitStatus = 0;
    pid_t pid = 0;
    error = posix_spawn(&pid, fProgram.c_str(), &actions, &attributes, argv.data(), childEnvironment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        fRunning = false;
        _ClosePipes();
        return error;
    }
    fPid = pid;
    fProcessGroup = -pid;
    fPidFd = PidFdOpen(pid);
    _Close(fInRead);
    _Close(fOutWrite);
    _Close(fErrWrite);

    if (fWatchdog) _Close(fWatchdog->fCancel[1]);
    fWatchdog.reset();
    if (fWaitClosing >= 1 && fWaitClosing < kWaitForever && fPidFd >= 0) {
        auto watchdog = std::make_shared<Watchdog>();
        if (pipe2(watchdog->fCancel, O_CLOEXEC) == 0) {
            fWatchdog = watchdog;
            int pidFd = dup(fPidFd);
            int cancel = watchdog->fCancel[0];
            int32_t delay = fWaitClosing;
            std::thread([watchdog, pidFd, cancel, delay, pid] {
                pollfd p[2] = {{pidFd, POLLIN, 0}, {cancel, POLLIN, 0}};
                int got;
                while ((got = poll(p, 2, delay)) < 0 && errno == EINTR) {
                }
                // Only a child that has not even exited still leads its group, so the group ID
                // cannot have been reused.
                if (got == 0) {
                    watchdog->fFired = true;
                    killpg(pid, SIGKILL);
                    PidFdSignal(pidFd, SIGKILL);
                }
                close(pidFd);
                close(cancel);
            }).detach();
        }
    }
    return 0;
}

// ----------------------------------------------------------------------------------------------
// State of the child
// ----------------------------------------------------------------------------------------------

void XPosixProcessLauncher::_Record(int status) {
    fExitStatus = StatusOf(status);
    _EndChild();
}

void XPosixProcessLauncher::_EndChild() {
    fRunning = false;
    fPid = 0;
    _Close(fPidFd);
}

bool XPosixProcessLauncher::_Collect() {
    if (fKillTree && fPid > 0) {
        // Observed without reaping: the zombie keeps the group's ID ours until _ReapEnded.
        siginfo_t info{};
        if (waitid(P_PID, id_t(fPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == fPid) {
            fExitStatus = info.si_code == CLD_EXITED ? info.si_status : kEndedBySignal;
            fEndedPid = fPid;
            _EndChild();
            return true;
        }
    }
    int status = 0;
    pid_t got = waitpid(fPid, &status, WNOHANG);
    if (got == fPid) {
        _Record(status);
        return true;
    }
    if (got < 0) {
        fExitStatus = 0;
        _EndChild();
        return true;
    }
    return false;
}

void XPosixProcessLauncher::_KillTree() {
    const bool leaderOurs = fEndedPid > 0 || (fRunning && fPid > 0);
    if (fProcessGroup != 0 && leaderOurs) killpg(-fProcessGroup, SIGKILL);
}

void XPosixProcessLauncher::_ReapEnded() {
    if (fEndedPid <= 0) return;
    int status = 0;
    while (waitpid(fEndedPid, &status, 0) < 0 && errno == EINTR) {
    }
    fEndedPid = 0;
}

bool XPosixProcessLauncher::IsRunning() {
    if (!fRunning) return false;
    if (fPid <= 0) return true;
    return !_Collect();
}

bool XPosixProcessLauncher::KillProcess(pid_t pid) { return pid > 0 && kill(pid, SIGTERM) == 0; }

// ----------------------------------------------------------------------------------------------
// Talking to the child
// ----------------------------------------------------------------------------------------------

int32_t XPosixProcessLauncher::WriteToChild(const void* bytes, uint32_t length, bool closeAfter) {
    if (bytes == nullptr || !fRunning || fInWrite < 0) return -1;
    if (length == 0) return 0;
    VTaskMgr::Yield();
    // The child gets the default SIGPIPE, we must not: a child that stopped reading gives EPIPE.
    sigset_t pipeSet, saved;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &saved);
    ssize_t written = 0;
    const char* p = static_cast<const char*>(bytes);
    while (size_t(written) < length) {
        ssize_t got = write(fInWrite, p + written, length - size_t(written));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            written = -1;
            break;
        }
        written += got;
    }
    timespec none{0, 0};
    sigtimedwait(&pipeSet, nullptr, &none);  // drop a SIGPIPE raised by this write
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (closeAfter) _Close(fInWrite);
    return int32_t(written);
}

void XPosixProcessLauncher::CloseStandardInput() { _Close(fInWrite); }

int32_t XPosixProcessLauncher::_Read(int& fd, void* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0 || fd < 0) return -1;
    ssize_t got;
    while ((got = read(fd, buffer, size)) < 0 && errno == EINTR) {
    }
    int32_t result = got > 0 ? int32_t(got) : (got < 0 && errno == EAGAIN) ? 0 : -1;
    VTaskMgr::Yield();
    return result;
}

int32_t XPosixProcessLauncher::WaitForData() {
    pollfd p[3];
    nfds_t count = 0;
    int outIndex = -1, errIndex = -1, pidIndex = -1;
    if (fOutRead >= 0) p[outIndex = int(count++)] = {fOutRead, POLLIN, 0};
    if (fErrRead >= 0) p[errIndex = int(count++)] = {fErrRead, POLLIN, 0};
    if (fRunning && fPidFd >= 0) p[pidIndex = int(count++)] = {fPidFd, POLLIN, 0};
    if (count == 0) return fRunning ? 0 : 4;
    int got;
    while ((got = poll(p, count, -1)) < 0 && errno == EINTR) {
    }
    if (got <= 0) return 0;
    int32_t result = 0;
    if (outIndex >= 0 && p[outIndex].revents != 0) result |= 1;
    if (errIndex >= 0 && p[errIndex].revents != 0) result |= 2;
    if (result != 0) return result;
    if (pidIndex >= 0 && p[pidIndex].revents != 0) return IsRunning() ? 0 : 4;
    return 0;
}

int32_t XPosixProcessLauncher::ReadFromChildAndShutdown(const VChildOutputHandler& onOutput,
                                                        const VChildOutputHandler& onError) {
    for (auto [fd, handler] : {std::pair<int*, const VChildOutputHandler*>{&fOutRead, &onOutput},
                               std::pair<int*, const VChildOutputHandler*>{&fErrRead, &onError}}) {
        if (*fd < 0) continue;
        int owned = *fd;
        *fd = -1;
        fcntl(owned, F_SETFL, fcntl(owned, F_GETFL) & ~O_NONBLOCK);
        VChildOutputHandler call = *handler;
        fReaders.emplace_back([owned, call] {
            char buffer[4096];
            while (true) {
                ssize_t got = read(owned, buffer, sizeof(buffer));
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) syslog(LOG_ERR, "READ ERROR : %s", strerror(errno));
                if (got <= 0) break;
                if (call) call(buffer, size_t(got));
            }
            close(owned);
        });
    }
    return Shutdown(false, false);
}

// ----------------------------------------------------------------------------------------------
// Ending
// ----------------------------------------------------------------------------------------------

void XPosixProcessLauncher::_JoinReaders() {
    for (std::thread& reader : fReaders)
        if (reader.joinable()) reader.join();
    fReaders.clear();
}

bool XPosixProcessLauncher::_EndWithSignal(int signal, int32_t timeLimitMs) {
    if (timeLimitMs <= 0) timeLimitMs = 30;
    if (fPidFd < 0 || PidFdSignal(fPidFd, signal) != 0) return errno == ESRCH || _Collect();
    uint32_t start = VSystem::GetCurrentTime();
    while (fRunning) {
        if (_Collect()) return true;
        if (VSystem::GetCurrentTime() - start >= uint32_t(timeLimitMs)) break;
        WaitReadable(fPidFd, 30);
        VTaskMgr::Yield();
    }
    return !fRunning || _Collect();
}

void XPosixProcessLauncher::_LetGo() {
    if (fRunning && fPid > 0 && fPidFd >= 0) {
        ReapLater(fPid, fPidFd);
        fPidFd = -1;
    }
    fRunning = false;
    fPid = 0;
}

int32_t XPosixProcessLauncher::Shutdown(bool kill, bool killTree) {
    const bool treeKill = killTree && fKillTree;
    // Waiting first would make a kill wait for the child to end by itself.
    if (fWaitClosing > 0 && !kill) {
        if (fRunning && fPidFd >= 0) WaitReadable(fPidFd, -1);
        _JoinReaders();
    }
    if (fWatchdog && fWatchdog->fFired.exchange(false)) _ThrowError(VE_PROCESS_KILLED_BY_WATCHDOG);

    if (fRunning) {
        if (fPid <= 0 || !_Collect()) {
            _Close(fOutRead);
            _Close(fErrRead);
            _Close(fInWrite);
            if (!kill) {
                if (fPid <= 0 || !_Collect()) {
                    if (treeKill) _KillTree();  // before the child is let go and reaped by others
                    _LetGo();
                }
            } else if (fPid > 0) {
                if (!_EndWithSignal(SIGTERM, 5000) && !_EndWithSignal(SIGQUIT, 5000)) _EndWithSignal(SIGKILL, 5000);
                if (fRunning) {
                    if (treeKill) _KillTree();
                    _LetGo();
                }
            } else {
                _LetGo();
            }
        }
    }
    // A group whose leader was reaped may carry a reused ID: only a leader still ours is signalled.
    if (treeKill) _KillTree();
    _ReapEnded();
    return 0;
}

int32_t XPosixProcessLauncher::ExecuteCommandLine(const VString& commandLine, uint32_t options,
                                                  const VMemoryBuffer<>* input, VMemoryBuffer<>* output,
                                                  VMemoryBuffer<>* error, const VEnvironmentMap* environment,
                                                  const VFilePath* folder, int32_t* outExitStatus,
                                                  XPosixProcessLauncher** outLauncher,
                                                  const std::vector<VString>* moreArguments, bool quoteArguments,
                                                  bool killProcessTree) {
    auto* launcher = new XPosixProcessLauncher;
    launcher->CreateArgumentsFromFullCommandLine(commandLine);
    if (environment != nullptr) launcher->SetEnvironmentVariables(*environment);
    if (folder != nullptr) launcher->SetDefaultDirectory(*folder);
    bool doNotWait = (options & kDoNotWait) != 0;
    if (doNotWait) launcher->SetWaitClosingChildProcess(0);
    launcher->SetQuoteArgumentsIfNeeded(quoteArguments);
    if (moreArguments != nullptr)
        for (const VString& argument : *moreArguments) launcher->AddArgument(argument);
    if (killProcessTree) launcher->EnableProcessTreeKill();

    int32_t result = launcher->Start();
    if (result != 0) {
        if (outLauncher != nullptr)
            *outLauncher = launcher;
        else
            delete launcher;
        return result;
    }

    // Input and outputs go together through poll, so a child that fills its output pipe before
    // reading all its input never waits for us.
    const char* pending = input != nullptr ? static_cast<const char*>(input->GetDataPtr()) : nullptr;
    size_t left = input != nullptr ? input->GetDataSize() : 0;
    if (left == 0 || doNotWait || (output == nullptr && error == nullptr)) {
        if (left > 0) launcher->WriteToChild(pending, uint32_t(left), false);
        launcher->CloseStandardInput();
        left = 0;
    } else {
        fcntl(launcher->fInWrite, F_SETFL, fcntl(launcher->fInWrite, F_GETFL) | O_NONBLOCK);
    }

    if (!doNotWait && (output != nullptr || error != nullptr)) {
        sigset_t pipeSet, saved;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSet, &saved);
        char buffer[4096];
        auto append = [](VMemoryBuffer<>* to, const char* bytes, size_t length) {
            if (to == nullptr) return;
            VSize size = to->GetDataSize();
            if (size + length > to->GetAllocatedSize() && !to->_EnlargeAmortized(size + length)) return;
            memcpy(static_cast<char*>(to->GetDataPtr()) + size, bytes, length);
            to->SetDataSize(size + length);
        };
        while (launcher->fOutRead >= 0 || launcher->fErrRead >= 0) {
            pollfd p[3];
            nfds_t count = 0;
            if (launcher->fOutRead >= 0) p[count++] = {launcher->fOutRead, POLLIN, 0};
            if (launcher->fErrRead >= 0) p[count++] = {launcher->fErrRead, POLLIN, 0};
            if (left > 0 && launcher->fInWrite >= 0) p[count++] = {launcher->fInWrite, POLLOUT, 0};
            if (poll(p, count, -1) < 0 && errno != EINTR) break;
            for (nfds_t i = 0; i < count; ++i) {
                if (p[i].revents == 0) continue;
                if (p[i].fd == launcher->fInWrite) {
                    ssize_t written = write(launcher->fInWrite, pending, left);
                    if (written > 0) {
                        pending += written;
                        left -= size_t(written);
                    } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
                        left = 0;  // the child stopped reading
                    }
                    if (left == 0) launcher->CloseStandardInput();
                    continue;
                }
                bool isOutput = p[i].fd == launcher->fOutRead;
                int32_t got = isOutput ? launcher->ReadFromChild(buffer, sizeof(buffer))
                                       : launcher->ReadErrorFromChild(buffer, sizeof(buffer));
                if (got > 0) {
                    append(isOutput ? output : error, buffer, size_t(got));
                } else if (got < 0) {
                    _Close(isOutput ? launcher->fOutRead : launcher->fErrRead);
                }
            }
        }
        launcher->CloseStandardInput();
        timespec none{0, 0};
        sigtimedwait(&pipeSet, nullptr, &none);
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    }

    result = outLauncher == nullptr ? launcher->Shutdown(false, killProcessTree) : 0;
    if (outExitStatus != nullptr && result == 0) *outExitStatus = launcher->GetExitStatus();
    if (outLauncher != nullptr)
        *outLauncher = launcher;
    else
        delete launcher;
    return result;
}

}  // namespace nuxo
