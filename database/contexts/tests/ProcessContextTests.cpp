// The process database context: the trigger stack and the trigger call, the tables' read-only
// states (filled and streamed), the exclusion counts, and the forgetting of record copies.
#include "ContextsTestSupport.h"
#include "LanguageErrors.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageContext_interpreted.h"
#include "calcblock.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VSystem.h"

using namespace contexts_test;
using namespace nuxo;

namespace {

class ProcessContextTest : public ContextsTest {
protected:
    void SetUp() override {
        ContextsTest::SetUp();
        fIntl = Adopt(VIntlMgr::Create(1033));
        fRoot = Adopt(VDBLanguageRoot_interpreted::Create(fDatabase.Get(), nullptr));
        fLanguage = Adopt(fRoot->CreateContext(nullptr, fIntl.Get()));
        fLanguage->SetBaseContext(fProcess.Get());
        fBlock = std::make_unique<calcblock>(fLanguage.Get(), nullptr, -1, nullptr);
        fLanguage->SwapCalcBlock(fBlock.get());
        for (int16_t table = 1; table <= 9; ++table) fDatabase->GetCritHandle(table)->SetTriggersEnabled(true);
    }
    void TearDown() override {
        fLanguage->SwapCalcBlock(nullptr);
        fLanguage->SetBaseContext(nullptr);
        fLanguage = nullptr;
        fBlock.reset();
        fRoot = nullptr;
        fIntl = nullptr;
        ContextsTest::TearDown();
    }
    // The bytes a stream of the read-only states receives.
    std::vector<uint8_t> Streamed(bool inIfNecessary) {
        VPtrStream stream;
        stream.OpenWriting();
        if (inIfNecessary)
            fProcess->StreamTableReadOnlyStatesIfNecessary(stream);
        else
            fProcess->StreamTableReadOnlyStates(stream);
        stream.CloseWriting();
        const uint8_t* data = static_cast<const uint8_t*>(stream.GetDataPtr());
        return std::vector<uint8_t>(data, data + stream.GetDataSize());
    }

    VRefPtr<VIntlMgr> fIntl;
    VRefPtr<VDBLanguageRoot> fRoot;
    VRefPtr<VDBLanguageContext> fLanguage;
    std::unique_ptr<calcblock> fBlock;
};

TEST_F(ProcessContextTest, NestedTriggersAreNumberedFromTheOutermost) {
    AddRecords(3, 11);  // record 10 of table 3
    AddRecords(5, 8);   // record 7 of table 5
    VDBTableContext_dbzq_Table* t3 = Table(3);
    VDBTableContext_dbzq_Table* t5 = Table(5);
    ASSERT_TRUE(t3->GotoRecord(10, 0));
    ASSERT_TRUE(t5->GotoRecord(7, 0));
    VRefPtr<VDBRecord> outer(t3->GetCurrentRecord());
    VRefPtr<VDBRecord> inner(t5->GetCurrentRecord());
    struct Seen {
        bool ok;
        int16_t table;
        trigaction action;
        int32_t record;
    };
    std::vector<Seen> seen;
    int32_t depth = 0;
    trigaction current = kTriggerNone;
    fDatabase->fTrigger = [&](VDBZqTableProxy* inTable, int32_t, champvar**) -> int16_t {
        if (inTable->GetTableNo() == 3) return fProcess->CallTrigger(fLanguage.Get(), inner.Get(), kTriggerDelete);
        depth = fProcess->GetTriggerLevel();
        current = fProcess->GetCurrentTriggerAction();
        for (int32_t level : {0, 1, 2, 3}) {
            Seen s{false, 0, kTriggerNone, 0};
            s.ok = fProcess->GetNthTriggerAttributes(level, &s.table, &s.action, &s.record);
            seen.push_back(s);
        }
        return 0;
    };
    EXPECT_EQ(fProcess->CallTrigger(fLanguage.Get(), outer.Get(), kTriggerSaveNew), 0);
    EXPECT_EQ(depth, 2);
    EXPECT_EQ(current, kTriggerDelete);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_FALSE(seen[0].ok);
    EXPECT_TRUE(seen[1].ok);
    EXPECT_EQ(seen[1].table, 3);
    EXPECT_EQ(seen[1].action, kTriggerSaveNew);
    EXPECT_EQ(seen[1].record, 10);
    EXPECT_TRUE(seen[2].ok);
    EXPECT_EQ(seen[2].table, 5);
    EXPECT_EQ(seen[2].action, kTriggerDelete);
    EXPECT_EQ(seen[2].record, 7);
    EXPECT_FALSE(seen[3].ok);
    EXPECT_EQ(fProcess->GetTriggerLevel(), 0);
    EXPECT_EQ(fProcess->GetCurrentTriggerAction(), kTriggerNone);
}

TEST_F(ProcessContextTest, ATriggerThatChangesTheCurrentRecordIsAnError) {
    std::vector<int32_t> ids = AddRecords(kItems, 2);
    VDBTableContext_dbzq_Table* items = Table(kItems);
    items->SetDBZqSelection(Selection(kItems, ids).Get());
    ASSERT_TRUE(items->GotoSelectedRecord(1, 0));
    VDBRecord* current = items->GetCurrentRecord();
    const uint16_t stamp = items->GetCurrentRecordStamp();
    // The record the engine hands the trigger: a copy of record 0.
    VRefPtr<CDBZqTable> table = Adopt(fBase->RetainTable(kItems));
    VRefPtr<CDBZqRecord> engine =
        Adopt(table->LoadRecord(ids[0], DBZQ_LOCK_READ_ONLY, fProcess->GetDBZqBaseContext()));
    VRefPtr<VDBRecord> record = Adopt(new VDBRecord_dbzq(items, engine.Get()));

    struct Case {
        bool loadsAnother;
        int16_t returns;
        int16_t result;
        bool error;
    } cases[] = {{true, 0, 0, true}, {false, 5, 5, false}, {true, 5, 5, false}, {false, 0, 0, false}};
    for (const Case& c : cases) {
        int32_t seenRecord = -2;
        fDatabase->fTrigger = [&](VDBZqTableProxy*, int32_t, champvar** inParams) -> int16_t {
            seenRecord = items->GetCurrentLoadedRecordNumber();
            if (c.loadsAnother) items->GotoRecord(ids[1], 0);
            inParams[0]->kind = typkind_longint;
            inParams[0]->u.longint = c.returns;
            return 0;
        };
        StErrorContextInstaller errors(false, true);
        EXPECT_EQ(fProcess->CallTrigger(fLanguage.Get(), record.Get(), kTriggerSaveExisting), c.result);
        EXPECT_EQ(seenRecord, ids[0]);
        EXPECT_EQ(Holds(errors, MakeLanguageError(-9938)), c.error) << c.returns;
        EXPECT_EQ(items->GetCurrentRecord(), current);
        EXPECT_EQ(items->GetCurrentRecordStamp(), stamp);
        EXPECT_EQ(items->GetCurrentSelectedRecordNumber(), 1);
        EXPECT_EQ(fProcess->GetTriggerLevel(), 0);
    }
    // No trigger defined, or triggers off: nothing runs.
    fDatabase->fCalls = 0;
    fDatabase->fDefined = false;
    EXPECT_EQ(fProcess->CallTrigger(fLanguage.Get(), record.Get(), kTriggerSaveExisting), 0);
    fDatabase->fDefined = true;
    fDatabase->fAllEnabled = false;
    EXPECT_EQ(fProcess->CallTrigger(fLanguage.Get(), record.Get(), kTriggerSaveExisting), 0);
    fDatabase->fAllEnabled = true;
    fDatabase->GetCritHandle(kItems)->SetTriggersEnabled(false);
    EXPECT_EQ(fProcess->CallTrigger(fLanguage.Get(), record.Get(), kTriggerSaveExisting), 0);
    EXPECT_EQ(fDatabase->fCalls, 0);
}

TEST_F(ProcessContextTest, ReadOnlyStatesAreStreamedWhenTheyChanged) {
    EXPECT_EQ(Streamed(true), (std::vector<uint8_t>{0, 0, 0, 0}));
    Table(9)->SetReadOnly(true);
    EXPECT_EQ(Streamed(true), (std::vector<uint8_t>{2, 0, 0, 0, 0x00, 0x01}));
    EXPECT_EQ(Streamed(true), (std::vector<uint8_t>{0, 0, 0, 0}));
    // The same value again still counts as a change.
    Table(9)->SetReadOnly(true);
    EXPECT_EQ(Streamed(true).size(), 6u);
    Table(2)->SetReadOnly(true);
    EXPECT_EQ(Streamed(false), (std::vector<uint8_t>{2, 0, 0, 0, 0x02, 0x01}));
    // Every table read-write again, then read-only, for this process only.
    fProcess->SetAllTablesReadOnly(false);
    EXPECT_FALSE(Table(9)->IsReadOnly());
    fProcess->SetAllTablesReadOnly(true);
    for (int16_t table = 1; table <= 9; ++table) EXPECT_TRUE(Table(table)->IsReadOnly()) << table;
    VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
    VRefPtr<CDBZqContext> other = Adopt(manager->NewContext(nullptr, nullptr, true));
    VRefPtr<VDBBaseContext_dbzq> second = Adopt(new VDBBaseContext_dbzq(fDatabase.Get(), other.Get()));
    EXPECT_FALSE(Table(1, second.Get())->IsReadOnly());
}

TEST_F(ProcessContextTest, ReadOnlyStatesFillOneEntryPerTable) {
    for (int16_t table = 1; table <= 5; ++table) Table(table);
    Table(2)->SetReadOnly(true);
    Table(3)->ExcludeFromAutoLinkActivation();
    std::vector<uint8_t> states;
    EXPECT_EQ(fProcess->FillTableReadOnlyStates(states), VE_OK);
    EXPECT_EQ(states, (std::vector<uint8_t>{1, 0, 255, 1, 1, 1, 1, 1, 1}));
    // While the engine runs a language expression every table is read-only, and no states are given.
    fProcess->EnterEngineExpression();
    EXPECT_EQ(fProcess->FillTableReadOnlyStates(states), VE_OK);
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(Table(1)->IsReadOnly());
    fProcess->LeaveEngineExpression();
    EXPECT_FALSE(Table(1)->IsReadOnly());
}

TEST_F(ProcessContextTest, ExclusionsNest) {
    VDBTableContext_dbzq_Table* items = Table(kItems);
    EXPECT_FALSE(items->IsExcludedFromAutoLinkActivation());
    items->IncludeInAutoLinkActivation();  // without an exclude: nothing
    EXPECT_FALSE(items->IsExcludedFromAutoLinkActivation());
    items->ExcludeFromAutoLinkActivation();
    items->ExcludeFromAutoLinkActivation();
    items->IncludeInAutoLinkActivation();
    EXPECT_TRUE(items->IsExcludedFromAutoLinkActivation());
    items->IncludeInAutoLinkActivation();
    EXPECT_FALSE(items->IsExcludedFromAutoLinkActivation());
}

TEST_F(ProcessContextTest, ReinitLeavesEveryTableFresh) {
    std::vector<int32_t> ids = AddRecords(kItems, 2);
    VDBTableContext_dbzq_Table* items = Table(kItems);
    items->SetDBZqSelection(Selection(kItems, ids).Get());
    ASSERT_TRUE(items->GotoSelectedRecord(0, 0));
    ASSERT_TRUE(items->PushRecord());
    // A reset of the language context pops what the tables pushed, and only that.
    fDatabase->PopAllRecords(fLanguage.Get());
    EXPECT_EQ(items->GetRecordStackDepth(), 0u);
    EXPECT_EQ(items->GetCurrentLoadedRecordNumber(), ids[0]);
    ASSERT_TRUE(items->PushRecord());
    items->SetQueryFormulaOnServerMode(2);
    champvar one{};
    one.kind = typkind_longint;
    one.u.longint = 1;
    ASSERT_TRUE(items->GetQueryLines().Add(items->GetTable(), kNumber, 1, 0, one, nullptr));
    fProcess->GetQuerySettings().SetLimit(3);
    fProcess->SetForcedLinksAuto(true, true);
    fProcess->SetJoinMode(1);
    // A re-initialisation of the language context reinitialises its database context.
    fDatabase->ReinitBaseContext(fLanguage.Get());
    EXPECT_EQ(items->GetCurrentLoadedRecordNumber(), -1);
    EXPECT_EQ(items->GetRecordStackDepth(), 0u);
    EXPECT_EQ(items->GetDBZqSelection(), nullptr);
    EXPECT_EQ(items->GetQueryFormulaOnServerMode(), 0);
    EXPECT_EQ(items->GetQueryLines().GetCount(), 0);
    EXPECT_EQ(fProcess->GetQuerySettings().GetLimit(), 0);
    EXPECT_EQ(items->GetUserSet(false), nullptr);
    EXPECT_FALSE(fProcess->GetForcedManyToOne());
    EXPECT_EQ(fProcess->GetJoinMode(), 0);
    EXPECT_EQ(fProcess->GetTableContext(kItems, false), items);
}

TEST_F(ProcessContextTest, RecordCopiesAreForgottenOnlyAfterSixtyTicks) {
    std::vector<int32_t> ids = AddRecords(kItems, 1);
    ASSERT_TRUE(Table(kItems)->GotoRecord(ids[0], 0));
    ASSERT_TRUE(fProcess->HasThingsToForget());
    fProcess->SetLastForgetTime(VSystem::GetCurrentTicks() - 30);
    fProcess->ExecutePeriodicActions();
    EXPECT_TRUE(fProcess->HasThingsToForget());
    fProcess->SetLastForgetTime(VSystem::GetCurrentTicks() - 61);
    fProcess->ExecutePeriodicActions();
    EXPECT_FALSE(fProcess->HasThingsToForget());
}

TEST_F(ProcessContextTest, TransactionsAndTheProcessDetailsReachTheEngine) {
    EXPECT_FALSE(fProcess->InTransaction());
    ASSERT_TRUE(fProcess->StartTransaction());
    ASSERT_TRUE(fProcess->StartTransaction());
    EXPECT_EQ(fProcess->GetTransactionLevel(), 2);
    EXPECT_TRUE(fProcess->CurrentTransActive());
    EXPECT_TRUE(fProcess->PauseTransaction());
    EXPECT_FALSE(fProcess->CurrentTransActive());
    EXPECT_TRUE(fProcess->ResumeTransaction());
    EXPECT_TRUE(fProcess->CommitTransaction());
    EXPECT_TRUE(fProcess->RollBackTransaction());
    EXPECT_FALSE(fProcess->InTransaction());
    EXPECT_FALSE(fProcess->CommitTransaction());  // none open
}

}  // namespace
