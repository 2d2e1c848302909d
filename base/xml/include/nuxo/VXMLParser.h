// SAX parsing into a tree of handlers over Xerces-C. A root handler receives the document element
// and each handler decides, element by element, which handler hears that element's attributes,
// text and children. External entities and DTDs are read only from a handler's or parser's own
// entities folder, or when the caller passes kXMLParseTrusted; nothing else leaves the process.
#pragma once

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

class IFile;
class VFile;
class VFolder;

// Errors of a parse: 2 an error the parser recovers from, 3 a fatal error.
constexpr OsType kXMLErrorSignature = MakeOsType("xmlc");
constexpr VError VE_XML_ERROR = MakeVError(kXMLErrorSignature, 2);
constexpr VError VE_XML_FATAL_ERROR = MakeVError(kXMLErrorSignature, 3);

// Parse options (bits; others are ignored).
constexpr uint32_t kXMLParseValidate = 1;            // validate always
constexpr uint32_t kXMLParseNeverValidate = 2;       // looked at only without kXMLParseValidate
constexpr uint32_t kXMLParseNamespaces = 4;
constexpr uint32_t kXMLParseLoadExternalDTD = 8;
constexpr uint32_t kXMLParseReportDefaultedAttributes = 16;
// For documents the caller produced or vouches for: external entities that no entities folder
// resolves are fetched the parser library's usual way (local files, URLs). Never for web input.
constexpr uint32_t kXMLParseTrusted = 32;
// Element names as written, prefix included ("p:x"), where handlers otherwise hear the local name:
// for readers that write the names back (bags).
constexpr uint32_t kXMLParseQualifiedNames = 64;

// Nested internal entities are expanded at most this many times in one document.
constexpr uint32_t kXMLEntityExpansionLimit = 10000;

class IXMLHandler : public IRefCountable {
public:
    IXMLHandler() = default;
    ~IXMLHandler() override;

    // A NEW reference to the handler of the element, or null to ignore the element and its subtree.
    virtual IXMLHandler* StartElement(const VString& elementName);
    virtual void EndElement(const VString& elementName);
    virtual void SetAttribute(const VString& name, const VString& value);
    // One chunk of character data; an element's text may arrive in several chunks.
    virtual void SetText(const VString& text);
    // A new file reference, or null; the default looks in the handler's entities folder.
    virtual VFile* ResolveEntity(const VString& systemID);
    // The default reports "xml-stylesheet" instructions through the three style-sheet calls.
    virtual void processingInstruction(const VString& target, const VString& data);
    virtual void StartStyleSheet();
    virtual void SetStyleSheetAttribute(const VString& name, const VString& value);
    virtual void EndStyleSheet();

    void SetEntitiesLocalFolder(const VString& prefix, VFolder* folder);

    static bool WCharIsSpace(UniChar unit);
    static bool IsXMLChar(UniChar unit);

private:
    VString fEntityPrefix;
    VFolder* fEntitiesFolder = nullptr;
};

// Swallows a whole subtree: every nested element lands on it again and is ignored.
class VNullXMLHandler : public VObject, public IXMLHandler {
public:
    IXMLHandler* StartElement(const VString& elementName) override;
};

class VXMLParser : public VObject {
public:
    VXMLParser() = default;
    ~VXMLParser() override;
    VXMLParser(const VXMLParser&) = delete;
    VXMLParser& operator=(const VXMLParser&) = delete;

    // True when the parser counted no error. The root handler stays the caller's.
    bool Parse(const IFile* file, IXMLHandler* root, uint32_t options);
    bool Parse(const void* bytes, VSize count, IXMLHandler* root, uint32_t options);
    // The string's UTF-16 units are read as UTF-16LE whatever its declaration says.
    bool Parse(const VString& text, IXMLHandler* root, uint32_t options);

    void SetEntitiesLocalFolder(const VString& prefix, VFolder* folder);
    VFile* ResolveEntity(const VString& systemID);
    static VFile* ResolveEntityFromFolder(const VString& prefix, const VFolder* folder, const VString& systemID);

    bool GetReportDefaultedAttributes() const { return fReportDefaultedAttributes; }
    // The last error the latest parse pushed, VE_OK when it pushed none.
    VError GetLastError() const { return fLastError; }
    void _SetLastError(VError error) { fLastError = error; }

    // Whether the document keeps the bounds of every parse (what its entities expand to, the depth
    // of its elements) and parses at all. Pushes 'xmlc' 3 when it does not, with the bound's text
    // when one was passed. For parsers that build a whole tree, before they build it: a document
    // refused here is not parsed a second time.
    static bool CheckBounds(const void* bytes, VSize count, const VString* encoding = nullptr);

    // Initialises and terminates the parser library; calls are counted and must pair.
    static bool Init();
    static void DeInit();

private:
    enum class ESource { kFile, kBytes, kString };
    bool _Parse(ESource kind, const VString* path, const void* bytes, VSize count, IXMLHandler* root,
                uint32_t options, const VString* encoding = nullptr);

    VString fEntityPrefix;
    VFolder* fEntitiesFolder = nullptr;
    bool fReportDefaultedAttributes = false;
    VError fLastError = VE_OK;
    VString fBoundsError;  // what the latest parse exceeded, empty when nothing
};

}  // namespace nuxo
