// The binary operators on values, straight on values: numbers with their wrap-around and
// division rules, bits, texts, dates, times, and null and undefined.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>

#include "CVConversions.h"
#include "VDBLanguageContext.h"
#include "VZqPointer.h"
#include "ValueFixtures.h"
#include "opers.h"
#include "nuxo/VInlineString.h"
#include "nuxo/VString.h"

namespace {

using namespace value_fixtures;

champvar Text(const char* s) {
    champvar v{};
    VStringToCV(nuxo::VString(s), &v);
    return v;
}

std::string Utf8(const champvar& v) {
    nuxo::VString s;
    EXPECT_TRUE(CVToString(&v, s));
    std::string out;
    for (int32_t i = 1; i <= s.GetLength(); ++i) out += char(s.GetUniChar(i));
    return out;
}

// Applies the operator to copies, so that conversions in place do not leak between cases. The
// operator copies what it reads: the texts handed in are freed here (pass a duplicate of a text
// used again); values of other kinds hold nothing or stay the caller's.
struct Outcome {
    int16_t code;
    champvar result;
};
Outcome Apply(champvar left, uint8_t oper, champvar right, VDBLanguageContext* context = nullptr,
              bool negate = false) {
    Outcome o{};
    o.code = do_oper(&left, &right, oper, &o.result, negate, context);
    for (champvar* operand : {&left, &right})
        if (operand->kind == typkind_text || operand->kind == typkind_legacyText) DisposeCV(operand);
    return o;
}

// A text of its own for a value used again (Apply frees only texts; other kinds pass as they are).
champvar Duplicate(const champvar& value) {
    if (value.kind != typkind_text && value.kind != typkind_legacyText) return value;
    champvar copy{};
    EXPECT_TRUE(copycv(&value, &copy));
    return copy;
}

struct NumberCase {
    const char* what;
    champvar left;
    uint8_t oper;
    champvar right;
    uint8_t kind;
    double value;
};

}  // namespace

TEST(Opers, NumbersFollowTheirKindsRules) {
    const NumberCase cases[] = {
        {"7/2 real", Long(7), kOperDivide, Long(2), typkind_real, 3.5},
        {"7\\2 longint truncates", Long(7), kOperQuotient, Long(2), typkind_longint, 3},
        {"-7\\2 longint truncates", Long(-7), kOperQuotient, Long(2), typkind_longint, -3},
        {"7\\2 real floors", Real(7), kOperQuotient, Real(2), typkind_real, 3},
        {"-7\\2 real floors", Real(-7), kOperQuotient, Real(2), typkind_real, -4},
        {"7\\0 longint", Long(7), kOperQuotient, Long(0), typkind_longint, 0},
        {"7%0 longint", Long(7), kOperRemainder, Long(0), typkind_longint, 0},
        {"7%0 real", Real(7), kOperRemainder, Real(0), typkind_real, 0},
        {"-7%2 longint", Long(-7), kOperRemainder, Long(2), typkind_longint, -1},
        {"7.4%2.6 takes longints", Real(7.4), kOperRemainder, Real(2.6), typkind_real, 1},
        {"0x7FFFFFFF+1 wraps", Long(INT_MAX), kOperAdd, Long(1), typkind_longint, INT_MIN},
        {"INT_MIN-1 wraps", Long(INT_MIN), kOperSubtract, Long(1), typkind_longint, INT_MAX},
        {"0x10000*0x10000 wraps", Long(0x10000), kOperMultiply, Long(0x10000), typkind_longint, 0},
        {"INT_MIN\\-1", Long(INT_MIN), kOperQuotient, Long(-1), typkind_longint, INT_MIN},
        {"INT_MIN%-1", Long(INT_MIN), kOperRemainder, Long(-1), typkind_longint, 0},
        {"real INT_MIN%-1", Real(INT_MIN), kOperRemainder, Real(-1), typkind_real, 0},
        {"2^10 real", Long(2), kOperPower, Long(10), typkind_real, 1024},
        {"longint+real is real", Long(1), kOperAdd, Real(0.5), typkind_real, 1.5},
        {"long8+longint", Long8(1), kOperAdd, Long(2), typkind_long8, 3},
        {"longint+long8", Long(2), kOperAdd, Long8(5), typkind_long8, 7},
        {"long8/2 real", Long8(7), kOperDivide, Long(2), typkind_real, 3.5},
        {"long8+real is real", Long8(1), kOperAdd, Real(0.25), typkind_real, 1.25},
        {"long8 \\0", Long8(7), kOperQuotient, Long8(0), typkind_long8, 0},
        {"-1>>1 logical", Long(-1), kOperShiftRight, Long(1), typkind_longint, 2147483647},
        {"1<<32", Long(1), kOperShiftLeft, Long(32), typkind_longint, 0},
        {"1<<31", Long(1), kOperShiftLeft, Long(31), typkind_longint, INT_MIN},
        {"1<<-1 modulo 32", Long(1), kOperShiftLeft, Long(-1), typkind_longint, INT_MIN},
        {"1.5&3 converts", Real(1.5), kOperAnd, Long(3), typkind_longint, 2},
        {"2.5|1 ties to even", Real(2.5), kOperOr, Long(1), typkind_longint, 3},
        {"5^|1 exclusive", Long(5), kOperExclusiveOr, Long(1), typkind_longint, 4},
        {"set bit 3", Long(0), kOperSetBit, Long(3), typkind_longint, 8},
        {"set bit 32: unchanged", Long(0), kOperSetBit, Long(32), typkind_longint, 0},
        {"set bit -1 is bit 63: unchanged", Long(0), kOperSetBit, Long(-1), typkind_longint, 0},
        {"set bit -60 is bit 4", Long(0), kOperSetBit, Long(-60), typkind_longint, 16},
        {"clear bit 0 of 15", Long(15), kOperClearBit, Long(0), typkind_longint, 14},
        {"5 test bit 0", Long(5), kOperTestBit, Long(0), typkind_bool, 1},
        {"5 test bit 40", Real(5), kOperTestBit, Real(40), typkind_bool, 0},
        {"-1 test bit -1 tests the sign", Long(-1), kOperTestBit, Long(-1), typkind_bool, 1},
        {"1 test bit -1 tests the sign", Long(1), kOperTestBit, Long(-1), typkind_bool, 0},
        {"longint 3<4", Long(3), kOperLess, Long(4), typkind_bool, 1},
        {"long8 3>=4", Long8(3), kOperGreaterOrEqual, Long8(4), typkind_bool, 0},
        {"time+time is time", Time(60), kOperAdd, Time(30), typkind_hour, 90},
        {"time*time is real", Time(60), kOperMultiply, Time(2), typkind_real, 120},
        {"time\\0", Time(60), kOperQuotient, Time(0), typkind_hour, 0},
        {"time+real is real", Time(60), kOperAdd, Real(1.5), typkind_real, 61.5},
        {"real-time is real", Real(100), kOperSubtract, Time(60), typkind_real, 40},
        {"time%7", Time(60), kOperRemainder, Long(7), typkind_real, 4},
        {"date-date days", Date(1, 3, 2024), kOperSubtract, Date(1, 2, 2024), typkind_real, 29},
        {"bool&bool", Bool(true), kOperAnd, Bool(false), typkind_bool, 0},
        {"bool|bool", Bool(true), kOperOr, Bool(false), typkind_bool, 1},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = Apply(c.left, c.oper, c.right);
        ASSERT_EQ(o.code, 0);
        ASSERT_EQ(o.result.kind, c.kind);
        double got = c.kind == typkind_real   ? double(o.result.u.real)
                     : c.kind == typkind_long8 ? double(int64_t(o.result.u.long8))
                     : c.kind == typkind_bool  ? double(o.result.u.boolean)
                                               : double(o.result.u.longint);
        EXPECT_EQ(got, c.value);
    }
}

TEST(Opers, RefusalsGiveTheirCodesAndLeaveTheResultUndefined) {
    struct Case {
        const char* what;
        champvar left;
        uint8_t oper;
        champvar right;
        int16_t code;
    } cases[] = {
        {"\"ab\"+1", Text("ab"), kOperAdd, Real(1), 15},
        {"1+\"ab\"", Real(1), kOperAdd, Text("ab"), 15},
        {"long8&1", Long8(1), kOperAnd, Long(1), 12},
        {"longint~", Long(1), kOperTilde, Long(1), 12},
        {"real &+ horizontal scale", Real(1), kOperScaleHorizontal, Real(1), 12},
        {"text-text", Text("a"), kOperSubtract, Text("b"), 13},
        {"date+date", Date(1, 1, 2000), kOperAdd, Date(1, 1, 2000), 14},
        {"date*2", Date(1, 1, 2000), kOperMultiply, Real(2), 15},
        {"bool+bool", Bool(true), kOperAdd, Bool(true), 11},
        {"bool+1", Bool(true), kOperAdd, Real(1), 15},
        {"time&time", Time(1), kOperAnd, Time(1), 12},
        {"time~1", Time(1), kOperTilde, Real(1), 12},
        {"undefined+1", Kind(typkind_undefined), kOperAdd, Real(1), 15},
        {"undefined=undefined", Kind(typkind_undefined), kOperEqual, Kind(typkind_undefined), 15},
        {"object=object", Kind(typkind_object), kOperEqual, Kind(typkind_object), 15},
        {"null<null", Kind(typkind_null), kOperLess, Kind(typkind_null), 15},
        {"1+null", Real(1), kOperAdd, Kind(typkind_null), 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = Apply(c.left, c.oper, c.right);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.result.kind, typkind_undefined);
    }
}

TEST(Opers, RealComparisonsUseTheContextsTolerance) {
    struct Case {
        uint8_t oper;
        bool withinTolerance;  // 1 against 1.0000005
        bool apart;            // 1 against 1.1
    } cases[] = {
        {kOperEqual, true, false},         {kOperNotEqual, false, true}, {kOperLess, false, true},
        {kOperGreater, false, false},      {kOperLessOrEqual, true, true},
        {kOperGreaterOrEqual, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.oper));
        Outcome near = Apply(Real(1), c.oper, Real(1.0000005));
        Outcome far = Apply(Real(1), c.oper, Real(1.1));
        ASSERT_EQ(near.result.kind, typkind_bool);
        EXPECT_EQ(Copy(near.result.u.boolean != 0), c.withinTolerance);
        EXPECT_EQ(Copy(far.result.u.boolean != 0), c.apart);
    }
    // Times compare plainly except for equality.
    EXPECT_EQ(Copy(Apply(Time(1), kOperEqual, Real(1.0000005)).result.u.boolean), 1);
    EXPECT_EQ(Copy(Apply(Time(1), kOperLess, Real(1.0000005)).result.u.boolean), 1);
}

TEST(Opers, NegatingTheRightOperandWraps) {
    EXPECT_EQ(Copy(Apply(Long(0), kOperAdd, Long(INT_MIN), nullptr, true).result.u.longint), INT_MIN);
    EXPECT_EQ(Copy(Apply(Long(1), kOperAdd, Long(5), nullptr, true).result.u.longint), -4);
    EXPECT_EQ(Copy(int64_t(Apply(Long8(0), kOperAdd, Long8(INT64_MIN), nullptr, true).result.u.long8)), INT64_MIN);
    EXPECT_EQ(Copy(Apply(Real(1), kOperSubtract, Real(2), nullptr, true).result.u.real), 3.0);
    EXPECT_EQ(Copy(int64_t(Apply(Long8(INT64_MAX), kOperAdd, Long8(1)).result.u.long8)), INT64_MIN);
    EXPECT_EQ(Copy(int64_t(Apply(Long8(INT64_MIN), kOperQuotient, Long8(-1)).result.u.long8)), INT64_MIN);
    EXPECT_EQ(Copy(int64_t(Apply(Long8(INT64_MIN), kOperRemainder, Long8(-1)).result.u.long8)), 0);
}

TEST(Opers, TextsConcatenateRepeatAndCompare) {
    Outcome sum = Apply(Text("abc"), kOperAdd, Text("d"));
    ASSERT_EQ(sum.code, 0);
    EXPECT_EQ(sum.result.kind, typkind_text);
    EXPECT_EQ(Utf8(sum.result), "abcd");
    DisposeCV(&sum.result);

    // A legacy text joined to another still gives Unicode text (its characters go through the
    // legacy character set, which these tests do not load).
    champvar legacy{};
    legacy.kind = typkind_legacyText;
    ASSERT_TRUE(legacy.u.text.Assign("xy", 2));
    Outcome mixed = Apply(Duplicate(legacy), kOperAdd, Text("z"));
    EXPECT_EQ(mixed.result.kind, typkind_text);
    DisposeCV(&mixed.result);

    for (auto [left, right] : {std::pair{Text("ab"), Real(3)}, std::pair{Real(3), Text("ab")}}) {
        Outcome rep = Apply(left, kOperMultiply, right);
        ASSERT_EQ(rep.code, 0);
        EXPECT_EQ(Utf8(rep.result), "ababab");
        DisposeCV(&rep.result);
    }
    Outcome fromLegacy = Apply(Duplicate(legacy), kOperMultiply, Long(2));
    EXPECT_EQ(fromLegacy.result.kind, typkind_text);
    DisposeCV(&fromLegacy.result);
    Outcome none = Apply(Text("ab"), kOperMultiply, Real(-2));
    EXPECT_EQ(none.result.kind, typkind_text);
    EXPECT_EQ(Utf8(none.result), "");
    DisposeCV(&none.result);

    EXPECT_EQ(Copy(Apply(Text("Abc"), kOperEqual, Text("abc")).result.u.boolean), 1);
    EXPECT_EQ(Copy(Apply(Text("abc"), kOperEqual, Text("ab@")).result.u.boolean), 1);  // the wildcard
    EXPECT_EQ(Copy(Apply(Text("abc"), kOperNotEqual, Text("abd")).result.u.boolean), 1);
    EXPECT_EQ(Copy(Apply(Text("abc"), kOperLess, Text("abd")).result.u.boolean), 1);
    EXPECT_EQ(Copy(Apply(Text("abc"), kOperGreaterOrEqual, Text("abd")).result.u.boolean), 0);
    EXPECT_EQ(Copy(Apply(Text("the quick fox"), kOperRemainder, Text("quick")).result.u.boolean), 1);
    EXPECT_EQ(Copy(Apply(Text("the quickest fox"), kOperRemainder, Text("quick")).result.u.boolean), 0);
    DisposeCV(&legacy);
}

TEST(Opers, TextRepetitionCutsAtItsLimits) {
    champvar r{};
    const uint8_t bytes[] = {'a', 'b', 'c'};
    ASSERT_TRUE(do_oper_mulquelq(&r, 20000, bytes, 3));
    EXPECT_EQ(r.kind, typkind_legacyText);
    EXPECT_EQ(r.u.text.GetLength(), 31998);  // 32,000 / 3 copies
    DisposeCV(&r);
    ASSERT_TRUE(do_oper_mulquelq(&r, 0, bytes, 3));
    EXPECT_EQ(r.u.text.GetLength(), 0);
    DisposeCV(&r);

    const UniChar unit[] = {'x'};
    ASSERT_TRUE(do_oper_mulunicode(&r, 5, unit, 1));
    EXPECT_EQ(Utf8(r), "xxxxx");
    DisposeCV(&r);

    // In place: the text takes a buffer of its own and a new tag, releasing the one it held.
    nuxo::VString shared("held elsewhere");
    champvar held{};
    VStringToCV(shared, &held);
    nuxo::VInlineString text = ToInlineString(held.u.unitext);
    RetainInlineStringBuffer(held.u.unitext);
    int32_t before = GetInlineStringRefCount(held.u.unitext);
    const UniChar ab[] = {'a', 'b'};
    ASSERT_TRUE(do_oper_mulunicode(text, 3, ab, 2));
    EXPECT_EQ(GetInlineStringRefCount(held.u.unitext), before - 1);
    EXPECT_NE(text.fTag, Copy(held.u.unitext.tag));
    EXPECT_EQ(text.fLength, 6);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text.fBuffer), 6), u"ababab");
    ASSERT_TRUE(do_oper_mulunicode(text, 0, ab, 2));  // nothing to repeat: empty, no buffer
    EXPECT_EQ(text.fLength, 0);
    EXPECT_EQ(text.fBuffer, nullptr);
    DisposeCV(&held);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Repeating a text beyond the memory the process may have answers -108 (in a child process whose
// address space is capped a little above what it uses; the sanitizers reserve too much for it).
TEST(OpersDeathTest, RepetitionBeyondMemoryAnswersMemoryFull) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            long pages = 0;
            long resident = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) pages = 0;
                std::fclose(statm);
            }
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
            if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
            Outcome o = Apply(Text("ab"), kOperMultiply, Real(1e9));  // 4 GB of units
            std::_Exit(o.code == kOperMemoryFull && o.result.kind == typkind_undefined ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

TEST(Opers, DatesMoveByDaysAndCompare) {
    Outcome later = Apply(Date(28, 2, 2024), kOperAdd, Real(2));
    ASSERT_EQ(later.result.kind, typkind_date);
    EXPECT_EQ(Copy(later.result.u.date.day), 1);
    EXPECT_EQ(Copy(later.result.u.date.month), 3);
    // A number minus a date moves the date back, as the date minus the number does.
    for (Outcome back : {Apply(Date(1, 1, 2024), kOperSubtract, Long(1)),
                         Apply(Real(1), kOperSubtract, Date(1, 1, 2024))}) {
        ASSERT_EQ(back.code, 0);
        EXPECT_EQ(Copy(back.result.u.date.day), 31);
        EXPECT_EQ(Copy(back.result.u.date.month), 12);
        EXPECT_EQ(Copy(back.result.u.date.year), 2023);
    }
    Outcome fromEmpty = Apply(Date(0, 0, 0), kOperAdd, Real(3));
    EXPECT_EQ(Copy(fromEmpty.result.u.date.year), 0);

    EXPECT_EQ(Copy(Apply(Date(1, 1, 2024), kOperLess, Date(1, 1, 2024)).result.u.boolean), 0);
    EXPECT_EQ(Copy(Apply(Date(1, 1, 2024), kOperLessOrEqual, Date(1, 1, 2024)).result.u.boolean), 1);
    EXPECT_EQ(Copy(Apply(Date(2, 1, 2024), kOperGreater, Date(1, 1, 2024)).result.u.boolean), 1);
    EXPECT_EQ(Copy(Apply(Date(0, 0, 0), kOperLess, Date(1, 1, 1900)).result.u.boolean), 1);
}

TEST(Opers, NullAndUndefined) {
    champvar nullValue = Kind(typkind_null);
    champvar undefinedValue = Kind(typkind_undefined);
    VZqPointer* pointer = VZqPointer::CreateFieldPointer(1, 2);
    champvar setPointer = Kind(typkind_pointer);
    setPointer.u.pointer = pointer;
    struct Case {
        const char* what;
        champvar left;
        champvar right;
        bool equal;
    } cases[] = {
        {"undefined=null", undefinedValue, nullValue, true},
        {"null=undefined", nullValue, undefinedValue, true},
        {"null=null", nullValue, nullValue, true},
        {"null=empty object", nullValue, Kind(typkind_object), true},
        {"empty collection=null", Kind(typkind_collection), nullValue, true},
        {"empty picture=null", Kind(typkind_picture), nullValue, true},
        {"nil pointer=null", Kind(typkind_pointer), nullValue, true},
        {"nil legacy pointer=null", Kind(typkind_legacyPointer), nullValue, true},
        {"pointer=null", setPointer, nullValue, false},
        {"0=null", Real(0), nullValue, false},
        {"\"\"=null", Text(""), nullValue, false},
        {"null=0", nullValue, Long(0), false},
        {"empty date=null", Date(0, 0, 0), nullValue, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome eq = Apply(Duplicate(c.left), kOperEqual, Duplicate(c.right));
        Outcome ne = Apply(c.left, kOperNotEqual, c.right);
        ASSERT_EQ(eq.code, 0);
        EXPECT_EQ(Copy(eq.result.u.boolean != 0), c.equal);
        EXPECT_EQ(Copy(ne.result.u.boolean != 0), !c.equal);
    }

    // Undefined times anything is a copy of it.
    Outcome copy = Apply(undefinedValue, kOperMultiply, Text("hi"));
    ASSERT_EQ(copy.code, 0);
    EXPECT_EQ(Utf8(copy.result), "hi");
    DisposeCV(&copy.result);
    EXPECT_EQ(Copy(Apply(undefinedValue, kOperMultiply, Real(5)).result.u.real), 5.0);

    // Pointers compare by target.
    VZqPointer* same = VZqPointer::CreateFieldPointer(1, 2);
    champvar samePointer = Kind(typkind_pointer);
    samePointer.u.pointer = same;
    EXPECT_EQ(Copy(Apply(setPointer, kOperEqual, samePointer).result.u.boolean), 1);
    EXPECT_EQ(Copy(Apply(setPointer, kOperEqual, Kind(typkind_pointer)).result.u.boolean), 0);
    EXPECT_EQ(Apply(setPointer, kOperLess, samePointer).code, 15);
    same->Release();
    pointer->Release();
}
