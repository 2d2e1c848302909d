// Array search: sequential and bisection searches per element kind, with and without the count and
// found outputs; wildcards; the typed finders; and the kinds and starts that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ArrayAppend.h"
#include "ArraySearch.h"
#include "DialectTestSupport.h"
#include "StagedConverters.h"
#include "VDBLanguageContext.h"
#include "VLegacyLanguage.h"
#include "VZqPointer.h"
#include "ValueFixtures.h"
#include "ValuesInternal.h"
#include "nuxo/VCollator.h"

namespace {

using Fill = std::function<void(champvar*)>;
using Make = std::function<void(champvar*)>;

Fill Longs(std::vector<int32_t> values, int32_t zero = 0) {
    return [values, zero](champvar* a) {
        NewLongArray(a, 0);
        for (int32_t v : values) AddLongToArray(a, v);
        SetLongAt(a, 0, zero);
    };
}
Fill Reals(std::vector<double> values) {
    return [values](champvar* a) {
        NewRealArray(a, 0);
        for (double v : values) AddRealToArray(a, v);
    };
}
Fill Texts(std::vector<std::u16string> values) {
    return [values](champvar* a) {
        NewStrUnicodeArray(a, 0);
        for (const auto& v : values) AddStringToArray(a, nuxo::VString(v.c_str()));
    };
}
Fill Of(uint8_t kind, std::function<void(champvar*)> add) {
    return [kind, add](champvar* a) {
        NewArray(a, kind, 255, 0);
        add(a);
    };
}

Make Long(int32_t v) {
    return [v](champvar* x) {
        x->kind = typkind_longint;
        x->u.longint = v;
    };
}
Make Real(double v) {
    return [v](champvar* x) {
        x->kind = typkind_real;
        x->u.real = v;
    };
}
Make Text(const char16_t* v) {
    return [v](champvar* x) { SetText(x, nuxo::VString(v)); };
}
Make Legacy(std::string v) {
    return [v](champvar* x) { SetLegacyText(x, v); };
}

constexpr int kNoCount = -99;

class ArraySearch : public ::testing::Test {
protected:
    void SetUp() override {
        UseStagedConverters();
        fContext.SetCollator(fEnglish.Get()->GetCollator());
    }
    nuxo::test::StCurrentDialect fEnglish{nuxo::DC_ENGLISH_US};
    VDBLanguageContext fContext{VLegacyLanguage::sInstance, false};
};

}  // namespace

TEST_F(ArraySearch, SequentialAndBisectionPerKind) {
    struct Case {
        const char* what;
        Fill fill;
        Make value;
        int32_t start;
        bool sorted;
        bool ascending;
        bool withCount;
        bool withFound;
        int32_t index;
        int32_t count;  // kNoCount when not asked
        bool found;
    };
    const datum d1{31, 12, 1999}, d2{1, 1, 2001}, d3{2, 1, 2001};
    const Case cases[] = {
        {"first of 5,2,2,7", Longs({5, 2, 2, 7}), Long(2), 1, false, true, false, false, 2, kNoCount, true},
        {"count of 5,2,2,7", Longs({5, 2, 2, 7}), Long(2), 1, false, true, true, true, 2, 2, true},
        {"count from 3", Longs({5, 2, 2, 7}), Long(2), 3, false, true, true, false, 3, 1, true},
        {"missing", Longs({5, 2, 2, 7}), Long(4), 1, false, true, true, true, -1, 0, false},
        {"start 0 finds element 0", Longs({5}, 9), Long(9), 0, false, true, false, false, 0, kNoCount, true},
        {"start beyond the count", Longs({5}), Long(5), 7, false, true, true, true, -1, 0, false},
        {"bisection insertion", Longs({1, 3, 5}), Long(4), 1, true, true, false, true, 3, kNoCount, false},
        {"bisection without found", Longs({1, 3, 5}), Long(4), 1, true, true, false, false, -1, kNoCount, false},
        {"bisection past the end", Longs({1, 3, 5}), Long(9), 1, true, true, false, true, 4, kNoCount, false},
        {"bisection range", Longs({1, 3, 3, 3, 5}), Long(3), 1, true, true, true, true, 2, 3, true},
        {"bisection from a start", Longs({1, 3, 3, 3, 5}), Long(3), 3, true, true, true, true, 3, 2, true},
        {"bisection descending", Longs({9, 7, 7, 2}), Long(7), 1, true, false, true, false, 2, 2, true},
        {"descending reals within 1e-6", Reals({9, 5, 1}), Real(5.0000001), 1, true, false, false, true, 2, kNoCount, true},
        {"0.1 + 0.2 is 0.3", Reals({0.1 + 0.2}), Real(0.3), 1, false, true, false, false, 1, kNoCount, true},
        {"reals 1e-5 apart differ", Reals({1.0}), Real(1.00001), 1, false, true, false, false, -1, kNoCount, false},
        {"NaN matches nothing", Reals({NAN, 1}), Real(NAN), 1, true, true, false, true, 1, kNoCount, false},
        {"integers by the low 16 bits",
         Of(typkind_arrayInteger, [](champvar* a) { AddShortToArray(a, 1); AddShortToArray(a, 4464); }), Long(70000), 1, false,
         true, false, false, 2, kNoCount, true},
        {"times sorted",
         Of(typkind_arrayTime, [](champvar* a) { for (int32_t t : {60, 3600, 7200}) AddTimeToArray(a, t); }),
         [](champvar* x) { x->kind = typkind_hour; x->u.hour = 3600; }, 1, true, true, true, true, 2, 1, true},
        {"dates sorted descending",
         Of(typkind_arrayDate, [&](champvar* a) { for (datum d : {d3, d2, d1}) AddDateToArray(a, d); }),
         [&](champvar* x) { x->kind = typkind_date; x->u.date = d2; }, 1, true, false, false, true, 2, kNoCount, true},
        {"texts sorted, by the collator", Texts({u"apple", u"peach", u"pear"}), Text(u"PEACH"), 1, true, true, false, true,
         2, kNoCount, true},
        {"texts sorted, insertion", Texts({u"apple", u"peach", u"pear"}), Text(u"orange"), 1, true, true, false, true, 2,
         kNoCount, false},
        {"wildcard in a sorted text array", Texts({u"apple", u"peach", u"pear"}), Text(u"pe@"), 1, true, true, true, true,
         2, 2, true},
        {"wildcard, no count", Texts({u"apple", u"peach", u"pear"}), Text(u"@ar"), 1, true, true, false, false, 3, kNoCount,
         true},
        {"booleans",
         Of(typkind_arrayBoolean, [](champvar* a) { for (bool b : {false, true, true}) AddBoolToArray(a, b); }),
         [](champvar* x) { x->kind = typkind_bool; x->u.boolean = 1; }, 1, true, true, true, true, 2, 2, true},
        {"booleans beyond the count",
         Of(typkind_arrayBoolean, [](champvar* a) { for (bool b : {false, true, true}) AddBoolToArray(a, b); }),
         [](champvar* x) { x->kind = typkind_bool; x->u.boolean = 1; }, 4, false, true, false, true, -1, kNoCount, false},
        {"legacy texts by pattern",
         Of(typkind_arrayLegacyText,
            [](champvar* a) {
                AddMacStringToArray(a, "abc", 3);
                AddMacStringToArray(a, nullptr, 0);
                AddMacStringToArray(a, "ABD", 3);
            }),
         Legacy("ab@"), 1, true, true, true, true, 1, 2, true},
        {"an empty text matches only empty elements",
         Of(typkind_arrayLegacyText, [](champvar* a) { AddMacStringToArray(a, "abc", 3); AddMacStringToArray(a, nullptr, 0); }),
         Legacy(""), 1, false, true, false, false, 2, kNoCount, true},
        {"strings through the first 255 characters",
         Of(typkind_arrayString, [](champvar* a) { AddMacStringToArray(a, std::string(255, 'x').data(), 255); }),
         Legacy(std::string(300, 'x')), 1, false, true, false, true, 1, kNoCount, true},
        {"text into strings", Of(typkind_arrayString, [](champvar* a) { AddMacStringToArray(a, "one", 3); AddMacStringToArray(a, "two", 3); }),
         Text(u"TWO"), 1, false, true, false, false, 2, kNoCount, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StValue array, value;
        c.fill(array.get());
        c.value(value.get());
        int32_t index = -50, count = kNoCount;
        bool found = !c.found;
        EXPECT_EQ(FindCVInArray(array.get(), value.get(), c.start, &index, c.withCount ? &count : nullptr, &fContext,
                                c.sorted, c.ascending, c.withFound ? &found : nullptr),
                  0);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(count, c.count);
        if (c.withFound) {
            EXPECT_EQ(found, c.found);
        }
    }
}

TEST_F(ArraySearch, PointersCompareAsTheirTargets) {
    StValue pointers, legacy, searched;
    ASSERT_EQ(NewArray(pointers.get(), typkind_arrayPointer, 0, 0), 0);
    legacy.v.kind = typkind_arrayLegacyPointer;
    legacy.v.u.array = arrayheader{0, nouvhandle(42, 0), 0};
    for (int16_t field : {1, 2, 3}) {
        VZqPointer* p = VZqPointer::CreateFieldPointer(7, field);
        ASSERT_EQ(AddPointerToArray(pointers.get(), p), 0);
        ASSERT_EQ(AddPointerToArray(legacy.get(), p), 0);
        p->Release();
    }
    searched.v.kind = typkind_pointer;
    searched.v.u.pointer = VZqPointer::CreateFieldPointer(7, 2);
    for (champvar* array : {pointers.get(), legacy.get()}) {
        int32_t index = 0, count = 0;
        bool found = false;
        // Declared sorted, pointers are still searched one by one.
        EXPECT_EQ(FindCVInArray(array, searched.get(), 1, &index, &count, &fContext, true, true, &found), 0);
        EXPECT_EQ(index, 2);
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(searched.v.u.pointer->GetRefCount(), 1) << "nothing kept by a search";
}

TEST_F(ArraySearch, TheContextsCollatorDecidesForTexts) {
    nuxo::VRefPtr<nuxo::VCollator> star = nuxo::VRefPtr<nuxo::VCollator>::Adopt(fEnglish.Get()->GetCollator()->Clone());
    star->SetWildChar('*');
    fContext.SetCollator(star.Get());
    StValue array, value;
    Texts({u"a@b", u"peach", u"pear"})(array.get());
    Text(u"pe*")(value.get());
    int32_t index = 0, count = 0;
    EXPECT_EQ(FindCVInArray(array.get(), value.get(), 1, &index, &count, &fContext, true, true, nullptr), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(count, 2);
    StValue at;
    Text(u"a@b")(at.get());
    EXPECT_EQ(FindCVInArray(array.get(), at.get(), 1, &index, nullptr, &fContext, true, true, nullptr), 0);
    EXPECT_EQ(index, 1) << "'@' is an ordinary character for this collator";
}

TEST_F(ArraySearch, RefusedKindsAndStarts) {
    const uint8_t unsearchable[] = {typkind_arrayPicture, typkind_arrayBlob, typkind_arrayObject, typkind_arrayLong8};
    for (uint8_t kind : unsearchable) {
        StValue array, value;
        ASSERT_EQ(NewArray(array.get(), kind, 0, 2), 0);
        Long(0)(value.get());
        int32_t index = 5;
        EXPECT_EQ(FindCVInArray(array.get(), value.get(), 1, &index, nullptr, &fContext, false, true, nullptr), -2) << int(kind);
        EXPECT_EQ(index, -1);
    }
    StValue longs, boolean, notArray;
    Longs({1, 0})(longs.get());
    boolean.v.kind = typkind_bool;
    boolean.v.u.boolean = 1;
    int32_t index = 5, count = 5;
    EXPECT_EQ(FindCVInArray(longs.get(), boolean.get(), 1, &index, &count, &fContext, false, true, nullptr), -2)
        << "booleans and numbers do not convert into each other";
    Long(1)(notArray.get());
    EXPECT_EQ(FindCVInArray(longs.get(), notArray.get(), -1, &index, &count, &fContext, false, true, nullptr), -7);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(FindCVInArray(notArray.get(), notArray.get(), 1, &index, nullptr, &fContext, false, true, nullptr), -2);
    StValue date;
    date.v.kind = typkind_date;
    date.v.u.date = datum{1, 1, 2000};
    StValue texts;
    Texts({u"x"})(texts.get());
    EXPECT_EQ(FindCVInArray(texts.get(), date.get(), 1, &index, nullptr, &fContext, false, true, nullptr), -2);
}

TEST_F(ArraySearch, TypedFinders) {
    StValue longs, reals, integers, legacy, strings, texts, dates;
    Longs({5, 2, -3, INT32_MIN}, 2)(longs.get());
    Reals({0.1 + 0.2, 2.0, NAN})(reals.get());
    Of(typkind_arrayInteger, [](champvar* a) { AddShortToArray(a, 4464); AddShortToArray(a, -7); })(integers.get());
    Of(typkind_arrayLegacyText, [](champvar* a) { AddMacStringToArray(a, nullptr, 0); AddMacStringToArray(a, "Caf\x8e", 4); })(
        legacy.get());
    Of(typkind_arrayString, [](champvar* a) { AddMacStringToArray(a, "Apple", 5); AddMacStringToArray(a, "pear", 4); })(
        strings.get());
    Texts({u"peach", u"caf\u00e9"})(texts.get());
    Of(typkind_arrayDate, [](champvar* a) { AddDateToArray(a, datum{1, 1, 2000}); })(dates.get());

    struct Case {
        const char* what;
        std::function<int32_t()> find;
        int32_t index;
    };
    const Case cases[] = {
        {"long, first 0 starts at 1", [&] { return FindLongInArray(longs.get(), 2, 0); }, 2},
        {"long from 3", [&] { return FindLongInArray(longs.get(), 2, 3); }, -1},
        {"long beyond the count", [&] { return FindLongInArray(longs.get(), 5, 9); }, -1},
        {"long into integers, low 16 bits", [&] { return FindLongInArray(integers.get(), 70000, 1); }, 1},
        {"long into reals", [&] { return FindLongInArray(reals.get(), 2, 1); }, 2},
        {"long into dates", [&] { return FindLongInArray(dates.get(), 0, 1); }, -1},
        {"real 0.3 exactly", [&] { return FindRealInArray(reals.get(), 0.3, 1); }, -1},
        {"real 0.1 + 0.2", [&] { return FindRealInArray(reals.get(), 0.1 + 0.2, 1); }, 1},
        {"real NaN", [&] { return FindRealInArray(reals.get(), NAN, 1); }, -1},
        {"real truncated into longints", [&] { return FindRealInArray(longs.get(), -3.9, 1); }, 3},
        {"real NaN into longints is the lowest integer", [&] { return FindRealInArray(longs.get(), NAN, 1); }, 4},
        {"real 1e10 into longints is the lowest integer", [&] { return FindRealInArray(longs.get(), 1e10, 1); }, 4},
        {"real into integers, truncated then 16 bits", [&] { return FindRealInArray(integers.get(), 70000.7, 1); }, 1},
        {"short into reals", [&] { return FindShortInArray(reals.get(), 2, 1); }, 2},
        {"short into longints", [&] { return FindShortInArray(longs.get(), -3, 1); }, 3},
        {"short into integers", [&] { return FindShortInArray(integers.get(), -7, 1); }, 2},
        {"string into legacy texts", [&] { return FindStringInArray(legacy.get(), nuxo::VString(u"caf\u00e9"), 1, &fContext); }, 2},
        {"empty string matches the empty element", [&] { return FindStringInArray(legacy.get(), nuxo::VString(), 1, &fContext); }, 1},
        {"pattern into strings", [&] { return FindStringInArray(strings.get(), nuxo::VString(u"p@"), 1, &fContext); }, 2},
        {"pascal into strings", [&] { return FindStringInArray(strings.get(), reinterpret_cast<const uint8_t*>("\x05" "APPLE"), 0, &fContext); }, 1},
        {"string into texts", [&] { return FindStringInArray(texts.get(), nuxo::VString(u"CAFE"), 1, &fContext); }, 2},
        {"pascal into texts", [&] { return FindStringInArray(texts.get(), reinterpret_cast<const uint8_t*>("\x04" "caf\x8e"), 1, &fContext); }, 2},
        {"string into longints", [&] { return FindStringInArray(longs.get(), nuxo::VString(u"5"), 1, &fContext); }, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.find(), c.index) << c.what;
}
