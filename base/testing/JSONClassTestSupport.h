// Helpers of the class tests: a context that plays the language's part (the function running in
// the caller and its this), error capture, and short ways to read JSON values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VJSONClass.h"
#include "nuxo/VJSONClassStore.h"
#include "nuxo/VJSONFunctionContext.h"
#include "nuxo/VStorageLocker.h"

namespace nuxo_test {

using nuxo::VJSONObject;
using nuxo::VJSONValue;
using nuxo::VRefPtr;
using nuxo::VString;

// The language's context of a call made from a method: the running function and its this.
class ScopedContext : public nuxo::VJSONFunctionContext {
public:
    ScopedContext(VJSONObject* inThis, const std::vector<VJSONValue>* inArguments = nullptr)
        : VJSONFunctionContext(inThis, nullptr, inArguments, nullptr, nullptr) {}
    VJSONObject* GetScopeThisObject() const override { return fScopeThis; }
    VJSONObject* GetScopeFunctionObject() const override { return fScopeFunction; }

    VJSONObject* fScopeThis = nullptr;
    VJSONObject* fScopeFunction = nullptr;
};

// The errors pushed while it lives, dropped afterwards.
class ErrorCapture {
public:
    ErrorCapture() : fInstaller(false, true) {}
    std::vector<nuxo::VError> Codes() const {
        std::vector<nuxo::VError> codes;
        for (const auto& error : fInstaller.GetContext()->GetErrors()) codes.push_back(error->GetError());
        return codes;
    }
    nuxo::VError Last() const { return fInstaller.GetLastError(); }
    // The first text parameter of the last error.
    std::string LastParam() const {
        VString text;
        const nuxo::VErrorBase* last = fInstaller.GetContext()->GetLast();
        if (last != nullptr) last->GetBag()->GetAttribute("p1", text);
        return nuxo::test::U8(text);
    }

private:
    nuxo::StErrorContextInstaller fInstaller;
};

inline std::string Text(const VJSONValue& inValue) {
    VString text;
    inValue.GetString(text);
    return nuxo::test::U8(text);
}

inline VJSONValue Get(const VJSONObject* inObject, const char* inName) { return inObject->GetProperty(VString(inName)); }

}  // namespace nuxo_test
