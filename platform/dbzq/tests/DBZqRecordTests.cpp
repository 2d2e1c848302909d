// Records of one context: ids, constraints, field stamps, stored kinds and counters.
#include "DBZqTestSupport.h"
#include "nuxo/VBlob.h"
#include "nuxo/VTime.h"
#include "nuxo/VUUID.h"

using namespace nuxo;
using namespace dbzq_test;

namespace {

class RecordTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        fBase = NewBase();
        ASSERT_TRUE(fBase);
        fContext = Adopt(fManager->NewContext(nullptr, nullptr, true));
        fBaseContext = Adopt(fContext->RetainBaseContext(fBase.Get()));
        fPeople = Adopt(fBase->RetainTable(1));
        ASSERT_TRUE(fPeople);
    }
    void TearDown() override {
        fPeople = nullptr;
        fBaseContext = nullptr;
        fContext = nullptr;
        fBase = nullptr;
        EngineTest::TearDown();
    }

    // Saves a person; answers the id, or -1 with the error in outError.
    DBZqRecordID SavePerson(const char* inName, int32_t inAge, VError* outError = nullptr) {
        VRefPtr<CDBZqRecord> record = Adopt(fPeople->NewRecord(fBaseContext.Get()));
        record->GetFieldValue(1)->FromString(VString(inName));
        record->Touch(1);
        record->GetFieldValue(2)->FromLong(inAge);
        record->Touch(2);
        VError err = record->Save();
        if (outError != nullptr) *outError = err;
        return err == VE_OK ? record->GetID() : -1;
    }

    VRefPtr<CDBZqBase> fBase;
    VRefPtr<CDBZqContext> fContext;
    VRefPtr<CDBZqBaseContext> fBaseContext;
    VRefPtr<CDBZqTable> fPeople;
};

TEST_F(RecordTest, IdsCountFromZeroAndAreNeverReused) {
    VRefPtr<CDBZqRecord> fresh = Adopt(fPeople->NewRecord(fBaseContext.Get()));
    EXPECT_EQ(fresh->GetID(), kDBZqNewRecordID);
    EXPECT_TRUE(fresh->IsNew());
    EXPECT_EQ(SavePerson("Ann", 30), 0);
    EXPECT_EQ(SavePerson("Bob", 31), 1);
    EXPECT_EQ(SavePerson("Cid", 32), 2);
    EXPECT_EQ(fPeople->DeleteRecord(1, fBaseContext.Get()), VE_OK);
    EXPECT_EQ(SavePerson("Dan", 33), 3);
    EXPECT_EQ(fPeople->CountRecords(fBaseContext.Get()), 3);

    StErrorContextInstaller errors(false, true);
    VError err = VE_OK;
    EXPECT_EQ(fPeople->LoadRecord(1, DBZQ_LOCK_READ_ONLY, fBaseContext.Get(), &err), nullptr);
    EXPECT_EQ(err, VE_DBZQ_NO_SUCH_RECORD);
    EXPECT_EQ(fPeople->LoadRecord(77, DBZQ_LOCK_READ_ONLY, fBaseContext.Get(), &err), nullptr);
    EXPECT_EQ(err, VE_DBZQ_NO_SUCH_RECORD);
}

TEST_F(RecordTest, ConstraintsOfFields) {
    StErrorContextInstaller errors(false, true);
    VError err = VE_OK;
    // A unique text compares by the collation: case and accents aside.
    EXPECT_EQ(SavePerson("Café", 1), 0);
    EXPECT_EQ(SavePerson("cafe", 2, &err), -1);
    EXPECT_EQ(err, VE_DBZQ_DUPLICATE_KEY);
    // "not_null" refuses a null; "never_null" stores the empty value.
    VRefPtr<CDBZqRecord> record = Adopt(fPeople->NewRecord(fBaseContext.Get()));
    record->GetFieldValue(1)->FromString(VString("Eve"));
    EXPECT_EQ(record->Save(), VE_DBZQ_NULL_REFUSED);
    EXPECT_FALSE(record->GetFieldValue(3)->IsNull());
    record->GetFieldValue(2)->FromLong(5);
    record->SetFieldToNull(3);
    ASSERT_EQ(record->Save(), VE_OK);
    VRefPtr<CDBZqRecord> back = Adopt(fPeople->LoadRecord(record->GetID(), DBZQ_LOCK_READ_ONLY, fBaseContext.Get()));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->GetFieldValue(3)->IsNull());
    // "autosequence" numbers each new record object; "autogenerate" gives a UUID.
    VRefPtr<CDBZqRecord> a = Adopt(fPeople->NewRecord(fBaseContext.Get()));
    VRefPtr<CDBZqRecord> b = Adopt(fPeople->NewRecord(fBaseContext.Get()));
    EXPECT_EQ(b->GetFieldValue(4)->GetLong8(), a->GetFieldValue(4)->GetLong8() + 1);
    EXPECT_FALSE(a->GetFieldValue(5)->IsNull());
    VUUID ua, ub;
    a->GetFieldValue(5)->GetVUUID(ua);
    b->GetFieldValue(5)->GetVUUID(ub);
    EXPECT_NE(ua, ub);
    // Invalid field numbers.
    EXPECT_EQ(a->GetFieldValue(0), nullptr);
    EXPECT_EQ(a->GetFieldValue(99), nullptr);
    EXPECT_EQ(a->GetFieldStamp(99), 0);
}

TEST_F(RecordTest, FieldStampsAndModifiedFlags) {
    VRefPtr<CDBZqRecord> record = Adopt(fPeople->NewRecord(fBaseContext.Get()));
    EXPECT_EQ(record->GetFieldStamp(2), 1);
    EXPECT_FALSE(record->IsAnyFieldModified());
    record->GetFieldValue(2)->FromLong(4);
    EXPECT_EQ(record->GetFieldStamp(2), 1);  // values are never compared: only touching counts
    record->Touch(2);
    record->SetFieldToNull(2);
    EXPECT_EQ(record->GetFieldStamp(2), 3);
    EXPECT_TRUE(record->IsFieldModified(2));
    EXPECT_FALSE(record->IsFieldModified(1));
}

TEST_F(RecordTest, StoredKindsComeBackAndCountersSurviveReopening) {
    VRefPtr<CDBZqRecord> record = Adopt(fPeople->NewRecord(fBaseContext.Get()));
    record->GetFieldValue(1)->FromString(VString("Zoé"));
    record->GetFieldValue(2)->FromLong(40);
    record->GetFieldValue(6)->FromReal(-1234.5678);
    VTime born;
    born.FromUTCTime(1990, 5, 17, 8, 30, 0, 0);
    record->GetFieldValue(7)->FromTime(born);
    record->GetFieldValue(8)->FromString(VString("a long text"));
    static_cast<VBlob*>(record->GetFieldValue(9))->FromData("\x01\x02\x03", 3);
    const int32_t kids[] = {2, 7, 9};  // a count and the ids
    static_cast<VBlob*>(record->GetFieldValue(10))->FromData(kids, sizeof(kids));
    ASSERT_EQ(record->Save(), VE_OK);
    int64_t sequence = record->GetFieldValue(4)->GetLong8();
    VUUID key;
    record->GetFieldValue(5)->GetVUUID(key);
    EXPECT_EQ(fPeople->DeleteRecord(record->GetID(), fBaseContext.Get()), VE_OK);
    record = nullptr;
    // Put it back and reopen: values, the next id and the next sequence number survive.
    ASSERT_EQ(SavePerson("Zoé", 40), 1);
    VRefPtr<CDBZqRecord> again = Adopt(fPeople->LoadRecord(1, DBZQ_LOCK_FOR_WRITING, fBaseContext.Get()));
    again->GetFieldValue(6)->FromReal(-1234.5678);
    again->GetFieldValue(7)->FromTime(born);
    static_cast<VBlob*>(again->GetFieldValue(10))->FromData(kids, sizeof(kids));
    ASSERT_EQ(again->Save(), VE_OK);
    again = nullptr;
    fPeople = nullptr;
    fBaseContext = nullptr;
    fBase->Close();
    fBase = Reopen();
    ASSERT_TRUE(fBase);
    fBaseContext = Adopt(fContext->RetainBaseContext(fBase.Get()));
    fPeople = Adopt(fBase->RetainTable(1));
    VRefPtr<CDBZqRecord> back = Adopt(fPeople->LoadRecord(1, DBZQ_LOCK_READ_ONLY, fBaseContext.Get()));
    ASSERT_TRUE(back);
    VString name;
    back->GetFieldValue(1)->GetString(name);
    EXPECT_TRUE(name.EqualToStringRaw(VString("Zoé")));
    EXPECT_DOUBLE_EQ(back->GetFieldValue(6)->GetReal(), -1234.5678);
    VTime time;
    back->GetFieldValue(7)->GetTime(time);
    EXPECT_EQ(time.GetStamp(), born.GetStamp());
    EXPECT_EQ(static_cast<VBlob*>(back->GetFieldValue(10))->GetSize(), sizeof(kids));
    EXPECT_EQ(SavePerson("New", 1), 2);
    VRefPtr<CDBZqRecord> next = Adopt(fPeople->NewRecord(fBaseContext.Get()));
    EXPECT_GT(next->GetFieldValue(4)->GetLong8(), sequence);
    (void)key;
}

}  // namespace
