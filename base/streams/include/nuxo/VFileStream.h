// The buffered stream over a file: the file is opened when the stream opens (read only for reading,
// read and write with a shared lock for writing) and closed when it closes.
// Bytes written sit in the buffer until a flush, a move away from them or the close; a stream
// destroyed while still writing loses them.
#pragma once

#include "nuxo/VStream.h"

namespace nuxo {

class VFile;
class VFileDesc;

class VFileStream : public VStream {
public:
    // Retains the file (which may be null: opening then fails); inOpenOptions go to VFile::Open
    // when opening for writing.
    explicit VFileStream(const VFile* inFile, uint32_t inOpenOptions = 0);
    ~VFileStream() override;

    const VFile* GetVFile() const { return fFile; }
    // Changes the buffer's size; an open stream flushes (when writing) and takes the new one at once.
    void SetBufferSize(VSize inSize);
    VSize GetBufferSize() const { return fBufferCapacity; }
    // Allocates the buffer when there is none: inSize when smaller than the wanted size, else the
    // wanted size. The buffer is empty afterwards.
    void AllocateBuffer(VSize inSize);
    void ReleaseBuffer();

protected:
    VError DoOpenReading() override;
    VError DoOpenWriting() override;
    VError DoCloseReading() override;
    VError DoCloseWriting(bool inSetSize) override;
    VError DoPutData(const void* inData, VSize inLength) override;
    VError DoGetData(void* outData, VSize* ioLength) override;
    int64_t DoGetSize() override { return fSize; }
    VError DoSetSize(int64_t inSize) override;
    VError DoSetPos(int64_t inPosition) override;
    VError DoFlush() override;

private:
    // Allocates inCapacity bytes, halving the request while the allocation fails.
    void AllocateEmptyBuffer(VSize inCapacity);
    VError WriteBuffer();
    void CloseFile();

    const VFile* fFile;
    VFileDesc* fDesc = nullptr;
    int64_t fSize = 0;
    int64_t fBufferPos = 0;
    VSize fBufferCount = 0;
    VSize fBufferCapacity = 0;
    VSize fWantedBufferSize = 32768;
    uint8_t* fBuffer = nullptr;
    uint32_t fOpenOptions;
};

}  // namespace nuxo
