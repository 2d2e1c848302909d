#include "SetOperations.h"
#include "SetsTestSupport.h"
#include "VNamedSelection.h"

namespace sets_test {

TEST_F(SetsTest, ACutSelectionIsUsedOnceACopiedOneAgainAndAgain) {
    const std::vector<int32_t> ids = AddRecords(kItems, 3);
    Table(kItems)->SetDBZqSelection(Selection(kItems, {ids[2], ids[0], ids[1]}).Get());
    Table(kItems)->GotoSelectedRecord(2, 0);
    EXPECT_EQ(sel_creselect(fContext.Get(), VString("copy"), kItems), 0);
    EXPECT_EQ(sel_moveselect(fContext.Get(), VString("cut"), kItems), 0);
    EXPECT_EQ(Table(kItems)->GetDBZqSelection(), nullptr);

    EXPECT_EQ(sel_useselect(fContext.Get(), VString("cut"), true), 0);
    EXPECT_EQ(Records(Table(kItems)->GetDBZqSelection()), (std::vector<int32_t>{ids[2], ids[0], ids[1]}));
    EXPECT_EQ(Table(kItems)->GetCurrentLoadedRecordNumber(), ids[1]);  // the stored position
    EXPECT_EQ(sel_useselect(fContext.Get(), VString("cut"), true), kNamedSelectionNotFound);

    for (int use = 0; use < 2; ++use) {
        Table(kItems)->SetDBZqSelection(nullptr);
        EXPECT_EQ(sel_useselect(fContext.Get(), VString("copy"), false), 0) << use;
        EXPECT_EQ(Records(Table(kItems)->GetDBZqSelection()), (std::vector<int32_t>{ids[2], ids[0], ids[1]}));
    }
    // Each use installs a clone: changing the table's selection leaves the named one as it was.
    Table(kItems)->GetDBZqSelection()->Reduce(1);
    VRefPtr<VNamedSelection> copy = Adopt(sel_GetNamedSelection(fContext.Get(), VString("copy")));
    EXPECT_EQ(copy->Count(), 3);

    EXPECT_EQ(sel_supselect(fContext.Get(), VString("copy")), 0);
    EXPECT_EQ(sel_supselect(fContext.Get(), VString("copy")), kNamedSelectionNotDeleted);
    EXPECT_EQ(sel_supselect(fContext.Get(), VString("<>never")), kNamedSelectionNotDeleted);
    EXPECT_EQ(sel_useselect(fContext.Get(), VString("copy"), true), kNamedSelectionNotFound);
}

TEST_F(SetsTest, NamedSelectionsOfEmptyTablesPositionsAndRecordNumbers) {
    const std::vector<int32_t> ids = AddRecords(kItems, 2);
    // No current selection: an empty named selection.
    EXPECT_EQ(sel_creselect(fContext.Get(), VString("<>empty"), kItems), 0);
    VRefPtr<VNamedSelection> empty = Adopt(sel_GetNamedSelection(fContext.Get(), VString("\xE2\x97\x8A" "empty")));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_EQ(empty->GetPosition(), -1);

    EXPECT_EQ(sel_creselect(fContext.Get(), VString("given"), kItems, nullptr, 0, false), kSetNoMemory);
    VRefPtr<CDBZqSelection> given = Selection(kItems, {ids[1], ids[0]});
    EXPECT_EQ(sel_creselect(fContext.Get(), VString("given"), kItems, given.Get(), -1, false), 0);
    VRefPtr<VNamedSelection> named = Adopt(sel_GetNamedSelection(fContext.Get(), VString("given")));
    EXPECT_EQ(named->GetDBZqSelection(), given.Get());  // shared, not copied
    struct Case {
        int32_t fPosition;
        VDBBaseContext* fContext;
        int32_t fRecord;
    } cases[] = {{0, fBaseContext.Get(), ids[1]}, {1, fBaseContext.Get(), ids[0]}, {2, fBaseContext.Get(), -1},
                 {-1, fBaseContext.Get(), -1},    {0, nullptr, -1}};
    for (const Case& c : cases) EXPECT_EQ(named->GetRecordNumber(c.fPosition, c.fContext), c.fRecord) << c.fPosition;
    int32_t records[3] = {-7, -7, -7};
    named->FillArray(fBaseContext.Get(), records, 3);
    EXPECT_EQ(records[1], ids[0]);
    EXPECT_EQ(records[2], -7);

    // A stored position of -1 goes to the first record.
    EXPECT_EQ(sel_useselect(fContext.Get(), VString("given"), true), 0);
    EXPECT_EQ(Table(kItems)->GetCurrentLoadedRecordNumber(), ids[1]);

    // Taking the selection out leaves an empty one behind and moves the stamp.
    const uint32_t stamp = named->GetStamp();
    VRefPtr<CDBZqSelection> taken = Adopt(named->ForgetDBZqSelection());
    EXPECT_EQ(taken.Get(), given.Get());
    EXPECT_EQ(named->Count(), 0);
    EXPECT_EQ(named->GetStamp(), stamp + 1);

    VNamedSelectionList* list = GetNamedSelectionList(fContext.Get(), false);
    ASSERT_NE(list, nullptr);
    std::vector<VString> names{VString("first")};
    list->GetNames(names);
    EXPECT_EQ(names.size(), 2u);  // appended
    const uint32_t changes = list->GetChangeStamp();
    list->SetNamedSelection(named.Get());  // the same object again: no change
    EXPECT_EQ(list->GetChangeStamp(), changes);
}

}  // namespace sets_test
