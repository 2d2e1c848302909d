// Value bags from and to XML text, files and streams. The text form itself is the bag's DumpXML;
// reading goes through the SAX handler tree. The file form is UTF-8 without byte-order mark, the
// stream form a tag 1 and one UTF-16 string; both are read back by the settings of older runs.
#include "nuxo/VXMLBagHandler.h"

#include <utility>
#include <vector>

#include <xercesc/util/XMLChar.hpp>

#include "nuxo/VDebugMgr.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VStream.h"
#include "nuxo/VValueBag.h"
#include "XMLBounds.h"

XERCES_CPP_NAMESPACE_USE

namespace nuxo {

VXMLBagHandler::VXMLBagHandler(VValueBag* bag) {
    bag->Retain();
    fStack.push_back(bag);
}

VXMLBagHandler::~VXMLBagHandler() {
    for (VValueBag* bag : fStack) bag->Release();
}

namespace {

bool IsXMLSpace(UniChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

bool IsAllSpace(const VString& text) {
    for (VIndex i = 1; i <= text.GetLength(); ++i)
        if (!IsXMLSpace(text.GetUniChar(i))) return false;
    return true;
}

}  // namespace

// The writer puts a line feed (and tabs when indenting) before each child element and before the
// end tag: read back as text, it would grow the bag's text at every save and load.
void VXMLBagHandler::_FlushPendingSpace(bool layout) {
    if (fPendingSpace.IsEmpty()) return;
    bool lineBreak = fPendingSpace.FindUniChar(u'\n') > 0 || fPendingSpace.FindUniChar(u'\r') > 0;
    if (!(layout && lineBreak)) fStack.back()->AppendToCData(fPendingSpace);
    fPendingSpace.Clear();
}

IXMLHandler* VXMLBagHandler::StartElement(const VString& elementName) {
    _FlushPendingSpace(true);
    VValueBag* bag = new VValueBag();
    fStack.back()->AddElement(elementName, bag);
    fStack.push_back(bag);  // the new bag's reference moves to the stack
    Retain();
    return this;
}

void VXMLBagHandler::EndElement(const VString&) {
    _FlushPendingSpace(fStack.back()->GetElementNamesCount() > 0);
    if (fStack.size() > 1) {
        fStack.back()->Release();
        fStack.pop_back();
    }
}

void VXMLBagHandler::SetAttribute(const VString& name, const VString& value) {
    fStack.back()->SetAttribute(name, value);
}

void VXMLBagHandler::SetText(const VString& text) {
    if (IsAllSpace(text)) {
        fPendingSpace.AppendString(text);
        return;
    }
    _FlushPendingSpace(false);
    fStack.back()->AppendToCData(text);
}

VXMLBagHandler_UniqueElement::VXMLBagHandler_UniqueElement(VValueBag* bag, const VString& rootName)
    : fBag(bag), fRootName(rootName) {
    fBag->Retain();
}

VXMLBagHandler_UniqueElement::~VXMLBagHandler_UniqueElement() { fBag->Release(); }

IXMLHandler* VXMLBagHandler_UniqueElement::StartElement(const VString& elementName) {
    ++fCount;
    if (!fRootName.IsEmpty() && !fRootName.EqualToString(elementName, false)) return nullptr;
    if (fCount != 1) return nullptr;
    if (fRootName.IsEmpty()) fRootName = elementName;
    return new VXMLBagHandler(fBag);
}

namespace {

VError LoadBag(const VString* xml, const IFile* file, const VString& rootName, VValueBag& bag, uint32_t options,
               const VString* entityPrefix, VFolder* entitiesFolder) {
    // Settings may be malformed: no break into a debugger for that. The errors of the parse stay
    // with the caller; the result is the last of them, whoever raised it (the parser, the file,
    // the entities). Without a process there is no context, and the parser's own error tells.
    StDebugBreakSuppressor noBreak;
    StErrorContextInstaller errors(true, false);
    VXMLParser parser;
    VXMLBagHandler_UniqueElement* handler = new VXMLBagHandler_UniqueElement(&bag, rootName);
    if (entityPrefix != nullptr && entitiesFolder != nullptr && entitiesFolder->Exists())
        handler->SetEntitiesLocalFolder(*entityPrefix, entitiesFolder);
    // Bags keep element names whole, prefix included, so that they are written back as read.
    if (xml != nullptr)
        parser.Parse(*xml, handler, options | kXMLParseQualifiedNames);
    else
        parser.Parse(file, handler, options | kXMLParseQualifiedNames);
    handler->Release();
    VError err = errors.GetLastError();
    return err != VE_OK ? err : parser.GetLastError();
}

}  // namespace

VError LoadBagFromXML(const VString& xml, const VString& rootName, VValueBag& bag, uint32_t options,
                      const VString* entityPrefix, VFolder* entitiesFolder) {
    return LoadBag(&xml, nullptr, rootName, bag, options, entityPrefix, entitiesFolder);
}

VError LoadBagFromXML(const IFile& file, const VString& rootName, VValueBag& bag, uint32_t options,
                      const VString* entityPrefix, VFolder* entitiesFolder) {
    return LoadBag(nullptr, &file, rootName, bag, options, entityPrefix, entitiesFolder);
}

bool BagHasXMLNames(const VValueBag& bag, const VString& rootName, VString* outBadName) {
    auto refuse = [outBadName](const VString& name) {
        if (outBadName != nullptr) outBadName->FromString(name);
        return false;
    };
    auto isName = [](const VString& name) {
        return !name.IsEmpty() && XMLChar1_0::isValidName(name.GetCPointer(), XMLSize_t(name.GetLength()));
    };
    if (!isName(rootName)) return refuse(rootName);
    // Without recursion: the bag may have been built in code, as deep as memory allows.
    std::vector<std::pair<const VValueBag*, int32_t>> pending{{&bag, 1}};
    VString name;
    while (!pending.empty()) {
        auto [current, depth] = pending.back();
        pending.pop_back();
        if (depth > xml_internal::kMaxElementDepth) return refuse(rootName);
        for (VIndex i = 1; i <= current->GetAttributesCount(); ++i) {
            current->GetNthAttribute(i, &name);
            // The names the writer never writes as attributes.
            if (name.EqualToStringRaw(VString("<>")) || name.EqualToStringRaw(VString(VValueBag::kObjectUnicName)) ||
                name.EqualToStringRaw(VString(VValueBag::kPropertyNameInArrayName)))
                continue;
            if (!isName(name)) return refuse(name);
        }
        for (VIndex i = 1; i <= current->GetElementNamesCount(); ++i) {
            const VBagArray* array = current->GetNthElementName(i, &name);
            if (array == nullptr) continue;
            if (!isName(name)) return refuse(name);
            for (VIndex j = 1; j <= array->GetCount(); ++j)
                if (const VValueBag* child = array->GetNth(j)) pending.emplace_back(child, depth + 1);
        }
    }
    return true;
}

namespace {

// The error of a bag that cannot be written as XML.
VError RefuseBagNames(const VValueBag& bag, const VString& rootName) {
    VString bad;
    if (BagHasXMLNames(bag, rootName, &bad)) return VE_OK;
    VString message("not an XML name: ");
    message.AppendString(bad);
    _ThrowError(VE_XML_FATAL_ERROR, &message);
    return VE_XML_FATAL_ERROR;
}

}  // namespace

VError WriteBagToFileInXML(const VValueBag& bag, const VString& rootName, const IFile* file, bool withIndentation) {
    if (file == nullptr) return VE_OK;
    if (VError err = RefuseBagNames(bag, rootName); err != VE_OK) return err;
    VString text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    bag.DumpXML(text, rootName, withIndentation);
    VError err = file->SetContentAsString(text, VTC_UTF_8, eCRM_NONE, false);
    if (err != VE_OK) file->Delete();
    return err;
}

VError WriteBagToStreamInXML(const VValueBag& bag, VStream* stream) {
    if (VError err = RefuseBagNames(bag, VString("bag")); err != VE_OK) return err;
    VString text("<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
    bag.DumpXML(text, VString("bag"), false);
    stream->Put<int32_t>(1);
    return text.WriteToStream(stream);
}

VError ReadBagFromStreamInXML(VValueBag& bag, VStream* stream) {
    int32_t tag = 0;
    VError err = stream->Get(&tag);
    if (err != VE_OK) return err;
    if (tag != 1) return VE_OK;  // not this form: an empty bag
    VString text;
    err = text.ReadFromStream(stream);
    if (err != VE_OK) return err;
    VXMLParser parser;
    VXMLBagHandler_UniqueElement* handler = new VXMLBagHandler_UniqueElement(&bag, VString("bag"));
    parser.Parse(text, handler, kXMLParseQualifiedNames);
    handler->Release();
    return parser.GetLastError();
}

}  // namespace nuxo
