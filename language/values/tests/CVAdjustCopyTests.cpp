// Kind-keeping assignments per destination kind, the fallbacks for undefined sources, and the
// four steps of a data source assignment, including values handed over.
#include <gtest/gtest.h>

#include "CVAdjustCopy.h"
#include "CVConversions.h"
#include "StagedConverters.h"
#include "ValueFixtures.h"
#include "nuxo/VJSONObject.h"

namespace {

class AdjustCopy : public ::testing::Test {
protected:
    void SetUp() override { UseStagedConverters(); }
};

void Make(champvar* v, uint8_t kind) {
    v->kind = typkind_undefined;
    BuildEmptyCV(kind, 20, v);
}

}  // namespace

TEST_F(AdjustCopy, NumbersPerDestination) {
    struct Case {
        uint8_t sourceKind;
        double real;
        uint8_t destination;
        bool acceptBool;
        bool ok;
        double result;
    };
    const Case cases[] = {
        {typkind_real, 2.5, typkind_longint, false, true, 2},  {typkind_real, 3.5, typkind_longint, false, true, 4},
        {typkind_real, 2.9, typkind_long8, false, true, 2},    {typkind_bool, 1, typkind_real, false, false, 0},
        {typkind_bool, 1, typkind_real, true, true, 1},        {typkind_real, 70000, typkind_int, false, true, 4464},
        {typkind_real, 0.6, typkind_bool, true, true, 1},      {typkind_real, 0.6, typkind_bool, false, false, 0},
        {typkind_longint, 12, typkind_hour, false, true, 12},  {typkind_hour, 99, typkind_real, false, true, 99},
        {typkind_bool, 1, typkind_bool, false, true, 1},  // a boolean into a boolean needs no acceptBool
    };
    for (const Case& c : cases) {
        StValue source, destination;
        Make(source.get(), c.sourceKind);
        if (c.sourceKind == typkind_real) source.v.u.real = c.real;
        else if (c.sourceKind == typkind_bool) source.v.u.boolean = uint8_t(c.real);
        else source.v.u.longint = int32_t(c.real);
        Make(destination.get(), c.destination);
        EXPECT_EQ(copycv_adjustetype(source.get(), destination.get(), c.acceptBool, false), c.ok) << int(c.destination);
        EXPECT_EQ(destination.v.kind, c.destination);
        double r = -1;
        if (c.destination == typkind_bool) r = destination.v.u.boolean;
        else CVToReal(destination.get(), &r, false);
        EXPECT_EQ(r, c.result) << int(c.destination) << " " << c.real;
    }
}

TEST_F(AdjustCopy, TextsAndUndefinedSources) {
    StValue text, fixed, alpha;
    VStringToCV(nuxo::VString(std::string(300, 'y').c_str()), text.get());
    Make(fixed.get(), typkind_string);
    EXPECT_TRUE(copycv_adjustetype(text.get(), fixed.get(), false, true));
    EXPECT_EQ(Copy(fixed.v.u.string).text[0], 20);
    Make(alpha.get(), typkind_alpha);
    EXPECT_TRUE(copycv_adjustetype(text.get(), alpha.get(), false, true));
    EXPECT_EQ(alpha.v.u.alpha[0], 255);
    EXPECT_FALSE(copycv_adjustetype(text.get(), alpha.get(), false, false));

    StValue legacy;
    Make(legacy.get(), typkind_legacyText);
    EXPECT_TRUE(copycv_adjustetype(text.get(), legacy.get(), false, false));
    EXPECT_EQ(Copy(legacy.v.u.text.length), 300);
    StValue unicode;
    Make(unicode.get(), typkind_text);
    uint32_t tag = unicode.v.u.unitext.tag;
    EXPECT_TRUE(copycv_adjustetype(legacy.get(), unicode.get(), false, false));
    EXPECT_EQ(Copy(unicode.v.u.unitext.length), 300);
    EXPECT_EQ(Copy(unicode.v.u.unitext.tag), tag);

    StValue undefined, date, longs;
    Make(date.get(), typkind_date);
    date.v.u.date = datum{1, 2, 2003};
    EXPECT_TRUE(copycv_adjustetype(undefined.get(), date.get(), false, false));
    EXPECT_EQ(Copy(date.v.u.date.year), 0);
    ASSERT_EQ(NewLongArray(longs.get(), 2), 0);
    EXPECT_FALSE(copycv_adjustetype(undefined.get(), longs.get(), false, false));
    EXPECT_EQ(GetArraySize(longs.get()), 2);

    // A text never becomes a date in place; a new date may parse it as JSON.
    StValue json;
    VStringToCV(nuxo::VString(u"2020-03-04T10:00:00Z"), json.get());
    EXPECT_FALSE(copycv_adjustetype(json.get(), date.get(), false, false));
    StValue parsed;
    EXPECT_TRUE(copycv_adjustetype_uninitialized(json.get(), parsed.get(), typkind_date, 0, kAdjustTextToUTCDate));
    EXPECT_EQ(Copy(parsed.v.u.date.day), 4);
    EXPECT_EQ(Copy(parsed.v.u.date.month), 3);
    EXPECT_EQ(Copy(parsed.v.u.date.year), 2020);
    StValue refused;
    EXPECT_FALSE(copycv_adjustetype_uninitialized(json.get(), refused.get(), typkind_date, 0, 0));
    EXPECT_EQ(refused.v.kind, typkind_undefined);
}

TEST_F(AdjustCopy, ArraysElementByElement) {
    StValue longs, reals;
    ASSERT_EQ(NewLongArray(longs.get(), 3), 0);
    SetLongAt(longs.get(), 2, -8);
    ASSERT_EQ(NewRealArray(reals.get(), 0), 0);
    SetArrayCurrentIndex(longs.get(), 2);
    EXPECT_TRUE(copycv_adjustetype(longs.get(), reals.get(), false, false));
    EXPECT_EQ(reals.v.kind, typkind_arrayReal);
    EXPECT_EQ(GetArraySize(reals.get()), 3);
    EXPECT_EQ(GetRealFromArray(reals.get(), 2), -8.0);
    EXPECT_EQ(GetArrayCurrentIndex(reals.get()), 2);

    StValue texts, strings;
    ASSERT_EQ(NewStrUnicodeArray(texts.get(), 2), 0);
    ASSERT_TRUE(SetStringInArray(texts.get(), 1, nuxo::VString(u"abcdef")));
    ASSERT_EQ(NewStrFixArray(strings.get(), 3, 0), 0);
    EXPECT_TRUE(copycv_adjustetype(texts.get(), strings.get(), false, true));
    uint8_t p[256];
    EXPECT_EQ(GetStrFromArray(strings.get(), 1, p, 256), 0);
    EXPECT_EQ(PascalOf(p), "abc");

    StValue dates;
    ASSERT_EQ(NewDateArray(dates.get(), 1), 0);
    EXPECT_FALSE(copycv_adjustetype(longs.get(), dates.get(), false, false));

    StValue made;
    EXPECT_TRUE(copycv_adjustetype_uninitialized(texts.get(), made.get(), typkind_arrayLegacyText, 0, 0));
    EXPECT_EQ(made.v.kind, typkind_arrayLegacyText);
    nuxo::VString s;
    EXPECT_EQ(GetStringFromArray(made.get(), 1, s), 0);
    EXPECT_TRUE(s.EqualToStringRaw(nuxo::VString(u"abcdef")));
    StValue refused;
    EXPECT_FALSE(copycv_adjustetype_uninitialized(longs.get(), refused.get(), typkind_arrayReal, 0, 0));
    EXPECT_EQ(refused.v.kind, typkind_undefined);
}

TEST_F(AdjustCopy, DataSourceSetValueSteps) {
    // Step 1, same kind: copy in place.
    StValue a, b;
    VStringToCV(nuxo::VString(u"source"), a.get());
    VStringToCV(nuxo::VString(u"destination"), b.get());
    EXPECT_EQ(DataSourceSetValue(b.get(), a.get(), false, 0), 0);
    EXPECT_EQ(Copy(b.v.u.unitext.buffer), Copy(a.v.u.unitext.buffer));

    // Step 1 with give: the destination holds the very buffer, counts unchanged.
    StValue given, target;
    nuxo::VString kept(u"handed over");
    VStringToCV(kept, given.get());
    VStringToCV(nuxo::VString(u"old"), target.get());
    UniChar* buffer = given.v.u.unitext.buffer;
    int32_t count = GetInlineStringRefCount(given.v.u.unitext);
    EXPECT_EQ(DataSourceSetValue(target.get(), given.get(), false, kSetValueGive), 0);
    EXPECT_EQ(Copy(target.v.u.unitext.buffer), buffer);
    EXPECT_EQ(GetInlineStringRefCount(Copy(target.v.u.unitext)), count);
    EXPECT_EQ(given.v.kind, typkind_undefined);

    // Steps 2 and 3: adaptation, refusal, change of kind.
    StValue real, longint;
    Make(real.get(), typkind_real);
    real.v.u.real = 2.5;
    Make(longint.get(), typkind_longint);
    EXPECT_EQ(DataSourceSetValue(longint.get(), real.get(), false, 0), -2);
    EXPECT_EQ(longint.v.kind, typkind_longint);
    EXPECT_EQ(DataSourceSetValue(longint.get(), real.get(), false, kSetValueAdapt), 0);
    EXPECT_EQ(Copy(longint.v.u.longint), 2);
    EXPECT_EQ(DataSourceSetValue(longint.get(), real.get(), true, 0), 0);
    EXPECT_EQ(longint.v.kind, typkind_real);

    StValue object, date;
    object.v.kind = typkind_object;
    object.v.u.object = new nuxo::VJSONObject();
    Make(date.get(), typkind_date);
    EXPECT_EQ(DataSourceSetValue(date.get(), object.get(), false, kSetValueAdapt), -2);
    EXPECT_EQ(date.v.kind, typkind_date);

    // Step 4: a handed-over source that was not taken is released.
    nuxo::VJSONObject* held = object.v.u.object;
    held->Retain();
    EXPECT_EQ(DataSourceSetValue(date.get(), object.get(), false, kSetValueGive | kSetValueAdapt), -2);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(object.v.kind, typkind_undefined);
    held->Release();
}
