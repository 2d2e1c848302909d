// Records: the values of one row held by one context, with field stamps and modification flags.
// A record loaded for writing holds a lock on its id for as long as it lives (or until detached);
// saving and deleting check that lock, the constraints of the table and what the context sees.
#include "DBZqValues.h"
#include "VDBZqObjects.h"

using namespace nuxo;

VError DBZqCheckUnique(VDBZqTable* inTable, VDBZqBaseContext* inContext, const DBZqValues& inValues, DBZqRecordID inSelf);

namespace {

void ReleaseRecordLock(VDBZqTable* inTable, DBZqRecordID inID) {
    auto lock = inTable->fLocks.find(inID);
    if (lock != inTable->fLocks.end() && --lock->second.fCount <= 0) inTable->fLocks.erase(lock);
}

}  // namespace

VDBZqRecord::VDBZqRecord(VDBZqTable* inTable, VDBZqBaseContext* inContext) : fTable(inTable), fContext(inContext) {
    StLocker<VCriticalSection> locker(fContext->fBase->fLock);
    fContext->fLiveRecords.insert(this);
}

VDBZqRecord::~VDBZqRecord() {
    StLocker<VCriticalSection> locker(fContext->fBase->fLock);
    fContext->fLiveRecords.erase(this);
    if (fHoldsLock && fTable->fBase != nullptr) ReleaseRecordLock(fTable.Get(), fID);
}

CDBZqTable* VDBZqRecord::GetTable() const { return fTable.Get(); }

CDBZqBaseContext* VDBZqRecord::GetContext() const { return fContext.Get(); }

void VDBZqRecord::_EnsureFieldSlots() {
    const auto& fields = fTable->fDesc.fFields;
    while (fValues.size() < fields.size()) {
        fValues.emplace_back(DBZqNewValueForType(fields[fValues.size()].fType));
        fStamps.push_back(1);
        fModified.push_back(false);
    }
}

void VDBZqRecord::_TakeRow(const DBZqRow* inRow) {
    const auto& fields = fTable->fDesc.fFields;
    fValues.clear();
    fStamps.assign(fields.size(), 1);
    fModified.assign(fields.size(), false);
    for (size_t i = 0; i < fields.size(); ++i) {
        const VValueSingle* stored = inRow != nullptr && i < inRow->fValues.size() ? inRow->fValues[i].get() : nullptr;
        VValueSingle* value = stored != nullptr ? static_cast<VValueSingle*>(stored->Clone())
                                                : DBZqNewValueForType(fields[i].fType);
        value->SetDirty(false);
        fValues.emplace_back(value);
    }
}

void VDBZqRecord::_AdoptRow(DBZqRow& ioRow) {
    const auto& fields = fTable->fDesc.fFields;
    fValues = std::move(ioRow.fValues);
    for (size_t i = fValues.size(); i < fields.size(); ++i) fValues.emplace_back(DBZqNewValueForType(fields[i].fType));
    fValues.resize(fields.size());
    for (auto& value : fValues) value->SetDirty(false);
    fStamps.assign(fields.size(), 1);
    fModified.assign(fields.size(), false);
}

DBZqRowRef VDBZqRecord::_MakeRow() const {
    auto row = std::make_shared<DBZqRow>();
    for (const auto& value : fValues) row->fValues.emplace_back(static_cast<VValueSingle*>(value->Clone()));
    return row;
}

VValueSingle* VDBZqRecord::GetFieldValue(int32_t inField, bool) {
    StLocker<VCriticalSection> locker(fTable->_StructureLock());
    if (fTable->_Field(inField) == nullptr) return nullptr;
    _EnsureFieldSlots();
    return fValues[size_t(inField) - 1].get();
}

void VDBZqRecord::SetFieldToNull(int32_t inField) {
    VValueSingle* value = GetFieldValue(inField, false);
    if (value == nullptr) return;
    value->SetNull(true);
    Touch(inField);
}

void VDBZqRecord::Touch(int32_t inField) {
    StLocker<VCriticalSection> locker(fTable->_StructureLock());
    if (fTable->_Field(inField) == nullptr) return;
    _EnsureFieldSlots();
    fModified[size_t(inField) - 1] = true;
    ++fStamps[size_t(inField) - 1];
}

bool VDBZqRecord::IsFieldModified(int32_t inField) const {
    return inField >= 1 && size_t(inField) <= fModified.size() && fModified[size_t(inField) - 1];
}

bool VDBZqRecord::IsAnyFieldModified() const {
    for (bool modified : fModified)
        if (modified) return true;
    return false;
}

int32_t VDBZqRecord::GetFieldStamp(int32_t inField) const {
    StLocker<VCriticalSection> locker(fTable->_StructureLock());
    if (fTable->_Field(inField) == nullptr || size_t(inField) > fStamps.size()) return 0;
    return fStamps[size_t(inField) - 1];
}

VError VDBZqRecord::Save() {
    VDBZqTable* table = fTable.Get();
    if (table->fBase == nullptr || table->fDeleted) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    StLocker<VCriticalSection> locker(table->fBase->fLock);
    if (table->fBase->fReadOnly) return DBZqThrow(VE_DBZQ_BASE_READ_ONLY);
    if (table->_Store() == nullptr) return VE_DBZQ_NO_DATA_FILE;
    VError err = table->_LoadCounters();
    if (err != VE_OK) return err;
    VDBZqBaseContext* context = fContext.Get();
    _EnsureFieldSlots();
    if (!fNew) {
        auto lock = table->fLocks.find(fID);
        if ((lock != table->fLocks.end() && lock->second.fContext != context) || fLockedElsewhere)
            return DBZqThrow(VE_DBZQ_LOCKED_BY_ANOTHER_CONTEXT);
        if (fLoadedReadOnly) return DBZqThrow(VE_DBZQ_RECORD_READ_ONLY);
        if (context->fPaused && context->_PausedLayersHold(table, fID)) return DBZqThrow(VE_DBZQ_LOCKED_BY_ANOTHER_CONTEXT);
        DBZqRowRef current;
        bool found = false;
        err = context->_ReadRow(table, fID, current, found);
        if (err != VE_OK) return err;
        // Deleted meanwhile, or made in a transaction level that was rolled back.
        if (!found) return DBZqThrow(VE_DBZQ_NO_SUCH_RECORD);
    }
    for (auto& field : table->fFields) {
        if (!field) continue;
        VValueSingle* value = fValues[size_t(field->fNumber) - 1].get();
        if (value->IsNull() && field->fNeverNull) DBZqSetEmptyValue(*value);
        if (value->IsNull() && field->fNotNull) return DBZqThrow(VE_DBZQ_NULL_REFUSED);
    }
    err = DBZqCheckUnique(table, context, fValues, fNew ? kDBZqNewRecordID : fID);
    if (err != VE_OK) return err;
    bool knownNew = fNew;
    if (fNew && fID < 0) {
        fID = DBZqRecordID(table->fNextID++);
        DBZqRecordLock& lock = table->fLocks[fID];
        lock.fContext = context;
        ++lock.fCount;
        fHoldsLock = true;
    }
    // A transaction keeps a copy in its layer; outside one the values are written as they are.
    if (context->IsTransactionActive())
        err = context->_WriteRow(table, fID, _MakeRow(), knownNew);
    else
        err = context->_WriteRow(table, fID, nullptr, knownNew, &fValues);
    if (err != VE_OK) return err;
    fNew = false;
    fModified.assign(fModified.size(), false);
    return VE_OK;
}

VError VDBZqRecord::Delete() {
    VDBZqTable* table = fTable.Get();
    if (table->fBase == nullptr || table->fDeleted) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    StLocker<VCriticalSection> locker(table->fBase->fLock);
    if (table->fBase->fReadOnly) return DBZqThrow(VE_DBZQ_BASE_READ_ONLY);
    if (table->_Store() == nullptr) return VE_DBZQ_NO_DATA_FILE;
    VError err = table->_LoadCounters();
    if (err != VE_OK) return err;
    if (fNew) return DBZqThrow(VE_DBZQ_NO_SUCH_RECORD);
    VDBZqBaseContext* context = fContext.Get();
    auto lock = table->fLocks.find(fID);
    if ((lock != table->fLocks.end() && lock->second.fContext != context) || fLockedElsewhere)
        return DBZqThrow(VE_DBZQ_LOCKED_BY_ANOTHER_CONTEXT);
    if (fLoadedReadOnly) return DBZqThrow(VE_DBZQ_RECORD_READ_ONLY);
    if (context->fPaused && context->_PausedLayersHold(table, fID)) return DBZqThrow(VE_DBZQ_LOCKED_BY_ANOTHER_CONTEXT);
    DBZqRowRef current;
    bool found = false;
    err = context->_ReadRow(table, fID, current, found);
    if (err != VE_OK) return err;
    if (!found) return DBZqThrow(VE_DBZQ_ALREADY_DELETED);
    return context->_WriteRow(table, fID, nullptr, false);
}

VError VDBZqRecord::ReserveRecordNumber() {
    if (!fNew || fID >= 0) return VE_OK;
    VDBZqTable* table = fTable.Get();
    if (table->fBase == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    StLocker<VCriticalSection> locker(table->fBase->fLock);
    VError err = table->_LoadCounters();
    if (err != VE_OK) return err;
    fID = DBZqRecordID(table->fNextID++);
    DBZqRecordLock& lock = table->fLocks[fID];
    lock.fContext = fContext.Get();
    ++lock.fCount;
    fHoldsLock = true;
    return VE_OK;
}

CDBZqRecord* VDBZqRecord::Clone() const {
    VDBZqTable* table = fTable.Get();
    auto* copy = new VDBZqRecord(table, fContext.Get());
    copy->fID = fID;
    copy->fNew = fNew;
    copy->fSequence = fSequence;
    copy->fLoadedReadOnly = fLoadedReadOnly;
    copy->fLockedElsewhere = fLockedElsewhere;
    copy->fStamps = fStamps;
    copy->fModified = fModified;
    for (const auto& value : fValues) copy->fValues.emplace_back(static_cast<VValueSingle*>(value->Clone()));
    if (fHoldsLock && table->fBase != nullptr) {
        StLocker<VCriticalSection> locker(table->fBase->fLock);
        ++table->fLocks[fID].fCount;
        copy->fHoldsLock = true;
    }
    return copy;
}

void VDBZqRecord::Detach(bool inReleaseLock) {
    if (!inReleaseLock || !fHoldsLock || fTable->fBase == nullptr) return;
    StLocker<VCriticalSection> locker(fTable->fBase->fLock);
    ReleaseRecordLock(fTable.Get(), fID);
    fHoldsLock = false;
    fLoadedReadOnly = true;
}
