#include <gtest/gtest.h>

#include "BufferTestSupport.h"
#include "SwapDescriptions.h"
#include "ValueFixtures.h"
#include "bufferzq.h"
#include "nuxo/VErrorContext.h"

TEST(BufferTemp, GrowsByWholePages) {
    for (uint8_t handleKind : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(handleKind);
        StWriteBuffer w(false, handleKind);
        EXPECT_EQ(w.b.capacity, 4096u);
        Bytes page(4096, 7);
        EXPECT_EQ(AddToBuff(w.get(), page.data(), 4096), 0);
        EXPECT_EQ(w.b.capacity, 4096u);
        EXPECT_EQ(AddToBuff(w.get(), page.data(), 1), 0);
        EXPECT_EQ(w.b.capacity, 8192u);
        EXPECT_EQ(GetBuffLen(w.get()), 4097);

        StWriteBuffer big(false, handleKind);
        Bytes block(10000, 1);
        AddToBuff(big.get(), block.data(), 10000);
        EXPECT_EQ(big.b.capacity, 16384u);
        EXPECT_EQ(big.bytes(), block);
    }
}

TEST(BufferTemp, IntegersAndTextsInBothByteOrders) {
    nuxo::VString ab(u"ab");
    StValue abText;
    SetText(abText.get(), ab);
    struct Case {
        const char* what;
        void (*write)(buffertemp*, const champvar*);
        Bytes plain;
        Bytes swapped;
    } cases[] = {
        {"short 1", [](buffertemp* b, const champvar*) { AddShortToBuff(b, 1); }, {1, 0}, {0, 1}},
        {"long 1", [](buffertemp* b, const champvar*) { AddLongToBuff(b, 1); }, {1, 0, 0, 0}, {0, 0, 0, 1}},
        {"long8 1", [](buffertemp* b, const champvar*) { AddLong8ToBuff(b, 1); }, {1, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 1}},
        {"unicode ab", [](buffertemp* b, const champvar* v) { AddVStringToBuff_unicode(b, v->u.unitext); },
         {2, 0, 0, 0, 0x61, 0, 0x62, 0}, {0, 0, 0, 2, 0, 0x61, 0, 0x62}},
        {"utf-8 e acute", [](buffertemp* b, const champvar*) { AddVStringToBuff(b, nuxo::VString(u"\u00e9")); },
         {0xC3, 0xA9}, {0xC3, 0xA9}},
        {"C string", [](buffertemp* b, const champvar*) { AddCStrToBuff(b, "xy"); }, {'x', 'y'}, {'x', 'y'}},
        {"empty C string", [](buffertemp* b, const champvar*) { EXPECT_EQ(AddCStrToBuff(b, ""), 0); }, {}, {}},
    };
    for (const Case& c : cases) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (swap ? " swapped" : ""));
            StWriteBuffer w(swap);
            c.write(w.get(), abText.get());
            EXPECT_EQ(Hex(w.bytes()), Hex(swap ? c.swapped : c.plain));
        }
    }
    // The source string is never swapped.
    EXPECT_TRUE(TextOf(abText.get()).EqualToStringRaw(ab));
}

TEST(BufferTemp, ReadsBackWhatWasWritten) {
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        StWriteBuffer w(swap);
        StValue text;
        SetText(text.get(), nuxo::VString(u"h\u00e9llo"));
        AddShortToBuff(w.get(), -2);
        AddLongToBuff(w.get(), 0x12345678);
        AddVStringToBuff_unicode(w.get(), text.get()->u.unitext);
        AddToBuff(w.get(), "\003abc", 4);

        StReadBuffer r(w.bytes(), swap);
        int16_t status = 1;
        EXPECT_EQ(GetShortFromBuf(r.get(), &status), -2);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(GetLongFromBuf(r.get(), &status), 0x12345678);
        StValue back;
        back.get()->kind = typkind_text;
        MakeEmptyInlineString(back.get()->u.unitext);
        GetVStringFromBuff_unicode(r.get(), back.get()->u.unitext, &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(TextOf(back.get()).EqualToStringRaw(TextOf(text.get())));
        uint8_t pascal[256];
        EXPECT_EQ(GetStrFromBuf(r.get(), pascal), 0);
        EXPECT_EQ(PascalOf(pascal), "abc");
        EXPECT_EQ(GetBuffPos(r.get()), GetBuffLen(r.get()));
    }
}

TEST(BufferTemp, ShortDataSetsAStickyError) {
    StReadBuffer r({1, 2, 3}, false);
    int16_t status = 0;
    EXPECT_EQ(GetLongFromBuf(r.get(), &status), 0);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(r.b.error, -1);
    uint8_t byte = 0;
    EXPECT_EQ(GetFromBuf(r.get(), &byte, 1), -1);
    EXPECT_EQ(GetBuffPos(r.get()), 0);

    buffertemp none;
    InitBufTempForRead(&none, false, nullptr);
    EXPECT_EQ(GetBuffLen(&none), 0);
    EXPECT_EQ(GetFromBuf(&none, &byte, 1), -1);
    KillBuff(&none);

    // A count of units larger than the bytes left fails before anything is allocated; a negative
    // count is -108 without touching the buffer's error.
    for (const Bytes& data : {Bytes{0, 0, 0, 0x40, 'a', 0}, Bytes{0xFF, 0xFF, 0xFF, 0xFF}}) {
        StReadBuffer t(data, false);
        StValue text;
        text.get()->kind = typkind_text;
        MakeEmptyInlineString(text.get()->u.unitext);
        GetVStringFromBuff_unicode(t.get(), text.get()->u.unitext, &status);
        EXPECT_EQ(status, data.size() == 4 ? -108 : -1);
        EXPECT_EQ(t.b.error, data.size() == 4 ? 0 : -1);
        EXPECT_EQ(Copy(text.get()->u.unitext.length), 0);
    }

    CReadBufferHandle reader(nullptr, false);
    EXPECT_EQ(reader.ReadShort(), 0);
    EXPECT_EQ(reader.Read(&byte, 1), 0);
    EXPECT_EQ(reader.Read(&byte, 0), 0);
}

TEST(BufferTemp, FailedGrowthIsStickyAndKeepsTheLength) {
    StWriteBuffer w(false);
    Bytes page(4096, 1);
    AddToBuff(w.get(), page.data(), 4096);
    SetHandleFailureCountdown(1);
    EXPECT_EQ(AddShortToBuff(w.get(), 1), -108);
    SetHandleFailureCountdown(0);
    EXPECT_EQ(GetBuffLen(w.get()), 4096);
    EXPECT_EQ(AddToBuff(w.get(), "x", 1), -108);
    EXPECT_EQ(AddVStringToBuff(w.get(), nuxo::VString(u"x")), 0);
    EXPECT_EQ(GetBuffLen(w.get()), 4096);

    // Growth past what a 32-bit length can count fails instead of wrapping.
    StWriteBuffer huge(false);
    huge.b.capacity = 0x7FFFF000u;
    huge.b.length = 0x7FFFF000;
    EXPECT_EQ(AddToBuff(huge.get(), page.data(), 4096 + 1), -108);
    EXPECT_EQ(huge.b.length, 0x7FFFF000);
    EXPECT_EQ(huge.b.capacity, 0x7FFFF000u);
    huge.b.capacity = 4096;
    huge.b.length = 0;
}

TEST(BufferTemp, HandlesAreHandedOverOnce) {
    StWriteBuffer w(false);
    AddToBuff(w.get(), "0123456789", 10);
    Handle h = GetBuffHandle(w.get());
    EXPECT_EQ(GetHandleSize(h), 10);
    EXPECT_EQ(w.b.capacity, 10u);
    KillBuff(w.get());
    EXPECT_EQ(w.b.handle, nullptr);
    KillBuff(w.get());  // nothing left to free

    StWriteBuffer g(false);
    AddToBuff(g.get(), "abc", 3);
    Handle grabbed = GrabHandle(g.get());
    EXPECT_EQ(g.b.handle, nullptr);
    KillBuff(g.get());
    EXPECT_EQ(GetHandleSize(grabbed), 3);
    effhandle(grabbed);

    // The read wrapper never frees its caller's block.
    Handle block = nouvhandle(2);
    {
        CReadBufferHandle reader(block, true);
        (*block)[0] = 1;
        (*block)[1] = 2;
        EXPECT_EQ(reader.ReadShort(), 0x0102);
    }
    EXPECT_EQ(GetHandleSize(block), 2);
    effhandle(block);
}

TEST(BufferTemp, StructuresSwapByTheirDescription) {
    RegisterSwapDescription(901, {2, -2, 4});
    uint8_t bytes[8] = {0, 1, 'a', 'b', 0, 0, 0, 2};
    for (bool swap : {false, true}) {
        StReadBuffer r(Bytes(bytes, bytes + 8), swap);
        uint8_t out[8];
        EXPECT_EQ(GetStructFromBuf(r.get(), out, 8, 901), 0);
        if (swap)
            EXPECT_EQ(Hex(Bytes(out, out + 8)), Hex({1, 0, 'a', 'b', 2, 0, 0, 0}));
        else
            EXPECT_EQ(Hex(Bytes(out, out + 8)), Hex(Bytes(bytes, bytes + 8)));
    }
    RegisterSwapDescription(901, {});
}

TEST(BufferTemp, OutputStreamAppendsAndReportsWriteErrors) {
    StWriteBuffer w(false);
    AddToBuff(w.get(), "<", 1);
    {
        BufferTempOutputStream stream(w.get());
        EXPECT_EQ(stream.PutData("abc", 3), nuxo::VE_OK);
        EXPECT_EQ(stream.Put<int32_t>(1), nuxo::VE_OK);
    }
    EXPECT_EQ(Hex(w.bytes()), Hex({'<', 'a', 'b', 'c', 1, 0, 0, 0}));

    w.b.error = -108;
    BufferTempOutputStream failing(w.get());
    nuxo::StErrorContextInstaller quiet(false, true);
    EXPECT_EQ(failing.PutData("x", 1), nuxo::VE_FILE_CANNOT_WRITE);
    EXPECT_EQ(failing.GetLastError(), nuxo::VE_FILE_CANNOT_WRITE);
    w.b.error = 0;
}
