// The SAX side of the XML layer: the handler interface's defaults, the parser and the bridge that
// feeds Xerces-C's events to the handler on top of a stack. No Xerces exception leaves this file:
// each is caught where the parse starts and becomes a pushed error and a false result.
#include "nuxo/VXMLParser.h"

#include <sys/stat.h>

#include <deque>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLException.hpp>

#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VMemoryBuffer.h"
#include "XMLBounds.h"
#include "XMLSupport.h"

XERCES_CPP_NAMESPACE_USE

namespace nuxo {

// ---------------------------------------------------------------------------------------------
// Handler defaults

IXMLHandler::~IXMLHandler() {
    if (fEntitiesFolder != nullptr) fEntitiesFolder->Release();
}

IXMLHandler* IXMLHandler::StartElement(const VString&) { return nullptr; }
void IXMLHandler::EndElement(const VString&) {}
void IXMLHandler::SetAttribute(const VString&, const VString&) {}
void IXMLHandler::SetText(const VString&) {}
void IXMLHandler::StartStyleSheet() {}
void IXMLHandler::SetStyleSheetAttribute(const VString&, const VString&) {}
void IXMLHandler::EndStyleSheet() {}

VFile* IXMLHandler::ResolveEntity(const VString& systemID) {
    return VXMLParser::ResolveEntityFromFolder(fEntityPrefix, fEntitiesFolder, systemID);
}

void IXMLHandler::SetEntitiesLocalFolder(const VString& prefix, VFolder* folder) {
    if (folder != fEntitiesFolder) {
        if (folder != nullptr) folder->Retain();
        if (fEntitiesFolder != nullptr) fEntitiesFolder->Release();
        fEntitiesFolder = folder;
    }
    fEntityPrefix = prefix;
}

bool IXMLHandler::WCharIsSpace(UniChar unit) {
    return unit == 32 || unit == 9 || unit == 10 || unit == 12 || unit == 13;
}

bool IXMLHandler::IsXMLChar(UniChar unit) {
    // Surrogate halves are judged alone: the table accepts them as parts of a pair.
    return XMLChar1_0::isXMLChar(unit);
}

namespace {

// A style-sheet token loses one pair of matching quotes and its surrounding white space.
void CleanStyleSheetToken(VString& token) {
    int32_t length = token.GetLength();
    if (length >= 2) {
        UniChar first = token.GetUniChar(1);
        UniChar last = token.GetUniChar(length);
        if ((first == u'"' && last == u'"') || (first == u'\'' && last == u'\'')) {
            VString inner;
            token.GetSubString(2, length - 2, inner);
            token = inner;
        }
    }
    int32_t start = 1;
    int32_t end = token.GetLength();
    while (start <= end && IXMLHandler::WCharIsSpace(token.GetUniChar(start))) ++start;
    while (end >= start && IXMLHandler::WCharIsSpace(token.GetUniChar(end))) --end;
    if (start != 1 || end != token.GetLength()) {
        VString trimmed;
        token.GetSubString(start, end - start + 1, trimmed);
        token = trimmed;
    }
}

// Pushes a parse error with the place of the fault; a place the parser does not know is 0.
void PushParseError(VError code, const XMLCh* message, const XMLCh* systemID, const XMLCh* publicID, XMLFileLoc line,
                    XMLFileLoc column) {
    auto clamp = [](XMLFileLoc n) { return int32_t(n > XMLFileLoc(INT32_MAX) ? INT32_MAX : n); };
    _ThrowErrorWithParams(code, {VErrorBase::Param("message", FromXMLCh(message)),
                                 VErrorBase::Param("systemID", FromXMLCh(systemID)),
                                 VErrorBase::Param("publicID", FromXMLCh(publicID)),
                                 VErrorBase::Param("line", clamp(line)), VErrorBase::Param("column", clamp(column))});
}

}  // namespace

void IXMLHandler::processingInstruction(const VString& target, const VString& data) {
    if (target.IsNull() || data.IsNull() || target.IsEmpty() || data.IsEmpty()) return;
    if (!target.EqualToString(VString("xml-stylesheet"), true)) return;
    StartStyleSheet();
    VString token;
    VString name;
    bool equalsSeen = false;
    auto finishToken = [&]() {
        CleanStyleSheetToken(token);
        if (equalsSeen) {
            if (!name.IsEmpty()) SetStyleSheetAttribute(name, token);
            equalsSeen = false;
        } else {
            name = token;
        }
        token.Clear();
    };
    const UniChar* p = data.GetCPointer();
    for (int32_t i = 0; i < data.GetLength(); ++i) {
        UniChar c = p[i];
        if (WCharIsSpace(c)) {
            if (!token.IsEmpty()) finishToken();
        } else if (c == u'=') {
            if (!token.IsEmpty()) name = token;
            equalsSeen = true;
            token.Clear();
        } else {
            token.AppendUniChar(c);
        }
    }
    if (!token.IsEmpty() && equalsSeen) {
        CleanStyleSheetToken(token);
        if (!name.IsEmpty()) SetStyleSheetAttribute(name, token);
    }
    EndStyleSheet();
}

IXMLHandler* VNullXMLHandler::StartElement(const VString&) {
    Retain();
    return this;
}

// ---------------------------------------------------------------------------------------------
// The bridge

// Document handler, entity resolver and error handler of one parse at once.
class SAX_Handlers : public XMLDocumentHandler, public EntityResolver, public ErrorHandler {
public:
    SAX_Handlers(SAXParser* parser, IXMLHandler* root, VXMLParser* owner, uint32_t options,
                 xml_internal::XMLBounds& bounds)
        : fParser(parser), fOwner(owner), fOptions(options), fBounds(bounds) {
        root->Retain();
        fStack.push_back(root);
    }
    ~SAX_Handlers() override {
        for (IXMLHandler* h : fStack)
            if (h != nullptr) h->Release();
    }

    // XMLDocumentHandler
    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool) override {
        fBounds.Characters(length);
        IXMLHandler* top = fStack.empty() ? nullptr : fStack.back();
        if (top == nullptr || length == 0) return;
        VString text;
        text.AppendUniChars(chars, int32_t(length));
        top->SetText(text);
    }
    void docComment(const XMLCh* const) override {}
    void docPI(const XMLCh* const target, const XMLCh* const data) override {
        IXMLHandler* top = fStack.empty() ? nullptr : fStack.back();
        if (top == nullptr || target == nullptr || data == nullptr) return;
        top->processingInstruction(VString(target), VString(data));
    }
    void endDocument() override {}
    void XMLDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}
    void endElement(const XMLElementDecl& decl, const unsigned int, const bool, const XMLCh* const) override {
        fBounds.LeaveElement();
        if (fStack.empty()) return;
        IXMLHandler* top = fStack.back();
        fStack.pop_back();
        if (top != nullptr) {
            top->EndElement(ElementName(decl));
            top->Release();
        }
    }
    void endEntityReference(const XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void resetDocument() override {}
    void startDocument() override {}
    void startElement(const XMLElementDecl& decl, const unsigned int, const XMLCh* const,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t attributeCount, const bool isEmpty,
                      const bool) override {
        fBounds.EnterElement();
        if (isEmpty) fBounds.LeaveElement();
        for (XMLSize_t i = 0; i < attributeCount; ++i) fBounds.Characters(XMLString::stringLen(attributes.elementAt(i)->getValue()));
        IXMLHandler* top = fStack.empty() ? nullptr : fStack.back();
        VString name(ElementName(decl));
        IXMLHandler* child = (top == nullptr) ? nullptr : top->StartElement(name);
        if (child == nullptr) {
            if (!isEmpty) fStack.push_back(nullptr);
            return;
        }
        if (!isEmpty) {
            child->Retain();
            fStack.push_back(child);
        }
        bool withDefaulted = (fOptions & kXMLParseReportDefaultedAttributes) != 0;
        bool namespaces = (fOptions & kXMLParseNamespaces) != 0;
        for (XMLSize_t i = 0; i < attributeCount; ++i) {
            const XMLAttr* attribute = attributes.elementAt(i);
            if (!attribute->getSpecified() && !withDefaulted) continue;
            VString attributeName(namespaces ? attribute->getName() : attribute->getQName());
            child->SetAttribute(attributeName, VString(attribute->getValue()));
        }
        if (isEmpty) child->EndElement(name);
        child->Release();
    }
    void startEntityReference(const XMLEntityDecl&) override {}

    // EntityResolver
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override {
        IXMLHandler* top = fStack.empty() ? nullptr : fStack.back();
        if (top == nullptr || systemId == nullptr) return nullptr;
        VString systemID(systemId);
        VFile* file = top->ResolveEntity(systemID);
        if (file == nullptr && fOwner != nullptr) file = fOwner->ResolveEntity(systemID);
        if (file == nullptr) return nullptr;
        VString path;
        file->GetPlatformPath(path, FPS_POSIX);
        int64_t size = 0;
        if (file->GetSize(&size) == VE_OK && size > 0) fBounds.AddInput(uint64_t(size));
        file->Release();
        return new LocalFileInputSource(XMLStr(path));
    }

    // ErrorHandler
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& e) override { Push(VE_XML_ERROR, e); }
    void fatalError(const SAXParseException& e) override { Push(VE_XML_FATAL_ERROR, e); }
    void resetErrors() override {}

private:
    // The local name, or the name as written when the reader asks for it.
    VString ElementName(const XMLElementDecl& decl) const {
        return VString((fOptions & kXMLParseQualifiedNames) ? decl.getFullName() : decl.getBaseName());
    }

    void Push(VError code, const SAXParseException& e) {
        if (fOwner != nullptr) fOwner->_SetLastError(code);
        PushParseError(code, e.getMessage(), e.getSystemId(), e.getPublicId(), e.getLineNumber(), e.getColumnNumber());
    }

    std::deque<IXMLHandler*> fStack;  // a null entry marks an ignored subtree
    [[maybe_unused]] SAXParser* fParser;
    VXMLParser* fOwner;
    uint32_t fOptions;
    xml_internal::XMLBounds& fBounds;
};

// ---------------------------------------------------------------------------------------------
// Parser

VXMLParser::~VXMLParser() {
    if (fEntitiesFolder != nullptr) fEntitiesFolder->Release();
}

bool VXMLParser::Init() {
    try {
        XMLPlatformUtils::Initialize();
    } catch (...) {
        _ThrowError(VE_XML_FATAL_ERROR);
    }
    return true;
}

void VXMLParser::DeInit() {
    try {
        XMLPlatformUtils::Terminate();
    } catch (...) {
    }
}

void VXMLParser::SetEntitiesLocalFolder(const VString& prefix, VFolder* folder) {
    if (folder != fEntitiesFolder) {
        if (folder != nullptr) folder->Retain();
        if (fEntitiesFolder != nullptr) fEntitiesFolder->Release();
        fEntitiesFolder = folder;
    }
    fEntityPrefix = prefix;
}

VFile* VXMLParser::ResolveEntity(const VString& systemID) {
    return ResolveEntityFromFolder(fEntityPrefix, fEntitiesFolder, systemID);
}

VFile* VXMLParser::ResolveEntityFromFolder(const VString& prefix, const VFolder* folder, const VString& systemID) {
    if (folder == nullptr) return nullptr;
    if (!systemID.BeginsWith(prefix, false)) return nullptr;
    VString rest(systemID);
    int32_t at = rest.Find(prefix, 1, false);
    if (at > 0 && !prefix.IsEmpty()) rest.Remove(at, prefix.GetLength());
    // The identifier comes from the document: it must not climb out of the entities folder.
    std::vector<VString> pieces;
    rest.GetSubStrings(u'/', pieces, true);
    for (const VString& piece : pieces)
        if (piece.EqualToStringRaw(VString("..")) || piece.EqualToStringRaw(VString("."))) return nullptr;
    if (rest.IsEmpty() || rest.GetUniChar(1) == u'/') return nullptr;
    rest.Exchange(u'/', u':');
    VFilePath path(folder->GetPath(), rest, FPS_SYSTEM);
    if (!path.IsValid() || !path.IsFile() || !path.IsChildOf(folder->GetPath())) return nullptr;
    return new VFile(path);
}

bool VXMLParser::Parse(const IFile* file, IXMLHandler* root, uint32_t options) {
    if (file == nullptr || root == nullptr) return false;
    VString path;
    file->GetPlatformPath(path, FPS_POSIX);
    // A local file is read by the parser itself, so that relative references resolve next to it.
    const VFile* local = dynamic_cast<const VFile*>(file);
    if (local != nullptr && local->GetFileSystem() == nullptr)
        return _Parse(ESource::kFile, &path, nullptr, 0, root, options);
    VMemoryBuffer<> content;
    if (file->GetContent(content) != VE_OK) return false;
    return _Parse(ESource::kBytes, &path, content.GetDataPtr(), content.GetDataSize(), root, options);
}

bool VXMLParser::Parse(const void* bytes, VSize count, IXMLHandler* root, uint32_t options) {
    if (root == nullptr) return false;
    return _Parse(ESource::kBytes, nullptr, bytes, count, root, options);
}

bool VXMLParser::Parse(const VString& text, IXMLHandler* root, uint32_t options) {
    if (root == nullptr) return false;
    return _Parse(ESource::kString, nullptr, text.GetCPointer(), VSize(text.GetLength()) * 2, root, options);
}

bool VXMLParser::CheckBounds(const void* bytes, VSize count, const VString* encoding) {
    VXMLParser parser;
    VRefPtr<VNullXMLHandler> ignore(new VNullXMLHandler, false);
    bool parsed = false;
    {
        StErrorContextInstaller quiet(false, true);
        parsed = parser._Parse(ESource::kBytes, nullptr, bytes, count, ignore.Get(), kXMLParseNeverValidate, encoding);
    }
    if (parsed && parser.fBoundsError.IsEmpty()) return true;
    _ThrowError(VE_XML_FATAL_ERROR, parser.fBoundsError.IsEmpty() ? nullptr : &parser.fBoundsError);
    return false;
}

bool VXMLParser::_Parse(ESource kind, const VString* path, const void* bytes, VSize count, IXMLHandler* root,
                        uint32_t options, const VString* encoding) {
    if (count > 0xFFFFFFFFu) {
        fLastError = VE_XML_FATAL_ERROR;
        _ThrowError(VE_XML_FATAL_ERROR);
        return false;
    }
    fReportDefaultedAttributes = (options & kXMLParseReportDefaultedAttributes) != 0;
    fLastError = VE_OK;
    fBoundsError.Clear();
    bool ok = false;
    uint64_t inputBytes = count;
    if (kind == ESource::kFile) {
        struct stat st;
        inputBytes = ::stat(ToUTF8(*path).c_str(), &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
    }
    // Declared before the parser, which gives its memory back to it.
    xml_internal::BoundedMemoryManager memory(inputBytes);
    xml_internal::XMLBounds bounds(inputBytes);
    SAXParser* parser = nullptr;
    SAX_Handlers* bridge = nullptr;
    SecurityManager security;
    try {
        security.setEntityExpansionLimit(kXMLEntityExpansionLimit);
        parser = new SAXParser(nullptr, &memory, nullptr);
        if (options & kXMLParseValidate)
            parser->setValidationScheme(SAXParser::Val_Always);
        else if (options & kXMLParseNeverValidate)
            parser->setValidationScheme(SAXParser::Val_Never);
        else
            parser->setValidationScheme(SAXParser::Val_Auto);
        parser->setLoadExternalDTD((options & kXMLParseLoadExternalDTD) != 0);
        parser->setDoNamespaces((options & kXMLParseNamespaces) != 0);
        parser->setDisableDefaultEntityResolution((options & kXMLParseTrusted) == 0);
        parser->setSecurityManager(&security);
        bridge = new SAX_Handlers(parser, root, this, options, bounds);
        parser->installAdvDocHandler(bridge);
        parser->setErrorHandler(bridge);
        parser->setEntityResolver(bridge);
        switch (kind) {
            case ESource::kFile: {
                XMLStr systemID(*path);
                LocalFileInputSource source(systemID.get());
                parser->parse(source);
                break;
            }
            case ESource::kBytes: {
                MemBufInputSource source(static_cast<const XMLByte*>(bytes), XMLSize_t(count), "frommem");
                XMLStr systemID(path != nullptr ? *path : VString("frommem"));
                source.setSystemId(systemID.get());
                XMLStr forced(encoding != nullptr ? *encoding : VString());
                if (encoding != nullptr) source.setEncoding(forced.get());
                parser->parse(source);
                break;
            }
            case ESource::kString: {
                MemBufInputSource source(static_cast<const XMLByte*>(bytes), XMLSize_t(count), "frommem");
                source.setEncoding(u"UTF-16LE");
                parser->parse(source);
                break;
            }
        }
        ok = parser->getErrorCount() == 0;
    } catch (const xml_internal::XMLBoundExceeded& e) {
        fLastError = VE_XML_FATAL_ERROR;
        fBoundsError = e.fMessage;
        _ThrowError(fLastError, &fBoundsError);
    } catch (const OutOfMemoryException&) {
        if (memory.Exceeded()) {
            fBoundsError = VString("the document needs more memory than its size allows");
            fLastError = VE_XML_FATAL_ERROR;
            _ThrowError(fLastError, &fBoundsError);
        } else {
            fLastError = VE_MEMORY_FULL;
            _ThrowError(fLastError);
        }
    } catch (const XMLException& e) {
        fLastError = VE_XML_FATAL_ERROR;
        PushParseError(fLastError, e.getMessage(), nullptr, nullptr, 0, 0);
    } catch (const SAXParseException& e) {
        fLastError = VE_XML_FATAL_ERROR;
        PushParseError(fLastError, e.getMessage(), e.getSystemId(), e.getPublicId(), e.getLineNumber(),
                       e.getColumnNumber());
    } catch (...) {
        fLastError = VE_XML_FATAL_ERROR;
        _ThrowError(fLastError);
    }
    delete bridge;
    delete parser;
    return ok;
}

}  // namespace nuxo
