// JSON text from outside: parse, write, parse again and write again; the two writings match.
#include "FuzzSupport.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VJSONWriter.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    fuzz::Input input(inData, inSize);
    // Parse options that change what is built, not how errors are reported.
    static const uint32_t kOptions[] = {0, kJSONParseStrict, kJSONParseShared, kJSONParseRecordPaths};
    uint32_t options = kOptions[input.Byte() % 4];
    VString text(input.Data(), input.Size(), VTC_UTF_8);

    StErrorContextInstaller errors(false, true);
    VJSONValue value;
    if (VJSONImporter::ParseString(text, value, options) != VE_OK)
        return 0;
    VString first;
    if (value.Stringify(first, kJSONWriteQuoted) != VE_OK)
        return 0;
    VJSONValue again;
    FUZZ_CHECK(VJSONImporter::ParseString(first, again, options) == VE_OK, "written: %s",
               fuzz::Utf8(first).c_str());
    VString second;
    FUZZ_CHECK(again.Stringify(second, kJSONWriteQuoted) == VE_OK, "written: %s", fuzz::Utf8(first).c_str());
    FUZZ_CHECK(first.EqualToString(second, true), "first:  %s\nsecond: %s", fuzz::Utf8(first).c_str(),
               fuzz::Utf8(second).c_str());
    return 0;
}
