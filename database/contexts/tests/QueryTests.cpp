// Queries of a table context: query lines converted to engine queries (contains, null values, no
// line, a conjunction on the first line) and the installing of results by the process's settings
// (a query within no selection, limits, removing from and adding to the selection).
#include "CVConversions.h"
#include "ArrayAppend.h"
#include "ContextsTestSupport.h"
#include "ZqArrays.h"
#include "DBZqConversions.h"
#include "VQuerySettings.h"
#include "dbzq/CDBZqQuery.h"

namespace {

using namespace contexts_test;

class Queries : public ContextsTest {
protected:
    // The records' numbers the lines find, in id order.
    std::vector<int32_t> Find(const VQueryLines& inLines) {
        VRefPtr<CDBZqTable> table = Adopt(fBase->RetainTable(kItems));
        VRefPtr<CDBZqQuery> query = Adopt(ConvertQueryLinesToDBZqQuery(nullptr, inLines, table.Get()));
        if (!query) return {-1};
        VRefPtr<CDBZqQueryResult> result =
            Adopt(table->Query(query.Get(), fProcess->GetDBZqBaseContext(), nullptr, nullptr));
        std::vector<int32_t> found;
        if (result && result->GetSelection() != nullptr)
            for (int32_t i = 1; i <= result->GetSelection()->GetCount(); ++i)
                found.push_back(int32_t(result->GetSelection()->GetRecordID(i)));
        return found;
    }
    VDBZqTableProxy* Proxy() { return fDatabase->GetCritHandle(kItems); }
    void Add(VQueryLines& ioLines, int16_t inField, uint8_t inComparison, uint8_t inConjunction, const champvar& inValue) {
        ASSERT_TRUE(ioLines.Add(Proxy(), inField, inComparison, inConjunction, inValue, nullptr));
    }
    static champvar Long(int32_t inValue) {
        champvar v{};
        v.kind = typkind_longint;
        v.u.longint = inValue;
        return v;
    }
    static champvar Null() {
        champvar v{};
        v.kind = typkind_null;
        return v;
    }
    void Name(int32_t inRecord, const char* inName) {
        VRefPtr<CDBZqTable> table = Adopt(fBase->RetainTable(kItems));
        VRefPtr<CDBZqRecord> record =
            Adopt(table->LoadRecord(inRecord, DBZQ_LOCK_FOR_WRITING, fProcess->GetDBZqBaseContext()));
        ASSERT_TRUE(record);
        record->GetFieldValue(kName)->FromString(VString(inName));
        record->Touch(kName);
        ASSERT_EQ(record->Save(), nuxo::VE_OK);
    }
};

TEST_F(Queries, LinesBecomeEngineQueries) {
    const std::vector<int32_t> ids = AddRecords(kItems, 4);
    Name(ids[0], "abc");
    Name(ids[1], "xbcx");
    Name(ids[2], "bd");
    VString bc("bc");
    champvar text{};
    VStringToCV(bc, &text);

    VQueryLines contains;
    Add(contains, kName, 7, 0, text);
    EXPECT_EQ(Find(contains), (std::vector<int32_t>{ids[0], ids[1]}));

    VQueryLines excluded;
    Add(excluded, kName, 8, 0, text);
    EXPECT_EQ(Find(excluded), (std::vector<int32_t>{ids[2], ids[3]}));
    DisposeCV(&text);

    // "=" a null value finds the null prices; "#" a null value the others.
    VQueryLines isNull;
    Add(isNull, kPrice, 1, 0, Null());
    EXPECT_EQ(Find(isNull), ids);
    VQueryLines notNull;
    Add(notNull, kPrice, 2, 0, Null());
    EXPECT_EQ(Find(notNull), std::vector<int32_t>{});

    // No line: every record.
    EXPECT_EQ(Find(VQueryLines()), ids);

    // "or" on the first line joins it to nothing; "and" on the first line adds nothing.
    VQueryLines orFirst;
    Add(orFirst, kNumber, 1, 2, Long(2));
    Add(orFirst, kNumber, 1, 2, Long(3));
    EXPECT_EQ(Find(orFirst), (std::vector<int32_t>{ids[1], ids[2]}));
    VQueryLines andFirst;
    Add(andFirst, kNumber, 4, 1, Long(2));
    Add(andFirst, kNumber, 5, 1, Long(4));
    EXPECT_EQ(Find(andFirst), (std::vector<int32_t>{ids[1], ids[2]}));

    // An operator or a conjunction a line cannot have fails the conversion.
    VQueryLines badOperator;
    Add(badOperator, kNumber, 9, 0, Long(2));
    EXPECT_EQ(Find(badOperator), std::vector<int32_t>{-1});
    VQueryLines badConjunction;
    Add(badConjunction, kNumber, 1, 4, Long(2));
    EXPECT_EQ(Find(badConjunction), std::vector<int32_t>{-1});
}

TEST_F(Queries, ResultsAreInstalledAsTheSettingsSay) {
    const std::vector<int32_t> ids = AddRecords(kItems, 8);
    VDBTableContext_dbzq_Table* items = Table(kItems);
    VQuerySettings settings;
    auto lines = [&](uint8_t inComparison, int32_t inNumber) {
        VQueryLines& l = items->GetQueryLines();
        l.Kill();
        Add(l, kNumber, inComparison, 0, Long(inNumber));
        return std::ref(l);
    };

    // Within no selection: an empty result, the engine never asked.
    settings.SetMode(1);
    EXPECT_TRUE(items->Query(nullptr, lines(3, 0), settings));
    EXPECT_EQ(items->CountSelectedRecords(), 0);
    EXPECT_FALSE(items->IsCurrentRecordLoaded());

    // A limit of 5 of 8: the first 5, the first of them current.
    settings.SetMode(0);
    settings.SetLimit(5);
    const int32_t stamp = items->GetSelectionStamp();
    EXPECT_TRUE(items->Query(nullptr, lines(3, 0), settings));
    EXPECT_EQ(items->CountSelectedRecords(), 5);
    EXPECT_EQ(items->GetCurrentLoadedRecordNumber(), ids[0]);
    EXPECT_EQ(items->GetCurrentSelectedRecordNumber(), 0);
    EXPECT_GT(items->GetSelectionStamp(), stamp);
    settings.SetLimit(0);

    // Mode 2: the found records leave the selection; the first one left is current.
    EXPECT_TRUE(items->Query(nullptr, lines(5, 3), settings));  // numbers 1 and 2
    ASSERT_EQ(items->CountSelectedRecords(), 2);
    items->AllRecords(0);
    settings.SetMode(2);
    EXPECT_TRUE(items->Query(nullptr, lines(5, 4), settings));  // removes 1 to 3
    EXPECT_EQ(items->CountSelectedRecords(), 5);
    EXPECT_EQ(items->GetCurrentLoadedRecordNumber(), ids[3]);

    // Mode 3: the found records join the selection; the lowest record number is current.
    settings.SetMode(3);
    EXPECT_TRUE(items->Query(nullptr, lines(1, 2), settings));
    EXPECT_EQ(items->CountSelectedRecords(), 6);
    EXPECT_EQ(items->GetCurrentLoadedRecordNumber(), ids[1]);
    EXPECT_EQ(items->GetSelectedRecordNumber(ids[1]), 0);

    // Into a named selection and a named set, the current selection untouched.
    settings.SetMode(0);
    settings.SetContainerSelection(VString("$kept"));
    EXPECT_TRUE(items->Query(nullptr, lines(3, 6), settings));
    EXPECT_EQ(items->CountSelectedRecords(), 6);
    // A query text has no engine parser yet: nothing runs and an empty result is installed.
    settings.SetContainerCurrentSelection();
    EXPECT_TRUE(items->QueryByString(nullptr, VString("number > 1"), settings, nullptr, nullptr));
    EXPECT_EQ(items->CountSelectedRecords(), 0);
}

TEST_F(Queries, OneValueIsFoundThroughTheIndexOrAQuery) {
    const std::vector<int32_t> ids = AddRecords(kItems, 3);
    Name(ids[1], "abcd");
    VDBTableContext_dbzq_Table* items = Table(kItems);
    struct Case {
        const char* text;
        int32_t record;
    } cases[] = {{"abc@", ids[1]}, {"a@d", ids[1]}, {"abd", -1}, {"item 3", ids[2]}};
    for (const Case& c : cases) {
        champvar value{};
        VStringToCV(VString(c.text), &value);
        champvar stored{};
        int32_t record = -2;
        EXPECT_EQ(items->QuerySingle(kName, value, false, &stored, &record), c.record >= 0) << c.text;
        EXPECT_EQ(record, c.record) << c.text;
        if (c.record >= 0) {
            VString text;
            CVToString(&stored, text);
            EXPECT_TRUE(text.GetLength() > 0) << c.text;
        }
        DisposeCV(&value);
        DisposeCV(&stored);
    }
    // Within a selection that does not exist: nothing.
    champvar number = Long(1);
    int32_t record = 0;
    EXPECT_FALSE(items->QuerySingle(kNumber, number, true, nullptr, &record));
    EXPECT_EQ(record, -1);
    EXPECT_TRUE(items->QuerySingle(kNumber, number, false, nullptr, &record));
    EXPECT_EQ(record, ids[0]);
}

}  // namespace

namespace {

TEST_F(Queries, AnArrayFindsTheRecordsHoldingOneOfItsValues) {
    const std::vector<int32_t> ids = AddRecords(kItems, 6);
    VDBTableContext_dbzq_Table* items = Table(kItems);
    VQuerySettings settings;
    champvar array{};
    ASSERT_EQ(NewArray(&array, typkind_arrayLongint, 0, 0), 0);
    // No value: an empty selection, and success.
    items->AllRecords(0);
    EXPECT_TRUE(items->_QueryWithArrayValue(nullptr, kNumber, array, settings));
    EXPECT_EQ(items->CountSelectedRecords(), 0);
    AddLongToArray(&array, 5);
    AddLongToArray(&array, 3);
    AddLongToArray(&array, 42);
    EXPECT_TRUE(items->_QueryWithArrayValue(nullptr, kNumber, array, settings));
    ASSERT_EQ(items->CountSelectedRecords(), 2);
    EXPECT_EQ(items->GetRecordNumber(0), ids[2]);
    EXPECT_EQ(items->GetRecordNumber(1), ids[4]);
    DisposeCV(&array);
    // Texts, patterns among them, and reals against a text field: converted to the field's kind.
    champvar texts{};
    ASSERT_EQ(NewArray(&texts, typkind_arrayText, 0, 0), 0);
    AddStringToArray(&texts, VString("item 1@"));
    AddStringToArray(&texts, VString("item 4"));
    EXPECT_TRUE(items->_QueryWithArrayValue(nullptr, kName, texts, settings));
    EXPECT_EQ(items->CountSelectedRecords(), 2);
    DisposeCV(&texts);
    champvar reals{};
    ASSERT_EQ(NewArray(&reals, typkind_arrayReal, 0, 0), 0);
    AddRealToArray(&reals, 2.0);
    AddRealToArray(&reals, 6.0);
    EXPECT_TRUE(items->_QueryWithArrayValue(nullptr, kNumber, reals, settings));
    EXPECT_EQ(items->CountSelectedRecords(), 2);
    DisposeCV(&reals);
    // No such field: false.
    champvar one{};
    ASSERT_EQ(NewArray(&one, typkind_arrayLongint, 0, 0), 0);
    AddLongToArray(&one, 1);
    EXPECT_FALSE(items->_QueryWithArrayValue(nullptr, 99, one, settings));
    DisposeCV(&one);
}

}  // namespace
