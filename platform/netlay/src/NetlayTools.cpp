// Transport-address texts. The IPv6 test is the system's own parser, so that what it accepts is
// exactly what a socket call would accept later.
#include "netlay/NetlayTools.h"

#include <arpa/inet.h>

namespace nuxo {

namespace {

// A decimal port 0..65535 in [pos, end) of the text (1-based, end exclusive); -1 otherwise.
int32_t ParsePort(const VString& text, int32_t pos) {
    const int32_t length = text.GetLength();
    if (pos > length || length - pos + 1 > 5) return -1;
    int32_t port = 0;
    for (int32_t i = pos; i <= length; ++i) {
        UniChar c = text.GetUniChar(i);
        if (c < u'0' || c > u'9') return -1;
        port = port * 10 + (c - u'0');
    }
    return port <= 65535 ? port : -1;
}

}  // namespace

bool NetlayTools::ParseTransportAddress(const VString& address, VString& outHost, int32_t& outPort) {
    outHost.Clear();
    outPort = -1;
    const int32_t length = address.GetLength();
    if (length > 0 && address.GetUniChar(1) == u'[') {
        int32_t close = address.FindUniChar(u']', 2);
        if (close == 0) {
            address.GetSubString(2, length - 1, outHost);
            return false;
        }
        address.GetSubString(2, close - 2, outHost);
        if (close == length) return !outHost.IsEmpty();
        if (address.GetUniChar(close + 1) != u':') return false;
        outPort = ParsePort(address, close + 2);
        return outPort >= 0 && !outHost.IsEmpty();
    }
    int32_t colon = address.FindUniChar(u':');
    if (colon == 0 || address.FindUniChar(u':', colon + 1) != 0) {
        outHost = address;
        return !outHost.IsEmpty();
    }
    address.GetSubString(1, colon - 1, outHost);
    outPort = ParsePort(address, colon + 1);
    return outPort >= 0 && !outHost.IsEmpty();
}

bool NetlayTools::IsIPv6(const VString& host) {
    // Every textual IPv6 form is short ASCII: anything else is not one, whatever the parser says.
    const int32_t length = host.GetLength();
    if (length == 0 || length >= INET6_ADDRSTRLEN) return false;
    char bytes[INET6_ADDRSTRLEN];
    for (int32_t i = 1; i <= length; ++i) {
        UniChar c = host.GetUniChar(i);
        if (c == 0 || c > 0x7F) return false;
        bytes[i - 1] = char(c);
    }
    bytes[length] = '\0';
    in6_addr address;
    return ::inet_pton(AF_INET6, bytes, &address) == 1;
}

}  // namespace nuxo
