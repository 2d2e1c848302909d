// Queries: what each comparison code finds, that the SQL road and the engine's own evaluator
// agree (also on a context's uncommitted changes), the options and result kinds, query and lock,
// index lookups and scans.
#include <thread>

#include "DBZqCollectionTestSupport.h"
#include "nuxo/VProgressIndicator.h"

using namespace nuxo;
using namespace dbzq_test;

namespace {

class QueryTest : public CollectionTest {
protected:
    void SetUp() override {
        CollectionTest::SetUp();
        Add({"abc", 3, 1.0, true, "hello world", R"({"size":3,"tag":"red"})"});   // 0
        Add({"xbcx", 5, 2.5, false, "the wordy one", R"({"size":5})"});           // 1
        Add({"bd", 7, {}, {}, {}, R"({"tag":"Red"})"});                           // 2
        Add({"a@c", {}, 1.0000001, {}, {}, {}});                                  // 3
        Add({"CAFÉ", 10, 4.0, true, "WORLD peace", R"({"size":"big"})"});         // 4
        Add({{}, 0, {}, {}, {}, {}});                                             // 5
    }
};

struct CodeCase {
    const char* fWhat;
    int32_t fField;
    int32_t fCode;
    std::function<VValueSingle*()> fValue;
    std::vector<DBZqRecordID> fExpected;
};

template <class V>
std::function<VValueSingle*()> Make(V inValue) {
    return [inValue]() { return static_cast<VValueSingle*>(inValue.Clone()); };
}

TEST_F(QueryTest, EachCodeFindsWhatItMeansOnBothRoads) {
    const CodeCase cases[] = {
        {"wildcards at both ends", kName, 13, Make(Text("@bc@")), {0, 1}},
        {"begins with", kName, 13, Make(Text("ab@")), {0}},
        {"literal wildcard", kName, 1, Make(Text("a@c")), {3}},
        {"pattern with a middle wildcard", kName, 13, Make(Text("a@c")), {0, 3}},
        {"not equal to a pattern, nulls included", kName, 14, Make(Text("@bc@")), {2, 3, 4, 5}},
        {"literal not equal, nulls excluded", kName, 2, Make(Text("abc")), {1, 2, 3, 4}},
        {"case and accents aside", kName, 13, Make(Text("cafe")), {4}},
        {"greater by the collator", kName, 15, Make(Text("b")), {1, 2, 4}},
        {"at most by the collator", kName, 18, Make(Text("bd")), {0, 2, 3}},
        {"reals within the epsilon", kReal, 13, Make(Real(1.0)), {0, 3}},
        {"greater real beyond the epsilon", kReal, 15, Make(Real(1.0)), {1, 4}},
        {"at least a real", kReal, 16, Make(Real(1.0000005)), {0, 1, 3, 4}},
        {"lower real", kReal, 17, Make(Real(2.5)), {0, 3}},
        {"at most a real", kReal, 18, Make(Real(2.5)), {0, 1, 3}},
        {"booleans", kFlag, 13, Make(Bool(true)), {0, 4}},
        {"booleans ordered", kFlag, 17, Make(Bool(true)), {1}},
        {"keyword with a wildcard", kNote, 19, Make(Text("wor@")), {0, 1, 4}},
        {"keyword, a whole word", kNote, 19, Make(Text("world")), {0, 4}},
        {"keyword is no part of a word", kNote, 19, Make(Text("orld")), {}},
        {"equal never matches a null", kNumber, 13, Make(Long(0)), {5}},
        {"not equal matches nulls", kNumber, 14, Make(Long(3)), {1, 2, 3, 4, 5}},
        {"is null", kNumber, 23, Make(Long(0)), {3}},
        {"is not null", kNumber, 24, Make(Long(0)), {0, 1, 2, 4, 5}},
        {"a long given as text", kNumber, 16, Make(Text("7")), {2, 4}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<VValueSingle> value(c.fValue());
        VRefPtr<CDBZqQuery> query = One(c.fField, c.fCode, *value);
        EXPECT_EQ(Find(query.Get()), c.fExpected) << c.fWhat;
    }
}

TEST_F(QueryTest, AttributesOfObjectFields) {
    struct {
        const char* fPath;
        int32_t fCode;
        std::function<VValueSingle*()> fValue;
        std::vector<DBZqRecordID> fExpected;
    } cases[] = {
        {"size", 13, Make(Long(5)), {1}},
        {"size", 16, Make(Real(3)), {0, 1}},      // "big" is no number: null for a number
        {"tag", 13, Make(Text("red")), {0, 2}},   // by the collator
        {"tag", 14, Make(Text("red")), {1, 3, 4, 5}},
        {"size", 23, Make(Long(0)), {2, 3, 5}},
        {"missing.deeper", 24, Make(Long(0)), {}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<VValueSingle> value(c.fValue());
        VRefPtr<CDBZqQuery> query = Adopt(fItems->NewQuery());
        ASSERT_EQ(query->AddAttributeCriterion(Field(kObject).Get(), Text(c.fPath), c.fCode, *value), VE_OK);
        EXPECT_EQ(Find(query.Get()), c.fExpected) << c.fPath << " " << c.fCode;
    }
}

TEST_F(QueryTest, ArraysOfValues) {
    auto longs = Adopt(new TestRawArray(std::vector<int32_t>{3, 5}));
    VRefPtr<CDBZqQuery> query = Adopt(fItems->NewQuery());
    ASSERT_EQ(query->AddArrayCriterion(Field(kNumber).Get(), 13, longs.Get()), VE_OK);
    EXPECT_EQ(Find(query.Get()), (std::vector<DBZqRecordID>{0, 1}));

    query = Adopt(fItems->NewQuery());
    ASSERT_EQ(query->AddArrayCriterion(Field(kNumber).Get(), 14, longs.Get()), VE_OK);
    EXPECT_EQ(Find(query.Get()), (std::vector<DBZqRecordID>{2, 3, 4, 5}));

    auto texts = Adopt(new TestRawArray(std::vector<const char*>{"ABC", "x@"}));
    query = Adopt(fItems->NewQuery());
    ASSERT_EQ(query->AddArrayCriterion(Field(kName).Get(), 13, texts.Get()), VE_OK);
    EXPECT_EQ(Find(query.Get()), (std::vector<DBZqRecordID>{0, 1}));

    // No raw view: the engine searches the array record by record.
    auto searched = Adopt(new TestValueArray({7, 10}));
    query = Adopt(fItems->NewQuery());
    ASSERT_EQ(query->AddArrayCriterion(Field(kNumber).Get(), 13, searched.Get()), VE_OK);
    EXPECT_EQ(Find(query.Get()), (std::vector<DBZqRecordID>{2, 4}));
}

TEST_F(QueryTest, RawTextRecordsReadBack) {
    TestRawArray texts(std::vector<const char*>{"one", "", "çà"});
    ASSERT_EQ(texts.Count(), 3);
    for (int32_t i = 1; i <= 3; ++i) {
        DBZqRawStringRecord record = DBZqReadRawString(texts.GetFirstPtr(), i);
        VString back;
        back.FromUniString(record.fBuffer, record.fLength);
        EXPECT_TRUE(back.EqualToStringRaw(texts.fTexts[size_t(i) - 1])) << i;
        EXPECT_EQ(record.fTag, uint32_t(i - 1));
    }
    EXPECT_EQ(static_cast<const uint8_t*>(texts.GetFirstPtr()) - reinterpret_cast<const uint8_t*>(texts.fRecords.data()),
              ptrdiff_t(kDBZqRawStringHeaderSize));
}

TEST_F(QueryTest, ConjunctionsAndGroups) {
    auto criterion = [&](CDBZqQuery* q, int32_t field, int32_t code, const VValueSingle& value) {
        ASSERT_EQ(q->AddCriterion(Field(field).Get(), code, value), VE_OK);
    };
    // No criterion: every record.
    VRefPtr<CDBZqQuery> query = Adopt(fItems->NewQuery());
    EXPECT_EQ(Find(query.Get()), (std::vector<DBZqRecordID>{0, 1, 2, 3, 4, 5}));
    // "or" before the first criterion leaves it alone; "except" takes it from all.
    query = Adopt(fItems->NewQuery());
    query->AddConjunction(DBZQ_OR);
    criterion(query.Get(), kNumber, 13, Long(3));
    EXPECT_EQ(Find(query.Get()), (std::vector<DBZqRecordID>{0}));
    query = Adopt(fItems->NewQuery());
    query->AddConjunction(DBZQ_EXCEPT);
    criterion(query.Get(), kNumber, 13, Long(3));
    EXPECT_EQ(Find(query.Get()), (std::vector<DBZqRecordID>{1, 2, 3, 4, 5}));
    // ((a) and (b)) or (c)
    query = Adopt(fItems->NewQuery());
    query->OpenParenthesis();
    query->OpenParenthesis();
    criterion(query.Get(), kName, 13, Text("@b@"));
    query->CloseParenthesis();
    query->AddConjunction(DBZQ_AND);
    query->OpenParenthesis();
    criterion(query.Get(), kNumber, 13, Long(3));
    query->CloseParenthesis();
    query->CloseParenthesis();
    query->AddConjunction(DBZQ_OR);
    query->OpenParenthesis();
    criterion(query.Get(), kNumber, 13, Long(10));
    query->CloseParenthesis();
    EXPECT_EQ(Find(query.Get()), (std::vector<DBZqRecordID>{0, 4}));
    // Left to right: a or b and c is (a or b) and c.
    query = Adopt(fItems->NewQuery());
    criterion(query.Get(), kNumber, 13, Long(3));
    query->AddConjunction(DBZQ_OR);
    criterion(query.Get(), kNumber, 13, Long(10));
    query->AddConjunction(DBZQ_AND);
    criterion(query.Get(), kFlag, 13, Bool(true));
    EXPECT_EQ(Find(query.Get()), (std::vector<DBZqRecordID>{0, 4}));
    // except
    query = Adopt(fItems->NewQuery());
    criterion(query.Get(), kNumber, 16, Long(3));
    query->AddConjunction(DBZQ_EXCEPT);
    criterion(query.Get(), kName, 13, Text("bd"));
    EXPECT_EQ(Find(query.Get()), (std::vector<DBZqRecordID>{0, 1, 4}));

    StErrorContextInstaller errors(false, true);
    query = Adopt(fItems->NewQuery());
    EXPECT_EQ(query->CloseParenthesis(), VE_DBZQ_INVALID_ARGUMENT);
    query->OpenParenthesis();
    criterion(query.Get(), kNumber, 13, Long(3));
    VError err = VE_OK;
    EXPECT_EQ(fItems->Query(query.Get(), Ctx(), nullptr, nullptr, &err), nullptr);
    EXPECT_EQ(err, VE_DBZQ_INVALID_ARGUMENT);
    EXPECT_EQ(query->AddCriterion(Field(kNumber).Get(), 99, Long(1)), VE_DBZQ_INVALID_ARGUMENT);
    EXPECT_EQ(query->AddJoin(Field(kNumber).Get(), 13, Field(kReal).Get()), VE_DBZQ_NOT_AVAILABLE);
}

TEST_F(QueryTest, TheRoadsAgreeInsideATransaction) {
    ASSERT_EQ(Ctx(0)->StartTransaction(), VE_OK);
    {
        VRefPtr<CDBZqRecord> first = Adopt(fItems->LoadRecord(0, DBZQ_LOCK_FOR_WRITING, Ctx(0)));
        first->GetFieldValue(kNumber)->FromLong(99);
        first->Touch(kNumber);
        ASSERT_EQ(first->Save(), VE_OK);
    }
    DBZqRecordID added = Add({"new", 99, {}, {}, {}, {}}, 0);
    ASSERT_EQ(fItems->DeleteRecord(1, Ctx(0)), VE_OK);

    VRefPtr<CDBZqQuery> query = One(kNumber, 13, Long(99));
    EXPECT_EQ(Find(query.Get(), 0), (std::vector<DBZqRecordID>{0, added}));
    EXPECT_EQ(Find(query.Get(), 1), (std::vector<DBZqRecordID>{}));
    query = One(kNumber, 16, Long(3));
    EXPECT_EQ(Find(query.Get(), 0), (std::vector<DBZqRecordID>{0, 2, 4, added}));
    EXPECT_EQ(Find(query.Get(), 1), (std::vector<DBZqRecordID>{0, 1, 2, 4}));

    ASSERT_EQ(Ctx(0)->RollbackTransaction(), VE_OK);
    EXPECT_EQ(Find(query.Get(), 0), (std::vector<DBZqRecordID>{0, 1, 2, 4}));
}

class StoppingProgress : public VProgressIndicator {
protected:
    bool DoProgress() override { return false; }
};

TEST_F(QueryTest, OptionsAndResultKinds) {
    VRefPtr<CDBZqQuery> query = One(kNumber, 16, Long(0));  // 0, 1, 2, 4, 5
    VRefPtr<CDBZqQueryOptions> options = Adopt(fBase->NewQueryOptions());
    VRefPtr<CDBZqSelection> filter = Adopt(fItems->NewSelection());
    ASSERT_EQ(filter->FillWithIDs({5, 1, 3, 2}), VE_OK);
    options->SetFilter(filter.Get());
    options->SetLimit(2);
    VRefPtr<CDBZqQueryResult> result = Adopt(fItems->Query(query.Get(), Ctx(), options.Get(), nullptr));
    ASSERT_TRUE(result);
    EXPECT_EQ(IDs(result->GetSelection()), (std::vector<DBZqRecordID>{1, 2}));
    EXPECT_EQ(result->GetSet(), nullptr);

    options->SetFilter(nullptr);
    options->SetLimit(0);
    struct {
        int32_t fKind;
        bool fSelection, fSet;
    } kinds[] = {{1, true, false}, {2, false, true}, {3, true, true}, {4, false, false}, {6, false, true}};
    for (auto& k : kinds) {
        options->SetResultKind(k.fKind);
        result = Adopt(fItems->Query(query.Get(), Ctx(), options.Get(), nullptr));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->GetCount(), 5) << k.fKind;
        EXPECT_EQ(result->GetSelection() != nullptr, k.fSelection) << k.fKind;
        EXPECT_EQ(result->GetSet() != nullptr, k.fSet) << k.fKind;
        if (result->GetSet() != nullptr) {
            EXPECT_EQ(result->GetSet()->CountRecords(), 5);
            EXPECT_TRUE(result->GetSet()->IsOn(4));
            EXPECT_FALSE(result->GetSet()->IsOn(3));
        }
    }

    // A progress indicator that stops the query: 1093, on both roads.
    StErrorContextInstaller errors(false, true);
    auto stopper = Adopt(new StoppingProgress);
    for (bool inMemory : {false, true}) {
        dynamic_cast<VDBZqQuery*>(query.Get())->fForceInMemory = inMemory;
        VError err = VE_OK;
        EXPECT_EQ(fItems->Query(query.Get(), Ctx(), nullptr, stopper.Get(), &err), nullptr);
        EXPECT_EQ(err, VE_DBZQ_INTERRUPTED);
    }
}

TEST_F(QueryTest, QueryAndLockOverARecordHeldElsewhere) {
    VRefPtr<CDBZqRecord> held = Adopt(fItems->LoadRecord(1, DBZQ_LOCK_FOR_WRITING, Ctx(1)));
    ASSERT_FALSE(held->IsReadOnly());
    VRefPtr<CDBZqQuery> query = One(kNumber, 16, Long(3));  // 0, 1, 2, 4
    VRefPtr<CDBZqQueryOptions> options = Adopt(fBase->NewQueryOptions());
    options->SetLockMode(3);
    VRefPtr<CDBZqQueryResult> result = Adopt(fItems->Query(query.Get(), Ctx(0), options.Get(), nullptr));
    ASSERT_TRUE(result);
    EXPECT_EQ(IDs(result->GetSelection()), (std::vector<DBZqRecordID>{0, 1, 2, 4}));
    ASSERT_NE(result->GetLockedSet(), nullptr);
    EXPECT_EQ(result->GetLockedSet()->CountRecords(), 1);
    EXPECT_TRUE(result->GetLockedSet()->IsOn(1));
    // The others are now held by the querying context.
    EXPECT_EQ(fItems->WhoLocked(2, Ctx(1), nullptr), 1);
    VRefPtr<CDBZqRecord> other = Adopt(fItems->LoadRecord(2, DBZQ_LOCK_FOR_WRITING, Ctx(1)));
    EXPECT_TRUE(other->IsReadOnly());
    other = nullptr;
    // Released with the result and its selection.
    result = nullptr;
    EXPECT_EQ(fItems->WhoLocked(2, Ctx(1), nullptr), 0);
}

TEST_F(QueryTest, IndexLookupsAndScans) {
    VError err = VE_OK;
    EXPECT_EQ(fNameIndex->FindFirstKey(Text("abc@"), Ctx(), &err), 0);
    EXPECT_EQ(err, VE_OK);
    EXPECT_EQ(fNameIndex->FindFirstKey(Text("CAFE"), Ctx(), &err), 4);
    {
        StErrorContextInstaller errors(false, true);
        EXPECT_EQ(fNameIndex->FindFirstKey(Text("a@c"), Ctx(), &err), kDBZqNoRecordID);
        EXPECT_EQ(err, VE_DBZQ_INVALID_ARGUMENT);
    }
    VRefPtr<CDBZqQueryOptions> options = Adopt(fBase->NewQueryOptions());
    options->SetLimit(3);
    VRefPtr<CDBZqQueryResult> result = Adopt(fNumberIndex->Scan(Ctx(), false, options.Get(), nullptr));
    ASSERT_TRUE(result);
    EXPECT_EQ(IDs(result->GetSelection()), (std::vector<DBZqRecordID>{4, 2, 1}));
    result = Adopt(fNumberIndex->Scan(Ctx(), true, nullptr, nullptr));
    EXPECT_EQ(IDs(result->GetSelection()), (std::vector<DBZqRecordID>{3, 5, 0, 1, 2, 4}));
    // Inside a transaction the scan sees the context's own changes.
    ASSERT_EQ(Ctx()->StartTransaction(), VE_OK);
    DBZqRecordID added = Add({"top", 50, {}, {}, {}, {}});
    result = Adopt(fNumberIndex->Scan(Ctx(), false, options.Get(), nullptr));
    EXPECT_EQ(IDs(result->GetSelection()), (std::vector<DBZqRecordID>{added, 4, 2}));
    result = Adopt(fNumberIndex->Scan(Ctx(1), false, options.Get(), nullptr));
    EXPECT_EQ(IDs(result->GetSelection()), (std::vector<DBZqRecordID>{4, 2, 1}));
    ASSERT_EQ(Ctx()->RollbackTransaction(), VE_OK);
}

TEST_F(QueryTest, ExpressionsAreCalledBackOutsideTheEngineLock) {
    // The expression loads another record of its table and lets another thread count records.
    auto expression = Adopt(new TestExpression([&](CDBZqBaseContext* inContext, CDBZqRecord* inRecord, VError&) {
        VRefPtr<CDBZqRecord> other = Adopt(fItems->LoadRecord(0, DBZQ_LOCK_READ_ONLY, inContext));
        int32_t counted = -1;
        std::thread thread([&]() { counted = fItems->CountRecords(Ctx(1)); });
        thread.join();
        return other && counted == 6 && inRecord->GetFieldValue(kNumber)->GetLong() > 4;
    }));
    VRefPtr<CDBZqQuery> query = Adopt(fItems->NewQuery());
    ASSERT_EQ(query->AddCriterion(Field(kNumber).Get(), 24, Long(0)), VE_OK);
    query->AddConjunction(DBZQ_AND);
    ASSERT_EQ(query->AddExpression(expression.Get()), VE_OK);
    EXPECT_EQ(Find(query.Get()), (std::vector<DBZqRecordID>{1, 2, 4}));

    // An error of the callback stops the query and comes back.
    const VError failure = MakeVError(MakeOsType("ZqRT"), -1);
    auto failing = Adopt(new TestExpression([&](CDBZqBaseContext*, CDBZqRecord*, VError& outError) {
        outError = failure;
        return false;
    }));
    query = Adopt(fItems->NewQuery());
    ASSERT_EQ(query->AddExpression(failing.Get()), VE_OK);
    VError err = VE_OK;
    EXPECT_EQ(fItems->Query(query.Get(), Ctx(), nullptr, nullptr, &err), nullptr);
    EXPECT_EQ(err, failure);
    EXPECT_EQ(failing->fCalls, 1);

    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(query->AddExpression(failing.Get(), 2), VE_DBZQ_NOT_AVAILABLE);
}

}  // namespace
