// Locks, events, fiber switches and messages: an uncontended lock must stay one compare-and-swap
// and two stores, a fiber switch one semaphore signal and one wait, and a message round trip
// should cost no more than the two wake-ups it needs.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "nuxo/VMessage.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/XMacFiber.h"

using namespace nuxo;

namespace {

void CriticalSectionUncontended(benchmark::State& state) {
    VCriticalSection section;
    for (auto _ : state) {
        section.Lock();
        section.Unlock();
    }
}
BENCHMARK(CriticalSectionUncontended);

void CriticalSectionRecursive(benchmark::State& state) {
    VCriticalSection section;
    section.Lock();
    for (auto _ : state) {
        section.Lock();
        section.Unlock();
    }
    section.Unlock();
}
BENCHMARK(CriticalSectionRecursive);

// Threads taking turns on one section: the wait event is made and dropped per contention episode.
void CriticalSectionContended(benchmark::State& state) {
    static VCriticalSection sSection;
    static int64_t sCounter = 0;
    for (auto _ : state) {
        StLocker<VCriticalSection> lock(sSection);
        benchmark::DoNotOptimize(++sCounter);
    }
}
BENCHMARK(CriticalSectionContended)->Threads(1)->Threads(4);

void SyncEventSetAndTest(benchmark::State& state) {
    VSyncEvent* event = new VSyncEvent;
    for (auto _ : state) {
        event->Unlock();
        benchmark::DoNotOptimize(event->Lock(0));
        event->Reset();
    }
    event->Release();
}
BENCHMARK(SyncEventSetAndTest);

// One iteration is a round trip: main fiber to the other and back.
XMacFiber* sMainFiber = nullptr;
XMacFiber* sOtherFiber = nullptr;
void BounceBack(void*) {
    for (;;)
        SwitchToFiber(sMainFiber);
}

void FiberSwitchRoundTrip(benchmark::State& state) {
    int data = 0;
    sMainFiber = ConvertThreadToFiber(&data);
    sOtherFiber = CreateFiberEx(0, 256 * 1024, 0, BounceBack, nullptr);
    for (auto _ : state)
        SwitchToFiber(sOtherFiber);
    DeleteFiber(sOtherFiber);
    DeleteFiber(sMainFiber);
}
BENCHMARK(FiberSwitchRoundTrip)->UseRealTime();

// Messages need the task manager and a task that runs a message loop.
class MessageLoop {
public:
    MessageLoop() {
        VTaskMgr::Init(nullptr, false);
        fTask = new VTask(0, eTaskStylePreemptive, [] {
            while (!VTask::GetCurrent()->IsDying())
                VTask::WaitAndExecuteMessages(100);
        });
        fTask->Run();
    }
    ~MessageLoop() {
        fTask->Kill();
        fTask->WaitForDeath(60000);
        fTask->Release();
        VTaskMgr::KillAllTasks(60000);
        VTaskMgr::DeInit();
    }
    VTask* fTask;
};

void SendRoundTrip(benchmark::State& state) {
    MessageLoop loop;
    VFunctionMessage* message = new VFunctionMessage([] {});
    for (auto _ : state)
        message->SendTo(loop.fTask);
    message->Release();
}
BENCHMARK(SendRoundTrip)->UseRealTime();

void PostBurstThenSend(benchmark::State& state) {
    MessageLoop loop;
    std::vector<VFunctionMessage*> messages;
    for (int i = 0; i < 64; ++i)
        messages.push_back(new VFunctionMessage([] {}));
    VFunctionMessage* sync = new VFunctionMessage([] {});
    for (auto _ : state) {
        for (VFunctionMessage* m : messages)
            m->PostTo(loop.fTask);
        sync->SendTo(loop.fTask);  // queued behind the burst: returns once it has been executed
    }
    state.SetItemsProcessed(state.iterations() * 64);
    for (VFunctionMessage* m : messages)
        m->Release();
    sync->Release();
}
BENCHMARK(PostBurstThenSend)->UseRealTime();

}  // namespace
