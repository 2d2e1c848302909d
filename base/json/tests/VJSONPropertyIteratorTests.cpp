// Property iterators: delegate names first, then own properties; live walks of plain objects,
// snapshots of shared ones, the order of insertion, and changes through the mutable iterator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JSONTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONPropertyIterator.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VStorageLocker.h"

using namespace nuxo;
using nuxo::test::Ascii;
using nuxo::test::Json;
using nuxo_test::ProcessTest;

namespace {

// Lists "virtual" and "own", answers "virtual" itself, and records removals it is asked for.
class ListingDelegate : public IJSONObject {
public:
    EJSONStatus IJSON_GetPropertyNames(std::vector<VString>& outNames) const override {
        outNames.push_back(VString("virtual"));
        outNames.push_back(VString("own"));
        return kJSONDone;
    }
    EJSONStatus IJSON_GetProperty(const VJSONObject*, const VString& inName, VJSONValue& outValue) const override {
        if (!inName.EqualToUSASCIICString("virtual")) return kJSONNotHandled;
        outValue = VJSONValue(VString("from delegate"));
        return kJSONDone;
    }
    EJSONStatus IJSON_RemoveProperty(VJSONObject*, const VString& inName) override {
        fRemoved += Ascii(inName) + " ";
        return kJSONDone;
    }
    bool IJSON_IsSharable(const VJSONObject*, bool& outNeedsLocker) const override {
        outNeedsLocker = false;
        return fSharable;
    }
    std::string fRemoved;
    bool fSharable = false;
};

// "name=value " for every step; values as JSON text.
template <class Iterator>
std::string Walk(Iterator& ioIterator) {
    std::string out;
    for (; !ioIterator.IsAtEnd(); ioIterator.Next()) {
        out += Ascii(ioIterator.GetName()) + "=" + Json(ioIterator.GetValue()) + " ";
    }
    return out;
}

std::string WalkConst(const VJSONObject* o) {
    VJSONPropertyConstIterator it(o);
    return Walk(it);
}
std::string WalkOrdered(const VJSONObject* o, bool inWithDelegateNames = true) {
    VJSONPropertyConstOrderedIterator it(o, inWithDelegateNames);
    return Walk(it);
}
std::string WalkMutable(VJSONObject* o) {
    VJSONPropertyIterator it(o);
    return Walk(it);
}

}  // namespace

using VJSONPropertyIterators = ProcessTest;

TEST_F(VJSONPropertyIterators, AnEmptyObjectEndsAtOnce) {
    auto o = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
    EXPECT_TRUE(VJSONPropertyIterator(o.Get()).IsAtEnd());
    EXPECT_TRUE(VJSONPropertyConstIterator(o.Get()).IsAtEnd());
    EXPECT_TRUE(VJSONPropertyConstOrderedIterator(o.Get(), true).IsAtEnd());
    auto shared = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, nullptr, true));
    EXPECT_TRUE(VJSONPropertyConstIterator(shared.Get()).IsAtEnd());
    EXPECT_TRUE(VJSONPropertyConstOrderedIterator(shared.Get(), true).IsAtEnd());
}

TEST_F(VJSONPropertyIterators, OrderedWalkFollowsTheFirstSetting) {
    auto o = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
    for (const char* name : {"c", "a", "b"}) o->SetProperty(VString(name), VJSONValue(1.0));
    EXPECT_EQ(WalkOrdered(o.Get()), "c=1 a=1 b=1 ");
    o->RemoveProperty(VString("a"));
    o->SetProperty(VString("c"), VJSONValue(2.0));  // setting again does not move it
    EXPECT_EQ(WalkOrdered(o.Get()), "c=2 b=1 ");
    // The unordered walks see the same properties, in the map's order.
    std::string plain = WalkConst(o.Get());
    EXPECT_EQ(plain.size(), std::string("c=2 b=1 ").size());
    EXPECT_NE(plain.find("c=2 "), std::string::npos);
    EXPECT_EQ(WalkMutable(o.Get()), plain);

    // A shared object is walked through a snapshot of its names, in the same order.
    auto shared = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, nullptr, true));
    {
        VJSONUser use(VJSONValue(shared.Get()));
        for (const char* name : {"z", "y", "x"}) shared->SetProperty(VString(name), VJSONValue(1.0));
        shared->RemoveProperty(VString("y"));
    }
    EXPECT_EQ(WalkOrdered(shared.Get()), "z=1 x=1 ");
}

TEST_F(VJSONPropertyIterators, DelegateNamesComeFirst) {
    auto delegate = VRefPtr<ListingDelegate>::Adopt(new ListingDelegate);
    auto o = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, delegate.Get(), false));
    o->SetProperty(VString("own"), VJSONValue(1.0));
    // A plain object: the name that is both listed and own comes twice.
    EXPECT_EQ(WalkConst(o.Get()), R"(virtual="from delegate" own=1 own=1 )");
    EXPECT_EQ(WalkOrdered(o.Get()), R"(virtual="from delegate" own=1 own=1 )");
    EXPECT_EQ(WalkOrdered(o.Get(), false), "own=1 ");
    // A sharable one is walked by snapshot: the ordered walk gives each name once.
    delegate->fSharable = true;
    EXPECT_EQ(WalkOrdered(o.Get()), R"(virtual="from delegate" own=1 )");
    EXPECT_EQ(WalkConst(o.Get()), R"(virtual="from delegate" own=1 own=1 )");
}

TEST_F(VJSONPropertyIterators, ConstantWalkOfASharedObjectReadsEachValueWhenReached) {
    auto shared = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, nullptr, true));
    {
        VJSONUser use(VJSONValue(shared.Get()));
        shared->SetProperty(VString("a"), VJSONValue(1.0));
        shared->SetProperty(VString("b"), VJSONValue(2.0));
    }
    VJSONPropertyConstIterator it(shared.Get());
    {
        VJSONUser use(VJSONValue(shared.Get()));
        shared->SetProperty(VString("a"), VJSONValue(3.0));
        shared->SetProperty(VString("b"), VJSONValue(4.0));
        shared->SetProperty(VString("c"), VJSONValue(5.0));  // after the snapshot: not seen
    }
    shared->RemoveProperty(VString("b"));
    std::string walk = Walk(it);
    EXPECT_NE(walk.find("a=3 "), std::string::npos) << walk;
    EXPECT_EQ(walk.find("c="), std::string::npos) << walk;
    // b, removed after the snapshot, reads as undefined (written as null).
    EXPECT_NE(walk.find("b=null "), std::string::npos) << walk;
    EXPECT_EQ(walk.size(), std::string("a=3 b=null ").size()) << walk;
}

TEST_F(VJSONPropertyIterators, TheMutableIteratorChangesValuesButNeverRemovesOwnOnes) {
    auto delegate = VRefPtr<ListingDelegate>::Adopt(new ListingDelegate);
    auto o = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, delegate.Get(), false));
    o->SetProperty(VString("own"), VJSONValue(1.0));
    o->SetProperty(VString("other"), VJSONValue(2.0));
    for (VJSONPropertyIterator it(o.Get()); !it.IsAtEnd(); it.Next()) {
        if (it.GetName().EqualToUSASCIICString("other")) it.SetValue(VJSONValue(20.0));
        it.SetValue(VJSONValue::sUndefined);  // removes a delegate's name, ignored on an own one
    }
    EXPECT_EQ(delegate->fRemoved, "virtual own ");
    EXPECT_EQ(o->GetProperty(VString("own")).GetNumber(), 1.0);
    EXPECT_EQ(o->GetProperty(VString("other")).GetNumber(), 20.0);
}

TEST_F(VJSONPropertyIterators, TheMutableIteratorHoldsAUseOfASharedObject) {
    auto shared = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, nullptr, true));
    {
        VJSONUser use(VJSONValue(shared.Get()));
        shared->SetProperty(VString("a"), VJSONValue(1.0));
    }
    VRefPtr<VStorageLocker> locker = shared->GetStorageLocker();
    {
        VJSONPropertyIterator it(shared.Get());
        EXPECT_TRUE(locker->IsUsedByCurrentTask());
        it.SetValue(VJSONValue(2.0));
    }
    EXPECT_FALSE(locker->IsUsedByCurrentTask());
    EXPECT_EQ(shared->GetProperty(VString("a")).GetNumber(), 2.0);
}
