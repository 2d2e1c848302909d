// The manager's chain and searches, the table of containers by file number, and Clone.
#include <gtest/gtest.h>

#include <memory>

#include "CPseudoResManager.h"
#include "MemoryResContainer.h"
#include "nuxo/Kernel.h"

using namespace nuxo;

namespace {

constexpr uint32_t kMeth = MakeOsType("CCZq");
constexpr uint32_t kForm = MakeOsType("FOZq");

std::string Read(Handle data) { return data == nullptr ? "<null>" : std::string(*data, size_t(GetHandleSize(data))); }

TEST(PseudoResManager, TheChainIsSearchedFromTheCurrentContainerBackwards) {
    CPseudoResManager manager;
    auto* a = new MemoryResContainer(&manager);
    auto* b = new MemoryResContainer(&manager);
    auto* c = new MemoryResContainer(&manager);
    a->Put(kMeth, 1, "in A");
    a->Put(kMeth, 2, "only in A");
    c->Put(kMeth, 1, "in C");
    c->Put(kMeth, 3, "only in C");
    manager.AddResFile(a);
    manager.AddResFile(b);
    manager.AddResFile(c);
    EXPECT_EQ(manager.GetCurFile(), c);
    int16_t result = 0;
    EXPECT_EQ(Read(manager.GetRes(kMeth, 1, &result)), "in C");
    EXPECT_EQ(result, kResOK);
    EXPECT_EQ(Read(manager.GetRes(kMeth, 2, &result)), "only in A");

    // Containers before the current one are not searched.
    manager.SetCurFile(b);
    EXPECT_EQ(Read(manager.GetRes(kMeth, 1, &result)), "in A");
    EXPECT_EQ(manager.GetRes(kMeth, 3, &result), nullptr);
    EXPECT_EQ(result, kResNotFound);
    EXPECT_EQ(manager.FindID(kMeth, 3), nullptr);
    EXPECT_EQ(manager.FindID(kMeth, 2), a);

    // A container outside the chain does not become current.
    MemoryResContainer outside(&manager);
    manager.SetCurFile(&outside);
    EXPECT_EQ(manager.GetCurFile(), b);

    // Destroying the current container makes its successor current, or its predecessor when it
    // was the last of the chain.
    manager.SetCurFile(b);
    delete b;
    EXPECT_EQ(manager.GetCurFile(), a);
    delete a;
    EXPECT_EQ(manager.GetCurFile(), c);
    EXPECT_EQ(Read(manager.GetRes(kMeth, 1, &result)), "in C");
    c->Close(false);
    EXPECT_EQ(manager.GetCurFile(), nullptr);
    EXPECT_EQ(manager.GetRes(kMeth, 1, &result), nullptr);
    EXPECT_EQ(result, kResNotFound);
}

TEST(PseudoResManager, AnswersWithoutContainerAndGoesOnPastStoresWithoutSizes) {
    CPseudoResManager manager;
    Handle data = NewHandle(3);
    EXPECT_EQ(manager.AddRes(data, kMeth, 1, false), kResNoCurrent);
    EXPECT_EQ(manager.GetResIDList(kMeth), nullptr);
    EXPECT_EQ(manager.CountRes(kMeth), 0);
    EXPECT_EQ(manager.GetResSize(kMeth, 1), 0);
    uint32_t stamp = 7;
    EXPECT_EQ(manager.GetResStamp(kMeth, 1, stamp), kResNoHolder);
    EXPECT_EQ(stamp, 0u);
    EXPECT_EQ(manager.RemoveResource(kMeth, 1), kResNotFound);
    EXPECT_EQ(manager.WriteResource(nullptr), kResNoHolder);
    EXPECT_EQ(manager.WriteResource(data), kResNoHolder);
    int32_t number = 0;
    uint32_t type = 0;
    EXPECT_FALSE(manager.GetResInfo(data, &number, &type));
    EXPECT_EQ(type, MakeOsType("!!!!"));
    EXPECT_EQ(number, -10000);
    VString name("stale");
    EXPECT_EQ(manager.GetResName(kMeth, 1, name), kResNotFound);
    EXPECT_TRUE(name.IsEmpty());
    DisposeHandle(data);

    // A store that keeps the base class's size (-1) lets the search go on to the next one.
    auto* bottom = new MemoryResContainer(&manager);
    bottom->Put(kForm, 5, "12345", "Input");
    auto* top = new CPseudoResContainer(nullptr, false, &manager);
    manager.AddResFile(bottom);
    manager.AddResFile(top);
    EXPECT_EQ(manager.GetResSize(kForm, 5), 5);
    EXPECT_EQ(manager.GetResSize(kForm, 6), -1);
    EXPECT_EQ(manager.GetResID(kForm, VString("Input")), 0);  // the memory store has no name lookup
    // The base class's name answer (0, not -5) stops the search at the first container.
    EXPECT_EQ(manager.GetResName(kForm, 5, name), kResOK);
    EXPECT_EQ(top->GetResStamp(kForm, 5, stamp), kResFailed);
    EXPECT_EQ(stamp, 0u);
    top->Close(false);
    bottom->Close(false);
}

TEST(PseudoResManager, HandleOperationsGoToTheFirstHolderInCreationOrder) {
    CPseudoResManager manager;
    auto* first = new MemoryResContainer(&manager);
    auto* second = new MemoryResContainer(&manager);
    second->Put(kMeth, 9, "nine");
    first->Put(kMeth, 4, "four");
    manager.AddResFile(second);
    manager.AddResFile(first);
    Handle nine = second->GetRes(kMeth, 9, nullptr);
    EXPECT_EQ(manager.FindRes(nine), second);
    EXPECT_EQ(manager.HomeRes(nine), second);
    int32_t number = 0;
    uint32_t type = 0;
    ASSERT_TRUE(manager.GetResInfo(nine, &number, &type));
    EXPECT_EQ(type, kMeth);
    EXPECT_EQ(number, 9);
    manager.HLockRes(nine);
    manager.HUnlockRes(nine);
    manager.HPurgeRes(nine);
    manager.HUnpurgeRes(nine);
    manager.DetachRes(nine);
    EXPECT_EQ(second->fActions, (std::vector<int16_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(first->fActions.empty());
    EXPECT_EQ(manager.WriteResource(nine), kResOK);
    EXPECT_EQ(second->fWrites, 1);
    EXPECT_EQ(manager.RemoveResource(kMeth, 9), kResOK);
    EXPECT_EQ(manager.FindID(kMeth, 9), nullptr);

    // The structure container is forgotten with the container.
    manager.SetDBResFalse(first);
    EXPECT_EQ(first->GetFileKind(), MakeOsType("BAS5"));
    EXPECT_EQ(manager.GetDBResFile(), first);
    first->Close(false);
    EXPECT_EQ(manager.GetDBResFile(), nullptr);
    second->Close(false);
}

TEST(PseudoResManager, FileNumbersReuseFreedSlots) {
    auto a = std::make_unique<MemoryResContainer>();
    auto b = std::make_unique<MemoryResContainer>();
    auto c = std::make_unique<MemoryResContainer>();
    const int16_t numbers[] = {a->GetFileNumber(), b->GetFileNumber(), c->GetFileNumber()};
    for (int16_t number : numbers) EXPECT_GT(number, 0);
    EXPECT_LT(numbers[0], numbers[1]);
    EXPECT_EQ(CPseudoResManager::FindFileByID(numbers[1]), b.get());
    b.reset();
    EXPECT_EQ(CPseudoResManager::FindFileByID(numbers[1]), nullptr);
    auto d = std::make_unique<MemoryResContainer>();
    EXPECT_EQ(d->GetFileNumber(), numbers[1]);
    EXPECT_EQ(CPseudoResManager::FindFileByID(numbers[1]), d.get());
    EXPECT_EQ(CPseudoResManager::FindFileByID(0), nullptr);
    EXPECT_EQ(CPseudoResManager::FindFileByID(-1), nullptr);
    EXPECT_EQ(CPseudoResManager::FindFileByID(INT16_MAX), nullptr);
}

TEST(PseudoResManager, TheProgramsManagerIsMadeOnce) {
    CPseudoResManager* manager = CPseudoResManager::InitManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(CPseudoResManager::InitManager(), manager);
    EXPECT_EQ(CPseudoResManager::GetManager(), manager);
}

// ---- Clone

// Skips one number, stores another under a new type, and replaces the data of a third.
class TestFilter : public IResourceFilter {
public:
    bool Filter(uint32_t, int32_t number, bool crypted, Handle& ioData, uint32_t* ioNewType,
                bool& ioGoOn) override {
        fCrypted.push_back(crypted);
        if (number == fSkip) return false;
        if (number == fRetype) *ioNewType = kForm;
        if (number == fReplace) {
            ioData = NewHandle(3);
            std::memcpy(*ioData, "new", 3);
        }
        if (number == fStopAt) ioGoOn = false;
        return true;
    }
    int32_t fSkip = -100, fRetype = -100, fReplace = -100, fStopAt = -100;
    std::vector<bool> fCrypted;
};

TEST(PseudoResContainerClone, CopiesThroughTheFilter) {
    MemoryResContainer source, destination;
    // From an empty source: the destination is emptied, and that is a success.
    destination.Put(kForm, 1, "old");
    EXPECT_TRUE(destination.Clone(&source, nullptr));
    EXPECT_TRUE(destination.fResources.empty());

    source.Put(kMeth, 1, "one", "First");
    source.Put(kMeth, 2, "two");
    source.Put(kMeth, 3, "three");
    source.Put(kMeth, 4, "four");
    source.fCrypted = true;
    TestFilter filter;
    filter.fSkip = 2;
    filter.fRetype = 3;
    filter.fReplace = 4;
    ASSERT_TRUE(destination.Clone(&source, &filter));
    EXPECT_EQ(destination.Bytes(kMeth, 1), "one");
    EXPECT_TRUE(destination.fResources[std::make_pair(kMeth, int32_t(1))].fName.EqualToUSASCIICString("First"));
    EXPECT_EQ(destination.Bytes(kMeth, 2), "<none>");
    EXPECT_EQ(destination.Bytes(kMeth, 3), "<none>");
    EXPECT_EQ(destination.Bytes(kForm, 3), "three");
    EXPECT_EQ(destination.Bytes(kMeth, 4), "new");
    EXPECT_EQ(source.Bytes(kMeth, 4), "four");
    // Whether the data is enciphered is asked of the source.
    EXPECT_EQ(filter.fCrypted, (std::vector<bool>{true, true, true, true}));
    // Copied resources are marked purgeable in the source; the skipped one is not.
    EXPECT_TRUE(source.fResources[std::make_pair(kMeth, int32_t(1))].fPurgeable);
    EXPECT_FALSE(source.fResources[std::make_pair(kMeth, int32_t(2))].fPurgeable);

    // Clearing the go-on flag stops the copy after that resource, and the answer is false.
    TestFilter stopping;
    stopping.fStopAt = 2;
    EXPECT_FALSE(destination.Clone(&source, &stopping));
    EXPECT_EQ(destination.Bytes(kMeth, 2), "two");
    EXPECT_EQ(destination.Bytes(kMeth, 3), "<none>");
}

TEST(PseudoResContainerClone, AFailedAddGoesOnAndAnswersFalse) {
    MemoryResContainer source, destination;
    source.Put(kForm, 1, "form");
    source.Put(kMeth, 1, "a");
    source.Put(kMeth, 2, "b");
    destination.fRefusedType = kForm;
    EXPECT_FALSE(destination.Clone(&source, nullptr));
    EXPECT_EQ(destination.Bytes(kMeth, 1), "a");
    EXPECT_EQ(destination.Bytes(kMeth, 2), "b");
    EXPECT_FALSE(source.fResources[std::make_pair(kForm, int32_t(1))].fPurgeable);
}

TEST(PseudoResContainerClone, StopsAtADamagedSource) {
    MemoryResContainer missing, lying, destination;
    missing.Put(kMeth, 1, "a");
    missing.Put(kMeth, 2, "b");
    missing.fMissingIndex = 2;
    EXPECT_FALSE(destination.Clone(&missing, nullptr));
    EXPECT_EQ(destination.Bytes(kMeth, 1), "a");
    lying.Put(kMeth, 1, "a");
    lying.fLyingAboutTypes = true;
    EXPECT_FALSE(destination.Clone(&lying, nullptr));
    EXPECT_TRUE(destination.fResources.empty());
}

}  // namespace
