// The blob stream: every hook goes to the blob at the stream's position. A position, size or write
// end past the largest 32-bit index is refused (200 for positions and sizes, 100 for writes, since
// the blob cannot grow there), never handed on cut to 32 bits.
#include "nuxo/VBlobStream.h"

#include <climits>

#include "nuxo/VBlob.h"

namespace nuxo {

namespace {

constexpr int64_t kMaxIndex = INT32_MAX;

}  // namespace

VBlobStream::VBlobStream(VBlob* inBlob) : fBlob(inBlob), fOwned(inBlob == nullptr) {
    if (fOwned) fBlob = new VBlobWithPtr();
}

VBlobStream::~VBlobStream() {
    if (fOwned) delete fBlob;
}

VError VBlobStream::DoPutData(const void* inData, VSize inLength) {
    int64_t pos = GetPos();
    if (pos > kMaxIndex || int64_t(inLength) > kMaxIndex - pos) return Throw(VE_MEMORY_FULL);
    return fBlob->PutData(inData, inLength, VSize(pos));
}

VError VBlobStream::DoGetData(void* outData, VSize* ioLength) {
    int64_t pos = GetPos();
    if (pos > kMaxIndex) {
        *ioLength = 0;
        return Throw(VE_STREAM_EOF);
    }
    VSize read = 0;
    VError err = fBlob->GetData(outData, *ioLength, VSize(pos), &read);
    *ioLength = read;
    return err;
}

int64_t VBlobStream::DoGetSize() { return int64_t(fBlob->GetSize()); }

VError VBlobStream::DoSetSize(int64_t inSize) {
    if (inSize < 0) return Throw(VE_STREAM_BEFORE_START);
    if (inSize > kMaxIndex) return Throw(VE_STREAM_EOF);
    return fBlob->SetSize(VSize(inSize));
}

VError VBlobStream::DoSetPos(int64_t inPosition) {
    if (inPosition > kMaxIndex) return Throw(VE_STREAM_EOF);
    if (int64_t(fBlob->GetSize()) < inPosition) return fBlob->SetSize(VSize(inPosition));
    return VE_OK;
}

}  // namespace nuxo
