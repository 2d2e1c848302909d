// Shortcuts are defined for a Latin keyboard; the keyboard manager keeps the mapping by which
// keyboards of other layouts reach them: one description per keyboard, in the order given.
// On Linux the input source is never switched by the program; the switching setting is kept for
// the callers that ask.
#pragma once

#include <vector>

#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

struct XMacKeyboardInfo {
    uint32_t fDialectCode = 0;
    VString fDialectName;
    int32_t fMappingMode = 0;  // 1 by name, 2 by identifier, 0 neither
    VString fInputSourceID;
    int32_t fKeyboardID = 0;
    VString fKeyboardName;
};

class VKeyboardManager : public VObject {
public:
    VKeyboardManager() = default;

    void MAC_SetSwitchingEnabled(bool enabled) { fSwitchingEnabled = enabled; }
    bool MAC_IsSwitchingEnabled() const { return fSwitchingEnabled; }
    void MAC_SetKeyboardMapping(const std::vector<XMacKeyboardInfo>& mapping);
    // The built-in mapping: the US keyboard alone, by name.
    void MAC_InitDefaultKeyboardMapping();
    const std::vector<XMacKeyboardInfo>& MAC_GetKeyboardMapping() const { return fMapping; }
    bool IsDefaultMapping() const { return fDefault; }

private:
    bool fSwitchingEnabled = false;
    bool fDefault = false;
    std::vector<XMacKeyboardInfo> fMapping;
};

}  // namespace nuxo
