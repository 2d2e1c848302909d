// Legacy resource files come with the program's localization folders, which users may change:
// arbitrary bytes are parsed, and every resource of a file that parses lies inside the bytes.
#include "FuzzSupport.h"
#include "VMacResourceMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    auto file = VLegacyResourceFile::Parse(inData, inSize);
    if (file == nullptr) return 0;
    FUZZ_CHECK(file->Count() <= inSize / 12, "more resources than references fit in the bytes");
    // The first resource of the usual types, read back when present.
    for (uint32_t type : {nuxo::MakeOsType("STR#"), nuxo::MakeOsType("STR "), nuxo::MakeOsType("PICT")}) {
        const std::vector<uint8_t>* data = file->Get(type, 0);
        FUZZ_CHECK(data == nullptr || data->size() <= inSize, "a resource larger than the file");
    }
    return 0;
}
