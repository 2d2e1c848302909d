// The reference graph: cycles are emptied and freed once nothing outside holds them, and nothing
// that is still held from outside is ever emptied.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TaskTestSupport.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONGraph.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONWriter.h"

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

// ---------------------------------------------------------------------------------------------
// Documents read by the text parser hold their objects and arrays by loose links, which join a
// graph only when a container of theirs takes part in a connection.

namespace {

VJSONValue ParseDocument(const char* inText) {
    VJSONValue value;
    EXPECT_EQ(VJSONImporter::ParseString(VString(inText), value, 0), VE_OK);
    return value;
}

// The same containers and values, stored one by one through the ordinary calls.
VJSONValue BuildByHand(const VJSONValue& inValue) {
    if (const VJSONObject* source = inValue.GetObject()) {
        VJSONObject* object = new VJSONObject();
        std::vector<std::pair<VString, VJSONValue>> properties;
        source->GetOrderedProperties(properties);
        for (const auto& property : properties) object->SetProperty(property.first, BuildByHand(property.second));
        VJSONValue result(object);
        object->Release();
        return result;
    }
    if (const VJSONArray* source = inValue.GetArray()) {
        VJSONArray* array = new VJSONArray();
        for (const VJSONValue& element : source->_GetValues()) array->Push(BuildByHand(element));
        VJSONValue result(array);
        array->Release();
        return result;
    }
    return inValue;
}

const char kDocument[] = "{\"records\":[{\"id\":1,\"address\":{\"geo\":{\"lat\":1}},\"tags\":[\"a\",[]]},"
                         "{\"id\":2,\"address\":{\"geo\":{}},\"tags\":[]}],\"count\":2,\"empty\":{}}";

}  // namespace

TEST(VJSONGraph, ParsedTreeNeedsNoGraphAndIsFreed) {
    LiveCounts live;
    {
        VJSONValue document = ParseDocument(kDocument);
        EXPECT_EQ(document.GetObject()->_GetGraph(), nullptr);
        EXPECT_GT(live.NewObjects(), 5);
    }
    EXPECT_EQ(live.NewObjects(), 0);
    EXPECT_EQ(live.NewArrays(), 0);
}

TEST(VJSONGraph, ParsedTreeJoinsAGraphAsIfBuiltByHand) {
    LiveCounts live;
    {
        VJSONValue parsed = ParseDocument(kDocument);
        VJSONValue byHand = BuildByHand(parsed);
        VJSONObject* holders[2] = {new VJSONObject(), new VJSONObject()};
        holders[0]->SetProperty(kA, parsed);
        holders[1]->SetProperty(kA, byHand);
        VJSONGraph* graphs[2] = {holders[0]->_GetGraph(), holders[1]->_GetGraph()};
        ASSERT_NE(graphs[0], nullptr);
        ASSERT_NE(graphs[1], nullptr);
        EXPECT_EQ(graphs[0]->GetObjectCount(), graphs[1]->GetObjectCount());
        EXPECT_EQ(graphs[0]->GetArrayCount(), graphs[1]->GetArrayCount());
        EXPECT_EQ(graphs[0]->GetHeldLinks(), graphs[1]->GetHeldLinks());
        EXPECT_EQ(graphs[0]->GetReferenceTotal(), graphs[1]->GetReferenceTotal());
        EXPECT_EQ(graphs[0]->MayHoldCycles(), graphs[1]->MayHoldCycles());
        // Every container reached is attached to the one graph.
        VJSONValue geo = parsed.GetObject()->GetPropertyWithPath(VString("records[0].address.geo"));
        ASSERT_TRUE(geo.IsObject());
        EXPECT_EQ(geo.GetObject()->_GetGraph(), graphs[0]);
        EXPECT_EQ(geo.GetObject()->_GetGraphHolders(), 1);
        for (VJSONObject* holder : holders) holder->Release();
    }
    EXPECT_EQ(live.NewObjects(), 0);
    EXPECT_EQ(live.NewArrays(), 0);
}

// A parsed tree nested hundreds deep, and one where a loose member is stored a second time before
// the tree joins a graph, are counted as the same trees built link by link.
TEST(VJSONGraph, DeepAndSharingParsedTreesJoinAGraphAsIfBuiltByHand) {
    std::string deep;
    const int depth = 400;
    for (int level = 0; level < depth; ++level) deep += level % 2 == 0 ? "{\"x\":[],\"k\":" : "[{},";
    deep += "1";
    for (int level = depth - 1; level >= 0; --level) deep += level % 2 == 0 ? "}" : "]";
    auto noEdit = [](VJSONValue&) {};
    auto storeTwice = [](VJSONValue& inRoot) {
        VJSONValue tag = inRoot.GetObject()->GetPropertyWithPath(VString("records[0].tags[1]"));
        VJSONValue record = inRoot.GetObject()->GetPropertyWithPath(VString("records[1]"));
        ASSERT_TRUE(tag.IsArray());
        ASSERT_TRUE(record.IsObject());
        record.GetObject()->SetProperty(kB, tag);
    };
    struct Case {
        const char* name;
        std::string text;
        std::function<void(VJSONValue&)> edit;
    } cases[] = {
        {"deep", deep, noEdit},
        {"member stored twice", kDocument, storeTwice},
    };
    for (const Case& c : cases) {
        LiveCounts live;
        {
            VJSONValue parsed = ParseDocument(c.text.c_str());
            VJSONValue byHand = BuildByHand(parsed);
            c.edit(parsed);
            c.edit(byHand);
            VJSONObject* holders[2] = {new VJSONObject(), new VJSONObject()};
            holders[0]->SetProperty(kA, parsed);
            holders[1]->SetProperty(kA, byHand);
            VJSONGraph* graphs[2] = {holders[0]->_GetGraph(), holders[1]->_GetGraph()};
            ASSERT_NE(graphs[0], nullptr) << c.name;
            ASSERT_NE(graphs[1], nullptr) << c.name;
            EXPECT_EQ(graphs[0]->GetObjectCount(), graphs[1]->GetObjectCount()) << c.name;
            EXPECT_EQ(graphs[0]->GetArrayCount(), graphs[1]->GetArrayCount()) << c.name;
            EXPECT_EQ(graphs[0]->GetHeldLinks(), graphs[1]->GetHeldLinks()) << c.name;
            EXPECT_EQ(graphs[0]->GetReferenceTotal(), graphs[1]->GetReferenceTotal()) << c.name;
            EXPECT_EQ(graphs[0]->MayHoldCycles(), graphs[1]->MayHoldCycles()) << c.name;
            for (VJSONObject* holder : holders) holder->Release();
        }
        EXPECT_EQ(live.NewObjects(), 0) << c.name;
        EXPECT_EQ(live.NewArrays(), 0) << c.name;
    }
}

TEST(VJSONGraph, CycleMadeInAParsedTreeIsFreed) {
    LiveCounts live;
    {
        VJSONValue document = ParseDocument(kDocument);
        VJSONValue geo = document.GetObject()->GetPropertyWithPath(VString("records[0].address.geo"));
        ASSERT_TRUE(geo.IsObject());
        geo.GetObject()->SetProperty(kSelf, document);  // the root, held again from deep inside
        ASSERT_NE(document.GetObject()->_GetGraph(), nullptr);
        EXPECT_TRUE(document.GetObject()->_GetGraph()->MayHoldCycles());
        // Held from outside: nothing is emptied.
        VJSONValue tags = document.GetObject()->GetPropertyWithPath(VString("records[0].tags"));
        document.SetNull();
        ASSERT_TRUE(tags.IsArray());
        EXPECT_EQ(tags.GetArray()->GetCount(), 2u);
        EXPECT_TRUE(geo.GetObject()->GetProperty(kSelf).IsObject());
    }
    EXPECT_EQ(live.NewObjects(), 0);
    EXPECT_EQ(live.NewArrays(), 0);
}

TEST(VJSONGraph, LooseChildStoredElsewhereOutlivesItsDocument) {
    LiveCounts live;
    VJSONObject* other = new VJSONObject();
    {
        VJSONValue document = ParseDocument(kDocument);
        VJSONValue record = document.GetObject()->GetPropertyWithPath(VString("records[1]"));
        other->SetProperty(kA, record);
        other->SetProperty(kSelf, VJSONValue(other));  // the other holder is in a cycle of its own
        // The parsed array holds the record by a loose link; the record's graph does not count it.
        VJSONValue records = document.GetObject()->GetProperty(VString("records"));
        EXPECT_EQ(records.GetArray()->_GetGraph(), nullptr);
        // Storing into the loose array connects it: the record it holds joins it in one graph.
        records.GetArray()->Push(VJSONValue(kJSONObject));
        EXPECT_EQ(records.GetArray()->_GetGraph(), other->_GetGraph());
        EXPECT_EQ(record.GetObject()->_GetGraphHolders(), 2);
    }
    VJSONValue kept = other->GetProperty(kA);
    ASSERT_TRUE(kept.IsObject());
    EXPECT_EQ(kept.GetObject()->GetProperty(VString("id")).GetNumber(), 2.0);
    kept.SetNull();
    other->Release();
    EXPECT_EQ(live.NewObjects(), 0);
    EXPECT_EQ(live.NewArrays(), 0);
}

TEST(VJSONGraph, ParsedContainerStoringItselfIsFreed) {
    LiveCounts live;
    {
        VJSONValue document = ParseDocument("[[1],{\"a\":[]},2]");
        VJSONArray* array = document.GetArray();
        // Replacing a loose child of a parsed object drops it without touching any count.
        VJSONValue inner = array->GetAt(1);
        inner.GetObject()->SetProperty(kA, VJSONValue(3.0));
        EXPECT_EQ(inner.GetObject()->GetProperty(kA).GetNumber(), 3.0);
        EXPECT_EQ(inner.GetObject()->_GetGraph(), nullptr);
        array->Push(document);
        ASSERT_NE(array->_GetGraph(), nullptr);
        EXPECT_TRUE(array->_GetGraph()->MayHoldCycles());
        EXPECT_EQ(inner.GetObject()->_GetGraph(), array->_GetGraph());
    }
    EXPECT_EQ(live.NewObjects(), 0);
    EXPECT_EQ(live.NewArrays(), 0);
}

// Tasks parse documents, make cycles in some, and hand every document to the next task, which
// writes it and lets it go: containers in no graph and whole graphs are freed on other threads
// than the ones that made them, while other tasks connect and free their own.
class VJSONGraphTasks : public nuxo_test::TaskManagerTest {};

TEST_F(VJSONGraphTasks, DocumentsMadeByOneTaskAreFreedByAnother) {
    LiveCounts live;
    constexpr int kTasks = 4, kRounds = 150;
    std::mutex handOverLock;
    std::vector<std::vector<VJSONValue>> handedOver(kTasks);
    std::atomic<int> producing{kTasks};
    std::atomic<int> failures{0};
    std::vector<VTask*> tasks;
    for (int t = 0; t < kTasks; ++t) {
        tasks.push_back(StartTask([&, t] {
            auto drain = [&] {
                std::vector<VJSONValue> taken;
                {
                    std::lock_guard<std::mutex> lock(handOverLock);
                    taken.swap(handedOver[size_t(t)]);
                }
                for (VJSONValue& document : taken) {
                    VString text;
                    VJSONWriter writer(kJSONWriteQuoted | kJSONWriteCircular);
                    if (writer.StringifyValue(document, text) != VE_OK || text.GetLength() < 10) ++failures;
                }
                return !taken.empty();  // released here, on this task
            };
            for (int round = 0; round < kRounds; ++round) {
                VJSONValue document;
                if (VJSONImporter::ParseString(VString(kDocument), document, 0) != VE_OK) ++failures;
                if (round % 2 == 1) {
                    VJSONValue geo = document.GetObject()->GetPropertyWithPath(VString("records[0].address.geo"));
                    geo.GetObject()->SetProperty(kSelf, document);
                }
                {
                    std::lock_guard<std::mutex> lock(handOverLock);
                    handedOver[size_t((t + 1) % kTasks)].push_back(std::move(document));
                }
                drain();
            }
            --producing;
            // Whatever the others hand over until the last of them is done.
            while (drain() || producing.load() > 0) std::this_thread::yield();
            drain();
        }));
    }
    for (VTask* task : tasks) {
        EXPECT_TRUE(task->WaitForDeath(60000));
        task->Release();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(live.NewObjects(), 0);
    EXPECT_EQ(live.NewArrays(), 0);
}
