// A built application's Info.plist from outside: any bytes read as a property list, then its keys
// read as the program reads them at start-up. Whatever the bytes, reading ends, a value read is a
// value the list holds, and the lookup mode is one of the three.
#include "FuzzSupport.h"
#include "ZqBuildAppSettings.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    StErrorContextInstaller errors(false, true);
    VInfoPlist plist;
    const bool read = plist.LoadFromBytes(inData, inSize);
    VString text;
    FUZZ_CHECK(read || !plist.GetText(VString("BuildHardLink"), text), "an unread list gave a value");
    VBuildAppSettings settings;
    const VError err = settings.ReadFrom(plist);
    FUZZ_CHECK(settings.fLookupMode >= eDataLookup_InDbStruct && settings.fLookupMode <= eDataLookup_ByAppPath,
               "lookup mode %d", int(settings.fLookupMode));
    FUZZ_CHECK(err == VE_OK || err == MakeNuxoError(4), "unexpected error %llx", (unsigned long long)err);
    FUZZ_CHECK(!settings.fBuiltClient || settings.fLookupMode == eDataLookup_InDbStruct,
               "a built client looks its data file up");
    FUZZ_CHECK(settings.fDataConversionMode >= 0 && settings.fDataConversionMode <= 2, "conversion mode %d",
               settings.fDataConversionMode);
    return 0;
}
