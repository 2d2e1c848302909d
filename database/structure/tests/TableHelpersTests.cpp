// Table and field helpers: numbering with gaps, names found and decorated, field attributes from
// the extra properties, relation options, sub-table references, and the name check's alerts.
#include <cstdlib>

#include "LegacyServices.h"
#include "StructureTestSupport.h"
#include "TableHelpers.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VFile.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/XMacSystem.h"

using namespace nuxo;
using namespace structure_test;

namespace {

namespace k = DBZqBagKeys;

std::string Decorated(const VDBZqTableProxy* inProxy, int16_t inField = 0) {
    VString name;
    GetDecoratedFieldName(inProxy, inField, name);
    return UTF8(name);
}

// Records the alerts instead of showing them, and answers with the default button.
class RecordingAlerts : public IUserAlertProvider {
public:
    RecordingAlerts() { fPrevious = XMacSystem::SetAlertProvider(this); }
    ~RecordingAlerts() override { XMacSystem::SetAlertProvider(fPrevious); }
    bool RunAlert(VUserAlert* inAlert, int32_t& outResponse) override {
        fTexts.push_back(UTF8(inAlert->GetHeader()) + "|" + UTF8(inAlert->GetBody()));
        outResponse = inAlert->GetDefaultResponse();
        return true;
    }
    bool PostAlert(VUserAlert*) override { return false; }
    void CancelAlert(VUserAlert*) override {}

    std::vector<std::string> fTexts;

private:
    IUserAlertProvider* fPrevious;
};

// The staged English resources, as the program loads them.
class StagedStrings {
public:
    StagedStrings() {
        const char* build = std::getenv("ZQ_BUILD_DIR");
        const std::string path = std::string(build == nullptr ? "." : build) + "/Zq.app/Contents/Resources/Language.xlf";
        fManager = Adopt(new VLocalizationManager(1033));
        VFile file(VString(path.c_str()), FPS_POSIX);
        EXPECT_EQ(fManager->LoadFile(&file, true), VE_OK) << path;
        VZqStringLocalization::SetManager(fManager.Get());
    }
    ~StagedStrings() { VZqStringLocalization::SetManager(nullptr); }

private:
    VRefPtr<VLocalizationManager> fManager;
};

void SetFieldExtra(CDBZqField* inField, std::initializer_list<std::pair<const StPackedDictionaryKey*, const char*>> inAttributes) {
    auto bag = Adopt(new VValueBag);
    for (auto& a : inAttributes) bag->SetAttribute(*a.first, VString(a.second));
    inField->SetExtraProperties(bag.Get());
}

using HelpersTest = ApplicationTest;

}  // namespace

TEST_F(HelpersTest, DecoratedNamesOfTablesSubTablesAndTheirFields) {
    TestDatabase database;
    auto customers = Adopt(new FakeTable(1, "Customers"));
    customers->PutField(1, "Name", DBZQ_STRING, 40);
    auto orders = Adopt(new FakeTable(2, "Orders"));
    orders->PutField(1, "Number", DBZQ_LONG);
    FakeField* lines = orders->PutField(2, "Lines", DBZQ_SUBTABLE);
    auto lineTable = Adopt(new FakeTable(3, "Orders_Lines"));
    lineTable->PutField(1, "Qty", DBZQ_LONG);
    lineTable->PutField(2, "parent", DBZQ_SUBTABLE_KEY);
    LinkSubTable(lines, lineTable.Get(), 2);
    VDBZqTableProxy* customersProxy = database.Put(customers.Get());
    VDBZqTableProxy* ordersProxy = database.Put(orders.Get());
    database.Put(lineTable.Get());
    ASSERT_TRUE(ordersProxy->BuildSubTableProxies(&database));
    VDBZqTableProxy* sub = GetCritHandle(ordersProxy, 2);
    ASSERT_NE(sub, nullptr);

    EXPECT_EQ(Decorated(customersProxy), "[Customers]");
    EXPECT_EQ(Decorated(customersProxy, 1), "[Customers]Name");
    EXPECT_EQ(Decorated(sub), "[Orders]Lines");
    EXPECT_EQ(Decorated(sub, 1), "[Orders]Lines'Qty");
    EXPECT_EQ(Decorated(customersProxy, 7), "[Customers]");  // a bad number adds nothing
    EXPECT_EQ(Decorated(nullptr), "[]");
    EXPECT_EQ(Decorated(nullptr, 1), "[]");

    // Sub-table links, both ways.
    EXPECT_EQ(GetCritHandle(ordersProxy, 0), ordersProxy);
    EXPECT_EQ(GetCritHandle(ordersProxy, 1), nullptr);
    int16_t field = -1;
    EXPECT_EQ(GetMasterCritHandle(sub, &field), ordersProxy);
    EXPECT_EQ(field, 2);
    EXPECT_EQ(GetMasterCritHandle(ordersProxy, &field), nullptr);
    EXPECT_EQ(field, 0);
    EXPECT_EQ(GetTableNo(sub), 0);
    EXPECT_EQ(GetMasterTable(sub), 2);
    EXPECT_EQ(GetMasterTable(nullptr), 0);
}

TEST_F(HelpersTest, FieldReferencesResolveToTablesAndSubTables) {
    TestDatabase database;
    auto orders = Adopt(new FakeTable(1, "Orders"));
    orders->PutField(1, "Number", DBZQ_LONG);
    FakeField* lines = orders->PutField(2, "Lines", DBZQ_SUBTABLE);
    auto lineTable = Adopt(new FakeTable(2, "Orders_Lines"));
    lineTable->PutField(1, "Qty", DBZQ_LONG);
    lineTable->PutField(2, "parent", DBZQ_SUBTABLE_KEY);
    LinkSubTable(lines, lineTable.Get(), 2);
    VDBZqTableProxy* ordersProxy = database.Put(orders.Get());
    VDBZqTableProxy* linesProxy = database.Put(lineTable.Get());
    ASSERT_TRUE(ordersProxy->BuildSubTableProxies(&database));
    VDBZqTableProxy* sub = ordersProxy->GetSubTableProxy(2);
    SetApplicationDatabase(&database);

    struct Case {
        const char* fWhat;
        VFieldTokenReference fToken;
        VDBZqTableProxy* fDefault;
        bool fFound;
        VDBZqTableProxy* fTable;
        int16_t fField;
    } const cases[] = {
        {"level 2 is not resolved", {1, 1, 2, 1}, nullptr, false, nullptr, 0},
        {"the caller's table", {1, 0, 0, 0}, linesProxy, true, linesProxy, 1},
        {"no table at all", {1, 0, 0, 0}, nullptr, false, nullptr, 0},
        {"a table by number, field unchecked", {9, 1, 0, 0}, nullptr, true, ordersProxy, 9},
        {"a freed table number", {1, 5, 0, 0}, nullptr, false, nullptr, 0},
        {"level 1, field 0: the table", {0, 1, 1, 3}, nullptr, true, ordersProxy, 0},
        {"level 1 on a field that is no sub-table", {1, 1, 1, 1}, nullptr, false, ordersProxy, 1},
        {"level 1 into the sub-table", {2, 1, 1, 1}, nullptr, true, sub, 1},
        {"level 1 past the sub-table's fields", {2, 1, 1, 9}, nullptr, false, sub, 9},
    };
    for (const Case& c : cases) {
        VDBZqTableProxy* table = reinterpret_cast<VDBZqTableProxy*>(1);
        int16_t field = -1;
        EXPECT_EQ(GetCritHandle(c.fToken, c.fDefault, &table, &field), c.fFound) << c.fWhat;
        EXPECT_EQ(table, c.fTable) << c.fWhat;
        EXPECT_EQ(field, c.fField) << c.fWhat;
    }
    EXPECT_TRUE(GetCritHandle(VFieldTokenReference{1, 1, 0, 0}, nullptr, nullptr, nullptr));  // outputs are optional
    SetApplicationDatabase(nullptr);
}

TEST_F(HelpersTest, NumbersKeepTheirGapsAndTrashedTablesAreFoundButHidden) {
    Open({{"A", {{"a", DBZQ_LONG}}}, {"B", {{"b", DBZQ_LONG}}}, {"C", {{"c", DBZQ_LONG}}}, {"D", {{"d", DBZQ_LONG}}}});
    ASSERT_EQ(fBase->DeleteTable(3, nullptr), VE_OK);
    fDatabase->SynchronizeTableProxies();

    EXPECT_EQ(GetFirstTableNo(), 1);
    EXPECT_EQ(GetLastTableNo(), 4);
    EXPECT_EQ(GetNextTableNo(2), 4);
    EXPECT_EQ(GetNextTableNo(4), 0);
    EXPECT_EQ(GetCritHandle(int16_t(3)), nullptr);
    EXPECT_EQ(GetCritHandle(int16_t(0)), nullptr);
    EXPECT_EQ(GetCritHandle(int16_t(-2)), nullptr);
    EXPECT_EQ(GetCritHandle(int16_t(5)), nullptr);
    std::vector<int16_t> walked;
    for (VTableIterator it; it.GetTableNo() != 0; it.Next()) walked.push_back(it.GetTableNo());
    EXPECT_EQ(walked, (std::vector<int16_t>{1, 2, 4}));
    EXPECT_EQ(GetTableDatabase(Table(1)), fDatabase.Get());

    ASSERT_TRUE(Table(2)->SetTrashedFlag(true, nullptr));
    EXPECT_EQ(GetNextTableNo(1), 2);
    EXPECT_EQ(FindTableNoByName(VString("b")), 2);
    EXPECT_FALSE(IsTableVisibleToUser(Table(2), false));
    EXPECT_TRUE(IsTableVisibleToUser(Table(1), false));
    EXPECT_EQ(FindTableNoByName(VString("D")), 4);
    EXPECT_EQ(FindTableNoByName(VString("C")), 0);

    // Without an application database every answer is empty.
    SetApplicationDatabase(nullptr);
    EXPECT_EQ(GetFirstTableNo(), 0);
    EXPECT_EQ(GetLastTableNo(), 0);
    EXPECT_EQ(FindTableNoByName(VString("A")), 0);
    EXPECT_EQ(VTableIterator().GetTableNo(), 0);
    EXPECT_EQ(GetLastTableNo(fDatabase.Get()), 4);
}

TEST_F(HelpersTest, TableVisibilityCanAskForAVisibleField) {
    Open({{"T", {{"a", DBZQ_LONG}, {"b", DBZQ_LONG}}}});
    VDBZqTableProxy* table = Table(1);
    for (int16_t n : {int16_t(1), int16_t(2)}) {
        VRefPtr<CDBZqField> field = Adopt(table->RetainDBZqField(n));
        SetFieldExtra(field.Get(), {{&k::visible, "false"}});
    }
    EXPECT_TRUE(IsTableVisibleToUser(table, false));
    EXPECT_FALSE(IsTableVisibleToUser(table, true));
    EXPECT_EQ(GetFirstVisibleFieldNo(table), 0);
    VRefPtr<CDBZqField> second = Adopt(table->RetainDBZqField(2));
    second->SetExtraProperties(nullptr);
    EXPECT_TRUE(IsTableVisibleToUser(table, true));
    EXPECT_EQ(GetFirstVisibleFieldNo(table), 2);
    EXPECT_FALSE(IsTableVisibleToUser(nullptr, false));
}

TEST_F(HelpersTest, FieldsAreFoundByNameFromTheHighestNumber) {
    TestDatabase database;
    auto table = Adopt(new FakeTable(1, "T"));
    table->PutField(1, "Amount", DBZQ_REAL);
    table->PutField(2, "Total", DBZQ_REAL);
    table->PutField(3, "amount", DBZQ_REAL);
    VDBZqTableProxy* proxy = database.Put(table.Get());
    EXPECT_EQ(FindFieldNoByName(proxy, VString("AMOUNT")), 3);
    EXPECT_EQ(FindFieldNoByName(proxy, VString("Tot@")), 2);  // the wildcard
    EXPECT_EQ(FindFieldNoByName(proxy, VString("None")), 0);
    EXPECT_EQ(FindFieldNoByName(nullptr, VString("Total")), 0);
}

TEST_F(HelpersTest, FieldAttributesComeFromTheExtraPropertiesWithTheirDefaults) {
    TestDatabase database;
    auto table = Adopt(new FakeTable(1, "T"));
    table->PutField(1, "plain", DBZQ_LONG);
    table->PutField(2, "unique", DBZQ_LONG)->fUnique = true;
    table->PutField(3, "indexed", DBZQ_LONG)->fIndexed = true;
    FakeField* set = table->PutField(4, "set", DBZQ_LONG);
    SetFieldExtra(set, {{&k::visible, "false"}, {&k::enterable, "false"}, {&k::mandatory, "true"},
                        {&k::enumeration_id, "3"}, {&k::entry_autofill, "true"}});
    table->PutField(6, "after a gap", DBZQ_LONG);
    table->DeleteField(5);
    VDBZqTableProxy* proxy = database.Put(table.Get());

    struct Case {
        int16_t fField;
        uint16_t fWord;
    } const words[] = {{1, 0x0C00}, {2, 0x4C00}, {3, 0x8C00}, {4, 0x0001 | 0x0100 | 0x0800 | 0x1000 | 0x2000},
                       {5, 0x0C00}, {0, 0x0C00}, {9, 0x0C00}};
    for (const Case& c : words) EXPECT_EQ(GetFieldLegacyAttributes(proxy, c.fField), c.fWord) << c.fField;
    EXPECT_EQ(GetFieldLegacyAttributes(nullptr, 1), 0x0C00);

    int32_t list = 0;
    EXPECT_FALSE(IsFieldEnumerated(proxy, 1, &list));
    EXPECT_EQ(list, -1);
    EXPECT_TRUE(IsFieldEnumerated(proxy, 4, &list));
    EXPECT_EQ(list, 3);
    EXPECT_TRUE(IsFieldEnterable(proxy, 1));
    EXPECT_FALSE(IsFieldEnterable(proxy, 4));
    EXPECT_TRUE(IsFieldModifiable(proxy, 4));
    EXPECT_TRUE(IsFieldMandatory(proxy, 4));
    EXPECT_FALSE(IsFieldVisible(proxy, 4));
    EXPECT_TRUE(IsFieldVisible(proxy, 5));  // an empty entry answers the default
    EXPECT_TRUE(IsFieldEnterable(nullptr, 1));
    EXPECT_FALSE(IsFieldMandatory(nullptr, 1));
    EXPECT_FALSE(IsTableLeaveTagOnDelete(1));
}

TEST_F(HelpersTest, MultiLineFollowsTheKindUnlessTheFieldSays) {
    TestDatabase database;
    auto table = Adopt(new FakeTable(1, "T"));
    table->PutField(1, "text", DBZQ_TEXT);
    table->PutField(2, "alpha", DBZQ_STRING, 80);
    SetFieldExtra(table->PutField(3, "alpha, multi-line", DBZQ_STRING, 80), {{&k::multi_line, "true"}});
    SetFieldExtra(table->PutField(4, "text, single line", DBZQ_TEXT), {{&k::multi_line, "false"}});
    SetFieldExtra(table->PutField(5, "text, said default", DBZQ_TEXT), {{&k::multi_line, "Default"}});
    VDBZqTableProxy* proxy = database.Put(table.Get());
    EXPECT_TRUE(IsFieldMultiLine(proxy, 1));
    EXPECT_FALSE(IsFieldMultiLine(proxy, 2));
    EXPECT_TRUE(IsFieldMultiLine(proxy, 3));
    EXPECT_FALSE(IsFieldMultiLine(proxy, 4));
    EXPECT_TRUE(IsFieldMultiLine(proxy, 5));
    EXPECT_FALSE(IsFieldMultiLine(proxy, 6));
    EXPECT_FALSE(IsFieldMultiLine(nullptr, 1));
}

TEST_F(HelpersTest, ATipIsTheTextOfTheOneTipElement) {
    TestDatabase database;
    auto table = Adopt(new FakeTable(1, "T"));
    auto withTips = [&](int32_t inNumber, std::initializer_list<const char*> inTips) {
        auto bag = Adopt(new VValueBag);
        for (const char* text : inTips) {
            auto tip = Adopt(new VValueBag);
            if (text != nullptr) tip->SetAttribute(VValueBag::CDataAttributeName(), VString(text));
            bag->AddElement(k::tip, tip.Get());
        }
        table->PutField(inNumber, "f", DBZQ_LONG)->SetExtraProperties(bag.Get());
    };
    withTips(1, {"Customer's name"});
    withTips(2, {"one", "two"});
    withTips(3, {nullptr});
    withTips(4, {});
    VDBZqTableProxy* proxy = database.Put(table.Get());
    VString tip;
    EXPECT_TRUE(GetFieldTipText(proxy, 1, tip));
    EXPECT_EQ(UTF8(tip), "Customer's name");
    for (int16_t n : {int16_t(2), int16_t(3), int16_t(4), int16_t(9)}) {
        EXPECT_FALSE(GetFieldTipText(proxy, n, tip)) << n;
        EXPECT_TRUE(tip.IsEmpty()) << n;
    }
}

TEST_F(HelpersTest, RelationOptionsAndEnds) {
    TestDatabase database;
    auto invoices = Adopt(new FakeTable(1, "Invoices"));
    FakeField* customer = invoices->PutField(1, "Customer", DBZQ_LONG);
    invoices->PutField(2, "Total", DBZQ_REAL);
    auto customers = Adopt(new FakeTable(2, "Customers"));
    FakeField* id = customers->PutField(1, "ID", DBZQ_LONG);
    customers->PutField(2, "Name", DBZQ_STRING, 40);
    customer->fManyToOne = Adopt(new FakeRelation(customer, id, customer));
    auto options = Adopt(new VValueBag);
    options->SetAttribute(k::entry_autofill, VString("true"));
    options->SetAttribute(k::entry_create, VString("true"));
    options->SetAttribute(k::choice_field, VString("2"));
    customer->fManyToOne->fExtra = options;
    VDBZqTableProxy* invoicesProxy = database.Put(invoices.Get());
    VDBZqTableProxy* customersProxy = database.Put(customers.Get());
    SetApplicationDatabase(&database);

    EXPECT_TRUE(IsFieldLinkAutoFill(invoicesProxy, 1));
    EXPECT_FALSE(IsFieldLinkAutoWildChar(invoicesProxy, 1));
    EXPECT_TRUE(IsFieldLinkAutoCreate(invoicesProxy, 1));
    EXPECT_FALSE(IsFieldLinkAutoFill(invoicesProxy, 2));  // no relation
    EXPECT_FALSE(GetFieldLinkExtraProperties(invoicesProxy, 2));

    VDBZqTableProxy* table = nullptr;
    int16_t field = -1;
    EXPECT_TRUE(GetFieldLinkDestination(invoicesProxy, 1, &table, &field));
    EXPECT_EQ(table, customersProxy);
    EXPECT_EQ(field, 1);
    EXPECT_TRUE(GetFieldLinkChoiceField(invoicesProxy, 1, &table, &field));
    EXPECT_EQ(table, customersProxy);
    EXPECT_EQ(field, 2);
    EXPECT_FALSE(GetFieldLinkDestination(invoicesProxy, 2, &table, &field));
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(field, 0);

    // A choice field that no longer exists, and a relation without one.
    options->SetAttribute(k::choice_field, VString("7"));
    EXPECT_FALSE(GetFieldLinkChoiceField(invoicesProxy, 1, &table, &field));
    EXPECT_EQ(table, nullptr);
    options->RemoveAttribute(k::choice_field);
    EXPECT_FALSE(GetFieldLinkChoiceField(invoicesProxy, 1, &table, &field));
    // The destination field was deleted: no destination.
    customers->DeleteField(1);
    VDBZqTableProxy::ReleaseList released;
    customersProxy->SynchronizeFromDBZqTable(false, nullptr, nullptr, released);
    EXPECT_FALSE(GetFieldLinkDestination(invoicesProxy, 1, &table, &field));
    SetApplicationDatabase(nullptr);
}

TEST_F(HelpersTest, KindNamesComeFromTheStagedFieldTypeGroup) {
    StagedStrings strings;
    struct Case {
        int32_t fKind;
        const char* fName;
    } const cases[] = {{0, "Alpha"}, {24, "Alpha"}, {2, "Text"},   {33, "Text"},     {1, "Real"},
                       {8, "Integer"}, {9, "Long Integer"}, {4, "Date"}, {11, "Time"}, {6, "Boolean"},
                       {3, "Picture"}, {10, "Picture"}, {7, "Subtable"}, {30, "BLOB"}, {35, "Float"},
                       {25, "Integer 64 bits"}, {38, "Object"}};
    for (const Case& c : cases) {
        VString name;
        GetFieldKindName(c.fKind, name);
        EXPECT_EQ(UTF8(name), c.fName) << c.fKind;
    }
    VString unchanged("kept");
    GetFieldKindName(5, unchanged);
    EXPECT_EQ(UTF8(unchanged), "kept");
    VZqStringLocalization::SetManager(nullptr);
    GetFieldKindName(0, unchanged);
    EXPECT_EQ(UTF8(unchanged), "kept");
}

TEST_F(HelpersTest, TableNamesAreCheckedByTheEngineAndRenamed) {
    Open({{"Customers", {{"Name", DBZQ_STRING, 40}}}, {"Orders", {{"Number", DBZQ_LONG}}}});
    StagedStrings strings;
    RecordingAlerts alerts;
    StErrorContextInstaller errors(false, true);
    const VString used = gs(550, 3), bad = gs(550, 4);
    ASSERT_FALSE(used.IsEmpty());
    ASSERT_FALSE(bad.IsEmpty());

    EXPECT_TRUE(IsGoodTableName(VString("Invoices"), true, nullptr));
    EXPECT_TRUE(IsGoodTableName(VString("Customers"), true, Table(1)));  // its own name
    EXPECT_TRUE(alerts.fTexts.empty());
    EXPECT_FALSE(IsGoodTableName(VString("Customers"), false, Table(2)));
    EXPECT_FALSE(IsGoodTableName(VString("9 lives"), false, nullptr));
    EXPECT_TRUE(alerts.fTexts.empty());  // only when asked
    EXPECT_FALSE(IsGoodTableName(VString("customers"), true, Table(2)));
    EXPECT_FALSE(IsGoodTableName(VString("a:b"), true, nullptr));
    ASSERT_EQ(alerts.fTexts.size(), 2u);
    EXPECT_EQ(alerts.fTexts[0], "Zq|" + UTF8(used));
    EXPECT_EQ(alerts.fTexts[1], "Zq|" + UTF8(bad));

    EXPECT_EQ(SetTableName(Table(2), VString("Invoices"), nullptr, nullptr), VE_OK);
    VString name;
    VDBZqTableProxy::GetName(Table(2), name);
    EXPECT_EQ(UTF8(name), "Invoices");
    EXPECT_EQ(SetTableName(nullptr, VString("X"), nullptr, nullptr), VE_UNKNOWN_ERROR);
}
