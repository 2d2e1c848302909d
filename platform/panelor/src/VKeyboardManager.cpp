// The keyboard mapping.
#include "panelor/VKeyboardManager.h"

namespace nuxo {

void VKeyboardManager::MAC_SetKeyboardMapping(const std::vector<XMacKeyboardInfo>& mapping) {
    fMapping = mapping;
    fDefault = false;
}

void VKeyboardManager::MAC_InitDefaultKeyboardMapping() {
    XMacKeyboardInfo us;
    us.fDialectCode = 1033;
    us.fDialectName = VString("English (United States)");
    us.fMappingMode = 1;
    us.fInputSourceID = VString("us");
    us.fKeyboardName = VString("U.S.");
    fMapping.assign(1, us);
    fDefault = true;
}

}  // namespace nuxo
