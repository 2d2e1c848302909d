// The table contexts: moving through a selection by the interface's own rules, the empty context,
// and the context over the engine (current record and its stamp, record stacks, loading by number,
// creating, saving, deleting, read-only state).
#include <thread>

#include "ContextsTestSupport.h"
#include "LanguageErrors.h"
#include "SetOperations.h"
#include "VDBLanguageContext.h"
#include "VDBLanguageContext_interpreted.h"
#include "VNamedSet.h"
#include "calcblock.h"
#include "nuxo/VIntlMgr.h"
#include "dbzq/CDBZqSet.h"
#include "nuxo/VErrorContext.h"

using namespace contexts_test;
using namespace nuxo;

namespace {

// A context whose position and count a test sets, recording which operation a move ended in.
class ScriptedContext : public VDBTableContext {
public:
    ScriptedContext() : VDBTableContext(nullptr, nullptr) {}
    int32_t CountSelectedRecords() const override { return fCount; }
    int32_t GetCurrentSelectedRecordNumber() const override { return fPosition; }
    bool GotoSelectedRecord(int32_t inPosition, uint32_t) override {
        fCalls.push_back("goto " + std::to_string(inPosition));
        fPosition = inPosition;
        return true;
    }
    bool NextRecordAfterEndSelection() override {
        fCalls.push_back("after end");
        fPosition = fCount;
        return true;
    }
    bool UnloadCurrentRecord(bool inKeep) override {
        fCalls.push_back(inKeep ? "unload keeping" : "unload");
        if (!inKeep) fPosition = -1;
        return true;
    }
    int32_t fCount = 0;
    int32_t fPosition = -1;
    std::vector<std::string> fCalls;
};

TEST(TableContextInterface, MovesEndInTheOperationTheirPositionCalls) {
    struct Case {
        int32_t count, position;
        bool next;  // else previous
        const char* call;
        int32_t after;
        bool end;
    } cases[] = {
        {3, 1, true, "goto 2", 2, false},       // within the selection
        {3, 2, true, "after end", 3, true},     // the last: past the end
        {3, 3, true, "", 3, true},              // already past the end: unchanged
        {3, 5, true, "unload", -1, false},      // beyond: unloaded
        {3, 0, false, "unload", -1, false},     // before the first: unloaded
        {3, 2, false, "goto 1", 1, false},
    };
    for (const Case& c : cases) {
        ScriptedContext context;
        context.fCount = c.count;
        context.fPosition = c.position;
        EXPECT_TRUE(c.next ? context.NextRecord(0) : context.PreviousRecord(0));
        EXPECT_EQ(context.fCalls.empty() ? std::string() : context.fCalls.back(), c.call) << c.position;
        EXPECT_EQ(context.fPosition, c.after) << c.position;
        EXPECT_EQ(context.EndSelection(), c.end) << c.position;
    }
    ScriptedContext empty;
    EXPECT_TRUE(empty.FirstRecord(0));
    EXPECT_TRUE(empty.LastRecord(0));
    EXPECT_EQ(empty.fCalls, (std::vector<std::string>{"unload", "unload"}));
    EXPECT_TRUE(empty.BeforeSelection());
    EXPECT_FALSE(empty.IsRecordLoadable(1));
    EXPECT_TRUE(empty.IsReadOnly());
    EXPECT_TRUE(empty.IsExcludedFromAutoLinkActivation());
    EXPECT_EQ(empty.SetCacheWeight(1), MakeNuxoError(2));
    // Statistics of an empty selection: a count is 0, a numeric field gives a real 0; a field of
    // no table gives nothing.
    champvar value{};
    EXPECT_TRUE(empty.ComputeStatistics(1, eStatCount, &value, VString()));
    EXPECT_EQ(value.kind, typkind_longint);
    EXPECT_FALSE(empty.ComputeStatistics(1, eStatSum, &value, VString()));
    EXPECT_EQ(value.kind, typkind_undefined);
}

class EngineTableTest : public ContextsTest {};

TEST_F(EngineTableTest, ProcessContextMakesOneContextPerTableOnDemand) {
    EXPECT_EQ(fProcess->GetTableContext(kItems, false), nullptr);
    VDBTableContext* items = fProcess->GetTableContext(kItems, true);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(fProcess->GetTableContext(kItems, true), items);
    EXPECT_EQ(fProcess->GetTableContext(kItems, false), items);
    EXPECT_NE(dynamic_cast<VDBTableContext_dbzq_Table*>(items), nullptr);
    EXPECT_EQ(fProcess->GetHighestTableNo(), 1);
    EXPECT_EQ(fProcess->GetTableContext(int16_t(0), true), nullptr);
    EXPECT_EQ(fProcess->GetTableContext(static_cast<VDBZqTableProxy*>(nullptr), true), nullptr);

    // A table the engine no longer has: an empty context, kept like any other.
    VDBZqTableProxy* gone = fDatabase->GetCritHandle(4);
    ASSERT_EQ(fBase->DeleteTable(4, nullptr), VE_OK);
    fDatabase->SynchronizeTableProxies();
    VDBTableContext* empty = fProcess->GetTableContext(gone, true);
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(dynamic_cast<VDBTableContext_void*>(empty), nullptr);
    EXPECT_EQ(fProcess->GetTableContext(gone, false), empty);
    EXPECT_EQ(empty->GetBaseContext(), fProcess.Get());
    EXPECT_TRUE(empty->GotoSelectedRecord(-1, 0));
    EXPECT_FALSE(empty->GotoSelectedRecord(0, 0));
    EXPECT_TRUE(empty->SaveCurrentRecord(0));
    EXPECT_EQ(empty->GetSequenceNumber(), -1);
    EXPECT_FALSE(empty->IsReadOnly());
    EXPECT_FALSE(empty->IsExcludedFromAutoLinkActivation());
}

TEST_F(EngineTableTest, MovingThroughTheSelection) {
    std::vector<int32_t> ids = AddRecords(kItems, 3);
    VDBTableContext_dbzq_Table* items = Table(kItems);
    items->SetDBZqSelection(Selection(kItems, ids).Get());
    EXPECT_EQ(items->GetCurrentSelectedRecordNumber(), -1);
    EXPECT_TRUE(items->BeforeSelection());
    EXPECT_TRUE(items->FirstRecord(0));
    EXPECT_EQ(items->GetCurrentLoadedRecordNumber(), ids[0]);
    EXPECT_TRUE(items->NextRecord(0));
    EXPECT_TRUE(items->NextRecord(0));
    EXPECT_EQ(items->GetCurrentLoadedRecordNumber(), ids[2]);
    EXPECT_FALSE(items->EndSelection());
    EXPECT_TRUE(items->NextRecord(0));  // past the end
    EXPECT_EQ(items->GetCurrentSelectedRecordNumber(), 3);
    EXPECT_TRUE(items->EndSelection());
    EXPECT_FALSE(items->IsCurrentRecordLoaded());
    // A position equal to the count is refused; -1 goes to position 0, where there is no record.
    EXPECT_FALSE(items->GotoSelectedRecord(3, 0));
    EXPECT_EQ(items->GetCurrentSelectedRecordNumber(), 3);
    EXPECT_FALSE(items->GotoSelectedRecord(-1, 0));
    EXPECT_FALSE(items->IsCurrentRecordLoaded());
    EXPECT_EQ(items->GetCurrentSelectedRecordNumber(), -1);
    // Loading by number keeps the position, also for a record outside the selection.
    std::vector<int32_t> other = AddRecords(kItems, 1, 10);
    EXPECT_TRUE(items->GotoSelectedRecord(1, 0));
    EXPECT_TRUE(items->GotoRecord(other[0], 0));
    EXPECT_EQ(items->GetCurrentLoadedRecordNumber(), other[0]);
    EXPECT_EQ(items->GetCurrentSelectedRecordNumber(), 1);
    // Unloading keeps the position only when asked.
    EXPECT_TRUE(items->UnloadCurrentRecord(true));
    EXPECT_EQ(items->GetCurrentSelectedRecordNumber(), 1);
    EXPECT_TRUE(items->UnloadCurrentRecord(false));
    EXPECT_EQ(items->GetCurrentSelectedRecordNumber(), -1);
    EXPECT_EQ(items->GetCurrentLoadedRecordNumber(), -1);
}

TEST_F(EngineTableTest, TheCurrentRecordStampFollowsChangesOfTheRecord) {
    std::vector<int32_t> ids = AddRecords(kItems, 2);
    VDBTableContext_dbzq_Table* items = Table(kItems);
    items->SetDBZqSelection(Selection(kItems, ids).Get());
    ASSERT_TRUE(items->GotoSelectedRecord(0, 0));
    const uint16_t stamp = items->GetCurrentRecordStamp();
    // The record that is current already (read-write): only the position moves.
    ASSERT_TRUE(items->GotoRecord(ids[0], 0));
    EXPECT_EQ(items->GetCurrentRecordStamp(), stamp);
    // A field's stamp combines the record stamp and the engine's stamp of the field.
    CDBZqRecord* engine = items->GetCurrentDBZqRecord();
    ASSERT_NE(engine, nullptr);
    engine->Touch(kPrice);
    EXPECT_EQ(items->GetCurrentRecordFieldStamp(kPrice),
              int32_t((uint32_t(stamp) << 16) ^ uint32_t(engine->GetFieldStamp(kPrice))));
    EXPECT_TRUE(items->IsCurrentRecordModified(false));
    // Going to it read-only reloads it.
    ASSERT_TRUE(items->GotoRecord(ids[0], kGotoReadOnly));
    EXPECT_NE(items->GetCurrentRecordStamp(), stamp);
    EXPECT_TRUE(items->IsCurrentRecordReadOnly());

    // Push, change, pull: record, position and stamp come back exactly.
    ASSERT_TRUE(items->GotoSelectedRecord(1, 0));
    VDBRecord* before = items->GetCurrentRecord();
    const uint16_t stampBefore = items->GetCurrentRecordStamp();
    ASSERT_TRUE(items->PushCurrentRecordInternally());
    EXPECT_EQ(items->GetCurrentRecordStamp(), uint16_t(stampBefore + 1));
    EXPECT_FALSE(items->IsCurrentRecordLoaded());
    ASSERT_TRUE(items->GotoSelectedRecord(0, 0));
    ASSERT_TRUE(items->PullCurrentRecordInternally());
    EXPECT_EQ(items->GetCurrentRecord(), before);
    EXPECT_EQ(items->GetCurrentSelectedRecordNumber(), 1);
    EXPECT_EQ(items->GetCurrentRecordStamp(), stampBefore);
    // Without a record the field stamp is the record stamp.
    items->UnloadCurrentRecord(true);
    EXPECT_EQ(items->GetCurrentRecordFieldStamp(kPrice), int32_t(items->GetCurrentRecordStamp()));
}

TEST_F(EngineTableTest, TheLanguagesRecordStackGivesBackTheRecordAsItWas) {
    std::vector<int32_t> ids = AddRecords(kItems, 2);
    VDBTableContext_dbzq_Table* items = Table(kItems);
    EXPECT_FALSE(items->PullRecord());  // empty stack
    EXPECT_FALSE(items->PushRecord());  // nothing loaded
    ASSERT_TRUE(items->GotoRecord(ids[0], 0));
    ASSERT_EQ(items->GetCurrentRecord()->SetFieldString(kName, VString("changed")), kRecordFieldOK);
    ASSERT_TRUE(items->PushRecord());
    EXPECT_EQ(items->GetRecordStackDepth(), 1u);
    ASSERT_TRUE(items->GotoRecord(ids[1], 0));
    ASSERT_TRUE(items->PullRecord());
    EXPECT_EQ(items->GetCurrentLoadedRecordNumber(), ids[0]);
    VString name;
    EXPECT_EQ(items->GetCurrentRecord()->GetFieldString(kName, false, name), kRecordFieldOK);
    EXPECT_EQ(structure_test::UTF8(name), "changed");
    EXPECT_EQ(items->GetRecordStackDepth(), 0u);
}

// The block of what runs in the process: errors raised on it stay on the task's stack.
calcblock* sRunningBlock = nullptr;

TEST_F(EngineTableTest, LoadingANumberThatDoesNotExist) {
    AddRecords(kItems, 2);
    calcblock block;
    sRunningBlock = &block;
    calcblock::CurrentBlockFinder previous = calcblock::SetCurrentBlockFinder([] { return sRunningBlock; });
    VDBTableContext_dbzq_Table* items = Table(kItems);
    struct Case {
        uint32_t flags;
        bool isNew;
        bool error;
    } cases[] = {
        {0, false, false},
        {kGotoNewWhenMissing, true, false},
        {kGotoNewWhenMissing | kGotoErrorWhenMissing, true, true},
        {kGotoErrorWhenMissing, false, true},
        {kGotoErrorWhenMissing | kGotoQuiet, false, false},
    };
    for (const Case& c : cases) {
        StErrorContextInstaller errors(false, true);
        EXPECT_FALSE(items->GotoRecord(77, c.flags)) << c.flags;
        EXPECT_EQ(items->IsCurrentRecordNew(), c.isNew) << c.flags;
        EXPECT_EQ(items->IsCurrentRecordLoaded(), c.isNew) << c.flags;  // a new record counts as loaded
        EXPECT_EQ(Holds(errors, MakeLanguageError(-10503)), c.error) << c.flags;
        // The engine's own "no such record" never reaches the language.
        EXPECT_FALSE(Holds(errors, VE_DBZQ_NO_SUCH_RECORD)) << c.flags;
        items->UnloadCurrentRecord(false);
    }
    calcblock::SetCurrentBlockFinder(previous);
    EXPECT_FALSE(items->IsRecordLoadable(77));
    EXPECT_FALSE(items->IsRecordLoadable(-3));
    EXPECT_TRUE(items->IsRecordLoadable(1));
}

TEST_F(EngineTableTest, CreatingAndSavingRecords) {
    VDBTableContext_dbzq_Table* items = Table(kItems);
    // The sequence number is asked of a spare record, which the next creation takes.
    const int32_t sequence = items->GetSequenceNumber();
    EXPECT_GT(sequence, 0);
    EXPECT_EQ(items->GetSequenceNumber(), sequence);
    ASSERT_TRUE(items->CreateRecord(0));
    EXPECT_EQ(items->GetSequenceNumber(), sequence);
    EXPECT_TRUE(items->IsCurrentRecordNew());
    EXPECT_EQ(items->GetCurrentLoadedRecordNumber(), kDBZqNewRecordID);
    EXPECT_TRUE(items->IsCurrentRecordLoaded());

    // Saving a new record with flag 1 leaves a selection of that one record, positioned on it.
    ASSERT_EQ(items->GetCurrentRecord()->SetFieldString(kName, VString("one")), kRecordFieldOK);
    ASSERT_TRUE(items->SaveCurrentRecord(kSaveSelectNew));
    EXPECT_FALSE(items->IsCurrentRecordNew());
    EXPECT_TRUE(items->GetCurrentRecord()->IsOrWasNewRecord());
    EXPECT_EQ(items->CountSelectedRecords(), 1);
    EXPECT_EQ(items->GetCurrentSelectedRecordNumber(), 0);
    EXPECT_EQ(items->GetRecordNumber(0), items->GetCurrentLoadedRecordNumber());
    EXPECT_EQ(items->CountRecords(), 1);
    // Flag 2 answers the save while relations keep their defaults.
    ASSERT_TRUE(items->CreateRecord(0));
    ASSERT_EQ(items->GetCurrentRecord()->SetFieldString(kName, VString("two")), kRecordFieldOK);
    EXPECT_TRUE(items->SaveCurrentRecord(kSaveManyToOneRecords));
    EXPECT_EQ(items->CountRecords(), 2);

    // A duplicate in a unique field: the engine's refusal and the language's error.
    champvar number{};
    number.kind = typkind_longint;
    number.u.longint = 5;
    ASSERT_TRUE(items->CreateRecord(0));
    ASSERT_EQ(items->GetCurrentRecord()->SetFieldValue(kNumber, number, 0), kRecordFieldOK);
    ASSERT_TRUE(items->SaveCurrentRecord(0));
    ASSERT_TRUE(items->CreateRecord(0));
    ASSERT_EQ(items->GetCurrentRecord()->SetFieldValue(kNumber, number, 0), kRecordFieldOK);
    StErrorContextInstaller errors(false, true);
    EXPECT_FALSE(items->SaveCurrentRecord(0));
    EXPECT_TRUE(Holds(errors, VE_DBZQ_DUPLICATE_KEY));
    EXPECT_TRUE(Holds(errors, MakeLanguageError(-9998)));
}

TEST_F(EngineTableTest, DeletingRecords) {
    std::vector<int32_t> ids = AddRecords(kItems, 4);
    VDBTableContext_dbzq_Table* items = Table(kItems);
    items->SetDBZqSelection(Selection(kItems, ids).Get());
    // Mode 1 removes the position, mode 0 keeps the deleted record's place.
    int32_t stamp = items->GetSelectionStamp();
    ASSERT_TRUE(items->GotoSelectedRecord(0, 0));
    EXPECT_TRUE(items->DeleteSelectedRecord(0, kDeleteRemoveFromSelection));
    EXPECT_EQ(items->CountSelectedRecords(), 3);
    EXPECT_GT(items->GetSelectionStamp(), stamp);
    EXPECT_FALSE(items->IsCurrentRecordLoaded());
    EXPECT_TRUE(items->DeleteSelectedRecord(0, kDeleteKeepSelection));
    EXPECT_EQ(items->CountSelectedRecords(), 3);
    EXPECT_FALSE(items->DeleteSelectedRecord(3, kDeleteKeepSelection));
    EXPECT_EQ(items->CountRecords(), 2);

    // The current record not at the current position, mode 2: deleted, unloaded, no selection.
    ASSERT_TRUE(items->GotoSelectedRecord(1, 0));
    ASSERT_TRUE(items->GotoRecord(ids[3], 0));
    EXPECT_TRUE(items->DeleteCurrentRecord(kDeleteEmptySelection));
    EXPECT_FALSE(items->IsCurrentRecordLoaded());
    EXPECT_EQ(items->CountSelectedRecords(), 0);
    EXPECT_EQ(items->CountRecords(), 1);
    // A new record outside the selection: nothing to delete.
    ASSERT_TRUE(items->CreateRecord(0));
    EXPECT_TRUE(items->DeleteCurrentRecord(kDeleteKeepSelection));
    EXPECT_EQ(items->CountRecords(), 1);

    // A read-only table deletes nothing.
    items->SetReadOnly(true);
    EXPECT_FALSE(items->DeleteRecord(ids[2]));
    items->SetReadOnly(false);

    // Truncating inside a transaction: refused, the selection emptied all the same.
    items->SetDBZqSelection(Selection(kItems, {ids[2]}).Get());
    ASSERT_TRUE(fProcess->StartTransaction());
    EXPECT_FALSE(items->Truncate());
    EXPECT_EQ(items->GetDBZqSelection(), nullptr);
    ASSERT_TRUE(fProcess->RollBackTransaction());
    EXPECT_EQ(items->CountRecords(), 1);
    EXPECT_TRUE(items->Truncate());
    EXPECT_EQ(items->CountRecords(), 0);
}

TEST_F(EngineTableTest, ASecondProcessMeetsTheFirstOnesLocksAndTransactions) {
    std::vector<int32_t> ids = AddRecords(kItems, 2);
    const int32_t r = ids[0], s = ids[1];
    VDBTableContext_dbzq_Table* p = Table(kItems);
    ASSERT_TRUE(p->GotoRecord(r, 0));  // P holds r

    // Q: another process on its own thread.
    VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
    VRefPtr<CDBZqContext> engineQ = Adopt(manager->NewContext(nullptr, nullptr, true));
    VRefPtr<VDBBaseContext_dbzq> q = Adopt(new VDBBaseContext_dbzq(fDatabase.Get(), engineQ.Get()));
    VDBTableContext_dbzq_Table* qItems = Table(kItems, q.Get());
    VRefPtr<VIntlMgr> intl = Adopt(VIntlMgr::Create(1033));
    VRefPtr<VDBLanguageRoot> root = Adopt(VDBLanguageRoot_interpreted::Create(fDatabase.Get(), nullptr));
    VRefPtr<VDBLanguageContext> language = Adopt(root->CreateContext(nullptr, intl.Get()));
    language->SetBaseContext(q.Get());
    bool loaded = false, readOnly = false, deleted = false;
    bool errorsSeen = true;
    std::thread([&] {
        StErrorContextInstaller errors(false, true);
        loaded = qItems->GotoRecord(r, 0);
        readOnly = qItems->IsCurrentRecordReadOnly();
        qItems->SetDBZqSelection(Selection(kItems, {r, s}).Get());
        deleted = qItems->DeleteSelectedRecords(language.Get());
        errorsSeen = errors.GetContext() != nullptr && errors.GetContext()->GetLastError() != VE_OK;
    }).join();
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(errorsSeen);
    EXPECT_EQ(qItems->GetDBZqSelection(), nullptr);
    EXPECT_EQ(p->CountRecords(), 1);  // s went, r stays
    EXPECT_TRUE(p->IsRecordLoadable(r));
    EXPECT_FALSE(p->IsRecordLoadable(s));
    VRefPtr<VNamedSet> lockedSet = Adopt(ens_GetNamedSet(language.Get(), VString("LockedSet")));
    ASSERT_TRUE(lockedSet);
    ASSERT_NE(lockedSet->GetDBZqSet(), nullptr);
    EXPECT_EQ(lockedSet->GetDBZqSet()->CountRecords(), 1);
    EXPECT_TRUE(lockedSet->GetDBZqSet()->IsOn(r));

    // P's open transaction: Q does not see its records; after the rollback they never load.
    ASSERT_TRUE(fProcess->StartTransaction());
    std::vector<int32_t> added = AddRecords(kItems, 2, 100);
    int32_t countQ = -1;
    std::thread([&] {
        StErrorContextInstaller errors(false, true);
        countQ = qItems->CountRecords();
    }).join();
    EXPECT_EQ(countQ, 1);
    EXPECT_EQ(p->CountRecords(), 3);
    ASSERT_TRUE(fProcess->RollBackTransaction());
    for (int32_t id : added) EXPECT_FALSE(p->IsRecordLoadable(id));
    language->SetBaseContext(nullptr);
    language = nullptr;
    root = nullptr;
    q = nullptr;
}

}  // namespace
