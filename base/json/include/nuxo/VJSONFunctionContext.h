// What a called function object sees of its call: this, the arguments (numbered from 1), the slot
// of its result and the caller's opaque contexts, plus typed reads of the arguments that push the
// language's type errors and still return a usable fallback value.
// A context with a parent (constructors, super calls) has its own this but shares the parent's
// arguments and result.
#pragma once

#include <vector>

#include "nuxo/VJSONValue.h"

// The language layer's contexts, opaque to the base library.
class CDBZqBaseContext;
class VDBLanguageContext;

namespace nuxo {

class VJSONClass;

// Type errors of typed argument reads ('ZqRT' signature).
constexpr VError VE_JSON_ARGUMENT_NOT_NUMBER = MakeVError(kZqRTSignature, 7);
constexpr VError VE_JSON_ARGUMENT_NOT_STRING = MakeVError(kZqRTSignature, 8);
// For an object as for a collection.
constexpr VError VE_JSON_ARGUMENT_NOT_OBJECT = MakeVError(kZqRTSignature, 54);
constexpr VError VE_JSON_ARGUMENT_NOT_BOOLEAN = MakeVError(kZqRTSignature, 55);

// The legacy value kind that asks for no particular kind: the JSON value's own type decides.
constexpr uint8_t kJSONLegacyKindNone = 5;

class IJSONFunctionContext {
public:
    virtual VJSONObject* GetThisObject() const = 0;
    virtual VJSONArray* GetThisArray() const = 0;
    virtual void SetResult(const VJSONValue& inValue, uint8_t inLegacyValueKind) = 0;
    virtual void GetResult(VJSONValue& outValue) const = 0;
    virtual uint8_t GetResultLegacyValueKind() const = 0;
    // The argument vector, not owned by the caller; it may be null when there are none.
    virtual EJSONStatus GetParametersAsJSONValues(const std::vector<VJSONValue>*& outParameters) const = 0;
    // The language's own parameter list; contexts without one answer not handled and touch nothing.
    virtual EJSONStatus GetParameterList(void*& /*outParameters*/, int32_t& /*outCount*/, void*& /*outResult*/, bool& /*outFlag*/) const {
        return kJSONNotHandled;
    }
    virtual CDBZqBaseContext* GetBaseContext() const = 0;
    virtual VDBLanguageContext* GetLanguageContext() const = 0;
    virtual int32_t GetParamCount() const = 0;
    // Undefined out of range.
    virtual VJSONValue GetParam(int32_t inIndex) const = 0;
    // The this and the function object that run in the caller (for super calls), or null.
    virtual VJSONObject* GetScopeThisObject() const = 0;
    virtual VJSONObject* GetScopeFunctionObject() const = 0;
    virtual ~IJSONFunctionContext() = default;

    // The class that owns the running function, or null.
    VJSONClass* GetScopeClass() const;

    // Typed reads: on a wrong type the error is pushed and the value of the conversion is still
    // returned, so that a missing argument reads as 0, false, empty or null.
    double GetNumberParam(int32_t inIndex) const;
    // The number truncated toward zero, bounded to 32 bits (NaN gives 0).
    int32_t GetLongParam(int32_t inIndex) const;
    bool GetBoolParam(int32_t inIndex) const;
    VString GetStringParam(int32_t inIndex) const;
    VRefPtr<VJSONObject> GetObjectParam(int32_t inIndex) const;
    VRefPtr<VJSONArray> GetArrayParam(int32_t inIndex) const;
};

// The base library's context, made on the stack for one call. It does not own what it points to:
// the caller keeps this, the arguments and the parent alive during the call.
class VJSONFunctionContext : public VObject, public IJSONFunctionContext {
public:
    // A context for a constructor or a super call: the parent must be given; its base and language
    // contexts are copied, the arguments and the result are the parent's.
    VJSONFunctionContext(VJSONObject* inThisObject, VJSONArray* inThisArray, IJSONFunctionContext* inParent);
    // A context that stands alone, filled by its maker.
    VJSONFunctionContext(VJSONObject* inThisObject, VJSONArray* inThisArray, const std::vector<VJSONValue>* inArguments,
                         CDBZqBaseContext* inBaseContext, VDBLanguageContext* inLanguageContext);
    ~VJSONFunctionContext() override = default;
    VJSONFunctionContext(const VJSONFunctionContext&) = delete;
    VJSONFunctionContext& operator=(const VJSONFunctionContext&) = delete;

    VJSONObject* GetThisObject() const override { return fThisObject; }
    VJSONArray* GetThisArray() const override { return fThisArray; }
    // With a parent the value goes to the parent with no particular kind.
    void SetResult(const VJSONValue& inValue, uint8_t inLegacyValueKind) override;
    void GetResult(VJSONValue& outValue) const override;
    uint8_t GetResultLegacyValueKind() const override { return fResultKind; }
    EJSONStatus GetParametersAsJSONValues(const std::vector<VJSONValue>*& outParameters) const override;
    EJSONStatus GetParameterList(void*& outParameters, int32_t& outCount, void*& outResult, bool& outFlag) const override;
    CDBZqBaseContext* GetBaseContext() const override { return fBaseContext; }
    VDBLanguageContext* GetLanguageContext() const override { return fLanguageContext; }
    int32_t GetParamCount() const override;
    VJSONValue GetParam(int32_t inIndex) const override;
    VJSONObject* GetScopeThisObject() const override;
    VJSONObject* GetScopeFunctionObject() const override;

    IJSONFunctionContext* GetParent() const { return fParent; }

private:
    VJSONObject* fThisObject = nullptr;
    VJSONArray* fThisArray = nullptr;
    const std::vector<VJSONValue>* fArguments = nullptr;
    VJSONValue fResult;
    uint8_t fResultKind = kJSONLegacyKindNone;
    CDBZqBaseContext* fBaseContext = nullptr;
    VDBLanguageContext* fLanguageContext = nullptr;
    IJSONFunctionContext* fParent = nullptr;
};

}  // namespace nuxo
