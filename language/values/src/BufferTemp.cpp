// The growable byte buffer: pages of 4096 bytes in one legacy handle, a sticky error, optional
// byte swapping of multi-byte integers and UTF-16 units.
#include <cstring>
#include <utility>

#include "SwapDescriptions.h"
#include "ValuesInternal.h"
#include "bufferzq.h"
#include "nuxo/VString.h"

namespace {

void SwapUnits(void* data, int64_t count) {
    auto* p = static_cast<uint8_t*>(data);
    for (int64_t i = 0; i < count; ++i, p += 2) std::swap(p[0], p[1]);
}

// Makes room for n more bytes, growing by whole pages; false (the buffer in error) when the block
// cannot grow, including past the 32-bit sizes of handles.
bool Reserve(buffertemp* buffer, int64_t n) {
    if (int64_t(buffer->capacity) >= int64_t(buffer->length) + n) return true;
    int64_t wanted = (int64_t(buffer->capacity) + n + (kBuffPageSize - 1)) & ~int64_t(kBuffPageSize - 1);
    if (wanted > INT32_MAX || int64_t(buffer->length) + n > INT32_MAX) {
        buffer->error = kBuffMemoryFull;
        return false;
    }
    if (buffer->handleKind == 1)
        sethsize(buffer->handle, int32_t(wanted));
    else
        set2hsize(buffer->handle, int32_t(wanted));
    if (erreure != 0) {
        buffer->error = erreure;
        return false;
    }
    buffer->capacity = uint32_t(wanted);
    return true;
}

}  // namespace

uint8_t* AppendToBuff(buffertemp* buffer, int64_t n) {
    if (buffer->error != 0 || buffer->handle == nullptr) return nullptr;
    if (!Reserve(buffer, n)) return nullptr;
    uint8_t* at = reinterpret_cast<uint8_t*>(*buffer->handle) + buffer->length;
    buffer->length += int32_t(n);
    return at;
}

namespace {

template <class T>
int16_t AddInteger(buffertemp* buffer, T value) {
    if (uint8_t* at = AppendToBuff(buffer, sizeof(T))) {
        if (buffer->swap) nuxo::VStream::SwapBytesInPlace(&value, sizeof(T));
        std::memcpy(at, &value, sizeof(T));
    }
    return buffer->error;
}

}  // namespace

const uint8_t* TakeFromBuff(buffertemp* buffer, int64_t count) {
    if (buffer->error != 0) return nullptr;
    if (count < 0 || int64_t(buffer->length) - buffer->position < count) {
        buffer->error = kBuffDataError;
        return nullptr;
    }
    const uint8_t* at = reinterpret_cast<const uint8_t*>(*buffer->handle) + buffer->position;
    buffer->position += int32_t(count);
    return at;
}

namespace {

template <class T>
T GetInteger(buffertemp* buffer, int16_t* outStatus) {
    T value = 0;
    if (const uint8_t* at = TakeFromBuff(buffer, sizeof(T))) {
        std::memcpy(&value, at, sizeof(T));
        if (buffer->swap) nuxo::VStream::SwapBytesInPlace(&value, sizeof(T));
    }
    if (outStatus != nullptr) *outStatus = buffer->error;
    return value;
}

}  // namespace

int16_t InitBufTempForWrite(buffertemp* buffer, bool swap, uint8_t handleKind) {
    buffer->handle = handleKind == 1 ? nouvhandle(int32_t(kBuffPageSize)) : nouv2handle(int32_t(kBuffPageSize));
    buffer->error = erreure;
    buffer->capacity = buffer->handle == nullptr ? 0 : kBuffPageSize;
    buffer->length = 0;
    buffer->position = 0;
    buffer->swap = swap ? 1 : 0;
    buffer->handleKind = handleKind;
    return buffer->error;
}

void InitBufTempForRead(buffertemp* buffer, bool swap, Handle block) { InitBufTempForReadFrom(buffer, swap, block, 0); }

void InitBufTempForReadFrom(buffertemp* buffer, bool swap, Handle block, int32_t position) {
    int32_t size = GetHandleSize(block);
    buffer->handle = block;
    buffer->capacity = uint32_t(size);
    buffer->length = size;
    buffer->position = position < 0 ? 0 : position > size ? size : position;
    buffer->swap = swap ? 1 : 0;
    buffer->handleKind = 1;
    buffer->error = 0;
}

void KillBuff(buffertemp* buffer) {
    if (buffer->handle == nullptr) return;
    effhandle(&buffer->handle);
    buffer->capacity = 0;
    buffer->length = 0;
    buffer->position = 0;
}

Handle GetBuffHandle(buffertemp* buffer) {
    if (buffer->handle == nullptr) return nullptr;
    if (buffer->handleKind == 1)
        sethsize(buffer->handle, buffer->length);
    else
        set2hsize(buffer->handle, buffer->length);
    buffer->capacity = uint32_t(GetHandleSize(buffer->handle));
    return buffer->handle;
}

Handle GrabHandle(buffertemp* buffer) {
    Handle h = GetBuffHandle(buffer);
    buffer->handle = nullptr;
    return h;
}

uint8_t* GetBuffPtr(const buffertemp* buffer) { return reinterpret_cast<uint8_t*>(HandleData(buffer->handle)); }
int32_t GetBuffLen(const buffertemp* buffer) { return buffer->length; }
int32_t GetBuffPos(const buffertemp* buffer) { return buffer->position; }
void BuffUnlock(buffertemp*) {}

int16_t AddToBuff(buffertemp* buffer, const void* bytes, int32_t count) {
    if (count <= 0) return buffer->error;
    if (uint8_t* at = AppendToBuff(buffer, count)) std::memcpy(at, bytes, size_t(count));
    return buffer->error;
}

int16_t AddCStrToBuff(buffertemp* buffer, const char* text) {
    size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length > size_t(INT32_MAX)) {
        if (buffer->error == 0) buffer->error = kBuffMemoryFull;
        return buffer->error;
    }
    return AddToBuff(buffer, text, int32_t(length));
}

int16_t AddVStringToBuff(buffertemp* buffer, const nuxo::VString& text) {
    int64_t room = 3 * int64_t(text.GetLength());
    if (room == 0 || buffer->error != 0 || buffer->handle == nullptr) return 0;
    if (!Reserve(buffer, room)) return 0;
    uint8_t* at = reinterpret_cast<uint8_t*>(*buffer->handle) + buffer->length;
    nuxo::VSize written = text.ToBlock(at, nuxo::VSize(room), nuxo::VTC_UTF_8, false, false);
    buffer->length += int32_t(written);
    return 0;
}

int16_t AddVStringToBuff_unicode(buffertemp* buffer, const VInlineStringRecord& text) {
    int32_t count = text.buffer == nullptr ? 0 : text.length;
    AddLongToBuff(buffer, count);
    if (count <= 0) return buffer->error;
    if (uint8_t* at = AppendToBuff(buffer, 2 * int64_t(count))) {
        std::memcpy(at, text.buffer, 2 * size_t(count));
        if (buffer->swap) SwapUnits(at, count);
    }
    return buffer->error;
}

int16_t AddShortToBuff(buffertemp* buffer, int16_t value) { return AddInteger(buffer, value); }
int16_t AddLongToBuff(buffertemp* buffer, int32_t value) { return AddInteger(buffer, value); }
int16_t AddLong8ToBuff(buffertemp* buffer, int64_t value) { return AddInteger(buffer, value); }

int16_t GetFromBuf(buffertemp* buffer, void* destination, int32_t count) {
    if (buffer->error != 0 || count <= 0) return buffer->error;
    if (const uint8_t* at = TakeFromBuff(buffer, count)) std::memcpy(destination, at, size_t(count));
    return buffer->error;
}

int16_t GetStrFromBuf(buffertemp* buffer, uint8_t* pascalString) {
    const uint8_t* length = TakeFromBuff(buffer, 1);
    if (length == nullptr) return buffer->error;
    if (const uint8_t* at = TakeFromBuff(buffer, *length)) {
        pascalString[0] = *length;
        std::memcpy(pascalString + 1, at, *length);
    }
    return buffer->error;
}

int16_t GetStructFromBuf(buffertemp* buffer, void* destination, int32_t count, int16_t structureKind) {
    if (GetFromBuf(buffer, destination, count) == 0 && buffer->swap && count > 0)
        SwapBytes2(structureKind, destination, 0, nullptr, count);
    return buffer->error;
}

int16_t GetShortFromBuf(buffertemp* buffer, int16_t* outStatus) { return GetInteger<int16_t>(buffer, outStatus); }
int32_t GetLongFromBuf(buffertemp* buffer, int16_t* outStatus) { return GetInteger<int32_t>(buffer, outStatus); }

void GetVStringFromBuff_unicode(buffertemp* buffer, VInlineStringRecord& text, int16_t* outStatus) {
    int16_t status = 0;
    int32_t count = GetLongFromBuf(buffer, &status);
    UniChar* units = nullptr;
    if (status == 0 && count < 0) {
        status = kBuffMemoryFull;
    } else if (status == 0 && count > 0) {
        // Checked before allocating: a count never asks for more than the bytes that follow.
        if (int64_t(buffer->length) - buffer->position < 2 * int64_t(count)) {
            buffer->error = kBuffDataError;
            status = kBuffDataError;
        } else if ((units = NewInlineStringBuffer(count)) == nullptr) {
            status = kBuffMemoryFull;
        } else {
            std::memcpy(units, TakeFromBuff(buffer, 2 * int64_t(count)), 2 * size_t(count));
            if (buffer->swap) SwapUnits(units, count);
        }
    }
    ReleaseInlineStringBuffer(text);
    text.buffer = units;
    text.length = units == nullptr ? 0 : count;
    text.capacity = units == nullptr ? 0 : uint32_t(count);
    if (outStatus != nullptr) *outStatus = status;
}

int16_t CReadBufferHandle::ReadShort() { return GetShortFromBuf(&fBuffer, nullptr); }
int32_t CReadBufferHandle::ReadLong() { return GetLongFromBuf(&fBuffer, nullptr); }

int32_t CReadBufferHandle::Read(void* destination, int32_t count) {
    if (count <= 0) return count;
    return GetFromBuf(&fBuffer, destination, count) == 0 ? count : 0;
}

BufferTempOutputStream::BufferTempOutputStream(buffertemp* buffer) : fBuffer(buffer) {
    OpenWriting();
    SetWriteOnly(true);
}

BufferTempOutputStream::~BufferTempOutputStream() {
    if (IsWriting()) CloseWriting(false);
}

nuxo::VError BufferTempOutputStream::DoPutData(const void* data, nuxo::VSize length) {
    if (fBuffer == nullptr) return nuxo::VE_OK;
    if (fBuffer->error != 0 || length > nuxo::VSize(INT32_MAX)) return nuxo::VE_FILE_CANNOT_WRITE;
    return AddToBuff(fBuffer, data, int32_t(length)) == 0 ? nuxo::VE_OK : nuxo::VE_FILE_CANNOT_WRITE;
}
