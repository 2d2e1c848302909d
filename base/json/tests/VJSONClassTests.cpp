// Classes of the object model: creation and the class object's properties, functions from tables
// with the final rules, inheritance, the constructor chain with super calls, "new", "apply" and
// "call", super members, obsolescence, and function objects that outlive their class.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "JSONClassTestSupport.h"
#include "nuxo/VFile.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONCloner.h"
#include "nuxo/VJSONWriter.h"

using namespace nuxo;
using namespace nuxo_test;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

// What the native functions below did, in order.
std::vector<std::string> sLog;

std::string ThisName(IJSONFunctionContext* inContext) {
    VJSONObject* self = inContext->GetThisObject();
    return self ? Text(self->GetProperty(VString("tag"))) : std::string("-");
}

EJSONStatus Hello(VJSONObject*, IJSONFunctionContext* inContext) {
    sLog.push_back("A.hello " + ThisName(inContext));
    inContext->SetResult(VJSONValue(VString("A")), 5);
    return kJSONDone;
}

EJSONStatus HelloB(VJSONObject*, IJSONFunctionContext* inContext) {
    sLog.push_back("B.hello " + ThisName(inContext));
    inContext->SetResult(VJSONValue(VString("B")), 5);
    return kJSONDone;
}

EJSONStatus ConstructA(VJSONObject*, IJSONFunctionContext* inContext) {
    sLog.push_back("A()");
    VJSONUser user{VJSONValue(inContext->GetThisObject())};
    inContext->GetThisObject()->SetProperty(VString("a"), VJSONValue(inContext->GetNumberParam(1)));
    return kJSONDone;
}

// Calls the superclass's constructor as many times as the instance's "supers" says.
EJSONStatus ConstructC(VJSONObject*, IJSONFunctionContext* inContext) {
    sLog.push_back("C()");
    VJSONValue times = inContext->GetThisObject()->GetProperty(VString("supers"));
    for (int i = 0; i < int(times.GetNumber()); ++i) {
        EJSONStatus status = VJSONClass::CallSuperConstructor(inContext);
        sLog.push_back("super=" + std::to_string(int(status)));
    }
    return kJSONDone;
}

// The sum of its arguments plus this's "base".
EJSONStatus Sum(VJSONObject*, IJSONFunctionContext* inContext) {
    double sum = 0;
    for (int32_t i = 1; i <= inContext->GetParamCount(); ++i) sum += inContext->GetParam(i).GetNumber();
    if (VJSONObject* self = inContext->GetThisObject()) sum += self->GetProperty(VString("base")).GetNumber();
    inContext->SetResult(VJSONValue(sum), 9);
    return kJSONDone;
}

// Makes instances that already carry "supers" and "tag" from the context's second argument.
VJSONObject* TaggingInstantiator(VJSONObject* inClassObject, IJSONFunctionContext* inContext) {
    auto* instance = new VJSONObject(inClassObject, nullptr, nullptr);
    VJSONValue tag = inContext ? inContext->GetParam(2) : VJSONValue();
    if (tag.IsObject()) instance->MergeWith(tag.GetObject(), false);
    return instance;
}

class Classes : public ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        sLog.clear();
    }

    // A class from a table, with its functions set.
    static VRefPtr<VJSONObject> Native(const char* inName, VJSONObject* inSuper,
                                       std::vector<VJSONClass::FunctionDescriptor> inTable = {},
                                       JSONNativeFunction inConstructor = nullptr, uint32_t inFlags = 0,
                                       JSONInstantiator inInstantiator = &TaggingInstantiator) {
        return VJSONClass::Create(VString(inName), inTable, inSuper, inConstructor, inInstantiator, VString("zq"),
                                  inFlags);
    }

    static VJSONClass* ClassOf(const VRefPtr<VJSONObject>& inClassObject) {
        return VJSONClass::FromClassObject(inClassObject.Get());
    }

    // Calls the function object with arguments and this, as the language does.
    static VJSONValue Call(VJSONObject* inFunction, VJSONObject* inThis, std::vector<VJSONValue> inArguments,
                           EJSONStatus* outStatus = nullptr) {
        VJSONValue result;
        EJSONStatus status = inFunction->CallAsFunction(inThis, nullptr, &inArguments, result);
        if (outStatus) *outStatus = status;
        return result;
    }

    static VRefPtr<VJSONObject> Object(std::initializer_list<std::pair<const char*, VJSONValue>> inProperties) {
        auto object = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
        for (const auto& p : inProperties) object->SetProperty(VString(p.first), p.second);
        return object;
    }
};

}  // namespace

TEST_F(Classes, CreateTakesObjectAsDefaultSuperclassAndRefusesPlainObjects) {
    VRefPtr<VJSONObject> classObject;
    VJSONClass* account = VJSONClass::Create(classObject, VString("Account"), nullptr, nullptr, VString("zq"), 0);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->GetSuperclassObject(), fProcess->GetClassStore()->GetObjectClassObject());
    EXPECT_EQ(account->GetDepth(), 1);
    EXPECT_FALSE(account->AreFunctionsSet());
    EXPECT_EQ(classObject->GetClassObject(), fProcess->GetClassStore()->GetClassClassObject());
    EXPECT_TRUE(classObject->IsShared());
    EXPECT_TRUE(account->GetPrototype()->IsShared());
    account->Release();

    auto plain = Object({});
    VRefPtr<VJSONObject> untouched = classObject;
    ErrorCapture errors;
    EXPECT_EQ(VJSONClass::Create(untouched, VString("Bad"), plain.Get(), nullptr, VString("zq"), 0), nullptr);
    EXPECT_EQ(errors.Last(), VE_JSON_SUPERCLASS_NOT_A_CLASS);
    EXPECT_EQ(untouched.Get(), classObject.Get());
}

TEST_F(Classes, TheClassObjectAnswersItsKeysAndProtectsThem) {
    VRefPtr<VJSONObject> account = Native("Account", nullptr);
    VJSONClass* theClass = ClassOf(account);
    EXPECT_EQ(Text(Get(account.Get(), "name")), "Account");
    EXPECT_EQ(Get(account.Get(), "__prototype").GetObject(), theClass->GetPrototype());
    EXPECT_EQ(Get(account.Get(), "_id").GetNumber(), double(theClass->GetID()));
    EXPECT_TRUE(Get(account.Get(), "__file").IsUndefined());  // no file: left as it was
    VString description;
    account->GetDescription(description);
    EXPECT_EQ(U8(description), "Class: Account");
    std::vector<VString> names;
    EXPECT_EQ(theClass->IJSON_GetPropertyNames(names), kJSONDone);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(U8(names[0]) + "," + U8(names[1]), "name,superclass");

    VJSONUser user{VJSONValue(account.Get())};
    for (const char* key : {"name", "superclass", "__prototype", "__file"}) {
        ErrorCapture errors;
        EXPECT_FALSE(account->SetProperty(VString(key), VJSONValue(1.0))) << key;
        EXPECT_EQ(errors.Last(), VE_JSON_PROTECTED_PROPERTY) << key;
        account->RemoveProperty(VString(key));
        EXPECT_EQ(errors.Codes().size(), 2u) << key;
    }
    EXPECT_TRUE(account->SetProperty(VString("_id"), VJSONValue(7.0)));  // stored among its own properties
    EXPECT_TRUE(account->SetProperty(VString("note"), VJSONValue(VString("x"))));
    EXPECT_EQ(Text(Get(account.Get(), "note")), "x");
}

TEST_F(Classes, TableFunctionsAreNamedByClassAndCarryTheFinalFlag) {
    struct Case { uint32_t classFlags; uint32_t helloFlags; bool helloFinal; bool otherFinal; };
    static const Case kCases[] = {
        {0, 0, false, false},
        {0, VJSONClass::kFinalFunction, true, false},
        {VJSONClass::kFinalFunctions, 0, true, true},
    };
    for (const auto& c : kCases) {
        VRefPtr<VJSONObject> account =
            Native("Account", nullptr, {{VString("hello"), &Hello, c.helloFlags}, {VString("other"), &Hello, 0}}, nullptr,
                   c.classFlags);
        VJSONObject* prototype = ClassOf(account)->GetPrototype();
        VJSONObject* hello = Get(prototype, "hello").GetObject();
        VJSONObject* other = Get(prototype, "other").GetObject();
        ASSERT_TRUE(hello && other);
        EXPECT_EQ(Get(hello, "final").GetType() == kJSONTrue, c.helloFinal) << c.classFlags;
        EXPECT_EQ(Get(other, "final").GetType() == kJSONTrue, c.otherFinal) << c.classFlags;
        EXPECT_EQ(Text(Get(hello, "_description")), "Account.hello");
        EXPECT_TRUE(IsObjectAFormula(hello));
        EXPECT_TRUE(IsObjectAFormula(VJSONValue(other)));
        EXPECT_EQ(hello->GetDelegate()->IJSON_GetFunctionClassOwner(hello), ClassOf(account));
    }
    auto plain = Object({});
    EXPECT_FALSE(IsObjectAFormula(plain.Get()));
    EXPECT_FALSE(IsObjectAFormula(VJSONValue(1.0)));
    EXPECT_FALSE(IsObjectAFormula(static_cast<VJSONObject*>(nullptr)));
}

TEST_F(Classes, AFunctionObjectDescribesItselfAndRefusesWrites) {
    VRefPtr<VJSONObject> account = Native("Account", nullptr, {{VString("hello"), &Hello, 0}});
    VRefPtr<VJSONObject> hello(Get(ClassOf(account)->GetPrototype(), "hello").GetObject());
    VString text;
    hello->GetDescription(text);
    EXPECT_EQ(U8(text), "<<Native Function: Account.hello >>");
    VError error = MakeNuxoError(1);
    VJSONWriter writer(0);
    EXPECT_EQ(hello->GetDelegate()->IJSON_Stringify(hello.Get(), writer, text, error), kJSONDone);
    EXPECT_EQ(error, VE_OK);
    EXPECT_EQ(U8(text), "<<Native Function: Account.hello >>");
    VJSONUser user{VJSONValue(hello.Get())};
    ErrorCapture errors;
    EXPECT_FALSE(hello->SetProperty(VString("local"), VJSONValue::sTrue));
    EXPECT_EQ(errors.Last(), VE_JSON_PROTECTED_PROPERTY);
    hello->Clear();
    EXPECT_FALSE(hello->IsEmpty());
    EXPECT_EQ(Text(Get(hello.Get(), "_description")), "Account.hello");
}

TEST_F(Classes, AClonedFunctionKeepsItsCodeAndPropertiesButNotItsClass) {
    VRefPtr<VJSONObject> account = Native("Account", nullptr, {{VString("hello"), &Hello, VJSONClass::kFinalFunction}});
    VJSONObject* hello = Get(ClassOf(account)->GetPrototype(), "hello").GetObject();
    struct Case { int32_t mode; bool shared; bool same; };
    static const Case kCases[] = {
        {kJSONCloneCopyAll, false, false},
        {kJSONCloneKeepShared, true, true},  // a shared function is kept as it is
        {kJSONCloneMakeShared, true, false},
    };
    for (const auto& c : kCases) {
        VJSONCloner cloner(c.mode);
        VJSONValue copy;
        ASSERT_EQ(hello->Clone(copy, cloner), VE_OK) << c.mode;
        VJSONObject* clone = copy.GetObject();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone == hello, c.same) << c.mode;
        EXPECT_EQ(clone->IsShared(), c.shared) << c.mode;
        EXPECT_EQ(Get(clone, "final").GetType(), kJSONTrue) << c.mode;
        EXPECT_EQ(Text(Get(clone, "_description")), "Account.hello");
        EXPECT_EQ(clone->GetClassObject(), fProcess->GetClassStore()->GetFunctionClassObject());
        EXPECT_EQ(clone->GetDelegate()->IJSON_GetFunctionClassOwner(clone), c.same ? ClassOf(account) : nullptr);
        EXPECT_EQ(Text(Call(clone, nullptr, {})), "A");
    }
    // A class object is never copied.
    VJSONCloner cloner(kJSONCloneCopyAll);
    VJSONValue copy;
    VError error = VE_OK;
    EXPECT_EQ(ClassOf(account)->IJSON_Clone(account.Get(), cloner, copy, error), kJSONFailed);
    EXPECT_TRUE(copy.IsUndefined());
}

TEST_F(Classes, FunctionsAreSetOnceAndInheritedThroughTheFlattenedTable) {
    VRefPtr<VJSONObject> a = Native("A", nullptr, {{VString("hello"), &Hello, 0}, {VString("only"), &Hello, 0}});
    VRefPtr<VJSONObject> b = Native("B", a.Get(), {{VString("hello"), &HelloB, 0}});
    ClassOf(b)->SetFunctions({{VString("late"), &Hello, 0}}, nullptr, nullptr);  // ignored
    EXPECT_EQ(ClassOf(b)->GetFunction(VString("late")), nullptr);
    EXPECT_EQ(ClassOf(b)->GetInstantiator(), &TaggingInstantiator);
    EXPECT_EQ(ClassOf(b)->GetDepth(), 2);

    auto instance = VRefPtr<VJSONObject>::Adopt(VJSONClass::CreateInstance(b.Get(), nullptr));
    ASSERT_TRUE(instance);
    EXPECT_EQ(Text(Call(Get(instance.Get(), "hello").GetObject(), instance.Get(), {})), "B");
    EXPECT_EQ(Text(Call(Get(instance.Get(), "only").GetObject(), instance.Get(), {})), "A");
    EXPECT_FALSE(instance->HasOwnProperty(VString("only")));
    EXPECT_TRUE(instance->HasProperty(VString("only")));  // inherited, as reading it shows
    EXPECT_FALSE(instance->HasProperty(VString("missing")));
    EXPECT_TRUE(instance->IsInstanceOf(ClassOf(a)));
    EXPECT_TRUE(instance->IsInstanceOf(b.Get()));
    EXPECT_FALSE(instance->IsGenericObject());
    VString name;
    instance->GetClassName(name);
    EXPECT_EQ(U8(name), "B");
    EXPECT_EQ(instance->GetConstructionLevel(), 2);

    auto plain = Object({});
    ErrorCapture errors;
    EXPECT_FALSE(instance->IsInstanceOf(plain.Get()));
    EXPECT_EQ(errors.Last(), VE_JSON_NOT_A_CLASS);
}

TEST_F(Classes, ConstructorsRunFromTheMostDerivedAndMustCallTheirSuperclass) {
    // A (constructor) <- B (none) <- C (constructor calling super() "supers" times).
    VRefPtr<VJSONObject> a = Native("A", nullptr, {}, &ConstructA);
    VRefPtr<VJSONObject> b = Native("B", a.Get());
    VRefPtr<VJSONObject> c = Native("C", b.Get(), {}, &ConstructC);

    struct Case { double supers; const char* log; VError error; };
    static const Case kCases[] = {
        {0, "C() ", VE_JSON_SUPER_CONSTRUCTOR_NOT_CALLED},
        {1, "C() A() super=0 ", VE_OK},
        {2, "C() A() super=0 super=0 ", VE_OK},  // the second call does nothing
    };
    for (const auto& k : kCases) {
        sLog.clear();
        auto tag = Object({{"supers", VJSONValue(k.supers)}});
        std::vector<VJSONValue> arguments{VJSONValue(5.0), VJSONValue(tag.Get())};
        ScopedContext context(c.Get(), &arguments);
        context.fScopeFunction = ClassOf(c)->GetConstructor();  // the language runs C's constructor
        ErrorCapture errors;
        auto instance = VRefPtr<VJSONObject>::Adopt(VJSONClass::CreateInstance(c.Get(), &context));
        ASSERT_TRUE(instance);
        std::string log;
        for (const auto& line : sLog) log += line + " ";
        EXPECT_EQ(log, k.log) << k.supers;
        EXPECT_EQ(errors.Last(), k.error) << k.supers;
        // Complete whatever the constructors answered.
        EXPECT_EQ(instance->GetConstructionLevel(), 3);
        EXPECT_FALSE(instance->IsUnderConstruction());
        if (k.error == VE_OK) {
            EXPECT_EQ(Get(instance.Get(), "a").GetNumber(), 5.0);  // A saw C's arguments
        }

        // super() on a complete instance, outside any constructor.
        ScopedContext later(instance.Get());
        later.fScopeFunction = ClassOf(c)->GetConstructor();
        EXPECT_EQ(VJSONClass::CallSuperConstructor(&later), kJSONFailed);
        EXPECT_EQ(errors.Last(), VE_JSON_BAD_SUPER_CONSTRUCTOR_CALL);
    }
    // Without a scope class, or from a root class.
    ErrorCapture errors;
    auto plain = Object({});
    ScopedContext outside(plain.Get());
    EXPECT_EQ(VJSONClass::CallSuperConstructor(&outside), kJSONFailed);
    EXPECT_EQ(errors.Last(), VE_JSON_BAD_SUPER_CONSTRUCTOR_CALL);
}

TEST_F(Classes, NewMakesConstructedInstancesOrNullWithoutInstantiator) {
    VRefPtr<VJSONObject> a = Native("A", nullptr, {}, &ConstructA);
    VJSONObject* newFunction = Get(a.Get(), "new").GetObject();
    ASSERT_NE(newFunction, nullptr);
    EJSONStatus status;
    VJSONValue made = Call(newFunction, a.Get(), {VJSONValue(3.0)}, &status);
    EXPECT_EQ(status, kJSONDone);
    ASSERT_TRUE(made.IsObject());
    EXPECT_EQ(made.GetObject()->GetClassObject(), a.Get());
    EXPECT_EQ(Get(made.GetObject(), "a").GetNumber(), 3.0);
    EXPECT_FALSE(made.GetObject()->IsShared());

    VRefPtr<VJSONObject> none = Native("None", nullptr, {}, nullptr, 0, nullptr);
    ErrorCapture errors;
    VJSONValue nothing = Call(newFunction, none.Get(), {}, &status);
    EXPECT_EQ(status, kJSONDone);  // "new" itself never fails
    EXPECT_TRUE(nothing.IsNull());
    EXPECT_EQ(errors.Last(), VE_JSON_NO_INSTANTIATOR);
    EXPECT_EQ(VJSONClass::CreateInstance(none.Get(), nullptr), nullptr);
    EXPECT_EQ(errors.Codes().size(), 2u);

    // A class whose functions are not set makes nothing, silently.
    VRefPtr<VJSONObject> unset;
    VJSONClass::Create(unset, VString("Unset"), nullptr, nullptr, VString("zq"), 0)->Release();
    EXPECT_EQ(VJSONClass::CreateInstance(unset.Get(), nullptr), nullptr);
    EXPECT_EQ(errors.Codes().size(), 2u);
}

TEST_F(Classes, FinalizeMarksInstancesCompleteAndNamesTheFirstConstructorClass) {
    VRefPtr<VJSONObject> a = Native("A", nullptr, {}, &ConstructA);
    VRefPtr<VJSONObject> b = Native("B", a.Get());
    VRefPtr<VJSONObject> plainClass = Native("Plain", nullptr);
    auto withConstructor = VRefPtr<VJSONObject>::Adopt(VJSONClass::GenericInstantiator(b.Get(), nullptr));
    auto without = VRefPtr<VJSONObject>::Adopt(VJSONClass::GenericInstantiator(plainClass.Get(), nullptr));
    ErrorCapture errors;
    EXPECT_EQ(VJSONClass::FinalizeInstance(withConstructor.Get()), VE_JSON_INSTANCE_NOT_CONSTRUCTED);
    EXPECT_EQ(errors.LastParam(), "A");
    EXPECT_EQ(withConstructor->GetConstructionLevel(), 2);
    EXPECT_EQ(VJSONClass::FinalizeInstance(without.Get()), VE_OK);
    EXPECT_EQ(without->GetConstructionLevel(), 1);
    EXPECT_EQ(VJSONClass::FinalizeInstance(nullptr), VE_OK);
    EXPECT_TRUE(sLog.empty());  // no constructor ran
}

TEST_F(Classes, ApplyAndCallSetThisAndArguments) {
    VRefPtr<VJSONObject> maths = Native("Maths", nullptr, {{VString("sum"), &Sum, 0}});
    VJSONObject* sum = Get(ClassOf(maths)->GetPrototype(), "sum").GetObject();
    VJSONObject* apply = Get(sum, "apply").GetObject();
    VJSONObject* call = Get(sum, "call").GetObject();
    ASSERT_TRUE(apply && call);
    auto self = Object({{"base", VJSONValue(100.0)}});
    auto list = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
    list->Push(VJSONValue(1.0));
    list->Push(VJSONValue(2.0));

    struct Case { VJSONObject* function; std::vector<VJSONValue> arguments; double result; };
    const Case kCases[] = {
        {apply, {VJSONValue(self.Get()), VJSONValue(list.Get())}, 103},
        {apply, {VJSONValue(self.Get()), VJSONValue(7.0)}, 100},  // not a collection: no arguments
        {apply, {VJSONValue(1.0), VJSONValue(list.Get())}, 3},    // a number is no this
        {call, {VJSONValue(self.Get()), VJSONValue(4.0), VJSONValue(5.0)}, 109},
        {call, {VJSONValue::sNull}, 0},
    };
    for (const auto& c : kCases) {
        EJSONStatus status;
        VJSONValue result = Call(c.function, sum, c.arguments, &status);
        EXPECT_EQ(status, kJSONDone);
        EXPECT_EQ(result.GetNumber(), c.result);
    }

    // "call" without arguments shares the caller's (empty) arguments and result.
    ScopedContext caller(sum);
    EXPECT_EQ(call->GetDelegate()->IJSON_CallAsFunction(call, caller), kJSONDone);
    VJSONValue shared;
    caller.GetResult(shared);
    EXPECT_EQ(shared.GetNumber(), 0.0);
    EXPECT_EQ(caller.GetResultLegacyValueKind(), 5);  // the callee's kind does not reach the caller

    // On something that is no function.
    auto plain = Object({});
    for (VJSONObject* f : {apply, call}) {
        ErrorCapture errors;
        EJSONStatus status;
        VJSONValue result = Call(f, plain.Get(), {}, &status);
        EXPECT_EQ(status, kJSONFailed);
        EXPECT_EQ(errors.Last(), VE_JSON_NOT_A_FUNCTION);
        EXPECT_TRUE(result.IsUndefined());
    }
    {
        ErrorCapture errors;
        EJSONStatus status;
        Call(apply, ClassOf(maths)->GetPrototype(), {}, &status);  // an object without delegate
        EXPECT_EQ(status, kJSONFailed);
        auto superObject = VRefPtr<VJSONObject>::Adopt(VJSONSuper::CreateObject());  // a delegate that is no function
        Call(call, superObject.Get(), {VJSONValue::sNull}, &status);
        EXPECT_EQ(status, kJSONNotHandled);
        EXPECT_EQ(errors.Codes(), (std::vector<VError>{VE_JSON_NOT_A_FUNCTION, VE_JSON_NOT_A_FUNCTION}));
    }
}

TEST_F(Classes, SuperMembersCallTheSuperclassFunctionOnTheScopeThis) {
    VRefPtr<VJSONObject> a = Native("A", nullptr, {{VString("hello"), &Hello, 0}});
    VRefPtr<VJSONObject> b = Native("B", a.Get(), {{VString("hello"), &HelloB, 0}});
    VRefPtr<VJSONObject> c = Native("C", b.Get());
    auto self = Object({{"tag", VJSONValue(VString("me"))}});

    auto superObject = VRefPtr<VJSONObject>::Adopt(VJSONSuper::CreateObject());
    VJSONValue member = Get(superObject.Get(), "hello");
    ASSERT_TRUE(member.IsObject());
    VString text;
    member.GetObject()->GetDescription(text);
    EXPECT_EQ(U8(text), "<<Super member: hello>>");
    superObject->GetDescription(text);
    EXPECT_EQ(U8(text), "<<Super>>");

    // Running B.hello on self: super.hello is A's.
    ScopedContext context(nullptr);
    context.fScopeThis = self.Get();
    context.fScopeFunction = ClassOf(b)->GetFunction(VString("hello"));
    EXPECT_EQ(member.GetObject()->GetDelegate()->IJSON_CallAsFunction(member.GetObject(), context), kJSONDone);
    VJSONValue result;
    context.GetResult(result);
    EXPECT_EQ(Text(result), "A");
    EXPECT_EQ(sLog, std::vector<std::string>{"A.hello me"});

    // From C's scope the walk starts at B and goes up until it finds the name.
    VJSONObject* cFunction = VJSONMemberFunction::Create(&Hello, VString("own"), ClassOf(c), 0);
    context.fScopeFunction = cFunction;
    EXPECT_EQ(member.GetObject()->GetDelegate()->IJSON_CallAsFunction(member.GetObject(), context), kJSONDone);
    context.GetResult(result);
    EXPECT_EQ(Text(result), "B");

    struct Case { const char* name; VJSONObject* scope; VError error; };
    {
        VJSONUser user{VJSONValue(ClassOf(a)->GetPrototype())};
        ClassOf(a)->GetPrototype()->SetProperty(VString("number"), VJSONValue(1.0));
    }
    const Case kCases[] = {
        {"missing", cFunction, VE_JSON_NOT_A_FUNCTION},
        {"number", cFunction, VE_JSON_SUPER_MEMBER_NOT_A_FUNCTION},
        {"hello", nullptr, VE_JSON_SUPER_OUTSIDE_CLASS},
    };
    for (const auto& k : kCases) {
        ErrorCapture errors;
        auto named = VRefPtr<VJSONObject>::Adopt(VJSONSuperMember::CreateObject(VString(k.name)));
        context.fScopeFunction = k.scope;
        EXPECT_EQ(named->GetDelegate()->IJSON_CallAsFunction(named.Get(), context), kJSONFailed) << k.name;
        EXPECT_EQ(errors.Last(), k.error) << k.name;
    }
    cFunction->Release();

    // Both are read-only.
    ErrorCapture errors;
    EXPECT_FALSE(superObject->SetProperty(VString("x"), VJSONValue(1.0)));
    superObject->RemoveProperty(VString("x"));
    EXPECT_FALSE(member.GetObject()->SetProperty(VString("x"), VJSONValue(1.0)));
    EXPECT_EQ(errors.Codes(), std::vector<VError>(3, VE_JSON_READ_ONLY_OBJECT));
}

TEST_F(Classes, OverridingAFinalFunctionFailsWithItsDescription) {
    VRefPtr<VJSONObject> a = Native("A", nullptr, {{VString("save"), &VJSONClass::do_errorOverridingFinalFunction, 0}});
    VJSONObject* save = Get(ClassOf(a)->GetPrototype(), "save").GetObject();
    ErrorCapture errors;
    EJSONStatus status;
    Call(save, nullptr, {}, &status);
    EXPECT_EQ(status, kJSONFailed);
    EXPECT_EQ(errors.Last(), VE_JSON_FINAL_FUNCTION_OVERRIDDEN);
    EXPECT_EQ(errors.LastParam(), "A.save");
}

TEST_F(Classes, AClassWhoseFileChangedOrWentIsObsoleteWithItsSubclasses) {
    ScratchFolder scratch;
    std::ofstream(scratch.Posix("A.txt")) << "class A";
    std::ofstream(scratch.Posix("B.txt")) << "class B";
    auto fileA = VRefPtr<VFile>::Adopt(new VFile(scratch.File("A.txt")));
    auto fileB = VRefPtr<VFile>::Adopt(new VFile(scratch.File("B.txt")));
    VRefPtr<VJSONObject> a, b, c;
    VJSONClass::Create(a, VString("A"), nullptr, fileA.Get(), VString("zq"), 0)->Release();
    VJSONClass::Create(b, VString("B"), a.Get(), fileB.Get(), VString("zq"), 0)->Release();
    VJSONClass::Create(c, VString("C"), b.Get(), nullptr, VString("zq"), 0)->Release();
    EXPECT_EQ(Text(Get(a.Get(), "__file")), U8(fileA->GetPathWithFileSystem()));
    for (const auto* o : {&a, &b, &c}) EXPECT_FALSE(ClassOf(*o)->IsObsolete());

    VTime time;
    ASSERT_EQ(fileA->GetTimeAttributes(&time, nullptr, nullptr), VE_OK);
    time.AddSeconds(2);
    ASSERT_EQ(fileA->SetTimeAttributes(&time, nullptr, nullptr), VE_OK);
    ErrorCapture errors;
    EXPECT_TRUE(ClassOf(a)->IsObsolete());
    EXPECT_TRUE(ClassOf(b)->IsObsolete());  // its own file did not change
    EXPECT_TRUE(ClassOf(c)->IsObsolete());

    ASSERT_EQ(fileB->Delete(), VE_OK);
    VRefPtr<VJSONObject> d;
    VJSONClass::Create(d, VString("D"), nullptr, fileB.Get(), VString("zq"), 0)->Release();
    EXPECT_TRUE(ClassOf(d)->IsObsolete());  // its file is gone
    EXPECT_TRUE(errors.Codes().empty());    // reading the times of a missing file stays quiet

    VRefPtr<VJSONObject> e = Native("E", nullptr);
    EXPECT_FALSE(ClassOf(e)->IsObsolete());
    ClassOf(e)->SetObsolete();
    EXPECT_TRUE(ClassOf(e)->IsObsolete());
}

TEST_F(Classes, FunctionObjectsOutliveTheirClassSafely) {
    VRefPtr<VJSONObject> hello;
    {
        VRefPtr<VJSONObject> a = Native("A", nullptr, {{VString("hello"), &Hello, 0}});
        hello = VRefPtr<VJSONObject>(Get(ClassOf(a)->GetPrototype(), "hello").GetObject());
        EXPECT_EQ(hello->GetDelegate()->IJSON_GetFunctionClassOwner(hello.Get()), ClassOf(a));

        // The language may change a prototype; the class's table keeps its function alive.
        auto instance = VRefPtr<VJSONObject>::Adopt(VJSONClass::CreateInstance(a.Get(), nullptr));
        {
            VJSONUser user{VJSONValue(ClassOf(a)->GetPrototype())};
            ClassOf(a)->GetPrototype()->RemoveProperty(VString("hello"));
        }
        hello = nullptr;
        VJSONValue stillThere = Get(instance.Get(), "hello");
        ASSERT_TRUE(stillThere.IsObject());
        EXPECT_EQ(Text(Call(stillThere.GetObject(), instance.Get(), {})), "A");
        hello = VRefPtr<VJSONObject>(stillThere.GetObject());
    }
    // The class is gone: the function no longer names it as owner.
    EXPECT_EQ(hello->GetDelegate()->IJSON_GetFunctionClassOwner(hello.Get()), nullptr);
    ScopedContext context(nullptr);
    context.fScopeFunction = hello.Get();
    EXPECT_EQ(context.GetScopeClass(), nullptr);
    EXPECT_EQ(Text(Call(hello.Get(), nullptr, {})), "A");
}
