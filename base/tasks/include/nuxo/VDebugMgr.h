// The debug manager: the process-wide singleton that sees every failed assertion and every error
// pushed without being silenced. It echoes them to the standard error stream when asked, sends
// them to the process logger and asks the installed handler what to do: go on (0), break (1),
// end the program (2, with a failure exit status), ignore this one (3) or all of them (4).
// The per-task busy flag keeps reports raised while reporting from being handled again.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VDebugContext.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

class VErrorBase;

enum : int32_t {
    eDebugResponseContinue = 0,
    eDebugResponseBreak = 1,
    eDebugResponseAbort = 2,
    eDebugResponseIgnore = 3,
    eDebugResponseIgnoreAll = 4,
};

// The exit status of a program ended by the handler's answer 2.
constexpr int kDebugAbortExitStatus = 1;

class IDebugMessageHandler : public IRefCountable {
public:
    virtual int32_t AssertFailed(VDebugContext& inContext, const char* inMessage, const char* inFile, int inLine) = 0;
    virtual int32_t ErrorThrown(VDebugContext& inContext, VErrorBase* inError) = 0;
};

using VDebuggerType = int32_t;

// Raises both break counters of the current task for its scope (nothing without a task).
class StDebugBreakSuppressor {
public:
    StDebugBreakSuppressor();
    ~StDebugBreakSuppressor();
    StDebugBreakSuppressor(const StDebugBreakSuppressor&) = delete;
    StDebugBreakSuppressor& operator=(const StDebugBreakSuppressor&) = delete;

private:
    VDebugContext* fContext = nullptr;
};

class VDebugMgr : public VObject {
public:
    static VDebugMgr* Get() { return &sInstance; }

    bool Init();
    void DeInit();

    // The handler is retained; null removes it.
    void SetDebugMessageHandler(IDebugMessageHandler* inHandler);
    IDebugMessageHandler* GetDebugMessageHandler() const { return fHandler; }

    // True when the caller should break into the debugger.
    bool AssertFailed(const char* inMessage, const char* inFile, int inLine);
    void ErrorThrown(VErrorBase* inError);
    void DebugMsg(const char* inFormat, va_list inArgs);
    void DebugMsg(const VString& inText);
    void Break();
    // Ends the program at once with a failure exit status.
    [[noreturn]] void Abort();
    void fprintf_console(const char* inFormat, ...);
    void vfprintf_console(const char* inFormat, va_list inArgs);

    static void StartLowLevelMode();
    static void StopLowLevelMode();

    bool SetBreakOnAssert(bool inSet) { return _Set(fBreakOnAssert, inSet); }
    bool SetBreakOnDebugMsg(bool inSet) { return _Set(fBreakOnDebugMsg, inSet); }
    bool SetMessagesEnabled(bool inSet) { return _Set(fMessagesEnabled, inSet); }
    bool SetLogInDebugger(bool inSet) { return _Set(fLogInDebugger, inSet); }
    bool GetBreakOnAssert() const { return fBreakOnAssert; }
    bool GetBreakOnDebugMsg() const { return fBreakOnDebugMsg; }
    bool GetMessagesEnabled() const { return fMessagesEnabled; }
    bool GetLogInDebugger() const { return fLogInDebugger; }

    void WriteToAssertFile(const VString& inText, bool inWithTime, bool inWithStackCrawl);
    // The executable's path with its extension cut from its last component, then "_asserts.txt".
    const char* _GetAssertFilePath();
    static std::string _MakeAssertFilePath(const std::string& inExecutable);
    // Sets the path (tests, or a program that keeps it elsewhere); empty forgets it.
    void _SetAssertFilePath(const std::string& inPath) { fAssertFilePath = inPath; }
    FILE* _OpenAssertFile(bool inWithTime, bool inWithStackCrawl);
    bool _GetDebuggerType(VDebuggerType* outType);

    // Forgets the ignore lists and the assert file's state (a fresh run).
    void _Reset();

    // The handler's answer to a notification: Abort (5) breaks, Retry (6) goes on, else ignore.
    static int32_t _TranslateNotificationResponse(uint32_t inAnswer);

    static VDebugMgr sInstance;

private:
    static bool _Set(bool& ioFlag, bool inSet) {
        bool previous = ioFlag;
        ioFlag = inSet;
        return previous;
    }
    static void _Trap();

    bool fMessagesEnabled = false;
    bool fBreakOnAssert = false;
    bool fBreakOnDebugMsg = false;
    bool fLogInDebugger = false;
    IDebugMessageHandler* fHandler = nullptr;  // retained
    std::vector<std::string> fIgnoredAssertions;
    bool fIgnoreAllAssertions = false;
    std::set<uint64_t> fIgnoredErrors;
    bool fIgnoreAllErrors = false;
    std::string fAssertFilePath;
    bool fAssertFileOpened = false;
    int32_t fAssertFileRotations = 0;
};

}  // namespace nuxo
