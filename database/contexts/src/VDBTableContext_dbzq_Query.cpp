// Queries on a table's context: every way of finding records (query lines, a text, an array, one
// value, an index scan) builds an engine query or scan and hands its result to one installing step,
// which applies the process's query settings: the destination (the current selection, a named set,
// a named selection or a variable that receives the count), the mode (within the selection, remove
// from it, add to it), the record limit and the publication of the records found locked.
#include <memory>

#include "CVConversions.h"
#include "DBZqConversions.h"
#include "SetOperations.h"
#include "VDBLanguageContext.h"
#include "VDBTableContext_dbzq.h"
#include "VDBZqDataSourceArray.h"
#include "VDBZqTableProxy.h"
#include "VDataSource_variable.h"
#include "VNamedSelection.h"
#include "VZqPointer.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqField.h"
#include "dbzq/CDBZqIndex.h"
#include "dbzq/CDBZqQuery.h"
#include "dbzq/CDBZqRecord.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqSet.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VCollator.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VProgressIndicator.h"

using namespace nuxo;

namespace {

template <class T>
VRefPtr<T> Adopt(T* inObject) {
    return VRefPtr<T>::Adopt(inObject);
}

}  // namespace

// ---- running and installing

bool VDBTableContext_dbzq_Table::_Query(CDBZqQuery* inQuery, const VQuerySettings& inSettings,
                                        CDBZqQueryResult** outResult) {
    if (outResult != nullptr) *outResult = nullptr;
    if (inQuery == nullptr || fTable == nullptr) return false;
    VError err = VE_UNKNOWN_ERROR;
    VRefPtr<VProgressIndicator> progress = Adopt(CreateProgressIndicator(kProgressActionQuery, true));
    VRefPtr<CDBZqQueryOptions> options =
        Adopt(ConvertQuerySettingsToQueryOptions(inSettings, fTable, fSelection, IsReadOnly()));
    if (!options) return false;
    CDBZqQueryResult* result = nullptr;
    {
        StErrorContextInstaller hidden(VE_DBZQ_LOCKED_BY_ANOTHER_CONTEXT, VE_DBZQ_INTERRUPTED, VE_OK);
        result = fTable->Query(inQuery, GetDBZqBaseContext(), options.Get(), progress.Get(), &err);
    }
    if (result != nullptr && err == VE_UNKNOWN_ERROR) err = VE_OK;
    if (outResult != nullptr)
        *outResult = result;
    else if (result != nullptr)
        result->Release();
    return err == VE_OK;
}

CDBZqQueryResult* VDBTableContext_dbzq_Table::_TransformDBZqResult(const VQuerySettings& inSettings,
                                                                   CDBZqQueryResult* inResult) {
    const uint8_t mode = inSettings.GetMode();
    if (mode != 2 && mode != 3) {
        if (inResult != nullptr) inResult->Retain();
        return inResult;
    }
    if (inResult == nullptr || inResult->GetSet() == nullptr || fSelection == nullptr || fTable == nullptr)
        return nullptr;
    CDBZqSet* found = inResult->GetSet();
    CDBZqBase* base = fTable->GetOwner();
    const EDBZqLockMode lock = IsReadOnly() ? DBZQ_LOCK_READ_ONLY : DBZQ_LOCK_FOR_WRITING;
    if (mode == 2) {
        // Removed from the current selection: the first record left becomes the first record.
        VRefPtr<CDBZqSelection> reduced = Adopt(fSelection->Clone());
        if (!reduced || reduced->RemoveSet(*found) != VE_OK) return nullptr;
        VRefPtr<CDBZqRecord> first;
        CDBZqRecord* given = inResult->GetFirstRecord();
        if (given != nullptr && !found->IsOn(given->GetID())) {
            first = VRefPtr<CDBZqRecord>(given);
        } else if (!reduced->IsEmpty()) {
            first = Adopt(fTable->LoadRecord(reduced->GetRecordID(1), lock, GetDBZqBaseContext()));
        }
        return base->NewQueryResult(reduced.Get(), nullptr, nullptr, first.Get());
    }
    // Added to the current selection: the lowest record number becomes the first record.
    VRefPtr<CDBZqSet> combined = Adopt(fSelection->NewSet());
    if (!combined || combined->Or(*found) != VE_OK) return nullptr;
    VRefPtr<CDBZqRecord> first;
    const DBZqRecordID lowest = combined->FindNextRecord(0);
    if (lowest >= 0) {
        CDBZqRecord* given = inResult->GetFirstRecord();
        if (given != nullptr && given->GetID() == lowest)
            first = VRefPtr<CDBZqRecord>(given);
        else
            first = Adopt(fTable->LoadRecord(lowest, lock, GetDBZqBaseContext()));
    }
    VRefPtr<CDBZqSelection> selection;
    const uint8_t kind = inSettings.GetDestination(nullptr, nullptr);
    if (kind == VQuerySettings::kCurrentSelection || kind == VQuerySettings::kNamedSelection)
        selection = Adopt(combined->NewSelection());
    return base->NewQueryResult(selection.Get(), combined.Get(), nullptr, first.Get());
}

void VDBTableContext_dbzq_Table::_InstallSelection(CDBZqSelection* inSelection, CDBZqRecord* inFirst) {
    SetDBZqSelection(inSelection);
    if (inFirst != nullptr)
        _GotoRecord(inFirst, inFirst->GetID(), 1, 0);
    else if (CountSelectedRecords() > 0)
        GotoSelectedRecord(0, 0);
    else
        UnloadCurrentRecord(false);
}

void VDBTableContext_dbzq_Table::_WriteCountIntoVariable(VDBLanguageContext* inContext, VZqPointer* inVariable,
                                                         int32_t inCount) {
    if (inVariable == nullptr) return;
    const uint32_t options = inContext != nullptr ? inContext->DefaultDataSourceOptions() : 0;
    VRefPtr<VDataSource_variable> variable = Adopt(new VDataSource_variable(inContext, inVariable, options));
    variable->SetLong(inCount);
}

int16_t VDBTableContext_dbzq_Table::_InstallQueryResult(VDBLanguageContext* inContext,
                                                        const VQuerySettings& inSettings, CDBZqQueryResult* inResult) {
    VRefPtr<CDBZqQueryResult> result = Adopt(_TransformDBZqResult(inSettings, inResult));
    VZqPointer* variable = nullptr;
    VString name;
    const uint8_t kind = inSettings.GetDestination(&variable, &name);
    const int32_t limit = inSettings.GetLimit();

    CDBZqSelection* selection = result ? result->GetSelection() : nullptr;
    CDBZqSet* set = result ? result->GetSet() : nullptr;
    if (selection != nullptr && limit != 0 && selection->GetCount() > limit) {
        // The set no longer matches the cut selection.
        selection->Reduce(limit);
        set = nullptr;
    }

    int16_t code = 0;
    switch (kind) {
        case VQuerySettings::kCurrentSelection:
            _InstallSelection(selection, result ? result->GetFirstRecord() : nullptr);
            break;
        case VQuerySettings::kNamedSet:
            if (set != nullptr)
                code = ens_createset(inContext, name, GetTableNo(), set, -1, -1);
            else
                code = ens_createset(inContext, name, GetTableNo(), selection, -1, -1);
            break;
        case VQuerySettings::kNamedSelection:
            if (selection != nullptr) {
                code = sel_creselect(inContext, name, GetTableNo(), selection, 0, false);
            } else {
                VRefPtr<CDBZqSelection> empty = Adopt(fTable != nullptr ? fTable->NewSelection(4) : nullptr);
                code = sel_creselect(inContext, name, GetTableNo(), empty.Get(), 0, false);
            }
            break;
        case VQuerySettings::kVariable: {
            int32_t count = result ? result->GetCount() : 0;
            if (limit != 0 && count > limit) count = limit;
            _WriteCountIntoVariable(inContext, variable, count);
            break;
        }
        default: break;
    }
    if (inSettings.GetLock()) {
        CDBZqSet* locked = result ? result->GetLockedSet() : nullptr;
        if (locked != nullptr) locked->PrepareAsLockedSet();
        PublishLockedSet(inContext, locked);
    }
    return code;
}

int32_t VDBTableContext_dbzq_Table::InstallQueryResult(VDBLanguageContext* inContext, VQuerySettings& inSettings,
                                                       CDBZqSelection* inSelection, CDBZqSet* inLocked) {
    VZqPointer* variable = nullptr;
    VString name;
    const uint8_t kind = inSettings.GetDestination(&variable, &name);
    const int32_t limit = inSettings.GetLimit();
    int32_t count = 0;
    if (inSelection != nullptr) {
        if (limit != 0) {
            count = inSelection->GetCount();
            if (count > limit) {
                inSelection->Reduce(limit);
                count = limit;
            }
        } else {
            count = kind == VQuerySettings::kVariable ? inSelection->GetCount() : (inSelection->IsEmpty() ? 0 : 1);
        }
    }
    int32_t code = 0;
    switch (kind) {
        case VQuerySettings::kCurrentSelection:
            SetDBZqSelection(inSelection);
            if (count > 0)
                GotoSelectedRecord(0, 0);
            else
                UnloadCurrentRecord(false);
            break;
        case VQuerySettings::kNamedSet: code = ens_createset(inContext, name, GetTableNo(), inSelection, -1, -1); break;
        case VQuerySettings::kNamedSelection:
            if (inSelection != nullptr) {
                code = sel_creselect(inContext, name, GetTableNo(), inSelection, 0, false);
            } else {
                VRefPtr<CDBZqSelection> empty = Adopt(fTable != nullptr ? fTable->NewSelection(4) : nullptr);
                code = sel_creselect(inContext, name, GetTableNo(), empty.Get(), 0, false);
            }
            break;
        case VQuerySettings::kVariable: _WriteCountIntoVariable(inContext, variable, count); break;
        default: break;
    }
    if (inSettings.GetLock()) {
        if (inLocked != nullptr) inLocked->PrepareAsLockedSet();
        PublishLockedSet(inContext, inLocked);
    }
    return code;
}

int16_t VDBTableContext_dbzq_Table::_InstallStandardQueryResult(CDBZqQueryResult* inResult) {
    bool installed = false;
    if (inResult != nullptr) {
        SetDBZqSelection(inResult->GetSelection());
        if (CDBZqRecord* first = inResult->GetFirstRecord()) {
            _GotoRecord(first, first->GetID(), 1, 0);
            installed = true;
        }
    } else {
        SetDBZqSelection(nullptr);
    }
    if (!installed) {
        if (CountSelectedRecords() > 0)
            GotoSelectedRecord(0, 0);
        else
            UnloadCurrentRecord(false);
    }
    return 0;
}

// ---- the queries

bool VDBTableContext_dbzq_Table::Query(VDBLanguageContext* inContext, VQueryLines& inLines,
                                       VQuerySettings& inSettings) {
    if (inSettings.QueryProduceEmptySelection(fSelection)) return _InstallQueryResult(inContext, inSettings, nullptr) == 0;
    VRefPtr<CDBZqQuery> query = Adopt(ConvertQueryLinesToDBZqQuery(inContext, inLines, fTable));
    CDBZqQueryResult* found = nullptr;
    const bool ran = query && _Query(query.Get(), inSettings, &found);
    VRefPtr<CDBZqQueryResult> result = Adopt(found);
    const int16_t code = _InstallQueryResult(inContext, inSettings, result.Get());
    return ran && code == 0;
}

bool VDBTableContext_dbzq_Table::QueryByString(VDBLanguageContext* inContext, const VString&,
                                               VQuerySettings& inSettings, calcblock*, VZqDatabase*) {
    // The engine's tables supply no parser of query texts yet: nothing is run and an empty result
    // is installed.
    return _InstallQueryResult(inContext, inSettings, nullptr) == 0;
}

bool VDBTableContext_dbzq_Table::QuerySingle(int16_t inField, const champvar& inValue, bool inWithinSelection,
                                             champvar* outValue, int32_t* outRecord) {
    if (outValue != nullptr) {
        outValue->kind = typkind_undefined;
        outValue->flags = 0;
    }
    DBZqRecordID found = -1;
    VRefPtr<CDBZqField> field = Adopt(GetTable() != nullptr ? GetTable()->RetainDBZqField(inField) : nullptr);
    VValueSingle* rawValue = nullptr;
    if (!(inWithinSelection && fSelection == nullptr) && field && fTable != nullptr &&
        CVToVValue(&inValue, &rawValue) == 0 && rawValue != nullptr) {
        std::unique_ptr<VValueSingle> value(rawValue);
        VIntlMgr* intl = fTable->GetOwner()->GetIntlMgr();
        const UniChar wild = intl != nullptr && intl->GetCollator() != nullptr ? intl->GetCollator()->GetWildChar()
                                                                               : VCollator::sDefaultWildChar;
        bool indexServes = true;
        if (value->GetValueInfo()->GetKind() == VK_STRING) {
            const auto& text = *static_cast<const VString*>(value.get());
            for (VIndex i = 1; i < text.GetLength(); ++i)
                if (text.GetUniChar(i) == wild) indexServes = false;
        }
        bool queried = false;
        if (indexServes && !inWithinSelection && field->IsIndexed()) {
            // The field's index, when it can serve the value; the query below when it cannot.
            for (int32_t i = 1; i <= fTable->GetIndexCount(); ++i) {
                VRefPtr<CDBZqIndex> index = Adopt(fTable->RetainIndex(i));
                if (!index || !index->IsValid()) continue;
                VRefPtr<CDBZqField> first = Adopt(index->RetainField(1));
                if (!first || first->GetNumber() != field->GetNumber()) continue;
                StErrorContextInstaller dropped(false, true);
                VError err = VE_OK;
                found = index->FindFirstKey(*value, GetDBZqBaseContext(), &err);
                queried = err == VE_OK;
                if (!queried) found = -1;
                break;
            }
        }
        if (!queried) {
            StErrorContextInstaller hidden(VE_DBZQ_INTERRUPTED, VE_OK);
            VRefPtr<CDBZqQuery> query = Adopt(fTable->NewQuery());
            if (query && query->AddCriterion(field.Get(), DBZQ_EQUAL, *value) == VE_OK) {
                VRefPtr<CDBZqQueryOptions> options = Adopt(fTable->GetOwner()->NewQueryOptions());
                if (options) {
                    if (inWithinSelection) options->SetFilter(fSelection);
                    options->SetResultKind(1);
                    VRefPtr<VProgressIndicator> progress =
                        Adopt(CreateProgressIndicator(kProgressActionQuery, true));
                    VRefPtr<CDBZqQueryResult> result =
                        Adopt(fTable->Query(query.Get(), GetDBZqBaseContext(), options.Get(), progress.Get()));
                    if (result && result->GetSelection() != nullptr && !result->GetSelection()->IsEmpty())
                        found = result->GetSelection()->GetRecordID(1);
                }
            }
        }
        if (found >= 0 && outValue != nullptr) {
            VRefPtr<CDBZqRecord> record =
                Adopt(fTable->LoadRecord(found, DBZQ_LOCK_READ_ONLY, GetDBZqBaseContext()));
            if (record) {
                if (const VValueSingle* stored = record->GetFieldValue(field->GetNumber()))
                    VValueToCV(*stored, outValue);
            }
        }
    }
    if (outRecord != nullptr) *outRecord = found >= 0 ? RecordIDToRecordNumber(found) : -1;
    return found >= 0;
}

bool VDBTableContext_dbzq_Table::ScanIndex(VDBLanguageContext* inContext, int16_t inField, bool inAscending,
                                           VQuerySettings& inSettings) {
    VRefPtr<CDBZqField> field = Adopt(GetTable() != nullptr ? GetTable()->RetainDBZqField(inField) : nullptr);
    if (!field || fTable == nullptr) return true;
    VRefPtr<CDBZqIndex> index;
    for (int32_t i = 1; i <= fTable->GetIndexCount() && !index; ++i) {
        VRefPtr<CDBZqIndex> candidate = Adopt(fTable->RetainIndex(i));
        VRefPtr<CDBZqField> first = Adopt(candidate ? candidate->RetainField(1) : nullptr);
        if (candidate && candidate->IsValid() && first && first->GetNumber() == field->GetNumber())
            index = candidate;
    }
    if (!index || inSettings.QueryProduceEmptySelection(fSelection)) return true;
    VRefPtr<CDBZqQueryOptions> options =
        Adopt(ConvertQuerySettingsToQueryOptions(inSettings, fTable, fSelection, IsReadOnly()));
    if (!options) return false;
    VRefPtr<VProgressIndicator> progress = Adopt(CreateProgressIndicator(kProgressActionQuery, true));
    VError err = VE_OK;
    VRefPtr<CDBZqQueryResult> result =
        Adopt(index->Scan(GetDBZqBaseContext(), inAscending, options.Get(), progress.Get(), &err));
    const int16_t code = _InstallQueryResult(inContext, inSettings, result.Get());
    return err == VE_OK && code == 0;
}

bool VDBTableContext_dbzq_Table::_QueryWithArrayValue(VDBLanguageContext* inContext, int16_t inField,
                                                      const champvar& inArray, VQuerySettings& inSettings) {
    if (inSettings.QueryProduceEmptySelection(fSelection)) return _InstallQueryResult(inContext, inSettings, nullptr) == 0;
    VRefPtr<CDBZqField> field = Adopt(GetTable() != nullptr ? GetTable()->RetainDBZqField(inField) : nullptr);
    if (!field || fTable == nullptr) {
        _InstallQueryResult(inContext, inSettings, nullptr);
        return false;
    }
    const uint8_t fieldType = uint8_t(field->GetType());
    VIntlMgr* intl = fTable->GetOwner()->GetIntlMgr();
    VCollator* collator = intl != nullptr ? intl->GetCollator() : nullptr;
    VRefPtr<DBZqArrayOfValues> values;
    const uint8_t kind = inArray.kind;
    if (VDBZqDataSourceArray_cv::IsCompatibleKind(fieldType, kind)) {
        if (kind == typkind_arrayLegacyText || kind == typkind_arrayString || kind == typkind_arrayText) {
            const UniChar wild = collator != nullptr ? collator->GetWildChar() : VCollator::sDefaultWildChar;
            VDBZqDataSourceArray_vvalue folded(inArray, fieldType, false, intl, wild);
            values = Adopt<DBZqArrayOfValues>(new VDBZqDataSourceArray_cv(folded, fieldType, collator));
        } else {
            values = Adopt<DBZqArrayOfValues>(new VDBZqDataSourceArray_cv(inArray, fieldType, collator));
        }
    } else {
        values = Adopt<DBZqArrayOfValues>(new VDBZqDataSourceArray_vvalue(inArray, fieldType));
    }
    if (values->Count() == 0) return _InstallQueryResult(inContext, inSettings, nullptr) == 0;
    VRefPtr<CDBZqQuery> query = Adopt(fTable->NewQuery());
    CDBZqQueryResult* found = nullptr;
    const bool ran = query && query->AddArrayCriterion(field.Get(), DBZQ_EQUAL, values.Get()) == VE_OK &&
                     _Query(query.Get(), inSettings, &found);
    VRefPtr<CDBZqQueryResult> result = Adopt(found);
    values = nullptr;
    const int16_t code = _InstallQueryResult(inContext, inSettings, result.Get());
    return ran && code == 0;
}
