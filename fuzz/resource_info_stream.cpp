// Resource information arrives in streams from peers and files: arbitrary bytes are read in both
// byte orders, and what reads writes back to the same bytes it came from.
#include <cstring>

#include "FuzzSupport.h"
#include "VResourceInfo.h"
#include "nuxo/VPtrStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    nuxo::fuzz::EnsureProcess();
    nuxo::StErrorContextInstaller quiet(false, true);
    for (bool swap : {false, true}) {
        nuxo::VConstPtrStream stream(inData, inSize);
        stream.SetNeedSwap(swap);
        stream.OpenReading();
        VResourceInfo info;
        const nuxo::VError err = info.ReadFromStream(&stream);
        const int64_t consumed = stream.GetPos();
        stream.CloseReading();
        if (err != nuxo::VE_OK) continue;
        FUZZ_CHECK(consumed >= 12 && size_t(consumed) <= inSize, "read outside the bytes");
        nuxo::VPtrStream out;
        out.SetNeedSwap(swap);
        out.OpenWriting();
        FUZZ_CHECK(info.WriteToStream(&out) == nuxo::VE_OK, "what was read does not write");
        out.CloseWriting();
        // The current form comes back byte for byte; the older string forms come back shorter.
        int32_t count = 0;
        std::memcpy(&count, inData, 4);
        if (swap) count = int32_t(__builtin_bswap32(uint32_t(count)));
        if (count <= 0) {
            FUZZ_CHECK(int64_t(out.GetDataSize()) == consumed, "the written form differs in length");
            FUZZ_CHECK(std::memcmp(out.GetDataPtr(), inData, out.GetDataSize()) == 0, "the written form differs");
        }
    }
    return 0;
}
