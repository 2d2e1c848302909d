// The value record's lifecycle per kind: empty values, erase, clear, copies, copy in place, clones
// and reference equality, including copies that run out of memory.
#include <gtest/gtest.h>

#include <cstring>

#include "LegacyText.h"
#include "StagedConverters.h"
#include "VZqPointer.h"
#include "ValueFixtures.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONCloner.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VPicture.h"

TEST(ChampVar, EmptyValues) {
    struct Case {
        uint8_t kind;
        int16_t width;
        uint8_t result;
    };
    const Case cases[] = {
        {typkind_alpha, 0, typkind_alpha},         {typkind_real, 0, typkind_real},
        {typkind_legacyPicture, 0, typkind_picture}, {typkind_variant, 0, typkind_undefined},
        {7, 0, typkind_alpha},                     {27, 0, typkind_alpha},
        {typkind_arrayLegacyPointer, 0, typkind_arrayPointer}, {typkind_arrayString, 0, typkind_undefined},
        {typkind_arrayString, 256, typkind_undefined}, {typkind_arrayString, 10, typkind_arrayString},
        {typkind_string, 20, typkind_string},      {typkind_text, 0, typkind_text},
        {typkind_null, 0, typkind_null},           {typkind_date, 0, typkind_date},
    };
    for (const Case& c : cases) {
        StValue value;
        std::memset(value.get(), 0x5A, sizeof(champvar));
        BuildEmptyCV(c.kind, c.width, value.get());
        EXPECT_EQ(value.v.kind, c.result) << int(c.kind);
        if (c.result == typkind_picture) {
            EXPECT_EQ(Copy(value.v.u.picture), nullptr);
        }
        if (c.kind == 7) {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(value.get());
            for (size_t i = 0; i < sizeof(champvar); ++i) ASSERT_EQ(bytes[i], 0) << i;
        }
        if (c.kind == typkind_string) {
            EXPECT_EQ(Copy(value.v.u.string.width), 20);
            EXPECT_EQ(Copy(value.v.u.string).text[0], 0);
        }
        if (c.kind == typkind_date) {
            EXPECT_EQ(Copy(value.v.u.date.year), 0);
        }
        if (c.kind == typkind_arrayString && c.result == typkind_arrayString) {
            int16_t width = 0;
            GetCVKind(value.get(), &width);
            EXPECT_EQ(width, 11);  // an even declared width holds one more character
        }
    }
}

TEST(ChampVar, EraseLeavesUndefinedForEveryKind) {
    for (int kind = 0; kind <= 255; ++kind) {
        if (kind > 42 && kind != 255) continue;
        StValue value;
        BuildEmptyCV(uint8_t(kind), 10, value.get());
        effcv(value.get());
        EXPECT_EQ(value.v.kind, typkind_undefined) << kind;
    }
}

TEST(ChampVar, ClearKeepsTheKind) {
    StValue array;
    ASSERT_EQ(NewLongArray(array.get(), 10), 0);
    SetLongAt(array.get(), 0, 77);
    SetLongAt(array.get(), 3, 5);
    ClearCV(array.get());
    EXPECT_EQ(array.v.kind, typkind_arrayLongint);
    EXPECT_EQ(GetArraySize(array.get()), 0);
    EXPECT_EQ(LongAt(array.get(), 0), 77);  // element 0 is not touched

    StValue text;
    SetText(text.get(), nuxo::VString(u"hello"));
    uint32_t tag = text.v.u.unitext.tag;
    ClearCV(text.get());
    EXPECT_EQ(text.v.kind, typkind_text);
    EXPECT_EQ(Copy(text.v.u.unitext.length), 0);
    EXPECT_NE(Copy(text.v.u.unitext.tag), tag);

    StValue fixed;
    SetFixed(fixed.get(), 20, "abc");
    ClearCV(fixed.get());
    EXPECT_EQ(Copy(fixed.v.u.string.width), 20);
    EXPECT_EQ(Copy(fixed.v.u.string).text[0], 0);
}

TEST(ChampVar, TextCopiesShareTheBuffer) {
    nuxo::VString source(u"shared text");
    StValue a, b, c;
    SetText(a.get(), source);
    int32_t before = GetInlineStringRefCount(a.v.u.unitext);
    ASSERT_TRUE(copycv(a.get(), b.get()));
    EXPECT_EQ(Copy(b.v.u.unitext.buffer), Copy(a.v.u.unitext.buffer));
    EXPECT_EQ(GetInlineStringRefCount(Copy(a.v.u.unitext)), before + 1);
    EXPECT_NE(Copy(b.v.u.unitext.tag), Copy(a.v.u.unitext.tag));
    EXPECT_FALSE(EqualCVReferences(a.get(), b.get()));
    champvar view;
    copy2cv(a.get(), &view);
    EXPECT_TRUE(EqualCVReferences(a.get(), &view));

    // In place: the destination keeps its tag.
    SetText(c.get(), nuxo::VString(u"other"));
    uint32_t tag = c.v.u.unitext.tag;
    ASSERT_TRUE(copycv_update(a.get(), c.get()));
    EXPECT_EQ(Copy(c.v.u.unitext.tag), tag);
    EXPECT_TRUE(TextOf(c.get()).EqualToStringRaw(source));
}

TEST(ChampVar, LegacyTextCopies) {
    struct Case {
        size_t size;
        uint16_t lengthField;
    };
    const Case cases[] = {{40000, 0xFFFF}, {32000, 32000}, {1, 1}};
    for (const Case& c : cases) {
        StValue source, copy;
        SetLegacyText(source.get(), std::string(c.size, 'x'));
        ASSERT_TRUE(copycv(source.get(), copy.get()));
        EXPECT_EQ(Copy(copy.v.u.text.length), c.lengthField);
        EXPECT_EQ(GetHandleSize(Copy(copy.v.u.text.handle)), int32_t(c.size));
        EXPECT_NE(Copy(copy.v.u.text.handle), Copy(source.v.u.text.handle));
    }
    // A failed duplicate leaves an empty text and reports it.
    StValue source, copy;
    SetLegacyText(source.get(), "abc");
    SetHandleFailureCountdown(1);
    EXPECT_FALSE(copycv(source.get(), copy.get()));
    EXPECT_EQ(copy.v.kind, typkind_legacyText);
    EXPECT_EQ(Copy(copy.v.u.text.handle), nullptr);
    // In place, a failed copy keeps the destination as it was and says so.
    SetLegacyText(copy.get(), "old");
    effcv(source.get());
    SetLegacyText(source.get(), "a longer new text");
    SetHandleFailureCountdown(1);
    EXPECT_FALSE(copycv_update(source.get(), copy.get()));
    EXPECT_EQ(Copy(copy.v.u.text.length), 3);
    EXPECT_EQ(std::memcmp(*Copy(copy.v.u.text.handle), "old", 3), 0);
}

TEST(ChampVar, FixedStringsAndScalars) {
    StValue a, b;
    SetFixed(a.get(), 10, "abc");
    SetFixed(b.get(), 20, "xyz");
    EXPECT_FALSE(copycv_update(a.get(), b.get()));
    EXPECT_EQ(PascalOf(Copy(b.v.u.string.text)), "xyz");

    // A stored length above the width is cut by the shallow copy.
    StValue longer;
    SetFixed(longer.get(), 2, "abcd");
    champvar view;
    copy2cv(longer.get(), &view);
    EXPECT_EQ(PascalOf(Copy(view.u.string.text)), "ab");

    StValue i, j;
    i.v.kind = typkind_int;
    i.v.u.integer = -12;
    j.v.kind = typkind_int;
    EXPECT_TRUE(copycv(i.get(), j.get()));
    EXPECT_EQ(Copy(j.v.u.integer), -12);

    int16_t width = 0;
    SetAlpha(a.get(), "q");
    GetCVKind(a.get(), &width);
    EXPECT_EQ(width, 255);
}

TEST(ChampVar, StringArraysOfTheSameSlotSizeCopyInPlace) {
    StValue a, b;
    ASSERT_EQ(NewStrFixArray(a.get(), 10, 2), 0);
    ASSERT_EQ(NewStrFixArray(b.get(), 11, 0), 0);
    EXPECT_TRUE(SameCVKind(a.get(), b.get()));
    EXPECT_TRUE(copycv_update(a.get(), b.get()));
    EXPECT_EQ(GetArraySize(b.get()), 2);
    StValue c;
    ASSERT_EQ(NewStrFixArray(c.get(), 12, 0), 0);
    EXPECT_FALSE(copycv_update(a.get(), c.get()));
    EXPECT_TRUE(SameCVKind(typkind_arrayString, 10, typkind_arrayString, 11));
    EXPECT_FALSE(SameCVKind(typkind_string, 10, typkind_string, 11));
}

TEST(ChampVar, ObjectsPicturesAndPointers) {
    auto* object = new nuxo::VJSONObject();
    StValue a, b;
    a.v.kind = typkind_object;
    a.v.u.object = object;
    ASSERT_TRUE(copycv(a.get(), b.get()));
    EXPECT_EQ(object->GetRefCount(), 2);
    effcv(b.get());
    EXPECT_EQ(object->GetRefCount(), 1);

    StValue p, q;
    p.v.kind = typkind_picture;
    const char bytes[] = "PNGDATA";
    p.v.u.picture = new nuxo::VPicture(bytes, 7);
    ASSERT_TRUE(copycv(p.get(), q.get()));
    EXPECT_NE(Copy(q.v.u.picture), Copy(p.v.u.picture));
    EXPECT_TRUE(Copy(q.v.u.picture)->IsSamePictData(Copy(p.v.u.picture)));

    pointeurrec record{};
    record.bytes[0] = 1;
    record.bytes[1] = 1;
    record.bytes[2] = 3;
    std::memcpy(record.bytes + 3, "abc", 3);
    StValue r, s;
    r.v.kind = typkind_pointer;
    r.v.u.pointer = VZqPointer::CreateFromLegacy(record);
    ASSERT_NE(Copy(r.v.u.pointer), nullptr);
    ASSERT_TRUE(copycv(r.get(), s.get()));
    EXPECT_EQ(Copy(r.v.u.pointer)->GetRefCount(), 2);
    EXPECT_TRUE(EqualCVReferences(r.get(), s.get()));
}

TEST(ChampVar, ClonesCopySharedObjectsOnlyWhenAsked) {
    // A shared object with a property: the cloner's shared mode makes one from a plain object.
    auto* plainSource = new nuxo::VJSONObject();
    plainSource->SetProperty(nuxo::VString(u"a"), nuxo::VJSONValue(1.0));
    nuxo::VJSONValue sharedValue;
    {
        nuxo::VJSONCloner maker(nuxo::kJSONCloneMakeShared);
        ASSERT_EQ(maker.CloneObject(plainSource, sharedValue), nuxo::VE_OK);
    }
    plainSource->Release();
    nuxo::VJSONObject* shared = sharedValue.RetainObject();
    ASSERT_NE(shared, nullptr);
    StValue source, kept, copied;
    source.v.kind = typkind_object;
    source.v.u.object = shared;
    ASSERT_TRUE(copycv_clone(source.get(), kept.get(), false));
    EXPECT_EQ(Copy(kept.v.u.object), shared);
    ASSERT_TRUE(copycv_clone(source.get(), copied.get(), true));
    ASSERT_NE(Copy(copied.v.u.object), nullptr);
    EXPECT_NE(Copy(copied.v.u.object), shared);
    EXPECT_EQ(Copy(copied.v.u.object)->GetProperty(nuxo::VString(u"a")).GetNumber(), 1.0);

    auto* plain = new nuxo::VJSONObject();
    StValue objects, clones;
    ASSERT_EQ(NewArray(objects.get(), typkind_arrayObject, 0, 1), 0);
    std::memcpy(GetArrayElementPtr(objects.get(), 1), &plain, sizeof plain);
    ASSERT_TRUE(copycv_clone(objects.get(), clones.get(), false));
    nuxo::VJSONObject* clone = nullptr;
    std::memcpy(&clone, GetArrayElementPtr(clones.get(), 1), sizeof clone);
    EXPECT_NE(clone, plain);
    EXPECT_NE(clone, nullptr);
}

TEST(ChampVar, TwoDimensionalCopyFailingOnRowThree) {
    StValue source, copy;
    ASSERT_EQ(New2DArray(source.get(), typkind_arrayLongint, 0), 0);
    ASSERT_EQ(InsertArrayElems(source.get(), 1, 4), 0);
    // Row blocks are duplicated in order 0, 1, 2, 3: the block, then rows 0 to 2, then row 3 fails.
    SetHandleFailureCountdown(5);
    EXPECT_FALSE(copycv(source.get(), copy.get()));
    EXPECT_EQ(copy.v.kind, typkind_array2D);
    EXPECT_EQ(GetArraySize(copy.get()), 0);
    EXPECT_EQ(GetHandleSize(Copy(copy.v.u.array.block)), 0);
    SetHandleFailureCountdown(0);
    ASSERT_TRUE(copycv(source.get(), copy.get()));
    EXPECT_EQ(GetArraySize(copy.get()), 4);
}

TEST(ChampVar, ArrayOfTextsCopyFailure) {
    StValue source, copy;
    ASSERT_EQ(NewStrArray(source.get(), 3), 0);
    for (int i = 1; i <= 3; ++i) {
        auto* element = reinterpret_cast<ccrecord*>(GetArrayElementPtr(source.get(), i));
        *element = ccrecord{0, nullptr};
        ASSERT_TRUE(element->Assign("abc", 3));
    }
    SetHandleFailureCountdown(3);  // block, element 1, then element 2 fails
    EXPECT_FALSE(copycv(source.get(), copy.get()));
    EXPECT_EQ(copy.v.kind, typkind_arrayLegacyText);
    EXPECT_EQ(GetArraySize(copy.get()), 0);
}

namespace {

// One value per kind that owns what the kind can own.
void MakeOwningValue(uint8_t kind, champvar* v) {
    v->kind = typkind_undefined;
    switch (kind) {
        case typkind_legacyText: SetLegacyText(v, "text"); break;
        case typkind_text: SetText(v, nuxo::VString(u"unicode")); break;
        case typkind_blob:
            v->kind = typkind_blob;
            v->u.blob = blobrecord{2, nouvhandle(2, 'b')};
            break;
        case typkind_legacyPointer:
            v->kind = typkind_legacyPointer;
            v->u.legacyPointer = nouvhandle(42, 0);
            break;
        case typkind_picture:
            v->kind = typkind_picture;
            v->u.picture = new nuxo::VPicture("p", 1);
            break;
        case typkind_object:
            v->kind = typkind_object;
            v->u.object = new nuxo::VJSONObject();
            break;
        case typkind_collection:
            v->kind = typkind_collection;
            v->u.collection = new nuxo::VJSONArray();
            break;
        case typkind_array2D:
            New2DArray(v, typkind_arrayText, 0);
            InsertArrayElems(v, 1, 2);
            break;
        default:
            BuildEmptyCV(kind, 10, v);
            if (IsArrayKind(kind)) InsertArrayElems(v, 1, 3);
            if (kind == typkind_arrayText) SetStringInArray(v, 2, nuxo::VString(u"element"));
            if (kind == typkind_arrayLegacyText) SetStringInArray(v, 2, nuxo::VString(u"element"));
            break;
    }
}

}  // namespace

TEST(ChampVar, LifecycleOnEveryKind) {
    const uint8_t kinds[] = {0,  1,  2,  4,  5,  6,  8,  9,  10, 11, 13, 14, 15, 16, 17, 18, 19, 21,
                             22, 23, 24, 25, 26, 30, 31, 32, 33, 34, 38, 39, 40, 41, 42, 255};
    for (uint8_t kind : kinds) {
        StValue source, copy, other, clone;
        MakeOwningValue(kind, source.get());
        ASSERT_TRUE(copycv(source.get(), copy.get())) << int(kind);
        EXPECT_EQ(copy.v.kind, source.v.kind) << int(kind);
        EXPECT_EQ(GetArraySize(copy.get()), GetArraySize(source.get())) << int(kind);
        bool shared = kind == typkind_object || kind == typkind_collection || kind == typkind_pointer;
        if (kind == typkind_legacyText || kind == typkind_blob || kind == typkind_picture || IsArrayKind(kind)) {
            EXPECT_FALSE(EqualCVReferences(source.get(), copy.get())) << int(kind);
        }
        if (shared) {
            EXPECT_TRUE(EqualCVReferences(source.get(), copy.get())) << int(kind);
        }
        MakeOwningValue(kind, other.get());
        EXPECT_TRUE(copycv_update(source.get(), other.get()) || kind == 5 || kind == 255) << int(kind);
        ClearCV(other.get());
        EXPECT_EQ(other.v.kind, source.v.kind) << int(kind);
        EXPECT_EQ(GetArraySize(other.get()), 0) << int(kind);
        EXPECT_TRUE(copycv_clone(source.get(), clone.get(), true)) << int(kind);
        if (kind == typkind_object || kind == typkind_collection) {
            EXPECT_FALSE(EqualCVReferences(source.get(), clone.get())) << int(kind);
        }
        champvar view;
        copy2cv(source.get(), &view);
        if (kind == typkind_text || shared || IsArrayKind(kind)) {
            EXPECT_TRUE(EqualCVReferences(source.get(), &view));
        }
    }
}
