// Error codes and four-character codes: the bit layout is stored in logs and sent to peers.
#include <gtest/gtest.h>

#include "nuxo/Kernel.h"

using namespace nuxo;

TEST(Kernel, ErrorCodeSplitsIntoSignatureAndSignedNumber) {
    struct Case { OsType sig; int32_t number; uint64_t code; };
    static const Case kCases[] = {
        {MakeOsType("nuxo"), 600, 0x6E75786F00000258ull},
        {MakeOsType("CARB"), -43, 0x43415242FFFFFFD5ull},
        {0, 0, 0},
    };
    for (const auto& c : kCases) {
        VError e = MakeVError(c.sig, c.number);
        EXPECT_EQ(e, c.code);
        EXPECT_EQ(VErrorSignature(e), c.sig);
        EXPECT_EQ(VErrorNumber(e), c.number);
    }
}

TEST(Kernel, VersionIsSet) { EXPECT_STRNE(GetProductVersion(), ""); }
