#include <atomic>

#include "SetOperations.h"
#include "SetsTestSupport.h"
#include "VNamedSelection.h"
#include "VNamedSet.h"
#include "nuxo/VTask.h"

namespace sets_test {

TEST_F(SetsTest, NamesDecodeToTheirScopeLocallyAndOnAClient) {
    struct Case {
        const char* fName;
        bool fRemote;
        ENamedSetRange fScope;
        const char* fPlain;
    } cases[] = {
        {"$a", false, kNamedSetProcess, "$a"},   {"$a", true, kNamedSetClient, "a"},
        {"<>a", false, kNamedSetInterprocess, "a"}, {"<>a", true, kNamedSetInterprocess, "a"},
        {"\xE2\x97\x8A" "a", false, kNamedSetInterprocess, "a"},
        {"UserSet", false, kNamedSetClient, "UserSet"}, {"UserSet", true, kNamedSetClient, "UserSet"},
        {"a", false, kNamedSetProcess, "a"},     {"a", true, kNamedSetProcess, "a"},
        {"", true, kNamedSetProcess, ""},        {"<", false, kNamedSetProcess, "<"},
    };
    for (const Case& c : cases) {
        fDatabase->fRemote = c.fRemote;
        VString plain("junk");
        VString name(c.fName);
        EXPECT_EQ(ens_GetRangeFromDecoratedName(fContext.Get(), name, &plain), c.fScope) << c.fName << c.fRemote;
        EXPECT_TRUE(plain.EqualToStringRaw(VString(c.fPlain))) << c.fName << c.fRemote;
        EXPECT_EQ(IsServerProcessScope(fContext.Get(), c.fScope), c.fRemote && c.fScope == kNamedSetProcess);
    }
    // A named selection gives "UserSet" no meaning.
    EXPECT_EQ(sel_GetRangeFromDecoratedName(fContext.Get(), VString("UserSet")), kNamedSetProcess);
}

TEST_F(SetsTest, PlainNamesEncodeByScope) {
    struct Case {
        int32_t fScope;
        const char* fPlain;
        const char* fSet;
        const char* fSelection;
    } cases[] = {
        {3, "UserSet", "UserSet", "$UserSet"}, {3, "a", "$a", "$a"}, {2, "a", "<>a", "<>a"},
        {1, "a", "a", "a"},                   {4, "a", "untouched", "untouched"},
    };
    for (const Case& c : cases) {
        VString set("untouched"), selection("untouched");
        ens_GetDecoratedName(c.fScope, VString(c.fPlain), set);
        sel_GetDecoratedName(c.fScope, VString(c.fPlain), selection);
        EXPECT_TRUE(set.EqualToStringRaw(VString(c.fSet))) << c.fScope << c.fPlain;
        EXPECT_TRUE(selection.EqualToStringRaw(VString(c.fSelection))) << c.fScope << c.fPlain;
    }
}

TEST_F(SetsTest, StampsStartFromTheSequenceAndCountChanges) {
    VNamedSet::sSequence = 0;
    VRefPtr<VNamedSet> set = Adopt(VNamedSet::Create(kItems, VString("s")));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->GetStamp(), 1u << 16);
    set->Set(3);
    EXPECT_EQ(set->GetStamp(), (1u << 16) + 1);
    VRefPtr<VNamedSet> clone = Adopt(set->Clone(VString("c")));
    EXPECT_EQ(clone->GetStamp(), 2u << 16);
    EXPECT_EQ(Members(clone->GetDBZqSet()), std::vector<int32_t>{3});
    EXPECT_EQ(set->Next(0), 3);
    EXPECT_FALSE(VNamedSet::Create(9, VString("none")));  // no such table
}

TEST_F(SetsTest, CombinationsWithNoOperandOrWithThemselves) {
    VRefPtr<VNamedSet> set = Adopt(new VNamedSet(kItems, VString("s"), EngineSet(kItems, {1, 4}).Get(), 4, 1));
    const uint32_t stamp = set->GetStamp();
    EXPECT_EQ(set->And(nullptr), nuxo::VE_INVALID_PARAMETER);
    EXPECT_EQ(set->Or(static_cast<VNamedSet*>(nullptr)), nuxo::VE_INVALID_PARAMETER);
    EXPECT_EQ(set->InvertedMinus(nullptr), nuxo::VE_INVALID_PARAMETER);
    EXPECT_EQ(set->GetStamp(), stamp);
    EXPECT_EQ(set->GetPositionHint(), 1);

    EXPECT_EQ(set->And(set.Get()), nuxo::VE_OK);
    EXPECT_EQ(set->GetPositionHint(), 1);  // And keeps the hint
    EXPECT_EQ(set->Or(set.Get()), nuxo::VE_OK);
    EXPECT_EQ(set->GetPositionHint(), -1);  // Or clears it
    EXPECT_EQ(Members(set->GetDBZqSet()), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(set->Minus(set.Get()), nuxo::VE_OK);
    EXPECT_EQ(set->Count(), 0);

    // other AND NOT this
    VRefPtr<VNamedSet> a = Adopt(new VNamedSet(kItems, VString("a"), EngineSet(kItems, {1, 2, 70}).Get(), -1, -1));
    VRefPtr<VNamedSet> b = Adopt(new VNamedSet(kItems, VString("b"), EngineSet(kItems, {2}).Get(), -1, -1));
    EXPECT_EQ(b->InvertedMinus(a.Get()), nuxo::VE_OK);
    EXPECT_EQ(Members(b->GetDBZqSet()), (std::vector<int32_t>{1, 70}));
}

TEST_F(SetsTest, ListsReplaceDeleteAndNameTheirSets) {
    VNamedSetList list(true);
    VRefPtr<VNamedSet> first = Adopt(VNamedSet::Create(kItems, VString("Été")));
    list.SetNamedSet(first.Get());
    EXPECT_NE(first->GetLock(), nullptr);  // a shared list gives its sets a lock
    VRefPtr<VNamedSet> second = Adopt(VNamedSet::Create(kItems, VString("ete")));
    list.SetNamedSet(second.Get());  // the same name, diacritics aside: replaced
    VRefPtr<VNamedSet> found = Adopt(list.GetNamedSet(VString("ETE")));
    EXPECT_EQ(found.Get(), second.Get());
    first->Set(1);  // the replaced set still works for whoever holds it
    EXPECT_EQ(first->Count(), 1);

    const uint32_t stamp = list.GetChangeStamp();
    EXPECT_FALSE(list.DeleteNamedSet(VString("missing")));
    EXPECT_EQ(list.GetChangeStamp(), stamp + 1);
    std::vector<VString> names{VString("left over")};
    list.GetNames(names);
    ASSERT_EQ(names.size(), 1u);  // replaced, not appended
    EXPECT_TRUE(list.DeleteNamedSet(VString("Ete")));
    EXPECT_NE(second->GetLock(), nullptr);  // kept after removal

    EXPECT_EQ(list.GetServerSetTableNo(VString("s")), 0);
    list.SetServerSetTableNo(VString("s"), 2);
    EXPECT_EQ(list.GetServerSetTableNo(VString("S")), 2);
}

TEST_F(SetsTest, ProcessAndInterprocessListsAreKeptByContextAndRoot) {
    EXPECT_EQ(GetNamedSetList(fContext.Get(), false), nullptr);
    VNamedSetList* process = GetNamedSetList(fContext.Get(), true);
    ASSERT_NE(process, nullptr);
    EXPECT_FALSE(process->IsShared());
    VNamedSetList* shared = GetNamedSetList(fRoot.Get(), true);
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->IsShared());

    VRefPtr<VDBLanguageContext> other = NewProcess();
    EXPECT_EQ(GetNamedSetList(other.Get(), false), nullptr);
    EXPECT_EQ(GetNamedSetList(other->GetRoot(), false), shared);
    EXPECT_EQ(ens_createemptyset(fContext.Get(), VString("<>all"), kItems), 0);
    EXPECT_EQ(ens_createemptyset(fContext.Get(), VString("mine"), kItems), 0);
    EXPECT_EQ(ens_cardinal(other.Get(), VString("\xE2\x97\x8A" "all")), 0);
    EXPECT_EQ(ens_cardinal(other.Get(), VString("mine")), kSetNotFound);
    EXPECT_NE(GetNamedSelectionList(fRoot.Get(), true), nullptr);
}

TEST_F(SetsTest, CreatingCountingAndTestingSetsLocally) {
    const std::vector<int32_t> ids = AddRecords(kItems, 4);
    int32_t count = -5;
    EXPECT_EQ(ens_cardinal(fContext.Get(), VString("none"), &count), kSetNotFound);
    EXPECT_EQ(count, 0);

    // The engine set is shared, not copied.
    VRefPtr<CDBZqSet> engine = EngineSet(kItems, {ids[1], ids[3]});
    EXPECT_EQ(ens_createset(fContext.Get(), VString("A"), kItems, engine.Get(), ids[3], 1), 0);
    VRefPtr<VNamedSet> a = Adopt(ens_GetNamedSet(fContext.Get(), VString("A")));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetDBZqSet(), engine.Get());
    EXPECT_EQ(ens_cardinal(fContext.Get(), VString("A"), &count), 0);
    EXPECT_EQ(count, 2);

    EXPECT_EQ(ens_addtoset(fContext.Get(), VString("A"), kOthers, ids[0], true), kSetOtherTable);
    EXPECT_EQ(ens_addtoset(fContext.Get(), VString("B"), kItems, ids[0], true), kSetNotFound);
    EXPECT_EQ(ens_addtoset(fContext.Get(), VString("A"), kItems, ids[0], true), 0);
    EXPECT_EQ(ens_addtoset(fContext.Get(), VString("A"), kItems, ids[1], false), 0);
    EXPECT_EQ(Members(engine.Get()), (std::vector<int32_t>{ids[0], ids[3]}));

    // The current record: the loaded one, else the one at the current position.
    Table(kItems)->SetDBZqSelection(Selection(kItems, ids).Get());
    bool in = true;
    EXPECT_EQ(ens_isdedans_currentrecord(fContext.Get(), VString("A"), &in), 0);
    EXPECT_FALSE(in);  // no current record
    Table(kItems)->GotoSelectedRecord(3, 0);
    EXPECT_EQ(ens_isdedans_currentrecord(fContext.Get(), VString("A"), &in), 0);
    EXPECT_TRUE(in);
    Table(kItems)->UnloadCurrentRecord(true);
    Table(kItems)->GotoSelectedRecord(1, kGotoPositionOnly);
    EXPECT_EQ(ens_isdedans_currentrecord(fContext.Get(), VString("A"), &in), 0);
    EXPECT_FALSE(in);
    EXPECT_EQ(ens_isdedans_currentrecord(fContext.Get(), VString("B"), &in), kSetNotFound);

    EXPECT_EQ(ens_removeall(fContext.Get(), VString("A"), kItems), 0);
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(ens_deleteset(fContext.Get(), VString("A")), 0);
    EXPECT_EQ(ens_deleteset(fContext.Get(), VString("A")), kSetNotFound);
    EXPECT_EQ(ens_deleteset(fContext.Get(), VString("<>never")), kSetNotFound);  // no list yet
}

TEST_F(SetsTest, SetsFromSelectionsAndNamedSelections) {
    const std::vector<int32_t> ids = AddRecords(kItems, 5);
    EXPECT_EQ(ens_createset(fContext.Get(), VString("S"), kItems, Selection(kItems, {ids[4], ids[1]}).Get(), -1, -1), 0);
    VRefPtr<VNamedSet> s = Adopt(ens_GetNamedSet(fContext.Get(), VString("S")));
    EXPECT_EQ(Members(s->GetDBZqSet()), (std::vector<int32_t>{ids[1], ids[4]}));

    // Without a selection the set starts empty.
    EXPECT_EQ(ens_createset(fContext.Get(), VString("S"), kItems, static_cast<CDBZqSelection*>(nullptr), -1, -1), 0);
    EXPECT_EQ(ens_cardinal(fContext.Get(), VString("S")), 0);
    // ... and when no empty set can be made either (no such table) the old one goes.
    EXPECT_EQ(ens_createset(fContext.Get(), VString("S"), 9, static_cast<CDBZqSelection*>(nullptr), -1, -1), 0);
    EXPECT_EQ(ens_cardinal(fContext.Get(), VString("S")), kSetNotFound);
    // An empty set that cannot be made keeps the old set.
    EXPECT_EQ(ens_createemptyset(fContext.Get(), VString("T"), kItems), 0);
    EXPECT_EQ(ens_addtoset(fContext.Get(), VString("T"), kItems, ids[0], true), 0);
    EXPECT_EQ(ens_createemptyset(fContext.Get(), VString("T"), 9), 0);
    EXPECT_EQ(ens_cardinal(fContext.Get(), VString("T")), 0);
    int32_t count = 0;
    ens_cardinal(fContext.Get(), VString("T"), &count);
    EXPECT_EQ(count, 1);

    // A selection that cannot be converted: the old set goes and the answer is -108.
    VRefPtr<CDBZqSelection> unconvertible = Adopt<CDBZqSelection>(new UnconvertibleSelection(Selection(kItems, ids).Get()));
    EXPECT_EQ(ens_createset(fContext.Get(), VString("T"), kItems, unconvertible.Get(), -1, -1), kSetNoMemory);
    EXPECT_EQ(ens_cardinal(fContext.Get(), VString("T")), kSetNotFound);

    VRefPtr<VNamedSelection> named =
        Adopt(new VNamedSelection(kItems, VString("n"), Selection(kItems, ids).Get(), 0, false));
    EXPECT_EQ(ens_createset(fContext.Get(), VString("N"), kItems, named.Get(), -1, -1), 0);
    EXPECT_EQ(ens_cardinal(fContext.Get(), VString("N"), &count), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(ens_createemptyset(fContext.Get(), VString("R"), kItems), 0);
    EXPECT_EQ(ens_addrangetoset(fContext.Get(), VString("R"), kItems, named.Get(), 1, 2), 0);
    VRefPtr<VNamedSet> r = Adopt(ens_GetNamedSet(fContext.Get(), VString("R")));
    EXPECT_EQ(Members(r->GetDBZqSet()), (std::vector<int32_t>{ids[1], ids[2]}));
    EXPECT_EQ(ens_addrangetoset(fContext.Get(), VString("R"), kOthers, named.Get(), 1, 2), kSetOtherTable);
}

TEST_F(SetsTest, MelangeCombinesInPlaceOrIntoANewSet) {
    const std::vector<int32_t> ids = AddRecords(kItems, 4);
    auto make = [&](const char* inName, std::vector<int32_t> inIDs, int32_t inCurrent) {
        EXPECT_EQ(ens_createset(fContext.Get(), VString(inName), kItems, EngineSet(kItems, inIDs).Get(), inCurrent, 0), 0);
        return Adopt(ens_GetNamedSet(fContext.Get(), VString(inName)));
    };
    VRefPtr<VNamedSet> a = make("A", {ids[0], ids[1], ids[2]}, ids[2]);
    VRefPtr<VNamedSet> b = make("B", {ids[1], ids[3]}, ids[3]);
    // The second operand as the result: first minus second, in place, with the first's record.
    EXPECT_EQ(ens_melange(fContext.Get(), kSetDifference, VString("A"), VString("B"), VString("B")), 0);
    VRefPtr<VNamedSet> result = Adopt(ens_GetNamedSet(fContext.Get(), VString("B")));
    EXPECT_EQ(result.Get(), b.Get());
    EXPECT_EQ(Members(b->GetDBZqSet()), (std::vector<int32_t>{ids[0], ids[2]}));
    EXPECT_EQ(b->GetCurrentRecord(), ids[2]);

    // Union of a set with itself as the result: in place.
    EXPECT_EQ(ens_melange(fContext.Get(), kSetUnion, VString("A"), VString("A"), VString("A")), 0);
    EXPECT_EQ(a->Count(), 3);
    // Into a new set: a copy of the first combined with the second.
    EXPECT_EQ(ens_melange(fContext.Get(), kSetIntersection, VString("A"), VString("B"), VString("<>C")), 0);
    VRefPtr<VNamedSet> c = Adopt(ens_GetNamedSet(fContext.Get(), VString("<>C")));
    ASSERT_TRUE(c);
    EXPECT_EQ(Members(c->GetDBZqSet()), (std::vector<int32_t>{ids[0], ids[2]}));
    EXPECT_EQ(c->GetPositionHint(), -1);
    EXPECT_EQ(a->Count(), 3);

    EXPECT_EQ(ens_createemptyset(fContext.Get(), VString("O"), kOthers), 0);
    EXPECT_EQ(ens_melange(fContext.Get(), kSetUnion, VString("A"), VString("O"), VString("X")), kSetOtherTable);
    EXPECT_EQ(ens_melange(fContext.Get(), kSetUnion, VString("A"), VString("missing"), VString("X")), kSetNotFound);
    EXPECT_EQ(ens_cardinal(fContext.Get(), VString("X")), kSetNotFound);

    EXPECT_EQ(ens_copyset(fContext.Get(), VString("A"), VString("<>copy")), 0);
    VRefPtr<VNamedSet> copy = Adopt(ens_GetNamedSet(fContext.Get(), VString("<>copy")));
    EXPECT_NE(copy->GetDBZqSet(), a->GetDBZqSet());
    EXPECT_EQ(Members(copy->GetDBZqSet()), Members(a->GetDBZqSet()));
    EXPECT_EQ(ens_copyset(fContext.Get(), VString("missing"), VString("x")), kSetNotFound);
}

TEST_F(SetsTest, UsingASetInstallsItsSelectionAndGoesToItsRecord) {
    const std::vector<int32_t> ids = AddRecords(kItems, 4);
    // The recorded current record is in the set: the table goes to it.
    EXPECT_EQ(ens_createset(fContext.Get(), VString("S"), kItems, EngineSet(kItems, {ids[1], ids[2]}).Get(), ids[2], 7), 0);
    int16_t table = 0;
    int32_t position = -5;
    EXPECT_EQ(ens_useset(fContext.Get(), VString("S"), true, &table, &position), 0);
    EXPECT_EQ(table, kItems);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(Records(Table(kItems)->GetDBZqSelection()), (std::vector<int32_t>{ids[1], ids[2]}));
    EXPECT_EQ(Table(kItems)->GetCurrentLoadedRecordNumber(), ids[2]);
    // A record that left the set: the first record.
    EXPECT_EQ(ens_createset(fContext.Get(), VString("S"), kItems, EngineSet(kItems, {ids[0], ids[3]}).Get(), ids[2], 0), 0);
    EXPECT_EQ(ens_useset(fContext.Get(), VString("S"), true, &table, &position), 0);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(Table(kItems)->GetCurrentLoadedRecordNumber(), ids[0]);
    EXPECT_EQ(ens_useset(fContext.Get(), VString("missing"), true, &table, &position), kSetNotFound);
    EXPECT_EQ(table, 0);

    VRefPtr<VNamedSet> empty = Adopt(new VNamedSet(kItems, VString("e"), EngineSet(kItems, {}).Get(), ids[0], -1));
    VRefPtr<VNamedSet> full = Adopt(new VNamedSet(kItems, VString("f"), EngineSet(kItems, {ids[1]}).Get(), ids[0], -1));
    int32_t at = 5;
    VRefPtr<CDBZqSelection>(Adopt(empty->CreateSelection(fEngine.Get(), &at)));
    EXPECT_EQ(at, -1);
    VRefPtr<CDBZqSelection>(Adopt(full->CreateSelection(fEngine.Get(), &at)));
    EXPECT_EQ(at, 0);
}

TEST_F(SetsTest, TheUserSetAndTheLockedSetOfATable) {
    const std::vector<int32_t> ids = AddRecords(kItems, 2);
    VUserSet* user = Table(kItems)->GetUserSet(true);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(Table(kItems)->GetUserSet(false), user);
    EXPECT_TRUE(user->GetName().EqualToStringRaw(VUserSet::Name));
    user->Set(ids[1]);
    EXPECT_EQ(user->CopyToNamedSet(fContext.Get(), VUserSet::Name), 0);
    int32_t count = 0;
    EXPECT_EQ(ens_cardinal(fContext.Get(), VString("UserSet"), &count), 0);
    EXPECT_EQ(count, 1);

    Table(kItems)->PublishLockedSet(fContext.Get(), EngineSet(kItems, {ids[0]}).Get());
    EXPECT_EQ(ens_cardinal(fContext.Get(), VString("LockedSet"), &count), 0);
    EXPECT_EQ(count, 1);
    Table(kItems)->PublishLockedSet(fContext.Get(), nullptr);
    EXPECT_EQ(ens_cardinal(fContext.Get(), VString("LockedSet"), &count), 0);
    EXPECT_EQ(count, 0);
}

// Two preemptive tasks combine the same two interprocess sets in opposite orders: each takes the
// two locks in the same order, so neither waits for the other for ever.
TEST_F(SetsTest, OppositeCombinationsOfSharedSetsDoNotDeadlock) {
    EXPECT_EQ(ens_createset(fContext.Get(), VString("<>a"), kItems, EngineSet(kItems, {1, 2}).Get(), -1, -1), 0);
    EXPECT_EQ(ens_createset(fContext.Get(), VString("<>b"), kItems, EngineSet(kItems, {2, 3}).Get(), -1, -1), 0);
    VRefPtr<VNamedSet> a = Adopt(ens_GetNamedSet(fContext.Get(), VString("<>a")));
    VRefPtr<VNamedSet> b = Adopt(ens_GetNamedSet(fContext.Get(), VString("<>b")));
    ASSERT_TRUE(a && b && a->GetLock() != nullptr && b->GetLock() != nullptr);
    std::atomic<int> done{0};
    auto run = [&](VNamedSet* inThis, VNamedSet* inOther) {
        return new nuxo::VTask(0, nuxo::eTaskStylePreemptive, [&done, inThis, inOther] {
            for (int i = 0; i < 2000; ++i) {
                inThis->Or(inOther);
                inThis->And(inOther);
            }
            ++done;
        });
    };
    nuxo::VTask* tasks[2] = {run(a.Get(), b.Get()), run(b.Get(), a.Get())};
    for (nuxo::VTask* task : tasks) ASSERT_TRUE(task->Run());
    for (nuxo::VTask* task : tasks) {
        EXPECT_TRUE(task->WaitForDeath(60000));
        task->Release();
    }
    EXPECT_EQ(done.load(), 2);
    EXPECT_EQ(Members(a->GetDBZqSet()), Members(b->GetDBZqSet()));
}

}  // namespace sets_test
