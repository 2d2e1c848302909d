// Sets and selections, and the jobs over a selection: stamps, deleted records keeping their
// place, set algebra, stream forms, deletion with records locked elsewhere, sorts, statistics,
// distinct values, and columns copied out and back in.
#include "DBZqCollectionTestSupport.h"
#include "nuxo/VPtrStream.h"

using namespace nuxo;
using namespace dbzq_test;

namespace {

class SelectionTest : public CollectionTest {
protected:
    void SetUp() override {
        CollectionTest::SetUp();
        Add({"b", 3, 1.0, true, {}, {}});     // 0
        Add({"A", 5, 2.0, false, {}, {}});    // 1
        Add({"a", 7, {}, {}, {}, {}});        // 2
        Add({{}, {}, 3.0, {}, {}, {}});       // 3
        Add({"c", 10, 4.0, true, {}, {}});    // 4
        Add({"é", 0, {}, {}, {}, {}});        // 5
    }

    VRefPtr<CDBZqSelection> All() { return Adopt(fItems->SelectAllRecords(Ctx(), true, nullptr)); }
};

TEST_F(SelectionTest, StampsMoveWithContentAndOrderOnly) {
    VRefPtr<CDBZqSelection> selection = All();
    ASSERT_EQ(selection->GetCount(), 6);
    int32_t stamp = selection->GetStamp();
    auto changed = [&](const char* inWhat, bool inExpected) {
        EXPECT_EQ(selection->GetStamp() != stamp, inExpected) << inWhat;
        stamp = selection->GetStamp();
    };
    selection->Reduce(10);
    changed("reduce to more than it holds", false);
    selection->Reduce(5);
    changed("reduce", true);
    selection->FillWithIDs({0, 1, 2, 3, 4});
    changed("fill with the same ids", false);
    selection->FillWithIDs({4, 3});
    changed("fill", true);
    VRefPtr<CDBZqSortingCriteria> byNumber = Adopt(fItems->NewSortingCriteria());
    byNumber->AddField(Field(kNumber).Get(), true);
    selection->Sort(*byNumber, Ctx(), nullptr, false);
    changed("sort that reorders", true);
    selection->Sort(*byNumber, Ctx(), nullptr, false);
    changed("sort of a sorted selection", false);
    selection->AddRecord(1);
    changed("add", true);
    selection->RemoveAtPos0(0);
    changed("remove at a position", true);
    CDBZqSelection* object = selection.Get();
    selection->BecomeSingle(2);
    changed("become single", true);
    EXPECT_EQ(selection.Get(), object);
    EXPECT_EQ(IDs(selection.Get()), (std::vector<DBZqRecordID>{2}));
    selection->BecomeSingle(2);
    changed("become the same single", false);
    VRefPtr<CDBZqSet> none = Adopt(fItems->NewSet());
    selection->RemoveSet(*none);
    changed("remove an empty set", false);

    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(selection->FillWithIDs({1, 600}), VE_DBZQ_NO_SUCH_RECORD);
    EXPECT_EQ(selection->AddRecord(-5), VE_DBZQ_NO_SUCH_RECORD);
    changed("refused fills", false);
    EXPECT_EQ(IDs(selection.Get()), (std::vector<DBZqRecordID>{2}));
}

TEST_F(SelectionTest, PositionsAndDeletedRecords) {
    VRefPtr<CDBZqSelection> selection = All();
    EXPECT_EQ(selection->GetRecordID(1), 0);
    EXPECT_EQ(selection->GetRecordID(6), 5);
    EXPECT_EQ(selection->GetRecordID(0), -1);
    EXPECT_EQ(selection->GetRecordID(7), -1);
    EXPECT_EQ(selection->FindRecordPos0(3), 3);
    EXPECT_EQ(selection->FindRecordPos0(42), -1);
    ASSERT_EQ(fItems->DeleteRecord(1, Ctx()), VE_OK);
    EXPECT_EQ(selection->GetRecordID(2), 1);
    StErrorContextInstaller errors(false, true);
    VError err = VE_OK;
    EXPECT_EQ(fItems->LoadRecord(selection->GetRecordID(2), DBZQ_LOCK_READ_ONLY, Ctx(), &err), nullptr);
    EXPECT_EQ(err, VE_DBZQ_NO_SUCH_RECORD);
    // A deleted id was given out: a selection may still name it.
    VRefPtr<CDBZqSelection> other = Adopt(fItems->NewSelection());
    EXPECT_EQ(other->FillWithIDs({1, 0}), VE_OK);
    VRefPtr<CDBZqSet> between = Adopt(selection->NewSetBetween(2, 4));
    EXPECT_EQ(between->CountRecords(), 3);
    EXPECT_TRUE(between->IsOn(1) && between->IsOn(2) && between->IsOn(3));
}

TEST_F(SelectionTest, SetAlgebra) {
    VRefPtr<CDBZqSet> set = Adopt(fItems->NewSet());
    VRefPtr<CDBZqSet> other = Adopt(fItems->NewSet());
    ASSERT_EQ(set->FillWithIDs({1, 2}), VE_OK);
    ASSERT_EQ(other->FillWithIDs({0, 1, 3, 130}), VE_OK);
    EXPECT_EQ(other->GetSize(), 131);
    EXPECT_EQ(other->FindNextRecord(0), 0);
    EXPECT_EQ(other->FindNextRecord(4), 130);
    EXPECT_EQ(other->FindNextRecord(131), -1);
    // Resize to the other's size, invert, and: the other minus this.
    ASSERT_EQ(set->Resize(other->GetSize()), VE_OK);
    set->Invert();
    ASSERT_EQ(set->And(*other), VE_OK);
    set->TidyUp();
    VRefPtr<CDBZqSelection> listed = Adopt(set->NewSelection());
    EXPECT_EQ(IDs(listed.Get()), (std::vector<DBZqRecordID>{0, 3, 130}));
    ASSERT_EQ(set->Or(*other), VE_OK);
    EXPECT_EQ(set->CountRecords(), 4);
    ASSERT_EQ(set->Minus(*set), VE_OK);
    EXPECT_EQ(set->CountRecords(), 0);
    // Invert flips only within the size; set and clear single bits.
    ASSERT_EQ(set->Resize(3), VE_OK);
    set->Invert();
    EXPECT_EQ(set->CountRecords(), 3);
    set->SetRecord(1, false);
    set->SetRecord(70, true);
    EXPECT_EQ(set->GetSize(), 71);
    listed = Adopt(set->NewSelection());
    EXPECT_EQ(IDs(listed.Get()), (std::vector<DBZqRecordID>{0, 2, 70}));
    const uint8_t bits[] = {0x05, 0x80};
    ASSERT_EQ(set->FillWithBits(bits, 16), VE_OK);
    listed = Adopt(set->NewSelection());
    EXPECT_EQ(IDs(listed.Get()), (std::vector<DBZqRecordID>{0, 2, 15}));
    VRefPtr<CDBZqSet> copy = Adopt(set->Clone());
    set->SetAll(false);
    EXPECT_EQ(copy->CountRecords(), 3);
}

TEST_F(SelectionTest, StreamFormsRoundTripAndRefuseDamage) {
    VRefPtr<CDBZqSelection> selection = Adopt(fItems->NewSelection());
    ASSERT_EQ(selection->FillWithIDs({4, 0, 4, 2}), VE_OK);
    VRefPtr<CDBZqSet> set = Adopt(selection->NewSet());
    VPtrStream stream;
    stream.OpenWriting();
    ASSERT_EQ(selection->WriteToStream(stream), VE_OK);
    ASSERT_EQ(set->WriteToStream(stream), VE_OK);
    stream.CloseWriting();
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(stream.GetDataPtr()),
                               static_cast<const uint8_t*>(stream.GetDataPtr()) + stream.GetDataSize());
    {
        VConstPtrStream reader(bytes.data(), bytes.size());
        reader.OpenReading();
        VRefPtr<CDBZqSelection> back = Adopt(fBase->ReadSelectionFromStream(reader, fItems.Get(), Ctx()));
        VRefPtr<CDBZqSet> setBack = Adopt(fBase->ReadSetFromStream(reader, fItems.Get(), Ctx()));
        ASSERT_TRUE(back && setBack);
        EXPECT_EQ(IDs(back.Get()), (std::vector<DBZqRecordID>{4, 0, 4, 2}));
        EXPECT_EQ(setBack->CountRecords(), 3);
        EXPECT_TRUE(setBack->IsOn(0) && setBack->IsOn(2) && setBack->IsOn(4));
    }
    StErrorContextInstaller errors(false, true);
    // Cut short, or counting more ids than there are bytes.
    for (size_t cut : {size_t(0), size_t(5), size_t(13), size_t(20)}) {
        VConstPtrStream reader(bytes.data(), cut);
        reader.OpenReading();
        VError err = VE_OK;
        EXPECT_EQ(fBase->ReadSelectionFromStream(reader, fItems.Get(), Ctx(), &err), nullptr) << cut;
        EXPECT_EQ(err, VE_DBZQ_INVALID_ARGUMENT);
    }
    std::vector<uint8_t> huge = bytes;
    huge[8] = 0xFF;  // the count
    huge[9] = 0xFF;
    huge[10] = 0xFF;
    huge[11] = 0x7F;
    VConstPtrStream reader(huge.data(), huge.size());
    reader.OpenReading();
    VError err = VE_OK;
    EXPECT_EQ(fBase->ReadSelectionFromStream(reader, fItems.Get(), Ctx(), &err), nullptr);
    EXPECT_EQ(err, VE_DBZQ_INVALID_ARGUMENT);
    // An id the table never gave out.
    VRefPtr<CDBZqSet> far = Adopt(fItems->NewSet());
    far->SetRecord(5000, true);
    VPtrStream farStream;
    farStream.OpenWriting();
    far->WriteToStream(farStream);
    farStream.CloseWriting();
    VConstPtrStream farReader(farStream.GetDataPtr(), farStream.GetDataSize());
    farReader.OpenReading();
    EXPECT_EQ(fBase->ReadSetFromStream(farReader, fItems.Get(), Ctx(), &err), nullptr);
    EXPECT_EQ(err, VE_DBZQ_NO_SUCH_RECORD);
}

TEST_F(SelectionTest, DeletingLeavesRecordsLockedElsewhere) {
    VRefPtr<CDBZqRecord> held = Adopt(fItems->LoadRecord(2, DBZQ_LOCK_FOR_WRITING, Ctx(1)));
    VRefPtr<CDBZqSelection> selection = All();
    VRefPtr<CDBZqSet> locked = Adopt(fItems->NewSet());
    ASSERT_EQ(fItems->DeleteRecord(3, Ctx()), VE_OK);  // already gone: passed over
    ASSERT_EQ(selection->DeleteRecords(Ctx(), locked.Get(), nullptr), VE_OK);
    EXPECT_EQ(locked->CountRecords(), 1);
    EXPECT_TRUE(locked->IsOn(2));
    EXPECT_EQ(fItems->CountRecords(Ctx()), 1);
    EXPECT_EQ(selection->GetCount(), 6);
}

TEST_F(SelectionTest, SortsAreStableWithNullsFirst) {
    VRefPtr<CDBZqSelection> selection = All();
    auto sorted = [&](std::function<void(CDBZqSortingCriteria*)> inKeys, bool inGeneral = false) {
        VRefPtr<CDBZqSortingCriteria> criteria = Adopt(fItems->NewSortingCriteria());
        inKeys(criteria.Get());
        VRefPtr<CDBZqSelection> copy = Adopt(selection->Clone());
        EXPECT_EQ(copy->Sort(*criteria, Ctx(), nullptr, inGeneral), VE_OK);
        return IDs(copy.Get());
    };
    EXPECT_EQ(sorted([&](CDBZqSortingCriteria* c) { c->AddField(Field(kNumber).Get(), true); }),
              (std::vector<DBZqRecordID>{3, 5, 0, 1, 2, 4}));
    EXPECT_EQ(sorted([&](CDBZqSortingCriteria* c) { c->AddField(Field(kNumber).Get(), false); }),
              (std::vector<DBZqRecordID>{4, 2, 1, 0, 5, 3}));
    // Equal keys keep their order: "A" and "a" are equal to the collator, so are "é" and "e".
    EXPECT_EQ(sorted([&](CDBZqSortingCriteria* c) { c->AddField(Field(kName).Get(), true); }),
              (std::vector<DBZqRecordID>{3, 1, 2, 0, 4, 5}));
    EXPECT_EQ(sorted([&](CDBZqSortingCriteria* c) {
                  c->AddField(Field(kFlag).Get(), true);
                  c->AddField(Field(kReal).Get(), false);
              }),
              (std::vector<DBZqRecordID>{3, 2, 5, 1, 4, 0}));
    // An expression key: the number's negation, through the general sort only.
    auto negated = Adopt(new TestExpression(nullptr, [](CDBZqBaseContext*, CDBZqRecord* inRecord, VError&) {
        VValueSingle* number = inRecord->GetFieldValue(kNumber);
        auto* value = new VLong;
        if (number->IsNull())
            value->SetNull(true);
        else
            value->FromLong(-number->GetLong());
        return static_cast<VValueSingle*>(value);
    }));
    EXPECT_EQ(sorted([&](CDBZqSortingCriteria* c) { c->AddExpression(negated.Get(), true); }, true),
              (std::vector<DBZqRecordID>{3, 4, 2, 1, 0, 5}));
    StErrorContextInstaller errors(false, true);
    VRefPtr<CDBZqSortingCriteria> criteria = Adopt(fItems->NewSortingCriteria());
    criteria->AddExpression(negated.Get(), true);
    EXPECT_EQ(selection->Sort(*criteria, Ctx(), nullptr, false), VE_DBZQ_INVALID_ARGUMENT);
}

TEST_F(SelectionTest, Statistics) {
    VRefPtr<CDBZqSelection> selection = All();  // reals 1, 2, null, 3, 4, null
    auto statistic = [&](CDBZqSelection* inSelection, int32_t inCode) {
        return std::unique_ptr<VValueSingle>(
            fItems->ComputeStatistic(inSelection, Field(kReal).Get(), inCode, Ctx(), nullptr));
    };
    EXPECT_DOUBLE_EQ(statistic(selection.Get(), DBZQ_STAT_SUM)->GetReal(), 10);
    EXPECT_DOUBLE_EQ(statistic(selection.Get(), DBZQ_STAT_AVERAGE)->GetReal(), 2.5);
    EXPECT_DOUBLE_EQ(statistic(selection.Get(), DBZQ_STAT_MINIMUM)->GetReal(), 1);
    EXPECT_DOUBLE_EQ(statistic(selection.Get(), DBZQ_STAT_MAXIMUM)->GetReal(), 4);
    EXPECT_EQ(statistic(selection.Get(), DBZQ_STAT_COUNT)->GetLong(), 4);
    EXPECT_DOUBLE_EQ(statistic(selection.Get(), DBZQ_STAT_SUM_OF_SQUARES)->GetReal(), 30);
    VRefPtr<CDBZqSelection> empty = Adopt(fItems->NewSelection());
    EXPECT_DOUBLE_EQ(statistic(empty.Get(), DBZQ_STAT_SUM)->GetReal(), 0);
    EXPECT_DOUBLE_EQ(statistic(empty.Get(), DBZQ_STAT_AVERAGE)->GetReal(), 0);
    EXPECT_EQ(statistic(empty.Get(), DBZQ_STAT_COUNT)->GetLong(), 0);
    VError err = 1;
    EXPECT_EQ(fItems->ComputeStatistic(empty.Get(), Field(kReal).Get(), DBZQ_STAT_MINIMUM, Ctx(), nullptr, &err), nullptr);
    EXPECT_EQ(err, VE_OK);
    EXPECT_EQ(statistic(empty.Get(), DBZQ_STAT_MAXIMUM), nullptr);
    // The minimum of texts by the collator; no sum of texts.
    std::unique_ptr<VValueSingle> first(fItems->ComputeStatistic(selection.Get(), Field(kName).Get(), DBZQ_STAT_MINIMUM, Ctx(), nullptr));
    VString text;
    first->GetString(text);
    EXPECT_TRUE(text.EqualToStringRaw(VString("A")));
    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(fItems->ComputeStatistic(selection.Get(), Field(kName).Get(), DBZQ_STAT_SUM, Ctx(), nullptr, &err), nullptr);
    EXPECT_EQ(err, VE_DBZQ_INVALID_ARGUMENT);
}

TEST_F(SelectionTest, DistinctValuesAndColumns) {
    VRefPtr<CDBZqSelection> selection = Adopt(fItems->NewSelection());
    ASSERT_EQ(selection->FillWithIDs({0, 1, 2, 3}), VE_OK);  // "b", "A", "a", null
    auto values = Adopt(new TestColumns({Field(kName).Get()}));
    auto counts = Adopt(new TestColumns({Field(kName).Get()}));
    ASSERT_EQ(selection->GetDistinctValues(*values, Ctx(), nullptr, counts.Get()), VE_OK);
    EXPECT_EQ(values->Texts(1), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(counts->Texts(1), (std::vector<std::string>{"2", "1"}));

    // Positions 2 to 3, a column of names and one of ids.
    auto columns = Adopt(new TestColumns({Field(kName).Get(), nullptr}));
    ASSERT_EQ(selection->ToArrays(*columns, Ctx(), 2, 3, nullptr), VE_OK);
    EXPECT_EQ(columns->Texts(1), (std::vector<std::string>{"A", "a"}));
    EXPECT_EQ(columns->Texts(2), (std::vector<std::string>{"1", "2"}));
    ASSERT_EQ(selection->ToArrays(*columns, Ctx(), 3, 99, nullptr), VE_OK);
    EXPECT_EQ(columns->Texts(2), (std::vector<std::string>{"2", "3"}));
}

TEST_F(SelectionTest, FromArraysChangesCreatesAndReportsLocks) {
    VRefPtr<CDBZqSelection> selection = Adopt(fItems->NewSelection());
    ASSERT_EQ(selection->FillWithIDs({0, 1, 2}), VE_OK);
    auto columns = Adopt(new TestColumns({Field(kName).Get(), Field(kNumber).Get()}));
    std::vector<std::unique_ptr<VValueSingle>> names, numbers;
    for (int i = 0; i < 5; ++i) {
        names.emplace_back(new VString(("row" + std::to_string(i)).c_str()));
        numbers.emplace_back(new VLong(Long(100 + i)));
    }
    columns->Put(1, std::move(names));
    columns->Put(2, std::move(numbers));
    VRefPtr<CDBZqRecord> held = Adopt(fItems->LoadRecord(1, DBZQ_LOCK_FOR_WRITING, Ctx(1)));
    CDBZqSet* lockedOut = nullptr;
    int32_t stamp = selection->GetStamp();
    ASSERT_EQ(selection->FromArrays(*columns, Ctx(), true, false, &lockedOut, nullptr), VE_OK);
    VRefPtr<CDBZqSet> locked = Adopt(lockedOut);
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->CountRecords(), 1);
    EXPECT_TRUE(locked->IsOn(1));
    EXPECT_NE(selection->GetStamp(), stamp);
    ASSERT_EQ(selection->GetCount(), 5);
    held = nullptr;
    auto back = Adopt(new TestColumns({Field(kName).Get(), Field(kNumber).Get()}));
    ASSERT_EQ(selection->ToArrays(*back, Ctx(), 1, 5, nullptr), VE_OK);
    EXPECT_EQ(back->Texts(1), (std::vector<std::string>{"row0", "A", "row2", "row3", "row4"}));
    EXPECT_EQ(back->Texts(2), (std::vector<std::string>{"100", "5", "102", "103", "104"}));
    EXPECT_EQ(fItems->CountRecords(Ctx()), 8);

    // Fewer rows than records, deleting the rest.
    back->SetCollectionSize(2, true);
    ASSERT_EQ(selection->FromArrays(*back, Ctx(), true, true, nullptr, nullptr), VE_OK);
    EXPECT_EQ(selection->GetCount(), 2);
    EXPECT_EQ(fItems->CountRecords(Ctx()), 5);
}

}  // namespace
