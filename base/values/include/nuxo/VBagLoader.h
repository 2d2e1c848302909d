// The options handed to objects that load themselves from bags (IBaggable). With regeneration on,
// every object gets a new UUID as it is loaded, and references to the old UUIDs are translated
// through the loader's map, so that re-created objects keep pointing at one another.
#pragma once

#include <map>

#include "nuxo/VBagKey.h"
#include "nuxo/VObject.h"
#include "nuxo/VUUID.h"

namespace nuxo {

namespace BagKeys {
// The attribute "uuid", read as a UUID; null when absent.
extern const StBagKeyWithDefault<VUUID, VUUID> uuid;
}  // namespace BagKeys

class VBagLoader : public VObject {
public:
    VBagLoader(bool regenerateUUIDs, bool secondOption);

    bool IsRegenerateUUIDs() const { return fRegenerateUUIDs; }
    void SetRegenerateUUIDs(bool on) { fRegenerateUUIDs = on; }
    // Options carried for the code that consumes the loader; the base library reads none of them.
    bool IsSecondOption() const { return fSecondOption; }
    void SetSecondOption(bool on) { fSecondOption = on; }
    bool IsThirdOption() const { return fThirdOption; }
    void SetThirdOption(bool on) { fThirdOption = on; }
    bool IsFourthOption() const { return fFourthOption; }
    void SetFourthOption(bool on) { fFourthOption = on; }

    // The UUID of the object the bag describes: its "uuid" attribute, or the new UUID that attribute
    // maps to when regenerating. False when no usable "uuid" was found; outUUID then holds a fresh one.
    bool GetUUID(const VValueBag& bag, VUUID& outUUID);
    // Translates an old UUID met as a reference. Without regeneration: true and unchanged.
    bool ResolveUUID(VUUID& ioUUID) const;

private:
    bool fRegenerateUUIDs;
    bool fSecondOption;
    bool fThirdOption = true;
    bool fFourthOption = true;
    std::map<VUUID, VUUID> fUUIDMap;
};

}  // namespace nuxo
