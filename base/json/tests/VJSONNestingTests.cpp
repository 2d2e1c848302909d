// Graphs built in code deeper than the text parser reads: the writers, the cloner and deep
// equality stop at the parser's depth with 'nuxo' 108 instead of exhausting the stack, and keep
// working up to that depth.
#include <gtest/gtest.h>

#include "ProcessTestSupport.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONBinary.h"
#include "nuxo/VJSONCloner.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONWriter.h"

using namespace nuxo;
using nuxo_test::ProcessTest;

namespace {

// An array or an object chain, inDepth containers one inside the other.
VJSONValue Chain(int32_t inDepth, bool inObjects) {
    VJSONValue value(VString("leaf"));
    for (int32_t i = 0; i < inDepth; ++i) {
        VJSONValue outer;
        if (inObjects) {
            VJSONObject* object = new VJSONObject();
            object->SetProperty(VString("in"), value);
            outer.SetObject(object);
            object->Release();
        } else {
            VJSONArray* array = new VJSONArray();
            array->Push(value);
            outer.SetArray(array);
            array->Release();
        }
        value = outer;
    }
    return value;
}

}  // namespace

class VJSONNesting : public ProcessTest {};

TEST_F(VJSONNesting, DeepGraphsStopAtTheParsersDepth) {
    const int32_t kDeep = 3 * VJSONImporter::kMaxDepth;
    for (bool objects : {false, true}) {
        VJSONValue deep = Chain(kDeep, objects);
        VJSONValue twin = Chain(kDeep, objects);
        SCOPED_TRACE(objects ? "objects" : "arrays");
        {
            StErrorContextInstaller errors(true, true);
            VString text;
            EXPECT_EQ(deep.Stringify(text, kJSONWriteQuoted), VE_JSON_TOO_DEEP);
            EXPECT_EQ(errors.GetLastError(), VE_JSON_TOO_DEEP);
        }
        {
            StErrorContextInstaller errors(true, true);
            VMemoryBuffer<> bytes;
            EXPECT_EQ(VJSONBinaryWriter().StreamValue(deep, bytes), VE_JSON_TOO_DEEP);
        }
        {
            StErrorContextInstaller errors(true, true);
            VJSONValue copy = deep;
            EXPECT_EQ(VJSONCloner().CloneValue(copy), VE_JSON_TOO_DEEP);
        }
        {
            StErrorContextInstaller errors(true, true);
            EXPECT_FALSE(deep.DeepEqualTo(twin, VCompareOptions()));
            EXPECT_EQ(errors.GetLastError(), VE_JSON_TOO_DEEP);
        }
        // At the parser's depth everything still works, and the text reads back.
        VJSONValue fits = Chain(VJSONImporter::kMaxDepth - 1, objects);
        VString text;
        ASSERT_EQ(fits.Stringify(text, kJSONWriteQuoted), VE_OK);
        VJSONValue back;
        ASSERT_EQ(VJSONImporter::ParseString(text, back), VE_OK);
        EXPECT_TRUE(back.DeepEqualTo(fits, VCompareOptions()));
        VMemoryBuffer<> bytes;
        EXPECT_EQ(VJSONBinaryWriter().StreamValue(fits, bytes), VE_OK);
        VJSONValue copy = fits;
        EXPECT_EQ(VJSONCloner().CloneValue(copy), VE_OK);
        EXPECT_TRUE(copy.DeepEqualTo(fits, VCompareOptions()));
    }
}
