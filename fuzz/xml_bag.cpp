// Value bags read from outside XML, written back as XML and read again: once written, a bag survives
// a save and a load unchanged (names, attributes, text and element order).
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
    // Text made only of line breaks and blanks is written as layout, which reads back as no text:
    // the first save may drop it, and from then on a save and a load change nothing.
    VRefPtr<VValueBag> third(new VValueBag, false);
    FUZZ_CHECK(LoadBagFromXML(second, VString("bag"), *third) == VE_OK, "written: %s", fuzz::Utf8(second).c_str());
    VString last;
    third->DumpXML(last, VString("bag"), indented);
    FUZZ_CHECK(second.EqualToString(last, true), "first:  %s\nsecond: %s\nthird:  %s", fuzz::Utf8(first).c_str(),
               fuzz::Utf8(second).c_str(), fuzz::Utf8(last).c_str());
    return 0;
}
