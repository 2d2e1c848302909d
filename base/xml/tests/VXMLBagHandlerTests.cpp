// Bags to XML and back: escaping, CDATA, element lists, indentation, the root-name check, the file
// and stream forms, and what reading does not keep (value kinds).
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/IXMLDomWrapper.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VXMLBagHandler.h"

using namespace nuxo;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;
using nuxo_test::ProcessTest;

namespace {

class VXMLBagTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VXMLParser::Init(); }
    static void TearDownTestSuite() { VXMLParser::DeInit(); }

    static std::string Dump(const VValueBag& bag, bool indent = false) {
        VString text;
        bag.DumpXML(text, VString("root"), indent);
        return U8(text);
    }
    static VValueBag* Child(VValueBag* parent, const char* name, VIndex n = 1) {
        VBagArray* list = parent->GetElements(name);
        return list == nullptr ? nullptr : list->GetNth(n);
    }
};

std::string Attribute(const VValueBag* bag, const char* name) {
    VString value("(none)");
    if (bag != nullptr) bag->GetAttribute(name, value);
    return U8(value);
}

TEST_F(VXMLBagTest, BagsSurviveTheTextFormAndBack) {
    struct Case {
        const char* attribute;  // value of attribute "a", or null
        const char* text;       // the bag's text, or null
        int children;           // child bags named "item", each with attribute n
        const char* readText;   // the text read back: the line feed before each child is layout
    };
    static const Case kCases[] = {
        {"x & y", nullptr, 0, nullptr},
        {"<\"quoted\" 'apostrophe'>", nullptr, 0, nullptr},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", nullptr, 0, nullptr},
        {nullptr, "line one\nline two", 0, "line one\nline two"},  // written as CDATA
        {nullptr, "ends ]]> inside ]]>", 0, "ends ]]> inside ]]>"},  // the section is split around "]]>"
        {nullptr, "a < b & c", 0, "a < b & c"},
        {"v", "text after children", 2, "text after children"},
        {"v", "\nstarts with a line feed", 1, "\nstarts with a line feed"},  // CDATA: text, not layout
        {nullptr, "  ", 2, "  "},  // spaces alone are text
        {nullptr, nullptr, 3, nullptr},
    };
    for (const Case& c : kCases) {
        VValueBag* bag = new VValueBag();
        if (c.attribute) bag->SetAttribute("a", VString(c.attribute));
        if (c.text) bag->AppendToCData(VString(c.text));
        for (int i = 1; i <= c.children; ++i) {
            VValueBag* child = new VValueBag();
            child->SetAttribute("n", VString(std::to_string(i).c_str()));
            bag->AddElement("item", child);
            child->Release();
        }
        VString xml;
        bag->DumpXML(xml, VString("root"), false);
        VValueBag* back = new VValueBag();
        EXPECT_EQ(LoadBagFromXML(xml, VString("root"), *back), VE_OK) << U8(xml);
        EXPECT_EQ(Attribute(back, "a"), c.attribute ? c.attribute : "(none)") << U8(xml);
        VString text("(none)");
        back->GetAttribute(VValueBag::CDataAttributeName(), text);
        EXPECT_EQ(U8(text), c.readText ? c.readText : "(none)") << U8(xml);
        VBagArray* items = back->GetElements("item");
        EXPECT_EQ(items == nullptr ? 0 : items->GetCount(), c.children);
        for (int i = 1; i <= c.children; ++i)
            EXPECT_EQ(Attribute(Child(back, "item", i), "n"), std::to_string(i));  // document order
        back->Release();
        bag->Release();
    }
}

TEST_F(VXMLBagTest, ReadingKeepsNamesNotKinds) {
    VValueBag* bag = new VValueBag();
    VBoolean flag;
    flag.FromBoolean(1);
    VReal real;
    real.FromReal(1.5);
    bag->SetAttribute("flag", flag);
    bag->SetAttribute("real", real);
    VString xml;
    bag->DumpXML(xml, VString("root"), true);
    VValueBag* back = new VValueBag();
    ASSERT_EQ(LoadBagFromXML(xml, VString("root"), *back), VE_OK);
    EXPECT_EQ(Attribute(back, "flag"), "true");
    EXPECT_EQ(Attribute(back, "real"), "1.5");
    back->Release();
    bag->Release();

    // Line breaks and tabs around indented children are layout: reading drops them, so that the
    // bag does not gain text at every save and load.
    const char* indented = "<root>\n\t<item n=\"1\"/>\n\t<item n=\"2\"/>\n</root>";
    VValueBag* read = new VValueBag();
    ASSERT_EQ(LoadBagFromXML(VString(indented), VString("root"), *read), VE_OK);
    EXPECT_EQ(Attribute(read, "<>"), "(none)");
    EXPECT_EQ(Dump(*read, true), indented);
    read->Release();
}

// Saved and loaded again and again, a bag writes the same text each time: qualified names keep
// their prefix, and text beside elements gains no line feed.
TEST_F(VXMLBagTest, RepeatedSaveAndLoadIsStable) {
    const char* kDocuments[] = {
        "<root p:a=\"1\"><p:item q:n=\"x\"/>tail</root>",
        "<root>\n\t<a>one</a>\n\t<b/>middle<c/>  end\n</root>",
        "<root><![CDATA[\nline\n]]><a/></root>",
        "<root xmlns:p=\"urn:p\"><p:x.y-z_1 p:k=\"v\"/></root>",
    };
    for (const char* xml : kDocuments) {
        for (bool indent : {false, true}) {
            VValueBag* bag = new VValueBag();
            ASSERT_EQ(LoadBagFromXML(VString(xml), VString("root"), *bag), VE_OK) << xml;
            std::string first = Dump(*bag, indent);
            for (int round = 0; round < 3; ++round) {
                VValueBag* again = new VValueBag();
                ASSERT_EQ(LoadBagFromXML(VString(first.c_str()), VString("root"), *again), VE_OK) << first;
                EXPECT_EQ(Dump(*again, indent), first) << xml << " round " << round;
                again->Release();
            }
            bag->Release();
        }
    }
    VValueBag* prefixed = new VValueBag();
    ASSERT_EQ(LoadBagFromXML(VString("<root><p:item/></root>"), VString("root"), *prefixed), VE_OK);
    EXPECT_NE(Child(prefixed, "p:item"), nullptr);
    EXPECT_EQ(Child(prefixed, "item"), nullptr);
    prefixed->Release();
}

// Names that are not XML names would write a file that does not load: the write is refused
// ('xmlc' 3) and no file is made, nor a stream form.
TEST_F(VXMLBagTest, NamesThatAreNotXMLNamesAreRefused) {
    ScratchFolder scratch;
    VFile file(scratch.File("refused.xml"));
    struct Case { const char* element; const char* attribute; const char* root; };
    static const Case kCases[] = {
        {"1", nullptr, "root"},   {"", nullptr, "root"},    {"a b", nullptr, "root"}, {"a<b", nullptr, "root"},
        {nullptr, "1x", "root"},  {nullptr, "a=b", "root"}, {nullptr, "", "root"},    {nullptr, nullptr, ""},
        {nullptr, nullptr, "2"},
    };
    for (const Case& c : kCases) {
        VValueBag* bag = new VValueBag();
        if (c.element != nullptr) {
            VValueBag* child = new VValueBag();
            bag->AddElement(VString(c.element), child);
            child->Release();
        }
        if (c.attribute != nullptr) bag->SetAttribute(VString(c.attribute), VString("v"));
        StErrorContextInstaller errors(true, true);
        EXPECT_FALSE(BagHasXMLNames(*bag, VString(c.root)));
        EXPECT_EQ(WriteBagToFileInXML(*bag, VString(c.root), &file, false), VE_XML_FATAL_ERROR);
        EXPECT_FALSE(file.Exists());
        if (c.root[0] != 0 && c.root[0] != '2') {
            VPtrStream stream;
            ASSERT_EQ(stream.OpenWriting(), VE_OK);
            EXPECT_EQ(WriteBagToStreamInXML(*bag, &stream), VE_XML_FATAL_ERROR);
            stream.CloseWriting();
            EXPECT_EQ(stream.GetDataSize(), 0u);
        }
        bag->Release();
    }
    // The writer's own names never count: text, and the names it keeps out of the XML.
    VValueBag* fine = new VValueBag();
    fine->AppendToCData(VString("text"));
    fine->SetAttribute(VString("p:ok"), VString("v"));
    EXPECT_TRUE(BagHasXMLNames(*fine, VString("root")));
    EXPECT_EQ(WriteBagToFileInXML(*fine, VString("root"), &file, false), VE_OK);
    fine->Release();
}

// A document too deep or expanding beyond its size is refused by the bag loader, whose bags the
// writer walks recursively.
TEST_F(VXMLBagTest, HostileDocumentsAreRefused) {
    std::string deep;
    for (int i = 0; i < 50000; ++i) deep += "<e>";
    for (int i = 0; i < 50000; ++i) deep += "</e>";
    std::string uses;
    for (int i = 0; i < 6000; ++i) uses += "&e;";
    std::string bomb = "<!DOCTYPE e [<!ENTITY e '" + std::string(140000, 'x') + "'>]><e>" + uses + "</e>";
    for (const std::string& xml : {deep, bomb}) {
        StErrorContextInstaller errors(true, true);
        VValueBag* bag = new VValueBag();
        EXPECT_EQ(LoadBagFromXML(VString(xml.c_str()), VString("e"), *bag), VE_XML_FATAL_ERROR);
        bag->Release();
    }
}

TEST_F(VXMLBagTest, RootNameAndErrors) {
    struct Case {
        const char* xml;
        const char* rootName;
        VError error;
        bool filled;
    };
    static const Case kCases[] = {
        {"<Settings a='1'/>", "settings", VE_OK, true},  // case aside
        {"<prefs a='1'/>", "settings", VE_OK, false},    // another document: ignored, no error
        {"<anything a='1'/>", "", VE_OK, true},
        {"<settings a='1'><b></settings>", "settings", VE_XML_FATAL_ERROR, true},  // what came before stays
        {"", "settings", VE_XML_FATAL_ERROR, false},
    };
    for (const Case& c : kCases) {
        VValueBag* bag = new VValueBag();
        bag->SetAttribute("kept", VString("yes"));
        EXPECT_EQ(LoadBagFromXML(VString(c.xml), VString(c.rootName), *bag), c.error) << c.xml;
        EXPECT_EQ(Attribute(bag, "a"), c.filled ? "1" : "(none)") << c.xml;
        EXPECT_EQ(Attribute(bag, "kept"), "yes");  // the target is not cleared
        bag->Release();
    }
}

class VXMLBagErrors : public ProcessTest {
protected:
    static void SetUpTestSuite() { VXMLParser::Init(); }
    static void TearDownTestSuite() { VXMLParser::DeInit(); }
};

TEST_F(VXMLBagErrors, LoadingLeavesItsErrorsWithTheCallerAndReturnsTheLast) {
    ScratchFolder scratch;
    struct Case { const char* xml; const char* file; };
    static const Case kCases[] = {
        {"<settings a='1'><b></settings>", nullptr},  // malformed text
        {nullptr, "missing.xml"},                     // a file that is not there
    };
    for (const Case& c : kCases) {
        StErrorContextInstaller caller(true, true);
        VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
        VError err = VE_OK;
        if (c.xml != nullptr) {
            err = LoadBagFromXML(VString(c.xml), VString("settings"), *bag);
        } else {
            VFile file(scratch.File(c.file));
            err = LoadBagFromXML(file, VString("settings"), *bag);
        }
        EXPECT_NE(err, VE_OK);
        ASSERT_FALSE(caller.GetContext()->IsEmpty()) << (c.xml ? c.xml : c.file);
        EXPECT_EQ(caller.GetLastError(), err);
        // Breaks were held off for the load only.
        EXPECT_FALSE(VTask::GetCurrent()->GetDebugContext().IsBreakSuppressed());
    }

    // A DOM walk does the same; a well-formed tree leaves nothing.
    StErrorContextInstaller caller(true, true);
    VXMLDOMNode_opaque* document = IXMLDomWrapper::CreateNodeDocumentFromBuffer("<s a='1'/>", 10);
    ASSERT_NE(document, nullptr);
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
    EXPECT_EQ(ReadBagFromDomXML(IXMLDomWrapper::GetNodeFromNodeElement(IXMLDomWrapper::GetRootNodeElement(document)),
                                *bag),
              VE_OK);
    EXPECT_EQ(Attribute(bag.Get(), "a"), "1");
    EXPECT_TRUE(caller.GetContext()->IsEmpty());
    IXMLDomWrapper::ReleaseNode(document);
}

TEST_F(VXMLBagTest, FileForm) {
    ScratchFolder scratch;
    VValueBag* bag = new VValueBag();
    bag->SetAttribute("name", VString("\xC3\xA9t\xC3\xA9"));
    VValueBag* child = new VValueBag();
    bag->AddElement("child", child);
    child->Release();
    VFile file(scratch.File("settings.xml"));
    ASSERT_EQ(WriteBagToFileInXML(*bag, VString("settings"), &file, true), VE_OK);
    std::stringstream content;
    content << std::ifstream(scratch.Posix("settings.xml")).rdbuf();
    EXPECT_EQ(content.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings name=\"\xC3\xA9t\xC3\xA9\">\n\t<child/>\n</settings>");
    VValueBag* back = new VValueBag();
    EXPECT_EQ(LoadBagFromXML(file, VString("settings"), *back), VE_OK);
    EXPECT_EQ(Attribute(back, "name"), "\xC3\xA9t\xC3\xA9");
    EXPECT_NE(Child(back, "child"), nullptr);
    back->Release();

    VFile nowhere(scratch.File("settings.xml/inside.xml"));  // below a file: cannot be written
    EXPECT_NE(WriteBagToFileInXML(*bag, VString("settings"), &nowhere, false), VE_OK);
    EXPECT_FALSE(nowhere.Exists());
    EXPECT_EQ(WriteBagToFileInXML(*bag, VString("settings"), nullptr, false), VE_OK);
    bag->Release();
}

TEST_F(VXMLBagTest, StreamFormInBothByteOrders) {
    for (bool swap : {false, true}) {
        VValueBag* bag = new VValueBag();
        bag->SetAttribute("a", VString("1 < 2"));
        VValueBag* child = new VValueBag();
        child->AppendToCData(VString("text"));
        bag->AddElement("c", child);
        child->Release();
        VPtrStream stream;
        stream.SetNeedSwap(swap);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        ASSERT_EQ(WriteBagToStreamInXML(*bag, &stream), VE_OK);
        stream.CloseWriting();
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        VValueBag* back = new VValueBag();
        EXPECT_EQ(ReadBagFromStreamInXML(*back, &stream), VE_OK);
        stream.CloseReading();
        EXPECT_EQ(Attribute(back, "a"), "1 < 2");
        EXPECT_EQ(Attribute(Child(back, "c"), "<>"), "text");
        back->Release();
        bag->Release();
    }
    // Another tag is taken as an empty form.
    VPtrStream stream;
    stream.OpenWriting();
    stream.Put<int32_t>(2);
    stream.CloseWriting();
    stream.OpenReading();
    VValueBag* bag = new VValueBag();
    EXPECT_EQ(ReadBagFromStreamInXML(*bag, &stream), VE_OK);
    EXPECT_TRUE(bag->IsEmpty());
    bag->Release();
}

}  // namespace
