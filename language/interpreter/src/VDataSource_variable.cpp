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
#include "VZqFormulaBuilder.h"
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

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, const vardef& variable, uint32_t options)
    : VDataSource_variable(context, variable.category, variable.name, variable.index1, variable.index2, options) {}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, const champoper_runtime* token,
                                           uint32_t options)
    : VDataSource_variable(context, 1, static_cast<const uint8_t*>(nullptr), options) {
    vardef def;
    uint32_t frame = 0;
    if (token == nullptr || !GetVarDef(reinterpret_cast<const uint8_t*>(token), &def, &frame)) return;
    fScope = def.category;
    std::memcpy(fName, def.name, size_t(def.name[0]) + 1);
    fIndex1 = def.index1;
    fIndex2 = def.index2;
    if (fIndex1 == -2) {
        fCurrentElement = true;
        fIndex1 = -1;
    }
    fFrame = frame;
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

VZqPointer* VDataSource_variable::RetainSourcePointer() const {
    if (!_Read()) return nullptr;
    int32_t index1 = fIndex1;
    int32_t index2 = fIndex2;
    if (fCurrentElement) {
        if (!IsArrayKind(fCache.kind)) return nullptr;
        index1 = GetArrayCurrentIndex(&fCache);
        index2 = -1;
    }
    return VZqPointer::CreateVariablePointerWithStackFrame(fScope, fName, index1, index2, fFrame);
}

calcrec** VDataSource_variable::CreateFormula() const {
    vardef def;
    def.index1 = fCurrentElement ? -2 : fIndex1;
    def.index2 = fIndex2;
    def.category = fScope;
    def.spare = 0;
    std::memcpy(def.name, fName, size_t(fName[0]) + 1);
    VZqFormulaBuilder builder;
    return builder.PutVariable(def) ? builder.Create() : nullptr;
}
