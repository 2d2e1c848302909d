// The public face of child processes: every operation forwards to the platform launcher.
// See XPosixProcessLauncher for how children are started, watched and ended.
#pragma once

#include <memory>

#include "nuxo/XPosixProcessLauncher.h"

namespace nuxo {

class VProcessLauncher : public VObject {
public:
    VProcessLauncher() : fImpl(std::make_unique<XPosixProcessLauncher>()) {}
    ~VProcessLauncher() override = default;
    VProcessLauncher(const VProcessLauncher&) = delete;
    VProcessLauncher& operator=(const VProcessLauncher&) = delete;

    void SetBinaryPath(const VString& path) { fImpl->SetBinaryPath(path); }
    void CreateArgumentsFromFullCommandLine(const VString& line) { fImpl->CreateArgumentsFromFullCommandLine(line); }
    void AddArgument(const VString& argument, bool quote = false) { fImpl->AddArgument(argument, quote); }
    void ClearArguments() { fImpl->ClearArguments(); }
    void SetEnvironmentVariable(const VString& name, const VString& value) { fImpl->SetEnvironmentVariable(name, value); }
    void SetEnvironmentVariables(const VEnvironmentMap& variables) { fImpl->SetEnvironmentVariables(variables); }
    void SetDefaultDirectory(const VFilePath& folder) { fImpl->SetDefaultDirectory(folder); }
    void SetRedirectStandardInput(bool redirect) { fImpl->SetRedirectStandardInput(redirect); }
    void SetRedirectStandardOutput(bool redirect) { fImpl->SetRedirectStandardOutput(redirect); }
    void SetWaitClosingChildProcess(int32_t milliseconds) { fImpl->SetWaitClosingChildProcess(milliseconds); }
    void SetQuoteArgumentsIfNeeded(bool quote) { fImpl->SetQuoteArgumentsIfNeeded(quote); }
    void EnableProcessTreeKill() { fImpl->EnableProcessTreeKill(); }
    int32_t Start() { return fImpl->Start(); }
    int32_t Start(const VEnvironmentMap& environment) { return fImpl->Start(environment); }
    bool IsRunning() { return fImpl->IsRunning(); }
    pid_t GetPid() const { return fImpl->GetPid(); }
    int32_t GetExitStatus() const { return fImpl->GetExitStatus(); }
    static bool KillProcess(pid_t pid) { return XPosixProcessLauncher::KillProcess(pid); }
    int32_t WriteToChild(const void* bytes, uint32_t length, bool closeAfter) {
        return fImpl->WriteToChild(bytes, length, closeAfter);
    }
    void CloseStandardInput() { fImpl->CloseStandardInput(); }
    int32_t WaitForData() { return fImpl->WaitForData(); }
    int32_t ReadFromChild(void* buffer, uint32_t size) { return fImpl->ReadFromChild(buffer, size); }
    int32_t ReadErrorFromChild(void* buffer, uint32_t size) { return fImpl->ReadErrorFromChild(buffer, size); }
    int32_t ReadFromChildAndShutdown(const VChildOutputHandler& onOutput, const VChildOutputHandler& onError) {
        return fImpl->ReadFromChildAndShutdown(onOutput, onError);
    }
    int32_t Shutdown(bool kill, bool killTree) { return fImpl->Shutdown(kill, killTree); }

    // The launcher handed back through outLauncher belongs to the caller.
    static int32_t ExecuteCommandLine(const VString& commandLine, uint32_t options, const VMemoryBuffer<>* input,
                                      VMemoryBuffer<>* output, VMemoryBuffer<>* error,
                                      const VEnvironmentMap* environment = nullptr, const VFilePath* folder = nullptr,
                                      int32_t* outExitStatus = nullptr, XPosixProcessLauncher** outLauncher = nullptr,
                                      const std::vector<VString>* moreArguments = nullptr,
                                      bool quoteArguments = false, bool killProcessTree = false) {
        return XPosixProcessLauncher::ExecuteCommandLine(commandLine, options, input, output, error, environment,
                                                         folder, outExitStatus, outLauncher, moreArguments,
                                                         quoteArguments, killProcessTree);
    }

private:
    std::unique_ptr<XPosixProcessLauncher> fImpl;
};

}  // namespace nuxo
