// Loops over collections and objects: array slices with bounds counted from the end, object
// names in the order of first setting, and a delegate's own iterator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JSONTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONIter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONWriter.h"

using namespace nuxo;
using nuxo::test::Json;
using nuxo_test::ProcessTest;

namespace {

std::string Steps(VJSONIter& ioIter) {
    std::string out;
    VJSONValue value;
    while (ioIter.NextValue(value)) {
        out += Json(value) + " ";
    }
    EXPECT_TRUE(value.IsUndefined());
    return out;
}

// Hands out its own countdown instead of property names.
class CountdownIterator : public VJSONIterator {
public:
    explicit CountdownIterator(uint64_t inFrom) : fNext(inFrom) {}
    bool NextValue(VJSONValue& outValue) override {
        if (fNext == 0) return false;
        outValue = VJSONValue(double(fNext--));
        return true;
    }
    uint64_t fNext;
};

class CountdownDelegate : public IJSONObject {
public:
    VJSONIterator* IJSON_MakeIterator(const VJSONObject*, uint64_t inStart, uint64_t, bool) const override {
        return new CountdownIterator(inStart);
    }
};

}  // namespace

using VJSONIterTest = ProcessTest;

TEST_F(VJSONIterTest, ArraySlicesCountNegativeBoundsFromTheEnd) {
    auto array = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
    for (int i = 0; i < 5; ++i) array->Push(VJSONValue(double(i)));
    struct Case { int32_t start, end; bool toEnd; const char* values; };
    static const Case kCases[] = {
        {-2, 0, true, "3 4 "},
        {1, -1, false, "1 2 3 "},
        {-9, 0, true, "0 1 2 3 4 "},
        {0, 99, false, "0 1 2 3 4 "},
        {3, 2, false, ""},
        {0, -9, false, ""},
        {INT32_MIN, INT32_MAX, false, "0 1 2 3 4 "},
    };
    for (const auto& c : kCases) {
        VJSONIter iter(array.Get(), c.start, c.end, c.toEnd);
        EXPECT_EQ(Steps(iter), c.values) << c.start << " " << c.end << " " << c.toEnd;
    }
    // The end is taken at construction; a shrunk array ends the walk early.
    VJSONIter iter(array.Get(), 0, 0, true);
    VJSONValue value;
    ASSERT_TRUE(iter.NextValue(value));
    array->Push(VJSONValue(5.0));
    array->RemoveAt(2, 4);
    EXPECT_EQ(Steps(iter), "1 ");
}

TEST_F(VJSONIterTest, ObjectsGiveTheirNamesInTheOrderOfFirstSetting) {
    auto o = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
    for (const char* name : {"c", "a", "b"}) o->SetProperty(VString(name), VJSONValue(1.0));
    VJSONIter iter(o.Get(), 5, 9, false);  // bounds do not apply
    o->SetProperty(VString("late"), VJSONValue(1.0));
    EXPECT_EQ(Steps(iter), R"("c" "a" "b" )");

    auto delegate = VRefPtr<CountdownDelegate>::Adopt(new CountdownDelegate);
    auto native = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, delegate.Get(), false));
    native->SetProperty(VString("own"), VJSONValue(1.0));
    VJSONIter countdown(native.Get(), 3, 0, true);
    EXPECT_EQ(Steps(countdown), "3 2 1 ");
}
