// The debug manager: assertions, errors and debug messages of every task, and the assert file.
// A trap happens only when a debugger is attached: without one, SIGTRAP would kill the program.
#include "nuxo/VDebugMgr.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "nuxo/StStringConverter.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VLogger.h"
#include "nuxo/VProcess.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VValueBag.h"
#include "nuxo/XMacStackCrawl.h"

namespace nuxo {

VDebugMgr VDebugMgr::sInstance;

namespace {

constexpr long kAssertFileMaxBytes = 10485760;

VTask* CurrentTask() { return VTaskMgr::sInstanceInited.load() ? VTask::GetCurrent() : nullptr; }

ILogger* ProcessLogger() { return VProcess::sInstance == nullptr ? nullptr : VProcess::sInstance->GetLogger(); }

std::string ToUTF8(const VString& text) {
    StStringConverter<char> utf8(text, VTC_UTF_8);
    return std::string(utf8.GetCPointer() == nullptr ? "" : utf8.GetCPointer(), utf8.GetLength());
}

void LocalTimeText(const char* inFormat, char* outText, size_t inSize) {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    if (strftime(outText, inSize, inFormat, &local) == 0)
        outText[0] = 0;
}

bool IsDebuggerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0)
            return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
}

// Marks the task busy for one report.
class StBusy {
public:
    explicit StBusy(VDebugContext& context) : fContext(context) { fContext.SetBusy(true); }
    ~StBusy() { fContext.SetBusy(false); }

private:
    VDebugContext& fContext;
};

}  // namespace

bool VDebugMgr::Init() {
    fMessagesEnabled = true;
    return true;
}

void VDebugMgr::DeInit() {
    SetDebugMessageHandler(nullptr);
    fMessagesEnabled = false;
    fAssertFilePath.clear();
}

void VDebugMgr::_Reset() {
    fIgnoredAssertions.clear();
    fIgnoreAllAssertions = false;
    fIgnoredErrors.clear();
    fIgnoreAllErrors = false;
    fAssertFileOpened = false;
    fAssertFileRotations = 0;
}

void VDebugMgr::SetDebugMessageHandler(IDebugMessageHandler* inHandler) {
    if (inHandler == fHandler)
        return;
    if (inHandler != nullptr)
        inHandler->Retain();
    IDebugMessageHandler* old = fHandler;
    fHandler = inHandler;
    if (old != nullptr)
        old->Release();
}

bool VDebugMgr::AssertFailed(const char* inMessage, const char* inFile, int inLine) {
    if (!fMessagesEnabled)
        return fBreakOnAssert;
    const char* message = inMessage == nullptr ? "" : inMessage;
    const char* file = inFile == nullptr ? "" : inFile;
    if (fLogInDebugger)
        std::fprintf(stderr, "Assert Failed: %s, %s, %d\n", message, file, inLine);
    VTask* task = CurrentTask();
    if (task == nullptr)
        return fBreakOnAssert;
    VDebugContext& context = task->GetDebugContext();
    if (context.IsLowLevelMode() || context.IsBusy())
        return fBreakOnAssert;
    StBusy busy(context);
    std::string key = std::string(file) + std::to_string(inLine);
    if (fIgnoreAllAssertions || std::find(fIgnoredAssertions.begin(), fIgnoredAssertions.end(), key) != fIgnoredAssertions.end())
        return false;
    if (ILogger* logger = ProcessLogger())
        logger->LogAssertIfNecessary(message, file, inLine);
    if (fHandler == nullptr)
        return fBreakOnAssert;
    switch (fHandler->AssertFailed(context, message, file, inLine)) {
        case eDebugResponseBreak:
            return true;
        case eDebugResponseAbort:
            Abort();
        case eDebugResponseIgnore:
            fIgnoredAssertions.push_back(key);
            return false;
        case eDebugResponseIgnoreAll:
            fIgnoreAllAssertions = true;
            return false;
        default:
            return false;
    }
}

void VDebugMgr::ErrorThrown(VErrorBase* inError) {
    if (!fMessagesEnabled || inError == nullptr)
        return;
    VTask* task = CurrentTask();
    if (task == nullptr)
        return;
    VDebugContext& context = task->GetDebugContext();
    if (context.IsLowLevelMode() || context.IsBusy())
        return;
    int32_t response = eDebugResponseContinue;
    {
        StBusy busy(context);
        if (fIgnoreAllErrors || fIgnoredErrors.count(inError->GetError()) != 0)
            return;
        if (ILogger* logger = ProcessLogger())
            logger->LogErrorIfNecessary(inError);
        if (fLogInDebugger) {
            VString dump;
            inError->DumpToString(dump);
            std::fprintf(stderr, "Error: %s\n", ToUTF8(dump).c_str());
        }
        if (fHandler != nullptr) {
            response = fHandler->ErrorThrown(context, inError);
            switch (response) {
                case eDebugResponseAbort:
                    Abort();
                case eDebugResponseIgnore:
                    fIgnoredErrors.insert(inError->GetError());
                    break;
                case eDebugResponseIgnoreAll:
                    fIgnoreAllErrors = true;
                    break;
                default:
                    break;
            }
        }
    }
    if (response == eDebugResponseBreak)
        _Trap();
}

void VDebugMgr::DebugMsg(const char* inFormat, va_list inArgs) {
    VTask* task = CurrentTask();
    if (!fMessagesEnabled || task == nullptr || inFormat == nullptr)
        return;
    if (task->GetDebugContext().IsLowLevelMode()) {
        if (fLogInDebugger)
            std::vfprintf(stderr, inFormat, inArgs);
        if (fBreakOnDebugMsg)
            _Trap();
        return;
    }
    VString text;
    text.VPrintf(inFormat, inArgs);
    DebugMsg(text);
}

void VDebugMgr::DebugMsg(const VString& inText) {
    VTask* task = CurrentTask();
    if (fMessagesEnabled && task != nullptr && !task->GetDebugContext().IsBusy()) {
        VDebugContext& context = task->GetDebugContext();
        StBusy busy(context);
        if (!context.IsLowLevelMode()) {
            ILogger* logger = ProcessLogger();
            if (logger != nullptr && logger->ShouldLog(EML_Debug)) {
                auto* bag = new VValueBag;
                VString message = inText;
                if (message.GetUniChar(message.GetLength()) == u'\n')
                    message.Truncate(message.GetLength() - 1);
                bag->SetAttribute(ILoggerBagKeys::message, message);
                ILoggerBagKeys::SetLevel(*bag, EML_Debug);
                logger->LogBag(bag);
                bag->Release();
            }
        }
        if (fLogInDebugger)
            std::fputs(ToUTF8(inText).c_str(), stderr);
    }
    if (fBreakOnDebugMsg && CurrentTask() != nullptr)
        _Trap();
}

void VDebugMgr::_Trap() {
    VTask* task = CurrentTask();
    if (task != nullptr && task->GetDebugContext().IsBreakSuppressed())
        return;
    if (IsDebuggerAttached())
        raise(SIGTRAP);
}

StDebugBreakSuppressor::StDebugBreakSuppressor() {
    // The task is remembered: the counters are lowered on the one they were raised on.
    if (VTask* task = CurrentTask()) {
        fContext = &task->GetDebugContext();
        fContext->RaiseBreakCounter(VDebugContext::kNoBreakOnAssert);
        fContext->RaiseBreakCounter(VDebugContext::kNoBreakOnError);
    }
}

StDebugBreakSuppressor::~StDebugBreakSuppressor() {
    if (fContext != nullptr) {
        fContext->LowerBreakCounter(VDebugContext::kNoBreakOnAssert);
        fContext->LowerBreakCounter(VDebugContext::kNoBreakOnError);
    }
}

void VDebugMgr::Break() {
    if (CurrentTask() != nullptr)
        _Trap();
}

void VDebugMgr::Abort() {
    // The handler asked to quit: the program did not finish its work.
    std::fflush(nullptr);
    std::_Exit(kDebugAbortExitStatus);
}

void VDebugMgr::fprintf_console(const char* inFormat, ...) {
    va_list args;
    va_start(args, inFormat);
    vfprintf_console(inFormat, args);
    va_end(args);
}

void VDebugMgr::vfprintf_console(const char* inFormat, va_list inArgs) { std::vfprintf(stderr, inFormat, inArgs); }

void VDebugMgr::StartLowLevelMode() {
    if (VTask* task = CurrentTask())
        task->GetDebugContext().StartLowLevelMode();
}

void VDebugMgr::StopLowLevelMode() {
    if (VTask* task = CurrentTask())
        task->GetDebugContext().StopLowLevelMode();
}

bool VDebugMgr::_GetDebuggerType(VDebuggerType* outType) {
    if (outType != nullptr)
        *outType = 2;
    return true;
}

int32_t VDebugMgr::_TranslateNotificationResponse(uint32_t inAnswer) {
    if (inAnswer == 5)
        return eDebugResponseBreak;
    if (inAnswer == 6)
        return eDebugResponseContinue;
    return eDebugResponseIgnore;
}

// ---- assert file

std::string VDebugMgr::_MakeAssertFilePath(const std::string& inExecutable) {
    std::string base = inExecutable;
    // Inside a bundle the file sits beside it, named after it.
    const std::string inBundle = "/Contents/Linux/";
    size_t pos = base.rfind(inBundle);
    if (pos != std::string::npos && base.find('/', pos + inBundle.size()) == std::string::npos)
        base.resize(pos);
    // The extension is cut from the last component only, never from a folder's name.
    size_t slash = base.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > start)
        base.resize(dot);
    return base + "_asserts.txt";
}

const char* VDebugMgr::_GetAssertFilePath() {
    if (fAssertFilePath.empty()) {
        char exe[4096];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        fAssertFilePath = _MakeAssertFilePath(n > 0 ? std::string(exe, size_t(n)) : std::string());
    }
    return fAssertFilePath.c_str();
}

FILE* VDebugMgr::_OpenAssertFile(bool inWithTime, bool inWithStackCrawl) {
    const char* path = _GetAssertFilePath();
    char date[256];
    FILE* file = nullptr;
    if (!fAssertFileOpened) {
        file = std::fopen(path, "w");
        if (file != nullptr) {
            LocalTimeText("%A, %B %d, %Y %I:%M:%S %p", date, sizeof(date));
            std::fprintf(file, "Zq log file opened on %s\n\n", date);
        }
        fAssertFileOpened = true;
    } else {
        file = std::fopen(path, "a");
        if (file == nullptr)
            return nullptr;
        std::fseek(file, 0, SEEK_END);
        if (std::ftell(file) > kAssertFileMaxBytes) {
            std::fclose(file);
            std::string rotated = std::string(path) + std::to_string(fAssertFileRotations);
            std::rename(path, rotated.c_str());
            ++fAssertFileRotations;
            file = std::fopen(path, "w");
            if (file != nullptr) {
                LocalTimeText("%A, %B %d, %Y %I:%M:%S %p", date, sizeof(date));
                std::fprintf(file, "%d nth log opened on %s\n\n", fAssertFileRotations + 1, date);
            }
        }
    }
    if (file != nullptr) {
        if (inWithTime || inWithStackCrawl)
            std::fputc('\n', file);
        if (inWithTime) {
            LocalTimeText("%m/%d/%y, %X", date, sizeof(date));
            std::fprintf(file, "%s\n", date);
        }
        if (inWithStackCrawl) {
            XMacStackCrawl crawl;
            crawl.LoadFrames(4, 8);
            crawl.Dump(file);
        }
    }
    return file;
}

void VDebugMgr::WriteToAssertFile(const VString& inText, bool inWithTime, bool inWithStackCrawl) {
    FILE* file = _OpenAssertFile(inWithTime, inWithStackCrawl);
    if (file == nullptr)
        return;
    std::string bytes = ToUTF8(inText);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}  // namespace nuxo
