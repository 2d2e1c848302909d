// Legacy forms around plug-in calls and in old data: pointers to 42-byte records and back (single
// values, arrays with null elements, 2D arrays with and without disposing of the old form),
// pictures to handles and back, arrays of 10-byte reals, the Unicode policy on 2D arrays, and the
// Unicode buffer guards.
#include <gtest/gtest.h>

#include <cstring>

#include "ArrayAppend.h"
#include "CVAdjustCopy.h"
#include "ExtendedReals.h"
#include "StagedConverters.h"
#include "LegacyForms.h"
#include "VZqPointer.h"
#include "ValueFixtures.h"
#include "ValuesInternal.h"
#include "nuxo/VPicture.h"

namespace {

pointeurrec RecordAt(const champvar* array, int32_t i) { return LoadAt<pointeurrec>(GetArrayElementPtr(array, i)); }

nuxo::VPicture* PictureAt(const champvar* array, int32_t i) { return LoadAt<nuxo::VPicture*>(GetArrayElementPtr(array, i)); }
Handle HandleAt(const champvar* array, int32_t i) { return LoadAt<Handle>(GetArrayElementPtr(array, i)); }

std::string Bytes(Handle h) { return h == nullptr ? std::string("<null>") : std::string(*h, size_t(GetHandleSize(h))); }

}  // namespace

TEST(LegacyForms, SinglePointers) {
    StValue value;
    value.v.kind = typkind_pointer;
    value.v.u.pointer = nullptr;
    bool converted = false;
    EXPECT_EQ(ConvertVZqPointerToPointeurrec(value.get(), true, &converted), 0);
    EXPECT_TRUE(converted);
    EXPECT_EQ(value.v.kind, typkind_legacyPointer);
    EXPECT_EQ(Copy(value.v.u.legacyPointer), nullptr);
    EXPECT_EQ(ConvertPointeurrecToVZqPointer(value.get(), true, &converted), 0);
    EXPECT_EQ(value.v.kind, typkind_pointer);
    EXPECT_EQ(Copy(value.v.u.pointer), nullptr);

    VZqPointer* field = VZqPointer::CreateFieldPointer(4, 9);
    value.v.u.pointer = field;
    field->Retain();
    EXPECT_TRUE(TestConvertVZqPointerToPointeurrec(value.get()));
    EXPECT_EQ(ConvertVZqPointerToPointeurrec(value.get(), true, &converted), 0);
    EXPECT_EQ(field->GetRefCount(), 1) << "released with disposeOld";
    EXPECT_FALSE(TestConvertVZqPointerToPointeurrec(value.get()));
    EXPECT_EQ(ConvertPointeurrecToVZqPointer(value.get(), true, &converted), 0);
    ASSERT_EQ(value.v.kind, typkind_pointer);
    EXPECT_TRUE(VZqPointer::Equal(nullptr, value.v.u.pointer, field));
    field->Release();
}

TEST(LegacyForms, PointerArraysAndRows) {
    VZqPointer* a = VZqPointer::CreateFieldPointer(1, 2);
    VZqPointer* c = VZqPointer::CreateFieldPointer(3, 4);
    StValue array;
    ASSERT_EQ(NewArray(array.get(), typkind_arrayPointer, 0, 0), 0);
    AddPointerToArray(array.get(), a);
    AddPointerToArray(array.get(), static_cast<VZqPointer*>(nullptr));
    AddPointerToArray(array.get(), c);
    bool converted = true;
    EXPECT_EQ(ConvertVZqPointerToPointeurrec(array.get(), true, &converted), 0);
    EXPECT_FALSE(converted);
    ASSERT_EQ(array.v.kind, typkind_arrayLegacyPointer);
    EXPECT_EQ(GetArraySize(array.get()), 3);
    EXPECT_EQ(a->GetRefCount(), 1);
    pointeurrec nil;
    std::memset(&nil, 0, sizeof nil);
    pointeurrec second = RecordAt(array.get(), 2);
    EXPECT_TRUE(IsPointerNull(&second));
    pointeurrec expected;
    a->GetLegacyPointer(expected);
    pointeurrec first = RecordAt(array.get(), 1);
    EXPECT_EQ(std::memcmp(&first, &expected, 42), 0);
    EXPECT_EQ(ConvertPointeurrecToVZqPointer(array.get(), true, &converted), 0);
    ASSERT_EQ(array.v.kind, typkind_arrayPointer);
    EXPECT_TRUE(VZqPointer::Equal(nullptr, LoadAt<VZqPointer*>(GetArrayElementPtr(array.get(), 3)), c));
    EXPECT_EQ(LoadAt<VZqPointer*>(GetArrayElementPtr(array.get(), 2)), nullptr);
    EXPECT_EQ(LoadAt<VZqPointer*>(GetArrayElementPtr(array.get(), 0)), nullptr);

    // Rows: without disposeOld the rows the value started from are untouched.
    StValue rows;
    ASSERT_EQ(New2DArray(rows.get(), typkind_arrayPointer, 0), 0);
    ASSERT_EQ(InsertArrayElems(rows.get(), 1, 2), 0);
    champvar_array* row1 = reinterpret_cast<champvar_array*>(GetArrayElementPtr(rows.get(), 1));
    AddPointerToArray(AsValue(row1), a);
    StValue original;
    copy2cv(rows.get(), original.get());  // the caller's other copy of the record
    EXPECT_TRUE(TestConvertVZqPointerToPointeurrec(rows.get()));
    EXPECT_EQ(ConvertVZqPointerToPointeurrec(rows.get(), false, &converted), 0);
    EXPECT_TRUE(converted);
    const champvar_array* converted1 = reinterpret_cast<const champvar_array*>(GetArrayElementPtr(rows.get(), 1));
    EXPECT_EQ(converted1->kind, typkind_arrayLegacyPointer);
    const champvar_array* kept1 = reinterpret_cast<const champvar_array*>(GetArrayElementPtr(original.get(), 1));
    EXPECT_EQ(kept1->kind, typkind_arrayPointer);
    EXPECT_EQ(a->GetRefCount(), 2) << "the original row still holds its pointer";
    a->Release();
    c->Release();
}

TEST(LegacyForms, BuffersHandedToPlugins) {
    StValue text, shared;
    SetText(text.get(), nuxo::VString(u"shared text"));
    copycv(text.get(), shared.get());
    ASSERT_EQ(GetInlineStringRefCount(Copy(text.v.u.unitext)), 2);
    EXPECT_TRUE(PrepareCVForExport(text.get()));
    EXPECT_NE(Copy(text.v.u.unitext.buffer), Copy(shared.v.u.unitext.buffer));
    EXPECT_EQ(GetInlineStringRefCount(Copy(text.v.u.unitext)), 1);
    EXPECT_EQ(GetInlineStringRefCount(Copy(shared.v.u.unitext)), 1);
    EXPECT_TRUE(TextOf(text.get()).EqualToStringRaw(nuxo::VString(u"shared text")));
    EXPECT_EQ(Copy(text.v.u.unitext.capacity), 11u);

    StValue array;
    ASSERT_EQ(NewStrUnicodeArray(array.get(), 0), 0);
    AddCVToArray(array.get(), text.get());
    VInlineStringRecord element = LoadAt<VInlineStringRecord>(GetArrayElementPtr(array.get(), 1));
    element.length = 2;  // a buffer larger than its text, shared with the text value
    StoreAt(GetArrayElementPtr(array.get(), 1), element);
    EXPECT_TRUE(PrepareCVForExport(array.get()));
    element = LoadAt<VInlineStringRecord>(GetArrayElementPtr(array.get(), 1));
    EXPECT_EQ(Copy(element.capacity), 2u);
    EXPECT_EQ(GetInlineStringRefCount(element), 1);
    EXPECT_EQ(element.buffer[0], u's');
    EXPECT_EQ(element.buffer[2], 0);
    EXPECT_EQ(GetInlineStringRefCount(Copy(text.v.u.unitext)), 1);

    VInlineStringRecord written = text.v.u.unitext;  // capacity 11
    written.length = 13;
    written.buffer[11] = u'x';
    CheckInlineStringAfterPluginCall(written);
    EXPECT_EQ(Copy(written.length), 11);
    EXPECT_EQ(written.buffer[11], 0);
    VInlineStringRecord none{7, nullptr, 0, 0};
    CheckInlineStringAfterPluginCall(none);
    EXPECT_EQ(Copy(none.length), 0);
}

TEST(LegacyForms, PicturesAsHandles) {
    // A single picture: its bytes in a handle, kept where a blob keeps its payload.
    StValue single;
    single.v.kind = typkind_picture;
    single.v.u.picture = new nuxo::VPicture("PNG!", 4);
    EXPECT_TRUE(TestConvertVPictureToPicHandle(single.get()));
    bool converted = false;
    EXPECT_EQ(ConvertVPictureToPicHandle(single.get(), true, &converted), 0);
    EXPECT_TRUE(converted);
    EXPECT_EQ(Copy(single.v.u.blob.size), 4);
    EXPECT_EQ(Bytes(Copy(single.v.u.blob.handle)), "PNG!");
    EXPECT_EQ(ConvertPicHandleToVPicture(single.get(), false, true, true, &converted), 0);
    nuxo::VPicture expected("PNG!", 4);
    ASSERT_NE(Copy(single.v.u.picture), nullptr);
    EXPECT_TRUE(single.v.u.picture->IsSamePictData(&expected));

    StValue empty;
    BuildEmptyCV(typkind_picture, 0, empty.get());
    EXPECT_EQ(ConvertVPictureToPicHandle(empty.get(), true, &converted), 0);
    EXPECT_EQ(Copy(empty.v.u.blob.handle), nullptr);
    EXPECT_EQ(Copy(empty.v.u.blob.size), 0);
    EXPECT_EQ(ConvertPicHandleToVPicture(empty.get(), false, true, true, &converted), 0);
    EXPECT_EQ(Copy(empty.v.u.picture), nullptr);

    // An array into a separate destination, and back; null elements give null handles, which come
    // back as empty pictures.
    StValue pictures;
    NewPictArray(pictures.get(), 3);
    SetPictInArray(pictures.get(), 1, &expected);
    SetArrayCurrentIndex(pictures.get(), 2);
    champvar handles{};
    EXPECT_EQ(ConvertVPictureArrayToPicHandleArray(pictures.get(), &handles, false), 0);
    EXPECT_EQ(GetArraySize(&handles), 3);
    EXPECT_EQ(GetArrayCurrentIndex(&handles), 2);
    EXPECT_EQ(Bytes(HandleAt(&handles, 1)), "PNG!");
    EXPECT_EQ(HandleAt(&handles, 2), nullptr);
    EXPECT_NE(PictureAt(pictures.get(), 1), nullptr) << "the source is kept without disposeOld";
    StValue back;
    EXPECT_EQ(ConvertPicHandleArrayToVPictureArray(&handles, back.get(), true), 0);
    EXPECT_EQ(GetArraySize(&handles), 0);
    EXPECT_EQ(Copy(handles.u.array.block), nullptr);
    ASSERT_EQ(GetArraySize(back.get()), 3);
    EXPECT_TRUE(PictureAt(back.get(), 1)->IsSamePictData(&expected));
    ASSERT_NE(PictureAt(back.get(), 2), nullptr);
    EXPECT_TRUE(PictureAt(back.get(), 2)->IsEmpty());

    // In place, with disposeOld, then back: ASan sees every picture and handle freed once.
    EXPECT_EQ(ConvertVPictureToPicHandle(pictures.get(), true, &converted), 0);
    EXPECT_TRUE(converted);
    EXPECT_EQ(Bytes(HandleAt(pictures.get(), 1)), "PNG!");
    EXPECT_EQ(ConvertPicHandleToVPicture(pictures.get(), false, true, true, &converted), 0);
    EXPECT_TRUE(PictureAt(pictures.get(), 1)->IsSamePictData(&expected));

    // Rows of a 2D array without disposeOld: the rows the value started from keep their pictures.
    StValue rows;
    ASSERT_EQ(New2DArray(rows.get(), typkind_arrayPicture, 0), 0);
    ASSERT_EQ(InsertArrayElems(rows.get(), 1, 1), 0);
    champvar_array* row1 = reinterpret_cast<champvar_array*>(GetArrayElementPtr(rows.get(), 1));
    ASSERT_EQ(InsertArrayElems(AsValue(row1), 1, 1), 0);
    SetPictInArray(AsValue(row1), 1, &expected);
    StValue original;
    copy2cv(rows.get(), original.get());
    EXPECT_EQ(ConvertVPictureToPicHandle(rows.get(), false, &converted), 0);
    const champvar_array* kept = reinterpret_cast<const champvar_array*>(GetArrayElementPtr(original.get(), 1));
    EXPECT_TRUE(PictureAt(AsValue(kept), 1)->IsSamePictData(&expected));
    champvar_array* done = reinterpret_cast<champvar_array*>(GetArrayElementPtr(rows.get(), 1));
    EXPECT_EQ(Bytes(HandleAt(AsValue(done), 1)), "PNG!");
    // The converted rows hold handles: taken back to pictures before the value is disposed.
    EXPECT_EQ(ConvertPicHandleToVPicture(rows.get(), false, true, true, &converted), 0);

    StValue other;
    BuildEmptyCV(typkind_longint, 0, other.get());
    EXPECT_FALSE(TestConvertVPictureToPicHandle(other.get()));
    EXPECT_EQ(ConvertVPictureToPicHandle(other.get(), true, &converted), 0);
    EXPECT_FALSE(converted);
}

TEST(LegacyForms, ArraysOf10ByteReals) {
    const double values[] = {1.0, -2.5, 1e300, 4.9e-324};
    Handle eight = nouvhandle(int32_t(sizeof values));
    std::memcpy(*eight, values, sizeof values);
    Handle ten = eight;
    ASSERT_EQ(ConvertArray8To10(&ten), 0);
    ASSERT_NE(ten, eight) << "a new handle; the old one is the caller's";
    EXPECT_EQ(GetHandleSize(ten), 40);
    const uint8_t one[10] = {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(*ten, one, 10), 0);
    Handle back = ten;
    ASSERT_EQ(ConvertArray10To8(&back), 0);
    EXPECT_EQ(std::memcmp(*back, values, sizeof values), 0);
    effhandle(eight);
    effhandle(ten);
    effhandle(back);

    Handle none = nullptr;
    EXPECT_EQ(ConvertArray8To10(&none), 0);
    EXPECT_EQ(none, nullptr);

    // More than 32767 reals are all converted.
    const int32_t many = 40000;
    Handle big = nouvhandle(many * 8);
    for (int32_t i = 0; i < many; ++i) StoreAt<double>(*big + 8 * i, double(i));
    Handle bigTen = big;
    ASSERT_EQ(ConvertArray8To10(&bigTen), 0);
    EXPECT_EQ(GetHandleSize(bigTen), many * 10);
    Handle bigBack = bigTen;
    ASSERT_EQ(ConvertArray10To8(&bigBack), 0);
    EXPECT_EQ(LoadAt<double>(*bigBack + 8 * (many - 1)), double(many - 1));
    effhandle(big);
    effhandle(bigTen);
    effhandle(bigBack);

    // Rows of a 2D real array: new element handles in a new row block; the old ones stay.
    StValue rows;
    ASSERT_EQ(New2DArray(rows.get(), typkind_arrayReal, 0), 0);
    ASSERT_EQ(InsertArrayElems(rows.get(), 1, 2), 0);
    champvar_array* row2 = reinterpret_cast<champvar_array*>(GetArrayElementPtr(rows.get(), 2));
    ASSERT_EQ(InsertArrayElems(AsValue(row2), 1, 1), 0);
    StoreAt<double>(GetArrayElementPtr(AsValue(row2), 1), 0.75);
    Handle block = rows.v.u.array.block;
    Handle elements = row2->array.block;
    Handle tenRows = block;
    ASSERT_EQ(ConvertArray2D8To10(&tenRows), 0);
    ASSERT_NE(tenRows, block);
    auto* converted = reinterpret_cast<champvar_array*>(*tenRows);
    EXPECT_NE(Copy(converted[2].array.block), elements);
    EXPECT_EQ(GetHandleSize(converted[2].array.block), GetHandleSize(elements) / 8 * 10);
    Handle eightRows = tenRows;
    ASSERT_EQ(ConvertArray2D10To8(&eightRows), 0);
    auto* again = reinterpret_cast<champvar_array*>(*eightRows);
    EXPECT_EQ(LoadAt<double>(*again[2].array.block + 8), 0.75);
    for (Handle h : {tenRows, eightRows}) {
        auto* r = reinterpret_cast<champvar_array*>(*h);
        for (int32_t i = 0; i <= 2; ++i)
            if (r[i].array.block != nullptr) effhandle(r[i].array.block);
        effhandle(h);
    }

    StValue longs;
    ASSERT_EQ(New2DArray(longs.get(), typkind_arrayLongint, 0), 0);
    Handle unchanged = longs.v.u.array.block;
    EXPECT_EQ(ConvertArray2D8To10(&unchanged), 0);
    EXPECT_EQ(unchanged, Copy(longs.v.u.array.block));
}

TEST(LegacyForms, UnicodePolicyOnRows) {
    UseStagedConverters();  // legacy texts are 8-bit
    StValue rows;
    ASSERT_EQ(New2DArray(rows.get(), typkind_arrayLegacyText, 0), 0);
    ASSERT_EQ(InsertArrayElems(rows.get(), 1, 1), 0);
    champvar_array* row1 = reinterpret_cast<champvar_array*>(GetArrayElementPtr(rows.get(), 1));
    ASSERT_EQ(InsertArrayElems(AsValue(row1), 1, 1), 0);
    ASSERT_TRUE(SetStringInArray(AsValue(row1), 1, nuxo::VString("row text")));
    EXPECT_TRUE(TestConformToUnicodePolicy(true, rows.get()));
    EXPECT_FALSE(TestConformToUnicodePolicy(false, rows.get()));

    StValue original;
    copy2cv(rows.get(), original.get());
    bool changed = false;
    ASSERT_TRUE(ConformToUnicodePolicy(true, rows.get(), false, &changed));
    EXPECT_TRUE(changed);
    ASSERT_NE(Copy(rows.v.u.array.block), Copy(original.v.u.array.block));
    const champvar_array* kept = reinterpret_cast<const champvar_array*>(GetArrayElementPtr(original.get(), 1));
    const champvar_array* made = reinterpret_cast<const champvar_array*>(GetArrayElementPtr(rows.get(), 1));
    EXPECT_EQ(kept->kind, typkind_arrayLegacyText);
    EXPECT_EQ(made->kind, typkind_arrayText);
    nuxo::VString text;
    ASSERT_EQ(GetStringFromArray(AsValue(made), 1, text), 0);
    EXPECT_TRUE(text.EqualToUSASCIICString("row text"));
    ASSERT_EQ(GetStringFromArray(AsValue(kept), 1, text), 0);
    EXPECT_TRUE(text.EqualToUSASCIICString("row text"));

    // Owned: converted in place, the old rows released.
    ASSERT_TRUE(ConformToUnicodePolicy(false, rows.get(), true, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(reinterpret_cast<const champvar_array*>(GetArrayElementPtr(rows.get(), 1))->kind, typkind_arrayLegacyText);
    EXPECT_FALSE(TestConformToUnicodePolicy(false, rows.get()));
}
