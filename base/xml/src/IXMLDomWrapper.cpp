// The DOM wrapper over Xerces-C: documents, navigation, the walk into handlers and serialisation.
// Handles are the library's own node pointers; a document seen as a document and as a node are
// two different pointers (static_cast converts). Every entry point catches the library's
// exceptions, so callers outside the XML layer never meet one.
#include "nuxo/IXMLDomWrapper.h"

#include <cstring>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "nuxo/VBlob.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileStream.h"
#include "nuxo/VURL.h"
#include "XMLDomSupport.h"

XERCES_CPP_NAMESPACE_USE

namespace nuxo {

namespace {

// Remembers whether the parse met a fatal error, so that no half-built document is handed out.
class DOMErrors : public DOMErrorHandler {
public:
    bool handleError(const DOMError& error) override {
        if (error.getSeverity() != DOMError::DOM_SEVERITY_WARNING) fFailed = true;
        return false;
    }
    bool fFailed = false;
};

DOMImplementation* LSImplementation() { return DOMImplementationRegistry::getDOMImplementation(u"LS"); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Documents

VXMLDOMNode_opaque* IXMLDomWrapper::CreateNodeDocumentFromBuffer(const void* bytes, VSize count,
                                                                 const VString* encoding) {
    // The DOM holds the whole document and its walks recurse: the bounds are checked first, and a
    // document refused there is not parsed again.
    if (!VXMLParser::CheckBounds(bytes, count, encoding)) return nullptr;
    DOMLSParser* parser = nullptr;
    DOMDocument* document = nullptr;
    SecurityManager security;
    DOMErrors errors;
    try {
        DOMImplementation* implementation = LSImplementation();
        if (implementation == nullptr) return nullptr;
        parser = static_cast<DOMImplementationLS*>(implementation)
                     ->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr, XMLPlatformUtils::fgMemoryManager);
        security.setEntityExpansionLimit(kXMLEntityExpansionLimit);
        DOMConfiguration* config = parser->getDomConfig();
        config->setParameter(XMLUni::fgDOMEntities, true);
        config->setParameter(XMLUni::fgDOMNamespaces, true);
        config->setParameter(XMLUni::fgXercesValidationErrorAsFatal, true);
        config->setParameter(XMLUni::fgXercesContinueAfterFatalError, false);
        config->setParameter(XMLUni::fgDOMValidate, false);
        config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
        config->setParameter(XMLUni::fgXercesUserAdoptsDOMDocument, true);
        config->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        config->setParameter(XMLUni::fgXercesSecurityManager, &security);
        config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(&errors));
        MemBufInputSource source(static_cast<const XMLByte*>(bytes), XMLSize_t(count), "Blob");
        XMLStr forced(encoding != nullptr ? *encoding : VString());
        if (encoding != nullptr) source.setEncoding(forced.get());
        Wrapper4InputSource input(&source, false);
        document = parser->parse(&input);
        if (errors.fFailed && document != nullptr) {
            document->release();
            document = nullptr;
        }
    } catch (...) {
        if (document != nullptr) document->release();
        document = nullptr;
    }
    if (document == nullptr) _ThrowError(VE_XML_FATAL_ERROR);
    try {
        if (parser != nullptr) parser->release();
    } catch (...) {
    }
    return ToNode(document);
}

VXMLDOMNode_opaque* IXMLDomWrapper::CloneNodeDocument(VXMLDOMNode_opaque* node) {
    DOMNode* source = FromNode(node);
    if (source == nullptr || source->getNodeType() != DOMNode::DOCUMENT_NODE) return nullptr;
    return GetNodeFromDocument(CloneNodeDocument(ToDocument(static_cast<DOMDocument*>(source))));
}

VXMLDOMDocument_opaque* IXMLDomWrapper::CloneNodeDocument(VXMLDOMDocument_opaque* document) {
    DOMDocument* source = FromDocument(document);
    if (source == nullptr) return nullptr;
    DOMDocument* copy = nullptr;
    try {
        copy = static_cast<DOMDocument*>(source->cloneNode(true));
    } catch (...) {
        return nullptr;
    }
    try {
        if (copy != nullptr) copy->setDocumentURI(source->getDocumentURI());
    } catch (...) {
    }
    return ToDocument(copy);
}

void IXMLDomWrapper::ReleaseNode(VXMLDOMNode_opaque* node) {
    try {
        if (DOMNode* n = FromNode(node)) n->release();
    } catch (...) {
    }
}

VXMLDOMNode_opaque* IXMLDomWrapper::GetNodeDocument(VXMLDOMNode_opaque* node) {
    try {
        return ToNode(DocumentOf(FromNode(node)));
    } catch (...) {
        return nullptr;
    }
}

VXMLDOMDocument_opaque* IXMLDomWrapper::GetDocumentFromNode(VXMLDOMNode_opaque* node) {
    DOMNode* n = FromNode(node);
    if (n == nullptr || n->getNodeType() != DOMNode::DOCUMENT_NODE) return nullptr;
    return ToDocument(static_cast<DOMDocument*>(n));
}

VXMLDOMNode_opaque* IXMLDomWrapper::GetNodeFromDocument(VXMLDOMDocument_opaque* document) {
    return ToNode(static_cast<DOMNode*>(FromDocument(document)));
}

bool IXMLDomWrapper::GetDocumentURL(VXMLDOMNode_opaque* node, VURL& outURL) {
    try {
        DOMDocument* document = DocumentOf(FromNode(node));
        if (document == nullptr || document->getDocumentURI() == nullptr) return false;
        VString text(FromXMLCh(document->getDocumentURI()));
        outURL.FromString(text, !text.BeginsWith(VString("file://"), false));
        return outURL.IsValid();
    } catch (...) {
        return false;
    }
}

VXMLDOMElement_opaque* IXMLDomWrapper::GetRootNodeElement(VXMLDOMNode_opaque* node) {
    try {
        DOMDocument* document = DocumentOf(FromNode(node));
        return document == nullptr ? nullptr : ToElement(document->getDocumentElement());
    } catch (...) {
        return nullptr;
    }
}

VXMLDOMElement_opaque* IXMLDomWrapper::FindNodeElementByID(VXMLDOMNode_opaque* node, const VString& id) {
    try {
        DOMDocument* document = DocumentOf(FromNode(node));
        return document == nullptr ? nullptr : ToElement(document->getElementById(XMLStr(id)));
    } catch (...) {
        return nullptr;
    }
}

namespace {

void RegisterIDs(DOMElement* element) {
    DOMNamedNodeMap* attributes = element->getAttributes();
    for (XMLSize_t i = 0; attributes != nullptr && i < attributes->getLength(); ++i) {
        DOMAttr* attribute = static_cast<DOMAttr*>(attributes->item(i));
        VString name(FromXMLCh(attribute->getName()));
        VString prefix, local;
        if (SplitQualifiedName(name, prefix, local)) {
            const XMLCh* uri = ResolvePrefix(element, prefix);
            if (uri != nullptr && local.EqualToStringRaw(VString("id")))
                element->setIdAttributeNS(uri, XMLStr(local), true);
        } else if (name.EqualToStringRaw(VString("id"))) {
            element->setIdAttribute(attribute->getName(), true);
        }
    }
    for (DOMElement* child = element->getFirstElementChild(); child != nullptr;
         child = child->getNextElementSibling())
        RegisterIDs(child);
}

}  // namespace

void IXMLDomWrapper::RegisterNodeIDs(VXMLDOMNode_opaque* node) {
    try {
        DOMDocument* document = DocumentOf(FromNode(node));
        if (document == nullptr) return;
        for (DOMNode* child = document->getFirstChild(); child != nullptr; child = child->getNextSibling())
            if (child->getNodeType() == DOMNode::ELEMENT_NODE) RegisterIDs(static_cast<DOMElement*>(child));
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// Navigation

int32_t IXMLDomWrapper::GetNumberOfChildrenNodes(VXMLDOMNode_opaque* node) {
    try {
        DOMNode* n = FromNode(node);
        return n == nullptr ? 0 : int32_t(n->getChildNodes()->getLength());
    } catch (...) {
        return 0;
    }
}

VXMLDOMNode_opaque* IXMLDomWrapper::GetChildNode(VXMLDOMNode_opaque* node, int32_t index) {
    try {
        DOMNode* n = FromNode(node);
        if (n == nullptr || index < 0) return nullptr;
        return ToNode(n->getChildNodes()->item(XMLSize_t(index)));
    } catch (...) {
        return nullptr;
    }
}

VXMLDOMElement_opaque* IXMLDomWrapper::GetNodeElement(VXMLDOMNode_opaque* node) {
    DOMNode* n = FromNode(node);
    if (n == nullptr || n->getNodeType() != DOMNode::ELEMENT_NODE) return nullptr;
    return ToElement(static_cast<DOMElement*>(n));
}

VXMLDOMNode_opaque* IXMLDomWrapper::GetNodeFromNodeElement(VXMLDOMElement_opaque* element) {
    return ToNode(static_cast<DOMNode*>(FromElement(element)));
}

void IXMLDomWrapper::GetNodeElementName(VXMLDOMElement_opaque* element, VString& outName) {
    outName.Clear();
    try {
        if (DOMElement* e = FromElement(element)) outName = FromXMLCh(e->getTagName());
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// Serialising

bool IXMLDomWrapper::CopyMemBufFormatTargetToBlob(VBlob* blob, int32_t offset, size_t& outCount,
                                                  VXMLMemBufFormatTarget_opaque* handle, const VString& encoding,
                                                  bool convertLineEnds) {
    outCount = 0;
    MemBufFormatTarget* target = reinterpret_cast<MemBufFormatTarget*>(handle);
    if (blob == nullptr || target == nullptr || offset < 0) return false;
    const XMLByte* bytes = target->getRawBuffer();
    size_t length = target->getLen();
    size_t width = 0;
    if (convertLineEnds) {
        if (encoding.EqualToString(VString("UTF-8"), false))
            width = 1;
        else if (encoding.EqualToString(VString("UTF-16"), false))
            width = 2;
        else
            for (const char* name : {"UTF-32", "UCS4", "UCS-4", "UCS_4"})
                if (encoding.EqualToString(VString(name), false)) width = 4;
    }
    std::vector<uint8_t> converted;
    if (width != 0) {
        try {
            converted.reserve(length);
        } catch (...) {
            _ThrowError(MakeNuxoError(5));
            return false;
        }
        auto unit = [&](size_t at) {
            uint32_t value = 0;
            std::memcpy(&value, bytes + at, width);  // host order, as the serializer wrote it
            return value;
        };
        uint32_t cr = 13;
        for (size_t at = 0; at + width <= length; at += width) {
            uint32_t value = unit(at);
            if (value == 10) value = 13;
            else if (value == 13 && at + 2 * width <= length && unit(at + width) == 10) at += width;
            const uint8_t* p = reinterpret_cast<const uint8_t*>(value == 13 ? &cr : &value);
            converted.insert(converted.end(), p, p + width);
        }
        bytes = converted.data();
        length = converted.size();
    }
    if (blob->PutData(bytes, VSize(length), VSize(offset)) != VE_OK) return false;
    outCount = length;
    return true;
}

bool IXMLDomWrapper::SerializeToBlob(VXMLDOMNode_opaque* node, VBlob* blob, int32_t offset, size_t& outCount,
                                     bool prettyPrint) {
    outCount = 0;
    DOMNode* n = FromNode(node);
    if (n == nullptr) return false;
    DOMLSSerializer* serializer = nullptr;
    DOMLSOutput* output = nullptr;
    bool ok = false;
    try {
        DOMImplementationLS* implementation = static_cast<DOMImplementationLS*>(LSImplementation());
        if (implementation == nullptr) return false;
        serializer = implementation->createLSSerializer();
        serializer->getDomConfig()->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, prettyPrint);
        serializer->getDomConfig()->setParameter(XMLUni::fgDOMWRTBOM, true);
        serializer->setNewLine(u"\n");
        output = implementation->createLSOutput();
        DOMDocument* document = DocumentOf(n);
        VString encoding("UTF-8");
        if (document != nullptr && document->getXmlEncoding() != nullptr && document->getXmlEncoding()[0] != 0)
            encoding = FromXMLCh(document->getXmlEncoding());
        XMLStr encodingText(encoding);
        output->setEncoding(encodingText.get());
        MemBufFormatTarget target(1023);
        output->setByteStream(&target);
        if (serializer->write(n, output))
            ok = CopyMemBufFormatTargetToBlob(blob, offset, outCount,
                                              reinterpret_cast<VXMLMemBufFormatTarget_opaque*>(&target), encoding, true);
    } catch (...) {
        _ThrowError(VE_XML_FATAL_ERROR);
        ok = false;
        outCount = 0;
    }
    try {
        if (output != nullptr) output->release();
        if (serializer != nullptr) serializer->release();
    } catch (...) {
    }
    return ok;
}

bool IXMLDomWrapper::SerializeToFile(VXMLDOMNode_opaque* node, VFileStream* stream, size_t& outCount,
                                     bool prettyPrint) {
    VBlobWithPtr blob;
    if (stream == nullptr || !SerializeToBlob(node, &blob, 0, outCount, prettyPrint)) return false;
    std::vector<uint8_t> bytes(blob.GetSize());
    if (!bytes.empty() && blob.GetData(bytes.data(), bytes.size()) != VE_OK) return false;
    return stream->PutData(bytes.data(), bytes.size()) == VE_OK;
}

bool IXMLDomWrapper::WriteToFile(VXMLDOMNode_opaque* node, const VFile* file, bool prettyPrint) {
    if (file == nullptr) return false;
    VBlobWithPtr blob;
    size_t count = 0;
    if (!SerializeToBlob(node, &blob, 0, count, prettyPrint)) return false;
    if (file->Exists()) file->Delete();
    if (file->Create() != VE_OK) return false;
    std::vector<uint8_t> bytes(blob.GetSize());
    if (!bytes.empty() && blob.GetData(bytes.data(), bytes.size()) != VE_OK) return false;
    VFileStream stream(file);
    if (stream.OpenWriting() != VE_OK) return false;
    VError err = stream.PutData(bytes.data(), bytes.size());
    VError closeErr = stream.CloseWriting(true);
    return err == VE_OK && closeErr == VE_OK;
}

// ---------------------------------------------------------------------------------------------
// Walking

namespace {

bool WalkChildren(DOMNode* node, IXMLHandler* handler);

bool WalkElement(DOMElement* element, IXMLHandler* handler) {
    VString name(FromXMLCh(element->getTagName()));
    IXMLHandler* child = handler->StartElement(name);
    if (child == nullptr) return false;
    DOMNamedNodeMap* attributes = element->getAttributes();
    for (XMLSize_t i = 0; attributes != nullptr && i < attributes->getLength(); ++i) {
        DOMNode* attribute = attributes->item(i);
        child->SetAttribute(FromXMLCh(attribute->getNodeName()), FromXMLCh(attribute->getNodeValue()));
    }
    bool result = WalkChildren(element, child);
    child->EndElement(name);
    child->Release();
    return result;
}

bool WalkChildren(DOMNode* node, IXMLHandler* handler) {
    bool result = true;
    for (DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        switch (child->getNodeType()) {
            case DOMNode::ELEMENT_NODE:
                result = WalkElement(static_cast<DOMElement*>(child), handler);
                break;
            case DOMNode::TEXT_NODE:
            case DOMNode::CDATA_SECTION_NODE:
                handler->SetText(FromXMLCh(child->getNodeValue()));
                break;
            case DOMNode::PROCESSING_INSTRUCTION_NODE: {
                DOMProcessingInstruction* pi = static_cast<DOMProcessingInstruction*>(child);
                if (pi->getTarget() != nullptr && pi->getData() != nullptr)
                    handler->processingInstruction(FromXMLCh(pi->getTarget()), FromXMLCh(pi->getData()));
                break;
            }
            default:
                break;
        }
    }
    return result;
}

}  // namespace

bool IXMLDomWrapper::Parse(VXMLDOMNode_opaque* node, IXMLHandler* root) {
    DOMNode* n = FromNode(node);
    if (n == nullptr || root == nullptr) return false;
    try {
        if (n->getNodeType() == DOMNode::ELEMENT_NODE) return WalkElement(static_cast<DOMElement*>(n), root);
        return WalkChildren(n, root);
    } catch (...) {
        _ThrowError(VE_XML_ERROR);
        return false;
    }
}

}  // namespace nuxo
