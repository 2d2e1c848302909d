// Table proxies over hand-made engine tables: the kind mapping, field gaps, synchronisation,
// deleted tables, sub-table proxies, the trashed flag, and readers racing a synchronisation.
#include <atomic>
#include <thread>

#include "StructureTestSupport.h"
#include "VFormList.h"
#include "dbzq/CDBZqSet.h"
#include "dbzq/DBZqBagKeys.h"

using namespace nuxo;
using namespace structure_test;

namespace {

using StructureProxyTest = nuxo_test::ProcessTest;

// People: 1 name (alpha 40), 2 age (long), 4 note (text); field 3 was deleted.
VRefPtr<FakeTable> PeopleWithAGap() {
    auto table = Adopt(new FakeTable(1, "People"));
    table->PutField(1, "name", DBZQ_STRING, 40);
    table->PutField(2, "age", DBZQ_LONG);
    table->PutField(3, "gone", DBZQ_LONG);
    table->PutField(4, "note", DBZQ_TEXT);
    table->DeleteField(3);
    return table;
}

}  // namespace

TEST(FieldKind, FromTheEngineTypeInBothForms) {
    struct Case {
        EDBZqFieldType fType;
        int32_t fMax;
        int fKind, fLength, fSecondKind;
    } const cases[] = {
        {DBZQ_STRING, 255, 0, 255, 33},  {DBZQ_STRING, 1, 0, 1, 33},   {DBZQ_STRING, 256, 2, 0, 33},
        {DBZQ_STRING, 0, 2, 0, 33},      {DBZQ_TEXT, 80, 0, 80, 33},   {DBZQ_TEXT, 0, 2, 0, 33},
        {DBZQ_UUID, 0, 0, 0, 33},        {DBZQ_FLOAT, 0, 35, 0, 1},    {DBZQ_PICTURE, 0, 3, 0, 10},
        {DBZQ_BOOLEAN, 0, 6, 0, 6},      {DBZQ_BYTE, 0, 9, 0, 9},      {DBZQ_LONG, 0, 9, 0, 9},
        {DBZQ_SUBTABLE_KEY, 0, 9, 0, 9}, {DBZQ_WORD, 0, 8, 0, 8},      {DBZQ_LONG8, 0, 25, 0, 25},
        {DBZQ_REAL, 0, 1, 0, 1},         {DBZQ_DATE, 0, 4, 0, 4},      {DBZQ_TIME, 0, 11, 0, 11},
        {DBZQ_SUBTABLE, 0, 7, 0, 7},     {DBZQ_BLOB, 0, 30, 0, 30},    {DBZQ_OBJECT, 0, 38, 0, 38},
        {EDBZqFieldType(99), 0, 5, 0, 5},
    };
    FakeTable table(1, "T");
    for (const Case& c : cases) {
        FakeField field(&table, 1, "f", c.fType, c.fMax);
        int16_t length = -1;
        EXPECT_EQ(int(GetFieldKind(&field, &length, false)), c.fKind) << c.fType << "/" << c.fMax;
        EXPECT_EQ(length, c.fLength) << c.fType << "/" << c.fMax;
        EXPECT_EQ(int(GetFieldKind(&field, &length, true)), c.fSecondKind) << c.fType << "/" << c.fMax;
        EXPECT_EQ(length, 0) << c.fType << "/" << c.fMax;
    }
    int16_t length = -1;
    EXPECT_EQ(GetFieldKind(nullptr, &length, false), typkind_undefined);
    EXPECT_EQ(length, 0);
}

TEST_F(StructureProxyTest, AFieldDeletedLeavesAGapThatAnswersNothing) {
    TestDatabase database;
    auto table = PeopleWithAGap();
    VDBZqTableProxy* proxy = database.Put(table.Get());

    EXPECT_EQ(proxy->GetFieldCount(), 4);
    std::vector<int16_t> valid;
    proxy->GetValidFields(valid);
    EXPECT_EQ(valid, (std::vector<int16_t>{1, 2, 4}));
    int16_t length = -1;
    EXPECT_EQ(VDBZqTableProxy::GetFieldKind(proxy, 3, &length), typkind_undefined);
    EXPECT_EQ(length, 0);
    VString name("x");
    VDBZqTableProxy::GetFieldName(proxy, 3, name);
    EXPECT_TRUE(name.IsEmpty());
    std::vector<int32_t> stamps;
    proxy->GetFieldsStamps(stamps);
    EXPECT_EQ(stamps, (std::vector<int32_t>{1, 1, 0, 1}));

    // Out of range and no proxy answer the same way.
    for (int16_t n : {int16_t(0), int16_t(-1), int16_t(5)}) {
        EXPECT_EQ(VDBZqTableProxy::GetFieldKind(proxy, n), typkind_undefined) << n;
        EXPECT_EQ(proxy->RetainDBZqField(n), nullptr) << n;
    }
    EXPECT_EQ(VDBZqTableProxy::GetFieldKind(nullptr, 1), typkind_undefined);
    EXPECT_FALSE(VDBZqTableProxy::IsFieldUnique(nullptr, 1));
    VDBZqTableProxy::GetName(nullptr, name);
    EXPECT_TRUE(name.IsEmpty());

    VDBZqTableProxy::GetFieldName(proxy, 4, name);
    EXPECT_EQ(UTF8(name), "note");
    EXPECT_EQ(VDBZqTableProxy::GetFieldKind(proxy, 1, &length), typkind_alpha);
    EXPECT_EQ(length, 40);
}

TEST_F(StructureProxyTest, TableFlagsComeFromTheExtraPropertiesWithTheirDefaults) {
    TestDatabase database;
    auto bare = Adopt(new FakeTable(1, "Bare"));
    VDBZqTableProxy* proxy = database.Put(bare.Get());
    EXPECT_TRUE(proxy->IsVisible());
    EXPECT_FALSE(proxy->IsTrashed());
    EXPECT_FALSE(proxy->HasInsertTrigger());
    EXPECT_TRUE(proxy->AreTriggersEnabled());

    auto flagged = Adopt(new FakeTable(2, "Flagged"));
    VRefPtr<VValueBag> extra = Adopt(new VValueBag);
    extra->SetAttribute(DBZqBagKeys::visible, VString("false"));
    extra->SetAttribute(DBZqBagKeys::trigger_insert, VString("true"));
    extra->SetAttribute(DBZqBagKeys::trigger_load, VString("true"));
    flagged->SetExtraProperties(extra.Get());
    proxy = database.Put(flagged.Get());
    EXPECT_FALSE(proxy->IsVisible());
    EXPECT_TRUE(proxy->HasInsertTrigger());
    EXPECT_FALSE(proxy->HasUpdateTrigger());
    EXPECT_TRUE(proxy->HasLoadTrigger());

    // A later change is read at the next synchronisation.
    extra->RemoveAttribute(DBZqBagKeys::visible);
    flagged->SetExtraProperties(extra.Get());
    VDBZqTableProxy::ReleaseList released;
    bool changed = false;
    proxy->SynchronizeFromDBZqTable(false, &changed, nullptr, released);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(proxy->IsVisible());
}

TEST_F(StructureProxyTest, SynchronisingFollowsTheStamps) {
    TestDatabase database;
    auto table = PeopleWithAGap();
    VDBZqTableProxy* proxy = database.Put(table.Get());
    VDBZqTableProxy::ReleaseList released;
    auto fieldOf = [&](int16_t n) { return Adopt(proxy->RetainDBZqField(n)); };

    // A change the table's stamp does not show: nothing happens unless forced, and a forced run
    // over an unchanged stamp still reports no change.
    FakeField* quiet = table->PutField(2, "age", DBZQ_WORD, 0, false);
    bool changed = true;
    int32_t counter = 0;
    proxy->SynchronizeFromDBZqTable(false, &changed, &counter, released);
    EXPECT_FALSE(changed);
    EXPECT_NE(fieldOf(2).Get(), quiet);
    proxy->SynchronizeFromDBZqTable(true, &changed, &counter, released);
    EXPECT_FALSE(changed);
    EXPECT_EQ(fieldOf(2).Get(), quiet);
    EXPECT_EQ(counter, 1);  // another field at the number

    // A number now holding another field (another UUID): emptied and refilled, counted once.
    counter = 0;
    released.clear();
    VUUID oldUUID;
    fieldOf(1)->GetUUID(oldUUID);
    FakeField* other = table->PutField(1, "nickname", DBZQ_STRING, 20);
    proxy->SynchronizeFromDBZqTable(false, &changed, &counter, released);
    EXPECT_TRUE(changed);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(fieldOf(1).Get(), other);
    ASSERT_EQ(released.size(), 1u);  // the old field, with its own reference
    VUUID releasedUUID;
    static_cast<CDBZqField*>(static_cast<IRefCountable*>(released[0].Get()))->GetUUID(releasedUUID);
    EXPECT_EQ(releasedUUID, oldUUID);

    // A field beyond the count extends the entries without counting a change.
    counter = 0;
    table->PutField(6, "extra", DBZQ_BOOLEAN);
    proxy->SynchronizeFromDBZqTable(false, &changed, &counter, released);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(proxy->GetFieldCount(), 6);
    std::vector<int16_t> valid;
    proxy->GetValidFields(valid);
    EXPECT_EQ(valid, (std::vector<int16_t>{1, 2, 4, 6}));

    // A deleted field empties its entry and counts.
    counter = 0;
    table->DeleteField(4);
    proxy->SynchronizeFromDBZqTable(false, &changed, &counter, released);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(VDBZqTableProxy::GetFieldKind(proxy, 4), typkind_undefined);
    EXPECT_EQ(proxy->GetFieldCount(), 6);
}

TEST_F(StructureProxyTest, ADeletedTableLeavesAnEmptyShell) {
    TestDatabase database;
    auto table = PeopleWithAGap();
    VDBZqTableProxy* proxy = database.Put(table.Get());
    VDBZqTableProxy::ReleaseList released;

    EXPECT_FALSE(proxy->SynchronizeDeletedDBZqTable(VUUID(true), released));  // another table's UUID
    EXPECT_TRUE(proxy->MatchUUID(table->fUUID));
    ASSERT_TRUE(proxy->SynchronizeDeletedDBZqTable(table->fUUID, released));

    EXPECT_EQ(released.size(), 3u);
    EXPECT_EQ(proxy->RetainDBZqTable(), nullptr);
    VString name("x");
    VDBZqTableProxy::GetName(proxy, name);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_FALSE(proxy->MatchUUID(table->fUUID));
    EXPECT_FALSE(VDBZqTableProxy::IsExposedWithREST(proxy));
    EXPECT_EQ(proxy->GetTableNumber(), 1);
    EXPECT_FALSE(proxy->IsVisible());
    EXPECT_TRUE(proxy->IsTrashed());
    std::vector<int16_t> valid;
    proxy->GetValidFields(valid);
    EXPECT_TRUE(valid.empty());
    EXPECT_FALSE(proxy->SetTrashedFlag(false, nullptr));
    bool changed = true;
    proxy->SynchronizeFromDBZqTable(true, &changed, nullptr, released);
    EXPECT_FALSE(changed);
}

TEST_F(StructureProxyTest, SubTableProxiesAreBuiltOnceAndDetachedWhenTheirFieldChanges) {
    TestDatabase database;
    auto orders = Adopt(new FakeTable(1, "Orders"));
    FakeField* lines = orders->PutField(1, "Lines", DBZQ_SUBTABLE);
    auto invoices = Adopt(new FakeTable(2, "Invoices"));
    FakeField* items = invoices->PutField(1, "Items", DBZQ_SUBTABLE);
    auto lineTable = Adopt(new FakeTable(3, "Orders_Lines"));
    lineTable->PutField(1, "Qty", DBZQ_LONG);
    lineTable->PutField(2, "parent", DBZQ_SUBTABLE_KEY);
    // Both sub-table fields point at the same table: only the first gets a proxy.
    LinkSubTable(lines, lineTable.Get(), 2);
    LinkSubTable(items, lineTable.Get(), 2);
    VDBZqTableProxy* ordersProxy = database.Put(orders.Get());
    VDBZqTableProxy* invoicesProxy = database.Put(invoices.Get());
    VDBZqTableProxy* linesMain = database.Put(lineTable.Get());

    EXPECT_FALSE(ordersProxy->BuildSubTableProxies(nullptr));  // without a database nothing is built
    ASSERT_TRUE(ordersProxy->BuildSubTableProxies(&database));
    VDBZqTableProxy* sub = ordersProxy->GetSubTableProxy(1);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetMaster(), ordersProxy);
    EXPECT_EQ(sub->GetCompanion(), linesMain);
    EXPECT_EQ(linesMain->GetCompanion(), sub);
    EXPECT_EQ(sub->GetTableNumber(), 0);
    EXPECT_EQ(ordersProxy->FindSubTable(sub), 1);
    VString name;
    VDBZqTableProxy::GetFieldName(sub, 1, name);
    EXPECT_EQ(UTF8(name), "Qty");
    // The view shares the form list its table's proxy holds, even one installed later.
    auto* forms = new VFormList;
    linesMain->SetFormList(forms);
    EXPECT_EQ(sub->GetFormList(), forms);
    EXPECT_EQ(database.GetTableFormList(sub), forms);

    EXPECT_FALSE(ordersProxy->BuildSubTableProxies(&database));  // already built
    EXPECT_FALSE(invoicesProxy->BuildSubTableProxies(&database));
    EXPECT_EQ(invoicesProxy->GetSubTableProxy(1), nullptr);
    // A sub-table field without relation cannot be built either.
    auto loose = Adopt(new FakeTable(4, "Loose"));
    loose->PutField(1, "Parts", DBZQ_SUBTABLE);
    EXPECT_FALSE(database.Put(loose.Get())->BuildSubTableProxies(&database));

    // The sub-table's view follows a field added to its table.
    VDBZqTableProxy::ReleaseList released;
    lineTable->PutField(3, "Price", DBZQ_REAL);
    linesMain->SynchronizeFromDBZqTable(false, nullptr, nullptr, released);
    EXPECT_EQ(sub->GetFieldCount(), 3);
    EXPECT_EQ(VDBZqTableProxy::GetFieldKind(sub, 3), typkind_real);

    // The link field becomes a long: the sub-table proxy is detached and answers nothing, but
    // stays alive for whoever holds it.
    int32_t counter = 0;
    orders->ChangeType(1, DBZQ_LONG);
    ordersProxy->SynchronizeFromDBZqTable(false, nullptr, &counter, released);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(ordersProxy->GetSubTableProxy(1), nullptr);
    EXPECT_EQ(ordersProxy->FindSubTable(sub), 0);
    EXPECT_EQ(linesMain->GetCompanion(), nullptr);
    EXPECT_EQ(sub->RetainDBZqTable(), nullptr);
    EXPECT_EQ(VDBZqTableProxy::GetFieldKind(sub, 1), typkind_undefined);
    EXPECT_FALSE(sub->IsVisible());
    EXPECT_TRUE(sub->IsTrashed());
    EXPECT_EQ(sub->GetFormList(), nullptr);
    // The main proxy of the table itself is untouched.
    EXPECT_EQ(VDBZqTableProxy::GetFieldKind(linesMain, 1), typkind_longint);
}

TEST_F(StructureProxyTest, TheTrashedFlagIsWrittenOnlyWhenTheEngineTakesIt) {
    TestDatabase database;
    auto table = Adopt(new FakeTable(1, "T"));
    VRefPtr<VValueBag> extra = Adopt(new VValueBag);
    extra->SetAttribute(DBZqBagKeys::visible, VString("false"));
    table->SetExtraProperties(extra.Get());
    VDBZqTableProxy* proxy = database.Put(table.Get());

    // False where no "trashed" is stored writes the properties back as they were.
    ASSERT_TRUE(proxy->SetTrashedFlag(false, nullptr));
    VRefPtr<VValueBag> stored = Adopt(table->RetainExtraProperties());
    EXPECT_EQ(stored->GetAttributesCount(), 1);
    EXPECT_FALSE(stored->AttributeExists(DBZqBagKeys::trashed));

    ASSERT_TRUE(proxy->SetTrashedFlag(true, nullptr));
    EXPECT_TRUE(proxy->IsTrashed());
    stored = Adopt(table->RetainExtraProperties());
    EXPECT_TRUE(DBZqBagKeys::trashed.Get(stored.Get()));
    EXPECT_FALSE(DBZqBagKeys::visible.Get(stored.Get()));

    ASSERT_TRUE(proxy->SetTrashedFlag(false, nullptr));
    stored = Adopt(table->RetainExtraProperties());
    EXPECT_FALSE(stored->AttributeExists(DBZqBagKeys::trashed));

    table->fRefuseWrites = true;
    EXPECT_FALSE(proxy->SetTrashedFlag(true, nullptr));
    EXPECT_FALSE(proxy->IsTrashed());
}

// Readers on other threads while the structure changes under a synchronisation: no reader meets
// a released field (ThreadSanitizer and AddressSanitizer builds check the races and the uses).
TEST_F(StructureProxyTest, ReadersRaceASynchronisationSafely) {
    TestDatabase database;
    auto table = PeopleWithAGap();
    VDBZqTableProxy* proxy = database.Put(table.Get());
    std::atomic<bool> stop{false};
    std::atomic<int64_t> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            VString name;
            std::vector<int16_t> valid;
            while (!stop.load()) {
                for (int16_t n = 1; n <= 8; ++n) {
                    VDBZqTableProxy::GetFieldName(proxy, n, name);
                    (void)VDBZqTableProxy::GetFieldKind(proxy, n);
                    (void)VDBZqTableProxy::IsFieldUnique(proxy, n);
                    VRefPtr<CDBZqField> field = Adopt(proxy->RetainDBZqField(n));
                    if (field) field->GetName(name);
                }
                proxy->GetValidFields(valid);
                VDBZqTableProxy::GetName(proxy, name);
                reads.fetch_add(1);
            }
        });
    }
    {
        VDBZqTableProxy::ReleaseList released;
        int32_t counter = 0;
        for (int round = 0; round < 300; ++round) {
            const int32_t n = 1 + round % 8;
            if (round % 3 == 0)
                table->DeleteField(n);
            else
                table->PutField(n, round % 2 ? "a" : "b", round % 2 ? DBZQ_LONG : DBZQ_STRING, 10);
            proxy->SynchronizeFromDBZqTable(false, nullptr, &counter, released);
            // The caller lets the dropped fields go while the readers still run.
            if (round % 10 == 0) released.clear();
        }
        while (reads.load() < 30) std::this_thread::yield();
        stop = true;
    }
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(proxy->GetFieldCount(), 8);
}

// The database's table list over the engine: one proxy per table at its number, new tables
// joining, a deleted table's proxy kept aside as a shell.
using TableListTest = ApplicationTest;

TEST_F(TableListTest, TheListFollowsTablesAddedAndDeleted) {
    Open({{"A", {{"a", DBZQ_LONG}}}, {"B", {{"b", DBZQ_LONG}}}, {"C", {{"c", DBZQ_LONG}}}});
    ASSERT_EQ(fDatabase->GetLastTableNo(), 3);
    VDBZqTableProxy* c = Table(3);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(fBase->DeleteTable(3, nullptr), VE_OK);
    VRefPtr<VValueBag> more = Adopt(new VValueBag);
    auto table = Adopt(new VValueBag);
    table->SetAttribute(DBZqBagKeys::name, VString("D"));
    more->AddElement(DBZqBagKeys::table, table.Get());
    ASSERT_EQ(fBase->CreateElementsFromBag(*more, nullptr), VE_OK);

    fDatabase->SynchronizeTableProxies();
    EXPECT_EQ(fDatabase->GetLastTableNo(), 4);
    EXPECT_EQ(Table(3), nullptr);
    ASSERT_NE(Table(4), nullptr);
    VString name;
    VDBZqTableProxy::GetName(Table(4), name);
    EXPECT_EQ(UTF8(name), "D");
    // The held pointer still answers, as a trashed, invisible shell that keeps its number.
    EXPECT_EQ(c->GetTableNumber(), 3);
    EXPECT_TRUE(c->IsTrashed());
    EXPECT_FALSE(c->IsVisible());
    EXPECT_EQ(c->RetainDBZqTable(), nullptr);
    EXPECT_TRUE(fDatabase->IsCompiledCodeValid());  // no field changed

    // Sets are made over live tables only.
    VRefPtr<CDBZqSet> set = Adopt(VDBZqTableProxy::CreateSet(Table(4)));
    ASSERT_TRUE(set);
    EXPECT_EQ(VDBZqTableProxy::CreateSet(c), nullptr);
    EXPECT_EQ(VDBZqTableProxy::CreateSet(nullptr), nullptr);
}
