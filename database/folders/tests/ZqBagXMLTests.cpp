// Value bags written as XML documents and read back.
#include "FoldersTestSupport.h"
#include "ZqBagXML.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;
using namespace folders_test;

namespace {

class ZqBagXMLTest : public FoldersTest {
protected:
    VRefPtr<VValueBag> Sample() {
        auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
        bag->SetAttribute(StPackedDictionaryKey("name"), VString("a<b & \"c\""));
        auto* child = new VValueBag;
        child->SetAttribute(StPackedDictionaryKey("id"), VString("7"));
        bag->AddElement(StPackedDictionaryKey("table"), child);
        child->Release();
        return bag;
    }
    VRefPtr<VFile> Output(const std::string& inName) {
        return VRefPtr<VFile>::Adopt(new VFile(S(fScratch.Posix(inName)), FPS_POSIX));
    }
};

TEST_F(ZqBagXMLTest, DocumentHeaderAndDocumentTypeLine) {
    VRefPtr<VValueBag> bag = Sample();
    VRefPtr<VFile> file = Output("out.xml");
    ASSERT_TRUE(SaveBagToXMLFile(*bag, VString("base"), VString("http://www.zq.example/dtd/base.dtd"), file.Get()));
    std::string text = FileText(fScratch.Posix("out.xml"));
    const std::string header =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE base SYSTEM \"http://www.zq.example/dtd/base.dtd\" >\n"
        "<base ";
    EXPECT_EQ(text.substr(0, header.size()), header);
    // Without a DTD there is no document type line.
    ASSERT_TRUE(SaveBagToXMLFile(*bag, VString("base"), VString(), file.Get()));
    text = FileText(fScratch.Posix("out.xml"));
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<base ", 0), 0u) << text;
    EXPECT_EQ(text.find("DOCTYPE"), std::string::npos);
}

TEST_F(ZqBagXMLTest, ALongerOldFileIsReplacedWhole) {
    PutFile(fScratch.Posix("out.xml"), std::string(100000, 'z'));
    VRefPtr<VValueBag> bag = Sample();
    VRefPtr<VFile> file = Output("out.xml");
    ASSERT_TRUE(SaveBagToXSLTransformedFile(*bag, VString("base"), VString(), nullptr, file.Get()));
    std::string text = FileText(fScratch.Posix("out.xml"));
    EXPECT_EQ(text.find('z'), std::string::npos);
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    // Read back, the bag is the same.
    VString xml(text.c_str());
    VRefPtr<VValueBag> back = VRefPtr<VValueBag>::Adopt(CreateBagFromXML(xml, VString("base"), 0, false));
    ASSERT_TRUE(back);
    VString name;
    EXPECT_TRUE(back->GetAttribute(StPackedDictionaryKey("name"), name));
    EXPECT_EQ(U8(name), "a<b & \"c\"");
    ASSERT_NE(back->GetElements(StPackedDictionaryKey("table")), nullptr);
    EXPECT_EQ(back->GetElements(StPackedDictionaryKey("table"))->GetCount(), 1);
}

TEST_F(ZqBagXMLTest, RefusedWrites) {
    VRefPtr<VValueBag> bag = Sample();
    VRefPtr<VFile> file = Output("out.xml");
    VRefPtr<VFile> xsl = Output("style.xsl");
    EXPECT_FALSE(SaveBagToXMLFile(*bag, VString("base"), VString(), static_cast<const VFile*>(nullptr)));
    // A transformation is not applied: nothing is written.
    EXPECT_FALSE(SaveBagToXSLTransformedFile(*bag, VString("base"), VString(), xsl.Get(), file.Get()));
    EXPECT_FALSE(Exists(fScratch.Posix("out.xml")));
    // A file that cannot be written (its folder is a plain file).
    PutFile(fScratch.Posix("plain"), "x");
    VRefPtr<VFile> blocked = Output("plain/out.xml");
    {
        StErrorContextInstaller quiet(false, true);
        EXPECT_FALSE(SaveBagToXMLFile(*bag, VString("base"), VString(), blocked.Get()));
    }
    // No user to choose a file: the dialog form answers false.
    EXPECT_FALSE(SaveBagToXMLFile(*bag, VString("base"), VString(), VString("Export")));
}

TEST_F(ZqBagXMLTest, ReadingChecksTheRootAndNeverFetchesTheDTD) {
    const struct {
        const char* xml;
        uint32_t options;
        bool read;
    } cases[] = {
        {"<base a=\"1\"/>", 0, true},
        {"<BASE a=\"1\"/>", 0, true},
        {"<base/>", 0, true},
        {"<other a=\"1\"/>", 0, false},
        {"<other><base/></other>", 0, false},
        {"<base a=\"1\">", 0, false},
        {"", 0, false},
        // A DTD at the program's public location that the local folder does not hold is not
        // fetched, nor one anywhere else.
        {"<!DOCTYPE base SYSTEM \"http://www.zq.example/dtd/none.dtd\" >\n<base a=\"1\"/>",
         kXMLParseNeverValidate | kXMLParseLoadExternalDTD, false},
        {"<!DOCTYPE base SYSTEM \"http://127.0.0.1:9/base.dtd\" >\n<base a=\"1\"/>",
         kXMLParseNeverValidate | kXMLParseLoadExternalDTD, false},
        {"<!DOCTYPE base SYSTEM \"http://www.zq.example/dtd/none.dtd\" >\n<base a=\"1\"/>", kXMLParseNeverValidate,
         true},
    };
    for (const auto& c : cases) {
        StErrorContextInstaller quiet(false, true);
        VRefPtr<VValueBag> bag =
            VRefPtr<VValueBag>::Adopt(CreateBagFromXML(VString(c.xml), VString("base"), c.options, false));
        EXPECT_EQ(bool(bag), c.read) << c.xml;
    }
    // A DTD the local folder holds is read from there: its default attribute shows.
    PutFile(fScratch.Posix("Zq.app/Contents/Resources/DTD/base.dtd"),
            "<!ELEMENT base EMPTY>\n<!ATTLIST base kind CDATA \"local\">\n");
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(CreateBagFromXML(
        VString("<!DOCTYPE base SYSTEM \"http://www.zq.example/dtd/base.dtd\" >\n<base/>"), VString("base"),
        kXMLParseNeverValidate | kXMLParseLoadExternalDTD | kXMLParseReportDefaultedAttributes, false));
    ASSERT_TRUE(bag);
    VString kind;
    EXPECT_TRUE(bag->GetAttribute(StPackedDictionaryKey("kind"), kind));
    EXPECT_EQ(U8(kind), "local");
}

TEST_F(ZqBagXMLTest, DefaultSettingsFile) {
    EXPECT_EQ(RetainDefaultDBSettingsFile(), nullptr);
    PutFile(fScratch.Posix("Zq.app/Contents/Resources/default.ZqSettings"), "<preferences/>");
    VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(RetainDefaultDBSettingsFile());
    ASSERT_TRUE(file);
    VString name;
    file->GetPath().GetFileName(name, true);
    EXPECT_EQ(U8(name), "default.ZqSettings");
}

}  // namespace
