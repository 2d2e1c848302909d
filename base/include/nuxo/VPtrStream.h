// Streams over memory: VConstPtrStream reads a block somebody else owns (it must outlive the
// stream); VPtrStream writes into a growing block of its own that its owner reads afterwards.
// Both only supply the hooks: positions, errors, byte order and text come from VStream.
#pragma once

#include "nuxo/VStream.h"

namespace nuxo {

class VConstPtrStream : public VStream {
public:
    // The block is read in place, never copied; the stream is read-only.
    VConstPtrStream(const void* inData, VSize inSize);

    const void* GetDataPtr() const { return fData; }

protected:
    VError DoOpenWriting() override;
    VError DoPutData(const void* inData, VSize inLength) override;
    VError DoGetData(void* outData, VSize* ioLength) override;
    int64_t DoGetSize() override { return int64_t(fSize); }
    VError DoSetSize(int64_t inSize) override;
    VError DoSetPos(int64_t inPosition) override;

private:
    const uint8_t* fData;
    VSize fSize;
};

}  // namespace nuxo
