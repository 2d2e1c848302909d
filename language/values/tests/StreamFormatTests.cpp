#include <gtest/gtest.h>

#include <cmath>

#include "BufferTestSupport.h"
#include "VDBLanguageContext.h"
#include "VLegacyLanguage.h"
#include "ValueSamples.h"
#include "ValueStreams.h"
#include "bufferzq.h"
#include "nuxo/VBlob.h"
#include "nuxo/VBlobStream.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VPtrStream.h"

namespace {

// Reads bytes it never tells the size of, a piece at a time, as a connection would.
class TrickleStream : public nuxo::VStream {
public:
    explicit TrickleStream(Bytes bytes) : fBytes(std::move(bytes)) {}

protected:
    nuxo::VError DoPutData(const void*, nuxo::VSize) override { return nuxo::VE_STREAM_CANNOT_WRITE; }
    nuxo::VError DoGetData(void* out, nuxo::VSize* ioLength) override {
        size_t pos = size_t(GetPos());
        size_t avail = pos < fBytes.size() ? fBytes.size() - pos : 0;
        size_t n = *ioLength < avail ? *ioLength : avail;
        if (n > 1000) n = 1000;
        if (n > 0) std::memcpy(out, fBytes.data() + pos, n);
        bool short_ = n < *ioLength;
        *ioLength = n;
        return short_ && n == avail ? nuxo::VE_STREAM_EOF : nuxo::VE_OK;
    }
    int64_t DoGetSize() override { return -1; }
    nuxo::VError DoSetSize(int64_t) override { return nuxo::VE_OK; }

private:
    Bytes fBytes;
};

class StreamFormat : public ::testing::Test {
protected:
    VDBLanguageContext fContext{VLegacyLanguage::sInstance, false};
    StTable fTable;

    Bytes Write(const champvar* v, bool swap, VDBLanguageContext* context, nuxo::VError* outResult = nullptr) {
        nuxo::StErrorContextInstaller quiet(false, true);
        nuxo::VPtrStream stream;
        stream.SetNeedSwap(swap);
        stream.OpenWriting();
        nuxo::VError result = WriteChampVarToStream(&stream, v, context);
        if (outResult != nullptr) *outResult = result;
        Bytes bytes(static_cast<uint8_t*>(stream.GetDataPtr()),
                    static_cast<uint8_t*>(stream.GetDataPtr()) + stream.GetDataSize());
        stream.CloseWriting();
        return bytes;
    }
    Bytes Write(const Builder& build, bool swap, nuxo::VError* outResult = nullptr) {
        StValue v;
        build(v.get());
        return Write(v.get(), swap, &fContext, outResult);
    }
    // Reads one value; outLastError receives the stream's own error afterwards.
    nuxo::VError Read(const Bytes& bytes, bool swap, champvar* v, VDBLanguageContext* context,
                      nuxo::VError* outLastError = nullptr) {
        nuxo::StErrorContextInstaller quiet(false, true);
        nuxo::VConstPtrStream stream(bytes.data(), bytes.size());
        stream.SetNeedSwap(swap);
        stream.OpenReading();
        nuxo::VError result = ReadChampVarFromStream(&stream, v, context);
        if (outLastError != nullptr) *outLastError = stream.GetLastError();
        stream.CloseReading();
        return result;
    }
};

bool ReadsZerosOnShortData(uint8_t kind) {
    return kind == typkind_date || kind == typkind_int || kind == typkind_longint || kind == typkind_hour ||
           kind == typkind_long8;
}

}  // namespace

TEST_F(StreamFormat, BytesAreTheBufferFormsInBothOrders) {
    // Every kind the stream form writes is the buffer form, kind for kind.
    for (const Sample& sample : Samples()) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(std::string(sample.name) + (swap ? " swapped" : ""));
            StValue v;
            sample.build(v.get());
            nuxo::VError result = 1;
            Bytes streamBytes = Write(v.get(), swap, &fContext, &result);
            if (v.get()->kind == typkind_null) {
                EXPECT_EQ(result, nuxo::VE_INVALID_PARAMETER);
                EXPECT_EQ(Hex(streamBytes), "FF ");
                continue;
            }
            EXPECT_EQ(result, nuxo::VE_OK);
            StWriteBuffer w(swap);
            ASSERT_EQ(AddChampVarToBuff(w.get(), v.get(), &fContext), 0);
            EXPECT_EQ(Hex(streamBytes), Hex(w.bytes()));
        }
    }
    // The Part's own examples.
    StValue text;
    SetText(text.get(), nuxo::VString(u"ab\u00e9"));
    EXPECT_EQ(Hex(Write(text.get(), true, nullptr)), Hex({33, 0, 0, 0, 3, 0, 'a', 0, 'b', 0, 0xE9}));
    StValue zero;
    zero.get()->kind = typkind_real;
    zero.get()->u.real = -0.0;
    EXPECT_EQ(Hex(Write(zero.get(), false, nullptr)), Hex(Concat({{1, 0x80}, Bytes(9, 0)})));
}

TEST_F(StreamFormat, EveryKindRoundTripsInBothOrders) {
    for (const Sample& sample : Samples()) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(std::string(sample.name) + (swap ? " swapped" : ""));
            Bytes first = Write(sample.build, swap);
            StValue back;
            nuxo::VError last = 1;
            ASSERT_EQ(Read(first, swap, back.get(), &fContext, &last), nuxo::VE_OK);
            EXPECT_EQ(last, nuxo::VE_OK);
            StValue original;
            sample.build(original.get());
            EXPECT_EQ(back.get()->kind, original.get()->kind);
            if (back.get()->kind != typkind_null) {
                EXPECT_EQ(Hex(Write(back.get(), swap, &fContext)), Hex(first));
            }

            // The same through a stream that cannot tell its size.
            TrickleStream trickle(first);
            trickle.SetNeedSwap(swap);
            trickle.OpenReading();
            StValue again;
            ASSERT_EQ(ReadChampVarFromStream(&trickle, again.get(), &fContext), nuxo::VE_OK);
            if (again.get()->kind != typkind_null) {
                EXPECT_EQ(Hex(Write(again.get(), swap, &fContext)), Hex(first));
            }
        }
    }
}

TEST_F(StreamFormat, LargePayloadsArriveThroughUnknownSizes) {
    StValue longs;
    NewLongArray(longs.get(), 100000);
    for (int32_t i = 1; i <= 100000; ++i) SetLongAt(longs.get(), i, i);
    StValue blob;
    blob.get()->kind = typkind_blob;
    Handle h = nouvhandle(200000, 7);
    blob.get()->u.blob = blobrecord{200000, h};
    for (champvar* v : {longs.get(), blob.get()}) {
        Bytes bytes = Write(v, true, nullptr);
        TrickleStream trickle(bytes);
        trickle.SetNeedSwap(true);
        trickle.OpenReading();
        StValue back;
        ASSERT_EQ(ReadChampVarFromStream(&trickle, back.get(), nullptr), nuxo::VE_OK);
        EXPECT_EQ(Write(back.get(), true, nullptr), bytes);
    }
    // A count far beyond the data fails when the data ends, not by reserving room for the count.
    for (uint8_t kind : {uint8_t(typkind_arrayLongint), uint8_t(typkind_arrayBlob), uint8_t(typkind_arrayBoolean),
                         uint8_t(typkind_blob)}) {
        SCOPED_TRACE(int(kind));
        Bytes bytes = kind == typkind_blob ? Concat({{kind}, L32(0x7FFFFFF0, false), {1, 2}})
                                           : Concat({{kind}, L32(0x05000000, false), L32(0, false), {1, 2}});
        TrickleStream trickle(bytes);
        trickle.OpenReading();
        StValue back;
        nuxo::StErrorContextInstaller quiet(false, true);
        EXPECT_EQ(ReadChampVarFromStream(&trickle, back.get(), nullptr), nuxo::VE_STREAM_EOF);
        EXPECT_EQ(back.get()->kind, typkind_undefined);
    }
}

TEST_F(StreamFormat, CutDataFailsOrLeavesZeros) {
    for (const Sample& sample : Samples()) {
        for (bool swap : {false, true}) {
            Bytes whole = Write(sample.build, swap);
            for (size_t cut = 0; cut < whole.size(); ++cut) {
                SCOPED_TRACE(std::string(sample.name) + (swap ? " swapped, cut at " : ", cut at ") + std::to_string(cut));
                StValue v;
                nuxo::VError last = 0;
                nuxo::VError result = Read(Bytes(whole.begin(), whole.begin() + long(cut)), swap, v.get(), &fContext, &last);
                EXPECT_NE(last, nuxo::VE_OK);
                if (cut > 0 && ReadsZerosOnShortData(whole[0])) {
                    // Kept as the program always did: zeros, result 0, the failure in the stream.
                    EXPECT_EQ(result, nuxo::VE_OK);
                    EXPECT_EQ(v.get()->kind, whole[0]);
                    // Fields read whole keep their bytes, the others are 0.
                    size_t width = whole[0] == typkind_int || whole[0] == typkind_date ? 2
                                   : whole[0] == typkind_long8                        ? 8
                                                                                      : 4;
                    for (size_t field = 0; 1 + width * field < whole.size(); ++field) {
                        size_t at = 1 + width * field;
                        Bytes expected = at + width <= cut ? Bytes(whole.begin() + long(at), whole.begin() + long(at + width))
                                                           : Bytes(width, 0);
                        Bytes got(v.get()->u.bytes + width * field, v.get()->u.bytes + width * (field + 1));
                        if (swap) got = Bytes(got.rbegin(), got.rend());
                        EXPECT_EQ(Hex(got), Hex(expected)) << field;
                    }
                } else {
                    EXPECT_NE(result, nuxo::VE_OK);
                    EXPECT_EQ(v.get()->kind, typkind_undefined);
                }
            }
        }
    }
}

TEST_F(StreamFormat, MalformedDataIsRejected) {
    const bool s = false;
    struct Case {
        const char* name;
        Bytes bytes;
        nuxo::VError error;
    } cases[] = {
        {"array count below -1", Concat({{16}, L32(-2, s), L32(0, s)}), nuxo::VE_STREAM_CANNOT_READ},
        {"array count beyond the data", Concat({{31}, L32(1 << 28, s), L32(0, s), Bytes(16, 0)}), nuxo::VE_STREAM_CANNOT_READ},
        {"blob size beyond the data", Concat({{30}, L32(0x7FFFFFF0, s), {1}}), nuxo::VE_STREAM_CANNOT_READ},
        {"negative blob size", Concat({{30}, L32(-4, s)}), nuxo::VE_STREAM_CANNOT_READ},
        {"text count beyond the data", Concat({{33}, L32(1 << 30, s), {'a', 0}}), nuxo::VE_STREAM_CANNOT_READ},
        {"negative text count", Concat({{33}, L32(-3, s)}), nuxo::VE_STREAM_CANNOT_READ},
        {"fixed string width 0", Concat({{24}, L16(0, s), {0}}), nuxo::VE_STREAM_CANNOT_READ},
        {"odd string array element size", Concat({{21}, L32(0, s), L32(0, s), L16(5, s), Bytes(5, 0)}),
         nuxo::VE_STREAM_CANNOT_READ},
        {"string slot longer than its size", Concat({{21}, L32(0, s), L32(0, s), L16(2, s), {2, 'a'}}),
         nuxo::VE_STREAM_CANNOT_READ},
        {"pointer name length 512", Concat({{40, 1}, L32(0, s), L32(0, s), L32(512, s), Bytes(512, 1)}),
         nuxo::VE_STREAM_CANNOT_READ},
        {"row that is not an array", Concat({{13}, L32(0, s), L32(0, s), {8, 1, 0}}), nuxo::VE_STREAM_CANNOT_READ},
        {"rows of two kinds", Concat({{13}, L32(1, s), L32(0, s), {16}, L32(-1, s), L32(0, s), {32}, L32(-1, s), L32(0, s)}),
         nuxo::VE_STREAM_CANNOT_READ},
        {"negative binary JSON size", Concat({{38}, L32(5, s), Text("\"bin\""), Bytes(8, 0xFF)}), nuxo::VE_STREAM_CANNOT_READ},
        {"JSON text that does not parse", Concat({{38}, L32(3, s), Text("{x:")}), nuxo::VE_MALFORMED_JSON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StValue v;
        // Counts and sizes are checked before anything is allocated: a failing allocation would
        // show as 'nuxo' 100.
        std::string name = c.name;
        bool early = name.find("slot") == std::string::npos && name.find("row") == std::string::npos &&
                     name.find("JSON") == std::string::npos;
        SetHandleFailureCountdown(early ? 1 : 0);
        nuxo::VError result = Read(c.bytes, s, v.get(), &fContext);
        SetHandleFailureCountdown(0);
        EXPECT_EQ(nuxo::VErrorSignature(result), nuxo::kNuxoSignature);
        if (c.error == nuxo::VE_MALFORMED_JSON)
            EXPECT_NE(result, nuxo::VE_OK);
        else
            EXPECT_EQ(result, c.error);
        EXPECT_EQ(v.get()->kind, typkind_undefined);
    }
}

TEST_F(StreamFormat, WhatCannotBeWrittenOrRebuilt) {
    // A variable pointer without a context: the null form and 'nuxo' 1; it reads back null.
    StValue variable;
    Samples()[23].build(variable.get());
    nuxo::VError result = 0;
    Bytes bytes = Write(variable.get(), false, nullptr, &result);
    EXPECT_EQ(result, nuxo::VE_UNKNOWN_ERROR);
    EXPECT_EQ(Hex(bytes), Hex({40, 0, 0, 0, 0, 0}));
    StValue back;
    EXPECT_EQ(Read(bytes, false, back.get(), &fContext), nuxo::VE_OK);
    EXPECT_EQ(Copy(back.get()->u.pointer), nullptr);

    // Written with a context and read without one, it is a null pointer too.
    StValue noContext;
    EXPECT_EQ(Read(Write(variable.get(), false, &fContext), false, noContext.get(), nullptr), nuxo::VE_OK);
    EXPECT_EQ(noContext.get()->kind, typkind_pointer);
    EXPECT_EQ(Copy(noContext.get()->u.pointer), nullptr);

    // Reading a null kind byte gives a null value; an unsupported kind an undefined one.
    StValue null;
    EXPECT_EQ(Read({0xFF}, false, null.get(), nullptr), nuxo::VE_OK);
    EXPECT_EQ(null.get()->kind, typkind_null);
    StValue alpha;
    SetAlpha(alpha.get(), "x");
    EXPECT_EQ(Hex(Write(alpha.get(), false, nullptr, &result)), "00 ");
    EXPECT_EQ(result, nuxo::VE_INVALID_PARAMETER);
    StValue zero;
    EXPECT_EQ(Read({0, 1, 2}, false, zero.get(), nullptr), nuxo::VE_OK);
    EXPECT_EQ(zero.get()->kind, typkind_undefined);

    // A date with only its kind byte: 0/0/0 and 0, the stream keeping its error.
    StValue date;
    nuxo::VError last = 0;
    EXPECT_EQ(Read({4}, false, date.get(), nullptr, &last), nuxo::VE_OK);
    EXPECT_EQ(last, nuxo::VE_STREAM_EOF);
    EXPECT_EQ(Copy(date.get()->u.date.day) + Copy(date.get()->u.date.month) + Copy(date.get()->u.date.year), 0);
}

TEST_F(StreamFormat, BlobsCarryTheirByteOrderInTheTag) {
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        StValue v;
        Samples()[39].build(v.get());  // a 2D array
        nuxo::VBlobWithPtr blob;
        {
            nuxo::VBlobStream stream(&blob);
            stream.OpenWriting();
            if (swap) {
                const uint8_t reversed[4] = {'B', 'L', 'V', 'R'};
                stream.PutData(reversed, 4);
                stream.SetNeedSwap(true);
            } else {
                stream.Put<uint32_t>(kValueBlobTag);
            }
            ASSERT_EQ(WriteChampVarToStream(&stream, v.get(), nullptr), nuxo::VE_OK);
            stream.CloseWriting();
        }
        auto* bytes = static_cast<const uint8_t*>(blob.GetDataPtr());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), swap ? "BLVR" : "RVLB");

        nuxo::VBlobStream reader(&blob);
        ASSERT_EQ(reader.OpenReading(kValueBlobTag), nuxo::VE_OK);
        EXPECT_EQ(reader.NeedSwap(), swap);
        StValue back;
        ASSERT_EQ(ReadChampVarFromStream(&reader, back.get(), nullptr), nuxo::VE_OK);
        ASSERT_EQ(back.get()->kind, typkind_array2D);
        for (int32_t i = 1; i <= 2; ++i) {
            const champvar* row = AsValue(reinterpret_cast<champvar_array*>(GetArrayElementPtr(back.get(), i)));
            EXPECT_EQ(GetArraySize(row), i);
            EXPECT_EQ(LongAt(row, i), 10 * i);
        }
        reader.CloseReading();
    }
}
