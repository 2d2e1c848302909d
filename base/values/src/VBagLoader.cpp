// The bag loader and the library's own typed key. The map from old to new UUIDs is filled by
// GetUUID, in the order objects are loaded, and read by ResolveUUID.
#include "nuxo/VBagLoader.h"

#include <new>

namespace nuxo {

namespace BagKeys {
// A null UUID of its own rather than a copy of VUUID::sNullUUID, which may not be built yet.
const StBagKeyWithDefault<VUUID, VUUID> uuid(VValueBag::kUUIDName, VUUID());
}  // namespace BagKeys

VBagLoader::VBagLoader(bool regenerateUUIDs, bool secondOption)
    : fRegenerateUUIDs(regenerateUUIDs), fSecondOption(secondOption) {}

bool VBagLoader::GetUUID(const VValueBag& bag, VUUID& outUUID) {
    if (!fRegenerateUUIDs) {
        if (bag.GetAttribute(BagKeys::uuid, outUUID)) return true;
        outUUID.Clear();
        outUUID.Regenerate();
        return false;
    }
    VUUID old;
    if (!bag.GetAttribute(BagKeys::uuid, old)) {
        outUUID.Regenerate();
        return false;
    }
    if (old.IsNull()) {
        outUUID.Regenerate();
        return true;
    }
    auto found = fUUIDMap.find(old);
    if (found != fUUIDMap.end()) {
        outUUID.FromVUUID(found->second);
        return true;
    }
    outUUID.Regenerate();
    try {
        fUUIDMap.emplace(old, outUUID);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool VBagLoader::ResolveUUID(VUUID& ioUUID) const {
    if (!fRegenerateUUIDs) return true;
    auto found = fUUIDMap.find(ioUUID);
    if (found == fUUIDMap.end()) return false;
    ioUUID.FromVUUID(found->second);
    return true;
}

}  // namespace nuxo
