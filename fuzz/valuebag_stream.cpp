// Value bags in their stream forms from outside (the full form, the minimal one, the older one):
// read, write in the full form, read and write again; the two writings are the same bytes.
#include <cstring>

#include "FuzzSupport.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

// The bag's full stream form, or false when it does not write.
bool Write(const VValueBag& inBag, VPtrStream& outStream) {
    if (outStream.OpenWriting() != VE_OK)
        return false;
    VError error = inBag.WriteToStream(&outStream);
    outStream.CloseWriting();
    return error == VE_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    fuzz::EnsureProcess();
    fuzz::Input input(inData, inSize);
    uint8_t form = input.Byte() % 3;
    StErrorContextInstaller errors(false, true);

    VRefPtr<VValueBag> bag(new VValueBag, false);
    {
        VConstPtrStream stream(input.Data(), input.Size());
        if (stream.OpenReading() != VE_OK)
            return 0;
        VError error = form == 0 ? bag->ReadFromStream(&stream)
                       : form == 1 ? bag->ReadFromStreamMinimal(&stream)
                                   : bag->_ReadFromStream_v1(&stream);
        stream.CloseReading();
        if (error != VE_OK)
            return 0;
    }
    VPtrStream first;
    if (!Write(*bag, first))
        return 0;
    VRefPtr<VValueBag> again(new VValueBag, false);
    {
        VConstPtrStream stream(first.GetDataPtr(), first.GetDataSize());
        FUZZ_CHECK(stream.OpenReading() == VE_OK && again->ReadFromStream(&stream) == VE_OK,
                   "%zu bytes written do not read back", size_t(first.GetDataSize()));
        stream.CloseReading();
    }
    VPtrStream second;
    FUZZ_CHECK(Write(*again, second), "the bag read back does not write");
    FUZZ_CHECK(first.GetDataSize() == second.GetDataSize() &&
                   std::memcmp(first.GetDataPtr(), second.GetDataPtr(), first.GetDataSize()) == 0,
               "writings differ: %zu and %zu bytes", size_t(first.GetDataSize()), size_t(second.GetDataSize()));
    return 0;
}
