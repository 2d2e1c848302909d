// The table contexts over the engine. VDBTableContext_dbzq owns the current record as the
// language sees it: the record, its 1-based position in the selection (0: none), a stamp that
// moves whenever the current record changes, the language's stack of pushed records and the
// program's own stack of temporary exchanges (triggers, expressions the engine runs).
// VDBTableContext_dbzq_Table adds the table's current selection and the record operations:
// moving, loading by number, creating, saving, deleting, counting, the read-only state.
#pragma once

#include <cstdint>
#include <vector>

#include "VDBTableContext.h"

class CDBZqQuery;
class CDBZqQueryResult;
class CDBZqRecord;
class VDBBaseContext_dbzq;
class VZqPointer;

class VDBTableContext_dbzq : public VDBTableContext {
public:
    struct RecordInfo {
        VDBRecord* fRecord;  // retained
        int64_t fPosition;
        uint16_t fStamp;
    };

    VDBTableContext_dbzq(VDBBaseContext_dbzq* inBaseContext, VDBZqTableProxy* inTable);
    ~VDBTableContext_dbzq() override;

    VDBBaseContext* GetBaseContext() const override;
    VDBBaseContext_dbzq* GetBaseContext_dbzq() const { return fBaseContext; }
    int32_t GetCurrentSelectedRecordNumber() const override { return int32_t(fPosition - 1); }
    uint16_t GetCurrentRecordStamp() const override { return fStamp; }
    int32_t GetCurrentRecordFieldStamp(int16_t inField) const override;
    bool IsCurrentRecordModified(bool inIncludeRelated) override;
    void SetCurrentRecordModified(bool) override {}
    bool IsCurrentRecordReadOnly() const override;
    bool UnloadCurrentRecord(bool inKeepPosition) override;
    void PopAllRecords() override;
    bool PushRecord() override;
    bool PullRecord() override;
    bool PushCurrentRecordInternally() override;
    bool PullCurrentRecordInternally() override;
    bool SwapCurrentRecordInternally() override;
    bool PopCurrentRecordInternally() override;
    bool DetachCurrentRecord() override;
    CDBZqTable* GetDBZqTable() const override { return fTable; }
    CDBZqBaseContext* GetDBZqBaseContext() const override;
    nuxo::VError SetCacheWeight(int32_t inWeight) override;
    nuxo::VError SetBlobsWeight(int32_t inWeight) override;
    nuxo::VError SetIndexWeight(int16_t inField, int32_t inWeight) override;
    nuxo::VError AdjusteCacheWeight(int32_t inWeight) override;
    nuxo::VError AdjusteBlobsWeight(int32_t inWeight) override;
    nuxo::VError AdjusteIndexWeight(int16_t inField, int32_t inWeight) override;
    int32_t GetCacheWeight() override;
    int32_t GetBlobsWeight() override;
    int32_t GetIndexWeight(int16_t inField) override;

    // Hands the selection's reference to the caller; nothing here.
    virtual CDBZqSelection* GetAndForgetDBZqSelection() { return nullptr; }
    // Every change of the current record goes through here: the position is stored; a different
    // engine record becomes the current record (none: the default null record) and the stamp moves.
    virtual void _SetCurrentRecord(int64_t inPosition, CDBZqRecord* inRecord);

    // The engine record of the current record, or null.
    CDBZqRecord* GetCurrentDBZqRecord() const;
    int64_t GetPosition() const { return fPosition; }
    size_t GetRecordStackDepth() const { return fRecordStack.size(); }

protected:
    CDBZqTable* fTable = nullptr;  // retained
    VDBBaseContext_dbzq* fBaseContext;
    uint16_t fStamp = 0;
    int64_t fPosition = 0;

private:
    void _PopRecordStack();

    std::vector<CDBZqRecord*> fRecordStack;  // each retained
    std::vector<RecordInfo> fInternalStack;
};

class VDBTableContext_dbzq_Table : public VDBTableContext_dbzq {
public:
    VDBTableContext_dbzq_Table(VDBBaseContext_dbzq* inBaseContext, VDBZqTableProxy* inTable);
    ~VDBTableContext_dbzq_Table() override;

    // ---- the selection
    CDBZqSelection* GetDBZqSelection() const override { return fSelection; }
    void SetDBZqSelection(CDBZqSelection* inSelection) override;
    CDBZqSelection* GetAndForgetDBZqSelection() override;
    nuxo::VError SetDBZqSelectionFromStream(nuxo::VStream& ioStream, bool inGoTo, int32_t inPosition) override;
    int32_t GetSelectionStamp() override;
    int32_t CountSelectedRecords() const override;
    int32_t CountRecords() override;
    int32_t GetCurrentSelectedRecordNumber() const override;
    int32_t GetRecordNumber(int32_t inPosition) const override;
    int32_t GetSelectedRecordNumber(int32_t inRecord) const override;
    void ReduceCurrentSelection(int32_t inCount) override;
    bool NextRecordAfterEndSelection() override;
    bool OneRecordSelect() override;
    bool AddRecordToSelection(int32_t inRecord) override;
    bool AddNewRecordToSelection() override;
    void AllRecords(uint32_t inFlags) override;

    // ---- records
    void _SetCurrentRecord(int64_t inPosition, CDBZqRecord* inRecord) override;
    bool GotoSelectedRecord(int32_t inPosition, uint32_t inFlags) override;
    bool GotoRecord(int32_t inRecord, uint32_t inFlags) override;
    bool IsRecordLoadable(int32_t inRecord) override;
    bool CreateRecord(uint32_t inFlags) override;
    int32_t GetSequenceNumber() override;
    bool SaveCurrentRecord(uint32_t inFlags) override;

    // ---- deletion
    bool DeleteSelectedRecord(int32_t inPosition, int32_t inMode) override;
    bool DeleteRecord(int32_t inRecord) override;
    bool DeleteSelectedRecords(VDBLanguageContext* inContext) override;
    bool DeleteRecordsInSet(VDBLanguageContext* inContext, VNamedSet* inSet, int32_t* outLocked) override;
    bool Truncate() override;

    // ---- read-only state (every table is read-only while the engine runs a language expression)
    bool IsReadOnly() const override;
    void SetReadOnly(bool inReadOnly) override;

    // ---- queries: the result goes where the process's settings say
    bool Query(VDBLanguageContext* inContext, VQueryLines& inLines, VQuerySettings& inSettings) override;
    bool QueryByString(VDBLanguageContext* inContext, const nuxo::VString& inText, VQuerySettings& inSettings,
                       calcblock* inBlock, VZqDatabase* inDatabase) override;
    // Finds one record whose field equals the value, through the field's index when it can serve;
    // the selection is not changed.
    bool QuerySingle(int16_t inField, const champvar& inValue, bool inWithinSelection, champvar* outValue,
                     int32_t* outRecord) override;
    bool ScanIndex(VDBLanguageContext* inContext, int16_t inField, bool inAscending,
                   VQuerySettings& inSettings) override;
    int32_t InstallQueryResult(VDBLanguageContext* inContext, VQuerySettings& inSettings, CDBZqSelection* inSelection,
                               CDBZqSet* inLocked) override;
    // The records whose field equals one of the array's values (an array value of the language).
    bool _QueryWithArrayValue(VDBLanguageContext* inContext, int16_t inField, const champvar& inArray,
                              VQuerySettings& inSettings);
    // Runs an engine query with the settings' options; whether the engine reported no error. The
    // result (when asked for) is the caller's.
    bool _Query(CDBZqQuery* inQuery, const VQuerySettings& inSettings, CDBZqQueryResult** outResult);
    // Applies the settings to a result (may be null): 0, or the code of the named set or selection
    // that could not be stored.
    int16_t _InstallQueryResult(VDBLanguageContext* inContext, const VQuerySettings& inSettings,
                                CDBZqQueryResult* inResult);
    // A relation's result becomes the current selection, without settings.
    int16_t _InstallStandardQueryResult(CDBZqQueryResult* inResult);

    // ---- automatic relations: exclusion counts (relations themselves come with the relations
    // engine)
    void ExcludeFromAutoLinkActivation() override;
    void IncludeInAutoLinkActivation() override;
    bool IsExcludedFromAutoLinkActivation() const override;
    virtual bool SaveManyToOneLinkedRecords() { return true; }

    // Saves an engine record: true when there is nothing to save; a refusal of the engine also
    // raises the matching language error (duplicate, null refused, refused by a trigger).
    bool _SaveRecord(CDBZqRecord* inRecord);
    // Loads a record (or takes the preloaded one) and makes it current at the 1-based position.
    bool _GotoRecord(CDBZqRecord* inPreloaded, int64_t inID, int64_t inPosition, uint32_t inFlags);
    bool _BuildSingleRecordSelection(int32_t inRecord);

private:
    // Modes 2 and 3 combine the result with the current selection: a new result, or null.
    CDBZqQueryResult* _TransformDBZqResult(const VQuerySettings& inSettings, CDBZqQueryResult* inResult);
    // The selection (may be null) becomes current, with its first record (or the given one).
    void _InstallSelection(CDBZqSelection* inSelection, CDBZqRecord* inFirst);
    void _WriteCountIntoVariable(VDBLanguageContext* inContext, VZqPointer* inVariable, int32_t inCount);
    // Activates the automatic relations the flags ask for after a change of the current record.
    void _ActivateLinks(uint32_t inFlags, bool inOnlyWhenAsked);
    // A new engine record: the spare one when there is one.
    CDBZqRecord* _TakeNewRecord();

    CDBZqSelection* fSelection = nullptr;   // retained; null: an empty selection
    CDBZqRecord* fSpareNewRecord = nullptr;  // retained
    bool fReadOnly = false;
    int32_t fLastEngineSelectionStamp = 0;
    int32_t fSelectionStamp = 0;
};
