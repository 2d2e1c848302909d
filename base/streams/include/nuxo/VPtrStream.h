// Streams over memory: VConstPtrStream reads a block somebody else owns (it must outlive the
// stream); VPtrStream writes into a growing block of its own that its owner reads afterwards.
// Both only supply the hooks: positions, errors, byte order and text come from VStream.
#pragma once

#include "nuxo/VMemoryBuffer.h"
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

// Writes into, and reads from, a block of its own that grows by half its size (at most 1 MiB at a
// time, in whole KiB). Opening for writing overwrites from the start without shortening the block;
// only SetSize shortens it.
class VPtrStream : public VStream {
public:
    VPtrStream() = default;

    // The block and its length, for the owner to read after writing.
    void* GetDataPtr() const { return fBuffer.GetDataPtr(); }
    VSize GetDataSize() const { return fBuffer.GetDataSize(); }
    VSize GetAllocatedSize() const { return fBuffer.GetAllocatedSize(); }

protected:
    VError DoPutData(const void* inData, VSize inLength) override;
    VError DoGetData(void* outData, VSize* ioLength) override;
    int64_t DoGetSize() override { return int64_t(fBuffer.GetDataSize()); }
    VError DoSetSize(int64_t inSize) override;
    VError DoSetPos(int64_t inPosition) override;

private:
    VMemoryBuffer<1024, 2, 1048576> fBuffer;
};

}  // namespace nuxo
