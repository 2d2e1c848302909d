// The DOM wrapper: documents built from bytes, walked into handlers, serialised with carriage
// returns and parsed again; typed element values, attributes and IDs; bags in and out of trees;
// and documents that try to read local files.
#include <fstream>

#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "nuxo/IXMLDomWrapper.h"
#include "nuxo/VBlob.h"
#include "nuxo/VDuration.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTime.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

class Recorder : public VObject, public IXMLHandler {
public:
    explicit Recorder(std::string* log) : fLog(log) {}
    IXMLHandler* StartElement(const VString& name) override {
        *fLog += "<" + U8(name);
        if (name.EqualToStringRaw(VString("skip"))) return nullptr;
        Retain();
        return this;
    }
    void EndElement(const VString& name) override { *fLog += "/" + U8(name); }
    void SetAttribute(const VString& name, const VString& value) override {
        *fLog += " " + U8(name) + "=" + U8(value);
    }
    void SetText(const VString& text) override { *fLog += "'" + U8(text); }
    void processingInstruction(const VString& target, const VString& data) override {
        *fLog += "?" + U8(target) + "|" + U8(data);
    }

private:
    std::string* fLog;
};

class IXMLDomWrapperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VXMLParser::Init(); }
    static void TearDownTestSuite() { VXMLParser::DeInit(); }

    static VXMLDOMNode_opaque* Document(const std::string& xml) {
        return IXMLDomWrapper::CreateNodeDocumentFromBuffer(xml.data(), xml.size());
    }
    static std::string Walk(VXMLDOMNode_opaque* node, bool* outOK = nullptr) {
        std::string log;
        Recorder* root = new Recorder(&log);
        bool ok = IXMLDomWrapper::Parse(node, root);
        root->Release();
        if (outOK != nullptr) *outOK = ok;
        return log;
    }
    static std::string Serialised(VXMLDOMNode_opaque* node, bool pretty = false) {
        VBlobWithPtr blob;
        size_t count = 0;
        EXPECT_TRUE(IXMLDomWrapper::SerializeToBlob(node, &blob, 0, count, pretty));
        std::string bytes(blob.GetSize(), '\0');
        blob.GetData(bytes.data(), bytes.size());
        EXPECT_EQ(count, bytes.size());
        return bytes;
    }
};

const char* const kSample =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?go now?>\n"
    "<root xmlns:p=\"urn:p\">\n<a id=\"x1\">one</a><p:b p:id=\"y\" xml:lang=\"fr\">two<![CDATA[<3>]]></p:b>"
    "<!--c--><skip>never</skip></root>";

TEST_F(IXMLDomWrapperTest, BuildWalkSerialiseAndParseAgain) {
    VXMLDOMNode_opaque* document = Document(kSample);
    ASSERT_NE(document, nullptr);
    const char* expected =
        "?go|now<root xmlns:p=urn:p'\n<a id=x1'one/a<p:b p:id=y xml:lang=fr'two'<3>/p:b<skip/root";
    bool ok = true;
    EXPECT_EQ(Walk(document, &ok), expected);
    EXPECT_FALSE(ok);  // the last child element was refused

    std::string text = Serialised(document);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find(">\r<a id"), std::string::npos) << text;
    VXMLDOMNode_opaque* again = Document(text);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Walk(again), expected);  // carriage returns arrive as line ends, read back as line feeds

    VXMLDOMNode_opaque* copy = IXMLDomWrapper::CloneNodeDocument(document);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Walk(copy), expected);
    VXMLDOMElement_opaque* root = IXMLDomWrapper::GetRootNodeElement(document);
    ASSERT_NE(root, nullptr);
    VString name;
    IXMLDomWrapper::GetNodeElementName(root, name);
    EXPECT_EQ(U8(name), "root");
    VXMLDOMNode_opaque* rootNode = IXMLDomWrapper::GetNodeFromNodeElement(root);
    EXPECT_EQ(IXMLDomWrapper::GetNodeDocument(rootNode), document);
    EXPECT_EQ(IXMLDomWrapper::GetNumberOfChildrenNodes(rootNode), 5);
    EXPECT_EQ(IXMLDomWrapper::GetChildNode(rootNode, 5), nullptr);
    EXPECT_EQ(IXMLDomWrapper::GetNodeElement(IXMLDomWrapper::GetChildNode(rootNode, 0)), nullptr);  // text
    EXPECT_EQ(Walk(IXMLDomWrapper::GetChildNode(rootNode, 1)), "<a id=x1'one/a");

    IXMLDomWrapper::ReleaseNode(copy);
    IXMLDomWrapper::ReleaseNode(again);
    IXMLDomWrapper::ReleaseNode(document);
}

TEST_F(IXMLDomWrapperTest, SerialisesInTheDeclaredEncoding) {
    std::u16string source = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>x\ny</a>";
    VXMLDOMNode_opaque* document =
        IXMLDomWrapper::CreateNodeDocumentFromBuffer(source.data(), source.size() * sizeof(char16_t));
    ASSERT_NE(document, nullptr);
    std::string bytes = Serialised(document);
    ASSERT_EQ(bytes.size() % 2, 0u);
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), bytes.size());
    EXPECT_EQ(units.find(u'\n'), std::u16string::npos);
    EXPECT_NE(units.find(u"x\ry"), std::u16string::npos) << bytes;
    IXMLDomWrapper::ReleaseNode(document);
}

TEST_F(IXMLDomWrapperTest, RefusesMalformedAndHostileDocuments) {
    ScratchFolder scratch;
    std::ofstream(scratch.Posix("secret.txt")) << "TOPSECRET";
    // A billion laughs whose leaves are long meets the bound on what text expands to within a
    // thousand expansions (short ones meet the parser library's count of ten thousand, which the
    // parser's own tests show).
    std::string laughs = "<!DOCTYPE a [<!ENTITY l0 '" + std::string(1000, 'h') + "'>";
    for (int i = 1; i < 12; ++i) {
        std::string body;
        for (int k = 0; k < 10; ++k) body += "&l" + std::to_string(i - 1) + ";";
        laughs += "<!ENTITY l" + std::to_string(i) + " '" + body + "'>";
    }
    laughs += "]><a>&l11;</a>";
    // 145 KB that would expand to 840 million characters, and elements 50,000 deep.
    std::string uses;
    for (int i = 0; i < 6000; ++i) uses += "&e;";
    std::string bomb = "<!DOCTYPE a [<!ENTITY e '" + std::string(140000, 'x') + "'>]><a>" + uses + "</a>";
    std::string deep;
    for (int i = 0; i < 50000; ++i) deep += "<e>";
    for (int i = 0; i < 50000; ++i) deep += "</e>";
    for (const std::string& xml :
         {std::string("<a><b></a>"), std::string(""), bomb, deep,
          "<!DOCTYPE a [<!ENTITY e SYSTEM '" + scratch.Posix("secret.txt") + "'>]><a>&e;</a>",
          "<!DOCTYPE a [<!ENTITY e SYSTEM 'file://" + scratch.Posix("secret.txt") + "'>]><a>&e;</a>", laughs}) {
        VXMLDOMNode_opaque* document = Document(xml);
        if (document != nullptr) {
            std::string text = Serialised(document);
            EXPECT_EQ(text.find("TOPSECRET"), std::string::npos);
            EXPECT_LT(text.size(), 100000u);
            IXMLDomWrapper::ReleaseNode(document);
        }
        EXPECT_EQ(document, nullptr) << xml.substr(0, 40);
    }
}

TEST_F(IXMLDomWrapperTest, ElementValuesAndAttributes) {
    VXMLDOMNode_opaque* document = Document("<root xmlns='urn:d' xmlns:p='urn:p'/>");
    ASSERT_NE(document, nullptr);
    VXMLDOMElement_opaque* root = IXMLDomWrapper::GetRootNodeElement(document);

    VXMLDOMElement_opaque* text = IXMLDomWrapper::AddNodeElement(root, VString("text"), VString("a < b"));
    VXMLDOMElement_opaque* flag = IXMLDomWrapper::AddNodeElement(root, VString("flag"), (unsigned char)1);
    VXMLDOMElement_opaque* count = IXMLDomWrapper::AddNodeElement(root, VString("count"), int32_t(-42));
    VXMLDOMElement_opaque* real = IXMLDomWrapper::AddNodeElement(root, VString("real"), 2.5);
    VLong longValue;
    longValue.FromLong(7);
    VXMLDOMElement_opaque* fromValue = IXMLDomWrapper::AddNodeElement(root, VString("p:seven"), &longValue);
    VBlobWithPtr blob;
    EXPECT_EQ(IXMLDomWrapper::AddNodeElement(root, VString("blob"), &blob), nullptr);
    ASSERT_TRUE(text && flag && count && real && fromValue);

    VString value;
    IXMLDomWrapper::GetNodeElementValueString(text, value);
    EXPECT_EQ(U8(value), "a < b");
    EXPECT_TRUE(IXMLDomWrapper::GetNodeElementValueBoolean(flag));
    EXPECT_EQ(IXMLDomWrapper::GetNodeElementValueLong(count), -42);
    EXPECT_DOUBLE_EQ(IXMLDomWrapper::GetNodeElementValueReal(real), 2.5);
    EXPECT_EQ(IXMLDomWrapper::GetNodeElementValueLong(fromValue), 7);
    EXPECT_EQ(IXMLDomWrapper::GetNumberOfChildrenNodes(IXMLDomWrapper::GetNodeFromNodeElement(root)), 5);
    // Children resolve the parent's namespaces: a default one, and a prefix.
    std::string serialised = Serialised(document);
    EXPECT_NE(serialised.find("<text>a &lt; b</text>"), std::string::npos) << serialised;
    EXPECT_NE(serialised.find("<p:seven>7</p:seven>"), std::string::npos) << serialised;

    // Only the first text child is replaced; a first child that is not text reads as empty.
    VXMLDOMNode_opaque* mixed = Document("<m>old<c/>tail</m>");
    VXMLDOMElement_opaque* m = IXMLDomWrapper::GetRootNodeElement(mixed);
    IXMLDomWrapper::SetNodeElementValue(m, int32_t(5));
    EXPECT_NE(Serialised(mixed).find("<m>5<c/>tail</m>"), std::string::npos);
    VXMLDOMNode_opaque* commented = Document("<m><!--c-->text</m>");
    IXMLDomWrapper::GetNodeElementValueString(IXMLDomWrapper::GetRootNodeElement(commented), value);
    EXPECT_TRUE(value.IsEmpty());

    // Attributes by qualified name.
    bool isID = false;
    EXPECT_TRUE(IXMLDomWrapper::SetNodeElementAttribute(count, VString("p:kind"), VString("k"), true));
    EXPECT_TRUE(IXMLDomWrapper::GetNodeElementAttribute(count, VString("p:kind"), value));
    EXPECT_EQ(U8(value), "k");
    EXPECT_TRUE(IXMLDomWrapper::SetNodeElementAttribute(count, VString("p:kind"), VString(), false));
    EXPECT_TRUE(IXMLDomWrapper::GetNodeElementAttribute(count, VString("p:kind"), value));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(IXMLDomWrapper::SetNodeElementAttribute(count, VString("p:kind"), VString(), true));
    EXPECT_FALSE(IXMLDomWrapper::GetNodeElementAttribute(count, VString("p:kind"), value));
    EXPECT_TRUE(IXMLDomWrapper::SetNodeElementAttribute(count, VString("xml:lang"), VString("fr"), false));
    EXPECT_TRUE(IXMLDomWrapper::GetNodeElementAttribute(count, VString("xml:lang"), value));
    EXPECT_EQ(U8(value), "fr");
    EXPECT_TRUE(IXMLDomWrapper::SetNodeElementAttribute(real, VString("id"), VString("r1"), false, &isID));
    EXPECT_TRUE(isID);
    EXPECT_EQ(IXMLDomWrapper::FindNodeElementByID(document, VString("r1")), real);
    EXPECT_FALSE(IXMLDomWrapper::SetNodeElementAttribute(real, VString("<>"), VString("x"), false));
    EXPECT_FALSE(IXMLDomWrapper::SetNodeElementAttribute(nullptr, VString("a"), VString("x"), false));

    // IDs of a parsed document without DTD are found once registered.
    VXMLDOMNode_opaque* sample = Document(kSample);
    EXPECT_EQ(IXMLDomWrapper::FindNodeElementByID(sample, VString("x1")), nullptr);
    IXMLDomWrapper::RegisterNodeIDs(sample);
    VXMLDOMElement_opaque* found = IXMLDomWrapper::FindNodeElementByID(sample, VString("x1"));
    ASSERT_NE(found, nullptr);
    IXMLDomWrapper::GetNodeElementName(found, value);
    EXPECT_EQ(U8(value), "a");
    EXPECT_NE(IXMLDomWrapper::FindNodeElementByID(sample, VString("y")), nullptr);

    for (VXMLDOMNode_opaque* d : {document, mixed, commented, sample}) IXMLDomWrapper::ReleaseNode(d);
}

TEST_F(IXMLDomWrapperTest, TimeStampsAndDurationsAsElementText) {
    VXMLDOMNode_opaque* document = Document("<root/>");
    ASSERT_NE(document, nullptr);
    VXMLDOMElement_opaque* root = IXMLDomWrapper::GetRootNodeElement(document);
    VTime time;
    time.FromUTCTime(2023, 11, 14, 22, 13, 20, 123);

    struct Case { unsigned int options; const char* text; bool sameTime; };
    static const Case kCases[] = {
        {kRfc3339UTC, "2023-11-14T22:13:20.123Z", true},
        {kRfc3339UTC | kRfc3339NoMilliseconds, "2023-11-14T22:13:20Z", false},
        {kRfc3339UTC | kRfc3339DateOnly, "2023-11-14", false},
    };
    for (const Case& c : kCases) {
        VXMLDOMElement_opaque* added = IXMLDomWrapper::AddNodeElement(root, VString("t"), time, c.options);
        ASSERT_NE(added, nullptr);
        VString text;
        IXMLDomWrapper::GetNodeElementValueString(added, text);
        EXPECT_EQ(U8(text), c.text);
        VTime read;
        EXPECT_TRUE(IXMLDomWrapper::GetNodeElementValueTime(added, read)) << c.text;
        if (c.sameTime) {
            EXPECT_EQ(read, time) << c.text;
        }
    }

    // A time value of any kind goes in as UTC with milliseconds; setting replaces the text.
    const VValueSingle* asValue = &time;
    VXMLDOMElement_opaque* fromValue = IXMLDomWrapper::AddNodeElement(root, VString("v"), asValue);
    ASSERT_NE(fromValue, nullptr);
    VString text;
    IXMLDomWrapper::GetNodeElementValueString(fromValue, text);
    EXPECT_EQ(U8(text), "2023-11-14T22:13:20.123Z");
    VTime later;
    later.FromUTCTime(2024, 2, 29, 0, 0, 0, 1);
    IXMLDomWrapper::SetNodeElementValue(fromValue, later, kRfc3339UTC);
    VTime read;
    EXPECT_TRUE(IXMLDomWrapper::GetNodeElementValueTime(fromValue, read));
    EXPECT_EQ(read, later);

    // Text that is no time stamp reads as false.
    VXMLDOMElement_opaque* words = IXMLDomWrapper::AddNodeElement(root, VString("w"), VString("not a date"));
    EXPECT_FALSE(IXMLDomWrapper::GetNodeElementValueTime(words, read));

    VDuration duration;
    duration.FromNbMilliseconds(90061001);  // 1 day 1 h 1 min 1.001 s
    VXMLDOMElement_opaque* span = IXMLDomWrapper::AddNodeElement(root, VString("d"), duration, 1);
    VDuration readDuration;
    EXPECT_TRUE(IXMLDomWrapper::GetNodeElementValueDuration(span, readDuration));
    EXPECT_EQ(readDuration.ConvertToMilliseconds(), 90061001);

    IXMLDomWrapper::ReleaseNode(document);
}

TEST_F(IXMLDomWrapperTest, BagsMoveInAndOutOfTrees) {
    VValueBag* bag = new VValueBag();
    bag->SetAttribute("name", VString("x & y"));
    VBoolean flag;
    flag.FromBoolean(1);
    bag->SetAttribute("flag", flag);
    bag->AppendToCData(VString("not carried"));
    for (const char* n : {"1", "2"}) {
        VValueBag* child = new VValueBag();
        child->SetAttribute("n", VString(n));
        bag->AddElement("item", child);
        child->Release();
    }
    VXMLDOMNode_opaque* document = Document("<settings>hello</settings>");
    ASSERT_NE(document, nullptr);
    VXMLDOMNode_opaque* rootNode = IXMLDomWrapper::GetNodeFromNodeElement(IXMLDomWrapper::GetRootNodeElement(document));
    std::vector<VXMLDOMNode_opaque*> created;
    EXPECT_EQ(WriteBagToDomXML(*bag, rootNode, &created), VE_OK);
    EXPECT_EQ(created.size(), 2u);
    EXPECT_EQ(WriteBagToDomXML(*bag, IXMLDomWrapper::GetChildNode(rootNode, 0), nullptr), MakeNuxoError(3));
    EXPECT_EQ(ReadBagFromDomXML(IXMLDomWrapper::GetChildNode(rootNode, 0), *bag), VE_XML_ERROR);

    VValueBag* back = new VValueBag();
    EXPECT_EQ(ReadBagFromDomXML(rootNode, *back), VE_OK);
    VString value;
    EXPECT_TRUE(back->GetAttribute("name", value));
    EXPECT_EQ(U8(value), "x & y");
    EXPECT_TRUE(back->GetAttribute("flag", value));
    EXPECT_EQ(U8(value), "true");
    EXPECT_TRUE(back->GetAttribute(VValueBag::CDataAttributeName(), value));
    EXPECT_EQ(U8(value), "hello");  // the document's own text, not the bag's
    VBagArray* items = back->GetElements("item");
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->GetCount(), 2);
    EXPECT_TRUE(items->GetNth(2)->GetAttribute("n", value));
    EXPECT_EQ(U8(value), "2");
    back->Release();
    bag->Release();
    IXMLDomWrapper::ReleaseNode(document);
}

}  // namespace
