// Element access: views per kind, writes with give and adapt, rows of two-dimensional arrays, the
// text accessors and display texts, and variable definitions.
#include <gtest/gtest.h>

#include "ArrayElementFormatter.h"
#include "CVConversions.h"
#include "LegacyServices.h"
#include "StagedConverters.h"
#include "VZqPointer.h"
#include "ValueFixtures.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VPicture.h"

namespace {

class ArrayElements : public ::testing::Test {
protected:
    void SetUp() override { UseStagedConverters(); }
};

using value_fixtures::Real;

}  // namespace

TEST_F(ArrayElements, ViewsPerKind) {
    struct Case {
        uint8_t arrayKind;
        uint8_t viewKind;
        uint8_t viewKind16;
    };
    const Case cases[] = {
        {14, 1, 1},   {15, 9, 8},   {16, 9, 9},   {17, 4, 4},   {18, 2, 2},   {19, 10, 10}, {21, 24, 24}, {22, 6, 6},
        {26, 25, 25}, {31, 30, 30}, {32, 11, 11}, {34, 33, 33}, {39, 38, 38}, {41, 40, 40},
    };
    for (const Case& c : cases) {
        StValue a;
        ASSERT_EQ(NewArray(a.get(), c.arrayKind, 10, 2), 0);
        SetHandleFailureCountdown(1);  // reading never allocates: the next allocation would fail
        for (bool sixteen : {false, true}) {
            champvar e;
            bool owned = true;
            ASSERT_EQ(GetArrayCVElem(a.get(), 0, -1, &e, &owned, sixteen), 0) << int(c.arrayKind);
            EXPECT_EQ(e.kind, sixteen ? c.viewKind16 : c.viewKind) << int(c.arrayKind);
            EXPECT_FALSE(owned);
        }
        champvar e;
        bool owned = false;
        EXPECT_EQ(GetArrayCVElem(a.get(), 3, -1, &e, &owned, false), -7);
        EXPECT_EQ(e.kind, typkind_undefined);
        SetHandleFailureCountdown(0);
    }
    StValue legacy;
    legacy.v.kind = typkind_arrayLegacyPointer;
    legacy.v.u.array = arrayheader{1, nouvhandle(84, 0), 0};
    StValue element;
    bool owned = false;
    SetHandleFailureCountdown(1);
    EXPECT_EQ(GetArrayCVElem(legacy.get(), 1, -1, element.get(), &owned, false), -3);
    EXPECT_EQ(element.v.kind, typkind_undefined);
    ASSERT_EQ(GetArrayCVElem(legacy.get(), 1, -1, element.get(), &owned, false), 0);
    EXPECT_TRUE(owned);
    EXPECT_EQ(element.v.kind, typkind_legacyPointer);
    EXPECT_EQ(GetHandleSize(Copy(element.v.u.legacyPointer)), 42);

    StValue twoD;
    ASSERT_EQ(New2DArray(twoD.get(), typkind_arrayInteger, 0), 0);
    ASSERT_EQ(InsertArrayElems(twoD.get(), 1, 1), 0);
    champvar row;
    ASSERT_EQ(GetArrayCVElem(twoD.get(), 1, -1, &row, &owned, false), 0);
    EXPECT_EQ(row.kind, typkind_arrayInteger);
    Handle inPlace = reinterpret_cast<champvar_array*>(GetArrayElementPtr(twoD.get(), 1))->array.block;
    EXPECT_EQ(Copy(row.u.array.block), inPlace);
}

TEST_F(ArrayElements, WritesWithAdaptAndGive) {
    StValue longs;
    ASSERT_EQ(NewLongArray(longs.get(), 2), 0);
    champvar r = Real(2.5);
    EXPECT_EQ(SetArrayCVElem(longs.get(), 1, -1, &r, 0), -2);
    EXPECT_EQ(SetArrayCVElem(longs.get(), 1, -1, &r, kSetElemAdapt), 0);
    EXPECT_EQ(GetLongFromArray(longs.get(), 1), 2);
    EXPECT_EQ(SetArrayCVElem(longs.get(), 3, -1, &r, kSetElemAdapt), -7);

    StValue strings;
    ASSERT_EQ(NewStrFixArray(strings.get(), 3, 2), 0);
    StValue six, two;
    VStringToCV(nuxo::VString(u"abcdef"), six.get());
    VStringToCV(nuxo::VString(u"xy"), two.get());
    EXPECT_EQ(SetArrayCVElem(strings.get(), 1, -1, six.get(), kSetElemAdapt), 0);
    EXPECT_EQ(SetArrayCVElem(strings.get(), 2, -1, two.get(), kSetElemAdapt), 0);
    uint8_t p[256];
    GetStrFromArray(strings.get(), 1, p, 256);
    EXPECT_EQ(PascalOf(p), "abc");
    GetStrFromArray(strings.get(), 2, p, 256);
    EXPECT_EQ(PascalOf(p), "xy");

    // Give moves the text's reference into the element.
    StValue texts;
    ASSERT_EQ(NewStrUnicodeArray(texts.get(), 1), 0);
    champvar given;
    VStringToCV(nuxo::VString(u"moved"), &given);
    int32_t count = GetInlineStringRefCount(given.u.unitext);
    VInlineStringRecord record = given.u.unitext;
    EXPECT_EQ(SetArrayCVElem(texts.get(), 1, -1, &given, kSetElemGive), 0);
    auto* element = reinterpret_cast<VInlineStringRecord*>(GetArrayElementPtr(texts.get(), 1));
    EXPECT_EQ(Copy(element->buffer), Copy(record.buffer));
    EXPECT_EQ(GetInlineStringRefCount(*element), count);

    // A null object handed over releases the element's previous object.
    StValue objects;
    ASSERT_EQ(NewArray(objects.get(), typkind_arrayObject, 0, 1), 0);
    auto* object = new nuxo::VJSONObject();
    champvar o{};
    o.kind = typkind_object;
    o.u.object = object;
    object->Retain();
    EXPECT_EQ(SetArrayCVElem(objects.get(), 1, -1, &o, kSetElemGive), 0);
    EXPECT_EQ(object->GetRefCount(), 2);
    champvar nullObject{};
    nullObject.kind = typkind_object;
    nullObject.u.object = nullptr;
    EXPECT_EQ(SetArrayCVElem(objects.get(), 1, -1, &nullObject, kSetElemGive), 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();

    // Blob arrays take only blobs and undefined.
    StValue blobs;
    ASSERT_EQ(NewArray(blobs.get(), typkind_arrayBlob, 0, 1), 0);
    champvar number{};
    number.kind = typkind_longint;
    EXPECT_EQ(SetArrayCVElem(blobs.get(), 1, -1, &number, kSetElemAdapt), -2);
    champvar undefined{};
    undefined.kind = typkind_undefined;
    EXPECT_EQ(SetArrayCVElem(blobs.get(), 1, -1, &undefined, kSetElemAdapt), 0);
    champvar blob{};
    blob.kind = typkind_blob;
    blob.u.blob = blobrecord{4, nouvhandle(4, 'q')};
    EXPECT_EQ(SetArrayCVElem(blobs.get(), 1, -1, &blob, kSetElemGive), 0);
    EXPECT_EQ(Copy(reinterpret_cast<blobrecord*>(GetArrayElementPtr(blobs.get(), 1))->size), 4);
    champvar copy{};
    copy.kind = typkind_blob;
    copy.u.blob = blobrecord{2, nouvhandle(2, 'z')};
    EXPECT_EQ(SetArrayCVElem(blobs.get(), 1, -1, &copy, 0), 0);
    EXPECT_NE(Copy(reinterpret_cast<blobrecord*>(GetArrayElementPtr(blobs.get(), 1))->handle), Copy(copy.u.blob.handle));
    effcv(&copy);

    // An index error with give still disposes the source.
    champvar lost{};
    lost.kind = typkind_blob;
    lost.u.blob = blobrecord{1, nouvhandle(1)};
    EXPECT_EQ(SetArrayCVElem(blobs.get(), 9, -1, &lost, kSetElemGive), -7);

    // Legacy pointer arrays store the nil record for what does not convert.
    StValue pointers;
    pointers.v.kind = typkind_arrayLegacyPointer;
    pointers.v.u.array = arrayheader{1, nouvhandle(84, 0x55), 0};
    EXPECT_EQ(SetArrayCVElem(pointers.get(), 1, -1, &undefined, kSetElemAdapt), 0);
    EXPECT_TRUE(IsPointerNull(reinterpret_cast<pointeurrec*>(GetArrayElementPtr(pointers.get(), 1))));
}

TEST_F(ArrayElements, PicturesKeepOneObjectPerElement) {
    StValue pictures;
    ASSERT_EQ(NewPictArray(pictures.get(), 1), 0);
    nuxo::VPicture source("data", 4);
    EXPECT_TRUE(SetPictInArray(pictures.get(), 1, &source));
    EXPECT_FALSE(SetPictInArray(pictures.get(), 2, &source));
    EXPECT_FALSE(SetPictInArray(pictures.get(), -1, &source));
    champvar given{};
    given.kind = typkind_picture;
    given.u.picture = new nuxo::VPicture("data", 4);  // the same data: only settings are copied
    EXPECT_EQ(SetArrayCVElem(pictures.get(), 1, -1, &given, kSetElemGive), 0);
    given.kind = typkind_picture;
    given.u.picture = new nuxo::VPicture("other", 5);
    EXPECT_EQ(SetArrayCVElem(pictures.get(), 1, -1, &given, kSetElemGive), 0);
    champvar view;
    bool owned;
    ASSERT_EQ(GetArrayCVElem(pictures.get(), 1, -1, &view, &owned, false), 0);
    EXPECT_EQ(Copy(view.u.picture)->GetDataSize(), 5);
}

TEST_F(ArrayElements, RowsOfTwoDimensionalArrays) {
    StValue twoD, reals, longs;
    ASSERT_EQ(New2DArray(twoD.get(), typkind_arrayLongint, 0), 0);
    ASSERT_EQ(InsertArrayElems(twoD.get(), 1, 2), 0);
    ASSERT_EQ(NewRealArray(reals.get(), 2), 0);
    double v = 3.5;
    std::memcpy(GetArrayElementPtr(reals.get(), 2), &v, 8);
    EXPECT_EQ(SetArrayCVElem(twoD.get(), 1, -1, reals.get(), 0), -2);
    EXPECT_EQ(SetArrayCVElem(twoD.get(), 1, -1, reals.get(), kSetElemAdapt), 0);
    champvar row;
    bool owned;
    ASSERT_EQ(GetArrayCVElem(twoD.get(), 1, -1, &row, &owned, false), 0);
    EXPECT_EQ(row.kind, typkind_arrayLongint);
    EXPECT_EQ(GetLongFromArray(&row, 2), 4);

    ASSERT_EQ(NewLongArray(longs.get(), 5), 0);
    EXPECT_EQ(SetArrayCVElem(twoD.get(), 2, -1, longs.get(), 0), 0);  // deep copy
    GetArrayCVElem(twoD.get(), 2, -1, &row, &owned, false);
    EXPECT_EQ(GetArraySize(&row), 5);
    EXPECT_NE(Copy(row.u.array.block), Copy(longs.v.u.array.block));
    champvar moved;
    copy2cv(longs.get(), &moved);
    longs.v.kind = typkind_undefined;
    EXPECT_EQ(SetArrayCVElem(twoD.get(), 2, -1, &moved, kSetElemGive), 0);  // adopted
    GetArrayCVElem(twoD.get(), 2, -1, &row, &owned, false);
    EXPECT_EQ(Copy(row.u.array.block), Copy(moved.u.array.block));

    champvar seven{};
    seven.kind = typkind_longint;
    seven.u.longint = 7;
    EXPECT_EQ(SetArrayCVElem(twoD.get(), 2, 3, &seven, 0), 0);
    champvar cell;
    ASSERT_EQ(GetArrayCVElem(twoD.get(), 2, 3, &cell, &owned, false), 0);
    EXPECT_EQ(Copy(cell.u.longint), 7);
    StValue integers;
    ASSERT_EQ(New2DArray(integers.get(), typkind_arrayInteger, 0), 0);
    ASSERT_EQ(InsertArrayElems(integers.get(), 1, 1), 0);
    ASSERT_EQ(GetArrayCVElem(integers.get(), 1, 0, &cell, &owned, false), 0);
    EXPECT_EQ(cell.kind, typkind_int);  // 16 bits inside rows
}

TEST_F(ArrayElements, TextAccessors) {
    StValue fixed;
    ASSERT_EQ(NewStrFixArray(fixed.get(), 255, 1), 0);
    nuxo::VString longText(std::string(300, 'w').c_str());
    EXPECT_TRUE(SetStringInArray(fixed.get(), 1, longText));
    uint8_t p[256];
    GetStrFromArray(fixed.get(), 1, p, 256);
    EXPECT_EQ(p[0], 255);
    StValue legacy;
    ASSERT_EQ(NewStrArray(legacy.get(), 1), 0);
    EXPECT_TRUE(SetStringInArray(legacy.get(), 1, longText));
    nuxo::VString back;
    EXPECT_EQ(GetStringFromArray(legacy.get(), 1, back), 0);
    EXPECT_EQ(back.GetLength(), 300);
    Handle h = nouvhandle(5);
    EXPECT_EQ(GetTextFromArray(legacy.get(), 1, h), 0);
    EXPECT_EQ(GetHandleSize(h), 300);
    EXPECT_EQ(GetTextFromArray(legacy.get(), 2, h), -7);
    EXPECT_EQ(GetHandleSize(h), 0);
    StValue longs;
    ASSERT_EQ(NewLongArray(longs.get(), 1), 0);
    back = nuxo::VString(u"stale");
    EXPECT_EQ(GetStringFromArray(longs.get(), 1, back), -2);
    EXPECT_TRUE(back.IsEmpty());
    p[0] = 9;
    EXPECT_EQ(GetStrFromArray(longs.get(), 1, p, 256), -2);
    EXPECT_EQ(p[0], 0);
    EXPECT_FALSE(SetStringInArray(longs.get(), 1, longText));
    effhandle(h);
}

TEST_F(ArrayElements, DisplayTexts) {
    auto* manager = new nuxo::VLocalizationManager(1033);
    manager->_InsertSTRSharpCodeAndString(nuxo::STRSharpCodes(50, 7), nuxo::VString(u"True"), true);
    manager->_InsertSTRSharpCodeAndString(nuxo::STRSharpCodes(50, 8), nuxo::VString(u"False"), true);
    manager->_InsertSTRSharpCodeAndString(nuxo::STRSharpCodes(852, 12), nuxo::VString(u"### bytes"), true);
    manager->_InsertSTRSharpCodeAndString(nuxo::STRSharpCodes(852, 13), nuxo::VString(u"### KB"), true);
    VZqStringLocalization::SetManager(manager);
    manager->Release();

    StValue booleans;
    ASSERT_EQ(NewBoolArray(booleans.get(), 2), 0);
    champvar t{};
    t.kind = typkind_bool;
    t.u.boolean = 1;
    ASSERT_EQ(SetArrayCVElem(booleans.get(), 1, -1, &t, 0), 0);
    struct Case {
        int32_t index;
        const char16_t* format;
        const char16_t* text;
    };
    const Case cases[] = {
        {1, u"Yes;No", u"Yes"}, {2, u"Yes;No", u"No"}, {1, u";No", u""}, {1, nullptr, u"True"}, {2, u"", u"False"},
        {3, u"Yes;No", u""},
    };
    for (const Case& c : cases) {
        nuxo::VString out(u"stale");
        nuxo::VString format(c.format == nullptr ? u"" : c.format);
        GetStringFromArrayWithFormat(booleans.get(), c.index, out, 0, c.format == nullptr ? nullptr : &format, nullptr);
        EXPECT_TRUE(out.EqualToStringRaw(nuxo::VString(c.text))) << c.index;
    }

    StValue blobs;
    ASSERT_EQ(NewArray(blobs.get(), typkind_arrayBlob, 0, 3), 0);
    auto* b1 = reinterpret_cast<blobrecord*>(GetArrayElementPtr(blobs.get(), 1));
    *b1 = blobrecord{20480, nouvhandle(20480)};
    auto* b2 = reinterpret_cast<blobrecord*>(GetArrayElementPtr(blobs.get(), 2));
    *b2 = blobrecord{100, nouvhandle(100)};
    nuxo::VString out;
    GetStringFromArrayWithFormat(blobs.get(), 1, out, 0, nullptr, nullptr);
    EXPECT_TRUE(out.EqualToStringRaw(nuxo::VString(u"20 KB")));
    GetStringFromArrayWithFormat(blobs.get(), 2, out, 0, nullptr, nullptr);
    EXPECT_TRUE(out.EqualToStringRaw(nuxo::VString(u"100 bytes")));
    GetStringFromArrayWithFormat(blobs.get(), 3, out, 0, nullptr, nullptr);
    EXPECT_TRUE(out.EqualToStringRaw(nuxo::VString(u"<NULL>")));

    StValue texts, longs;
    ASSERT_EQ(NewStrUnicodeArray(texts.get(), 1), 0);
    SetStringInArray(texts.get(), 1, nuxo::VString(u"as is"));
    nuxo::VString format(u"###");
    GetStringFromArrayWithFormat(texts.get(), 1, out, 0, &format, nullptr);
    EXPECT_TRUE(out.EqualToStringRaw(nuxo::VString(u"as is")));
    ASSERT_EQ(NewLongArray(longs.get(), 1), 0);
    SetLongAt(longs.get(), 1, -42);
    GetStringFromArrayWithFormat(longs.get(), 1, out, 0, nullptr, nullptr);
    EXPECT_TRUE(out.EqualToStringRaw(nuxo::VString(u"-42")));
    VZqStringLocalization::SetManager(nullptr);
}

TEST_F(ArrayElements, VariableDefinitions) {
    uint8_t process[44] = {9, 0, 3, 'a', 'b', 'c'};
    int32_t index = 5;
    uint32_t extra = 0xABCD;
    std::memcpy(process + 34, &index, 4);
    process[38] = 1;
    std::memcpy(process + 40, &extra, 4);
    vardef def{};
    def.spare = 0x77;
    uint32_t outExtra = 0;
    ASSERT_TRUE(GetVarDef(process, &def, &outExtra));
    EXPECT_EQ(def.index1, 5);
    EXPECT_EQ(def.index2, -1);
    EXPECT_EQ(def.category, 1);
    EXPECT_EQ(def.spare, 0x77);  // never written
    EXPECT_EQ(PascalOf(def.name), "abc");
    EXPECT_EQ(outExtra, 0xABCDu);

    uint8_t resolved[32] = {42, 0, 2, 0};
    int32_t i1 = 3, i2 = 4;
    std::memcpy(resolved + 4, &i1, 4);
    std::memcpy(resolved + 8, &i2, 4);
    resolved[16] = 2;
    resolved[17] = 'x';
    resolved[18] = 'y';
    ASSERT_TRUE(GetVarDef(resolved, &def, nullptr));
    EXPECT_EQ(def.category, 2);
    EXPECT_EQ(def.index2, 4);
    EXPECT_EQ(PascalOf(def.name), "xy");
    vardef copy{};
    copy_vardef(&def, &copy);
    EXPECT_EQ(copy.spare, 0x77);
    EXPECT_EQ(PascalOf(copy.name), "xy");

    uint8_t other[4] = {13, 0, 0, 0};
    vardef untouched{};
    untouched.index1 = 99;
    EXPECT_FALSE(GetVarDef(other, &untouched));
    EXPECT_EQ(untouched.index1, 99);
    EXPECT_FALSE(GetVarDef(nullptr, &untouched));
}

namespace {

// A value of an array's element kind that owns storage where the kind can, for the write tables.
void MakeElementValue(uint8_t arrayKind, champvar* v) {
    v->kind = typkind_undefined;
    switch (arrayKind) {
        case typkind_arrayReal: v->kind = typkind_real; v->u.real = 1.5; break;
        case typkind_arrayInteger: v->kind = typkind_int; v->u.integer = -3; break;
        case typkind_arrayLongint: v->kind = typkind_longint; v->u.longint = 70000; break;
        case typkind_arrayTime: v->kind = typkind_hour; v->u.hour = 3600; break;
        case typkind_arrayLong8: v->kind = typkind_long8; v->u.long8 = 1LL << 40; break;
        case typkind_arrayDate: v->kind = typkind_date; v->u.date = datum{1, 2, 2003}; break;
        case typkind_arrayBoolean: v->kind = typkind_bool; v->u.boolean = 1; break;
        case typkind_arrayString: SetFixed(v, 20, "fixed"); break;
        case typkind_arrayLegacyText: SetLegacyText(v, "legacy"); break;
        case typkind_arrayText: VStringToCV(nuxo::VString(u"unicode"), v); break;
        case typkind_arrayBlob:
            v->kind = typkind_blob;
            v->u.blob = blobrecord{3, nouvhandle(3, 'b')};
            break;
        case typkind_arrayPicture:
            v->kind = typkind_picture;
            v->u.picture = new nuxo::VPicture("pic", 3);
            break;
        case typkind_arrayObject:
            v->kind = typkind_object;
            v->u.object = new nuxo::VJSONObject();
            break;
        case typkind_arrayPointer: {
            uint8_t name[] = {1, 'p'};
            v->kind = typkind_pointer;
            v->u.pointer = VZqPointer::CreateVariablePointer(1, name, -1, -1, nullptr);
            break;
        }
        default: break;
    }
}

}  // namespace

TEST_F(ArrayElements, GiveAndCopyOnEveryElementKind) {
    const uint8_t kinds[] = {14, 15, 16, 17, 18, 19, 21, 22, 26, 31, 32, 34, 39, 41};
    for (uint8_t kind : kinds) {
        for (bool give : {false, true}) {
            StValue array;
            ASSERT_EQ(NewArray(array.get(), kind, 10, 2), 0);
            champvar source;
            MakeElementValue(kind, &source);
            uint8_t sourceKind = source.kind;
            ASSERT_EQ(SetArrayCVElem(array.get(), 2, -1, &source, give ? uint32_t(kSetElemGive) : 0u), 0) << int(kind);
            // Written twice: the second write replaces what the first stored.
            champvar again;
            MakeElementValue(kind, &again);
            ASSERT_EQ(SetArrayCVElem(array.get(), 1, -1, &again, kSetElemGive), 0) << int(kind);
            if (!give) effcv(&source);
            champvar view;
            bool owned = false;
            ASSERT_EQ(GetArrayCVElem(array.get(), 2, -1, &view, &owned, true), 0);
            EXPECT_EQ(view.kind, sourceKind == typkind_string ? uint8_t(typkind_string) : sourceKind) << int(kind);
            champvar expected;
            MakeElementValue(kind, &expected);
            nuxo::VString a, b;
            if (CVToString(&view, a)) {
                CVToString(&expected, b);
                EXPECT_TRUE(a.EqualToStringRaw(b)) << int(kind);
            }
            double x = 0, y = 0;
            if (CVToReal(&view, &x, true)) {
                CVToReal(&expected, &y, true);
                EXPECT_EQ(x, y) << int(kind);
            }
            effcv(&expected);
        }
    }
}
