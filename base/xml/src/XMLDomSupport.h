// Conversions between the DOM wrapper's opaque handles and Xerces-C's DOM types, and the prefix
// resolution shared by the document and element halves of the wrapper.
#pragma once

#include <xercesc/dom/DOM.hpp>

#include "nuxo/IXMLDomWrapper.h"
#include "XMLSupport.h"

namespace nuxo {

inline xercesc::DOMNode* FromNode(VXMLDOMNode_opaque* node) { return reinterpret_cast<xercesc::DOMNode*>(node); }
inline VXMLDOMNode_opaque* ToNode(xercesc::DOMNode* node) { return reinterpret_cast<VXMLDOMNode_opaque*>(node); }
inline xercesc::DOMElement* FromElement(VXMLDOMElement_opaque* element) {
    return reinterpret_cast<xercesc::DOMElement*>(element);
}
inline VXMLDOMElement_opaque* ToElement(xercesc::DOMElement* element) {
    return reinterpret_cast<VXMLDOMElement_opaque*>(element);
}
inline xercesc::DOMDocument* FromDocument(VXMLDOMDocument_opaque* document) {
    return reinterpret_cast<xercesc::DOMDocument*>(document);
}
inline VXMLDOMDocument_opaque* ToDocument(xercesc::DOMDocument* document) {
    return reinterpret_cast<VXMLDOMDocument_opaque*>(document);
}
// An element handle seen as a node handle must be the same object seen through DOMNode.
inline VXMLDOMNode_opaque* ElementAsNode(xercesc::DOMElement* element) {
    return ToNode(static_cast<xercesc::DOMNode*>(element));
}

// The node itself when it is a document, else its owner document; null for a free node.
inline xercesc::DOMDocument* DocumentOf(xercesc::DOMNode* node) {
    if (node == nullptr) return nullptr;
    if (node->getNodeType() == xercesc::DOMNode::DOCUMENT_NODE) return static_cast<xercesc::DOMDocument*>(node);
    return node->getOwnerDocument();
}

// A name has a prefix when a colon stands at its second unit or later.
inline bool SplitQualifiedName(const VString& name, VString& outPrefix, VString& outLocal) {
    int32_t colon = name.FindUniChar(u':');
    if (colon < 2) return false;
    name.GetSubString(1, colon - 1, outPrefix);
    name.GetSubString(colon + 1, name.GetLength() - colon, outLocal);
    return true;
}

// The namespace of a prefix in scope at the element; xml and xmlns are bound without declaration.
inline const XMLCh* ResolvePrefix(xercesc::DOMElement* element, const VString& prefix) {
    XMLStr text(prefix);
    const XMLCh* uri = element->lookupNamespaceURI(prefix.IsEmpty() ? nullptr : text.get());
    if (uri != nullptr) return uri;
    if (prefix.EqualToStringRaw(VString("xml"))) return u"http://www.w3.org/XML/1998/namespace";
    if (prefix.EqualToStringRaw(VString("xmlns"))) return u"http://www.w3.org/2000/xmlns/";
    return nullptr;
}

}  // namespace nuxo
