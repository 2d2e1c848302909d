// The reference graph: cycles are emptied and freed once nothing outside holds them, and nothing
// that is still held from outside is ever emptied.
#include <gtest/gtest.h>

#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONGraph.h"
#include "nuxo/VJSONObject.h"

using namespace nuxo;

namespace {

// Counts the objects and arrays alive at its creation, to tell what the test leaves behind.
struct LiveCounts {
    int32_t objects = VJSONObject::sCount.load();
    int32_t arrays = VJSONArray::sCount.load();
    int32_t NewObjects() const { return VJSONObject::sCount.load() - objects; }
    int32_t NewArrays() const { return VJSONArray::sCount.load() - arrays; }
};

const VString kA("a"), kB("b"), kSelf("self"), kChild("child");

}  // namespace

TEST(VJSONGraph, SelfHoldingObjectIsFreed) {
    LiveCounts live;
    VJSONObject* o = new VJSONObject();
    o->SetProperty(kSelf, VJSONValue(o));
    o->SetProperty(kA, VJSONValue(1.0));
    EXPECT_EQ(live.NewObjects(), 1);
    o->Release();
    EXPECT_EQ(live.NewObjects(), 0);
}

TEST(VJSONGraph, MutualHoldersAreFreedOnlyWhenUnreachable) {
    LiveCounts live;
    VJSONObject* a = new VJSONObject();
    VJSONObject* b = new VJSONObject();
    a->SetProperty(kB, VJSONValue(b));
    b->SetProperty(kA, VJSONValue(a));
    VJSONObject* outside = new VJSONObject();
    outside->SetProperty(kChild, VJSONValue(b));
    a->Release();
    b->Release();
    EXPECT_EQ(live.NewObjects(), 3);  // still reachable through the outside holder
    VJSONValue stillB = outside->GetProperty(kChild);
    EXPECT_TRUE(stillB.GetObject()->GetProperty(kA).IsObject());  // nothing was emptied
    stillB.SetNull();
    outside->Release();
    EXPECT_EQ(live.NewObjects(), 0);
}

TEST(VJSONGraph, ObjectAndArrayCycleIsFreed) {
    LiveCounts live;
    VJSONObject* o = new VJSONObject();
    VJSONArray* a = new VJSONArray();
    o->SetProperty(kA, VJSONValue(a));
    a->Push(VJSONValue(o));
    a->Release();
    EXPECT_EQ(live.NewArrays(), 1);
    o->Release();
    EXPECT_EQ(live.NewObjects(), 0);
    EXPECT_EQ(live.NewArrays(), 0);
}

TEST(VJSONGraph, HeldValueIsNeverEmptied) {
    LiveCounts live;
    VJSONObject* o = new VJSONObject();
    o->SetProperty(kSelf, VJSONValue(o));
    o->SetProperty(kA, VJSONValue(7.0));
    VJSONValue held(o);  // a reference from outside the graph
    o->Release();
    EXPECT_EQ(held.GetObject()->GetProperty(kA).GetNumber(), 7.0);
    held.SetNull();
    EXPECT_EQ(live.NewObjects(), 0);
}

TEST(VJSONGraph, TreeAndRepeatedChildStayIntact) {
    LiveCounts live;
    VJSONObject* holder = new VJSONObject();
    VJSONObject* child = new VJSONObject();
    child->SetProperty(kA, VJSONValue(1.0));
    holder->SetProperty(kA, VJSONValue(child));
    holder->SetProperty(kB, VJSONValue(child));  // a second path: the graph may hold cycles
    child->Release();
    ASSERT_NE(holder->_GetGraph(), nullptr);
    EXPECT_TRUE(holder->_GetGraph()->MayHoldCycles());
    holder->RemoveProperty(kA);
    VJSONValue b = holder->GetProperty(kB);
    ASSERT_TRUE(b.IsObject());
    EXPECT_EQ(b.GetObject()->GetProperty(kA).GetNumber(), 1.0);
    b.SetNull();
    // The holder is held from outside: releasing a reference taken meanwhile empties nothing.
    holder->Retain();
    holder->Release();
    EXPECT_TRUE(holder->GetProperty(kB).IsObject());
    holder->Release();
    EXPECT_EQ(live.NewObjects(), 0);
}

TEST(VJSONGraph, ConnectingTwoGraphsMergesThem) {
    LiveCounts live;
    VJSONObject* a = new VJSONObject();
    VJSONObject* a1 = new VJSONObject();
    a->SetProperty(kA, VJSONValue(a1));
    VJSONObject* b = new VJSONObject();
    VJSONObject* b1 = new VJSONObject();
    b->SetProperty(kA, VJSONValue(b1));
    VJSONGraph* second = b->_GetGraph();
    ASSERT_NE(a->_GetGraph(), second);
    a->SetProperty(kB, VJSONValue(b));
    EXPECT_EQ(a->_GetGraph(), b->_GetGraph());
    EXPECT_EQ(a->_GetGraph(), b1->_GetGraph());
    EXPECT_EQ(a->_GetGraph()->GetObjectCount(), 4u);
    // A cycle across the merged graph is freed once outside references go.
    b1->SetProperty(kA, VJSONValue(a));
    for (VJSONObject* o : {a1, b, b1}) o->Release();
    EXPECT_EQ(live.NewObjects(), 4);
    a->Release();
    EXPECT_EQ(live.NewObjects(), 0);
}

TEST(VJSONGraph, FilledResizeKeepsCountsTrue) {
    LiveCounts live;
    VJSONArray* holder = new VJSONArray();
    holder->Resize(3, kJSONObject);
    VJSONValue filler = holder->GetAt(0);
    filler.GetObject()->SetProperty(kSelf, VJSONValue(holder));  // a cycle through the fill object
    holder->Release();
    EXPECT_TRUE(filler.GetObject()->GetProperty(kSelf).IsArray());  // held from outside: intact
    filler.SetNull();
    EXPECT_EQ(live.NewObjects(), 0);
    EXPECT_EQ(live.NewArrays(), 0);
}
