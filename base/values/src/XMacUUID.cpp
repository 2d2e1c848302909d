// New identifiers from getrandom: 122 random bits with the version (4) and variant (10) bits set,
// so that they read as RFC 4122 random UUIDs.
#include "nuxo/XMacUUID.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

#include "nuxo/VUUID.h"

namespace nuxo {

bool XMacUUID::Generate(VUUIDBuffer* outBuffer) {
    uint8_t bytes[16];
    size_t got = 0;
    while (got < sizeof(bytes)) {
        ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += size_t(n);
    }
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
    memcpy(outBuffer->fBytes, bytes, sizeof(bytes));
    return true;
}

}  // namespace nuxo
