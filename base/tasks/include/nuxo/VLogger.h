// Loggers: a log message is a value bag keyed by ILoggerBagKeys. The process logger (VLogger)
// queues bags in a ring of 1000 slots and hands them in batches, from its reader task "Logger"
// (every 100 ms) or an explicit Flush, to its listeners. Listeners run one batch at a time under
// the logger's lock and must not add or remove listeners from there.
#pragma once

#include <atomic>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"

namespace nuxo {

class VErrorBase;
class VTask;
class VValueBag;

// Levels; each has its bit in a logger's mask.
enum : uint32_t {
    EML_Dump = 0,
    EML_Trace = 1,
    EML_Assert = 2,
    EML_Debug = 3,
    EML_Information = 4,
    EML_Warning = 5,
    EML_Error = 6,
    EML_Fatal = 7,
};
// "DUMP" ... "FATAL"; "INFO" above 7.
const char* GetLogLevelName(uint32_t inLevel);

namespace ILoggerBagKeys {
extern const char message[], level[], source[], task_name[], file_name[], stack_crawl[], line_number[],
    component_signature[], elapsed_milliseconds[], count_bytes_sent[], count_bytes_received[], base_context_uuid[],
    error_code[], count_bytes_asked[], socket[], is_blocking[], is_ssl[], is_select_io[], payload[], ms_timeout[],
    ms_spent[], dump_offset[], dump_buffer[], local_addr[], peer_addr[], local_port[], peer_port[], task_id[],
    exchange_id[], debug_context[], jobId[], jobState[], pipe[], user_id[];
// The level of a bag: its "level" attribute, 4 when absent.
uint32_t GetLevel(const VValueBag& inBag);
// Sets the level, leaving the attribute out for 4.
void SetLevel(VValueBag& ioBag, uint32_t inLevel);
}  // namespace ILoggerBagKeys

class ILogListener : public IRefCountable {
public:
    // A batch, oldest first; the bags belong to the logger and live through the call.
    virtual void Put(std::vector<const VValueBag*>& inBags) = 0;
};

class ILogger : public IRefCountable {
public:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsStarted() const = 0;
    virtual bool ShouldLog(uint32_t inLevel) const = 0;
    virtual void LogBag(const VValueBag* inBag) = 0;
    virtual void LogMessage(uint32_t inLevel, const VString& inMessage, const VString& inSource) = 0;
    virtual void Flush() = 0;
    virtual bool WithTrace(bool inSet) = 0;
    virtual bool WithDump(bool inSet) = 0;
    virtual bool WithDebug(bool inSet) = 0;
    virtual bool WithWarning(bool inSet) = 0;
    virtual bool WithError(bool inSet) = 0;
    virtual bool WithFatal(bool inSet) = 0;
    virtual bool WithAssert(bool inSet) = 0;
    virtual bool WithInfo(bool inSet) = 0;
    virtual bool AddLogListener(ILogListener* inListener) = 0;
    virtual bool RemoveLogListener(ILogListener* inListener) = 0;

    void LogErrorIfNecessary(VErrorBase* inError);
    void LogAssertIfNecessary(const char* inMessage, const char* inFile, int inLine);
    // Process-wide, increasing, unique across tasks; the first is 1.
    static uint64_t GetSequenceNumber();

    // The compact one-line form of a stack crawl's text.
    static void CompactStackCrawl(const VString& inCrawl, VString& outText);
};

class VLogger : public VObject, public ILogger {
public:
    static constexpr int32_t kRingSize = 1000;
    static constexpr uint32_t kDefaultMask = 252;

    VLogger();
    ~VLogger() override;

    void Start() override { fStarted.store(true); }
    // Ends the reader task after it delivered what is queued.
    void Stop() override;
    bool IsStarted() const override { return fStarted.load(); }
    bool ShouldLog(uint32_t inLevel) const override;
    void LogBag(const VValueBag* inBag) override;
    void LogMessage(uint32_t inLevel, const VString& inMessage, const VString& inSource) override;
    void Flush() override;
    bool WithTrace(bool inSet) override { return WithTag(EML_Trace, inSet); }
    bool WithDump(bool inSet) override { return WithTag(EML_Dump, inSet); }
    bool WithDebug(bool inSet) override { return WithTag(EML_Debug, inSet); }
    bool WithWarning(bool inSet) override { return WithTag(EML_Warning, inSet); }
    bool WithError(bool inSet) override { return WithTag(EML_Error, inSet); }
    bool WithFatal(bool inSet) override { return WithTag(EML_Fatal, inSet); }
    bool WithAssert(bool inSet) override { return WithTag(EML_Assert, inSet); }
    bool WithInfo(bool inSet) override { return WithTag(EML_Information, inSet); }
    bool WithTag(uint32_t inLevel, bool inSet);
    bool AddLogListener(ILogListener* inListener) override;
    bool RemoveLogListener(ILogListener* inListener) override;

    // Moves the queued bags, oldest first, into outBags (their references too).
    int32_t Read(std::vector<const VValueBag*>& outBags, bool inAlreadyLocked);
    static int32_t Next(int32_t inIndex) { return inIndex + 1 >= kRingSize ? 0 : inIndex + 1; }
    bool HasOverflowed() const { return fOverflow.load(); }
    VTask* GetReaderTask() const { return fReaderTask; }

private:
    void LogReaderTaskProc();

    const VValueBag* fRing[kRingSize] = {};
    int32_t fReadIndex = 0;
    int32_t fWriteIndex = 0;
    mutable VCriticalSection fLock;
    std::atomic<bool> fOverflow{false};
    std::atomic<uint32_t> fLevelMask{kDefaultMask};
    std::atomic<bool> fStarted{false};
    std::vector<ILogListener*> fListeners;  // retained, newest first
    VTask* fReaderTask = nullptr;            // retained
};

}  // namespace nuxo
