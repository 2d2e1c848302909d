// Contexts and transactions. A transaction is a stack of layers, one per level, each holding the
// rows its level changed; the context reads through them while others see committed rows only.
// The outermost commit writes every change and the counters in one store change set: when the
// store refuses it (a duplicate committed meanwhile, an I/O error) nothing is applied and the
// level stays open. Records changed in a transaction stay locked until its outermost end.
#include "VDBZqObjects.h"

using namespace nuxo;

// ---- per-process context

VDBZqContext::VDBZqContext(const VUUID& inUUID, VValueBag* inUserInfo, void* inLanguageContext, bool inLocal)
    : fUUID(inUUID), fLanguageContext(inLanguageContext), fLocal(inLocal) {
    // A copy: the caller's bag may live on its stack or change later.
    if (inUserInfo != nullptr) fUserInfo = VRefPtr<VValueBag>::Adopt(new VValueBag(*inUserInfo));
}

VDBZqContext::~VDBZqContext() = default;

CDBZqBaseContext* VDBZqContext::RetainBaseContext(CDBZqBase* inBase) {
    auto* base = dynamic_cast<VDBZqBase*>(inBase);
    if (base == nullptr) {
        DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
        return nullptr;
    }
    StLocker<VCriticalSection> locker(fLock);
    auto it = fBaseContexts.find(inBase);
    if (it != fBaseContexts.end() && it->second->TryRetain()) return it->second;
    auto* context = new VDBZqBaseContext(this, base);
    fBaseContexts[inBase] = context;
    return context;
}

// ---- per-process, per-base context

VDBZqBaseContext::VDBZqBaseContext(VDBZqContext* inContext, VDBZqBase* inBase) : fContext(inContext), fBase(inBase) {
    fContext->Retain();
    if (inContext->fUserInfo) fExtraData = VRefPtr<VValueBag>::Adopt(new VValueBag(*inContext->fUserInfo));
}

VDBZqBaseContext::~VDBZqBaseContext() {
    {
        StLocker<VCriticalSection> locker(fBase->fLock);
        fLayers.clear();
        _ReleaseTransactionLocks();
        // A definition lock dies with its holder.
        for (auto& table : fBase->fTables)
            if (table && table->fDefinitionLocker == this) table->fDefinitionLocker = nullptr;
        fBase->fDefinitionLocksChanged.Broadcast();
    }
    {
        StLocker<VCriticalSection> locker(fContext->fLock);
        auto it = fContext->fBaseContexts.find(fBase.Get());
        if (it != fContext->fBaseContexts.end() && it->second == this) fContext->fBaseContexts.erase(it);
    }
    fContext->Release();
}

VError VDBZqBaseContext::StartTransaction() {
    fLayers.emplace_back();
    return VE_OK;
}

VError VDBZqBaseContext::CommitTransaction() {
    if (fLayers.empty()) return DBZqThrow(VE_DBZQ_NO_TRANSACTION);
    StLocker<VCriticalSection> locker(fBase->fLock);
    if (fLayers.size() > 1) {
        DBZqLayer& below = fLayers[fLayers.size() - 2];
        for (auto& entry : fLayers.back().fRows) {
            auto it = below.fRows.find(entry.first);
            bool existed = it != below.fRows.end() ? it->second.fExistedBefore : entry.second.fExistedBefore;
            below.fRows[entry.first] = {entry.second.fRow, existed};
        }
        fLayers.pop_back();
        return VE_OK;
    }
    // One change set per store: the rows of "Resources" live in the structure file.
    std::map<IDBZqStore*, DBZqChangeSet> sets;
    std::set<VDBZqTable*> tables;
    for (auto& entry : fLayers.front().fRows) {
        VDBZqTable* table = entry.first.first;
        IDBZqStore* store = table->_Store(false);
        if (store == nullptr) continue;  // the table went away with its data
        // The layer keeps its rows until the store took them: the change set only borrows them.
        const DBZqRowRef& row = entry.second.fRow;
        sets[store].fRows.push_back({&table->fDesc, entry.first.second, nullptr, row ? &row->fValues : nullptr});
        tables.insert(table);
    }
    for (VDBZqTable* table : tables)
        sets[table->_Store(false)].fCounters.push_back({&table->fDesc, table->fNextID, table->fNextSequence});
    for (auto& set : sets) {
        VError err = set.first->Apply(set.second);
        if (err != VE_OK) return err;
    }
    fLayers.clear();
    fPaused = false;
    _ReleaseTransactionLocks();
    return VE_OK;
}

VError VDBZqBaseContext::RollbackTransaction() {
    if (fLayers.empty()) return DBZqThrow(VE_DBZQ_NO_TRANSACTION);
    StLocker<VCriticalSection> locker(fBase->fLock);
    DBZqLayer discarded = std::move(fLayers.back());
    fLayers.pop_back();
    if (fLayers.empty()) {
        fPaused = false;
        _ReleaseTransactionLocks();
    }
    // Live records of rows the level changed take back what survives; a record whose row was
    // made in the level keeps its values and id, and saving it then finds no record.
    for (VDBZqRecord* record : fLiveRecords) {
        if (record->fNew || discarded.fRows.count({record->fTable.Get(), record->fID}) == 0) continue;
        DBZqRowRef row;
        bool found = false;
        if (_ReadRow(record->fTable.Get(), record->fID, row, found) == VE_OK && found) record->_TakeRow(row.get());
    }
    return VE_OK;
}

VError VDBZqBaseContext::PauseTransaction(const std::vector<CDBZqRecord*>& inRecords) {
    if (fLayers.empty()) return DBZqThrow(VE_DBZQ_NO_TRANSACTION);
    StLocker<VCriticalSection> locker(fBase->fLock);
    fPaused = true;
    for (CDBZqRecord* record : inRecords) {
        auto* own = dynamic_cast<VDBZqRecord*>(record);
        if (own == nullptr || own->fNew) continue;
        IDBZqStore* store = own->fTable->_Store(false);
        if (store == nullptr) continue;
        DBZqRow row;
        bool found = false;
        if (store->ReadRow(own->fTable->fDesc, own->fID, row, found) == VE_OK) own->_TakeRow(found ? &row : nullptr);
    }
    return VE_OK;
}

VError VDBZqBaseContext::ResumeTransaction() {
    if (fLayers.empty()) return DBZqThrow(VE_DBZQ_NO_TRANSACTION);
    fPaused = false;
    return VE_OK;
}

void VDBZqBaseContext::SetExtraData(const VValueBag* inBag) {
    StLocker<VCriticalSection> locker(fBase->fLock);
    fExtraData = inBag != nullptr ? VRefPtr<VValueBag>::Adopt(new VValueBag(*inBag)) : nullptr;
}

VValueBag* VDBZqBaseContext::RetainExtraData() const {
    StLocker<VCriticalSection> locker(fBase->fLock);
    return fExtraData ? new VValueBag(*fExtraData) : nullptr;
}

void VDBZqBaseContext::_CopyExtraDataTo(VValueBag* outBag) const {
    if (outBag == nullptr) return;
    outBag->Destroy();
    if (fExtraData) outBag->UnionClone(fExtraData.Get());
}

bool VDBZqBaseContext::LockTableDefinition(CDBZqTable* inTable, bool inWait, VValueBag* outHolder) {
    auto* table = dynamic_cast<VDBZqTable*>(inTable);
    if (table == nullptr) return false;
    StLocker<VCriticalSection> locker(fBase->fLock);
    for (;;) {
        if (table->fDefinitionLocker == nullptr || table->fDefinitionLocker == this) {
            table->fDefinitionLocker = this;
            return true;
        }
        if (!inWait) {
            table->fDefinitionLocker->_CopyExtraDataTo(outHolder);
            return false;
        }
        fBase->fDefinitionLocksChanged.Wait(&fBase->fLock);
    }
}

void VDBZqBaseContext::UnlockTableDefinition(CDBZqTable* inTable) {
    auto* table = dynamic_cast<VDBZqTable*>(inTable);
    if (table == nullptr) return;
    StLocker<VCriticalSection> locker(fBase->fLock);
    if (table->fDefinitionLocker == this) table->fDefinitionLocker = nullptr;
    fBase->fDefinitionLocksChanged.Broadcast();
}

const DBZqLayerRow* VDBZqBaseContext::_LayerRow(VDBZqTable* inTable, DBZqRecordID inID) const {
    for (auto it = fLayers.rbegin(); it != fLayers.rend(); ++it) {
        auto found = it->fRows.find({inTable, inID});
        if (found != it->fRows.end()) return &found->second;
    }
    return nullptr;
}

bool VDBZqBaseContext::_PausedLayersHold(VDBZqTable* inTable, DBZqRecordID inID) const {
    return _LayerRow(inTable, inID) != nullptr;
}

VError VDBZqBaseContext::_ReadRow(VDBZqTable* inTable, DBZqRecordID inID, DBZqRowRef& outRow, bool& outFound) {
    outFound = false;
    outRow.reset();
    if (IsTransactionActive()) {
        if (const DBZqLayerRow* changed = _LayerRow(inTable, inID)) {
            outRow = changed->fRow;
            outFound = changed->fRow != nullptr;
            return VE_OK;
        }
    }
    IDBZqStore* store = inTable->_Store();
    if (store == nullptr) return VE_DBZQ_NO_DATA_FILE;
    auto row = std::make_shared<DBZqRow>();
    VError err = store->ReadRow(inTable->fDesc, inID, *row, outFound);
    if (outFound) outRow = row;
    return err;
}

VError VDBZqBaseContext::_WriteRow(VDBZqTable* inTable, DBZqRecordID inID, DBZqRowRef inRow, bool inKnownNew,
                                   const DBZqValues* inValues) {
    IDBZqStore* store = inTable->_Store();
    if (store == nullptr) return VE_DBZQ_NO_DATA_FILE;
    if (!IsTransactionActive()) {
        DBZqChangeSet changes;
        changes.fRows.push_back({&inTable->fDesc, inID, std::move(inRow), inValues});
        changes.fCounters.push_back({&inTable->fDesc, inTable->fNextID, inTable->fNextSequence});
        return store->Apply(changes);
    }
    bool existed = false;
    if (const DBZqLayerRow* earlier = _LayerRow(inTable, inID)) {
        existed = earlier->fExistedBefore;
    } else if (!inKnownNew) {
        VError err = store->RowExists(inTable->fDesc, inID, existed);
        if (err != VE_OK) return err;
    }
    fLayers.back().fRows[{inTable, inID}] = {std::move(inRow), existed};
    if (fTransactionLocks.insert({inTable, inID}).second) {
        DBZqRecordLock& lock = inTable->fLocks[inID];
        lock.fContext = this;
        ++lock.fCount;
    }
    return VE_OK;
}

void VDBZqBaseContext::_ReleaseTransactionLocks() {
    for (auto& key : fTransactionLocks) {
        auto lock = key.first->fLocks.find(key.second);
        if (lock != key.first->fLocks.end() && --lock->second.fCount <= 0) key.first->fLocks.erase(lock);
    }
    fTransactionLocks.clear();
}
