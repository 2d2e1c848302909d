// The common base of value arrays: exact-size storage, counting, insertion and deletion, copies,
// appends and the shared parts of the stream forms. Every change of the count resizes the block to
// the exact size the elements need; bytes a resize adds are zero.
#include "nuxo/VArrayValue.h"

#include <climits>
#include <cstring>
#include <typeinfo>

#include "nuxo/VMemory.h"
#include "nuxo/VStream.h"
#include "nuxo/VString.h"

namespace nuxo {

VArrayValue::~VArrayValue() { VMemory::DisposePtr(fData); }

void* VArrayValue::LoadFromPtr(const void* ptr, bool) { return const_cast<void*>(ptr); }

void* VArrayValue::WriteToPtr(void* ptr, bool, VSize) const { return ptr; }

uint8_t* VArrayValue::LockAndGetData() const { return fData; }

void VArrayValue::UnlockData() const {}

bool VArrayValue::_ResizeData(int64_t bytes) {
    if (bytes < 0 || bytes > INT32_MAX) return false;
    if (bytes == fDataSize && (fData != nullptr || bytes == 0)) return true;
    if (bytes == 0) {
        VMemory::DisposePtr(fData);
        fData = nullptr;
        fDataSize = 0;
        return true;
    }
    uint8_t* block = fData == nullptr
                         ? static_cast<uint8_t*>(VMemory::NewPtrClear(VSize(bytes), kMemTagValueArray))
                         : static_cast<uint8_t*>(VMemory::SetPtrSize(fData, VSize(bytes)));
    if (block == nullptr) return false;
    if (fData != nullptr && bytes > fDataSize) memset(block + fDataSize, 0, VSize(bytes - fDataSize));
    fData = block;
    fDataSize = int32_t(bytes);
    return true;
}

bool VArrayValue::SetDataSize(int32_t bytes) { return _ResizeData(bytes); }

bool VArrayValue::SetCount(int32_t count) {
    if (count == fCount) return true;
    if (count < 0) count = 0;
    if (count < fCount) DeleteElements(count, fCount - count);
    if (!_ResizeData(_DataSizeFor(count))) return false;
    fCount = count;
    return true;
}

bool VArrayValue::Insert(int32_t index, int32_t count) {
    if (index < 1 || index > fCount + 1 || count < 0 || int64_t(fCount) + count > INT32_MAX) return false;
    int32_t old = fCount;
    if (!SetCount(old + count)) return false;
    if (index <= old) MoveElements(index - 1, index - 1 + count, old - index + 1);
    // The slots opened still hold what moved up: zeroing them leaves each object with one element.
    InitElements(index - 1, count);
    return true;
}

void VArrayValue::Delete(int32_t index, int32_t count) {
    if (fData == nullptr || count < 1 || index < 1 || int64_t(index) + count - 1 > fCount) return;
    DeleteElements(index - 1, count);
    int32_t following = fCount - (index - 1 + count);
    if (following > 0) MoveElements(index - 1 + count, index - 1, following);
    fCount -= count;
    _ResizeData(_DataSizeFor(fCount));  // shrinking: a failure keeps the larger block
}

void VArrayValue::MoveElements(int32_t from, int32_t to, int32_t count) {
    if (from < 0 || to < 0 || count <= 0 || from == to || int64_t(from) + count > fCount ||
        int64_t(to) + count > fCount)
        return;
    uint8_t* data = LockAndGetData();
    memmove(data + int64_t(to) * fElementSize, data + int64_t(from) * fElementSize, VSize(count) * VSize(fElementSize));
    UnlockData();
}

void VArrayValue::DeleteElements(int32_t, int32_t) {}

void VArrayValue::InitElements(int32_t first, int32_t count) {
    if (first < 0 || count <= 0 || int64_t(first) + count > fCount) return;
    uint8_t* data = LockAndGetData();
    memset(data + int64_t(first) * fElementSize, 0, VSize(count) * VSize(fElementSize));
    UnlockData();
}

bool VArrayValue::Copy(const VArrayValue& source) {
    if (&source == this) return true;
    // Elements of another kind have another size and meaning: copying their bytes would make them
    // read outside the storage.
    if (typeid(source) != typeid(*this)) {
        SetCount(0);
        return false;
    }
    return _CopyStorage(source);
}

bool VArrayValue::_CopyStorage(const VArrayValue& source) {
    if (fCount > 0) SetCount(0);
    fElementSize = source.fElementSize;
    if (!_ResizeData(source.fDataSize)) {
        SetCount(0);
        return false;
    }
    fCount = source.fCount;
    if (fDataSize > 0) {
        memcpy(LockAndGetData(), source.LockAndGetData(), VSize(fDataSize));
        source.UnlockData();
        UnlockData();
    }
    return true;
}

// ---- appending

int32_t VArrayValue::AppendBoolean(uint8_t value) {
    if (Insert(fCount + 1, 1)) FromBoolean(value, fCount);
    return fCount;
}

int32_t VArrayValue::AppendByte(char value) {
    if (Insert(fCount + 1, 1)) FromByte(value, fCount);
    return fCount;
}

int32_t VArrayValue::AppendWord(int16_t value) {
    if (Insert(fCount + 1, 1)) FromWord(value, fCount);
    return fCount;
}

int32_t VArrayValue::AppendLong(int32_t value) {
    if (Insert(fCount + 1, 1)) FromLong(value, fCount);
    return fCount;
}

int32_t VArrayValue::AppendLong8(int64_t value) {
    if (Insert(fCount + 1, 1)) FromLong8(value, fCount);
    return fCount;
}

int32_t VArrayValue::AppendReal(double value) {
    if (Insert(fCount + 1, 1)) FromReal(value, fCount);
    return fCount;
}

int32_t VArrayValue::AppendString(const VString& value) {
    if (Insert(fCount + 1, 1)) FromString(value, fCount);
    return fCount;
}

int32_t VArrayValue::AppendDuration(const VDuration& value) {
    if (Insert(fCount + 1, 1)) FromDuration(value, fCount);
    return fCount;
}

int32_t VArrayValue::AppendTime(const VTime& value) {
    if (Insert(fCount + 1, 1)) FromTime(value, fCount);
    return fCount;
}

VValueSingle* VArrayValue::_CloneByKind(int32_t index) const {
    VValue* made = NewValueFromValueKind(GetElemValueKind());
    VValueSingle* value = made != nullptr ? made->IsVValueSingle() : nullptr;
    if (value == nullptr) {
        delete made;
        return nullptr;
    }
    value->SetNull(false);
    GetValue(*value, index);
    return value;
}

// ---- stream forms

void VArrayValue::_WriteHeader(VStream* stream, int32_t parameter) const {
    if (parameter == kArrayKindWordParameter) stream->Put<uint32_t>(GetValueKind());
    stream->Put<int32_t>(fCount);
}

bool VArrayValue::_ReadCount(VStream* stream, int64_t minBytes, int32_t* outCount) {
    int32_t count = 0;
    *outCount = 0;
    if (stream->Get(&count) != VE_OK) {
        SetCount(0);
        return false;
    }
    VError err = VE_OK;
    if (count < 0)
        err = VE_STREAM_BAD_SIGNATURE;
    else if (int64_t(count) * minBytes > stream->GetBytesLeft())
        err = VE_STREAM_EOF;
    else if (!SetCount(0) || !SetCount(count))
        err = VE_MEMORY_FULL;
    if (err != VE_OK) {
        SetCount(0);
        stream->SetError(err);
        return false;
    }
    *outCount = count;
    return true;
}

// ---- the kinds' infos, registered in kind order

namespace {

const VValueInfo_array<VArrayBoolean, VK_ARRAY_BOOLEAN, uint8_t> sBooleanInfo;
const VValueInfo_array<VArrayByte, VK_ARRAY_BYTE, char> sByteInfo;
const VValueInfo_array<VArrayWord, VK_ARRAY_WORD, int16_t> sWordInfo;
const VValueInfo_array<VArrayLong, VK_ARRAY_LONG, int32_t> sLongInfo;
const VValueInfo_array<VArrayLong8, VK_ARRAY_LONG8, int64_t> sLong8Info;
const VValueInfo_array<VArrayReal, VK_ARRAY_REAL, double> sRealInfo;
const VValueInfo_array<VArrayTime, VK_ARRAY_TIME, uint64_t> sTimeInfo;
const VValueInfo_array<VArrayDuration, VK_ARRAY_DURATION, int64_t> sDurationInfo;
const VValueInfo_array<VArrayString, VK_ARRAY_STRING, char> sStringInfo;
const VValueInfo_array<VArrayImage, VK_ARRAY_IMAGE, char> sImageInfo;
const VValueInfo_array<VArrayBlob, VK_ARRAY_BLOB, char> sBlobInfo;

}  // namespace

const VValueInfo* VArrayBoolean::GetValueInfo() const { return &sBooleanInfo; }
const VValueInfo* VArrayByte::GetValueInfo() const { return &sByteInfo; }
const VValueInfo* VArrayWord::GetValueInfo() const { return &sWordInfo; }
const VValueInfo* VArrayLong::GetValueInfo() const { return &sLongInfo; }
const VValueInfo* VArrayLong8::GetValueInfo() const { return &sLong8Info; }
const VValueInfo* VArrayReal::GetValueInfo() const { return &sRealInfo; }
const VValueInfo* VArrayTime::GetValueInfo() const { return &sTimeInfo; }
const VValueInfo* VArrayDuration::GetValueInfo() const { return &sDurationInfo; }
const VValueInfo* VArrayString::GetValueInfo() const { return &sStringInfo; }
const VValueInfo* VArrayImage::GetValueInfo() const { return &sImageInfo; }
const VValueInfo* VArrayBlob::GetValueInfo() const { return &sBlobInfo; }

}  // namespace nuxo
