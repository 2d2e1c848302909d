// The process object: one start-up per object, the bundle's folders, version pieces and
// activity tokens.
#include <gtest/gtest.h>

#include <atomic>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/VFileSystem.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VProcess.h"
#include "nuxo/VSystem.h"

using namespace nuxo;
using nuxo::test::U8;
using nuxo_test::ProcessTest;

namespace {

OsType Kind(const char* s) {
    return (OsType(uint8_t(s[0])) << 24) | (OsType(uint8_t(s[1])) << 16) | (OsType(uint8_t(s[2])) << 8) | uint8_t(s[3]);
}

class VersionedProcess : public VProcess {
public:
    explicit VersionedProcess(const char* version) { fProductVersion = version; }
};

class RunningProcess : public VProcess {
public:
    std::vector<std::string> fCalls;

protected:
    void DoRun() override {
        fCalls.push_back(IsRunning() ? "run" : "not running");
        QuitAsynchronously();
    }
    void DoQuit() override { fCalls.push_back("quit"); }
};

class FailingVersionProcess : public VProcess {
protected:
    bool DoCheckSystemVersion(int32_t) override { return false; }
};

}  // namespace

TEST(VProcess, AFailedVersionCheckStopsTheStartUpButSetsTheInstance) {
    auto* process = new FailingVersionProcess;
    EXPECT_FALSE(process->Init(0));
    EXPECT_EQ(VProcess::sInstance, process);
    EXPECT_FALSE(VTaskMgr::sInstanceInited.load());
    EXPECT_FALSE(process->Init(0));
    delete process;
    EXPECT_EQ(VProcess::sInstance, nullptr);
}

TEST_F(ProcessTest, InitRunsOnceAndBringsUpTheServices) {
    EXPECT_EQ(VProcess::Get(), fProcess);
    EXPECT_TRUE(VTaskMgr::sInstanceInited.load());
    EXPECT_NE(VTask::GetMain(), nullptr);
    EXPECT_EQ(VIntlMgr::GetProcessMgr(), fProcess->GetIntlMgr());
    EXPECT_TRUE(VDebugMgr::Get()->GetMessagesEnabled());
    EXPECT_EQ(fProcess->GetLogger(), nullptr);
    EXPECT_TRUE(fProcess->Init(VProcess::kWithLogger));  // the first result, nothing more done
    EXPECT_EQ(fProcess->GetLogger(), nullptr);
    EXPECT_TRUE(fProcess->IsRunning());
    // The resources are a named file system; the user's home one is private.
    VFileSystem* resources = fProcess->GetFileSystemNamespace()->RetainFileSystem(".PRODUCT_RESOURCES", 0);
    ASSERT_NE(resources, nullptr);
    resources->Release();
}

TEST_F(ProcessTest, BundleFolders) {
    // The folders need not exist; the test program is not staged in a bundle, so its folder
    // stands for "Contents/Linux".
    VFilePath exec = fProcess->GetExecutableFolderPath();
    ASSERT_FALSE(exec.IsEmpty());
    VFilePath contents;
    ASSERT_TRUE(exec.GetParent(contents));
    struct Case { const char* kind; std::string tail; };
    const Case kCases[] = {
        {"EXEC", ""}, {"PLST", ""}, {"RSRC", "Resources/"}, {"NCMP", "Native Components/"},
        {"DTDs", "Resources/DTD/"}, {"XSDs", "Resources/XSD/"}, {"XSLs", "Resources/XSL/"},
        {"JSNs", "Resources/JSONSchemas/"},
    };
    for (const Case& c : kCases) {
        VFolder* folder = fProcess->RetainFolder(Kind(c.kind));
        ASSERT_NE(folder, nullptr) << c.kind;
        VString expected = std::string(c.kind) == "EXEC" ? exec.GetPath() : contents.GetPath();
        VString tail(c.tail.c_str());
        VFilePath sub(expected, FPS_SYSTEM);
        if (!tail.IsEmpty()) {
            VString posix;
            contents.GetPosixPath(posix);
            posix.AppendString(tail);
            sub = VFilePath(posix, FPS_POSIX);
        }
        EXPECT_EQ(U8(folder->GetPath().GetPath()), U8(sub.GetPath())) << c.kind;
        folder->Release();
    }
    EXPECT_EQ(fProcess->RetainFolder(Kind("what")), nullptr);
}

TEST_F(ProcessTest, ActivityTokens) {
    EXPECT_TRUE(fProcess->HasSomeActivityTokens(100000));
    {
        auto* token = new VActivityToken("busy");
        EXPECT_TRUE(fProcess->HasSomeActivityTokens(0));
        token->Release();
    }
    EXPECT_FALSE(fProcess->HasSomeActivityTokens(0));
    // A running task holds one until it ends.
    std::atomic<bool> go{false};
    auto* task = new VTask(0, eTaskStylePreemptive, [&] {
        while (!go.load())
            VTask::Sleep(1);
    });
    ASSERT_TRUE(task->Run());
    EXPECT_TRUE(fProcess->HasSomeActivityTokens(0));
    go.store(true);
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_FALSE(fProcess->HasSomeActivityTokens(0));
    task->Release();
    EXPECT_EQ(VProcess::GetSystemID(), int32_t(getpid()));
    EXPECT_TRUE(VProcess::IsProcessRunning(int32_t(getpid())));
}

TEST(VProcess, VersionPieces) {
    struct Case { const char* version; const char* build; int32_t changeList; const char* shortVersion; const char* main; };
    const Case kCases[] = {
        {"1.2.3 build 4.5678", "4.5678", 5678, "1.2.3", "1"},
        {"2.0", "", 0, "2.0", "2"},
        {"7 build 12", "12", 0, "7", "7"},
    };
    for (const Case& c : kCases) {
        VersionedProcess process(c.version);
        EXPECT_EQ(U8(process.GetBuildNumber()), c.build) << c.version;
        EXPECT_EQ(process.GetChangeListNumber(), c.changeList) << c.version;
        EXPECT_EQ(U8(process.GetShortProductVersion()), c.shortVersion) << c.version;
        EXPECT_EQ(U8(process.GetMainProductVersion()), c.main) << c.version;
    }
}

TEST(VProcess, RunCallsDoRunThenDoQuitOnTheMainTask) {
    auto* process = new RunningProcess;
    process->Run();  // nothing before the task manager exists
    EXPECT_TRUE(process->fCalls.empty());
    ASSERT_TRUE(process->Init(0));
    process->Run();
    EXPECT_EQ(process->fCalls, (std::vector<std::string>{"run", "quit"}));
    EXPECT_FALSE(process->IsRunning());
    delete process;
}
