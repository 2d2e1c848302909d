// The structure database store used as a client's cache of a server's structure: records are
// written with the server's stamps, names and times, without deletions or change notices. The
// users-and-groups resource never reaches the cache file: its data lives only in memory.
#include <cstring>

#include "CPseudoResDBZq.h"
#include "ResourceRecords.h"
#include "VResourceInfo.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VErrorContext.h"

using namespace nuxo;
using namespace resfields;

namespace {

constexpr uint32_t kUsersAndGroupsType = MakeOsType("PAZq");

template <class T>
VRefPtr<T> Adopt(T* object) {
    return VRefPtr<T>::Adopt(object);
}

}  // namespace

int16_t CPseudoResDBZq::AddCachedResourceHandle(Handle data, uint32_t type, int32_t number,
                                                const VResourceInfo& info, uint32_t stamp) {
    if (data == nullptr) return kResFailed;
    StLocker<VCriticalSection> locker(fLock);
    _DropCaches(type);
    const int16_t result = _AddResource(type, number, type == kUsersAndGroupsType ? kWriteNullData : kWriteData,
                                        *data, GetHandleSize(data), info, stamp);
    if (result == kResOK) _SetHandleInMap(data, type, number);
    return result;
}

int16_t CPseudoResDBZq::AddCachedResourceData(const void* data, uint32_t size, uint32_t type, int32_t number,
                                              const VResourceInfo& info, uint32_t stamp) {
    StLocker<VCriticalSection> locker(fLock);
    _DropCaches(type);
    const bool inMemoryOnly = type == kUsersAndGroupsType;
    const int16_t result =
        _AddResource(type, number, inMemoryOnly ? kWriteNullData : kWriteData, data, int32_t(size), info, stamp);
    if (result != kResOK) return result;
    _SetDataInMap(data, size, type, number);
    if (inMemoryOnly && fMap.find({type, number}) == fMap.end()) {
        Handle copy = NewHandle(int32_t(size));
        if (copy == nullptr) return kResMemFull;
        if (size > 0) std::memcpy(*copy, data, size);
        if (_CreateEntry(type, number, copy) != kResOK) {
            DisposeHandle(copy);
            return kResMemFull;
        }
    }
    return kResOK;
}

int16_t CPseudoResDBZq::AddCachedResourceNoData(uint32_t type, int32_t number, const VResourceInfo& info,
                                                uint32_t stamp) {
    StLocker<VCriticalSection> locker(fLock);
    _DropCaches(type);
    const int16_t result = _AddResource(type, number, kWriteNullData, nullptr, 0, info, stamp);
    _RemoveEntry(type, number, false);
    return result;
}

int16_t CPseudoResDBZq::NullifyCachedResourceData(uint32_t type, int32_t number, const VTime& time, uint32_t stamp) {
    StLocker<VCriticalSection> locker(fLock);
    _RemoveEntry(type, number, false);
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(type, number, true));
    if (!record) return kResNotFound;
    record->SetFieldToNull(kData);
    SetLong(record.Get(), kStamp, int32_t(stamp));
    SetTime(record.Get(), kTime, time);
    return _SaveRecord(record.Get());
}

int16_t CPseudoResDBZq::WriteCachedResource(const void* data, uint32_t size, uint32_t type, int32_t number,
                                            uint32_t stamp, const VTime& time, const VString& name) {
    StLocker<VCriticalSection> locker(fLock);
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(type, number, true));
    if (!record) return kResNotFound;
    const bool inMemoryOnly = type == kUsersAndGroupsType;
    if (inMemoryOnly)
        record->SetFieldToNull(kData);
    else
        SetData(record.Get(), data, size);
    SetBool(record.Get(), kLittleEndian, true);
    SetLong(record.Get(), kStamp, int32_t(stamp));
    SetTime(record.Get(), kTime, time);
    SetString(record.Get(), kName, name);
    _SetDataInMap(data, size, type, number);
    if (inMemoryOnly && fMap.find({type, number}) == fMap.end()) {
        Handle copy = NewHandle(int32_t(size));
        if (copy != nullptr) {
            if (size > 0) std::memcpy(*copy, data, size);
            if (_CreateEntry(type, number, copy) != kResOK) DisposeHandle(copy);
        }
    }
    return _SaveRecord(record.Get());
}

int16_t CPseudoResDBZq::SetCachedResourceName(uint32_t type, int32_t number, const VString& name, uint32_t stamp) {
    StLocker<VCriticalSection> locker(fLock);
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(type, number, true));
    if (!record) return kResNotFound;
    SetString(record.Get(), kName, name);
    SetLong(record.Get(), kStamp, int32_t(stamp));
    return _SaveRecord(record.Get());
}

int16_t CPseudoResDBZq::RemoveCachedResource(uint32_t type, int32_t number, bool dispose) {
    StLocker<VCriticalSection> locker(fLock);
    _DropCaches(type);
    _RemoveEntry(type, number, dispose);
    const DBZqRecordID id = _GetRecordID(type, number);
    if (id < 0) return kResNotFound;
    StErrorContextInstaller quiet(false, true);
    return fTable->DeleteRecord(id, fContext) == VE_OK ? kResOK : kResFailed;
}

int16_t CPseudoResDBZq::RemoveCachedResources(uint32_t type, bool dispose) {
    StLocker<VCriticalSection> locker(fLock);
    _DropCaches(type);
    for (auto it = fMap.begin(); it != fMap.end();) {
        if (it->first.first != type) {
            ++it;
        } else if (dispose) {
            DisposeHandle(it->second.fData);
            it = fMap.erase(it);
        } else {
            (it++)->second.fLoaded = false;
        }
    }
    if (fTable == nullptr) return kResOK;
    VRefPtr<CDBZqSelection> selection = Adopt(_SelectType(type));
    if (!selection) return kResOK;
    StErrorContextInstaller quiet(false, true);
    return selection->DeleteRecords(fContext, nullptr, nullptr) == VE_OK ? kResOK : kResFailed;
}
