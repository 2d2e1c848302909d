// The argument routines over hand-made call records: reading values of other kinds, the errors
// they raise, writing output arguments and results, and the errors of data sources.
#include <cstring>
#include <string>
#include <vector>

#include "CVConversions.h"
#include "CommandArguments.h"
#include "DictionaryTestSupport.h"
#include "LanguageErrors.h"
#include "StagedConverters.h"
#include "VDBLanguageContext.h"
#include "VDataSource_value.h"
#include "ZqArrays.h"
#include "calcblock.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VPicture.h"

namespace {

champvar Long8(int64_t v) {
    champvar c{};
    c.kind = typkind_long8;
    c.u.long8 = v;
    return c;
}
champvar Real(double v) {
    champvar c{};
    c.kind = typkind_real;
    c.u.real = v;
    return c;
}
champvar Bool(bool v) {
    champvar c{};
    c.kind = typkind_bool;
    c.u.boolean = v ? 1 : 0;
    return c;
}
champvar Long(int32_t v) {
    champvar c{};
    c.kind = typkind_longint;
    c.u.longint = v;
    return c;
}

class CommandArguments : public dictionary_test::DictionaryTest {
protected:
    // A record over the values (slot flag as given), run in a bare context.
    runtimezqLink Record(std::vector<champvar>& values, uint8_t flag = kSlotValue) {
        fSlots.clear();
        for (champvar& v : values) {
            v.flags = flag;
            fSlots.push_back(&v);
        }
        fBlock.context = &fContext;
        runtimezqLink link;
        link.block = &fBlock;
        link.result = &fResult;
        link.args = fSlots.data();
        link.argCount = int32_t(fSlots.size());
        fResult.kind = typkind_undefined;
        return link;
    }

    VDBLanguageContext fContext{VLegacyLanguage::sInstance, false};
    calcblock fBlock;
    champvar fResult{};
    std::vector<void*> fSlots;
};

}  // namespace

TEST_F(CommandArguments, LongAndShortReaders) {
    struct Case {
        champvar value;
        int32_t expected;
        int32_t error;
    };
    const Case cases[] = {
        {Real(2.5), 2, 0}, {Real(3.5), 4, 0}, {Bool(true), 0, 7}, {Long8(4294967297LL), 1, 0}, {Long(-7), -7, 0},
    };
    for (const Case& c : cases) {
        std::vector<champvar> values{c.value};
        runtimezqLink link = Record(values);
        EXPECT_EQ(GetLongParam(&link, 1), c.expected);
        EXPECT_EQ(TakeLastErrorCode(), c.error);
    }
    std::vector<champvar> values{Long(40000)};
    runtimezqLink link = Record(values);
    EXPECT_EQ(GetShortParam(&link, 1), 0);
    EXPECT_EQ(TakeLastErrorCode(), 53);
    int16_t shortValue = 5;
    EXPECT_TRUE(GetShortOptParam(&link, 1, &shortValue));
    EXPECT_EQ(shortValue, 0);
    EXPECT_EQ(TakeLastErrorCode(), 53);
    // Absent arguments read as empty values without an error; optional readers say false.
    EXPECT_EQ(GetLongParam(&link, 2), 0);
    EXPECT_EQ(GetLongParam(&link, 0), 0);
    int32_t longValue = 9;
    EXPECT_FALSE(GetLongOptParam(&link, 2, &longValue));
    EXPECT_EQ(longValue, 9);
    EXPECT_EQ(TakeLastErrorCode(), 0);
    EXPECT_EQ(GetParamKind(&link, 2), typkind_undefined);
}

TEST_F(CommandArguments, TextAndOptionalReaders) {
    champvar text{};
    VStringToCV(nuxo::VString("hello"), &text);
    std::vector<champvar> values{text, Long(2), Real(0.4)};
    runtimezqLink link = Record(values);
    int32_t number = 0;
    EXPECT_FALSE(GetLongOptParam(&link, 1, &number));
    EXPECT_EQ(TakeLastErrorCode(), 0);
    nuxo::VString read;
    EXPECT_TRUE(GetStringParam(&link, 1, read));
    EXPECT_TRUE(read.EqualToString(nuxo::VString("hello"), true));
    EXPECT_FALSE(GetStringParam(&link, 2, read));
    EXPECT_EQ(TakeLastErrorCode(), 8);
    EXPECT_TRUE(GetBoolParam(&link, 2));
    EXPECT_FALSE(GetBoolParam(&link, 3));
    EXPECT_EQ(RetainJSONObjectParam(&link, 1, true), nullptr);
    EXPECT_EQ(TakeLastErrorCode(), 0);
    EXPECT_EQ(RetainJSONObjectParam(&link, 1, false), nullptr);
    EXPECT_EQ(TakeLastErrorCode(), 54);
    DisposeCV(&values[0]);
}

TEST_F(CommandArguments, WritersAndResults) {
    // A constant cannot be written; a plug-in's fill-in value takes what the command writes, once.
    std::vector<champvar> constant{Long(5)};
    runtimezqLink link = Record(constant);
    SetLongParam(&link, 1, 8);
    EXPECT_EQ(TakeLastErrorCode(), 45);
    EXPECT_EQ(int32_t(constant[0].u.longint), 5);
    std::vector<champvar> fillIn{Long(5)};
    link = Record(fillIn, kSlotFillIn);
    SetRealParam(&link, 1, 1.5);
    EXPECT_EQ(TakeLastErrorCode(), 0);
    EXPECT_EQ(fillIn[0].kind, typkind_real);
    EXPECT_EQ(double(fillIn[0].u.real), 1.5);
    SetRealParam(&link, 1, 2.5);
    EXPECT_EQ(TakeLastErrorCode(), 45);

    // Results: an undefined result takes the kind; another kind converts or refuses.
    returnLong(&link, 7);
    EXPECT_EQ(fResult.kind, typkind_longint);
    EXPECT_EQ(int32_t(fResult.u.longint), 7);
    fResult = Real(0);
    returnLong(&link, 3);
    EXPECT_EQ(fResult.kind, typkind_real);
    EXPECT_EQ(double(fResult.u.real), 3);
    fResult = Bool(false);
    returnLong(&link, 3);
    EXPECT_EQ(TakeLastErrorCode(), 7);
    fResult.kind = typkind_undefined;
    returnString(&link, nuxo::VString());
    EXPECT_EQ(fResult.kind, typkind_text);
    EXPECT_EQ(int32_t(fResult.u.unitext.length), 0);
    DisposeCV(&fResult);
}

TEST_F(CommandArguments, DataSourceErrorsBecomeLanguageErrors) {
    struct Case {
        int32_t result;
        uint8_t kind;
        int32_t error;
    };
    const Case cases[] = {
        {0, typkind_date, 0},
        {-1, typkind_longint, 48},
        {-2, typkind_date, 32},
        {-2, typkind_longint, 7},
        {-2, typkind_collection, 54},
        {-2, typkind_arrayLongint, 73},
        {-2, typkind_arrayText, 52},
        {-2, typkind_text, 8},
        {-3, typkind_longint, -108},
        {-6, typkind_longint, 45},
        {-7, typkind_longint, 53},
        {-4, typkind_longint, -50},
    };
    calcblock block;
    block.context = &fContext;
    for (const Case& c : cases) {
        EXPECT_EQ(ReportDataSourceError(&block, c.result, c.kind), c.result == 0);
        EXPECT_EQ(TakeLastErrorCode(), c.error) << c.result << " " << int(c.kind);
    }
    // A failure whose source already pushed its error adds nothing.
    SyntaxError(&block, 99, 0);
    ReportDataSourceError(&block, -4, typkind_longint);
    EXPECT_EQ(TakeLastErrorCode(), 99);
}

namespace {

std::string Bytes(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

champvar Blob(const char* bytes) {
    champvar c{};
    c.kind = typkind_blob;
    const int32_t size = int32_t(std::strlen(bytes));
    c.u.blob.size = size;
    c.u.blob.handle = nouvhandle(size);
    std::memcpy(HandleData(c.u.blob.handle), bytes, size_t(size));
    return c;
}

}  // namespace

TEST_F(CommandArguments, PicturesBlobsAndLegacyTexts) {
    UseStagedConverters();
    champvar picture{};
    picture.kind = typkind_picture;
    picture.u.picture = new nuxo::VPicture("PNG", 3);
    champvar text{};
    VStringToCV(nuxo::VString("hello"), &text);
    std::vector<champvar> values{picture, Blob("abc"), text, Long(4)};
    runtimezqLink link = Record(values);

    nuxo::VPicture readPicture;
    EXPECT_TRUE(GetVPictureParam(&link, 1, readPicture));
    EXPECT_EQ(Bytes(readPicture.GetDataPtr(), size_t(readPicture.GetDataSize())), "PNG");
    EXPECT_FALSE(GetVPictureParam(&link, 4, readPicture));  // a longint is no picture
    EXPECT_EQ(TakeLastErrorCode(), 64);
    EXPECT_TRUE(readPicture.IsEmpty());

    nuxo::VMemoryBuffer<> buffer;
    EXPECT_TRUE(GetBlobParam(&link, 2, buffer));
    EXPECT_EQ(Bytes(buffer.GetDataPtr(), buffer.GetDataSize()), "abc");
    EXPECT_FALSE(GetBlobParam(&link, 3, buffer));
    EXPECT_EQ(TakeLastErrorCode(), 54);
    EXPECT_EQ(buffer.GetDataSize(), 0u);
    EXPECT_FALSE(GetBlobParam(&link, 5, buffer));  // absent
    EXPECT_EQ(TakeLastErrorCode(), 0);

    uint8_t pascal[256];
    EXPECT_TRUE(GetMacPStringParam(&link, 3, pascal, 3));
    EXPECT_EQ(Bytes(pascal + 1, pascal[0]), "hel");
    EXPECT_FALSE(GetMacPStringParam(&link, 1, pascal, 255));
    EXPECT_EQ(TakeLastErrorCode(), 8);
    EXPECT_EQ(pascal[0], 0);

    Handle handle = GetTextParam(&link, 3);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Bytes(HandleData(handle), size_t(GetHandleSize(handle))), "hello");
    effhandle(&handle);
    EXPECT_EQ(GetTextParam(&link, 2), nullptr);
    EXPECT_EQ(TakeLastErrorCode(), 8);

    nuxo::VJSONValue json;
    GetParamJSONValue(&link, 4, json);
    EXPECT_TRUE(json.IsNumber());
    EXPECT_EQ(TakeLastErrorCode(), 0);
    GetParamJSONValue(&link, 2, json);  // a blob has no JSON form: the output stays
    EXPECT_EQ(TakeLastErrorCode(), 54);
    EXPECT_TRUE(json.IsNumber());
    for (champvar& value : values) DisposeCV(&value);
}

TEST_F(CommandArguments, WritingPicturesBlobsAndArrays) {
    // Constants refuse; fill-in values take what is written.
    std::vector<champvar> constant{Long(5)};
    runtimezqLink link = Record(constant);
    EXPECT_FALSE(SetBlobParam(&link, 1, "xy", 2));
    EXPECT_EQ(TakeLastErrorCode(), 45);
    EXPECT_FALSE(SetBlobParam(&link, 1, nouvhandle(4)));  // the handle is disposed
    EXPECT_EQ(TakeLastErrorCode(), 45);

    champvar undefined{};
    undefined.kind = typkind_undefined;
    champvar realArray{};
    realArray.kind = typkind_undefined;
    ASSERT_EQ(NewArray(&realArray, typkind_arrayReal, 0, 1), 0);
    champvar text{};
    VStringToCV(nuxo::VString("t"), &text);
    std::vector<champvar> fillIn{undefined, undefined, realArray, text};
    link = Record(fillIn, kSlotFillIn);
    EXPECT_TRUE(SetBlobParam(&link, 1, "xy", 2));
    ASSERT_EQ(fillIn[0].kind, typkind_blob);
    EXPECT_EQ(Bytes(HandleData(fillIn[0].u.blob.handle), 2), "xy");
    EXPECT_TRUE(SetVPictureParam(&link, 2, nuxo::VPicture("GIF", 3)));
    ASSERT_EQ(fillIn[1].kind, typkind_picture);
    EXPECT_EQ(Bytes(fillIn[1].u.picture->GetDataPtr(), 3), "GIF");

    const int32_t numbers[] = {7, -1, 300};
    EXPECT_TRUE(SetParam_ArrayLong(&link, 3, numbers, 3));
    ASSERT_EQ(fillIn[2].kind, typkind_arrayReal);  // a real array keeps its kind
    EXPECT_EQ(GetArraySize(&fillIn[2]), 3);
    EXPECT_EQ(GetLongFromArray(&fillIn[2], 3), 300);
    EXPECT_FALSE(SetParam_ArrayLong(&link, 4, numbers, 3));  // not an array of numbers
    EXPECT_EQ(TakeLastErrorCode(), 73);
    std::vector<champvar> fresh{undefined};
    link = Record(fresh, kSlotFillIn);
    EXPECT_TRUE(SetParam_ArrayLong(&link, 1, numbers, 2));
    ASSERT_EQ(fresh[0].kind, typkind_arrayLongint);
    EXPECT_EQ(GetArraySize(&fresh[0]), 2);
    EXPECT_EQ(GetLongFromArray(&fresh[0], 1), 7);
    EXPECT_EQ(GetLongFromArray(&fresh[0], 2), -1);
    for (champvar& value : fillIn) DisposeCV(&value);
    DisposeCV(&fresh[0]);
}

TEST_F(CommandArguments, PascalStringBlobPictureAndJSONResults) {
    UseStagedConverters();
    std::vector<champvar> none;
    runtimezqLink link = Record(none);
    uint8_t forty[41];
    forty[0] = 40;
    for (int i = 1; i <= 40; ++i) forty[i] = uint8_t('a' + i % 26);
    // A Unicode context makes text of an undefined result; a string result keeps what fits.
    returnMacPString(&link, forty);
    ASSERT_EQ(fResult.kind, typkind_text);
    EXPECT_EQ(int32_t(fResult.u.unitext.length), 40);
    DisposeCV(&fResult);
    fResult.kind = typkind_string;
    fResult.u.string.width = 31;
    fResult.u.string.text[0] = 0;
    returnMacPString(&link, forty);
    EXPECT_EQ(int(fResult.u.string.text[0]), 31);
    EXPECT_EQ(Bytes(fResult.u.string.text + 1, 31), Bytes(forty + 1, 31));

    fResult.kind = typkind_undefined;
    returnBlob(&link, "abc", 3);
    ASSERT_EQ(fResult.kind, typkind_blob);
    EXPECT_EQ(int32_t(fResult.u.blob.size), 3);
    DisposeCV(&fResult);
    fResult.kind = typkind_undefined;
    returnVPicture(&link, nuxo::VPicture("JPG", 3));
    ASSERT_EQ(fResult.kind, typkind_picture);
    DisposeCV(&fResult);

    nuxo::VJSONValue number;
    number.SetNumber(2.5);
    fResult.kind = typkind_undefined;
    returnJSONValue(&link, number, typkind_variant);
    EXPECT_EQ(fResult.kind, typkind_real);
    EXPECT_EQ(double(fResult.u.real), 2.5);
    fResult.kind = typkind_undefined;
    returnJSONValue(&link, nuxo::VJSONValue(nuxo::VString("x")), typkind_legacyText);
    EXPECT_EQ(fResult.kind, typkind_text);  // text kinds give Unicode text
    DisposeCV(&fResult);
    // A longint result refuses a text.
    fResult = Long(1);
    returnJSONValue(&link, nuxo::VJSONValue(nuxo::VString("x")), typkind_text);
    EXPECT_EQ(TakeLastErrorCode(), 8);
    EXPECT_EQ(fResult.kind, typkind_longint);
}
