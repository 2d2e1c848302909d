// Filling "{{path}}" placeholders from a JSON object.
#include <gtest/gtest.h>

#include <string>

#include "JSONTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VString.h"

using namespace nuxo;
using nuxo::test::Ascii;
using nuxo_test::ProcessTest;

using VStringTemplate = ProcessTest;

TEST_F(VStringTemplate, FillsPathsFromTheObject) {
    VJSONValue value;
    ASSERT_EQ(value.ParseFromString(VString(R"({"p":1,"s":"text","o":{"n":[1,2]},"z":null,"t":true,"e":""})")), VE_OK);
    struct Case { const char* text; const char* filled; };
    static const Case kCases[] = {
        {"a{{p}}b{{q}}c", "a1bc"},              // a missing value gives nothing
        {"{{s}} and {{t}}", "text and true"},
        {"{{o.n[1]}}/{{o.n.length}}", "2/2"},
        {"[{{o.n}}]", "[1,2]"},                  // an array's text
        {"<{{z}}{{e}}>", "<>"},                  // null and the empty string
        {"{{ p }}", "1"},                        // the path's parts are trimmed
        {"{{p}}}}x", "1x"},                      // a second "}}" loses only its braces
        {"a}}b{{p}}", "b1"},                     // the first piece too is cut at "}}"
        {"{{p", "p"},                            // an unclosed "{{" goes, its text stays
        {"no placeholder", "no placeholder"},
        {"", ""},
    };
    for (const auto& c : kCases) {
        VString out("stale");
        VString(c.text).FormatWithTemplate(value.GetObject(), out);
        EXPECT_EQ(Ascii(out), c.filled) << c.text;
    }
    // Without an object every placeholder gives nothing; the output may be the template itself.
    VString out;
    VString("a{{p}}b").FormatWithTemplate(nullptr, out);
    EXPECT_EQ(Ascii(out), "ab");
    VString same("x{{s}}y");
    same.FormatWithTemplate(value.GetObject(), same);
    EXPECT_EQ(Ascii(same), "xtexty");
}
