// JSON arrays: bounds of the changing operations, joins, selections, concatenation and sorting.
#include <gtest/gtest.h>

#include <string>

#include "JSONTestSupport.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VValue.h"

using namespace nuxo;
using nuxo::test::Std;

namespace {

VRefPtr<VJSONArray> Numbers(std::initializer_list<double> numbers) {
    auto array = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
    for (double n : numbers) array->Push(VJSONValue(n));
    return array;
}

std::string Text(const VJSONArray* a) {
    VString s;
    a->GetString(s);
    std::string out;
    for (int32_t i = 1; i <= s.GetLength(); ++i) out += char(s.GetUniChar(i));
    return out;
}

}  // namespace

TEST(VJSONArray, OutOfRangeChangesDoNothing) {
    auto a = Numbers({0, 1, 2, 3, 4, 5, 6});
    a->RemoveAt(5, 10);
    EXPECT_EQ(Text(a.Get()), "0,1,2,3,4");
    a->RemoveAt(7, 1);
    EXPECT_EQ(a->GetCount(), 5u);
    a->RemoveAt(1, 0);  // nothing removed
    EXPECT_EQ(a->GetCount(), 5u);
    a->RemoveAt(1, size_t(-1));  // a huge count does not overflow
    EXPECT_EQ(Text(a.Get()), "0");
    auto b = Numbers({1, 2, 3});
    EXPECT_TRUE(b->SetAt(10, VJSONValue(9.0)));
    EXPECT_EQ(Text(b.Get()), "1,2,3");
    EXPECT_TRUE(b->SetAt(1, VJSONValue(9.0)));
    EXPECT_EQ(Text(b.Get()), "1,9,3");
    EXPECT_EQ(b->GetStampAt(3), 0);
}

TEST(VJSONArray, Resize) {
    auto a = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
    a->Resize(3);
    EXPECT_EQ(a->GetCount(), 3u);
    EXPECT_TRUE(a->GetAt(2).IsNull());
    auto b = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
    b->Resize(2, kJSONObject);
    ASSERT_EQ(b->GetCount(), 2u);
    EXPECT_TRUE(b->GetAt(0).IsObject());
    EXPECT_EQ(b->GetAt(0).GetObject(), b->GetAt(1).GetObject());  // one shared new object
    b->Resize(1);
    EXPECT_EQ(b->GetCount(), 1u);
}

TEST(VJSONArray, JoinAsString) {
    auto a = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
    a->Push(VJSONValue::sNull);
    a->Push(VJSONValue(VString("a")));
    a->Push(VJSONValue(VString("")));
    a->Push(VJSONValue(1.0));
    struct Case {
        bool keepEmpty, nullAsText;
        const char* expected;
    } cases[] = {{false, false, "a,1"}, {true, false, "a,,1"}, {false, true, "null,a,1"}, {true, true, "null,a,,1"}};
    for (const Case& c : cases) {
        VString out;
        a->JoinAsString(VString(","), out, c.keepEmpty, c.nullAsText);
        EXPECT_EQ(Std(out), c.expected);
    }
}

TEST(VJSONArray, SelectedRows) {
    auto a = Numbers({10, 11, 12, 13, 14});
    auto selection = Numbers({11, 12, 14});
    VJSONValue rows = a->GetSelectedRows(VJSONValue(selection.Get()));
    VJSONValue ranges = rows.GetProperty(VString("ranges"));
    ASSERT_TRUE(ranges.IsArray());
    ASSERT_EQ(ranges.GetArray()->GetCount(), 2u);
    VJSONValue first = ranges.GetArray()->GetAt(0), second = ranges.GetArray()->GetAt(1);
    EXPECT_EQ(first.GetProperty(VString("start")).GetNumber(), 1);
    EXPECT_EQ(first.GetProperty(VString("end")).GetNumber(), 2);
    EXPECT_EQ(second.GetProperty(VString("start")).GetNumber(), 4);
    EXPECT_EQ(second.GetProperty(VString("end")).GetNumber(), 4);
    EXPECT_EQ(a->GetSelectedRows(VJSONValue(1.0)).GetProperty(VString("ranges")).GetArray()->GetCount(), 0u);

    // Objects match by identity only.
    auto o = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
    auto objects = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
    objects->Push(VJSONValue(o.Get()));
    objects->Push(VJSONValue(kJSONObject));
    auto pick = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
    pick->Push(VJSONValue(o.Get()));
    VJSONValue picked = objects->GetSelectedRows(VJSONValue(pick.Get())).GetProperty(VString("ranges"));
    ASSERT_EQ(picked.GetArray()->GetCount(), 1u);
    EXPECT_EQ(picked.GetArray()->GetAt(0).GetProperty(VString("end")).GetNumber(), 0);
}

TEST(VJSONArray, ConcatenateWithItselfAppendsOnce) {
    auto a = Numbers({1, 2});
    EXPECT_TRUE(a->Concatenate(a.Get()));
    EXPECT_EQ(Text(a.Get()), "1,2,1,2");
}

namespace {

struct Less : IJSONValueComparator {
    bool operator()(const VJSONValue& a, const VJSONValue& b) override { return a.GetNumber() < b.GetNumber(); }
};
// Not a strict order: the sort must still stay within the array.
struct AlwaysTrue : IJSONValueComparator {
    bool operator()(const VJSONValue&, const VJSONValue&) override { return true; }
};

}  // namespace

TEST(VJSONArray, Sort) {
    auto a = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
    for (int i = 0; i < 200; ++i) a->Push(VJSONValue(double((i * 7919) % 200)));
    Less less;
    a->Sort(&less);
    for (size_t i = 0; i < 200; ++i) ASSERT_EQ(a->GetAt(i).GetNumber(), double(i));
    AlwaysTrue bad;
    a->Sort(&bad);
    EXPECT_EQ(a->GetCount(), 200u);
    double sum = 0;
    for (size_t i = 0; i < 200; ++i) sum += a->GetAt(i).GetNumber();
    EXPECT_EQ(sum, 199.0 * 200 / 2);  // a permutation of the same elements
}

TEST(VJSONArray, StampAndSwap) {
    auto a = Numbers({1});
    VJSONStamp* stamp = new VJSONStamp();
    a->SetJSONStamp(stamp);
    a->Push(VJSONValue(2.0));
    a->SetAt(0, VJSONValue(3.0));
    a->RemoveAt(9, 1);  // out of range: no change
    std::vector<VJSONValue> values{VJSONValue(7.0), VJSONValue(8.0)};
    a->SwapValues(values);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(Text(a.Get()), "7,8");
    EXPECT_EQ(stamp->GetCounter(), 3);
    stamp->Release();
}
