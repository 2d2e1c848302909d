// Log files: VSplitableLogFile is a text file split into numbered files (<name>_<n>.txt) that
// starts the next file once the current one passes 10 MiB and deletes the oldest beyond a maximum
// count. VLog4jMsgFileLogger listens to the process logger and writes one line per log bag,
// "<sequence> <local time> [<source>] <LEVEL> - <message>", into such a file.
// A split file has no lock: its owner serialises every call.
#pragma once

#include <string>

#include <cstdio>

#include "nuxo/VFilePath.h"
#include "nuxo/VLogger.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VSystem.h"

namespace nuxo {

class VFolder;

class VSplitableLogFile : public VObject {
public:
    static constexpr long kMaxFileBytes = 10485760;
    static int32_t sDefaultMaxLogsToKeep;

    VSplitableLogFile(const VFolder& inFolder, const VString& inName, int32_t inNumber, bool inBinary);
    ~VSplitableLogFile() override;

    // Opens the current number: from scratch with inOverwrite, else appending to an existing file;
    // inFindFree skips the numbers whose files exist.
    bool Open(bool inOverwrite, bool inFindFree);
    bool Open(int32_t inNumber, bool inOverwrite);
    void SetLogNumber(int32_t inNumber, bool inOverwrite);
    void Close();
    void Flush();
    bool IsOpen() const { return fFile != nullptr; }
    FILE* GetFile() const { return fFile; }

    // The split, before every append: the new number, or 0 when nothing happened.
    int32_t CheckLogSize();
    void CheckEndOfLine();
    void AppendFormattedString(const char* inFormat, ...) __attribute__((format(printf, 2, 3)));
    void AppendString(const char* inText);
    void AppendString(const VString& inText);

    int32_t GetLogNumber() const { return fNumber; }
    int32_t GetMaxLogsToKeep() const { return fMaxLogsToKeep; }
    void SetMaxLogsToKeep(int32_t inMax) { fMaxLogsToKeep = inMax; }
    void SetHeader(const VString& inText) { fHeader = inText; }
    void SetFooter(const VString& inText) { fFooter = inText; }
    void SetExtension(const VString& inExtension) { fExtension = inExtension; }
    void SetEndOfLine(const VString& inText) { fEndOfLine = inText; }

    void GetCurrentFileName(VString& outName) const;
    void _BuildFilePath(VFilePath& outPath, int32_t inNumber) const;
    static void BuildLogFileName(const VString& inName, int32_t inNumber, VString& outName);
    static void BuildLogFileNameWithExt(const VString& inName, int32_t inNumber, const VString& inExtension,
                                        VString& outName);

private:
    void _Write(const VString& inText);

    FILE* fFile = nullptr;
    VFilePath fFolderPath;
    VString fName;
    int32_t fNumber;
    int32_t fMaxLogsToKeep;
    VString fHeader;
    VString fFooter;
    VString fExtension;
    VString fEndOfLine;
    bool fAtStart = false;
    bool fBinary;
};

class VLog4jMsgFileLogger : public VObject {
public:
    VLog4jMsgFileLogger(const VFolder& inFolder, const VString& inName);
    ~VLog4jMsgFileLogger() override;

    // Continues the last file of the run that starts at number 1.
    virtual void Start();
    void Start(int32_t inNumber);
    virtual void Stop();
    virtual bool IsStarted() const { return fStarted; }
    bool _IsStarted() const { return fFile != nullptr && fFile->IsOpen(); }
    bool ShouldLog(uint32_t inLevel) const { return fStarted && (fLevelMask & (1u << (inLevel % 32))) != 0; }
    void Flush();

    void GetLogFolderPath(VFilePath& outPath) const { outPath = fFolderPath; }
    void GetLogName(VString& outName) const { outName = fName; }
    void SetLogMaxNumberToKeep(int32_t inMax);
    int32_t GetLogMaxNumberToKeep() const;
    static void BuildLogFileName(const VString& inName, int32_t inNumber, VString& outName) {
        VSplitableLogFile::BuildLogFileName(inName, inNumber, outName);
    }

    // The parts of a log line.
    static void GetLogInfosFromBag(const VValueBag* inBag, VString& outSource, uint32_t& outLevel, VString& outMessage);
    // One line of the log, end of line included: "[sequence ]time [source] LEVEL - message".
    static std::string FormatLogLine(const char* inSource, uint32_t inLevel, const char* inMessage);

    class VLog4jLogListener : public VObject, public ILogListener {
    public:
        explicit VLog4jLogListener(VLog4jMsgFileLogger* inLogger) : fLogger(inLogger) {}
        void Put(std::vector<const VValueBag*>& inBags) override;
        void Log(const VString& inSource, uint32_t inLevel, const VString& inMessage);
        void Log(const char* inSource, uint32_t inLevel, const char* inMessage);

    private:
        VLog4jMsgFileLogger* fLogger;
    };

private:
    bool _CanStart() const;

    VCriticalSection fLock;
    VSystemDate fStartTime = {};  // all 0 while stopped
    VFilePath fFolderPath;
    VString fName;
    VSplitableLogFile* fFile = nullptr;  // owned
    bool fStarted = false;
    uint32_t fLevelMask = VLogger::kDefaultMask;
    VLog4jLogListener* fListener;  // one reference, the logger's own
};

}  // namespace nuxo
