// Error contexts: kept, dropped, silent and filtered scopes, the task's base context, the spare
// context, and what reaches the debug manager and the process logger.
#include <gtest/gtest.h>

#include "ProcessTestSupport.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VMessage.h"
#include "nuxo/VScalars.h"

using namespace nuxo;
using nuxo_test::ProcessTest;
using nuxo_test::RecordingHandler;
using nuxo_test::RecordingListener;

namespace {

const VError kA = MakeNuxoError(600);
const VError kB = MakeNuxoError(650);
const VError kC = MakeNuxoError(614);

void Push(VError code) { _ThrowError(code); }

std::vector<VError> Codes(const VErrorContext* context) {
    std::vector<VError> codes;
    for (const auto& error : context->GetErrors())
        codes.push_back(error->GetError());
    return codes;
}

class ErrorContextTest : public ProcessTest {
protected:
    uint32_t InitFlags() const override { return VProcess::kWithLogger; }
    void SetUp() override {
        ProcessTest::SetUp();
        fHandler = new RecordingHandler;
        VDebugMgr::Get()->SetDebugMessageHandler(fHandler);
        fListener = new RecordingListener;
        fProcess->GetLogger()->AddLogListener(fListener);
    }
    void TearDown() override {
        VDebugMgr::Get()->SetDebugMessageHandler(nullptr);
        fHandler->Release();
        fProcess->GetLogger()->RemoveLogListener(fListener);
        fListener->Release();
        ProcessTest::TearDown();
    }
    // The error codes the logger delivered.
    std::vector<VError> Logged() {
        fProcess->GetLogger()->Flush();
        std::vector<VError> codes;
        for (const VValueBag* bag : fListener->fBags) {
            VLong8 code;
            if (bag->GetAttribute("error_code", code))
                codes.push_back(VError(code.GetLong8()));
        }
        return codes;
    }
    VErrorContext* Base() { return VTask::GetErrorContext(false)->GetTop(); }

    RecordingHandler* fHandler = nullptr;
    RecordingListener* fListener = nullptr;
};

}  // namespace

TEST_F(ErrorContextTest, KeptErrorsPassToTheEnclosingContextAndDroppedOnesDoNot) {
    StErrorContextInstaller outer(true, false);
    {
        StErrorContextInstaller inner(true, false);
        Push(kA);
        Push(kB);
        EXPECT_EQ(Codes(inner.GetContext()), (std::vector<VError>{kA, kB}));
    }
    EXPECT_EQ(Codes(outer.GetContext()), (std::vector<VError>{kA, kB}));
    {
        StErrorContextInstaller inner(false, false);
        Push(kC);
        EXPECT_EQ(inner.GetLastError(), kC);
    }
    EXPECT_EQ(Codes(outer.GetContext()), (std::vector<VError>{kA, kB}));
    // Both scopes reported their errors as they came.
    EXPECT_EQ(fHandler->fErrors, (std::vector<VError>{kA, kB, kC}));
    EXPECT_TRUE(Logged().size() == 3);
}

TEST_F(ErrorContextTest, AFilteredCodeSilencesAndDropsTheScope) {
    StErrorContextInstaller outer(true, false);
    {
        StErrorContextInstaller filtered(kB, kC, VE_OK);
        Push(kA);  // not filtered: reported
        Push(kC);  // filtered: silent, and from now on the scope drops its errors
        Push(kB);
        EXPECT_EQ(Codes(filtered.GetContext()), (std::vector<VError>{kA, kC, kB}));
    }
    EXPECT_TRUE(outer.GetContext()->IsEmpty());
    EXPECT_EQ(fHandler->fErrors, (std::vector<VError>{kA}));
    // A lower context's filter silences pushes in the scopes above it too.
    {
        StErrorContextInstaller filtered(kA, VE_OK);
        StErrorContextInstaller inner(true, false);
        Push(kA);
        EXPECT_TRUE(inner.GetContext()->IsSilent());
        EXPECT_FALSE(inner.GetContext()->IsKeepingErrors());
    }
    EXPECT_EQ(fHandler->fErrors.size(), 1u);
}

TEST_F(ErrorContextTest, SilentErrorsAreLoggedWhenTheyReachAContextThatIsNot) {
    StErrorContextInstaller outer(true, false);
    {
        StErrorContextInstaller silent(true, true);
        Push(kA);
        Push(kB);
        EXPECT_TRUE(Logged().empty());
    }
    EXPECT_TRUE(fHandler->fErrors.empty());
    EXPECT_EQ(Logged(), (std::vector<VError>{kA, kB}));
    EXPECT_EQ(Codes(outer.GetContext()), (std::vector<VError>{kA, kB}));
    // Dropped silently: neither reported nor logged nor kept.
    {
        StErrorContextInstaller quiet(false, true);
        Push(kC);
    }
    EXPECT_EQ(Logged().size(), 2u);
    EXPECT_EQ(outer.GetContext()->GetCount(), 2);
    EXPECT_TRUE(fHandler->fErrors.empty());
}

TEST_F(ErrorContextTest, TheBottomContextKeepsTheTasksUnreadErrors) {
    VErrorTaskContext* task = VTask::GetErrorContext(true);
    ASSERT_TRUE(task->IsEmpty());
    VErrorContext* opened;
    {
        StErrorContextInstaller only(true, false);
        opened = only.GetContext();
        Push(kA);
        Push(kB);
    }
    ASSERT_EQ(task->GetDepth(), 1);
    EXPECT_NE(Base(), opened);
    EXPECT_EQ(VTask::GetLastError(), kB);
    EXPECT_EQ(Codes(Base()), (std::vector<VError>{kA, kB}));

    // The task's last error is its top context's; GetLast looks further down.
    {
        StErrorContextInstaller empty(true, false);
        EXPECT_EQ(VTask::GetLastError(), VE_OK);
        EXPECT_EQ(task->GetLast()->GetError(), kB);
        EXPECT_EQ(task->GetFirst()->GetError(), kA);
        EXPECT_EQ(task->Find(kA)->GetError(), kA);
    }
    VTask::FlushErrors();
    EXPECT_EQ(VTask::GetLastError(), VE_OK);
}

TEST_F(ErrorContextTest, AnEmptyClosedContextBecomesTheSpare) {
    VErrorTaskContext* task = VTask::GetErrorContext(true);
    VErrorContext* spare = task->GetSpare();
    ASSERT_NE(spare, nullptr);
    VErrorContext* first;
    {
        StErrorContextInstaller scope(false, true);
        first = scope.GetContext();
        EXPECT_EQ(task->GetSpare(), nullptr);
    }
    EXPECT_EQ(first, spare);
    EXPECT_EQ(task->GetSpare(), spare);
    {
        // Reused with the new flags.
        StErrorContextInstaller scope(true, false);
        EXPECT_EQ(scope.GetContext(), spare);
        EXPECT_TRUE(scope.GetContext()->IsKeepingErrors());
        EXPECT_FALSE(scope.GetContext()->IsSilent());
        Push(kA);
    }
    // One that held errors is not kept as the spare.
    EXPECT_EQ(task->GetSpare(), nullptr);
    {
        StErrorContextInstaller filtered(kA, VE_OK);
    }
    EXPECT_EQ(task->GetSpare(), nullptr);  // a filter disqualifies it too
    {
        StErrorContextInstaller plain(true, false);
    }
    EXPECT_NE(task->GetSpare(), nullptr);
}

TEST_F(ErrorContextTest, ContextQueries) {
    StErrorContextInstaller scope(false, true);
    VErrorContext* context = scope.GetContext();
    EXPECT_FALSE(context->FindAny(kA, VE_OK));
    Push(kA);
    Push(VE_MEMORY_FULL);
    EXPECT_TRUE(VTask::FailedForMemory());
    EXPECT_FALSE(context->FindAny(VE_OK));
    EXPECT_TRUE(context->FindAny(kC, kA, VE_OK));
    EXPECT_FALSE(context->FindAny(kC, kB, VE_OK));

    VJSONValue json;
    context->SaveToJSONArray(json);
    EXPECT_TRUE(json.IsArray());

    auto* bag = new VValueBag;
    context->SaveToBag(*bag);
    VErrorContext copy;
    EXPECT_EQ(copy.LoadFromBag(*bag), VE_OK);
    EXPECT_EQ(Codes(&copy), (std::vector<VError>{kA, VE_MEMORY_FULL}));
    bag->Release();

    context->Flush();
    EXPECT_FALSE(VTask::FailedForMemory());
    context->SaveToJSONArray(json);
    EXPECT_TRUE(json.IsUndefined());
}

TEST_F(ErrorContextTest, ParametersOfAContextGoIntoTheErrorsPushedThere) {
    StErrorContextInstaller scope(false, true);
    scope.GetContext()->GetParametersForPushedErrors(true)->SetAttribute("p2", VString("extra"));
    Push(kA);
    VString p2;
    EXPECT_TRUE(scope.GetContext()->GetLast()->GetBag()->GetAttribute("p2", p2));
    EXPECT_TRUE(p2.EqualToString(VString("extra"), true));
}

TEST_F(ErrorContextTest, EachMessageRunsInAContextOfItsOwn) {
    VTask* main = VTask::GetMain();
    auto* message = new VFunctionMessage([] { Push(kA); });
    ASSERT_TRUE(message->PostTo(main));
    message->Release();
    VTask::ExecuteMessages(false);
    EXPECT_EQ(VTask::GetLastError(), VE_OK);
    EXPECT_EQ(fHandler->fErrors, (std::vector<VError>{kA}));
}
