// The stream base's rules, shown over a small vector-backed stream whose hooks can be made to
// fail: sticky errors, state errors that are not kept, short reads, unget, byte order, copies.
#include <gtest/gtest.h>

#include <vector>

#include "nuxo/VStream.h"

using namespace nuxo;

namespace {

// A growable in-memory stream that counts its hook calls and can fail on demand.
class VectorStream : public VStream {
public:
    explicit VectorStream(std::vector<uint8_t> inBytes = {}) : fBytes(std::move(inBytes)) {}

    std::vector<uint8_t> fBytes;
    int fPutCalls = 0;
    VError fPutFailure = VE_OK;
    VError fFlushResult = VE_OK;
    VError fCloseWritingResult = VE_OK;
    bool fLastCloseSetSize = false;

protected:
    VError DoPutData(const void* inData, VSize inLength) override {
        ++fPutCalls;
        if (fPutFailure != VE_OK) return fPutFailure;
        VSize pos = VSize(GetPos());
        if (pos + inLength > fBytes.size()) fBytes.resize(pos + inLength);
        if (inLength != 0) std::memcpy(fBytes.data() + pos, inData, inLength);
        return VE_OK;
    }
    VError DoGetData(void* outData, VSize* ioLength) override {
        VSize pos = VSize(GetPos());
        VSize avail = pos < fBytes.size() ? fBytes.size() - pos : 0;
        VSize n = std::min(avail, *ioLength);
        if (n != 0) std::memcpy(outData, fBytes.data() + pos, n);
        VError err = n < *ioLength ? VE_STREAM_EOF : VE_OK;
        *ioLength = n;
        return err;
    }
    int64_t DoGetSize() override { return int64_t(fBytes.size()); }
    VError DoSetSize(int64_t inSize) override {
        fBytes.resize(VSize(inSize));
        return VE_OK;
    }
    VError DoSetPos(int64_t inPosition) override {
        return inPosition > int64_t(fBytes.size()) && IsReading() ? VE_STREAM_EOF : VE_OK;
    }
    VError DoFlush() override { return fFlushResult; }
    VError DoCloseWriting(bool inSetSize) override {
        fLastCloseSetSize = inSetSize;
        return fCloseWritingResult;
    }
};

std::vector<uint8_t> Bytes(std::initializer_list<int> inList) {
    std::vector<uint8_t> v;
    for (int b : inList) v.push_back(uint8_t(b));
    return v;
}

}  // namespace

TEST(VStream, StateErrorsAreReturnedButNotKept) {
    VectorStream s(Bytes({1, 2, 3}));
    EXPECT_EQ(s.CloseReading(), VE_STREAM_CANNOT_READ);
    EXPECT_EQ(s.CloseWriting(), VE_STREAM_CANNOT_WRITE);
    EXPECT_EQ(s.Flush(), VE_STREAM_CANNOT_WRITE);
    EXPECT_EQ(s.GetLastError(), VE_OK);

    ASSERT_EQ(s.OpenReading(), VE_OK);
    EXPECT_EQ(s.OpenReading(), VE_STREAM_ALREADY_OPENED);
    EXPECT_EQ(s.OpenWriting(), VE_STREAM_ALREADY_OPENED);
    EXPECT_TRUE(s.IsReading());
    EXPECT_FALSE(s.IsWriting());
    EXPECT_EQ(s.GetLastError(), VE_OK);
    EXPECT_EQ(s.CloseReading(), VE_OK);

    s.SetReadOnly();
    EXPECT_EQ(s.OpenWriting(), VE_STREAM_CANNOT_WRITE);
    EXPECT_FALSE(s.IsWriting());
    s.SetReadOnly(false);
    s.SetWriteOnly();
    EXPECT_EQ(s.OpenReading(), VE_STREAM_CANNOT_READ);
    EXPECT_FALSE(s.IsReading());
    EXPECT_EQ(s.GetLastError(), VE_OK);
}

TEST(VStream, TransfersInTheWrongStateStoreTheError) {
    {
        VectorStream s(Bytes({1}));
        uint8_t b;
        EXPECT_EQ(s.GetData(&b, 1), VE_STREAM_CANNOT_READ);
        EXPECT_EQ(s.GetLastError(), VE_STREAM_CANNOT_READ);
    }
    {
        VectorStream s;
        EXPECT_EQ(s.PutData("x", 1), VE_STREAM_CANNOT_WRITE);
        EXPECT_EQ(s.GetLastError(), VE_STREAM_CANNOT_WRITE);
    }
    {
        VectorStream s;
        EXPECT_EQ(s.SetPos(0), VE_STREAM_NOT_OPENED);
        EXPECT_EQ(s.GetLastError(), VE_STREAM_NOT_OPENED);
        // Opening replaces the stored error.
        EXPECT_EQ(s.OpenWriting(), VE_OK);
        EXPECT_EQ(s.GetLastError(), VE_OK);
    }
    {
        VectorStream s(Bytes({1, 2}));
        ASSERT_EQ(s.OpenReading(), VE_OK);
        EXPECT_EQ(s.SetSize(1), VE_STREAM_CANNOT_WRITE);
        EXPECT_EQ(s.GetLastError(), VE_STREAM_CANNOT_WRITE);
        EXPECT_EQ(s.fBytes.size(), 2u);
    }
}

TEST(VStream, ShortReadDeliversWhatIsThereAndUngetClearsIt) {
    VectorStream s(Bytes({10, 20, 30, 40}));
    ASSERT_EQ(s.OpenReading(), VE_OK);
    uint8_t buf[10] = {};
    VSize count = 99;
    EXPECT_EQ(s.GetData(buf, 10, &count), VE_STREAM_EOF);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(buf[3], 40);
    EXPECT_EQ(s.GetPos(), 4);

    // The error is sticky: nothing is read until it is cleared.
    count = 99;
    EXPECT_EQ(s.GetData(buf, 1, &count), VE_STREAM_EOF);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(s.SetPos(0), VE_STREAM_EOF);
    EXPECT_EQ(s.GetPos(), 4);

    EXPECT_EQ(s.UngetData(buf, 4), VE_OK);
    EXPECT_EQ(s.GetPos(), 0);
    uint8_t first = 0;
    EXPECT_EQ(s.GetData(&first, 1), VE_OK);
    EXPECT_EQ(first, 10);
}

TEST(VStream, UngetRules) {
    VectorStream s(Bytes({1, 2, 3}));
    ASSERT_EQ(s.OpenReading(), VE_OK);
    uint8_t buf[2];
    ASSERT_EQ(s.GetData(buf, 2), VE_OK);
    EXPECT_EQ(s.UngetData(buf, 0), VE_OK);
    EXPECT_EQ(s.GetPos(), 2);
    EXPECT_EQ(s.UngetData(buf, 3), VE_STREAM_CANNOT_UNGET_DATA);
    EXPECT_EQ(s.GetLastError(), VE_STREAM_CANNOT_UNGET_DATA);
    // Only an end of data is cleared by an unget.
    EXPECT_EQ(s.UngetData(buf, 1), VE_STREAM_CANNOT_UNGET_DATA);
    EXPECT_EQ(s.GetPos(), 2);
}

TEST(VStream, RelativeMoves) {
    struct Case { int64_t start; int64_t offset; VError err; int64_t pos; };
    static const Case kCases[] = {
        {3, -5, VE_STREAM_BEFORE_START, 3},
        {3, -3, VE_OK, 0},
        {3, 2, VE_OK, 5},
        {3, 0, VE_OK, 3},
    };
    for (const auto& c : kCases) {
        VectorStream s(std::vector<uint8_t>(10, 0));
        ASSERT_EQ(s.OpenReading(), VE_OK);
        ASSERT_EQ(s.SetPos(c.start), VE_OK);
        EXPECT_EQ(s.SetPosByOffset(c.offset), c.err) << c.offset;
        EXPECT_EQ(s.GetLastError(), c.err) << c.offset;
        EXPECT_EQ(s.GetPos(), c.pos) << c.offset;
    }
    VectorStream closed;
    EXPECT_EQ(closed.SetPosByOffset(1), VE_STREAM_NOT_OPENED);
}

TEST(VStream, SetSizeBelowThePositionPullsThePositionBack) {
    VectorStream s;
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    ASSERT_EQ(s.PutData("abcdef", 6), VE_OK);
    EXPECT_EQ(s.SetSize(4), VE_OK);
    EXPECT_EQ(s.GetPos(), 4);
    EXPECT_EQ(s.SetSize(10), VE_OK);
    EXPECT_EQ(s.GetPos(), 4);
    EXPECT_EQ(s.GetSize(), 10);
}

TEST(VStream, SignatureSetsTheByteOrder) {
    const uint32_t kSig = 0x41424344;
    {
        VectorStream s(Bytes({0x44, 0x43, 0x42, 0x41, 7}));  // written little-endian
        EXPECT_EQ(s.OpenReading(kSig), VE_OK);
        EXPECT_FALSE(s.NeedSwap());
        EXPECT_EQ(s.GetPos(), 4);
    }
    {
        VectorStream s(Bytes({0x41, 0x42, 0x43, 0x44, 7}));  // written big-endian
        EXPECT_EQ(s.OpenReading(kSig), VE_OK);
        EXPECT_TRUE(s.NeedSwap());
        EXPECT_EQ(s.GetPos(), 4);
    }
    {
        VectorStream s(Bytes({1, 2, 3, 4, 5}));
        EXPECT_EQ(s.OpenReading(kSig), VE_STREAM_BAD_SIGNATURE);
        EXPECT_TRUE(s.IsReading());
        EXPECT_EQ(s.GetPos(), 0);
        EXPECT_EQ(s.GetLastError(), VE_OK);
    }
    {
        VectorStream s(Bytes({0x44, 0x43}));  // too short for a signature
        EXPECT_EQ(s.OpenReading(kSig), VE_STREAM_BAD_SIGNATURE);
        EXPECT_EQ(s.GetLastError(), VE_STREAM_EOF);
    }
}

TEST(VStream, SingleValuesFollowTheByteOrder) {
    for (bool swap : {false, true}) {
        VectorStream s;
        s.SetNeedSwap(swap);
        ASSERT_EQ(s.OpenWriting(), VE_OK);
        EXPECT_EQ(s.Put(uint8_t(0xAB)), VE_OK);
        EXPECT_EQ(s.Put(int16_t(0x0102)), VE_OK);
        EXPECT_EQ(s.Put(int32_t(0x01020304)), VE_OK);
        EXPECT_EQ(s.Put(int64_t(0x0102030405060708)), VE_OK);
        EXPECT_EQ(s.Put(1.5), VE_OK);
        ASSERT_EQ(s.CloseWriting(), VE_OK);
        ASSERT_EQ(s.fBytes.size(), 23u);
        EXPECT_EQ(s.fBytes[1], swap ? 0x01 : 0x02) << swap;
        EXPECT_EQ(s.fBytes[3], swap ? 0x01 : 0x04) << swap;

        ASSERT_EQ(s.OpenReading(), VE_OK);
        uint8_t b = 0;
        int16_t w = 0;
        int32_t l = 0;
        int64_t l8 = 0;
        double r = 0;
        EXPECT_EQ(s.Get(b), VE_OK);
        EXPECT_EQ(s.Get(&w), VE_OK);
        EXPECT_EQ(s.Get(l), VE_OK);
        EXPECT_EQ(s.Get(l8), VE_OK);
        EXPECT_EQ(s.Get(r), VE_OK);
        EXPECT_EQ(b, 0xAB);
        EXPECT_EQ(w, 0x0102);
        EXPECT_EQ(l, 0x01020304);
        EXPECT_EQ(l8, 0x0102030405060708);
        EXPECT_EQ(r, 1.5);
    }
}

TEST(VStream, ArrayReadsCountWholeElementsAndSwapInPlace) {
    VectorStream s(Bytes({0x00, 0x01, 0x00, 0x02, 0x00}));
    s.SetBigEndian();
    ASSERT_EQ(s.OpenReading(), VE_OK);
    int16_t words[3] = {};
    int32_t count = 3;
    EXPECT_EQ(s.GetWords(words, &count), VE_STREAM_EOF);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(s.GetPos(), 5);  // the partial element is consumed
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 2);
    // With an error stored nothing is read and the count is 0.
    count = 1;
    EXPECT_EQ(s.GetWords(words, &count), VE_STREAM_EOF);
    EXPECT_EQ(count, 0);

    VectorStream closed(Bytes({1, 2}));
    count = 1;
    EXPECT_EQ(closed.GetLongs(nullptr, &count), VE_STREAM_CANNOT_READ);
    EXPECT_EQ(count, 0);
}

TEST(VStream, ArrayWritesNeverSwapTheCallersData) {
    const int32_t longs[2] = {0x01020304, 0x05060708};
    const double reals[1] = {2.0};
    for (bool swap : {false, true}) {
        VectorStream s;
        s.SetNeedSwap(swap);
        ASSERT_EQ(s.OpenWriting(), VE_OK);
        EXPECT_EQ(s.PutLongs(longs, 2), VE_OK);
        EXPECT_EQ(s.PutReals(reals, 1), VE_OK);
        EXPECT_EQ(longs[0], 0x01020304);
        EXPECT_EQ(s.GetPos(), 16);
        EXPECT_EQ(s.fBytes[0], swap ? 0x01 : 0x04);
        EXPECT_EQ(s.fBytes[4], swap ? 0x05 : 0x08);
        ASSERT_EQ(s.CloseWriting(), VE_OK);

        ASSERT_EQ(s.OpenReading(), VE_OK);
        int32_t back[2] = {};
        double r = 0;
        int32_t n = 2;
        EXPECT_EQ(s.GetLongs(back, &n), VE_OK);
        EXPECT_EQ(n, 2);
        EXPECT_EQ(back[1], 0x05060708);
        n = 1;
        EXPECT_EQ(s.GetReals(&r, &n), VE_OK);
        EXPECT_EQ(r, 2.0);
    }
}

TEST(VStream, PutContentIntoCopiesInChunksOf4096) {
    struct Case { VSize size; int chunks; };
    static const Case kCases[] = {{0, 0}, {8192, 2}, {8193, 3}, {10, 1}};
    for (const auto& c : kCases) {
        std::vector<uint8_t> bytes(c.size);
        for (VSize i = 0; i < c.size; ++i) bytes[i] = uint8_t(i * 7);
        VectorStream source(bytes);
        VectorStream dest;
        ASSERT_EQ(dest.OpenWriting(), VE_OK);
        EXPECT_EQ(source.PutContentInto(&dest), VE_OK) << c.size;
        EXPECT_EQ(dest.fPutCalls, c.chunks) << c.size;
        EXPECT_EQ(dest.fBytes, bytes) << c.size;
        EXPECT_FALSE(source.IsReading());
    }
    // A destination that is not writing ends the copy with its error.
    VectorStream source(Bytes({1, 2, 3}));
    VectorStream dest;
    EXPECT_EQ(source.PutContentInto(&dest), VE_STREAM_CANNOT_WRITE);
    EXPECT_EQ(dest.GetLastError(), VE_STREAM_CANNOT_WRITE);
    EXPECT_FALSE(source.IsReading());
}

TEST(VStream, PutHexBytesWritesUpperCaseDigitsOneByteAtATime) {
    VectorStream s;
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    const uint8_t data[] = {0x00, 0xAF, 0x5C};
    EXPECT_EQ(s.PutHexBytes(data, 3), VE_OK);
    EXPECT_EQ(std::string(s.fBytes.begin(), s.fBytes.end()), "00AF5C");
    EXPECT_EQ(s.fPutCalls, 6);
    EXPECT_EQ(s.GetPos(), 6);
}

TEST(VStream, WriteAndCloseErrorsSurviveTheClose) {
    {
        VectorStream s;
        ASSERT_EQ(s.OpenWriting(), VE_OK);
        s.fPutFailure = VE_MEMORY_FULL;
        EXPECT_EQ(s.PutData("ab", 2), VE_MEMORY_FULL);
        EXPECT_EQ(s.GetPos(), 0);
        s.fPutFailure = VE_OK;
        EXPECT_EQ(s.PutData("ab", 2), VE_MEMORY_FULL);  // sticky
        EXPECT_EQ(s.CloseWriting(false), VE_MEMORY_FULL);
        EXPECT_FALSE(s.IsWriting());
        EXPECT_FALSE(s.fLastCloseSetSize);
    }
    {
        // A failing flush at close is reported; Flush itself replaces the stored error.
        VectorStream s;
        ASSERT_EQ(s.OpenWriting(), VE_OK);
        s.fFlushResult = VE_STREAM_CANNOT_WRITE;
        EXPECT_EQ(s.Flush(), VE_STREAM_CANNOT_WRITE);
        s.fFlushResult = VE_OK;
        EXPECT_EQ(s.Flush(), VE_OK);
        s.fCloseWritingResult = VE_MEMORY_FULL;
        EXPECT_EQ(s.CloseWriting(true), VE_MEMORY_FULL);
        EXPECT_TRUE(s.fLastCloseSetSize);
    }
}
