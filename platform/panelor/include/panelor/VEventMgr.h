// Keys reach this layer with Windows virtual-key codes (what Linux keyboards are mapped to),
// while legacy code reads Mac virtual key codes. The two sets of codes are kept apart in events
// and converted here, for the keys whose codes legacy code relies on: the function keys, the
// navigation keys and a few control keys.
#pragma once

#include <cstdint>

namespace nuxo {

class VEventMgr {
public:
    // The Mac virtual key code of a Windows virtual-key code; -1 for a key without one here.
    static int32_t WindowsKeyToMacKeyCode(uint32_t inWindowsKey);
    // The legacy character code of a key named by its Mac code: 16 for the function keys, the
    // control character of a navigation or control key, 0 for other keys.
    static uint8_t MacKeyCodeToCharCode(int32_t inMacKeyCode);
};

}  // namespace nuxo
