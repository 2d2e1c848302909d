// The process logger: the ring, its reader task, and the bags made from errors and assertions.
// No line is lost at shutdown: the reader flushes once more after its loop, Stop delivers what
// is still queued, and the destructor releases whatever is left.
#include "nuxo/VLogger.h"

#include <cstring>

#include "nuxo/VErrorBase.h"
#include "nuxo/VProcess.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VValueBag.h"
#include "nuxo/XMacStackCrawl.h"

namespace nuxo {

namespace {
VLong LongValue(int32_t inNumber) {
    VLong value;
    value.FromLong(inNumber);
    return value;
}
}  // namespace

namespace ILoggerBagKeys {
const char message[] = "message", level[] = "level", source[] = "source", task_name[] = "task_name",
           file_name[] = "file_name", stack_crawl[] = "stack_crawl", line_number[] = "line_number",
           component_signature[] = "component_signature", elapsed_milliseconds[] = "elapsed_milliseconds",
           count_bytes_sent[] = "count_bytes_sent", count_bytes_received[] = "count_bytes_received",
           base_context_uuid[] = "base_context_uuid", error_code[] = "error_code",
           count_bytes_asked[] = "count_bytes_asked", socket[] = "socket", is_blocking[] = "is_blocking",
           is_ssl[] = "is_ssl", is_select_io[] = "is_select_io", payload[] = "payload", ms_timeout[] = "ms_timeout",
           ms_spent[] = "ms_spent", dump_offset[] = "dump_offset", dump_buffer[] = "dump_buffer",
           local_addr[] = "local_addr", peer_addr[] = "peer_addr", local_port[] = "local_port",
           peer_port[] = "peer_port", task_id[] = "task_id", exchange_id[] = "exchange_id",
           debug_context[] = "debug_context", jobId[] = "jobId", jobState[] = "jobState", pipe[] = "pipe",
           user_id[] = "user_id";

uint32_t GetLevel(const VValueBag& inBag) {
    VLong value;
    return inBag.GetAttribute(level, value) ? uint32_t(value.GetLong()) : EML_Information;
}

void SetLevel(VValueBag& ioBag, uint32_t inLevel) {
    if (inLevel == EML_Information)
        ioBag.RemoveAttribute(level);
    else
        ioBag.SetAttribute(level, LongValue(int32_t(inLevel)));
}
}  // namespace ILoggerBagKeys

const char* GetLogLevelName(uint32_t inLevel) {
    static const char* const kNames[] = {"DUMP", "TRACE", "ASSERT", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
    return inLevel <= EML_Fatal ? kNames[inLevel] : "INFO";
}

namespace {

std::atomic<uint64_t> sSequenceNumber{0};

VString ProcessSourceIdentifier() {
    return VProcess::sInstance == nullptr ? VString() : VProcess::sInstance->GetLogSourceIdentifier();
}

}  // namespace

// ---- ILogger

uint64_t ILogger::GetSequenceNumber() { return sSequenceNumber.fetch_add(1) + 1; }

void ILogger::CompactStackCrawl(const VString& inCrawl, VString& outText) {
    outText.Clear();
    std::vector<VString> lines;
    inCrawl.GetSubStrings(u'\n', lines, false);
    bool first = true;
    for (VString& line : lines) {
        int32_t open = line.FindUniChar(u'(');
        int32_t close = line.FindUniChar(u')');
        if (open > 0 && close > open)
            line.Remove(open, close - open + 1);
        line.ExchangeRawString("nuxo::", VString());
        line.ExchangeRawString("non-virtual thunk to ", VString());
        if (line.EndsWithRawString(" const"))
            line.Truncate(line.GetLength() - 6);
        if (!first)
            outText.AppendString(" <- ");
        outText.AppendString(line);
        first = false;
    }
}

void ILogger::LogErrorIfNecessary(VErrorBase* inError) {
    if (inError == nullptr || !ShouldLog(EML_Error))
        return;
    auto* bag = new VValueBag;
    ILoggerBagKeys::SetLevel(*bag, EML_Error);
    inError->SaveToBag(*bag);
    VString message;
    inError->GetErrorDescription(message);
    bag->SetAttribute(ILoggerBagKeys::message, message);
    if (OsType signature = VErrorSignature(inError->GetError()); signature != 0)
        bag->SetAttribute(ILoggerBagKeys::component_signature, LongValue(int32_t(signature)));
    bool hasSource = false;
    if (VTask* task = VTask::GetCurrent()) {
        if (const VValueBag* properties = task->RetainProperties()) {
            VString text;
            if (properties->GetAttribute(ILoggerBagKeys::source, text)) {
                bag->SetAttribute(ILoggerBagKeys::source, text);
                hasSource = true;
            }
            if (properties->GetAttribute(ILoggerBagKeys::jobId, text))
                bag->SetAttribute(ILoggerBagKeys::jobId, text);
            properties->Release();
        }
    }
    if (!hasSource)
        bag->SetAttribute(ILoggerBagKeys::source, ProcessSourceIdentifier());
    LogBag(bag);
    bag->Release();
}

void ILogger::LogAssertIfNecessary(const char* inMessage, const char* inFile, int inLine) {
    if (!ShouldLog(EML_Assert))
        return;
    auto* bag = new VValueBag;
    ILoggerBagKeys::SetLevel(*bag, EML_Assert);
    const char* file = inFile == nullptr ? "" : inFile;
    if (const char* slash = std::strrchr(file, '/'))
        file = slash + 1;
    bag->SetAttribute(ILoggerBagKeys::file_name, VString(file));
    bag->SetAttribute(ILoggerBagKeys::line_number, LongValue(inLine));
    bag->SetAttribute(ILoggerBagKeys::message, VString(inMessage == nullptr ? "" : inMessage));
    XMacStackCrawl crawl;
    crawl.LoadFrames(2, 8);
    VString text;
    crawl.Dump(text);
    if (!text.IsEmpty()) {
        VString compact;
        CompactStackCrawl(text, compact);
        bag->SetAttribute(ILoggerBagKeys::stack_crawl, compact);
    }
    LogBag(bag);
    bag->Release();
}

// ---- VLogger

VLogger::VLogger() = default;

VLogger::~VLogger() {
    Stop();
    std::vector<ILogListener*> listeners;
    {
        StLocker lock(&fLock);
        listeners.swap(fListeners);
    }
    for (ILogListener* listener : listeners)
        listener->Release();
    // Bags queued with no listener left to take them.
    std::vector<const VValueBag*> left;
    Read(left, false);
    for (const VValueBag* bag : left)
        bag->Release();
    if (fReaderTask != nullptr)
        fReaderTask->Release();
}

void VLogger::Stop() {
    VTask* reader;
    {
        StLocker lock(&fLock);
        reader = fReaderTask;
    }
    if (reader != nullptr && reader->GetState() < TS_DEAD) {
        reader->Kill();
        reader->WakeUp();
        reader->WaitForDeath(3000);
    }
    // What came in since the reader's last pass still reaches the listeners.
    Flush();
}

bool VLogger::ShouldLog(uint32_t inLevel) const {
    return fStarted.load() && (fLevelMask.load() & (1u << (inLevel % 32))) != 0;
}

bool VLogger::WithTag(uint32_t inLevel, bool inSet) {
    const uint32_t bit = 1u << (inLevel % 32);
    uint32_t previous = inSet ? fLevelMask.fetch_or(bit) : fLevelMask.fetch_and(~bit);
    return (previous & bit) != 0;
}

void VLogger::LogBag(const VValueBag* inBag) {
    if (inBag == nullptr || !ShouldLog(ILoggerBagKeys::GetLevel(*inBag)))
        return;
    StLocker lock(&fLock);
    if (Next(fWriteIndex) == fReadIndex) {
        fOverflow.store(true);
        return;
    }
    inBag->Retain();
    fRing[fWriteIndex] = inBag;
    fWriteIndex = Next(fWriteIndex);
}

void VLogger::LogMessage(uint32_t inLevel, const VString& inMessage, const VString& inSource) {
    auto* bag = new VValueBag;
    VString source = inSource;
    if (source.IsEmpty()) {
        bool found = false;
        if (VTask* task = VTask::GetCurrent()) {
            if (const VValueBag* properties = task->RetainProperties()) {
                found = properties->GetAttribute(ILoggerBagKeys::source, source);
                properties->Release();
            }
        }
        if (!found)
            source = ProcessSourceIdentifier();
    }
    bag->SetAttribute(ILoggerBagKeys::source, source);
    ILoggerBagKeys::SetLevel(*bag, inLevel);
    bag->SetAttribute(ILoggerBagKeys::message, inMessage);
    LogBag(bag);
    bag->Release();
}

int32_t VLogger::Read(std::vector<const VValueBag*>& outBags, bool inAlreadyLocked) {
    outBags.clear();
    if (!inAlreadyLocked)
        fLock.Lock();
    while (fReadIndex != fWriteIndex) {
        outBags.push_back(fRing[fReadIndex]);
        fRing[fReadIndex] = nullptr;
        fReadIndex = Next(fReadIndex);
    }
    if (!inAlreadyLocked)
        fLock.Unlock();
    return int32_t(outBags.size());
}

void VLogger::Flush() {
    std::vector<const VValueBag*> bags;
    {
        StLocker lock(&fLock);
        if (Read(bags, true) > 0) {
            for (ILogListener* listener : fListeners)
                listener->Put(bags);
        }
    }
    for (const VValueBag* bag : bags)
        bag->Release();
}

bool VLogger::AddLogListener(ILogListener* inListener) {
    if (inListener == nullptr)
        return false;
    StLocker lock(&fLock);
    // Without tasks there is no reader: the owner's Flush calls deliver.
    if (fReaderTask == nullptr && VTaskMgr::sInstanceInited.load()) {
        fReaderTask = new VTask(64000, eTaskStylePreemptive, [this] { LogReaderTaskProc(); });
        fReaderTask->SetName("Logger");
        fReaderTask->SetKind(MakeOsType("LOGG"));
        fReaderTask->Run();
    }
    for (ILogListener* listener : fListeners) {
        if (listener == inListener)
            return false;
    }
    inListener->Retain();
    fListeners.insert(fListeners.begin(), inListener);
    return true;
}

bool VLogger::RemoveLogListener(ILogListener* inListener) {
    if (inListener == nullptr)
        return false;
    ILogListener* found = nullptr;
    {
        StLocker lock(&fLock);
        for (auto it = fListeners.begin(); it != fListeners.end(); ++it) {
            if (*it == inListener) {
                found = *it;
                fListeners.erase(it);
                break;
            }
        }
    }
    if (found == nullptr)
        return false;
    found->Release();
    return true;
}

void VLogger::LogReaderTaskProc() {
    VTask::ReleaseCurrentActivityToken();
    while (!VTask::GetCurrent()->IsDying()) {
        Flush();
        VTask::Sleep(100);
    }
    // Bags queued during the last sleep.
    Flush();
}

}  // namespace nuxo
