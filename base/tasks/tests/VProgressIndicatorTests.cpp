// Progress indicators: nested sessions, progress results (stop requests, dying tasks), snapshots
// for readers, the manager's register, streams that report their transfers, and the process.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "StringTestSupport.h"
#include "TaskTestSupport.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VMetricsManager.h"
#include "nuxo/VProcess.h"
#include "nuxo/VProgressIndicator.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VScalars.h"

using namespace nuxo;
using nuxo::test::ToUTF8;

namespace {

// Each test runs with a manager of its own.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(VProgressManager::Init()); }
    void TearDown() override { VProgressManager::Deinit(); }

    static std::vector<VRefPtr<VRefCountedSessionInfo>> AllInfos() {
        std::vector<VRefPtr<VRefCountedSessionInfo>> infos;
        EXPECT_EQ(VProgressManager::Get()->GetAllProgressInfo(infos), VE_OK);
        return infos;
    }
};

// Counts its calls and answers a JSON object naming whether it was the outermost session.
class CountingCollector : public IProgressInfoCollector {
public:
    VJSONObject* RetainCollectedInfo(VProgressIndicator*, bool inOutermost) override {
        ++fCalls;
        auto* object = new VJSONObject;
        object->SetProperty("outermost", inOutermost ? VJSONValue::sTrue : VJSONValue::sFalse);
        return object;
    }
    int fCalls = 0;
};

}  // namespace

TEST_F(ProgressTest, NestedSessions) {
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    EXPECT_TRUE(progress->Progress(5)) << "no session: go on";
    EXPECT_EQ(progress->GetChangesVersion(), 0) << "and nothing changes";
    EXPECT_EQ(progress->GetMaxValue(), 0);

    const int32_t version = progress->GetSessionVersion();
    progress->BeginSession(4, VString("Outer {curValue}/{maxValue}"));
    EXPECT_TRUE(progress->Progress(2));
    progress->BeginSession(2, VString("Inner"));
    EXPECT_TRUE(progress->Increment(1));
    EXPECT_EQ(progress->GetSessionCount(), 2);
    EXPECT_FLOAT_EQ(progress->ComputePercentDone(), 0.625f);  // 2/4 + 1/(4 x 2)

    progress->EndSession();
    EXPECT_EQ(progress->GetSessionCount(), 1);
    EXPECT_EQ(progress->GetCurrentValue(), 2) << "the outer session as it was when the inner began";
    EXPECT_EQ(progress->GetMaxValue(), 4);
    VString message;
    progress->GetMessage(message);
    EXPECT_EQ(ToUTF8(message), "Outer 2/4");
    EXPECT_EQ(progress->GetSessionVersion(), version + 1) << "nested sessions keep the generation";

    progress->EndSession();
    EXPECT_EQ(progress->GetSessionVersion(), version + 2);
    progress->EndSession();  // none open: ignored
    EXPECT_EQ(progress->GetSessionCount(), 0);
    EXPECT_EQ(progress->GetSessionVersion(), version + 2);
}

TEST_F(ProgressTest, UndeterminedSessionsAndDecrements) {
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    progress->BeginUndeterminedSession(VString("Waiting"));
    EXPECT_EQ(progress->GetMaxValue(), -1);
    progress->Increment(3);
    progress->Decrement(1);
    EXPECT_FLOAT_EQ(progress->ComputePercentDone(), 2.0f) << "the value itself";
    progress->SetMaxValue(8);
    EXPECT_FLOAT_EQ(progress->ComputePercentDone(), 0.25f);
    progress->EndSession();
    EXPECT_FLOAT_EQ(progress->ComputePercentDone(), 0.0f);
}

TEST_F(ProgressTest, UserAbortStopsProgress) {
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    progress->BeginSession(10, VString("Copying"));
    EXPECT_TRUE(progress->Increment());
    progress->SetUserAbort(true);
    EXPECT_FALSE(progress->Increment());
    EXPECT_FALSE(progress->Progress(5));
    EXPECT_EQ(progress->GetCurrentValue(), 5) << "the value still moves; the caller decides to stop";
    progress->EndSession();
    EXPECT_TRUE(progress->Increment()) << "no session: nothing to stop";
}

class ProgressTaskTest : public nuxo_test::TaskManagerTest {
protected:
    void SetUp() override {
        TaskManagerTest::SetUp();
        ASSERT_TRUE(VProgressManager::Init());
    }
    void TearDown() override {
        VProgressManager::Deinit();
        TaskManagerTest::TearDown();
    }
};

TEST_F(ProgressTaskTest, ADyingTaskStopsOnlyInterruptibleIndicators) {
    for (bool canInterrupt : {true, false}) {
        VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
        progress->SetCanInterrupt(canInterrupt, false);
        std::atomic<int> result{-1};
        VTask* task = StartTask([&] {
            progress->BeginSession(10, VString("Working"));
            while (!VTask::GetCurrent()->IsDying()) VTask::Sleep(1);
            result = progress->Increment() ? 1 : 0;
            progress->EndSession();
        });
        task->Kill();
        EXPECT_TRUE(task->WaitForDeath(10000));
        EXPECT_EQ(result.load(), canInterrupt ? 0 : 1) << canInterrupt;
        EXPECT_EQ(progress->GetOwnerTaskID(), task->GetID());
        task->Release();
    }
}

TEST_F(ProgressTest, ReadersSeeSnapshotsMadeAtTheNextProgressCall) {
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    VProgressSessionInfo summary;
    EXPECT_FALSE(progress->GetProgressInfo(summary)) << "no session, no snapshot";
    EXPECT_TRUE(AllInfos().empty());

    progress->BeginSession(10, VString("Copying"));
    progress->Progress(1);  // the first call of a first session builds one unasked
    EXPECT_TRUE(progress->GetProgressInfo(summary));  // asks for another
    EXPECT_EQ(summary.fSessionCount, 1);
    EXPECT_EQ(summary.fOuterInfo.GetValue(), 0) << "the snapshot was taken before the value changed";

    progress->Progress(2);  // builds the one asked for, with the state before this call
    progress->Progress(3);
    EXPECT_TRUE(progress->GetProgressInfo(summary));
    EXPECT_EQ(summary.fOuterInfo.GetValue(), 1);

    // The manager asks every running indicator and hands out what is there already.
    VRefPtr<VProgressIndicator> idle = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    progress->Progress(4);  // answers the request of the last GetProgressInfo
    std::vector<VRefPtr<VRefCountedSessionInfo>> infos = AllInfos();
    ASSERT_EQ(infos.size(), 1u) << "only indicators with a session";
    EXPECT_EQ(infos[0]->GetInfos().back()->GetValue(), 3);
    progress->Progress(5);
    infos = AllInfos();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0]->GetInfos().back()->GetValue(), 4) << "answered at the call after the request";
    progress->EndSession();
}

TEST_F(ProgressTest, ANewIndicatorIsListedOnlyAfterItsFirstProgressCall) {
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    progress->BeginSession(10, VString("Copying"));
    EXPECT_TRUE(AllInfos().empty());
    progress->Increment();
    EXPECT_EQ(AllInfos().size(), 1u);
    progress->EndSession();
}

TEST_F(ProgressTest, CollectorsAreAskedForSnapshots) {
    CountingCollector outer, inner;
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    progress->SetDefaultCollector(&outer);
    progress->BeginSession(2, VString("Outer"));
    progress->BeginSession(2, VString("Inner"), &inner);
    progress->Increment();
    ASSERT_EQ(outer.fCalls, 1);
    ASSERT_EQ(inner.fCalls, 1);
    VRefPtr<VRefCountedSessionInfo> snapshot = VRefPtr<VRefCountedSessionInfo>::Adopt(progress->RetainSessionsInfos());
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->GetCount(), 2u);
    bool outermost = false;
    ASSERT_NE(snapshot->GetInfos()[0]->GetCollectedInfo(), nullptr);
    EXPECT_TRUE(snapshot->GetInfos()[0]->GetCollectedInfo()->GetPropertyAsBool("outermost", &outermost));
    EXPECT_TRUE(outermost);
    ASSERT_NE(snapshot->GetInfos()[1]->GetCollectedInfo(), nullptr);
    EXPECT_TRUE(snapshot->GetInfos()[1]->GetCollectedInfo()->GetPropertyAsBool("outermost", &outermost));
    EXPECT_FALSE(outermost);
    progress->Increment();
    EXPECT_EQ(outer.fCalls, 1) << "no request, no collection";
    progress->EndSession();
    progress->EndSession();
}

TEST_F(ProgressTest, RecordsByUUIDAndReplacement) {
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    VProgressIndicatorInfo record;
    EXPECT_FALSE(progress->GetProgressInfo(VUUID(true), record));
    progress->BeginSession(10, VString("Outer"));
    progress->Progress(3);
    progress->BeginSession(5, VString("Inner"));
    progress->Increment(2);
    progress->UpdateSessionsInfos();
    progress->Increment();
    VRefPtr<VRefCountedSessionInfo> snapshot = VRefPtr<VRefCountedSessionInfo>::Adopt(progress->RetainSessionsInfos());
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->GetCount(), 2u);
    EXPECT_EQ(snapshot->GetInfos()[0]->GetValue(), 3);
    EXPECT_EQ(snapshot->GetInfos()[1]->GetValue(), 2);
    // The sessions of one indicator share the identity of its record; the innermost answers.
    ASSERT_TRUE(progress->GetProgressInfo(snapshot->GetInfos()[1]->GetUUID(), record));
    EXPECT_EQ(record.GetValue(), 3);
    EXPECT_FALSE(progress->GetProgressInfo(VUUID(true), record));

    VProgressIndicatorInfo replacement;
    replacement.SetValue(4);
    replacement.SetMax(4);
    const int32_t changes = progress->GetChangesVersion();
    progress->SetProgressInfo(replacement);
    EXPECT_EQ(progress->GetChangesVersion(), changes + 1);
    EXPECT_EQ(progress->GetMaxValue(), 4);
    progress->EndSession();
    progress->EndSession();
}

TEST_F(ProgressTest, ActivityDataOfASession) {
    CountingCollector collector;
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    progress->SetTitle(VString("Backup"));
    progress->BeginSession(10, VString("Copying {curValue} of {maxValue}"), &collector);
    progress->Progress(3);  // collects, as the first call of the session
    VLong table;
    table.FromLong(12);
    progress->SetAttribute(VString("table"), table);

    VRefPtr<VJSONObject> data = VRefPtr<VJSONObject>::Adopt(progress->_BuildMetricsData());
    VString text;
    data->GetProperty("title").GetString(text);
    EXPECT_EQ(ToUTF8(text), "Backup");
    data->GetProperty("message").GetString(text);
    EXPECT_EQ(ToUTF8(text), "Copying 3 of 10");
    VJSONObject* extra = data->GetProperty("extraInfo").GetObject();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->GetProperty("table").GetNumber(), 12);
    VJSONObject* sub = data->GetProperty("subOperations").GetObject();
    ASSERT_NE(sub, nullptr);
    bool outermost = false;
    EXPECT_TRUE(sub->GetPropertyAsBool("outermost", &outermost));
    EXPECT_TRUE(outermost);
    progress->EndSession();
}

TEST_F(ProgressTest, EachOperationIsRecordedOnce) {
    VMetricsManager& metrics = VMetricsManager::sMetricsSingleton;
    metrics.StartSession(0, true, false, false);
    auto count = [&metrics] {
        VJSONArray* collection = metrics.CreateCollection();
        const size_t n = collection->GetCount();
        collection->Release();
        return n;
    };
    VRefPtr<VProgressIndicator> finished = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    finished->BeginSession(2, VString("Done"));
    finished->EndSession();
    EXPECT_EQ(count(), 1u);
    finished = nullptr;
    EXPECT_EQ(count(), 1u) << "a finished operation is not recorded again when its indicator goes";

    VRefPtr<VProgressIndicator> cutShort = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    cutShort->BeginSession(2, VString("Interrupted"));
    cutShort = nullptr;
    EXPECT_EQ(count(), 2u) << "one cut short by the indicator's end is";
    metrics.EndSession();
}

TEST_F(ProgressTest, ManagerRegister) {
    VRefPtr<VProgressIndicator> first = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    VRefPtr<VProgressIndicator> found = VRefPtr<VProgressIndicator>::Adopt(VProgressManager::RetainProgress(first->GetUUID()));
    EXPECT_EQ(found.Get(), first.Get());
    found = nullptr;

    // A second indicator under the same UUID neither takes the entry nor removes it when it goes.
    auto* second = new VProgressIndicator(first->GetUUID(), 7);
    EXPECT_EQ(second->GetSessionVersion(), 7);
    found = VRefPtr<VProgressIndicator>::Adopt(VProgressManager::RetainProgress(first->GetUUID()));
    EXPECT_EQ(found.Get(), first.Get());
    found = nullptr;
    second->Release();
    found = VRefPtr<VProgressIndicator>::Adopt(VProgressManager::RetainProgress(first->GetUUID()));
    EXPECT_EQ(found.Get(), first.Get());
    found = nullptr;

    first->SetUserInfo(VString("backup"));
    found = VRefPtr<VProgressIndicator>::Adopt(VProgressManager::_RetainProgressIndicator(VString("backup")));
    EXPECT_EQ(found.Get(), first.Get());
    found = nullptr;

    const VUUID uuid = first->GetUUID();
    first = nullptr;
    EXPECT_EQ(VProgressManager::RetainProgress(uuid), nullptr) << "gone with the indicator";
    EXPECT_EQ(VProgressManager::CreateStdProgress(0, 0), nullptr) << "no creator installed";
}

TEST_F(ProgressTest, ConcurrentLookupsNeverRetainADyingIndicator) {
    // A reader that looks an indicator up while its last reference goes must get either a live
    // indicator or none.
    std::atomic<bool> stop{false};
    std::atomic<VUUID*> current{nullptr};
    // One slot per indicator, never written again once published: the reader may still be
    // comparing with an earlier one.
    std::vector<VUUID> uuids(2000);
    std::thread reader([&] {
        while (!stop.load()) {
            VUUID* uuid = current.load();
            if (uuid == nullptr) continue;
            if (VProgressIndicator* found = VProgressManager::RetainProgress(*uuid)) {
                found->Increment();
                found->Release();
            }
        }
    });
    for (int i = 0; i < 2000; ++i) {
        auto* progress = new VProgressIndicator;
        uuids[i] = progress->GetUUID();
        current.store(&uuids[i]);
        progress->Release();
    }
    stop = true;
    reader.join();
}

TEST_F(ProgressTest, StreamsReportTheirTransfers) {
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    VPtrStream stream;
    stream.SetProgressIndicator(progress.Get());
    EXPECT_EQ(progress->GetRefCount(), 2) << "the stream holds one reference";

    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    EXPECT_EQ(progress->GetSessionCount(), 1);
    EXPECT_EQ(progress->GetMaxValue(), -1);
    ASSERT_EQ(stream.PutData("abcdef", 6), VE_OK);
    EXPECT_EQ(progress->GetCurrentValue(), 6);
    ASSERT_EQ(stream.CloseWriting(), VE_OK);
    EXPECT_EQ(progress->GetSessionCount(), 0);

    ASSERT_EQ(stream.OpenReading(), VE_OK);
    EXPECT_EQ(progress->GetMaxValue(), 6) << "a reading session is sized by the stream";
    char bytes[3];
    ASSERT_EQ(stream.GetData(bytes, 3), VE_OK);
    EXPECT_EQ(progress->GetCurrentValue(), 3);
    VString message;
    progress->GetMessage(message);
    EXPECT_EQ(ToUTF8(message), "Reading From Stream");

    // A stop request becomes the stream's user-abort error.
    progress->SetUserAbort(true);
    {
        StErrorContextInstaller errors(false);
        EXPECT_EQ(stream.GetData(bytes, 3), VE_STREAM_USER_ABORTED);
    }
    stream.CloseReading();
    EXPECT_EQ(progress->GetSessionCount(), 0);
}

TEST(VProgressManager, TheProcessBringsItUpAndDown) {
    auto* process = new VProcess;
    ASSERT_TRUE(process->Init(0));
    ASSERT_NE(VProgressManager::Get(), nullptr);
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    VRefPtr<VProgressIndicator> found = VRefPtr<VProgressIndicator>::Adopt(VProgressManager::RetainProgress(progress->GetUUID()));
    EXPECT_EQ(found.Get(), progress.Get());
    found = nullptr;
    progress = nullptr;
    delete process;
    EXPECT_EQ(VProgressManager::Get(), nullptr);
    // Made without a manager, an indicator simply goes unregistered.
    VRefPtr<VProgressIndicator> orphan = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    orphan->BeginSession(1, VString("x"));
    orphan->EndSession();
}
