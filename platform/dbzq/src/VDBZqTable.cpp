// Tables, fields and indexes: definitions, counters, record creation and loading, record locks,
// and lookups that see what the calling context sees (committed rows with its own uncommitted
// changes over them). Counters are in memory and written with the saves; ids are never given
// back, neither after a delete nor after a rollback.
#include <algorithm>

#include "DBZqValues.h"
#include "VDBZqObjects.h"
#include "nuxo/VCollator.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VProgressIndicator.h"

using namespace nuxo;

// ---- fields

CDBZqTable* VDBZqField::GetOwner() const { return fOwner; }

void VDBZqField::GetName(VString& outName) const { outName = fName; }

bool VDBZqField::CanBeIndexed() const {
    return fType != DBZQ_BLOB && fType != DBZQ_PICTURE && fType != DBZQ_SUBTABLE && fType != DBZQ_OBJECT;
}

bool VDBZqField::IsIndexed() const {
    if (fUnique) return true;
    if (fOwner == nullptr || fOwner->fBase == nullptr) return false;
    StLocker<VCriticalSection> locker(fOwner->fBase->fLock);
    for (auto& index : fOwner->fIndexes)
        if (!index->fDesc.fFields.empty() && index->fDesc.fFields[0] == fNumber) return true;
    return false;
}

VValueBag* VDBZqField::RetainExtraProperties() const {
    if (!fExtra) return nullptr;
    fExtra->Retain();
    return fExtra.Get();
}

VError VDBZqField::SetExtraProperties(const VValueBag* inBag) {
    if (fOwner == nullptr || fOwner->fBase == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    StLocker<VCriticalSection> locker(fOwner->fBase->fLock);
    fExtra = inBag != nullptr ? VRefPtr<VValueBag>::Adopt(new VValueBag(*inBag)) : nullptr;
    ++fStamp;
    fOwner->_Touch();
    fOwner->fBase->_StructureChanged();
    return VE_OK;
}

int32_t VDBZqField::GetDefinitionStamp() const { return fStamp; }

// ---- indexes

CDBZqTable* VDBZqIndex::GetOwner() const { return fOwner; }

void VDBZqIndex::GetName(VString& outName) const { outName = fName; }

bool VDBZqIndex::IsValid() const {
    if (fOwner == nullptr || fOwner->fBase == nullptr || fOwner->fDeleted) return false;
    StLocker<VCriticalSection> locker(fOwner->fBase->fLock);
    for (int32_t number : fDesc.fFields)
        if (fOwner->_Field(number) == nullptr) return false;
    return true;
}

CDBZqField* VDBZqIndex::RetainField(int32_t inPosition) const {
    if (fOwner == nullptr || inPosition < 1 || size_t(inPosition) > fDesc.fFields.size()) return nullptr;
    VDBZqField* field = fOwner->_Field(fDesc.fFields[size_t(inPosition) - 1]);
    if (field != nullptr) field->Retain();
    return field;
}

namespace {

bool EqualValues(const VValueSingle* inStored, const VValueSingle* inKey, bool inPrefix, const VCollator* inCollator) {
    if (inKey == nullptr || inKey->IsNull()) return inStored == nullptr || inStored->IsNull();
    if (inStored == nullptr || inStored->IsNull()) return false;
    const auto* a = dynamic_cast<const VString*>(inStored);
    const auto* b = dynamic_cast<const VString*>(inKey);
    if (a != nullptr && b != nullptr && inCollator != nullptr) {
        if (inPrefix)
            return inCollator->BeginsWithString(a->GetCPointer(), a->GetLength(), b->GetCPointer(), b->GetLength(), false);
        return inCollator->CompareString(a->GetCPointer(), a->GetLength(), b->GetCPointer(), b->GetLength(), false) == CR_EQUAL;
    }
    return inStored->CompareTo(*inKey, false) == CR_EQUAL;
}

}  // namespace

// Ids the context sees whose fields equal the key, ascending; under the base lock.
static VError FindInView(VDBZqTable* inTable, VDBZqBaseContext* inContext, const std::vector<int32_t>& inFields,
                         const std::vector<const VValueSingle*>& inValues, bool inPrefix,
                         std::vector<DBZqRecordID>& outIDs) {
    outIDs.clear();
    IDBZqStore* store = inTable->_Store();
    if (store == nullptr) return VE_DBZQ_NO_DATA_FILE;
    std::vector<DBZqRecordID> committed;
    VError err = store->FindEqual(inTable->fDesc, inFields, inValues, inPrefix, 100000, committed);
    if (err != VE_OK) return err;
    if (inContext == nullptr || !inContext->IsTransactionActive()) {
        outIDs = std::move(committed);
        return VE_OK;
    }
    const VCollator* collator = inTable->fBase->_Collator();
    auto matches = [&](const DBZqRow& inRow) {
        for (size_t i = 0; i < inFields.size(); ++i) {
            size_t slot = size_t(inFields[i]) - 1;
            const VValueSingle* stored = slot < inRow.fValues.size() ? inRow.fValues[slot].get() : nullptr;
            if (!EqualValues(stored, inValues[i], inPrefix && i + 1 == inFields.size(), collator)) return false;
        }
        return true;
    };
    std::set<DBZqRecordID> seen;
    for (DBZqRecordID id : committed) {
        const DBZqLayerRow* changed = inContext->_LayerRow(inTable, id);
        if (changed == nullptr || (changed->fRow && matches(*changed->fRow))) seen.insert(id);
    }
    for (auto it = inContext->fLayers.rbegin(); it != inContext->fLayers.rend(); ++it)
        for (auto& entry : it->fRows)
            if (entry.first.first == inTable && entry.second.fRow && inContext->_LayerRow(inTable, entry.first.second) == &entry.second &&
                matches(*entry.second.fRow))
                seen.insert(entry.first.second);
    outIDs.assign(seen.begin(), seen.end());
    return VE_OK;
}

DBZqRecordID VDBZqIndex::FindKey(const std::vector<const VValueSingle*>& inKey, CDBZqBaseContext* inContext,
                                 VError* outError) {
    VError err = VE_OK;
    DBZqRecordID found = kDBZqNoRecordID;
    if (fOwner == nullptr || fOwner->fBase == nullptr || inKey.size() != fDesc.fFields.size()) {
        err = DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    } else {
        StLocker<VCriticalSection> locker(fOwner->fBase->fLock);
        std::vector<DBZqRecordID> ids;
        err = FindInView(fOwner, static_cast<VDBZqBaseContext*>(inContext), fDesc.fFields, inKey, false, ids);
        if (err == VE_OK && !ids.empty()) found = ids.front();
    }
    if (outError != nullptr) *outError = err;
    return found;
}

DBZqRecordID VDBZqIndex::FindFirstKey(const VValueSingle& inValue, CDBZqBaseContext* inContext, VError* outError) {
    VError err = VE_OK;
    DBZqRecordID found = kDBZqNoRecordID;
    if (fOwner == nullptr || fOwner->fBase == nullptr || fDesc.fFields.empty()) {
        err = DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    } else {
        StLocker<VCriticalSection> locker(fOwner->fBase->fLock);
        const VValueSingle* key = &inValue;
        VString prefix;
        bool isPrefix = false;
        const VCollator* collator = fOwner->fBase->_Collator();
        if (const auto* text = dynamic_cast<const VString*>(&inValue); text != nullptr && collator != nullptr) {
            UniChar wild = collator->GetWildChar();
            if (text->FindUniChar(wild) > 0) {
                // Only a trailing wildcard is served, as a range of the index.
                if (!collator->IsPatternCompatibleWithDichotomyAndDiacritics(text->GetCPointer(), text->GetLength()) ||
                    text->GetUniChar(text->GetLength()) != wild) {
                    err = DBZqThrow(VE_DBZQ_INVALID_ARGUMENT, "pattern not served by the index");
                } else {
                    text->GetSubString(1, text->GetLength() - 1, prefix);
                    key = &prefix;
                    isPrefix = true;
                }
            }
        }
        if (err == VE_OK) {
            std::vector<DBZqRecordID> ids;
            err = FindInView(fOwner, static_cast<VDBZqBaseContext*>(inContext), {fDesc.fFields[0]}, {key}, isPrefix, ids);
            if (err == VE_OK && !ids.empty()) found = ids.front();
        }
    }
    if (outError != nullptr) *outError = err;
    return found;
}

// ---- tables

CDBZqBase* VDBZqTable::GetOwner() const { return fBase; }

void VDBZqTable::GetName(VString& outName) const {
    if (fBase == nullptr) {
        outName = fName;
        return;
    }
    StLocker<VCriticalSection> locker(fBase->fLock);
    outName = fName;
}

VError VDBZqTable::Rename(const VString& inName) {
    if (fBase == nullptr || fDeleted) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    VError err = fBase->fManager->CheckName(inName, 1, fBase, this);
    if (err != VE_OK) return err;
    StLocker<VCriticalSection> locker(fBase->fLock);
    fName = inName;
    _Touch();
    fBase->_StructureChanged();
    return VE_OK;
}

int32_t VDBZqTable::GetFieldCount() const {
    StLocker<VCriticalSection> locker(_StructureLock());
    return int32_t(fFields.size());
}

CDBZqField* VDBZqTable::RetainField(int32_t inNumber) const {
    StLocker<VCriticalSection> locker(_StructureLock());
    VDBZqField* field = _Field(inNumber);
    if (field != nullptr) field->Retain();
    return field;
}

CDBZqField* VDBZqTable::RetainFieldByName(const VString& inName) const {
    StLocker<VCriticalSection> locker(_StructureLock());
    for (auto& field : fFields)
        if (field && field->fName.EqualToString(inName)) {
            field->Retain();
            return field.Get();
        }
    return nullptr;
}

VValueBag* VDBZqTable::RetainExtraProperties() const {
    StLocker<VCriticalSection> locker(_StructureLock());
    if (!fExtra) return nullptr;
    fExtra->Retain();
    return fExtra.Get();
}

VError VDBZqTable::SetExtraProperties(const VValueBag* inBag) {
    if (fBase == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    StLocker<VCriticalSection> locker(fBase->fLock);
    fExtra = inBag != nullptr ? VRefPtr<VValueBag>::Adopt(new VValueBag(*inBag)) : nullptr;
    _Touch();
    fBase->_StructureChanged();
    return VE_OK;
}

int32_t VDBZqTable::GetDefinitionStamp() const { return fStamp; }

void VDBZqTable::GetFieldStamps(std::vector<int32_t>& outStamps) const {
    StLocker<VCriticalSection> locker(_StructureLock());
    outStamps.clear();
    for (auto& field : fFields) outStamps.push_back(field ? field->fStamp : 0);
}

bool VDBZqTable::IsHiddenInREST() const { return fBoolOption; }

int64_t VDBZqTable::GetSequenceNumber() const {
    if (fBase == nullptr) return fNextSequence;
    StLocker<VCriticalSection> locker(fBase->fLock);
    const_cast<VDBZqTable*>(this)->_LoadCounters();
    return fNextSequence;
}

void VDBZqTable::SetSequenceNumber(int64_t inNext) {
    if (fBase == nullptr) return;
    StLocker<VCriticalSection> locker(fBase->fLock);
    _LoadCounters();
    fNextSequence = inNext;
    if (IDBZqStore* store = _Store(false)) {
        DBZqChangeSet changes;
        changes.fCounters.push_back({&fDesc, fNextID, fNextSequence});
        store->Apply(changes);
    }
}

int32_t VDBZqTable::GetIntOption(int32_t inWhich) const { return inWhich == 1 || inWhich == 2 ? fIntOptions[inWhich - 1] : 0; }

void VDBZqTable::SetIntOption(int32_t inWhich, int32_t inValue) {
    if (inWhich == 1 || inWhich == 2) fIntOptions[inWhich - 1] = inValue;
}

void VDBZqTable::_SyncDesc() {
    fDesc.fFields.resize(fFields.size());
    for (size_t i = 0; i < fFields.size(); ++i) {
        DBZqFieldDesc& desc = fDesc.fFields[i];
        if (fFields[i]) {
            desc.fUUID = fFields[i]->fUUID;
            desc.fType = fFields[i]->fType;
            desc.fUnique = fFields[i]->fUnique;
            desc.fDeleted = false;
        } else {
            desc.fDeleted = true;
        }
    }
}

IDBZqStore* VDBZqTable::_Store(bool inThrow) const {
    IDBZqStore* store = nullptr;
    if (fBase != nullptr && !fDeleted) store = fNumber == 0 ? fBase->fStructureStore.get() : fBase->fDataStore.get();
    if (store == nullptr && inThrow) DBZqThrow(VE_DBZQ_NO_DATA_FILE);
    return store;
}

VError VDBZqTable::_LoadCounters() {
    if (fCountersLoaded) return VE_OK;
    IDBZqStore* store = _Store(false);
    if (store == nullptr) return VE_DBZQ_NO_DATA_FILE;
    int64_t nextID = 0, nextSequence = 0;
    VError err = store->ReadCounters(fDesc, nextID, nextSequence);
    if (err != VE_OK) return err;
    fNextID = std::max(fNextID, nextID);
    fNextSequence = std::max<int64_t>({fNextSequence, nextSequence, 1});
    fCountersLoaded = true;
    return VE_OK;
}

int32_t VDBZqTable::CountRecords(CDBZqBaseContext* inContext) {
    if (fBase == nullptr) return 0;
    StLocker<VCriticalSection> locker(fBase->fLock);
    IDBZqStore* store = _Store();
    if (store == nullptr) return 0;
    int64_t count = 0;
    if (store->CountRows(fDesc, count) != VE_OK) return 0;
    auto* context = static_cast<VDBZqBaseContext*>(inContext);
    if (context != nullptr && context->IsTransactionActive()) {
        std::set<DBZqRecordID> seen;
        for (auto it = context->fLayers.rbegin(); it != context->fLayers.rend(); ++it)
            for (auto& entry : it->fRows) {
                if (entry.first.first != this || !seen.insert(entry.first.second).second) continue;
                const DBZqLayerRow* last = context->_LayerRow(this, entry.first.second);
                if (last->fRow && !last->fExistedBefore) ++count;
                if (!last->fRow && last->fExistedBefore) --count;
            }
    }
    return int32_t(count);
}

CDBZqRecord* VDBZqTable::NewRecord(CDBZqBaseContext* inContext) {
    if (fBase == nullptr || inContext == nullptr) {
        DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
        return nullptr;
    }
    StLocker<VCriticalSection> locker(fBase->fLock);
    if (_Store() == nullptr || _LoadCounters() != VE_OK) return nullptr;
    auto* record = new VDBZqRecord(this, static_cast<VDBZqBaseContext*>(inContext));
    record->_TakeRow(nullptr);
    for (auto& field : fFields) {
        if (!field) continue;
        VValueSingle* value = record->fValues[size_t(field->fNumber) - 1].get();
        if (field->fNeverNull) DBZqSetEmptyValue(*value);
        if (field->fAutoSequence) value->FromLong8(fNextSequence);
        if (field->fAutoGenerate) {
            VUUID uuid(true);
            if (auto* text = dynamic_cast<VString*>(value))
                uuid.GetString(*text);
            else
                value->FromVUUID(uuid);
        }
        value->SetDirty(false);
    }
    // The number is consumed by the record object, saved or not.
    record->fSequence = fNextSequence;
    ++fNextSequence;
    return record;
}

CDBZqRecord* VDBZqTable::LoadRecord(DBZqRecordID inID, EDBZqLockMode inMode, CDBZqBaseContext* inContext,
                                    VError* outError) {
    VError err = VE_OK;
    VDBZqRecord* record = nullptr;
    auto* context = static_cast<VDBZqBaseContext*>(inContext);
    if (fBase == nullptr || context == nullptr) {
        err = DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    } else {
        StLocker<VCriticalSection> locker(fBase->fLock);
        DBZqRowRef row;
        bool found = false;
        if (_Store() == nullptr)
            err = VE_DBZQ_NO_DATA_FILE;
        else if (inID < 0)
            err = DBZqThrow(VE_DBZQ_NO_SUCH_RECORD);
        else
            err = context->_ReadRow(this, inID, row, found);
        if (err == VE_OK && !found) err = DBZqThrow(VE_DBZQ_NO_SUCH_RECORD);
        if (err == VE_OK) {
            record = new VDBZqRecord(this, context);
            record->fID = inID;
            record->fNew = false;
            if (row.use_count() == 1)
                record->_AdoptRow(const_cast<DBZqRow&>(*row));  // read just now: nobody else holds it
            else
                record->_TakeRow(row.get());
            if (inMode == DBZQ_LOCK_READ_ONLY) {
                record->fLoadedReadOnly = true;
            } else {
                DBZqRecordLock& lock = fLocks[inID];
                if (lock.fContext == nullptr || lock.fContext == context) {
                    lock.fContext = context;
                    ++lock.fCount;
                    record->fHoldsLock = true;
                } else {
                    record->fLockedElsewhere = true;
                }
            }
        }
    }
    if (outError != nullptr) *outError = err;
    return record;
}

VError VDBZqTable::DeleteRecord(DBZqRecordID inID, CDBZqBaseContext* inContext) {
    VError err = VE_OK;
    VRefPtr<CDBZqRecord> record = VRefPtr<CDBZqRecord>::Adopt(LoadRecord(inID, DBZQ_LOCK_FOR_WRITING, inContext, &err));
    if (!record) return err;
    return record->Delete();
}

VError VDBZqTable::DeleteAllRecords(CDBZqBaseContext* inContext, VProgressIndicator* inProgress) {
    auto* context = static_cast<VDBZqBaseContext*>(inContext);
    if (fBase == nullptr || context == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    if (context->GetTransactionLevel() > 0) return DBZqThrow(VE_DBZQ_NOT_IN_TRANSACTION);
    int64_t total = 0;
    {
        StLocker<VCriticalSection> locker(fBase->fLock);
        IDBZqStore* store = _Store();
        if (store == nullptr) return VE_DBZQ_NO_DATA_FILE;
        store->CountRows(fDesc, total);
    }
    if (inProgress != nullptr) inProgress->BeginSession(total, VString("Deleting records"));
    VError err = VE_OK;
    DBZqRecordID after = -1;
    // Chunks, each complete under the lock; the progress indicator runs with no engine lock held,
    // so that whatever it calls may enter the engine, from any thread.
    for (;;) {
        size_t done = 0;
        {
            StLocker<VCriticalSection> locker(fBase->fLock);
            IDBZqStore* store = _Store();
            if (store == nullptr) {
                err = VE_DBZQ_NO_DATA_FILE;
                break;
            }
            if (_LoadCounters() != VE_OK) {
                err = VE_DBZQ_IO_ERROR;
                break;
            }
            std::vector<DBZqRecordID> ids;
            err = store->ListIDs(fDesc, after, 256, ids);
            if (err != VE_OK || ids.empty()) break;
            after = ids.back();
            DBZqChangeSet changes;
            for (DBZqRecordID id : ids) {
                auto lock = fLocks.find(id);
                if (lock != fLocks.end() && lock->second.fContext != context) continue;  // stays, locked elsewhere
                changes.fRows.push_back({&fDesc, id, nullptr});
            }
            changes.fCounters.push_back({&fDesc, fNextID, fNextSequence});
            err = store->Apply(changes);
            if (err != VE_OK) break;
            done = ids.size();
        }
        if (inProgress != nullptr && !inProgress->Increment(int64_t(done))) {
            err = DBZqThrow(VE_DBZQ_INTERRUPTED);
            break;
        }
    }
    if (inProgress != nullptr) inProgress->EndSession();
    return err;
}

int32_t VDBZqTable::WhoLocked(DBZqRecordID inID, CDBZqBaseContext* inContext, VValueBag* outHolder) {
    if (fBase == nullptr) return 0;
    StLocker<VCriticalSection> locker(fBase->fLock);
    auto lock = fLocks.find(inID);
    if (lock == fLocks.end() || lock->second.fContext == inContext) return 0;
    lock->second.fContext->_CopyExtraDataTo(outHolder);
    return 1;
}

CDBZqIndex* VDBZqTable::CreateIndex(const std::vector<int32_t>& inFields, int32_t inKind, bool inUnique,
                                    const VString& inName, CDBZqBaseContext*, VSyncEvent* inDone, VError* outError) {
    VError err = VE_OK;
    VDBZqIndex* result = nullptr;
    if (fBase == nullptr || inFields.empty()) {
        err = DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    } else {
        StLocker<VCriticalSection> locker(fBase->fLock);
        for (int32_t number : inFields)
            if (_Field(number) == nullptr) err = DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
        if (err == VE_OK) {
            auto index = VRefPtr<VDBZqIndex>::Adopt(new VDBZqIndex(this));
            index->fName = inName;
            index->fKind = inKind;
            index->fDesc.fUUID.Regenerate();
            index->fDesc.fFields = inFields;
            index->fDesc.fUnique = inUnique;
            if (IDBZqStore* store = _Store(false)) err = store->SyncIndex(fDesc, index->fDesc);
            if (err == VE_OK) {
                fIndexes.push_back(index);
                _Touch();
                fBase->_StructureChanged();
                result = index.Forget();
            }
        }
    }
    if (inDone != nullptr) inDone->Unlock();
    if (outError != nullptr) *outError = err;
    return result;
}

CDBZqIndex* VDBZqTable::RetainIndexByName(const VString& inName) const {
    StLocker<VCriticalSection> locker(_StructureLock());
    for (auto& index : fIndexes)
        if (index->fName.EqualToString(inName)) {
            index->Retain();
            return index.Get();
        }
    return nullptr;
}

int32_t VDBZqTable::GetIndexCount() const {
    StLocker<VCriticalSection> locker(_StructureLock());
    return int32_t(fIndexes.size());
}

CDBZqIndex* VDBZqTable::RetainIndex(int32_t inPosition) const {
    StLocker<VCriticalSection> locker(_StructureLock());
    if (inPosition < 1 || size_t(inPosition) > fIndexes.size()) return nullptr;
    fIndexes[size_t(inPosition) - 1]->Retain();
    return fIndexes[size_t(inPosition) - 1].Get();
}

// Used by records: the ids other than inSelf that hold the record's value in a unique field or index.
VError DBZqCheckUnique(VDBZqTable* inTable, VDBZqBaseContext* inContext, const DBZqValues& inValues, DBZqRecordID inSelf) {
    auto conflicts = [&](const std::vector<int32_t>& inFields) -> VError {
        std::vector<const VValueSingle*> key;
        for (int32_t number : inFields) {
            size_t slot = size_t(number) - 1;
            const VValueSingle* value = slot < inValues.size() ? inValues[slot].get() : nullptr;
            if (value == nullptr || value->IsNull()) return VE_OK;  // nulls never collide
            key.push_back(value);
        }
        std::vector<DBZqRecordID> ids;
        VError err = FindInView(inTable, inContext, inFields, key, false, ids);
        if (err != VE_OK) return err;
        for (DBZqRecordID id : ids)
            if (id != inSelf) return DBZqThrow(VE_DBZQ_DUPLICATE_KEY);
        return VE_OK;
    };
    for (auto& field : inTable->fFields)
        if (field && field->fUnique)
            if (VError err = conflicts({field->fNumber}); err != VE_OK) return err;
    for (auto& index : inTable->fIndexes)
        if (index->fDesc.fUnique)
            if (VError err = conflicts(index->fDesc.fFields); err != VE_OK) return err;
    return VE_OK;
}
