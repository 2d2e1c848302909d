// Blobs: growth and gaps, partial reads, the read-only view, conversions between blob kinds, the
// pointer and stream forms (with malformed counts refused) and the blob stream.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "ValueStreamTestSupport.h"
#include "nuxo/VBlob.h"
#include "nuxo/VBlobStream.h"
#include "nuxo/VString.h"

using namespace nuxo;
using namespace nuxo::test;

namespace {

Bytes Content(const VBlob& blob) {
    Bytes out(blob.GetSize());
    if (!out.empty()) blob.GetData(out.data(), out.size());
    return out;
}

}  // namespace

TEST(Blob, GrowsByHalfAndZeroFillsGaps) {
    VBlobWithPtr blob;
    Bytes thousand(1000, 7);
    EXPECT_EQ(blob.PutData(thousand.data(), thousand.size()), VE_OK);
    EXPECT_EQ(blob.GetSize(), 1000u);

    VBlobWithPtr gap;
    gap.SetNull(true);
    EXPECT_EQ(gap.PutData("abcd", 4, 10), VE_OK);
    EXPECT_FALSE(gap.IsNull());
    EXPECT_EQ(Content(gap), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 'd'}));
    gap.SetSize(2);
    EXPECT_EQ(gap.PutData("z", 1, 5), VE_OK);  // old bytes past the end never come back
    EXPECT_EQ(Content(gap), (Bytes{0, 0, 0, 0, 0, 'z'}));
    gap.SetSize(8);
    EXPECT_EQ(Content(gap), (Bytes{0, 0, 0, 0, 0, 'z', 0, 0}));
    EXPECT_EQ(gap.PutData("AB", 2, 1), VE_OK);  // inside: overwrites, size kept
    EXPECT_EQ(Content(gap), (Bytes{0, 'A', 'B', 0, 0, 'z', 0, 0}));

    gap.SetNull(true);
    EXPECT_EQ(gap.GetSize(), 0u);
    EXPECT_EQ(gap.PutData("a", 1, VSize(-1)), VE_MEMORY_FULL);  // an end past the address space
}

TEST(Blob, PartialReads) {
    Bytes hundred(100);
    for (size_t i = 0; i < hundred.size(); ++i) hundred[i] = uint8_t(i);
    VBlobWithPtr blob(hundred.data(), hundred.size());
    struct Case { VSize count, offset, copied; VError error; };
    const Case kCases[] = {
        {10, 95, 5, VE_STREAM_EOF}, {10, 90, 10, VE_OK}, {10, 100, 0, VE_STREAM_EOF}, {10, 500, 0, VE_STREAM_EOF},
        {0, 500, 0, VE_OK},
    };
    for (const auto& c : kCases) {
        uint8_t out[16] = {};
        VSize copied = 99;
        EXPECT_EQ(blob.GetData(out, c.count, c.offset, &copied), c.error) << c.offset;
        EXPECT_EQ(copied, c.copied) << c.offset;
        if (c.copied > 0) {
            EXPECT_EQ(out[0], uint8_t(c.offset));
        }
    }
    VConstBlobWithPtr view(hundred.data(), hundred.size());
    uint8_t out[10];
    VSize copied = 0;
    EXPECT_EQ(view.GetData(out, 10, 95, &copied), VE_STREAM_EOF);
    EXPECT_EQ(copied, 5u);
}

TEST(Blob, ReadOnlyViewRefusesWrites) {
    char bytes[] = "borrowed";
    VConstBlobWithPtr view(bytes, 8);
    EXPECT_EQ(view.PutData("XX", 2, 0), VE_STREAM_CANNOT_WRITE);
    EXPECT_EQ(view.SetSize(1), VE_STREAM_CANNOT_WRITE);
    EXPECT_EQ(view.FromData("XX", 2), VE_STREAM_CANNOT_WRITE);
    EXPECT_EQ(view.ReadFromStream(nullptr), VE_STREAM_CANNOT_WRITE);
    view.SetNull(true);  // the view stays
    EXPECT_EQ(view.GetSize(), 8u);
    EXPECT_STREQ(bytes, "borrowed");
    VValue* clone = view.Clone();
    EXPECT_EQ(static_cast<VConstBlobWithPtr*>(clone)->GetDataPtr(), bytes);
    delete clone;
}

TEST(Blob, ConversionsBetweenBlobKinds) {
    char bytes[] = "view";
    VConstBlobWithPtr view(bytes, 4);
    VBlobWithPtr owned("old content", 11);
    owned.FromValue(view);  // a read-only blob is copied too
    EXPECT_EQ(Content(owned), (Bytes{'v', 'i', 'e', 'w'}));
    EXPECT_TRUE(owned.FromValueSameKind(&view));
    EXPECT_EQ(owned.GetSize(), 4u);
    VBlobWithPtr copy(view);
    EXPECT_EQ(Content(copy), Content(view));
    owned.FromValue(VString("not a blob"));
    EXPECT_EQ(owned.GetSize(), 0u);
    EXPECT_FALSE(owned.FromValueSameKind(&VString::sEmpty));

    VBlobWithPtr target("x", 1);
    view.GetValue(target);
    EXPECT_EQ(Content(target), Content(view));
    VBlobWithPtr source("from owned", 10);
    source.GetValue(target);
    EXPECT_EQ(target.GetSize(), 10u);
    EXPECT_EQ(source.CompareTo(target), CR_UNRELEVANT);
    EXPECT_EQ(source.CompareTo(source), CR_UNRELEVANT);
}

TEST(Blob, PointerForm) {
    for (const Bytes& content : {Bytes{}, Bytes{1, 2, 3, 4, 5}}) {
        VBlobWithPtr blob(content.data(), content.size());
        uint64_t scratch = 0;
        Bytes raw(blob.GetSpace(scratch));
        EXPECT_EQ(raw.size(), content.size() + 4);
        EXPECT_EQ(blob.WriteToPtr(raw.data()), raw.data() + raw.size());
        EXPECT_EQ(VBlob::sInfo.GetSizeOfValueDataPtr(raw.data()), raw.size());
        VBlobWithPtr back("stale bytes", 11);
        EXPECT_EQ(back.LoadFromPtr(raw.data()), raw.data() + raw.size());
        EXPECT_EQ(Content(back), content);
        EXPECT_FALSE(back.IsNull());
        VValue* made = VBlob::sInfo.LoadFromPtr(raw.data());
        EXPECT_EQ(Content(*static_cast<VBlob*>(made)), content);
        delete made;
        // Swapping touches the count only.
        VBlob::sInfo.ByteSwapPtr(raw.data(), true);
        EXPECT_EQ(raw[3], uint8_t(content.size()));
        EXPECT_EQ(VBlob::sInfo.ByteSwapPtr(raw.data(), false), raw.data() + raw.size());
        EXPECT_EQ(raw[0], uint8_t(content.size()));
    }
}

TEST(Blob, StreamForm) {
    VBlobWithPtr blob("abc", 3);
    EXPECT_EQ(WriteValue(blob, true), (Bytes{0, 0, 0, 3, 'a', 'b', 'c'}));
    EXPECT_EQ(WriteValue(blob, false), (Bytes{3, 0, 0, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(WriteValue(VBlobWithPtr(), false), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(WriteValue(VConstBlobWithPtr("xy", 2), true), (Bytes{0, 0, 0, 2, 'x', 'y'}));
    for (bool bigEndian : {false, true}) {
        VBlobWithPtr back;
        back.SetNull(true);
        EXPECT_EQ(ReadValue(WriteValue(blob, bigEndian), back, bigEndian), VE_OK);
        EXPECT_EQ(Content(back), Content(blob));
        EXPECT_TRUE(back.IsNull());  // reading keeps the null flag
    }
    struct Case { const char* what; Bytes form; VError error; };
    const Case kCases[] = {
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, VE_STREAM_BAD_SIGNATURE},
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, VE_STREAM_EOF},
        {"one byte short", {3, 0, 0, 0, 'a', 'b'}, VE_STREAM_EOF},
        {"cut count", {3, 0}, VE_STREAM_EOF},
    };
    for (const auto& c : kCases) {
        VBlobWithPtr back("stale", 5);
        int64_t pos = 0;
        EXPECT_EQ(ReadBytes(c.form, [&](VStream* s) { return back.ReadFromStream(s); }, false, &pos), c.error) << c.what;
        EXPECT_EQ(back.GetSize(), 0u) << c.what;
        EXPECT_LE(pos, 4) << c.what;
    }
}

TEST(BlobStream, ReadsAndWritesItsBlob) {
    VBlobWithPtr blob;
    {
        VBlobStream stream(&blob);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        stream.SetBigEndian();
        stream.Put<int32_t>(0x01020304);
        stream.PutData("xyz", 3);
        EXPECT_EQ(stream.SetPos(10), VE_OK);  // grows the blob
        stream.CloseWriting();
    }
    EXPECT_EQ(Content(blob), (Bytes{1, 2, 3, 4, 'x', 'y', 'z', 0, 0, 0}));
    VBlobStream reader(&blob);
    ASSERT_EQ(reader.OpenReading(), VE_OK);
    reader.SetBigEndian();
    int32_t value = 0;
    reader.Get(&value);
    EXPECT_EQ(value, 0x01020304);
    char rest[10];
    VSize count = 0;
    EXPECT_EQ(reader.GetData(rest, 10, &count), VE_STREAM_EOF);
    EXPECT_EQ(count, 6u);
    reader.CloseReading();

    // Positions past the 32-bit index are refused, not wrapped.
    VBlobStream owned;
    ASSERT_EQ(owned.OpenWriting(), VE_OK);
    EXPECT_EQ(owned.SetPos(int64_t(INT32_MAX) + 1), VE_STREAM_EOF);
    EXPECT_EQ(owned.GetBlob()->GetSize(), 0u);
    owned.CloseWriting();

    // A value written into a blob stream reads back from it.
    VBlobStream roundTrip;
    roundTrip.OpenWriting();
    VString("through a blob").WriteToStream(&roundTrip);
    roundTrip.CloseWriting();
    roundTrip.OpenReading();
    VString text;
    EXPECT_EQ(text.ReadFromStream(&roundTrip), VE_OK);
    EXPECT_TRUE(text.EqualToUSASCIICString("through a blob"));
    roundTrip.CloseReading();
}
