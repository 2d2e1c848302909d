// Cloning object and array graphs: shared references and cycles reproduced, the three modes for
// shared values, the order of insertion kept, and a clone that stops on an error left consistent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JSONTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONCloner.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONPropertyIterator.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VStorageLocker.h"
#include "nuxo/VValue.h"

using namespace nuxo;
using nuxo::test::Ascii;
using nuxo::test::ParseJSON;
using nuxo_test::ProcessTest;

namespace {

std::string OrderedNames(const VJSONObject* o) {
    std::string out;
    for (VJSONPropertyConstOrderedIterator it(o, false); !it.IsAtEnd(); it.Next()) out += Ascii(it.GetName()) + " ";
    return out;
}

VJSONValue Clone(const VJSONValue& inValue, VJSONCloner& ioCloner) {
    VJSONValue copy(inValue);
    EXPECT_EQ(ioCloner.CloneValue(copy), VE_OK);
    return copy;
}

// A native object that refuses to be cloned.
class UnclonableDelegate : public IJSONObject {
public:
    EJSONStatus IJSON_Clone(const VJSONObject*, VJSONCloner&, VJSONValue& /*outValue*/, VError& outError) const override {
        outError = MakeNuxoError(3);
        return kJSONFailed;
    }
};

}  // namespace

using VJSONClonerTest = ProcessTest;

TEST_F(VJSONClonerTest, SharedReferencesAndCyclesAreReproduced) {
    int32_t objectsBefore = VJSONObject::sCount.load();
    int32_t arraysBefore = VJSONArray::sCount.load();
    {
        VJSONValue source = ParseJSON(R"({"a":[1,{"x":"y"}],"c":3})");
        VJSONObject* o = source.GetObject();
        o->SetProperty(VString("b"), o->GetProperty(VString("a")));  // one array under two names
        o->SetProperty(VString("self"), source);                     // the object holds itself
        VJSONCloner cloner;
        VJSONValue copy = Clone(source, cloner);
        VJSONObject* c = copy.GetObject();
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c, o);
        EXPECT_EQ(c->GetProperty(VString("self")).GetObject(), c);
        VJSONArray* a = c->GetProperty(VString("a")).GetArray();
        EXPECT_NE(a, o->GetProperty(VString("a")).GetArray());
        EXPECT_EQ(a, c->GetProperty(VString("b")).GetArray());
        EXPECT_NE(a->GetAt(1).GetObject(), o->GetProperty(VString("a")).GetArray()->GetAt(1).GetObject());
        EXPECT_TRUE(copy.DeepEqualTo(source, VCompareOptions()));
        EXPECT_EQ(OrderedNames(c), OrderedNames(o));
        // A second clone through the same cloner gives the same copies.
        EXPECT_EQ(Clone(source, cloner).GetObject(), c);
        VJSONValue text(VString("kept"));
        EXPECT_EQ(cloner.CloneValue(text), VE_OK);
        VString kept;
        text.GetString(kept);
        EXPECT_EQ(Ascii(kept), "kept");
    }
    // Both cycles were freed with their last outside holders.
    EXPECT_EQ(VJSONObject::sCount.load(), objectsBefore);
    EXPECT_EQ(VJSONArray::sCount.load(), arraysBefore);
}

TEST_F(VJSONClonerTest, ModesDecideWhatHappensToSharedValues) {
    auto shared = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, nullptr, true));
    auto sharedList = VRefPtr<VJSONArray>::Adopt(new VJSONArray(true));
    VJSONValue source = ParseJSON(R"({"plain":{"n":1},"list":[2]})");
    source.GetObject()->SetProperty(VString("shared"), VJSONValue(shared.Get()));
    source.GetObject()->SetProperty(VString("sharedList"), VJSONValue(sharedList.Get()));
    struct Case { int32_t mode; bool keepsShared; bool copiesShared; };
    static const Case kCases[] = {
        {kJSONCloneCopyAll, false, false},
        {kJSONCloneKeepShared, true, false},
        {kJSONCloneMakeShared, false, true},
    };
    for (const auto& c : kCases) {
        VJSONCloner cloner(c.mode);
        VJSONValue copy = Clone(source, cloner);
        VJSONObject* o = copy.GetObject();
        EXPECT_EQ(o->GetProperty(VString("shared")).GetObject() == shared.Get(), c.keepsShared) << c.mode;
        EXPECT_EQ(o->GetProperty(VString("sharedList")).GetArray() == sharedList.Get(), c.keepsShared) << c.mode;
        EXPECT_NE(o->GetProperty(VString("plain")).GetObject(), source.GetObject()->GetProperty(VString("plain")).GetObject());
        // In the shared mode every copy holds the cloner's one locker; otherwise copies are plain.
        VStorageLocker* locker = o->_GetStorageLocker();
        EXPECT_EQ(locker != nullptr, c.copiesShared) << c.mode;
        for (const char* name : {"plain", "list", "shared", "sharedList"}) {
            VJSONValue value = o->GetProperty(VString(name));
            VStorageLocker* held = value.IsObject() ? value.GetObject()->_GetStorageLocker() : value.GetArray()->_GetStorageLocker();
            if (c.copiesShared) {
                EXPECT_EQ(held, locker) << name;
            } else if (!c.keepsShared) {
                EXPECT_EQ(held, nullptr) << name;
            }
        }
        if (c.copiesShared) {
            EXPECT_EQ(locker, cloner.GetStorageLockerAndAssignIfNecessary());
            EXPECT_GT(o->GetSharedID(), 0);  // a group, no longer single
        }
    }
    // One copy alone keeps its locker single.
    VJSONCloner cloner(kJSONCloneMakeShared);
    VJSONValue single = Clone(ParseJSON("[1,2]"), cloner);
    EXPECT_LT(single.GetArray()->GetSharedID(), 0);
}

TEST_F(VJSONClonerTest, AnErrorStopsTheCopyAndLeavesItConsistent) {
    // The refused property comes first in the order: whatever is copied before it in the map's
    // order would leave a gap at index 0.
    auto delegate = VRefPtr<UnclonableDelegate>::Adopt(new UnclonableDelegate);
    auto native = VRefPtr<VJSONObject>::Adopt(new VJSONObject(nullptr, delegate.Get(), false));
    VJSONValue source(kJSONObject);
    source.GetObject()->SetProperty(VString("native"), VJSONValue(native.Get()));
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"}) source.GetObject()->SetProperty(VString(name), VJSONValue(1.0));
    VJSONCloner cloner;
    VJSONValue copy;
    EXPECT_EQ(cloner.CloneObject(source.GetObject(), copy), MakeNuxoError(3));
    VJSONObject* o = copy.GetObject();
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->HasOwnProperty(VString("native")));
    // Whatever was copied keeps the source's relative order, with no gap in the order.
    std::vector<std::pair<VString, VJSONValue>> ordered;
    o->GetOrderedProperties(ordered);
    std::string names;
    for (const auto& p : ordered) names += Ascii(p.first);
    EXPECT_EQ(names.size(), o->GetPropertyCount());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << names;
    // A null source gives undefined.
    EXPECT_EQ(cloner.CloneArray(nullptr, copy), VE_OK);
    EXPECT_TRUE(copy.IsUndefined());
}
