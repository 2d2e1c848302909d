// Legacy forms around plug-in calls: pointers to 42-byte records and back (single values, arrays
// with null elements, 2D arrays with and without disposing of the old form), and the Unicode
// buffer guards.
#include <gtest/gtest.h>

#include <cstring>

#include "ArrayAppend.h"
#include "LegacyForms.h"
#include "VZqPointer.h"
#include "ValueFixtures.h"
#include "ValuesInternal.h"

namespace {

pointeurrec RecordAt(const champvar* array, int32_t i) { return LoadAt<pointeurrec>(GetArrayElementPtr(array, i)); }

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
