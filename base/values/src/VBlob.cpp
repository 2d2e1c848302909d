// Blobs: the owned buffer, the read-only view, their pointer and stream forms and the kind's info.
// Counts read from a stream or a pointer form are checked before room is taken: a negative count,
// or one larger than the bytes left, leaves the blob empty and stops the stream.
#include "nuxo/VBlob.h"

#include <algorithm>
#include <climits>

#include "nuxo/VErrorBase.h"
#include "nuxo/VStream.h"

namespace nuxo {

namespace {

inline int32_t ReadCount(const void* ptr) {
    int32_t count;
    memcpy(&count, ptr, sizeof(count));
    return count;
}

VError Fail(VError error) {
    _ThrowError(error);
    return error;
}

}  // namespace

const VBlob_info VBlob::sInfo;

// ---- the abstract blob

const VValueInfo* VBlob::GetValueInfo() const { return &sInfo; }

void VBlob::Clear() { FromData(nullptr, 0); }

void* VBlob::LoadFromPtr(const void*, bool) { return nullptr; }

void* VBlob::WriteToPtr(void*, bool, VSize) const { return nullptr; }

VSize VBlob::GetFullSpaceOnDisk(uint64_t&) const { return GetSize(); }

bool VBlob::CanBeEvaluated() const { return false; }

void VBlob::DoNullChanged() {
    if (IsNull()) SetSize(0);
}

void VBlob::GetValue(VValueSingle&) const {}

void VBlob::FromValue(const VValueSingle&) {}

CompareResult VBlob::CompareTo(const VValueSingle&, bool) const { return CR_UNRELEVANT; }

VError VBlob::FromData(const void* data, VSize count) {
    VError err = SetSize(count);
    if (err == VE_OK && count != 0) err = PutData(data, count, 0);
    return err;
}

// ---- the owned buffer

VBlobWithPtr::VBlobWithPtr() = default;

VBlobWithPtr::VBlobWithPtr(const void* data, VSize size) {
    if (size > 0) fBuffer.SetData(data, size);
}

VBlobWithPtr::VBlobWithPtr(const VBlobWithPtr& other) : VBlob(other) {
    if (!fBuffer.SetData(other.GetDataPtr(), other.GetSize())) fBuffer.SetSize(0);
    fFlags |= kDirtyFlag;
}

VBlobWithPtr::VBlobWithPtr(const VBlob& other) : VBlob(other) {
    VSize size = other.IsNull() ? 0 : other.GetSize();
    if (size > 0 && fBuffer.SetSize(size)) other.GetData(fBuffer.GetDataPtr(), size);
    fFlags |= kDirtyFlag;
}

VBlobWithPtr::~VBlobWithPtr() = default;

VValue* VBlobWithPtr::Clone() const { return new VBlobWithPtr(*this); }

VSize VBlobWithPtr::GetSpace(uint64_t&, VSize) const { return GetSize() + sizeof(int32_t); }

VError VBlobWithPtr::SetSize(VSize size) {
    VSize old = GetSize();
    if (!fBuffer.SetSize(size)) return Fail(VE_MEMORY_FULL);
    // A grown buffer holds whatever the allocator gave: never let that be read.
    if (size > old) memset(static_cast<uint8_t*>(fBuffer.GetDataPtr()) + old, 0, size - old);
    return VE_OK;
}

VError VBlobWithPtr::GetData(void* outData, VSize count, VSize offset, VSize* outCount) const {
    VSize size = GetSize();
    VSize copied = offset < size ? std::min(count, size - offset) : 0;
    if (copied > 0) memcpy(outData, static_cast<const uint8_t*>(fBuffer.GetDataPtr()) + offset, copied);
    if (outCount != nullptr) *outCount = copied;
    return copied < count ? Fail(VE_STREAM_EOF) : VE_OK;
}

VError VBlobWithPtr::PutData(const void* data, VSize count, VSize offset) {
    SetNull(false);
    fFlags |= kDirtyFlag;
    VSize size = GetSize();
    VSize end = offset + count;
    if (end < offset) return Fail(VE_MEMORY_FULL);
    if (end > fBuffer.GetAllocatedSize() && !fBuffer._EnlargeAmortized(end)) return Fail(VE_MEMORY_FULL);
    uint8_t* bytes = static_cast<uint8_t*>(fBuffer.GetDataPtr());
    if (offset > size) memset(bytes + size, 0, offset - size);
    if (count > 0) memmove(bytes + offset, data, count);
    if (end > size) fBuffer.SetDataSize(end);
    return VE_OK;
}

VError VBlobWithPtr::FromData(const void* data, VSize count) {
    SetNull(false);
    fFlags |= kDirtyFlag;
    return fBuffer.SetData(data, count) ? VE_OK : Fail(VE_MEMORY_FULL);
}

bool VBlobWithPtr::FromValueSameKind(const VValue* other) {
    const VBlob* blob = dynamic_cast<const VBlob*>(other);
    if (blob == nullptr) return false;
    if (blob == this) return true;
    VSize size = blob->GetSize();
    bool copied = true;
    if (const VBlobWithPtr* owned = dynamic_cast<const VBlobWithPtr*>(blob)) {
        copied = fBuffer.SetData(owned->GetDataPtr(), size);
    } else {
        copied = fBuffer.SetSize(size) && (size == 0 || blob->GetData(fBuffer.GetDataPtr(), size) == VE_OK);
    }
    SetNull(blob->IsNull());
    fFlags |= kDirtyFlag;
    return copied && GetSize() == size;
}

void VBlobWithPtr::GetValue(VValueSingle& outValue) const {
    VBlob* target = dynamic_cast<VBlob*>(&outValue);
    if (target != nullptr && target != this) target->FromData(GetDataPtr(), GetSize());
}

void VBlobWithPtr::FromValue(const VValueSingle& value) {
    Clear();
    if (const VBlob* blob = dynamic_cast<const VBlob*>(&value)) {
        if (blob == this) return;
        VSize size = blob->GetSize();
        if (size > 0 && SetSize(size) == VE_OK && blob->GetData(fBuffer.GetDataPtr(), size) != VE_OK) SetSize(0);
    }
}

void* VBlobWithPtr::LoadFromPtr(const void* ptr, bool) {
    int32_t count = std::max(ReadCount(ptr), int32_t(0));
    const uint8_t* bytes = static_cast<const uint8_t*>(ptr) + sizeof(int32_t);
    FromData(bytes, VSize(count));
    return const_cast<uint8_t*>(bytes + count);
}

void* VBlobWithPtr::WriteToPtr(void* ptr, bool, VSize) const {
    int32_t count = int32_t(GetSize());
    memcpy(ptr, &count, sizeof(count));
    uint8_t* bytes = static_cast<uint8_t*>(ptr) + sizeof(int32_t);
    if (count > 0) memcpy(bytes, fBuffer.GetDataPtr(), VSize(count));
    return bytes + count;
}

VError VBlobWithPtr::WriteToStream(VStream* stream, int32_t) const {
    VSize size = GetSize();
    // The form's count is 32 bits: a larger blob cannot be written.
    if (size > VSize(INT32_MAX)) return stream->SetError(VE_STREAM_CANNOT_WRITE);
    stream->Put<int32_t>(int32_t(size));
    if (size > 0) stream->PutData(fBuffer.GetDataPtr(), size);
    return stream->GetLastError();
}

VError VBlobWithPtr::ReadFromStream(VStream* stream, int32_t) {
    int32_t count = 0;
    if (stream->Get(&count) != VE_OK) {
        fBuffer.SetSize(0);
        return stream->GetLastError();
    }
    if (count < 0) {
        fBuffer.SetSize(0);
        return stream->SetError(VE_STREAM_BAD_SIGNATURE);
    }
    if (count > stream->GetBytesLeft()) {
        fBuffer.SetSize(0);
        return stream->SetError(VE_STREAM_EOF);
    }
    if (SetSize(VSize(count)) != VE_OK) return stream->SetError(VE_MEMORY_FULL);
    if (count > 0 && stream->GetData(fBuffer.GetDataPtr(), VSize(count)) != VE_OK) fBuffer.SetSize(0);
    return stream->GetLastError();
}

// ---- the read-only view

VConstBlobWithPtr::VConstBlobWithPtr(const void* data, VSize size)
    : fData(static_cast<const uint8_t*>(data)), fSize(data != nullptr ? size : 0) {}

VConstBlobWithPtr::VConstBlobWithPtr(const VConstBlobWithPtr& other)
    : VBlob(other), fData(other.fData), fSize(other.fSize) {
    fFlags |= kDirtyFlag;
}

VValue* VConstBlobWithPtr::Clone() const { return new VConstBlobWithPtr(*this); }

VSize VConstBlobWithPtr::GetSpace(uint64_t&, VSize) const { return fSize + sizeof(int32_t); }

void VConstBlobWithPtr::DoNullChanged() {}

VError VConstBlobWithPtr::GetData(void* outData, VSize count, VSize offset, VSize* outCount) const {
    VSize copied = offset < fSize ? std::min(count, fSize - offset) : 0;
    if (copied > 0) memcpy(outData, fData + offset, copied);
    if (outCount != nullptr) *outCount = copied;
    return copied < count ? Fail(VE_STREAM_EOF) : VE_OK;
}

VError VConstBlobWithPtr::SetSize(VSize) { return Fail(VE_STREAM_CANNOT_WRITE); }

VError VConstBlobWithPtr::PutData(const void*, VSize, VSize) { return Fail(VE_STREAM_CANNOT_WRITE); }

VError VConstBlobWithPtr::FromData(const void*, VSize) { return Fail(VE_STREAM_CANNOT_WRITE); }

VError VConstBlobWithPtr::ReadFromStream(VStream*, int32_t) { return Fail(VE_STREAM_CANNOT_WRITE); }

void VConstBlobWithPtr::FromValue(const VValueSingle&) {}

void VConstBlobWithPtr::GetValue(VValueSingle& outValue) const {
    VBlob* target = dynamic_cast<VBlob*>(&outValue);
    if (target != nullptr && target != this) target->FromData(fData, fSize);
}

void* VConstBlobWithPtr::LoadFromPtr(const void* ptr, bool) {
    return const_cast<uint8_t*>(static_cast<const uint8_t*>(ptr) + sizeof(int32_t) +
                                std::max(ReadCount(ptr), int32_t(0)));
}

bool VConstBlobWithPtr::FromValueSameKind(const VValue* other) {
    const VConstBlobWithPtr* view = dynamic_cast<const VConstBlobWithPtr*>(other);
    if (view == nullptr) return false;
    fData = view->fData;
    fSize = view->fSize;
    fFlags = uint8_t((fFlags & ~kNullFlag) | (view->fFlags & kNullFlag) | kDirtyFlag);
    return true;
}

void* VConstBlobWithPtr::WriteToPtr(void* ptr, bool, VSize) const {
    int32_t count = int32_t(fSize);
    memcpy(ptr, &count, sizeof(count));
    uint8_t* bytes = static_cast<uint8_t*>(ptr) + sizeof(int32_t);
    if (count > 0) memcpy(bytes, fData, VSize(count));
    return bytes + count;
}

VError VConstBlobWithPtr::WriteToStream(VStream* stream, int32_t) const {
    if (fSize > VSize(INT32_MAX)) return stream->SetError(VE_STREAM_CANNOT_WRITE);
    stream->Put<int32_t>(int32_t(fSize));
    if (fSize > 0) stream->PutData(fData, fSize);
    return stream->GetLastError();
}

// ---- the kind's info

VValue* VBlob_info::LoadFromPtr(const void* ptr, bool) const {
    VBlobWithPtr* blob = new VBlobWithPtr();
    blob->LoadFromPtr(ptr);
    return blob;
}

void* VBlob_info::ByteSwapPtr(void* ptr, bool fromNative) const {
    uint32_t raw;
    memcpy(&raw, ptr, sizeof(raw));
    uint32_t swapped = __builtin_bswap32(raw);
    memcpy(ptr, &swapped, sizeof(swapped));
    int32_t count = std::max(int32_t(fromNative ? raw : swapped), int32_t(0));
    return static_cast<uint8_t*>(ptr) + sizeof(int32_t) + count;
}

VSize VBlob_info::GetSizeOfValueDataPtr(const void* ptr) const {
    return sizeof(int32_t) + VSize(std::max(ReadCount(ptr), int32_t(0)));
}

}  // namespace nuxo
