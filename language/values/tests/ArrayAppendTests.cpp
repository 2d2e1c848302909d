// Appending to arrays: what each typed member stores in each array kind (or refuses), the generic
// append per value kind, growth only when the next element no longer fits, and failures that leave
// the array unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "ArrayAppend.h"
#include "LegacyHandles.h"
#include "StagedConverters.h"
#include "VZqPointer.h"
#include "ValueFixtures.h"
#include "ValuesInternal.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VPicture.h"

namespace {

constexpr double kRefused = -1e300;  // the cell expects -2

// The last element read as a number, whatever the array kind.
double LastAsNumber(const champvar* array) {
    int32_t i = GetArraySize(array);
    const uint8_t* p = GetArrayElementPtr(array, i);
    switch (array->kind) {
        case typkind_arrayReal: return LoadAt<double>(p);
        case typkind_arrayInteger: return LoadAt<int16_t>(p);
        case typkind_arrayLongint:
        case typkind_arrayTime: return LoadAt<int32_t>(p);
        case typkind_arrayLong8: return double(LoadAt<int64_t>(p));
        case typkind_arrayBoolean: return GetBoolFromArray(array, i) ? 1 : 0;
        default: return kRefused;
    }
}

std::string StringElement(const champvar* array, int32_t index) {
    return PascalOf(GetArrayElementPtr(array, index));
}

std::string LegacyTextElement(const champvar* array, int32_t index) {
    ccrecord r = LoadAt<ccrecord>(GetArrayElementPtr(array, index));
    Handle h = r.handle;
    return h == nullptr ? std::string() : std::string(*h, size_t(r.GetLength()));
}

class ArrayAppend : public ::testing::Test {
protected:
    void SetUp() override { UseStagedConverters(); }
    void TearDown() override { SetHandleFailureCountdown(0); }
};

}  // namespace

TEST_F(ArrayAppend, TypedMembersPerArrayKind) {
    const uint8_t kinds[] = {typkind_arrayReal, typkind_arrayInteger, typkind_arrayLongint, typkind_arrayTime,
                             typkind_arrayBoolean, typkind_arrayLong8, typkind_arrayDate};
    struct Row {
        const char* member;
        std::function<int32_t(champvar*)> add;
        double expected[7];  // per kind above
    };
    const double R = kRefused;
    const Row rows[] = {
        {"bool true", [](champvar* a) { return AddBoolToArray(a, true); }, {1, 1, 1, R, 1, R, R}},
        {"bool false", [](champvar* a) { return AddBoolToArray(a, false); }, {0, 0, 0, R, 0, R, R}},
        {"short -5", [](champvar* a) { return AddShortToArray(a, -5); }, {-5, -5, -5, R, 1, R, R}},
        {"long 70000", [](champvar* a) { return AddLongToArray(a, 70000); }, {70000, 4464, 70000, 70000, 1, R, R}},
        {"long 0", [](champvar* a) { return AddLongToArray(a, 0); }, {0, 0, 0, 0, 0, R, R}},
        {"real 2.5", [](champvar* a) { return AddRealToArray(a, 2.5); }, {2.5, 2, 2, 2, 1, R, R}},
        {"real 3.5", [](champvar* a) { return AddRealToArray(a, 3.5); }, {3.5, 4, 4, 4, 1, R, R}},
        {"real 0.4", [](champvar* a) { return AddRealToArray(a, 0.4); }, {0.4, 0, 0, 0, 0, R, R}},
        {"real 70000.5", [](champvar* a) { return AddRealToArray(a, 70000.5); }, {70000.5, 4464, 70000, 70000, 1, R, R}},
        {"real -1e20", [](champvar* a) { return AddRealToArray(a, -1e20); }, {-1e20, 0, 0, 0, 0, R, R}},
        {"long8 2^32+5", [](champvar* a) { return AddLong8ToArray(a, (int64_t(1) << 32) + 5); },
         {4294967301.0, 5, 5, R, 1, 4294967301.0, R}},
        {"long8 -1", [](champvar* a) { return AddLong8ToArray(a, -1); }, {-1, -1, -1, R, 1, -1, R}},
        {"time 3600", [](champvar* a) { return AddTimeToArray(a, 3600); }, {R, R, 3600, 3600, R, R, R}},
    };
    for (const Row& row : rows) {
        for (size_t k = 0; k < std::size(kinds); ++k) {
            StValue a;
            ASSERT_EQ(NewArray(a.get(), kinds[k], 0, 1), 0);
            if (kinds[k] == typkind_arrayBoolean) {
                ASSERT_EQ(AddBoolToArray(a.get(), true), 0);  // a set bit before
            }
            int32_t before = GetArraySize(a.get());
            int32_t code = row.add(a.get());
            SCOPED_TRACE(std::string(row.member) + " into kind " + std::to_string(kinds[k]));
            if (row.expected[k] == kRefused) {
                EXPECT_EQ(code, -2);
                EXPECT_EQ(GetArraySize(a.get()), before);
            } else {
                ASSERT_EQ(code, 0);
                EXPECT_EQ(GetArraySize(a.get()), before + 1);
                EXPECT_EQ(LastAsNumber(a.get()), row.expected[k]);
            }
        }
    }
    StValue date;
    ASSERT_EQ(NewDateArray(date.get(), 0), 0);
    EXPECT_EQ(AddDateToArray(date.get(), datum{17, 12, 2026}), 0);
    datum d;
    GetDateFromArray(date.get(), 1, &d);
    EXPECT_EQ(Copy(d.year), 2026);
    EXPECT_EQ(Copy(d.day), 17);
    StValue longs;
    ASSERT_EQ(NewLongArray(longs.get(), 0), 0);
    EXPECT_EQ(AddDateToArray(longs.get(), datum{1, 1, 2000}), -2);
    StValue undefined;
    EXPECT_EQ(AddLongToArray(undefined.get(), 1), -2);  // not an array
}

TEST_F(ArrayAppend, TextMembersAndTheStringRule) {
    StValue texts, strings, legacy, longs;
    ASSERT_EQ(NewStrUnicodeArray(texts.get(), 0), 0);
    ASSERT_EQ(NewStrFixArray(strings.get(), 3, 0), 0);  // slot of 4: up to 3 characters
    ASSERT_EQ(NewStrArray(legacy.get(), 0), 0);
    ASSERT_EQ(NewLongArray(longs.get(), 0), 0);

    nuxo::VString word(u"d\u00e9j\u00e0 vu");
    EXPECT_EQ(AddStringToArray(texts.get(), word), 0);
    VInlineStringRecord shared = LoadAt<VInlineStringRecord>(GetArrayElementPtr(texts.get(), 1));
    EXPECT_EQ(Copy(shared.buffer), word.GetCPointer()) << "the element shares the string's buffer";
    EXPECT_EQ(GetInlineStringRefCount(shared), 2);
    nuxo::VString back;
    GetStringFromArray(texts.get(), 1, back);
    EXPECT_TRUE(back.EqualToStringRaw(word));
    EXPECT_EQ(AddStringToArray(texts.get(), nuxo::VString()), 0);
    EXPECT_EQ(Copy(LoadAt<VInlineStringRecord>(GetArrayElementPtr(texts.get(), 2)).length), 0);

    EXPECT_EQ(AddStringToArray(strings.get(), nuxo::VString(u"abcdef")), 0);
    EXPECT_EQ(AddStringToArray(strings.get(), nuxo::VString(u"ab")), 0);
    EXPECT_EQ(AddMacPStringToArray(strings.get(), reinterpret_cast<const uint8_t*>("\x05xyzuv")), 0);
    EXPECT_EQ(AddMacStringToArray(strings.get(), nullptr, 5), 0);
    EXPECT_EQ(StringElement(strings.get(), 1), "abc");
    EXPECT_EQ(StringElement(strings.get(), 2), "ab");
    EXPECT_EQ(StringElement(strings.get(), 3), "xyz");
    EXPECT_EQ(StringElement(strings.get(), 4), "");

    EXPECT_EQ(AddStringToArray(legacy.get(), nuxo::VString(u"caf\u00e9")), 0);
    EXPECT_EQ(LegacyTextElement(legacy.get(), 1), "caf\x8e");  // Mac Roman e acute
    EXPECT_EQ(AddStringToArray(legacy.get(), nuxo::VString()), 0);
    EXPECT_EQ(Copy(LoadAt<ccrecord>(GetArrayElementPtr(legacy.get(), 2)).handle), nullptr);
    EXPECT_EQ(AddMacStringToArray(legacy.get(), "plain", 5), 0);
    EXPECT_EQ(LegacyTextElement(legacy.get(), 3), "plain");
    EXPECT_EQ(AddMacStringToArray(texts.get(), "caf\x8e", 4), 0);
    GetStringFromArray(texts.get(), 3, back);
    EXPECT_TRUE(back.EqualToStringRaw(nuxo::VString(u"caf\u00e9")));

    EXPECT_EQ(AddStringToArray(longs.get(), word), -2);
    EXPECT_EQ(AddMacStringToArray(longs.get(), "x", 1), -2);
    EXPECT_EQ(GetArraySize(longs.get()), 0);
}

TEST_F(ArrayAppend, GenericAppendPerValueKind) {
    struct Case {
        const char* what;
        std::function<void(champvar*)> make;
        uint8_t arrayKind;
        int32_t code;
        std::function<void(const champvar*)> check;
    };
    const Case cases[] = {
        {"alpha into text", [](champvar* v) { SetAlpha(v, "abc"); }, typkind_arrayText, 0,
         [](const champvar* a) {
             nuxo::VString s;
             GetStringFromArray(a, 1, s);
             EXPECT_TRUE(s.EqualToStringRaw(nuxo::VString(u"abc")));
         }},
        {"fixed string into legacy text", [](champvar* v) { SetFixed(v, 10, "fixed"); }, typkind_arrayLegacyText, 0,
         [](const champvar* a) { EXPECT_EQ(LegacyTextElement(a, 1), "fixed"); }},
        {"text into string of width 3", [](champvar* v) { SetText(v, nuxo::VString(u"abcdef")); }, typkind_arrayString, 0,
         [](const champvar* a) { EXPECT_EQ(StringElement(a, 1), "abc"); }},
        {"text into legacy text", [](champvar* v) { SetText(v, nuxo::VString(u"na\u00efve")); }, typkind_arrayLegacyText, 0,
         [](const champvar* a) { EXPECT_EQ(LegacyTextElement(a, 1), "na\x95ve"); }},
        {"text into longint", [](champvar* v) { SetText(v, nuxo::VString(u"1")); }, typkind_arrayLongint, -2, nullptr},
        {"real 2.5 into longint", [](champvar* v) { v->kind = typkind_real; v->u.real = 2.5; }, typkind_arrayLongint, 0,
         [](const champvar* a) { EXPECT_EQ(LongAt(a, 1), 2); }},
        {"integer into real", [](champvar* v) { v->kind = typkind_int; v->u.integer = -7; }, typkind_arrayReal, 0,
         [](const champvar* a) { EXPECT_EQ(GetRealFromArray(a, 1), -7.0); }},
        {"longint 70000 into integer", [](champvar* v) { v->kind = typkind_longint; v->u.longint = 70000; },
         typkind_arrayInteger, 0, [](const champvar* a) { EXPECT_EQ(GetLongFromArray(a, 1), 4464); }},
        {"time into time", [](champvar* v) { v->kind = typkind_hour; v->u.hour = 86399; }, typkind_arrayTime, 0,
         [](const champvar* a) { EXPECT_EQ(LongAt(a, 1), 86399); }},
        {"time into real", [](champvar* v) { v->kind = typkind_hour; v->u.hour = 1; }, typkind_arrayReal, -2, nullptr},
        {"long8 into long8", [](champvar* v) { v->kind = typkind_long8; v->u.long8 = INT64_MIN; }, typkind_arrayLong8, 0,
         [](const champvar* a) { EXPECT_EQ(LoadAt<int64_t>(GetArrayElementPtr(a, 1)), INT64_MIN); }},
        {"boolean into boolean", [](champvar* v) { v->kind = typkind_bool; v->u.boolean = 1; }, typkind_arrayBoolean, 0,
         [](const champvar* a) { EXPECT_TRUE(GetBoolFromArray(a, 1)); }},
        {"date into text", [](champvar* v) { v->kind = typkind_date; v->u.date = datum{1, 2, 2003}; }, typkind_arrayText,
         -2, nullptr},
        {"date into date", [](champvar* v) { v->kind = typkind_date; v->u.date = datum{1, 2, 2003}; }, typkind_arrayDate, 0,
         [](const champvar* a) {
             datum d;
             GetDateFromArray(a, 1, &d);
             EXPECT_EQ(Copy(d.month), 2);
         }},
        {"legacy text of 33000 characters", [](champvar* v) { SetLegacyText(v, std::string(33000, 'q')); },
         typkind_arrayLegacyText, 0,
         [](const champvar* a) { EXPECT_EQ(LegacyTextElement(a, 1), std::string(33000, 'q')); }},
        {"legacy text without handle", [](champvar* v) { SetLegacyText(v, ""); }, typkind_arrayText, 0,
         [](const champvar* a) { EXPECT_EQ(Copy(LoadAt<VInlineStringRecord>(GetArrayElementPtr(a, 1)).length), 0); }},
        {"picture into picture", [](champvar* v) { v->kind = typkind_picture; v->u.picture = new nuxo::VPicture("gif", 3); },
         typkind_arrayPicture, 0,
         [](const champvar* a) {
             auto* p = LoadAt<nuxo::VPicture*>(GetArrayElementPtr(a, 1));
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->GetDataSize(), 3);
         }},
        {"null picture into picture", [](champvar* v) { v->kind = typkind_picture; v->u.picture = nullptr; },
         typkind_arrayPicture, 0,
         [](const champvar* a) {
             auto* p = LoadAt<nuxo::VPicture*>(GetArrayElementPtr(a, 1));
             ASSERT_NE(p, nullptr);
             EXPECT_TRUE(p->IsEmpty());
         }},
        {"picture into blob", [](champvar* v) { v->kind = typkind_picture; v->u.picture = nullptr; }, typkind_arrayBlob, -2,
         nullptr},
        {"blob into blob", [](champvar* v) {
             v->kind = typkind_blob;
             Handle h = nouvhandle(4);
             std::memcpy(*h, "blob", 4);
             v->u.blob = blobrecord{4, h};
         },
         typkind_arrayBlob, 0,
         [](const champvar* a) {
             blobrecord b = LoadAt<blobrecord>(GetArrayElementPtr(a, 1));
             EXPECT_EQ(Copy(b.size), 4);
             ASSERT_NE(Copy(b.handle), nullptr);
             EXPECT_EQ(std::string(*b.handle, 4), "blob");
         }},
        {"null blob into blob", [](champvar* v) { v->kind = typkind_blob; v->u.blob = blobrecord{0, nullptr}; },
         typkind_arrayBlob, 0,
         [](const champvar* a) {
             blobrecord b = LoadAt<blobrecord>(GetArrayElementPtr(a, 1));
             EXPECT_EQ(Copy(b.size), 0);
             EXPECT_EQ(Copy(b.handle), nullptr);
         }},
        {"blob into picture", [](champvar* v) {
             v->kind = typkind_blob;
             Handle h = nouvhandle(2);
             std::memcpy(*h, "pn", 2);
             v->u.blob = blobrecord{2, h};
         },
         typkind_arrayPicture, 0,
         [](const champvar* a) { EXPECT_EQ(LoadAt<nuxo::VPicture*>(GetArrayElementPtr(a, 1))->GetDataSize(), 2); }},
        {"null object into object", [](champvar* v) { v->kind = typkind_object; v->u.object = nullptr; },
         typkind_arrayObject, 0,
         [](const champvar* a) {
             EXPECT_EQ(GetArraySize(a), 1);
             EXPECT_EQ(LoadAt<nuxo::VJSONObject*>(GetArrayElementPtr(a, 1)), nullptr);
         }},
        {"object into object", [](champvar* v) { v->kind = typkind_object; v->u.object = new nuxo::VJSONObject(); },
         typkind_arrayObject, 0,
         [](const champvar* a) { EXPECT_EQ(LoadAt<nuxo::VJSONObject*>(GetArrayElementPtr(a, 1))->GetRefCount(), 2); }},
        {"object into pointer", [](champvar* v) { v->kind = typkind_object; v->u.object = nullptr; }, typkind_arrayPointer,
         -2, nullptr},
        {"pointer into pointer", [](champvar* v) {
             v->kind = typkind_pointer;
             v->u.pointer = VZqPointer::CreateFieldPointer(3, 4);
         },
         typkind_arrayPointer, 0,
         [](const champvar* a) { EXPECT_EQ(LoadAt<VZqPointer*>(GetArrayElementPtr(a, 1))->GetRefCount(), 2); }},
        {"legacy pointer into pointer", [](champvar* v) {
             pointeurrec r;
             auto* p = VZqPointer::CreateFieldPointer(3, 4);
             p->GetLegacyPointer(r);
             p->Release();
             v->kind = typkind_legacyPointer;
             v->u.legacyPointer = nouvhandle(42);
             std::memcpy(*v->u.legacyPointer, &r, 42);
         },
         typkind_arrayPointer, 0,
         [](const champvar* a) {
             auto* p = LoadAt<VZqPointer*>(GetArrayElementPtr(a, 1));
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->GetRefCount(), 1);
             auto* expected = VZqPointer::CreateFieldPointer(3, 4);
             EXPECT_TRUE(VZqPointer::Equal(nullptr, p, expected));
             expected->Release();
         }},
        {"undefined", [](champvar* v) { v->kind = typkind_undefined; }, typkind_arrayText, -2, nullptr},
        {"null", [](champvar* v) { v->kind = typkind_null; }, typkind_arrayObject, -2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StValue value, array;
        c.make(value.get());
        ASSERT_EQ(NewArray(array.get(), c.arrayKind, 3, 0), 0);
        EXPECT_EQ(AddCVToArray(array.get(), value.get()), c.code);
        EXPECT_EQ(GetArraySize(array.get()), c.code == 0 ? 1 : 0);
        if (c.check) c.check(array.get());
    }
}

TEST_F(ArrayAppend, LegacyPointerArraysTakeTheRecord) {
    // Legacy pointer arrays come only from older data: made by hand here.
    StValue array;
    array.v.kind = typkind_arrayLegacyPointer;
    array.v.u.array = arrayheader{0, nouvhandle(42, 0xEE), 0};
    VZqPointer* field = VZqPointer::CreateFieldPointer(5, 6);
    pointeurrec expected;
    field->GetLegacyPointer(expected);
    EXPECT_EQ(AddPointerToArray(array.get(), field), 0);
    EXPECT_EQ(AddPointerToArray(array.get(), static_cast<VZqPointer*>(nullptr)), 0);
    EXPECT_EQ(AddPointerToArray(array.get(), expected), 0);
    EXPECT_EQ(field->GetRefCount(), 1) << "a legacy element keeps no reference";
    field->Release();
    ASSERT_EQ(GetArraySize(array.get()), 3);
    EXPECT_EQ(std::memcmp(GetArrayElementPtr(array.get(), 1), &expected, 42), 0);
    pointeurrec nil;
    std::memset(&nil, 0, sizeof nil);
    EXPECT_EQ(std::memcmp(GetArrayElementPtr(array.get(), 2), &nil, 42), 0);
    EXPECT_EQ(std::memcmp(GetArrayElementPtr(array.get(), 3), &expected, 42), 0);
    StValue reals;
    ASSERT_EQ(NewRealArray(reals.get(), 0), 0);
    EXPECT_EQ(AddPointerToArray(reals.get(), expected), -2);
}

TEST_F(ArrayAppend, GrowsOnlyWhenTheNextElementNoLongerFits) {
    StValue longs;
    ASSERT_EQ(NewLongArray(longs.get(), 0), 0);
    EXPECT_EQ(GetHandleSize(Copy(longs.v.u.array.block)), 4);
    struct Step {
        int32_t count;
        int32_t blockSize;
    };
    // 64 bytes hold element 0 and 15 more; the 16th grows the block to the next 64.
    const Step steps[] = {{1, 64}, {15, 64}, {16, 128}, {31, 128}, {32, 192}};
    for (const Step& s : steps) {
        while (GetArraySize(longs.get()) < s.count) ASSERT_EQ(AddLongToArray(longs.get(), GetArraySize(longs.get()) + 1), 0);
        EXPECT_EQ(GetHandleSize(Copy(longs.v.u.array.block)), s.blockSize) << s.count;
    }
    for (int32_t i = 1; i <= 32; ++i) ASSERT_EQ(LongAt(longs.get(), i), i);

    StValue bools;
    ASSERT_EQ(NewBoolArray(bools.get(), 0), 0);
    Handle block = bools.v.u.array.block;
    ASSERT_EQ(GetHandleSize(block), 4);
    for (int i = 0; i < 15; ++i) ASSERT_EQ(AddBoolToArray(bools.get(), i % 2 == 0), 0);
    EXPECT_EQ(GetHandleSize(block), 4) << "16 bits and element 0 fit in the first 4 bytes";
    for (int i = 0; i < 20; ++i) ASSERT_EQ(AddBoolToArray(bools.get(), i % 3 == 0), 0);
    EXPECT_EQ(GetHandleSize(block), 64);
    for (int i = 1; i <= 15; ++i) ASSERT_EQ(GetBoolFromArray(bools.get(), i), (i - 1) % 2 == 0) << i;
    for (int i = 16; i <= 35; ++i) ASSERT_EQ(GetBoolFromArray(bools.get(), i), (i - 16) % 3 == 0) << i;

    StValue strings;
    ASSERT_EQ(NewStrFixArray(strings.get(), 9, 0), 0);  // slot 10: block of 2 + 10 bytes
    ASSERT_EQ(AddStringToArray(strings.get(), nuxo::VString(u"one")), 0);
    EXPECT_EQ(GetHandleSize(Copy(strings.v.u.array.block)), 64);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(AddStringToArray(strings.get(), nuxo::VString(u"more")), 0);
    EXPECT_EQ(GetHandleSize(Copy(strings.v.u.array.block)), 128) << "7 slots and the width need 72 bytes";
}

TEST_F(ArrayAppend, MemoryFailuresLeaveTheArrayUnchanged) {
    StValue longs;
    ASSERT_EQ(NewLongArray(longs.get(), 0), 0);
    SetHandleFailureCountdown(1);
    EXPECT_EQ(AddLongToArray(longs.get(), 1), -3);
    EXPECT_EQ(GetArraySize(longs.get()), 0);

    StValue blobs;
    ASSERT_EQ(NewArray(blobs.get(), typkind_arrayBlob, 0, 0), 0);
    ASSERT_EQ(AddBlobToArray(blobs.get(), nullptr), 0);  // the block has room for more now
    Handle bytes = nouvhandle(3, 'b');
    SetHandleFailureCountdown(1);  // the copy of the bytes fails
    EXPECT_EQ(AddBlobToArray(blobs.get(), bytes), -3);
    EXPECT_EQ(GetArraySize(blobs.get()), 1);
    effhandle(bytes);

    StValue legacy;
    ASSERT_EQ(NewStrArray(legacy.get(), 0), 0);
    ASSERT_EQ(AddMacStringToArray(legacy.get(), "a", 1), 0);
    SetHandleFailureCountdown(1);  // the text's own handle fails: an empty text is still appended
    EXPECT_EQ(AddMacStringToArray(legacy.get(), "lost", 4), 0);
    ASSERT_EQ(GetArraySize(legacy.get()), 2);
    EXPECT_EQ(LegacyTextElement(legacy.get(), 2), "");

    SetHandleFailureCountdown(1);  // a text converted first: its failure code, nothing appended
    EXPECT_EQ(AddStringToArray(legacy.get(), nuxo::VString(u"unicode")), -3);
    EXPECT_EQ(GetArraySize(legacy.get()), 2);

    VZqPointer* field = VZqPointer::CreateFieldPointer(1, 1);
    StValue pointers;
    ASSERT_EQ(NewArray(pointers.get(), typkind_arrayPointer, 0, 0), 0);
    SetHandleFailureCountdown(1);
    EXPECT_EQ(AddPointerToArray(pointers.get(), field), -3);
    EXPECT_EQ(field->GetRefCount(), 1) << "no reference kept by a failed append";
    field->Release();
}
