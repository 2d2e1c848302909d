// Selections: ordered id lists, and the jobs that walk them (deleting, sorting, distinct values,
// statistics, copying into and from the program's columns). Rows are read in chunks under the
// base's lock; the program's callbacks and progress indicators run between chunks, with no lock
// held.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "DBZqMatch.h"
#include "DBZqValues.h"
#include "VDBZqCollections.h"
#include "nuxo/VDuration.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VProgressIndicator.h"
#include "nuxo/VScalars.h"
#include "nuxo/VStream.h"

using namespace nuxo;

namespace {

constexpr size_t kChunk = 512;

VDBZqField* FieldOfColumn(VDBZqTable* inTable, CDBZqField* inField) {
    auto* field = dynamic_cast<VDBZqField*>(inField);
    return field != nullptr && field->fOwner == inTable ? field : nullptr;
}

}  // namespace

bool DBZqProgress(VProgressIndicator* inProgress, int64_t inValue) {
    if (inProgress == nullptr || inProgress->Progress(inValue)) return true;
    DBZqThrow(VE_DBZQ_INTERRUPTED);
    return false;
}

VError DBZqCheckIDsGiven(VDBZqTable* inTable, const std::vector<DBZqRecordID>& inIDs) {
    if (inTable->fBase == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    StLocker<VCriticalSection> locker(inTable->fBase->fLock);
    if (inTable->_Store() == nullptr) return VE_DBZQ_NO_DATA_FILE;
    VError err = inTable->_LoadCounters();
    if (err != VE_OK) return err;
    for (DBZqRecordID id : inIDs)
        if (id < 0 || id >= inTable->fNextID) return DBZqThrow(VE_DBZQ_NO_SUCH_RECORD);
    return VE_OK;
}

VError DBZqReadView(VDBZqTable* inTable, VDBZqBaseContext* inContext, const std::vector<DBZqRecordID>& inIDs,
                    const std::vector<int32_t>* inFields, std::vector<DBZqRowRef>& outRows) {
    outRows.assign(inIDs.size(), nullptr);
    if (inIDs.empty()) return VE_OK;
    if (inTable->fBase == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    std::vector<DBZqRecordID> sorted(inIDs);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<std::pair<DBZqRecordID, DBZqRowRef>> rows;
    {
        StLocker<VCriticalSection> locker(inTable->fBase->fLock);
        IDBZqStore* store = inTable->_Store();
        if (store == nullptr) return VE_DBZQ_NO_DATA_FILE;
        bool layers = inContext != nullptr && inContext->IsTransactionActive();
        std::vector<DBZqRecordID> fromStore;
        std::vector<std::pair<DBZqRecordID, DBZqRowRef>> fromLayers;
        for (DBZqRecordID id : sorted) {
            const DBZqLayerRow* changed = layers ? inContext->_LayerRow(inTable, id) : nullptr;
            if (changed != nullptr)
                fromLayers.emplace_back(id, changed->fRow);
            else
                fromStore.push_back(id);
        }
        VError err = store->ReadRows(inTable->fDesc, fromStore, inFields, rows);
        if (err != VE_OK) return err;
        for (auto& entry : fromLayers)
            if (entry.second) rows.push_back(entry);
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < inIDs.size(); ++i) {
        auto found = std::lower_bound(rows.begin(), rows.end(), inIDs[i],
                                      [](const auto& entry, DBZqRecordID id) { return entry.first < id; });
        if (found != rows.end() && found->first == inIDs[i]) outRows[i] = found->second;
    }
    return VE_OK;
}

// ---- the selection

CDBZqTable* VDBZqSelection::GetTable() const { return fTable.Get(); }

DBZqRecordID VDBZqSelection::GetRecordID(int32_t inPosition) const {
    return inPosition >= 1 && size_t(inPosition) <= fIDs.size() ? fIDs[size_t(inPosition) - 1] : kDBZqNoRecordID;
}

int32_t VDBZqSelection::FindRecordPos0(DBZqRecordID inID) const {
    auto found = std::find(fIDs.begin(), fIDs.end(), inID);
    return found == fIDs.end() ? -1 : int32_t(found - fIDs.begin());
}

CDBZqSet* VDBZqSelection::NewSet() const { return NewSetBetween(1, GetCount()); }

CDBZqSet* VDBZqSelection::NewSetBetween(int32_t inFirst, int32_t inLast) const {
    auto* set = new VDBZqSet(fTable.Get());
    for (int32_t position = std::max(inFirst, 1); position <= inLast && size_t(position) <= fIDs.size(); ++position)
        set->SetRecord(fIDs[size_t(position) - 1], true);
    return set;
}

CDBZqSelection* VDBZqSelection::Clone() const {
    auto* copy = new VDBZqSelection(fTable.Get(), fKind);
    copy->fIDs = fIDs;
    return copy;
}

VError VDBZqSelection::FillWithIDs(const std::vector<DBZqRecordID>& inIDs) {
    VError err = DBZqCheckIDsGiven(fTable.Get(), inIDs);
    if (err != VE_OK) return err;
    if (inIDs != fIDs) {
        fIDs = inIDs;
        _Changed();
    }
    return VE_OK;
}

VError VDBZqSelection::AddRecord(DBZqRecordID inID, int32_t inCount) {
    if (inCount < 0) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    VError err = DBZqCheckIDsGiven(fTable.Get(), {inID});
    if (err != VE_OK || inCount == 0) return err;
    fIDs.insert(fIDs.end(), size_t(inCount), inID);
    _Changed();
    return VE_OK;
}

VError VDBZqSelection::BecomeSingle(DBZqRecordID inID) {
    VError err = DBZqCheckIDsGiven(fTable.Get(), {inID});
    if (err != VE_OK) return err;
    if (fIDs.size() != 1 || fIDs[0] != inID) {
        fIDs.assign(1, inID);
        _Changed();
    }
    return VE_OK;
}

VError VDBZqSelection::Reduce(int32_t inCount) {
    if (inCount < 0) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    if (size_t(inCount) < fIDs.size()) {
        fIDs.resize(size_t(inCount));
        _Changed();
    }
    return VE_OK;
}

VError VDBZqSelection::RemoveAtPos0(int32_t inPosition) {
    if (inPosition < 0 || size_t(inPosition) >= fIDs.size()) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    fIDs.erase(fIDs.begin() + inPosition);
    _Changed();
    return VE_OK;
}

VError VDBZqSelection::RemoveSet(const CDBZqSet& inSet) {
    if (inSet.GetTable() != fTable.Get()) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    size_t before = fIDs.size();
    fIDs.erase(std::remove_if(fIDs.begin(), fIDs.end(), [&](DBZqRecordID id) { return inSet.IsOn(id); }), fIDs.end());
    if (fIDs.size() != before) _Changed();
    return VE_OK;
}

VError VDBZqSelection::WriteToStream(VStream& ioStream) const {
    ioStream.Put<uint32_t>(kStreamTag);
    ioStream.Put<int32_t>(fKind);
    ioStream.Put<int32_t>(int32_t(fIDs.size()));
    for (DBZqRecordID id : fIDs) ioStream.Put<int32_t>(id);
    return ioStream.GetLastError();
}

VError VDBZqSelection::DeleteRecords(CDBZqBaseContext* inContext, CDBZqSet* ioLocked, VProgressIndicator* inProgress) {
    if (inContext == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    std::vector<DBZqRecordID> ids = fIDs;
    if (inProgress != nullptr) inProgress->BeginSession(int64_t(ids.size()), VString("Deleting records"));
    VError err = VE_OK;
    for (size_t i = 0; i < ids.size() && err == VE_OK; ++i) {
        VError loadError = VE_OK;
        VRefPtr<CDBZqRecord> record;
        {
            StErrorContextInstaller quiet(false, true);
            record = VRefPtr<CDBZqRecord>::Adopt(fTable->LoadRecord(ids[i], DBZQ_LOCK_FOR_WRITING, inContext, &loadError));
        }
        if (record && record->IsReadOnly()) {
            if (ioLocked != nullptr) ioLocked->SetRecord(ids[i], true);
        } else if (record) {
            err = record->Delete();
            if (err == VE_DBZQ_LOCKED_BY_ANOTHER_CONTEXT) {
                if (ioLocked != nullptr) ioLocked->SetRecord(ids[i], true);
                err = VE_OK;
            } else if (err == VE_DBZQ_ALREADY_DELETED) {
                err = VE_OK;
            }
        } else if (loadError != VE_DBZQ_NO_SUCH_RECORD) {
            err = DBZqThrow(loadError);  // already deleted records are passed over
        }
        if (err == VE_OK && !DBZqProgress(inProgress, int64_t(i) + 1)) err = VE_DBZQ_INTERRUPTED;
    }
    if (inProgress != nullptr) inProgress->EndSession();
    return err;
}

VError VDBZqSelection::Sort(const CDBZqSortingCriteria& inCriteria, CDBZqBaseContext* inContext,
                            VProgressIndicator* inProgress, bool inGeneral) {
    const auto* criteria = dynamic_cast<const VDBZqSortingCriteria*>(&inCriteria);
    if (criteria == nullptr || criteria->fTable != fTable) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    std::vector<DBZqRecordID> ids = fIDs;
    VError err = DBZqSortIDs(fTable.Get(), static_cast<VDBZqBaseContext*>(inContext), ids, *criteria, inProgress,
                             inGeneral);
    if (err == VE_OK && ids != fIDs) {
        fIDs = std::move(ids);
        _Changed();
    }
    return err;
}

// ---- sorting

VError DBZqSortIDs(VDBZqTable* inTable, VDBZqBaseContext* inContext, std::vector<DBZqRecordID>& ioIDs,
                   const VDBZqSortingCriteria& inCriteria, VProgressIndicator* inProgress, bool inAllowExpressions) {
    if (inCriteria.fKeys.empty() || ioIDs.size() < 2) return VE_OK;
    if (!inAllowExpressions && inCriteria.HasExpression()) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    const VCollator* collator = inTable->fBase != nullptr ? inTable->fBase->_Collator() : nullptr;
    size_t n = ioIDs.size();
    // One field key over ids in ascending order that cover much of the table: the store's order of
    // the field (an index when there is one) filtered by the ids gives the same stable order.
    const auto& only = inCriteria.fKeys[0];
    if (inCriteria.fKeys.size() == 1 && !only.fExpression && only.fPath.IsEmpty() &&
        std::adjacent_find(ioIDs.begin(), ioIDs.end(), std::greater_equal<DBZqRecordID>()) == ioIDs.end()) {
        std::vector<DBZqRecordID> ordered;
        bool served = false;
        {
            StLocker<VCriticalSection> locker(inTable->fBase->fLock);
            IDBZqStore* store = inTable->_Store();
            bool touched = false;
            if (inContext != nullptr && inContext->IsTransactionActive())
                for (auto& layer : inContext->fLayers)
                    for (auto& entry : layer.fRows)
                        if (entry.first.first == inTable) touched = true;
            // The ids given out bound the rows: no count is needed to know the ids cover much.
            if (store != nullptr && !touched && inTable->_LoadCounters() == VE_OK && int64_t(n) * 8 >= inTable->fNextID &&
                store->SelectOrdered(inTable->fDesc, only.fField, only.fAscending, 0, ordered) == VE_OK)
                served = true;
        }
        if (served) {
            std::vector<bool> wanted(size_t(ioIDs.back()) + 1, false);
            for (DBZqRecordID id : ioIDs) wanted[size_t(id)] = true;
            std::vector<DBZqRecordID> sorted;
            sorted.reserve(n);
            for (DBZqRecordID id : ordered)
                if (size_t(id) < wanted.size() && wanted[size_t(id)]) sorted.push_back(id);
            // Ids the store no longer holds (deleted meanwhile) sort as null keys: first ascending.
            if (sorted.size() != n) {
                std::vector<DBZqRecordID> present(ordered), missing;
                std::sort(present.begin(), present.end());
                std::set_difference(ioIDs.begin(), ioIDs.end(), present.begin(), present.end(), std::back_inserter(missing));
                std::vector<DBZqRecordID> all;
                if (only.fAscending) {
                    all = missing;
                    all.insert(all.end(), sorted.begin(), sorted.end());
                } else {
                    all = sorted;
                    all.insert(all.end(), missing.begin(), missing.end());
                }
                sorted = std::move(all);
            }
            if (sorted.size() == n) {
                if (inProgress != nullptr) inProgress->BeginSession(int64_t(n), VString("Sorting"));
                bool goOn = DBZqProgress(inProgress, int64_t(n));
                if (inProgress != nullptr) inProgress->EndSession();
                if (!goOn) return VE_DBZQ_INTERRUPTED;
                ioIDs = std::move(sorted);
                return VE_OK;
            }
        }
    }
    // One column of keys per criterion, read in one chunked pass.
    std::vector<std::vector<std::unique_ptr<VValueSingle>>> keys(inCriteria.fKeys.size());
    std::vector<int32_t> fields;
    for (auto& key : inCriteria.fKeys)
        if (!key.fExpression) fields.push_back(key.fField);
    if (inProgress != nullptr) inProgress->BeginSession(int64_t(n), VString("Sorting"));
    VError err = VE_OK;
    for (auto& column : keys) column.resize(n);
    for (size_t start = 0; start < n && err == VE_OK; start += kChunk) {
        std::vector<DBZqRecordID> chunk(ioIDs.begin() + start, ioIDs.begin() + std::min(n, start + kChunk));
        std::vector<DBZqRowRef> rows;
        if (!fields.empty()) err = DBZqReadView(inTable, inContext, chunk, &fields, rows);
        for (size_t k = 0; k < inCriteria.fKeys.size() && err == VE_OK; ++k) {
            const auto& key = inCriteria.fKeys[k];
            for (size_t i = 0; i < chunk.size() && err == VE_OK; ++i) {
                std::unique_ptr<VValueSingle>& slot = keys[k][start + i];
                if (key.fExpression) {
                    VError loadError = VE_OK;
                    VRefPtr<CDBZqRecord> record;
                    {
                        StErrorContextInstaller quiet(false, true);
                        record = VRefPtr<CDBZqRecord>::Adopt(
                            inTable->LoadRecord(chunk[i], DBZQ_LOCK_READ_ONLY, inContext, &loadError));
                    }
                    if (!record) continue;  // a deleted record sorts as a null key
                    VValueSingle* value = nullptr;
                    key.fExpression->Execute(inContext, &value, record.Get(), err);
                    slot.reset(value);
                } else if (rows[i]) {
                    const VValueSingle* stored = rows[i]->fValues[size_t(key.fField) - 1].get();
                    if (!key.fPath.IsEmpty())
                        slot = DBZqAttributeValue(stored, key.fPath);
                    else if (stored != nullptr && !stored->IsNull())
                        slot.reset(static_cast<VValueSingle*>(stored->Clone()));
                }
            }
        }
        if (err == VE_OK && !DBZqProgress(inProgress, int64_t(std::min(n, start + kChunk)))) err = VE_DBZQ_INTERRUPTED;
    }
    if (inProgress != nullptr) inProgress->EndSession();
    if (err != VE_OK) return err;
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    auto compare = [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const VValueSingle* x = keys[k][a].get();
            const VValueSingle* y = keys[k][b].get();
            EDBZqFieldType type = inCriteria.fKeys[k].fType;
            if (inCriteria.fKeys[k].fExpression || !inCriteria.fKeys[k].fPath.IsEmpty()) {
                // Values of any kind: by kind first, then by value.
                EDBZqFieldType tx = x != nullptr ? DBZqTypeOfValue(*x) : DBZQ_LONG;
                EDBZqFieldType ty = y != nullptr ? DBZqTypeOfValue(*y) : DBZQ_LONG;
                if (x != nullptr && y != nullptr && tx != ty) {
                    int c = tx < ty ? -1 : 1;
                    return inCriteria.fKeys[k].fAscending ? c < 0 : c > 0;
                }
                type = x != nullptr ? tx : ty;
            }
            int c = DBZqCompareStored(x, y, type, collator);
            if (c != 0) return inCriteria.fKeys[k].fAscending ? c < 0 : c > 0;
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), compare);
    std::vector<DBZqRecordID> sorted(n);
    for (size_t i = 0; i < n; ++i) sorted[i] = ioIDs[order[i]];
    ioIDs = std::move(sorted);
    return VE_OK;
}

VError VDBZqSortingCriteria::AddField(CDBZqField* inField, bool inAscending, const VString* inPath) {
    VDBZqField* field = FieldOfColumn(fTable.Get(), inField);
    if (field == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    Key key;
    key.fField = field->fNumber;
    key.fType = field->fType;
    if (inPath != nullptr) key.fPath = *inPath;
    key.fAscending = inAscending;
    fKeys.push_back(std::move(key));
    return VE_OK;
}

VError VDBZqSortingCriteria::AddExpression(DBZqLanguageExpression* inExpression, bool inAscending) {
    if (inExpression == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    Key key;
    key.fExpression.Set(inExpression);
    key.fAscending = inAscending;
    fKeys.push_back(std::move(key));
    return VE_OK;
}

bool VDBZqSortingCriteria::HasExpression() const {
    for (auto& key : fKeys)
        if (key.fExpression) return true;
    return false;
}

// ---- values of one field over a selection

namespace {

// Calls inEach(position, value or null) for the field's value of every id, chunk by chunk.
template <class F>
VError ForEachValue(VDBZqTable* inTable, VDBZqBaseContext* inContext, const std::vector<DBZqRecordID>& inIDs,
                    int32_t inField, VProgressIndicator* inProgress, F inEach) {
    std::vector<int32_t> fields{inField};
    VError err = VE_OK;
    for (size_t start = 0; start < inIDs.size() && err == VE_OK; start += kChunk) {
        std::vector<DBZqRecordID> chunk(inIDs.begin() + start, inIDs.begin() + std::min(inIDs.size(), start + kChunk));
        std::vector<DBZqRowRef> rows;
        err = DBZqReadView(inTable, inContext, chunk, &fields, rows);
        for (size_t i = 0; i < chunk.size() && err == VE_OK; ++i)
            err = inEach(start + i, rows[i] ? rows[i]->fValues[size_t(inField) - 1].get() : nullptr);
        if (err == VE_OK && !DBZqProgress(inProgress, int64_t(std::min(inIDs.size(), start + kChunk))))
            err = VE_DBZQ_INTERRUPTED;
    }
    return err;
}

}  // namespace

VError VDBZqSelection::GetDistinctValues(DBZqCollectionManager& ioValues, CDBZqBaseContext* inContext,
                                         VProgressIndicator* inProgress, DBZqCollectionManager* ioCounts) {
    VDBZqField* field = FieldOfColumn(fTable.Get(), ioValues.GetColumnRef(1));
    if (field == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    auto* context = static_cast<VDBZqBaseContext*>(inContext);
    const VCollator* collator = fTable->fBase != nullptr ? fTable->fBase->_Collator() : nullptr;
    EDBZqFieldType type = field->fType;
    std::vector<std::unique_ptr<VValueSingle>> values;
    if (inProgress != nullptr) inProgress->BeginSession(int64_t(fIDs.size()), VString("Distinct values"));
    VError err = ForEachValue(fTable.Get(), context, fIDs, field->fNumber, inProgress,
                              [&](size_t, const VValueSingle* inValue) {
                                  if (inValue != nullptr && !inValue->IsNull())
                                      values.emplace_back(static_cast<VValueSingle*>(inValue->Clone()));
                                  return VE_OK;
                              });
    if (inProgress != nullptr) inProgress->EndSession();
    if (err != VE_OK) return err;
    std::stable_sort(values.begin(), values.end(), [&](const auto& a, const auto& b) {
        return DBZqCompareStored(a.get(), b.get(), type, collator) < 0;
    });
    std::vector<size_t> firsts;
    std::vector<int32_t> counts;
    for (size_t i = 0; i < values.size(); ++i) {
        if (firsts.empty() || DBZqCompareStored(values[firsts.back()].get(), values[i].get(), type, collator) != 0) {
            firsts.push_back(i);
            counts.push_back(0);
        }
        ++counts.back();
    }
    err = ioValues.SetCollectionSize(int32_t(firsts.size()));
    if (err == VE_OK && ioCounts != nullptr) err = ioCounts->SetCollectionSize(int32_t(firsts.size()));
    for (size_t i = 0; i < firsts.size() && err == VE_OK; ++i) {
        err = ioValues.SetNthElement(int32_t(i) + 1, 1, *values[firsts[i]]);
        if (err == VE_OK && ioCounts != nullptr) {
            VLong count;
            count.FromLong(counts[i]);
            err = ioCounts->SetNthElement(int32_t(i) + 1, 1, count);
        }
    }
    return err;
}

VValueSingle* VDBZqTable::ComputeStatistic(CDBZqSelection* inSelection, CDBZqField* inField, int32_t inStatistic,
                                           CDBZqBaseContext* inContext, VProgressIndicator* inProgress,
                                           VError* outError) {
    VError err = VE_OK;
    VValueSingle* result = nullptr;
    VDBZqField* field = FieldOfColumn(this, inField);
    auto* selection = dynamic_cast<VDBZqSelection*>(inSelection);
    EDBZqFieldType type = field != nullptr ? field->fType : DBZQ_LONG;
    bool numeric = type != DBZQ_STRING && type != DBZQ_TEXT && type != DBZQ_OBJECT && type != DBZQ_UUID &&
                   type != DBZQ_BLOB && type != DBZQ_PICTURE && type != DBZQ_SUBTABLE && type != DBZQ_DATE &&
                   type != DBZQ_BOOLEAN;
    bool ordered = type != DBZQ_BLOB && type != DBZQ_PICTURE && type != DBZQ_SUBTABLE && type != DBZQ_OBJECT;
    if (field == nullptr || selection == nullptr || selection->fTable.Get() != this || inStatistic < DBZQ_STAT_SUM ||
        inStatistic > DBZQ_STAT_SUM_OF_SQUARES ||
        ((inStatistic == DBZQ_STAT_MINIMUM || inStatistic == DBZQ_STAT_MAXIMUM) ? !ordered
                                                                                 : (inStatistic != DBZQ_STAT_COUNT && !numeric))) {
        err = DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    } else {
        const VCollator* collator = fBase != nullptr ? fBase->_Collator() : nullptr;
        double sum = 0, squares = 0;
        int32_t count = 0;
        std::unique_ptr<VValueSingle> extreme;
        if (inProgress != nullptr) inProgress->BeginSession(int64_t(selection->fIDs.size()), VString("Statistics"));
        err = ForEachValue(this, static_cast<VDBZqBaseContext*>(inContext), selection->fIDs, field->fNumber, inProgress,
                           [&](size_t, const VValueSingle* inValue) {
                               if (inValue == nullptr || inValue->IsNull()) return VE_OK;
                               ++count;
                               if (numeric) {
                                   double x = type == DBZQ_TIME ? double(inValue->GetLong8OrMilliSeconds()) : inValue->GetReal();
                                   sum += x;
                                   squares += x * x;
                               }
                               if (inStatistic == DBZQ_STAT_MINIMUM || inStatistic == DBZQ_STAT_MAXIMUM) {
                                   int c = extreme ? DBZqCompareStored(inValue, extreme.get(), type, collator) : 0;
                                   if (!extreme || (inStatistic == DBZQ_STAT_MINIMUM ? c < 0 : c > 0))
                                       extreme.reset(static_cast<VValueSingle*>(inValue->Clone()));
                               }
                               return VE_OK;
                           });
        if (inProgress != nullptr) inProgress->EndSession();
        if (err == VE_OK) {
            auto number = [&](double inValue) -> VValueSingle* {
                if (type == DBZQ_TIME) {
                    auto* duration = new VDuration;
                    duration->FromNbMilliseconds(int64_t(std::llround(inValue)));
                    return duration;
                }
                auto* real = new VReal;
                real->FromReal(inValue);
                return real;
            };
            switch (inStatistic) {
                case DBZQ_STAT_SUM: result = number(sum); break;
                case DBZQ_STAT_AVERAGE: result = number(count > 0 ? sum / count : 0); break;
                case DBZQ_STAT_SUM_OF_SQUARES: {
                    auto* real = new VReal;
                    real->FromReal(squares);
                    result = real;
                    break;
                }
                case DBZQ_STAT_COUNT: {
                    auto* value = new VLong;
                    value->FromLong(count);
                    result = value;
                    break;
                }
                default: result = extreme.release(); break;
            }
        }
    }
    if (outError != nullptr) *outError = err;
    return result;
}

// ---- columns of the program

VError VDBZqSelection::ToArrays(DBZqCollectionManager& ioColumns, CDBZqBaseContext* inContext, int32_t inFirst,
                                int32_t inLast, VProgressIndicator* inProgress) {
    int32_t first = std::max(inFirst, 1);
    int32_t last = std::min(inLast, GetCount());
    int32_t rows = last >= first ? last - first + 1 : 0;
    int32_t columns = ioColumns.GetNumberOfColumns();
    std::vector<int32_t> fields;  // 0: the ids
    std::vector<EDBZqFieldType> types;
    for (int32_t c = 1; c <= columns; ++c) {
        CDBZqField* ref = ioColumns.GetColumnRef(c);
        VDBZqField* field = FieldOfColumn(fTable.Get(), ref);
        if (ref != nullptr && field == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
        fields.push_back(field != nullptr ? field->fNumber : 0);
        types.push_back(field != nullptr ? field->fType : DBZQ_LONG);
    }
    VError err = ioColumns.SetCollectionSize(rows);
    std::vector<int32_t> wanted;
    for (int32_t number : fields)
        if (number > 0) wanted.push_back(number);
    if (inProgress != nullptr) inProgress->BeginSession(rows, VString("Selection to arrays"));
    for (int32_t start = 0; start < rows && err == VE_OK; start += int32_t(kChunk)) {
        int32_t end = std::min(rows, start + int32_t(kChunk));
        std::vector<DBZqRecordID> chunk(fIDs.begin() + (first - 1 + start), fIDs.begin() + (first - 1 + end));
        std::vector<DBZqRowRef> values;
        err = DBZqReadView(fTable.Get(), static_cast<VDBZqBaseContext*>(inContext), chunk, &wanted, values);
        for (size_t i = 0; i < chunk.size() && err == VE_OK; ++i)
            for (size_t c = 0; c < fields.size() && err == VE_OK; ++c) {
                int32_t row = start + int32_t(i) + 1;
                if (fields[c] == 0) {
                    VLong id;
                    id.FromLong(chunk[i]);
                    err = ioColumns.SetNthElement(row, int32_t(c) + 1, id);
                } else if (values[i]) {
                    err = ioColumns.SetNthElement(row, int32_t(c) + 1, *values[i]->fValues[size_t(fields[c]) - 1]);
                } else {
                    std::unique_ptr<VValueSingle> none(DBZqNewValueForType(types[c]));
                    err = ioColumns.SetNthElement(row, int32_t(c) + 1, *none);
                }
            }
        if (err == VE_OK && !DBZqProgress(inProgress, end)) err = VE_DBZQ_INTERRUPTED;
    }
    if (inProgress != nullptr) inProgress->EndSession();
    return err;
}

VError VDBZqSelection::FromArrays(DBZqCollectionManager& inColumns, CDBZqBaseContext* inContext, bool inCreate,
                                  bool inDeleteRest, CDBZqSet** outLocked, VProgressIndicator* inProgress) {
    if (outLocked != nullptr) *outLocked = nullptr;
    if (inContext == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    int32_t columns = inColumns.GetNumberOfColumns();
    std::vector<int32_t> fields;
    for (int32_t c = 1; c <= columns; ++c) {
        CDBZqField* ref = inColumns.GetColumnRef(c);
        VDBZqField* field = FieldOfColumn(fTable.Get(), ref);
        if (ref != nullptr && field == nullptr) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
        fields.push_back(field != nullptr ? field->fNumber : 0);
    }
    auto locked = VRefPtr<VDBZqSet>::Adopt(new VDBZqSet(fTable.Get()));
    int32_t rows = inColumns.GetCollectionSize();
    int32_t existing = GetCount();
    int32_t total = std::min(rows, existing) + (inCreate ? std::max(0, rows - existing) : 0) +
                    (inDeleteRest ? std::max(0, existing - rows) : 0);
    if (inProgress != nullptr) inProgress->BeginSession(total, VString("Arrays to selection"));
    auto fill = [&](CDBZqRecord* inRecord, int32_t inRow) -> VError {
        for (size_t c = 0; c < fields.size(); ++c) {
            if (fields[c] == 0) continue;
            const VValueSingle* value = nullptr;
            bool dispose = false;
            VError err = inColumns.GetNthElement(inRow, int32_t(c) + 1, value, dispose);
            if (err != VE_OK) return err;
            std::unique_ptr<const VValueSingle> owned(dispose ? value : nullptr);
            VValueSingle* target = inRecord->GetFieldValue(fields[c]);
            if (value == nullptr || value->IsNull())
                target->SetNull(true);
            else
                target->FromValue(*value);
            inRecord->Touch(fields[c]);
        }
        return inRecord->Save();
    };
    VError err = VE_OK;
    int32_t done = 0;
    // Rows over the selected records, then new records, then selected records beyond the rows.
    for (int32_t row = 1; row <= std::min(rows, existing) && err == VE_OK; ++row) {
        DBZqRecordID id = fIDs[size_t(row) - 1];
        VError loadError = VE_OK;
        VRefPtr<CDBZqRecord> record;
        {
            StErrorContextInstaller quiet(false, true);
            record = VRefPtr<CDBZqRecord>::Adopt(fTable->LoadRecord(id, DBZQ_LOCK_FOR_WRITING, inContext, &loadError));
        }
        if (record && record->IsReadOnly())
            locked->SetRecord(id, true);
        else if (record)
            err = fill(record.Get(), row);
        if (err == VE_OK && !DBZqProgress(inProgress, ++done)) err = VE_DBZQ_INTERRUPTED;
    }
    for (int32_t row = existing + 1; inCreate && row <= rows && err == VE_OK; ++row) {
        VRefPtr<CDBZqRecord> record = VRefPtr<CDBZqRecord>::Adopt(fTable->NewRecord(inContext));
        if (!record) {
            err = VE_DBZQ_NO_DATA_FILE;
            break;
        }
        err = fill(record.Get(), row);
        if (err == VE_OK) {
            fIDs.push_back(record->GetID());
            _Changed();
        }
        if (err == VE_OK && !DBZqProgress(inProgress, ++done)) err = VE_DBZQ_INTERRUPTED;
    }
    if (inDeleteRest && rows < existing && err == VE_OK) {
        std::vector<DBZqRecordID> rest(fIDs.begin() + rows, fIDs.begin() + existing);
        std::vector<DBZqRecordID> kept;
        for (DBZqRecordID id : rest) {
            VError loadError = VE_OK;
            VRefPtr<CDBZqRecord> record;
            {
                StErrorContextInstaller quiet(false, true);
                record = VRefPtr<CDBZqRecord>::Adopt(fTable->LoadRecord(id, DBZQ_LOCK_FOR_WRITING, inContext, &loadError));
            }
            if (record && record->IsReadOnly()) {
                locked->SetRecord(id, true);
                kept.push_back(id);
            } else if (record) {
                err = record->Delete();
                if (err != VE_OK) break;
            }
            if (!DBZqProgress(inProgress, ++done)) {
                err = VE_DBZQ_INTERRUPTED;
                break;
            }
        }
        if (err == VE_OK) {
            // The deleted records leave the selection; those locked elsewhere stay in it.
            fIDs.resize(size_t(rows));
            fIDs.insert(fIDs.end(), kept.begin(), kept.end());
            _Changed();
        }
    }
    if (inProgress != nullptr) inProgress->EndSession();
    if (outLocked != nullptr) *outLocked = locked.Forget();
    return err;
}
