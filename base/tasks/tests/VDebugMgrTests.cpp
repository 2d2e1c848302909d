// The debug manager: handler responses and the ignore lists, the busy flag, debug messages, the
// assert file and its rotation, and the end of the program on response 2.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "nuxo/StStringConverter.h"
#include "nuxo/VDebugMgr.h"

using namespace nuxo;
using nuxo::test::ScratchFolder;
using nuxo_test::ProcessTest;
using nuxo_test::RecordingHandler;
using nuxo_test::RecordingListener;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class DebugMgrTest : public ProcessTest {
protected:
    uint32_t InitFlags() const override { return VProcess::kWithLogger; }
    void SetUp() override {
        ProcessTest::SetUp();
        fManager = VDebugMgr::Get();
    }
    void TearDown() override {
        fManager->SetDebugMessageHandler(nullptr);
        fManager->SetBreakOnAssert(false);
        fManager->SetLogInDebugger(false);
        ProcessTest::TearDown();
    }
    // The levels of what reached the process logger.
    std::vector<uint32_t> LoggedLevels() {
        std::vector<const VValueBag*> bags;
        fProcess->GetLogger()->Read(bags, false);
        std::vector<uint32_t> levels;
        for (const VValueBag* bag : bags) {
            levels.push_back(ILoggerBagKeys::GetLevel(*bag));
            bag->Release();
        }
        return levels;
    }
    VDebugMgr* fManager = nullptr;
};

}  // namespace

TEST_F(DebugMgrTest, AssertionsWithoutAHandlerAreLoggedAndAnswerTheBreakFlag) {
    EXPECT_FALSE(fManager->AssertFailed("a", "f.cpp", 1));
    fManager->SetBreakOnAssert(true);
    EXPECT_TRUE(fManager->AssertFailed("a", "f.cpp", 1));
    EXPECT_EQ(LoggedLevels(), (std::vector<uint32_t>{EML_Assert, EML_Assert}));
    // Disabled: only the flag, nothing logged.
    fManager->SetMessagesEnabled(false);
    EXPECT_TRUE(fManager->AssertFailed("a", "f.cpp", 1));
    fManager->SetMessagesEnabled(true);
    EXPECT_TRUE(LoggedLevels().empty());
}

TEST_F(DebugMgrTest, IgnoredAssertionsStayIgnoredAtTheirFileAndLine) {
    auto* handler = new RecordingHandler(eDebugResponseIgnore);
    fManager->SetDebugMessageHandler(handler);
    EXPECT_FALSE(fManager->AssertFailed("x", "f.cpp", 10));
    EXPECT_FALSE(fManager->AssertFailed("x", "f.cpp", 10));
    EXPECT_FALSE(fManager->AssertFailed("x", "f.cpp", 11));
    EXPECT_EQ(handler->fAsserts, (std::vector<std::string>{"f.cpp:10:x", "f.cpp:11:x"}));
    EXPECT_EQ(LoggedLevels().size(), 2u);
    handler->fResponse = eDebugResponseBreak;
    EXPECT_TRUE(fManager->AssertFailed("y", "g.cpp", 1));
    handler->fResponse = eDebugResponseIgnoreAll;
    EXPECT_FALSE(fManager->AssertFailed("y", "g.cpp", 2));
    EXPECT_FALSE(fManager->AssertFailed("y", "g.cpp", 3));
    EXPECT_EQ(handler->fAsserts.size(), 4u);
    handler->Release();
}

TEST_F(DebugMgrTest, ErrorResponses) {
    auto* handler = new RecordingHandler(eDebugResponseIgnore);
    fManager->SetDebugMessageHandler(handler);
    StErrorContextInstaller scope(false, false);
    _ThrowError(MakeNuxoError(600));
    _ThrowError(MakeNuxoError(600));  // ignored from now on
    _ThrowError(MakeNuxoError(601));
    EXPECT_EQ(handler->fErrors, (std::vector<VError>{MakeNuxoError(600), MakeNuxoError(601)}));
    handler->fResponse = eDebugResponseIgnoreAll;
    _ThrowError(MakeNuxoError(602));
    _ThrowError(MakeNuxoError(603));
    EXPECT_EQ(handler->fErrors.size(), 3u);
    // Ignored by the manager, still on the task's stack.
    EXPECT_EQ(scope.GetContext()->GetCount(), 5);
    EXPECT_EQ(LoggedLevels(), (std::vector<uint32_t>{EML_Error, EML_Error, EML_Error}));
    handler->Release();
}

TEST_F(DebugMgrTest, ErrorsRaisedWhileReportingAreNotReportedAgain) {
    auto* handler = new RecordingHandler;
    handler->fOnError = [] { _ThrowError(MakeNuxoError(2)); };
    fManager->SetDebugMessageHandler(handler);
    StErrorContextInstaller scope(false, false);
    _ThrowError(MakeNuxoError(1));
    EXPECT_EQ(handler->fErrors, (std::vector<VError>{MakeNuxoError(1)}));
    EXPECT_EQ(scope.GetContext()->GetCount(), 2);
    // Low-level mode bypasses the manager too.
    VDebugMgr::StartLowLevelMode();
    _ThrowError(MakeNuxoError(3));
    VDebugMgr::StopLowLevelMode();
    _ThrowError(MakeNuxoError(4));
    EXPECT_EQ(handler->fErrors, (std::vector<VError>{MakeNuxoError(1), MakeNuxoError(4)}));
    handler->Release();
}

TEST_F(DebugMgrTest, DebugMessagesAreLoggedWithoutTheirLastLineFeed) {
    fProcess->GetLogger()->WithDebug(true);
    fManager->DebugMsg(VString("checkpoint\n"));
    std::vector<const VValueBag*> bags;
    ASSERT_EQ(fProcess->GetLogger()->Read(bags, false), 1);
    VString message;
    bags[0]->GetAttribute(ILoggerBagKeys::message, message);
    EXPECT_TRUE(message.EqualToString(VString("checkpoint"), true));
    EXPECT_EQ(ILoggerBagKeys::GetLevel(*bags[0]), uint32_t(EML_Debug));
    bags[0]->Release();
}

TEST(VDebugMgr, NotificationAnswersAndTheAssertFilePath) {
    struct Answer { uint32_t answer; int32_t response; };
    for (Answer a : {Answer{5, 1}, Answer{6, 0}, Answer{7, 3}, Answer{0, 3}})
        EXPECT_EQ(VDebugMgr::_TranslateNotificationResponse(a.answer), a.response) << a.answer;

    struct Path { const char* exe; const char* file; };
    const Path kPaths[] = {
        {"/opt/v1.2/Zq.app/Contents/Linux/Zq", "/opt/v1.2/Zq_asserts.txt"},
        {"/opt/v1.2/tool", "/opt/v1.2/tool_asserts.txt"},
        {"/opt/tool.bin", "/opt/tool_asserts.txt"},
        {"/opt/.hidden", "/opt/.hidden_asserts.txt"},
    };
    for (const Path& p : kPaths)
        EXPECT_EQ(VDebugMgr::_MakeAssertFilePath(p.exe), p.file) << p.exe;
}

TEST_F(DebugMgrTest, TheAssertFileStartsWithABannerAndRotatesPast10MiB) {
    ScratchFolder scratch;
    const std::string path = scratch.Posix("app_asserts.txt");
    fManager->_SetAssertFilePath(path);
    fManager->WriteToAssertFile("first\n", false, false);
    EXPECT_EQ(ReadAll(path).rfind("Zq log file opened on ", 0), 0u);
    EXPECT_NE(ReadAll(path).find("\n\nfirst\n"), std::string::npos);
    for (int rotation = 0; rotation < 2; ++rotation) {
        ASSERT_EQ(truncate(path.c_str(), 10485761), 0);
        fManager->WriteToAssertFile("more\n", true, true);
        EXPECT_EQ(access((path + std::to_string(rotation)).c_str(), F_OK), 0);
        const std::string text = ReadAll(path);
        EXPECT_EQ(text.rfind(std::to_string(rotation + 2) + " nth log opened on ", 0), 0u) << text.substr(0, 40);
        EXPECT_NE(text.find("  :: frame "), std::string::npos);
        EXPECT_EQ(text.substr(text.size() - 5), "more\n");
    }
    fManager->_SetAssertFilePath(std::string());
}

TEST_F(DebugMgrTest, AnswerTwoEndsTheProgramWithAFailureStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto* handler = new RecordingHandler(eDebugResponseAbort);
            fManager->SetDebugMessageHandler(handler);
            fManager->AssertFailed("fatal", "f.cpp", 1);
        },
        ::testing::ExitedWithCode(kDebugAbortExitStatus), "");
    EXPECT_EXIT(
        {
            auto* handler = new RecordingHandler(eDebugResponseAbort);
            fManager->SetDebugMessageHandler(handler);
            _ThrowError(MakeNuxoError(1));
        },
        ::testing::ExitedWithCode(kDebugAbortExitStatus), "");
    EXPECT_NE(kDebugAbortExitStatus, 0);
}
