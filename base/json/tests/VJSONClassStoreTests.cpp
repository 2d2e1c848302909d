// The class store: the process's "zq" store and its roots, lookups, hidden classes, replacement,
// the removal of obsolete classes, the store's read-only JSON object, and its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "JSONClassTestSupport.h"
#include "nuxo/VFile.h"

using namespace nuxo;
using namespace nuxo_test;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

namespace {

class ClassStore : public ProcessTest {
protected:
    VJSONClassStore* Store() const { return fProcess->GetClassStore(); }

    // A native class of that name under "Object", not added anywhere.
    static VRefPtr<VJSONObject> MakeClass(const char* inName, IFile* inFile = nullptr) {
        VRefPtr<VJSONObject> classObject;
        VJSONClass* theClass = VJSONClass::Create(classObject, VString(inName), nullptr, inFile, VString("zq"), 0);
        theClass->SetFunctions(VJSONClass::FunctionPairs(), nullptr, &VJSONClass::GenericInstantiator);
        theClass->Release();
        return classObject;
    }

    static std::set<std::string> Names(const VJSONClassMap& inMap) {
        std::set<std::string> names;
        for (const auto& entry : inMap) names.insert(U8(entry.first));
        return names;
    }
};

}  // namespace

TEST_F(ClassStore, TheProcessStoreHoldsTheThreeRootClasses) {
    VJSONClassStore* store = Store();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(U8(store->GetName()), "zq");
    EXPECT_EQ(store->GetCount(), 3u);
    VJSONClassMap all, visible;
    store->GetClasses(all);
    store->GetVisibleClasses(visible);
    const std::set<std::string> roots{"Class", "Function", "Object"};
    EXPECT_EQ(Names(all), roots);
    EXPECT_EQ(Names(visible), roots);

    VJSONObject* object = store->GetObjectClassObject();
    VJSONObject* classObject = store->GetClassClassObject();
    VJSONObject* function = store->GetFunctionClassObject();
    // Made one after the other (1, 2 and 3 when they are the process's first classes).
    int32_t first = VJSONClass::FromClassObject(object)->GetID();
    EXPECT_EQ(VJSONClass::FromClassObject(classObject)->GetID(), first + 1);
    EXPECT_EQ(VJSONClass::FromClassObject(function)->GetID(), first + 2);
    EXPECT_EQ(classObject->GetClassObject(), classObject);  // "Class" is its own class
    EXPECT_EQ(object->GetClassObject(), classObject);
    EXPECT_EQ(function->GetClassObject(), classObject);
    EXPECT_TRUE(Get(object, "superclass").IsNull());
    EXPECT_EQ(Get(classObject, "superclass").GetObject(), object);
    EXPECT_EQ(Get(function, "superclass").GetObject(), object);
    EXPECT_EQ(Text(Get(function, "name")), "Function");
    EXPECT_EQ(VJSONClass::FromClassObject(classObject)->GetDepth(), 1);
    EXPECT_EQ(U8(VJSONClass::FromClassObject(function)->GetStoreName()), "zq");

    // "new" belongs to classes, "apply" and "call" to functions; "Object" has none.
    EXPECT_TRUE(Get(function, "new").IsObject());
    VJSONObject* newFunction = Get(function, "new").GetObject();
    EXPECT_EQ(Text(Get(newFunction, "_description")), "Class.new");
    EXPECT_EQ(newFunction->GetClassObject(), function);
    EXPECT_TRUE(Get(newFunction, "apply").IsObject());
    EXPECT_TRUE(Get(newFunction, "call").IsObject());
    EXPECT_TRUE(VJSONClass::FromClassObject(object)->GetFunctionTable().empty());

    // Objects made without a class belong to "Object".
    auto plain = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
    EXPECT_EQ(plain->GetClassObject(), object);
    EXPECT_TRUE(plain->IsGenericObject());
    EXPECT_TRUE(Get(plain.Get(), "new").IsUndefined());
    VString className;
    plain->GetClassName(className);
    EXPECT_EQ(U8(className), "Object");

    EXPECT_EQ(fProcess->GetClassObject(VString("zq"), VString("Class")).Get(), classObject);
    EXPECT_EQ(fProcess->GetClassObject(VString("ZQ"), VString("Class")).Get(), nullptr);
}

TEST_F(ClassStore, LooksUpNamesExactlyOrFoldingOnlyASCIILetters) {
    VJSONClassStore* store = Store();
    EXPECT_EQ(store->GetClassObject(VString("object"), true).Get(), store->GetObjectClassObject());
    EXPECT_EQ(store->GetClassObject(VString("object"), false).Get(), nullptr);
    EXPECT_EQ(store->GetClassObject(VString("Object"), false).Get(), store->GetObjectClassObject());
    EXPECT_EQ(store->GetClassObject(VString("Missing"), true).Get(), nullptr);

    struct Case { const char16_t* a; const char16_t* b; bool folded; bool exact; };
    static const Case kCases[] = {
        {u"Object", u"object", true, false},
        {u"Object", u"Object", true, true},
        {u"\u00C9t\u00E9", u"\u00E9t\u00E9", false, false},  // only A to Z fold
        {u"Obj", u"Object", false, false},
    };
    for (const auto& c : kCases) {
        VString a(reinterpret_cast<const UniChar*>(c.a)), b(reinterpret_cast<const UniChar*>(c.b));
        EXPECT_EQ(VJSONClassStore::EqualClassName(a, b, true), c.folded) << U8(a);
        EXPECT_EQ(VJSONClassStore::EqualClassName(a, b, false), c.exact) << U8(a);
    }
}

TEST_F(ClassStore, HiddenClassesAreFoundButNotListedAndReplacementFollowsTheFlag) {
    VJSONClassStore* store = Store();
    VRefPtr<VJSONObject> first = MakeClass("Account");
    VRefPtr<VJSONObject> hidden = MakeClass("Account");
    VRefPtr<VJSONObject> secret = MakeClass("Secret");

    store->AddClass(first.Get(), 0);
    store->AddClass(secret.Get(), VJSONClassStore::kHidden);
    auto plain = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
    store->AddClass(plain.Get(), 0);  // not a class object: ignored
    EXPECT_EQ(store->GetCount(), 5u);
    EXPECT_EQ(store->GetClassObject(VString("Secret"), false).Get(), secret.Get());
    VJSONClassMap visible;
    store->GetVisibleClasses(visible);
    EXPECT_EQ(visible.count(VString("Secret")), 0u);

    auto storeObject = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, store, false));
    std::vector<VString> names;
    store->IJSON_GetPropertyNames(names);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const VString& n) { return U8(n) == "Secret"; }), 0);
    EXPECT_EQ(names.size(), 4u);

    // A hidden class of the same name replaces the first among all classes only.
    store->AddClass(hidden.Get(), VJSONClassStore::kHidden);
    EXPECT_EQ(store->GetClassObject(VString("Account"), false).Get(), hidden.Get());
    store->GetVisibleClasses(visible);
    EXPECT_EQ(visible[VString("Account")].Get(), first.Get());
    // A visible one replaces it in both.
    VRefPtr<VJSONObject> third = MakeClass("Account");
    store->AddClass(third.Get(), 0);
    store->GetVisibleClasses(visible);
    EXPECT_EQ(visible[VString("Account")].Get(), third.Get());
    EXPECT_EQ(store->GetClassObject(VString("Account"), false).Get(), third.Get());
    EXPECT_EQ(first->GetRefCount(), 1);  // both maps let the first one go
}

TEST_F(ClassStore, RemovesClassesWhoseFilesWentOrChangedAndNativeClassesShadowedByAFile) {
    ScratchFolder scratch;
    auto makeFile = [&](const char* name) {
        std::ofstream(scratch.Posix(name)) << "class";
        return VRefPtr<IFile>::Adopt(new VFile(scratch.File(name)));
    };
    VRefPtr<IFile> keptFile = makeFile("Kept.txt");
    VRefPtr<IFile> goneFile = makeFile("Gone.txt");
    VRefPtr<IFile> changedFile = makeFile("Changed.txt");
    VJSONClassStore* store = Store();
    VRefPtr<VJSONObject> kept = MakeClass("Kept", keptFile.Get());
    VRefPtr<VJSONObject> gone = MakeClass("Gone", goneFile.Get());
    VRefPtr<VJSONObject> changed = MakeClass("Changed", changedFile.Get());
    VRefPtr<VJSONObject> native = MakeClass("Native");
    VRefPtr<VJSONObject> shadowed = MakeClass("Shadowed");
    for (VJSONObject* c : {kept.Get(), gone.Get(), changed.Get(), native.Get(), shadowed.Get()}) store->AddClass(c, 0);

    // The changed file is a second younger than its class.
    const VTime& recorded = VJSONClass::FromClassObject(changed.Get())->GetFileTime();
    VTime later;
    ASSERT_EQ(changedFile->GetTimeAttributes(&later, nullptr, nullptr), VE_OK);
    later.AddSeconds(1);
    ASSERT_EQ(dynamic_cast<VFile*>(changedFile.Get())->SetTimeAttributes(&later, nullptr, nullptr), VE_OK);
    EXPECT_FALSE(recorded.IsNull());

    VJSONClassFileMap current;
    current[VString("Kept")] = keptFile;
    current[VString("Changed")] = changedFile;
    current[VString("Shadowed")] = makeFile("Shadowed.txt");
    current[VString("Function")] = makeFile("Function.txt");  // a root class goes the same way
    std::vector<VString> removed;
    store->RemoveObsoleteClasses(current, removed);

    std::set<std::string> removedNames;
    for (const VString& name : removed) removedNames.insert(U8(name));
    EXPECT_EQ(removedNames, (std::set<std::string>{"Changed", "Gone"}));  // only classes from files are named
    VJSONClassMap all, visible;
    store->GetClasses(all);
    store->GetVisibleClasses(visible);
    EXPECT_EQ(Names(all), (std::set<std::string>{"Class", "Kept", "Native", "Object"}));
    EXPECT_EQ(Names(visible), Names(all));
    EXPECT_EQ(store->GetClassObject(VString("Function"), false).Get(), nullptr);
    // The store still knows its roots, so that new functions and objects keep their classes.
    EXPECT_NE(store->GetFunctionClassObject(), nullptr);
    // Holders keep removed classes alive.
    EXPECT_EQ(Text(Get(gone.Get(), "name")), "Gone");
}

TEST_F(ClassStore, TheStoreObjectReadsClassesAndRefusesWrites) {
    VJSONClassStore* store = Store();
    auto storeObject = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, store, false));
    EXPECT_EQ(Get(storeObject.Get(), "Object").GetObject(), store->GetObjectClassObject());
    VJSONValue missing = Get(storeObject.Get(), "Missing");
    EXPECT_TRUE(missing.IsUndefined());
    EXPECT_FALSE(missing.IsNull());
    {
        ErrorCapture errors;
        EXPECT_FALSE(storeObject->SetProperty(VString("Object"), VJSONValue(1.0)));
        EXPECT_EQ(errors.Last(), VE_JSON_READ_ONLY_OBJECT);
    }
    VString text;
    storeObject->GetDescription(text);
    EXPECT_EQ(U8(text), "<<Class Store>>");
    EXPECT_FALSE(storeObject->IsEmpty());
    storeObject->Clear();
    EXPECT_EQ(store->GetCount(), 3u);
}

TEST(ClassStoreAlone, AStoreThatEndsFreesItsRootClasses) {
    // The root classes hold each other; a store that is let go must not leave them behind.
    const int32_t before = VJSONObject::sCount.load();
    {
        auto* store = new VJSONClassStore(VString("lab"));
        store->AddRootClasses();
        store->AddRootClasses();  // a second call makes nothing
        EXPECT_EQ(store->GetCount(), 3u);
        VJSONObject* function = store->GetFunctionClassObject();
        VJSONObject* prototype = VJSONClass::FromClassObject(function)->GetPrototype();
        ASSERT_TRUE(Get(prototype, "call").IsObject());
        EXPECT_EQ(Get(prototype, "call").GetObject()->GetClassObject(), function);
        store->Release();
    }
    EXPECT_EQ(VJSONObject::sCount.load(), before);
}
