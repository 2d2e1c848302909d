// Transport addresses split into host and port, and the IPv6 test on hosts.
#include <gtest/gtest.h>

#include "netlay/NetlayTools.h"

using nuxo::NetlayTools;
using nuxo::VString;

TEST(NetlayTools, ParseTransportAddress) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int32_t port;
    };
    static const Case kCases[] = {
        {"host", true, "host", -1},
        {"192.168.0.4:19813", true, "192.168.0.4", 19813},
        {"example.org:0", true, "example.org", 0},
        {"[::1]:19813", true, "::1", 19813},
        {"[fe80::1]", true, "fe80::1", -1},
        {"fe80::1:19813", true, "fe80::1:19813", -1},  // several ':' without brackets: all host
        {"host:", false, "host", -1},
        {"host:65536", false, "host", -1},
        {"host:12a", false, "host", -1},
        {"host:+80", false, "host", -1},
        {":80", false, "", 80},
        {"", false, "", -1},
        {"[::1", false, "::1", -1},
        {"[::1]x", false, "::1", -1},
        {"[::1]:", false, "::1", -1},
        {"[]:80", false, "", 80},
    };
    for (const Case& c : kCases) {
        VString host("junk");
        int32_t port = 7;
        EXPECT_EQ(NetlayTools::ParseTransportAddress(VString(c.text), host, port), c.ok) << c.text;
        EXPECT_TRUE(host.EqualToUSASCIICString(c.host)) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

TEST(NetlayTools, IsIPv6) {
    struct Case {
        const char* host;
        bool v6;
    };
    static const Case kCases[] = {
        {"::1", true},          {"fe80::1", true},      {"2001:db8::8:800:200c:417a", true},
        {"::ffff:192.0.2.1", true}, {"192.168.0.4", false}, {"[::1]", false},
        {"fe80::1%eth0", false}, {"host", false},       {"", false},
        {"1:2:3:4:5:6:7:8:9", false},
    };
    for (const Case& c : kCases) EXPECT_EQ(NetlayTools::IsIPv6(VString(c.host)), c.v6) << c.host;
    VString withNul(u"::1");
    withNul.AppendUniChar(0);
    EXPECT_FALSE(NetlayTools::IsIPv6(withNul));
    EXPECT_FALSE(NetlayTools::IsIPv6(VString(u"::\u00e91")));
}
