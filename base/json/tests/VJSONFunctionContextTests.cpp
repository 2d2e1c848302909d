// Function contexts: argument bounds, typed reads with the language's type errors and their
// fallback values, and contexts with a parent that share its arguments and result.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "JSONClassTestSupport.h"
#include "nuxo/VJSONArray.h"

using namespace nuxo;
using namespace nuxo_test;
using nuxo::test::U8;

namespace {

class FunctionContext : public ProcessTest {};

// A context whose count is narrower than its vector: reads must obey the count.
class NarrowContext : public VJSONFunctionContext {
public:
    using VJSONFunctionContext::VJSONFunctionContext;
    int32_t GetParamCount() const override { return 1; }
};

}  // namespace

TEST_F(FunctionContext, ArgumentsAreNumberedFromOneAndUndefinedOutside) {
    std::vector<VJSONValue> arguments{VJSONValue(1.0), VJSONValue(VString("two"))};
    VJSONFunctionContext context(nullptr, nullptr, &arguments, nullptr, nullptr);
    EXPECT_EQ(context.GetParamCount(), 2);
    EXPECT_TRUE(context.GetParam(0).IsUndefined());
    EXPECT_EQ(context.GetParam(1).GetNumber(), 1.0);
    EXPECT_EQ(Text(context.GetParam(2)), "two");
    EXPECT_TRUE(context.GetParam(3).IsUndefined());
    EXPECT_TRUE(context.GetParam(-1).IsUndefined());
    const std::vector<VJSONValue>* values = nullptr;
    EXPECT_EQ(context.GetParametersAsJSONValues(values), kJSONDone);
    EXPECT_EQ(values, &arguments);
    void* list = nullptr;
    void* result = nullptr;
    int32_t count = -1;
    bool flag = false;
    EXPECT_EQ(context.GetParameterList(list, count, result, flag), kJSONNotHandled);
    EXPECT_EQ(count, -1);

    NarrowContext narrow(nullptr, nullptr, &arguments, nullptr, nullptr);
    EXPECT_TRUE(narrow.GetParam(2).IsUndefined());

    VJSONFunctionContext empty(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(empty.GetParamCount(), 0);
    EXPECT_TRUE(empty.GetParam(1).IsUndefined());
    VJSONValue nothing;
    empty.GetResult(nothing);
    EXPECT_TRUE(nothing.IsUndefined());
    EXPECT_EQ(empty.GetResultLegacyValueKind(), kJSONLegacyKindNone);
    EXPECT_EQ(empty.GetScopeThisObject(), nullptr);
    EXPECT_EQ(empty.GetScopeClass(), nullptr);
}

TEST_F(FunctionContext, TypedReadsPushTypeErrorsAndStillReturnTheConversion) {
    auto object = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
    auto array = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
    std::vector<VJSONValue> arguments{
        VJSONValue(VString("12")),    // 1
        VJSONValue(2.9),              // 2
        VJSONValue(-2.9),             // 3
        VJSONValue(0.0),              // 4
        VJSONValue::sTrue,            // 5
        VJSONValue(VString("0x1F")),  // 6
        VJSONValue(object.Get()),     // 7
        VJSONValue(array.Get()),      // 8
        VJSONValue(1e12),             // 9
        VJSONValue(std::nan("")),     // 10
    };
    VJSONFunctionContext context(nullptr, nullptr, &arguments, nullptr, nullptr);

    struct Case { const char* what; std::function<double()> read; double value; VError error; };
    const Case kCases[] = {
        {"long of a string", [&] { return context.GetLongParam(1); }, 12, VE_JSON_ARGUMENT_NOT_NUMBER},
        {"long of 2.9", [&] { return context.GetLongParam(2); }, 2, VE_OK},
        {"long of -2.9", [&] { return context.GetLongParam(3); }, -2, VE_OK},
        {"long of a missing one", [&] { return context.GetLongParam(20); }, 0, VE_JSON_ARGUMENT_NOT_NUMBER},
        {"long of too big a number", [&] { return context.GetLongParam(9); }, 2147483647, VE_OK},
        {"long of NaN", [&] { return context.GetLongParam(10); }, 0, VE_OK},
        {"number of true", [&] { return context.GetNumberParam(5); }, 1, VE_JSON_ARGUMENT_NOT_NUMBER},
        {"number of hexadecimal text", [&] { return context.GetNumberParam(6); }, 31, VE_JSON_ARGUMENT_NOT_NUMBER},
        {"number of an object", [&] { return context.GetNumberParam(7); }, 0, VE_JSON_ARGUMENT_NOT_NUMBER},
        {"bool of 0", [&] { return double(context.GetBoolParam(4)); }, 0, VE_JSON_ARGUMENT_NOT_BOOLEAN},
        {"bool of 2.9", [&] { return double(context.GetBoolParam(2)); }, 1, VE_JSON_ARGUMENT_NOT_BOOLEAN},
        {"bool of an array", [&] { return double(context.GetBoolParam(8)); }, 1, VE_JSON_ARGUMENT_NOT_BOOLEAN},
        {"bool of true", [&] { return double(context.GetBoolParam(5)); }, 1, VE_OK},
        {"bool of a missing one", [&] { return double(context.GetBoolParam(0)); }, 0, VE_JSON_ARGUMENT_NOT_BOOLEAN},
        {"string of a number", [&] { return double(context.GetStringParam(2).GetLength()); }, 0,
         VE_JSON_ARGUMENT_NOT_STRING},
        {"string of a string", [&] { return double(context.GetStringParam(1).GetLength()); }, 2, VE_OK},
        {"object of an object", [&] { return double(context.GetObjectParam(7).Get() == object.Get()); }, 1, VE_OK},
        {"object of an array", [&] { return double(context.GetObjectParam(8).Get() != nullptr); }, 0,
         VE_JSON_ARGUMENT_NOT_OBJECT},
        {"array of an array", [&] { return double(context.GetArrayParam(8).Get() == array.Get()); }, 1, VE_OK},
        {"array of an object", [&] { return double(context.GetArrayParam(7).Get() != nullptr); }, 0,
         VE_JSON_ARGUMENT_NOT_OBJECT},
    };
    for (const auto& c : kCases) {
        ErrorCapture errors;
        EXPECT_EQ(c.read(), c.value) << c.what;
        EXPECT_EQ(errors.Last(), c.error) << c.what;
        EXPECT_LE(errors.Codes().size(), 1u) << c.what;
    }
    // The reads hand out a reference of their own.
    VRefPtr<VJSONObject> held = context.GetObjectParam(7);
    EXPECT_EQ(object->GetRefCount(), 3);  // the test, the argument, and the read
}

TEST_F(FunctionContext, AChildSharesItsParentsArgumentsAndResult) {
    auto self = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
    auto other = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
    std::vector<VJSONValue> arguments{VJSONValue(4.0)};
    ScopedContext parent(self.Get(), &arguments);
    parent.fScopeThis = self.Get();
    parent.fScopeFunction = other.Get();
    VJSONFunctionContext child(other.Get(), nullptr, &parent);

    EXPECT_EQ(child.GetThisObject(), other.Get());
    EXPECT_EQ(child.GetParamCount(), 1);
    EXPECT_EQ(child.GetNumberParam(1), 4.0);
    const std::vector<VJSONValue>* values = nullptr;
    EXPECT_EQ(child.GetParametersAsJSONValues(values), kJSONDone);
    EXPECT_EQ(values, &arguments);
    EXPECT_EQ(child.GetScopeThisObject(), self.Get());
    EXPECT_EQ(child.GetScopeFunctionObject(), other.Get());
    EXPECT_EQ(child.GetScopeClass(), nullptr);  // a plain object is owned by no class

    child.SetResult(VJSONValue(VString("done")), 9);
    VJSONValue result;
    parent.GetResult(result);
    EXPECT_EQ(Text(result), "done");
    EXPECT_EQ(parent.GetResultLegacyValueKind(), kJSONLegacyKindNone);  // the kind is not passed on
    EXPECT_EQ(child.GetResultLegacyValueKind(), kJSONLegacyKindNone);
    child.GetResult(result);
    EXPECT_EQ(Text(result), "done");

    // Without a parent the kind is kept.
    VJSONFunctionContext alone(nullptr, nullptr, nullptr, nullptr, nullptr);
    alone.SetResult(VJSONValue(1.0), 9);
    EXPECT_EQ(alone.GetResultLegacyValueKind(), 9);
}

TEST_F(FunctionContext, CallingAnObjectGivesItAStandaloneContext) {
    auto plain = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
    VJSONValue result(1.0);
    EXPECT_EQ(plain->CallAsFunction(nullptr, nullptr, nullptr, result), kJSONNotHandled);
    EXPECT_EQ(result.GetNumber(), 1.0);  // untouched

    VRefPtr<VJSONObject> maths = VJSONClass::Create(
        VString("Maths"),
        {{VString("twice"),
          [](VJSONObject*, IJSONFunctionContext* inContext) {
              inContext->SetResult(VJSONValue(2 * inContext->GetNumberParam(1)), 5);
              return kJSONDone;
          },
          0}},
        nullptr, nullptr, &VJSONClass::GenericInstantiator, VString("zq"), 0);
    VJSONObject* twice = Get(VJSONClass::FromClassObject(maths.Get())->GetPrototype(), "twice").GetObject();
    std::vector<VJSONValue> arguments{VJSONValue(21.0)};
    EXPECT_EQ(twice->CallAsFunction(nullptr, nullptr, &arguments, result), kJSONDone);
    EXPECT_EQ(result.GetNumber(), 42.0);
}
