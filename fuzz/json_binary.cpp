// The binary form of JSON from outside (blobs, streams): read, write, read and write again; the
// two writings are the same bytes.
#include <cstring>

#include "FuzzSupport.h"
#include "nuxo/VJSONBinary.h"
#include "nuxo/VJSONValue.h"

using namespace nuxo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    StErrorContextInstaller errors(false, true);
    VJSONValue value;
    {
        VJSONBinaryImporter importer(inData, inSize);
        if (importer.GetValue(value) != VE_OK)
            return 0;
    }
    VMemoryBuffer<> first;
    if (VJSONBinaryWriter().StreamValue(value, first) != VE_OK)
        return 0;
    VJSONValue again;
    {
        VJSONBinaryImporter importer(first.GetDataPtr(), first.GetDataSize());
        FUZZ_CHECK(importer.GetValue(again) == VE_OK, "%zu bytes written do not read back",
                   size_t(first.GetDataSize()));
    }
    VMemoryBuffer<> second;
    FUZZ_CHECK(VJSONBinaryWriter().StreamValue(again, second) == VE_OK, "the value read back does not write");
    FUZZ_CHECK(first.GetDataSize() == second.GetDataSize() &&
                   std::memcmp(first.GetDataPtr(), second.GetDataPtr(), first.GetDataSize()) == 0,
               "writings differ: %zu and %zu bytes", size_t(first.GetDataSize()), size_t(second.GetDataSize()));
    return 0;
}
