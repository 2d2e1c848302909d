// Value bags from and to XML text, files and streams. The text form itself is the bag's DumpXML;
// reading goes through the SAX handler tree. The file form is UTF-8 without byte-order mark, the
// stream form a tag 1 and one UTF-16 string; both are read back by the settings of older runs.
#include "nuxo/VXMLBagHandler.h"

#include "nuxo/VDebugMgr.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VStream.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

VXMLBagHandler::VXMLBagHandler(VValueBag* bag) {
    bag->Retain();
    fStack.push_back(bag);
}

VXMLBagHandler::~VXMLBagHandler() {
    for (VValueBag* bag : fStack) bag->Release();
}

IXMLHandler* VXMLBagHandler::StartElement(const VString& elementName) {
    VValueBag* bag = new VValueBag();
    fStack.back()->AddElement(elementName, bag);
    fStack.push_back(bag);  // the new bag's reference moves to the stack
    Retain();
    return this;
}

void VXMLBagHandler::EndElement(const VString&) {
    if (fStack.size() > 1) {
        fStack.back()->Release();
        fStack.pop_back();
    }
}

void VXMLBagHandler::SetAttribute(const VString& name, const VString& value) {
    fStack.back()->SetAttribute(name, value);
}

void VXMLBagHandler::SetText(const VString& text) { fStack.back()->AppendToCData(text); }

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
    if (xml != nullptr)
        parser.Parse(*xml, handler, options);
    else
        parser.Parse(file, handler, options);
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

VError WriteBagToFileInXML(const VValueBag& bag, const VString& rootName, const IFile* file, bool withIndentation) {
    if (file == nullptr) return VE_OK;
    VString text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    bag.DumpXML(text, rootName, withIndentation);
    VError err = file->SetContentAsString(text, VTC_UTF_8, eCRM_NONE, false);
    if (err != VE_OK) file->Delete();
    return err;
}

VError WriteBagToStreamInXML(const VValueBag& bag, VStream* stream) {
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
    parser.Parse(text, handler, 0);
    handler->Release();
    return parser.GetLastError();
}

}  // namespace nuxo
