// The structure descriptions read at start-up.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "ResourceByteOrder.h"
#include "SwapDescriptions.h"
#include "nuxo/VFolder.h"
#include "nuxo/VRefPtr.h"

using nuxo::VRefPtr;
using nuxo::test::S;

class ByteOrderTest : public nuxo_test::ProcessTest {
protected:
    void TearDown() override {
        VSwapMgr::Get().Clear();
        ProcessTest::TearDown();
    }
};

TEST_F(ByteOrderTest, TheStagedDescriptionsHoldTheMethodLineHeader) {
    nuxo::test::ScratchFolder scratch;
    VRefPtr<nuxo::VFolder> empty = VRefPtr<nuxo::VFolder>::Adopt(new nuxo::VFolder(S(scratch.Posix("") + "/"), nuxo::FPS_POSIX));
    EXPECT_EQ(InitTokens(empty.Get()), -43);
    EXPECT_EQ(InitTokens(nullptr), -43);
    VRefPtr<nuxo::VFolder> staged = VRefPtr<nuxo::VFolder>::Adopt(new nuxo::VFolder(S(ZQ_STAGED_RESOURCES), nuxo::FPS_POSIX));
    ASSERT_EQ(InitTokens(staged.Get()), 0);
    // The header: a reserved word, the token length, 10 bytes kept, the format version.
    uint8_t header[16] = {0, 1, 0, 42, 'a', 'b', 'c', 'd', 'E', 'V', 'S', 'R', 'O', 'I', 0, 13};
    int32_t consumed = 0;
    EXPECT_EQ(SwapBytes2(31, header, 0, &consumed, 16), 0);
    EXPECT_EQ(consumed, 16);
    EXPECT_EQ(header[2], 42);
    EXPECT_EQ(header[4], 'a');
    EXPECT_EQ(header[14], 13);
    EXPECT_EQ(MyCoreEndianFlipProcInit(), 0);
}
