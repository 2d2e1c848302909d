// The own allocator: one arena's size classes, pages, free lists, splits and merges on regions the
// tests map themselves; then the manager's arenas, regions and purge protocol, and a churn from
// several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "nuxo/VCppMemMgr.h"
#include "nuxo/VMemCppImpl.h"
#include "nuxo/VMemory.h"
#include "nuxo/VSystem.h"

using namespace nuxo;

namespace {

// An arena over regions that the test maps and unmaps (an arena itself gives nothing back).
class ArenaFixture : public ::testing::Test {
protected:
    ~ArenaFixture() override {
        fArena.reset();
        for (auto& [region, size] : fRegions) VSystem::VirtualFree(region, size, false);
    }

    VMemCppImpl& Arena(size_t regionSize = 64u << 20) {
        if (!fArena) {
            fArena = std::make_unique<VMemCppImpl>(0);
            AddRegion(*fArena, regionSize);
        }
        return *fArena;
    }

    void AddRegion(VMemCppImpl& arena, size_t size) {
        void* region = VSystem::VirtualAlloc(size, nullptr);
        ASSERT_NE(region, nullptr);
        fRegions.emplace_back(region, size);
        arena.AddAlreadyAllocatedMem(region, size, false);
    }

    static VMemStats Stats(VMemCppImpl& arena) {
        VMemStats stats;
        arena.GetStats(stats, 0);
        return stats;
    }

    static size_t Used(VMemCppImpl& arena) {
        size_t reserved = 0, used = 0;
        arena.GetMemUsageInfo(reserved, used);
        return used;
    }

    std::unique_ptr<VMemCppImpl> fArena;
    std::vector<std::pair<void*, size_t>> fRegions;
};

constexpr int32_t kTag = int32_t(MakeOsType("test"));

}  // namespace

TEST_F(ArenaFixture, BlockSizesFollowTheClasses) {
    struct Case { size_t request; size_t block; bool small; };
    static const Case kCases[] = {
        {0, 16, true},           {1, 16, true},           {8, 16, true},
        {1016, 1024, true},      {1017, 1088, true},      {4088, 4096, true},
        {4089, 4352, true},      {8191, 8448, true},      {8192, 9216, false},
        {1048552, 1048576, false}, {1048553, 1048584, false},
    };
    VMemCppImpl& arena = Arena();
    for (const auto& c : kCases) {
        void* block = arena.Malloc(c.request, 0, 0, kTag);
        ASSERT_NE(block, nullptr) << c.request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u) << c.request;
        EXPECT_EQ(arena.GetPtrSize(block) + (c.small ? 8 : 24), c.block) << c.request;
        memset(block, 0xA5, c.request);  // the whole request is usable
        VMemStats stats = Stats(arena);
        EXPECT_EQ(stats.fNbUsedSmallBlocks, c.small ? 1 : 0) << c.request;
        EXPECT_EQ(stats.fTags[kTag].fBytes, c.block) << c.request;
        arena.Free(block);
        EXPECT_EQ(Used(arena), 0u) << c.request;
    }
    EXPECT_TRUE(arena.Check(nullptr));
}

TEST_F(ArenaFixture, PagesHoldTheirCapacityAndGoBackWhenEmpty) {
    struct Case { size_t request; int32_t capacity; uint64_t pageSize; };
    static const Case kCases[] = {{8, 507, 8168}, {248, 63, 16360}, {1016, 63, 65512}, {8191, 15, 131048}};
    VMemCppImpl& arena = Arena();
    for (const auto& c : kCases) {
        std::vector<void*> blocks;
        for (int32_t i = 0; i <= c.capacity; ++i) blocks.push_back(arena.Malloc(c.request, 0, 0, kTag));
        VMemStats stats = Stats(arena);
        EXPECT_EQ(stats.fNbPages, 2) << c.request;  // one full page, one more for the last block
        EXPECT_EQ(stats.fPageSizes[c.pageSize].fFull, 1) << c.request;
        EXPECT_EQ(stats.fPageSizes[c.pageSize].fPartial, 1) << c.request;
        EXPECT_EQ(stats.fNbUsedSmallBlocks, c.capacity + 1) << c.request;
        EXPECT_TRUE(arena.Check(nullptr));

        // A freed block of the full page is the next one handed out.
        void* reused = blocks[3];
        arena.Free(reused);
        EXPECT_FALSE(arena.CheckPtr(reused));
        EXPECT_EQ(arena.Malloc(c.request, 0, 0, kTag), reused) << c.request;
        EXPECT_TRUE(arena.CheckPtr(reused));

        for (void* block : blocks) arena.Free(block);
        stats = Stats(arena);
        EXPECT_EQ(stats.fNbPages, 0) << c.request;
        EXPECT_EQ(stats.fNbBigBlocks, 0) << c.request;  // the pages went back to the region's tail
        EXPECT_EQ(Used(arena), 0u) << c.request;
    }
}

TEST_F(ArenaFixture, UsedBytesCountBlocksAndPageOverhead) {
    VMemCppImpl& arena = Arena();
    // A 112-byte block on a page of 8,192 bytes with its header; the page's capacity is 72 blocks,
    // and an empty page counts only its overhead.
    void* small = arena.Malloc(100, 0, 0, kTag);
    EXPECT_EQ(Used(arena), 8192u - 72u * 112u + 112u);
    void* big = arena.Malloc(10000, 0, 0, kTag);
    EXPECT_EQ(Used(arena), 8192u - 72u * 112u + 112u + 10240u);
    arena.Free(small);
    arena.Free(big);
    EXPECT_EQ(Used(arena), 0u);
}

TEST_F(ArenaFixture, FreeingAtTheCarvedEndGivesTheSpaceBackWithTheFreeBlocksBeforeIt) {
    VMemCppImpl& arena = Arena();
    void* a = arena.Malloc(20000, 0, 0, kTag);
    void* b = arena.Malloc(20000, 0, 0, kTag);
    void* c = arena.Malloc(20000, 0, 0, kTag);
    arena.Free(b);
    VMemStats stats = Stats(arena);
    EXPECT_EQ(stats.fNbFreeBigBlocks, 1);
    EXPECT_EQ(stats.fBiggestFreeBlock, 20480u);
    arena.Free(c);  // c and the free b before it return to the tail
    stats = Stats(arena);
    EXPECT_EQ(stats.fNbBigBlocks, 1);
    EXPECT_EQ(stats.fNbFreeBigBlocks, 0);
    // The next block is carved right after a again.
    void* d = arena.Malloc(20000, 0, 0, kTag);
    EXPECT_EQ(d, b);
    arena.Free(a);
    arena.Free(d);
    EXPECT_EQ(Stats(arena).fNbBigBlocks, 0);
}

TEST_F(ArenaFixture, AdjacentFreeBlocksMerge) {
    VMemCppImpl& arena = Arena();
    void* blocks[5];
    for (void*& block : blocks) block = arena.Malloc(20000, 0, 0, kTag);  // 20,480 bytes each
    arena.Free(blocks[1]);
    arena.Free(blocks[3]);
    arena.Free(blocks[2]);  // joins both neighbours
    VMemStats stats = Stats(arena);
    EXPECT_EQ(stats.fNbFreeBigBlocks, 1);
    EXPECT_EQ(stats.fBiggestFreeBlock, 3u * 20480u);
    EXPECT_EQ(stats.fNbBigBlocks, 3);
    // A request of the merged block's exact class takes it whole, where it starts.
    void* merged = arena.Malloc(3 * 20480 - 24, 0, 0, kTag);
    EXPECT_EQ(merged, blocks[1]);
    EXPECT_TRUE(arena.Check(nullptr));
}

TEST_F(ArenaFixture, FreeBlocksSplitOnlyWhenTheRestIsBigEnough) {
    struct Case { size_t request; size_t handedOut; uint64_t freeRest; };
    static const Case kCases[] = {
        {57344 - 24, 57344, 8192},  // leaves exactly 8 KiB: split
        {58368 - 24, 65536, 0},     // leaves 7 KiB: the whole block goes
    };
    for (const auto& c : kCases) {
        VMemCppImpl arena(0);
        AddRegion(arena, 256 * 1024);
        // Fill the region: a 64 KiB block to free, a 9 KiB guard (the smallest big block), and
        // the rest but less than 1 KiB.
        void* freed = arena.Malloc(65536 - 24, 0, 0, kTag);
        ASSERT_NE(arena.Malloc(8192, 0, 0, kTag), nullptr);
        size_t rest = 256 * 1024 - 64 - 65536 - 9216;
        ASSERT_NE(arena.Malloc(rest / 1024 * 1024 - 24, 0, 0, kTag), nullptr);
        ASSERT_EQ(arena.Malloc(8192, 0, 0, kTag), nullptr);  // full
        arena.Free(freed);

        void* taken = arena.Malloc(c.request, 0, 0, kTag);
        EXPECT_EQ(taken, freed) << c.request;
        EXPECT_EQ(arena.GetPtrSize(taken) + 24, c.handedOut) << c.request;
        VMemStats stats = Stats(arena);
        EXPECT_EQ(stats.fBiggestFreeBlock, c.freeRest) << c.request;
        EXPECT_EQ(stats.fNbFreeBigBlocks, c.freeRest != 0 ? 1 : 0) << c.request;
        EXPECT_TRUE(arena.Check(nullptr));
    }
}

TEST_F(ArenaFixture, ArenaWithoutRegionRefusesAndGrowsOnlyWhenAllowed) {
    VMemCppImpl arena(0);
    EXPECT_EQ(arena.Malloc(10, 0, 0, kTag), nullptr);
    EXPECT_EQ(arena.Malloc(100000, 0, 0, kTag), nullptr);
    EXPECT_EQ(arena.Malloc(VMemCppImpl::kBiggestRequest + 1, 0, 0, kTag), nullptr);
    EXPECT_FALSE(arena.AddAllocation(65535, nullptr, 0));

    arena.SetAutoAllocationState(true);
    void* block = arena.Malloc(100000, 0, 0, kTag);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(arena.CountAllocations(), 1);
    EXPECT_EQ(arena.GetTotalAllocation(), 20971520u);
    arena.Free(block);  // the emptied region goes back to the system
    EXPECT_EQ(arena.CountAllocations(), 0);
    EXPECT_EQ(arena.GetTotalAllocation(), 0u);
}

TEST_F(ArenaFixture, BlocksGoBackToTheArenaThatOwnsThem) {
    VMemCppImpl first(0), second(1);
    AddRegion(first, 4u << 20);
    AddRegion(second, 4u << 20);
    void* small = second.Malloc(40, 0, 0, kTag);
    void* big = second.Malloc(50000, 0, 0, kTag);
    EXPECT_EQ(first.GetAllocationBlockNumber(small), 1);
    EXPECT_EQ(first.GetAllocationBlockNumber(big), 1);
    first.Free(small);
    first.Free(big);
    size_t reserved = 0, used = 1;
    second.GetMemUsageInfo(reserved, used);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(Stats(second).fNbBigBlocks, 0);
    EXPECT_EQ(Stats(first).fNbBigBlocks, 0);
}

TEST_F(ArenaFixture, ReallocKeepsTheTagAndTheLeadingBytes) {
    VMemCppImpl& arena = Arena();
    char* block = static_cast<char*>(arena.Malloc(10, 0, 0, kTag));
    memcpy(block, "0123456789", 10);
    block = static_cast<char*>(arena.Realloc(block, 20000));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(memcmp(block, "0123456789", 10), 0);
    block = static_cast<char*>(arena.Realloc(block, 4));
    EXPECT_EQ(memcmp(block, "0123", 4), 0);
    VMemStats stats = Stats(arena);
    EXPECT_EQ(stats.fTags.size(), 1u);
    EXPECT_EQ(stats.fTags[kTag].fCount, 1);
    arena.Free(block);
}

TEST_F(ArenaFixture, StatisticsCountObjectsByClassAndLayOutTheRegion) {
    struct Counted {
        virtual ~Counted() = default;
        int fValue = 3;
    };
    VMemCppImpl& arena = Arena();
    void* objectPlace = arena.Malloc(sizeof(Counted), 0, 1, kTag);
    auto* object = new (objectPlace) Counted;
    void* big = arena.Malloc(30000, 0, 0, kMemTagArray);
    VMemStats stats;
    arena.GetStats(stats, 3);
    EXPECT_EQ(stats.fNbObjects, 1);
    ASSERT_EQ(stats.fObjectClasses.size(), 1u);
    EXPECT_EQ(*stats.fObjectClasses.begin()->first, typeid(Counted));
    ASSERT_GE(stats.fLayout.size(), 2u);
    EXPECT_EQ(stats.fLayout[0].fKind, -2);
    EXPECT_EQ(stats.fLayout[0].fArena, 3);
    EXPECT_EQ(stats.fLayout.back().fAddressOrSize, 30720u);
    EXPECT_EQ(stats.fLayout.back().fKind, -1);
    EXPECT_EQ(stats.fTags[kMemTagArray].fBytes, 30720u);
    EXPECT_EQ(stats.fOtherBigBlocks[30720].fUsed, 1);
    object->~Counted();
    arena.Free(objectPlace);
    arena.Free(big);
}

// ---- the manager with the own allocator

namespace {

struct PurgeCall {
    int32_t arena;
    size_t size;
    bool first;
};
std::vector<PurgeCall> sPurgeCalls;
void* sPurgeVictim = nullptr;
VCppMemMgr* sPurgeManager = nullptr;

size_t RecordPurge(int32_t arena, size_t size, bool first) {
    sPurgeCalls.push_back({arena, size, first});
    return 0;
}

size_t FreeVictimOnSecondCall(int32_t arena, size_t size, bool first) {
    sPurgeCalls.push_back({arena, size, first});
    if (sPurgeCalls.size() == 2 && sPurgeVictim != nullptr) {
        sPurgeManager->Free(sPurgeVictim);  // the lock is not held while a handler runs
        sPurgeVictim = nullptr;
    }
    return 0;
}

}  // namespace

TEST(VCppMemMgrOwn, RegionsFromTheManager) {
    std::unique_ptr<VCppMemMgr> mgr(new VCppMemMgr(eAllocatorOwn));
    EXPECT_FALSE(mgr->UsesStdlib());
    EXPECT_TRUE(mgr->AddVirtualAllocation(10485759, nullptr, false));  // too small: nothing done
    EXPECT_EQ(mgr->CountVirtualAllocations(), 0);
    EXPECT_TRUE(mgr->AddVirtualAllocation(40u << 20, nullptr, false));
    EXPECT_EQ(mgr->CountVirtualAllocations(), 4);
    EXPECT_EQ(mgr->GetAllocatedMem(), 40u << 20);
    EXPECT_EQ(mgr->Malloc((10u << 20) + 1, false, kTag), nullptr);  // above the biggest region

    // With the hint, the block comes from that arena; the others start at the cursor.
    void* hinted = mgr->Malloc(100, false, kTag, 2);
    EXPECT_EQ(mgr->GetAllocationBlockNumber(hinted), 2);
    void* plain = mgr->Malloc(100, false, kTag);
    EXPECT_EQ(mgr->GetAllocationBlockNumber(plain), 0);
    size_t reserved = 0, used = 0;
    mgr->GetMemUsageInfo(reserved, used);
    EXPECT_EQ(reserved, 40u << 20);
    EXPECT_GT(used, 0u);

    VMemStats stats;
    mgr->GetStatistics(stats, 2);
    EXPECT_EQ(stats.fNbUsedSmallBlocks, 1);
    EXPECT_EQ(stats.fLayout.size(), 1u);
    mgr->GetStatistics(stats, -1);  // the maps and the layout add up: only the scalars are cleared
    EXPECT_EQ(stats.fNbUsedSmallBlocks, 2);
    EXPECT_EQ(stats.fNbPages, 2);
    EXPECT_EQ(stats.fLayout.size(), 1u + 4u);  // one entry per region; pages have none

    char* grown = static_cast<char*>(mgr->Realloc(plain, 50000));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(mgr->GetPtrSize(grown), 50176u - 24u);
    mgr->Free(grown);
    mgr->Free(hinted);
    mgr->Free(nullptr);
    mgr->GetMemUsageInfo(reserved, used);
    EXPECT_EQ(used, 0u);
}

TEST(VCppMemMgrOwn, RegionsFollowTheAddressHint) {
    // A place that was just free; a quarter of the total (10 MiB + 1) is not whole pages.
    const size_t total = (40u << 20) + 4;
    void* place = VSystem::VirtualAlloc(total + (1u << 20), nullptr);
    ASSERT_NE(place, nullptr);
    VSystem::VirtualFree(place, total + (1u << 20), false);
    std::unique_ptr<VCppMemMgr> mgr(new VCppMemMgr(eAllocatorOwn));
    ASSERT_TRUE(mgr->AddVirtualAllocation(total, place, false));
    VMemStats stats;
    mgr->GetStatistics(stats, -1);
    ASSERT_EQ(stats.fLayout.size(), 4u);
    const uint64_t step = VSystem::RoundUpVMPageSize((10u << 20) + 1);
    for (int16_t i = 0; i < 4; ++i) {
        EXPECT_EQ(stats.fLayout[size_t(i)].fArena, i);
        EXPECT_EQ(stats.fLayout[size_t(i)].fAddressOrSize, reinterpret_cast<uintptr_t>(place) + i * step + 56);
    }
}

TEST(VCppMemMgrOwn, TakesItsFirstRegionsWhenNoneWereGiven) {
    std::unique_ptr<VCppMemMgr> mgr(new VCppMemMgr(eAllocatorOwn));
    EXPECT_EQ(mgr->CountVirtualAllocations(), 0);
    void* block = mgr->Malloc(64, false, kTag);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mgr->CountVirtualAllocations(), 4);
    EXPECT_GE(mgr->GetAllocatedMem(), VCppMemMgr::kOwnFirstRegionsMinimum);
    mgr->Free(block);
}

TEST(VCppMemMgrOwn, ExhaustedArenasCallThePurgeHandlerOncePerArena) {
    std::unique_ptr<VCppMemMgr> mgr(new VCppMemMgr(eAllocatorOwn));
    ASSERT_TRUE(mgr->AddVirtualAllocation(40u << 20, nullptr, false));
    const size_t nine = 9u << 20;
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(mgr->Malloc(nine, false, kTag));
    for (void* block : blocks) ASSERT_NE(block, nullptr);

    sPurgeCalls.clear();
    EXPECT_EQ(mgr->SetPurgeHandlerProc(RecordPurge), nullptr);
    EXPECT_EQ(mgr->Malloc(nine, false, kTag), nullptr);
    ASSERT_EQ(sPurgeCalls.size(), 4u);  // one purge per arena, then the request fails
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sPurgeCalls[i].arena, int32_t(i));
        EXPECT_EQ(sPurgeCalls[i].size, nine);
        EXPECT_EQ(sPurgeCalls[i].first, i == 0);
    }

    // A handler that frees memory lets the request through; explicit purges pass size 0.
    sPurgeCalls.clear();
    sPurgeManager = mgr.get();
    sPurgeVictim = blocks[3];
    mgr->SetPurgeHandlerProc(FreeVictimOnSecondCall);
    void* after = mgr->Malloc(nine, false, kTag);
    EXPECT_EQ(after, blocks[3]);
    EXPECT_EQ(sPurgeCalls.size(), 2u);
    blocks[3] = after;

    sPurgeCalls.clear();
    mgr->SetPurgeHandlerProc(RecordPurge);
    mgr->PurgeMem(-1);
    mgr->PurgeMem(3);
    ASSERT_EQ(sPurgeCalls.size(), 2u);
    EXPECT_EQ(sPurgeCalls[0].arena, 0);
    EXPECT_EQ(sPurgeCalls[1].arena, 3);
    EXPECT_EQ(sPurgeCalls[1].size, 0u);
    EXPECT_TRUE(sPurgeCalls[1].first);
    for (void* block : blocks) mgr->Free(block);
}

namespace {

std::atomic<int> sHandlersRunning{0};
std::atomic<int> sMostHandlersAtOnce{0};
std::atomic<bool> sReleaseHandler{false};
std::vector<void*> sPurgeable;

// Holds its purge until the test lets it go, then frees every purgeable block.
size_t SlowPurge(int32_t, size_t, bool) {
    int running = ++sHandlersRunning;
    int most = sMostHandlersAtOnce.load();
    while (running > most && !sMostHandlersAtOnce.compare_exchange_weak(most, running)) {
    }
    while (!sReleaseHandler.load()) std::this_thread::yield();
    for (void* block : sPurgeable) sPurgeManager->Free(block);
    sPurgeable.clear();
    --sHandlersRunning;
    return 0;
}

}  // namespace

TEST(VCppMemMgrOwn, RequestsThatFailDuringAPurgeWaitForIt) {
    std::unique_ptr<VCppMemMgr> mgr(new VCppMemMgr(eAllocatorOwn));
    ASSERT_TRUE(mgr->AddVirtualAllocation(40u << 20, nullptr, false));
    const size_t nine = 9u << 20;
    for (int i = 0; i < 4; ++i) sPurgeable.push_back(mgr->Malloc(nine, false, kTag));
    sPurgeManager = mgr.get();
    mgr->SetPurgeHandlerProc(SlowPurge);

    // Two requests fail together: one purges, the other waits for that purge instead of purging
    // at the same time; the purge frees enough for both.
    void* blocks[2] = {};
    std::thread first([&] { blocks[0] = mgr->Malloc(nine, false, kTag); });
    while (sHandlersRunning.load() == 0) std::this_thread::yield();
    std::thread second([&] { blocks[1] = mgr->Malloc(nine, false, kTag); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sReleaseHandler = true;
    first.join();
    second.join();
    EXPECT_NE(blocks[0], nullptr);
    EXPECT_NE(blocks[1], nullptr);
    EXPECT_EQ(sMostHandlersAtOnce.load(), 1);
    mgr->Free(blocks[0]);
    mgr->Free(blocks[1]);
}

namespace {

// Every block was freed: no byte in use, and no block left, pages included.
void ExpectNothingInUse(VCppMemMgr& inManager) {
    size_t reserved = 0, used = 1;
    inManager.GetMemUsageInfo(reserved, used);
    EXPECT_EQ(used, 0u);
    VMemStats stats;
    inManager.GetStatistics(stats, -1);
    EXPECT_EQ(stats.fNbBigBlocks, 0);
    EXPECT_EQ(stats.fNbUsedSmallBlocks, 0);
}

}  // namespace

TEST(VCppMemMgrOwn, ThreadsChurnThroughTheArenas) {
    std::unique_ptr<VCppMemMgr> mgr(new VCppMemMgr(eAllocatorOwn));
    ASSERT_TRUE(mgr->AddVirtualAllocation(64u << 20, nullptr, false));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::pair<unsigned char*, size_t>> live;
            auto intact = [t](const std::pair<unsigned char*, size_t>& block) {
                return block.second == 0 || (block.first[0] == t + 1 && block.first[block.second - 1] == t + 1);
            };
            for (int i = 0; i < 20000; ++i) {
                size_t size = size_t((i * 37 + t * 11) % 3000);
                if (i % 97 == 0) size += 20000;
                auto* block = static_cast<unsigned char*>(mgr->Malloc(size, false, kTag));
                if (block == nullptr) {
                    ++failures;
                    continue;
                }
                memset(block, t + 1, size);
                live.emplace_back(block, size);
                if (live.size() > 64) {
                    // Free one from the middle, after checking that no other thread wrote into it.
                    auto victim = live.begin() + std::ptrdiff_t(live.size() / 2);
                    if (!intact(*victim)) ++failures;
                    mgr->Free(victim->first);
                    live.erase(victim);
                }
            }
            for (const auto& block : live) {
                if (!intact(block)) ++failures;
                mgr->Free(block.first);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    ExpectNothingInUse(*mgr);
}

// Each arena has its own lock: blocks made by one thread and freed by another go back to the arena
// that owns them while the threads keep allocating, and the figures add up afterwards.
TEST(VCppMemMgrOwn, BlocksFreedByAnotherThreadGoBackToTheirArena) {
    std::unique_ptr<VCppMemMgr> mgr(new VCppMemMgr(eAllocatorOwn));
    ASSERT_TRUE(mgr->AddVirtualAllocation(64u << 20, nullptr, false));
    constexpr int kPairs = 3;
    constexpr int kBlocks = 20000;
    std::mutex handOverLock;
    std::vector<std::vector<void*>> handedOver(kPairs);
    std::atomic<int> producersDone{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kPairs; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < kBlocks; ++i) {
                size_t size = size_t(8 + (i * 53 + p) % 600);
                if (i % 211 == 0) size += 9000;  // a big block now and then
                auto* block = static_cast<unsigned char*>(mgr->Malloc(size, false, kTag));
                if (block == nullptr) {
                    ++failures;
                    continue;
                }
                block[0] = static_cast<unsigned char>(p);
                std::lock_guard<std::mutex> lock(handOverLock);
                handedOver[size_t(p)].push_back(block);
            }
            ++producersDone;
        });
        threads.emplace_back([&, p] {
            for (;;) {
                std::vector<void*> taken;
                {
                    std::lock_guard<std::mutex> lock(handOverLock);
                    taken.swap(handedOver[size_t(p)]);
                }
                for (void* block : taken) {
                    if (static_cast<unsigned char*>(block)[0] != p) ++failures;
                    mgr->Free(block);
                }
                if (taken.empty()) {
                    if (producersDone.load() == kPairs) {
                        std::lock_guard<std::mutex> lock(handOverLock);
                        if (handedOver[size_t(p)].empty()) break;
                    }
                    std::this_thread::yield();
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    ExpectNothingInUse(*mgr);
}
