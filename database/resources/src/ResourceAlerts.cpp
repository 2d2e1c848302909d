// Resource alerts go through the system's alert provider (a log line when headless).
#include "ResourceAlerts.h"

#include <cstdio>

#include "nuxo/VString.h"
#include "nuxo/XMacSystem.h"

void ShowResourceAlert(const char* message) {
    int32_t response = 0;
    nuxo::XMacSystem::DisplayNotification(nuxo::VString(), nuxo::VString(message), 0, &response);
}

void ShowDamagedResourceAlert(uint32_t type, int32_t index) {
    char characters[4];
    for (int i = 0; i < 4; ++i) {
        const auto byte = int8_t(type >> (24 - 8 * i));
        characters[i] = byte < 14 ? '?' : char(byte);
    }
    char message[64];
    std::snprintf(message, sizeof message, "Pseudo resource ('%c%c%c%c',%d) damaged.", characters[0], characters[1],
                  characters[2], characters[3], index);
    ShowResourceAlert(message);
}
