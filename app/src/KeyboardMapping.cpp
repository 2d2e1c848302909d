// "KeyboardMapping.xml": root "KeyboardMapping", one "Enable_Keyboard_Switching", one "Mapping"
// holding "Keyboard" elements. An element that occurs more than once counts as absent, so that
// a doubled entry never picks one of its values silently.
#include "KeyboardMapping.h"

#include <vector>

#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VXMLBagHandler.h"
#include "panelor/VKeyboardManager.h"

using namespace nuxo;

namespace {

// The one element of that name, or null.
const VValueBag* UniqueElement(const VValueBag& bag, const char* name) {
    VBagArray* elements = bag.GetElements(StPackedDictionaryKey(name));
    return elements != nullptr && elements->GetCount() == 1 ? elements->GetNth(1) : nullptr;
}

// The text of the one element of that name; empty when it is absent or doubled.
VString UniqueText(const VValueBag& bag, const char* name) {
    VString text;
    const VValueBag* element = UniqueElement(bag, name);
    if (element == nullptr || !element->GetAttribute(VValueBag::CDataAttributeName(), text)) text.Clear();
    return text;
}

std::vector<XMacKeyboardInfo> ReadKeyboards(const VValueBag& mapping) {
    std::vector<XMacKeyboardInfo> keyboards;
    VBagArray* entries = mapping.GetElements(StPackedDictionaryKey("Keyboard"));
    for (VIndex i = 1; entries != nullptr && i <= entries->GetCount(); ++i) {
        const VValueBag& entry = *entries->GetNth(i);
        VString dialect = UniqueText(entry, "DialectCode");
        if (dialect.IsEmpty()) continue;
        VString mode = UniqueText(entry, "MappingMode");
        XMacKeyboardInfo info;
        info.fDialectCode = uint32_t(dialect.GetLong());
        info.fDialectName = UniqueText(entry, "DialectName");
        info.fMappingMode = mode.EqualToString(VString("By Name"), false) ? 1
                            : mode.EqualToString(VString("By ID"), false) ? 2
                                                                            : 0;
        info.fInputSourceID = UniqueText(entry, "InputSourceID");
        info.fKeyboardID = UniqueText(entry, "KeyboardID").GetLong();
        info.fKeyboardName = UniqueText(entry, "KeyboardName");
        keyboards.push_back(info);
    }
    return keyboards;
}

}  // namespace

void ConfigureKeyboardManager(VKeyboardManager& manager, const IFile* mappingFile) {
    std::vector<XMacKeyboardInfo> keyboards;
    if (mappingFile != nullptr && mappingFile->Exists()) {
        VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
        StErrorContextInstaller quiet(false, true);
        if (LoadBagFromXML(*mappingFile, VString("KeyboardMapping"), *bag) == VE_OK) {
            if (UniqueElement(*bag, "Enable_Keyboard_Switching") != nullptr) {
                VString switching = UniqueText(*bag, "Enable_Keyboard_Switching");
                if (!switching.IsEmpty()) manager.MAC_SetSwitchingEnabled(switching.GetLong() != 0);
            }
            if (const VValueBag* mapping = UniqueElement(*bag, "Mapping")) keyboards = ReadKeyboards(*mapping);
        }
    }
    if (keyboards.empty())
        manager.MAC_InitDefaultKeyboardMapping();
    else
        manager.MAC_SetKeyboardMapping(keyboards);
}
