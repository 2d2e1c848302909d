#include "VDBTableContext_dbzq.h"

#include <set>

#include "DBZqConversions.h"
#include "LanguageErrors.h"
#include "VDBBaseContext.h"
#include "VDBRecord.h"
#include "VDBZqTableProxy.h"
#include "VErrorZq.h"
#include "VNamedSet.h"
#include "calcblock.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqField.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqSet.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VProgressIndicator.h"
#include "nuxo/VTask.h"

using namespace nuxo;

namespace {

constexpr int16_t kRecordNotLoadableError = -10503;
constexpr int32_t kRecordNotLoadableMessage = 22;

template <class T>
VRefPtr<T> Adopt(T* inObject) {
    return VRefPtr<T>::Adopt(inObject);
}

// The language errors that go with the engine's refusals of a save.
struct SaveRefusal {
    VError engine;
    int16_t language;
};
constexpr SaveRefusal kSaveRefusals[] = {
    {VE_DBZQ_DUPLICATE_KEY, -9998},
    {VE_DBZQ_NULL_REFUSED, -9987},
    {VE_DBZQ_REFUSED_BY_TRIGGER, -9999},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// VDBTableContext_dbzq

VDBTableContext_dbzq::VDBTableContext_dbzq(VDBBaseContext_dbzq* inBaseContext, VDBZqTableProxy* inTable)
    : VDBTableContext(inBaseContext, inTable),
      fTable(inTable != nullptr ? inTable->RetainDBZqTable() : nullptr),
      fBaseContext(inBaseContext) {}

VDBTableContext_dbzq::~VDBTableContext_dbzq() {
    _PopRecordStack();
    for (RecordInfo& info : fInternalStack)
        if (info.fRecord != nullptr) info.fRecord->Release();
    fInternalStack.clear();
    if (fTable != nullptr) fTable->Release();
}

VDBBaseContext* VDBTableContext_dbzq::GetBaseContext() const { return fBaseContext; }

CDBZqBaseContext* VDBTableContext_dbzq::GetDBZqBaseContext() const {
    return fBaseContext != nullptr ? fBaseContext->GetDBZqBaseContext() : nullptr;
}

CDBZqRecord* VDBTableContext_dbzq::GetCurrentDBZqRecord() const {
    VDBRecord* record = GetCurrentRecord();
    return record != nullptr ? record->GetDBZqRecord() : nullptr;
}

void VDBTableContext_dbzq::_SetCurrentRecord(int64_t inPosition, CDBZqRecord* inRecord) {
    fPosition = inPosition;
    if (inRecord == GetCurrentDBZqRecord()) return;
    if (inRecord != nullptr) {
        auto* record = new VDBRecord_dbzq(this, inRecord);
        SetCurrentRecord(record);
        record->Release();
    } else {
        NullifyCurrentRecord();
    }
    ++fStamp;
    if (fBaseContext != nullptr) fBaseContext->DidThingsToForget();
}

int32_t VDBTableContext_dbzq::GetCurrentRecordFieldStamp(int16_t inField) const {
    CDBZqRecord* record = GetCurrentDBZqRecord();
    if (record == nullptr) return int32_t(fStamp);
    return int32_t((uint32_t(fStamp) << 16) ^ uint32_t(record->GetFieldStamp(inField)));
}

bool VDBTableContext_dbzq::IsCurrentRecordModified(bool inIncludeRelated) {
    CDBZqRecord* record = GetCurrentDBZqRecord();
    if (record != nullptr && record->IsAnyFieldModified() && !record->IsReadOnly()) return true;
    if (!inIncludeRelated) return false;
    std::set<VDBTableContext*> related;
    GetAutomaticManyToOneContexts(related);
    for (VDBTableContext* context : related) {
        auto* other = dynamic_cast<VDBTableContext_dbzq*>(context);
        CDBZqRecord* otherRecord = other != nullptr ? other->GetCurrentDBZqRecord() : nullptr;
        if (otherRecord != nullptr && otherRecord->IsAnyFieldModified() && !otherRecord->IsReadOnly()) return true;
    }
    return false;
}

bool VDBTableContext_dbzq::IsCurrentRecordReadOnly() const {
    CDBZqRecord* record = GetCurrentDBZqRecord();
    return record == nullptr || record->IsReadOnly();
}

bool VDBTableContext_dbzq::UnloadCurrentRecord(bool inKeepPosition) {
    _SetCurrentRecord(inKeepPosition ? fPosition : 0, nullptr);
    return true;
}

bool VDBTableContext_dbzq::DetachCurrentRecord() {
    if (CDBZqRecord* record = GetCurrentDBZqRecord()) record->Detach(false);
    return true;
}

// ---- the language's record stack

bool VDBTableContext_dbzq::PushRecord() {
    CDBZqRecord* record = GetCurrentDBZqRecord();
    if (record == nullptr) return false;
    CDBZqRecord* copy = record->Clone();
    if (copy == nullptr) return false;
    fRecordStack.push_back(copy);
    return true;
}

bool VDBTableContext_dbzq::PullRecord() {
    if (fRecordStack.empty()) return false;
    CDBZqRecord* copy = fRecordStack.back();
    fRecordStack.pop_back();
    // The copy shares the record's lock in the engine: unloading the current record leaves the
    // copy a valid record to make current.
    _SetCurrentRecord(fPosition, nullptr);
    _SetCurrentRecord(fPosition, copy);
    copy->Release();
    return true;
}

void VDBTableContext_dbzq::_PopRecordStack() {
    while (!fRecordStack.empty()) {
        CDBZqRecord* copy = fRecordStack.back();
        fRecordStack.pop_back();
        copy->Release();
    }
}

void VDBTableContext_dbzq::PopAllRecords() { _PopRecordStack(); }

// ---- the program's own exchanges

bool VDBTableContext_dbzq::PushCurrentRecordInternally() {
    VDBRecord* current = GetCurrentRecord();
    if (current != nullptr) current->Retain();
    fInternalStack.push_back({current, fPosition, fStamp});
    NullifyCurrentRecord();
    ++fStamp;
    return true;
}

bool VDBTableContext_dbzq::PullCurrentRecordInternally() {
    if (fInternalStack.empty()) return false;
    RecordInfo info = fInternalStack.back();
    fInternalStack.pop_back();
    SetCurrentRecord(info.fRecord);
    if (info.fRecord != nullptr) info.fRecord->Release();
    fPosition = info.fPosition;
    fStamp = info.fStamp;
    return true;
}

bool VDBTableContext_dbzq::SwapCurrentRecordInternally() {
    if (fInternalStack.empty()) return false;
    RecordInfo& top = fInternalStack.back();
    VDBRecord* current = GetCurrentRecord();
    if (current != nullptr) current->Retain();
    SetCurrentRecord(top.fRecord);
    if (top.fRecord != nullptr) top.fRecord->Release();
    top.fRecord = current;
    std::swap(top.fPosition, fPosition);
    std::swap(top.fStamp, fStamp);
    return true;
}

bool VDBTableContext_dbzq::PopCurrentRecordInternally() {
    if (fInternalStack.empty()) return false;
    if (fInternalStack.back().fRecord != nullptr) fInternalStack.back().fRecord->Release();
    fInternalStack.pop_back();
    return true;
}

// ---- weights: the engine keeps one weight per table (records); the others have no engine
// setting yet and are accepted as they are

VError VDBTableContext_dbzq::SetCacheWeight(int32_t inWeight) {
    if (fTable != nullptr) fTable->SetCacheWeight(inWeight);
    return VE_OK;
}

VError VDBTableContext_dbzq::SetBlobsWeight(int32_t) { return VE_OK; }

VError VDBTableContext_dbzq::SetIndexWeight(int16_t, int32_t) { return VE_OK; }

VError VDBTableContext_dbzq::AdjusteCacheWeight(int32_t inWeight) { return SetCacheWeight(inWeight); }

VError VDBTableContext_dbzq::AdjusteBlobsWeight(int32_t) { return VE_OK; }

VError VDBTableContext_dbzq::AdjusteIndexWeight(int16_t, int32_t) { return VE_OK; }

int32_t VDBTableContext_dbzq::GetCacheWeight() { return fTable != nullptr ? fTable->GetCacheWeight() : 0; }

int32_t VDBTableContext_dbzq::GetBlobsWeight() { return 0; }

int32_t VDBTableContext_dbzq::GetIndexWeight(int16_t) { return 0; }

// ---------------------------------------------------------------------------------------------
// VDBTableContext_dbzq_Table

VDBTableContext_dbzq_Table::VDBTableContext_dbzq_Table(VDBBaseContext_dbzq* inBaseContext, VDBZqTableProxy* inTable)
    : VDBTableContext_dbzq(inBaseContext, inTable) {}

VDBTableContext_dbzq_Table::~VDBTableContext_dbzq_Table() {
    if (fSelection != nullptr) fSelection->Release();
    if (fSpareNewRecord != nullptr) fSpareNewRecord->Release();
}

// ---- the selection

void VDBTableContext_dbzq_Table::SetDBZqSelection(CDBZqSelection* inSelection) {
    if (inSelection == fSelection) return;
    ++fSelectionStamp;
    if (inSelection != nullptr) inSelection->Retain();
    CDBZqSelection* old = fSelection;
    fSelection = inSelection;
    if (old != nullptr) old->Release();
}

CDBZqSelection* VDBTableContext_dbzq_Table::GetAndForgetDBZqSelection() {
    CDBZqSelection* selection = fSelection;
    fSelection = nullptr;
    ++fSelectionStamp;
    return selection;
}

VError VDBTableContext_dbzq_Table::SetDBZqSelectionFromStream(VStream& ioStream, bool inGoTo, int32_t inPosition) {
    if (fTable == nullptr) return VE_DBZQ_INVALID_ARGUMENT;
    VError err = VE_OK;
    VRefPtr<CDBZqSelection> selection =
        Adopt(fTable->GetOwner()->ReadSelectionFromStream(ioStream, fTable, GetDBZqBaseContext(), &err));
    if (!selection) return err != VE_OK ? err : VE_DBZQ_INVALID_ARGUMENT;
    SetDBZqSelection(selection.Get());
    if (inGoTo) GotoSelectedRecord(inPosition < 0 ? 0 : inPosition, 0);
    return VE_OK;
}

int32_t VDBTableContext_dbzq_Table::GetSelectionStamp() {
    if (fSelection != nullptr && fSelection->GetStamp() != fLastEngineSelectionStamp) {
        fLastEngineSelectionStamp = fSelection->GetStamp();
        ++fSelectionStamp;
    }
    return fSelectionStamp;
}

int32_t VDBTableContext_dbzq_Table::CountSelectedRecords() const {
    return fSelection != nullptr ? fSelection->GetCount() : 0;
}

int32_t VDBTableContext_dbzq_Table::CountRecords() {
    return fTable != nullptr ? fTable->CountRecords(GetDBZqBaseContext()) : 0;
}

int32_t VDBTableContext_dbzq_Table::GetCurrentSelectedRecordNumber() const {
    if (fSelection == nullptr) return -1;
    const int64_t n = fSelection->GetCount();
    return fPosition > 0 && fPosition <= n + 1 ? int32_t(fPosition - 1) : -1;
}

int32_t VDBTableContext_dbzq_Table::GetRecordNumber(int32_t inPosition) const {
    if (inPosition < 0 || fSelection == nullptr || inPosition >= fSelection->GetCount()) return -1;
    return RecordIDToRecordNumber(fSelection->GetRecordID(inPosition + 1));
}

int32_t VDBTableContext_dbzq_Table::GetSelectedRecordNumber(int32_t inRecord) const {
    return fSelection != nullptr ? fSelection->FindRecordPos0(DBZqRecordID(RecordNumberToRecordID(inRecord))) : -1;
}

void VDBTableContext_dbzq_Table::ReduceCurrentSelection(int32_t inCount) {
    if (fSelection == nullptr) return;
    if (inCount == 0) {
        SetDBZqSelection(nullptr);
        return;
    }
    fSelection->Reduce(inCount);
    ++fSelectionStamp;
}

bool VDBTableContext_dbzq_Table::NextRecordAfterEndSelection() {
    const int32_t n = CountSelectedRecords();
    _SetCurrentRecord(n == 0 ? 0 : n + 1, nullptr);
    return true;
}

bool VDBTableContext_dbzq_Table::_BuildSingleRecordSelection(int32_t inRecord) {
    const DBZqRecordID id = DBZqRecordID(RecordNumberToRecordID(inRecord));
    if (fSelection != nullptr) {
        fSelection->BecomeSingle(id);
    } else if (fTable != nullptr) {
        VRefPtr<CDBZqSelection> selection = Adopt(fTable->NewSelection(4));
        if (selection && selection->AddRecord(id, 1) == VE_OK) SetDBZqSelection(selection.Get());
    }
    return fSelection != nullptr;
}

bool VDBTableContext_dbzq_Table::OneRecordSelect() {
    CDBZqRecord* record = GetCurrentDBZqRecord();
    if (record != nullptr && !record->IsNew()) {
        _BuildSingleRecordSelection(RecordIDToRecordNumber(record->GetID()));
        fPosition = 1;
    } else {
        SetDBZqSelection(nullptr);
        fPosition = 0;
    }
    return true;
}

bool VDBTableContext_dbzq_Table::AddRecordToSelection(int32_t inRecord) {
    if (fSelection != nullptr)
        fSelection->AddRecord(DBZqRecordID(RecordNumberToRecordID(inRecord)), 1);
    else
        _BuildSingleRecordSelection(inRecord);
    if (inRecord == GetCurrentLoadedRecordNumber() && fSelection != nullptr) fPosition = fSelection->GetCount();
    return true;
}

bool VDBTableContext_dbzq_Table::AddNewRecordToSelection() {
    if (!CreateRecord(kGotoActivateManyToOne)) return false;
    if (!_SaveRecord(GetCurrentDBZqRecord())) {
        UnloadCurrentRecord(false);
        return false;
    }
    AddRecordToSelection(GetCurrentLoadedRecordNumber());
    return true;
}

void VDBTableContext_dbzq_Table::AllRecords(uint32_t inFlags) {
    if (fTable == nullptr) return;
    CDBZqRecord* first = nullptr;
    VRefPtr<CDBZqSelection> selection;
    if ((inFlags & kGotoPositionOnly) != 0)
        selection = Adopt(fTable->SelectAllRecords(GetDBZqBaseContext(), true, nullptr));
    else
        selection = Adopt(fTable->SelectAllRecords(GetDBZqBaseContext(),
                                                   (inFlags & kGotoReadOnly) != 0 || IsReadOnly(), &first));
    if (selection) SetDBZqSelection(selection.Get());
    selection = nullptr;
    if (first != nullptr) {
        _GotoRecord(first, first->GetID(), 1, inFlags);
        first->Release();
    } else if (CountSelectedRecords() > 0) {
        GotoSelectedRecord(0, inFlags);
    } else {
        UnloadCurrentRecord(false);
    }
}

// ---- records

void VDBTableContext_dbzq_Table::_SetCurrentRecord(int64_t inPosition, CDBZqRecord* inRecord) {
    // Sub-table contexts of the current record follow with the sub-table issue.
    VDBTableContext_dbzq::_SetCurrentRecord(inPosition, inRecord);
}

void VDBTableContext_dbzq_Table::_ActivateLinks(uint32_t inFlags, bool inOnlyWhenAsked) {
    const bool manyToOne = (inFlags & kGotoActivateManyToOne) != 0;
    const bool oneToMany = (inFlags & kGotoActivateOneToMany) != 0;
    if (inOnlyWhenAsked && !manyToOne && !oneToMany) return;
    ActivateAutomaticLinks(manyToOne, oneToMany, true);
}

CDBZqRecord* VDBTableContext_dbzq_Table::_TakeNewRecord() {
    if (fSpareNewRecord != nullptr) {
        CDBZqRecord* record = fSpareNewRecord;
        fSpareNewRecord = nullptr;
        return record;
    }
    return fTable != nullptr ? fTable->NewRecord(GetDBZqBaseContext()) : nullptr;
}

bool VDBTableContext_dbzq_Table::GotoSelectedRecord(int32_t inPosition, uint32_t inFlags) {
    if (inPosition != -1 && (inPosition < 0 || inPosition >= CountSelectedRecords())) return false;
    DBZqRecordID id = -1;
    if ((inFlags & kGotoPositionOnly) == 0 && fSelection != nullptr) id = fSelection->GetRecordID(inPosition + 1);
    return _GotoRecord(nullptr, id, int64_t(inPosition) + 1, inFlags);
}

bool VDBTableContext_dbzq_Table::GotoRecord(int32_t inRecord, uint32_t inFlags) {
    return _GotoRecord(nullptr, RecordNumberToRecordID(inRecord), fPosition, inFlags);
}

bool VDBTableContext_dbzq_Table::_GotoRecord(CDBZqRecord* inPreloaded, int64_t inID, int64_t inPosition,
                                             uint32_t inFlags) {
    if ((inFlags & kGotoPositionOnly) != 0) {
        _SetCurrentRecord(inPosition, nullptr);
        _ActivateLinks(inFlags, false);
        return true;
    }
    const bool readOnly = (inFlags & kGotoReadOnly) != 0 || IsReadOnly();
    CDBZqRecord* current = GetCurrentDBZqRecord();
    if (current != nullptr && int64_t(current->GetID()) == inID && !current->IsReadOnly() && !readOnly) {
        fPosition = inPosition;
        _ActivateLinks(inFlags, true);
        return true;
    }
    NullifyCurrentRecord();

    CDBZqRecord* record = nullptr;
    bool engineError = false;
    bool loaded = false;
    if (inPreloaded != nullptr) {
        record = inPreloaded;
        record->Retain();
        loaded = true;
    } else if (inID != -1 && fTable != nullptr) {
        // A missing record is no failure of the engine: the caller decides (flag 64) whether it is
        // an error. Quiet loads drop everything.
        const bool quiet = (inFlags & kGotoQuiet) != 0;
        std::unique_ptr<StErrorContextInstaller> errors(
            quiet ? new StErrorContextInstaller(false, true)
                  : new StErrorContextInstaller(VE_DBZQ_NO_SUCH_RECORD, VE_OK));
        VError err = VE_OK;
        record = fTable->LoadRecord(DBZqRecordID(inID), readOnly ? DBZQ_LOCK_READ_ONLY : DBZQ_LOCK_FOR_WRITING,
                                    GetDBZqBaseContext(), &err);
        if (record == nullptr) engineError = err != VE_OK && err != VE_DBZQ_NO_SUCH_RECORD;
        loaded = record != nullptr;
    }
    if (record == nullptr && (inFlags & kGotoNewWhenMissing) != 0) record = _TakeNewRecord();

    _SetCurrentRecord(inPosition, record);
    if (record != nullptr) {
        _ActivateLinks(inFlags, false);
        record->Release();
    }
    if (!loaded && (inFlags & kGotoQuiet) == 0 && ((inFlags & kGotoErrorWhenMissing) != 0 || engineError))
        procerr4(calcblock::GetCurrent(), kRecordNotLoadableMessage, kRecordNotLoadableError, GetTableNo(),
                 RecordIDToRecordNumber(inID));
    return loaded;
}

bool VDBTableContext_dbzq_Table::IsRecordLoadable(int32_t inRecord) {
    if (inRecord == -1 || inRecord == kDBZqNewRecordID || fTable == nullptr) return false;
    StErrorContextInstaller errors(false, true);
    VRefPtr<CDBZqRecord> record = Adopt(
        fTable->LoadRecord(DBZqRecordID(RecordNumberToRecordID(inRecord)), DBZQ_LOCK_READ_ONLY, GetDBZqBaseContext()));
    return bool(record);
}

bool VDBTableContext_dbzq_Table::CreateRecord(uint32_t inFlags) {
    CDBZqRecord* record = _TakeNewRecord();
    _SetCurrentRecord(fPosition, record);
    _ActivateLinks(inFlags, true);
    if (record != nullptr) record->Release();
    return true;
}

int32_t VDBTableContext_dbzq_Table::GetSequenceNumber() {
    CDBZqRecord* current = GetCurrentDBZqRecord();
    if (current != nullptr && current->IsNew()) return sLONG8TosLONG(current->GetSequenceNumber());
    if (fSpareNewRecord == nullptr && fTable != nullptr) fSpareNewRecord = fTable->NewRecord(GetDBZqBaseContext());
    return fSpareNewRecord != nullptr ? sLONG8TosLONG(fSpareNewRecord->GetSequenceNumber()) : -1;
}

bool VDBTableContext_dbzq_Table::_SaveRecord(CDBZqRecord* inRecord) {
    if (inRecord == nullptr) return false;
    if (!inRecord->IsAnyFieldModified() || inRecord->IsReadOnly()) return true;
    StErrorContextInstaller errors;
    const VError err = inRecord->Save();
    if (err == VE_OK) return true;
    VErrorContext* context = errors.GetContext();
    for (const SaveRefusal& refusal : kSaveRefusals) {
        if (err == refusal.engine || (context != nullptr && context->Find(refusal.engine) != nullptr)) {
            ThrowErrorAndReleaseNoDisplay(new VErrorZq_generic(refusal.language, VString(), VString()));
            break;
        }
    }
    return false;
}

bool VDBTableContext_dbzq_Table::SaveCurrentRecord(uint32_t inFlags) {
    CDBZqRecord* record = GetCurrentDBZqRecord();
    if (record == nullptr) return true;
    const bool wasNew = record->IsNew();
    const bool saved = _SaveRecord(record);
    if ((inFlags & kSaveSelectNew) != 0 && wasNew) OneRecordSelect();
    if ((inFlags & kSaveManyToOneRecords) != 0 && saved) return SaveManyToOneLinkedRecords();
    return saved;
}

// ---- deletion

bool VDBTableContext_dbzq_Table::DeleteSelectedRecord(int32_t inPosition, int32_t inMode) {
    if (inPosition < 0 || inPosition >= CountSelectedRecords() || IsReadOnly() || fTable == nullptr) return false;
    const DBZqRecordID id = fSelection->GetRecordID(inPosition + 1);
    {
        StErrorContextInstaller errors(VE_DBZQ_LOCKED_BY_ANOTHER_CONTEXT, VE_OK);
        if (fTable->DeleteRecord(id, GetDBZqBaseContext()) != VE_OK) return false;
    }
    CDBZqRecord* current = GetCurrentDBZqRecord();
    if (current != nullptr && current->GetID() == id) UnloadCurrentRecord(true);
    if (inMode == kDeleteRemoveFromSelection) {
        fSelection->RemoveAtPos0(inPosition);
        ++fSelectionStamp;
    } else if (inMode == kDeleteEmptySelection) {
        SetDBZqSelection(nullptr);
    }
    return true;
}

bool VDBTableContext_dbzq_Table::DeleteRecord(int32_t inRecord) {
    if (IsReadOnly() || fTable == nullptr) return false;
    return fTable->DeleteRecord(DBZqRecordID(RecordNumberToRecordID(inRecord)), GetDBZqBaseContext()) == VE_OK;
}

bool VDBTableContext_dbzq_Table::DeleteSelectedRecords(VDBLanguageContext* inContext) {
    UnloadCurrentRecord(false);
    if (fSelection == nullptr || fTable == nullptr) return true;
    VRefPtr<VProgressIndicator> progress = Adopt(CreateProgressIndicator(kProgressActionDeleteRecords, true));
    VRefPtr<CDBZqSet> locked;
    if (IsReadOnly()) {
        locked = Adopt(fSelection->NewSet());
    } else {
        StErrorContextInstaller errors(VE_DBZQ_LOCKED_BY_ANOTHER_CONTEXT, VE_DBZQ_ALREADY_DELETED, VE_DBZQ_INTERRUPTED,
                                       VE_OK);
        locked = Adopt(fTable->NewSet());
        fSelection->DeleteRecords(GetDBZqBaseContext(), locked.Get(), progress.Get());
    }
    PublishLockedSet(inContext, locked.Get());
    locked = nullptr;
    SetDBZqSelection(nullptr);
    return true;
}

bool VDBTableContext_dbzq_Table::DeleteRecordsInSet(VDBLanguageContext* inContext, VNamedSet* inSet,
                                                    int32_t* outLocked) {
    UnloadCurrentRecord(false);
    if (outLocked != nullptr) *outLocked = 0;
    VRefPtr<CDBZqSet> set = inSet != nullptr ? Adopt(inSet->ForgetDBZqSet()) : VRefPtr<CDBZqSet>();
    VRefPtr<CDBZqSelection> selection = set ? Adopt(set->NewSelection()) : VRefPtr<CDBZqSelection>();
    if (set && selection && fTable != nullptr) {
        VRefPtr<VProgressIndicator> progress = Adopt(CreateProgressIndicator(kProgressActionDeleteRecords, true));
        VRefPtr<CDBZqSet> locked = Adopt(fTable->NewSet());
        {
            StErrorContextInstaller errors(VE_DBZQ_LOCKED_BY_ANOTHER_CONTEXT, VE_DBZQ_ALREADY_DELETED,
                                           VE_DBZQ_INTERRUPTED, VE_OK);
            selection->DeleteRecords(GetDBZqBaseContext(), locked.Get(), progress.Get());
        }
        if (outLocked != nullptr && locked) *outLocked = locked->CountRecords();
        if (locked) set->Minus(*locked);
        if (fSelection != nullptr) {
            fSelection->RemoveSet(*set);
            ++fSelectionStamp;
        }
    }
    (void)inContext;
    return GetLanguageErrorCode(VTask::GetLastError()) == 0;
}

bool VDBTableContext_dbzq_Table::Truncate() {
    UnloadCurrentRecord(false);
    bool done = false;
    CDBZqBaseContext* engine = GetDBZqBaseContext();
    if (!IsReadOnly() && fTable != nullptr && engine != nullptr && engine->GetTransactionLevel() == 0) {
        StErrorContextInstaller errors(VE_DBZQ_INTERRUPTED, VE_OK);
        VRefPtr<VProgressIndicator> progress = Adopt(CreateProgressIndicator(kProgressActionDeleteRecords, true));
        done = fTable->DeleteAllRecords(engine, progress.Get()) == VE_OK;
    }
    // The selection goes in every case.
    if (fSelection != nullptr) {
        fSelection->Release();
        fSelection = nullptr;
    }
    ++fSelectionStamp;
    return done;
}

// ---- read-only state

bool VDBTableContext_dbzq_Table::IsReadOnly() const {
    return fReadOnly || (fBaseContext != nullptr && fBaseContext->GetEngineExpressionDepth() != 0);
}

void VDBTableContext_dbzq_Table::SetReadOnly(bool inReadOnly) {
    fReadOnly = inReadOnly;
    if (fBaseContext != nullptr) fBaseContext->DidSetTableReadOnly(GetTableNo(), inReadOnly);
}

// ---- exclusion from automatic relations

void VDBTableContext_dbzq_Table::ExcludeFromAutoLinkActivation() {
    if (fBaseContext != nullptr) fBaseContext->ExcludeFromAutoLinkActivation(this);
}

void VDBTableContext_dbzq_Table::IncludeInAutoLinkActivation() {
    if (fBaseContext != nullptr) fBaseContext->IncludeInAutoLinkActivation(this);
}

bool VDBTableContext_dbzq_Table::IsExcludedFromAutoLinkActivation() const {
    return fBaseContext != nullptr && fBaseContext->IsExcludedFromAutoLinkActivation(this);
}
