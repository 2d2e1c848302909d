#include <gtest/gtest.h>

#include <map>
#include <string>

#include "BufferTestSupport.h"
#include "VDBLanguageContext.h"
#include "VDataSource_variable.h"
#include "VLegacyLanguage.h"
#include "VZqPointer.h"
#include "ValueFixtures.h"
#include "bufferzq.h"

namespace {

Bytes L32(int32_t v, bool swap) {
    auto u = uint32_t(v);
    Bytes le{uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    return swap ? Bytes(le.rbegin(), le.rend()) : le;
}

// Process variables that hold longints, by name.
class TestVariables : public IZqVariableStore {
public:
    std::map<std::string, int32_t> fValues;
    int32_t GetVariableValue(uint8_t, const uint8_t* name, int32_t, int32_t, champvar* outValue) override {
        auto found = fValues.find(PascalOf(name));
        if (found == fValues.end()) return kVariableNotFound;
        outValue->kind = typkind_longint;
        outValue->u.longint = found->second;
        return 0;
    }
};

const uint8_t kNameA[] = "\001a";
const uint8_t kNameB[] = "\001b";

void SetPointer(champvar* v, VZqPointer* p) {
    v->kind = typkind_pointer;
    v->u.pointer = p;
}

class VariableReferences : public ::testing::Test {
protected:
    void SetUp() override {
        fVariables.fValues = {{"a", 5}, {"b", 6}};
        fContext.SetVariableStore(&fVariables);
    }
    TestVariables fVariables;
    VDBLanguageContext fContext{VLegacyLanguage::sInstance, false};
};

}  // namespace

TEST_F(VariableReferences, PointerParametersCarryTheirValuesOnce) {
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        StValue first, second, other, number, field, legacy;
        SetPointer(first.get(), VZqPointer::CreateVariablePointer(1, kNameA, -1, -1, nullptr));
        SetPointer(second.get(), VZqPointer::CreateVariablePointer(1, kNameA, -1, -1, nullptr));
        SetPointer(other.get(), VZqPointer::CreateVariablePointer(1, kNameB, -1, -1, nullptr));
        number.get()->kind = typkind_longint;
        number.get()->u.longint = 9;
        SetPointer(field.get(), VZqPointer::CreateFieldPointer(7, 2));
        legacy.get()->kind = typkind_legacyPointer;
        legacy.get()->u.legacyPointer = nullptr;

        StWriteBuffer w(swap);
        std::vector<VZqPointer*> pointers;
        for (StValue* p : {&first, &second, &number, &field, &other, &legacy})
            EXPECT_EQ(AddChampVarToBuff_WithResolvedPointer(w.get(), p->get(), &fContext, pointers), 0);
        ASSERT_EQ(pointers.size(), 6u);
        EXPECT_NE(pointers[0], nullptr);
        for (int i : {1, 2, 3, 5}) EXPECT_EQ(pointers[size_t(i)], nullptr) << i;
        EXPECT_NE(pointers[4], nullptr);
        ReleasePointerList(pointers);

        auto numbered = [&](const char* name) {
            size_t n = std::strlen(name);
            return Concat({{40, 1}, L32(-1, swap), L32(-1, swap), L32(int32_t(n) + 2, swap), {0, uint8_t(n)}, Text(name)});
        };
        Bytes expected = Concat({numbered("p1"), {9}, L32(5, swap),  // the first carries the value
                                 numbered("p1"), {5},                // the second names the first
                                 {9}, L32(9, swap),                  // an ordinary value alone
                                 {40, 0}, swap ? Bytes{0, 7, 0, 2} : Bytes{7, 0, 2, 0}, {5},
                                 numbered("p5"), {9}, L32(6, swap),
                                 {23, 0, 0, 0, 0, 0}, {5}});
        EXPECT_EQ(Hex(w.bytes()), Hex(expected));
    }
}

TEST_F(VariableReferences, ReferencesTravelWithTheirValues) {
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        vardef reference{};
        reference.index1 = 3;
        reference.index2 = -1;
        reference.category = 2;
        reference.spare = 0x40;
        std::memcpy(reference.name, "\004name", 5);
        StValue value;
        SetText(value.get(), nuxo::VString(u"v\u00e9"));

        StWriteBuffer w(swap);
        ASSERT_EQ(AddVarToBuff(w.get(), &reference, value.get(), &fContext), 0);
        ASSERT_EQ(AddVarToBuff(w.get(), &reference, nullptr, &fContext), 0);
        Bytes header = Concat({{2, 4}, Text("name"), {0x40}, L32(3, swap), L32(-1, swap)});
        Bytes bytes = w.bytes();
        EXPECT_EQ(Hex(Bytes(bytes.begin(), bytes.begin() + long(header.size()))), Hex(header));

        StReadBuffer r(bytes, swap);
        vardef back{};
        StValue backValue;
        ASSERT_EQ(GetVarFromBuff(r.get(), &back, backValue.get(), &fContext), 0);
        EXPECT_EQ(Copy(back.index1), 3);
        EXPECT_EQ(Copy(back.index2), -1);
        EXPECT_EQ(back.category, 2);
        EXPECT_EQ(back.spare, 0x40);
        EXPECT_EQ(PascalOf(back.name), "name");
        EXPECT_TRUE(TextOf(backValue.get()).EqualToStringRaw(nuxo::VString(u"v\u00e9")));
        vardef alone{};
        ASSERT_EQ(GetVarFromBuff(r.get(), &alone, nullptr, &fContext), 0);
        EXPECT_EQ(GetBuffPos(r.get()), GetBuffLen(r.get()));
    }
}

TEST_F(VariableReferences, BrokenReferencesFail) {
    // A name too long for the room, or no context: nothing is written.
    vardef reference{};
    reference.name[0] = 255;
    StWriteBuffer w(false);
    EXPECT_EQ(AddVarToBuff(w.get(), &reference, nullptr, nullptr), -1);
    EXPECT_EQ(GetBuffLen(w.get()), 0);

    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"ends after the name", {1, 1, 'x'}},
        {"ends inside an index", {1, 1, 'x', 0, 1, 0}},
        {"scope above 3", {4, 1, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"name longer than the data", {1, 9, 'x', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StReadBuffer r(c.bytes, false);
        vardef back{};
        back.index1 = 7;
        back.index2 = 7;
        StValue value;
        value.get()->kind = typkind_longint;
        EXPECT_EQ(GetVarFromBuff(r.get(), &back, value.get(), &fContext), -1);
        EXPECT_EQ(r.b.error, -1);
        EXPECT_EQ(Copy(back.index1), 0);
        EXPECT_EQ(Copy(back.index2), 0);
        EXPECT_EQ(value.get()->kind, typkind_undefined);
    }
}
