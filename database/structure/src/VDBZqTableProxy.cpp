// Table proxies: building them over the engine, answering field questions from the entries, and
// synchronising with the engine. Every engine object a synchronisation drops goes to the caller's
// release list, never released here, so a holder on another task keeps a live object.
#include "VDBZqTableProxy.h"

#include "VFormList.h"
#include "VZqDatabase.h"
#include "VZqDatabase_application.h"
#include "dbzq/CDBZqIndex.h"
#include "dbzq/CDBZqRelation.h"
#include "dbzq/CDBZqSet.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VScalars.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

using Locker = StLocker<VCriticalSection>;

template <class T>
VRefPtr<T> Adopt(T* inObject) {
    return VRefPtr<T>::Adopt(inObject);
}

}  // namespace

typkind GetFieldKind(const CDBZqField* inField, int16_t* outLength, bool inSecondForm) {
    typkind kind = typkind_undefined;
    int16_t length = 0;
    if (inField != nullptr) {
        switch (inField->GetType()) {
            case DBZQ_BOOLEAN: kind = typkind_bool; break;
            case DBZQ_BYTE:
            case DBZQ_LONG:
            case DBZQ_SUBTABLE_KEY: kind = typkind_longint; break;
            case DBZQ_WORD: kind = typkind_int; break;
            case DBZQ_LONG8: kind = typkind_long8; break;
            case DBZQ_REAL: kind = typkind_real; break;
            case DBZQ_FLOAT: kind = inSecondForm ? typkind_real : typkind_float; break;
            case DBZQ_DATE: kind = typkind_date; break;
            case DBZQ_TIME: kind = typkind_hour; break;
            // A UUID is kept as a string: an alpha without length.
            case DBZQ_UUID: kind = inSecondForm ? typkind_text : typkind_alpha; break;
            case DBZQ_STRING:
            case DBZQ_TEXT: {
                const int32_t max = inField->GetMaxLength();
                if (inSecondForm) {
                    kind = typkind_text;
                } else if (max >= 1 && max <= 255) {
                    kind = typkind_alpha;
                    length = int16_t(max);
                } else {
                    kind = typkind_legacyText;
                }
                break;
            }
            case DBZQ_PICTURE: kind = inSecondForm ? typkind_picture : typkind_legacyPicture; break;
            case DBZQ_SUBTABLE: kind = kTypkindSubTable; break;
            case DBZQ_BLOB: kind = typkind_blob; break;
            case DBZQ_OBJECT: kind = typkind_object; break;
            default: break;
        }
    }
    if (outLength != nullptr) *outLength = length;
    return kind;
}

// ---- building

VDBZqTableProxy::VDBZqTableProxy(VZqDatabase* inDatabase, CDBZqTable* inTable) : fDatabase(inDatabase) {
    fTable.Set(inTable);
    const int32_t count = inTable->GetFieldCount();
    fTableNumber = int16_t(inTable->GetNumber());
    fDefinitionStamp = uint32_t(inTable->GetDefinitionStamp());
    _ReadTableFlags();
    fTriggersEnabled = true;
    for (int32_t n = 1; n <= count; ++n) {
        critere& entry = fFields.emplace_back();
        entry.fField = Adopt(inTable->RetainField(n));
        if (entry.fField) {
            entry.fKind = ::GetFieldKind(entry.fField.Get(), nullptr, false);
            entry.fStamp = entry.fField->GetDefinitionStamp();
        }
    }
    fFieldCount = int16_t(count);
}

VDBZqTableProxy::VDBZqTableProxy(VDBZqTableProxy* inMaster, VDBZqTableProxy* inMain)
    : fDatabase(inMaster->fDatabase), fMaster(inMaster), fCompanion(inMain) {
    Locker lock(_Lock());
    for (const critere& source : inMain->fFields) {
        critere& entry = fFields.emplace_back();
        entry.fKind = source.fKind;
        entry.fField = source.fField;
        entry.fStamp = source.fStamp;
    }
    fFieldCount = int16_t(fFields.size());
    fTable = inMain->fTable;
    // A sub-table has no triggers of its own and is never reread.
}

VDBZqTableProxy::~VDBZqTableProxy() {
    if (fMaster == nullptr) delete fFormList;
}

VFormList* VDBZqTableProxy::GetFormList() const {
    Locker lock(_Lock());
    if (fMaster == nullptr) return fFormList;
    // Read through the main proxy, which may install another list at any time.
    return fCompanion != nullptr && fCompanion->fCompanion == this ? fCompanion->fFormList : nullptr;
}

void VDBZqTableProxy::SetFormList(VFormList* inList) {
    Locker lock(_Lock());
    if (fMaster != nullptr || inList == fFormList) return;
    delete fFormList;
    fFormList = inList;
}

VCriticalSection* VDBZqTableProxy::_Lock() const { return fDatabase != nullptr ? &fDatabase->GetTablesLock() : nullptr; }

void VDBZqTableProxy::_ReadTableFlags() {
    VRefPtr<VValueBag> extra = Adopt(fTable->RetainExtraProperties());
    fInsertTrigger = DBZqBagKeys::trigger_insert.Get(extra.Get());
    fUpdateTrigger = DBZqBagKeys::trigger_update.Get(extra.Get());
    fDeleteTrigger = DBZqBagKeys::trigger_delete.Get(extra.Get());
    fLoadTrigger = DBZqBagKeys::trigger_load.Get(extra.Get());
    fVisible = DBZqBagKeys::visible.Get(extra.Get());
    fTrashed = DBZqBagKeys::trashed.Get(extra.Get());
}

// ---- engine objects

VDBZqTableProxy* VDBZqTableProxy::GetCompanion() const {
    Locker lock(_Lock());
    return fCompanion;
}

uint32_t VDBZqTableProxy::GetDefinitionStamp() const {
    Locker lock(_Lock());
    return fDefinitionStamp;
}

CDBZqTable* VDBZqTableProxy::RetainDBZqTable() const {
    Locker lock(_Lock());
    return VRefPtr<CDBZqTable>(fTable).Forget();
}

const VDBZqTableProxy::critere* VDBZqTableProxy::_Entry(int16_t inField) const {
    if (inField < 1 || size_t(inField) > fFields.size()) return nullptr;
    return &fFields[size_t(inField) - 1];
}

VRefPtr<CDBZqField> VDBZqTableProxy::_Field(const VDBZqTableProxy* inProxy, int16_t inField) {
    if (inProxy == nullptr) return {};
    Locker lock(inProxy->_Lock());
    const critere* entry = inProxy->_Entry(inField);
    return entry != nullptr ? entry->fField : VRefPtr<CDBZqField>();
}

CDBZqField* VDBZqTableProxy::RetainDBZqField(int16_t inField) const { return _Field(this, inField).Forget(); }

CDBZqSet* VDBZqTableProxy::CreateSet(const VDBZqTableProxy* inProxy) {
    VRefPtr<CDBZqTable> table = inProxy != nullptr ? Adopt(inProxy->RetainDBZqTable()) : VRefPtr<CDBZqTable>();
    return table ? table->NewSet() : nullptr;
}

VDBZqTableProxy* VDBZqTableProxy::GetSubTableProxy(int16_t inField) const {
    Locker lock(_Lock());
    const critere* entry = _Entry(inField);
    return entry != nullptr ? entry->fSubTable.get() : nullptr;
}

// ---- table questions

void VDBZqTableProxy::GetName(const VDBZqTableProxy* inProxy, VString& outName) {
    outName.Clear();
    if (inProxy == nullptr) return;
    // The stored name is shared by every reader: it changes under the lock.
    Locker lock(inProxy->_Lock());
    if (inProxy->fTable) inProxy->fTable->GetName(outName);
    inProxy->fName = outName;
}

bool VDBZqTableProxy::IsExposedWithREST(const VDBZqTableProxy* inProxy) {
    if (inProxy == nullptr) return false;
    VRefPtr<CDBZqTable> table = Adopt(inProxy->RetainDBZqTable());
    return table && !table->IsHiddenInREST();
}

bool VDBZqTableProxy::MatchUUID(const VUUID& inUUID) const {
    Locker lock(_Lock());
    if (!fTable) return false;
    VUUID uuid;
    fTable->GetUUID(uuid);
    return uuid == inUUID;
}

bool VDBZqTableProxy::SetTrashedFlag(bool inTrashed, CDBZqBaseContext*) {
    VRefPtr<CDBZqTable> table = Adopt(RetainDBZqTable());
    if (!table) return false;
    // The engine keeps a table's properties outside any context; its read cannot fail.
    VRefPtr<VValueBag> extra = Adopt(table->RetainExtraProperties());
    VRefPtr<VValueBag> bag = Adopt(extra ? new VValueBag(*extra) : new VValueBag);
    if (inTrashed == DBZqBagKeys::trashed.GetDefault()) {
        bag->RemoveAttribute(DBZqBagKeys::trashed);
    } else {
        VBoolean value;
        value.FromBoolean(true);
        bag->SetAttribute(DBZqBagKeys::trashed, value);
    }
    if (table->SetExtraProperties(bag.Get()) != VE_OK) return false;
    fTrashed = inTrashed;
    return true;
}

// ---- field questions

void VDBZqTableProxy::GetValidFields(std::vector<int16_t>& outFields) const {
    outFields.clear();
    Locker lock(_Lock());
    int16_t n = 0;
    for (const critere& entry : fFields) {
        ++n;
        if (entry.fField) outFields.push_back(n);
    }
}

void VDBZqTableProxy::GetFieldsStamps(std::vector<int32_t>& outStamps) const {
    outStamps.clear();
    Locker lock(_Lock());
    for (const critere& entry : fFields) outStamps.push_back(entry.fStamp);
}

void VDBZqTableProxy::GetFieldName(const VDBZqTableProxy* inProxy, int16_t inField, VString& outName) {
    outName.Clear();
    if (VRefPtr<CDBZqField> field = _Field(inProxy, inField)) field->GetName(outName);
}

typkind VDBZqTableProxy::GetFieldKind(const VDBZqTableProxy* inProxy, int16_t inField, int16_t* outLength,
                                      bool inSecondForm) {
    return ::GetFieldKind(_Field(inProxy, inField).Get(), outLength, inSecondForm);
}

bool VDBZqTableProxy::IsFieldSubTable(const VDBZqTableProxy* inProxy, int16_t inField) {
    VRefPtr<CDBZqField> field = _Field(inProxy, inField);
    return field && field->GetType() == DBZQ_SUBTABLE;
}

bool VDBZqTableProxy::IsFieldUnique(const VDBZqTableProxy* inProxy, int16_t inField) {
    VRefPtr<CDBZqField> field = _Field(inProxy, inField);
    return field && field->IsUnique();
}

bool VDBZqTableProxy::IsFieldIndexable(const VDBZqTableProxy* inProxy, int16_t inField) {
    VRefPtr<CDBZqField> field = _Field(inProxy, inField);
    return field && field->CanBeIndexed();
}

bool VDBZqTableProxy::IsFieldIndexedOrPending(const VDBZqTableProxy* inProxy, int16_t inField) {
    VRefPtr<CDBZqField> field = _Field(inProxy, inField);
    return field && field->IsIndexed();
}

bool VDBZqTableProxy::IsFieldIndexed(const VDBZqTableProxy* inProxy, int16_t inField) {
    VRefPtr<CDBZqField> field = _Field(inProxy, inField);
    return field && field->IsIndexed() && field->IsIndexValid();
}

// ---- sub-tables

int16_t VDBZqTableProxy::FindSubTable(const VDBZqTableProxy* inSubTable) const {
    if (inSubTable == nullptr) return 0;
    Locker lock(_Lock());
    int16_t n = 0;
    for (const critere& entry : fFields) {
        ++n;
        if (entry.fSubTable.get() == inSubTable) return n;
    }
    return 0;
}

// ---- the language's view

int16_t VDBZqTableProxy::GetTableNo() const {
    const VDBZqTableProxy* proxy = this;
    while (proxy->fMaster != nullptr) proxy = proxy->fMaster;
    return proxy->fTableNumber;
}

bool VDBZqTableProxy::FieldExists(int16_t inField) const { return bool(_Field(this, inField)); }

void VDBZqTableProxy::DecorateName(VString& outText, bool inVirtualNames) const {
    if (fMaster == nullptr) {
        ILanguageTable::DecorateName(outText, inVirtualNames);
        return;
    }
    fMaster->DecorateName(outText, inVirtualNames);
    VString field;
    if (inVirtualNames)
        fMaster->GetVirtualFieldName(fMaster->FindSubTable(this), field);
    else
        fMaster->GetFieldName(fMaster->FindSubTable(this), field);
    outText.AppendString(field);
    outText.AppendUniChar(u'\'');
}

bool VDBZqTableProxy::BuildSubTableProxies(VZqDatabase_application* inDatabase) {
    if (fFields.empty()) return true;
    if (inDatabase == nullptr) {
        for (const critere& entry : fFields)
            if (entry.fKind == kTypkindSubTable) return false;
        return true;
    }
    for (critere& entry : fFields) {
        if (entry.fKind != kTypkindSubTable) continue;
        if (entry.fSubTable || !entry.fField) return false;
        VRefPtr<CDBZqRelation> relation = Adopt(entry.fField->RetainSubTableRelation());
        if (!relation) return false;
        VRefPtr<CDBZqField> source = Adopt(relation->RetainSource());
        VRefPtr<CDBZqTable> sourceTable(source ? source->GetOwner() : nullptr);
        const int32_t number = sourceTable ? sourceTable->GetNumber() : 0;
        if (number == 0) return false;
        VDBZqTableProxy* main = inDatabase->GetCritHandle(int16_t(number));
        if (main == nullptr) return false;
        Locker lock(_Lock());
        if (main->fMaster != nullptr || main->fCompanion != nullptr) return false;
        entry.fSubTable = std::make_unique<VDBZqTableProxy>(this, main);
        main->fCompanion = entry.fSubTable.get();
    }
    return true;
}

// ---- synchronisation

void VDBZqTableProxy::SynchronizeFromDBZqTable(bool inForce, bool* outChanged, int32_t* ioChanges,
                                               ReleaseList& ioRelease) {
    Locker lock(_Lock());
    if (!fTable) {
        if (outChanged != nullptr) *outChanged = false;
        return;
    }
    const uint32_t oldStamp = fDefinitionStamp;
    const uint32_t newStamp = uint32_t(fTable->GetDefinitionStamp());
    if (oldStamp != newStamp || inForce) {
        _RefreshTableExtraProperties();
        std::vector<int32_t> stamps;
        fTable->GetFieldStamps(stamps);
        const size_t count = std::max(fFields.size(), stamps.size());
        for (size_t i = 0; i < count; ++i) {
            const int32_t freshStamp = i < stamps.size() ? stamps[i] : 0;
            // The entry may be replaced while this runs: keep the cached field by value.
            VRefPtr<CDBZqField> cachedField = i < fFields.size() ? fFields[i].fField : VRefPtr<CDBZqField>();
            const int32_t cachedStamp = i < fFields.size() ? fFields[i].fStamp : 0;
            VRefPtr<CDBZqField> field = Adopt(fTable->RetainField(int32_t(i + 1)));
            if (cachedField) {
                VUUID cachedUUID;
                cachedField->GetUUID(cachedUUID);
                if (freshStamp != 0 && field) {
                    VUUID uuid;
                    field->GetUUID(uuid);
                    if (uuid == cachedUUID) {
                        if (cachedStamp != freshStamp || inForce) _RefreshOneField(field.Get(), ioChanges, ioRelease);
                    } else {
                        _Signaled_DelField(cachedUUID, ioRelease);
                        _RefreshOneField(field.Get(), nullptr, ioRelease);
                        if (ioChanges != nullptr) ++*ioChanges;
                    }
                } else {
                    _Signaled_DelField(cachedUUID, ioRelease);
                    if (ioChanges != nullptr) ++*ioChanges;
                }
            } else if (freshStamp != 0 && field) {
                _RefreshOneField(field.Get(), nullptr, ioRelease);
            }
        }
        fDefinitionStamp = newStamp;
    }
    if (outChanged != nullptr) *outChanged = oldStamp != newStamp;
}

void VDBZqTableProxy::_RefreshTableExtraProperties() {
    if (fMaster == nullptr) _ReadTableFlags();
}

void VDBZqTableProxy::_RefreshOneField(CDBZqField* inField, int32_t* ioChanges, ReleaseList& ioRelease) {
    const int32_t n = inField->GetNumber();
    const typkind kind = ::GetFieldKind(inField, nullptr, false);
    if (n > int32_t(fFields.size())) {
        while (int32_t(fFields.size()) < n) fFields.emplace_back();
        critere& entry = fFields.back();
        entry.fField.Set(inField);
        entry.fKind = kind;
        entry.fStamp = inField->GetDefinitionStamp();
        fFieldCount = int16_t(n);
    } else if (n >= 1) {
        critere& entry = fFields[size_t(n) - 1];
        const typkind oldKind = entry.fKind;
        entry.fKind = kind;
        entry.fStamp = inField->GetDefinitionStamp();
        if (entry.fField.Get() != inField) {
            if (entry.fField) ioRelease.emplace_back(entry.fField.Get());
            entry.fField.Set(inField);
        }
        if (kind != kTypkindSubTable && entry.fSubTable) _DetachSubTable(entry, ioRelease);
        if (ioChanges != nullptr && kind != oldKind) ++*ioChanges;
    }
    // The sub-table view of this table follows its fields.
    if (fMaster == nullptr && fCompanion != nullptr) fCompanion->_RefreshOneField(inField, ioChanges, ioRelease);
}

bool VDBZqTableProxy::_DetachSubTable(critere& ioEntry, ReleaseList& ioRelease) {
    if (!ioEntry.fSubTable->_DisconnectFromConvertedSubTable(this, ioRelease)) return false;
    fDetachedSubTables.push_back(std::move(ioEntry.fSubTable));
    return true;
}

void VDBZqTableProxy::_EmptyEntry(critere& ioEntry, ReleaseList& ioRelease) {
    if (ioEntry.fField) ioRelease.emplace_back(ioEntry.fField.Get());
    ioEntry.fField = nullptr;
    ioEntry.fKind = typkind_undefined;
    ioEntry.fStamp = 0;
}

void VDBZqTableProxy::_Signaled_DelField(const VUUID& inFieldUUID, ReleaseList& ioRelease) {
    for (critere& entry : fFields) {
        if (!entry.fField) continue;
        VUUID uuid;
        entry.fField->GetUUID(uuid);
        if (uuid != inFieldUUID) continue;
        if (entry.fSubTable && !_DetachSubTable(entry, ioRelease)) return;
        _EmptyEntry(entry, ioRelease);
        return;
    }
}

bool VDBZqTableProxy::_DisconnectFromConvertedSubTable(const VDBZqTableProxy* inAskingMaster, ReleaseList& ioRelease) {
    if (fMaster != inAskingMaster) return false;
    if (fCompanion != nullptr && fCompanion->fCompanion == this && fCompanion->fMaster == nullptr)
        fCompanion->fCompanion = nullptr;
    if (!fTable) return true;
    for (critere& entry : fFields) _EmptyEntry(entry, ioRelease);
    fVisible = false;
    fTrashed = true;
    fTable = nullptr;
    return true;
}

bool VDBZqTableProxy::SynchronizeDeletedDBZqTable(const VUUID& inTableUUID, ReleaseList& ioRelease) {
    Locker lock(_Lock());
    if (!fTable) return false;
    VUUID uuid;
    fTable->GetUUID(uuid);
    if (uuid != inTableUUID) return false;
    for (critere& entry : fFields) {
        if (!entry.fField) continue;
        if (entry.fSubTable && !_DetachSubTable(entry, ioRelease)) continue;
        _EmptyEntry(entry, ioRelease);
    }
    fVisible = false;
    fTrashed = true;
    fTable = nullptr;
    return true;
}
