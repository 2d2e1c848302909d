// Child processes started with posix_spawn, each leading a process group of its own, with pipes
// to its standard streams. Every child is also held through a pidfd: signals and waits go
// through it, so nothing is ever sent to a process ID the system may have handed to another process.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "nuxo/VFilePath.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

// Orders names by their code units, so that the child's environment has a stable order.
struct VStringLessCompareStrict {
    bool operator()(const VString& a, const VString& b) const { return a.CompareToStringRaw(b) == CR_SMALLER; }
};
using VEnvironmentMap = std::map<VString, VString, VStringLessCompareStrict>;
// Called with every piece a child writes, from a reader thread.
using VChildOutputHandler = std::function<void(const void* bytes, size_t length)>;

class XPosixProcessLauncher : public VObject {
public:
    // The exit status of a child that a signal ended.
    static constexpr int32_t kEndedBySignal = -127;
    static constexpr int32_t kWaitForever = 2147483647;
    // ExecuteCommandLine option: start the child and let go of it.
    static constexpr uint32_t kDoNotWait = 2;

    XPosixProcessLauncher();
    ~XPosixProcessLauncher() override;
    XPosixProcessLauncher(const XPosixProcessLauncher&) = delete;
    XPosixProcessLauncher& operator=(const XPosixProcessLauncher&) = delete;

    void SetBinaryPath(const VString& path);
    void CreateArgumentsFromFullCommandLine(const VString& commandLine);
    void AddArgument(const VString& argument, bool quote = false);
    void ClearArguments() { fArguments.clear(); }
    void SetEnvironmentVariable(const VString& name, const VString& value);
    void SetEnvironmentVariables(const VEnvironmentMap& variables) { fEnvironment = variables; }
    void SetDefaultDirectory(const VFilePath& folder);
    void SetRedirectStandardInput(bool redirect) { fRedirectInput = redirect; }
    void SetRedirectStandardOutput(bool redirect) { fRedirectOutput = redirect; }
    // 0: Shutdown lets go of a running child; 1 to 2147483646: a watchdog kills the child's group
    // after that many milliseconds; 2147483647: Shutdown waits without a watchdog.
    void SetWaitClosingChildProcess(int32_t milliseconds) { fWaitClosing = milliseconds < 0 ? 0 : milliseconds; }
    // Arguments reach the child as separate strings, so quoting never changes what it receives.
    void SetQuoteArgumentsIfNeeded(bool quote) { fQuoteIfNeeded = quote; }
    void EnableProcessTreeKill() { fKillTree = true; }

    // 0, -1 when a pipe cannot be made, or the error number of the spawn.
    int32_t Start() { return Start(fEnvironment); }
    int32_t Start(const VEnvironmentMap& environment);
    bool IsRunning();
    pid_t GetPid() const { return fPid; }
    int32_t GetExitStatus() const { return fExitStatus; }
    const std::vector<VString>& GetArguments() const { return fArguments; }
    const char* GetBinaryPath() const { return fProgram.empty() ? nullptr : fProgram.c_str(); }
    // SIGTERM to that process; identifiers of 0 or below are refused.
    static bool KillProcess(pid_t pid);

    // Bytes written, -1 without a child or an input pipe.
    int32_t WriteToChild(const void* bytes, uint32_t length, bool closeAfter);
    void CloseStandardInput();
    // Waits for data or the child's end: 1 output, 2 error, 3 both, 4 the child has ended.
    int32_t WaitForData();
    // Bytes read, 0 when none are there yet, -1 at the end of the data or on failure.
    int32_t ReadFromChild(void* buffer, uint32_t size) { return _Read(fOutRead, buffer, size); }
    int32_t ReadErrorFromChild(void* buffer, uint32_t size) { return _Read(fErrRead, buffer, size); }
    int32_t ReadFromChildAndShutdown(const VChildOutputHandler& onOutput, const VChildOutputHandler& onError);
    // Waits for the child (or ends it when asked) and lets go of it; 0.
    int32_t Shutdown(bool kill, bool killTree);

    // Runs a command line to its end, feeding the input while reading the outputs.
    static int32_t ExecuteCommandLine(const VString& commandLine, uint32_t options, const VMemoryBuffer<>* input,
                                      VMemoryBuffer<>* output, VMemoryBuffer<>* error,
                                      const VEnvironmentMap* environment, const VFilePath* folder,
                                      int32_t* outExitStatus, XPosixProcessLauncher** outLauncher,
                                      const std::vector<VString>* moreArguments, bool quoteArguments,
                                      bool killProcessTree);

    // Cuts UTF-8 text into arguments: spaces separate, quotes group, a backslash escapes.
    static std::vector<VString> CutCommandLine(const char* line);

private:
    void _SearchProgram();
    void _ClosePipes();
    void _Record(int status);
    void _EndChild();
    // waitpid without waiting: true when the child's end is now recorded. With tree kill on, the
    // ended child is left unreaped (a zombie) so that its process group cannot be reused before
    // Shutdown has signalled it.
    bool _Collect();
    // Signals the last child's process group, only while its leader is still ours: running or
    // ended but not reaped.
    void _KillTree();
    // Reaps a child left unreaped by _Collect.
    void _ReapEnded();
    bool _EndWithSignal(int signal, int32_t timeLimitMs);
    void _LetGo();
    void _JoinReaders();
    int32_t _Read(int& fd, void* buffer, uint32_t size);
    static void _Close(int& fd);

    std::string fFolder;
    VEnvironmentMap fEnvironment;
    std::string fProgram;
    std::vector<VString> fArguments;
    bool fRunning = false;
    int32_t fExitStatus = 0;
    int32_t fWaitClosing = kWaitForever;
    pid_t fPid = 0;
    int fPidFd = -1;
    int fInRead = -1, fInWrite = -1;
    int fOutRead = -1, fOutWrite = -1;
    int fErrRead = -1, fErrWrite = -1;
    bool fRedirectInput = true;
    bool fRedirectOutput = true;
    std::vector<std::thread> fReaders;
    struct Watchdog;
    std::shared_ptr<Watchdog> fWatchdog;
    bool fQuoteIfNeeded = false;
    bool fKillTree = false;
    pid_t fProcessGroup = 0;
    pid_t fEndedPid = 0;  // an ended child not reaped yet (tree kill on), holding its group's ID
};

}  // namespace nuxo
