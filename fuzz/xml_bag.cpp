// Value bags read from outside XML, written back as XML and read again: the second writing equals
// the first (names, attributes, text and element order survive a save and a load unchanged).
#include "FuzzSupport.h"
#include "nuxo/VValueBag.h"
#include "nuxo/VXMLBagHandler.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    fuzz::Input input(inData, inSize);
    bool indented = input.Byte() & 1;
    VString xml(input.Data(), input.Size(), VTC_UTF_8);
    StErrorContextInstaller errors(false, true);

    VRefPtr<VValueBag> bag(new VValueBag, false);
    if (LoadBagFromXML(xml, VString(), *bag) != VE_OK)
        return 0;
    // Names that are not XML names are refused by the writers: such a bag is written nowhere.
    if (!BagHasXMLNames(*bag, VString("bag")))
        return 0;
    VString first;
    bag->DumpXML(first, VString("bag"), indented);
    VRefPtr<VValueBag> again(new VValueBag, false);
    FUZZ_CHECK(LoadBagFromXML(first, VString("bag"), *again) == VE_OK, "written: %s", fuzz::Utf8(first).c_str());
    VString second;
    again->DumpXML(second, VString("bag"), indented);
    FUZZ_CHECK(first.EqualToString(second, true), "first:  %s\nsecond: %s", fuzz::Utf8(first).c_str(),
               fuzz::Utf8(second).c_str());
    return 0;
}
