// XML text from outside read into a value bag with the expected root "root": arbitrary bytes as
// UTF-8 text. A bag that was read is written again as a document (with a DTD line naming the
// program's public location, which must never be fetched) and must read back.
#include "FuzzSupport.h"
#include "ZqBagXML.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VXMLParser.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    StErrorContextInstaller errors(false, true);
    VString text(inData, VSize(inSize), VTC_UTF_8);
    VString root("root");
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(CreateBagFromXML(text, root, kXMLParseNeverValidate, false));
    if (!bag) return 0;
    VString dtd(kZqDTDPublicLocation);
    dtd.AppendString(VString("root.dtd"));
    VString document = MakeXMLDocumentFromBag(*bag, root, dtd);
    VRefPtr<VValueBag> back = VRefPtr<VValueBag>::Adopt(CreateBagFromXML(document, root, kXMLParseNeverValidate, false));
    FUZZ_CHECK(back, "a bag written as XML does not read back: %s", fuzz::Utf8(document).c_str());
    return 0;
}
