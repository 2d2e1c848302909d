// The proxy data source (a working copy written back once) and the blob working copy.
#include "VDataSource_proxy.h"

#include <algorithm>
#include <cstring>

#include "CVIndexedAccess.h"
#include "LegacyHandles.h"
#include "VDBLanguageContext.h"
#include "VDataSource_value.h"
#include "VDataSource_variable.h"
#include "calcblock.h"
#include "calculLink.h"
#include "vzqtokens.h"

namespace {

void Undefined(champvar* value) {
    value->kind = typkind_undefined;
    value->flags = 0;
}

constexpr uint64_t kLargestBlob = uint64_t(INT32_MAX);

}  // namespace

// ---- VDataSource_proxy

VDataSource_proxy::VDataSource_proxy(VDBLanguageContext* context, const vardef& variable)
    : VDataSource_proxy(new VDataSource_variable(context, variable, kDataSourceAdapt)) {
    fSource->Release();  // the delegated constructor took its own reference
}

VDataSource_proxy::VDataSource_proxy(VDBLanguageContext* context, uint8_t scope, const uint8_t* name)
    : VDataSource_proxy(new VDataSource_variable(context, scope, name, kDataSourceAdapt)) {
    fSource->Release();
}

VDataSource_proxy::VDataSource_proxy(VDBLanguageContext* context, uint8_t scope, const nuxo::VString& name)
    : VDataSource_proxy(new VDataSource_variable(context, scope, name, kDataSourceAdapt)) {
    fSource->Release();
}

VDataSource_proxy::VDataSource_proxy(uint8_t kind, int16_t width) {
    Undefined(&fCache);
    BuildEmptyCV(kind, width, &fCache);
    fSource = new VDataSource_value(kDataSourceAdapt, &fCache, false);
    fLoaded = true;
    fOwnsValue = true;
}

VDataSource_proxy::VDataSource_proxy(VDataSource* source) : fSource(source) {
    Undefined(&fCache);
    if (fSource != nullptr) fSource->Retain();
}

VDataSource_proxy::VDataSource_proxy(VDBLanguageContext* context, champoper_runtime* token) {
    Undefined(&fCache);
    if (token == nullptr) return;
    if (token->flag == 4) {
        // A temporary value carried by the token: the token is the value.
        token->flag = 0;
        const uint32_t options = context != nullptr ? context->DefaultDataSourceOptions() : kDataSourceAdapt;
        fSource = new VDataSource_value(options, reinterpret_cast<champvar*>(token), true);
    } else if (token->type == variab || token->type == tokenVariable) {
        fSource = new VDataSource_variable(context, token, kDataSourceAdapt);
    } else if (token->type == parametre) {
        VDBLanguageContext* owner = context != nullptr ? context->GetParentOwner() : nullptr;
        calcblock* block = owner != nullptr ? owner->GetCurrentCalcBlock() : nullptr;
        fSource = new VDataSource_parameter(block, ReadTokenInt16(token->payload), kDataSourceAdapt);
    }
}

VDataSource_proxy::VDataSource_proxy(const VDataSource_proxy& other) : nuxo::VObject(), fSource(other.fSource) {
    Undefined(&fCache);
    if (fSource != nullptr) fSource->Retain();
}

VDataSource_proxy::~VDataSource_proxy() {
    if (fOwnsValue)
        DisposeCV(&fCache);
    else
        _WriteBack();
    if (fSource != nullptr) fSource->Release();
}

int32_t VDataSource_proxy::_Load() const {
    if (fOwnsValue) return 0;
    DisposeCV(&fCache);
    Undefined(&fCache);
    fLoaded = false;
    if (fSource == nullptr) return kDataSourceNoValue;
    champvar view;
    int32_t result = fSource->GetValue(&view);
    if (result != 0) return result;
    if (!copycv(&view, &fCache)) {
        Undefined(&fCache);
        return eDS_Memory;
    }
    fLoaded = true;
    return 0;
}

bool VDataSource_proxy::_EnsureLoaded() const { return fLoaded || _Load() == 0; }

int32_t VDataSource_proxy::Flush() { return fOwnsValue ? 0 : _WriteBack(); }

int32_t VDataSource_proxy::_WriteBack() {
    int32_t result = 0;
    if (fLoaded && (fModified || fTouchPending)) {
        result = fSource != nullptr ? fSource->SetValue(fCache, kDataSourceTouch | kDataSourceGive) : kDataSourceNoValue;
        if (fSource == nullptr) DisposeCV(&fCache);
    } else {
        DisposeCV(&fCache);
    }
    fModified = false;
    fTouchPending = false;
    Undefined(&fCache);
    fLoaded = false;
    return result;
}

int32_t VDataSource_proxy::GetValueKind(int16_t* outKind, int16_t* outWidth) const {
    if (!fLoaded && fSource != nullptr) return fSource->GetValueKind(outKind, outWidth);
    int16_t width = 0;
    *outKind = GetCVKind(&fCache, &width);
    if (outWidth != nullptr) *outWidth = *outKind == typkind_string ? width : 0;
    return 0;
}

int32_t VDataSource_proxy::GetValue(champvar* outValue) {
    Flush();
    if (fSource == nullptr) {
        Undefined(outValue);
        return kDataSourceNoValue;
    }
    return fSource->GetValue(outValue);
}

int32_t VDataSource_proxy::ForgetOwnedValue(champvar* outValue) {
    if (!fOwnsValue) return kDataSourceNotAllowed;
    copy2cv(&fCache, outValue);
    Undefined(&fCache);
    return 0;
}

// ---- VDataSource_blob

champvar* VDataSource_blob::_Blob() const {
    if (fSource == nullptr || !_EnsureLoaded() || fCache.kind != typkind_blob) return nullptr;
    return &fCache;
}

int32_t VDataSource_blob::GetBlob(Handle* outHandle) const {
    *outHandle = nullptr;
    champvar* blob = _Blob();
    if (blob == nullptr) return kDataSourceKindMismatch;
    *outHandle = blob->u.blob.handle;
    return 0;
}

int32_t VDataSource_blob::SetBlob(Handle handle, bool giveHandle) {
    if (fLoaded && fCache.kind == typkind_blob && handle != nullptr && handle == fCache.u.blob.handle) {
        // The caller changed the handle it got from GetBlob: the new size is the handle's.
        fCache.u.blob.size = GetHandleSize(handle);
        fModified = true;
        if (fOwnsValue) return 0;
        return _WriteBack();
    }
    Flush();
    if (fSource == nullptr) {
        if (giveHandle) effhandle(&handle);
        return kDataSourceNoValue;
    }
    champvar value;
    value.kind = typkind_blob;
    value.flags = 0;
    value.u.blob.size = GetHandleSize(handle);
    value.u.blob.handle = handle;
    if (giveHandle) return fSource->SetValue(value, kDataSourceTouch | kDataSourceGive);
    return fSource->SetValue(value, kDataSourceTouch);
}

size_t VDataSource_blob::GetSize() const {
    if (!fLoaded) {
        size_t size = 0;
        if (fSource != nullptr) fSource->GetBlobSize(&size);
        return size;
    }
    return fCache.kind == typkind_blob && fCache.u.blob.handle != nullptr ? size_t(GetHandleSize(fCache.u.blob.handle))
                                                                          : 0;
}

int32_t VDataSource_blob::SetSize(size_t size, bool fill, uint8_t fillByte) {
    if (!fLoaded) return fSource != nullptr ? fSource->SetBlobSize(size, fill, char(fillByte)) : kDataSourceKindMismatch;
    if (fCache.kind != typkind_blob) return kDataSourceKindMismatch;
    if (size > kLargestBlob) return eDS_Memory;
    int32_t result = ::SetBlobSize(&fCache, int32_t(size), fill, fillByte);
    fModified = true;
    return result;
}

int32_t VDataSource_blob::_Reach(size_t offset, size_t count) {
    const size_t old = GetSize();
    const uint64_t end = uint64_t(offset) + uint64_t(count);
    if (end > old) {
        fModified = true;
        if (int32_t result = ::SetBlobSize(&fCache, int32_t(end), false, 0); result != 0) {
            fTouchPending = true;
            return result;
        }
        if (offset > old) std::memset(HandleData(fCache.u.blob.handle) + old, 0, offset - old);
    } else {
        fModified = true;
    }
    return 0;
}

int32_t VDataSource_blob::_Write(size_t offset, const void* bytes, uint8_t fill, size_t count) {
    if (count == 0) return 0;
    if (_Blob() == nullptr) return kDataSourceKindMismatch;
    if (uint64_t(offset) + uint64_t(count) > kLargestBlob) return eDS_Memory;
    if (int32_t result = _Reach(offset, count); result != 0) return result;
    char* at = HandleData(fCache.u.blob.handle) + offset;
    if (bytes != nullptr)
        std::memcpy(at, bytes, count);
    else
        std::memset(at, fill, count);
    fTouchPending = true;
    return 0;
}

int32_t VDataSource_blob::SetBytes(size_t offset, const void* bytes, size_t count) {
    if (bytes == nullptr && count != 0) return kDataSourceNoResult;
    return _Write(offset, bytes, 0, count);
}

int32_t VDataSource_blob::FillBytes(size_t offset, uint8_t byte, size_t count) {
    return _Write(offset, nullptr, byte, count);
}

int32_t VDataSource_blob::SetBytes(const void* bytes, size_t count) {
    if (_Blob() == nullptr) return kDataSourceKindMismatch;
    if (count > kLargestBlob) return eDS_Memory;
    int32_t result = ::SetBlobSize(&fCache, int32_t(count), false, 0);
    if (result == 0) {
        fModified = true;
        if (count > 0) std::memcpy(HandleData(fCache.u.blob.handle), bytes, count);
    }
    fTouchPending = true;
    return result;
}

int32_t VDataSource_blob::AppendBytes(const void* bytes, size_t count) {
    if (count == 0) return 0;
    if (_Blob() == nullptr) return kDataSourceKindMismatch;
    return SetBytes(GetSize(), bytes, count);
}

int32_t VDataSource_blob::InsertSpaces(size_t offset, size_t count) {
    if (count == 0) return 0;
    if (_Blob() == nullptr) return kDataSourceKindMismatch;
    const size_t old = GetSize();
    const uint64_t size = uint64_t(count) + uint64_t(std::max(offset, old));
    if (size > kLargestBlob) return eDS_Memory;
    fModified = true;
    if (int32_t result = ::SetBlobSize(&fCache, int32_t(size), false, 0); result != 0) return result;
    if (offset < old) {
        char* data = HandleData(fCache.u.blob.handle);
        std::memmove(data + offset + count, data + offset, old - offset);
    }
    return 0;
}

int32_t VDataSource_blob::RemoveBytes(size_t offset, size_t count) {
    if (_Blob() == nullptr) return kDataSourceKindMismatch;
    const size_t size = GetSize();
    if (fCache.u.blob.handle == nullptr || offset >= size) return 0;
    size_t newSize = offset;
    if (uint64_t(offset) + uint64_t(count) < size) {
        char* data = HandleData(fCache.u.blob.handle);
        std::memmove(data + offset, data + offset + count, size - offset - count);
        newSize = size - count;
    }
    fModified = true;
    return ::SetBlobSize(&fCache, int32_t(newSize), false, 0);
}

int32_t VDataSource_blob::GetBytes(size_t offset, void* outBytes, size_t count) const {
    if (count == 0) return 0;
    if (_Blob() == nullptr) return kDataSourceKindMismatch;
    if (fCache.u.blob.handle == nullptr || uint64_t(offset) + uint64_t(count) > GetSize()) return kDataSourceNotAllowed;
    std::memcpy(outBytes, HandleData(fCache.u.blob.handle) + offset, count);
    return 0;
}

int32_t VDataSource_blob::Clear() {
    Flush();
    if (fSource == nullptr) return kDataSourceNoValue;
    champvar empty;
    empty.kind = typkind_blob;
    empty.flags = 0;
    empty.u.blob.size = 0;
    empty.u.blob.handle = nullptr;
    return fSource->SetValue(empty, kDataSourceTouch | kDataSourceGive);
}
