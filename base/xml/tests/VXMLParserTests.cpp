// The SAX parser and its handler contract: which handler hears what, the style-sheet reading,
// entity resolution from a folder, and documents that try to read local files or blow up.
#include <fstream>

#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VXMLParser.h"

using namespace nuxo;
using nuxo::test::S;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

// Logs every call; elements named "skip" are ignored, "swallow" go to a null handler.
class Recorder : public VObject, public IXMLHandler {
public:
    explicit Recorder(std::string* log) : fLog(log) {}
    IXMLHandler* StartElement(const VString& name) override {
        *fLog += "<" + U8(name);
        if (name.EqualToStringRaw(VString("skip"))) return nullptr;
        if (name.EqualToStringRaw(VString("swallow"))) return new VNullXMLHandler();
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
        IXMLHandler::processingInstruction(target, data);
    }
    void StartStyleSheet() override { *fLog += "{"; }
    void SetStyleSheetAttribute(const VString& name, const VString& value) override {
        *fLog += "(" + U8(name) + "," + U8(value) + ")";
    }
    void EndStyleSheet() override { *fLog += "}"; }

private:
    std::string* fLog;
};

class VXMLParserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VXMLParser::Init(); }
    static void TearDownTestSuite() { VXMLParser::DeInit(); }

    // The log of a parse of the text, and its result.
    static std::string Run(const char* xml, uint32_t options = 0, bool* outOK = nullptr) {
        std::string log;
        Recorder* root = new Recorder(&log);
        VXMLParser parser;
        bool ok = parser.Parse(VString(xml), root, options);
        EXPECT_EQ(root->GetRefCount(), 1);  // the parse gave back every reference it took
        root->Release();
        if (outOK != nullptr) *outOK = ok;
        return log;
    }
};

TEST_F(VXMLParserTest, HandlerHearsElementsAttributesTextAndInstructionsInOrder) {
    struct Case {
        const char* xml;
        uint32_t options;
        const char* log;
    };
    static const Case kCases[] = {
        {"<a x='1' y='2'>hi<b/>there</a>", 0, "<a x=1 y=2'hi<b/b'there/a"},
        {"<a><b></b></a>", 0, "<a<b/b/a"},  // an empty tag and a start/end pair sound alike
        {"<p:item xmlns:p='u' p:kind='k'/>", 0, "<item xmlns:p=u p:kind=k/item"},
        {"<p:item xmlns:p='u' p:kind='k'/>", kXMLParseNamespaces, "<item p=u kind=k/item"},
        {"<?go now?><a/>", 0, "?go|now<a/a"},
        {"<!-- c --><a><![CDATA[<x>]]></a>", 0, "<a'<x>/a"},
        // A handler that refuses an element hears nothing of it, nested elements included.
        {"<a><skip k='v'>t<c/></skip><d/></a>", 0, "<a<skip<d/d/a"},
        {"<a><swallow k='v'>t<c><e/></c></swallow><d/></a>", 0, "<a<swallow<d/d/a"},
        {"<?xml version='1.0' encoding='UTF-8'?><a>\xC3\xA9</a>", 0, "<a'\xC3\xA9/a"},
    };
    for (const Case& c : kCases) {
        bool ok = false;
        EXPECT_EQ(Run(c.xml, c.options, &ok), c.log) << c.xml;
        EXPECT_TRUE(ok) << c.xml;
    }
}

TEST_F(VXMLParserTest, MalformedInputFails) {
    for (const char* xml : {"", "not xml", "<a><b></a>", "<a/><b/>"}) {
        bool ok = true;
        Run(xml, 0, &ok);
        EXPECT_FALSE(ok) << xml;
    }
    std::string log;
    Recorder* root = new Recorder(&log);
    VXMLParser parser;
    const char bytes[] = "<a><b>";
    EXPECT_FALSE(parser.Parse(bytes, sizeof bytes - 1, root, 0));
    EXPECT_EQ(root->GetRefCount(), 1);  // handlers left open are released without EndElement
    EXPECT_EQ(log, "<a<b");
    root->Release();
}

TEST_F(VXMLParserTest, StyleSheetInstructionIsSplitIntoPseudoAttributes) {
    EXPECT_EQ(Run("<?xml-stylesheet type=\"text/css\" href = 'a.css'?><a/>"),
              "?xml-stylesheet|type=\"text/css\" href = 'a.css'{(type,text/css)(href,a.css)}<a/a");
    // Quotes do not protect blanks: the value is cut at the blank.
    EXPECT_EQ(Run("<?xml-stylesheet title=\"my sheet\"?><a/>"),
              "?xml-stylesheet|title=\"my sheet\"{(title,\"my)}<a/a");
    EXPECT_EQ(Run("<?other type='x'?><a/>"), "?other|type='x'<a/a");
}

TEST_F(VXMLParserTest, EntitiesResolveOnlyInsideTheEntitiesFolder) {
    ScratchFolder scratch;
    mkdir(scratch.Posix("sub").c_str(), 0700);
    std::ofstream(scratch.Posix("sub/x.dtd")) << "part";
    VFolder folder(scratch.Folder());
    struct Case {
        const char* systemID;
        const char* expected;  // the posix name below the folder, or null
    };
    static const Case kCases[] = {
        {"dtd/sub/x.dtd", "sub/x.dtd"},
        {"DTD/sub/x.dtd", "sub/x.dtd"},  // the prefix ignores case
        {"other/sub/x.dtd", nullptr},
        {"dtd/../etc/passwd", nullptr},
        {"dtd/sub/../../x", nullptr},
    };
    for (const Case& c : kCases) {
        VFile* file = VXMLParser::ResolveEntityFromFolder(VString("dtd/"), &folder, VString(c.systemID));
        if (c.expected == nullptr) {
            EXPECT_EQ(file, nullptr) << c.systemID;
        } else {
            ASSERT_NE(file, nullptr) << c.systemID;
            VString path;
            file->GetPlatformPath(path, FPS_POSIX);
            EXPECT_EQ(U8(path), scratch.Posix(c.expected));
            file->Release();
        }
    }
    EXPECT_EQ(VXMLParser::ResolveEntityFromFolder(VString("dtd/"), nullptr, VString("dtd/sub/x.dtd")), nullptr);

    // Through a parse: the handler's folder supplies the external entity.
    std::string log;
    Recorder* root = new Recorder(&log);
    root->SetEntitiesLocalFolder(VString("dtd/"), &folder);
    VXMLParser parser;
    EXPECT_TRUE(parser.Parse(VString("<!DOCTYPE a [<!ENTITY e SYSTEM 'dtd/sub/x.dtd'>]><a>&e;</a>"), root,
                             kXMLParseNeverValidate));
    EXPECT_EQ(log, "<a'part/a");
    root->Release();
}

TEST_F(VXMLParserTest, HostileDocumentsAreRefused) {
    ScratchFolder scratch;
    std::ofstream(scratch.Posix("secret.txt")) << "TOPSECRET";
    std::string external = "<!DOCTYPE a [<!ENTITY e SYSTEM 'file://" + scratch.Posix("secret.txt") +
                           "'>]><a>&e;</a>";
    std::string relative = "<!DOCTYPE a [<!ENTITY e SYSTEM '" + scratch.Posix("secret.txt") + "'>]><a>&e;</a>";
    std::string dtd = "<!DOCTYPE a SYSTEM '" + scratch.Posix("secret.txt") + "'><a/>";
    std::string laughs = "<!DOCTYPE a [<!ENTITY l0 'ha'>";
    for (int i = 1; i < 12; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " '" + std::string() + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k) s += "&l" + std::to_string(i - 1) + ";";
            return s;
        }() + "'>";
    laughs += "]><a>&l11;</a>";
    for (const std::string& xml : {external, relative, laughs}) {
        bool ok = true;
        std::string log = Run(xml.c_str(), kXMLParseNeverValidate, &ok);
        EXPECT_FALSE(ok) << xml.substr(0, 60);
        EXPECT_EQ(log.find("TOPSECRET"), std::string::npos);
        EXPECT_LT(log.size(), 100000u);
    }
    // Loading the external DTD by option still reads nothing outside an entities folder.
    bool ok = true;
    Run(dtd.c_str(), kXMLParseLoadExternalDTD | kXMLParseNeverValidate, &ok);
    EXPECT_FALSE(ok);
    // A trusted caller may let the parser library fetch the entity.
    EXPECT_EQ(Run(relative.c_str(), kXMLParseTrusted | kXMLParseNeverValidate, &ok), "<a'TOPSECRET/a");
    EXPECT_TRUE(ok);
}

// A 145 KB document whose one entity of 140,000 characters is used 6,000 times (in text, or in
// one attribute value) would expand to 840 million characters.
std::string ExpansionBomb(bool inAttribute) {
    std::string uses;
    for (int i = 0; i < 6000; ++i) uses += "&e;";
    std::string xml = "<!DOCTYPE a [<!ENTITY e '" + std::string(140000, 'x') + "'>]>";
    return xml + (inAttribute ? "<a v='" + uses + "'/>" : "<a>" + uses + "</a>");
}

std::string Nested(int inDepth) {
    std::string xml;
    for (int i = 0; i < inDepth; ++i) xml += "<e>";
    for (int i = 0; i < inDepth; ++i) xml += "</e>";
    return xml;
}

// What a document may expand to is bounded by its size, and elements nest at most 1,024 deep:
// beyond, the parse stops with 'xmlc' 3 before memory, time or a recursive walk runs out.
TEST_F(VXMLParserTest, ExpansionAndDepthAreBounded) {
    struct Case { std::string xml; bool ok; };
    const Case kCases[] = {
        {ExpansionBomb(false), false},
        {ExpansionBomb(true), false},
        {Nested(50000), false},
        {Nested(1025), false},
        {Nested(1024), true},
        // A modest expansion stays well within ten times the document.
        {"<!DOCTYPE a [<!ENTITY e 'abcdefghij'>]><a>&e;&e;&e;&e;&e;&e;&e;&e;</a>", true},
    };
    for (const auto& c : kCases) {
        StErrorContextInstaller errors(true, true);
        std::string log;
        VRefPtr<Recorder> root(new Recorder(&log), false);
        VXMLParser parser;
        bool ok = parser.Parse(c.xml.data(), c.xml.size(), root.Get(), kXMLParseNeverValidate);
        EXPECT_EQ(ok, c.ok) << c.xml.substr(0, 60);
        EXPECT_EQ(root->GetRefCount(), 1);
        if (!c.ok) {
            EXPECT_EQ(parser.GetLastError(), VE_XML_FATAL_ERROR) << c.xml.substr(0, 60);
            EXPECT_LT(log.size(), 4u << 20) << c.xml.substr(0, 60);
        }
    }
}

TEST_F(VXMLParserTest, ParsesFiles) {
    ScratchFolder scratch;
    std::ofstream(scratch.Posix("ok.xml")) << "<doc n='1'/>";
    VFile missing(scratch.File("none.xml"));
    VFile good(scratch.File("ok.xml"));
    std::string log;
    Recorder* root = new Recorder(&log);
    VXMLParser parser;
    EXPECT_TRUE(parser.Parse(&good, root, kXMLParseNeverValidate));
    EXPECT_EQ(log, "<doc n=1/doc");
    EXPECT_FALSE(parser.Parse(&missing, root, 0));
    EXPECT_FALSE(parser.Parse(static_cast<const IFile*>(nullptr), root, 0));
    root->Release();
}

TEST_F(VXMLParserTest, CharacterTests) {
    for (UniChar c : {u' ', u'\t', u'\n', u'\f', u'\r'}) EXPECT_TRUE(IXMLHandler::WCharIsSpace(c));
    for (UniChar c : {u'a', u'\v', u'\0', UniChar(0xA0)}) EXPECT_FALSE(IXMLHandler::WCharIsSpace(c));
    EXPECT_TRUE(IXMLHandler::IsXMLChar(u'a'));
    EXPECT_TRUE(IXMLHandler::IsXMLChar(u'\t'));
    EXPECT_FALSE(IXMLHandler::IsXMLChar(UniChar(1)));
    EXPECT_FALSE(IXMLHandler::IsXMLChar(UniChar(0xFFFE)));
}

}  // namespace

class VXMLParserErrors : public nuxo_test::ProcessTest {
protected:
    void SetUp() override {
        nuxo_test::ProcessTest::SetUp();
        VXMLParser::Init();
    }
    void TearDown() override {
        VXMLParser::DeInit();
        nuxo_test::ProcessTest::TearDown();
    }
};

TEST_F(VXMLParserErrors, ParseErrorsCarryTheirPlaceAsSeparateParameters) {
    struct Case {
        const char* xml;
        int32_t line, column;
    } cases[] = {{"", 1, 1}, {"<a>", 1, 4}, {"<a>\n  <b></a>", 2, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        StErrorContextInstaller errors(false, true);
        std::string log;
        Recorder* root = new Recorder(&log);
        VXMLParser parser;
        EXPECT_FALSE(parser.Parse(VString(c.xml), root, 0));
        root->Release();
        const VErrorBase* error = errors.GetContext()->GetLast();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetError(), VE_XML_FATAL_ERROR);
        std::vector<std::string> names;
        const VValueBag* bag = error->GetBag();
        for (VIndex i = 1; i <= bag->GetAttributesCount(); ++i) {
            VString name;
            bag->GetNthAttribute(i, &name);
            names.push_back(U8(name));
        }
        EXPECT_EQ(names, (std::vector<std::string>{"message", "systemID", "publicID", "line", "column"}));
        VString message;
        EXPECT_TRUE(bag->GetAttribute("message", message));
        EXPECT_FALSE(message.IsEmpty());
        VLong line, column;
        EXPECT_TRUE(bag->GetAttribute("line", line));
        EXPECT_TRUE(bag->GetAttribute("column", column));
        EXPECT_EQ(line.GetLong(), c.line);
        EXPECT_EQ(column.GetLong(), c.column);
    }
}
