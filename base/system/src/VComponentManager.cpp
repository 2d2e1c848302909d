// The component registry. Its tables exist between Init and DeInit; every lock is a recursive
// task lock, so creators may call back into the registry. A requirements record is trusted only
// as far as the memory block that holds it: its declared size and count must fit inside.
#include "nuxo/VComponentManager.h"

#include <algorithm>
#include <cstring>

#include "nuxo/VCppMemMgr.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VFileError.h"
#include "nuxo/VLibrary.h"
#include "nuxo/VMemory.h"
#include "nuxo/VObject.h"
#include "nuxo/VSyncObject.h"

namespace nuxo {

bool VComponentManager::sIsInitialized = false;

namespace {

struct Entry {
    OsType fType;
    CComponentCreator fCreator;
    VLibrary* fLibrary;
};

struct Registry {
    std::vector<Entry> fTypes;
    std::vector<CComponent*> fInstances;
    std::vector<OsType> fUnderCheck;
    VCriticalSection fTypesLock, fInstancesLock, fChecksLock, fUnderCheckLock;
};

Registry* sRegistry = nullptr;

using Lock = StLocker<VCriticalSection>;

Entry* FindType(OsType type) {
    for (Entry& entry : sRegistry->fTypes)
        if (entry.fType == type) return &entry;
    return nullptr;
}

// The record's header and requirements, copied out when they lie inside its block.
bool ReadRequirements(const void* record, VComponentRequirementsHeader& outHeader,
                      std::vector<VComponentRequirement>& outList) {
    if (record == nullptr) return false;
    size_t blockSize = VObject::sCppMemMgr->GetPtrSize(static_cast<const char*>(record));
    if (blockSize < sizeof(VComponentRequirementsHeader)) return false;
    memcpy(&outHeader, record, sizeof(outHeader));
    if (outHeader.fFormatVersion < 0x10000 || outHeader.fSize < 52 || outHeader.fSize > blockSize) return false;
    if (outHeader.fCount < 0) return false;
    size_t room = (outHeader.fSize - sizeof(VComponentRequirementsHeader)) / sizeof(VComponentRequirement);
    if (size_t(outHeader.fCount) > room) return false;
    outList.resize(size_t(outHeader.fCount));
    if (outHeader.fCount > 0)
        memcpy(outList.data(), static_cast<const char*>(record) + sizeof(VComponentRequirementsHeader),
               outList.size() * sizeof(VComponentRequirement));
    return true;
}

}  // namespace

bool VComponentManager::Init() {
    if (sIsInitialized) return true;
    sRegistry = new Registry;
    sIsInitialized = true;
    return true;
}

void VComponentManager::DeInit() {
    sIsInitialized = false;
    delete sRegistry;
    sRegistry = nullptr;
}

VError VComponentManager::RegisterComponentLibrary(const VFilePath& path) {
    if (!sIsInitialized) {
        _ThrowError(VE_COMPONENT_MANAGER_NOT_INITIALIZED);
        return VE_COMPONENT_MANAGER_NOT_INITIALIZED;
    }
    {
        Lock lock(sRegistry->fTypesLock);
        for (const Entry& entry : sRegistry->fTypes) {
            if (entry.fLibrary != nullptr && entry.fLibrary->IsSameFile(path)) {
                _ThrowError(VE_COMPONENT_ALREADY_REGISTERED);
                return VE_COMPONENT_ALREADY_REGISTERED;
            }
        }
    }
    auto* library = new VLibrary(path);
    if (!library->Load()) {
        VFileError::Throw(path, VE_COMPONENT_CANNOT_LOAD_LIBRARY, 0);
        library->Release();
        return VE_MEMORY_FULL;
    }
    auto main = reinterpret_cast<ComponentMainProc>(library->GetProcAddress(VString(kDEFAULT_MAIN_SYMBOL)));
    auto getType = reinterpret_cast<ComponentGetTypeProc>(library->GetProcAddress(VString(kDEFAULT_GET_TYPES_SYMBOL)));
    auto create = library->GetProcAddress(VString(kDEFAULT_CREATE_SYMBOL));
    if (main == nullptr || getType == nullptr || create == nullptr) {
        library->Release();
        return VE_COMPONENT_BAD_LIBRARY;
    }
    {
        Lock types(sRegistry->fTypesLock);
        Lock checks(sRegistry->fChecksLock);
        main(MakeOsType("regs"), library);
        OsType type = 0;
        for (int32_t n = 1; getType(n, type); ++n) {
            if (Entry* entry = FindType(type)) {
                if (entry->fLibrary != nullptr) entry->fLibrary->Release();
                entry->fLibrary = library;
            } else {
                sRegistry->fTypes.push_back(Entry{type, nullptr, library});
            }
            library->Retain();
            ResetComponentRequirements(type, false);
        }
    }
    library->Release();
    return VE_OK;
}

VError VComponentManager::UnRegisterComponentLibrary(const VFilePath& path) {
    if (!sIsInitialized) return VE_COMPONENT_MANAGER_NOT_INITIALIZED;
    Lock types(sRegistry->fTypesLock);
    Lock checks(sRegistry->fChecksLock);
    bool matched = false;
    auto& table = sRegistry->fTypes;
    for (size_t i = table.size(); i-- > 0;) {
        VLibrary* library = table[i].fLibrary;
        if (library == nullptr || !library->IsSameFile(path)) continue;
        if (!matched) {
            auto main = reinterpret_cast<ComponentMainProc>(library->GetProcAddress(VString(kDEFAULT_MAIN_SYMBOL)));
            if (main != nullptr) main(MakeOsType("leav"), nullptr);
            matched = true;
        }
        if (table[i].fCreator != nullptr) {
            table[i].fLibrary = nullptr;
        } else {
            OsType type = table[i].fType;
            table.erase(table.begin() + ptrdiff_t(i));
            ResetComponentRequirements(type, true);
        }
        library->Release();
    }
    return matched ? VE_OK : VE_COMPONENT_UNKNOWN_LIBRARY;
}

VError VComponentManager::RegisterComponentCreator(OsType type, CComponentCreator creator, bool replace) {
    if (!sIsInitialized) return VE_COMPONENT_MANAGER_NOT_INITIALIZED;
    Lock lock(sRegistry->fTypesLock);
    Entry* entry = FindType(type);
    if (entry == nullptr) {
        sRegistry->fTypes.push_back(Entry{type, creator, nullptr});
    } else {
        if (!replace && entry->fCreator == creator) return VE_COMPONENT_ALREADY_REGISTERED;
        entry->fCreator = creator;
    }
    ResetComponentRequirements(type, false);
    return VE_OK;
}

VError VComponentManager::UnRegisterComponentCreator(OsType type, CComponentCreator creator) {
    if (!sIsInitialized) return VE_COMPONENT_MANAGER_NOT_INITIALIZED;
    Lock lock(sRegistry->fTypesLock);
    Entry* entry = FindType(type);
    if (entry == nullptr || entry->fCreator != creator) return VE_COMPONENT_UNKNOWN_LIBRARY;
    if (entry->fLibrary != nullptr)
        entry->fCreator = nullptr;
    else
        sRegistry->fTypes.erase(sRegistry->fTypes.begin() + (entry - sRegistry->fTypes.data()));
    ResetComponentRequirements(type, true);
    return VE_OK;
}

VError VComponentManager::UnRegisterComponentType(OsType type) {
    if (!sIsInitialized) return VE_COMPONENT_MANAGER_NOT_INITIALIZED;
    Lock lock(sRegistry->fTypesLock);
    Entry* entry = FindType(type);
    if (entry == nullptr) return VE_COMPONENT_UNKNOWN_TYPE;
    VLibrary* library = entry->fLibrary;
    sRegistry->fTypes.erase(sRegistry->fTypes.begin() + (entry - sRegistry->fTypes.data()));
    if (library != nullptr) library->Release();
    return VE_OK;
}

CComponent* VComponentManager::RetainComponent(OsType type, OsType group) {
    if (!sIsInitialized) return nullptr;
    Lock lock(sRegistry->fInstancesLock);
    for (CComponent* component : sRegistry->fInstances) {
        if (component->GetComponentType() == type &&
            (group == kCOMPONENT_GROUP_ANY || component->GetComponentGroup() == group)) {
            component->Retain();
            return component;
        }
    }
    CComponent* component = RetainUniqueComponent(type, group, false);
    if (component != nullptr) RegisterComponentInstance(component);
    return component;
}

CComponent* VComponentManager::RetainUniqueComponent(OsType type, OsType group, bool skipCheck) {
    if (!sIsInitialized) return nullptr;
    CComponent* component = nullptr;
    {
        Lock lock(sRegistry->fTypesLock);
        Entry* entry = FindType(type);
        if (entry == nullptr) return nullptr;
        if (entry->fCreator != nullptr) {
            component = entry->fCreator(type, group);
        } else if (entry->fLibrary != nullptr) {
            auto create = reinterpret_cast<ComponentCreateProc>(
                entry->fLibrary->GetProcAddress(VString(kDEFAULT_CREATE_SYMBOL)));
            if (create != nullptr) component = create(type, group);
        }
    }
    if (component != nullptr && !skipCheck && !CheckComponentRequirements(component, false)) {
        component->Release();
        return nullptr;
    }
    return component;
}

bool VComponentManager::RetainComponentsOfFamily(OsType group, std::vector<CComponent*>* outComponents) {
    if (!sIsInitialized || outComponents == nullptr) return false;
    std::vector<OsType> types;
    {
        Lock lock(sRegistry->fTypesLock);
        for (const Entry& entry : sRegistry->fTypes) types.push_back(entry.fType);
    }
    for (OsType type : types)
        if (CComponent* component = RetainComponent(type, group)) outComponents->push_back(component);
    return true;
}

bool VComponentManager::IsComponentAvailable(OsType type) {
    return sIsInitialized && FindType(type) != nullptr;
}

VError VComponentManager::RegisterComponentInstance(CComponent* component) {
    if (!sIsInitialized) return VE_COMPONENT_MANAGER_NOT_INITIALIZED;
    if (component == nullptr) return VE_STREAM_BEFORE_START;  // 'nuxo' 3: invalid parameter
    Lock lock(sRegistry->fInstancesLock);
    auto& list = sRegistry->fInstances;
    if (std::find(list.begin(), list.end(), component) != list.end()) return VE_COMPONENT_ALREADY_REGISTERED;
    list.push_back(component);
    return VE_OK;
}

VError VComponentManager::UnRegisterComponentInstance(CComponent* component) {
    if (!sIsInitialized) return VE_COMPONENT_MANAGER_NOT_INITIALIZED;
    if (component == nullptr) return VE_STREAM_BEFORE_START;
    Lock lock(sRegistry->fInstancesLock);
    auto& list = sRegistry->fInstances;
    auto found = std::find(list.begin(), list.end(), component);
    if (found == list.end()) return VE_COMPONENT_UNKNOWN_TYPE;
    list.erase(found);
    return VE_OK;
}

bool VComponentManager::CheckComponentRequirements(CComponent* component, bool keep) {
    if (!sIsInitialized || component == nullptr) return false;
    OsType type = component->GetComponentType();
    Lock lock(sRegistry->fUnderCheckLock);
    auto& underCheck = sRegistry->fUnderCheck;
    underCheck.push_back(type);
    auto isUnderCheck = [&](OsType t) { return std::find(underCheck.begin(), underCheck.end(), t) != underCheck.end(); };

    void* record = component->GetComponentRequirements();
    VComponentRequirementsHeader header;
    std::vector<VComponentRequirement> requirements;
    bool met = ReadRequirements(record, header, requirements);
    if (record != nullptr) VMemory::DisposePtr(record);

    std::vector<CComponent*> held;
    for (size_t i = 0; met && i < requirements.size(); ++i) {
        const VComponentRequirement& need = requirements[i];
        if (need.fType == type) continue;
        bool cycle = isUnderCheck(need.fType);
        if (cycle) continue;
        CComponent* required = RetainUniqueComponent(need.fType, kCOMPONENT_GROUP_ANY, cycle);
        if (required == nullptr) {
            met = false;
            break;
        }
        if (need.fMinimumVersion != 0xFFFFFFFFu) {
            void* theirs = required->GetComponentRequirements();
            VComponentRequirementsHeader theirHeader;
            std::vector<VComponentRequirement> unused;
            if (theirs != nullptr && ReadRequirements(theirs, theirHeader, unused) &&
                theirHeader.fComponentVersion < need.fMinimumVersion)
                met = false;
            if (theirs != nullptr) VMemory::DisposePtr(theirs);
        }
        if (keep)
            held.push_back(required);
        else
            required->Release();
    }
    if (!met)
        for (CComponent* c : held) c->Release();
    underCheck.erase(std::find(underCheck.begin(), underCheck.end(), type));
    return met;
}

}  // namespace nuxo
