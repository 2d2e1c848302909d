// Language arrays as the engine searches them: reals within an epsilon, dates as stamps at 0:00
// UTC, times as milliseconds, booleans as two flags, texts folded under their patterns, and both
// stream forms read back (a count the bytes cannot hold refused, an unknown array kind read as no
// value).
#include <gtest/gtest.h>

#include "ArrayAppend.h"
#include "ProcessTestSupport.h"
#include "VDBZqDataSourceArray.h"
#include "ZqArrays.h"
#include "calculs.h"
#include "dbzq/DBZqRawStrings.h"
#include "dbzq/DBZqTypes.h"
#include "nuxo/VDuration.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

using nuxo::VRefPtr;
using nuxo::VString;

namespace {

// An array value disposed at the end of the scope.
class StArray {
public:
    explicit StArray(uint8_t inKind) {
        fValue.kind = typkind_undefined;
        fValue.flags = 0;
        NewArray(&fValue, inKind, 0, 0);
    }
    ~StArray() { DisposeCV(&fValue); }
    StArray(const StArray&) = delete;
    StArray& operator=(const StArray&) = delete;
    champvar* get() { return &fValue; }
    const champvar& operator*() const { return fValue; }

private:
    champvar fValue;
};

template <class T>
VRefPtr<T> Adopt(T* inObject) {
    return VRefPtr<T>::Adopt(inObject);
}

nuxo::VTime Time(int16_t inYear, int16_t inMonth, int16_t inDay, int16_t inHour) {
    nuxo::VTime time;
    time.FromUTCTime(inYear, inMonth, inDay, inHour, 0, 0, 0);
    return time;
}

class ArraySources : public nuxo_test::ProcessTest {};

TEST_F(ArraySources, RawArraysFindTheirValuesByTheFieldsType) {
    const DBZqCompareOptions options;
    StArray reals(typkind_arrayReal);
    AddRealToArray(reals.get(), 2.0);
    AddRealToArray(reals.get(), 1.0);
    VDBZqDataSourceArray_cv realValues(*reals, DBZQ_REAL, nullptr);
    nuxo::VReal close;
    close.FromReal(1.0000001);
    EXPECT_TRUE(realValues.Find(close, options));
    close.FromReal(1.01);
    EXPECT_FALSE(realValues.Find(close, options));

    StArray dates(typkind_arrayDate);
    AddDateToArray(dates.get(), datum{2, 1, 2020});
    VDBZqDataSourceArray_cv dateValues(*dates, DBZQ_DATE, nullptr);
    EXPECT_TRUE(dateValues.Find(Time(2020, 1, 2, 0), options));
    EXPECT_FALSE(dateValues.Find(Time(2020, 1, 2, 12), options));

    StArray times(typkind_arrayTime);
    AddTimeToArray(times.get(), 90);
    VDBZqDataSourceArray_cv timeValues(*times, DBZQ_TIME, nullptr);
    EXPECT_TRUE(timeValues.Find(nuxo::VDuration(90000), options));
    EXPECT_FALSE(timeValues.Find(nuxo::VDuration(90), options));

    StArray booleans(typkind_arrayBoolean);
    AddBoolToArray(booleans.get(), true);
    AddBoolToArray(booleans.get(), true);
    VDBZqDataSourceArray_cv booleanValues(*booleans, DBZQ_BOOLEAN, nullptr);
    nuxo::VBoolean yes;
    yes.FromBoolean(1);
    nuxo::VBoolean no;
    no.FromBoolean(0);
    EXPECT_TRUE(booleanValues.Find(yes, options));
    EXPECT_FALSE(booleanValues.Find(no, options));

    StArray longs(typkind_arrayLongint);
    for (int32_t value : {7, -3, 12}) AddLongToArray(longs.get(), value);
    VDBZqDataSourceArray_cv longValues(*longs, DBZQ_LONG, nullptr);
    ASSERT_EQ(longValues.Count(), 3);
    int32_t first = 0;
    std::memcpy(&first, longValues.GetFirstPtr(), 4);
    EXPECT_EQ(first, -3);  // sorted
    const int32_t seven = 7;
    EXPECT_TRUE(longValues.FindWithDataPtr(&seven, options));
    nuxo::VLong eight;
    eight.FromLong(8);
    EXPECT_FALSE(longValues.Find(eight, options));

    struct Kinds {
        uint8_t field;
        uint8_t array;
        bool compatible;
    } kinds[] = {{DBZQ_REAL, typkind_arrayReal, true},     {DBZQ_LONG, typkind_arrayReal, false},
                 {DBZQ_TIME, typkind_arrayLongint, true},  {DBZQ_LONG, typkind_arrayLongint, true},
                 {DBZQ_WORD, typkind_arrayInteger, true},  {DBZQ_DATE, typkind_arrayDate, true},
                 {DBZQ_BLOB, typkind_arrayText, true},     {DBZQ_BOOLEAN, typkind_arrayBoolean, true},
                 {DBZQ_LONG8, typkind_arrayLong8, true},   {DBZQ_TIME, typkind_arrayTime, true},
                 {DBZQ_LONG, typkind_arrayTime, false},    {DBZQ_LONG, typkind_arrayPicture, false}};
    for (const Kinds& k : kinds)
        EXPECT_EQ(VDBZqDataSourceArray_cv::IsCompatibleKind(k.field, k.array), k.compatible)
            << int(k.field) << " " << int(k.array);
}

TEST_F(ArraySources, TextPatternsFoldAndTextsTravel) {
    VRefPtr<nuxo::VIntlMgr> intl = Adopt(nuxo::VIntlMgr::Create(1033));
    StArray texts(typkind_arrayText);
    for (const char* text : {"abd", "abc@", "abc"}) AddStringToArray(texts.get(), VString(text));
    VDBZqDataSourceArray_vvalue folded(*texts, DBZQ_STRING, false, intl.Get(), u'@');
    ASSERT_EQ(folded.Count(), 2);
    VString text;
    folded.GetNth(0)->GetString(text);
    EXPECT_TRUE(text.EqualToStringRaw(VString("abc@")));
    folded.GetNth(1)->GetString(text);
    EXPECT_TRUE(text.EqualToStringRaw(VString("abd")));
    VDBZqDataSourceArray_vvalue kept(*texts, DBZQ_STRING, true, intl.Get(), u'@');
    EXPECT_EQ(kept.Count(), 3);

    // As raw texts: n + 1 strings written, n values read back.
    VDBZqDataSourceArray_cv raw(folded, DBZQ_STRING, nullptr);
    ASSERT_EQ(raw.Count(), 2);
    nuxo::VPtrStream stream;
    stream.OpenWriting();
    ASSERT_EQ(raw.PutInto(stream), nuxo::VE_OK);
    stream.CloseWriting();
    stream.OpenReading();
    uint8_t kind = 0;
    int32_t count = 0;
    uint8_t arrayKind = 0;
    stream.Get(&kind);
    stream.Get(&count);
    stream.Get(&arrayKind);
    int32_t strings = 0;
    while (stream.GetBytesLeft() > 0 && text.ReadFromStream(&stream) == nuxo::VE_OK) ++strings;
    stream.CloseReading();
    EXPECT_EQ(int(kind), DBZQ_STRING);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(arrayKind, typkind_arrayText);
    EXPECT_EQ(strings, 3);
    stream.OpenReading();
    nuxo::VError error = 1;
    VRefPtr<DBZqArrayOfValues> back = Adopt(VDBZqDataSourceArray_cv::Creator(DBZqArrayOfValues::kRawSignature, &stream, &error));
    stream.CloseReading();
    ASSERT_TRUE(back);
    EXPECT_EQ(error, nuxo::VE_OK);
    ASSERT_EQ(back->Count(), 2);
    EXPECT_EQ(DBZqReadRawString(back->GetFirstPtr(), 2).fLength, 3);
    // A pattern in the middle cannot be served by an index range.
    EXPECT_TRUE(back->CanBeUsedWithIndex(intl.Get()));

    // The values' own form.
    nuxo::VPtrStream values;
    values.OpenWriting();
    ASSERT_EQ(folded.PutInto(values), nuxo::VE_OK);
    values.CloseWriting();
    values.OpenReading();
    VRefPtr<DBZqArrayOfValues> valuesBack =
        Adopt(VDBZqDataSourceArray_vvalue::Creator(DBZqArrayOfValues::kValueSignature, &values, &error));
    values.CloseReading();
    ASSERT_TRUE(valuesBack);
    EXPECT_EQ(valuesBack->Count(), 2);
    DBZqCompareOptions options;
    options.fIntlMgr = intl.Get();
    EXPECT_TRUE(valuesBack->Find(VString("abd"), options));
}

TEST_F(ArraySources, StreamsThatDoNotHoldTheirCountsAreRefused) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool read;
        int32_t count;
    } cases[] = {
        // long values, 3 announced, 1 present
        {{DBZQ_LONG, 3, 0, 0, 0, typkind_arrayLongint, 1, 0, 0, 0}, false, 0},
        // long values written with another array kind: no value
        {{DBZQ_LONG, 3, 0, 0, 0, typkind_arrayReal}, true, 0},
        // a huge count of texts
        {{DBZQ_STRING, 0xFF, 0xFF, 0xFF, 0x7F, typkind_arrayText}, false, 0},
        // a negative count
        {{DBZQ_LONG, 0xFF, 0xFF, 0xFF, 0xFF, typkind_arrayLongint}, false, 0},
        // a kind the form does not know
        {{DBZQ_BLOB, 0, 0, 0, 0, 0}, false, 0},
        // booleans: the two flags
        {{DBZQ_BOOLEAN, 5, 0, 0, 0, typkind_arrayBoolean, 1, 0}, true, 5},
    };
    for (const Case& c : cases) {
        nuxo::VConstPtrStream stream(c.bytes.data(), c.bytes.size());
        stream.OpenReading();
        nuxo::StErrorContextInstaller errors(false, true);
        nuxo::VError error = nuxo::VE_OK;
        VRefPtr<DBZqArrayOfValues> read =
            Adopt(VDBZqDataSourceArray_cv::Creator(DBZqArrayOfValues::kRawSignature, &stream, &error));
        stream.CloseReading();
        EXPECT_EQ(bool(read), c.read) << int(c.bytes[0]);
        EXPECT_EQ(error == nuxo::VE_OK, c.read) << int(c.bytes[0]);
        if (read) {
            EXPECT_EQ(read->Count(), c.count) << int(c.bytes[0]);
        }
    }
    const uint8_t tooMany[] = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0};
    nuxo::VConstPtrStream stream(tooMany, sizeof tooMany);
    stream.OpenReading();
    nuxo::StErrorContextInstaller errors(false, true);
    nuxo::VError error = nuxo::VE_OK;
    EXPECT_EQ(VDBZqDataSourceArray_vvalue::Creator(DBZqArrayOfValues::kValueSignature, &stream, &error), nullptr);
    EXPECT_NE(error, nuxo::VE_OK);
    stream.CloseReading();
}

}  // namespace
