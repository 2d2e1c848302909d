// Transport addresses from outside (server addresses of shortcut files and settings): arbitrary
// UTF-16 text is split into host and port, which must keep their promises, and the host is tested
// as an IPv6 address.
#include "FuzzSupport.h"
#include "netlay/NetlayTools.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    VString text;
    for (size_t i = 0; i + 1 < inSize; i += 2) text.AppendUniChar(UniChar(inData[i] | (inData[i + 1] << 8)));
    VString host;
    int32_t port = 0;
    bool ok = NetlayTools::ParseTransportAddress(text, host, port);
    FUZZ_CHECK(port >= -1 && port <= 65535, "port %d of %s", port, fuzz::Utf8(text).c_str());
    FUZZ_CHECK(host.GetLength() <= text.GetLength(), "host %s of %s", fuzz::Utf8(host).c_str(),
               fuzz::Utf8(text).c_str());
    FUZZ_CHECK(!ok || !host.IsEmpty(), "accepted without a host: %s", fuzz::Utf8(text).c_str());
    NetlayTools::IsIPv6(host);
    return 0;
}
