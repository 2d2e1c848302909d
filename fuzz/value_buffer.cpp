// Bytes from clients, servers and files read as language values in the buffer form: a run of
// value records (in either byte order, with or without a language context) or of variable
// references with their values. Every read ends inside the data; a value read without error
// writes again and reads back to the same bytes; a failed read leaves an undefined value.
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "VDBLanguageContext.h"
#include "VLegacyLanguage.h"
#include "ZqArrays.h"
#include "bufferzq.h"

namespace {

std::vector<uint8_t> Written(const champvar* value, bool swap, VDBLanguageContext* context, int16_t* outResult) {
    buffertemp w;
    InitBufTempForWrite(&w, swap, 1);
    *outResult = AddChampVarToBuff(&w, value, context);
    const uint8_t* p = GetBuffPtr(&w);
    std::vector<uint8_t> bytes(p, p + GetBuffLen(&w));
    KillBuff(&w);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    nuxo::fuzz::EnsureProcess();
    static VDBLanguageContext sContext(VLegacyLanguage::sInstance, false);
    nuxo::fuzz::Input input(inData, inSize);
    uint8_t options = input.Byte();
    bool swap = (options & 1) != 0;
    VDBLanguageContext* context = (options & 2) != 0 ? &sContext : nullptr;
    bool references = (options & 4) != 0;

    Handle block = nouvhandle(int32_t(input.Size()));
    if (block == nullptr) return 0;
    if (input.Size() > 0) std::memcpy(*block, input.Data(), input.Size());
    buffertemp r;
    InitBufTempForRead(&r, swap, block);
    for (int i = 0; i < 16 && r.error == 0 && GetBuffPos(&r) < GetBuffLen(&r); ++i) {
        champvar value;
        std::memset(&value, 0, sizeof value);
        int32_t before = GetBuffPos(&r);
        int16_t result;
        if (references) {
            vardef reference;
            result = GetVarFromBuff(&r, &reference, &value, &sContext);
        } else {
            result = GetChampVarFromBuff(&r, &value, context);
        }
        FUZZ_CHECK(GetBuffPos(&r) <= GetBuffLen(&r), "position %d past %d", int(GetBuffPos(&r)), int(GetBuffLen(&r)));
        if (result != 0) {
            FUZZ_CHECK(value.kind == typkind_undefined, "kind %d after error %d", int(value.kind), int(result));
            break;
        }
        FUZZ_CHECK(GetBuffPos(&r) > before, "no progress at %d", int(before));
        int16_t written = 0;
        std::vector<uint8_t> first = Written(&value, swap, context, &written);
        if (written == 0) {
            // What was read writes the same bytes again after one more trip.
            Handle again = nouvhandle(int32_t(first.size()));
            if (!first.empty()) std::memcpy(*again, first.data(), first.size());
            buffertemp r2;
            InitBufTempForRead(&r2, swap, again);
            champvar back;
            std::memset(&back, 0, sizeof back);
            FUZZ_CHECK(GetChampVarFromBuff(&r2, &back, context) == 0, "rewritten value of kind %d does not read",
                       int(value.kind));
            int16_t ignored = 0;
            FUZZ_CHECK(Written(&back, swap, context, &ignored) == first, "kind %d changes on a second trip",
                       int(value.kind));
            effcv(&back);
            KillBuff(&r2);
        }
        effcv(&value);
    }
    KillBuff(&r);
    return 0;
}
