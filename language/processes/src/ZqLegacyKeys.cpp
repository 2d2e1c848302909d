#include "ZqLegacyKeys.h"

#include "ZqEvents.h"
#include "panelor/VEvent.h"
#include "panelor/VEventMgr.h"

uint16_t GetKeyEventMacMessage(const nuxo::VEvent* inEvent, bool& outFunctionKey, bool inTextFallback) {
    outFunctionKey = false;
    if (inEvent == nullptr)
        return 0;
    if (inEvent->GetKeyMessage() != 0) {
        const uint16_t message = uint16_t(inEvent->GetKeyMessage());
        outFunctionKey = (message & 0xFF) == 16;
        return message;
    }
    const int32_t mac = nuxo::VEventMgr::WindowsKeyToMacKeyCode(inEvent->GetWindowsKey());
    if (mac >= 0) {
        const uint8_t character = nuxo::VEventMgr::MacKeyCodeToCharCode(mac);
        outFunctionKey = true;
        return uint16_t(uint16_t(mac) << 8 | character);
    }
    // Other keys: the character typed, when it has a one-byte legacy code.
    if (inTextFallback && inEvent->GetCharacter() != 0 && inEvent->GetCharacter() < 0x80)
        return uint16_t(inEvent->GetCharacter());
    return 0;
}

uint16_t KeyModifiersToMacModifiers(uint16_t inModifiers) { return inModifiers; }

uint16_t GetKeyEventMacModifiers(const nuxo::VEvent* inEvent) {
    return inEvent == nullptr ? 0 : KeyModifiersToMacModifiers(inEvent->GetModifiers());
}

uint16_t GetMouseEventMacModifiers(const nuxo::VEvent* inEvent) {
    if (inEvent == nullptr)
        return 0;
    uint16_t modifiers = inEvent->GetModifiers();
    if (inEvent->GetButton() == 1)
        modifiers |= kZqControlKey;
    return modifiers;
}
