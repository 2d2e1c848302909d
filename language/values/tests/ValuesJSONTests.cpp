// Language values as JSON and back, and the language's JSON writer.
#include <gtest/gtest.h>

#include <string>

#include "CVAdjustCopy.h"
#include "CVConversions.h"
#include "VDBLanguageContext.h"
#include "VJSONWriterZq.h"
#include "VZqPointer.h"
#include "StagedConverters.h"
#include "TimeTestSupport.h"
#include "ValueFixtures.h"
#include "ValuesJSON.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONPicture.h"
#include "nuxo/VPicture.h"
#include "nuxo/VProcess.h"
#include "nuxo/VTask.h"

using namespace value_fixtures;

namespace {

std::string Utf8(const nuxo::VString& text) {
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i) out += char(text.GetCPointer()[i]);
    return out;
}

std::string Stringify(const nuxo::VJSONValue& json) {
    nuxo::VString text;
    json.Stringify(text, nuxo::kJSONWriteQuoted);
    return Utf8(text);
}

// The road a data source takes: the conversion works on a view of the variable, which is then
// handed over to it, so that what the view replaced is released by the variable's erase.
int32_t UpdateThroughView(const nuxo::VJSONValue& json, champvar* variable, uint32_t options, bool* outChanged) {
    champvar view;
    copy2cv(variable, &view);
    int32_t code = VJSONValueToCV_update(json, &view, options, outChanged);
    DataSourceSetValue(variable, &view, false, kSetValueGive);
    return code;
}

champvar LongArray(std::initializer_list<int32_t> values) {
    champvar array{};
    NewLongArray(&array, int32_t(values.size()));
    int32_t i = 1;
    for (int32_t v : values) SetLongAt(&array, i++, v);
    return array;
}

nuxo::VJSONObject* ObjectAt(const champvar* array, int32_t index) {
    nuxo::VJSONObject* object;
    std::memcpy(&object, GetArrayElementPtr(array, index), sizeof object);
    return object;
}

nuxo::VJSONValue Parse(const char* text) {
    nuxo::VJSONValue json;
    json.ParseFromString(nuxo::VString(text));
    return json;
}

// Legacy texts need the 8-bit converters of the staged bundle.
class ValuesJSON : public ::testing::Test {
protected:
    void SetUp() override { UseStagedConverters(); }
};
using LanguageJSONWriter = ValuesJSON;

}  // namespace

TEST_F(ValuesJSON, ScalarsToJSONByKindAndOptions) {
    nuxo::test::StTimeZone zone("Europe/Paris");  // UTC+1 in January
    struct Case {
        champvar value;
        uint32_t options;
        const char* json;
    } cases[] = {
        {Time(90), 0, "90"},
        {Time(90), kCVJSONTimesInMilliseconds, "90000"},
        {Real(2.5), 0, "2.5"},
        {Long(-7), 0, "-7"},
        {Long8(4294967297), 0, "4294967297"},
        {Bool(true), 0, "true"},
        {Kind(typkind_null), 0, "null"},
        {Date(31, 1, 2020), kCVJSONDatesAsText, "\"2020-01-31T00:00:00.000Z\""},
        {Date(31, 1, 2020), kCVJSONDatesAsText | kCVJSONLocalDates, "\"2020-01-30T23:00:00.000Z\""},
    };
    for (const Case& c : cases) {
        nuxo::VJSONValue json;
        EXPECT_EQ(CVToVJSONValue(&c.value, json, c.options), eDS_OK);
        EXPECT_EQ(Stringify(json), c.json) << int(c.value.kind) << " options " << c.options;
    }

    champvar date = Date(31, 1, 2020);
    nuxo::VJSONValue json;
    ASSERT_EQ(CVToVJSONValue(&date, json, 0), eDS_OK);
    int16_t year = 0, month = 0, day = 0;
    ASSERT_TRUE(json.GetDate(&year, &month, &day));  // a JSON date, not a string
    EXPECT_EQ(year * 10000 + month * 100 + day, 20200131);

    champvar undefined = Kind(typkind_undefined);
    ASSERT_EQ(CVToVJSONValue(&undefined, json, 0), eDS_OK);
    EXPECT_TRUE(json.IsUndefined());
}

TEST_F(ValuesJSON, KindsWithoutJSONFormAndArraysWithoutElementZero) {
    StValue blob;
    BuildEmptyCV(typkind_blob, 0, blob.get());
    StValue long8s;
    NewArray(long8s.get(), typkind_arrayLong8, 0, 2);
    StValue twoD;
    New2DArray(twoD.get(), typkind_arrayLongint, 0);
    for (champvar* v : {blob.get(), long8s.get(), twoD.get()}) {
        nuxo::VJSONValue json(1.0);
        EXPECT_EQ(CVToVJSONValue(v, json, 0), eDS_BadKind) << int(v->kind);
        EXPECT_TRUE(json.IsNumber()) << "nothing set";
    }

    StValue longs;
    longs.v = LongArray({4, 5, 6});
    SetLongAt(longs.get(), 0, 99);
    nuxo::VJSONValue json;
    ASSERT_EQ(CVToVJSONValue(longs.get(), json, 0), eDS_OK);
    EXPECT_EQ(Stringify(json), "[4,5,6]");

    // Picture arrays leave null elements unset; others become picture objects.
    StValue pictures;
    NewPictArray(pictures.get(), 2);
    nuxo::VPicture picture("abc", 3);
    SetPictInArray(pictures.get(), 2, &picture);
    ASSERT_EQ(CVToVJSONValue(pictures.get(), json, 0), eDS_OK);
    nuxo::VJSONArray* array = json.GetArray();
    ASSERT_EQ(array->GetCount(), 2u);
    EXPECT_TRUE(array->GetAt(0).IsNull());
    nuxo::VJSONPicture* held = nuxo::VJSONPicture::CastJSONObject(array->GetAt(1).GetObject());
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->GetPicture().IsSamePictData(&picture));
}

TEST_F(ValuesJSON, SharedTextsObjectsAndPointers) {
    StValue text;
    SetText(text.get(), nuxo::VString("shared text"));
    int32_t before = GetInlineStringRefCount(text.v.u.unitext);
    {
        nuxo::VJSONValue json;
        ASSERT_EQ(CVToVJSONValue(text.get(), json, 0), eDS_OK);
        EXPECT_EQ(json.GetStringUnits(), Copy(text.v.u.unitext.buffer));
        EXPECT_EQ(GetInlineStringRefCount(text.v.u.unitext), before + 1);
    }
    EXPECT_EQ(GetInlineStringRefCount(text.v.u.unitext), before);

    // A JSON string becomes a text sharing its buffer.
    nuxo::VJSONValue string(nuxo::VString("from JSON"));
    StValue fromJSON;
    VJSONValueToCV_uninitialized(string, fromJSON.get(), 0);
    ASSERT_EQ(fromJSON.v.kind, typkind_text);
    EXPECT_EQ(Copy(fromJSON.v.u.unitext.buffer), string.GetStringUnits());
    EXPECT_EQ(Utf8(TextOf(fromJSON.get())), "from JSON");

    // An empty text is an empty string, not null.
    StValue empty;
    BuildEmptyCV(typkind_text, 0, empty.get());
    nuxo::VJSONValue json;
    ASSERT_EQ(CVToVJSONValue(empty.get(), json, 0), eDS_OK);
    EXPECT_EQ(Stringify(json), "\"\"");

    // A pointer stands behind a new object, and comes back as the same pointer.
    StValue pointer;
    pointer.v.kind = typkind_pointer;
    pointer.v.u.pointer = VZqPointer::CreateFieldPointer(3, 2);
    ASSERT_EQ(CVToVJSONValue(pointer.get(), json, 0), eDS_OK);
    EXPECT_EQ(VZqPointer::CastJSONObject(json.GetObject()), Copy(pointer.v.u.pointer));
    StValue back;
    VJSONValueToCV_uninitialized(json, back.get(), 0);
    ASSERT_EQ(back.v.kind, typkind_pointer);
    EXPECT_EQ(Copy(back.v.u.pointer), Copy(pointer.v.u.pointer));

    StValue nullPointer;
    BuildEmptyCV(typkind_pointer, 0, nullPointer.get());
    ASSERT_EQ(CVToVJSONValue(nullPointer.get(), json, 0), eDS_OK);
    EXPECT_TRUE(json.IsNull());
}

TEST_F(ValuesJSON, UpdateIntoFixedKinds) {
    struct Case {
        champvar value;
        const char* json;
        uint32_t options;
        int32_t code;
        int64_t expected;  // the record's number afterwards
    } cases[] = {
        {Long(0), "2.9", 0, eDS_OK, 2},
        {Long(0), "-2.9", 0, eDS_OK, -2},
        {Long(0), "1e12", 0, eDS_OK, INT32_MIN},
        {Long(0, typkind_int), "70000", 0, eDS_OK, 70000 - 65536},
        {Long8(0), "4294967297.7", 0, eDS_OK, 4294967297},
        {Time(1), "5e12", 0, eDS_OK, 0},
        {Time(1), "5000", kCVJSONTimesInMilliseconds, eDS_OK, 5},
        {Time(1), "-90.5", 0, eDS_OK, -90},
        {Bool(false), "true", 0, eDS_OK, 1},
        {Kind(typkind_null), "null", 0, eDS_OK, 0},
        {Kind(typkind_null), "1", 0, eDS_BadKind, 0},
    };
    for (Case& c : cases) {
        bool changed = true;
        EXPECT_EQ(VJSONValueToCV_update(Parse(c.json), &c.value, c.options, &changed), c.code) << c.json;
        EXPECT_FALSE(changed) << c.json;
        int64_t number = 0;
        switch (c.value.kind) {
            case typkind_longint:
            case typkind_hour: number = c.value.u.longint; break;
            case typkind_int: number = c.value.u.integer; break;
            case typkind_long8: number = c.value.u.long8; break;
            case typkind_bool: number = c.value.u.boolean; break;
            default: break;
        }
        EXPECT_EQ(number, c.expected) << c.json;
    }

    nuxo::test::StTimeZone zone("Europe/Paris");  // UTC+1 in January
    champvar date = Date(1, 1, 2001);
    ASSERT_EQ(VJSONValueToCV_update(Parse("\"2020-01-30T23:30:00Z\""), &date, 0, nullptr), eDS_OK);
    EXPECT_EQ(Copy(date.u.date.day), 30);
    ASSERT_EQ(VJSONValueToCV_update(Parse("\"2020-01-30T23:30:00Z\""), &date, kCVJSONLocalDates, nullptr), eDS_OK);
    EXPECT_EQ(Copy(date.u.date.day), 31);
    ASSERT_EQ(VJSONValueToCV_update(Parse("\"not a date\""), &date, 0, nullptr), eDS_OK);
    EXPECT_EQ(Copy(date.u.date.year), 0);

    champvar alpha{};
    SetAlpha(&alpha, "old");
    ASSERT_EQ(VJSONValueToCV_update(Parse(("\"" + std::string(300, 'x') + "\"").c_str()), &alpha, 0, nullptr), eDS_OK);
    EXPECT_EQ(PascalOf(alpha.u.alpha).size(), 255u);
    champvar fixed{};
    SetFixed(&fixed, 5, "");
    ASSERT_EQ(VJSONValueToCV_update(Parse("12345678"), &fixed, 0, nullptr), eDS_OK);
    EXPECT_EQ(PascalOf(fixed.u.string.text), "12345");
}

TEST_F(ValuesJSON, UpdateOfSharedStorageThroughAView) {
    // An object record given its own object does not change; another object replaces it.
    auto* mine = new nuxo::VJSONObject;
    StValue object;
    object.v.kind = typkind_object;
    object.v.u.object = mine;
    bool changed = true;
    EXPECT_EQ(UpdateThroughView(nuxo::VJSONValue(mine), object.get(), 0, &changed), eDS_OK);
    EXPECT_FALSE(changed);
    EXPECT_EQ(Copy(object.v.u.object), mine);
    auto* other = new nuxo::VJSONObject;
    EXPECT_EQ(UpdateThroughView(nuxo::VJSONValue(other), object.get(), 0, &changed), eDS_OK);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Copy(object.v.u.object), other);
    other->Release();
    EXPECT_EQ(UpdateThroughView(Parse("3"), object.get(), 0, &changed), eDS_OK);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Copy(object.v.u.object), nullptr);

    // Texts: a JSON string shares its buffer; another JSON value gives its string form.
    StValue text;
    SetText(text.get(), nuxo::VString("before"));
    nuxo::VJSONValue string(nuxo::VString("after"));
    EXPECT_EQ(UpdateThroughView(string, text.get(), 0, &changed), eDS_OK);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Copy(text.v.u.unitext.buffer), string.GetStringUnits());
    EXPECT_EQ(UpdateThroughView(string, text.get(), 0, &changed), eDS_OK);
    EXPECT_FALSE(changed);
    EXPECT_EQ(UpdateThroughView(Parse("[1,2]"), text.get(), 0, &changed), eDS_OK);
    EXPECT_EQ(Utf8(TextOf(text.get())), "1,2");

    // Pictures: only a picture object, null or undefined fit.
    StValue picture;
    picture.v.kind = typkind_picture;
    picture.v.u.picture = new nuxo::VPicture("old", 3);
    nuxo::VPicture source("new!", 4);
    nuxo::VJSONObject* pictureObject = nuxo::VJSONPicture::CreateJSONObject(&source);
    EXPECT_EQ(UpdateThroughView(nuxo::VJSONValue(pictureObject), picture.get(), 0, &changed), eDS_OK);
    pictureObject->Release();
    ASSERT_NE(Copy(picture.v.u.picture), nullptr);
    EXPECT_TRUE(picture.v.u.picture->IsSamePictData(&source));
    EXPECT_EQ(UpdateThroughView(Parse("\"x\""), picture.get(), 0, &changed), eDS_BadKind);
    EXPECT_EQ(UpdateThroughView(Parse("null"), picture.get(), 0, &changed), eDS_OK);
    EXPECT_EQ(Copy(picture.v.u.picture), nullptr);

    // A legacy text takes a new handle.
    StValue legacy;
    SetLegacyText(legacy.get(), "old text");
    EXPECT_EQ(UpdateThroughView(Parse("\"new\""), legacy.get(), 0, &changed), eDS_OK);
    EXPECT_TRUE(changed);
    nuxo::VString read;
    ASSERT_TRUE(CVToString(legacy.get(), read));
    EXPECT_EQ(Utf8(read), "new");
}

TEST_F(ValuesJSON, UpdateOfArrays) {
    StValue longs;
    longs.v = LongArray({1, 2, 3});
    bool changed = true;
    EXPECT_EQ(UpdateThroughView(Parse("\"not an array\""), longs.get(), 0, &changed), eDS_OK);
    EXPECT_FALSE(changed);
    EXPECT_EQ(GetArraySize(longs.get()), 0);

    EXPECT_EQ(UpdateThroughView(Parse("[1.9,-2.5,\"7\",true]"), longs.get(), 0, &changed), eDS_OK);
    ASSERT_EQ(GetArraySize(longs.get()), 4);
    EXPECT_EQ(LongAt(longs.get(), 1), 1);
    EXPECT_EQ(LongAt(longs.get(), 2), -2);

    StValue times;
    NewArray(times.get(), typkind_arrayTime, 0, 0);
    EXPECT_EQ(UpdateThroughView(Parse("[5000,90500]"), times.get(), kCVJSONTimesInMilliseconds, &changed), eDS_OK);
    ASSERT_EQ(GetArraySize(times.get()), 2);
    EXPECT_EQ(LongAt(times.get(), 2), 90);

    StValue texts;
    NewStrUnicodeArray(texts.get(), 1);
    EXPECT_EQ(UpdateThroughView(Parse("[\"a\",\"b\"]"), texts.get(), 0, &changed), eDS_OK);
    nuxo::VString element;
    ASSERT_EQ(GetStringFromArray(texts.get(), 2, element), eDS_OK);
    EXPECT_EQ(Utf8(element), "b");

    StValue legacyTexts;
    NewStrArray(legacyTexts.get(), 0);
    EXPECT_EQ(UpdateThroughView(Parse("[\"x\",12]"), legacyTexts.get(), 0, &changed), eDS_OK);
    ASSERT_EQ(GetStringFromArray(legacyTexts.get(), 2, element), eDS_OK);
    EXPECT_EQ(Utf8(element), "12");

    StValue booleans;
    NewBoolArray(booleans.get(), 0);
    EXPECT_EQ(UpdateThroughView(Parse("[false,true,1]"), booleans.get(), 0, &changed), eDS_OK);
    EXPECT_TRUE(GetBoolFromArray(booleans.get(), 2));
    EXPECT_FALSE(GetBoolFromArray(booleans.get(), 3));

    // Objects and pointers: what is not one leaves the element null.
    StValue objects;
    NewArray(objects.get(), typkind_arrayObject, 0, 0);
    EXPECT_EQ(UpdateThroughView(Parse("[{\"a\":1},5]"), objects.get(), 0, &changed), eDS_OK);
    ASSERT_EQ(GetArraySize(objects.get()), 2);
    EXPECT_NE(ObjectAt(objects.get(), 1), nullptr);
    EXPECT_EQ(ObjectAt(objects.get(), 2), nullptr);
}

TEST_F(ValuesJSON, RoundTripsThroughJSON) {
    nuxo::test::StTimeZone zone("Europe/Paris");  // UTC+1 in January
    for (uint32_t options : {0u, 0x02u, 0x03u}) {
        champvar values[] = {Real(-0.25), Long(42), Bool(true), Date(29, 2, 2024), Time(3723), Long8(-5)};
        for (champvar& value : values) {
            nuxo::VJSONValue json;
            ASSERT_EQ(CVToVJSONValue(&value, json, options), eDS_OK);
            champvar back{};
            BuildEmptyCV(value.kind, 0, &back);
            ASSERT_EQ(VJSONValueToCV_update(json, &back, options, nullptr), eDS_OK);
            EXPECT_EQ(std::memcmp(&back.u, &value.u, 8), 0) << int(value.kind) << " options " << options;
        }
    }
    StValue dates;
    NewDateArray(dates.get(), 2);
    datum d{15, 6, 1999};
    std::memcpy(GetArrayElementPtr(dates.get(), 2), &d, sizeof d);
    nuxo::VJSONValue json;
    ASSERT_EQ(CVToVJSONValue(dates.get(), json, kCVJSONDatesAsText | kCVJSONLocalDates), eDS_OK);
    StValue back;
    NewDateArray(back.get(), 0);
    ASSERT_EQ(VJSONValueToCV_update(json, back.get(), kCVJSONLocalDates, nullptr), eDS_OK);
    datum read{};
    GetDateFromArray(back.get(), 2, &read);
    EXPECT_EQ(read.year * 10000 + read.month * 100 + read.day, 19990615);
}

TEST_F(ValuesJSON, NewValuesFromEveryJSONType) {
    struct Case {
        const char* json;
        uint8_t kind;
    } cases[] = {{"null", typkind_null}, {"false", typkind_bool}, {"1.5", typkind_real}, {"\"s\"", typkind_text},
                 {"{}", typkind_object}, {"[]", typkind_collection}};
    for (const Case& c : cases) {
        StValue value;
        VJSONValueToCV_uninitialized(Parse(c.json), value.get(), 0);
        EXPECT_EQ(value.v.kind, c.kind) << c.json;
    }
    nuxo::VJSONValue date;
    date.SetDate(2021, 3, 4);
    StValue value;
    VJSONValueToCV_uninitialized(date, value.get(), 0);
    ASSERT_EQ(value.v.kind, typkind_date);
    EXPECT_EQ(Copy(value.v.u.date.month), 3);

    nuxo::VPicture picture("pic", 3);
    nuxo::VJSONObject* object = nuxo::VJSONPicture::CreateJSONObject(&picture);
    StValue pictureValue;
    VJSONValueToCV_uninitialized(nuxo::VJSONValue(object), pictureValue.get(), 0);
    object->Release();
    ASSERT_EQ(pictureValue.v.kind, typkind_picture);
    EXPECT_TRUE(pictureValue.v.u.picture->IsSamePictData(&picture));

    struct KindCase {
        nuxo::JSONType type;
        uint8_t kind;
    } kinds[] = {{nuxo::kJSONNull, typkind_null},     {nuxo::kJSONTrue, typkind_bool},
                 {nuxo::kJSONString, typkind_legacyText}, {nuxo::kJSONNumber, typkind_real},
                 {nuxo::kJSONObject, typkind_object}, {nuxo::kJSONArray, typkind_collection},
                 {nuxo::kJSONUndefined, typkind_undefined}, {nuxo::kJSONDate, typkind_date},
                 {nuxo::kJSONTypeEnd, typkind_undefined}};
    for (const KindCase& k : kinds) EXPECT_EQ(JSONTypeToZqKind(k.type), k.kind) << int(k.type);
}

TEST_F(ValuesJSON, DataSourceOptions) {
    struct Case {
        uint32_t in, out;
    } cases[] = {{0x20, 0}, {0x220, 0x03}, {0x620, 0x07}, {0x200, 0x02}, {0x400, 0x04}, {0xFFFF'F9DF, 0}};
    for (const Case& c : cases) EXPECT_EQ(ConvertSVOOptions(c.in), c.out) << std::hex << c.in;
}

TEST_F(LanguageJSONWriter, StringifiesValuesAndArrays) {
    nuxo::test::StTimeZone zone("Europe/Paris");  // UTC+1 in January
    VDBLanguageContext context;  // date mode 1: local dates
    VJSONWriterZq writer(&context, nuxo::kJSONWriteQuoted);
    nuxo::VString text;

    StValue reals;
    NewRealArray(reals.get(), 0);
    EXPECT_EQ(writer.StringifyCV(reals.get(), text), nuxo::VE_OK);
    EXPECT_EQ(Utf8(text), "[]");

    StValue object;
    BuildEmptyCV(typkind_object, 0, object.get());
    EXPECT_EQ(writer.StringifyCV(object.get(), text), nuxo::VE_OK);
    EXPECT_EQ(Utf8(text), "undefined");

    champvar null = Kind(typkind_null);
    EXPECT_EQ(writer.StringifyCV(&null, text), nuxo::VE_OK);
    EXPECT_EQ(Utf8(text), "null");

    champvar date = Date(31, 1, 2020);
    EXPECT_EQ(writer.StringifyCV(&date, text), nuxo::VE_OK);
    EXPECT_EQ(Utf8(text), "\"2020-01-30T23:00:00.000Z\"");
    context.SetDateMode(0);
    EXPECT_EQ(writer.StringifyCV(&date, text), nuxo::VE_OK);
    EXPECT_EQ(Utf8(text), "\"2020-01-31T00:00:00.000Z\"");

    StValue words;
    SetAlpha(words.get(), "a\"b");
    EXPECT_EQ(writer.StringifyCV(words.get(), text), nuxo::VE_OK);
    EXPECT_EQ(Utf8(text), "\"a\\\"b\"");

    StValue longs;
    longs.v = LongArray({1, -2});
    EXPECT_EQ(writer.StringifyCV(longs.get(), text), nuxo::VE_OK);
    EXPECT_EQ(Utf8(text), "[1,-2]");
    VJSONWriterZq indented(&context, nuxo::kJSONWriteQuoted | nuxo::kJSONWriteIndented);
    EXPECT_EQ(indented.StringifyCV(longs.get(), text), nuxo::VE_OK);
    EXPECT_EQ(Utf8(text), "[\n\t1,\n\t-2\n]");

    StValue booleans;
    NewBoolArray(booleans.get(), 2);
    champvar yes = Bool(true);
    SetArrayCVElem(booleans.get(), 2, -1, &yes, 0);
    EXPECT_EQ(writer.StringifyCV(booleans.get(), text), nuxo::VE_OK);
    EXPECT_EQ(Utf8(text), "[false,true]");

    champvar time = Time(61);
    EXPECT_EQ(writer.StringifyCV(&time, text), nuxo::VE_OK);
    EXPECT_EQ(Utf8(text), "61");
}

TEST_F(LanguageJSONWriter, KindsWithoutTextFormPushError3) {
    // Errors are pushed on the error stack of a process's task.
    static nuxo::VProcess* process = [] {
        auto* p = new nuxo::VProcess;
        p->Init(0);
        return p;
    }();
    ASSERT_NE(process, nullptr);
    VDBLanguageContext context;
    VJSONWriterZq writer(&context, nuxo::kJSONWriteQuoted);
    StValue picture;
    BuildEmptyCV(typkind_picture, 0, picture.get());
    StValue pictures;
    NewPictArray(pictures.get(), 1);
    champvar undefined = Kind(typkind_undefined);
    for (const champvar* value : {static_cast<const champvar*>(picture.get()), static_cast<const champvar*>(pictures.get()),
                                  static_cast<const champvar*>(&undefined)}) {
        nuxo::StErrorContextInstaller errors(false);
        nuxo::VString text;
        EXPECT_EQ(writer.StringifyCV(value, text), nuxo::MakeNuxoError(3)) << int(value->kind);
        EXPECT_EQ(errors.GetLastError(), nuxo::MakeNuxoError(3));
    }
}

TEST_F(ValuesJSON, ContextDateModeGivesTheDefaultOptions) {
    VDBLanguageContext context;
    struct Case {
        int32_t mode;
        uint32_t toJSON, dataSource;
    } cases[] = {{1, 3, 544}, {0, 2, 512}, {2, 0, 4}};
    for (const Case& c : cases) {
        context.SetDateMode(c.mode);
        EXPECT_EQ(context.DefaultCVToJSONOptions(), c.toJSON) << c.mode;
        EXPECT_EQ(context.DefaultDataSourceOptions(), c.dataSource) << c.mode;
        EXPECT_EQ(ConvertSVOOptions(c.dataSource), c.toJSON) << "the two agree for mode " << c.mode;
    }
}
