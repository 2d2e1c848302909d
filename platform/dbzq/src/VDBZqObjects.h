// The engine's objects over the store. Ownership: the manager keeps its open bases (not retained),
// a base owns its tables, a table its fields and indexes; children point back at their owner
// without a reference, and the owner clears those pointers when it goes. Records and base contexts
// retain what they use. Everything a base shares between threads (structure, counters, record
// locks, the store) is touched only under the base's lock; a base context belongs to one thread at
// a time and keeps its transaction layers to itself. Lock order: manager, then base.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DBZqStore.h"
#include "dbzq/CDBZqBase.h"
#include "nuxo/VJSONClassStore.h"
#include "dbzq/DBZqBagKeys.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqField.h"
#include "dbzq/CDBZqIndex.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

class VDBZqBase;
class VDBZqTable;
class VDBZqBaseContext;

nuxo::VError DBZqThrow(nuxo::VError inCode, const char* inText = nullptr);

class VDBZqField : public CDBZqField {
public:
    VDBZqField(VDBZqTable* inOwner, int32_t inNumber) : fOwner(inOwner), fNumber(inNumber) {}

    CDBZqTable* GetOwner() const override;
    int32_t GetNumber() const override { return fNumber; }
    void GetUUID(nuxo::VUUID& outUUID) const override { outUUID = fUUID; }
    void GetName(nuxo::VString& outName) const override;
    EDBZqFieldType GetType() const override { return fType; }
    int32_t GetMaxLength() const override { return fMaxLength; }
    bool IsUnique() const override { return fUnique; }
    bool IsNeverNull() const override { return fNeverNull; }
    bool IsNotNull() const override { return fNotNull; }
    bool IsAutoSequence() const override { return fAutoSequence; }
    bool IsAutoGenerate() const override { return fAutoGenerate; }
    bool IsStyledText() const override { return fStyledText; }
    bool CanBeIndexed() const override;
    bool IsIndexed() const override;
    bool IsIndexValid() const override { return IsIndexed(); }
    nuxo::VValueBag* RetainExtraProperties() const override;
    nuxo::VError SetExtraProperties(const nuxo::VValueBag* inBag) override;
    int32_t GetDefinitionStamp() const override;
    // The engine keeps no relations yet: no field has one.
    CDBZqRelation* RetainManyToOneRelation() const override { return nullptr; }
    CDBZqRelation* RetainSubTableRelation() const override { return nullptr; }

    VDBZqTable* fOwner;
    int32_t fNumber;
    nuxo::VUUID fUUID;
    nuxo::VString fName;
    EDBZqFieldType fType = DBZQ_LONG;
    int32_t fMaxLength = 0;
    bool fUnique = false, fNeverNull = false, fNotNull = false, fAutoSequence = false, fAutoGenerate = false;
    bool fStyledText = false;
    nuxo::VRefPtr<nuxo::VValueBag> fExtra;
    int32_t fStamp = 1;
};

class VDBZqIndex : public CDBZqIndex {
public:
    explicit VDBZqIndex(VDBZqTable* inOwner) : fOwner(inOwner) {}

    CDBZqTable* GetOwner() const override;
    void GetName(nuxo::VString& outName) const override;
    int32_t GetKind() const override { return fKind; }
    bool IsUnique() const override { return fDesc.fUnique; }
    bool IsValid() const override;
    int32_t GetFieldCount() const override { return int32_t(fDesc.fFields.size()); }
    CDBZqField* RetainField(int32_t inPosition) const override;
    DBZqRecordID FindKey(const std::vector<const nuxo::VValueSingle*>& inKey, CDBZqBaseContext* inContext,
                         nuxo::VError* outError) override;
    DBZqRecordID FindFirstKey(const nuxo::VValueSingle& inValue, CDBZqBaseContext* inContext,
                              nuxo::VError* outError) override;
    CDBZqQueryResult* Scan(CDBZqBaseContext* inContext, bool inAscending, CDBZqQueryOptions* inOptions,
                           nuxo::VProgressIndicator* inProgress, nuxo::VError* outError) override;

    VDBZqTable* fOwner;
    nuxo::VString fName;
    int32_t fKind = 1;
    DBZqIndexDesc fDesc;
};

// A record lock: the context holding it and how many write-mode record objects (and open
// transactions) keep it.
struct DBZqRecordLock {
    VDBZqBaseContext* fContext = nullptr;
    int32_t fCount = 0;
};

class VDBZqTable : public CDBZqTable {
public:
    VDBZqTable(VDBZqBase* inBase, int32_t inNumber) : fBase(inBase), fNumber(inNumber) {}

    CDBZqBase* GetOwner() const override;
    int32_t GetNumber() const override { return fNumber; }
    void GetUUID(nuxo::VUUID& outUUID) const override { outUUID = fDesc.fUUID; }
    void GetName(nuxo::VString& outName) const override;
    nuxo::VError Rename(const nuxo::VString& inName) override;
    int32_t GetFieldCount() const override;
    CDBZqField* RetainField(int32_t inNumber) const override;
    CDBZqField* RetainFieldByName(const nuxo::VString& inName) const override;
    nuxo::VValueBag* RetainExtraProperties() const override;
    nuxo::VError SetExtraProperties(const nuxo::VValueBag* inBag) override;
    int32_t GetDefinitionStamp() const override;
    void GetFieldStamps(std::vector<int32_t>& outStamps) const override;
    bool IsHiddenInREST() const override;
    int64_t GetSequenceNumber() const override;
    void SetSequenceNumber(int64_t inNext) override;
    int32_t GetIntOption(int32_t inWhich) const override;
    void SetIntOption(int32_t inWhich, int32_t inValue) override;
    bool GetBoolOption() const override { return fBoolOption; }
    void SetBoolOption(bool inValue) override { fBoolOption = inValue; }
    void SetCacheWeight(int32_t inWeight) override { fCacheWeight = inWeight; }
    int32_t GetCacheWeight() const override { return fCacheWeight; }
    int32_t CountRecords(CDBZqBaseContext* inContext) override;
    CDBZqRecord* NewRecord(CDBZqBaseContext* inContext) override;
    CDBZqRecord* LoadRecord(DBZqRecordID inID, EDBZqLockMode inMode, CDBZqBaseContext* inContext,
                            nuxo::VError* outError) override;
    nuxo::VError DeleteRecord(DBZqRecordID inID, CDBZqBaseContext* inContext) override;
    nuxo::VError DeleteAllRecords(CDBZqBaseContext* inContext, nuxo::VProgressIndicator* inProgress) override;
    int32_t WhoLocked(DBZqRecordID inID, CDBZqBaseContext* inContext, nuxo::VValueBag* outHolder) override;
    CDBZqIndex* CreateIndex(const std::vector<int32_t>& inFields, int32_t inKind, bool inUnique,
                            const nuxo::VString& inName, CDBZqBaseContext* inContext, nuxo::VSyncEvent* inDone,
                            nuxo::VError* outError) override;
    CDBZqIndex* RetainIndexByName(const nuxo::VString& inName) const override;
    int32_t GetIndexCount() const override;
    CDBZqIndex* RetainIndex(int32_t inPosition) const override;
    CDBZqSet* NewSet() override;
    CDBZqSelection* NewSelection(int32_t inKind) override;
    CDBZqSelection* SelectAllRecords(CDBZqBaseContext* inContext, bool inReadOnly, CDBZqRecord** outFirst,
                                     nuxo::VError* outError) override;
    CDBZqQuery* NewQuery() override;
    CDBZqQueryResult* Query(CDBZqQuery* inQuery, CDBZqBaseContext* inContext, CDBZqQueryOptions* inOptions,
                            nuxo::VProgressIndicator* inProgress, nuxo::VError* outError) override;
    CDBZqSortingCriteria* NewSortingCriteria() override;
    nuxo::VValueSingle* ComputeStatistic(CDBZqSelection* inSelection, CDBZqField* inField, int32_t inStatistic,
                                         CDBZqBaseContext* inContext, nuxo::VProgressIndicator* inProgress,
                                         nuxo::VError* outError) override;

    // The structure may change from another thread: its readers take the base's lock (none once
    // the base is gone).
    nuxo::VCriticalSection* _StructureLock() const;

    // ---- under the base lock
    VDBZqField* _Field(int32_t inNumber) const {
        return inNumber >= 1 && size_t(inNumber) <= fFields.size() ? fFields[size_t(inNumber) - 1].Get() : nullptr;
    }
    void _SyncDesc();
    void _Touch() { ++fStamp; }
    // The store that keeps the table's rows, or null (1180 pushed) without a data file.
    IDBZqStore* _Store(bool inThrow = true) const;
    // Loads the counters from the store the first time it is there.
    nuxo::VError _LoadCounters();

    VDBZqBase* fBase;
    int32_t fNumber;  // 0 for the engine's own "Resources"
    nuxo::VString fName;
    DBZqTableDesc fDesc;
    std::vector<nuxo::VRefPtr<VDBZqField>> fFields;
    std::vector<nuxo::VRefPtr<VDBZqIndex>> fIndexes;
    nuxo::VRefPtr<nuxo::VValueBag> fExtra;
    int32_t fStamp = 1;
    bool fDeleted = false;
    bool fCountersLoaded = false;
    int64_t fNextID = 0;
    int64_t fNextSequence = 1;
    int32_t fIntOptions[2] = {0, 0};
    bool fBoolOption = false;
    int32_t fCacheWeight = 0;
    std::map<DBZqRecordID, DBZqRecordLock> fLocks;
    VDBZqBaseContext* fDefinitionLocker = nullptr;
};

class VDBZqRecord : public CDBZqRecord {
public:
    VDBZqRecord(VDBZqTable* inTable, VDBZqBaseContext* inContext);
    ~VDBZqRecord() override;

    DBZqRecordID GetID() const override { return fID; }
    bool IsNew() const override { return fNew; }
    int64_t GetSequenceNumber() const override { return fSequence; }
    bool IsReadOnly() const override { return fLoadedReadOnly || fLockedElsewhere; }
    CDBZqTable* GetTable() const override;
    CDBZqBaseContext* GetContext() const override;
    nuxo::VValueSingle* GetFieldValue(int32_t inField, bool inForLookup) override;
    void SetFieldToNull(int32_t inField) override;
    void Touch(int32_t inField) override;
    bool IsFieldModified(int32_t inField) const override;
    bool IsAnyFieldModified() const override;
    int32_t GetFieldStamp(int32_t inField) const override;
    nuxo::VError Save() override;
    nuxo::VError Delete() override;
    nuxo::VError ReserveRecordNumber() override;
    CDBZqRecord* Clone() const override;
    void Detach(bool inReleaseLock) override;

    // Fills the values from a stored row (or nulls), stamps 1, nothing modified.
    void _TakeRow(const DBZqRow* inRow);
    // The same, taking the row's values over instead of copying them.
    void _AdoptRow(DBZqRow& ioRow);
    void _EnsureFieldSlots();
    DBZqRowRef _MakeRow() const;

    nuxo::VRefPtr<VDBZqTable> fTable;
    nuxo::VRefPtr<VDBZqBaseContext> fContext;
    DBZqRecordID fID = kDBZqNewRecordID;
    int64_t fSequence = 0;
    bool fNew = true;
    bool fLoadedReadOnly = false;
    bool fLockedElsewhere = false;
    bool fHoldsLock = false;
    std::vector<std::unique_ptr<nuxo::VValueSingle>> fValues;
    std::vector<int32_t> fStamps;
    std::vector<bool> fModified;
};

class VDBZqManager;

class VDBZqBase : public CDBZqBase {
public:
    VDBZqBase(VDBZqManager* inManager, const nuxo::VUUID& inUUID, const nuxo::VString& inName, nuxo::VIntlMgr* inIntl);
    ~VDBZqBase() override;

    void Close() override;
    nuxo::VError Flush(bool inWait, int32_t inOrigin) override;
    void EmptyCache() override;
    bool IsReadOnly() const override { return fReadOnly; }
    bool IsRemote() const override { return false; }
    void GetUUID(nuxo::VUUID& outUUID) const override { outUUID = fUUID; }
    void GetName(nuxo::VString& outName) const override { outName = fName; }
    nuxo::VIntlMgr* GetIntlMgr() const override { return fIntl.Get(); }
    CDBZqBase* RetainRelatedBase(const nuxo::VString& inName) const override;
    void SetRelatedBase(const nuxo::VString& inName, CDBZqBase* inBase) override;
    CDBZqBase* RetainStructureBase() override;
    nuxo::VValueBag* RetainExtraProperties(nuxo::VError* outError) const override;
    nuxo::VError SetExtraProperties(const nuxo::VValueBag* inBag) override;
    nuxo::VValueBag* RetainDataFileExtraProperties(nuxo::VError* outError) const override;
    nuxo::VError SetDataFileExtraProperties(const nuxo::VValueBag* inBag) override;
    int32_t GetTableCount() const override;
    CDBZqTable* RetainTable(int32_t inNumber) const override;
    CDBZqTable* RetainTableByName(const nuxo::VString& inName) const override;
    CDBZqTable* RetainTableByUUID(const nuxo::VUUID& inUUID) const override;
    int32_t GetStructureStamp() const override;
    void GetTableStamps(std::vector<int32_t>& outStamps) const override;
    nuxo::VError CreateElementsFromBag(const nuxo::VValueBag& inDefinition, const nuxo::VFile* inSource) override;
    nuxo::VValueBag* RetainStructureBag() const override;
    nuxo::VError DeleteTable(int32_t inNumber, CDBZqBaseContext* inContext) override;
    nuxo::VError CreateDataFile(const nuxo::VFile& inFile, uint32_t inFlags, const nuxo::VFile* inJournal) override;
    nuxo::VError OpenDataFile(const nuxo::VFile& inFile, uint32_t inFlags, EDBZqFileAccess inAccess) override;
    bool HasDataFile() const override;
    void GetDataUUID(nuxo::VUUID& outUUID) const override;
    nuxo::VError OpenJournal(const nuxo::VFile& inJournal) override;
    void SetTimeAsMillisecondsInJSON(bool inValue) override { fTimeAsMilliseconds = inValue; }
    bool GetTimeAsMillisecondsInJSON() const override { return fTimeAsMilliseconds; }
    void NotifyRESTMethodsChanged() override {}
    void SetClassStore(nuxo::VJSONClassStore* inStore) override;
    nuxo::VJSONClassStore* RetainClassStore() const override;
    void NotifyClassesUpdated(bool inChanged) override;
    int32_t GetClassesStamp() const override;
    CDBZqQueryOptions* NewQueryOptions() override;
    CDBZqQueryResult* NewQueryResult(CDBZqSelection* inSelection, CDBZqSet* inSet, CDBZqSet* inLocked,
                                     CDBZqRecord* inFirst) override;
    CDBZqSet* ReadSetFromStream(nuxo::VStream& ioStream, CDBZqTable* inTable, CDBZqBaseContext* inContext,
                                nuxo::VError* outError) override;
    CDBZqSelection* ReadSelectionFromStream(nuxo::VStream& ioStream, CDBZqTable* inTable, CDBZqBaseContext* inContext,
                                            nuxo::VError* outError) override;

    // ---- used by the manager and the other objects
    // Makes the engine's "Resources" table and reads the stored structure of a structure file.
    nuxo::VError _AttachStructureStore(std::unique_ptr<IDBZqStore> inStore, bool inNew,
                                       const nuxo::VValueBag* inDefinition);
    // Builds elements from a definition; with inKeepNumbers the stored ids are numbers.
    nuxo::VError _BuildFromBag(const nuxo::VValueBag& inDefinition, bool inStored);
    // Writes the structure into the structure file, when there is one, and raises the stamp.
    void _StructureChanged();
    nuxo::VError _SyncTableInStore(VDBZqTable* inTable);
    nuxo::VError _OpenData(const std::string& inPath, bool inCreate, bool inReadOnly, uint32_t inFlags);
    void _CollectStructureBag(nuxo::VValueBag& outBag) const;
    const nuxo::VCollator* _Collator() const;

    mutable nuxo::VCriticalSection fLock;
    mutable nuxo::VConditionVariable fDefinitionLocksChanged;
    nuxo::VRefPtr<nuxo::VJSONClassStore> fClassStore;
    int32_t fClassesStamp = 0;
    VDBZqManager* fManager;
    nuxo::VUUID fUUID;
    nuxo::VString fName;
    nuxo::VRefPtr<nuxo::VIntlMgr> fIntl;
    std::unique_ptr<IDBZqStore> fStructureStore;
    std::unique_ptr<IDBZqStore> fDataStore;
    nuxo::VUUID fDataUUID;
    bool fIsStructureFile = false;
    bool fReadOnly = false;
    bool fClosed = false;
    bool fTimeAsMilliseconds = false;
    std::vector<nuxo::VRefPtr<VDBZqTable>> fTables;  // by number - 1; deleted tables keep their slot
    std::vector<nuxo::VRefPtr<VDBZqTable>> fDeletedTables;  // kept alive for records and layers naming them
    nuxo::VRefPtr<VDBZqTable> fResources;
    nuxo::VRefPtr<nuxo::VValueBag> fExtra;
    nuxo::VRefPtr<nuxo::VValueBag> fDataExtra;
    int32_t fStructureStamp = 1;
    std::map<std::u16string, nuxo::VRefPtr<CDBZqBase>> fRelated;
};

inline nuxo::VCriticalSection* VDBZqTable::_StructureLock() const {
    return fBase != nullptr ? &fBase->fLock : nullptr;
}

class VDBZqContext : public CDBZqContext {
public:
    VDBZqContext(const nuxo::VUUID& inUUID, nuxo::VValueBag* inUserInfo, void* inLanguageContext, bool inLocal);
    ~VDBZqContext() override;

    CDBZqBaseContext* RetainBaseContext(CDBZqBase* inBase) override;
    void GetUUID(nuxo::VUUID& outUUID) const override { outUUID = fUUID; }
    void SetLanguageContext(void* inLanguageContext) override { fLanguageContext = inLanguageContext; }
    void* GetLanguageContext() const override { return fLanguageContext; }
    bool IsLocal() const override { return fLocal; }

    nuxo::VCriticalSection fLock;
    nuxo::VUUID fUUID;
    nuxo::VRefPtr<nuxo::VValueBag> fUserInfo;
    void* fLanguageContext;
    bool fLocal;
    // Base contexts by base; a base context removes itself when it goes.
    std::map<CDBZqBase*, VDBZqBaseContext*> fBaseContexts;
};

// One transaction level: the rows it changed, a null row meaning deleted.
struct DBZqLayerRow {
    DBZqRowRef fRow;
    bool fExistedBefore = false;  // the row was committed before the transaction
};
struct DBZqLayer {
    std::map<std::pair<VDBZqTable*, DBZqRecordID>, DBZqLayerRow> fRows;
};

class VDBZqBaseContext : public CDBZqBaseContext {
public:
    VDBZqBaseContext(VDBZqContext* inContext, VDBZqBase* inBase);
    ~VDBZqBaseContext() override;

    CDBZqBase* GetBase() const override { return fBase.Get(); }
    CDBZqContext* GetContext() const override { return fContext; }
    nuxo::VError StartTransaction() override;
    nuxo::VError CommitTransaction() override;
    nuxo::VError RollbackTransaction() override;
    int32_t GetTransactionLevel() const override { return int32_t(fLayers.size()); }
    bool IsTransactionActive() const override { return !fLayers.empty() && !fPaused; }
    nuxo::VError PauseTransaction(const std::vector<CDBZqRecord*>& inRecords) override;
    nuxo::VError ResumeTransaction() override;
    void SetExtraData(const nuxo::VValueBag* inBag) override;
    nuxo::VValueBag* RetainExtraData() const override;
    void SetLanguageContext(void* inLanguageContext) override { fLanguageContext = inLanguageContext; }
    void* GetLanguageContext() const override { return fLanguageContext; }
    bool LockTableDefinition(CDBZqTable* inTable, bool inWait, nuxo::VValueBag* outHolder) override;
    void UnlockTableDefinition(CDBZqTable* inTable) override;
    bool MayUseTable(CDBZqTable*) const override { return true; }
    void ForgetCachedRecords() override {}

    // ---- under the base lock: the context's view of rows
    // The row as this context sees it: found (with the row) or not; the layers count only while
    // the transaction is active.
    nuxo::VError _ReadRow(VDBZqTable* inTable, DBZqRecordID inID, DBZqRowRef& outRow, bool& outFound);
    // The context's change of a row in its layers, or null when they do not touch it.
    const DBZqLayerRow* _LayerRow(VDBZqTable* inTable, DBZqRecordID inID) const;
    // Writes a row (null: deletes) into the top layer, or straight to the store outside a transaction.
    // Outside a transaction inValues, when given, are written in place of the row, without a copy.
    nuxo::VError _WriteRow(VDBZqTable* inTable, DBZqRecordID inID, DBZqRowRef inRow, bool inExistedBefore,
                           const DBZqValues* inValues = nullptr);
    // Whether the paused layers hold the row (then it may not be changed).
    bool _PausedLayersHold(VDBZqTable* inTable, DBZqRecordID inID) const;
    void _CopyExtraDataTo(nuxo::VValueBag* outBag) const;
    void _ReleaseTransactionLocks();

    VDBZqContext* fContext;  // retained
    nuxo::VRefPtr<VDBZqBase> fBase;
    nuxo::VRefPtr<nuxo::VValueBag> fExtraData;
    void* fLanguageContext = nullptr;
    std::vector<DBZqLayer> fLayers;
    bool fPaused = false;
    // Record locks the transaction holds until its outermost end.
    std::set<std::pair<VDBZqTable*, DBZqRecordID>> fTransactionLocks;
    // The context's live records, which take back surviving values when a level is rolled back.
    std::set<VDBZqRecord*> fLiveRecords;
};

class VDBZqManager : public CDBZqManager {
public:
    VDBZqManager();
    ~VDBZqManager() override;

    bool StartUp(bool inOption) override;
    void CloseAll() override;
    CDBZqBase* CreateMemoryBase(nuxo::VIntlMgr* inIntlMgr, const nuxo::VUUID& inUUID, const nuxo::VString& inName) override;
    nuxo::VValueBag* AnalyseDefinition(const nuxo::VValueBag* inDefinition) override;
    CDBZqBase* CreateStructureFile(const nuxo::VFile& inFile, uint32_t inFlags, nuxo::VIntlMgr* inIntlMgr,
                                   const nuxo::VValueBag* inAnalysedDefinition, const nuxo::VUUID& inUUID,
                                   nuxo::VError* outError) override;
    CDBZqBase* OpenBase(const nuxo::VFile& inFile, uint32_t inFlags, nuxo::VError* outError,
                        EDBZqFileAccess inAccess) override;
    CDBZqBase* OpenRemoteBase(const nuxo::VString& inAddress, nuxo::VError* outError) override;
    nuxo::VValueBag* ReadStoredProperties(const nuxo::VFile& inFile, nuxo::VUUID* outUUID, int32_t* outFormatVersion,
                                          nuxo::VError* outError) override;
    nuxo::VError CheckName(const nuxo::VString& inName, int32_t inKind, const CDBZqBase* inBase,
                           const CDBZqTable* inTable) override;
    void* OpenRawData(const nuxo::VFile& inStructure, const nuxo::VFile& inData, nuxo::VError* outError) override;
    void* CreateJournalParser() override { return nullptr; }
    CDBZqContext* NewContext(nuxo::VValueBag* inUserInfo, void* inLanguageContext, bool inLocal) override;
    CDBZqContext* NewContextWithUUID(const nuxo::VUUID& inUUID, nuxo::VValueBag* inUserInfo, void* inLanguageContext,
                                     bool inLocal) override;
    void FlushAll(bool inWait, bool inEmptyCache, int32_t inOrigin) override;
    int64_t GetBestCacheSize(int64_t inMaximum, int64_t inMinimum, int64_t inReserved, int32_t inPercent) override;
    int64_t GetMinimumCacheSize() const override { return kMinimumCacheSize; }
    int64_t SetCacheSize(int64_t inSize) override;
    int64_t GetCacheSize() const override;
    void SetFlushThreshold(int64_t inBytes) override;
    int64_t GetFlushThreshold() const override;
    void SetFlushDelay(int32_t inMilliseconds) override;
    int32_t GetFlushDelay() const override;
    void SetFlushPeriod(int32_t inMilliseconds) override;
    int32_t GetFlushPeriod() const override;
    void SetMinSizeToFree(int64_t inBytes) override;
    int64_t GetMinSizeToFree() const override;
    void SetIntOption(int32_t inWhich, int32_t inValue) override;
    int32_t GetIntOption(int32_t inWhich) const override;
    void SetProgressIndicators(nuxo::VProgressIndicator* inFlush, nuxo::VProgressIndicator* inIndexes) override;
    nuxo::VError StartCacheLog(const nuxo::VFile& inFile, int32_t inLevel) override;
    void StopCacheLog() override;
    bool IsCacheLogStarted() const override;
    void SetNetworkManager(void* inManager) override { fNetworkManager = inManager; }
    void SetRequestLogger(void* inLogger) override { fRequestLogger = inLogger; }

    void DoOnRefCountZero() override;

    void _AddBase(VDBZqBase* inBase);
    void _RemoveBase(VDBZqBase* inBase);
    void _ApplySettings(IDBZqStore* inStore) const;
    void _LogFlush(int32_t inOrigin);

    static constexpr int64_t kMinimumCacheSize = 8 * 1024 * 1024;

    mutable nuxo::VCriticalSection fLock;
    std::vector<VDBZqBase*> fBases;  // not retained: a base removes itself when it goes
    int64_t fCacheSize = 64 * 1024 * 1024;
    int64_t fFlushThreshold = 0;
    int32_t fFlushDelay = 0;
    int32_t fFlushPeriod = 0;
    int64_t fMinSizeToFree = 0;
    int32_t fIntOptions[2] = {0, 0};
    nuxo::VRefPtr<nuxo::VProgressIndicator> fFlushProgress;
    nuxo::VRefPtr<nuxo::VProgressIndicator> fIndexProgress;
    std::string fCacheLogPath;
    int32_t fCacheLogLevel = 0;
    int64_t fFlushCount = 0;
    void* fNetworkManager = nullptr;
    void* fRequestLogger = nullptr;
    struct FlushTimer;
    std::unique_ptr<FlushTimer> fTimer;
};

// The POSIX path of a file object.
std::string DBZqPosixPath(const nuxo::VFile& inFile);
// Bags in and out of bytes (the stream form of the base library); null for malformed bytes.
nuxo::VValueBag* DBZqBagFromBytes(const std::vector<uint8_t>& inBytes);
void DBZqBagToBytes(const nuxo::VValueBag& inBag, std::vector<uint8_t>& outBytes);
