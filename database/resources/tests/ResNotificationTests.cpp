// Listeners and change notices: bound to the process that registered last, posted only, and run
// in posting order when the listening process checks its messages.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TestResNotificationHost.h"
#include "VResNotifications.h"
#include "nuxo/Kernel.h"

using namespace nuxo;

namespace {

constexpr uint32_t kMeth = MakeOsType("CCZq");
constexpr uint32_t kForm = MakeOsType("FOZq");

std::vector<std::string> sHeard;

void Heard(const char* who, uint32_t type, int32_t number, int16_t kind) {
    sHeard.push_back(std::string(who) + ":" + std::to_string(type == kMeth) + ":" + std::to_string(number) + ":" +
                     std::to_string(kind));
}
void ListenA(uint32_t type, int32_t number, int16_t kind) { Heard("A", type, number, kind); }
void ListenB(uint32_t type, int32_t number, int16_t kind) { Heard("B", type, number, kind); }

class ResNotifications : public ::testing::Test {
protected:
    void SetUp() override {
        sHeard.clear();
        SetResNotificationHost(&fHost);
    }
    void TearDown() override {
        for (int32_t process : {1, 2, 3}) fHost.EndProcess(process);
        SetResNotificationHost(nullptr);
    }
    TestResNotificationHost fHost;
};

TEST_F(ResNotifications, AListenerBelongsToTheProcessThatAddedItLast) {
    fHost.StartProcess(1);
    fHost.StartProcess(2);
    const size_t before = VResListenerArray::Get().Count();
    fHost.SetCurrent(1);
    AddListener(kMeth, ListenA);
    fHost.SetCurrent(2);
    AddListener(kMeth, ListenA);
    EXPECT_EQ(VResListenerArray::Get().Count(), before + 1);

    NotifyResChanged(kMeth, 5, kResAdded);
    NotifyResChanged(kMeth, 5, kResDataChanged);
    NotifyResChanged(kForm, 1, kResAdded);  // nobody listens to forms
    EXPECT_TRUE(sHeard.empty());            // nothing runs at once
    fHost.SetCurrent(1);
    CheckResMessages();
    EXPECT_TRUE(sHeard.empty());
    fHost.SetCurrent(2);
    CheckResMessages();
    EXPECT_EQ(sHeard, (std::vector<std::string>{"A:1:5:3", "A:1:5:1"}));
    sHeard.clear();
    CheckResMessages();
    EXPECT_TRUE(sHeard.empty());

    DelListener(kMeth, ListenA);
    EXPECT_EQ(VResListenerArray::Get().Count(), before);
    NotifyResChanged(kMeth, 6, kResRemoved);
    CheckResMessages();
    EXPECT_TRUE(sHeard.empty());
}

TEST_F(ResNotifications, EndedProcessesGetNothingAndLoseTheirListeners) {
    fHost.StartProcess(1);
    fHost.StartProcess(2);
    const size_t before = VResListenerArray::Get().Count();
    fHost.SetCurrent(1);
    AddListener(kMeth, ListenA);
    fHost.SetCurrent(2);
    AddListener(kMeth, ListenB);
    NotifyResChanged(kMeth, 0, kResTypeRemoved);
    // Process 1 ends with a notice pending: its queue and its listener go.
    fHost.EndProcess(1);
    EXPECT_EQ(VResListenerArray::Get().Count(), before + 1);
    NotifyResChanged(kMeth, 2, kResNameChanged);
    CheckResMessages();
    EXPECT_EQ(sHeard, (std::vector<std::string>{"B:1:0:5", "B:1:2:2"}));

    // A listener whose process is gone without closing is skipped.
    fHost.SetCurrent(3);
    AddListener(kForm, ListenA);  // process 3 was never started
    NotifyResChanged(kForm, 1, kResAdded);
    EXPECT_EQ(fHost.PendingCount(3), -1);
    fHost.SetCurrent(2);
    DelListener(kMeth, ListenB);
    DelListener(kForm, ListenA);
}

VResMessageArray* sQueue = nullptr;

void Repost(uint32_t type, int32_t number, int16_t kind) {
    Heard("R", type, number, kind);
    if (number < 3) sQueue->AddMessage(Repost, type, number + 1, kind);
}

TEST_F(ResNotifications, MessagesPostedByACallbackRunInTheSameCheck) {
    VResMessageArray queue;
    sQueue = &queue;
    queue.AddMessage(Repost, kMeth, 1, kResAdded);
    queue.AddMessage(ListenA, kMeth, 10, kResAdded);
    queue.CheckMessages();
    EXPECT_EQ(sHeard, (std::vector<std::string>{"R:1:1:3", "A:1:10:3", "R:1:2:3", "R:1:3:3"}));
    EXPECT_EQ(queue.GetCount(), 0);
}

}  // namespace
