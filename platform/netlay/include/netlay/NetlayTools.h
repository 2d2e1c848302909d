// Small services of the networking framework on address texts. A transport address is a host
// with an optional port: "host", "host:port", "[IPv6]:port"; a text with several ':' and no
// brackets is a bare IPv6 host, so its last group is never taken for a port.
#pragma once

#include "nuxo/VString.h"

namespace nuxo {

class NetlayTools {
public:
    // The port is -1 when the text gives none. False (the host as far as it was read, port -1)
    // when the host is empty, a bracket is not closed or followed by anything but ":port", or the
    // port is not a decimal number from 0 to 65535.
    static bool ParseTransportAddress(const VString& address, VString& outHost, int32_t& outPort);
    // The host text is an IPv6 address in its textual forms (no brackets, no zone).
    static bool IsIPv6(const VString& host);
};

}  // namespace nuxo
