// Split log files and the file logger that writes the process logger's bags into them.
// Lock order: the file logger never calls into the process logger (AddLogListener,
// RemoveLogListener) while it holds its own lock, since the process logger holds its lock while
// it hands a batch to the file logger's listener, which takes the file logger's lock.
#include "nuxo/VSplitableLogFile.h"

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "nuxo/StStringConverter.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFolder.h"
#include "nuxo/VProcess.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"
#include "nuxo/XMacFile.h"

namespace nuxo {

int32_t VSplitableLogFile::sDefaultMaxLogsToKeep = 50;

namespace {

std::string PosixPath(const VFilePath& inPath) { return XMacFile::AllocatePosixPathFromFilePath(inPath); }

bool FileExists(const std::string& inPath) {
    std::error_code error;
    return std::filesystem::is_regular_file(inPath, error);
}

}  // namespace

// ---- VSplitableLogFile

VSplitableLogFile::VSplitableLogFile(const VFolder& inFolder, const VString& inName, int32_t inNumber, bool inBinary)
    : fFolderPath(inFolder.GetPath()),
      fName(inName),
      fNumber(inNumber),
      fMaxLogsToKeep(sDefaultMaxLogsToKeep),
      fBinary(inBinary) {}

VSplitableLogFile::~VSplitableLogFile() { Close(); }

void VSplitableLogFile::BuildLogFileName(const VString& inName, int32_t inNumber, VString& outName) {
    BuildLogFileNameWithExt(inName, inNumber, VString(), outName);
}

void VSplitableLogFile::BuildLogFileNameWithExt(const VString& inName, int32_t inNumber, const VString& inExtension,
                                                VString& outName) {
    outName = inName;
    outName.AppendUniChar(u'_').AppendLong(inNumber);
    outName.AppendString(inExtension.IsEmpty() ? VString(".txt") : inExtension);
}

void VSplitableLogFile::GetCurrentFileName(VString& outName) const {
    BuildLogFileNameWithExt(fName, fNumber, fExtension, outName);
}

void VSplitableLogFile::_BuildFilePath(VFilePath& outPath, int32_t inNumber) const {
    outPath.Clear();
    if (fFolderPath.IsEmpty())
        return;
    VString name;
    BuildLogFileNameWithExt(fName, inNumber, fExtension, name);
    outPath = fFolderPath;
    outPath.ToSubFile(name);
}

void VSplitableLogFile::_Write(const VString& inText) {
    if (fFile == nullptr || inText.IsEmpty())
        return;
    StStringConverter<char> bytes(inText, VTC_UTF_8);
    if (bytes.GetCPointer() != nullptr)
        std::fwrite(bytes.GetCPointer(), 1, bytes.GetLength(), fFile);
}

bool VSplitableLogFile::Open(bool inOverwrite, bool inFindFree) {
    if (fFile != nullptr) {
        _Write(fHeader);
        fAtStart = true;
        return true;
    }
    VFilePath path;
    _BuildFilePath(path, fNumber);
    if (path.IsEmpty())
        return false;
    if (inFindFree) {
        while (FileExists(PosixPath(path)))
            _BuildFilePath(path, ++fNumber);
    }
    {
        // A folder that cannot be made shows in the open that follows.
        StErrorContextInstaller errors(false, true);
        VFolder folder(fFolderPath);
        if (!folder.Exists())
            folder.CreateRecursive();
    }
    const std::string posix = PosixPath(path);
    if (inOverwrite) {
        fFile = std::fopen(posix.c_str(), fBinary ? "wb" : "w");
    } else if (FILE* probe = std::fopen(posix.c_str(), "r")) {
        std::fclose(probe);
        fFile = std::fopen(posix.c_str(), fBinary ? "ab" : "a");
    } else {
        fFile = std::fopen(posix.c_str(), fBinary ? "wb" : "w");
    }
    if (fFile != nullptr)
        _Write(fHeader);
    fAtStart = true;
    return fFile != nullptr;
}

bool VSplitableLogFile::Open(int32_t inNumber, bool inOverwrite) {
    fNumber = inNumber;
    return Open(inOverwrite, false);
}

void VSplitableLogFile::SetLogNumber(int32_t inNumber, bool inOverwrite) {
    fNumber = inNumber;
    if (fFile != nullptr) {
        Close();
        Open(inOverwrite, false);
    }
}

void VSplitableLogFile::Close() {
    if (fFile == nullptr)
        return;
    _Write(fFooter);
    if (fFile != stdout)
        std::fclose(fFile);
    fFile = nullptr;
}

void VSplitableLogFile::Flush() {
    if (fFile != nullptr)
        std::fflush(fFile);
}

int32_t VSplitableLogFile::CheckLogSize() {
    if (fFile == nullptr)
        return 0;
    std::fseek(fFile, 0, SEEK_END);
    if (std::ftell(fFile) <= kMaxFileBytes)
        return 0;
    Close();
    const int32_t old = fNumber;
    fNumber = old + 1;
    if (fMaxLogsToKeep > 0 && old >= fMaxLogsToKeep) {
        VFilePath oldest;
        _BuildFilePath(oldest, fNumber - fMaxLogsToKeep);
        if (!oldest.IsEmpty())
            std::remove(PosixPath(oldest).c_str());
    }
    Open(true, false);
    return fNumber;
}

void VSplitableLogFile::CheckEndOfLine() {
    if (fAtStart)
        fAtStart = false;
    else
        _Write(fEndOfLine);
}

void VSplitableLogFile::AppendFormattedString(const char* inFormat, ...) {
    CheckLogSize();
    if (fFile == nullptr)
        return;
    CheckEndOfLine();
    va_list args;
    va_start(args, inFormat);
    std::vfprintf(fFile, inFormat, args);
    va_end(args);
}

void VSplitableLogFile::AppendString(const char* inText) {
    CheckLogSize();
    if (fFile == nullptr)
        return;
    CheckEndOfLine();
    if (inText != nullptr)
        std::fputs(inText, fFile);
}

void VSplitableLogFile::AppendString(const VString& inText) {
    CheckLogSize();
    if (fFile == nullptr)
        return;
    CheckEndOfLine();
    _Write(inText);
}

// ---- VLog4jMsgFileLogger

VLog4jMsgFileLogger::VLog4jMsgFileLogger(const VFolder& inFolder, const VString& inName)
    : fFolderPath(inFolder.GetPath()), fName(inName), fListener(new VLog4jLogListener(this)) {}

VLog4jMsgFileLogger::~VLog4jMsgFileLogger() {
    Stop();
    fListener->Release();
}

bool VLog4jMsgFileLogger::_CanStart() const {
    if (fFolderPath.IsEmpty() || !fFolderPath.IsFolder() || fName.IsEmpty())
        return false;
    return true;
}

void VLog4jMsgFileLogger::Start() {
    if (!_CanStart())
        return;
    const std::string folder = PosixPath(fFolderPath);
    int32_t number = 1;
    for (;; ++number) {
        VString name;
        BuildLogFileName(fName, number, name);
        StStringConverter<char> bytes(name, VTC_UTF_8);
        if (!FileExists(folder + (bytes.GetCPointer() == nullptr ? "" : bytes.GetCPointer())))
            break;
    }
    Start(number == 1 ? 1 : number - 1);
}

void VLog4jMsgFileLogger::Start(int32_t inNumber) {
    bool started = false;
    {
        StLocker lock(&fLock);
        if (fFile != nullptr || !_CanStart())
            return;
        VFolder folder(fFolderPath);
        fFile = new VSplitableLogFile(folder, fName, inNumber, false);
        if (fFile->Open(false, false)) {
            VSystem::GetSystemLocalTime(fStartTime);
            fStarted = started = true;
        } else {
            fFile->Close();
            delete fFile;
            fFile = nullptr;
        }
    }
    // Outside the lock: the process logger may be handing a batch to the listener right now.
    if (started && VProcess::sInstance != nullptr) {
        if (ILogger* logger = VProcess::sInstance->GetLogger())
            logger->AddLogListener(fListener);
    }
}

void VLog4jMsgFileLogger::Stop() {
    bool hadFile;
    {
        StLocker lock(&fLock);
        hadFile = fFile != nullptr;
    }
    // Outside the lock: the lines still queued are written, then no batch comes in.
    if (hadFile && VProcess::sInstance != nullptr) {
        if (ILogger* logger = VProcess::sInstance->GetLogger()) {
            logger->Flush();
            logger->RemoveLogListener(fListener);
        }
    }
    StLocker lock(&fLock);
    if (fFile != nullptr) {
        fFile->Close();
        delete fFile;
        fFile = nullptr;
        fStarted = false;
    }
    std::memset(fStartTime, 0, sizeof(fStartTime));
}

void VLog4jMsgFileLogger::Flush() {
    StLocker lock(&fLock);
    if (fFile != nullptr)
        fFile->Flush();
}

void VLog4jMsgFileLogger::SetLogMaxNumberToKeep(int32_t inMax) {
    StLocker lock(&fLock);
    if (fFile != nullptr)
        fFile->SetMaxLogsToKeep(inMax);
}

int32_t VLog4jMsgFileLogger::GetLogMaxNumberToKeep() const {
    StLocker lock(const_cast<VCriticalSection*>(&fLock));
    return fFile == nullptr ? 0 : fFile->GetMaxLogsToKeep();
}

namespace {

template <class V>
bool Get(const VValueBag* inBag, const char* inKey, V& outValue) {
    return inBag->AttributeExists(inKey) && inBag->GetAttribute(inKey, outValue);
}

void AppendBool(VString& ioText, const char* inLabel, const VValueBag* inBag, const char* inKey) {
    VBoolean value;
    if (Get(inBag, inKey, value))
        ioText.AppendString(",").AppendString(inLabel).AppendString(value.GetBoolean() ? "true" : "false");
}

void AppendNumber(VString& ioText, const char* inLabel, const VValueBag* inBag, const char* inKey) {
    VLong value;
    if (Get(inBag, inKey, value))
        ioText.AppendString(inLabel).AppendLong(value.GetLong());
}

void AppendText(VString& ioText, const char* inLabel, const VValueBag* inBag, const char* inKey) {
    VString value;
    if (Get(inBag, inKey, value))
        ioText.AppendString(inLabel).AppendString(value);
}

}  // namespace

void VLog4jMsgFileLogger::GetLogInfosFromBag(const VValueBag* inBag, VString& outSource, uint32_t& outLevel,
                                            VString& outMessage) {
    namespace K = ILoggerBagKeys;
    outMessage.Clear();
    outSource.Clear();
    outLevel = EML_Information;
    if (inBag == nullptr)
        return;
    Get(inBag, K::message, outMessage);
    VLong8 codeValue;
    const VError code = Get(inBag, K::error_code, codeValue) ? VError(codeValue.GetLong8()) : 0;
    outLevel = K::GetLevel(*inBag);
    if (!Get(inBag, K::source, outSource) && VProcess::sInstance != nullptr)
        outSource = VProcess::sInstance->GetLogSourceIdentifier();

    VLong componentValue;
    const OsType component = Get(inBag, K::component_signature, componentValue) ? OsType(componentValue.GetLong())
                                                                                : VErrorSignature(code);
    if (component != 0) {
        if (!outSource.IsEmpty())
            outSource.AppendUniChar(u'.');
        outSource.AppendOsType(component);
    }
    if (code != 0) {
        VString prefix;
        prefix.Printf("[%d] ", VErrorNumber(code));
        outMessage.Insert(prefix, 1);
    }

    VString detail(" (");
    AppendNumber(detail, "task=", inBag, K::task_id);
    VString taskName;
    if (Get(inBag, K::task_name, taskName) && !taskName.IsEmpty())
        detail.AppendString(", taskName=").AppendString(taskName);
    VLong8 socket;
    if (Get(inBag, K::socket, socket))
        detail.AppendString(", socket=").AppendLong(int32_t(uint32_t(uint64_t(socket.GetLong8()))));
    AppendText(detail, ", localAddr=", inBag, K::local_addr);
    AppendNumber(detail, ", localPort=", inBag, K::local_port);
    AppendText(detail, ", peerAddr=", inBag, K::peer_addr);
    AppendNumber(detail, ", peerPort=", inBag, K::peer_port);
    AppendBool(detail, " exchangeEndpointId=", inBag, K::exchange_id);
    AppendBool(detail, " blocking=", inBag, K::is_blocking);
    AppendBool(detail, " SSL=", inBag, K::is_ssl);
    AppendBool(detail, " selectIO=", inBag, K::is_select_io);
    AppendNumber(detail, ", timeout=", inBag, K::ms_timeout);
    AppendNumber(detail, ", asked=", inBag, K::count_bytes_asked);
    AppendNumber(detail, ", sent=", inBag, K::count_bytes_sent);
    AppendNumber(detail, ", received=", inBag, K::count_bytes_received);
    AppendNumber(detail, ", executionTime=", inBag, K::ms_spent);
    AppendNumber(detail, ", offset=", inBag, K::dump_offset);
    AppendText(detail, ", data=", inBag, K::dump_buffer);
    AppendText(detail, ", fileName=", inBag, K::file_name);
    AppendNumber(detail, ", lineNumber=", inBag, K::line_number);
    VString crawl;
    if (Get(inBag, K::stack_crawl, crawl)) {
        crawl.ExchangeRawString("\n", " ; ");
        detail.AppendString(", stackCrawl=").AppendString(crawl);
    }
    AppendText(detail, ", UUID=", inBag, K::user_id);
    detail.AppendUniChar(u')');
    outMessage.AppendString(detail);
}

void VLog4jMsgFileLogger::VLog4jLogListener::Put(std::vector<const VValueBag*>& inBags) {
    StLocker lock(&fLogger->fLock);
    if (fLogger->fFile == nullptr)
        return;
    for (const VValueBag* bag : inBags) {
        VString source, message;
        uint32_t level = EML_Information;
        GetLogInfosFromBag(bag, source, level, message);
        Log(source, level, message);
    }
    fLogger->fFile->Flush();
}

void VLog4jMsgFileLogger::VLog4jLogListener::Log(const VString& inSource, uint32_t inLevel, const VString& inMessage) {
    StStringConverter<char> source(inSource, VTC_UTF_8);
    StStringConverter<char> message(inMessage, VTC_UTF_8);
    Log(source.GetCPointer() == nullptr ? "" : source.GetCPointer(), inLevel,
        message.GetCPointer() == nullptr ? "" : message.GetCPointer());
}

void VLog4jMsgFileLogger::VLog4jLogListener::Log(const char* inSource, uint32_t inLevel, const char* inMessage) {
    if (!fLogger->ShouldLog(inLevel) || fLogger->fFile == nullptr)
        return;
    fLogger->fFile->AppendFormattedString("%s", FormatLogLine(inSource, inLevel, inMessage).c_str());
}

std::string VLog4jMsgFileLogger::FormatLogLine(const char* inSource, uint32_t inLevel, const char* inMessage) {
    VSystemDate now;
    VSystem::GetSystemLocalTime(now);
    char time[64];
    std::snprintf(time, sizeof(time), "%04d-%02d-%02dT%02d:%02d:%02d.%03d", now[0], now[1], now[2], now[3], now[4],
                  now[5], now[6]);
    std::string line;
    const unsigned long long sequence = ILogger::GetSequenceNumber();
    if (sequence != 0) line = std::to_string(sequence) + " ";
    line.append(time).append(" [").append(inSource).append("] ").append(GetLogLevelName(inLevel));
    line.append(" - ").append(inMessage).append("\n");
    return line;
}

}  // namespace nuxo
