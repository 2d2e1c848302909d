// The event record, the queue and its iterator, and the event loop's waits and wake-ups.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "ZqEventLoop.h"
#include "ZqEvents.h"
#include "panelor/VEvent.h"

namespace {

nuxo::VEvent* MakeWheel(double inDeltaX, double inDeltaY) {
    auto* event = new nuxo::VEvent(nuxo::VEvent::kWheel, 0);
    event->SetDeltas(inDeltaX, inDeltaY);
    event->SetPosition(10.9, -3.9);
    return event;
}

}  // namespace

TEST(ZqEvents, RecordIsBuiltFromTheFrameworkEvent) {
    struct Case {
        double fDeltaX, fDeltaY;
        int64_t fMessage;
        uint16_t fModifiers;
    } cases[] = {
        {-3.7, 0, -3, 0},
        {99, 2.5, 2, kZqShiftKey},
        {5, NAN, 0, kZqShiftKey},  // a NaN counts as a vertical turn
    };
    for (const Case& c : cases) {
        nuxo::VEvent* wheel = MakeWheel(c.fDeltaX, c.fDeltaY);
        auto* event = new VZqEvent(wheel);
        EXPECT_EQ(event->GetRecord().what, kZqWheelEvt);
        EXPECT_EQ(int64_t(event->GetRecord().message), c.fMessage) << c.fDeltaX << " " << c.fDeltaY;
        EXPECT_EQ(event->GetRecord().modifiers, c.fModifiers);
        EXPECT_EQ(event->GetRecord().whereh, 10);
        EXPECT_EQ(event->GetRecord().wherev, -3);
        event->Release();
        wheel->Release();
    }

    auto* keyUp = new nuxo::VEvent(nuxo::VEvent::kKey, nuxo::VEvent::kKeyUp);
    keyUp->SetKeyMessage(0x2461);
    keyUp->SetModifiers(kZqCmdKey);
    auto* key = new VZqEvent(keyUp);
    EXPECT_EQ(key->GetRecord().what, kZqKeyUp);
    EXPECT_EQ(int64_t(key->GetRecord().message), 0x2461);
    EXPECT_EQ(key->GetRecord().modifiers, kZqCmdKey);
    key->Release();
    keyUp->Release();
}

TEST(ZqEvents, CommandRecordPacksItsParameters) {
    auto* command = new VZqCommand(nuxo::MakeOsType("CLER"), -1, 0x20001);
    auto* event = new VZqEvent(command);
    const EventZqRecord& record = event->GetRecord();
    EXPECT_EQ(record.what, kZqCommandEvt);
    EXPECT_EQ(int64_t(record.message), int64_t(nuxo::MakeOsType("CLER")));
    EXPECT_EQ(record.modifiers, 0xFFFF);
    EXPECT_EQ(record.wherev, 1);
    EXPECT_EQ(record.whereh, 2);
    EXPECT_EQ(event->GetKind(), VZqEvent::kCommandKind);
    event->Release();
    command->Release();
    // The record is the legacy 20-byte layout: the message is not 8-byte aligned.
    EXPECT_EQ(offsetof(EventZqRecord, message), 2u);
    EXPECT_EQ(offsetof(EventZqRecord, modifiers), 18u);
}

TEST(ZqEvents, ExecuteRunsTheWorkOnce) {
    struct Counting : VZqEvent {
        Counting() : VZqEvent(nuxo::MakeOsType("test")) {}
        bool DoExecute() override {
            ++fRuns;
            return false;
        }
        int fRuns = 0;
    };
    auto* event = new Counting;
    EXPECT_FALSE(event->Execute());
    EXPECT_TRUE(event->Execute());
    EXPECT_EQ(event->fRuns, 1);
    event->Release();
}

TEST(ZqEvents, IteratorDequeuesAndStaysAtTheEnd) {
    VZqEventQueue queue;
    VZqEvent* events[3];
    for (int i = 0; i < 3; ++i) {
        EventZqRecord record{};
        record.what = uint16_t(i + 1);
        events[i] = new VZqEvent(record);
        queue.Enqueue(events[i]);
    }
    VZqEventIterator it(&queue);
    ++it;
    VZqEvent* middle = it.Dequeue();  // the queue's reference comes to us
    EXPECT_EQ(middle, events[1]);
    middle->Release();
    EXPECT_EQ(it.GetEvent(), events[2]);
    VZqEvent* last = it.Dequeue();
    EXPECT_EQ(last, events[2]);
    last->Release();
    EXPECT_EQ(it.GetEvent(), nullptr);
    EXPECT_EQ(it.Dequeue(), nullptr);
    ++it;
    EXPECT_EQ(it.GetEvent(), nullptr);
    EXPECT_EQ(queue.GetCount(), 1);
    VZqEventIterator again(&queue);
    VZqEvent* first = again.Dequeue();
    EXPECT_EQ(first, events[0]);
    first->Release();
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(VZqEventIterator(&queue).GetEvent(), nullptr);
    EXPECT_EQ(VZqEventIterator(nullptr).GetEvent(), nullptr);
    for (VZqEvent* event : events)
        event->Release();
}

TEST(ZqEventLoop, WaitsTakesAndWakes) {
    int dispatched = 0;
    SetNSEventHandler([&](nuxo::VEvent* inEvent) { dispatched += inEvent->GetKind() == nuxo::VEvent::kMouse; });
    while (ReceiveNextNSEvent(0)) {
    }
    // Nothing waiting: a timeout of 0 answers at once.
    EXPECT_FALSE(ReceiveNextNSEvent(0));

    auto* mouse = new nuxo::VEvent(nuxo::VEvent::kMouse, nuxo::VEvent::kMouseDown);
    PostNSEvent(mouse);
    mouse->Release();
    EXPECT_TRUE(ReceiveNextNSEvent(0));
    EXPECT_EQ(dispatched, 1);

    // A wake-up from another thread ends a long wait with false, dispatching nothing.
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        NSWakeUpEventLoop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReceiveNextNSEvent(30));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    waker.join();
    EXPECT_EQ(dispatched, 1);

    // An event posted by another thread ends the wait too, and is dispatched.
    std::thread poster([] {
        auto* event = new nuxo::VEvent(nuxo::VEvent::kMouse, nuxo::VEvent::kMouseUp);
        PostNSEvent(event);
        event->Release();
    });
    EXPECT_TRUE(ReceiveNextNSEvent(30));
    poster.join();
    EXPECT_EQ(dispatched, 2);
    SetNSEventHandler(nullptr);
}
