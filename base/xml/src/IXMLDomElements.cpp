// The element half of the DOM wrapper: elements created with namespace resolution, typed element
// text, attributes by qualified name with ID attributes declared on the fly, and bags moved in and
// out of DOM trees. Readers look at an element's first child only.
#include <xercesc/dom/DOM.hpp>

#include "nuxo/IXMLDomWrapper.h"
#include "nuxo/VDuration.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTime.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VXMLBagHandler.h"
#include "XMLDomSupport.h"

XERCES_CPP_NAMESPACE_USE

namespace nuxo {

namespace {

VString BooleanText(bool value) { return VString(value ? "true" : "false"); }

VString LongText(int32_t value) {
    VString text;
    text.AppendPrintf("%d", value);
    return text;
}

VString RealText(double value) {
    VReal real;
    real.FromReal(value);
    VString text;
    real.GetXMLString(text);
    return text;
}

VString TimeText(const VTime& value, unsigned int options) {
    VString text;
    value.GetRfc3339String(text, options);
    return text;
}

VString DurationText(const VDuration& value, unsigned int options) {
    VString text;
    value.GetXMLString(text, options);
    return text;
}

// The text of the first child when it is a node of the given type, else an empty text.
VString FirstChildText(VXMLDOMElement_opaque* handle, DOMNode::NodeType type) {
    DOMElement* element = FromElement(handle);
    if (element == nullptr) return VString();
    try {
        DOMNode* first = element->getFirstChild();
        if (first == nullptr || first->getNodeType() != type) return VString();
        return FromXMLCh(first->getNodeValue());
    } catch (...) {
        return VString();
    }
}

}  // namespace

VXMLDOMElement_opaque* IXMLDomWrapper::CreateElement(VXMLDOMDocument_opaque* documentHandle,
                                                     VXMLDOMElement_opaque* parentHandle, const VString& qualifiedName) {
    DOMDocument* document = FromDocument(documentHandle);
    if (document == nullptr) return nullptr;
    DOMElement* parent = FromElement(parentHandle);
    try {
        VString prefix;
        int32_t colon = qualifiedName.FindUniChar(u':');
        if (colon > 1) qualifiedName.GetSubString(1, colon - 1, prefix);
        XMLStr name(qualifiedName);
        if (parent != nullptr) {
            XMLStr prefixText(prefix);
            const XMLCh* uri = parent->lookupNamespaceURI(prefix.IsEmpty() ? nullptr : prefixText.get());
            if (uri != nullptr) return ToElement(document->createElementNS(uri, name));
        }
        return ToElement(document->createElement(name));
    } catch (...) {
        _ThrowError(VE_XML_ERROR);
        return nullptr;
    }
}

VXMLDOMElement_opaque* IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque* parentHandle, const VString& name) {
    DOMElement* parent = FromElement(parentHandle);
    if (parent == nullptr || parent->getOwnerDocument() == nullptr) return nullptr;
    VXMLDOMElement_opaque* element = CreateElement(ToDocument(parent->getOwnerDocument()), parentHandle, name);
    if (element == nullptr) return nullptr;
    try {
        parent->appendChild(FromElement(element));
    } catch (...) {
        _ThrowError(VE_XML_ERROR);
        return nullptr;
    }
    return element;
}

namespace {

VXMLDOMElement_opaque* AddWithText(VXMLDOMElement_opaque* parent, const VString& name, const VString& text) {
    VXMLDOMElement_opaque* handle = IXMLDomWrapper::AddNodeElement(parent, name);
    DOMElement* element = FromElement(handle);
    if (element == nullptr) return nullptr;
    try {
        element->appendChild(element->getOwnerDocument()->createTextNode(XMLStr(text)));
    } catch (...) {
        _ThrowError(VE_XML_ERROR);
        return nullptr;
    }
    return handle;
}

}  // namespace

VXMLDOMElement_opaque* IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name,
                                                      const VString& value) {
    return AddWithText(parent, name, value);
}

VXMLDOMElement_opaque* IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name,
                                                      unsigned char value) {
    return AddWithText(parent, name, BooleanText(value != 0));
}

VXMLDOMElement_opaque* IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name,
                                                      int32_t value) {
    return AddWithText(parent, name, LongText(value));
}

VXMLDOMElement_opaque* IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name,
                                                      double value) {
    return AddWithText(parent, name, RealText(value));
}

VXMLDOMElement_opaque* IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name,
                                                      const VTime& value, unsigned int options) {
    return AddWithText(parent, name, TimeText(value, options));
}

VXMLDOMElement_opaque* IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name,
                                                      const VDuration& value, unsigned int options) {
    return AddWithText(parent, name, DurationText(value, options));
}

VXMLDOMElement_opaque* IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name,
                                                      const VValueSingle* value) {
    if (value == nullptr) return nullptr;
    switch (value->GetValueInfo()->GetKind()) {
        case VK_BOOLEAN:
            return AddWithText(parent, name, BooleanText(value->GetBoolean() != 0));
        case VK_LONG:
            return AddWithText(parent, name, LongText(value->GetLong()));
        case VK_REAL:
            return AddWithText(parent, name, RealText(value->GetReal()));
        case VK_TIME: {
            VTime time;
            value->GetTime(time);
            return AddWithText(parent, name, TimeText(time, kRfc3339UTC));
        }
        case VK_DURATION: {
            VString text;
            value->GetXMLString(text, 1);
            return AddWithText(parent, name, text);
        }
        case VK_STRING: {
            VString text;
            value->GetString(text);
            return AddWithText(parent, name, text);
        }
        default:
            break;
    }
    return nullptr;
}

void IXMLDomWrapper::SetNodeElementValue(VXMLDOMElement_opaque* handle, const VString& value) {
    DOMElement* element = FromElement(handle);
    if (element == nullptr) return;
    try {
        DOMNode* first = element->getFirstChild();
        if (first != nullptr && first->getNodeType() == DOMNode::TEXT_NODE) {
            first->setNodeValue(XMLStr(value));
            return;
        }
        DOMDocument* document = element->getOwnerDocument();
        if (document == nullptr) return;
        while (DOMNode* child = element->getFirstChild()) element->removeChild(child);
        element->appendChild(document->createTextNode(XMLStr(value)));
    } catch (...) {
        _ThrowError(VE_XML_ERROR);
    }
}

void IXMLDomWrapper::SetNodeElementValue(VXMLDOMElement_opaque* element, unsigned char value) {
    SetNodeElementValue(element, BooleanText(value != 0));
}

void IXMLDomWrapper::SetNodeElementValue(VXMLDOMElement_opaque* element, int32_t value) {
    SetNodeElementValue(element, LongText(value));
}

void IXMLDomWrapper::SetNodeElementValue(VXMLDOMElement_opaque* element, double value) {
    SetNodeElementValue(element, RealText(value));
}

void IXMLDomWrapper::SetNodeElementValue(VXMLDOMElement_opaque* element, const VTime& value, unsigned int options) {
    SetNodeElementValue(element, TimeText(value, options));
}

void IXMLDomWrapper::SetNodeElementValue(VXMLDOMElement_opaque* element, const VDuration& value,
                                         unsigned int options) {
    SetNodeElementValue(element, DurationText(value, options));
}

bool IXMLDomWrapper::GetNodeElementValueBoolean(VXMLDOMElement_opaque* element) {
    VString text = FirstChildText(element, DOMNode::TEXT_NODE);
    return text.EqualToString(VString("1"), false) || text.EqualToString(VString("true"), false);
}

void IXMLDomWrapper::GetNodeElementValueString(VXMLDOMElement_opaque* element, VString& outValue) {
    outValue = FirstChildText(element, DOMNode::TEXT_NODE);
}

int32_t IXMLDomWrapper::GetNodeElementValueLong(VXMLDOMElement_opaque* element) {
    return FirstChildText(element, DOMNode::TEXT_NODE).GetLong();
}

double IXMLDomWrapper::GetNodeElementValueReal(VXMLDOMElement_opaque* element) {
    return FirstChildText(element, DOMNode::TEXT_NODE).GetReal();
}

bool IXMLDomWrapper::GetNodeElementValueTime(VXMLDOMElement_opaque* element, VTime& outValue) {
    return outValue.FromXMLString(FirstChildText(element, DOMNode::TEXT_NODE));
}

bool IXMLDomWrapper::GetNodeElementValueDuration(VXMLDOMElement_opaque* element, VDuration& outValue) {
    return outValue.FromXMLString(FirstChildText(element, DOMNode::TEXT_NODE));
}

void IXMLDomWrapper::GetNodeElementCDATA(VXMLDOMElement_opaque* element, VString& outValue) {
    outValue = FirstChildText(element, DOMNode::CDATA_SECTION_NODE);
}

bool IXMLDomWrapper::GetNodeElementAttribute(VXMLDOMElement_opaque* handle, const VString& name,
                                             VString& outValue) {
    DOMElement* element = FromElement(handle);
    if (element == nullptr) return false;
    try {
        VString prefix, local;
        if (SplitQualifiedName(name, prefix, local)) {
            if (const XMLCh* uri = ResolvePrefix(element, prefix)) {
                DOMAttr* attribute = element->getAttributeNodeNS(uri, XMLStr(local));
                if (attribute != nullptr && attribute->getValue() != nullptr) {
                    outValue = FromXMLCh(attribute->getValue());
                    return true;
                }
            }
        }
        DOMAttr* attribute = element->getAttributeNode(XMLStr(name));
        if (attribute == nullptr || attribute->getValue() == nullptr) return false;
        outValue = FromXMLCh(attribute->getValue());
        return true;
    } catch (...) {
        return false;
    }
}

bool IXMLDomWrapper::SetNodeElementAttribute(VXMLDOMElement_opaque* handle, const VString& name, const VString& value,
                                             bool removeIfEmpty, bool* outIsID) {
    if (outIsID != nullptr) *outIsID = false;
    DOMElement* element = FromElement(handle);
    if (element == nullptr) return false;
    try {
        XMLStr nameText(name);
        XMLStr valueText(value);
        bool remove = value.IsEmpty() && removeIfEmpty;
        VString prefix, local;
        if (SplitQualifiedName(name, prefix, local)) {
            if (const XMLCh* uri = ResolvePrefix(element, prefix)) {
                XMLStr localText(local);
                if (remove)
                    element->removeAttributeNS(uri, localText);
                else
                    element->setAttributeNS(uri, nameText, valueText);
                if (local.EqualToStringRaw(VString("id"))) {
                    if (!remove) element->setIdAttributeNS(uri, localText, true);
                    if (outIsID != nullptr) *outIsID = true;
                }
                return true;
            }
        }
        if (remove)
            element->removeAttribute(nameText);
        else
            element->setAttribute(nameText, valueText);
        if (name.EqualToStringRaw(VString("id"))) {
            if (!remove) element->setIdAttribute(nameText, true);
            if (outIsID != nullptr) *outIsID = true;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Bags and DOM trees

VError ReadBagFromDomXML(VXMLDOMNode_opaque* node, VValueBag& bag) {
    VXMLDOMElement_opaque* element = IXMLDomWrapper::GetNodeElement(node);
    if (element == nullptr) return VE_XML_ERROR;
    // The walk's errors stay with the caller and the last of them is the result.
    StErrorContextInstaller errors(true, false);
    VString name;
    IXMLDomWrapper::GetNodeElementName(element, name);
    VXMLBagHandler_UniqueElement* handler = new VXMLBagHandler_UniqueElement(&bag, name);
    bool ok = IXMLDomWrapper::Parse(node, handler);
    handler->Release();
    VError err = errors.GetLastError();
    if (err != VE_OK) return err;
    return ok ? VE_OK : VE_XML_ERROR;
}

VError WriteBagToDomXML(const VValueBag& bag, VXMLDOMNode_opaque* node, std::vector<VXMLDOMNode_opaque*>* outCreated) {
    VXMLDOMElement_opaque* element = IXMLDomWrapper::GetNodeElement(node);
    if (element == nullptr) return MakeNuxoError(3);
    return WriteBagToDomXMLElement(bag, element, outCreated) ? VE_OK : MakeNuxoError(1);
}

bool WriteBagToDomXMLElement(const VValueBag& bag, VXMLDOMElement_opaque* handle,
                             std::vector<VXMLDOMNode_opaque*>* outCreated) {
    DOMElement* element = FromElement(handle);
    if (element == nullptr || element->getOwnerDocument() == nullptr) return false;
    VXMLDOMDocument_opaque* document = ToDocument(element->getOwnerDocument());
    for (VIndex i = 1; i <= bag.GetAttributesCount(); ++i) {
        VString name;
        const VValueSingle* value = bag.GetNthAttribute(i, &name);
        if (value == nullptr) continue;
        VString text;
        if (value->GetValueInfo()->GetKind() == VK_STRING) {
            value->GetString(text);
        } else {
            value->GetXMLString(text);
            text.TranscodeFromXML();
        }
        // A name the DOM refuses (the text attribute "<>" among them) is skipped.
        IXMLDomWrapper::SetNodeElementAttribute(handle, name, text, false);
    }
    for (VIndex i = 1; i <= bag.GetElementNamesCount(); ++i) {
        VString name;
        VBagArray* list = bag.GetNthElementName(i, &name);
        if (list == nullptr) continue;
        for (VIndex n = 1; n <= list->GetCount(); ++n) {
            VValueBag* child = list->GetNth(n);
            if (child == nullptr) continue;
            VXMLDOMElement_opaque* created = IXMLDomWrapper::CreateElement(document, handle, name);
            if (created == nullptr) return false;
            if (outCreated != nullptr) outCreated->push_back(ElementAsNode(FromElement(created)));
            try {
                element->appendChild(FromElement(created));
            } catch (...) {
                return false;
            }
            if (!WriteBagToDomXMLElement(*child, created, outCreated)) return false;
        }
    }
    return true;
}

}  // namespace nuxo
