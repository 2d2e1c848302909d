#include "VDBTableContext.h"

#include "SetOperations.h"
#include "SettingsKeys.h"
#include "TableComments.h"
#include "VDBBaseContext.h"
#include "VDBRecord.h"
#include "VDBZqTableProxy.h"
#include "VNamedSet.h"
#include "VZqDatabase.h"
#include "calculs.h"
#include "markfold/VPreferences.h"

using namespace nuxo;

namespace {

constexpr VError kNotSupported = MakeNuxoError(2);

// The database setting of a query-by-formula switch, false without a database or settings.
bool DatabaseSetting(const VDBZqTableProxy* inTable, const StBagKeyWithDefault<bool, VBoolean>& inKey) {
    VZqDatabase* database = inTable != nullptr ? inTable->GetDatabase() : nullptr;
    VPreferences* settings = database != nullptr ? database->GetSettings() : nullptr;
    return settings != nullptr ? settings->GetValue(inKey) : inKey.GetDefault();
}

void SetKind(champvar* outValue, typkind inKind) {
    if (outValue == nullptr) return;
    outValue->kind = inKind;
    outValue->flags = 0;
}

}  // namespace

VDBTableContext::VDBTableContext(VDBBaseContext*, VDBZqTableProxy* inTable)
    : fTable(inTable),
      fTableNo(inTable != nullptr ? inTable->GetTableNo() : 0),
      fInputForm(inTable),
      fOutputForm(inTable) {
    if (inTable != nullptr) {
        fInputForm.UseFormByName(GetTableDefaultFormName(inTable, true));
        fOutputForm.UseFormByName(GetTableDefaultFormName(inTable, false));
    }
    if (inTable != nullptr && !inTable->IsSubTableProxy())
        fUserSet = VRefPtr<VUserSet>::Adopt(VUserSet::Create(fTableNo));
    fDefaultNullRecord = new VDBRecord_null(this);
    fDefaultNullRecord->Retain();
    fCurrentRecord = fDefaultNullRecord;
}

VDBTableContext::~VDBTableContext() {
    // Qualified: the derived part is gone by now.
    VDBTableContext::ReleaseDependencies();
    _FreeLegacyHandles();
    if (fDefaultNullRecord != nullptr) fDefaultNullRecord->Release();
}

void VDBTableContext::ReleaseDependencies() {
    if (VDBRecord* record = fCurrentRecord) {
        fCurrentRecord = nullptr;
        record->ReleaseDependencies();
        record->Release();
    }
    _ReleaseUserSet();
}

void VDBTableContext::_ReleaseUserSet() {
    if (VUserSet* set = fUserSet.Get()) {
        set->Retain();
        fUserSet = nullptr;
        set->ReleaseDependencies();
        set->Release();
    }
}

void VDBTableContext::_FreeLegacyHandles() {
    if (fHandle1 != nullptr) effhandle(&fHandle1);
    if (fHandle2 != nullptr) effhandle(&fHandle2);
    fHandle1 = fHandle2 = nullptr;
}

// ---- defaults that need more than a constant

int32_t VDBTableContext::GetCurrentLoadedRecordNumber() const {
    return fCurrentRecord != nullptr ? fCurrentRecord->GetRecordNumber() : -1;
}

bool VDBTableContext::EndSelection() const {
    const int32_t n = CountSelectedRecords();
    return n == 0 || GetCurrentSelectedRecordNumber() >= n;
}

bool VDBTableContext::ReserveCurrentRecordNumber() {
    return fCurrentRecord != nullptr && fCurrentRecord->ReserveRecordNumber();
}

VError VDBTableContext::SetDBZqSelectionFromStream(VStream&, bool, int32_t) { return kNotSupported; }

VError VDBTableContext::LoadAndInstallCachedRecords(CDBZqRemoteRecordCache*, int32_t) { return kNotSupported; }

VDBTableContext* VDBTableContext::GetLinkDestination(int16_t, int16_t* outField) {
    if (outField != nullptr) *outField = 0;
    return nullptr;
}

bool VDBTableContext::QuerySingle(int16_t, const champvar&, bool, champvar*, int32_t* outRecord) {
    if (outRecord != nullptr) *outRecord = -1;
    return false;
}

bool VDBTableContext::ComputeStatisticsOnSelection(int16_t inField, EStatisticalFunction inFunction, CDBZqSelection*,
                                                   champvar* outValue, const VString&) {
    if (inFunction == eStatCount) {
        SetKind(outValue, typkind_longint);
        if (outValue != nullptr) outValue->u.longint = 0;
        return true;
    }
    const typkind kind = VDBZqTableProxy::GetFieldKind(fTable, inField, nullptr, false);
    if (IsNumericalKind(kind)) {
        if (inFunction >= eStatSum && inFunction <= eStatSumSquares) {
            SetKind(outValue, typkind_real);
            if (outValue != nullptr) outValue->u.real = 0.0;
        }
        return true;
    }
    if (kind == typkind_hour) {
        SetKind(outValue, typkind_hour);
        if (outValue != nullptr) outValue->u.hour = 0;
        return true;
    }
    SetKind(outValue, typkind_undefined);
    return false;
}

bool VDBTableContext::WhoLockedCurrentRecord(int32_t*, VString*, VString*, VString*, VString*) { return false; }

VError VDBTableContext::SetCacheWeight(int32_t) { return kNotSupported; }
VError VDBTableContext::SetBlobsWeight(int32_t) { return kNotSupported; }
VError VDBTableContext::SetIndexWeight(int16_t, int32_t) { return kNotSupported; }
VError VDBTableContext::AdjusteCacheWeight(int32_t) { return kNotSupported; }
VError VDBTableContext::AdjusteBlobsWeight(int32_t) { return kNotSupported; }
VError VDBTableContext::AdjusteIndexWeight(int16_t, int32_t) { return kNotSupported; }

// ---- the current record

void VDBTableContext::SetCurrentRecord(VDBRecord* inRecord) {
    if (inRecord == fCurrentRecord) return;
    if (inRecord != nullptr) inRecord->Retain();
    VDBRecord* old = fCurrentRecord;
    fCurrentRecord = inRecord;
    if (old != nullptr) old->Release();
}

void VDBTableContext::NullifyCurrentRecord() { SetCurrentRecord(fDefaultNullRecord); }

VDBRecord* VDBTableContext::RetainDefaultNullRecord() const {
    if (fDefaultNullRecord != nullptr) fDefaultNullRecord->Retain();
    return fDefaultNullRecord;
}

bool VDBTableContext::IsCurrentRecordNew() const { return fCurrentRecord != nullptr && fCurrentRecord->IsNewRecord(); }

bool VDBTableContext::IsCurrentRecordLoaded() const {
    return fCurrentRecord != nullptr && fCurrentRecord->GetRecordNumber() != -1;
}

bool VDBTableContext::IsRemote() const {
    VDBBaseContext* base = GetBaseContext();
    VZqDatabase* database = base != nullptr ? base->GetDatabase() : nullptr;
    return database != nullptr && database->IsRemote();
}

bool VDBTableContext::ShouldExecuteQueryFormulaOnServer() const {
    if (fQueryFormulaOnServer == 0) return DatabaseSetting(fTable, SettingsServer::Misc::query_by_formula_on_server);
    return fQueryFormulaOnServer == 2;
}

VUserSet* VDBTableContext::GetUserSet(bool inCreate) {
    if (!fUserSet && inCreate && fTable != nullptr && !fTable->IsSubTableProxy())
        fUserSet = VRefPtr<VUserSet>::Adopt(VUserSet::Create(fTableNo));
    return fUserSet.Get();
}

// ---- moving in the selection

bool VDBTableContext::CanNextRecord() const { return GetCurrentSelectedRecordNumber() + 1 < CountSelectedRecords(); }

bool VDBTableContext::CanPreviousRecord() const { return GetCurrentSelectedRecordNumber() > 0; }

bool VDBTableContext::CanFirstRecord() const { return CountSelectedRecords() > 0; }

bool VDBTableContext::CanLastRecord() const { return CountSelectedRecords() > 0; }

bool VDBTableContext::BeforeSelection() const {
    return CountSelectedRecords() == 0 || GetCurrentSelectedRecordNumber() == -1;
}

bool VDBTableContext::NextRecord(uint32_t inFlags) {
    const int32_t p = GetCurrentSelectedRecordNumber();
    const int32_t n = CountSelectedRecords();
    if (p + 1 < n) return GotoSelectedRecord(p + 1, inFlags);
    if (p + 1 == n) return NextRecordAfterEndSelection();
    if (p == n) return true;
    return UnloadCurrentRecord(false);
}

bool VDBTableContext::PreviousRecord(uint32_t inFlags) {
    const int32_t p = GetCurrentSelectedRecordNumber();
    if (p > 0) return GotoSelectedRecord(p - 1, inFlags);
    return UnloadCurrentRecord(false);
}

bool VDBTableContext::FirstRecord(uint32_t inFlags) {
    if (CountSelectedRecords() > 0) return GotoSelectedRecord(0, inFlags);
    return UnloadCurrentRecord(false);
}

bool VDBTableContext::LastRecord(uint32_t inFlags) {
    const int32_t n = CountSelectedRecords();
    if (n > 0) return GotoSelectedRecord(n - 1, inFlags);
    return UnloadCurrentRecord(false);
}

bool VDBTableContext::DeleteCurrentRecord(int32_t inMode) {
    const int32_t r = GetCurrentLoadedRecordNumber();
    const int32_t p = GetCurrentSelectedRecordNumber();
    // Nothing loaded, or a new record not saved yet (its number is -3): nothing to delete by
    // number, only what the position designates.
    if (r < 0) {
        if (p == -1) return true;
        return DeleteSelectedRecord(p, inMode);
    }
    if (GetRecordNumber(p) == r) {
        const bool deleted = DeleteSelectedRecord(p, inMode);
        UnloadCurrentRecord(inMode == kDeleteKeepSelection);
        return deleted;
    }
    const bool deleted = DeleteRecord(r);
    UnloadCurrentRecord(false);
    if (inMode == kDeleteEmptySelection && deleted) {
        ReduceCurrentSelection(0);
        return true;
    }
    return deleted;
}

bool VDBTableContext::ComputeStatistics(int16_t inField, EStatisticalFunction inFunction, champvar* outValue,
                                        const VString& inPath) {
    return ComputeStatisticsOnSelection(inField, inFunction, GetDBZqSelection(), outValue, inPath);
}

void VDBTableContext::Reinit() {
    PopAllRecords();
    NullifyCurrentRecord();
    ReduceCurrentSelection(0);
    _ReleaseUserSet();
    fQuery1.Kill();
    fQuery2.Kill();
    fSortLines.Kill();
    _FreeLegacyHandles();
    fQueryFormulaOnServer = 0;
    fServerExecution = 0;
}

void VDBTableContext::PublishLockedSet(VDBLanguageContext* inContext, CDBZqSet* inLocked) {
    static const VString kLockedSet("LockedSet");
    ens_createset(inContext, kLockedSet, GetTableNo(), inLocked, -1, -1);
}

// ---- the empty context

bool VDBTableContext_void::IsSubTable() const { return GetTable() != nullptr && GetTable()->IsSubTableProxy(); }

bool VDBTableContext_void::QuerySingle(int16_t, const champvar&, bool, champvar* outValue, int32_t* outRecord) {
    if (outValue != nullptr) SetKind(outValue, typkind_null);
    if (outRecord != nullptr) *outRecord = -1;
    return true;
}

bool VDBTableContext_void::ComputeStatisticsOnSelection(int16_t, EStatisticalFunction, CDBZqSelection*,
                                                        champvar* outValue, const VString&) {
    SetKind(outValue, typkind_undefined);
    return false;
}

bool VDBTableContext_void::WhoLockedCurrentRecord(int32_t* outProcess, VString*, VString*, VString*, VString*) {
    if (outProcess != nullptr) *outProcess = 0;
    return false;
}
