// Records as the language reads and writes them: field numbers checked, values converted to the
// field's kind, blobs resized and read byte by byte, the cycle set, and the null record.
#include "CVConversions.h"
#include "ContextsTestSupport.h"
#include "nuxo/VBlob.h"

using namespace contexts_test;
using namespace nuxo;

namespace {

champvar Long(int32_t inValue) {
    champvar value{};
    value.kind = typkind_longint;
    value.u.longint = inValue;
    return value;
}

champvar Text(const char* inText) {
    champvar value{};
    value.kind = typkind_undefined;
    VStringToCV(VString(inText), &value);
    return value;
}

class RecordTest : public ContextsTest {
protected:
    void SetUp() override {
        ContextsTest::SetUp();
        fItems = Table(kItems);
        ASSERT_NE(fItems, nullptr);
        ASSERT_TRUE(fItems->CreateRecord(0));
        fRecord = fItems->GetCurrentRecord();
        ASSERT_NE(fRecord->GetDBZqRecord(), nullptr);
    }
    VDBTableContext_dbzq_Table* fItems = nullptr;
    VDBRecord* fRecord = nullptr;
};

TEST_F(RecordTest, InvalidFieldNumbersAreRefusedAndNeverMarked) {
    VRefPtr<CDBZqTable> table = VRefPtr<CDBZqTable>::Adopt(fBase->RetainTable(kItems));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->GetFieldCount(), 6);
    for (int16_t field : {int16_t(0), int16_t(-1), int16_t(7)}) {
        champvar value{};
        EXPECT_EQ(fRecord->GetFieldValue(field, false, &value), kRecordFieldInvalid) << field;
        EXPECT_EQ(value.kind, typkind_undefined) << field;
        champvar five = Long(5);
        EXPECT_EQ(fRecord->SetFieldValue(field, five, 0), kRecordFieldInvalid) << field;
        fRecord->SetFieldModified(field);
        EXPECT_FALSE(fRecord->IsFieldModifiedInCycle(field)) << field;
        uint64_t size = 9;
        EXPECT_EQ(fRecord->GetFieldBlobSize(field, &size), kRecordFieldInvalid) << field;
        EXPECT_EQ(size, 0u) << field;
    }
    // A value the record takes over is freed on the refused path too (the sanitizers see a leak
    // otherwise).
    champvar text = Text("taken");
    EXPECT_EQ(fRecord->SetFieldValue(0, text, kRecordTakesValue), kRecordFieldInvalid);
}

TEST_F(RecordTest, ValuesAreConvertedToTheFieldsKind) {
    // A long integer into a 16-bit field converts.
    champvar seven = Long(7);
    EXPECT_EQ(fRecord->SetFieldValue(kSmall, seven, 0), kRecordFieldOK);
    champvar read{};
    EXPECT_EQ(fRecord->GetFieldValue(kSmall, false, &read), kRecordFieldOK);
    EXPECT_EQ(cv2long(&read), 7);
    EXPECT_TRUE(fRecord->IsFieldModified(kSmall));

    // A text that is no number into a real: refused, and the field is still in the cycle set.
    fRecord->ClearAllFieldsModifiedInCycle();
    champvar abc = Text("abc");
    EXPECT_EQ(fRecord->SetFieldValue(kPrice, abc, kRecordTakesValue), kRecordFieldBadKind);
    EXPECT_TRUE(fRecord->IsFieldModifiedInCycle(kPrice));
    VString abcText("abc");
    EXPECT_EQ(fRecord->SetFieldVValue(kPrice, &abcText, 0), kRecordFieldBadKind);
    EXPECT_EQ(fRecord->SetFieldVValue(kPrice, nullptr, 0), kRecordFieldNothingGiven);

    // Strings: through the text operations, and a text field refuses blob operations.
    EXPECT_EQ(fRecord->SetFieldString(kName, VString("Ada")), kRecordFieldOK);
    VString name;
    EXPECT_EQ(fRecord->GetFieldString(kName, false, name), kRecordFieldOK);
    EXPECT_EQ(structure_test::UTF8(name), "Ada");
    int32_t length = 0;
    EXPECT_EQ(fRecord->GetFieldStringLength(kName, &length, true), kRecordFieldOK);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(fRecord->SetFieldBlobSize(kName, 3, false, 0), kRecordFieldBadKind);
    champvar character{};
    EXPECT_EQ(fRecord->GetFieldIndexedValue(kName, 2, &character, true), kRecordFieldOK);
    VString unit;
    ASSERT_TRUE(CVToString(&character, unit));
    EXPECT_EQ(structure_test::UTF8(unit), "d");
    DisposeCV(&character);
    EXPECT_EQ(fRecord->GetFieldIndexedValue(kName, 4, &character, true), kRecordFieldOutOfRange);
    DisposeCV(&character);
}

TEST_F(RecordTest, BlobsGrowWithTheirFillByteAndAreReadByteByByte) {
    const char bytes[] = {1, 2, 3};
    EXPECT_EQ(fRecord->SetFieldBlobData(kData, bytes, 3), kRecordFieldOK);
    EXPECT_EQ(fRecord->SetFieldBlobSize(kData, 6, true, 0x2A), kRecordFieldOK);
    uint64_t size = 0;
    EXPECT_EQ(fRecord->GetFieldBlobSize(kData, &size), kRecordFieldOK);
    EXPECT_EQ(size, 6u);
    const int32_t expected[] = {1, 2, 3, 0x2A, 0x2A, 0x2A};
    for (int32_t position = 1; position <= 6; ++position) {
        champvar byte{};
        EXPECT_EQ(fRecord->GetFieldIndexedValue(kData, position, &byte, false), kRecordFieldOK);
        EXPECT_EQ(int32_t(byte.u.longint), expected[position - 1]) << position;
    }
    for (int32_t position : {0, 7}) {
        champvar byte{};
        EXPECT_EQ(fRecord->GetFieldIndexedValue(kData, position, &byte, false), kRecordFieldOutOfRange);
        EXPECT_EQ(byte.kind, typkind_longint);
        EXPECT_EQ(int32_t(byte.u.longint), 0);
    }
    // Shrinking never fills; writing a byte keeps the low 8 bits.
    EXPECT_EQ(fRecord->SetFieldBlobSize(kData, 2, true, 0x55), kRecordFieldOK);
    champvar big = Long(0x1FF);
    EXPECT_EQ(fRecord->SetFieldIndexedValue(kData, 2, big, false), kRecordFieldOK);
    champvar byte{};
    EXPECT_EQ(fRecord->GetFieldIndexedValue(kData, 2, &byte, false), kRecordFieldOK);
    EXPECT_EQ(int32_t(byte.u.longint), 0xFF);
    EXPECT_EQ(fRecord->SetFieldIndexedValue(kData, 3, big, false), kRecordFieldOutOfRange);
}

TEST_F(RecordTest, MandatoryValuesAreMissingWhenEmptyOrNull) {
    fRecord->NullifyAllFields();
    for (int16_t field = kName; field <= kStamp; ++field) {
        EXPECT_TRUE(fRecord->IsFieldModifiedInCycle(field)) << field;
        EXPECT_TRUE(fRecord->IsValueMissingForMandatoryField(field)) << field;  // null
    }
    champvar zero = Long(0);
    EXPECT_EQ(fRecord->SetFieldValue(kPrice, zero, 0), kRecordFieldOK);
    EXPECT_TRUE(fRecord->IsValueMissingForMandatoryField(kPrice));
    champvar one = Long(1);
    EXPECT_EQ(fRecord->SetFieldValue(kPrice, one, 0), kRecordFieldOK);
    EXPECT_FALSE(fRecord->IsValueMissingForMandatoryField(kPrice));
    EXPECT_EQ(fRecord->SetFieldString(kName, VString()), kRecordFieldOK);
    EXPECT_TRUE(fRecord->IsValueMissingForMandatoryField(kName));
    EXPECT_FALSE(fRecord->IsValueMissingForMandatoryField(0));
}

TEST_F(RecordTest, TheNullRecordReadsEmptyValuesAndStoresNothing) {
    VRefPtr<VDBRecord> null = Adopt(fItems->RetainDefaultNullRecord());
    EXPECT_EQ(null->GetRecordNumber(), -1);
    EXPECT_EQ(null->GetDBZqRecord(), nullptr);
    VRefPtr<VDBRecord> clone = Adopt(null->Clone());
    EXPECT_EQ(clone.Get(), null.Get());
    champvar value{};
    EXPECT_EQ(null->GetFieldValue(kName, false, &value), kRecordFieldOK);
    EXPECT_EQ(value.kind, typkind_text);
    DisposeCV(&value);
    EXPECT_EQ(null->GetFieldValue(kSmall, false, &value), kRecordFieldOK);
    EXPECT_EQ(value.kind, typkind_longint);
    EXPECT_EQ(null->GetFieldValue(9, false, &value), kRecordFieldInvalid);
    EXPECT_EQ(null->SetFieldBlobData(kData, "x", 1), kRecordFieldNullRecord);
    champvar byte{};
    EXPECT_EQ(null->GetFieldIndexedValue(kData, 1, &byte, false), kRecordFieldOutOfRange);
    EXPECT_EQ(null->GetFieldIndexedValue(kPrice, 1, &byte, false), kRecordFieldBadKind);
    const VValueSingle* made = nullptr;
    bool owned = false;
    EXPECT_EQ(null->GetFieldVValue(kName, false, &made, &owned), kRecordFieldOK);
    EXPECT_TRUE(owned);
    ASSERT_NE(made, nullptr);
    delete made;
    // A value handed over is deleted even though nothing is stored.
    EXPECT_EQ(null->SetFieldVValue(kName, new VString("gone"), kRecordTakesValue), kRecordFieldOK);
}

}  // namespace
