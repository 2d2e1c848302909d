// Bases: the structure (tables, fields, indexes, extra properties, stamps), the engine's
// "Resources" table of structure files, and the structure and data stores. A structure file keeps
// its structure as a definition bag in the file, rewritten at each change; the structure stamp
// moves with each change and with nothing else.
#include <cstring>

#include "DBZqValues.h"
#include "VDBZqObjects.h"
#include "nuxo/VBlob.h"
#include "nuxo/VCollator.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VScalars.h"

using namespace nuxo;

std::string DBZqPosixPath(const VFile& inFile) {
    VString path;
    inFile.GetPathRef().GetPosixPath(path);
    std::string out;
    VSize size = VSize(path.GetLength()) * 3 + 1;
    out.resize(size);
    VSize written = path.ToBlock(out.data(), size, VTC_UTF_8, false, false);
    out.resize(written);
    return out;
}

VValueBag* DBZqBagFromBytes(const std::vector<uint8_t>& inBytes) {
    VConstPtrStream stream(inBytes.data(), inBytes.size());
    if (stream.OpenReading() != VE_OK) return nullptr;
    auto* bag = new VValueBag;
    StErrorContextInstaller quiet(false, true);
    VError err = bag->ReadFromStream(&stream);
    stream.CloseReading();
    if (err != VE_OK) {
        bag->Release();
        return nullptr;
    }
    return bag;
}

void DBZqBagToBytes(const VValueBag& inBag, std::vector<uint8_t>& outBytes) {
    VPtrStream stream;
    stream.OpenWriting();
    inBag.WriteToStream(&stream);
    stream.CloseWriting();
    const auto* p = static_cast<const uint8_t*>(stream.GetDataPtr());
    outBytes.assign(p, p + stream.GetDataSize());
}

namespace {

// The engine's "Resources" table: fixed UUIDs, so that every structure file names it alike.
VUUID ResourcesUUID(uint8_t inField) {
    VUUIDBuffer buffer{};
    static const char kTag[] = "ZqResources";
    std::memcpy(buffer.fBytes, kTag, sizeof(kTag) - 1);
    buffer.fBytes[15] = inField;
    return VUUID(buffer);
}

const struct {
    const char* fName;
    EDBZqFieldType fType;
} kResourcesFields[] = {{"type", DBZQ_LONG}, {"id", DBZQ_LONG}, {"data", DBZQ_BLOB},
                        {"little_endian", DBZQ_BOOLEAN}, {"stamp", DBZQ_LONG}, {"options", DBZQ_LONG},
                        {"name", DBZQ_STRING}, {"attributes", DBZQ_STRING}, {"modification_time", DBZQ_DATE}};

template <class V>
bool GetAttr(const VValueBag* inBag, const StPackedDictionaryKey& inKey, V& outValue) {
    return inBag != nullptr && inBag->GetAttribute(inKey, outValue);
}

bool BoolAttr(const VValueBag* inBag, const StPackedDictionaryKey& inKey) {
    VBoolean value;
    return GetAttr(inBag, inKey, value) && value.GetBoolean() != 0;
}

int32_t LongAttr(const VValueBag* inBag, const StPackedDictionaryKey& inKey, int32_t inDefault) {
    VLong value;
    return GetAttr(inBag, inKey, value) ? value.GetLong() : inDefault;
}

bool UUIDAttr(const VValueBag* inBag, VUUID& outUUID) {
    VString text;
    if (!GetAttr(inBag, DBZqBagKeys::uuid, text) || !VUUID::IsUUIDString(text)) return false;
    outUUID.FromString(text);
    return true;
}

// The single element of a name, copied, or null.
VValueBag* CopyUniqueElement(const VValueBag* inBag, const StPackedDictionaryKey& inKey) {
    VBagArray* array = inBag != nullptr ? inBag->GetElements(inKey) : nullptr;
    if (array == nullptr || array->GetCount() != 1) return nullptr;
    return new VValueBag(*array->GetNth(1));
}

}  // namespace

VDBZqBase::VDBZqBase(VDBZqManager* inManager, const VUUID& inUUID, const VString& inName, VIntlMgr* inIntl)
    : fManager(inManager), fUUID(inUUID), fName(inName) {
    fManager->Retain();
    fIntl.Set(inIntl != nullptr ? inIntl : VIntlMgr::GetDefaultMgr());
    fManager->_AddBase(this);
}

VDBZqBase::~VDBZqBase() {
    Close();
    for (auto& table : fTables)
        if (table) table->fBase = nullptr;
    if (fResources) fResources->fBase = nullptr;
    fManager->_RemoveBase(this);
    fManager->Release();
}

const VCollator* VDBZqBase::_Collator() const { return fIntl ? fIntl->GetCollator() : nullptr; }

void VDBZqBase::Close() {
    StLocker<VCriticalSection> locker(fLock);
    if (fClosed) return;
    fClosed = true;
    if (fDataStore) fDataStore->Close();
    if (fStructureStore) fStructureStore->Close();
    fDataStore.reset();
    fStructureStore.reset();
}

VError VDBZqBase::Flush(bool inWait, int32_t) {
    StLocker<VCriticalSection> locker(fLock);
    VError err = VE_OK;
    if (fDataStore) err = fDataStore->Checkpoint(inWait);
    if (err == VE_OK && fStructureStore) err = fStructureStore->Checkpoint(inWait);
    return err;
}

void VDBZqBase::EmptyCache() {
    StLocker<VCriticalSection> locker(fLock);
    if (fDataStore) fDataStore->ReleaseMemory();
    if (fStructureStore) fStructureStore->ReleaseMemory();
}

CDBZqBase* VDBZqBase::RetainRelatedBase(const VString& inName) const {
    StLocker<VCriticalSection> locker(fLock);
    auto it = fRelated.find(std::u16string(inName.GetCPointer(), size_t(inName.GetLength())));
    if (it == fRelated.end()) return nullptr;
    it->second->Retain();
    return it->second.Get();
}

void VDBZqBase::SetRelatedBase(const VString& inName, CDBZqBase* inBase) {
    StLocker<VCriticalSection> locker(fLock);
    std::u16string key(inName.GetCPointer(), size_t(inName.GetLength()));
    if (inBase == nullptr)
        fRelated.erase(key);
    else
        fRelated[key].Set(inBase);
}

CDBZqBase* VDBZqBase::RetainStructureBase() {
    if (!fIsStructureFile) return nullptr;
    Retain();
    return this;
}

VValueBag* VDBZqBase::RetainExtraProperties(VError* outError) const {
    StLocker<VCriticalSection> locker(fLock);
    if (outError != nullptr) *outError = VE_OK;
    if (!fExtra) return nullptr;
    fExtra->Retain();
    return fExtra.Get();
}

VError VDBZqBase::SetExtraProperties(const VValueBag* inBag) {
    StLocker<VCriticalSection> locker(fLock);
    if (fReadOnly) return DBZqThrow(VE_DBZQ_BASE_READ_ONLY);
    fExtra = inBag != nullptr ? VRefPtr<VValueBag>::Adopt(new VValueBag(*inBag)) : nullptr;
    if (fStructureStore) {
        std::vector<uint8_t> bytes;
        if (fExtra) DBZqBagToBytes(*fExtra, bytes);
        return fStructureStore->WriteMeta("extra", bytes.data(), bytes.size());
    }
    return VE_OK;
}

VValueBag* VDBZqBase::RetainDataFileExtraProperties(VError* outError) const {
    StLocker<VCriticalSection> locker(fLock);
    if (outError != nullptr) *outError = fDataStore ? VE_OK : VE_DBZQ_NO_DATA_FILE;
    if (!fDataExtra) return nullptr;
    fDataExtra->Retain();
    return fDataExtra.Get();
}

VError VDBZqBase::SetDataFileExtraProperties(const VValueBag* inBag) {
    StLocker<VCriticalSection> locker(fLock);
    if (!fDataStore) return DBZqThrow(VE_DBZQ_NO_DATA_FILE);
    fDataExtra = inBag != nullptr ? VRefPtr<VValueBag>::Adopt(new VValueBag(*inBag)) : nullptr;
    std::vector<uint8_t> bytes;
    if (fDataExtra) DBZqBagToBytes(*fDataExtra, bytes);
    return fDataStore->WriteMeta("extra", bytes.data(), bytes.size());
}

int32_t VDBZqBase::GetTableCount() const {
    StLocker<VCriticalSection> locker(fLock);
    return int32_t(fTables.size());
}

CDBZqTable* VDBZqBase::RetainTable(int32_t inNumber) const {
    StLocker<VCriticalSection> locker(fLock);
    if (inNumber < 1 || size_t(inNumber) > fTables.size() || !fTables[size_t(inNumber) - 1]) return nullptr;
    VDBZqTable* table = fTables[size_t(inNumber) - 1].Get();
    table->Retain();
    return table;
}

CDBZqTable* VDBZqBase::RetainTableByName(const VString& inName) const {
    StLocker<VCriticalSection> locker(fLock);
    if (fResources && fResources->fName.EqualToString(inName)) {
        fResources->Retain();
        return fResources.Get();
    }
    for (auto& table : fTables)
        if (table && table->fName.EqualToString(inName)) {
            table->Retain();
            return table.Get();
        }
    return nullptr;
}

CDBZqTable* VDBZqBase::RetainTableByUUID(const VUUID& inUUID) const {
    StLocker<VCriticalSection> locker(fLock);
    for (auto& table : fTables)
        if (table && table->fDesc.fUUID == inUUID) {
            table->Retain();
            return table.Get();
        }
    return nullptr;
}

int32_t VDBZqBase::GetStructureStamp() const {
    StLocker<VCriticalSection> locker(fLock);
    return fStructureStamp;
}

void VDBZqBase::GetTableStamps(std::vector<int32_t>& outStamps) const {
    StLocker<VCriticalSection> locker(fLock);
    outStamps.clear();
    for (auto& table : fTables) outStamps.push_back(table ? table->fStamp : 0);
}

VError VDBZqBase::CreateElementsFromBag(const VValueBag& inDefinition, const VFile*) {
    StLocker<VCriticalSection> locker(fLock);
    if (fReadOnly) return DBZqThrow(VE_DBZQ_BASE_READ_ONLY);
    VError err = _BuildFromBag(inDefinition, false);
    _StructureChanged();
    return err;
}

VError VDBZqBase::_BuildFromBag(const VValueBag& inDefinition, bool inStored) {
    VError result = VE_OK;
    auto skip = [&](const char* inWhat) {
        result = DBZqThrow(VE_DBZQ_ELEMENT_SKIPPED, inWhat);
    };
    if (!inStored) {
        if (VValueBag* extra = CopyUniqueElement(&inDefinition, DBZqBagKeys::base_extra)) fExtra = VRefPtr<VValueBag>::Adopt(extra);
    }
    VBagArray* tables = inDefinition.GetElements(DBZqBagKeys::table);
    for (VIndex t = 1; tables != nullptr && t <= tables->GetCount(); ++t) {
        const VValueBag* tableBag = tables->GetNth(t);
        VString name;
        GetAttr(tableBag, DBZqBagKeys::name, name);
        VUUID uuid;
        bool hasUUID = UUIDAttr(tableBag, uuid);
        VDBZqTable* table = nullptr;
        if (hasUUID)
            for (auto& existing : fTables)
                if (existing && existing->fDesc.fUUID == uuid) table = existing.Get();
        {
            StErrorContextInstaller quiet(false, true);
            if (fManager->CheckName(name, 1, nullptr, nullptr) != VE_OK) {
                skip("table");
                continue;
            }
        }
        bool nameTaken = false;
        for (auto& existing : fTables)
            if (existing && existing.Get() != table && existing->fName.EqualToString(name)) nameTaken = true;
        if (nameTaken) {
            skip("table");
            continue;
        }
        VRefPtr<VDBZqTable> created;
        if (table == nullptr) {
            int32_t number = LongAttr(tableBag, DBZqBagKeys::id, 0);
            bool free = number >= 1 && number <= 32767 &&
                        (size_t(number) > fTables.size() || !fTables[size_t(number) - 1]);
            // A stored structure keeps the numbers of deleted tables out of use.
            if (!free || (!inStored && size_t(number) <= fTables.size())) number = int32_t(fTables.size()) + 1;
            if (size_t(number) > fTables.size()) fTables.resize(size_t(number));
            created = VRefPtr<VDBZqTable>::Adopt(new VDBZqTable(this, number));
            table = created.Get();
            table->fDesc.fUUID = hasUUID ? uuid : VUUID(true);
            fTables[size_t(number) - 1] = created;
        }
        table->fName = name;
        table->fBoolOption = BoolAttr(tableBag, DBZqBagKeys::hide_in_REST);
        if (VValueBag* extra = CopyUniqueElement(tableBag, DBZqBagKeys::table_extra)) table->fExtra = VRefPtr<VValueBag>::Adopt(extra);
        VBagArray* fields = tableBag->GetElements(DBZqBagKeys::field);
        for (VIndex f = 1; fields != nullptr && f <= fields->GetCount(); ++f) {
            const VValueBag* fieldBag = fields->GetNth(f);
            VString fieldName;
            GetAttr(fieldBag, DBZqBagKeys::name, fieldName);
            int32_t type = LongAttr(fieldBag, DBZqBagKeys::type, 0);
            VUUID fieldUUID;
            bool hasFieldUUID = UUIDAttr(fieldBag, fieldUUID);
            VDBZqField* field = nullptr;
            if (hasFieldUUID)
                for (auto& existing : table->fFields)
                    if (existing && existing->fUUID == fieldUUID) field = existing.Get();
            bool badName;
            {
                StErrorContextInstaller quiet(false, true);
                badName = fManager->CheckName(fieldName, 2, nullptr, nullptr) != VE_OK;
            }
            for (auto& existing : table->fFields)
                if (existing && existing.Get() != field && existing->fName.EqualToString(fieldName)) badName = true;
            if (badName || !DBZqIsValidFieldType(type)) {
                skip("field");
                continue;
            }
            if (field == nullptr) {
                int32_t number = LongAttr(fieldBag, DBZqBagKeys::id, 0);
                bool free = number >= 1 && number <= 32767 &&
                            (size_t(number) > table->fFields.size() || !table->fFields[size_t(number) - 1]);
                if (!free || (!inStored && size_t(number) <= table->fFields.size()))
                    number = int32_t(table->fFields.size()) + 1;
                if (size_t(number) > table->fFields.size()) table->fFields.resize(size_t(number));
                auto created = VRefPtr<VDBZqField>::Adopt(new VDBZqField(table, number));
                field = created.Get();
                field->fUUID = hasFieldUUID ? fieldUUID : VUUID(true);
                table->fFields[size_t(number) - 1] = created;
            } else {
                ++field->fStamp;
            }
            field->fName = fieldName;
            field->fType = EDBZqFieldType(type);
            field->fMaxLength = LongAttr(fieldBag, DBZqBagKeys::limiting_length, 0);
            field->fUnique = BoolAttr(fieldBag, DBZqBagKeys::unique);
            field->fNeverNull = BoolAttr(fieldBag, DBZqBagKeys::never_null);
            field->fNotNull = BoolAttr(fieldBag, DBZqBagKeys::not_null);
            field->fAutoSequence = BoolAttr(fieldBag, DBZqBagKeys::autosequence);
            field->fAutoGenerate = BoolAttr(fieldBag, DBZqBagKeys::autogenerate);
            field->fStyledText = BoolAttr(fieldBag, DBZqBagKeys::styled_text);
            if (VValueBag* extra = CopyUniqueElement(fieldBag, DBZqBagKeys::field_extra)) field->fExtra = VRefPtr<VValueBag>::Adopt(extra);
        }
        table->_SyncDesc();
        table->_Touch();
        if (_SyncTableInStore(table) != VE_OK) result = VE_DBZQ_ELEMENT_SKIPPED;
    }
    VBagArray* indexes = inDefinition.GetElements(DBZqBagKeys::index);
    for (VIndex i = 1; indexes != nullptr && i <= indexes->GetCount(); ++i) {
        const VValueBag* indexBag = indexes->GetNth(i);
        VBagArray* refs = indexBag->GetElements(DBZqBagKeys::field_ref);
        VDBZqTable* table = nullptr;
        std::vector<int32_t> numbers;
        bool bad = refs == nullptr || refs->GetCount() == 0;
        for (VIndex r = 1; !bad && r <= refs->GetCount(); ++r) {
            VUUID fieldUUID;
            if (!UUIDAttr(refs->GetNth(r), fieldUUID)) {
                bad = true;
                break;
            }
            VDBZqField* found = nullptr;
            for (auto& candidate : fTables)
                for (size_t f = 0; candidate && f < candidate->fFields.size(); ++f)
                    if (candidate->fFields[f] && candidate->fFields[f]->fUUID == fieldUUID) found = candidate->fFields[f].Get();
            if (found == nullptr || (table != nullptr && found->fOwner != table)) {
                bad = true;
                break;
            }
            table = found->fOwner;
            numbers.push_back(found->fNumber);
        }
        if (bad) {
            skip("index");
            continue;
        }
        VUUID uuid;
        if (!UUIDAttr(indexBag, uuid)) uuid.Regenerate();
        bool exists = false;
        for (auto& index : table->fIndexes)
            if (index->fDesc.fUUID == uuid) exists = true;
        if (exists) continue;
        auto index = VRefPtr<VDBZqIndex>::Adopt(new VDBZqIndex(table));
        GetAttr(indexBag, DBZqBagKeys::name, index->fName);
        index->fKind = LongAttr(indexBag, DBZqBagKeys::kind, 1);
        index->fDesc.fUUID = uuid;
        index->fDesc.fFields = numbers;
        index->fDesc.fUnique = BoolAttr(indexBag, DBZqBagKeys::unique_keys);
        IDBZqStore* store = table->_Store(false);
        if (store != nullptr && store->SyncIndex(table->fDesc, index->fDesc) != VE_OK) {
            skip("index");
            continue;
        }
        table->fIndexes.push_back(index);
        table->_Touch();
    }
    return result;
}

VError VDBZqBase::_SyncTableInStore(VDBZqTable* inTable) {
    IDBZqStore* store = inTable->_Store(false);
    if (store == nullptr) return VE_OK;
    VError err = store->SyncTable(inTable->fDesc);
    for (auto& index : inTable->fIndexes)
        if (err == VE_OK) err = store->SyncIndex(inTable->fDesc, index->fDesc);
    return err;
}

void VDBZqBase::_StructureChanged() {
    ++fStructureStamp;
    if (fStructureStore && !fReadOnly) {
        VValueBag bag;
        _CollectStructureBag(bag);
        std::vector<uint8_t> bytes;
        DBZqBagToBytes(bag, bytes);
        fStructureStore->WriteMeta("structure", bytes.data(), bytes.size());
        fStructureStore->WriteMeta("structure_stamp", &fStructureStamp, sizeof(fStructureStamp));
    }
}

VValueBag* VDBZqBase::RetainStructureBag() const {
    StLocker<VCriticalSection> locker(fLock);
    auto* bag = new VValueBag;
    _CollectStructureBag(*bag);
    return bag;
}

void VDBZqBase::_CollectStructureBag(VValueBag& outBag) const {
    outBag.SetAttribute(DBZqBagKeys::uuid, fUUID);
    for (auto& table : fTables) {
        if (!table) continue;
        auto* tableBag = new VValueBag;
        tableBag->SetAttribute(DBZqBagKeys::name, table->fName);
        tableBag->SetAttribute(DBZqBagKeys::uuid, table->fDesc.fUUID);
        tableBag->SetAttribute(DBZqBagKeys::id, VLong(&table->fNumber, false));
        if (table->fBoolOption) tableBag->SetAttribute(DBZqBagKeys::hide_in_REST, VString("true"));
        for (auto& field : table->fFields) {
            if (!field) continue;
            auto* fieldBag = new VValueBag;
            fieldBag->SetAttribute(DBZqBagKeys::name, field->fName);
            fieldBag->SetAttribute(DBZqBagKeys::uuid, field->fUUID);
            fieldBag->SetAttribute(DBZqBagKeys::id, VLong(&field->fNumber, false));
            int32_t type = field->fType;
            fieldBag->SetAttribute(DBZqBagKeys::type, VLong(&type, false));
            if (field->fMaxLength != 0) fieldBag->SetAttribute(DBZqBagKeys::limiting_length, VLong(&field->fMaxLength, false));
            const struct {
                bool fOn;
                const StPackedDictionaryKey& fKey;
            } flags[] = {{field->fUnique, DBZqBagKeys::unique},         {field->fNeverNull, DBZqBagKeys::never_null},
                         {field->fNotNull, DBZqBagKeys::not_null},       {field->fAutoSequence, DBZqBagKeys::autosequence},
                         {field->fAutoGenerate, DBZqBagKeys::autogenerate}, {field->fStyledText, DBZqBagKeys::styled_text}};
            for (auto& flag : flags)
                if (flag.fOn) fieldBag->SetAttribute(flag.fKey, VString("true"));
            if (field->fExtra) {
                auto* extra = new VValueBag(*field->fExtra);
                fieldBag->AddElement(DBZqBagKeys::field_extra, extra);
                extra->Release();
            }
            tableBag->AddElement(DBZqBagKeys::field, fieldBag);
            fieldBag->Release();
        }
        if (table->fExtra) {
            auto* extra = new VValueBag(*table->fExtra);
            tableBag->AddElement(DBZqBagKeys::table_extra, extra);
            extra->Release();
        }
        outBag.AddElement(DBZqBagKeys::table, tableBag);
        tableBag->Release();
    }
    for (auto& table : fTables) {
        if (!table) continue;
        for (auto& index : table->fIndexes) {
            auto* indexBag = new VValueBag;
            indexBag->SetAttribute(DBZqBagKeys::uuid, index->fDesc.fUUID);
            if (!index->fName.IsEmpty()) indexBag->SetAttribute(DBZqBagKeys::name, index->fName);
            indexBag->SetAttribute(DBZqBagKeys::kind, VLong(&index->fKind, false));
            if (index->fDesc.fUnique) indexBag->SetAttribute(DBZqBagKeys::unique_keys, VString("true"));
            for (int32_t number : index->fDesc.fFields) {
                VDBZqField* field = table->_Field(number);
                if (field == nullptr) continue;
                auto* ref = new VValueBag;
                ref->SetAttribute(DBZqBagKeys::uuid, field->fUUID);
                ref->SetAttribute(DBZqBagKeys::name, field->fName);
                indexBag->AddElement(DBZqBagKeys::field_ref, ref);
                ref->Release();
            }
            outBag.AddElement(DBZqBagKeys::index, indexBag);
            indexBag->Release();
        }
    }
    // A project keeps its extra properties in the structure its program writes to the catalogue.
    if (!fIsStructureFile && fExtra) {
        auto* extra = new VValueBag(*fExtra);
        outBag.AddElement(DBZqBagKeys::base_extra, extra);
        extra->Release();
    }
}

VError VDBZqBase::DeleteTable(int32_t inNumber, CDBZqBaseContext*) {
    StLocker<VCriticalSection> locker(fLock);
    if (fReadOnly) return DBZqThrow(VE_DBZQ_BASE_READ_ONLY);
    if (inNumber < 1 || size_t(inNumber) > fTables.size() || !fTables[size_t(inNumber) - 1])
        return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
    VRefPtr<VDBZqTable> table = fTables[size_t(inNumber) - 1];
    table->fDeleted = true;
    fDeletedTables.push_back(table);
    // Its rows stay in the data file until compaction; its number is never given again.
    fTables[size_t(inNumber) - 1] = nullptr;
    _StructureChanged();
    return VE_OK;
}

VError VDBZqBase::_AttachStructureStore(std::unique_ptr<IDBZqStore> inStore, bool inNew, const VValueBag*) {
    StLocker<VCriticalSection> locker(fLock);
    fStructureStore = std::move(inStore);
    fIsStructureFile = true;
    VError err = VE_OK;
    if (inNew) {
        std::vector<uint8_t> collation(5);
        DialectCode dialect = fIntl ? fIntl->GetDialectCode() : DC_NONE;
        std::memcpy(collation.data(), &dialect, 4);
        collation[4] = _Collator() != nullptr ? _Collator()->GetOptions() : 1;
        err = fStructureStore->WriteMeta("uuid", fUUID.GetBuffer().fBytes, 16);
        if (err == VE_OK) err = fStructureStore->WriteMeta("collation", collation.data(), collation.size());
    } else {
        std::vector<uint8_t> bytes;
        bool found = false;
        err = fStructureStore->ReadMeta("structure", bytes, found);
        if (err == VE_OK && found) {
            VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(DBZqBagFromBytes(bytes));
            if (!bag) return DBZqThrow(VE_DBZQ_DATA_FILE_UNUSABLE);
            StErrorContextInstaller quiet(false, true);
            _BuildFromBag(*bag, true);
        }
        if (err == VE_OK) err = fStructureStore->ReadMeta("extra", bytes, found);
        if (err == VE_OK && found && !bytes.empty()) fExtra = VRefPtr<VValueBag>::Adopt(DBZqBagFromBytes(bytes));
        if (err == VE_OK) err = fStructureStore->ReadMeta("structure_stamp", bytes, found);
        if (err == VE_OK && found && bytes.size() == sizeof(int32_t)) std::memcpy(&fStructureStamp, bytes.data(), 4);
    }
    if (err != VE_OK) return err;
    fResources = VRefPtr<VDBZqTable>::Adopt(new VDBZqTable(this, 0));
    fResources->fName = "Resources";
    fResources->fDesc.fUUID = ResourcesUUID(0);
    int32_t number = 0;
    for (auto& spec : kResourcesFields) {
        auto field = VRefPtr<VDBZqField>::Adopt(new VDBZqField(fResources.Get(), ++number));
        field->fName = spec.fName;
        field->fType = spec.fType;
        field->fUUID = ResourcesUUID(uint8_t(number));
        fResources->fFields.push_back(field);
    }
    fResources->_SyncDesc();
    err = fStructureStore->SyncTable(fResources->fDesc);
    // The structure store finds records by (type, number): the engine keeps that index itself.
    if (err == VE_OK) {
        auto index = VRefPtr<VDBZqIndex>::Adopt(new VDBZqIndex(fResources.Get()));
        index->fName = "TYPE and ID";
        index->fDesc.fUUID = ResourcesUUID(0x80);
        index->fDesc.fFields = {1, 2};
        err = fStructureStore->SyncIndex(fResources->fDesc, index->fDesc);
        fResources->fIndexes.push_back(index);
    }
    return err;
}

VError VDBZqBase::CreateDataFile(const VFile& inFile, uint32_t inFlags, const VFile* inJournal) {
    if (inJournal != nullptr) return DBZqThrow(VE_DBZQ_NOT_AVAILABLE);
    return _OpenData(DBZqPosixPath(inFile), true, false, inFlags);
}

VError VDBZqBase::OpenDataFile(const VFile& inFile, uint32_t inFlags, EDBZqFileAccess inAccess) {
    return _OpenData(DBZqPosixPath(inFile), false, inAccess != DBZQ_ACCESS_READ_WRITE, inFlags);
}

VError VDBZqBase::_OpenData(const std::string& inPath, bool inCreate, bool inReadOnly, uint32_t inFlags) {
    StLocker<VCriticalSection> locker(fLock);
    if (fClosed) return DBZqThrow(VE_DBZQ_CANNOT_OPEN);
    if (fDataStore) return DBZqThrow(VE_DBZQ_INVALID_ARGUMENT, "a data file is already open");
    DBZqStoreOpenOptions options;
    options.fCreate = inCreate;
    options.fReadOnly = inReadOnly;
    options.fKind = IDBZqStore::kDataFile;
    options.fCollator = _Collator();
    VError err = VE_OK;
    std::unique_ptr<IDBZqStore> store = OpenDBZqStore(inPath, options, err);
    if (store == nullptr) return err == VE_DBZQ_CANNOT_OPEN || err == VE_DBZQ_HELD_BY_ANOTHER_PROGRAM ||
                                         err == VE_DBZQ_READ_ONLY_FILE
                                     ? err
                                     : DBZqThrow(VE_DBZQ_DATA_FILE_UNUSABLE);
    std::vector<uint8_t> bytes;
    bool found = false;
    if (inCreate) {
        fDataUUID.Regenerate();
        err = store->WriteMeta("uuid", fUUID.GetBuffer().fBytes, 16);
        if (err == VE_OK) err = store->WriteMeta("data_uuid", fDataUUID.GetBuffer().fBytes, 16);
    } else {
        if (store->GetKind() != IDBZqStore::kDataFile) return DBZqThrow(VE_DBZQ_DATA_FILE_UNUSABLE);
        if (store->GetFormatVersion() > 1 && (inFlags & DBZQ_OPEN_NEWER_MINOR_ALLOWED) == 0)
            return DBZqThrow(VE_DBZQ_DATA_FILE_REFUSED);
        err = store->ReadMeta("uuid", bytes, found);
        if (err == VE_OK && (!found || bytes.size() != 16 || std::memcmp(bytes.data(), fUUID.GetBuffer().fBytes, 16) != 0))
            return DBZqThrow(VE_DBZQ_DATA_FILE_REFUSED);
        if (err == VE_OK) err = store->ReadMeta("data_uuid", bytes, found);
        if (err == VE_OK && found && bytes.size() == 16) {
            VUUIDBuffer buffer;
            std::memcpy(buffer.fBytes, bytes.data(), 16);
            fDataUUID.FromBuffer(buffer);
        }
        if (err == VE_OK) err = store->ReadMeta("extra", bytes, found);
        if (err == VE_OK && found && !bytes.empty()) fDataExtra = VRefPtr<VValueBag>::Adopt(DBZqBagFromBytes(bytes));
    }
    if (err != VE_OK) return err == VE_DBZQ_IO_ERROR ? err : DBZqThrow(VE_DBZQ_DATA_FILE_UNUSABLE);
    fManager->_ApplySettings(store.get());
    fDataStore = std::move(store);
    for (auto& table : fTables) {
        if (!table) continue;
        table->fCountersLoaded = false;
        err = _SyncTableInStore(table.Get());
        if (err != VE_OK) {
            fDataStore->Close();
            fDataStore.reset();
            return err;
        }
    }
    return VE_OK;
}

bool VDBZqBase::HasDataFile() const {
    StLocker<VCriticalSection> locker(fLock);
    return fDataStore != nullptr;
}

void VDBZqBase::GetDataUUID(VUUID& outUUID) const {
    StLocker<VCriticalSection> locker(fLock);
    outUUID = fDataUUID;
}

VError VDBZqBase::OpenJournal(const VFile&) { return DBZqThrow(VE_DBZQ_NOT_AVAILABLE); }

// ---- The language's classes ----

void VDBZqBase::SetClassStore(VJSONClassStore* inStore) {
    StLocker<VCriticalSection> lock(fLock);
    fClassStore.Set(inStore);
}

VJSONClassStore* VDBZqBase::RetainClassStore() const {
    StLocker<VCriticalSection> lock(fLock);
    return VRefPtr<VJSONClassStore>(fClassStore).Forget();
}

void VDBZqBase::NotifyClassesUpdated(bool inChanged) {
    StLocker<VCriticalSection> lock(fLock);
    if (inChanged) ++fClassesStamp;
}

int32_t VDBZqBase::GetClassesStamp() const {
    StLocker<VCriticalSection> lock(fLock);
    return fClassesStamp;
}
