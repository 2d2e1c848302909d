// JSON text: parse and write round trips, malformed texts with their positions, dates, paths,
// shared groups and hostile nesting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "JSONTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VStorageLocker.h"

using namespace nuxo;
using nuxo::test::Std;

namespace {

VString U(const char* utf8) { return VString(utf8); }

// Strings and property names are written through VString's JSON escaping; until it exists the
// tests that write them are skipped.
bool EscapingReady() {
    VString out;
    return VString("a").GetJSONString(out, 1) == VE_OK && out.GetLength() == 3;
}
#define REQUIRE_ESCAPING() \
    if (!EscapingReady()) GTEST_SKIP() << "VString JSON escaping is not available"

std::string Write(const VJSONValue& v, uint32_t options = kJSONWriteQuoted) {
    VString out;
    VJSONWriter writer(options);
    EXPECT_EQ(writer.StringifyValue(v, out), VE_OK);
    return Std(out);
}

VJSONValue Parse(const char* text, uint32_t options = 0) {
    VJSONValue v;
    EXPECT_EQ(VJSONImporter::ParseString(U(text), v, options), VE_OK) << text;
    return v;
}

}  // namespace

TEST(VJSONText, RoundTrips) {
    REQUIRE_ESCAPING();
    struct Case {
        const char* text;
        const char* written;  // null: the same text
    } cases[] = {
        {"{}", nullptr},
        {"[]", nullptr},
        {"{\"b\":1,\"a\":2,\"c\":3}", nullptr},  // insertion order kept
        {"[1,-2.5,0.1,1E+20,1.2345678901235E+17,-0]", "[1,-2.5,0.1,1E+20,1.2345678901235E+17,-0]"},
        {"[1e20, 2E-7, 123456789012350000]", "[1E+20,2E-07,1.2345678901235E+17]"},
        {"[true,false,null]", nullptr},
        {"\"tab\\there \\\"q\\\" back\\\\slash \\/ \\u0001\"", "\"tab\\there \\\"q\\\" back\\\\slash / \\u0001\""},
        {"\"caf\\u00e9 \\ud83d\\ude00\"", "\"caf<00E9> <D83D><DE00>\""},
        {"\"caf\xC3\xA9\"", "\"caf<00E9>\""},
        {"{\"a\":[1,{\"b\":[]}],\"c\":{}}", nullptr},
        {"  {\"x\" : \"y\" }  ", "{\"x\":\"y\"}"},
        {"{\"a\":1,\"a\":2}", "{\"a\":2}"},
        {"\"\\u0000x\"", "\"x\""},
        {"\"\\q\"", "\"q\""},
    };
    for (const Case& c : cases) {
        VJSONValue v = Parse(c.text);
        EXPECT_EQ(Write(v), c.written ? c.written : c.text) << c.text;
        // What was written reads back to an equal value.
        VJSONValue again = Parse(Write(v).c_str());
        VCompareOptions options;
        options.SetDiacritical(true);
        EXPECT_TRUE(v.DeepEqualTo(again, options) || Write(v).find('<') != std::string::npos) << c.text;
    }
}

TEST(VJSONText, IndentedAndCompactForms) {
    REQUIRE_ESCAPING();
    VJSONValue v = Parse("{\"a\":[1,2]}");
    EXPECT_EQ(Write(v, kJSONWriteQuoted | kJSONWriteIndented), "{\n\t\"a\": [\n\t\t1,\n\t\t2\n\t]\n}");
    EXPECT_EQ(Write(v, 0), "{a:[1,2]}");
    EXPECT_EQ(Write(Parse("[]"), kJSONWriteIndented), "[]");
    EXPECT_EQ(Write(Parse("{}"), kJSONWriteIndented), "{}");
    EXPECT_EQ(Write(Parse("[null]")), "[null]");
    VJSONValue withUndefined(kJSONArray);
    withUndefined.GetArray()->Push(VJSONValue::sUndefined);
    EXPECT_EQ(Write(withUndefined), "[null]");
}

TEST(VJSONText, CyclesAndRepeatedObjects) {
    REQUIRE_ESCAPING();
    VJSONObject* o = new VJSONObject();
    o->SetProperty(U("me"), VJSONValue(o));
    VString out;
    EXPECT_EQ(VJSONWriter(kJSONWriteQuoted).StringifyObject(o, out), VE_JSON_CYCLE);
    EXPECT_EQ(VJSONWriter(kJSONWriteQuoted | kJSONWriteCircular).StringifyObject(o, out), VE_OK);
    EXPECT_EQ(Std(out), "{\"me\":\"[circular]\"}");
    o->Release();

    VJSONValue twice = Parse("{\"a\":{},\"b\":1}");
    twice.GetObject()->SetProperty(U("b"), twice.GetProperty(U("a")));
    EXPECT_EQ(Write(twice), "{\"a\":{},\"b\":{}}");
    EXPECT_EQ(VJSONWriter(kJSONWriteQuoted | kJSONWriteRefuseTwice).StringifyValue(twice, out), VE_JSON_WRITTEN_TWICE);
}

TEST(VJSONText, LongOutputIsCut) {
    VJSONValue v(kJSONArray);
    for (int i = 0; i < 1000; ++i) v.GetArray()->Push(VJSONValue(U("abcdefghij")));
    VString out;
    VJSONWriter writer(kJSONWriteQuoted | kJSONWriteCut);
    EXPECT_EQ(writer.StringifyValue(v, out), VE_OK);
    std::string text = Std(out);
    EXPECT_TRUE(writer.IsTruncated());
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    // Elements are kept until their texts pass 512 units, and one more; each is written quoted.
    size_t elements = std::count(text.begin(), text.end(), ',') + 1;
    EXPECT_GT(elements * 12, 512u);
    EXPECT_LT((elements - 2) * 12, 512u + 24);
}

TEST(VJSONText, CutInsideNestedContainer) {
    REQUIRE_ESCAPING();
    // The inner array is cut first and writes the one "..."; the outer one then stops too, without
    // its closing bracket and without a second "...".
    VJSONValue inner(kJSONArray);
    for (int i = 0; i < 100; ++i) inner.GetArray()->Push(VJSONValue(U("abcdefghij")));
    VJSONValue outer(kJSONArray);
    outer.GetArray()->Push(inner);
    outer.GetArray()->Push(VJSONValue(1.0));
    VString out;
    VJSONWriter writer(kJSONWriteQuoted | kJSONWriteCut);
    EXPECT_EQ(writer.StringifyValue(outer, out), VE_OK);
    // Each element counts 12 units: 43 of them stay within 512 units, and the 44th is kept.
    std::string expected = "[[";
    for (int i = 0; i < 44; ++i) expected += i ? ",\"abcdefghij\"" : "\"abcdefghij\"";
    expected += "...";
    EXPECT_EQ(Std(out), expected);
}

TEST(VJSONText, FailedWriteLeavesTheOutput) {
    REQUIRE_ESCAPING();
    VJSONValue v = Parse("{\"a\":[1,{\"b\":2}]}");
    VJSONValue array = v.GetProperty(U("a"));
    array.GetArray()->Push(v);  // a cycle deep down
    VString out(U("kept"));
    VJSONWriter writer(kJSONWriteQuoted | kJSONWriteIndented);
    EXPECT_EQ(writer.StringifyValue(v, out), VE_JSON_CYCLE);
    EXPECT_EQ(Std(out), "kept");
    // The writer is back at level 0 with an empty stack: a second value is written whole.
    EXPECT_EQ(writer.StringifyValue(Parse("{\"c\":[true]}"), out), VE_OK);
    EXPECT_EQ(Std(out), "{\n\t\"c\": [\n\t\ttrue\n\t]\n}");
    array.GetArray()->RemoveAt(2);
}

TEST(VJSONText, LenientAndStrict) {
    VJSONValue v = Parse("{a:hello}");
    EXPECT_TRUE(v.GetProperty(U("a")).IsString());
    EXPECT_EQ(v.GetProperty(U("a")).GetStringLength(), 5);
    EXPECT_EQ(Parse("\"no end").GetStringLength(), 6);
    EXPECT_TRUE(Parse("True").IsString());
    EXPECT_EQ(Parse("1 2").GetNumber(), 1);
    EXPECT_EQ(Parse("-").GetNumber(), 0);
    VJSONValue out;
    EXPECT_EQ(VJSONImporter::ParseString(U("{a:1}"), out, kJSONParseStrict), VE_MALFORMED_JSON);
    EXPECT_EQ(VJSONImporter::ParseString(U("\"no end"), out, kJSONParseStrict), VE_MALFORMED_JSON);
    EXPECT_EQ(VJSONImporter::ParseString(U("True"), out, kJSONParseStrict), VE_MALFORMED_JSON);
    // An exponent written with the minus sign U+2212 reads as "-".
    EXPECT_DOUBLE_EQ(Parse("1e\xE2\x88\x92" "2").GetNumber(), 0.01);
}

TEST(VJSONText, MalformedTextsReportWhere) {
    struct Case {
        const char* text;
        uint32_t options;
        int32_t line, position;
    } cases[] = {
        {"", 0, 1, 1},                       // 554: the end of the text
        {"   ", 0, 1, 4},
        {"[1,]", 0, 1, 4},                   // 553: comma before "]"
        {"{\"a\":1,}", 0, 1, 8},             // 553: comma before "}"
        {"{,}", 0, 1, 2},                    // 551: "," where a name stands
        {"{\"a\" 1}", 0, 1, 6},              // 551: ":" expected
        {"{\"a\":1 \"b\":2}", 0, 1, 8},      // 551: "} ," expected
        {"[1 2]", 0, 1, 4},                  // 551: "] ," expected
        {"[01]", 0, 1, 2},                   // not a JSON number
        {"[1.]", 0, 1, 2},
        {"[1e]", 0, 1, 2},
        {"[\n  1,\n  ]", 0, 3, 3},
        {"[\r\n  1,\r\n  ]", 0, 3, 3},       // CR LF counts once
        {"[\r1,\r]", 0, 3, 1},               // a lone CR is a line end
        {"{\"a\":\"x\nb\", :}", 0, 2, 5},    // a line break inside a string counts
        {"\"open", kJSONParseStrict, 1, 1},  // 552
        {"{a:1}", kJSONParseStrict, 1, 2},
        {"[tru]", kJSONParseStrict, 1, 2},
        {"[1,]", kJSONParseQuietTokens, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VJSONImporter importer(U(c.text), c.options | kJSONParseUndefinedOnError);
        VJSONValue v;
        EXPECT_EQ(importer.Parse(v), VE_MALFORMED_JSON);
        EXPECT_TRUE(v.IsUndefined());
        EXPECT_EQ(importer.GetErrorLine(), c.line);
        EXPECT_EQ(importer.GetErrorPosition(), c.position);
    }
}

TEST(VJSONText, DeepNestingFailsCleanly) {
    std::string deep(200000, '[');
    VJSONImporter importer(U(deep.c_str()), 0);
    VJSONValue v;
    EXPECT_EQ(importer.Parse(v), VE_MALFORMED_JSON);
    EXPECT_EQ(importer.GetErrorPosition(), VJSONImporter::kMaxDepth + 1);
    std::string fine(VJSONImporter::kMaxDepth, '[');
    fine += std::string(VJSONImporter::kMaxDepth, ']');
    EXPECT_EQ(VJSONImporter::ParseString(U(fine.c_str()), v, 0), VE_OK);
}

// Objects and arrays nested nearly as deep as the parser allows, with elements before and after each
// nested one: the parser fills each level after the ones below it, the writer goes back to an outer
// object's properties after deeper ones, and the shared and the private forms read the same text.
TEST(VJSONText, DeepDocumentsRoundTrip) {
    REQUIRE_ESCAPING();
    const int depth = VJSONImporter::kMaxDepth - 2;
    std::string text;
    for (int level = 0; level < depth; ++level) {
        std::string n = std::to_string(level);
        text += level % 2 == 0 ? "{\"n\":" + n + ",\"name\":\"level\",\"k\":" : "[" + n + ",\"level\",";
    }
    text += "{}";
    for (int level = depth - 1; level >= 0; --level)
        text += level % 2 == 0 ? ",\"after\":[true,\"x\"]}" : ",null]";
    for (uint32_t options : {0u, uint32_t(kJSONParseShared)}) {
        VJSONValue v = Parse(text.c_str(), options);
        EXPECT_EQ(Write(v), text) << options;
        VJSONValue again = Parse(Write(v, kJSONWriteQuoted | kJSONWriteIndented).c_str(), options);
        EXPECT_EQ(Write(again), text) << options;
    }
}

TEST(VJSONText, DatesByOptions) {
    struct Case {
        const char* text;
        uint32_t options;
        bool isDate;
    } cases[] = {
        {"\"!!2020-01-02!!\"", kJSONParseMarkedDates, true},
        {"\"!!2020-01-02T10:00:00Z!!\"", kJSONParseMarkedDates, true},
        {"\"!!2020-01-02T10:00:00Z!!\"", kJSONParseMarkedDates | kJSONParseUnambiguousDates, false},
        {"\"!!2020-01-02!!\"", kJSONParseMarkedDates | kJSONParseUnambiguousDates, true},
        {"\"2020-01-02\"", kJSONParseISODates, true},
        {"\"2020-01-02\"", 0, false},
        {"\"!!2020-01-02!!\"", 0, false},
        {"\"2020-02-30\"", kJSONParseISODates, false},  // not a calendar date: stays a string
        {"\"!!hello!!\"", kJSONParseMarkedDates, false},
    };
    for (const Case& c : cases) {
        VJSONValue v = Parse(c.text, c.options);
        EXPECT_EQ(v.IsDate(), c.isDate) << c.text;
        if (c.isDate) {
            int16_t y, m, d;
            v.GetDate(&y, &m, &d);
            EXPECT_EQ(y * 10000 + m * 100 + d, 20200102) << c.text;
        }
    }
    VJSONValue date = Parse("\"2020-01-02\"", kJSONParseISODates);
    EXPECT_EQ(Write(date, kJSONWriteQuoted | kJSONWriteDateOnly), "\"2020-01-02\"");
    EXPECT_EQ(Write(date, kJSONWriteQuoted), "\"2020-01-02T00:00:00.000Z\"");
    EXPECT_EQ(Write(date, kJSONWriteQuoted | kJSONWriteDateOnly | kJSONWriteUnambiguousDates), "\"!!2020-01-02!!\"");
    // The value's own round trip through ParseFromString with dates on.
    VJSONValue back;
    EXPECT_EQ(back.ParseFromString(U("[\"!!2020-01-02!!\"]"), true, true), VE_OK);
    EXPECT_TRUE(back.GetArray()->GetAt(0).IsDate());
}

TEST(VJSONText, RecordsPathsAndPositions) {
    VJSONImporter importer(U("{\"a\":[1,{\"b\":2}],\n \"c\":\"x\"}"), kJSONParseRecordPaths);
    VJSONValue v;
    ASSERT_EQ(importer.Parse(v), VE_OK);
    VJSONObject* paths = importer.GetPathsLines();
    struct Case {
        const char* path;
        double line, offset;
    } cases[] = {{"a", 1, 1}, {"a[0]", 1, 6}, {"a[1]", 1, 8}, {"a[1].b", 1, 9}, {"c", 2, 1}, {"}", 2, 8}};
    for (const Case& c : cases) {
        VJSONValue entry = paths->GetProperty(U(c.path));
        ASSERT_TRUE(entry.IsObject()) << c.path;
        EXPECT_EQ(entry.GetProperty(U("line")).GetNumber(), c.line) << c.path;
        EXPECT_EQ(entry.GetProperty(U("offset")).GetNumber(), c.offset) << c.path;
    }
    EXPECT_FALSE(paths->HasOwnProperty(U("a[1].b[0]")));
}

TEST(VJSONText, SharedGroup) {
    VJSONValue v = Parse("{\"a\":[{\"b\":1}],\"c\":{}}", kJSONParseShared);
    int32_t id = v.GetObject()->GetSharedID();
    EXPECT_GT(id, 0);
    EXPECT_EQ(v.GetProperty(U("a")).GetArray()->GetSharedID(), id);
    EXPECT_EQ(v.GetProperty(U("a")).GetArray()->GetAt(0).GetObject()->GetSharedID(), id);
    EXPECT_EQ(v.GetProperty(U("c")).GetObject()->GetSharedID(), id);
}

TEST(VJSONText, BinaryMarkerStandsForItsValueOnlyInTrustedText) {
    // "AAAA" is three zero bytes: the binary form of null, then bytes that are not read.
    VJSONValue v = Parse("{\"__PRIVATE_BINARY_OBJECT\":\"AAAA\"}", kJSONParseTrusted);
    EXPECT_TRUE(v.IsNull());
    // A marker whose text is not a string is an ordinary property.
    v = Parse("{\"__PRIVATE_BINARY_OBJECT\":1}", kJSONParseTrusted);
    ASSERT_TRUE(v.IsObject());
    EXPECT_TRUE(v.GetProperty(U("__PRIVATE_BINARY_OBJECT")).IsNumber());
    // Text from anywhere else cannot make values from binary forms: the marker stays a property.
    v = Parse("{\"__PRIVATE_BINARY_OBJECT\":\"AAAA\"}");
    ASSERT_TRUE(v.IsObject());
    EXPECT_TRUE(v.GetProperty(U("__PRIVATE_BINARY_OBJECT")).IsString());
    v = Parse("[{\"__PRIVATE_BINARY_OBJECT\":\"AAAA\"}]", kJSONParseStrict);
    EXPECT_TRUE(v.GetArray()->GetAt(0).IsObject());
}

class VJSONTextErrors : public nuxo_test::ProcessTest {};

TEST_F(VJSONTextErrors, MalformedTextsPushTheirNamedParameters) {
    struct Case {
        const char* text;
        uint32_t options;
        std::vector<std::string> errors;
    } cases[] = {
        {"{,}", 0,
         {R"(551 found="," expected="" }")", R"(550 source="" line=1 position=2)"}},
        {"", 0,
         {R"(554 found="" expected="" 0-9 null true false { [")", R"(550 source="" line=1 position=1)"}},
        {"[1,]", 0, {R"(553 token="]")", R"(550 source="" line=1 position=4)"}},
        {"{\"a\":1,}", 0, {R"(553 token="}")", R"(550 source="" line=1 position=8)"}},
        {"{\"a\" 1}", 0, {R"(551 found="1" expected=":")", R"(550 source="" line=1 position=6)"}},
        {"[1 2]", 0, {R"(551 found="2" expected="] ,")", R"(550 source="" line=1 position=4)"}},
        {"[01]", 0, {R"(551 found="01" expected="+- 0-9 eE")", R"(550 source="" line=1 position=2)"}},
        {"{\"a\":1,\n b}", kJSONParseStrict, {R"(551 found="b" expected=""")", R"(550 source="" line=2 position=2)"}},
        {"\"open", kJSONParseStrict, {R"(552 token=""")", R"(550 source="" line=1 position=1)"}},
        {"[1 2]", kJSONParseQuietTokens, {}},  // invalid tokens are not pushed under this option
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StErrorContextInstaller errors(false, true);
        VJSONValue v;
        EXPECT_EQ(VJSONImporter::ParseString(U(c.text), v, c.options), VE_MALFORMED_JSON);
        EXPECT_EQ(nuxo_test::DescribeErrors(*errors.GetContext()), c.errors);
    }
}
