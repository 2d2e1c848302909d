// A user's blob turned back into a variable: the 4-byte tag that gives the byte order, then one
// value in the stream form, read from a stream that knows its size or from one that hands the
// bytes out a few at a time without telling it. A failed read leaves an undefined value; a value
// read without error writes again and reads back to the same bytes.
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "VDBLanguageContext.h"
#include "VLegacyLanguage.h"
#include "ValueStreams.h"
#include "nuxo/VBlob.h"
#include "nuxo/VBlobStream.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VPtrStream.h"

namespace {

// Bytes of unknown size, in pieces of at most 7 bytes.
class TrickleStream : public nuxo::VStream {
public:
    TrickleStream(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

protected:
    nuxo::VError DoPutData(const void*, nuxo::VSize) override { return nuxo::VE_STREAM_CANNOT_WRITE; }
    nuxo::VError DoGetData(void* out, nuxo::VSize* ioLength) override {
        size_t pos = size_t(GetPos());
        size_t avail = pos < fSize ? fSize - pos : 0;
        size_t n = *ioLength < avail ? *ioLength : avail;
        if (n > 7) n = 7;
        if (n > 0) std::memcpy(out, fData + pos, n);
        bool ended = n < *ioLength && n == avail;
        *ioLength = n;
        return ended ? nuxo::VE_STREAM_EOF : nuxo::VE_OK;
    }
    int64_t DoGetSize() override { return -1; }
    nuxo::VError DoSetSize(int64_t) override { return nuxo::VE_OK; }

private:
    const uint8_t* fData;
    size_t fSize;
};

std::vector<uint8_t> Written(const champvar* value, bool swap, VDBLanguageContext* context, nuxo::VError* outResult) {
    nuxo::VPtrStream stream;
    stream.SetNeedSwap(swap);
    stream.OpenWriting();
    *outResult = WriteChampVarToStream(&stream, value, context);
    auto* p = static_cast<const uint8_t*>(stream.GetDataPtr());
    std::vector<uint8_t> bytes(p, p + stream.GetDataSize());
    stream.CloseWriting();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
    nuxo::fuzz::EnsureProcess();
    static VDBLanguageContext sContext(VLegacyLanguage::sInstance, false);
    nuxo::StErrorContextInstaller quiet(false, true);
    nuxo::fuzz::Input input(inData, inSize);
    uint8_t options = input.Byte();
    VDBLanguageContext* context = (options & 1) != 0 ? &sContext : nullptr;

    nuxo::VBlobWithPtr blob(input.Data(), input.Size());
    nuxo::VBlobStream known(&blob);
    TrickleStream trickle(input.Data(), input.Size());
    nuxo::VStream* stream = (options & 2) != 0 ? static_cast<nuxo::VStream*>(&trickle) : &known;
    if (stream->OpenReading(kValueBlobTag) != nuxo::VE_OK) return 0;

    champvar value;
    std::memset(&value, 0, sizeof value);
    nuxo::VError result = ReadChampVarFromStream(stream, &value, context);
    FUZZ_CHECK(stream->GetPos() <= int64_t(input.Size()), "position %lld past %zu", (long long)stream->GetPos(),
               input.Size());
    if (result != nuxo::VE_OK) {
        FUZZ_CHECK(value.kind == typkind_undefined, "kind %d after an error", int(value.kind));
    } else if (value.kind != typkind_null) {
        nuxo::VError written = nuxo::VE_OK;
        std::vector<uint8_t> first = Written(&value, stream->NeedSwap(), context, &written);
        if (written == nuxo::VE_OK) {
            nuxo::VConstPtrStream again(first.data(), first.size());
            again.SetNeedSwap(stream->NeedSwap());
            again.OpenReading();
            champvar back;
            std::memset(&back, 0, sizeof back);
            FUZZ_CHECK(ReadChampVarFromStream(&again, &back, context) == nuxo::VE_OK,
                       "rewritten value of kind %d does not read", int(value.kind));
            nuxo::VError ignored = nuxo::VE_OK;
            FUZZ_CHECK(Written(&back, stream->NeedSwap(), context, &ignored) == first, "kind %d changes on a second trip",
                       int(value.kind));
            effcv(&back);
            again.CloseReading();
        }
    }
    effcv(&value);
    stream->CloseReading();
    return 0;
}
