// Blobs: the value kind 11, an uninterpreted run of bytes. VBlobWithPtr owns a growable buffer
// (writes past the end grow it by half, at most 1 MiB at a time, and zero-fill any gap);
// VConstBlobWithPtr is a read-only view of bytes somebody else owns and must outlive it.
// Blobs are never ordered: every comparison answers "not comparable".
#pragma once

#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VValue.h"

namespace nuxo {

class VBlob_info;

class VBlob : public VValueSingle {
public:
    using VValueSingle::VValueSingle;

    const VValueInfo* GetValueInfo() const override;
    // Empties the blob (FromData with no bytes).
    void Clear() override;
    // The concrete blobs have the pointer form; the base reads and writes nothing.
    void* LoadFromPtr(const void* ptr, bool refOnly = false) override;
    void* WriteToPtr(void* ptr, bool refOnly = false, VSize maxBytes = 0) const override;
    VSize GetSpace(uint64_t& ioScratch, VSize maxBytes = 0) const override = 0;
    VSize GetFullSpaceOnDisk(uint64_t& ioScratch) const override;
    VValue* Clone() const override = 0;
    bool CanBeEvaluated() const override;
    // A blob that becomes null is emptied.
    void DoNullChanged() override;
    void GetValue(VValueSingle& outValue) const override;
    void FromValue(const VValueSingle& value) override;
    CompareResult CompareTo(const VValueSingle& other, bool diacritical = false) const override;

    virtual VSize GetSize() const = 0;
    virtual VError SetSize(VSize size) = 0;
    // Copies up to count bytes from offset on; error 200 when fewer were there.
    virtual VError GetData(void* outData, VSize count, VSize offset = 0, VSize* outCount = nullptr) const = 0;
    virtual VError PutData(const void* data, VSize count, VSize offset = 0) = 0;
    virtual VError FromData(const void* data, VSize count);

    static const VBlob_info sInfo;
};

class VBlobWithPtr : public VBlob {
public:
    VBlobWithPtr();
    VBlobWithPtr(const void* data, VSize size);
    VBlobWithPtr(const VBlobWithPtr& other);
    // A copy of any blob's bytes.
    explicit VBlobWithPtr(const VBlob& other);
    VBlobWithPtr& operator=(const VBlobWithPtr&) = delete;
    ~VBlobWithPtr() override;

    VValue* Clone() const override;
    VSize GetSpace(uint64_t& ioScratch, VSize maxBytes = 0) const override;

    VSize GetSize() const override { return fBuffer.GetDataSize(); }
    // Exactly that size; bytes added are zero. Error 100 without memory.
    VError SetSize(VSize size) override;
    VError GetData(void* outData, VSize count, VSize offset = 0, VSize* outCount = nullptr) const override;
    // Grows the blob to offset + count when needed (the bytes between the old end and offset are
    // zero). Not null afterwards, even when memory failed (error 100, nothing copied).
    VError PutData(const void* data, VSize count, VSize offset = 0) override;
    VError FromData(const void* data, VSize count) override;
    // The bytes of the blob, or null when it is empty; valid until the next change.
    const void* GetDataPtr() const { return fBuffer.GetDataPtr(); }

    // Takes the bytes (and the null flag) of any blob.
    bool FromValueSameKind(const VValue* other) override;
    void GetValue(VValueSingle& outValue) const override;
    // Copies the bytes of any blob; other values leave the blob empty.
    void FromValue(const VValueSingle& value) override;

    // Pointer form: a native signed 32-bit count, then the bytes.
    void* LoadFromPtr(const void* ptr, bool refOnly = false) override;
    void* WriteToPtr(void* ptr, bool refOnly = false, VSize maxBytes = 0) const override;
    // Stream form: a signed 32-bit count in the stream's order, then the bytes.
    VError ReadFromStream(VStream* stream, int32_t parameter = 0) override;
    VError WriteToStream(VStream* stream, int32_t parameter = 0) const override;

private:
    VMemoryBuffer<1024, 2, 1048576> fBuffer;
};

class VConstBlobWithPtr : public VBlob {
public:
    VConstBlobWithPtr(const void* data, VSize size);
    VConstBlobWithPtr(const VConstBlobWithPtr& other);
    VConstBlobWithPtr& operator=(const VConstBlobWithPtr&) = delete;

    VValue* Clone() const override;
    VSize GetSpace(uint64_t& ioScratch, VSize maxBytes = 0) const override;
    // The view cannot be emptied: it stays when made null.
    void DoNullChanged() override;

    VSize GetSize() const override { return fSize; }
    VError GetData(void* outData, VSize count, VSize offset = 0, VSize* outCount = nullptr) const override;
    // Writing is refused with error 204.
    VError SetSize(VSize size) override;
    VError PutData(const void* data, VSize count, VSize offset = 0) override;
    VError FromData(const void* data, VSize count) override;
    VError ReadFromStream(VStream* stream, int32_t parameter = 0) override;
    void FromValue(const VValueSingle& value) override;
    void* LoadFromPtr(const void* ptr, bool refOnly = false) override;
    void GetValue(VValueSingle& outValue) const override;

    // Shares the bytes of another read-only blob.
    bool FromValueSameKind(const VValue* other) override;
    void* WriteToPtr(void* ptr, bool refOnly = false, VSize maxBytes = 0) const override;
    VError WriteToStream(VStream* stream, int32_t parameter = 0) const override;

    const void* GetDataPtr() const { return fData; }

private:
    const uint8_t* fData;
    VSize fSize;
};

class VBlob_info : public VValueInfo_default<VBlobWithPtr, VK_BLOB> {
public:
    VValue* LoadFromPtr(const void* ptr, bool refOnly = false) const override;
    // Swaps the count and leaves the bytes alone.
    void* ByteSwapPtr(void* ptr, bool fromNative) const override;
    VSize GetSizeOfValueDataPtr(const void* ptr) const override;
};

}  // namespace nuxo
