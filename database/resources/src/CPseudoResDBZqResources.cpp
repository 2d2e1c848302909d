// The structure database store's resource operations: reading into the memory map, adding,
// rewriting, renaming and removing with stamps and change notices, the lists, the handle
// operations and free numbers. Every change of a record takes a new stamp before the engine
// saves, so a failed save still uses one up.
#include <algorithm>
#include <cstring>
#include <memory>

#include "CPseudoResDBZq.h"
#include "ResourceCollections.h"
#include "ResourceRecords.h"
#include "VResNotifications.h"
#include "VResourceInfo.h"
#include "VUniToMacConverter.h"
#include "dbzq/CDBZqField.h"
#include "dbzq/CDBZqIndex.h"
#include "dbzq/CDBZqQuery.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqSet.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VScalars.h"

using namespace nuxo;
using namespace resfields;

namespace {

template <class T>
VRefPtr<T> Adopt(T* object) {
    return VRefPtr<T>::Adopt(object);
}

// Posts a change notice once the store's lock is released.
class StNoticeAfterUnlock {
public:
    explicit StNoticeAfterUnlock(VCriticalSection& lock) : fLock(lock) { fLock.Lock(); }
    ~StNoticeAfterUnlock() {
        fLock.Unlock();
        if (fPost) NotifyResChanged(fType, fNumber, fKind);
    }
    void Post(uint32_t type, int32_t number, int16_t kind) {
        fPost = true;
        fType = type;
        fNumber = number;
        fKind = kind;
    }

private:
    VCriticalSection& fLock;
    bool fPost = false;
    uint32_t fType = 0;
    int32_t fNumber = 0;
    int16_t fKind = 0;
};

}  // namespace

// Copies a blob field into a handle: -1 when the field is no blob, -6 when it is null, -108
// without memory. On failure the handle is freed and the reference cleared.
int16_t UpdateHandleFromBlobField(CDBZqRecord* record, int32_t field, Handle& ioData) {
    auto* blob = dynamic_cast<VBlob*>(record->GetFieldValue(field));
    int16_t result = kResOK;
    if (blob == nullptr) {
        result = kResFailed;
    } else if (blob->IsNull()) {
        result = kResNullData;
    } else if (blob->GetSize() > VSize(INT32_MAX)) {
        result = kResMemFull;
    } else {
        const auto size = int32_t(blob->GetSize());
        if (ioData != nullptr)
            SetHandleSize(ioData, size);
        else
            ioData = NewHandle(size);
        if (ioData == nullptr || MemError() != 0)
            result = kResMemFull;
        else if (size > 0 && blob->GetData(*ioData, VSize(size)) != VE_OK)
            result = kResFailed;
    }
    if (result != kResOK && ioData != nullptr) effhandle(&ioData);
    return result;
}

// ---- memory map

CResEntry* CPseudoResDBZq::_FindEntry(Handle data) const {
    if (data == nullptr) return nullptr;
    for (auto& [key, entry] : fMap)
        if (entry.fData == data) return const_cast<CResEntry*>(&entry);
    return nullptr;
}

int16_t CPseudoResDBZq::_CreateEntry(uint32_t type, int32_t number, Handle data) {
    auto found = fMap.find({type, number});
    if (found == fMap.end()) {
        try {
            fMap.emplace(Key{type, number}, CResEntry(type, number, data));
        } catch (const std::bad_alloc&) {
            return kResMemFull;
        }
        return kResOK;
    }
    const int16_t result = found->second.SetData(*data, GetHandleSize(data));
    if (result != 0) return kResMemFull;
    found->second.fLoaded = true;
    DisposeHandle(data);
    return kResOK;
}

int16_t CPseudoResDBZq::_LoadResInMap(CDBZqRecord* record, Handle* outData) {
    const auto type = uint32_t(Long(record, kType));
    const int32_t number = Long(record, kNumber);
    Handle data = nullptr;
    int16_t result = UpdateHandleFromBlobField(record, kData, data);
    if (result != kResOK) return result;
    if (!Bool(record, kLittleEndian)) _SwapResource(true, type, GetHandleSize(data), *data);
    result = _CreateEntry(type, number, data);
    if (result != kResOK) {
        DisposeHandle(data);
        return result;
    }
    if (outData != nullptr) *outData = fMap.at({type, number}).fData;
    return kResOK;
}

void CPseudoResDBZq::_SetHandleInMap(Handle data, uint32_t type, int32_t number) {
    auto found = fMap.find({type, number});
    if (found != fMap.end()) {
        if (found->second.fData != data) DisposeHandle(found->second.fData);
        found->second.fData = data;
        found->second.fLoaded = true;
        return;
    }
    fMap.emplace(Key{type, number}, CResEntry(type, number, data));
}

void CPseudoResDBZq::_SetDataInMap(const void* data, uint32_t size, uint32_t type, int32_t number) {
    auto found = fMap.find({type, number});
    if (found == fMap.end()) return;
    if (found->second.fPurgeable) {
        // Read again on demand rather than copied now.
        DisposeHandle(found->second.fData);
        fMap.erase(found);
        return;
    }
    if (found->second.SetData(data, int32_t(size)) == 0) found->second.fLoaded = true;
}

void CPseudoResDBZq::_RemoveEntry(uint32_t type, int32_t number, bool dispose) {
    auto found = fMap.find({type, number});
    if (found == fMap.end()) return;
    if (dispose) {
        DisposeHandle(found->second.fData);
        fMap.erase(found);
    } else {
        found->second.fLoaded = false;
    }
}

void CPseudoResDBZq::_DropCaches(uint32_t type) {
    delete fTypeList;
    fTypeList = nullptr;
    if (fNumberList != nullptr && fNumberListType == type) {
        delete fNumberList;
        fNumberList = nullptr;
    }
}

// ---- queries

CDBZqQueryResult* CPseudoResDBZq::_Query(uint32_t type, const VValueSingle* name, uint32_t greaterStamp) const {
    if (fTable == nullptr || fContext == nullptr) return nullptr;
    VRefPtr<CDBZqQuery> query = Adopt(fTable->NewQuery());
    VRefPtr<CDBZqField> typeField = Adopt(fTable->RetainField(kType));
    if (!query || !typeField) return nullptr;
    VLong typeValue;
    typeValue.FromLong(int32_t(type));
    query->AddCriterion(typeField.Get(), DBZQ_EQUAL, typeValue);
    if (name != nullptr) {
        VRefPtr<CDBZqField> nameField = Adopt(fTable->RetainField(kName));
        query->AddConjunction(DBZQ_AND);
        if (name->IsNull()) {
            // Named records only: neither null nor empty.
            query->AddCriterion(nameField.Get(), DBZQ_IS_NOT_NULL, VString());
            query->AddConjunction(DBZQ_AND);
            query->AddCriterion(nameField.Get(), DBZQ_NOT_EQUAL_LITERAL, VString());
        } else {
            query->AddCriterion(nameField.Get(), DBZQ_EQUAL_LITERAL, *name);
        }
    }
    if (greaterStamp != 0) {
        VRefPtr<CDBZqField> stampField = Adopt(fTable->RetainField(kStamp));
        VLong stampValue;
        stampValue.FromLong(int32_t(greaterStamp));
        query->AddConjunction(DBZQ_AND);
        query->AddCriterion(stampField.Get(), DBZQ_GREATER, stampValue);
    }
    StErrorContextInstaller quiet(false, true);
    return fTable->Query(query.Get(), fContext, nullptr, nullptr);
}

CDBZqSelection* CPseudoResDBZq::_SelectType(uint32_t type) const {
    VRefPtr<CDBZqQueryResult> result = Adopt(_Query(type, nullptr, 0));
    CDBZqSelection* selection = result ? result->GetSelection() : nullptr;
    if (selection != nullptr) selection->Retain();
    return selection;
}

std::vector<std::pair<int32_t, bool>> CPseudoResDBZq::_SortedNumbers(const std::vector<uint32_t>& types) const {
    std::vector<std::pair<int32_t, bool>> numbers;
    VRefPtr<CDBZqField> numberField = Adopt(fTable != nullptr ? fTable->RetainField(kNumber) : nullptr);
    if (!numberField) return numbers;
    for (uint32_t type : types) {
        VRefPtr<CDBZqSelection> selection = Adopt(_SelectType(type));
        if (!selection || selection->IsEmpty()) continue;
        VRefPtr<VCollection_sLONG> column = Adopt(new VCollection_sLONG(numberField.Get()));
        StErrorContextInstaller quiet(false, true);
        if (selection->ToArrays(*column, fContext, 1, selection->GetCount(), nullptr) != VE_OK) continue;
        for (int32_t number : column->GetValues()) numbers.emplace_back(number, true);
    }
    std::stable_sort(numbers.begin(), numbers.end());
    return numbers;
}

// ---- reading

Handle CPseudoResDBZq::GetRes(uint32_t type, int32_t number, int16_t* outResult) {
    StLocker<VCriticalSection> locker(fLock);
    int16_t result = kResOK;
    Handle data = nullptr;
    auto found = fMap.find({type, number});
    if (found != fMap.end() && found->second.fLoaded && found->second.fData != nullptr) {
        data = found->second.fData;
    } else {
        VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(type, number, false));
        result = record ? _LoadResInMap(record.Get(), &data) : kResNotFound;
    }
    if (outResult != nullptr) *outResult = result;
    return data;
}

int16_t CPseudoResDBZq::GetResBlob(uint32_t type, int32_t number, bool, VBlob& outBlob, bool* outNeedsSwap) {
    StLocker<VCriticalSection> locker(fLock);
    if (outNeedsSwap != nullptr) *outNeedsSwap = false;
    auto found = fMap.find({type, number});
    if (found != fMap.end() && found->second.fLoaded && found->second.fData != nullptr) {
        Handle data = found->second.fData;
        return outBlob.FromData(*data, VSize(GetHandleSize(data))) == VE_OK ? kResOK : kResMemFull;
    }
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(type, number, false));
    if (!record) return kResNotFound;
    VBlob* blob = Blob(record.Get());
    if (blob == nullptr) return kResFailed;
    if (blob->IsNull()) return kResNullData;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(blob->GetSize());
    } catch (const std::bad_alloc&) {
        return kResMemFull;
    }
    if (!bytes.empty() && blob->GetData(bytes.data(), bytes.size()) != VE_OK) return kResFailed;
    if (outBlob.FromData(bytes.data(), bytes.size()) != VE_OK) return kResMemFull;
    if (outNeedsSwap != nullptr) *outNeedsSwap = !Bool(record.Get(), kLittleEndian);
    return kResOK;
}

int16_t CPseudoResDBZq::ApplyToRes(uint32_t type, int32_t number, IPseudoResFunctor& functor) {
    if (fReadOnly) return kResReadOnly;
    StLocker<VCriticalSection> locker(fLock);
    auto found = fMap.find({type, number});
    if (found != fMap.end() && found->second.fLoaded && found->second.fData != nullptr) {
        Handle data = found->second.fData;
        VConstBlobWithPtr view(*data, VSize(GetHandleSize(data)));
        functor.Apply(this, type, number, view);
        return kResOK;
    }
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(type, number, false));
    if (!record) return kResNotFound;
    if (Bool(record.Get(), kLittleEndian)) {
        VBlob* blob = Blob(record.Get());
        if (blob == nullptr) return kResNotFound;
        if (blob->IsNull()) return kResNullData;
        functor.Apply(this, type, number, *blob);
        return kResOK;
    }
    Handle data = nullptr;
    const int16_t result = _LoadResInMap(record.Get(), &data);
    if (result != kResOK) return result;
    VConstBlobWithPtr view(*data, VSize(GetHandleSize(data)));
    functor.Apply(this, type, number, view);
    return kResOK;
}

int32_t CPseudoResDBZq::GetResSize(uint32_t type, int32_t number) {
    StLocker<VCriticalSection> locker(fLock);
    Handle data = GetRes(type, number, nullptr);
    // 0 for a resource this store cannot give: the manager's search stops here.
    return data == nullptr ? 0 : GetHandleSize(data);
}

int16_t CPseudoResDBZq::GetResName(uint32_t type, int32_t number, VString& outName) {
    StLocker<VCriticalSection> locker(fLock);
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(type, number, false));
    if (!record) {
        outName.Clear();
        return kResNotFound;
    }
    GetString(record.Get(), kName, outName);
    return kResOK;
}

int32_t CPseudoResDBZq::GetResID(uint32_t type, const VString& name) {
    StLocker<VCriticalSection> locker(fLock);
    VString searched(name);
    if (searched.IsNull()) searched.SetNull(false);
    VRefPtr<CDBZqQueryResult> result = Adopt(_Query(type, &searched, 0));
    CDBZqSelection* selection = result ? result->GetSelection() : nullptr;
    if (selection == nullptr || selection->GetCount() != 1) return 0;
    VRefPtr<CDBZqRecord> record = Adopt(fTable->LoadRecord(selection->GetRecordID(1), DBZQ_LOCK_READ_ONLY, fContext));
    return record ? Long(record.Get(), kNumber) : 0;
}

int16_t CPseudoResDBZq::GetResStamp(uint32_t type, int32_t number, uint32_t& outStamp) {
    StLocker<VCriticalSection> locker(fLock);
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(type, number, false));
    outStamp = record ? uint32_t(Long(record.Get(), kStamp)) : 0;
    return record ? kResOK : kResNotFound;
}

bool CPseudoResDBZq::GetResModificationTime(uint32_t type, int32_t number, VTime& outTime) {
    StLocker<VCriticalSection> locker(fLock);
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(type, number, false));
    if (!record) return false;
    GetTime(record.Get(), kTime, outTime);
    return true;
}

bool CPseudoResDBZq::FindID(uint32_t type, int32_t number) const { return _GetRecordID(type, number) >= 0; }

Handle CPseudoResDBZq::GetResConnect(uint32_t type, int32_t number) {
    StLocker<VCriticalSection> locker(fLock);
    auto found = fMap.find({type, number});
    return found == fMap.end() ? nullptr : found->second.fData;
}

bool CPseudoResDBZq::FindRes(Handle data) const {
    StLocker<VCriticalSection> locker(fLock);
    return _FindEntry(data) != nullptr;
}

bool CPseudoResDBZq::GetResInfo(Handle data, int32_t* outNumber, uint32_t* outType) {
    StLocker<VCriticalSection> locker(fLock);
    CResEntry* entry = _FindEntry(data);
    if (entry == nullptr) return false;
    if (outNumber != nullptr) *outNumber = entry->fNumber;
    if (outType != nullptr) *outType = entry->fType;
    return true;
}

// Nothing is stored enciphered.
bool CPseudoResDBZq::IsCrypted(Handle) { return false; }

bool CPseudoResDBZq::WasPurgeable(Handle data) {
    StLocker<VCriticalSection> locker(fLock);
    CResEntry* entry = _FindEntry(data);
    return entry != nullptr && entry->fWasPurgeable;
}

int16_t CPseudoResDBZq::GetIndResAttributes(uint32_t, int32_t, int32_t*) { return kResOK; }

// ---- lists

std::vector<uint32_t>* CPseudoResDBZq::GetTypeList() {
    StLocker<VCriticalSection> locker(fLock);
    if (fTable == nullptr || fContext == nullptr) return nullptr;
    StErrorContextInstaller quiet(false, true);
    VRefPtr<CDBZqSelection> all = Adopt(fTable->SelectAllRecords(fContext, true, nullptr));
    VRefPtr<CDBZqField> typeField = Adopt(fTable->RetainField(kType));
    if (!all || !typeField) return nullptr;
    auto types = std::make_unique<std::vector<uint32_t>>();
    SimpleLongCollection collection(types.get(), typeField.Get());
    if (all->GetDistinctValues(collection, fContext, nullptr, nullptr) != VE_OK) return nullptr;
    return types.release();
}

int32_t CPseudoResDBZq::CompteTypes() const {
    std::unique_ptr<std::vector<uint32_t>> types(const_cast<CPseudoResDBZq*>(this)->GetTypeList());
    return types ? int32_t(types->size()) : 0;
}

uint32_t CPseudoResDBZq::GetIndTyp(int16_t index) const {
    StLocker<VCriticalSection> locker(fLock);
    if (fTypeList == nullptr) fTypeList = const_cast<CPseudoResDBZq*>(this)->GetTypeList();
    if (fTypeList == nullptr || index < 1 || size_t(index) > fTypeList->size()) return MakeOsType("????");
    return (*fTypeList)[size_t(index) - 1];
}

int32_t CPseudoResDBZq::CountRes() {
    StLocker<VCriticalSection> locker(fLock);
    if (fTable == nullptr || fContext == nullptr) return 0;
    return fTable->CountRecords(fContext);
}

int32_t CPseudoResDBZq::CountRes(uint32_t type) {
    StLocker<VCriticalSection> locker(fLock);
    VRefPtr<CDBZqSelection> selection = Adopt(_SelectType(type));
    return selection ? selection->GetCount() : 0;
}

std::vector<int32_t>* CPseudoResDBZq::GetResIDList(uint32_t type) {
    StLocker<VCriticalSection> locker(fLock);
    VRefPtr<CDBZqSelection> selection = Adopt(_SelectType(type));
    if (!selection) return nullptr;
    auto numbers = std::make_unique<std::vector<int32_t>>();
    std::vector<DBZqRecordID> ids;
    selection->GetRecordIDs(ids);
    StErrorContextInstaller quiet(false, true);
    for (DBZqRecordID id : ids) {
        VRefPtr<CDBZqRecord> record = Adopt(fTable->LoadRecord(id, DBZQ_LOCK_READ_ONLY, fContext));
        if (record) numbers->push_back(Long(record.Get(), kNumber));
    }
    return numbers.release();
}

int16_t CPseudoResDBZq::GetResIDList(uint32_t type, std::vector<int32_t>& ioNumbers) {
    StLocker<VCriticalSection> locker(fLock);
    VRefPtr<CDBZqSelection> selection = Adopt(_SelectType(type));
    VRefPtr<CDBZqField> numberField = Adopt(fTable != nullptr ? fTable->RetainField(kNumber) : nullptr);
    if (!selection || !numberField) return kResFailed;
    if (selection->IsEmpty()) return kResOK;
    VRefPtr<VCollection_sLONG> column = Adopt(new VCollection_sLONG(numberField.Get()));
    StErrorContextInstaller quiet(false, true);
    if (selection->ToArrays(*column, fContext, 1, selection->GetCount(), nullptr) != VE_OK) return kResFailed;
    ioNumbers.insert(ioNumbers.end(), column->GetValues().begin(), column->GetValues().end());
    return kResOK;
}

int16_t CPseudoResDBZq::GetResIDListGreaterStamp(uint32_t type, uint32_t stamp, std::vector<int32_t>& ioNumbers) {
    if (stamp == 0) return GetResIDList(type, ioNumbers);
    StLocker<VCriticalSection> locker(fLock);
    VRefPtr<CDBZqQueryResult> result = Adopt(_Query(type, nullptr, stamp));
    CDBZqSelection* selection = result ? result->GetSelection() : nullptr;
    VRefPtr<CDBZqField> numberField = Adopt(fTable != nullptr ? fTable->RetainField(kNumber) : nullptr);
    if (selection == nullptr || selection->IsEmpty() || !numberField) return kResOK;
    VRefPtr<VCollection_sLONG> column = Adopt(new VCollection_sLONG(numberField.Get()));
    StErrorContextInstaller quiet(false, true);
    if (selection->ToArrays(*column, fContext, 1, selection->GetCount(), nullptr) != VE_OK) return kResOK;
    for (int32_t number : column->GetValues())
        if (!(type == kMarkersType && number == kMarkersNumber)) ioNumbers.push_back(number);
    return kResOK;
}

int16_t CPseudoResDBZq::GetIndResID(uint32_t type, int32_t index, int32_t* outNumber) {
    StLocker<VCriticalSection> locker(fLock);
    if (fNumberList == nullptr || fNumberListType != type) {
        delete fNumberList;
        fNumberList = GetResIDList(type);
        fNumberListType = type;
    }
    const bool inRange = fNumberList != nullptr && index >= 1 && size_t(index) <= fNumberList->size();
    if (outNumber != nullptr) *outNumber = inRange ? (*fNumberList)[size_t(index) - 1] : 0;
    return inRange ? kResOK : kResNotFound;
}

Handle CPseudoResDBZq::GetIndRes(uint32_t type, int32_t index) {
    StLocker<VCriticalSection> locker(fLock);
    int32_t number = 0;
    if (GetIndResID(type, index, &number) != kResOK) return nullptr;
    return GetRes(type, number, nullptr);
}

Handle CPseudoResDBZq::GetResNameList(uint32_t type) {
    StLocker<VCriticalSection> locker(fLock);
    VString named;
    named.SetNull(true);
    VRefPtr<CDBZqQueryResult> result = Adopt(_Query(type, &named, 0));
    CDBZqSelection* selection = result ? result->GetSelection() : nullptr;
    if (selection == nullptr) return nullptr;
    std::vector<DBZqRecordID> ids;
    selection->GetRecordIDs(ids);
    Handle list = NewHandleClear(int32_t(ids.size()) * kResNameListEntrySize);
    if (list == nullptr) return nullptr;
    StErrorContextInstaller quiet(false, true);
    for (size_t i = 0; i < ids.size(); ++i) {
        VRefPtr<CDBZqRecord> record = Adopt(fTable->LoadRecord(ids[i], DBZQ_LOCK_READ_ONLY, fContext));
        if (!record) {
            DisposeHandle(list);
            return nullptr;
        }
        VString name;
        GetString(record.Get(), kName, name);
        VStringToMacPString(name, reinterpret_cast<uint8_t*>(*list) + i * kResNameListEntrySize,
                            kResNameListEntrySize);
    }
    return list;
}

Handle CPseudoResDBZq::GetResList() {
    StLocker<VCriticalSection> locker(fLock);
    const int32_t count = CountRes();
    Handle list = NewHandleClear(count * kResListEntrySize);
    if (list == nullptr) return nullptr;
    int32_t written = 0;
    const int32_t types = CompteTypes();
    for (int32_t t = 1; t <= types; ++t) {
        const uint32_t type = GetIndTyp(int16_t(t));
        std::unique_ptr<std::vector<int32_t>> numbers(GetResIDList(type));
        if (!numbers) continue;
        for (int32_t number : *numbers) {
            if (written >= count) break;
            char* entry = *list + written * kResListEntrySize;
            std::memcpy(entry, &type, 4);
            std::memcpy(entry + 4, &number, 4);
            ++written;
        }
    }
    return list;
}

// ---- adding

int16_t CPseudoResDBZq::_AddResource(uint32_t type, int32_t number, WriteDataMode mode, const void* data,
                                     int32_t size, const VResourceInfo& info, uint32_t stamp) {
    if (type == kDeletionsType) return kResFailed;  // reserved for the bookkeeping
    StLocker<VCriticalSection> locker(fLock);
    if (fTable == nullptr || fContext == nullptr) return kResFailed;
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(type, number, true));
    if (!record) {
        StErrorContextInstaller quiet(false, true);
        record = Adopt(fTable->NewRecord(fContext));
        if (!record) return kResFailed;
        SetLong(record.Get(), kType, int32_t(type));
        SetLong(record.Get(), kNumber, number);
    }
    if (mode == kWriteData)
        SetData(record.Get(), data, size_t(std::max(size, 0)));
    else if (mode == kWriteNullData)
        record->SetFieldToNull(kData);
    SetLong(record.Get(), kStamp, int32_t(stamp));
    SetBool(record.Get(), kLittleEndian, true);
    SetString(record.Get(), kName, info.GetName());
    SetTime(record.Get(), kTime, info.GetModificationTime());
    return _SaveRecord(record.Get());
}

int16_t CPseudoResDBZq::AddResDataNoNotify(VZqServerUser*, const void* data, int32_t size, Handle handle,
                                           uint32_t type, int32_t number, const VResourceInfo& info,
                                           uint32_t* outStamp, bool) {
    if (outStamp != nullptr) *outStamp = 0;
    if (fReadOnly) return kResReadOnly;
    StLocker<VCriticalSection> locker(fLock);
    _DropCaches(type);
    const uint32_t stamp = _NewStamp();
    if (outStamp != nullptr) *outStamp = stamp;
    const int16_t result = _AddResource(type, number, kWriteData, data, size, info, stamp);
    if (result == kResOK) {
        if (handle != nullptr)
            _SetHandleInMap(handle, type, number);
        else
            _SetDataInMap(data, uint32_t(std::max(size, 0)), type, number);
    }
    return result;
}

int16_t CPseudoResDBZq::AddResData(const void* data, int32_t size, uint32_t type, int32_t number,
                                   const VResourceInfo* info, uint32_t* outStamp, bool swappable) {
    VResourceInfo now;
    if (info == nullptr) {
        VTime time;
        VTime::Now(time);
        now.SetModificationTime(time);
    }
    StNoticeAfterUnlock notice(fLock);
    const int16_t result = AddResDataNoNotify(nullptr, data, size, nullptr, type, number,
                                              info != nullptr ? *info : now, outStamp, swappable);
    if (result == kResOK) notice.Post(type, number, kResAdded);
    return result;
}

int16_t CPseudoResDBZq::AddResHandle(Handle data, uint32_t type, int32_t number, const VResourceInfo* info,
                                     bool swappable) {
    if (data == nullptr) return kResFailed;
    VResourceInfo now;
    if (info == nullptr) {
        VTime time;
        VTime::Now(time);
        now.SetModificationTime(time);
    }
    StNoticeAfterUnlock notice(fLock);
    const int16_t result = AddResDataNoNotify(nullptr, *data, GetHandleSize(data), data, type, number,
                                              info != nullptr ? *info : now, nullptr, swappable);
    if (result == kResOK) notice.Post(type, number, kResAdded);
    return result;
}

// ---- rewriting and renaming

int16_t CPseudoResDBZq::WriteResourceDataAndGetInfoNoNotify(VZqServerUser*, uint32_t type, int32_t number,
                                                            const void* data, uint32_t size, uint32_t* outOldStamp,
                                                            uint32_t* outNewStamp, VTime* outTime,
                                                            VString* outName) {
    if (outNewStamp != nullptr) *outNewStamp = 0;
    if (fReadOnly) return kResReadOnly;
    StLocker<VCriticalSection> locker(fLock);
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(type, number, true));
    if (!record) return kResNotFound;
    if (outOldStamp != nullptr) *outOldStamp = uint32_t(Long(record.Get(), kStamp));
    SetData(record.Get(), data, size);
    SetBool(record.Get(), kLittleEndian, true);
    VTime now;
    VTime::Now(now);
    SetTime(record.Get(), kTime, now);
    const uint32_t stamp = _NewStamp();
    if (outNewStamp != nullptr) *outNewStamp = stamp;
    SetLong(record.Get(), kStamp, int32_t(stamp));
    if (outTime != nullptr) *outTime = now;
    if (outName != nullptr) GetString(record.Get(), kName, *outName);
    if (_SaveRecord(record.Get()) != kResOK) return kResFailed;
    _SetDataInMap(data, size, type, number);
    return kResOK;
}

int16_t CPseudoResDBZq::WriteResourceDataAndGetInfo(uint32_t type, int32_t number, const void* data, uint32_t size,
                                                    uint32_t* outOldStamp, uint32_t* outNewStamp,
                                                    VResourceInfo* outInfo) {
    StNoticeAfterUnlock notice(fLock);
    VTime time;
    VString name;
    const int16_t result = WriteResourceDataAndGetInfoNoNotify(nullptr, type, number, data, size, outOldStamp,
                                                               outNewStamp, &time, &name);
    if (result == kResOK) {
        if (outInfo != nullptr) {
            outInfo->SetName(name);
            outInfo->SetModificationTime(time);
        }
        notice.Post(type, number, kResDataChanged);
    }
    return result;
}

int16_t CPseudoResDBZq::WriteResourceData(uint32_t type, int32_t number, const void* data, uint32_t size,
                                          uint32_t* outStamp) {
    return WriteResourceDataAndGetInfo(type, number, data, size, nullptr, outStamp, nullptr);
}

int16_t CPseudoResDBZq::WriteResource(Handle data) {
    if (fReadOnly) return kResReadOnly;
    StNoticeAfterUnlock notice(fLock);
    CResEntry* entry = _FindEntry(data);
    if (entry == nullptr) return kResNotFound;
    const uint32_t type = entry->fType;
    const int32_t number = entry->fNumber;
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(type, number, true));
    if (!record) return kResFailed;
    SetData(record.Get(), *data, size_t(GetHandleSize(data)));
    SetBool(record.Get(), kLittleEndian, true);
    SetLong(record.Get(), kStamp, int32_t(_NewStamp()));
    VTime now;
    VTime::Now(now);
    SetTime(record.Get(), kTime, now);
    if (_SaveRecord(record.Get()) != kResOK) return kResFailed;
    _SetHandleInMap(data, type, number);
    notice.Post(type, number, kResDataChanged);
    return kResOK;
}

int16_t CPseudoResDBZq::SetResNameAndGetStampNoNotify(VZqServerUser*, uint32_t type, int32_t number,
                                                      const VString& name, uint32_t* outStamp) {
    if (outStamp != nullptr) *outStamp = 0;
    if (fReadOnly) return kResReadOnly;
    StLocker<VCriticalSection> locker(fLock);
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(type, number, true));
    if (!record) return kResNotFound;
    SetString(record.Get(), kName, name);
    const uint32_t stamp = _NewStamp();
    if (outStamp != nullptr) *outStamp = stamp;
    SetLong(record.Get(), kStamp, int32_t(stamp));
    return _SaveRecord(record.Get());
}

int16_t CPseudoResDBZq::SetResName(uint32_t type, int32_t number, const VString& name) {
    StNoticeAfterUnlock notice(fLock);
    const int16_t result = SetResNameAndGetStampNoNotify(nullptr, type, number, name, nullptr);
    if (result == kResOK) notice.Post(type, number, kResNameChanged);
    return result;
}

// ---- removing

int16_t CPseudoResDBZq::RemoveResourceAndGetStampNoNotify(VZqServerUser*, uint32_t type, int32_t number,
                                                          uint32_t* outStamp) {
    if (outStamp != nullptr) *outStamp = 0;
    if (fReadOnly) return kResReadOnly;
    StLocker<VCriticalSection> locker(fLock);
    _DropCaches(type);
    const DBZqRecordID id = _GetRecordID(type, number);
    int16_t result = kResNotFound;
    if (id >= 0) {
        StErrorContextInstaller quiet(false, true);
        result = fTable->DeleteRecord(id, fContext) == VE_OK ? kResOK : kResFailed;
    }
    if (result == kResOK) {
        const uint32_t stamp = _NewStamp();
        if (outStamp != nullptr) *outStamp = stamp;
        _RegisterDeletion(type, number, stamp);
    }
    _RemoveEntry(type, number, true);
    return result;
}

int16_t CPseudoResDBZq::RemoveResource(uint32_t type, int32_t number) {
    StNoticeAfterUnlock notice(fLock);
    const int16_t result = RemoveResourceAndGetStampNoNotify(nullptr, type, number, nullptr);
    if (result == kResOK) notice.Post(type, number, kResRemoved);
    return result;
}

int16_t CPseudoResDBZq::RemoveResourcesAndGetStampNoNotify(VZqServerUser*, uint32_t type, uint32_t* outStamp) {
    if (outStamp != nullptr) *outStamp = 0;
    if (fReadOnly) return kResReadOnly;
    StLocker<VCriticalSection> locker(fLock);
    _DropCaches(type);
    VRefPtr<CDBZqSelection> selection = Adopt(_SelectType(type));
    int16_t result = kResNotFound;
    if (selection) {
        StErrorContextInstaller quiet(false, true);
        VRefPtr<CDBZqSet> locked = Adopt(fTable->NewSet());
        const VError err = selection->DeleteRecords(fContext, locked.Get(), nullptr);
        // Records another context holds stay: the type is then not removed.
        result = err == VE_OK && (!locked || locked->CountRecords() == 0) ? kResOK : kResFailed;
    }
    if (result == kResOK) {
        const uint32_t stamp = _NewStamp();
        if (outStamp != nullptr) *outStamp = stamp;
        _RegisterDeletion(kDeletionsType, int32_t(type), stamp);
    }
    for (auto it = fMap.begin(); it != fMap.end();) {
        if (it->first.first == type) {
            DisposeHandle(it->second.fData);
            it = fMap.erase(it);
        } else {
            ++it;
        }
    }
    return result;
}

int16_t CPseudoResDBZq::RemoveResources(uint32_t type) {
    StNoticeAfterUnlock notice(fLock);
    const int16_t result = RemoveResourcesAndGetStampNoNotify(nullptr, type, nullptr);
    if (result == kResOK) notice.Post(type, 0, kResTypeRemoved);
    return result;
}

bool CPseudoResDBZq::RemoveAll() {
    if (fReadOnly) return false;
    StLocker<VCriticalSection> locker(fLock);
    if (fTable == nullptr || fContext == nullptr) return false;
    _DropCaches(0);
    delete fNumberList;
    fNumberList = nullptr;
    StErrorContextInstaller quiet(false, true);
    return fTable->DeleteAllRecords(fContext, nullptr) == VE_OK;
}

// ---- memory and handles

bool CPseudoResDBZq::ActionRes(Handle data, int16_t action) {
    StLocker<VCriticalSection> locker(fLock);
    CResEntry* entry = _FindEntry(data);
    if (entry == nullptr) return false;
    switch (action) {
        case kResActionLock: HLock(data); break;
        case kResActionUnlock: HUnlock(data); break;
        case kResActionPurgeable: entry->fPurgeable = true; break;
        case kResActionNotPurgeable: entry->fPurgeable = false; break;
        case kResActionDetach: fMap.erase({entry->fType, entry->fNumber}); break;
        case kResActionWrite: return WriteResource(data) == kResOK;
        default: break;
    }
    return true;
}

int16_t CPseudoResDBZq::SetPurgeable(uint32_t type, int32_t number, bool purgeable) {
    StLocker<VCriticalSection> locker(fLock);
    auto found = fMap.find({type, number});
    if (found == fMap.end()) return kResNotFound;
    found->second.fPurgeable = purgeable;
    return kResOK;
}

int32_t CPseudoResDBZq::LibereRes(int32_t bytes, int32_t) {
    StLocker<VCriticalSection> locker(fLock);
    int32_t freed = 0;
    for (auto it = fMap.begin(); it != fMap.end() && freed < bytes;) {
        if (it->second.fPurgeable && it->second.fData != nullptr) {
            freed += GetHandleSize(it->second.fData);
            DisposeHandle(it->second.fData);
            it = fMap.erase(it);
        } else {
            ++it;
        }
    }
    return freed;
}

bool CPseudoResDBZq::ReloadRes(Handle data) {
    StLocker<VCriticalSection> locker(fLock);
    CResEntry* entry = _FindEntry(data);
    if (entry == nullptr) return false;
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(entry->fType, entry->fNumber, false));
    if (!record) return false;
    // Read into a copy first: a failed read must not free the handle its holder keeps.
    Handle fresh = nullptr;
    if (UpdateHandleFromBlobField(record.Get(), kData, fresh) != kResOK) return false;
    const int16_t result = entry->SetData(*fresh, GetHandleSize(fresh));
    DisposeHandle(fresh);
    if (result != 0) return false;
    entry->fLoaded = true;
    return true;
}

// ---- free numbers

int32_t CPseudoResDBZq::UniqueID(uint32_t type, int16_t* outError) const {
    StLocker<VCriticalSection> locker(fLock);
    const std::vector<std::pair<int32_t, bool>> numbers = _SortedNumbers({type});
    // The legacy rule: the first gap in 1, 2, 3... along the positive numbers, else the count
    // of records plus 1.
    int64_t answer = int64_t(numbers.size()) + 1;
    int64_t expected = 1;
    for (const auto& [number, loaded] : numbers) {
        if (number <= 0) continue;
        if (number != expected) {
            answer = expected;
            break;
        }
        ++expected;
    }
    // Numbers are 16-bit here: past 32767 the smallest free one is searched, and when every one
    // is used there is none (the legacy rule wrapped to 0 or below).
    auto used = [&](int64_t candidate) {
        return std::binary_search(numbers.begin(), numbers.end(), std::make_pair(int32_t(candidate), true));
    };
    if (answer < 1 || answer > INT16_MAX || used(answer)) {
        answer = 0;
        for (int64_t candidate = 1; candidate <= INT16_MAX; ++candidate)
            if (!used(candidate)) {
                answer = candidate;
                break;
            }
    }
    if (outError != nullptr) *outError = answer == 0 ? kResNoFreeNumber : int16_t(0);
    return int32_t(answer);
}

int32_t CPseudoResDBZq::UniqueID32(uint32_t type, int16_t* outError) const {
    StLocker<VCriticalSection> locker(fLock);
    std::set<int32_t>& reserved = fReserved[type];
    const std::vector<std::pair<int32_t, bool>> numbers = _SortedNumbers({type});
    int64_t candidate = 1;
    for (const auto& [number, loaded] : numbers) {
        reserved.erase(number);  // stored now
        if (candidate < number) {
            if (reserved.count(int32_t(candidate)) != 0) {
                candidate = int64_t(number) + 1;
                continue;
            }
            break;
        }
        if (candidate == number) ++candidate;
    }
    while (candidate <= INT32_MAX && reserved.count(int32_t(candidate)) != 0) ++candidate;
    if (candidate > INT32_MAX) {
        if (outError != nullptr) *outError = kResNoFreeNumber;
        return 0;
    }
    reserved.insert(int32_t(candidate));
    if (outError != nullptr) *outError = 0;
    return int32_t(candidate);
}

int32_t CPseudoResDBZq::UniqueID32_TwoTypes(uint32_t type, uint32_t otherType, int16_t* outError) const {
    StLocker<VCriticalSection> locker(fLock);
    const std::vector<std::pair<int32_t, bool>> numbers = _SortedNumbers({type, otherType});
    int64_t candidate = 1;
    for (const auto& [number, loaded] : numbers) {
        if (number > candidate) break;
        if (number == candidate) ++candidate;
    }
    const bool none = candidate > INT32_MAX;
    if (outError != nullptr) *outError = none ? kResNoFreeNumber : int16_t(0);
    return none ? 0 : int32_t(candidate);
}
