// Fibers made of threads: one fiber of a group runs at a time, in the order of the switches,
// stacks carry a guard page, and parked fibers end when deleted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nuxo/XMacFiber.h"

using namespace nuxo;

namespace {

// The main thread becomes a fiber for the test and is given back its plain state afterwards.
class FiberTest : public ::testing::Test {
protected:
    void SetUp() override {
        fMain = ConvertThreadToFiber(&fMainData);
        ASSERT_NE(fMain, nullptr);
    }
    void TearDown() override {
        DeleteFiber(fMain);
        EXPECT_EQ(GetCurrentFiber(), nullptr);
    }
    int fMainData = 0;
    XMacFiber* fMain = nullptr;
};

// Permissions of the mapping that starts at inAddress, as /proc/self/maps shows them.
std::string MappingPermissions(const void* inAddress) {
    FILE* maps = fopen("/proc/self/maps", "r");
    if (maps == nullptr)
        return "";
    char line[512];
    std::string result;
    while (fgets(line, sizeof line, maps) != nullptr) {
        unsigned long start = 0, end = 0;
        char perms[8] = {};
        if (sscanf(line, "%lx-%lx %7s", &start, &end, perms) == 3 && start <= (unsigned long)inAddress &&
            (unsigned long)inAddress < end) {
            result = perms;
            break;
        }
    }
    fclose(maps);
    return result;
}

}  // namespace

TEST(XThreadStack, RoundsToPagesAboveTheThreadMinimumWithAGuardPage) {
    const size_t page = XThreadStack::GetPageSize();
    const size_t least = XThreadStack::RoundStackSize(1);
    EXPECT_EQ(least % page, 0u);
    EXPECT_GE(least, page);
    struct Case { size_t asked; size_t stack; };
    const Case cases[] = {{1, least}, {least + 1, least + page}, {least * 4, least * 4}};
    for (const auto& c : cases) {
        XThreadStack stack;
        ASSERT_EQ(stack.Allocate(c.asked), 0) << c.asked;
        EXPECT_EQ(stack.GetStackSize(), c.stack) << c.asked;
        EXPECT_EQ(stack.GetRegionSize(), c.stack + page) << c.asked;
        EXPECT_EQ(MappingPermissions(stack.GetRegion()).substr(0, 3), "---") << "guard page";
        EXPECT_EQ(MappingPermissions(stack.GetStackBottom()).substr(0, 2), "rw") << "stack";
    }
}

TEST(XPosixSemaphore, CountsSignalsAndTimesOut) {
    XPosixSemaphore sem(1);
    ASSERT_TRUE(sem.IsValid());
    EXPECT_TRUE(sem.TryWait());
    EXPECT_FALSE(sem.TryWait());
    EXPECT_FALSE(sem.WaitFor(0));
    EXPECT_FALSE(sem.WaitFor(20));
    sem.Signal();
    sem.Signal();
    EXPECT_TRUE(sem.WaitFor(20));
    EXPECT_TRUE(sem.WaitFor(0));
}

TEST_F(FiberTest, SwitchingToTheCurrentFiberReturnsAtOnce) {
    EXPECT_EQ(GetCurrentFiber(), fMain);
    EXPECT_EQ(GetFiberData(), &fMainData);
    SwitchToFiber(fMain);
    SwitchToFiber(nullptr);
    EXPECT_EQ(GetCurrentFiber(), fMain);
}

namespace {

struct PingPong {
    XMacFiber* main = nullptr;
    XMacFiber* a = nullptr;
    XMacFiber* b = nullptr;
    std::vector<std::string> log;   // written by one fiber at a time, so no lock
    std::atomic<int> running{0};
    int maxRunning = 0;
    void Enter() {
        int now = ++running;
        if (now > maxRunning)
            maxRunning = now;
    }
    void Leave() { --running; }
};

PingPong* sGame = nullptr;

void RoutineA(void* inData) {
    PingPong& g = *sGame;
    for (int i = 0; i < 3; ++i) {
        g.Enter();
        g.log.push_back("a" + std::to_string(i) + (GetFiberData() == inData ? "" : "?"));
        g.Leave();
        SwitchToFiber(g.b);
    }
    SwitchToFiber(g.main);
}

void RoutineB(void* inData) {
    PingPong& g = *sGame;
    for (int i = 0; i < 3; ++i) {
        g.Enter();
        g.log.push_back("b" + std::to_string(i) + (GetFiberData() == inData ? "" : "?"));
        g.Leave();
        SwitchToFiber(g.a);
    }
}

}  // namespace

TEST_F(FiberTest, FibersRunOneAtATimeInTheOrderOfTheSwitches) {
    PingPong game;
    sGame = &game;
    int dataA = 1, dataB = 2;
    game.main = fMain;
    game.a = CreateFiberEx(0, 256 * 1024, 0, RoutineA, &dataA);
    game.b = CreateFiberEx(0, 256 * 1024, 0, RoutineB, &dataB);
    ASSERT_NE(game.a, nullptr);
    ASSERT_NE(game.b, nullptr);
    SwitchToFiber(game.a);
    const std::vector<std::string> expected = {"a0", "b0", "a1", "b1", "a2", "b2"};
    EXPECT_EQ(game.log, expected);
    EXPECT_EQ(game.maxRunning, 1);
    EXPECT_EQ(GetCurrentFiber(), fMain);
    // a is parked in its switch to main; b's routine returned and its thread ended.
    DeleteFiber(game.a);
    DeleteFiber(game.b);
    sGame = nullptr;
}

namespace {

std::atomic<int> sRoutineCalls{0};
void CountingRoutine(void*) { ++sRoutineCalls; }

struct SelfDelete {
    XMacFiber* main = nullptr;
    XMacFiber* self = nullptr;
    bool survived = false;
};

void SelfDeletingRoutine(void* inData) {
    auto* s = static_cast<SelfDelete*>(inData);
    DeleteFiber(s->self);  // the caller's own fiber: nothing happens
    s->survived = GetCurrentFiber() == s->self;
    SwitchToFiber(s->main);
}

}  // namespace

TEST_F(FiberTest, DeletingAFiberNeverSwitchedToEndsItWithoutCallingItsRoutine) {
    sRoutineCalls = 0;
    XMacFiber* fiber = CreateFiberEx(0, 1, 0, CountingRoutine, nullptr);
    ASSERT_NE(fiber, nullptr);
    DeleteFiber(fiber);  // joins the fiber's thread, so returning proves that it ended
    EXPECT_EQ(sRoutineCalls.load(), 0);
    DeleteFiber(nullptr);
}

TEST_F(FiberTest, DeletingTheCallersOwnFiberDoesNothing) {
    SelfDelete s;
    s.main = fMain;
    s.self = CreateFiberEx(0, 128 * 1024, 0, SelfDeletingRoutine, &s);
    ASSERT_NE(s.self, nullptr);
    SwitchToFiber(s.self);
    EXPECT_TRUE(s.survived);
    DeleteFiber(s.self);
}

TEST(XMacFiber, AThreadThatIsNotAFiberHasNoFiberData) {
    EXPECT_EQ(GetCurrentFiber(), nullptr);
    EXPECT_EQ(GetFiberData(), nullptr);
}
