// Value bags as XML files.
#include "ZqBagXML.h"

#include "ZqFileExtensions.h"
#include "ZqFolders.h"
#include "nuxo/StStringConverter.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VXMLBagHandler.h"
#include "panelor/VWindow.h"

using namespace nuxo;

const char kZqDTDPublicLocation[] = "http://www.zq.example/dtd/";

namespace {

// The bag reader's root handler, which also tells whether the document element was the one
// expected: a document of another kind is refused, not read as an empty bag.
class RootHandler : public VXMLBagHandler_UniqueElement {
public:
    using VXMLBagHandler_UniqueElement::VXMLBagHandler_UniqueElement;
    IXMLHandler* StartElement(const VString& elementName) override {
        IXMLHandler* handler = VXMLBagHandler_UniqueElement::StartElement(elementName);
        if (handler != nullptr) fFound = true;
        return handler;
    }
    bool fFound = false;
};

}  // namespace

VString MakeXMLDocumentFromBag(const VValueBag& bag, const VString& rootName, const VString& dtdSystemID) {
    VString text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    if (!dtdSystemID.IsEmpty()) {
        text.AppendString(VString("<!DOCTYPE "));
        text.AppendString(rootName);
        text.AppendString(VString(" SYSTEM \""));
        text.AppendString(dtdSystemID);
        text.AppendString(VString("\" >\n"));
    }
    bag.DumpXML(text, rootName, true);
    return text;
}

bool SaveBagToXSLTransformedFile(const VValueBag& bag, const VString& rootName, const VString& dtdSystemID,
                                 const VFile* xslFile, const VFile* outputFile) {
    if (outputFile == nullptr || xslFile != nullptr) return false;
    StStringConverter<char> bytes(MakeXMLDocumentFromBag(bag, rootName, dtdSystemID), VTC_UTF_8);
    return bytes.IsOK() && outputFile->ReplaceContent(bytes.GetData(), bytes.GetSize()) == VE_OK;
}

bool SaveBagToXMLFile(const VValueBag& bag, const VString& rootName, const VString& dtdSystemID, const VFile* file) {
    return SaveBagToXSLTransformedFile(bag, rootName, dtdSystemID, nullptr, file);
}

bool SaveBagToXMLFile(const VValueBag& bag, const VString& rootName, const VString& dtdSystemID,
                      const VString& defaultName) {
    VString proposed(defaultName);
    proposed.AppendString(VString(".xml"));
    VString chosen;
    if (!VGetFileDialog::Choose(proposed, chosen)) return false;
    VFile file(chosen, FPS_POSIX);
    return SaveBagToXSLTransformedFile(bag, rootName, dtdSystemID, nullptr, &file);
}

VValueBag* CreateBagFromXML(const VString& xml, const VString& rootName, uint32_t options, bool showErrors) {
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    VRefPtr<VFolder> dtds = VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_DTDs, false, nullptr));
    VRefPtr<RootHandler> root = VRefPtr<RootHandler>::Adopt(new RootHandler(bag.Get(), rootName));
    bool read;
    VString message;
    {
        StErrorContextInstaller errors(true, true);
        VXMLParser parser;
        if (dtds) parser.SetEntitiesLocalFolder(VString(kZqDTDPublicLocation), dtds.Get());
        read = parser.Parse(xml, root.Get(), options) && errors.GetLastError() == VE_OK && root->fFound;
        if (!read && showErrors && errors.GetContext() != nullptr) {
            for (const VRefPtr<VErrorBase>& error : errors.GetContext()->GetErrors()) {
                VString line;
                error->GetErrorDescription(line);
                if (line.IsEmpty()) continue;
                if (!message.IsEmpty()) message.AppendString(VString("\n"));
                message.AppendString(line);
            }
        }
        if (errors.GetContext() != nullptr) errors.GetContext()->Flush();
    }
    if (read) return bag.Forget();
    if (showErrors) VAlert::Alert(message.IsEmpty() ? VString("The XML text cannot be read.") : message);
    return nullptr;
}

VFile* RetainDefaultDBSettingsFile() {
    VProcess* process = VProcess::Get();
    if (process == nullptr) return nullptr;
    VString name("default.");
    name.AppendString(kZqSettingsExtension);
    return process->RetainFile(MakeOsType("RSRC"), name, 0);
}
