// A stream over a blob value: reads and writes the blob's bytes at the stream's position. The blob
// addresses its bytes with a 32-bit index, so positions and writes that would pass 2^31 - 1 are
// refused rather than wrapped.
#pragma once

#include "nuxo/VStream.h"

namespace nuxo {

class VBlob;

class VBlobStream : public VStream {
public:
    // With a blob, reads and writes that blob, which the caller keeps alive; with null, makes a new
    // empty VBlobWithPtr that the stream owns and deletes.
    explicit VBlobStream(VBlob* inBlob = nullptr);
    ~VBlobStream() override;

    VBlob* GetBlob() const { return fBlob; }

protected:
    VError DoPutData(const void* inData, VSize inLength) override;
    VError DoGetData(void* outData, VSize* ioLength) override;
    int64_t DoGetSize() override;
    VError DoSetSize(int64_t inSize) override;
    VError DoSetPos(int64_t inPosition) override;

private:
    VBlob* fBlob;
    bool fOwned;
};

}  // namespace nuxo
