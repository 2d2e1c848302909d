// The cooperative scheduler: a Yield inside a slice must cost a clock read, and a round trip
// between two language processes (each waits for a flag the other raises, through the main
// fiber's passes) is set beside two threads handing a POSIX semaphore back and forth.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>

#include "VZqScheduler.h"
#include "VZqTask.h"
#include "VZqTaskManager.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

namespace {

// The main task becomes a fiber and the scheduler is installed once for the whole run.
VZqTaskManager* Manager() {
    static VZqTaskManager* sManager = [] {
        nuxo::VTaskMgr::Init(nullptr, true);
        auto* manager = new VZqTaskManager;
        initprocesses();
        return manager;
    }();
    return sManager;
}

VZqTaskConcrete* Start(ZqTaskProc inProc) {
    auto* options = new VTaskStartupOptions(0, nullptr, -1);
    VZqTaskConcrete* process = Manager()->CreateTask(std::move(inProc), 256 * 1024, nuxo::VString("bench"),
                                                     kTaskTypeNewProcess, options, nullptr, nullptr, nullptr, nullptr);
    options->Release();
    return process;
}

void RunUntilDead(VZqTaskConcrete* inProcess) {
    while (inProcess->GetBaseTask()->GetState() != nuxo::TS_DEAD)
        scanprocess(true, true);
    scanprocess(false, false);
    inProcess->Release();
}

void SchedulerYieldInSlice(benchmark::State& state) {
    RunUntilDead(Start([&](VZqTaskConcrete*, nuxo::IRefCountable*) {
        for (auto _ : state)
            nuxo::VTaskMgr::Yield();
    }));
}
BENCHMARK(SchedulerYieldInSlice)->UseRealTime();

// The same test made on the scheduler itself, without the base library's route to it.
void SchedulerOwnYieldInSlice(benchmark::State& state) {
    RunUntilDead(Start([&](VZqTaskConcrete*, nuxo::IRefCountable*) {
        for (auto _ : state)
            VZqScheduler::sInstance->Yield();
    }));
}
BENCHMARK(SchedulerOwnYieldInSlice)->UseRealTime();

void SchedulerFiberRoundTrip(benchmark::State& state) {
    std::atomic<int32_t> ping{0}, pong{0}, stop{0};
    VZqTaskConcrete* echo = Start([&](VZqTaskConcrete*, nuxo::IRefCountable*) {
        int32_t seen = 0;
        while (stop.load() == 0) {
            nuxo::VTaskMgr::CurrentFiberWaitFlag(&ping, seen);
            seen = ping.load();
            ++pong;
        }
    });
    VZqTaskConcrete* caller = Start([&](VZqTaskConcrete*, nuxo::IRefCountable*) {
        for (auto _ : state) {
            const int32_t before = pong.load();
            ++ping;
            nuxo::VTaskMgr::CurrentFiberWaitFlag(&pong, before);
        }
        stop.store(1);
        ++ping;
    });
    RunUntilDead(caller);
    RunUntilDead(echo);
}
BENCHMARK(SchedulerFiberRoundTrip)->UseRealTime();

// The peer: two threads, each waking the other through a POSIX semaphore.
void PthreadSemaphoreRoundTrip(benchmark::State& state) {
    struct Pair {
        sem_t fPing, fPong;
        std::atomic<bool> fStop{false};
    } pair;
    sem_init(&pair.fPing, 0, 0);
    sem_init(&pair.fPong, 0, 0);
    pthread_t echo;
    pthread_create(
        &echo, nullptr,
        [](void* inPair) -> void* {
            auto* p = static_cast<Pair*>(inPair);
            for (;;) {
                sem_wait(&p->fPing);
                if (p->fStop.load())
                    return nullptr;
                sem_post(&p->fPong);
            }
        },
        &pair);
    for (auto _ : state) {
        sem_post(&pair.fPing);
        sem_wait(&pair.fPong);
    }
    pair.fStop.store(true);
    sem_post(&pair.fPing);
    pthread_join(echo, nullptr);
    sem_destroy(&pair.fPing);
    sem_destroy(&pair.fPong);
}
BENCHMARK(PthreadSemaphoreRoundTrip)->UseRealTime();

}  // namespace
