// The process-wide registry of components by four-character type, provided by creator functions
// or by component libraries (.so files exporting "Main", "GetNthComponentType", "CreateComponent").
// Lock order: instances, types under check, type table. Created components are remembered
// without a reference: a component removes itself with UnRegisterComponentInstance before dying.
#pragma once

#include <cstdint>
#include <vector>

#include "nuxo/Kernel.h"
#include "nuxo/VFilePath.h"

namespace nuxo {

class VFolder;
class VLibrary;

// The interface of every component; the slot order is shared with component libraries.
class CComponent {
public:
    virtual void Retain() = 0;
    virtual void Release() = 0;
    // Not used by the registry.
    virtual VLibrary* GetComponentLibrary() const { return nullptr; }
    // A requirements record allocated with VMemory::NewPtr, freed by the caller; null when none.
    virtual void* GetComponentRequirements() const = 0;
    virtual OsType GetComponentType() const = 0;
    virtual OsType GetComponentGroup() const = 0;

protected:
    virtual ~CComponent() = default;
};

// A requirements record: little-endian, laid out as a library builds it.
struct VComponentRequirement {
    uint32_t fType;
    uint32_t fMinimumVersion;  // 0xFFFFFFFF: any version
};
struct VComponentRequirementsHeader {
    uint32_t fFormatVersion;  // at least 0x10000
    uint32_t fSize;           // bytes of the whole record, at least 52
    uint8_t fUnused1[12];
    uint32_t fComponentVersion;
    uint8_t fUnused2[16];
    int32_t fCount;
    // fCount VComponentRequirement follow.
};
static_assert(sizeof(VComponentRequirementsHeader) == 44);

using CComponentCreator = CComponent* (*)(OsType type, OsType group);
using ComponentMainProc = void (*)(OsType reason, VLibrary* library);
using ComponentGetTypeProc = bool (*)(int32_t index, OsType& outType);
using ComponentCreateProc = CComponent* (*)(OsType type, OsType group);

constexpr const char* kDEFAULT_MAIN_SYMBOL = "Main";
constexpr const char* kDEFAULT_GET_TYPES_SYMBOL = "GetNthComponentType";
constexpr const char* kDEFAULT_CREATE_SYMBOL = "CreateComponent";
constexpr const char* kDEFAULT_LOCK_SYMBOL = "Lock";
constexpr const char* kDEFAULT_UNLOCK_SYMBOL = "UnLock";
constexpr const char* kDEFAULT_CAN_UNLOAD_SYMBOL = "CanUnloadLibrary";
// Any group.
constexpr OsType kCOMPONENT_GROUP_ANY = MakeOsType("BBBB");

class VComponentManager {
public:
    static bool Init();
    static void DeInit();
    static bool IsInitialized() { return sIsInitialized; }

    static VError RegisterComponentLibrary(const VFilePath& path);
    static VError UnRegisterComponentLibrary(const VFilePath& path);
    static VError RegisterComponentCreator(OsType type, CComponentCreator creator, bool replace = false);
    static VError UnRegisterComponentCreator(OsType type, CComponentCreator creator);
    static VError UnRegisterComponentType(OsType type);

    static CComponent* RetainComponent(OsType type, OsType group = kCOMPONENT_GROUP_ANY);
    static CComponent* RetainUniqueComponent(OsType type, OsType group = kCOMPONENT_GROUP_ANY, bool skipCheck = false);
    static bool RetainComponentsOfFamily(OsType group, std::vector<CComponent*>* outComponents);
    static bool IsComponentAvailable(OsType type);
    static VError RegisterComponentInstance(CComponent* component);
    static VError UnRegisterComponentInstance(CComponent* component);
    static bool CheckComponentRequirements(CComponent* component, bool keep);
    // Checks are made afresh each time, so there is no record to drop.
    static void ResetComponentRequirements(OsType, bool) {}

    // The dialect of the localization folders ("<language>.lproj") that best fits: inPreferred,
    // or when it is 0 the system's preferred language among the main bundle's localizations;
    // else US English when there is such a folder; else the last one whose name converts.
    // With inResources the folder is a bundle searched in Contents/Resources. Works without Init;
    // DC_SYSTEM for a null or missing folder, or when no folder name converts.
    static DialectCode GetLocalizationLanguage(const VFolder* folder, bool inResources, DialectCode inPreferred);

private:
    static bool sIsInitialized;
};

}  // namespace nuxo
