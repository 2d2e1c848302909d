// The description file's parser and the two walkers over described records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SwapDescriptions.h"

namespace {

class SwapDescriptionsTest : public ::testing::Test {
protected:
    void Load(const std::string& text) { ASSERT_EQ(VSwapMgr::Get().Load(text.data(), text.size()), 0); }
    void TearDown() override { VSwapMgr::Get().Clear(); }
};

// Big-endian fields in a buffer.
void Put(std::vector<uint8_t>& out, uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

bool IsLittleEndian() {
    const uint16_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

}  // namespace

TEST_F(SwapDescriptionsTest, ACountedTableConvertsBothWays) {
    ASSERT_TRUE(IsLittleEndian());
    Load("Elem 5\r\nWORD [2]\r\n.\r\nHead 1\nWORD count\nLONG [2]\n\nTABVAR count Elem\n.\nEnd of File\nLater 2\nWORD\n.\n");
    EXPECT_EQ(VSwapMgr::Get().GetCount(), 5);
    EXPECT_EQ(VSwapMgr::Get().GetSlot(2), nullptr);  // after "End of File"
    std::vector<uint8_t> stored;
    Put(stored, 3, 2);
    Put(stored, 0x01020304, 4);
    Put(stored, 0x05060708, 4);
    for (uint16_t i = 0; i < 6; ++i) Put(stored, 0x1000 + i, 2);
    stored.push_back(0xEE);  // not described
    std::vector<uint8_t> data = stored;
    int32_t consumed = 0;
    EXPECT_EQ(SwapBytes2(1, data.data(), 0, &consumed, int32_t(data.size())), 0);
    EXPECT_EQ(consumed, 22);
    uint16_t count;
    std::memcpy(&count, data.data(), 2);
    EXPECT_EQ(count, 3);
    uint32_t second;
    std::memcpy(&second, data.data() + 6, 4);
    EXPECT_EQ(second, 0x05060708u);
    uint16_t last;
    std::memcpy(&last, data.data() + 20, 2);
    EXPECT_EQ(last, 0x1005);
    EXPECT_EQ(data.back(), 0xEE);
    EXPECT_EQ(SwapBytesEnvoi2(1, data.data(), 0, &consumed, int32_t(data.size())), 0);
    EXPECT_EQ(data, stored);  // the count is read before it is turned, in this direction

    EXPECT_EQ(SwapBytes2(1, data.data(), -1, nullptr, -1), 0);  // skip marker
    EXPECT_EQ(SwapBytes2(0, data.data(), 0, nullptr, -1), 0);
    EXPECT_EQ(SwapBytes2(9, data.data(), 0, nullptr, -1), 0);
    EXPECT_EQ(data, stored);
}

TEST_F(SwapDescriptionsTest, AWalkPastItsLengthStopsBeforeTheFieldThatWouldCrossIt) {
    Load("R 3\nWORD\nLONG [5]\n.\n");
    std::vector<uint8_t> data(24, 0);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
    errSwap = 0;
    int32_t consumed = 0;
    EXPECT_EQ(SwapBytes2(3, data.data(), 0, &consumed, 20), kSwapPastEnd);
    EXPECT_EQ(errSwap, 1);
    EXPECT_EQ(data[0], 1);   // the word
    EXPECT_EQ(data[2], 5);   // the first long
    EXPECT_EQ(data[14], 17);  // the fourth long
    EXPECT_EQ(data[18], 18);  // the fifth is left as it is
}

TEST_F(SwapDescriptionsTest, KeywordsSwitchesAndPads) {
    // "WO" begins WORD; "WORDS" begins no keyword and starts a description of its own. A name
    // must therefore not begin a keyword ("S" would be STRVAR).
    EXPECT_EQ(VSwapMgr::AnalyseToken("WO"), kSwapWord);
    EXPECT_EQ(VSwapMgr::AnalyseToken("WORDS"), 0);
    EXPECT_EQ(VSwapMgr::AnalyseToken("End"), kSwapEndOfFile);
    EXPECT_EQ(VSwapMgr::AnalyseToken("C"), kSwapChar);
    EXPECT_EQ(VSwapMgr::AnalyseToken("CA"), kSwapCase);

    Load("Xswitch 4\nWO kind\nSWITCH kind\nCASE 1\nLONG\nENDCASE\nCASE 2\nWORD [2]\nENDCASE\nENDSWITCH\nWORD\n.\n"
         "Xpad 6\nCHAR\nPADLONG\nWORD\n.\n"
         "Xbad 7\nTABVAR nothing Missing\nTABFIX 3 Missing\nWORD\n.\n");
    alignas(8) uint8_t data[12] = {};
    // Selector 3 matches no case: the switch converts nothing and the walk goes on.
    data[0] = 0, data[1] = 3, data[2] = 0xAA, data[3] = 0xBB;
    int32_t consumed = 0;
    EXPECT_EQ(SwapBytes2(4, data, 0, &consumed, 12), 0);
    EXPECT_EQ(consumed, 4);
    EXPECT_EQ(data[2], 0xBB);
    // Selector 2: two words, then the last word.
    alignas(8) uint8_t two[8] = {0, 2, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(SwapBytes2(4, two, 0, &consumed, 8), 0);
    EXPECT_EQ(consumed, 8);
    EXPECT_EQ(two[2], 2);
    EXPECT_EQ(two[6], 6);
    // PADLONG one byte past a multiple of 4 skips one byte.
    alignas(8) uint8_t padded[8] = {9, 0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(SwapBytes2(6, padded, 0, &consumed, 8), 0);
    EXPECT_EQ(consumed, 4);
    EXPECT_EQ(padded[2], 2);
    // Names that match nothing are never walked.
    alignas(8) uint8_t bad[2] = {1, 2};
    EXPECT_EQ(SwapBytes2(7, bad, 0, &consumed, 2), 0);
    EXPECT_EQ(bad[0], 2);
}

TEST_F(SwapDescriptionsTest, DamagedFilesLoadWithoutRunningAway) {
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "N" + std::to_string(i) + " 1\n";
    deep += "WORD\n";
    Load(deep);
    Load("Huge 99999999\nWORD\n.\nZero 0\nWORD\n.\nLoop 8\nTABFIX 2147483647 Loop\n.\nXempty 9\n.\nXtab 10\nTABFIX 2147483647 Xempty\n.\n");
    EXPECT_EQ(VSwapMgr::Get().GetCount(), 10);
    uint8_t data[4] = {};
    EXPECT_EQ(SwapBytes2(10, data, 0, nullptr, -1), 0);  // elements of no bytes: one pass
    EXPECT_EQ(SwapBytes2(8, data, 0, nullptr, 4), 0);   // no element of its own name yet
    Load(std::string("\0\r\n[\t]\n", 7));
    EXPECT_EQ(VSwapMgr::Get().GetCount(), 0);
}
