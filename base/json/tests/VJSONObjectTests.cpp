// JSON objects: insertion order, delegates, clearing, merging and deep equality.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VValue.h"

using namespace nuxo;

namespace {

std::string Names(const VJSONObject* o) {
    std::vector<std::pair<VString, VJSONValue>> properties;
    o->GetOrderedProperties(properties);
    std::string out;
    for (const auto& p : properties) {
        for (int32_t i = 1; i <= p.first.GetLength(); ++i) out += char(p.first.GetUniChar(i));
        out += ' ';
    }
    return out;
}

VRefPtr<VJSONObject> NewObject() { return VRefPtr<VJSONObject>::Adopt(new VJSONObject()); }

}  // namespace

TEST(VJSONObject, KeepsInsertionOrder) {
    auto o = NewObject();
    o->SetProperty(VString("a"), VJSONValue(1.0));
    o->SetProperty(VString("b"), VJSONValue(2.0));
    o->SetProperty(VString("c"), VJSONValue(3.0));
    o->SetProperty(VString("a"), VJSONValue(4.0));  // keeps its place
    EXPECT_EQ(Names(o.Get()), "a b c ");
    o->RemoveProperty(VString("b"));
    EXPECT_EQ(Names(o.Get()), "a c ");
    o->SetProperty(VString("b"), VJSONValue(5.0));
    EXPECT_EQ(Names(o.Get()), "a c b ");
    o->SetProperty(VString("c"), VJSONValue::sUndefined);  // undefined removes
    EXPECT_FALSE(o->HasOwnProperty(VString("c")));
    EXPECT_EQ(o->GetPropertyCount(), 2u);
    o->SetProperty(VString("A"), VJSONValue(6.0));  // names are case-sensitive
    EXPECT_EQ(Names(o.Get()), "a b A ");
    EXPECT_EQ(o->GetProperty(VString("a")).GetNumber(), 4.0);
    EXPECT_TRUE(o->GetProperty(VString("zz")).IsUndefined());
    // "__LockerID" is an ordinary name on a plain object.
    EXPECT_TRUE(o->SetProperty(VString("__LockerID"), VJSONValue(7.0)));
    EXPECT_EQ(o->GetProperty(VString("__LockerID")).GetNumber(), 7.0);
}

TEST(VJSONObject, ClearPropertyStoresTheEmptyValueOfItsType) {
    auto o = NewObject();
    o->SetProperty(VString("n"), VJSONValue(12.0));
    o->SetProperty(VString("s"), VJSONValue(VString("x")));
    o->SetProperty(VString("o"), VJSONValue(kJSONObject));
    o->SetProperty(VString("t"), VJSONValue::sTrue);
    for (const char* name : {"n", "s", "o", "t", "absent"}) o->ClearProperty(VString(name));
    EXPECT_EQ(o->GetProperty(VString("n")).GetNumber(), 0.0);
    EXPECT_TRUE(o->GetProperty(VString("s")).IsString());
    EXPECT_EQ(o->GetProperty(VString("s")).GetStringLength(), 0);
    EXPECT_TRUE(o->GetProperty(VString("o")).IsNull());
    EXPECT_EQ(o->GetProperty(VString("t")).GetType(), kJSONFalse);
    EXPECT_FALSE(o->HasOwnProperty(VString("absent")));
}

TEST(VJSONObject, StampAdvancesOnChanges) {
    auto o = NewObject();
    VJSONStamp* stamp = new VJSONStamp();
    o->SetJSONStamp(stamp);
    o->SetProperty(VString("a"), VJSONValue(1.0));
    o->RemoveProperty(VString("absent"));  // also when the name is absent
    o->Clear();
    EXPECT_EQ(stamp->GetCounter(), 3);
    uint32_t before = o->GetPropertyStamp(VString("a"));
    EXPECT_EQ(before, 0u);
    o->SetProperty(VString("a"), VJSONValue(1.0));
    uint32_t first = o->GetPropertyStamp(VString("a"));
    o->TouchPropertyStamp(VString("a"));
    EXPECT_NE(o->GetPropertyStamp(VString("a")), first);
    stamp->Release();
}

TEST(VJSONObject, MergeWalksTheOtherInInsertionOrder) {
    auto target = NewObject();
    target->SetProperty(VString("keep"), VJSONValue(1.0));
    auto source = NewObject();
    const char* names[] = {"z", "keep", "m", "a", "q", "b"};
    for (const char* n : names) source->SetProperty(VString(n), VJSONValue(9.0));
    target->MergeWith(source.Get(), true);
    EXPECT_EQ(Names(target.Get()), "keep z m a q b ");
    EXPECT_EQ(target->GetProperty(VString("keep")).GetNumber(), 1.0);
    target->MergeWith(source.Get(), false);
    EXPECT_EQ(target->GetProperty(VString("keep")).GetNumber(), 9.0);
}

TEST(VJSONObject, DeepEquality) {
    VCompareOptions options;
    auto a = NewObject();
    auto b = NewObject();
    a->SetProperty(VString("x"), VJSONValue(1.0));
    a->SetProperty(VString("y"), VJSONValue(VString("s")));
    b->SetProperty(VString("y"), VJSONValue(VString("s")));
    b->SetProperty(VString("x"), VJSONValue(1.0));
    EXPECT_TRUE(a->DeepEqualTo(b.Get(), options));  // order does not matter
    b->SetProperty(VString("x"), VJSONValue(VString("1")));
    EXPECT_FALSE(a->DeepEqualTo(b.Get(), options));  // the type does

    // Two cyclic structures of the same shape compare equal instead of recursing forever.
    auto c = NewObject();
    auto d = NewObject();
    c->SetProperty(VString("self"), VJSONValue(c.Get()));
    d->SetProperty(VString("self"), VJSONValue(d.Get()));
    EXPECT_TRUE(c->DeepEqualTo(d.Get(), options));
    d->SetProperty(VString("extra"), VJSONValue(1.0));
    EXPECT_FALSE(c->DeepEqualTo(d.Get(), options));
    c->Clear();
    d->Clear();
}

namespace {

// A native object that lists no names and may be stored in a shared object without locker.
class FileLikeDelegate : public IJSONObject {
public:
    EJSONStatus IJSON_GetProperty(const VJSONObject*, const VString& inName, VJSONValue& outValue) const override {
        if (!inName.EqualToUSASCIICString("path")) return kJSONNotHandled;
        outValue = VJSONValue(VString("/tmp/x"));
        return kJSONDone;
    }
    EJSONStatus IJSON_SetProperty(VJSONObject*, const VString& inName, const VJSONValue&) override {
        return inName.EqualToUSASCIICString("path") ? kJSONFailed : kJSONNotHandled;
    }
    bool IJSON_IsSharable(const VJSONObject*, bool& outNeedsLocker) const override {
        outNeedsLocker = false;
        return true;
    }
};

}  // namespace

TEST(VJSONObject, DelegateIsAskedFirst) {
    FileLikeDelegate* delegate = new FileLikeDelegate();
    auto o = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, delegate, static_cast<VStorageLocker*>(nullptr)));
    delegate->Release();
    EXPECT_TRUE(o->IsEmpty());
    EXPECT_TRUE(o->HasOwnProperty(VString("path")));
    EXPECT_EQ(o->GetProperty(VString("path")).GetStringLength(), 6);
    EXPECT_FALSE(o->SetProperty(VString("path"), VJSONValue(1.0)));  // the delegate refuses
    EXPECT_TRUE(o->SetProperty(VString("other"), VJSONValue(1.0)));
    EXPECT_FALSE(o->IsEmpty());
    EXPECT_TRUE(o->IsShared());
    VString name;
    o->GetClassName(name);
    EXPECT_TRUE(name.EqualToUSASCIICString("Object"));
}

TEST(VJSONObject, CountsLiveObjects) {
    int32_t before = VJSONObject::sCount.load();
    {
        auto o = NewObject();
        o->SetProperty(VString("child"), VJSONValue(kJSONObject));
        EXPECT_EQ(VJSONObject::sCount.load(), before + 2);
    }
    EXPECT_EQ(VJSONObject::sCount.load(), before);
}
