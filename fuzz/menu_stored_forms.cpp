// Menus come with structures (value bags in their stream form) and projects (the menus file's
// JSON) that users exchange: the first byte chooses the form, the rest is the data. Every menu that
// loads is written as a bag and read again with the same items.
#include "FuzzSupport.h"
#include "VTreeMenu.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VValueBag.h"

namespace {

void RoundTrip(const VTreeMenu& menu) {
    nuxo::VRefPtr<nuxo::VValueBag> bag = nuxo::VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
    menu.SaveToBag(*bag);
    nuxo::VRefPtr<VTreeMenu> back = nuxo::VRefPtr<VTreeMenu>::Adopt(VTreeMenu::NewTreeMenu(nullptr));
    back->LoadFromBag(*bag);
    FUZZ_CHECK(back->GetMenuItemCount() == menu.GetMenuItemCount(), "a menu's bag that does not read back");
    FUZZ_CHECK(back->GetMenuDistantID() == menu.GetMenuDistantID(), "a menu's number lost in its bag");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    nuxo::fuzz::EnsureProcess();
    nuxo::StErrorContextInstaller errors(false, true);
    if (inSize < 1) return 0;
    const uint8_t* data = inData + 1;
    const size_t size = inSize - 1;
    nuxo::VRefPtr<VTreeMenu> menu = nuxo::VRefPtr<VTreeMenu>::Adopt(VTreeMenu::NewTreeMenu(nullptr));
    if (inData[0] % 2 == 0) {  // a stored bar or menu
        nuxo::VRefPtr<nuxo::VValueBag> bag = nuxo::VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
        nuxo::VConstPtrStream stream(data, size);
        if (stream.OpenReading() != nuxo::VE_OK) return 0;
        const nuxo::VError read = bag->ReadFromStream(&stream);
        stream.CloseReading();
        if (read != nuxo::VE_OK) return 0;
        menu->LoadFromBag(*bag);
    } else {  // a bar of the menus file
        nuxo::VJSONValue value;
        nuxo::VString text;
        text.FromBlock(data, size, nuxo::VTC_UTF_8);
        if (nuxo::VJSONImporter::ParseString(text, value) != nuxo::VE_OK) return 0;
        menu->LoadFromJSON(value, true);
    }
    RoundTrip(*menu);
    return 0;
}
