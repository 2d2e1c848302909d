// The engine's manager: one per program, the entry to everything else. It creates, opens and
// flushes bases, makes the per-process contexts, and keeps the cache and flush settings.
// Retain/New/Create results belong to the caller; failures push 'dbmg' errors and answer null or
// a code. Nothing throws.
#pragma once

#include "dbzq/DBZqTypes.h"
#include "nuxo/IRefCountable.h"

class CDBZqManager : public nuxo::IRefCountable {
public:
    // The program's manager (retained), made at the first call. The localization manager is kept
    // for messages and may be null.
    static CDBZqManager* RetainManager(void* inLocalizationManager = nullptr);

    // Start-up and the closing call at quit: closing flushes and closes every base still open.
    virtual bool StartUp(bool inOption) = 0;
    virtual void CloseAll() = 0;

    // A function of a data-model class (kind 1 DataClass, 2 Entity, 3 EntitySelection, 4 DataStore
    // implementation) that runs on the server of a remote base: a new function object, or null.
    // No base is remote yet, so there is none to make.
    virtual nuxo::VJSONObject* CreateRemoteDataModelFunction(nuxo::VJSONObject* /*inClassObject*/,
                                                             const nuxo::VString& /*inName*/, int32_t /*inKind*/) {
        return nullptr;
    }

    // ---- bases
    // A base whose structure lives in memory (a project); data comes from CreateDataFile/OpenDataFile.
    virtual CDBZqBase* CreateMemoryBase(nuxo::VIntlMgr* inIntlMgr, const nuxo::VUUID& inUUID,
                                        const nuxo::VString& inName) = 0;
    // Checks a structure definition (root "base") and answers a copy fit for CreateStructureFile,
    // or null with the reason pushed.
    virtual nuxo::VValueBag* AnalyseDefinition(const nuxo::VValueBag* inDefinition) = 0;
    // A new structure file (refused when the file exists), with the engine's "Resources" table.
    // The definition, when given, is kept for CreateElementsFromBag and not built here.
    virtual CDBZqBase* CreateStructureFile(const nuxo::VFile& inFile, uint32_t inFlags, nuxo::VIntlMgr* inIntlMgr,
                                           const nuxo::VValueBag* inAnalysedDefinition, const nuxo::VUUID& inUUID,
                                           nuxo::VError* outError = nullptr) = 0;
    // Opens a structure file. A refused read-write open raises only 1011, 1014 or 1024.
    virtual CDBZqBase* OpenBase(const nuxo::VFile& inFile, uint32_t inFlags, nuxo::VError* outError = nullptr,
                                EDBZqFileAccess inAccess = DBZQ_ACCESS_READ_WRITE) = 0;
    virtual CDBZqBase* OpenRemoteBase(const nuxo::VString& inAddress, nuxo::VError* outError = nullptr) = 0;
    // Reads, without opening the file for use, a structure file's extra properties, or for a data
    // file one "journal_file" element with "filepath" and "datalink" (the data UUID).
    virtual nuxo::VValueBag* ReadStoredProperties(const nuxo::VFile& inFile, nuxo::VUUID* outUUID,
                                                  int32_t* outFormatVersion, nuxo::VError* outError) = 0;
    // 0; 1095 for a name that cannot be a table (kind 1) or field (kind 2) name; 1227 when the
    // base has another table, or the table another field, of that name (ignoring case).
    virtual nuxo::VError CheckName(const nuxo::VString& inName, int32_t inKind, const CDBZqBase* inBase = nullptr,
                                   const CDBZqTable* inTable = nullptr) = 0;
    // Raw data access for repair tools and journals: not available yet (null, 1290).
    virtual void* OpenRawData(const nuxo::VFile& inStructure, const nuxo::VFile& inData, nuxo::VError* outError) = 0;
    virtual void* CreateJournalParser() = 0;

    // ---- contexts: one per language process
    virtual CDBZqContext* NewContext(nuxo::VValueBag* inUserInfo, void* inLanguageContext, bool inLocal) = 0;
    virtual CDBZqContext* NewContextWithUUID(const nuxo::VUUID& inUUID, nuxo::VValueBag* inUserInfo,
                                             void* inLanguageContext, bool inLocal) = 0;

    // ---- flushing and the cache
    // Flushes every open base; with wait, until their data is on disk.
    virtual void FlushAll(bool inWait, bool inEmptyCache, int32_t inOrigin) = 0;
    virtual int64_t GetBestCacheSize(int64_t inMaximum, int64_t inMinimum, int64_t inReserved, int32_t inPercent) = 0;
    virtual int64_t GetMinimumCacheSize() const = 0;
    // Answers the size granted, which is the size asked.
    virtual int64_t SetCacheSize(int64_t inSize) = 0;
    virtual int64_t GetCacheSize() const = 0;
    virtual void SetFlushThreshold(int64_t inBytes) = 0;
    virtual int64_t GetFlushThreshold() const = 0;
    // Milliseconds between periodic flushes; 0 means none.
    virtual void SetFlushDelay(int32_t inMilliseconds) = 0;
    virtual int32_t GetFlushDelay() const = 0;
    virtual void SetFlushPeriod(int32_t inMilliseconds) = 0;
    virtual int32_t GetFlushPeriod() const = 0;
    virtual void SetMinSizeToFree(int64_t inBytes) = 0;
    virtual int64_t GetMinSizeToFree() const = 0;
    // Two engine-wide integer options, 1 and 2; stored and answered.
    virtual void SetIntOption(int32_t inWhich, int32_t inValue) = 0;
    virtual int32_t GetIntOption(int32_t inWhich) const = 0;
    // Progress indicators of flushes and index builds (retained; null to remove).
    virtual void SetProgressIndicators(nuxo::VProgressIndicator* inFlush, nuxo::VProgressIndicator* inIndexes) = 0;

    // The cache log writes one line of counters per flush into the file.
    virtual nuxo::VError StartCacheLog(const nuxo::VFile& inFile, int32_t inLevel) = 0;
    virtual void StopCacheLog() = 0;
    virtual bool IsCacheLogStarted() const = 0;

    // Objects of the program the engine keeps for later use (null unregisters).
    virtual void SetNetworkManager(void* inManager) = 0;
    virtual void SetRequestLogger(void* inLogger) = 0;
};
