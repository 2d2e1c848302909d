// Array blocks: growth, insertion and deletion with their codes, creation failures, resizing,
// two-dimensional rows, and the kind tables.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <vector>

#include "ValueFixtures.h"
#include "ValuesInternal.h"

TEST(ZqArrays, GrowthRule) {
    StValue reals;
    ASSERT_EQ(NewRealArray(reals.get(), 0), 0);
    EXPECT_EQ(GetHandleSize(Copy(reals.v.u.array.block)), 8);
    struct Step {
        int32_t count;
        int32_t blockSize;
    };
    const Step steps[] = {{1, 64}, {7, 64}, {8, 128}, {63, 512}, {64, 1024}, {100, 1024}};
    int32_t count = 0;
    for (const Step& s : steps) {
        for (; count < s.count; ++count) ASSERT_EQ(InsertArrayElems(reals.get(), count + 1, 1), 0);
        EXPECT_EQ(GetHandleSize(Copy(reals.v.u.array.block)), s.blockSize) << s.count;
    }
    StValue longs;
    ASSERT_EQ(NewLongArray(longs.get(), 0), 0);
    ASSERT_EQ(InsertArrayElems(longs.get(), 3, 5), 0);  // bulk insert into an empty array: exact size
    EXPECT_EQ(GetArraySize(longs.get()), 5);
    EXPECT_EQ(GetHandleSize(Copy(longs.v.u.array.block)), 24);
}

TEST(ZqArrays, InsertAndDeletePositions) {
    StValue a;
    ASSERT_EQ(NewLongArray(a.get(), 10), 0);
    for (int i = 0; i <= 10; ++i) SetLongAt(a.get(), i, i);
    EXPECT_EQ(InsertArrayElems(a.get(), 99, 1), 0);  // beyond the count: appended
    EXPECT_EQ(GetArraySize(a.get()), 11);
    EXPECT_EQ(LongAt(a.get(), 11), 0);
    EXPECT_EQ(InsertArrayElems(a.get(), 0, 2), 0);  // in front of element 0
    EXPECT_EQ(LongAt(a.get(), 2), 0);
    EXPECT_EQ(LongAt(a.get(), 3), 1);
    EXPECT_EQ(DeleteArrayElems(a.get(), 1, 2), 0);
    EXPECT_EQ(LongAt(a.get(), 0), 0);
    EXPECT_EQ(LongAt(a.get(), 1), 1);

    struct Code {
        int32_t position, n, code;
    };
    const Code inserts[] = {{-1, 1, -5}, {1, -1, -5}, {1, 0, 0}};
    for (const Code& c : inserts) EXPECT_EQ(InsertArrayElems(a.get(), c.position, c.n), c.code);
    SetArrayCurrentIndex(a.get(), 40000);
    EXPECT_EQ(GetArrayCurrentIndex(a.get()), -25536);
    SetArrayCurrentIndex(a.get(), 11);
    const Code deletes[] = {{12, 1, -7}, {0, 1, -7}, {1, 0, 0}, {1, -1, -5}, {5, 100, 0}};
    for (const Code& c : deletes) EXPECT_EQ(DeleteArrayElems(a.get(), c.position, c.n), c.code) << c.position;
    EXPECT_EQ(GetArraySize(a.get()), 4);
    EXPECT_EQ(GetArrayCurrentIndex(a.get()), 11);  // never moved by deletes
    EXPECT_EQ(GetHandleSize(Copy(a.v.u.array.block)), 20);

    StValue notArray;
    notArray.v.kind = typkind_longint;
    EXPECT_EQ(InsertArrayElems(notArray.get(), 1, 1), -2);
    EXPECT_EQ(DeleteArrayElems(notArray.get(), 1, 1), -2);
    EXPECT_EQ(GetArraySize(notArray.get()), 0);
}

TEST(ZqArrays, BooleansMoveBitByBit) {
    StValue b;
    ASSERT_EQ(NewBoolArray(b.get(), 0), 0);
    EXPECT_EQ(GetHandleSize(Copy(b.v.u.array.block)), 4);
    ShrinkArrayHandleToNbElements(b.get());
    EXPECT_EQ(GetHandleSize(Copy(b.v.u.array.block)), 2);
    ASSERT_EQ(InsertArrayElems(b.get(), 1, 20), 0);
    uint8_t* bits = reinterpret_cast<uint8_t*>(*b.v.u.array.block);
    bits[0] = 0b0000'0110;  // elements 1 and 2
    ASSERT_EQ(InsertArrayElems(b.get(), 2, 3), 0);
    bits = reinterpret_cast<uint8_t*>(*b.v.u.array.block);
    EXPECT_TRUE(GetBit(bits, 1));
    EXPECT_FALSE(GetBit(bits, 2));
    EXPECT_TRUE(GetBit(bits, 5));
    ASSERT_EQ(DeleteArrayElems(b.get(), 2, 3), 0);
    bits = reinterpret_cast<uint8_t*>(*b.v.u.array.block);
    EXPECT_TRUE(GetBit(bits, 2));
    EXPECT_EQ(GetHandleSize(Copy(b.v.u.array.block)), 2 * ((20 + 16) / 16));
}

TEST(ZqArrays, CreationFailuresLeaveUndefined) {
    struct Case {
        uint8_t kind;
        int16_t width;
        int32_t count;
        int32_t code;
    };
    const Case cases[] = {
        {typkind_arrayString, 0, 0, -5}, {typkind_arrayString, 256, 0, -5}, {typkind_array2D, 0, 0, -2},
        {typkind_longint, 0, 0, -2},     {typkind_arrayLongint, 0, -1, -5}, {typkind_arrayLong8, 0, 0x7FFFFFFF, -3},
    };
    for (const Case& c : cases) {
        StValue v;
        v.v.kind = typkind_real;
        EXPECT_EQ(NewArray(v.get(), c.kind, c.width, c.count), c.code) << int(c.kind);
        EXPECT_EQ(v.v.kind, typkind_undefined);
    }
    StValue v;
    SetHandleFailureCountdown(1);
    EXPECT_EQ(NewRealArray(v.get(), 3), -3);
    EXPECT_EQ(v.v.kind, typkind_undefined);
    SetHandleFailureCountdown(2);  // the row block comes, row 0's block fails
    EXPECT_EQ(New2DArray(v.get(), typkind_arrayReal, 0), -3);
    EXPECT_EQ(v.v.kind, typkind_undefined);
    SetHandleFailureCountdown(0);

    StValue strings;
    ASSERT_EQ(NewStrFixArray(strings.get(), 10, 1), 0);
    EXPECT_EQ(GetArrayElementSize(strings.get()), 12);
    EXPECT_EQ(GetHandleSize(Copy(strings.v.u.array.block)), 2 * 12 + 2);
    StValue odd;
    ASSERT_EQ(NewStrFixArray(odd.get(), 11, 0), 0);
    EXPECT_EQ(GetArrayElementSize(odd.get()), 12);
    StValue pointers;
    ASSERT_EQ(NewArray(pointers.get(), typkind_arrayLegacyPointer, 0, 0), 0);
    EXPECT_EQ(pointers.v.kind, typkind_arrayPointer);

    // A growth whose block would not fit in 31 bits changes nothing.
    StValue longs;
    ASSERT_EQ(NewArray(longs.get(), typkind_arrayLong8, 0, 2), 0);
    EXPECT_EQ(InsertArrayElems(longs.get(), 1, 0x7FFFFFF0), -3);
    EXPECT_EQ(GetArraySize(longs.get()), 2);
}

TEST(ZqArrays, Resize) {
    StValue s;
    ASSERT_EQ(ResizeArrayCV(s.get(), typkind_alpha, 20, 3, false), 0);
    EXPECT_EQ(s.v.kind, typkind_arrayString);
    int16_t width = 0;
    GetCVKind(s.get(), &width);
    EXPECT_EQ(width, 21);
    StValue t;
    ASSERT_EQ(ResizeArrayCV(t.get(), typkind_alpha, 0, 3, false), 0);
    EXPECT_EQ(t.v.kind, typkind_arrayLegacyText);
    StValue u;
    EXPECT_EQ(ResizeArrayCV(u.get(), typkind_variant, 0, 3, false), -2);
    EXPECT_EQ(u.v.kind, typkind_undefined);
    EXPECT_EQ(ResizeArrayCV(u.get(), typkind_longint, 0, -1, false), -5);
    EXPECT_EQ(u.v.kind, typkind_arrayLongint);
    EXPECT_EQ(GetArraySize(u.get()), 0);

    StValue dates;
    ASSERT_EQ(NewDateArray(dates.get(), 2), 0);
    EXPECT_EQ(ResizeArrayCV(dates.get(), typkind_real, 0, 5, false), -2);
    StValue longs;
    ASSERT_EQ(NewLongArray(longs.get(), 3), 0);
    SetLongAt(longs.get(), 2, 42);
    EXPECT_EQ(ResizeArrayCV(longs.get(), typkind_hour, 0, 5, false), 0);
    EXPECT_EQ(LongAt(longs.get(), 2), 42);
    EXPECT_EQ(ResizeArrayCV(longs.get(), typkind_arrayReal, 0, 2, false), 0);
    EXPECT_EQ(GetArraySize(longs.get()), 2);
    EXPECT_EQ(LongAt(longs.get(), 2), 42);
    EXPECT_EQ(ResizeArrayCV(longs.get(), typkind_undefined, 0, 4, true), 0);
    EXPECT_EQ(LongAt(longs.get(), 2), 0);
    EXPECT_EQ(ResizeArrayCV(longs.get(), typkind_undefined, 0, -1, false), -7);
}

TEST(ZqArrays, RowsFollowRowZero) {
    StValue a;
    ASSERT_EQ(New2DArray(a.get(), typkind_arrayString, 10), 0);
    auto* row0 = reinterpret_cast<champvar_array*>(*a.v.u.array.block);
    ASSERT_EQ(InsertArrayRecordElems(row0, 1, 3), 0);
    ASSERT_EQ(InsertArrayElems(a.get(), 1, 2), 0);
    for (int i = 1; i <= 2; ++i) {
        champvar row;
        copy2cv(AsValue(reinterpret_cast<champvar_array*>(GetArrayElementPtr(a.get(), i))), &row);
        EXPECT_EQ(row.kind, typkind_arrayString);
        EXPECT_EQ(GetArraySize(&row), 3);
        EXPECT_EQ(GetArrayElementSize(&row), 12);
    }
    ShrinkArrayHandleToNbElements(a.get());
    EXPECT_EQ(GetHandleSize(Copy(a.v.u.array.block)), 3 * 16);
    EXPECT_EQ(DeleteArrayElems(a.get(), 1, 1), 0);
    EXPECT_EQ(GetArraySize(a.get()), 1);

    // A row that cannot be made undoes the whole insertion.
    SetHandleFailureCountdown(3);  // the growth, row 1's block, then row 2's block fails
    EXPECT_EQ(InsertArrayElems(a.get(), 2, 2), -3);
    EXPECT_EQ(GetArraySize(a.get()), 1);
    EXPECT_EQ(GetHandleSize(Copy(a.v.u.array.block)), 2 * 16);
}

TEST(ZqArrays, KindTables) {
    struct Guess {
        uint8_t kind;
        int16_t width;
        bool ok;
        uint8_t result;
    };
    const Guess guesses[] = {
        {0, 10, true, 21},  {0, 0, true, 18},   {24, 5, true, 21},  {21, 0, true, 18}, {2, 0, true, 18},
        {18, 0, true, 18},  {1, 0, true, 14},   {35, 0, true, 14},  {14, 0, true, 14}, {3, 0, true, 19},
        {10, 0, true, 19},  {19, 0, true, 19},  {4, 0, true, 17},   {17, 0, true, 17}, {6, 0, true, 22},
        {22, 0, true, 22},  {8, 0, true, 15},   {15, 0, true, 15},  {9, 0, true, 16},  {16, 0, true, 16},
        {11, 0, true, 32},  {32, 0, true, 32},  {23, 0, true, 41},  {40, 0, true, 41}, {20, 0, true, 41},
        {41, 0, true, 41},  {25, 0, true, 26},  {26, 0, true, 26},  {30, 0, true, 31}, {31, 0, true, 31},
        {33, 0, true, 34},  {34, 0, true, 34},  {38, 0, true, 39},  {39, 0, true, 39}, {5, 0, false, 5},
        {7, 0, false, 7},   {12, 0, false, 12}, {13, 0, false, 13}, {27, 0, false, 27}, {28, 0, false, 28},
        {29, 0, false, 29}, {36, 0, false, 36}, {37, 0, false, 37}, {42, 0, false, 42}, {255, 0, false, 255},
    };
    for (const Guess& g : guesses) {
        uint8_t kind = g.kind;
        EXPECT_EQ(GuessBestArrayKind(&kind, g.width), g.ok) << int(g.kind);
        EXPECT_EQ(kind, g.result) << int(g.kind);
    }
    const uint8_t elements[][2] = {{14, 1}, {15, 8}, {16, 9}, {17, 4}, {18, 2}, {19, 10}, {20, 40}, {21, 24},
                                   {22, 6}, {26, 25}, {31, 30}, {32, 11}, {34, 33}, {39, 38}, {41, 40}, {13, 5}, {9, 5}};
    for (const auto& e : elements) EXPECT_EQ(GuessBestArrayElementKind(e[0]), e[1]) << int(e[0]);

    // Every value kind against every array kind.
    struct Holds {
        uint8_t array;
        std::vector<uint8_t> kinds;
    };
    const Holds holds[] = {
        {14, {1, 8, 9, 25}}, {15, {1, 8, 9, 25}}, {26, {1, 8, 9, 25}}, {16, {1, 8, 9, 11, 25}},
        {32, {1, 8, 9, 11, 25}}, {17, {4}}, {18, {0, 2, 24, 33}}, {21, {0, 2, 24, 33}}, {34, {0, 2, 24, 33}},
        {19, {3, 10, 30}}, {20, {23, 40}}, {41, {23, 40}}, {22, {6}}, {31, {30}}, {39, {38}}, {13, {}}, {9, {}},
    };
    for (const Holds& h : holds) {
        champvar v{};
        v.kind = h.array;
        for (int kind = 0; kind < 256; ++kind) {
            bool expected = std::find(h.kinds.begin(), h.kinds.end(), kind) != h.kinds.end();
            EXPECT_EQ(CompatibleKindForArray(&v, uint8_t(kind)), expected) << int(h.array) << " " << kind;
        }
    }
}
