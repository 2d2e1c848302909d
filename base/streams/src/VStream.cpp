// The stream base: state machine, positions, byte transfers and byte order.
// Errors of the open/close state are pushed and returned; transfer errors are also kept as the
// stream's sticky error (ThrowAndStore), which only an opening, Flush or an unget clears.
#include "nuxo/VStream.h"

#include "nuxo/VCppMemMgr.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VProgressIndicator.h"
#include "nuxo/VValue.h"

namespace nuxo {

namespace {

constexpr VSize kCopyChunk = 4096;
constexpr int32_t kMemTagStream = int32_t(MakeOsType("stm "));

}  // namespace

VStream::VStream() = default;

VStream::~VStream() {
    // Destroying a stream does not close it: a concrete stream closes its medium itself.
    ReleaseConverters();
    if (fProgress != nullptr) fProgress->Release();
}

VError VStream::Throw(VError inError) {
    _ThrowError(inError);
    return inError;
}

VError VStream::ThrowAndStore(VError inError) {
    Throw(inError);
    fLastError = inError;
    return inError;
}

void VStream::SwapBytesInPlace(void* ioData, VSize inWidth) {
    switch (inWidth) {
        case 2: {
            uint16_t v;
            std::memcpy(&v, ioData, 2);
            v = __builtin_bswap16(v);
            std::memcpy(ioData, &v, 2);
            break;
        }
        case 4: {
            uint32_t v;
            std::memcpy(&v, ioData, 4);
            v = __builtin_bswap32(v);
            std::memcpy(ioData, &v, 4);
            break;
        }
        case 8: {
            uint64_t v;
            std::memcpy(&v, ioData, 8);
            v = __builtin_bswap64(v);
            std::memcpy(ioData, &v, 8);
            break;
        }
        default:
            break;
    }
}

// ---- opening and closing

VError VStream::OpenReading() {
    if (fIsReading || fIsWriting) {
        Throw(VE_STREAM_ALREADY_OPENED);
        return VE_STREAM_ALREADY_OPENED;
    }
    if (fWriteOnly) {
        Throw(VE_STREAM_CANNOT_READ);
        return VE_STREAM_CANNOT_READ;
    }
    if (!EnsureToUnicode()) {
        Throw(VE_STREAM_NO_TEXT_CONVERTER);
        return VE_STREAM_NO_TEXT_CONVERTER;
    }
    fPosition = 0;
    fLastError = DoOpenReading();
    if (fLastError != VE_OK) return fLastError;
    fIsReading = true;
    if (fProgress != nullptr) BeginProgress(DoGetSize(), "Reading From Stream");
    return VE_OK;
}

VError VStream::OpenReading(uint32_t inSignature) {
    VError err = OpenReading();
    if (err != VE_OK) return err;

    uint32_t value = 0;
    err = Get(&value);
    if (err == VE_OK) {
        if (value == inSignature) return VE_OK;
        if (__builtin_bswap32(value) == inSignature) {
            fNeedSwap = true;
            return VE_OK;
        }
    }
    if (fLastError == VE_OK) SetPos(0);
    Throw(VE_STREAM_BAD_SIGNATURE);
    return VE_STREAM_BAD_SIGNATURE;
}

VError VStream::OpenWriting() {
    if (fIsReading || fIsWriting) {
        Throw(VE_STREAM_ALREADY_OPENED);
        return VE_STREAM_ALREADY_OPENED;
    }
    if (fReadOnly) {
        Throw(VE_STREAM_CANNOT_WRITE);
        return VE_STREAM_CANNOT_WRITE;
    }
    if (!EnsureFromUnicode()) {
        Throw(VE_STREAM_NO_TEXT_CONVERTER);
        return VE_STREAM_NO_TEXT_CONVERTER;
    }
    fPosition = 0;
    fLastError = DoOpenWriting();
    if (fLastError != VE_OK) return fLastError;
    fIsWriting = true;
    if (fProgress != nullptr) BeginProgress(-1, "Writing to Stream");
    return VE_OK;
}

VError VStream::CloseReading() {
    if (!fIsReading) {
        Throw(VE_STREAM_CANNOT_READ);
        return VE_STREAM_CANNOT_READ;
    }
    VError err = DoCloseReading();
    if (fLastError == VE_OK) fLastError = err;
    if (fProgress != nullptr) EndProgress();
    fIsReading = false;
    return fLastError;
}

VError VStream::CloseWriting(bool inSetSize) {
    if (!fIsWriting) {
        Throw(VE_STREAM_CANNOT_WRITE);
        return VE_STREAM_CANNOT_WRITE;
    }
    if (fLastError == VE_OK) fLastError = DoFlush();
    // A medium that cannot take its final size must not close as if all went well.
    VError err = DoCloseWriting(inSetSize);
    if (fLastError == VE_OK) fLastError = err;
    if (fProgress != nullptr) EndProgress();
    fIsWriting = false;
    return fLastError;
}

VError VStream::SetError(VError inError) {
    if (fLastError == VE_OK && inError != VE_OK) ThrowAndStore(inError);
    return fLastError;
}

// ---- positions and sizes

int64_t VStream::GetBytesLeft() {
    int64_t size = DoGetSize();
    return size > fPosition ? size - fPosition : 0;
}

VError VStream::SetPos(int64_t inPosition) {
    if (fLastError != VE_OK) return fLastError;
    if (!fIsReading && !fIsWriting) return ThrowAndStore(VE_STREAM_NOT_OPENED);
    if (inPosition < 0) return ThrowAndStore(VE_STREAM_BEFORE_START);
    fLastError = DoSetPos(inPosition);
    if (fLastError == VE_OK) fPosition = inPosition;
    return fLastError;
}

VError VStream::SetPosByOffset(int64_t inOffset) {
    if (fLastError != VE_OK) return fLastError;
    if (!fIsReading && !fIsWriting) return ThrowAndStore(VE_STREAM_NOT_OPENED);
    if (inOffset < 0 && -inOffset > fPosition) return ThrowAndStore(VE_STREAM_BEFORE_START);
    int64_t newPos = fPosition + inOffset;
    fLastError = DoSetPos(newPos);
    if (fLastError == VE_OK) fPosition = newPos;
    return fLastError;
}

VError VStream::SetSize(int64_t inSize) {
    if (fLastError != VE_OK) return fLastError;
    if (!fIsWriting) return ThrowAndStore(VE_STREAM_CANNOT_WRITE);
    fLastError = DoSetSize(inSize);
    if (fLastError == VE_OK && inSize < fPosition) fPosition = inSize;
    return fLastError;
}

VError VStream::Flush() {
    if (!fIsWriting) {
        Throw(VE_STREAM_CANNOT_WRITE);
        return VE_STREAM_CANNOT_WRITE;
    }
    fLastError = DoFlush();
    return fLastError;
}

// ---- byte transfers

VError VStream::GetData(void* outData, VSize inLength, VSize* outCount) {
    if (outCount != nullptr) *outCount = 0;
    if (fLastError != VE_OK) return fLastError;
    if (!fIsReading) return ThrowAndStore(VE_STREAM_CANNOT_READ);

    VSize count = inLength;
    fLastError = DoGetData(outData, &count);
    fPosition += int64_t(count);
    if (outCount != nullptr) *outCount = count;
    if (inLength != 0 && fProgress != nullptr && !ReportProgress(int64_t(inLength)) && fLastError == VE_OK)
        ThrowAndStore(VE_STREAM_USER_ABORTED);
    return fLastError;
}

VError VStream::PutData(const void* inData, VSize inLength) {
    if (fLastError != VE_OK) return fLastError;
    if (!fIsWriting) return ThrowAndStore(VE_STREAM_CANNOT_WRITE);

    fLastError = DoPutData(inData, inLength);
    if (fLastError == VE_OK) {
        fPosition += int64_t(inLength);
        if (fProgress != nullptr && !ReportProgress(int64_t(inLength))) ThrowAndStore(VE_STREAM_USER_ABORTED);
    }
    return fLastError;
}

VError VStream::UngetData(const void* inData, VSize inLength) {
    if (fLastError != VE_OK && fLastError != VE_STREAM_EOF) return fLastError;
    if (inLength == 0) return fLastError;
    if (!fIsReading) return ThrowAndStore(VE_STREAM_CANNOT_READ);
    if (inLength > VSize(fPosition)) return ThrowAndStore(VE_STREAM_CANNOT_UNGET_DATA);
    fLastError = DoUngetData(inData, inLength);
    if (fLastError == VE_OK) fPosition -= int64_t(inLength);
    return fLastError;
}

VError VStream::PutContentInto(VStream* inDestination) {
    VError err = OpenReading();
    if (err != VE_OK) return err;

    int64_t size = DoGetSize();
    err = SetPos(0);
    if (size > 0 && err == VE_OK) {
        uint8_t buffer[kCopyChunk];
        int64_t chunks = (size + int64_t(kCopyChunk) - 1) / int64_t(kCopyChunk);
        for (int64_t i = 0; i < chunks && err == VE_OK; ++i) {
            VSize len = (i == chunks - 1) ? VSize(size - i * int64_t(kCopyChunk)) : kCopyChunk;
            err = GetData(buffer, len);
            if (err == VE_OK) err = inDestination->PutData(buffer, len);
        }
    }
    VError closeErr = CloseReading();
    return err != VE_OK ? err : closeErr;
}

VError VStream::PutHexBytes(const void* inData, VSize inLength) {
    static const char kDigits[] = "0123456789ABCDEF";
    const uint8_t* bytes = static_cast<const uint8_t*>(inData);
    VError err = fLastError;
    for (VSize i = 0; i < inLength && err == VE_OK; ++i) {
        char high = kDigits[bytes[i] >> 4];
        char low = kDigits[bytes[i] & 0x0F];
        err = PutData(&high, 1);
        if (err == VE_OK) err = PutData(&low, 1);
    }
    return err;
}

// ---- arrays of values

VError VStream::GetArray(void* outData, int32_t* ioCount, VSize inWidth) {
    if (fLastError != VE_OK) {
        *ioCount = 0;
        return fLastError;
    }
    if (!fIsReading) {
        *ioCount = 0;
        return ThrowAndStore(VE_STREAM_CANNOT_READ);
    }
    VSize asked = (*ioCount > 0) ? VSize(*ioCount) * inWidth : 0;
    VSize count = asked;
    fLastError = DoGetData(outData, &count);
    fPosition += int64_t(count);
    if (asked != 0 && fProgress != nullptr && !ReportProgress(int64_t(asked)) && fLastError == VE_OK)
        ThrowAndStore(VE_STREAM_USER_ABORTED);
    VSize elements = count / inWidth;
    *ioCount = int32_t(elements);
    if (fNeedSwap) {
        uint8_t* p = static_cast<uint8_t*>(outData);
        for (VSize i = 0; i < elements; ++i, p += inWidth) SwapBytesInPlace(p, inWidth);
    }
    return fLastError;
}

VError VStream::PutArray(const void* inData, int32_t inCount, VSize inWidth) {
    if (fLastError != VE_OK) return fLastError;
    VSize length = (inCount > 0) ? VSize(inCount) * inWidth : 0;
    if (!fNeedSwap || length == 0) return PutData(inData, length);
    if (!fIsWriting) return ThrowAndStore(VE_STREAM_CANNOT_WRITE);

    uint8_t* copy = static_cast<uint8_t*>(VObject::sCppMemMgr->Malloc(length, false, kMemTagStream, -1));
    if (copy == nullptr) return ThrowAndStore(VE_MEMORY_FULL);
    std::memcpy(copy, inData, length);
    for (VSize i = 0; i < length; i += inWidth) SwapBytesInPlace(copy + i, inWidth);
    VError err = PutData(copy, length);
    VObject::sCppMemMgr->Free(copy);
    return err;
}

// ---- values

VError VStream::PutValue(const VValue& inValue, bool inWithKind) {
    if (inWithKind) {
        const VValueInfo* info = inValue.GetValueInfo();
        VError err = Put(uint16_t(info != nullptr ? info->GetKind() : VK_UNDEFINED));
        if (err != VE_OK) return err;
    }
    return inValue.WriteToStream(this, 0);
}

VValue* VStream::GetValue() {
    uint16_t kind = 0;
    Get(kind);
    if (fLastError != VE_OK) return nullptr;
    VValue* value = VValue::NewValueFromValueKind(ValueKind(kind));
    if (value != nullptr) value->ReadFromStream(this, 0);
    return value;
}

// ---- progress

void VStream::SetProgressIndicator(VProgressIndicator* inIndicator) {
    if (inIndicator != nullptr) inIndicator->Retain();
    if (fProgress != nullptr) fProgress->Release();
    fProgress = inIndicator;
}

void VStream::BeginProgress(int64_t inMaximum, const char* inTitle) { fProgress->BeginSession(inMaximum, VString(inTitle)); }

bool VStream::ReportProgress(int64_t inAmount) { return fProgress->Increment(inAmount); }

void VStream::EndProgress() { fProgress->EndSession(); }

}  // namespace nuxo
