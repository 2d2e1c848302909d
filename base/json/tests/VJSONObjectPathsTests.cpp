// Property paths: splitting, reading through objects and arrays, writing with what is missing
// built on the way, the stamps at a path and the typed readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JSONTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VStorageLocker.h"

using namespace nuxo;
using nuxo::test::Ascii;
using nuxo::test::ParseJSON;
using nuxo_test::ProcessTest;

namespace {

std::string Joined(const std::vector<VString>& parts) {
    std::string out;
    for (const VString& part : parts) out += "<" + Ascii(part) + ">";
    return out;
}

VRefPtr<VJSONObject> Parse(const char* inText) { return VRefPtr<VJSONObject>(ParseJSON(inText).GetObject()); }

std::string Json(const VJSONObject* o) { return nuxo::test::Json(VJSONValue(const_cast<VJSONObject*>(o))); }

}  // namespace

using VJSONObjectPaths = ProcessTest;

TEST_F(VJSONObjectPaths, SplitsIntoPartsOrReportsTheFirstBadOne) {
    struct Case { const char* path; const char* parts; VError error; };
    static const Case kCases[] = {
        {"a.b.c", "<a><b><c>", VE_OK},
        {" a . b ", "<a><b>", VE_OK},                   // blanks around pieces go
        {"list[1][2]", "<list><1><2>", VE_OK},
        {"a.b[name].c", "<a><b><name><c>", VE_OK},     // a bracket may hold a name
        {"a]", "<a]>", VE_OK},                          // a closing bracket alone is text
        {"", "<>", VE_JSON_PATH_EMPTY_PART},
        {" . ", "<>", VE_JSON_PATH_EMPTY_PART},
        {"a..b", "<a><>", VE_JSON_PATH_EMPTY_PART},
        {"a.", "<a><>", VE_JSON_PATH_EMPTY_PART},
        {"[1]", "<>", VE_JSON_PATH_EMPTY_PART},         // a path cannot start with a bracket
        {"a[]", "<a><>", VE_JSON_PATH_EMPTY_PART},
        {"a[1", "<a><1>", VE_JSON_PATH_NO_CLOSING_BRACKET},
        {"a[1]b.c", "<a><1]b>", VE_JSON_PATH_NO_CLOSING_BRACKET},
    };
    for (const auto& c : kCases) {
        StErrorContextInstaller errors(false, true);
        std::vector<VString> parts{VString("stale")};
        EXPECT_EQ(VJSONObject::ExtractPath(VString(c.path), parts), c.error) << c.path;
        EXPECT_EQ(Joined(parts), c.parts) << c.path;
        EXPECT_EQ(errors.GetLastError(), c.error) << c.path;
    }
}

TEST_F(VJSONObjectPaths, ReadsThroughObjectsAndArrays) {
    auto o = Parse(R"({"a":{"b":[10,{"c":"deep"},30]},"s":"text","n":null})");
    struct Case { const char* path; const char* json; };
    static const Case kCases[] = {
        {"a.b[1].c", "\"deep\""},
        {"a . b [ 1 ] . c", "\"deep\""},
        {"a.b.length", "3"},
        {"a.b[2]", "30"},
        {"a.b[3]", "undefined"},   // an index equal to the count
        {"a.b[-1]", "undefined"},
        {"a.b[x]", "10"},          // a word reads as index 0
        {"a.b.first", "10"},
        {"s.length", "undefined"}, // a string has no properties here
        {"n.x", "undefined"},
        {"missing.x.y", "undefined"},
        {"a[b][1][c]", "\"deep\""},
    };
    for (const auto& c : kCases) {
        VJSONValue value = o->GetPropertyWithPath(VString(c.path));
        std::string text = value.IsUndefined() ? "undefined" : nuxo::test::Json(value);
        EXPECT_EQ(text, c.json) << c.path;
    }
    // No parts give the object itself; a path that cannot be split gives undefined and its error.
    EXPECT_EQ(o->GetPropertyWithPath(std::vector<VString>{}).GetObject(), o.Get());
    StErrorContextInstaller errors(false, true);
    EXPECT_TRUE(o->GetPropertyWithPath(VString("a..b")).IsUndefined());
    EXPECT_EQ(errors.GetLastError(), VE_JSON_PATH_EMPTY_PART);
}

TEST_F(VJSONObjectPaths, WritingBuildsWhatIsMissing) {
    struct Case { const char* start; const char* path; const char* result; };
    static const Case kCases[] = {
        {"{}", "a.b.c", R"({"a":{"b":{"c":1}}})"},
        {"{}", "a[2]", R"({"a":[null,null,1]})"},
        {"{}", "a[1].b", R"({"a":[null,{"b":1}]})"},
        {"{}", "a[1][0]", R"({"a":[null,[1]]})"},
        {"{}", "a.b[x]", R"({"a":{"b":{"x":1}}})"},   // a word after a name builds an object
        {R"({"a":[5]})", "a[-1]", R"({"a":[5]})"},   // neither size nor elements change
        {R"({"a":[5]})", "a[0]", R"({"a":[1]})"},
        {R"({"a":{"b":null}})", "a.b.c", R"({"a":{"b":{"c":1}}})"},  // null is replaced
        {R"({"a":{"k":true}})", "a.b", R"({"a":{"k":true,"b":1}})"},
    };
    for (const auto& c : kCases) {
        auto o = Parse(c.start);
        EXPECT_TRUE(o->SetPropertyWithPath(VString(c.path), VJSONValue(1.0))) << c.path;
        EXPECT_EQ(Json(o.Get()), c.result) << c.path;
    }
}

TEST_F(VJSONObjectPaths, WritingThroughAScalarStopsWithTheNameOfItsHolder) {
    struct Case { const char* path; VError error; };
    static const Case kCases[] = {
        {"a.n.x", VE_JSON_PATH_NAME_OF_SCALAR},
        {"a.n[3]", VE_JSON_PATH_INDEX_OF_SCALAR},
        {"a.n.x.y", VE_JSON_PATH_NAME_OF_SCALAR},
    };
    for (const auto& c : kCases) {
        auto o = Parse(R"({"a":{"n":5}})");
        StErrorContextInstaller errors(false, true);
        uint32_t stamp = o->GetPropertyStampWithPath(VString("a.n"));
        EXPECT_TRUE(o->SetPropertyWithPath(VString(c.path), VJSONValue(1.0))) << c.path;
        VErrorBase* error = errors.GetContext()->Find(c.error);
        ASSERT_NE(error, nullptr) << c.path;
        VString holder;
        ASSERT_TRUE(error->GetBag()->GetAttribute("p1", holder)) << c.path;
        EXPECT_EQ(Ascii(holder), "n") << c.path;
        EXPECT_EQ(Json(o.Get()), R"({"a":{"n":5}})") << c.path;
        // The number was stored again under its name: a fresh stamp.
        EXPECT_NE(o->GetPropertyStampWithPath(VString("a.n")), stamp) << c.path;
    }
}

TEST_F(VJSONObjectPaths, PathsThatCannotBeSplitChangeNothing) {
    auto o = Parse(R"({"a":1})");
    StErrorContextInstaller errors(false, true);
    EXPECT_FALSE(o->SetPropertyWithPath(VString("a[1"), VJSONValue(2.0)));
    EXPECT_EQ(errors.GetLastError(), VE_JSON_PATH_NO_CLOSING_BRACKET);
    EXPECT_EQ(Json(o.Get()), R"({"a":1})");
    // Several pairs stop at the first path that cannot be split.
    std::vector<std::pair<VString, VJSONValue>> pairs{
        {VString("b"), VJSONValue(2.0)}, {VString("c."), VJSONValue(3.0)}, {VString("d"), VJSONValue(4.0)}};
    EXPECT_FALSE(o->SetPropertiesWithPaths(pairs));
    EXPECT_EQ(Json(o.Get()), R"({"a":1,"b":2})");
    EXPECT_TRUE(o->SetPropertiesWithPaths({}));
    EXPECT_EQ(o->GetPropertyStampWithPath(VString("")), 0u);
}

TEST_F(VJSONObjectPaths, AnIndexThatMemoryCannotHoldFailsWithMemoryFull) {
    auto o = Parse(R"({"list":[1]})");
    StErrorContextInstaller errors(false, true);
    EXPECT_FALSE(o->SetPropertyWithPath(VString("list[2000000000]"), VJSONValue(1.0)));
    EXPECT_EQ(errors.GetLastError(), VE_MEMORY_FULL);
    EXPECT_EQ(Json(o.Get()), R"({"list":[1]})");
    EXPECT_FALSE(o->SetPropertyWithPath(VString("a[2000000000].b"), VJSONValue(1.0)));
    EXPECT_EQ(o->GetPropertyWithPath(VString("a.length")).GetNumber(), 0.0);
}

TEST_F(VJSONObjectPaths, WritingIntoASharedObjectGoesOnPastRefusedStores) {
    auto shared = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, nullptr, true));
    StErrorContextInstaller errors(false, true);
    // Outside a use every store is refused; the walk goes on and the result stays true.
    EXPECT_TRUE(shared->SetPropertyWithPath(VString("a.b"), VJSONValue(1.0)));
    EXPECT_NE(errors.GetContext()->Find(VE_JSON_NOT_IN_USE_OBJECT), nullptr);
    EXPECT_TRUE(shared->GetProperty(VString("a")).IsUndefined());
    VJSONUser use(VJSONValue(shared.Get()));
    EXPECT_TRUE(shared->SetPropertyWithPath(VString("n"), VJSONValue(1.0)));
    EXPECT_EQ(shared->GetPropertyWithPath(VString("n")).GetNumber(), 1.0);
}

TEST_F(VJSONObjectPaths, StampsAtAPath) {
    auto o = Parse(R"({"a":{"b":1},"list":[1,2,3],"s":"x"})");
    // "length" of an array reads as its count.
    EXPECT_EQ(o->GetPropertyStampWithPath(VString("list.length")), 3u);
    auto list = o->GetProperty(VString("list")).GetArray();
    EXPECT_EQ(o->GetPropertyStampWithPath(VString("list[1]")), uint32_t(list->GetStampAt(1)));
    EXPECT_EQ(o->GetPropertyStampWithPath(VString("list[3]")), 0u);
    EXPECT_EQ(o->GetPropertyStampWithPath(VString("s.x")), 0u);
    EXPECT_EQ(o->GetPropertyStampWithPath(VString("a.missing")), 0u);
    EXPECT_NE(o->GetPropertyStampWithPath(VString("a.b")), 0u);
    // Refreshing gives a new stamp at one part (as TouchPropertyStamp), in an object and in an array.
    for (const char* path : {"s", "a.b", "list[1]"}) {
        uint32_t before = o->GetPropertyStampWithPath(VString(path));
        o->TouchPropertyStampWithPath(VString(path));
        EXPECT_NE(o->GetPropertyStampWithPath(VString(path)), before) << path;
    }
    uint32_t second = o->GetPropertyStampWithPath(VString("list[2]"));
    o->TouchPropertyStampWithPath(VString("list.length"));
    o->TouchPropertyStampWithPath(VString("list[9]"));
    EXPECT_EQ(o->GetPropertyStampWithPath(VString("list[2]")), second);
    EXPECT_EQ(o->GetPropertyStampWithPath(VString("list.length")), 3u);
}

TEST_F(VJSONObjectPaths, TypedReadersAnswerOnlyTheirType) {
    auto o = Parse(R"({"a":{"t":true,"f":false,"n":-7.9,"big":3e9,"s":"text","one":"1"}})");
    VJSONValue value(o.Get());
    struct Case { const char* path; bool boolean; int32_t number; const char* text; };
    static const Case kCases[] = {
        {"a.t", true, 0, nullptr},
        {"a.f", false, 0, nullptr},
        {"a.n", false, -7, nullptr},              // truncated toward zero
        {"a.big", false, INT32_MIN, nullptr},     // out of range
        {"a.s", false, 0, "text"},
        {"a.one", false, 0, "1"},                  // no conversion between types
        {"a.missing", false, 0, nullptr},
    };
    for (const auto& c : kCases) {
        VString path(c.path);
        EXPECT_EQ(VJSONValue::GetBoolByPath(value, path), c.boolean) << c.path;
        EXPECT_EQ(VJSONValue::GetLongByPath(value, path), c.number) << c.path;
        VString out("kept");
        EXPECT_EQ(VJSONValue::GetStringByPath(value, path, out), c.text != nullptr) << c.path;
        EXPECT_EQ(Ascii(out), c.text ? c.text : "kept") << c.path;
    }
    VJSONValue notAnObject(5.0);
    VString out("kept");
    EXPECT_FALSE(VJSONValue::GetBoolByPath(notAnObject, VString("a")));
    EXPECT_EQ(VJSONValue::GetLongByPath(notAnObject, VString("a")), 0);
    EXPECT_FALSE(VJSONValue::GetStringByPath(notAnObject, VString("a"), out));
}

TEST(VJSONPathNumbers, ValidNumbersAreDigitsOnlyOrEmpty) {
    struct Case { const char* text; bool valid; };
    static const Case kCases[] = {{"", true}, {"0", true}, {"0123", true}, {"-1", false}, {"1.5", false}, {" 1", false}, {"x", false}};
    for (const auto& c : kCases) EXPECT_EQ(isvalidnumber(VString(c.text)), c.valid) << c.text;
}
