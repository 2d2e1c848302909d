// The file stream's buffer: while reading it holds a block of the file at fBufferPos; while writing
// it holds bytes not yet written, fBufferCount of them from fBufferPos. fSize is the stream's size:
// the file's size at opening, raised by writes past it and set by SetSize. Opened for writing with
// truncation, the stream writes a replacement that takes the file's place at closing.
#include "nuxo/VFileStream.h"

#include "nuxo/VFile.h"
#include "nuxo/VFileDesc.h"
#include "nuxo/VMemory.h"

namespace nuxo {

namespace {

constexpr int32_t kMemTagFileStream = int32_t(MakeOsType("stmf"));
constexpr VSize kMaxBuffer = 0x7FFFFFFF;
constexpr int64_t kLargeFile = int64_t(1) << 31;

VSize Capped(VSize inSize) { return inSize > kMaxBuffer ? kMaxBuffer : inSize; }

}  // namespace

VFileStream::VFileStream(const VFile* inFile, uint32_t inOpenOptions) : fFile(inFile), fOpenOptions(inOpenOptions) {
    if (fFile != nullptr) fFile->Retain();
}

VFileStream::~VFileStream() {
    ReleaseBuffer();
    CloseFile();
    if (fFile != nullptr) fFile->Release();
}

void VFileStream::CloseFile() {
    delete fDesc;
    fDesc = nullptr;
}

// ---- buffer

void VFileStream::AllocateEmptyBuffer(VSize inCapacity) {
    VSize capacity = inCapacity;
    uint8_t* block = nullptr;
    while (capacity > 0) {
        block = static_cast<uint8_t*>(VMemory::NewPtr(capacity, kMemTagFileStream));
        if (block != nullptr || capacity <= 1) break;
        capacity /= 2;
    }
    fBuffer = block;
    fBufferCapacity = block != nullptr ? capacity : 0;
    fBufferPos = 0;
    fBufferCount = 0;
}

void VFileStream::ReleaseBuffer() {
    VMemory::DisposePtr(fBuffer);
    fBuffer = nullptr;
    fBufferPos = 0;
    fBufferCount = 0;
    fBufferCapacity = 0;
}

void VFileStream::AllocateBuffer(VSize inSize) {
    if (fBuffer == nullptr) AllocateEmptyBuffer(inSize != 0 && inSize < fWantedBufferSize ? inSize : fWantedBufferSize);
    fBufferPos = 0;
    fBufferCount = 0;
}

void VFileStream::SetBufferSize(VSize inSize) {
    if (IsWriting()) Flush();
    ReleaseBuffer();
    fWantedBufferSize = inSize;
    if (IsReading())
        AllocateEmptyBuffer(Capped(fSize != 0 && VSize(fSize) < inSize ? VSize(fSize) : inSize));
    else if (IsWriting())
        AllocateEmptyBuffer(Capped(inSize));
}

// ---- opening and closing

VError VFileStream::DoOpenReading() {
    if (fFile == nullptr) return Throw(VE_STREAM_NO_FILE);
    if (fDesc == nullptr) {
        VError err = fFile->Open(FA_READ, &fDesc, FO_ReadAhead);
        if (err != VE_OK) return err;
    }
    fSize = fDesc->GetSize();
    if (fBuffer == nullptr) {
        // A small file is read with a buffer no larger than itself.
        if (fSize < kLargeFile)
            AllocateEmptyBuffer(fSize != 0 && VSize(fSize) < fWantedBufferSize ? VSize(fSize) : fWantedBufferSize);
        else
            AllocateEmptyBuffer(Capped(fWantedBufferSize));
    }
    fBufferPos = 0;
    fBufferCount = 0;
    return VE_OK;
}

VError VFileStream::DoOpenWriting() {
    if (fFile == nullptr) return Throw(VE_STREAM_NO_FILE);
    if (fDesc != nullptr) return Throw(VE_STREAM_CANNOT_WRITE);
    // Truncation means a new content: it is written beside the file and replaces it whole when
    // the stream closes, so that a crash on the way leaves the old content.
    VError err = (fOpenOptions & FO_Overwrite) ? fFile->OpenReplacement(FA_SHARED, &fDesc, fOpenOptions)
                                                : fFile->Open(FA_SHARED, &fDesc, fOpenOptions);
    if (err != VE_OK) return err;
    fSize = fDesc->GetSize();
    if (fBuffer == nullptr) AllocateEmptyBuffer(Capped(fWantedBufferSize));
    fBufferPos = 0;
    fBufferCount = 0;
    return VE_OK;
}

VError VFileStream::DoCloseReading() {
    ReleaseBuffer();
    CloseFile();
    return VE_OK;
}

VError VFileStream::DoCloseWriting(bool inSetSize) {
    // The base flushed before: what is left in the buffer was already written.
    ReleaseBuffer();
    VError err = VE_OK;
    if (inSetSize && fDesc != nullptr) err = fDesc->SetSize(fSize);
    // A replacement takes the file's place only when everything before went well.
    if (err == VE_OK && GetLastError() == VE_OK && fDesc != nullptr) err = fDesc->CommitReplacement();
    CloseFile();
    return err;
}

// ---- transfers

VError VFileStream::DoGetData(void* outData, VSize* ioLength) {
    const VSize asked = *ioLength;
    const int64_t pos = GetPos();
    uint8_t* out = static_cast<uint8_t*>(outData);
    VSize copied = 0;

    if (fBufferCount != 0 && pos >= fBufferPos && pos < fBufferPos + int64_t(fBufferCount)) {
        VSize inBuffer = VSize(fBufferPos + int64_t(fBufferCount) - pos);
        copied = asked < inBuffer ? asked : inBuffer;
        std::memcpy(out, fBuffer + (pos - fBufferPos), copied);
        if (copied == asked) return VE_OK;
    }

    VError err = VE_OK;
    const VSize rest = asked - copied;
    const int64_t next = pos + int64_t(copied);
    if (rest > fBufferCapacity) {
        VSize got = 0;
        err = fDesc->GetData(out + copied, rest, next, &got);
        copied += got;
    } else {
        int64_t left = fSize > next ? fSize - next : 0;
        fBufferPos = next;
        fBufferCount = VSize(left) < fBufferCapacity ? VSize(left) : fBufferCapacity;
        VSize got = 0;
        if (fBufferCount != 0) err = fDesc->GetData(fBuffer, fBufferCount, next, &got);
        fBufferCount = got;
        VSize take = rest < got ? rest : got;
        if (take != 0) std::memcpy(out + copied, fBuffer, take);
        copied += take;
    }
    *ioLength = copied;
    if (copied < asked) return VE_STREAM_EOF;
    return err == VE_STREAM_EOF ? VE_OK : err;
}

VError VFileStream::WriteBuffer() {
    if (fBufferCount == 0) return VE_OK;
    VError err = fDesc->PutData(fBuffer, fBufferCount, fBufferPos);
    fBufferCount = 0;
    return err;
}

VError VFileStream::DoPutData(const void* inData, VSize inLength) {
    const uint8_t* data = static_cast<const uint8_t*>(inData);
    const int64_t pos = GetPos();
    VError err = VE_OK;
    VSize stored = 0;

    if (fBufferCount != 0 && pos >= fBufferPos && pos <= fBufferPos + int64_t(fBufferCount)) {
        VSize offset = VSize(pos - fBufferPos);
        VSize room = fBufferCapacity - offset;
        stored = inLength < room ? inLength : room;
        if (stored != 0) std::memcpy(fBuffer + offset, data, stored);
        if (offset + stored > fBufferCount) fBufferCount = offset + stored;
    }
    if (stored < inLength) {
        // Outside the buffered bytes, or they are full: they go to the file first.
        err = WriteBuffer();
        VSize rest = inLength - stored;
        int64_t restPos = pos + int64_t(stored);
        if (err == VE_OK) {
            if (rest < fBufferCapacity) {
                std::memcpy(fBuffer, data + stored, rest);
                fBufferPos = restPos;
                fBufferCount = rest;
            } else {
                err = fDesc->PutData(data + stored, rest, restPos);
            }
        }
    }
    if (err == VE_OK && pos + int64_t(inLength) > fSize) fSize = pos + int64_t(inLength);
    return err;
}

VError VFileStream::DoFlush() {
    VError err = WriteBuffer();
    VError flushErr = fDesc->Flush();
    fBufferPos = GetPos();
    return err != VE_OK ? err : flushErr;
}

VError VFileStream::DoSetPos(int64_t inPosition) {
    if (IsWriting()) {
        VError err = VE_OK;
        if (fBufferCount != 0 && inPosition > fBufferPos + int64_t(fBufferCount)) err = WriteBuffer();
        if (err == VE_OK && inPosition > fSize) {
            err = fDesc->SetSize(inPosition);
            if (err == VE_OK) fSize = inPosition;
        }
        return err;
    }
    if (inPosition > fSize) return Throw(VE_STREAM_EOF);
    return VE_OK;
}

VError VFileStream::DoSetSize(int64_t inSize) {
    if (fBufferCount != 0) {
        if (fBufferPos >= inSize)
            fBufferCount = 0;
        else if (fBufferPos + int64_t(fBufferCount) > inSize)
            fBufferCount = VSize(inSize - fBufferPos);
    }
    VError err = fDesc->SetSize(inSize);
    if (err == VE_OK) fSize = inSize;
    return err;
}

}  // namespace nuxo
