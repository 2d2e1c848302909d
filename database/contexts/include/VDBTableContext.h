// What one process knows of one table: its current selection, its current record, the stacks of
// pushed records, the automatic relations, the last sort, the table's current input and output
// forms and a few per-table modes. The interface answers every operation harmlessly; the context
// over the engine (VDBTableContext_dbzq and its table form) does the work, and the empty context
// (VDBTableContext_void) stands in when no engine table is available: it answers most changes with
// success and no effect, so that commands on such a table run to their end.
//
// Positions in a selection are 0-based here (-1: none); record numbers are the engine's ids.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "ArrayStatistics.h"
#include "DBZqConversions.h"
#include "LegacyHandles.h"
#include "VCurrentForm.h"
#include "VQuerySettings.h"
#include "VSortLines.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

class CDBZqBaseContext;
class CDBZqRemoteRecordCache;
class CDBZqSelection;
class CDBZqSet;
class CDBZqTable;
class VDataSource_array;
class VDBBaseContext;
class VDBLanguageContext;
class VDBRecord;
class VDBZqTableProxy;
class VFormContext;
class VNamedSet;
class VUserSet;
class VZqDatabase;
class calcblock;
struct FieldAndSourceArray;
struct calcrec;
template <int N>
struct champvar_template;
using champvar = champvar_template<256>;
namespace nuxo {
class VJSONObject;
class VStream;
}  // namespace nuxo

// Flags of the goto, create and all-records operations.
enum : uint32_t {
    kGotoActivateOneToMany = 1,
    kGotoActivateManyToOne = 2,
    kGotoReadOnly = 4,
    kGotoNewWhenMissing = 8,
    kGotoPositionOnly = 16,
    kGotoQuiet = 32,
    kGotoErrorWhenMissing = 64,
};

// Flags of SaveCurrentRecord.
enum : uint32_t {
    kSaveSelectNew = 1,
    kSaveManyToOneRecords = 2,
};

// Modes of DeleteSelectedRecord and DeleteCurrentRecord: the selection is kept, loses the deleted
// record's position, or is emptied.
enum : int32_t {
    kDeleteKeepSelection = 0,
    kDeleteRemoveFromSelection = 1,
    kDeleteEmptySelection = 2,
};

class VDBTableContext : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // The base context is not kept here: each concrete context keeps its own.
    VDBTableContext(VDBBaseContext* inBaseContext, VDBZqTableProxy* inTable);
    ~VDBTableContext() override;
    VDBTableContext(const VDBTableContext&) = delete;
    VDBTableContext& operator=(const VDBTableContext&) = delete;

    // ---- the operations every context answers (defaults: nothing is done)
    virtual VDBBaseContext* GetBaseContext() const { return nullptr; }
    virtual VDBTableContext* CreateSubTableContext(VDBZqTableProxy*, int16_t) { return nullptr; }
    virtual int32_t CountRecords() { return 0; }
    virtual int32_t CountSelectedRecords() const { return 0; }
    virtual int32_t GetSelectionStamp() { return 0; }
    virtual void AllRecords(uint32_t) {}
    virtual void ReduceCurrentSelection(int32_t) {}
    virtual int32_t GetSequenceNumber() { return 0; }
    virtual int32_t GetCurrentSelectedRecordNumber() const { return 0; }
    virtual int32_t GetCurrentLoadedRecordNumber() const;
    virtual uint16_t GetCurrentRecordStamp() const { return 0; }
    virtual int32_t GetCurrentRecordFieldStamp(int16_t) const { return 0; }
    virtual bool IsCurrentRecordModified(bool) { return false; }
    virtual void SetCurrentRecordModified(bool) {}
    virtual bool IsCurrentRecordReadOnly() const { return false; }
    virtual bool GotoSelectedRecord(int32_t, uint32_t) { return false; }
    virtual bool GotoRecord(int32_t, uint32_t) { return false; }
    virtual bool SaveCurrentRecord(uint32_t) { return false; }
    virtual bool CreateRecord(uint32_t) { return false; }
    virtual bool EndSelection() const;
    virtual bool NextRecordAfterEndSelection() { return false; }
    virtual bool UnloadCurrentRecord(bool) { return false; }
    virtual bool DeleteSelectedRecord(int32_t, int32_t) { return false; }
    virtual bool DeleteCurrentRecord(int32_t inMode);
    virtual bool DeleteSelectedRecords(VDBLanguageContext*) { return false; }
    virtual bool Truncate() { return false; }
    virtual bool DeleteRecord(int32_t) { return false; }
    virtual bool DeleteRecordsInSet(VDBLanguageContext*, VNamedSet*, int32_t*) { return false; }
    virtual bool AddNewRecordToSelection() { return false; }
    virtual bool AddRecordToSelection(int32_t) { return false; }
    virtual bool OneRecordSelect() { return false; }
    virtual bool IsSubTable() const { return false; }
    virtual bool IsReadOnly() const { return true; }
    virtual void SetReadOnly(bool) {}
    virtual int32_t GetSelectedRecordNumber(int32_t) const { return 0; }
    virtual int32_t GetRecordNumber(int32_t) const { return 0; }
    virtual bool ReserveCurrentRecordNumber();
    virtual bool IsRecordLoadable(int32_t) { return false; }
    virtual void PopAllRecords() {}
    virtual bool PushRecord() { return false; }
    virtual bool PullRecord() { return false; }
    virtual bool PushCurrentRecordInternally() { return false; }
    virtual bool PullCurrentRecordInternally() { return false; }
    virtual bool SwapCurrentRecordInternally() { return false; }
    virtual bool PopCurrentRecordInternally() { return false; }
    virtual bool DetachCurrentRecord() { return false; }
    virtual CDBZqTable* GetDBZqTable() const { return nullptr; }
    virtual CDBZqBaseContext* GetDBZqBaseContext() const { return nullptr; }
    virtual CDBZqSelection* GetDBZqSelection() const { return nullptr; }
    virtual void SetDBZqSelection(CDBZqSelection*) {}
    // Reads a selection a server sent and installs it, going to the position when asked; an
    // error code (base library's 2: not supported).
    virtual nuxo::VError SetDBZqSelectionFromStream(nuxo::VStream& ioStream, bool inGoTo, int32_t inPosition);
    virtual int32_t InstallQueryResult(VDBLanguageContext*, VQuerySettings&, CDBZqSelection*, CDBZqSet*) { return -1; }
    virtual nuxo::VError LoadAndInstallCachedRecords(CDBZqRemoteRecordCache* inCache, int32_t inIndex);
    virtual bool WithAutoManyToOneLink(int16_t) { return false; }
    virtual bool WithAutoOneToManyLink(int16_t) { return false; }
    virtual bool GetAutoAller(int16_t) { return false; }
    virtual bool GetAutoRetour(int16_t) { return false; }
    virtual bool SetLinkAutoLoad(int16_t, ELinkAutoLoadState, ELinkAutoLoadState) { return false; }
    virtual void SetLinkAutoLoadAllFields(ELinkAutoLoadState, ELinkAutoLoadState) {}
    virtual bool IsAutoOneToManyLinkTarget(int16_t) { return false; }
    virtual void ActivateAutomaticLinks(bool, bool, bool) {}
    virtual void ActivateOneToManyLinks() {}
    virtual void ActivateOneToManyLinks(int16_t, bool) {}
    virtual void ActivateManyToOneLink(int16_t, bool) {}
    virtual VDBTableContext* GetLinkDestination(int16_t inField, int16_t* outField);
    virtual bool ChooseManyToOneRecord(bool, int16_t, bool, int16_t, bool, VFormContext*) { return false; }
    virtual void ExcludeFromAutoLinkActivation() {}
    virtual void IncludeInAutoLinkActivation() {}
    virtual bool IsExcludedFromAutoLinkActivation() const { return true; }
    virtual void GetAutomaticManyToOneContexts(std::set<VDBTableContext*>& outContexts) { outContexts.clear(); }
    virtual void GetAutomaticOneToManyContexts(std::set<VDBTableContext*>& outContexts) { outContexts.clear(); }
    virtual bool Query(VDBLanguageContext*, VQueryLines&, VQuerySettings&) { return false; }
    virtual bool QueryByFormula(VDBLanguageContext*, calcrec**, int32_t, champvar*, VQuerySettings&) { return false; }
    virtual bool QueryWithArray(VDBLanguageContext*, int16_t, VDataSource_array*, VQuerySettings&) { return false; }
    virtual bool QueryByString(VDBLanguageContext*, const nuxo::VString&, VQuerySettings&, calcblock*, VZqDatabase*) {
        return false;
    }
    virtual bool QuerySingle(int16_t inField, const champvar& inValue, bool inFlag, champvar* outValue,
                             int32_t* outRecord);
    virtual bool ApplyFormula(VDBLanguageContext*, nuxo::VJSONObject*) { return false; }
    virtual bool ApplyFormula(VDBLanguageContext*, calcrec**) { return false; }
    virtual bool SortCurrentSelection(VSortLines&) { return false; }
    virtual bool GetDistinctValues(VDBLanguageContext*, int16_t, VDataSource_array*, VDataSource_array*,
                                   const nuxo::VString&) {
        return false;
    }
    virtual bool GetDistinctAttributePaths(int16_t, VDataSource_array*) { return false; }
    virtual bool ComputeStatisticsOnSelection(int16_t inField, EStatisticalFunction inFunction,
                                              CDBZqSelection* inSelection, champvar* outValue,
                                              const nuxo::VString& inPath);
    virtual bool ScanIndex(VDBLanguageContext*, int16_t, bool, VQuerySettings&) { return false; }
    virtual bool RelateOneSelection(VDBLanguageContext*, int16_t, VQuerySettings&) { return false; }
    virtual bool RelateManySelection(VDBLanguageContext*, int16_t, VDBZqTableProxy*, VQuerySettings&) { return false; }
    // Fills the arrays from the 0-based positions first to last (-1: the end).
    virtual bool SelectionToArrays(std::vector<FieldAndSourceArray>&, int32_t, int32_t) { return true; }
    // Writes the arrays into the selected records; the records found locked elsewhere go to the
    // process set "LockedSet".
    virtual void ArraysToSelection(VDBLanguageContext*, std::vector<FieldAndSourceArray>&, bool, bool) {}
    virtual bool SelectionToJSON(VDBLanguageContext*, nuxo::VJSONObject*, nuxo::VString&) { return false; }
    virtual bool JSONToSelection(VDBLanguageContext*, const nuxo::VString&) { return false; }
    // Who holds the current record: the holder's process number, user name, host name, process
    // name and user alias.
    virtual bool WhoLockedCurrentRecord(int32_t* outProcess, nuxo::VString*, nuxo::VString*, nuxo::VString*,
                                        nuxo::VString*);
    virtual nuxo::VError SetCacheWeight(int32_t);
    virtual nuxo::VError SetBlobsWeight(int32_t);
    virtual nuxo::VError SetIndexWeight(int16_t, int32_t);
    virtual nuxo::VError AdjusteCacheWeight(int32_t);
    virtual nuxo::VError AdjusteBlobsWeight(int32_t);
    virtual nuxo::VError AdjusteIndexWeight(int16_t, int32_t);
    virtual int32_t GetCacheWeight() { return 0; }
    virtual int32_t GetBlobsWeight() { return 0; }
    virtual int32_t GetIndexWeight(int16_t) { return 0; }
    // Lets go of the current record and the user set: the context is then only fit for
    // destruction (the process context calls it before dropping its reference).
    void ReleaseDependencies() override;

    // ---- what every context keeps
    VDBZqTableProxy* GetTable() const { return fTable; }
    // The table's number (a sub-table's root table's).
    int16_t GetTableNo() const { return fTableNo; }
    // Never null while the context is in use: the default null record when nothing is loaded.
    VDBRecord* GetCurrentRecord() const { return fCurrentRecord; }
    // Exchanges references only; stamps and positions belong to the concrete context.
    void SetCurrentRecord(VDBRecord* inRecord);
    void NullifyCurrentRecord();
    VDBRecord* RetainDefaultNullRecord() const;
    bool IsCurrentRecordNew() const;
    bool IsCurrentRecordLoaded() const;
    // Whether the database of the process context is a client of a server.
    bool IsRemote() const;
    bool ShouldExecuteQueryFormulaOnServer() const;
    uint8_t GetQueryFormulaOnServerMode() const { return fQueryFormulaOnServer; }
    void SetQueryFormulaOnServerMode(uint8_t inMode) { fQueryFormulaOnServer = inMode; }
    uint8_t GetServerExecutionMode() const { return fServerExecution; }
    void SetServerExecutionMode(uint8_t inMode) { fServerExecution = inMode; }

    // The records highlighted in the table's list forms, made on first demand (never for a
    // sub-table); no reference added.
    VUserSet* GetUserSet(bool inCreate);
    // The criteria of the table's last sort.
    VSortLines& GetSortLines() { return fSortLines; }
    // The lines the query commands gather for the table's next query (0), and a second set (1).
    VQueryLines& GetQueryLines(int32_t inWhich = 0) { return inWhich == 0 ? fQuery1 : fQuery2; }
    VCurrentForm& GetInputForm() { return fInputForm; }
    VCurrentForm& GetOutputForm() { return fOutputForm; }
    // The report commands' legacy blocks and document name.
    Handle& GetLegacyHandle(int32_t inWhich) { return inWhich == 0 ? fHandle1 : fHandle2; }
    nuxo::VString& GetReportDocumentName() { return fReportDocumentName; }

    // ---- moving in the selection
    bool CanNextRecord() const;
    bool CanPreviousRecord() const;
    bool CanFirstRecord() const;
    bool CanLastRecord() const;
    bool BeforeSelection() const;
    bool NextRecord(uint32_t inFlags);
    bool PreviousRecord(uint32_t inFlags);
    bool FirstRecord(uint32_t inFlags);
    bool LastRecord(uint32_t inFlags);
    bool ComputeStatistics(int16_t inField, EStatisticalFunction inFunction, champvar* outValue,
                           const nuxo::VString& inPath);

    // Back to a fresh state for the process (its language context was reinitialised): no pushed
    // records, nothing loaded, no selection, no user set, queries and sort emptied, modes 0. The
    // report name and the current forms stay.
    void Reinit();

    // The records an operation could not lock become the process set "LockedSet" (an empty set
    // when none).
    void PublishLockedSet(VDBLanguageContext* inContext, CDBZqSet* inLocked);

private:
    void _FreeLegacyHandles();
    void _ReleaseUserSet();

    VDBZqTableProxy* fTable;  // not retained
    int16_t fTableNo = 0;
    nuxo::VRefPtr<VUserSet> fUserSet;
    Handle fHandle1 = nullptr;
    Handle fHandle2 = nullptr;
    nuxo::VString fReportDocumentName;
    VSortLines fSortLines;
    VQueryLines fQuery1;
    VQueryLines fQuery2;
    VCurrentForm fInputForm;
    VCurrentForm fOutputForm;
    VDBRecord* fCurrentRecord = nullptr;      // retained
    VDBRecord* fDefaultNullRecord = nullptr;  // retained
    uint8_t fQueryFormulaOnServer = 0;
    uint8_t fServerExecution = 0;
};

// The context of a table for which no engine context can be made: changes succeed with no effect,
// reads answer nothing.
class VDBTableContext_void : public VDBTableContext {
public:
    VDBTableContext_void(VDBBaseContext* inBaseContext, VDBZqTableProxy* inTable)
        : VDBTableContext(inBaseContext, inTable), fBaseContext(inBaseContext) {}

    VDBBaseContext* GetBaseContext() const override { return fBaseContext; }
    int32_t GetSequenceNumber() override { return -1; }
    int32_t GetCurrentSelectedRecordNumber() const override { return -1; }
    bool GotoSelectedRecord(int32_t inPosition, uint32_t) override { return inPosition == -1; }
    bool GotoRecord(int32_t inRecord, uint32_t) override { return inRecord == -1; }
    bool SaveCurrentRecord(uint32_t) override { return true; }
    bool CreateRecord(uint32_t) override { return true; }
    bool UnloadCurrentRecord(bool) override { return true; }
    bool DeleteSelectedRecord(int32_t, int32_t) override { return true; }
    bool DeleteSelectedRecords(VDBLanguageContext*) override { return true; }
    bool OneRecordSelect() override { return true; }
    bool IsSubTable() const override;
    bool IsReadOnly() const override { return false; }
    int32_t GetSelectedRecordNumber(int32_t) const override { return -1; }
    int32_t GetRecordNumber(int32_t) const override { return -1; }
    bool PushCurrentRecordInternally() override { return true; }
    bool PullCurrentRecordInternally() override { return true; }
    bool SwapCurrentRecordInternally() override { return true; }
    bool PopCurrentRecordInternally() override { return true; }
    bool DetachCurrentRecord() override { return true; }
    bool SetLinkAutoLoad(int16_t, ELinkAutoLoadState, ELinkAutoLoadState) override { return true; }
    VDBTableContext* GetLinkDestination(int16_t, int16_t*) override { return nullptr; }
    bool IsExcludedFromAutoLinkActivation() const override { return false; }
    bool Query(VDBLanguageContext*, VQueryLines&, VQuerySettings&) override { return true; }
    bool QueryByFormula(VDBLanguageContext*, calcrec**, int32_t, champvar*, VQuerySettings&) override { return true; }
    bool QueryWithArray(VDBLanguageContext*, int16_t, VDataSource_array*, VQuerySettings&) override { return true; }
    bool QueryByString(VDBLanguageContext*, const nuxo::VString&, VQuerySettings&, calcblock*, VZqDatabase*) override {
        return true;
    }
    bool QuerySingle(int16_t inField, const champvar& inValue, bool inFlag, champvar* outValue,
                     int32_t* outRecord) override;
    bool ApplyFormula(VDBLanguageContext*, nuxo::VJSONObject*) override { return true; }
    bool ApplyFormula(VDBLanguageContext*, calcrec**) override { return true; }
    bool SortCurrentSelection(VSortLines&) override { return true; }
    bool GetDistinctValues(VDBLanguageContext*, int16_t, VDataSource_array*, VDataSource_array*,
                           const nuxo::VString&) override {
        return true;
    }
    bool GetDistinctAttributePaths(int16_t, VDataSource_array*) override { return true; }
    bool ComputeStatisticsOnSelection(int16_t inField, EStatisticalFunction inFunction, CDBZqSelection* inSelection,
                                      champvar* outValue, const nuxo::VString& inPath) override;
    bool ScanIndex(VDBLanguageContext*, int16_t, bool, VQuerySettings&) override { return true; }
    bool RelateOneSelection(VDBLanguageContext*, int16_t, VQuerySettings&) override { return true; }
    bool RelateManySelection(VDBLanguageContext*, int16_t, VDBZqTableProxy*, VQuerySettings&) override { return true; }
    bool SelectionToArrays(std::vector<FieldAndSourceArray>&, int32_t, int32_t) override { return true; }
    bool WhoLockedCurrentRecord(int32_t* outProcess, nuxo::VString*, nuxo::VString*, nuxo::VString*,
                                nuxo::VString*) override;

private:
    VDBBaseContext* fBaseContext;  // not retained: it owns this context
};
