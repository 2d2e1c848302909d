// The manager's chain, its searches, and the table of containers by file number.
#include "CPseudoResManager.h"

#include "CPseudoResDBZq.h"
#include "dbzq/CDBZqBase.h"

#include <algorithm>
#include <atomic>
#include <mutex>

using namespace nuxo;

namespace {

// The table of containers lives as long as the program: containers may outlive any manager.
std::mutex& TableLock() {
    static std::mutex* sLock = new std::mutex;
    return *sLock;
}

std::vector<CPseudoResContainer*>& Table() {
    static auto* sTable = new std::vector<CPseudoResContainer*>;
    return *sTable;
}

std::atomic<CPseudoResManager*> sManager{nullptr};

}  // namespace

CPseudoResManager::~CPseudoResManager() {
    StLocker<VCriticalSection> locker(fLock);
    for (CPseudoResContainer* container : fAll) {
        container->fManager = nullptr;
        container->fNext = nullptr;
    }
    fAll.clear();
    fFirst = fCurrent = fStructure = nullptr;
}

CPseudoResManager* CPseudoResManager::InitManager() {
    static std::once_flag sOnce;
    std::call_once(sOnce, [] { sManager.store(new CPseudoResManager); });
    return sManager.load();
}

CPseudoResManager* CPseudoResManager::GetManager() { return sManager.load(); }

// ---- the table of containers

int16_t CPseudoResManager::RegisterResContainer(CPseudoResContainer* container) {
    std::lock_guard<std::mutex> guard(TableLock());
    std::vector<CPseudoResContainer*>& table = Table();
    auto free = std::find(table.begin(), table.end(), nullptr);
    if (free != table.end()) {
        *free = container;
        return int16_t(free - table.begin() + 1);
    }
    // File numbers are positive 16-bit values: past the last one a container gets none.
    if (table.size() >= size_t(INT16_MAX)) return 0;
    table.push_back(container);
    return int16_t(table.size());
}

void CPseudoResManager::_UnregisterResContainer(CPseudoResContainer* container) {
    std::lock_guard<std::mutex> guard(TableLock());
    std::vector<CPseudoResContainer*>& table = Table();
    const int16_t number = container->GetFileNumber();
    if (number >= 1 && size_t(number) <= table.size() && table[size_t(number) - 1] == container)
        table[size_t(number) - 1] = nullptr;
}

CPseudoResContainer* CPseudoResManager::FindFileByID(int16_t number) {
    std::lock_guard<std::mutex> guard(TableLock());
    const std::vector<CPseudoResContainer*>& table = Table();
    if (number < 1 || size_t(number) > table.size()) return nullptr;
    return table[size_t(number) - 1];
}

// ---- the chain

void CPseudoResManager::AddResFile(CPseudoResContainer* container) {
    if (container == nullptr) return;
    StLocker<VCriticalSection> locker(fLock);
    if (_InChain(container)) return;  // linked twice, the chain would loop
    container->fNext = fFirst;
    fFirst = container;
    fCurrent = container;
}

bool CPseudoResManager::_InChain(const CPseudoResContainer* container) const {
    for (const CPseudoResContainer* each = fFirst; each != nullptr; each = each->fNext)
        if (each == container) return true;
    return false;
}

void CPseudoResManager::SetCurFile(CPseudoResContainer* container) {
    StLocker<VCriticalSection> locker(fLock);
    if (container != nullptr && _InChain(container)) fCurrent = container;
}

CPseudoResContainer* CPseudoResManager::GetCurFile() const {
    StLocker<VCriticalSection> locker(fLock);
    return fCurrent;
}

void CPseudoResManager::SetDBResFalse(CPseudoResContainer* container) {
    StLocker<VCriticalSection> locker(fLock);
    fStructure = container;
    if (container != nullptr) container->SetFileKind(MakeOsType("BAS5"));
}

CPseudoResContainer* CPseudoResManager::GetDBResFile() const {
    StLocker<VCriticalSection> locker(fLock);
    return fStructure;
}

void CPseudoResManager::ResFileCreated(CPseudoResContainer* container) {
    StLocker<VCriticalSection> locker(fLock);
    fAll.push_back(container);
}

void CPseudoResManager::_ResFileDestroyed(CPseudoResContainer* container) {
    StLocker<VCriticalSection> locker(fLock);
    CPseudoResContainer* previous = nullptr;
    for (CPseudoResContainer* each = fFirst; each != nullptr; previous = each, each = each->fNext) {
        if (each != container) continue;
        if (previous != nullptr)
            previous->fNext = each->fNext;
        else
            fFirst = each->fNext;
        if (fCurrent == container) fCurrent = each->fNext != nullptr ? each->fNext : previous;
        break;
    }
    container->fNext = nullptr;
    if (fCurrent == container) fCurrent = nullptr;
    if (fStructure == container) fStructure = nullptr;
    std::erase(fAll, container);
}

// ---- by type and number

int16_t CPseudoResManager::AddRes(Handle data, uint32_t type, int32_t number, bool swappable) {
    StLocker<VCriticalSection> locker(fLock);
    if (fCurrent == nullptr) return kResNoCurrent;
    return fCurrent->AddResHandle(data, type, number, nullptr, swappable);
}

std::vector<int32_t>* CPseudoResManager::GetResIDList(uint32_t type) {
    StLocker<VCriticalSection> locker(fLock);
    return fCurrent == nullptr ? nullptr : fCurrent->GetResIDList(type);
}

int32_t CPseudoResManager::CountRes(uint32_t type) {
    StLocker<VCriticalSection> locker(fLock);
    return fCurrent == nullptr ? 0 : fCurrent->CountRes(type);
}

Handle CPseudoResManager::GetRes(uint32_t type, int32_t number, int16_t* outResult) {
    int16_t result = kResNotFound;
    Handle found = nullptr;
    {
        StLocker<VCriticalSection> locker(fLock);
        for (CPseudoResContainer* each = fCurrent; each != nullptr && found == nullptr; each = each->fNext)
            found = each->GetRes(type, number, &result);
    }
    if (outResult != nullptr) *outResult = result;
    return found;
}

int32_t CPseudoResManager::GetResSize(uint32_t type, int32_t number) {
    StLocker<VCriticalSection> locker(fLock);
    int32_t size = 0;
    for (CPseudoResContainer* each = fCurrent; each != nullptr; each = each->fNext) {
        size = each->GetResSize(type, number);
        if (size >= 0) break;
    }
    return size;
}

int32_t CPseudoResManager::GetResID(uint32_t type, const VString& name) {
    StLocker<VCriticalSection> locker(fLock);
    for (CPseudoResContainer* each = fCurrent; each != nullptr; each = each->fNext)
        if (int32_t number = each->GetResID(type, name); number != 0) return number;
    return 0;
}

int16_t CPseudoResManager::GetResName(uint32_t type, int32_t number, VString& outName) {
    outName.Clear();
    StLocker<VCriticalSection> locker(fLock);
    for (CPseudoResContainer* each = fCurrent; each != nullptr; each = each->fNext)
        if (each->GetResName(type, number, outName) != kResNotFound) return kResOK;
    return kResNotFound;
}

int16_t CPseudoResManager::SetResName(uint32_t type, int32_t number, const VString& name) {
    StLocker<VCriticalSection> locker(fLock);
    for (CPseudoResContainer* each = fCurrent; each != nullptr; each = each->fNext) {
        int16_t result = kResOK;
        if (each->GetRes(type, number, &result) != nullptr) return each->SetResName(type, number, name);
    }
    return kResNotFound;
}

CPseudoResContainer* CPseudoResManager::FindID(uint32_t type, int32_t number) const {
    StLocker<VCriticalSection> locker(fLock);
    for (CPseudoResContainer* each = fCurrent; each != nullptr; each = each->fNext)
        if (each->FindID(type, number)) return each;
    return nullptr;
}

Handle CPseudoResManager::GetResConnect(uint32_t type, int32_t number) {
    StLocker<VCriticalSection> locker(fLock);
    CPseudoResContainer* holder = FindID(type, number);
    return holder == nullptr ? nullptr : holder->GetResConnect(type, number);
}

int16_t CPseudoResManager::RemoveResource(uint32_t type, int32_t number) {
    CPseudoResContainer* holder = FindID(type, number);
    return holder == nullptr ? kResNotFound : holder->RemoveResource(type, number);
}

int16_t CPseudoResManager::GetResStamp(uint32_t type, int32_t number, uint32_t& outStamp) {
    CPseudoResContainer* holder = FindID(type, number);
    if (holder == nullptr) {
        outStamp = 0;
        return kResNoHolder;
    }
    return holder->GetResStamp(type, number, outStamp);
}

bool CPseudoResManager::GetResModificationTime(uint32_t type, int32_t number, VTime& outTime) {
    CPseudoResContainer* holder = FindID(type, number);
    return holder != nullptr && holder->GetResModificationTime(type, number, outTime);
}

// ---- by handle

CPseudoResContainer* CPseudoResManager::FindRes(Handle data) const {
    if (data == nullptr) return nullptr;
    StLocker<VCriticalSection> locker(fLock);
    for (CPseudoResContainer* each : fAll)
        if (each->FindRes(data)) return each;
    return nullptr;
}

int16_t CPseudoResManager::WriteResource(Handle data) {
    CPseudoResContainer* holder = FindRes(data);
    return holder == nullptr ? kResNoHolder : holder->WriteResource(data);
}

bool CPseudoResManager::GetResInfo(Handle data, int32_t* outNumber, uint32_t* outType) {
    CPseudoResContainer* holder = FindRes(data);
    if (holder != nullptr) return holder->GetResInfo(data, outNumber, outType);
    if (outType != nullptr) *outType = MakeOsType("!!!!");
    if (outNumber != nullptr) *outNumber = -10000;
    return false;
}

bool CPseudoResManager::ReloadRes(Handle data) {
    CPseudoResContainer* holder = FindRes(data);
    return holder != nullptr && holder->ReloadRes(data);
}

void CPseudoResManager::ActionRes(Handle data, int16_t action) {
    if (CPseudoResContainer* holder = FindRes(data)) holder->ActionRes(data, action);
}

// ---- opening

CPseudoResDBZq* CPseudoResManager::OpenDBZq(VFile* file, CDBZqBase* base, bool readOnly) {
    constexpr const char* kTag = "CPseudoResManager::OpenDBZq";
    if (base != nullptr && !base->TryRetain()) return nullptr;
    auto* store = new CPseudoResDBZq(file, readOnly, this, base, false);
    if (store->Init(true, true, true) != kResOK) {
        delete store;
        store = nullptr;
    }
    if (base != nullptr) base->Release(kTag);
    return store;
}
