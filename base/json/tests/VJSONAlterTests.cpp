// Altering JSON values at paths: each form makes the value an object and writes one value; the
// removing form takes the whole path as one name and leaves other values alone.
#include <gtest/gtest.h>

#include <string>

#include "JSONTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VJSONAlter.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VTime.h"

using namespace nuxo;
using nuxo::test::Json;
using nuxo_test::ProcessTest;

using VJSONAlterTest = ProcessTest;

TEST_F(VJSONAlterTest, EachFormWritesOneValueIntoAnObject) {
    VJSONValue v(12.0);
    VJSONAlter(v, VString("a"), true);  // the number becomes an object
    EXPECT_EQ(Json(v), R"({"a":true})");
    VJSONAlter(v, VString("b.c"), int32_t(-3));
    VJSONAlter(v, VString("b.d"), 2.5);
    VJSONAlter(v, VString("s"), "bytes");
    VJSONAlter(v, VString("u"), u"units");
    VJSONAlter(v, VString("v"), VString("string"));
    VJSONAlter(v, VString("j[1]"), VJSONValue::sNull);
    VTime time;
    time.FromUTCTime(2024, 2, 29, 13, 5, 9, 0);
    VJSONAlter(v, VString("t"), time);
    EXPECT_EQ(Json(v), R"({"a":true,"b":{"c":-3,"d":2.5},"s":"bytes","u":"units","v":"string",)"
                       R"("j":[null,null],"t":"2024-02-29T13:05:09.000Z"})");
    EXPECT_TRUE(v.GetObject()->GetProperty(VString("t")).IsString());  // not a date value

    VJSONArray* list = nullptr;
    VJSONAlter(v, VString("list"), kJSONArray, &list);
    EXPECT_EQ(list, v.GetObject()->GetProperty(VString("list")).GetArray());
    VJSONArray* none = list;
    VJSONAlter(v, VString("o"), kJSONObject, &none);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(v.GetObject()->GetProperty(VString("o")).IsObject());

    // A value may be written into itself: it is taken before the object step.
    VJSONValue self(VString("x"));
    VJSONAlter(self, VString("me"), self);
    EXPECT_EQ(Json(self), R"({"me":"x"})");
    VJSONValue empty;
    VJSONAlter objectOnly(empty);
    EXPECT_EQ(Json(empty), "{}");
}

TEST_F(VJSONAlterTest, RemovingTakesTheWholePathAsOneName) {
    VJSONValue v;
    v.ParseFromString(VString(R"({"a":{"b":1},"a.b":2})"));
    VJSONAlter(v, VString("a.b"));
    EXPECT_EQ(Json(v), R"({"a":{"b":1}})");
    VJSONValue number(5.0);
    VJSONAlter(number, VString("a"));
    EXPECT_EQ(Json(number), "5");
}
