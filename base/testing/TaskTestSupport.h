// Fixtures for tests that need the task manager: one with preemptive tasks only, one where the
// main task is a fiber whose group is run by the round-robin test scheduler.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "TestFiberScheduler.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"

namespace nuxo_test {

class TaskManagerTest : public ::testing::Test {
public:
    // A started task running inProcedure; the caller releases it.
    static nuxo::VTask* StartTask(std::function<void()> inProcedure,
                                  nuxo::ETaskStyle inStyle = nuxo::eTaskStylePreemptive) {
        auto* task = new nuxo::VTask(0, inStyle, std::move(inProcedure));
        EXPECT_TRUE(task->Run());
        return task;
    }

protected:
    virtual bool WithFibers() const { return false; }

    void SetUp() override {
        ASSERT_TRUE(nuxo::VTaskMgr::Init(nullptr, WithFibers()));
        if (WithFibers()) {
            fScheduler = new RoundRobinScheduler(nuxo::VTask::GetMain());
            nuxo::VTaskMgr::SetFiberScheduler(fScheduler);
        }
    }

    void TearDown() override {
        EXPECT_TRUE(nuxo::VTaskMgr::KillAllTasks(20000)) << "tasks left running";
        if (fScheduler != nullptr)
            fScheduler->Release();
        fScheduler = nullptr;
        nuxo::VTaskMgr::DeInit();
    }

    RoundRobinScheduler* fScheduler = nullptr;
};

class FiberTaskTest : public TaskManagerTest {
protected:
    bool WithFibers() const override { return true; }
};

}  // namespace nuxo_test
