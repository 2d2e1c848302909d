// The XML layer on one settings-like document (a bag of N items with attributes, text that needs
// escaping and nested elements): SAX parsing through the handler tree beside bare Xerces-C SAX2
// (the wrapper's cost) and libxml2's SAX, the bag written as XML text and read back, and the same
// document parsed into a DOM tree (beside bare Xerces-C DOM and libxml2's tree) and serialised
// again. Every parse must find every element.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/XMLString.hpp>

#include "nuxo/IXMLDomWrapper.h"
#include "nuxo/VBlob.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VXMLBagHandler.h"
#include "nuxo/VXMLParser.h"

using namespace nuxo;

namespace {

// The parser library stays initialised for the whole run.
struct StXMLLibrary {
    StXMLLibrary() { VXMLParser::Init(); }
    ~StXMLLibrary() { VXMLParser::DeInit(); }
};
const StXMLLibrary sLibrary;

VValueBag* MakeSettings(int64_t items) {
    VValueBag* bag = new VValueBag();
    bag->SetAttribute("version", VString("2.1"));
    VLong number;
    for (int64_t i = 0; i < items; ++i) {
        VValueBag* item = new VValueBag();
        number.FromLong(int32_t(i));
        item->SetAttribute("id", number);
        item->SetAttribute("name", VString(("item " + std::to_string(i)).c_str()));
        item->SetAttribute("path", VString("/Users/me/Documents/R\xC3\xA9sum\xC3\xA9s & <drafts>"));
        item->SetAttribute("enabled", VString(i % 2 == 0 ? "true" : "false"));
        item->AppendToCData(VString("a line of text\nand \"another\" one"));
        VValueBag* option = new VValueBag();
        option->SetAttribute("key", VString("width"));
        option->SetAttribute("value", VString("640"));
        item->AddElement("option", option);
        option->Release();
        bag->AddElement("item", item);
        item->Release();
    }
    return bag;
}

// The document once as text, and as the UTF-8 bytes of a file.
struct Document {
    explicit Document(int64_t items) {
        VValueBag* bag = MakeSettings(items);
        bag->DumpXML(fText, VString("settings"), true);
        bag->Release();
        VString withDeclaration("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        withDeclaration.AppendString(fText);
        VMemoryBuffer<> bytes;
        withDeclaration.ToBuffer(bytes, VTC_UTF_8);
        fBytes.assign(static_cast<const char*>(bytes.GetDataPtr()), size_t(bytes.GetDataSize()));
    }
    VString fText;
    std::string fBytes;
};

// Hears every element, attribute and chunk of text, as a real reader would.
class CountingHandler : public VObject, public IXMLHandler {
public:
    IXMLHandler* StartElement(const VString&) override {
        ++fElements;
        Retain();
        return this;
    }
    void SetAttribute(const VString&, const VString& value) override { fUnits += value.GetLength(); }
    void SetText(const VString& text) override { fUnits += text.GetLength(); }
    int64_t fElements = 0;
    int64_t fUnits = 0;
};

class XercesCountingHandler : public XERCES_CPP_NAMESPACE::DefaultHandler {
public:
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                      const XERCES_CPP_NAMESPACE::Attributes& attributes) override {
        ++fElements;
        for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
            fUnits += int64_t(XERCES_CPP_NAMESPACE::XMLString::stringLen(attributes.getValue(i)));
    }
    void characters(const XMLCh* const, const XMLSize_t length) override { fUnits += int64_t(length); }
    int64_t fElements = 0;
    int64_t fUnits = 0;
};

// The document's DOM tree, or null after marking the benchmark failed.
VXMLDOMNode_opaque* ParseTree(const Document& document, benchmark::State& state) {
    VXMLDOMNode_opaque* tree =
        IXMLDomWrapper::CreateNodeDocumentFromBuffer(document.fBytes.data(), VSize(document.fBytes.size()));
    if (tree == nullptr) state.SkipWithError("the document did not parse");
    return tree;
}

}  // namespace

static void BM_XMLSAXParse(benchmark::State& state) {
    Document document(state.range(0));
    for (auto _ : state) {
        VXMLParser parser;
        CountingHandler* handler = new CountingHandler();
        bool ok = parser.Parse(document.fBytes.data(), VSize(document.fBytes.size()), handler, 0);
        int64_t elements = handler->fElements;
        handler->Release();
        if (!ok || elements != 1 + 2 * state.range(0)) {
            state.SkipWithError("the document did not parse whole");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(document.fBytes.size()));
}
BENCHMARK(BM_XMLSAXParse)->Arg(100)->Arg(2000);

static void BM_XMLSAXParseXercesOnly(benchmark::State& state) {
    using namespace XERCES_CPP_NAMESPACE;
    Document document(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
        reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
        XercesCountingHandler handler;
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(document.fBytes.data()), document.fBytes.size(),
                                 "bench", false);
        reader->parse(source);
        if (handler.fElements != 1 + 2 * state.range(0)) {
            state.SkipWithError("the document did not parse whole");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(document.fBytes.size()));
}
BENCHMARK(BM_XMLSAXParseXercesOnly)->Arg(100)->Arg(2000);

// libxml2's SAX callbacks, counting as the handlers above do.
struct LibXMLCounts {
    int64_t fElements = 0;
    int64_t fUnits = 0;
};

static void BM_XMLSAXParseLibXML2(benchmark::State& state) {
    Document document(state.range(0));
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = [](void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**,
                            int nbAttributes, int, const xmlChar** attributes) {
        auto* counts = static_cast<LibXMLCounts*>(ctx);
        ++counts->fElements;
        // Five pointers per attribute: name, prefix, URI, value start, value end.
        for (int i = 0; i < nbAttributes; ++i) counts->fUnits += attributes[i * 5 + 4] - attributes[i * 5 + 3];
    };
    sax.characters = [](void* ctx, const xmlChar*, int length) { static_cast<LibXMLCounts*>(ctx)->fUnits += length; };
    for (auto _ : state) {
        LibXMLCounts counts;
        int result = xmlSAXUserParseMemory(&sax, &counts, document.fBytes.data(), int(document.fBytes.size()));
        if (result != 0 || counts.fElements != 1 + 2 * state.range(0)) {
            state.SkipWithError("the document did not parse whole");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(document.fBytes.size()));
}
BENCHMARK(BM_XMLSAXParseLibXML2)->Arg(100)->Arg(2000);

static void BM_XMLBagToText(benchmark::State& state) {
    VValueBag* bag = MakeSettings(state.range(0));
    int64_t bytes = 0;
    for (auto _ : state) {
        VString text;
        bag->DumpXML(text, VString("settings"), true);
        bytes = int64_t(text.GetLength()) * 2;
        benchmark::DoNotOptimize(text.GetCPointer());
    }
    bag->Release();
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_XMLBagToText)->Arg(100)->Arg(2000);

static void BM_XMLTextToBag(benchmark::State& state) {
    Document document(state.range(0));
    for (auto _ : state) {
        VValueBag* bag = new VValueBag();
        VError err = LoadBagFromXML(document.fText, VString("settings"), *bag);
        bag->Release();
        if (err != VE_OK) {
            state.SkipWithError("the text did not load");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(document.fText.GetLength()) * 2);
}
BENCHMARK(BM_XMLTextToBag)->Arg(100)->Arg(2000);

static void BM_XMLDOMParse(benchmark::State& state) {
    Document document(state.range(0));
    for (auto _ : state) {
        VXMLDOMNode_opaque* tree =
            IXMLDomWrapper::CreateNodeDocumentFromBuffer(document.fBytes.data(), VSize(document.fBytes.size()));
        if (tree == nullptr) {
            state.SkipWithError("the document did not parse");
            break;
        }
        IXMLDomWrapper::ReleaseNode(tree);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(document.fBytes.size()));
}
BENCHMARK(BM_XMLDOMParse)->Arg(100)->Arg(2000);

template <class Node>
int64_t CountXercesElements(const Node* inNode) {
    int64_t n = inNode->getNodeType() == XERCES_CPP_NAMESPACE::DOMNode::ELEMENT_NODE ? 1 : 0;
    for (const XERCES_CPP_NAMESPACE::DOMNode* child = inNode->getFirstChild(); child; child = child->getNextSibling())
        n += CountXercesElements(child);
    return n;
}

static void BM_XMLDOMParseXercesOnly(benchmark::State& state) {
    using namespace XERCES_CPP_NAMESPACE;
    Document document(state.range(0));
    for (auto _ : state) {
        XercesDOMParser parser;
        parser.setDoNamespaces(false);
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(document.fBytes.data()), document.fBytes.size(),
                                 "bench", false);
        parser.parse(source);
        DOMDocument* tree = parser.getDocument();
        if (tree == nullptr || CountXercesElements(tree) != 1 + 2 * state.range(0)) {
            state.SkipWithError("the document did not parse whole");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(document.fBytes.size()));
}
BENCHMARK(BM_XMLDOMParseXercesOnly)->Arg(100)->Arg(2000);

int64_t CountLibXMLElements(const xmlNode* inNode) {
    int64_t n = 0;
    for (; inNode != nullptr; inNode = inNode->next)
        if (inNode->type == XML_ELEMENT_NODE) n += 1 + CountLibXMLElements(inNode->children);
    return n;
}

static void BM_XMLDOMParseLibXML2(benchmark::State& state) {
    Document document(state.range(0));
    for (auto _ : state) {
        xmlDoc* tree = xmlReadMemory(document.fBytes.data(), int(document.fBytes.size()), "bench.xml", nullptr, 0);
        int64_t elements = tree ? CountLibXMLElements(xmlDocGetRootElement(tree)) : 0;
        if (tree) xmlFreeDoc(tree);
        if (elements != 1 + 2 * state.range(0)) {
            state.SkipWithError("the document did not parse whole");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(document.fBytes.size()));
}
BENCHMARK(BM_XMLDOMParseLibXML2)->Arg(100)->Arg(2000);

static void BM_XMLDOMSerialise(benchmark::State& state) {
    Document document(state.range(0));
    VXMLDOMNode_opaque* tree = ParseTree(document, state);
    if (tree == nullptr) return;
    size_t count = 0;
    for (auto _ : state) {
        VBlobWithPtr blob;
        if (!IXMLDomWrapper::SerializeToBlob(tree, &blob, 0, count, false)) {
            state.SkipWithError("the tree did not serialise");
            break;
        }
    }
    IXMLDomWrapper::ReleaseNode(tree);
    state.SetBytesProcessed(state.iterations() * int64_t(count));
}
BENCHMARK(BM_XMLDOMSerialise)->Arg(100)->Arg(2000);

static void BM_XMLDOMToBag(benchmark::State& state) {
    Document document(state.range(0));
    VXMLDOMNode_opaque* tree = ParseTree(document, state);
    if (tree == nullptr) return;
    VXMLDOMNode_opaque* root = IXMLDomWrapper::GetNodeFromNodeElement(IXMLDomWrapper::GetRootNodeElement(tree));
    for (auto _ : state) {
        VValueBag* bag = new VValueBag();
        VError err = ReadBagFromDomXML(root, *bag);
        bag->Release();
        if (err != VE_OK) {
            state.SkipWithError("the tree did not load");
            break;
        }
    }
    IXMLDomWrapper::ReleaseNode(tree);
    state.SetBytesProcessed(state.iterations() * int64_t(document.fBytes.size()));
}
BENCHMARK(BM_XMLDOMToBag)->Arg(100)->Arg(2000);
