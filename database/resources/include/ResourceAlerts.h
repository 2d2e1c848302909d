// Alerts the resource stores show the user: a damaged resource met while copying, a damaged
// customised file.
#pragma once

#include <cstdint>

// "Pseudo resource ('TYPE',index) damaged."; a type byte below 14 shows as "?".
void ShowDamagedResourceAlert(uint32_t type, int32_t index);
void ShowResourceAlert(const char* message);
