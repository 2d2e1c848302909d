// XML from outside through the DOM: parse, walk the whole tree without recursion, write it out.
#include <vector>

#include "FuzzSupport.h"
#include "nuxo/IXMLDomWrapper.h"
#include "nuxo/VBlob.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    StErrorContextInstaller errors(false, true);
    VXMLDOMNode_opaque* document = IXMLDomWrapper::CreateNodeDocumentFromBuffer(inData, inSize);
    if (document == nullptr)
        return 0;
    std::vector<VXMLDOMNode_opaque*> pending{document};
    while (!pending.empty()) {
        VXMLDOMNode_opaque* node = pending.back();
        pending.pop_back();
        if (VXMLDOMElement_opaque* element = IXMLDomWrapper::GetNodeElement(node)) {
            VString name;
            IXMLDomWrapper::GetNodeElementName(element, name);
        }
        for (int32_t i = 0, n = IXMLDomWrapper::GetNumberOfChildrenNodes(node); i < n; ++i)
            pending.push_back(IXMLDomWrapper::GetChildNode(node, i));
    }
    VBlobWithPtr blob;
    size_t written = 0;
    IXMLDomWrapper::SerializeToBlob(document, &blob, 0, written, false);
    IXMLDomWrapper::ReleaseNode(document);
    return 0;
}
