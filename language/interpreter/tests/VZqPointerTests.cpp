// Pointers through their legacy record, and equality.
#include <gtest/gtest.h>

#include <cstring>

#include "VZqPointer.h"

namespace {

pointeurrec VariableRecord(uint8_t scope, const char* name, int32_t index, uint32_t frame) {
    pointeurrec r{};
    r.bytes[0] = 1;
    r.bytes[1] = scope;
    r.bytes[2] = uint8_t(std::strlen(name));
    std::memcpy(r.bytes + 3, name, std::strlen(name));
    std::memcpy(r.bytes + kPointerIndexOffset, &index, 4);
    std::memcpy(r.bytes + kPointerFrameOffset, &frame, 4);
    return r;
}

}  // namespace

TEST(VZqPointer, LegacyRecordsRoundTrip) {
    pointeurrec r = VariableRecord(0, "counter", 3, 77);
    VZqPointer* p = VZqPointer::CreateFromLegacy(r);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsVariable());
    EXPECT_EQ(p->GetIndex1(), 3);
    EXPECT_EQ(p->GetIndex2(), -1);
    EXPECT_EQ(p->GetStackFrame(), 77u);
    pointeurrec back{};
    p->GetLegacyPointer(back);
    EXPECT_EQ(std::memcmp(back.bytes, r.bytes, 3 + 7), 0);
    EXPECT_EQ(std::memcmp(back.bytes + 34, r.bytes + 34, 8), 0);
    EXPECT_EQ(p->GetRefCount(), 1);
    p->Release();

    pointeurrec nil{};
    GetNullPointer(&nil);
    EXPECT_TRUE(IsPointerNull(&nil));
    EXPECT_EQ(VZqPointer::CreateFromLegacy(nil), nullptr);
    pointeurrec emptyName = VariableRecord(1, "", -1, 0);
    EXPECT_TRUE(IsPointerNull(&emptyName));

    uint8_t longName[40] = {32};
    std::memset(longName + 1, 'n', 32);
    VZqPointer* wide = VZqPointer::CreateVariablePointerWithStackFrame(1, longName, -1, -1, 0);
    ASSERT_NE(wide, nullptr);
    wide->GetLegacyPointer(back);
    EXPECT_TRUE(IsPointerNull(&back));
    wide->Release();

    int16_t path[2] = {4, 5};
    VZqPointer* field = VZqPointer::CreateFieldPointer(2, 7, 2, path);
    field->GetLegacyPointer(back);
    EXPECT_FALSE(IsPointerNull(&back));
    VZqPointer* again = VZqPointer::CreateFromLegacy(back);
    EXPECT_TRUE(VZqPointer::Equal(nullptr, field, again));
    field->Release();
    again->Release();
    EXPECT_EQ(VZqPointer::CreateFieldPointer(0, 1), nullptr);
}

TEST(VZqPointer, Equality) {
    uint8_t abc[] = {3, 'a', 'b', 'c'};
    uint8_t ABC[] = {3, 'A', 'B', 'C'};
    VZqPointer* a = VZqPointer::CreateVariablePointer(1, abc, -1, -1, nullptr);
    VZqPointer* b = VZqPointer::CreateVariablePointer(1, ABC, -1, -1, nullptr);
    VZqPointer* c = VZqPointer::CreateVariablePointer(0, abc, -1, -1, nullptr);
    VZqPointer* d = VZqPointer::CreateVariablePointer(1, abc, 2, -1, nullptr);
    VZqPointer* f = VZqPointer::CreateFieldPointer(1, 1);
    EXPECT_EQ(VZqPointer::CreateVariablePointer(3, abc, -1, -1, nullptr), nullptr);
    EXPECT_TRUE(VZqPointer::Equal(nullptr, nullptr, nullptr));
    EXPECT_FALSE(VZqPointer::Equal(nullptr, a, nullptr));
    EXPECT_TRUE(VZqPointer::Equal(nullptr, a, b));  // names compare without case
    EXPECT_FALSE(VZqPointer::Equal(nullptr, a, c));
    EXPECT_FALSE(VZqPointer::Equal(nullptr, a, d));
    EXPECT_FALSE(VZqPointer::Equal(nullptr, a, f));
    uint8_t coded[] = {5, 1, 2, 3, 4, 5};
    VZqPointer* x = VZqPointer::CreateVariablePointer(1, coded, -1, -1, nullptr);
    VZqPointer* y = VZqPointer::CreateVariablePointer(1, coded, -1, -1, nullptr);
    EXPECT_FALSE(VZqPointer::Equal(nullptr, x, y));
    for (VZqPointer* p : {a, b, c, d, f, x, y}) p->Release();

    pointeurrec r{};
    r.bytes[0] = 0;
    int16_t table = 3;
    std::memcpy(r.bytes + 4, &table, 2);
    nuxo::VJSONObject* object = VZqPointer::CreateJSONObject(r);
    ASSERT_NE(object, nullptr);
    VZqPointer* inside = VZqPointer::CastJSONObject(object);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->GetTableNumber(), 3);
    EXPECT_EQ(VZqPointer::CastJSONObject(nullptr), nullptr);
    object->Release();
}
