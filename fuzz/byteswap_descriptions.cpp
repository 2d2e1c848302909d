// "ByteSwap.TXT" lies in the program's resources folder: its text is parsed into the description
// table, and every slot is walked both ways over a bounded buffer, which must never be passed.
#include <vector>

#include "FuzzSupport.h"
#include "SwapDescriptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    VSwapMgr& table = VSwapMgr::Get();
    table.Load(reinterpret_cast<const char*>(inData), inSize);
    std::vector<uint8_t> buffer(64, 0xA5);
    const int32_t count = table.GetCount() < 64 ? table.GetCount() : 64;
    for (int32_t slot = 1; slot <= count; ++slot) {
        int32_t consumed = 0;
        const int16_t result = SwapBytes2(int16_t(slot), buffer.data(), 0, &consumed, int32_t(buffer.size()));
        FUZZ_CHECK(result == 0 ? consumed <= int32_t(buffer.size()) : result == kSwapPastEnd, "a walk past its end");
        SwapBytesEnvoi2(int16_t(slot), buffer.data(), 0, &consumed, int32_t(buffer.size()));
    }
    table.Clear();
    return 0;
}
