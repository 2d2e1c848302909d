// Keys and modifiers as legacy code reads them: the 16-bit key message (character code in the low
// byte, Mac virtual key code in the high byte; function keys have the character code 16) and the
// legacy modifier flags (0x0100 command, 0x0200 shift, 0x0400 caps lock, 0x0800 option, 0x1000
// control).
#pragma once

#include <cstdint>

namespace nuxo {
class VEvent;
}

// The key message of a key event: the message it carries, else one made from its Windows key
// code through the Mac key code, else (when asked) from the character it typed. outFunctionKey
// tells whether the key is a function or navigation key.
uint16_t GetKeyEventMacMessage(const nuxo::VEvent* inEvent, bool& outFunctionKey, bool inTextFallback);
// The legacy modifiers of a key event (the events of this layer carry them already).
uint16_t KeyModifiersToMacModifiers(uint16_t inModifiers);
uint16_t GetKeyEventMacModifiers(const nuxo::VEvent* inEvent);
// The mouse version adds control (0x1000) for a click of the second button.
uint16_t GetMouseEventMacModifiers(const nuxo::VEvent* inEvent);
