#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "BufferTestSupport.h"
#include "ValueSamples.h"
#include "LegacyText.h"
#include "VDBLanguageContext.h"
#include "VLegacyLanguage.h"
#include "VZqPointer.h"
#include "ValueFixtures.h"
#include "bufferzq.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VPicture.h"

namespace {

class BufferFormat : public ::testing::Test {
protected:
    VDBLanguageContext fContext{VLegacyLanguage::sInstance, false};
    StTable fTable;

    Bytes Encode(const champvar* v, bool swap, VDBLanguageContext* context, int16_t* outResult = nullptr) {
        StWriteBuffer w(swap);
        int16_t result = AddChampVarToBuff(w.get(), v, context);
        if (outResult != nullptr) *outResult = result;
        return w.bytes();
    }
    Bytes Encode(const Builder& build, bool swap, int16_t* outResult = nullptr) {
        StValue v;
        build(v.get());
        return Encode(v.get(), swap, &fContext, outResult);
    }
};

}  // namespace

TEST_F(BufferFormat, ByteTablesInBothOrders) {
    auto zeros = [](size_t n) { return Bytes(n, 0); };
    struct Case {
        const char* name;
        Builder build;
        std::function<Bytes(bool)> bytes;
        int16_t result;
    } cases[] = {
        {"integer 1", [](champvar* v) { v->kind = typkind_int; v->u.integer = 1; },
         [](bool s) { return Concat({{8}, L16(1, s)}); }, 0},
        {"longint 1", [](champvar* v) { v->kind = typkind_longint; v->u.longint = 1; },
         [](bool s) { return Concat({{9}, L32(1, s)}); }, 0},
        {"real 1.0", [](champvar* v) { v->kind = typkind_real; v->u.real = 1.0; },
         [](bool) { return Bytes{1, 0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}; }, 0},
        {"real -0.0", [](champvar* v) { v->kind = typkind_real; v->u.real = -0.0; },
         [&](bool) { return Concat({{1, 0x80}, zeros(9)}); }, 0},
        {"true", [](champvar* v) { v->kind = typkind_bool; v->u.boolean = 1; }, [](bool) { return Bytes{6, 1}; }, 0},
        {"undefined", [](champvar* v) { v->kind = typkind_undefined; }, [](bool) { return Bytes{5}; }, 0},
        {"null", [](champvar* v) { v->kind = typkind_null; }, [](bool) { return Bytes{0xFF}; }, 0},
        {"date", [](champvar* v) { v->kind = typkind_date; v->u.date = datum{3, 4, 2020}; },
         [](bool s) { return Concat({{4}, L16(3, s), L16(4, s), L16(2020, s)}); }, 0},
        {"fixed string", [](champvar* v) { SetFixed(v, 5, "ab"); },
         [](bool s) { return Concat({{24}, L16(5, s), {2, 'a', 'b'}}); }, 0},
        {"text ab", [](champvar* v) { SetText(v, nuxo::VString(u"ab")); },
         [](bool s) { return Concat({{33}, L32(2, s), L16('a', s), L16('b', s)}); }, 0},
        {"empty blob", [](champvar* v) { v->kind = typkind_blob; v->u.blob = blobrecord{0, nullptr}; },
         [](bool) { return Bytes{30, 0, 0, 0, 0}; }, 0},
        {"legacy text 32767", [](champvar* v) { SetLegacyText(v, std::string(32767, 'x')); },
         [](bool s) { return Concat({{2}, L16(32767, s), Bytes(32767, 'x')}); }, 0},
        {"legacy text 40000", [](champvar* v) { SetLegacyText(v, std::string(40000, 'y')); },
         [](bool s) { return Concat({{2}, L16(-1, s), L32(40000, s), Bytes(40000, 'y')}); }, 0},
        {"longint array of 2", [](champvar* v) {
             NewLongArray(v, 2);
             SetLongAt(v, 1, 5);
             SetLongAt(v, 2, -1);
             SetArrayCurrentIndex(v, 1);
         },
         [](bool s) { return Concat({{16}, L32(2, s), L32(1, s), L32(0, s), L32(5, s), L32(-1, s)}); }, 0},
        {"negative count", [](champvar* v) { NewLongArray(v, 0); AsArrayRecord(v)->array.count = -1; },
         [](bool s) { return Concat({{16}, L32(-1, s), L32(0, s)}); }, 0},
        {"string array 12 x 3", [](champvar* v) { NewStrFixArray(v, 11, 3); },
         [&](bool s) { return Concat({{21}, L32(3, s), L32(0, s), L16(12, s), zeros(48)}); }, 0},
        {"boolean array of 8", [](champvar* v) { NewBoolArray(v, 8); },
         [&](bool s) { return Concat({{22}, L32(8, s), L32(0, s), zeros(2)}); }, 0},
        {"boolean array of 7", [](champvar* v) { NewBoolArray(v, 7); },
         [&](bool s) { return Concat({{22}, L32(7, s), L32(0, s), zeros(1)}); }, 0},
        {"date array element", [](champvar* v) { NewDateArray(v, 0); },
         [&](bool s) { return Concat({{17}, L32(0, s), L32(0, s), zeros(6)}); }, 0},
        {"null object", [](champvar* v) { v->kind = typkind_object; v->u.object = nullptr; },
         [](bool) { return Bytes{38, 0, 0, 0, 0}; }, 0},
        {"kind 0", [](champvar* v) { SetAlpha(v, "abc"); }, [](bool) { return Bytes{0}; }, 59},
        {"null pointer", [](champvar* v) { SetPointer(v, nullptr); }, [](bool) { return Bytes{40, 0, 0, 0, 0, 0}; }, 0},
        {"null legacy pointer", [](champvar* v) { v->kind = typkind_legacyPointer; v->u.legacyPointer = nullptr; },
         [](bool) { return Bytes{23, 0, 0, 0, 0, 0}; }, 0},
        {"legacy variable pointer", Samples()[21].build,
         [](bool s) { return Concat({{23, 1, 1}, L32(4, s), Text("\005total")}); }, 0},
        {"legacy field pointer", Samples()[22].build, [](bool s) { return Concat({{23, 0}, L16(7, s), L16(3, s)}); },
         0},
        {"variable pointer", Samples()[23].build,
         [](bool s) { return Concat({{40, 1}, L32(2, s), L32(-1, s), L32(7, s), {1}, Text("\005total")}); }, 0},
        {"field pointer", Samples()[24].build, [](bool s) { return Concat({{40, 0}, L16(7, s), L16(3, s)}); }, 0},
        {"blob", Samples()[14].build, [](bool s) { return Concat({{30}, L32(3, s), {0, 1, 2}}); }, 0},
    };
    for (const Case& c : cases) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (swap ? " swapped" : ""));
            int16_t result = -99;
            Bytes bytes = Encode(c.build, swap, &result);
            EXPECT_EQ(result, c.result);
            Bytes expected = c.bytes(swap);
            if (bytes.size() > 64)
                EXPECT_TRUE(bytes == expected) << bytes.size();
            else
                EXPECT_EQ(Hex(bytes), Hex(expected));
        }
    }

    // An object goes as the marker and its binary form.
    Bytes object = Encode(Samples()[18].build, true);
    EXPECT_EQ(Hex(Bytes(object.begin(), object.begin() + 10)), Hex(Concat({{38}, L32(5, true), Text("\"bin\"")})));
}

TEST_F(BufferFormat, EveryKindRoundTripsInBothOrders) {
    for (const Sample& sample : Samples()) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(std::string(sample.name) + (swap ? " swapped" : ""));
            StValue v;
            sample.build(v.get());
            int16_t result = -99;
            Bytes first = Encode(v.get(), swap, &fContext, &result);
            ASSERT_EQ(result, 0);
            StReadBuffer r(first, swap);
            StValue back;
            back.get()->flags = 0xAB;
            ASSERT_EQ(GetChampVarFromBuff(r.get(), back.get(), &fContext), 0);
            EXPECT_EQ(GetBuffPos(r.get()), int32_t(first.size()));
            EXPECT_EQ(back.get()->kind, v.get()->kind);
            EXPECT_EQ(back.get()->flags, 0xAB);  // the byte after the kind is not part of the form
            // What was read writes the same bytes again.
            EXPECT_EQ(Hex(Encode(back.get(), swap, &fContext)), Hex(first));
        }
    }
}

TEST_F(BufferFormat, RoundTripExceptions) {
    // Negative zero comes back positive; a long legacy text is cut as the value takes it; a field
    // pointer loses its sub-table path; a variable pointer written without a context comes back
    // null; kind 3 comes back as a picture value.
    StValue zero;
    zero.get()->kind = typkind_real;
    zero.get()->u.real = -0.0;
    StReadBuffer rz(Encode(zero.get(), false, nullptr), false);
    StValue back;
    ASSERT_EQ(GetChampVarFromBuff(rz.get(), back.get(), nullptr), 0);
    EXPECT_FALSE(std::signbit(Copy(back.get()->u.real)));

    StValue longText;
    SetLegacyText(longText.get(), std::string(40000, 'y'));
    StReadBuffer rt(Encode(longText.get(), false, nullptr), false);
    StValue text;
    ASSERT_EQ(GetChampVarFromBuff(rt.get(), text.get(), nullptr), 0);
    EXPECT_EQ(text.get()->u.text.GetLength(), kMaxLegacyTextLength);

    int16_t path[1] = {4};
    StValue sub;
    SetPointer(sub.get(), VZqPointer::CreateFieldPointer(7, 3, 1, path));
    StReadBuffer rs(Encode(sub.get(), false, nullptr), false);
    StValue field;
    ASSERT_EQ(GetChampVarFromBuff(rs.get(), field.get(), nullptr), 0);
    ASSERT_NE(Copy(field.get()->u.pointer), nullptr);
    EXPECT_FALSE(VZqPointer::Equal(nullptr, field.get()->u.pointer, sub.get()->u.pointer));
    EXPECT_EQ(field.get()->u.pointer->GetFieldNumber(), 3);

    StValue variable;
    Samples()[23].build(variable.get());
    int16_t result = 0;
    Bytes noContext = Encode(variable.get(), false, nullptr, &result);
    EXPECT_EQ(result, 59);
    EXPECT_EQ(Hex(noContext), Hex({40, 0, 0, 0, 0, 0}));
    StReadBuffer rv(noContext, false);
    StValue pointer;
    ASSERT_EQ(GetChampVarFromBuff(rv.get(), pointer.get(), &fContext), 0);
    EXPECT_EQ(Copy(pointer.get()->u.pointer), nullptr);

    // Without a context the reader builds a variable pointer from the flattened bytes themselves.
    StReadBuffer raw(Encode(variable.get(), true, &fContext), true);
    StValue rebuilt;
    ASSERT_EQ(GetChampVarFromBuff(raw.get(), rebuilt.get(), nullptr), 0);
    EXPECT_TRUE(VZqPointer::Equal(nullptr, rebuilt.get()->u.pointer, variable.get()->u.pointer));

    // A field pointer whose table does not exist reads back as a null pointer.
    StValue unknown;
    SetPointer(unknown.get(), VZqPointer::CreateFieldPointer(8, 1));
    StReadBuffer ru(Encode(unknown.get(), false, nullptr), false);
    StValue none;
    ASSERT_EQ(GetChampVarFromBuff(ru.get(), none.get(), nullptr), 0);
    EXPECT_EQ(none.get()->kind, typkind_pointer);
    EXPECT_EQ(Copy(none.get()->u.pointer), nullptr);

    // A legacy variable pointer keeps its element index; its stack frame belongs to the process
    // that wrote it and reads back as 0.
    StValue legacy;
    Samples()[21].build(legacy.get());
    StoreAt<uint32_t>(*legacy.get()->u.legacyPointer + kPointerFrameOffset, 99);
    StReadBuffer rl(Encode(legacy.get(), true, nullptr), true);
    StValue legacyBack;
    ASSERT_EQ(GetChampVarFromBuff(rl.get(), legacyBack.get(), nullptr), 0);
    Handle record = legacyBack.get()->u.legacyPointer;
    ASSERT_EQ(GetHandleSize(record), 42);
    EXPECT_EQ(LoadAt<int32_t>(*record + kPointerIndexOffset), 4);
    EXPECT_EQ(LoadAt<uint32_t>(*record + kPointerFrameOffset), 0u);
    EXPECT_EQ(PascalOf(reinterpret_cast<uint8_t*>(*record) + kPointerNameOffset), "total");

    StReadBuffer r3(Concat({{3}, L32(2, false), {'P', 'K'}}), false);
    StValue picture;
    ASSERT_EQ(GetChampVarFromBuff(r3.get(), picture.get(), nullptr), 0);
    EXPECT_EQ(picture.get()->kind, typkind_picture);
    EXPECT_EQ(picture.get()->u.picture->GetDataSize(), 2);
}

TEST_F(BufferFormat, JSONBlocksAcceptTextInPlaceOfTheMarker) {
    StReadBuffer r(Concat({{38}, L32(7, false), Text("{\"a\":1}")}), false);
    StValue object;
    ASSERT_EQ(GetChampVarFromBuff(r.get(), object.get(), nullptr), 0);
    ASSERT_NE(Copy(object.get()->u.object), nullptr);
    EXPECT_EQ(object.get()->u.object->GetProperty(nuxo::VString(u"a")).GetNumber(), 1.0);

    // "bin" with no bytes: whatever the importer makes of nothing, and no error.
    StReadBuffer empty(Concat({{42}, L32(5, false), Text("\"bin\""), Bytes(8, 0)}), false);
    StValue collection;
    EXPECT_EQ(GetChampVarFromBuff(empty.get(), collection.get(), nullptr), 0);
    EXPECT_EQ(collection.get()->kind, typkind_collection);
    EXPECT_EQ(Copy(collection.get()->u.collection), nullptr);

    // Text that does not parse is not an error either; the value then holds no object.
    StReadBuffer bad(Concat({{38}, L32(3, false), Text("{x:"), {5}}), false);
    StValue broken;
    EXPECT_EQ(GetChampVarFromBuff(bad.get(), broken.get(), nullptr), 0);
    EXPECT_EQ(Copy(broken.get()->u.object), nullptr);
    EXPECT_EQ(GetBuffPos(bad.get()), 8);

    // Unsupported kind numbers are read as undefined values with nothing after the kind byte.
    StReadBuffer kind0({0, 5}, false);
    StValue undefined;
    EXPECT_EQ(GetChampVarFromBuff(kind0.get(), undefined.get(), nullptr), 0);
    EXPECT_EQ(undefined.get()->kind, typkind_undefined);
    EXPECT_EQ(GetBuffPos(kind0.get()), 1);
}

TEST_F(BufferFormat, EveryCutEncodingFailsCleanly) {
    for (const Sample& sample : Samples()) {
        for (bool swap : {false, true}) {
            Bytes whole = Encode(sample.build, swap);
            for (size_t cut = 0; cut < whole.size(); ++cut) {
                SCOPED_TRACE(std::string(sample.name) + (swap ? " swapped, cut at " : ", cut at ") + std::to_string(cut));
                StReadBuffer r(Bytes(whole.begin(), whole.begin() + long(cut)), swap);
                StValue v;
                ASSERT_EQ(GetChampVarFromBuff(r.get(), v.get(), &fContext), -1);
                EXPECT_EQ(r.b.error, -1);
                EXPECT_EQ(v.get()->kind, typkind_undefined);
            }
        }
    }
}

TEST_F(BufferFormat, MalformedInputsAreRejected) {
    const bool s = false;
    struct Case {
        const char* name;
        Bytes bytes;
        bool checkedBeforeAllocating;  // a failing allocation would show as -108
    } cases[] = {
        {"array count below -1", Concat({{16}, L32(-2, s), L32(0, s)}), true},
        {"array count beyond the data", Concat({{16}, L32(0x7FFFFFFF, s), L32(0, s), Bytes(16, 0)}), true},
        {"2D array count beyond the data", Concat({{13}, L32(1000, s), L32(0, s), Bytes(64, 0)}), true},
        {"blob size beyond the data", Concat({{30}, L32(0x7FFFFFF0, s), {1, 2}}), true},
        {"negative blob size", Concat({{30}, L32(-4, s)}), true},
        {"text count beyond the data", Concat({{33}, L32(0x40000000, s), {'a', 0}}), true},
        {"negative text count", Concat({{33}, L32(-1, s)}), true},
        {"legacy text length beyond the data", Concat({{2}, L16(-1, s), L32(1 << 30, s), {'a'}}), true},
        {"negative legacy text length", Concat({{2}, L16(-1, s), L32(-5, s)}), true},
        {"picture size beyond the data", Concat({{10}, L32(1 << 30, s), {1}}), true},
        {"fixed string width 0", Concat({{24}, L16(0, s), {0}}), true},
        {"fixed string width 300", Concat({{24}, L16(300, s), {0}}), true},
        {"odd string array element size", Concat({{21}, L32(0, s), L32(0, s), L16(3, s), {0, 0, 0}}), true},
        {"string array element size 258", Concat({{21}, L32(0, s), L32(0, s), L16(258, s), Bytes(258, 0)}), true},
        {"string slot longer than its size", Concat({{21}, L32(0, s), L32(0, s), L16(4, s), {4, 'a', 'b', 'c'}}), false},
        {"pointer name length 600", Concat({{40, 1}, L32(0, s), L32(0, s), L32(600, s), Bytes(600, 1)}), true},
        {"negative pointer name length", Concat({{40, 1}, L32(0, s), L32(0, s), L32(-1, s)}), true},
        {"JSON text beyond the data", Concat({{38}, L32(1 << 30, s), {'{'}}), true},
        {"negative binary JSON size", Concat({{38}, L32(5, s), Text("\"bin\""), Bytes(8, 0xFF)}), true},
        {"binary JSON beyond the data", Concat({{38}, L32(5, s), Text("\"bin\""), {0, 0, 0, 0x40, 0, 0, 0, 0}}), true},
        {"row that is not an array", Concat({{13}, L32(0, s), L32(0, s), {9}, L32(1, s)}), false},
        {"row that is a 2D array", Concat({{13}, L32(0, s), L32(0, s), {13}, L32(-1, s), L32(0, s)}), false},
        {"rows of two kinds",
         Concat({{13}, L32(1, s), L32(0, s), {16}, L32(-1, s), L32(0, s), {15}, L32(-1, s), L32(0, s)}), false},
        {"rows of two string sizes",
         Concat({{13}, L32(1, s), L32(0, s), {21}, L32(0, s), L32(0, s), L16(2, s), {0, 0}, {21}, L32(0, s), L32(0, s),
                 L16(4, s), Bytes(4, 0)}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StReadBuffer r(c.bytes, s);
        StValue v;
        if (c.checkedBeforeAllocating) SetHandleFailureCountdown(1);
        EXPECT_EQ(GetChampVarFromBuff(r.get(), v.get(), &fContext), -1);
        SetHandleFailureCountdown(0);
        EXPECT_EQ(r.b.error, -1);
        EXPECT_EQ(v.get()->kind, typkind_undefined);
    }
}

TEST_F(BufferFormat, TwoDimensionalRowsKeepTheirOwnCounts) {
    for (bool swap : {false, true}) {
        StValue v;
        Samples()[39].build(v.get());
        StReadBuffer r(Encode(v.get(), swap, nullptr), swap);
        StValue back;
        ASSERT_EQ(GetChampVarFromBuff(r.get(), back.get(), nullptr), 0);
        ASSERT_EQ(GetArraySize(back.get()), 2);
        for (int32_t i = 1; i <= 2; ++i) {
            const champvar* row = AsValue(reinterpret_cast<champvar_array*>(GetArrayElementPtr(back.get(), i)));
            EXPECT_EQ(row->kind, typkind_arrayLongint);
            EXPECT_EQ(GetArraySize(row), i);
            EXPECT_EQ(LongAt(row, i), 10 * i);
        }
    }
}

TEST_F(BufferFormat, FailedAllocationsAndWritesReport) {
    // A handle that cannot be had is -108, not set in the buffer, and the value is erased.
    StReadBuffer r(Concat({{30}, L32(3, false), {1, 2, 3}}), false);
    StValue v;
    SetHandleFailureCountdown(1);
    EXPECT_EQ(GetChampVarFromBuff(r.get(), v.get(), nullptr), -108);
    SetHandleFailureCountdown(0);
    EXPECT_EQ(r.b.error, 0);
    EXPECT_EQ(v.get()->kind, typkind_undefined);

    // A buffer in error refuses to read.
    StReadBuffer stuck({5}, false);
    stuck.b.error = -108;
    EXPECT_EQ(GetChampVarFromBuff(stuck.get(), v.get(), nullptr), -108);
    StReadBuffer empty({}, false);
    EXPECT_EQ(GetChampVarFromBuff(empty.get(), v.get(), nullptr), -1);
}
