#include "SetOperations.h"
#include "SetsTestSupport.h"
#include "VNamedSelection.h"
#include "VNamedSet.h"

namespace sets_test {

class ClientSetsTest : public SetsTest {
protected:
    void SetUp() override {
        SetsTest::SetUp();
        fDatabase->fRemote = true;
    }
    ScriptedChannel fChannel;
};

TEST_F(ClientSetsTest, TheFirstCurrentRecordTestOfANewTableAsksTwice) {
    const std::vector<int32_t> ids = AddRecords(kItems, 3);
    Table(kItems)->SetDBZqSelection(Selection(kItems, ids).Get());
    Table(kItems)->GotoSelectedRecord(2, 0);
    fChannel.fReplies = {{0, Bytes().Put(int16_t(kItems)).Put(uint8_t(0)).Get()},
                         {0, Bytes().Put(int16_t(kItems)).Put(uint8_t(1)).Get()},
                         {0, Bytes().Put(int16_t(kItems)).Put(uint8_t(1)).Get()}};
    bool in = false;
    EXPECT_EQ(ens_isdedans_currentrecord(fContext.Get(), VString("s"), &in), 0);
    EXPECT_TRUE(in);
    ASSERT_EQ(fChannel.fSent.size(), 2u);
    // First with the table it knew (none, no current record), then with the server's table.
    EXPECT_EQ(fChannel.fSent[0].fPayload, Bytes().Name("s").Put(int16_t(0)).Put(int32_t(-1)).Get());
    EXPECT_EQ(fChannel.fSent[1].fPayload, Bytes().Name("s").Put(int16_t(kItems)).Put(int32_t(ids[2])).Get());
    EXPECT_EQ(ens_isdedans_currentrecord(fContext.Get(), VString("s"), &in), 0);
    EXPECT_EQ(fChannel.fSent.size(), 3u);
    EXPECT_EQ(fChannel.fSent[2].fCode, 26);
    // "UserSet" and "$" names never go to the server.
    EXPECT_EQ(ens_createemptyset(fContext.Get(), VString("UserSet"), kItems), 0);
    EXPECT_EQ(ens_createemptyset(fContext.Get(), VString("$mine"), kItems), 0);
    EXPECT_EQ(ens_cardinal(fContext.Get(), VString("$mine")), 0);
    EXPECT_EQ(fChannel.fSent.size(), 3u);
}

TEST_F(ClientSetsTest, TheSecondAnswerOfACurrentRecordTestStandsEvenNamingAnotherTable) {
    AddRecords(kItems, 2);
    // The server names one table, then another on the retry: no third request, the retry's flag
    // is the answer and only the first named table is remembered.
    fChannel.fReplies = {{0, Bytes().Put(int16_t(kItems)).Put(uint8_t(0)).Get()},
                         {0, Bytes().Put(int16_t(kItems + 1)).Put(uint8_t(1)).Get()},
                         {0, Bytes().Put(int16_t(kItems)).Put(uint8_t(0)).Get()}};
    bool in = false;
    EXPECT_EQ(ens_isdedans_currentrecord(fContext.Get(), VString("s"), &in), 0);
    EXPECT_TRUE(in);
    ASSERT_EQ(fChannel.fSent.size(), 2u);
    EXPECT_EQ(ens_isdedans_currentrecord(fContext.Get(), VString("s"), &in), 0);
    ASSERT_EQ(fChannel.fSent.size(), 3u);
    EXPECT_FALSE(in);
    // The third asks with the table the server named first.
    const std::vector<uint8_t> head = Bytes().Name("s").Put(int16_t(kItems)).Get();
    const std::vector<uint8_t>& sent = fChannel.fSent[2].fPayload;
    ASSERT_GE(sent.size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + std::ptrdiff_t(head.size())), head);
}

TEST_F(ClientSetsTest, StoredAndCombinedSetsAreSentByteForByte) {
    AddRecords(kItems, 8);
    VRefPtr<CDBZqSet> set = EngineSet(kItems, {2, 5});
    EXPECT_EQ(ens_createset(fContext.Get(), VString("A"), kItems, set.Get(), 5, 1), 0);
    ASSERT_EQ(fChannel.fSent.size(), 1u);
    EXPECT_EQ(fChannel.fSent[0].fCode, 28);
    EXPECT_EQ(fChannel.fSent[0].fPayload,
              Bytes().Name("A").Put(int16_t(kItems)).Put(int32_t(5)).Put(int32_t(1)).Put(uint8_t(0)).Set(*set).Get());

    // One operand on the server and the result too: the server combines, the client's operand
    // goes with the request.
    EXPECT_EQ(ens_createset(fContext.Get(), VString("$B"), kItems, EngineSet(kItems, {7}).Get(), -1, -1), 0);
    VRefPtr<VNamedSet> b = Adopt(ens_GetNamedSet(fContext.Get(), VString("$B")));
    ASSERT_TRUE(b);
    EXPECT_EQ(ens_melange(fContext.Get(), kSetUnion, VString("A"), VString("$B"), VString("R")), 0);
    ASSERT_EQ(fChannel.fSent.size(), 2u);
    EXPECT_EQ(fChannel.fSent[1].fCode, 37);
    EXPECT_EQ(fChannel.fSent[1].fPayload, Bytes()
                                              .Put(int16_t(kSetUnion))
                                              .Put(uint8_t('n')).Name("A")
                                              .Put(uint8_t('s')).Put(int16_t(kItems)).Set(*b->GetDBZqSet())
                                              .Put(uint8_t('n')).Name("R")
                                              .Get());
    // One operand on the server, the result on the client: the client fetches it and combines.
    fChannel.fReplies = {
        {0, Bytes().Put(int16_t(kItems)).Put(int32_t(5)).Put(int32_t(1)).Put(uint32_t(3)).Set(*set).Get()}};
    EXPECT_EQ(ens_melange(fContext.Get(), kSetUnion, VString("A"), VString("$B"), VString("$R")), 0);
    EXPECT_EQ(fChannel.fSent.back().fCode, 34);
    VRefPtr<VNamedSet> r = Adopt(ens_GetNamedSet(fContext.Get(), VString("$R")));
    ASSERT_TRUE(r);
    EXPECT_EQ(Members(r->GetDBZqSet()), (std::vector<int32_t>{2, 5, 7}));
    EXPECT_EQ(r->GetCurrentRecord(), 5);
    // Both operands on the server and the result on the client: the server sends it back.
    fChannel.fReplies = {{0, Bytes().Put(int16_t(kItems)).Set(*EngineSet(kItems, {1})).Get()}};
    EXPECT_EQ(ens_melange(fContext.Get(), kSetIntersection, VString("A"), VString("B"), VString("$R")), 0);
    EXPECT_EQ(fChannel.fSent.back().fPayload, Bytes()
                                                  .Put(int16_t(kSetIntersection))
                                                  .Put(uint8_t('n')).Name("A")
                                                  .Put(uint8_t('n')).Name("B")
                                                  .Put(uint8_t('s'))
                                                  .Get());
    r = Adopt(ens_GetNamedSet(fContext.Get(), VString("$R")));
    EXPECT_EQ(Members(r->GetDBZqSet()), (std::vector<int32_t>{1}));
    EXPECT_EQ(ens_melange(fContext.Get(), kSetUnion, VString("A"), VString("$missing"), VString("R")), kSetNotFound);
}

TEST_F(ClientSetsTest, RequestErrorsComeBackUnchangedAndBadRepliesGiveNothing) {
    AddRecords(kItems, 4);
    fChannel.fReplies = {{1234, {}}};
    int32_t count = 9;
    EXPECT_EQ(ens_cardinal(fContext.Get(), VString("A"), &count), 1234);
    EXPECT_EQ(count, 0);
    fChannel.fReplies = {{-5, {}}};
    EXPECT_EQ(sel_supselect(fContext.Get(), VString("A")), -5);

    // A fetched set: a private copy with the server's stamp; short or unknown replies give null.
    VRefPtr<CDBZqSet> set = EngineSet(kItems, {3});
    fChannel.fReplies = {
        {0, Bytes().Put(int16_t(kItems)).Put(int32_t(3)).Put(int32_t(0)).Put(uint32_t(77)).Set(*set).Get()},
        {0, Bytes().Put(int16_t(kItems)).Put(int32_t(3)).Get()},
        {0, Bytes().Put(int16_t(42)).Put(int32_t(3)).Put(int32_t(0)).Put(uint32_t(77)).Set(*set).Get()},
        {0, Bytes().Put(int16_t(kItems)).Put(int32_t(3)).Put(int32_t(0)).Put(uint32_t(77)).Put(int32_t(-9)).Get()}};
    VRefPtr<VNamedSet> fetched = Adopt(ens_GetNamedSet(fContext.Get(), VString("A")));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->GetStamp(), 77u);
    EXPECT_EQ(Members(fetched->GetDBZqSet()), std::vector<int32_t>{3});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(VRefPtr<VNamedSet>(Adopt(ens_GetNamedSet(fContext.Get(), VString("A"))))) << i;

    // Without a channel every request fails.
    SetZqRequestChannel(nullptr);
    EXPECT_EQ(ens_deleteset(fContext.Get(), VString("A")), kRequestNotConnected);
    SetZqRequestChannel(&fChannel);
}

TEST_F(ClientSetsTest, UsingAServerSetInstallsTheRepliedSelection) {
    const std::vector<int32_t> ids = AddRecords(kItems, 3);
    VRefPtr<CDBZqSelection> selection = Selection(kItems, {ids[2], ids[0]});
    fChannel.fReplies = {{0, Bytes().Put(int16_t(kItems)).Put(int32_t(1)).Selection(*selection).Get()},
                         {0, Bytes().Put(int16_t(kItems)).Put(int32_t(1)).Put(int32_t(-1)).Get()}};
    int16_t table = 0;
    int32_t position = 0;
    EXPECT_EQ(ens_useset(fContext.Get(), VString("S"), true, &table, &position), 0);
    EXPECT_EQ(fChannel.fSent[0].fPayload, Bytes().Name("S").Put(uint8_t(1)).Put(int32_t(0)).Get());
    EXPECT_EQ(table, kItems);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(Records(Table(kItems)->GetDBZqSelection()), (std::vector<int32_t>{ids[2], ids[0]}));
    EXPECT_EQ(Table(kItems)->GetCurrentLoadedRecordNumber(), ids[0]);
    EXPECT_EQ(ens_useset(fContext.Get(), VString("S"), false), kSetNotInstalled);
}

TEST_F(ClientSetsTest, NamedSelectionsStoredOnTheServer) {
    const std::vector<int32_t> ids = AddRecords(kItems, 2);
    VRefPtr<CDBZqSelection> current = Selection(kItems, ids);
    Table(kItems)->SetDBZqSelection(current.Get());
    Table(kItems)->GotoSelectedRecord(1, 0);
    fChannel.fReplies = {{0, {}}, {-20, {}}};
    EXPECT_EQ(sel_creselect(fContext.Get(), VString("n"), kItems), 0);
    ASSERT_EQ(fChannel.fSent.size(), 1u);
    EXPECT_EQ(fChannel.fSent[0].fCode, 23);
    const std::vector<uint8_t> head = Bytes().Name("n").Put(uint8_t(1)).Put(int16_t(kItems)).Put(int32_t(1))
                                          .Put(uint8_t('s')).Selection(*current).Put(uint8_t('f')).Get();
    const std::vector<uint8_t>& sent = fChannel.fSent[0].fPayload;
    ASSERT_GT(sent.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), sent.begin()));
    EXPECT_EQ(sent.back(), '.');
    // A failed cut still takes the selection away from the table.
    EXPECT_EQ(sel_moveselect(fContext.Get(), VString("n"), kItems), -20);
    const size_t mode = Bytes().Name("n").Get().size();
    ASSERT_GT(fChannel.fSent[1].fPayload.size(), mode);
    EXPECT_EQ(fChannel.fSent[1].fPayload[mode], 2);  // moved
    EXPECT_EQ(Table(kItems)->GetDBZqSelection(), nullptr);

    fChannel.fReplies = {{0, Bytes().Put(int16_t(kItems)).Put(int32_t(0)).Put(uint8_t(0)).Put(uint32_t(9))
                                 .Selection(*current).Get()}};
    VRefPtr<VNamedSelection> fetched = Adopt(sel_GetNamedSelection(fContext.Get(), VString("n")));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->GetStamp(), 9u);
    EXPECT_EQ(fetched->Count(), 2);
}

}  // namespace sets_test
