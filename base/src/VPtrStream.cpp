// Memory streams. A read past the end delivers the bytes that are there and answers end of data;
// a VPtrStream grows its block amortised and never shortens it except through SetSize.
#include "nuxo/VPtrStream.h"

namespace nuxo {

VConstPtrStream::VConstPtrStream(const void* inData, VSize inSize)
    : fData(static_cast<const uint8_t*>(inData)), fSize(inData == nullptr ? 0 : inSize) {
    SetReadOnly(true);
}

VError VConstPtrStream::DoOpenWriting() { return Throw(VE_STREAM_CANNOT_WRITE); }

VError VConstPtrStream::DoPutData(const void*, VSize) { return Throw(VE_STREAM_CANNOT_WRITE); }

VError VConstPtrStream::DoSetSize(int64_t) { return Throw(VE_STREAM_CANNOT_WRITE); }

VError VConstPtrStream::DoGetData(void* outData, VSize* ioLength) {
    VSize pos = VSize(GetPos());
    VSize avail = pos < fSize ? fSize - pos : 0;
    VError err = VE_OK;
    if (*ioLength > avail) {
        err = Throw(VE_STREAM_EOF);
        *ioLength = avail;
    }
    if (*ioLength != 0) std::memcpy(outData, fData + pos, *ioLength);
    return err;
}

VError VConstPtrStream::DoSetPos(int64_t inPosition) {
    return VSize(inPosition) > fSize ? Throw(VE_STREAM_EOF) : VE_OK;
}

}  // namespace nuxo
