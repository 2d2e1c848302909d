// The engine's manager: the program's one instance, the list of open bases, the cache and flush
// settings, and the timer that flushes every flush delay. A delay of 0 means no periodic flush:
// the timer thread then sleeps until the delay changes.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "DBZqValues.h"
#include "VDBZqObjects.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VProgressIndicator.h"

using namespace nuxo;

namespace {
std::mutex sManagerMutex;
VDBZqManager* sManager = nullptr;
}  // namespace

struct VDBZqManager::FlushTimer {
    std::mutex fMutex;
    std::condition_variable fChanged;
    int32_t fDelay = 0;
    bool fStop = false;
    std::thread fThread;
};

VError DBZqThrow(VError inCode, const char* inText) {
    if (inText != nullptr) {
        VString text(inText);
        _ThrowError(inCode, &text);
    } else {
        _ThrowError(inCode);
    }
    return inCode;
}

CDBZqManager* CDBZqManager::RetainManager(void*) {
    std::lock_guard<std::mutex> guard(sManagerMutex);
    // A manager whose last reference is going cannot be taken back: make the next one.
    if (sManager == nullptr || !sManager->TryRetain()) sManager = new VDBZqManager;
    return sManager;
}

VDBZqManager::VDBZqManager() : fTimer(std::make_unique<FlushTimer>()) {
    FlushTimer* timer = fTimer.get();
    timer->fThread = std::thread([this, timer]() {
        std::unique_lock<std::mutex> lock(timer->fMutex);
        while (!timer->fStop) {
            if (timer->fDelay <= 0) {
                timer->fChanged.wait(lock);
                continue;
            }
            int32_t delay = timer->fDelay;
            if (timer->fChanged.wait_for(lock, std::chrono::milliseconds(delay)) == std::cv_status::timeout &&
                !timer->fStop && timer->fDelay == delay) {
                lock.unlock();
                FlushAll(false, false, 0);
                lock.lock();
            }
        }
    });
}

VDBZqManager::~VDBZqManager() {
    {
        std::lock_guard<std::mutex> guard(fTimer->fMutex);
        fTimer->fStop = true;
    }
    fTimer->fChanged.notify_all();
    if (fTimer->fThread.joinable()) fTimer->fThread.join();
}

void VDBZqManager::DoOnRefCountZero() {
    {
        std::lock_guard<std::mutex> guard(sManagerMutex);
        // A RetainManager may have raced the last release: it then saw the count at 0 and made
        // a new manager only after this one left the slot.
        if (sManager == this) sManager = nullptr;
    }
    CloseAll();
    delete this;
}

bool VDBZqManager::StartUp(bool) { return true; }

void VDBZqManager::CloseAll() {
    std::vector<VRefPtr<VDBZqBase>> bases;
    {
        StLocker<VCriticalSection> locker(fLock);
        for (VDBZqBase* base : fBases)
            if (base->TryRetain()) bases.push_back(VRefPtr<VDBZqBase>::Adopt(base));
    }
    for (auto& base : bases) base->Close();
}

void VDBZqManager::_AddBase(VDBZqBase* inBase) {
    StLocker<VCriticalSection> locker(fLock);
    fBases.push_back(inBase);
}

void VDBZqManager::_RemoveBase(VDBZqBase* inBase) {
    StLocker<VCriticalSection> locker(fLock);
    for (auto it = fBases.begin(); it != fBases.end(); ++it)
        if (*it == inBase) {
            fBases.erase(it);
            break;
        }
}

CDBZqBase* VDBZqManager::CreateMemoryBase(VIntlMgr* inIntlMgr, const VUUID& inUUID, const VString& inName) {
    VUUID uuid = inUUID;
    if (uuid.IsNull() || uuid.GetBuffer().IsZero()) uuid.Regenerate();
    auto* base = new VDBZqBase(this, uuid, inName, inIntlMgr);
    return base;
}

VValueBag* VDBZqManager::AnalyseDefinition(const VValueBag* inDefinition) {
    if (inDefinition == nullptr) {
        DBZqThrow(VE_DBZQ_INVALID_ARGUMENT);
        return nullptr;
    }
    // The engine keeps its own copy, so that later changes by the caller do not reach it.
    return new VValueBag(*inDefinition);
}

CDBZqBase* VDBZqManager::CreateStructureFile(const VFile& inFile, uint32_t inFlags, VIntlMgr* inIntlMgr,
                                             const VValueBag* inAnalysedDefinition, const VUUID& inUUID,
                                             VError* outError) {
    VUUID uuid = inUUID;
    if (uuid.IsNull() || uuid.GetBuffer().IsZero()) uuid.Regenerate();
    VString name;
    inFile.GetPathRef().GetFileName(name, false);
    VRefPtr<VDBZqBase> base = VRefPtr<VDBZqBase>::Adopt(new VDBZqBase(this, uuid, name, inIntlMgr));
    DBZqStoreOpenOptions options;
    options.fCreate = true;
    options.fKind = IDBZqStore::kStructureFile;
    options.fCollator = base->_Collator();
    VError err = VE_OK;
    std::unique_ptr<IDBZqStore> store = OpenDBZqStore(DBZqPosixPath(inFile), options, err);
    if (store == nullptr) {
        if (outError != nullptr) *outError = err;
        return nullptr;
    }
    _ApplySettings(store.get());
    err = base->_AttachStructureStore(std::move(store), true, inAnalysedDefinition);
    if (outError != nullptr) *outError = err;
    if (err != VE_OK) {
        base->Close();
        return nullptr;
    }
    (void)inFlags;
    return base.Forget();
}

CDBZqBase* VDBZqManager::OpenBase(const VFile& inFile, uint32_t inFlags, VError* outError, EDBZqFileAccess inAccess) {
    bool readOnly = (inFlags & DBZQ_OPEN_READ_ONLY) != 0 || inAccess != DBZQ_ACCESS_READ_WRITE;
    std::string path = DBZqPosixPath(inFile);
    // The structure's UUID and dialect come from the file before the base exists.
    IDBZqStore::EFileKind kind;
    int32_t format = 0;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> meta;
    VError err = PeekDBZqStore(path, kind, format, meta);
    if (err == VE_OK && kind != IDBZqStore::kStructureFile) err = DBZqThrow(VE_DBZQ_DATA_FILE_UNUSABLE);
    VUUID uuid;
    DialectCode dialect = DC_NONE;
    uint8_t options = 1;
    for (auto& entry : meta) {
        if (entry.first == "uuid" && entry.second.size() == 16) {
            VUUIDBuffer buffer;
            std::memcpy(buffer.fBytes, entry.second.data(), 16);
            uuid.FromBuffer(buffer);
        } else if (entry.first == "collation" && entry.second.size() == 5) {
            std::memcpy(&dialect, entry.second.data(), 4);
            options = entry.second[4];
        }
    }
    if (err != VE_OK) {
        if (outError != nullptr) *outError = err;
        return nullptr;
    }
    VRefPtr<VIntlMgr> intl;
    if (dialect != DC_NONE) {
        StErrorContextInstaller quiet(false, true);
        intl = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(dialect, dialect, options));
    }
    VString name;
    inFile.GetPathRef().GetFileName(name, false);
    VRefPtr<VDBZqBase> base =
        VRefPtr<VDBZqBase>::Adopt(new VDBZqBase(this, uuid, name, intl ? intl.Get() : VIntlMgr::GetDefaultMgr()));
    DBZqStoreOpenOptions openOptions;
    openOptions.fReadOnly = readOnly;
    openOptions.fCollator = base->_Collator();
    std::unique_ptr<IDBZqStore> store = OpenDBZqStore(path, openOptions, err);
    if (store == nullptr) {
        if (outError != nullptr) *outError = err;
        return nullptr;
    }
    if (store->GetFormatVersion() > 1 && (inFlags & DBZQ_OPEN_NEWER_MINOR_ALLOWED) == 0) {
        err = DBZqThrow(VE_DBZQ_DATA_FILE_UNUSABLE);
        if (outError != nullptr) *outError = err;
        return nullptr;
    }
    _ApplySettings(store.get());
    base->fReadOnly = readOnly;
    err = base->_AttachStructureStore(std::move(store), false, nullptr);
    if (outError != nullptr) *outError = err;
    if (err != VE_OK) {
        base->Close();
        return nullptr;
    }
    return base.Forget();
}

CDBZqBase* VDBZqManager::OpenRemoteBase(const VString&, VError* outError) {
    VError err = DBZqThrow(VE_DBZQ_NOT_AVAILABLE);
    if (outError != nullptr) *outError = err;
    return nullptr;
}

VValueBag* VDBZqManager::ReadStoredProperties(const VFile& inFile, VUUID* outUUID, int32_t* outFormatVersion,
                                              VError* outError) {
    IDBZqStore::EFileKind kind;
    int32_t format = 0;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> meta;
    VError err = PeekDBZqStore(DBZqPosixPath(inFile), kind, format, meta);
    if (outError != nullptr) *outError = err;
    if (outFormatVersion != nullptr) *outFormatVersion = format;
    if (err != VE_OK) return nullptr;
    VUUID uuid, dataUUID;
    VValueBag* extra = nullptr;
    for (auto& entry : meta) {
        if ((entry.first == "uuid" || entry.first == "data_uuid") && entry.second.size() == 16) {
            VUUIDBuffer buffer;
            std::memcpy(buffer.fBytes, entry.second.data(), 16);
            (entry.first == "uuid" ? uuid : dataUUID).FromBuffer(buffer);
        } else if (entry.first == "extra" && kind == IDBZqStore::kStructureFile) {
            extra = DBZqBagFromBytes(entry.second);
        }
    }
    if (kind == IDBZqStore::kDataFile) {
        if (outUUID != nullptr) *outUUID = dataUUID;
        auto* bag = new VValueBag;
        auto* journal = new VValueBag;
        journal->SetAttribute(LogFileBagKey::filepath, VString(""));
        journal->SetAttribute(LogFileBagKey::datalink, dataUUID);
        bag->AddElement(LogFileBagKey::journal_file, journal);
        journal->Release();
        return bag;
    }
    if (outUUID != nullptr) *outUUID = uuid;
    return extra != nullptr ? extra : new VValueBag;
}

VError VDBZqManager::CheckName(const VString& inName, int32_t inKind, const CDBZqBase* inBase, const CDBZqTable* inTable) {
    // Names must be usable in the language: not empty, at most 31 units, no leading digit or
    // blank, and none of the characters that the language's syntax gives a meaning to.
    static const char16_t kForbidden[] = u":;,.*()[]{}<>=+-/\\\"'!?&|#%^~`@$";
    VIndex length = inName.GetLength();
    bool bad = length == 0 || length > 31;
    for (VIndex i = 0; !bad && i < length; ++i) {
        UniChar c = inName.GetCPointer()[i];
        if (c < 0x20 || (i == 0 && (c == u' ' || (c >= u'0' && c <= u'9')))) bad = true;
        for (const char16_t* f = kForbidden; !bad && *f != 0; ++f)
            if (c == *f) bad = true;
    }
    if (!bad && inName.GetCPointer()[length - 1] == u' ') bad = true;
    if (bad) return DBZqThrow(VE_DBZQ_INVALID_NAME);
    if (inKind == 1 && inBase != nullptr) {
        VRefPtr<CDBZqTable> other = VRefPtr<CDBZqTable>::Adopt(inBase->RetainTableByName(inName));
        if (other && other.Get() != inTable) return DBZqThrow(VE_DBZQ_NAME_ALREADY_USED);
    } else if (inKind == 2 && inTable != nullptr) {
        VRefPtr<CDBZqField> other = VRefPtr<CDBZqField>::Adopt(inTable->RetainFieldByName(inName));
        if (other) return DBZqThrow(VE_DBZQ_NAME_ALREADY_USED);
    }
    return VE_OK;
}

void* VDBZqManager::OpenRawData(const VFile&, const VFile&, VError* outError) {
    VError err = DBZqThrow(VE_DBZQ_NOT_AVAILABLE);
    if (outError != nullptr) *outError = err;
    return nullptr;
}

CDBZqContext* VDBZqManager::NewContext(VValueBag* inUserInfo, void* inLanguageContext, bool inLocal) {
    return new VDBZqContext(VUUID(true), inUserInfo, inLanguageContext, inLocal);
}

CDBZqContext* VDBZqManager::NewContextWithUUID(const VUUID& inUUID, VValueBag* inUserInfo, void* inLanguageContext,
                                               bool inLocal) {
    return new VDBZqContext(inUUID, inUserInfo, inLanguageContext, inLocal);
}

void VDBZqManager::FlushAll(bool inWait, bool inEmptyCache, int32_t inOrigin) {
    std::vector<VRefPtr<VDBZqBase>> bases;
    {
        StLocker<VCriticalSection> locker(fLock);
        for (VDBZqBase* base : fBases)
            if (base->TryRetain()) bases.push_back(VRefPtr<VDBZqBase>::Adopt(base));
    }
    for (auto& base : bases) {
        base->Flush(inWait, inOrigin);
        if (inEmptyCache) base->EmptyCache();
    }
    _LogFlush(inOrigin);
}

int64_t VDBZqManager::GetBestCacheSize(int64_t inMaximum, int64_t inMinimum, int64_t inReserved, int32_t inPercent) {
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    int64_t physical = pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize : int64_t(1) << 31;
    int64_t size = (physical - inReserved) / 100 * (inPercent > 0 ? inPercent : 50);
    if (inMaximum > 0 && size > inMaximum) size = inMaximum;
    if (size < inMinimum) size = inMinimum;
    if (size < kMinimumCacheSize) size = kMinimumCacheSize;
    return size;
}

int64_t VDBZqManager::SetCacheSize(int64_t inSize) {
    std::vector<VRefPtr<VDBZqBase>> bases;
    {
        StLocker<VCriticalSection> locker(fLock);
        fCacheSize = inSize;
        for (VDBZqBase* base : fBases)
            if (base->TryRetain()) bases.push_back(VRefPtr<VDBZqBase>::Adopt(base));
    }
    for (auto& base : bases) {
        StLocker<VCriticalSection> locker(base->fLock);
        if (base->fDataStore) _ApplySettings(base->fDataStore.get());
        if (base->fStructureStore) _ApplySettings(base->fStructureStore.get());
    }
    // The store's cache is advisory: what was asked is what is granted.
    return inSize;
}

int64_t VDBZqManager::GetCacheSize() const {
    StLocker<VCriticalSection> locker(fLock);
    return fCacheSize;
}

void VDBZqManager::SetFlushThreshold(int64_t inBytes) {
    StLocker<VCriticalSection> locker(fLock);
    fFlushThreshold = inBytes;
}

int64_t VDBZqManager::GetFlushThreshold() const {
    StLocker<VCriticalSection> locker(fLock);
    return fFlushThreshold;
}

void VDBZqManager::SetFlushDelay(int32_t inMilliseconds) {
    {
        StLocker<VCriticalSection> locker(fLock);
        fFlushDelay = inMilliseconds < 0 ? 0 : inMilliseconds;
    }
    {
        std::lock_guard<std::mutex> guard(fTimer->fMutex);
        fTimer->fDelay = inMilliseconds < 0 ? 0 : inMilliseconds;
    }
    fTimer->fChanged.notify_all();
}

int32_t VDBZqManager::GetFlushDelay() const {
    StLocker<VCriticalSection> locker(fLock);
    return fFlushDelay;
}

void VDBZqManager::SetFlushPeriod(int32_t inMilliseconds) {
    StLocker<VCriticalSection> locker(fLock);
    fFlushPeriod = inMilliseconds;
}

int32_t VDBZqManager::GetFlushPeriod() const {
    StLocker<VCriticalSection> locker(fLock);
    return fFlushPeriod;
}

void VDBZqManager::SetMinSizeToFree(int64_t inBytes) {
    StLocker<VCriticalSection> locker(fLock);
    fMinSizeToFree = inBytes;
}

int64_t VDBZqManager::GetMinSizeToFree() const {
    StLocker<VCriticalSection> locker(fLock);
    return fMinSizeToFree;
}

void VDBZqManager::SetIntOption(int32_t inWhich, int32_t inValue) {
    StLocker<VCriticalSection> locker(fLock);
    if (inWhich == 1 || inWhich == 2) fIntOptions[inWhich - 1] = inValue;
}

int32_t VDBZqManager::GetIntOption(int32_t inWhich) const {
    StLocker<VCriticalSection> locker(fLock);
    return inWhich == 1 || inWhich == 2 ? fIntOptions[inWhich - 1] : 0;
}

void VDBZqManager::SetProgressIndicators(VProgressIndicator* inFlush, VProgressIndicator* inIndexes) {
    StLocker<VCriticalSection> locker(fLock);
    fFlushProgress.Set(inFlush);
    fIndexProgress.Set(inIndexes);
}

VError VDBZqManager::StartCacheLog(const VFile& inFile, int32_t inLevel) {
    std::string path = DBZqPosixPath(inFile);
    FILE* f = std::fopen(path.c_str(), "a");
    if (f == nullptr) return DBZqThrow(VE_DBZQ_CANNOT_OPEN);
    std::fclose(f);
    StLocker<VCriticalSection> locker(fLock);
    fCacheLogPath = path;
    fCacheLogLevel = inLevel;
    return VE_OK;
}

void VDBZqManager::StopCacheLog() {
    StLocker<VCriticalSection> locker(fLock);
    fCacheLogPath.clear();
}

bool VDBZqManager::IsCacheLogStarted() const {
    StLocker<VCriticalSection> locker(fLock);
    return !fCacheLogPath.empty();
}

void VDBZqManager::_ApplySettings(IDBZqStore* inStore) const {
    inStore->SetCacheSize(fCacheSize);
    inStore->SetCheckpointThreshold(fFlushThreshold);
}

void VDBZqManager::_LogFlush(int32_t inOrigin) {
    StLocker<VCriticalSection> locker(fLock);
    ++fFlushCount;
    if (fCacheLogPath.empty()) return;
    if (FILE* f = std::fopen(fCacheLogPath.c_str(), "a")) {
        std::fprintf(f, "flush %lld origin %d bases %zu cache %lld\n", static_cast<long long>(fFlushCount),
                     int(inOrigin), fBases.size(), static_cast<long long>(fCacheSize));
        std::fclose(f);
    }
}
