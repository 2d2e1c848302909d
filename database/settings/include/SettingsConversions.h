// Settings whose stored form is not the value the program uses: the engine cache's flush delay
// (a text in minutes, or in seconds with a trailing "s") and the three data-entry shortcuts as
// the legacy shortcut record.
#pragma once

#include <cstdint>

namespace nuxo {
class VPreferences;
}

namespace SettingsCacheDBZq {
// Whole minutes are written as their number alone, anything else as whole seconds and "s";
// nothing is written when the parent layer already yields that text.
void SetFlushDelayMilliseconds(nuxo::VPreferences* settings, int64_t milliseconds);
// 0 means no periodic flush ("" and "0" alike). Without a store, the key's default.
int64_t GetFlushDelayMilliseconds(const nuxo::VPreferences* settings);
}  // namespace SettingsCacheDBZq

// The legacy record of the data-entry shortcuts: add subform, accept input form, cancel input
// form, each a key code (virtual key in the high byte, character in the low one) and modifiers.
struct shortcuts {
    static constexpr uint16_t kCommand = 0x0100;
    static constexpr uint16_t kShift = 0x0200;
    static constexpr uint16_t kOption = 0x0800;
    static constexpr uint16_t kControl = 0x1000;

    struct Entry {
        uint16_t fKeyCode = 0;
        uint16_t fModifiers = 0;
    };
    Entry fEntries[3];
};

// Fills the record from the settings; does nothing without a store.
void DataEntryShortCutsToOldShortcuts(const nuxo::VPreferences* settings, shortcuts& ioRecord);
