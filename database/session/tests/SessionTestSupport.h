// A process object and a temporary folder for the session tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "nuxo/VDebugMgr.h"
#include "nuxo/VFile.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTaskMgr.h"

namespace session_test {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        nuxo::VDebugMgr::Get()->_Reset();
        fProcess = new nuxo::VProcess;
        ASSERT_TRUE(fProcess->Init(0));
        char pattern[] = "/tmp/zq-session-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(fFolder);
        EXPECT_TRUE(nuxo::VTaskMgr::KillAllTasks(20000));
        delete fProcess;
    }

    nuxo::VFile File(const std::string& inName) const {
        return nuxo::VFile(nuxo::VString((fFolder + "/" + inName).c_str()), nuxo::FPS_POSIX);
    }

    nuxo::VProcess* fProcess = nullptr;
    std::string fFolder;
};

}  // namespace session_test
