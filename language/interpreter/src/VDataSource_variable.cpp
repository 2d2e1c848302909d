// The data source base's typed accessors over the value pair, and the variable source, which reads
// and writes through its language context by scope, name and frame.
#include "VDataSource_variable.h"

#include <algorithm>
#include <cstring>

#include "CVConversions.h"
#include "TokenStrings.h"
#include "VDBLanguageContext.h"
#include "VUniToMacConverter.h"
#include "ValuesJSON.h"
#include "VZqPointer.h"
#include "ZqArrays.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VPicture.h"

namespace {

void Undefined(champvar* value) {
    value->kind = typkind_undefined;
    value->flags = 0;
}


}  // namespace

// ---- the base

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

// ---- variables

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const uint8_t* name,
                                           uint32_t options)
    : VDataSource(options), fContext(context), fScope(scope) {
    Undefined(&fCache);
    Undefined(&fElementCache);
    if (name != nullptr) std::memcpy(fName, name, size_t(name[0]) + 1);
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const char* name,
                                           uint32_t options)
    : VDataSource_variable(context, scope, static_cast<const uint8_t*>(nullptr), options) {
    size_t length = name == nullptr ? 0 : std::strlen(name);
    if (length > 255) length = 255;
    fName[0] = uint8_t(length);
    if (length > 0) std::memcpy(fName + 1, name, length);
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const nuxo::VString& name,
                                           uint32_t options)
    : VDataSource_variable(context, scope, static_cast<const uint8_t*>(nullptr), options) {
    VStringToTokenString(name, fName, int32_t(sizeof fName));
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const uint8_t* name,
                                           int32_t index1, int32_t index2, uint32_t options)
    : VDataSource_variable(context, scope, name, options) {
    if (index1 == -2) {
        fCurrentElement = true;
        index1 = -1;
    }
    fIndex1 = index1;
    fIndex2 = index2;
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, VZqPointer* pointer, uint32_t options)
    : VDataSource_variable(context, 1, static_cast<const uint8_t*>(nullptr), options) {
    if (pointer == nullptr || !pointer->IsVariable()) return;
    fScope = pointer->GetScope();
    std::memcpy(fName, pointer->GetName(), size_t(pointer->GetName()[0]) + 1);
    fIndex1 = pointer->GetIndex1();
    fFrame = pointer->GetStackFrame();
}

VDataSource_variable::VDataSource_variable(const VDataSource_variable& other)
    : VDataSource(other),
      fContext(other.fContext),
      fScope(other.fScope),
      fIndex1(other.fIndex1),
      fIndex2(other.fIndex2),
      fFrame(other.fFrame),
      fCurrentElement(other.fCurrentElement) {
    std::memcpy(fName, other.fName, sizeof fName);
    Undefined(&fCache);
    Undefined(&fElementCache);
}

VDataSource_variable::~VDataSource_variable() {
    effcv(&fElementCache);
    effcv(&fCache);
}

bool VDataSource_variable::_Read(uint32_t* outAttributes, uint32_t* outStamp) const {
    effcv(&fElementCache);
    Undefined(&fElementCache);
    effcv(&fCache);
    Undefined(&fCache);
    if (fContext == nullptr || fName[0] == 0) {
        if (outAttributes != nullptr) *outAttributes = 0;
        if (outStamp != nullptr) *outStamp = 0;
        return false;
    }
    return fContext->GetVariable(fScope, fName, fFrame, &fCache, outAttributes, outStamp);
}

int32_t VDataSource_variable::GetValue(champvar* outValue) const {
    if (!_Read()) {
        Undefined(outValue);
        return kDataSourceNoValue;
    }
    if (!_IsElement()) {
        copy2cv(&fCache, outValue);
        return kDataSourceOK;
    }
    bool owned = false;
    int32_t result = GetArrayCVElem(&fCache, _Index(fCache), fIndex2, &fElementCache, &owned, false);
    if (result != 0) {
        Undefined(&fElementCache);
        Undefined(outValue);
        return result;
    }
    // A view into the cached array stays valid until the next read; a built element is kept.
    copy2cv(&fElementCache, outValue);
    if (!owned) Undefined(&fElementCache);
    return kDataSourceOK;
}

int32_t VDataSource_variable::SetValue(const champvar& value, uint32_t flags) {
    champvar work;
    copy2cv(&value, &work);
    if (_IsElement()) {
        if (!_Read()) {
            if ((flags & kDataSourceGive) != 0) effcv(&work);
            return kDataSourceNoValue;
        }
        int32_t result = SetArrayCVElem(&fCache, _Index(fCache), fIndex2, &work, flags);
        if (result != 0) return result;
        // The cached copy goes back whole and the store takes it over.
        result = fContext->ReplaceVariable(fScope, fName, fFrame, &fCache);
        Undefined(&fCache);
        return result;
    }
    if (IsNumericalKind(value.kind) && _Read() && IsArrayKind(fCache.kind)) {
        int32_t index = 0;
        CVToLong(&value, &index);
        fCache.u.array.current = int16_t(index);
        int32_t result = fContext->ReplaceVariable(fScope, fName, fFrame, &fCache);
        Undefined(&fCache);
        return result;
    }
    if (fContext == nullptr || fName[0] == 0) {
        if ((flags & kDataSourceGive) != 0) effcv(&work);
        return kDataSourceNoValue;
    }
    return fContext->SetVariable(fScope, fName, fFrame, &work, flags);
}

int32_t VDataSource_variable::GetValueKind(int16_t* outKind, int16_t* outWidth) const {
    if (outWidth != nullptr) *outWidth = 0;
    champvar value;
    if (GetValue(&value) != 0) {
        *outKind = typkind_undefined;
        return kDataSourceNoValue;
    }
    int16_t width = 0;
    *outKind = GetCVKind(&value, &width);
    if (outWidth != nullptr && *outKind == typkind_string) *outWidth = width;
    return kDataSourceOK;
}

int32_t VDataSource_variable::GetDefinedKind(int16_t* outKind, int16_t* outWidth) const {
    if (_IsElement()) return GetValueKind(outKind, outWidth);
    uint32_t attributes = 0;
    if (outWidth != nullptr) *outWidth = 0;
    if (!_Read(&attributes)) {
        *outKind = typkind_undefined;
        return kDataSourceNoValue;
    }
    if ((attributes & 2) != 0 || fCache.flags == 2) {
        *outKind = typkind_variant;
        return kDataSourceOK;
    }
    int16_t width = 0;
    *outKind = GetCVKind(&fCache, &width);
    if (outWidth != nullptr && *outKind == typkind_string) *outWidth = width;
    return kDataSourceOK;
}

bool VDataSource_variable::CanChangeKind() const {
    if (_IsElement()) return false;
    uint32_t attributes = 0;
    _Read(&attributes);
    return (attributes & 1) == 0;
}

uint32_t VDataSource_variable::GetStamp() const {
    uint32_t stamp = 0;
    _Read(nullptr, &stamp);
    return stamp;
}

void VDataSource_variable::TouchStamp() {
    if (fContext != nullptr) fContext->SetVariable(fScope, fName, fFrame, nullptr, kDataSourceTouch);
}
