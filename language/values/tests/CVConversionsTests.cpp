// Reading values as numbers and texts, with the rounding and overflow rules, and the two bridges
// to base-library values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CVConversions.h"
#include "StagedConverters.h"
#include "ValueFixtures.h"
#include "VZqPointer.h"
#include "nuxo/VBlob.h"
#include "nuxo/VDuration.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VPicture.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTime.h"
#include "nuxo/VUUID.h"

namespace {

using namespace value_fixtures;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

class Conversions : public ::testing::Test {
protected:
    void SetUp() override { UseStagedConverters(); }
};

}  // namespace

TEST_F(Conversions, RoundingAndOverflow) {
    struct Case {
        double real;
        int32_t longint;
        bool overflow;
        int16_t word;
        int64_t truncated;
    };
    const Case cases[] = {
        {2.5, 2, false, 2, 2},
        {3.5, 4, false, 4, 3},
        {-2.5, -2, false, -2, -2},
        {-0.6, -1, false, -1, 0},
        {3e10, int32_t(uint32_t(uint64_t(30000000000LL))), true, int16_t(uint16_t(uint64_t(30000000000LL))), 30000000000LL},
        {kNaN, 0, true, 0, INT64_MIN},
        {1e300, 0, true, 0, INT64_MIN},
        {-1e300, 0, true, 0, INT64_MIN},
        {70000, 70000, false, 4464, 70000},
        {2147483647.4, 2147483647, false, -1, 2147483647},
    };
    for (const Case& c : cases) {
        champvar v = Real(c.real);
        int32_t l = -1;
        bool over = false;
        EXPECT_TRUE(CVToLong(&v, &l, false, &over));
        EXPECT_EQ(l, c.longint) << c.real;
        EXPECT_EQ(over, c.overflow) << c.real;
        EXPECT_EQ(cv2long(&v), c.longint) << c.real;
        int16_t w = -7;
        EXPECT_TRUE(CVToWord(&v, &w));
        EXPECT_EQ(w, c.word) << c.real;
        int64_t l8 = 0;
        EXPECT_TRUE(CVToLong8(&v, &l8));
        EXPECT_EQ(l8, c.truncated) << c.real;
    }
    EXPECT_EQ(Num2Longint(kNaN), 0);  // INT64_MIN's low 32 bits
    EXPECT_EQ(TruncToLong(1e10), INT32_MIN);
    EXPECT_EQ(TruncToLong(-2.9), -2);
}

TEST_F(Conversions, IntegerReadsPerKind) {
    champvar big = Long8(4294967296LL);
    int32_t l = -1;
    bool over = false;
    EXPECT_TRUE(CVToLong(&big, &l, false, &over));
    EXPECT_EQ(l, 0);
    EXPECT_TRUE(over);
    bool b = false;
    EXPECT_TRUE(CVToBool(&big, &b, true));
    EXPECT_TRUE(b);
    EXPECT_FALSE(CVToBool(&big, &b, false));

    champvar w = Long(70000);
    int16_t word = 0;
    EXPECT_TRUE(CVToWord(&w, &word));
    EXPECT_EQ(word, 4464);
    champvar hour = Long(3600, typkind_hour);
    word = 5;
    EXPECT_FALSE(CVToWord(&hour, &word));
    EXPECT_EQ(word, 0);
    EXPECT_TRUE(CVToLong(&hour, &l));
    EXPECT_EQ(l, 3600);
    int64_t l8 = 9;
    EXPECT_FALSE(CVToLong8(&hour, &l8));
    EXPECT_EQ(l8, 0);

    champvar t = Bool(true);
    EXPECT_FALSE(CVToLong(&t, &l));
    EXPECT_TRUE(CVToLong(&t, &l, true));
    EXPECT_EQ(l, 1);
    double r = 5;
    EXPECT_FALSE(CVToReal(&t, &r));
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(CVToReal(&t, &r, true));
    EXPECT_EQ(r, 1.0);

    champvar point4 = Real(0.4), point6 = Real(0.6);
    EXPECT_TRUE(CVToBool(&point4, &b, true));
    EXPECT_FALSE(b);
    EXPECT_TRUE(CVToBool(&point6, &b, true));
    EXPECT_TRUE(b);

    champvar date{};
    date.kind = typkind_date;
    date.u.date = datum{2, 1, 1904};
    EXPECT_TRUE(CVToReal(&date, &r));
    EXPECT_EQ(r, 1.0);
}

TEST_F(Conversions, Texts) {
    StValue legacy;
    SetLegacyText(legacy.get(), std::string(300, 'x'));
    uint8_t buffer[256];
    buffer[0] = 42;
    EXPECT_FALSE(CVToMacPString(legacy.get(), buffer, 256, false));
    EXPECT_EQ(buffer[0], 42);
    EXPECT_TRUE(CVToMacPString(legacy.get(), buffer, 256, true));
    EXPECT_EQ(buffer[0], 255);

    StValue none;
    none.v.kind = typkind_legacyText;
    none.v.u.text = ccrecord{0, nullptr};
    nuxo::VString s(u"stale");
    EXPECT_TRUE(CVToString(none.get(), s));
    EXPECT_TRUE(s.IsEmpty());
    champvar number = Long(3);
    s = nuxo::VString(u"stale");
    EXPECT_FALSE(CVToString(&number, s));
    EXPECT_TRUE(s.IsEmpty());

    StValue alpha;
    SetAlpha(alpha.get(), "caf\x8E");
    EXPECT_TRUE(CVToString(alpha.get(), s));
    EXPECT_TRUE(s.EqualToStringRaw(nuxo::VString(u"caf\u00e9")));

    StValue text;
    VStringToCV(nuxo::VString(u"r\u00e9sum\u00e9"), text.get());
    Handle h = nullptr;
    EXPECT_TRUE(CVToMacTextHandle(text.get(), &h));
    EXPECT_EQ(GetHandleSize(h), 6);
    effhandle(&h);
    EXPECT_TRUE(CVToMacPString(text.get(), buffer, 4, true));
    EXPECT_EQ(buffer[0], 3);
    EXPECT_FALSE(CVToMacPString(text.get(), buffer, 4, false));
    EXPECT_FALSE(CVToMacTextHandle(&number, &h));
    EXPECT_EQ(h, nullptr);
}

TEST_F(Conversions, Pointers) {
    pointeurrec record{};
    record.bytes[0] = 1;
    record.bytes[2] = 1;
    record.bytes[3] = 'v';
    StValue legacy;
    legacy.v.kind = typkind_legacyPointer;
    legacy.v.u.legacyPointer = nouvhandle(42);
    std::memcpy(*legacy.v.u.legacyPointer, &record, 42);
    VZqPointer* p = nullptr;
    EXPECT_TRUE(CVToPointer(legacy.get(), p));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsVariable());
    champvar number = Long(1);
    EXPECT_FALSE(CVToPointer(&number, p));  // releases what it held
    EXPECT_EQ(p, nullptr);
}

TEST_F(Conversions, ToBaseValues) {
    struct Case {
        champvar value;
        nuxo::ValueKind kind;
    };
    champvar date{};
    date.kind = typkind_date;
    date.u.date = datum{4, 3, 2020};
    const Case cases[] = {
        {Real(2.5), nuxo::VK_REAL}, {Long(7), nuxo::VK_LONG}, {Long8(1LL << 40), nuxo::VK_LONG8},
        {Bool(true), nuxo::VK_BOOLEAN}, {Long(90, typkind_hour), nuxo::VK_DURATION}, {date, nuxo::VK_TIME},
    };
    for (const Case& c : cases) {
        nuxo::VValueSingle* out = nullptr;
        ASSERT_EQ(CVToVValue(&c.value, &out), 0);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->GetValueInfo()->GetKind(), c.kind);
        StValue back;
        EXPECT_EQ(VValueToCV(*out, back.get()), 0);
        delete out;
    }
    nuxo::VValueSingle* out = nullptr;
    ASSERT_EQ(CVToVValue(&date, &out), 0);
    int16_t y, m, d, h, mi, s, ms;
    static_cast<nuxo::VTime*>(out)->GetUTCTime(y, m, d, h, mi, s, ms);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20200304);
    EXPECT_EQ(h + mi + s + ms, 0);
    delete out;

    champvar undefined{};
    undefined.kind = typkind_undefined;
    EXPECT_EQ(CVToVValue(&undefined, &out), -2);
    EXPECT_EQ(out, nullptr);

    nuxo::VReal real;
    real.FromReal(9.5);
    champvar seven = Long(7);
    EXPECT_EQ(CVToVValue(&seven, real), -2);
    EXPECT_EQ(real.GetReal(), 9.5);
    nuxo::VLong8 long8;
    EXPECT_EQ(CVToVValue(&seven, long8), 0);
    EXPECT_EQ(long8.GetLong8(), 7);

    StValue blob;
    blob.v.kind = typkind_blob;
    blob.v.u.blob = blobrecord{3, nouvhandle(3, 'b')};
    nuxo::VBlobWithPtr target;
    EXPECT_EQ(CVToVValue(blob.get(), target), 0);
    EXPECT_EQ(target.GetSize(), 3u);
    ASSERT_EQ(CVToVValue(blob.get(), &out), 0);
    EXPECT_EQ(static_cast<nuxo::VBlob*>(out)->GetSize(), 3u);
    delete out;

    auto* object = new nuxo::VJSONObject();
    StValue holder;
    holder.v.kind = typkind_object;
    holder.v.u.object = object;
    ASSERT_EQ(CVToVValue(holder.get(), &out), 0);
    StValue back;
    EXPECT_EQ(VValueToCV(*out, back.get()), 0);
    EXPECT_EQ(back.v.kind, typkind_object);
    EXPECT_EQ(Copy(back.v.u.object), object);
    delete out;
}

TEST_F(Conversions, FromBaseValues) {
    nuxo::VWord word;
    word.FromWord(7);
    StValue v;
    EXPECT_EQ(VValueToCV(word, v.get()), 0);
    EXPECT_EQ(v.v.kind, typkind_longint);
    EXPECT_EQ(Copy(v.v.u.longint), 7);

    nuxo::VDuration duration;
    duration.FromNbSeconds(3000000000LL);
    EXPECT_EQ(VValueToCV(duration, v.get()), 0);
    EXPECT_EQ(v.v.kind, typkind_hour);
    EXPECT_EQ(Copy(v.v.u.hour), 0);

    nuxo::VString text(u"shared");
    StValue t;
    EXPECT_EQ(VValueToCV(text, t.get()), 0);
    EXPECT_EQ(t.v.kind, typkind_text);
    EXPECT_TRUE(TextOf(t.get()).EqualToStringRaw(text));

    nuxo::VBlobWithPtr empty;
    StValue b;
    EXPECT_EQ(VValueToCV(empty, b.get()), 0);
    EXPECT_EQ(b.v.kind, typkind_blob);
    EXPECT_EQ(Copy(b.v.u.blob.handle), nullptr);

    nuxo::VUUID uuid;
    StValue u;
    EXPECT_EQ(VValueToCV(uuid, u.get()), 0);
    EXPECT_EQ(u.v.kind, typkind_text);

    nuxo::VPicture picture("abc", 3);
    StValue p;
    EXPECT_EQ(VValueToCV(picture, p.get()), 0);
    ASSERT_EQ(p.v.kind, typkind_picture);
    EXPECT_TRUE(Copy(p.v.u.picture)->IsSamePictData(&picture));

    nuxo::VReal nullReal;
    nullReal.FromReal(3);
    nullReal.SetNull(true);
    StValue r;
    EXPECT_EQ(VValueToCV(nullReal, r.get()), 0);
    EXPECT_EQ(Copy(r.v.u.real), 0);
}
