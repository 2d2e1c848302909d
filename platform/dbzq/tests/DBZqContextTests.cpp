// Two contexts on two threads: record locks, transaction isolation, nesting, pause, and the
// unique checks that span both.
#include <thread>

#include "DBZqTestSupport.h"
#include "nuxo/VProgressIndicator.h"

using namespace nuxo;
using namespace dbzq_test;

namespace {

class ContextTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        fBase = NewBase();
        ASSERT_TRUE(fBase);
        fPeople = Adopt(fBase->RetainTable(1));
        for (int i = 0; i < 2; ++i) {
            VValueBag info;
            info.SetAttribute(StPackedDictionaryKey("task_id"), VLong(&kTaskIDs[i], false));
            fContexts[i] = Adopt(fManager->NewContext(&info, nullptr, true));
            fBaseContexts[i] = Adopt(fContexts[i]->RetainBaseContext(fBase.Get()));
        }
        ASSERT_EQ(Save(0, "Ann"), 0);
    }
    void TearDown() override {
        fBaseContexts[0] = fBaseContexts[1] = nullptr;
        fContexts[0] = fContexts[1] = nullptr;
        fPeople = nullptr;
        fBase = nullptr;
        EngineTest::TearDown();
    }

    // Runs the work on a thread of its own, as the second process would.
    template <class F>
    static void OnOtherThread(F inWork) {
        std::thread thread([&]() {
            StErrorContextInstaller errors(false, true);
            inWork();
        });
        thread.join();
    }

    // A new person saved by a context: its id, or -1.
    DBZqRecordID Save(int inContext, const char* inName, VError* outError = nullptr) {
        VRefPtr<CDBZqRecord> record = Adopt(fPeople->NewRecord(fBaseContexts[inContext].Get()));
        record->GetFieldValue(1)->FromString(VString(inName));
        record->GetFieldValue(2)->FromLong(1);
        VError err = record->Save();
        if (outError != nullptr) *outError = err;
        return err == VE_OK ? record->GetID() : -1;
    }

    int32_t Count(int inContext) { return fPeople->CountRecords(fBaseContexts[inContext].Get()); }

    static constexpr int32_t kTaskIDs[2] = {101, 202};
    VRefPtr<CDBZqBase> fBase;
    VRefPtr<CDBZqTable> fPeople;
    VRefPtr<CDBZqContext> fContexts[2];
    VRefPtr<CDBZqBaseContext> fBaseContexts[2];
};

TEST_F(ContextTest, ALockedRecordLoadsReadOnlyElsewhere) {
    VRefPtr<CDBZqRecord> held = Adopt(fPeople->LoadRecord(0, DBZQ_LOCK_FOR_WRITING, fBaseContexts[0].Get()));
    ASSERT_TRUE(held);
    EXPECT_FALSE(held->IsReadOnly());
    EXPECT_EQ(fPeople->WhoLocked(0, fBaseContexts[0].Get(), nullptr), 0);
    OnOtherThread([&]() {
        VError err = 12345;
        VRefPtr<CDBZqRecord> other = Adopt(fPeople->LoadRecord(0, DBZQ_LOCK_FOR_WRITING, fBaseContexts[1].Get(), &err));
        ASSERT_TRUE(other);
        EXPECT_EQ(err, VE_OK);
        EXPECT_TRUE(other->IsReadOnly());
        VValueBag holder;
        EXPECT_EQ(fPeople->WhoLocked(0, fBaseContexts[1].Get(), &holder), 1);
        VLong taskID;
        EXPECT_TRUE(holder.GetAttribute(StPackedDictionaryKey("task_id"), taskID));
        EXPECT_EQ(taskID.GetLong(), kTaskIDs[0]);
        EXPECT_EQ(other->Save(), VE_DBZQ_LOCKED_BY_ANOTHER_CONTEXT);
        EXPECT_EQ(fPeople->DeleteRecord(0, fBaseContexts[1].Get()), VE_DBZQ_LOCKED_BY_ANOTHER_CONTEXT);
        // Mode 0 never locks and is refused for saving.
        VRefPtr<CDBZqRecord> readOnly = Adopt(fPeople->LoadRecord(0, DBZQ_LOCK_READ_ONLY, fBaseContexts[1].Get()));
        EXPECT_TRUE(readOnly->IsReadOnly());
    });
    held = nullptr;
    OnOtherThread([&]() {
        VRefPtr<CDBZqRecord> other = Adopt(fPeople->LoadRecord(0, DBZQ_LOCK_FOR_WRITING, fBaseContexts[1].Get()));
        ASSERT_TRUE(other);
        EXPECT_FALSE(other->IsReadOnly());
        EXPECT_EQ(other->Save(), VE_OK);
    });
    VRefPtr<CDBZqRecord> readOnly = Adopt(fPeople->LoadRecord(0, DBZQ_LOCK_READ_ONLY, fBaseContexts[0].Get()));
    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(readOnly->Save(), VE_DBZQ_RECORD_READ_ONLY);
}

TEST_F(ContextTest, UncommittedChangesStayWithTheirContext) {
    ASSERT_EQ(fBaseContexts[0]->StartTransaction(), VE_OK);
    EXPECT_TRUE(fBaseContexts[0]->IsTransactionActive());
    DBZqRecordID id = Save(0, "Bob");
    ASSERT_EQ(id, 1);
    ASSERT_EQ(fPeople->DeleteRecord(0, fBaseContexts[0].Get()), VE_OK);
    EXPECT_EQ(Count(0), 1);
    OnOtherThread([&]() {
        EXPECT_EQ(Count(1), 1);
        EXPECT_EQ(fPeople->LoadRecord(id, DBZQ_LOCK_READ_ONLY, fBaseContexts[1].Get()), nullptr);
        VRefPtr<CDBZqRecord> ann = Adopt(fPeople->LoadRecord(0, DBZQ_LOCK_READ_ONLY, fBaseContexts[1].Get()));
        EXPECT_TRUE(ann);  // deleted only inside the other's transaction
        // Records the transaction changed stay locked by it.
        EXPECT_EQ(fPeople->WhoLocked(0, fBaseContexts[1].Get(), nullptr), 1);
    });
    ASSERT_EQ(fBaseContexts[0]->RollbackTransaction(), VE_OK);
    EXPECT_EQ(Count(0), 1);
    EXPECT_EQ(fPeople->WhoLocked(0, fBaseContexts[1].Get(), nullptr), 0);
    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(fPeople->LoadRecord(id, DBZQ_LOCK_READ_ONLY, fBaseContexts[0].Get()), nullptr);
    EXPECT_EQ(Save(0, "Cid"), 2);  // the rolled-back id is not given again
    EXPECT_EQ(fBaseContexts[0]->RollbackTransaction(), VE_DBZQ_NO_TRANSACTION);
}

TEST_F(ContextTest, NestedLevelsMergeAndTheOutermostDecides) {
    CDBZqBaseContext* context = fBaseContexts[0].Get();
    // start, start, save, commit, rollback leaves nothing.
    context->StartTransaction();
    context->StartTransaction();
    EXPECT_EQ(context->GetTransactionLevel(), 2);
    DBZqRecordID id = Save(0, "Dan");
    ASSERT_EQ(context->CommitTransaction(), VE_OK);
    EXPECT_EQ(context->GetTransactionLevel(), 1);
    EXPECT_EQ(Count(0), 2);
    ASSERT_EQ(context->RollbackTransaction(), VE_OK);
    EXPECT_EQ(Count(0), 1);
    // A record made in a rolled-back level keeps its id and cannot be saved again.
    context->StartTransaction();
    VRefPtr<CDBZqRecord> record = Adopt(fPeople->NewRecord(context));
    record->GetFieldValue(1)->FromString(VString("Eve"));
    record->GetFieldValue(2)->FromLong(3);
    ASSERT_EQ(record->Save(), VE_OK);
    context->RollbackTransaction();
    {
        StErrorContextInstaller errors(false, true);
        EXPECT_EQ(record->Save(), VE_DBZQ_NO_SUCH_RECORD);
    }
    EXPECT_GT(record->GetID(), id);
    // A live record changed in a rolled-back level takes back the value that survives.
    VRefPtr<CDBZqRecord> ann = Adopt(fPeople->LoadRecord(0, DBZQ_LOCK_FOR_WRITING, context));
    context->StartTransaction();
    ann->GetFieldValue(2)->FromLong(50);
    ann->Touch(2);
    ASSERT_EQ(ann->Save(), VE_OK);
    context->RollbackTransaction();
    EXPECT_EQ(ann->GetFieldValue(2)->GetLong(), 1);
    ann = nullptr;
    // start, save, start, save, commit, commit keeps both.
    context->StartTransaction();
    Save(0, "Fay");
    context->StartTransaction();
    Save(0, "Gus");
    ASSERT_EQ(context->CommitTransaction(), VE_OK);
    ASSERT_EQ(context->CommitTransaction(), VE_OK);
    OnOtherThread([&]() { EXPECT_EQ(Count(1), 3); });
}

TEST_F(ContextTest, PauseWorksOnCommittedData) {
    CDBZqBaseContext* context = fBaseContexts[0].Get();
    VRefPtr<CDBZqRecord> ann = Adopt(fPeople->LoadRecord(0, DBZQ_LOCK_FOR_WRITING, context));
    context->StartTransaction();
    ann->GetFieldValue(2)->FromLong(99);
    ann->Touch(2);
    ASSERT_EQ(ann->Save(), VE_OK);
    ASSERT_EQ(context->PauseTransaction({ann.Get()}), VE_OK);
    EXPECT_FALSE(context->IsTransactionActive());
    EXPECT_EQ(context->GetTransactionLevel(), 1);
    EXPECT_EQ(ann->GetFieldValue(2)->GetLong(), 1);  // committed value again
    {
        StErrorContextInstaller errors(false, true);
        EXPECT_EQ(ann->Save(), VE_DBZQ_LOCKED_BY_ANOTHER_CONTEXT);
    }
    DBZqRecordID outside = Save(0, "Hal");  // committed at once while paused
    ASSERT_EQ(context->ResumeTransaction(), VE_OK);
    EXPECT_TRUE(context->IsTransactionActive());
    context->RollbackTransaction();
    OnOtherThread([&]() {
        VRefPtr<CDBZqRecord> hal = Adopt(fPeople->LoadRecord(outside, DBZQ_LOCK_READ_ONLY, fBaseContexts[1].Get()));
        EXPECT_TRUE(hal);
    });
}

TEST_F(ContextTest, UniqueValuesAcrossTransactions) {
    StErrorContextInstaller errors(false, true);
    fBaseContexts[0]->StartTransaction();
    EXPECT_EQ(fPeople->DeleteAllRecords(fBaseContexts[0].Get(), nullptr), VE_DBZQ_NOT_IN_TRANSACTION);
    ASSERT_GE(Save(0, "Ivy"), 0);
    OnOtherThread([&]() {
        fBaseContexts[1]->StartTransaction();
        EXPECT_GE(Save(1, "IVY"), 0);  // the other's uncommitted value is not seen
    });
    ASSERT_EQ(fBaseContexts[0]->CommitTransaction(), VE_OK);
    OnOtherThread([&]() {
        EXPECT_EQ(fBaseContexts[1]->CommitTransaction(), VE_DBZQ_DUPLICATE_KEY);
        EXPECT_EQ(fBaseContexts[1]->GetTransactionLevel(), 1);  // stays open
        EXPECT_EQ(fBaseContexts[1]->RollbackTransaction(), VE_OK);
        EXPECT_EQ(Count(1), 2);
    });
}

// Calls into the engine from another thread at each step of a long operation.
class ReenteringProgress : public VProgressIndicator {
public:
    explicit ReenteringProgress(std::function<void()> inCall) : fCall(std::move(inCall)) {}
    int32_t fCalls = 0;

protected:
    bool DoProgress() override {
        ++fCalls;
        std::thread thread(fCall);
        thread.join();
        return true;
    }

private:
    std::function<void()> fCall;
};

TEST_F(ContextTest, DeleteAllCallsItsProgressWithoutEngineLocks) {
    for (int i = 0; i < 300; ++i) ASSERT_GE(Save(0, ("p" + std::to_string(i)).c_str()), 0);
    VRefPtr<CDBZqRecord> kept = Adopt(fPeople->LoadRecord(5, DBZQ_LOCK_FOR_WRITING, fBaseContexts[1].Get()));
    int32_t seen = -1;
    auto* progress = new ReenteringProgress([&]() { seen = Count(1); });
    ASSERT_EQ(fPeople->DeleteAllRecords(fBaseContexts[0].Get(), progress), VE_OK);
    EXPECT_GT(progress->fCalls, 0);
    EXPECT_GE(seen, 1);
    progress->Release();
    EXPECT_EQ(Count(0), 1);  // the record locked elsewhere stays
}

}  // namespace
