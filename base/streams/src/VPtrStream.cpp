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

VError VPtrStream::DoPutData(const void* inData, VSize inLength) {
    if (inLength == 0) return VE_OK;
    VSize pos = VSize(GetPos());
    VSize end = pos + inLength;
    if (end < pos) return VE_MEMORY_FULL;
    if (end > fBuffer.GetAllocatedSize() && !fBuffer._EnlargeAmortized(end)) return VE_MEMORY_FULL;
    std::memcpy(static_cast<uint8_t*>(fBuffer.GetDataPtr()) + pos, inData, inLength);
    if (end > fBuffer.GetDataSize()) fBuffer.SetDataSize(end);
    return VE_OK;
}

VError VPtrStream::DoGetData(void* outData, VSize* ioLength) {
    VSize pos = VSize(GetPos());
    VSize length = fBuffer.GetDataSize();
    VSize avail = pos < length ? length - pos : 0;
    VSize asked = *ioLength;
    *ioLength = asked < avail ? asked : avail;
    if (*ioLength != 0) std::memcpy(outData, static_cast<const uint8_t*>(fBuffer.GetDataPtr()) + pos, *ioLength);
    return *ioLength < asked ? Throw(VE_STREAM_EOF) : VE_OK;
}

VError VPtrStream::DoSetSize(int64_t inSize) {
    if (inSize < 0) return Throw(VE_STREAM_BEFORE_START);
    return fBuffer.SetSize(VSize(inSize)) ? VE_OK : VE_MEMORY_FULL;
}

VError VPtrStream::DoSetPos(int64_t inPosition) {
    // Moving past the end grows the block; the bytes in between are not set.
    return VSize(inPosition) > fBuffer.GetDataSize() ? DoSetSize(inPosition) : VE_OK;
}

}  // namespace nuxo
