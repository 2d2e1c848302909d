// Static operations over Xerces-C DOM trees through opaque handles, so that code outside the XML
// layer never sees the parser library's types: documents, navigation, the walk into handlers,
// serialisation with carriage-return line ends, elements with typed text, and attributes.
// No exception of the DOM library leaves these operations: they give null, 0 or false instead.
#pragma once

#include <vector>

#include "nuxo/VXMLParser.h"

namespace nuxo {

class VBlob;
class VDuration;
class VFileStream;
class VTime;
class VURL;
class VValueBag;
class VValueSingle;

// Handles: a node, an element (also usable as a node through GetNodeFromNodeElement), a document
// seen as a document (a different handle from the same document seen as a node), and the parser
// library's in-memory output target.
class VXMLDOMNode_opaque;
class VXMLDOMElement_opaque;
class VXMLDOMDocument_opaque;
class VXMLMemBufFormatTarget_opaque;

class IXMLDomWrapper {
public:
    // ---- documents
    // A new document owned by the caller (ReleaseNode), or null. DTDs and external entities are
    // never loaded; entity expansion is capped.
    static VXMLDOMNode_opaque* CreateNodeDocumentFromBuffer(const void* bytes, VSize count,
                                                            const VString* encoding = nullptr);
    static VXMLDOMNode_opaque* CloneNodeDocument(VXMLDOMNode_opaque* document);
    static VXMLDOMDocument_opaque* CloneNodeDocument(VXMLDOMDocument_opaque* document);
    static void ReleaseNode(VXMLDOMNode_opaque* node);
    static VXMLDOMNode_opaque* GetNodeDocument(VXMLDOMNode_opaque* node);
    static VXMLDOMDocument_opaque* GetDocumentFromNode(VXMLDOMNode_opaque* node);
    static VXMLDOMNode_opaque* GetNodeFromDocument(VXMLDOMDocument_opaque* document);
    static bool GetDocumentURL(VXMLDOMNode_opaque* node, VURL& outURL);
    static VXMLDOMElement_opaque* GetRootNodeElement(VXMLDOMNode_opaque* node);
    static VXMLDOMElement_opaque* FindNodeElementByID(VXMLDOMNode_opaque* node, const VString& id);
    // Declares every attribute named id (or prefix:id with a known prefix) an ID attribute.
    static void RegisterNodeIDs(VXMLDOMNode_opaque* node);

    // ---- navigation
    static int32_t GetNumberOfChildrenNodes(VXMLDOMNode_opaque* node);
    static VXMLDOMNode_opaque* GetChildNode(VXMLDOMNode_opaque* node, int32_t index);
    static VXMLDOMElement_opaque* GetNodeElement(VXMLDOMNode_opaque* node);
    static VXMLDOMNode_opaque* GetNodeFromNodeElement(VXMLDOMElement_opaque* element);
    static void GetNodeElementName(VXMLDOMElement_opaque* element, VString& outName);

    // ---- serialising (line ends become single carriage returns)
    static bool SerializeToBlob(VXMLDOMNode_opaque* node, VBlob* blob, int32_t offset, size_t& outCount,
                                bool prettyPrint);
    static bool SerializeToFile(VXMLDOMNode_opaque* node, VFileStream* stream, size_t& outCount, bool prettyPrint);
    static bool WriteToFile(VXMLDOMNode_opaque* node, const VFile* file, bool prettyPrint);
    static bool CopyMemBufFormatTargetToBlob(VBlob* blob, int32_t offset, size_t& outCount,
                                             VXMLMemBufFormatTarget_opaque* target, const VString& encoding,
                                             bool convertLineEnds);

    // ---- walking into handlers (qualified names, whole text nodes)
    static bool Parse(VXMLDOMNode_opaque* node, IXMLHandler* root);

    // ---- elements
    static VXMLDOMElement_opaque* CreateElement(VXMLDOMDocument_opaque* document, VXMLDOMElement_opaque* parent,
                                                const VString& qualifiedName);
    static VXMLDOMElement_opaque* AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name);
    static VXMLDOMElement_opaque* AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name,
                                                 const VString& value);
    static VXMLDOMElement_opaque* AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name,
                                                 unsigned char value);
    static VXMLDOMElement_opaque* AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name, int32_t value);
    static VXMLDOMElement_opaque* AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name, double value);
    // Time stamps in RFC 3339 form with the options given (kRfc3339UTC and the others).
    static VXMLDOMElement_opaque* AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name,
                                                 const VTime& value, unsigned int options);
    static VXMLDOMElement_opaque* AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name,
                                                 const VDuration& value, unsigned int options);
    // Booleans, 32-bit integers, reals, time stamps (in UTC), durations (ISO 8601) and strings;
    // any other kind adds nothing.
    static VXMLDOMElement_opaque* AddNodeElement(VXMLDOMElement_opaque* parent, const VString& name,
                                                 const VValueSingle* value);

    static void SetNodeElementValue(VXMLDOMElement_opaque* element, const VString& value);
    static void SetNodeElementValue(VXMLDOMElement_opaque* element, unsigned char value);
    static void SetNodeElementValue(VXMLDOMElement_opaque* element, int32_t value);
    static void SetNodeElementValue(VXMLDOMElement_opaque* element, double value);
    static void SetNodeElementValue(VXMLDOMElement_opaque* element, const VTime& value, unsigned int options);
    static void SetNodeElementValue(VXMLDOMElement_opaque* element, const VDuration& value, unsigned int options);

    // Each reads the element's first child only: a text node (a CDATA section for the last one).
    static bool GetNodeElementValueBoolean(VXMLDOMElement_opaque* element);
    static void GetNodeElementValueString(VXMLDOMElement_opaque* element, VString& outValue);
    static int32_t GetNodeElementValueLong(VXMLDOMElement_opaque* element);
    static double GetNodeElementValueReal(VXMLDOMElement_opaque* element);
    // The time and the duration tell whether the text could be read.
    static bool GetNodeElementValueTime(VXMLDOMElement_opaque* element, VTime& outValue);
    static bool GetNodeElementValueDuration(VXMLDOMElement_opaque* element, VDuration& outValue);
    static void GetNodeElementCDATA(VXMLDOMElement_opaque* element, VString& outValue);

    // ---- attributes by qualified name
    static bool GetNodeElementAttribute(VXMLDOMElement_opaque* element, const VString& name, VString& outValue);
    static bool SetNodeElementAttribute(VXMLDOMElement_opaque* element, const VString& name, const VString& value,
                                        bool removeIfEmpty, bool* outIsID = nullptr);
};

// Bags and DOM trees.
VError ReadBagFromDomXML(VXMLDOMNode_opaque* node, VValueBag& bag);
VError WriteBagToDomXML(const VValueBag& bag, VXMLDOMNode_opaque* node,
                        std::vector<VXMLDOMNode_opaque*>* outCreated = nullptr);
bool WriteBagToDomXMLElement(const VValueBag& bag, VXMLDOMElement_opaque* element,
                             std::vector<VXMLDOMNode_opaque*>* outCreated = nullptr);

}  // namespace nuxo
