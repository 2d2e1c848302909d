// Byte order at start-up: the structure descriptions are read from "ByteSwap.TXT" of the
// resources folder, and the resource types that the system's own flipper service would convert
// are registered with it. Linux has no such service: resources are converted where the
// containers call their swap hooks, so there is nothing to register.
#pragma once

#include <cstdint>

namespace nuxo {
class VFolder;
}

// Loads the description file of the resources folder (the process's 'RSRC' folder when none is
// given) into the description table: 0, -43 when the file is missing or cannot be read, -108
// when memory runs out.
int16_t InitTokens();
int16_t InitTokens(const nuxo::VFolder* resources);

// Registers the flipper of the application's resource types: 0 (no service to register with).
int32_t MyCoreEndianFlipProcInit();
