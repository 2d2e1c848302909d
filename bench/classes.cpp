// The object model's hot paths: reading a member function inherited three classes up (a lookup in
// the class's flattened table, cached in the instance) beside reading an own property, making an
// instance through a chain of constructors, and calling a native member function with arguments.
#include <benchmark/benchmark.h>

#include <vector>

#include "nuxo/VJSONClass.h"
#include "nuxo/VJSONFunctionContext.h"

using namespace nuxo;

namespace {

EJSONStatus Add(VJSONObject*, IJSONFunctionContext* inContext) {
    inContext->SetResult(VJSONValue(inContext->GetNumberParam(1) + inContext->GetNumberParam(2)), 5);
    return kJSONDone;
}

EJSONStatus Construct(VJSONObject*, IJSONFunctionContext* inContext) {
    return VJSONClass::CallSuperConstructor(inContext) == kJSONFailed ? kJSONFailed : kJSONDone;
}

EJSONStatus ConstructRoot(VJSONObject*, IJSONFunctionContext*) { return kJSONDone; }

// A root with "add" and a constructor, two classes between without one, and the class of the
// instances, whose constructor calls super().
struct Chain {
    std::vector<VRefPtr<VJSONObject>> fClasses;
    Chain() {
        VJSONObject* super = nullptr;
        const char* names[] = {"Root", "Middle", "Lower", "Leaf"};
        for (const char* name : names) {
            std::vector<VJSONClass::FunctionDescriptor> table;
            if (super == nullptr) table.push_back({VString("add"), &Add, 0});
            JSONNativeFunction constructor = nullptr;
            if (super == nullptr) constructor = &ConstructRoot;
            if (name == names[3]) constructor = &Construct;
            fClasses.push_back(VJSONClass::Create(VString(name), table, super, constructor,
                                                  &VJSONClass::GenericInstantiator, VString("bench"), 0));
            super = fClasses.back().Get();
        }
    }
    VJSONObject* Leaf() const { return fClasses.back().Get(); }
};

// The language's context while a constructor runs: the running function is that class's.
class ConstructorContext : public VJSONFunctionContext {
public:
    ConstructorContext() : VJSONFunctionContext(nullptr, nullptr, nullptr, nullptr, nullptr) {}
    VJSONObject* GetScopeThisObject() const override { return nullptr; }
    VJSONObject* GetScopeFunctionObject() const override { return fFunction; }
    VJSONObject* fFunction = nullptr;
};

void BM_InheritedMemberLookup(benchmark::State& state) {
    Chain chain;
    auto instance = VRefPtr<VJSONObject>::Adopt(VJSONClass::GenericInstantiator(chain.Leaf(), nullptr));
    const VString name("add");
    for (auto _ : state) benchmark::DoNotOptimize(instance->GetProperty(name));
}
BENCHMARK(BM_InheritedMemberLookup);

void BM_OwnPropertyRead(benchmark::State& state) {
    Chain chain;
    auto instance = VRefPtr<VJSONObject>::Adopt(VJSONClass::GenericInstantiator(chain.Leaf(), nullptr));
    const VString name("count");
    instance->SetProperty(name, VJSONValue(1.0));
    for (auto _ : state) benchmark::DoNotOptimize(instance->GetProperty(name));
}
BENCHMARK(BM_OwnPropertyRead);

void BM_ConstructInstanceThroughFourClasses(benchmark::State& state) {
    Chain chain;
    // super() needs to know which class's constructor runs: the language keeps that in its context.
    ConstructorContext context;
    context.fFunction = VJSONClass::FromClassObject(chain.Leaf())->GetConstructor();
    for (auto _ : state) {
        VJSONObject* instance = VJSONClass::CreateInstance(chain.Leaf(), &context);
        benchmark::DoNotOptimize(instance);
        instance->Release();
    }
}
BENCHMARK(BM_ConstructInstanceThroughFourClasses);

void BM_CallNativeMember(benchmark::State& state) {
    Chain chain;
    auto instance = VRefPtr<VJSONObject>::Adopt(VJSONClass::GenericInstantiator(chain.Leaf(), nullptr));
    VJSONValue function = instance->GetProperty(VString("add"));
    std::vector<VJSONValue> arguments{VJSONValue(2.0), VJSONValue(3.0)};
    VJSONValue result;
    for (auto _ : state) {
        function.GetObject()->CallAsFunction(instance.Get(), nullptr, &arguments, result);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CallNativeMember);

}  // namespace
