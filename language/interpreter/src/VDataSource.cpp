// The data source base: every typed accessor over the value pair each kind supplies, clearing,
// JSON assignment, and the source of nothing.
#include "VDataSource.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "CVConversions.h"
#include "CVIndexedAccess.h"
#include "LegacyHandles.h"
#include "AStack.h"
#include "VDBLanguageContext_interpreted.h"
#include "VDataSource_element.h"
#include "VUniToMacConverter.h"
#include "ValuesJSON.h"
#include "VZqPointer.h"
#include "ZqArrays.h"
#include "runtimezqLink.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONPropertyIterator.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VPicture.h"
#include "nuxo/VTime.h"
#include "nuxo/VValue.h"

namespace {

void Undefined(champvar* value) {
    value->kind = typkind_undefined;
    value->flags = 0;
}

}  // namespace


int32_t VDataSource::GetValue(champvar* outValue) const {
    Undefined(outValue);
    return kDataSourceNoValue;
}

int32_t VDataSource::SetValue(const champvar&, uint32_t) { return kDataSourceReadOnly; }

int32_t VDataSource::GetValueKind(int16_t* outKind, int16_t* outWidth) const {
    champvar value;
    int32_t result = GetValue(&value);
    int16_t width = 0;
    *outKind = result == 0 ? GetCVKind(&value, &width) : int16_t(typkind_undefined);
    if (outWidth != nullptr) *outWidth = (*outKind == typkind_string) ? width : 0;
    return result;
}

int32_t VDataSource::GetLong(int32_t* outValue) const {
    *outValue = 0;
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    return CVToLong(&value, outValue, (fOptions & kDataSourceBoolNumbers) != 0) ? 0 : kDataSourceKindMismatch;
}

int32_t VDataSource::SetLong(int32_t number) {
    champvar value;
    value.kind = typkind_longint;
    value.flags = 0;
    value.u.longint = number;
    return SetValue(value, fOptions | kDataSourceGive);
}

int32_t VDataSource::GetReal(double* outValue) const {
    *outValue = 0;
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    return CVToReal(&value, outValue, (fOptions & kDataSourceBoolNumbers) != 0) ? 0 : kDataSourceKindMismatch;
}

int32_t VDataSource::SetReal(double number) {
    champvar value;
    value.kind = typkind_real;
    value.flags = 0;
    value.u.real = number;
    return SetValue(value, fOptions | kDataSourceGive);
}

int32_t VDataSource::GetBool(bool* outValue) const {
    *outValue = false;
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    return CVToBool(&value, outValue, (fOptions & kDataSourceBoolNumbers) != 0) ? 0 : kDataSourceKindMismatch;
}

int32_t VDataSource::SetBool(bool flag) {
    champvar value;
    value.kind = typkind_bool;
    value.flags = 0;
    value.u.boolean = flag ? 1 : 0;
    return SetValue(value, fOptions | kDataSourceGive);
}

int32_t VDataSource::GetString(nuxo::VString& outText) const {
    champvar value;
    int32_t result = GetValue(&value);
    if (result == 0 && CVToString(&value, outText)) return 0;
    outText.Clear();
    return result != 0 ? result : kDataSourceKindMismatch;
}

int32_t VDataSource::SetString(const nuxo::VString& text) {
    champvar value;
    VStringToCV(text, &value);
    return SetValue(value, fOptions | kDataSourceGive);
}

int32_t VDataSource::GetLong8(int64_t* outValue) const {
    *outValue = 0;
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    return CVToLong8(&value, outValue, (fOptions & kDataSourceBoolNumbers) != 0) ? 0 : kDataSourceKindMismatch;
}

int32_t VDataSource::SetLong8(int64_t number) {
    champvar value;
    value.kind = typkind_long8;
    value.flags = 0;
    value.u.long8 = number;
    return SetValue(value, fOptions | kDataSourceGive);
}

int32_t VDataSource::GetDate(datum* outDate) const {
    *outDate = datum{0, 0, 0};
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    if (value.kind != typkind_date) return kDataSourceKindMismatch;
    *outDate = value.u.date;
    return 0;
}

int32_t VDataSource::SetDate(const datum& date) {
    champvar value;
    value.kind = typkind_date;
    value.flags = 0;
    value.u.date = date;
    return SetValue(value, fOptions | kDataSourceGive);
}

int32_t VDataSource::GetTime(int32_t* outSeconds) const {
    *outSeconds = 0;
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    if (value.kind != typkind_hour) return kDataSourceKindMismatch;
    *outSeconds = value.u.hour;
    return 0;
}

int32_t VDataSource::SetTime(int32_t seconds) {
    champvar value;
    value.kind = typkind_hour;
    value.flags = 0;
    value.u.hour = seconds;
    return SetValue(value, fOptions | kDataSourceGive);
}

int32_t VDataSource::GetPointer(nuxo::VRefPtr<VZqPointer>& outPointer) const {
    outPointer = nullptr;
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    if (value.kind != typkind_pointer && value.kind != typkind_legacyPointer) return kDataSourceKindMismatch;
    VZqPointer* pointer = nullptr;
    if (!CVToPointer(&value, pointer)) return kDataSourceKindMismatch;
    outPointer = nuxo::VRefPtr<VZqPointer>::Adopt(pointer);
    return 0;
}

int32_t VDataSource::SetPointer(VZqPointer* pointer) {
    champvar value;
    value.kind = typkind_pointer;
    value.flags = 0;
    value.u.pointer = pointer;
    return SetValue(value, fOptions);
}

int32_t VDataSource::RetainJSONObject(nuxo::VJSONObject** outObject) const {
    *outObject = nullptr;
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    if (value.kind != typkind_object) return kDataSourceKindMismatch;
    *outObject = value.u.object;
    if (*outObject != nullptr) (*outObject)->Retain();
    return 0;
}

int32_t VDataSource::SetJSONObject(nuxo::VJSONObject* object) {
    champvar value;
    value.kind = typkind_object;
    value.flags = 0;
    value.u.object = object;
    return SetValue(value, fOptions);
}

int32_t VDataSource::RetainJSONArray(nuxo::VJSONArray** outArray) const {
    *outArray = nullptr;
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    if (value.kind != typkind_collection) return kDataSourceKindMismatch;
    *outArray = value.u.collection;
    if (*outArray != nullptr) (*outArray)->Retain();
    return 0;
}

int32_t VDataSource::SetJSONArray(nuxo::VJSONArray* array) {
    champvar value;
    value.kind = typkind_collection;
    value.flags = 0;
    value.u.collection = array;
    return SetValue(value, fOptions);
}

int32_t VDataSource::GetBlob(nuxo::VMemoryBuffer<>& outBuffer) const {
    champvar value;
    int32_t result = GetValue(&value);
    if (result == 0 && value.kind != typkind_blob) result = kDataSourceKindMismatch;
    if (result != 0) {
        outBuffer.SetSize(0);
        return result;
    }
    const int32_t size = value.u.blob.handle != nullptr ? GetHandleSize(value.u.blob.handle) : 0;
    if (!outBuffer.SetSize(nuxo::VSize(size))) {
        outBuffer.SetSize(0);
        return eDS_Memory;
    }
    if (size > 0) std::memcpy(outBuffer.GetDataPtr(), HandleData(value.u.blob.handle), size_t(size));
    return 0;
}

int32_t VDataSource::SetBlob(Handle handle) {
    champvar value;
    value.kind = typkind_blob;
    value.flags = 0;
    value.u.blob.size = handle != nullptr ? GetHandleSize(handle) : 0;
    value.u.blob.handle = handle;
    return SetValue(value, fOptions | kDataSourceGive);
}

int32_t VDataSource::SetBlobData(const void* bytes, size_t length) {
    if (length > size_t(INT32_MAX)) return eDS_Memory;
    Handle handle = nullptr;
    if (length > 0 && bytes != nullptr) {
        handle = nouvhandle(int32_t(length));
        if (handle == nullptr) return eDS_Memory;
        std::memcpy(HandleData(handle), bytes, length);
    }
    return SetBlob(handle);
}

int32_t VDataSource::GetVPicture(nuxo::VPicture& outPicture) const {
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    if (value.kind != typkind_picture) return kDataSourceKindMismatch;
    if (value.u.picture != nullptr) outPicture.FromVPicture_Retain(value.u.picture);
    return 0;
}

int32_t VDataSource::SetVPicture(const nuxo::VPicture& picture) {
    champvar value;
    value.kind = typkind_picture;
    value.flags = 0;
    value.u.picture = new nuxo::VPicture(picture);
    return SetValue(value, fOptions | kDataSourceGive);
}

int32_t VDataSource::GetMacPString(uint8_t* outString, size_t room) const {
    if (room == 0) return kDataSourceKindMismatch;
    outString[0] = 0;
    nuxo::VString text;
    if (int32_t result = GetString(text); result != 0) return result;
    VStringToMacPString(text, outString, int32_t(std::min<size_t>(room, 256)));
    return 0;
}

int32_t VDataSource::SetMacPString(const uint8_t* string) {
    champvar value;
    value.kind = typkind_string;
    value.flags = 0;
    value.u.string.width = 255;
    const uint8_t length = string != nullptr ? string[0] : 0;
    value.u.string.text[0] = length;
    if (length > 0) std::memcpy(value.u.string.text + 1, string + 1, length);
    return SetValue(value, fOptions | kDataSourceGive);
}

int32_t VDataSource::GetMacTextHandle(Handle* outHandle) const {
    *outHandle = nullptr;
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    return CVToMacTextHandle(&value, outHandle) ? 0 : kDataSourceKindMismatch;
}

int32_t VDataSource::GetJSONValue(nuxo::VJSONValue& outJSON) const {
    outJSON = nuxo::VJSONValue();
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    int32_t result = CVToVJSONValue(&value, outJSON, ConvertSVOOptions(fOptions));
    if (result != 0) outJSON = nuxo::VJSONValue();
    return result;
}

namespace {

// The kind a JSON value takes where nothing else decides.
uint8_t KindOfJSON(const nuxo::VJSONValue& json) {
    switch (json.GetType()) {
        case nuxo::kJSONNull: return typkind_null;
        case nuxo::kJSONTrue:
        case nuxo::kJSONFalse: return typkind_bool;
        case nuxo::kJSONNumber: return typkind_real;
        case nuxo::kJSONObject: return typkind_object;
        case nuxo::kJSONArray: return typkind_collection;
        case nuxo::kJSONUndefined: return typkind_undefined;
        case nuxo::kJSONDate: return typkind_date;
        default: return typkind_text;
    }
}

}  // namespace

int32_t VDataSource::SetJSONValue(const nuxo::VJSONValue& json, uint8_t kind) {
    champvar prepared;
    Undefined(&prepared);
    champvar current;
    if (kind == typkind_variant) {
        int32_t read = GetValue(&current);
        if (read == kDataSourceNoValue || (read == 0 && current.kind == typkind_variant))
            BuildEmptyCV(KindOfJSON(json), 0, &prepared);
        else if (read != 0)
            return read;
        else
            BuildEmptyCV(current.kind, current.kind == typkind_string ? int16_t(current.u.string.width) : int16_t(0),
                         &prepared);
    } else if (CanChangeKind()) {
        BuildEmptyCV(kind, 255, &prepared);
    } else {
        if (int32_t read = GetValue(&current); read != 0) return read;
        const bool compatible = (IsAlphaKind(kind) && IsAlphaKind(current.kind)) ||
                                (IsNumericalKind(kind) && IsNumericalKind(current.kind)) || kind == current.kind;
        if (!compatible) return kDataSourceKindMismatch;
        BuildEmptyCV(kind, 255, &prepared);
    }
    if (int32_t result = VJSONValueToCV_update(json, &prepared, ConvertSVOOptions(fOptions), nullptr); result != 0) {
        effcv(&prepared);
        return result;
    }
    return SetValue(prepared, kDataSourceGive);
}


int32_t VDataSource::GetWord(int16_t* outValue) const {
    int32_t number = 0;
    int32_t result = GetLong(&number);
    *outValue = int16_t(uint16_t(uint32_t(number) & 0xFFFF));
    return result;
}

int32_t VDataSource::SetWord(int16_t number) {
    champvar value;
    value.kind = typkind_int;
    value.flags = 0;
    value.u.integer = number;
    return SetValue(value, fOptions | kDataSourceGive);
}

int32_t VDataSource::GetVTime(nuxo::VTime& outTime) const {
    outTime.Clear();
    datum date;
    if (int32_t result = GetDate(&date); result != 0) return result;
    outTime.FromUTCTime(date.year, date.month, date.day, 0, 0, 0, 0);
    return 0;
}

int32_t VDataSource::SetVTime(const nuxo::VTime& time) {
    int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    time.GetUTCTime(year, month, day, hour, minute, second, millisecond);
    return SetDate(datum{day, month, year});
}

int32_t VDataSource::GetPicHandle(Handle* outHandle, bool) const {
    *outHandle = nullptr;
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    if (value.kind != typkind_picture) return kDataSourceKindMismatch;
    if (value.u.picture == nullptr || value.u.picture->IsEmpty()) return 0;
    const int64_t size = value.u.picture->GetDataSize();
    if (size > INT32_MAX) return eDS_Memory;
    Handle handle = nouvhandle(int32_t(size));
    if (handle == nullptr) return eDS_Memory;
    std::memcpy(HandleData(handle), value.u.picture->GetDataPtr(), size_t(size));
    *outHandle = handle;
    return 0;
}

int32_t VDataSource::SetPicHandle(Handle handle, bool) {
    nuxo::VPicture picture;
    if (handle != nullptr) picture.FromBytes(HandleData(handle), nuxo::VSize(GetHandleSize(handle)));
    return SetVPicture(picture);
}

int32_t VDataSource::SetEmptyVPicture() { return SetVPicture(nuxo::VPicture()); }

int32_t VDataSource::GetBlobSize(size_t* outSize) const {
    *outSize = 0;
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    if (value.kind != typkind_blob) return kDataSourceKindMismatch;
    *outSize = value.u.blob.handle != nullptr ? size_t(GetHandleSize(value.u.blob.handle)) : 0;
    return 0;
}

int32_t VDataSource::SetBlobSize(size_t size, bool fill, char fillByte) {
    if (size > size_t(INT32_MAX)) return eDS_Memory;
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    if (value.kind != typkind_blob) return kDataSourceKindMismatch;
    // The view shares the target's handle: a copy of its own is resized and handed over.
    champvar copy;
    Undefined(&copy);
    if (!copycv(&value, &copy)) return eDS_Memory;
    if (int32_t result = ::SetBlobSize(&copy, int32_t(size), fill, uint8_t(fillByte)); result != 0) {
        effcv(&copy);
        return result;
    }
    return SetValue(copy, fOptions | kDataSourceGive);
}

int32_t VDataSource::GetVValue(const nuxo::VValueSingle** outValue) const {
    *outValue = nullptr;
    const nuxo::VValueSingle* value = nullptr;
    bool owned = false;
    if (int32_t result = GetVValueVolatile(&value, &owned); result != 0) return result;
    if (value == nullptr) return kDataSourceNoResult;
    if (owned) {
        *outValue = value;
        return 0;
    }
    nuxo::VValue* clone = value->Clone();
    auto* single = clone != nullptr ? clone->IsVValueSingle() : nullptr;
    if (single == nullptr) {
        delete clone;
        return eDS_Memory;
    }
    *outValue = single;
    return 0;
}

int32_t VDataSource::GetVValueVolatile(const nuxo::VValueSingle** outValue, bool* outOwned) const {
    *outValue = nullptr;
    if (outOwned != nullptr) *outOwned = false;
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    nuxo::VValueSingle* made = nullptr;
    if (int32_t result = CVToVValue(&value, &made); result != 0) {
        delete made;
        return result;
    }
    if (made == nullptr) return kDataSourceNoResult;
    *outValue = made;
    if (outOwned != nullptr) *outOwned = true;
    return 0;
}

int32_t VDataSource::SetVValue(const nuxo::VValueSingle* value, uint32_t flags) {
    if (value == nullptr) return 0;
    std::unique_ptr<const nuxo::VValueSingle> taken((flags & kDataSourceGive) != 0 ? value : nullptr);
    champvar converted;
    Undefined(&converted);
    if (int32_t result = VValueToCV(*value, &converted); result != 0) {
        effcv(&converted);
        return result;
    }
    return SetValue(converted, flags | kDataSourceGive);
}

int32_t VDataSource::GetStringLength(int32_t* outLength, bool unicode) const {
    *outLength = 0;
    champvar value;
    if (int32_t result = GetValue(&value); result != 0) return result;
    return GetCVCharLength(&value, outLength, unicode);
}

int32_t VDataSource::SetMacString(const void* bytes, size_t length) {
    champvar value;
    value.flags = 0;
    if (length <= 255) {
        value.kind = typkind_string;
        value.u.string.width = 255;
        value.u.string.text[0] = uint8_t(length);
        if (length > 0) std::memcpy(value.u.string.text + 1, bytes, length);
        return SetValue(value, fOptions);
    }
    if (length > size_t(INT32_MAX)) return eDS_Memory;
    Handle handle = nouvhandle(int32_t(length));
    if (handle == nullptr) return eDS_Memory;
    std::memcpy(HandleData(handle), bytes, length);
    return SetMacTextHandle(handle);
}

int32_t VDataSource::SetMacTextHandle(Handle handle) {
    champvar value;
    value.kind = typkind_legacyText;
    value.flags = 0;
    const int32_t size = GetHandleSize(handle);
    // A length with the top bit set says the handle's size is the length.
    value.u.text.length = size < 0x8000 ? uint16_t(size) : uint16_t(0xFFFF);
    value.u.text.handle = handle;
    return SetValue(value, fOptions | kDataSourceGive);
}

int32_t VDataSource::Clear() {
    int16_t kind = typkind_undefined;
    int16_t width = 0;
    GetValueKind(&kind, &width);
    int16_t defined = typkind_undefined;
    GetDefinedKind(&defined);
    champvar empty;
    Undefined(&empty);
    if (kind == typkind_array2D) {
        champvar value;
        if (GetValue(&value) != 0 || value.kind != typkind_array2D || value.u.array.count < 1 ||
            value.u.array.block == nullptr)
            return 0;
        // Rows take the kind of the stored template row.
        const champvar_array* row = reinterpret_cast<const champvar_array*>(*value.u.array.block);
        int16_t rowWidth = 0;
        const uint8_t rowKind = GetCVKind(AsValue(row), &rowWidth);
        if (int32_t result = New2DArray(&empty, rowKind, rowWidth); result != 0) return result;
    } else if (defined == typkind_variant) {
        Undefined(&empty);
    } else {
        BuildEmptyCV(uint8_t(kind), width, &empty);
    }
    return SetValue(empty, kDataSourceTouch | kDataSourceGive);
}

void VDataSource::CreateChildrenDataSources(int32_t limit, bool withCurrent,
                                            std::vector<nuxo::VRefPtr<VDataSource>>& ioChildren) {
    auto add = [&ioChildren](VDataSource* child) {
        if (child != nullptr) ioChildren.push_back(nuxo::VRefPtr<VDataSource>::Adopt(child));
    };
    champvar value;
    if (GetValue(&value) != 0) return;
    if (IsArrayKind(value.kind)) {
        const int32_t last = std::min(GetArraySize(&value), limit);
        if (withCurrent) add(VDataSource_element::CreateWithSpecialIndex(this, VDataSource_element::kCurrentIndex, fOptions));
        for (int32_t i = 0; i <= last; ++i) add(VDataSource_element::CreateWithIndex(this, i, false, fOptions));
        return;
    }
    switch (value.kind) {
        case typkind_blob: {
            const int32_t size = value.u.blob.handle != nullptr ? GetHandleSize(value.u.blob.handle) : 0;
            const int32_t last = std::min(size - 1, limit);
            for (int32_t i = 0; i <= last; ++i) add(VDataSource_element::CreateWithIndex(this, i, false, fOptions));
            break;
        }
        case typkind_legacyPointer:
        case typkind_pointer: {
            nuxo::VRefPtr<VZqPointer> pointer;
            if (GetPointer(pointer) == 0 && pointer) add(CreateDataSourceFromPointer(GetLanguageContext(), pointer.Get()));
            break;
        }
        case typkind_object: {
            const nuxo::VJSONObject* object = value.u.object;
            if (object == nullptr) break;
            std::vector<nuxo::VString> names;
            for (nuxo::VJSONPropertyConstIterator it(object); !it.IsAtEnd(); it.Next()) names.push_back(it.GetName());
            std::sort(names.begin(), names.end(), [](const nuxo::VString& a, const nuxo::VString& b) {
                return a.CompareToStringRaw(b) == nuxo::CR_SMALLER;
            });
            if (object->IsShared()) add(new VDataSource_ds(this, nuxo::VString("__LockerID"), fOptions));
            for (const nuxo::VString& name : names) add(new VDataSource_ds(this, name, fOptions));
            break;
        }
        case typkind_collection: {
            const nuxo::VJSONArray* collection = value.u.collection;
            const int32_t count = collection != nullptr ? int32_t(std::min<size_t>(collection->GetCount(), INT32_MAX)) : 0;
            if (collection != nullptr && collection->IsShared())
                add(new VDataSource_ds(this, nuxo::VString("__LockerID"), fOptions));
            add(new VDataSource_ds(this, nuxo::VString("length"), fOptions));
            const int32_t end = std::min(count, limit);
            for (int32_t i = 0; i < end; ++i) add(VDataSource_element::CreateWithIndex(this, i, true, fOptions));
            break;
        }
        default: break;
    }
}

cctLink* FindStackFrameLink(VDBLanguageContext* context, uint32_t frame) {
    auto* interpreted =
        context != nullptr ? dynamic_cast<VDBLanguageContext_interpreted*>(context->GetContext_interpreted()) : nullptr;
    AStack* stack = interpreted != nullptr ? interpreted->GetStack() : nullptr;
    if (stack == nullptr || frame == 0) return nullptr;
    AStackFrame desc;
    for (int32_t i = stack->GetCount() - 1; i >= 0; --i)
        if (stack->GetStackDesc(i, desc) && desc.stamp == frame) return desc.link;
    return nullptr;
}
