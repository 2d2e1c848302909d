// Function contexts: the base library's context for calls made from native code, and the typed
// argument reads that every context offers.
// Typed reads never fail hard: the language expects the type error on the stack and a usable
// value (0, false, empty, null) so that the function can decide whether to go on.
#include "nuxo/VJSONFunctionContext.h"

#include <cmath>
#include <limits>

#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONClass.h"
#include "nuxo/VJSONObject.h"

namespace nuxo {

// ---------------------------------------------------------------------------------------------
// Typed reads

VJSONClass* IJSONFunctionContext::GetScopeClass() const {
    VJSONObject* function = GetScopeFunctionObject();
    if (function == nullptr || function->GetDelegate() == nullptr) return nullptr;
    return function->GetDelegate()->IJSON_GetFunctionClassOwner(function);
}

double IJSONFunctionContext::GetNumberParam(int32_t inIndex) const {
    VJSONValue value = GetParam(inIndex);
    if (!value.IsNumber()) _ThrowError(VE_JSON_ARGUMENT_NOT_NUMBER);
    return value.GetNumber();
}

int32_t IJSONFunctionContext::GetLongParam(int32_t inIndex) const {
    double number = GetNumberParam(inIndex);
    // Converting a NaN or an out-of-range double to an integer is undefined: bound it first.
    if (std::isnan(number)) return 0;
    if (number >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (number <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(number);
}

bool IJSONFunctionContext::GetBoolParam(int32_t inIndex) const {
    VJSONValue value = GetParam(inIndex);
    if (!value.IsBool()) _ThrowError(VE_JSON_ARGUMENT_NOT_BOOLEAN);
    return value.GetBool();
}

VString IJSONFunctionContext::GetStringParam(int32_t inIndex) const {
    VJSONValue value = GetParam(inIndex);
    VString text;
    if (value.IsString())
        value.GetString(text);
    else
        _ThrowError(VE_JSON_ARGUMENT_NOT_STRING);
    return text;
}

VRefPtr<VJSONObject> IJSONFunctionContext::GetObjectParam(int32_t inIndex) const {
    VJSONValue value = GetParam(inIndex);
    if (!value.IsObject()) {
        _ThrowError(VE_JSON_ARGUMENT_NOT_OBJECT);
        return nullptr;
    }
    return VRefPtr<VJSONObject>(value.GetObject());
}

VRefPtr<VJSONArray> IJSONFunctionContext::GetArrayParam(int32_t inIndex) const {
    VJSONValue value = GetParam(inIndex);
    if (!value.IsArray()) {
        _ThrowError(VE_JSON_ARGUMENT_NOT_OBJECT);
        return nullptr;
    }
    return VRefPtr<VJSONArray>(value.GetArray());
}

// ---------------------------------------------------------------------------------------------
// VJSONFunctionContext

VJSONFunctionContext::VJSONFunctionContext(VJSONObject* inThisObject, VJSONArray* inThisArray,
                                           IJSONFunctionContext* inParent)
    : fThisObject(inThisObject), fThisArray(inThisArray), fParent(inParent) {
    if (fParent != nullptr) {
        fBaseContext = fParent->GetBaseContext();
        fLanguageContext = fParent->GetLanguageContext();
    }
}

VJSONFunctionContext::VJSONFunctionContext(VJSONObject* inThisObject, VJSONArray* inThisArray,
                                           const std::vector<VJSONValue>* inArguments,
                                           CDBZqBaseContext* inBaseContext, VDBLanguageContext* inLanguageContext)
    : fThisObject(inThisObject),
      fThisArray(inThisArray),
      fArguments(inArguments),
      fBaseContext(inBaseContext),
      fLanguageContext(inLanguageContext) {}

void VJSONFunctionContext::SetResult(const VJSONValue& inValue, uint8_t inLegacyValueKind) {
    if (fParent != nullptr) {
        fParent->SetResult(inValue, kJSONLegacyKindNone);
        return;
    }
    fResult = inValue;
    fResultKind = inLegacyValueKind;
}

void VJSONFunctionContext::GetResult(VJSONValue& outValue) const {
    if (fParent != nullptr)
        fParent->GetResult(outValue);
    else
        outValue = fResult;
}

EJSONStatus VJSONFunctionContext::GetParametersAsJSONValues(const std::vector<VJSONValue>*& outParameters) const {
    if (fParent != nullptr) return fParent->GetParametersAsJSONValues(outParameters);
    outParameters = fArguments;
    return kJSONDone;
}

EJSONStatus VJSONFunctionContext::GetParameterList(void*& outParameters, int32_t& outCount, void*& outResult,
                                                   bool& outFlag) const {
    if (fParent != nullptr) return fParent->GetParameterList(outParameters, outCount, outResult, outFlag);
    return kJSONNotHandled;
}

int32_t VJSONFunctionContext::GetParamCount() const {
    if (fParent != nullptr) return fParent->GetParamCount();
    return fArguments ? int32_t(fArguments->size()) : 0;
}

VJSONValue VJSONFunctionContext::GetParam(int32_t inIndex) const {
    if (fParent != nullptr) return fParent->GetParam(inIndex);
    // Bounded by the virtual count, so that a derived context that narrows it is obeyed.
    if (fArguments == nullptr || inIndex <= 0 || inIndex > GetParamCount() || size_t(inIndex) > fArguments->size())
        return VJSONValue::sUndefined;
    return (*fArguments)[size_t(inIndex) - 1];
}

VJSONObject* VJSONFunctionContext::GetScopeThisObject() const {
    return fParent ? fParent->GetScopeThisObject() : nullptr;
}

VJSONObject* VJSONFunctionContext::GetScopeFunctionObject() const {
    return fParent ? fParent->GetScopeFunctionObject() : nullptr;
}

}  // namespace nuxo
