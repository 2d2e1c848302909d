// Value, constant-value and parameter data sources.
#include "VDataSource_value.h"

#include "CVAdjustCopy.h"
#include "ZqArrays.h"
#include "VZqFormulaBuilder.h"
#include "calcblock.h"
#include "cctLink.h"

// ---- values

int32_t VDataSource_value::GetValue(champvar* outValue) const {
    copy2cv(fValue, outValue);
    return kDataSourceOK;
}

int32_t VDataSource_value::SetValue(const champvar& value, uint32_t flags) {
    champvar work;
    copy2cv(&value, &work);
    // A value free to change its kind takes the written one rather than converting it.
    if (fCanChangeKind) flags &= ~uint32_t(kDataSourceAdapt);
    return DataSourceSetValue(fValue, &work, CanChangeKind(), flags);
}

int32_t VDataSource_value::GetValueKind(int16_t* outKind, int16_t* outWidth) const {
    int16_t width = 0;
    *outKind = GetCVKind(fValue, &width);
    if (outWidth != nullptr) *outWidth = *outKind == typkind_string ? width : 0;
    return kDataSourceOK;
}

bool VDataSource_value::CanChangeKind() const {
    return fCanChangeKind || fValue->kind == typkind_variant || fValue->kind == typkind_undefined;
}

int32_t VDataSource_const_value::GetValue(champvar* outValue) const {
    copy2cv(fValue, outValue);
    return kDataSourceOK;
}

// ---- parameters

namespace {

// Parameter `number` of the block (0 its result), or null.
champvar* BlockParameter(const calcblock* block, int32_t number) {
    if (block == nullptr || block->params == nullptr || number < 0 || number > block->paramCount) return nullptr;
    return block->params[number];
}

int32_t ReadParameter(const champvar* parameter, champvar* outValue) {
    if (parameter == nullptr) {
        outValue->kind = typkind_undefined;
        outValue->flags = 0;
        return kDataSourceNoValue;
    }
    copy2cv(parameter, outValue);
    return kDataSourceOK;
}

// A parameter whose kind was declared keeps it (and its flag) and converts what it receives.
int32_t StoreParameter(champvar* parameter, const champvar& value, uint32_t flags) {
    champvar work;
    copy2cv(&value, &work);
    if (parameter == nullptr) {
        if ((flags & kDataSourceGive) != 0) effcv(&work);
        return kDataSourceNoValue;
    }
    uint8_t declared = parameter->flags;
    int32_t result = DataSourceSetValue(parameter, &work, declared == 0, flags);
    parameter->flags = declared;
    return result;
}

calcrec** ParameterFormula(int32_t number) {
    VZqFormulaBuilder builder;
    return builder.PutParameter(int16_t(number)) ? builder.Create() : nullptr;
}

}  // namespace

champvar* VDataSource_parameter::_Parameter() const { return BlockParameter(fBlock, fNumber); }

int32_t VDataSource_parameter::GetValue(champvar* outValue) const { return ReadParameter(_Parameter(), outValue); }

int32_t VDataSource_parameter::SetValue(const champvar& value, uint32_t flags) {
    return StoreParameter(_Parameter(), value, flags);
}

int32_t VDataSource_parameter::GetDefinedKind(int16_t* outKind, int16_t* outWidth) const {
    if (outWidth != nullptr) *outWidth = 0;
    champvar* parameter = _Parameter();
    if (parameter == nullptr) {
        *outKind = typkind_undefined;
        return kDataSourceNoValue;
    }
    if (parameter->flags == 0) {
        *outKind = typkind_variant;
        return kDataSourceOK;
    }
    int16_t width = 0;
    *outKind = GetCVKind(parameter, &width);
    if (outWidth != nullptr && *outKind == typkind_string) *outWidth = width;
    return kDataSourceOK;
}

calcrec** VDataSource_parameter::CreateFormula() const { return ParameterFormula(fNumber); }

bool VDataSource_parameter::CanChangeKind() const {
    champvar* parameter = _Parameter();
    return parameter != nullptr && parameter->flags == 0;
}

VDBLanguageContext* VDataSource_parameter::GetLanguageContext() const {
    return fBlock != nullptr ? fBlock->context : nullptr;
}

int32_t VDataSource_parameter::Redefine(uint8_t kind, int16_t width) {
    if (IsArrayKind(kind)) return eDS_Negative;
    champvar* parameter = _Parameter();
    if (parameter == nullptr) return kDataSourceNoValue;
    if (kind == typkind_variant) {
        parameter->flags = 0;
        return kDataSourceOK;
    }
    int16_t currentWidth = 0;
    uint8_t current = GetCVKind(parameter, &currentWidth);
    if (current != kind || (kind == typkind_string && currentWidth != width)) {
        champvar converted;
        if (!copycv_adjustetype_uninitialized(parameter, &converted, kind, width, 0)) BuildEmptyCV(kind, width, &converted);
        DisposeCV(parameter);
        copy2cv(&converted, parameter);
    }
    parameter->flags = 1;
    return kDataSourceOK;
}

// ---- parameters of a method on the call chain

champvar* VDataSource_contextParameter::_Parameter() const {
    cctLink* link = FindStackFrameLink(fContext, fFrame);
    return link != nullptr ? BlockParameter(link->block, fNumber) : nullptr;
}

int32_t VDataSource_contextParameter::GetValue(champvar* outValue) const {
    return ReadParameter(_Parameter(), outValue);
}

int32_t VDataSource_contextParameter::SetValue(const champvar& value, uint32_t flags) {
    return StoreParameter(_Parameter(), value, flags);
}

bool VDataSource_contextParameter::CanChangeKind() const {
    champvar* parameter = _Parameter();
    return parameter != nullptr && parameter->flags == 0;
}

calcrec** VDataSource_contextParameter::CreateFormula() const { return ParameterFormula(fNumber); }
