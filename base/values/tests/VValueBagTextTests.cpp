// The text forms of bags: indented XML with CDATA, compact and pretty JSON, reading JSON into a bag
// and back, typed values from attribute texts, and the debug dump.
#include <gtest/gtest.h>

#include "ProcessTestSupport.h"

#include <cmath>
#include <string>

#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTime.h"
#include "nuxo/VUUID.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

struct BagRef {
    VValueBag* fBag = new VValueBag();
    BagRef() = default;
    BagRef(const BagRef&) = delete;
    ~BagRef() { fBag->Release(); }
    VValueBag* operator->() const { return fBag; }
};

std::string Narrow(const VString& s) {
    std::string out;
    for (int32_t i = 1; i <= s.GetLength(); ++i) {
        UniChar c = s.GetUniChar(i);
        if (c < 0x80) {
            out += char(c);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\u%04X", unsigned(c));
            out += hex;
        }
    }
    return out;
}

std::string XML(const VValueBag* bag, bool indented, const char* name = "root") {
    VString out;
    bag->DumpXML(out, VString(name), indented);
    return Narrow(out);
}

std::string JSON(const VValueBag* bag, uint32_t options = 0) {
    VString out;
    EXPECT_EQ(bag->GetJSONString(out, options), VE_OK);
    return Narrow(out);
}

VValueBag* AddChild(VValueBag* parent, const char* element) {
    VValueBag* child = new VValueBag();
    parent->AddElement(element, child);
    child->Release();
    return child;
}

VLong Long(int32_t v) {
    VLong value;
    value.FromLong(v);
    return value;
}

}  // namespace

TEST(ValueBagXML, Shapes) {
    BagRef empty;
    EXPECT_EQ(XML(empty.fBag, true), "<root/>");

    BagRef parent;
    AddChild(parent.fBag, "x");
    EXPECT_EQ(XML(parent.fBag, true), "<root>\n\t<x/>\n</root>");
    EXPECT_EQ(XML(parent.fBag, false), "<root>\n<x/></root>");

    BagRef deep;
    deep->SetAttribute("id", Long(7));
    VValueBag* a = AddChild(deep.fBag, "a");
    AddChild(a, "b")->SetAttribute("name", VString("x&y"));
    AddChild(a, "b");
    EXPECT_EQ(XML(deep.fBag, true),
              "<root id=\"7\">\n\t<a>\n\t\t<b name=\"x&amp;y\"/>\n\t\t<b/>\n\t</a>\n</root>");

    // Character data with elements follows them.
    AddChild(a, "c")->AppendToCData(VString("text"));
    a->AppendToCData(VString("after"));
    EXPECT_EQ(XML(a, false, "a"), "<a>\n<b name=\"x&amp;y\"/>\n<b/>\n<c>text</c>after</a>");
}

TEST(ValueBagXML, CharacterData) {
    struct Case { std::u16string cdata; const char* xml; };
    const Case kCases[] = {
        {u"hello", "<root>hello</root>"},
        {u"a<b", "<root><![CDATA[a<b]]></root>"},
        {u"a]]>b", "<root><![CDATA[a]]>]]<![CDATA[>b]]></root>"},
        {u"   ", "<root>   </root>"},
        {u"\n\n", "<root>\n</root>"},
        {u"two\nlines", "<root><![CDATA[two\nlines]]></root>"},
        {u"bell\u0007 and \xD800 lone", "<root>bell and  lone</root>"},
        {u"pair \xD83D\xDE00", "<root>pair \\uD83D\\uDE00</root>"},
        {u"cut\u0000hidden", "<root>cut</root>"},
    };
    for (const auto& c : kCases) {
        BagRef bag;
        VString cdata;
        cdata.FromUniString(c.cdata.data(), int32_t(c.cdata.size()));
        bag->SetAttribute(VValueBag::CDataAttributeName(), cdata);
        EXPECT_EQ(XML(bag.fBag, true), c.xml) << Narrow(cdata);
    }
    EXPECT_TRUE(VValueBag::NeedsEscapeSequence(VString("a\tb"), nullptr, nullptr));
    EXPECT_FALSE(VValueBag::NeedsEscapeSequence(VString("\t\n "), nullptr, nullptr));
    const UniChar set[] = {u'<', u'&'};
    EXPECT_TRUE(VValueBag::NeedsEscapeSequence(VString("a&b"), set, set + 2));
    EXPECT_FALSE(VValueBag::NeedsEscapeSequence(VString("a>b"), set, set + 2));
}

TEST(ValueBagXML, MarkersAreLeftOut) {
    BagRef bag;
    VBoolean yes;
    yes.FromBoolean(1);
    bag->SetAttribute(VValueBag::kObjectUnicName, yes);
    bag->SetAttribute(VValueBag::kPropertyNameInArrayName, VString("p"));
    bag->SetAttribute("kept", VString("k"));
    bag->AppendToCData(VString("data"));
    EXPECT_EQ(XML(bag.fBag, true), "<root kept=\"k\">data</root>");
    EXPECT_EQ(JSON(bag.fBag), "{\"kept\":\"k\",\"__CDATA\":\"data\"}");
}

TEST(ValueBagJSON, CompactAndPretty) {
    BagRef empty;
    EXPECT_EQ(JSON(empty.fBag), "{}");
    EXPECT_EQ(JSON(empty.fBag, 0x8), "\n{\n}");

    BagRef bag;
    bag->SetAttribute("a", Long(1));
    AddChild(bag.fBag, "x");
    AddChild(bag.fBag, "x");
    EXPECT_EQ(JSON(bag.fBag), "{\"a\":1,\"x\":[{},{}]}");
    EXPECT_EQ(JSON(bag.fBag, 0x8), "\n{\n\t\"a\" : 1,\n\t\"x\" : \n\t[\n\t\t{\n\t\t},\n\t\t{\n\t\t}\n\t]\n}");

    // One bag: an array of one, unless it stands for an object or the option asks for objects.
    BagRef single;
    AddChild(single.fBag, "s")->SetAttribute("v", VString("q\"uote"));
    EXPECT_EQ(JSON(single.fBag), "{\"s\":[{\"v\":\"q\\\"uote\"}]}");
    EXPECT_EQ(JSON(single.fBag, 0x20), "{\"s\":{\"v\":\"q\\\"uote\"}}");
    VBoolean yes;
    yes.FromBoolean(1);
    single->GetElements("s")->GetNth(1)->SetAttribute(VValueBag::kObjectUnicName, yes);
    EXPECT_EQ(JSON(single.fBag), "{\"s\":{\"v\":\"q\\\"uote\"}}");

    BagRef nulls;
    nulls->SetAttribute("n", VString(true));
    nulls->SetAttribute("id", VUUID("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(JSON(nulls.fBag), "{\"n\":null,\"id\":\"0123456789ABCDEF0123456789ABCDEF\"}");
}

TEST(ValueBagJSON, ReadsAndWritesBack) {
    const char* text =
        "{\"name\":\"x\",\"n\":12,\"big\":-9223372036854775808,\"r\":1.5,\"e\":2e3,\"b\":true,\"z\":null,"
        "\"__CDATA\":\"text\",\"o\":{\"k\":\"v\",\"inner\":{}},\"list\":[1,\"two\",{\"three\":3},[4,[5]],null],"
        "\"empty\":[]}";
    BagRef bag;
    ASSERT_EQ(bag->FromJSONString(VString(text)), VE_OK);
    EXPECT_EQ(JSON(bag.fBag), "{\"name\":\"x\",\"n\":12,\"big\":-9223372036854775808,\"r\":1.5,\"e\":2000,\"b\":true,"
                              "\"z\":null,\"__CDATA\":\"text\",\"o\":{\"k\":\"v\",\"inner\":{}},"
                              "\"list\":[1,\"two\",{\"three\":3},[4,[5]],null],\"empty\":[]}");
    // The kinds the values took.
    VString name;
    EXPECT_EQ(bag->GetNthAttribute(2, &name)->GetValueInfo()->GetKind(), VK_LONG8);
    EXPECT_EQ(bag->GetNthAttribute(4, &name)->GetValueInfo()->GetKind(), VK_REAL);
    EXPECT_EQ(bag->GetNthAttribute(5, &name)->GetValueInfo()->GetKind(), VK_REAL);
    EXPECT_EQ(bag->GetNthAttribute(6, &name)->GetValueInfo()->GetKind(), VK_BOOLEAN);
    EXPECT_TRUE(bag->GetNthAttribute(7, &name)->IsNull());
    VString cdata;
    bag->GetAttribute(VValueBag::CDataAttributeName(), cdata);
    EXPECT_TRUE(cdata.EqualToUSASCIICString("text"));
    EXPECT_EQ(bag->GetElements("list")->GetCount(), 5);

    // Reading adds to what the bag holds; lenient text is accepted.
    ASSERT_EQ(bag->FromJSONString(VString("{ more : word , \"n\":13 }")), VE_OK);
    VString word;
    bag->GetAttribute("more", word);
    EXPECT_TRUE(word.EqualToUSASCIICString("word"));
    VLong8 n;
    bag->GetAttribute("n", n);
    EXPECT_EQ(n.GetLong8(), 13);

    // Through JSON values, whose numbers are doubles: a 64-bit integer would not come back whole.
    bag->RemoveAttribute("big");
    VJSONValue value;
    ASSERT_EQ(bag->GetJSONValue(value), VE_OK);
    ASSERT_TRUE(value.IsObject());
    EXPECT_EQ(value.GetObject()->GetProperty(VString("n")).GetNumber(), 13.0);
    BagRef copy;
    ASSERT_EQ(copy->FromJSONValue(value), VE_OK);
    EXPECT_EQ(JSON(copy.fBag), JSON(bag.fBag));
}

TEST(ValueBagJSON, MalformedTextIsRefused) {
    const char* kTexts[] = {
        "[1, 2]", "", "{", "{\"a\" 1}", "{\"a\":}", "{\"a\":1", "{\"a\":[1,2", "{\"a\":{\"b\":1}", "{\"a\":-x}", "12",
    };
    for (const char* text : kTexts) {
        BagRef bag;
        EXPECT_EQ(bag->FromJSONString(VString(text)), VE_MALFORMED_JSON) << text;
    }
    std::string deep;
    for (int i = 0; i < 600; ++i) deep += "{\"a\":";
    BagRef bag;
    EXPECT_EQ(bag->FromJSONString(VString(deep.c_str())), VE_MALFORMED_JSON);
    // What came before the fault stays.
    BagRef partial;
    EXPECT_EQ(partial->FromJSONString(VString("{\"a\":1,\"b\":}")), VE_MALFORMED_JSON);
    EXPECT_TRUE(partial->AttributeExists("a"));
}

TEST(ValueBagText, ParseXMLValue) {
    struct Case { const char* text; ValueKind kind; const char* asText; };
    const Case kCases[] = {
        {" 42 ", VK_LONG, "42"},
        {"+42", VK_LONG, "42"},
        {"-17", VK_LONG, "-17"},
        {"-2147483648", VK_LONG8, "-2147483648"},
        {"2147483648", VK_LONG8, "2147483648"},
        {"9223372036854775807", VK_LONG8, "9223372036854775807"},
        {"-9223372036854775808", VK_LONG8, "-9223372036854775808"},
        {"9223372036854775808", VK_STRING, "9223372036854775808"},
        {"99999999999999999999999", VK_STRING, "99999999999999999999999"},
        {"1.5e3", VK_REAL, "1500"},
        {"2.25", VK_REAL, "2.25"},
        {"1.", VK_STRING, "1."},
        {"1e", VK_STRING, "1e"},
        {"-INF", VK_REAL, "-INF"},
        {"+INF", VK_STRING, "+INF"},
        {"NaN", VK_REAL, "NaN"},
        {"-NaN", VK_STRING, "-NaN"},
        {"true", VK_BOOLEAN, "true"},
        {"True", VK_STRING, "True"},
        {"false", VK_BOOLEAN, "false"},
        {"fish", VK_STRING, "fish"},
        {"0123456789abcdef0123456789ABCDEF", VK_UUID, "0123456789ABCDEF0123456789ABCDEF"},
        {"01234567-89ab-cdef-0123-456789ABCDEF", VK_UUID, "0123456789ABCDEF0123456789ABCDEF"},
        {"f123456789abcdef0123456789ABCDEF", VK_UUID, "F123456789ABCDEF0123456789ABCDEF"},
        {"a123456789abcdef0123456789ABCDEF", VK_STRING, "a123456789abcdef0123456789ABCDEF"},
        {"{a1234567-89ab-cdef-0123-456789ABCDEF}", VK_UUID, "A123456789ABCDEF0123456789ABCDEF"},
        {"-0123456789abcdef0123456789ABCDEF", VK_STRING, "-0123456789abcdef0123456789ABCDEF"},
        {"", VK_STRING, ""},
        {"  ", VK_STRING, "  "},
    };
    for (const auto& c : kCases) {
        VValueSingle* value = ParseXMLValue(VString(c.text));
        ASSERT_NE(value, nullptr) << c.text;
        EXPECT_EQ(value->GetValueInfo()->GetKind(), c.kind) << c.text;
        VString text;
        if (c.kind == VK_REAL && std::isinf(value->GetReal()))
            text = VString(value->GetReal() < 0 ? "-INF" : "INF");
        else if (c.kind == VK_REAL && std::isnan(value->GetReal()))
            text = VString("NaN");
        else
            value->GetString(text);
        EXPECT_EQ(Narrow(text), c.asText) << c.text;
        delete value;
    }
}

class ValueBagDump : public nuxo_test::ProcessTest {};

TEST_F(ValueBagDump, ListsAttributesAndElements) {
    BagRef bag;
    bag->SetAttribute("a", VString("1"));
    AddChild(bag.fBag, "e")->SetAttribute("b", VString("2"));
    char buffer[400];
    int size = sizeof buffer;
    EXPECT_EQ(bag->DebugDump(buffer, size), VTC_UTF_16);
    VString dump;
    dump.FromUniString(reinterpret_cast<const UniChar*>(buffer), size / 2);
    EXPECT_EQ(Narrow(dump), "a = 1\n=======\n1 e :\n--\nb = 2\n");
    int small = 10;
    bag->DebugDump(buffer, small);
    EXPECT_EQ(small, 10);
}

TEST(ValueBagText, NoDumpWithoutTheProcess) {
    BagRef bag;
    bag->SetAttribute("a", VString("1"));
    char buffer[100];
    int size = sizeof buffer;
    bag->DebugDump(buffer, size);
    EXPECT_EQ(size, 0);
}

TEST(ValueBagJSON, DatesBecomeTimeStamps) {
    struct Case { const char* json; uint32_t options; ValueKind kind; };
    const Case kCases[] = {
        {"{\"d\":\"2024-01-31\"}", 0, VK_TIME},
        {"{\"d\":\"!!2024-01-31!!\"}", 0, VK_STRING},
        {"{\"d\":\"!!2024-01-31!!\"}", 0x1000, VK_TIME},
        {"{\"d\":\"2024-01-31\"}", 0x1000, VK_STRING},
        {"{\"d\":\"2024-1-31\"}", 0, VK_STRING},
        {"{\"d\":[\"2024-01-31\"]}", 0, VK_STRING},  // array items keep their text
    };
    for (const auto& c : kCases) {
        BagRef bag;
        ASSERT_EQ(bag->FromJSONString(VString(c.json), c.options), VE_OK) << c.json;
        const VValueBag* holder = bag.fBag;
        if (bag->GetElements("d") != nullptr) holder = bag->GetElements("d")->GetNth(1);
        ASSERT_EQ(holder->GetAttributesCount(), 1) << c.json;
        const VValueSingle* value = holder->GetNthAttribute(1, nullptr);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetValueInfo()->GetKind(), c.kind) << c.json;
        if (c.kind == VK_TIME) {
            int16_t year, month, day, hour, minute, second, ms;
            static_cast<const VTime*>(value)->GetLocalTime(year, month, day, hour, minute, second, ms);
            EXPECT_EQ(year * 10000 + month * 100 + day, 20240131) << c.json;
        }
    }
}
