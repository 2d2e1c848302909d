// The platform's generator of new identifiers: random (version 4) UUIDs from the kernel's
// random source. The 16 bytes are in canonical order.
#pragma once

#include "nuxo/Kernel.h"

namespace nuxo {

struct VUUIDBuffer;

class XMacUUID {
public:
    // False, the buffer untouched, when the system gives no random bytes.
    static bool Generate(VUUIDBuffer* outBuffer);
};

}  // namespace nuxo
