// The structure database store: construction, creation and opening, the table and its indexes,
// record lookups, the database stamp, the deletions and markers records, and duplicates.
#include "CPseudoResDBZq.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CPseudoResManager.h"
#include "ResourceRecords.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/DBZqBagKeys.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqField.h"
#include "dbzq/CDBZqIndex.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/CDBZqQuery.h"
#include "dbzq/CDBZqSelection.h"
#include "dbzq/CDBZqTable.h"
#include "nuxo/VBagKey.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VLogger.h"
#include "nuxo/VProcess.h"
#include "nuxo/VScalars.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;
using namespace resfields;

namespace {

constexpr const char* kTag = "CPseudoResDBZq";

std::atomic<ResSaveErrorDialogProc> sSaveErrorDialog{nullptr};

template <class T>
VRefPtr<T> Adopt(T* object) {
    return VRefPtr<T>::Adopt(object);
}

// A copy the store may change: the engine's bag is shared.
VRefPtr<VValueBag> CopyOfExtraProperties(CDBZqBase* base) {
    VRefPtr<VValueBag> extra = Adopt(base->RetainExtraProperties());
    return Adopt(extra ? new VValueBag(*extra) : new VValueBag);
}

uint32_t Swapped32(uint32_t value, bool swap) { return swap ? __builtin_bswap32(value) : value; }
uint64_t Swapped64(uint64_t value, bool swap) { return swap ? __builtin_bswap64(value) : value; }

}  // namespace

void SetResSaveErrorDialog(ResSaveErrorDialogProc proc) { sSaveErrorDialog.store(proc); }

// Stored entries are little endian; the machine is too, so only big-endian blobs are swapped.
bool ReadResourceDeletions(const void* data, size_t size, bool littleEndian, std::deque<DeleteResourceSpec>& outEntries,
                           uint32_t& outDroppedStamp) {
    outDroppedStamp = 0;
    if (size % 12 != 0) return false;
    const size_t count = size / 12;
    const size_t first = count > kMaxResourceDeletions ? count - kMaxResourceDeletions : 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count; ++i) {
        uint32_t values[3];
        std::memcpy(values, bytes + 12 * i, 12);
        DeleteResourceSpec entry{Swapped32(values[0], !littleEndian), int32_t(Swapped32(values[1], !littleEndian)),
                                 Swapped32(values[2], !littleEndian)};
        if (i < first)
            outDroppedStamp = entry.fStamp;
        else
            outEntries.push_back(entry);
    }
    while (outEntries.size() > kMaxResourceDeletions) {
        outDroppedStamp = outEntries.front().fStamp;
        outEntries.pop_front();
    }
    return true;
}

bool ReadResourceMarkers(const void* data, size_t size, bool littleEndian, std::vector<uint64_t>& outMarkers) {
    outMarkers.clear();
    if (size % 8 != 0) return false;
    const size_t count = size / 8;
    const size_t first = count > kMaxResourceMarkers ? count - kMaxResourceMarkers : 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = first; i < count; ++i) {
        uint64_t value = 0;
        std::memcpy(&value, bytes + 8 * i, 8);
        outMarkers.push_back(Swapped64(value, !littleEndian));
    }
    return true;
}

CPseudoResDBZq::CPseudoResDBZq(VFile* file, bool readOnly, CPseudoResManager* manager, CDBZqBase* base,
                               bool clientCache)
    : CPseudoResContainer(file, readOnly, manager), fBase(base), fClientCache(clientCache) {
    if (fBase != nullptr) fBase->Retain(kTag);
}

CPseudoResDBZq::~CPseudoResDBZq() {
    // Out of the manager's chain before anything goes, so no search meets a half-destroyed store.
    if (fManager != nullptr) fManager->_ResFileDestroyed(this);
    for (auto& [key, entry] : fMap) DisposeHandle(entry.fData);
    fMap.clear();
    if (fIndex != nullptr) fIndex->Release();
    if (fTable != nullptr) fTable->Release();
    if (fContext != nullptr) fContext->Release();
    if (fEngineContext != nullptr) fEngineContext->Release();
    delete fTypeList;
    delete fNumberList;
    if (fBase != nullptr) fBase->Release(kTag);
    if (fOwnBase != nullptr) {
        fOwnBase->Close();
        fOwnBase->Release();
    }
}

bool CPseudoResDBZq::_MakeContext() {
    VRefPtr<CDBZqManager> engine = Adopt(CDBZqManager::RetainManager());
    if (!engine || fBase == nullptr) return false;
    fEngineContext = engine->NewContext(nullptr, nullptr, true);
    if (fEngineContext != nullptr) fContext = fEngineContext->RetainBaseContext(fBase);
    return fContext != nullptr;
}

bool CPseudoResDBZq::Create(uint32_t, uint32_t, bool makeIndexes, bool option) {
    StLocker<VCriticalSection> locker(fLock);
    VRefPtr<CDBZqManager> engine = Adopt(CDBZqManager::RetainManager());
    if (!engine || fFile == nullptr || fBase != nullptr) return false;
    VError err = VE_OK;
    fOwnBase = engine->CreateStructureFile(*fFile, option ? 2 : 0, nullptr, nullptr, VUUID(true), &err);
    if (fOwnBase == nullptr) return false;
    fBase = fOwnBase;
    fBase->Retain(kTag);
    fTable = fBase->RetainTableByName(VString("Resources"));
    if (fTable == nullptr) return false;
    if (makeIndexes) _CreateIndexes();
    fDatabaseStamp = 0;
    return _MakeContext();
}

int16_t CPseudoResDBZq::Init(bool link, bool makeIndexes, bool option) {
    {
        StLocker<VCriticalSection> locker(fLock);
        if (fBase == nullptr && fFile != nullptr && fFile->Exists()) {
            VRefPtr<CDBZqManager> engine = Adopt(CDBZqManager::RetainManager());
            uint32_t flags = option ? 2 : 0;
            if (!fReadOnly) flags += 32;
            VError err = VE_OK;
            fOwnBase = engine ? engine->OpenBase(*fFile, flags, &err,
                                                 fReadOnly ? DBZQ_ACCESS_READ : DBZQ_ACCESS_READ_WRITE)
                              : nullptr;
            if (fOwnBase != nullptr) {
                fBase = fOwnBase;
                fBase->Retain(kTag);
            }
        }
        if (fBase == nullptr) return kResFailed;
        if (fTable == nullptr) fTable = fBase->RetainTableByName(VString("Resources"));
        if (fTable == nullptr) return kResFailed;
        if (makeIndexes) _CreateIndexes();
        if (fContext == nullptr && !_MakeContext()) return kResFailed;
        if (fIndex == nullptr) fIndex = fTable->RetainIndexByName(VString("TYPE and ID"));
        _ReadDatabaseStamp(!fReadOnly && !fClientCache);
        if (!fClientCache) {
            if (fReadOnly) {
                _ReadMarkersResource();
            } else {
                _ReadAndRemoveDeletionsResource();
                _ReadAndUpdateMarkersResource();
            }
        }
    }
    // Linking takes the manager's lock, which comes before the store's.
    if (link && fManager != nullptr) fManager->AddResFile(this);
    return kResOK;
}

void CPseudoResDBZq::Close(bool save) {
    {
        StLocker<VCriticalSection> locker(fLock);
        if (save && !fReadOnly && fContext != nullptr) {
            _WriteDatabaseStamp();
            if (!fClientCache) _WriteDeletionsResource();
        }
    }
    CPseudoResContainer::Close(save);
}

void CPseudoResDBZq::_CreateIndexes() {
    if (fTable == nullptr) return;
    struct IndexSpec {
        const char* fName;
        std::vector<int32_t> fFields;
        bool fUnique;
    };
    const IndexSpec kIndexes[] = {{"TYPE only", {kType}, false}, {"stamp", {kStamp}, false},
                                  {"TYPE and ID", {kType, kNumber}, true}};
    for (const IndexSpec& spec : kIndexes) {
        VString name(spec.fName);
        VRefPtr<CDBZqIndex> index = Adopt(fTable->RetainIndexByName(name));
        if (!index) {
            // The engine builds before answering and then signals: the wait is for the order.
            VSyncEvent done;
            index = Adopt(fTable->CreateIndex(spec.fFields, 1, spec.fUnique, name, fContext, &done));
            done.Lock();
        }
        if (spec.fUnique) {
            if (fIndex != nullptr) fIndex->Release();
            fIndex = index && index->IsValid() ? index.Forget() : nullptr;
        }
    }
}

DBZqRecordID CPseudoResDBZq::_GetRecordID(uint32_t type, int32_t number) const {
    StLocker<VCriticalSection> locker(fLock);
    if (fTable == nullptr || fContext == nullptr) return kDBZqNoRecordID;
    VLong typeValue, numberValue;
    typeValue.FromLong(int32_t(type));
    numberValue.FromLong(number);
    if (fIndex != nullptr && fIndex->IsValid()) {
        StErrorContextInstaller quiet(false, true);
        return fIndex->FindKey({&typeValue, &numberValue}, fContext);
    }
    VRefPtr<CDBZqField> typeField = Adopt(fTable->RetainField(kType));
    VRefPtr<CDBZqField> numberField = Adopt(fTable->RetainField(kNumber));
    VRefPtr<CDBZqQuery> query = Adopt(fTable->NewQuery());
    if (!query || !typeField || !numberField) return kDBZqNoRecordID;
    query->AddCriterion(typeField.Get(), DBZQ_EQUAL, typeValue);
    query->AddConjunction(DBZQ_AND);
    query->AddCriterion(numberField.Get(), DBZQ_EQUAL, numberValue);
    StErrorContextInstaller quiet(false, true);
    VRefPtr<CDBZqQueryResult> result = Adopt(fTable->Query(query.Get(), fContext, nullptr, nullptr));
    CDBZqSelection* selection = result ? result->GetSelection() : nullptr;
    return selection != nullptr && !selection->IsEmpty() ? selection->GetRecordID(1) : kDBZqNoRecordID;
}

CDBZqRecord* CPseudoResDBZq::_LoadRecord(uint32_t type, int32_t number, bool forWriting) const {
    const DBZqRecordID id = _GetRecordID(type, number);
    if (id < 0) return nullptr;
    StErrorContextInstaller quiet(false, true);
    return fTable->LoadRecord(id, forWriting ? DBZQ_LOCK_FOR_WRITING : DBZQ_LOCK_READ_ONLY, fContext);
}

int16_t CPseudoResDBZq::_SaveRecord(CDBZqRecord* record) {
    VError err = VE_OK;
    {
        StErrorContextInstaller quiet(false, true);
        err = record->Save();
    }
    if (err == VE_OK) return kResOK;
    if (fClientCache) {
        ResSaveErrorDialogProc dialog = sSaveErrorDialog.load();
        if (dialog != nullptr && !dialog(err)) {
            // The cache can no longer follow the server: going on would show a stale structure.
            // The program ends at once, as the dialog's answer asks, without running other
            // tasks' clean-ups that may wait on locks this task holds.
            const char* text = "The local cache of the server's structure could not be saved.";
            VProcess* process = VProcess::Get();
            if (VLogger* logger = process != nullptr ? process->GetLogger() : nullptr) {
                logger->LogMessage(EML_Error, VString(text), VString("Zq"));
                logger->Flush();
            }
            std::fprintf(stderr, "ERROR %s (%llu)\n", text, static_cast<unsigned long long>(err));
            std::fflush(stderr);
            std::fflush(stdout);
            std::_Exit(1);
        }
    }
    return kResFailed;
}

uint32_t CPseudoResDBZq::GetDatabaseStamp() const {
    StLocker<VCriticalSection> locker(fLock);
    return fDatabaseStamp;
}

void CPseudoResDBZq::UpdateCacheStamp(uint32_t stamp) {
    StLocker<VCriticalSection> locker(fLock);
    fDatabaseStamp = stamp;
}

uint64_t CPseudoResDBZq::ReadCacheFileMarker() {
    StLocker<VCriticalSection> locker(fLock);
    if (fBase == nullptr) return 0;
    VRefPtr<VValueBag> extra = Adopt(fBase->RetainExtraProperties());
    VLong8 marker;
    return extra && extra->GetAttribute(DBZqBagKeys::resman_marker, marker) ? uint64_t(marker.GetLong8()) : 0;
}

void CPseudoResDBZq::WriteCacheFileMarker(uint64_t marker) {
    StLocker<VCriticalSection> locker(fLock);
    if (fBase == nullptr) return;
    VRefPtr<VValueBag> bag = CopyOfExtraProperties(fBase);
    VLong8 value;
    value.FromLong8(int64_t(marker));
    bag->SetAttribute(DBZqBagKeys::resman_marker, value);
    fBase->SetExtraProperties(bag.Get());
}

void CPseudoResDBZq::_ReadDatabaseStamp(bool remove) {
    VRefPtr<VValueBag> extra = Adopt(fBase->RetainExtraProperties());
    VLong stamp;
    if (extra && extra->GetAttribute(DBZqBagKeys::resman_stamp, stamp)) {
        fDatabaseStamp = uint32_t(stamp.GetLong());
        fDeletionsLost = false;
        if (remove) {
            VValueBag bag(*extra);
            bag.RemoveAttribute(DBZqBagKeys::resman_stamp);
            fBase->SetExtraProperties(&bag);
        }
    } else {
        // Not closed cleanly: stamps given since the last save are only known from the records.
        fDatabaseStamp = _GetMaxResourceStamp();
        fDeletionsLost = true;
    }
}

uint32_t CPseudoResDBZq::_GetMaxResourceStamp() const {
    StErrorContextInstaller quiet(false, true);
    VRefPtr<CDBZqSelection> all = Adopt(fTable->SelectAllRecords(fContext, true, nullptr));
    VRefPtr<CDBZqField> stampField = Adopt(fTable->RetainField(kStamp));
    if (!all || !stampField) return 0;
    std::unique_ptr<VValueSingle> highest(
        fTable->ComputeStatistic(all.Get(), stampField.Get(), DBZQ_STAT_MAXIMUM, fContext, nullptr));
    return highest && !highest->IsNull() ? uint32_t(highest->GetLong()) : 0;
}

void CPseudoResDBZq::_WriteDatabaseStamp() {
    VRefPtr<VValueBag> bag = CopyOfExtraProperties(fBase);
    VLong stamp;
    stamp.FromLong(int32_t(fDatabaseStamp));
    bag->SetAttribute(DBZqBagKeys::resman_stamp, stamp);
    fBase->SetExtraProperties(bag.Get());
}

void CPseudoResDBZq::_ReadAndRemoveDeletionsResource() {
    fDeletionBaseStamp = fDatabaseStamp;
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(kDeletionsType, kDeletionsNumber, true));
    if (!record) return;
    if (!fDeletionsLost) {
        VBlob* blob = Blob(record.Get());
        if (blob != nullptr && !blob->IsNull()) {
            std::vector<uint8_t> bytes(blob->GetSize());
            if (bytes.empty() || blob->GetData(bytes.data(), bytes.size()) == VE_OK) {
                std::deque<DeleteResourceSpec> entries;
                uint32_t dropped = 0;
                if (ReadResourceDeletions(bytes.data(), bytes.size(), Bool(record.Get(), kLittleEndian), entries,
                                          dropped)) {
                    fDeletions = std::move(entries);
                    fDeletionBaseStamp = std::max(uint32_t(Long(record.Get(), kStamp)), dropped);
                }
            }
        }
    }
    StErrorContextInstaller quiet(false, true);
    record->Delete();
}

void CPseudoResDBZq::_WriteDeletionsResource() {
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(kDeletionsType, kDeletionsNumber, true));
    const bool isNew = !record;
    if (isNew) {
        StErrorContextInstaller quiet(false, true);
        record = Adopt(fTable->NewRecord(fContext));
        if (!record) return;
        SetLong(record.Get(), kType, int32_t(kDeletionsType));
        SetLong(record.Get(), kNumber, kDeletionsNumber);
    }
    if (fDeletions.empty()) {
        record->SetFieldToNull(kData);
    } else {
        std::vector<uint32_t> values;
        values.reserve(fDeletions.size() * 3);
        for (const DeleteResourceSpec& entry : fDeletions) {
            values.push_back(entry.fType);
            values.push_back(uint32_t(entry.fNumber));
            values.push_back(entry.fStamp);
        }
        SetData(record.Get(), values.data(), values.size() * 4);
    }
    SetLong(record.Get(), kStamp, int32_t(fDeletionBaseStamp));
    SetBool(record.Get(), kLittleEndian, true);
    if (_SaveRecord(record.Get()) != kResOK && !isNew) {
        StErrorContextInstaller quiet(false, true);
        record->Delete();
    }
}

void CPseudoResDBZq::_ReadMarkersResource() {
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(kMarkersType, kMarkersNumber, false));
    fMarkers.clear();
    if (!record) return;
    VBlob* blob = Blob(record.Get());
    if (blob == nullptr || blob->IsNull()) return;
    std::vector<uint8_t> bytes(blob->GetSize());
    if (!bytes.empty() && blob->GetData(bytes.data(), bytes.size()) != VE_OK) return;
    ReadResourceMarkers(bytes.data(), bytes.size(), Bool(record.Get(), kLittleEndian), fMarkers);
}

void CPseudoResDBZq::_ReadAndUpdateMarkersResource() {
    VRefPtr<CDBZqRecord> record = Adopt(_LoadRecord(kMarkersType, kMarkersNumber, true));
    fMarkers.clear();
    if (record) {
        VBlob* blob = Blob(record.Get());
        if (blob != nullptr && !blob->IsNull()) {
            std::vector<uint8_t> bytes(blob->GetSize());
            if (bytes.empty() || blob->GetData(bytes.data(), bytes.size()) == VE_OK)
                ReadResourceMarkers(bytes.data(), bytes.size(), Bool(record.Get(), kLittleEndian), fMarkers);
        }
    } else {
        StErrorContextInstaller quiet(false, true);
        record = Adopt(fTable->NewRecord(fContext));
        if (!record) return;
        SetLong(record.Get(), kType, int32_t(kMarkersType));
        SetLong(record.Get(), kNumber, kMarkersNumber);
    }
    if (fMarkers.size() >= kMaxResourceMarkers) fMarkers.erase(fMarkers.begin());
    VTime now;
    VTime::Now(now);
    fMarkers.push_back(now.GetStamp());
    SetData(record.Get(), fMarkers.data(), fMarkers.size() * 8);
    SetBool(record.Get(), kLittleEndian, true);
    _SaveRecord(record.Get());
}

void CPseudoResDBZq::_RegisterDeletion(uint32_t type, int32_t number, uint32_t stamp) {
    if (fClientCache) return;
    if (fDeletions.size() >= kMaxResourceDeletions) {
        fDeletionBaseStamp = fDeletions.front().fStamp;
        fDeletions.pop_front();
    }
    fDeletions.push_back({type, number, stamp});
}

std::deque<DeleteResourceSpec> CPseudoResDBZq::GetDeletions() const {
    StLocker<VCriticalSection> locker(fLock);
    return fDeletions;
}

uint32_t CPseudoResDBZq::GetDeletionBaseStamp() const {
    StLocker<VCriticalSection> locker(fLock);
    return fDeletionBaseStamp;
}

std::vector<uint64_t> CPseudoResDBZq::GetMarkers() const {
    StLocker<VCriticalSection> locker(fLock);
    return fMarkers;
}

CPseudoResContainer* CPseudoResDBZq::OpenCustFile(uint32_t, uint32_t) {
    // Customised twins are made by the companion store, which does not exist yet.
    return fCustFile;
}

void CPseudoResDBZq::CheckDuplicateResources(const std::set<uint32_t>& renumberTypes,
                                             std::vector<std::pair<uint32_t, int32_t>>& outDuplicates) {
    outDuplicates.clear();
    StLocker<VCriticalSection> locker(fLock);
    if (fTable == nullptr || fContext == nullptr) return;
    StErrorContextInstaller quiet(false, true);
    VRefPtr<CDBZqSelection> all = Adopt(fTable->SelectAllRecords(fContext, true, nullptr));
    VRefPtr<CDBZqSortingCriteria> criteria = Adopt(fTable->NewSortingCriteria());
    VRefPtr<CDBZqField> typeField = Adopt(fTable->RetainField(kType));
    VRefPtr<CDBZqField> numberField = Adopt(fTable->RetainField(kNumber));
    VRefPtr<CDBZqField> stampField = Adopt(fTable->RetainField(kStamp));
    if (!all || !criteria || !typeField || !numberField || !stampField) return;
    criteria->AddField(typeField.Get(), true);
    criteria->AddField(numberField.Get(), true);
    criteria->AddField(stampField.Get(), false);
    if (all->Sort(*criteria, fContext, nullptr, false) != VE_OK) return;
    std::vector<DBZqRecordID> ids;
    all->GetRecordIDs(ids);
    bool first = true;
    uint32_t previousType = 0;
    int32_t previousNumber = 0;
    for (DBZqRecordID id : ids) {
        VRefPtr<CDBZqRecord> record = Adopt(fTable->LoadRecord(id, DBZQ_LOCK_FOR_WRITING, fContext));
        if (!record) continue;
        const auto type = uint32_t(Long(record.Get(), kType));
        const int32_t number = Long(record.Get(), kNumber);
        const bool duplicate = !first && type == previousType && number == previousNumber;
        first = false;
        previousType = type;
        previousNumber = number;
        if (!duplicate) continue;
        outDuplicates.emplace_back(type, number);
        if (fReadOnly) continue;
        int16_t error = 0;
        const int32_t free = renumberTypes.count(type) != 0 ? UniqueID32(type, &error) : 0;
        if (free != 0 && error == 0) {
            SetLong(record.Get(), kNumber, free);
            _SaveRecord(record.Get());
        } else if (renumberTypes.count(type) == 0) {
            record->Delete();
        }
    }
    if (!fReadOnly && !outDuplicates.empty()) _CreateIndexes();
}

int16_t CPseudoResDBZq::SwapToNative(uint32_t type, void* data, uint32_t size, bool littleEndian) {
    if (littleEndian) return 0;
    return _SwapResource(true, type, int32_t(size), data) ? 1 : 0;
}
