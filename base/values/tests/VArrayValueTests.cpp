// Value arrays: exact storage, insertion and deletion, appends through the kinds' setters, searches,
// statistics, owned strings, blobs and pictures, and the stream forms (round trips, the 'VVAL' kind
// word, and malformed counts refused).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "ValueStreamTestSupport.h"
#include "nuxo/VArrayValue.h"
#include "nuxo/VBlob.h"
#include "nuxo/VDuration.h"
#include "nuxo/VPictureBytes.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

using namespace nuxo;
using namespace nuxo::test;

namespace {

std::vector<int32_t> Longs(const VArrayLong& a) {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= a.GetCount(); ++i) out.push_back(a.GetLong(i));
    return out;
}

VArrayLong MakeLongs(std::initializer_list<int32_t> values) {
    VArrayLong a;
    for (int32_t v : values) a.AppendLong(v);
    return a;
}

std::vector<std::string> Strings(const VArrayString& a) {
    std::vector<std::string> out;
    for (int32_t i = 1; i <= a.GetCount(); ++i) {
        VString s;
        a.GetString(s, i);
        std::string text;
        for (int32_t k = 1; k <= s.GetLength(); ++k) text += char(s.GetUniChar(k));
        out.push_back(text);
    }
    return out;
}

std::vector<bool> Bools(const VArrayBoolean& a) {
    std::vector<bool> out;
    for (int32_t i = 1; i <= a.GetCount(); ++i) out.push_back(a.GetBoolean(i) != 0);
    return out;
}

}  // namespace

TEST(ArrayValue, BooleanStorage) {
    EXPECT_EQ(VArrayBoolean(8).GetDataSize(), 2);
    EXPECT_EQ(VArrayBoolean(7).GetDataSize(), 1);
    EXPECT_EQ(VArrayBoolean(0).GetDataSize(), 0);
    VArrayBoolean flags(3);
    flags.SetCount(0);
    EXPECT_EQ(flags.GetDataSize(), 1);

    VArrayBoolean bits;
    for (int i = 0; i < 3; ++i) bits.AppendBoolean(1);
    bits.SetCount(1);
    bits.SetCount(3);
    EXPECT_EQ(Bools(bits), (std::vector<bool>{true, false, false}));
    // Insertion moves bits across bytes.
    VArrayBoolean many;
    for (int i = 0; i < 10; ++i) many.AppendBoolean(i % 3 == 0);
    many.Insert(2, 7);
    EXPECT_EQ(Bools(many), (std::vector<bool>{true, false, false, false, false, false, false, false, false, false,
                                              true, false, false, true, false, false, true}));
    many.Delete(2, 8);
    EXPECT_EQ(Bools(many), (std::vector<bool>{true, false, true, false, false, true, false, false, true}));
    EXPECT_EQ(many.GetDataSize(), 2);
}

TEST(ArrayValue, InsertAndDelete) {
    struct Case { std::vector<int32_t> before; bool insert; int32_t index, count; bool result; std::vector<int32_t> after; };
    const Case kCases[] = {
        {{5, 6}, true, 3, 2, true, {5, 6, 0, 0}},
        {{5, 6}, true, 4, 1, false, {5, 6}},
        {{5, 6}, true, 1, 1, true, {0, 5, 6}},
        {{5, 6}, true, 0, 1, false, {5, 6}},
        {{5, 6}, true, 1, -1, false, {5, 6}},
        {{1, 2, 3, 4}, false, 2, 2, true, {1, 4}},
        {{1, 2, 3, 4}, false, 4, 2, true, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, false, 1, 4, true, {}},
        {{1, 2, 3, 4}, false, 0, 1, true, {1, 2, 3, 4}},
    };
    for (const auto& c : kCases) {
        VArrayLong a;
        for (int32_t v : c.before) a.AppendLong(v);
        if (c.insert)
            EXPECT_EQ(a.Insert(c.index, c.count), c.result);
        else
            a.Delete(c.index, c.count);
        EXPECT_EQ(Longs(a), c.after) << c.index << " " << c.count;
        EXPECT_EQ(a.GetDataSize(), int32_t(c.after.size() * 4));
    }
    VArrayLong a = MakeLongs({1, 2});
    a.SetCount(-3);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_FALSE(a.SetCount(INT32_MAX));  // more bytes than a block can count
    EXPECT_EQ(a.GetCount(), 0);
}

TEST(ArrayValue, AppendsGoThroughTheKindsSetters) {
    VArrayReal reals;
    reals.AppendLong(7);
    reals.AppendBoolean(1);
    reals.AppendByte(-2);
    EXPECT_EQ(reals.GetReal(1), 7.0);
    EXPECT_EQ(reals.GetReal(2), 1.0);
    EXPECT_EQ(reals.GetReal(3), -2.0);
    VArrayLong8 long8s;
    long8s.AppendLong(7);
    long8s.AppendLong8(INT64_MIN);
    EXPECT_EQ(long8s.GetLong8(1), 0);
    EXPECT_EQ(long8s.GetLong8(2), INT64_MIN);
    VArrayByte bytes;
    EXPECT_EQ(bytes.AppendBoolean(1), 1);
    EXPECT_EQ(bytes.GetByte(1), 0);
    VArrayWord words;
    words.AppendBoolean(1);
    words.AppendByte(5);
    EXPECT_EQ(words.GetWord(1), 1);
    EXPECT_EQ(words.GetWord(2), 0);
    VArrayLong longs;
    longs.AppendBoolean(1);
    longs.AppendByte(-5);
    longs.AppendWord(300);
    longs.AppendReal(2.5);
    EXPECT_EQ(Longs(longs), (std::vector<int32_t>{1, -5, 300, 0}));
    VArrayString strings;
    strings.AppendLong(3);
    EXPECT_EQ(Strings(strings), (std::vector<std::string>{""}));
}

TEST(ArrayValue, SearchesAndStatistics) {
    VArrayLong a = MakeLongs({5, 4, 2, 1});
    struct Case { int32_t value, start; uint8_t forward; CompareMethod method; int32_t found; };
    const Case kCases[] = {
        {3, 1, 1, CM_SMALLER, 3},        {3, 4, 0, CM_BIGGER, 2}, {9, 0, 1, CM_EQUAL, -1},
        {2, 1, 1, CM_SMALLER_OR_EQUAL, 3}, {4, 4, 0, CM_BIGGER_OR_EQUAL, 2}, {1, 1, 1, CM_EQUAL, 4},
        {5, 2, 1, CM_EQUAL, -1},         {1, 5, 0, CM_EQUAL, -1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(a.Find(c.value, c.start, c.forward, c.method), c.found) << c.value << " from " << c.start;
    EXPECT_EQ(a.Find(VString("2"), 1, 1, CM_EQUAL), 3);
    EXPECT_EQ(VArrayLong().Find(0, 1, 1, CM_EQUAL), -1);

    VArrayLong sorted = MakeLongs({1, 2, 4, 8});
    EXPECT_EQ(sorted.QuickFind(4), 3);
    EXPECT_EQ(sorted.QuickFind(3), -1);
    EXPECT_EQ(sorted.QuickFind(9), -1);
    EXPECT_EQ(VArrayLong().QuickFind(1), -1);

    EXPECT_EQ(VArrayWord().GetMax(), -32768);
    EXPECT_EQ(VArrayLong().GetMin(), 2147483647);
    EXPECT_EQ(VArrayByte().GetMax(), -128);
    EXPECT_EQ(a.GetMax(), 5);
    EXPECT_EQ(a.GetMin(), 1);

    VArrayReal reals;
    for (double v : {1.0, 2.0, 3.0, 4.0}) reals.AppendReal(v);
    EXPECT_DOUBLE_EQ(reals.GetSum(), 10.0);
    EXPECT_DOUBLE_EQ(reals.GetAverage(), 2.5);
    EXPECT_DOUBLE_EQ(reals.GetSquareSum(), 5.0);
    EXPECT_DOUBLE_EQ(reals.GetStdDev(), 1.25);
    EXPECT_EQ(VArrayReal().GetAverage(), 0.0);
    reals.AppendReal(std::nan(""));
    EXPECT_EQ(reals.Find(std::nan(""), 1, 1, CM_EQUAL), -1);
}

TEST(ArrayValue, ElementsAsValues) {
    VArrayBoolean flags(1);
    EXPECT_EQ(flags.CompareTo(VString("true"), false, 1), CR_SMALLER);
    EXPECT_EQ(flags.CompareTo(VString("false"), false, 1), CR_EQUAL);
    VArrayLong a = MakeLongs({10, 20});
    EXPECT_EQ(a.CompareTo(VString("15"), false, 1), CR_SMALLER);
    EXPECT_EQ(a.CompareTo(VString("15"), false, 2), CR_BIGGER);
    EXPECT_EQ(a.CompareTo(VString("0"), false, 9), CR_EQUAL);  // the zero element outside
    VString text;
    a.GetValue(text, 2);
    EXPECT_TRUE(text.EqualToUSASCIICString("20"));
    a.FromValue(VString("-7"), 1);
    EXPECT_EQ(a.GetLong(1), -7);
    a.FromLong(3, 5);  // outside: ignored
    EXPECT_EQ(a.GetLong(5), 0);
    // Arrays are values of their kinds.
    VValue* made = VValue::NewValueFromValueKind(VK_ARRAY_LONG);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetValueInfo()->GetKind(), VK_ARRAY_LONG);
    EXPECT_EQ(static_cast<VArrayValue*>(made)->GetValueKind(), VK_UNDEFINED);
    delete made;
    VValue* copy = a.Clone();
    EXPECT_EQ(Longs(*static_cast<VArrayLong*>(copy)), Longs(a));
    delete copy;
    // Copies only come from arrays of the same kind.
    VArrayReal reals(3);
    EXPECT_FALSE(reals.Copy(a));
    EXPECT_EQ(reals.GetCount(), 0);
    VArrayString strings(2);
    EXPECT_FALSE(strings.Copy(a));
    EXPECT_EQ(strings.GetCount(), 0);
    VArrayLong same;
    EXPECT_TRUE(same.Copy(a));
    EXPECT_EQ(Longs(same), Longs(a));
}

TEST(ArrayValue, OwnedStrings) {
    VArrayString empty(3);
    VString s("stale");
    empty.GetString(s, 2);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(empty.Find(VString("x"), 1, 1, CM_EQUAL), -1);
    EXPECT_EQ(empty.Find(VString("x"), 1, 1, CM_BIGGER_OR_EQUAL), -1);
    EXPECT_EQ(empty.CompareTo(VString("x"), false, 5), CR_SMALLER);
    Bytes form = WriteValue(empty);
    EXPECT_EQ(form, (Bytes{3, 0, 0, 0, 'L', 'L', 'U', 'N', 'L', 'L', 'U', 'N', 'L', 'L', 'U', 'N'}));
    VArrayString back;
    back.AppendString(VString("gone"));
    ASSERT_EQ(ReadValue(form, back), VE_OK);
    EXPECT_EQ(back.GetCount(), 3);
    VValueSingle* element = back.CloneValue(1);
    EXPECT_EQ(element->GetValueInfo()->GetKind(), VK_STRING);
    delete element;

    VArrayString one;
    one.AppendString(VString("x"));
    EXPECT_EQ(WriteValue(one, true), (Bytes{0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 'x'}));

    VArrayString abc;
    for (const char* t : {"A", "B", "C"}) abc.AppendString(VString(t));
    VArrayString copy(abc);
    abc.Delete(2, 1);
    EXPECT_EQ(Strings(abc), (std::vector<std::string>{"A", "C"}));
    abc.SetCount(1);
    EXPECT_EQ(Strings(abc), (std::vector<std::string>{"A"}));
    EXPECT_EQ(Strings(copy), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(copy.Find(VString("b"), 1, 1, CM_EQUAL), 2);  // compared without case by the collator
    EXPECT_EQ(copy.Find(VString("C"), 2, 0, CM_EQUAL), -1);
    EXPECT_EQ(copy.Find(VString("B"), 3, 0, CM_SMALLER), 1);
    EXPECT_EQ(copy.Find(VString("x"), 3, 0, CM_EQUAL), -1);
    EXPECT_EQ(copy.QuickFind(VString("C")), 3);
    EXPECT_EQ(copy.QuickFind(VString("D")), -1);
    copy.Insert(1, 1);  // an empty element first: smaller than any text
    EXPECT_EQ(copy.QuickFind(VString("A")), 2);
    EXPECT_EQ(copy.CompareTo(VString("B"), false, 3), CR_EQUAL);
    copy.FromValue(VString("changed"), 3);
    EXPECT_EQ(Strings(copy), (std::vector<std::string>{"", "A", "changed", "C"}));
}

TEST(ArrayValue, OwnedBlobs) {
    VArrayBlob blobs(3);
    const char bytes[] = "view";
    blobs.FromValue(VConstBlobWithPtr(bytes, 4), 1);  // copied: the view's owner may go
    blobs.FromValue(VBlobWithPtr("xy", 2), 3);
    blobs.FromValue(VBlobWithPtr("z", 1), 3);
    VBlobWithPtr out("stale", 5);
    blobs.GetValue(out, 2);
    EXPECT_EQ(out.GetSize(), 0u);
    blobs.GetValue(out, 1);
    EXPECT_EQ(out.GetSize(), 4u);
    EXPECT_NE(out.GetDataPtr(), static_cast<const void*>(bytes));
    // Blob elements compare as the value base does: any two are equal; empty ones come first.
    EXPECT_EQ(blobs.CompareTo(out, false, 1), CR_EQUAL);
    EXPECT_EQ(blobs.CompareTo(out, false, 2), CR_SMALLER);
    EXPECT_EQ(blobs.Find(out, 2, 1, CM_EQUAL), 3);
    EXPECT_EQ(blobs.Find(out, 2, 1, CM_SMALLER), -1);

    for (bool bigEndian : {false, true}) {
        VArrayBlob back;
        ASSERT_EQ(ReadValue(WriteValue(blobs, bigEndian), back, bigEndian), VE_OK);
        ASSERT_EQ(back.GetCount(), 3);
        VBlobWithPtr third;
        back.GetValue(third, 3);
        EXPECT_EQ(third.GetSize(), 1u);
        back.GetValue(third, 2);
        EXPECT_EQ(third.GetSize(), 0u);  // the empty element comes back as an empty blob
    }
    VValue* copy = blobs.Clone();
    VValueSingle* element = static_cast<VArrayBlob*>(copy)->CloneValue(3);
    EXPECT_EQ(static_cast<VBlob*>(element)->GetSize(), 1u);
    delete element;
    delete copy;
}

TEST(ArrayValue, Pictures) {
    VArrayImage pictures(2);
    pictures.FromValue(VPictureBytes("img", 3), 1);
    Bytes form = WriteValue(pictures, false, kArrayKindWordParameter);  // never a kind word
    Bytes expected{2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 'i', 'm', 'g', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(form, expected);
    VArrayImage back;
    ASSERT_EQ(ReadValue(form, back), VE_OK);
    ASSERT_EQ(back.GetCount(), 2);
    VPictureBytes first;
    back.GetValue(first, 1);
    EXPECT_EQ(first.GetBytes().GetSize(), 3u);
    VValueSingle* second = back.CloneValue(2);
    ASSERT_NE(second, nullptr);  // 8 zero bytes read as an empty picture
    EXPECT_EQ(static_cast<VPictureBytes*>(second)->GetBytes().GetSize(), 0u);
    delete second;

    EXPECT_EQ(pictures.Find(first, 1, 1, CM_EQUAL), 0);
    EXPECT_EQ(pictures.Clone(), nullptr);
    EXPECT_EQ(pictures.CompareTo(first, false, 1), CR_UNRELEVANT);

    VArrayImage three(3);
    for (int i = 1; i <= 3; ++i) three.FromValue(VPictureBytes("p", 1), i);
    three.SetCount(1);
    three.SetCount(3);
    VValueSingle* firstKept = three.CloneValue(1);
    EXPECT_NE(firstKept, nullptr);
    delete firstKept;
    EXPECT_EQ(three.CloneValue(2), nullptr);
    EXPECT_EQ(three.CloneValue(3), nullptr);
    three.Insert(1, 1);
    EXPECT_EQ(three.GetCount(), 4);
    EXPECT_EQ(three.CloneValue(1), nullptr);
    three.Delete(1, 1);
    VValueSingle* kept = three.CloneValue(1);
    EXPECT_NE(kept, nullptr);
    delete kept;
}

TEST(ArrayValue, StreamForms) {
    VArrayBoolean flags;
    for (bool b : {true, false, true}) flags.AppendBoolean(b);
    EXPECT_EQ(WriteValue(flags), (Bytes{3, 0, 0, 0, 0x05}));
    EXPECT_EQ(WriteValue(VArrayBoolean()), (Bytes{0, 0, 0, 0}));
    VArrayBoolean noBits;
    EXPECT_EQ(ReadValue(Bytes{0, 0, 0, 0}, noBits), VE_OK);
    EXPECT_EQ(noBits.GetCount(), 0);
    EXPECT_EQ(WriteValue(MakeLongs({1}), false, kArrayKindWordParameter),
              (Bytes{0xFF, 0xFF, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(WriteValue(MakeLongs({1}), true), (Bytes{0, 0, 0, 1, 0, 0, 0, 1}));
    // Stray bits past the count are ignored and do not come back when the array grows.
    VArrayBoolean stray;
    ASSERT_EQ(ReadValue(Bytes{2, 0, 0, 0, 0xFF}, stray), VE_OK);
    stray.SetCount(4);
    EXPECT_EQ(Bools(stray), (std::vector<bool>{true, true, false, false}));

    auto roundTrip = [](const VArrayValue& array, VArrayValue& back) {
        for (bool bigEndian : {false, true}) {
            Bytes form = WriteValue(array, bigEndian);
            ASSERT_EQ(ReadValue(form, back, bigEndian), VE_OK);
            EXPECT_EQ(WriteValue(back, bigEndian), form);
        }
    };
    VArrayByte bytes;
    VArrayWord words;
    VArrayLong8 long8s;
    VArrayReal reals;
    for (int i = 0; i < 20; ++i) {
        flags.AppendBoolean(i % 3 == 0);
        bytes.AppendByte(char(i - 10));
        words.AppendWord(int16_t(i * 1000 - 9000));
        long8s.AppendLong8(int64_t(i) << 40);
        reals.AppendReal(i / 3.0);
    }
    VArrayBoolean flagsBack;
    VArrayByte bytesBack;
    VArrayWord wordsBack;
    VArrayLong8 long8sBack;
    VArrayReal realsBack;
    roundTrip(flags, flagsBack);
    roundTrip(bytes, bytesBack);
    roundTrip(words, wordsBack);
    roundTrip(long8s, long8sBack);
    roundTrip(reals, realsBack);
    EXPECT_EQ(realsBack.GetReal(4), 1.0);
    EXPECT_EQ(long8sBack.GetLong8(20), int64_t(19) << 40);
}

TEST(ArrayValue, MalformedStreamsAreRefused) {
    struct Case { const char* what; VArrayValue* array; Bytes form; VError error; };
    VArrayLong longs;
    VArrayBoolean flags;
    VArrayString strings;
    VArrayBlob blobs;
    VArrayImage pictures;
    VArrayReal reals;
    Bytes stringCut{2, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 2, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF};
    const Case kCases[] = {
        {"negative long count", &longs, {0xFF, 0xFF, 0xFF, 0xFF}, VE_STREAM_BAD_SIGNATURE},
        {"huge long count", &longs, {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}, VE_STREAM_EOF},
        {"longs cut short", &longs, {3, 0, 0, 0, 1, 0, 0, 0, 2, 0}, VE_STREAM_EOF},
        {"reals cut short", &reals, {2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, VE_STREAM_EOF},
        {"huge boolean count", &flags, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF}, VE_STREAM_EOF},
        {"negative boolean count", &flags, {0x00, 0x00, 0x00, 0x80}, VE_STREAM_BAD_SIGNATURE},
        {"huge string count", &strings, {0xFF, 0xFF, 0xFF, 0x0F, 'N', 'U', 'L', 'L'}, VE_STREAM_EOF},
        {"string cut inside", &strings, stringCut, VE_STREAM_EOF},
        {"huge blob count", &blobs, {0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0}, VE_STREAM_EOF},
        {"blob cut inside", &blobs, {1, 0, 0, 0, 9, 0, 0, 0, 'a'}, VE_STREAM_EOF},
        {"negative picture count", &pictures, {0xFE, 0xFF, 0xFF, 0xFF}, VE_STREAM_BAD_SIGNATURE},
        {"huge picture count", &pictures, {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}, VE_STREAM_EOF},
        {"huge picture", &pictures, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, VE_STREAM_BAD_SIGNATURE},
    };
    for (const auto& c : kCases) {
        c.array->SetCount(2);
        EXPECT_EQ(ReadValue(c.form, *c.array), c.error) << c.what;
        EXPECT_EQ(c.array->GetCount(), 0) << c.what;
    }
}

TEST(ArrayValue, Durations) {
    VArrayDuration durations;
    for (int64_t ms : {3000, -5, 86400000}) durations.AppendDuration(VDuration(ms));
    durations.AppendLong(7);  // not a duration setter: a zero element
    VDuration d(99);
    durations.GetDuration(d, 0);
    EXPECT_EQ(d.ConvertToMilliseconds(), 0);
    durations.GetDuration(d, 3);
    EXPECT_EQ(d.ConvertToMilliseconds(), 86400000);
    EXPECT_EQ(durations.Find(VDuration(-5), 1, 1, CM_EQUAL), 2);
    EXPECT_EQ(durations.Find(VDuration(0), 4, 0, CM_SMALLER), 2);
    EXPECT_EQ(durations.CompareTo(VDuration(3000), false, 1), CR_EQUAL);
    durations.Sort(0, 3, 0);  // counted from 0
    durations.GetDuration(d, 1);
    EXPECT_EQ(d.ConvertToMilliseconds(), -5);
    EXPECT_EQ(durations.QuickFind(VDuration(86400000)), 4);
    VValueSingle* element = durations.CloneValue(4);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetValueInfo()->GetKind(), VK_DURATION);
    delete element;
    for (bool bigEndian : {false, true}) {
        VArrayDuration back;
        Bytes form = WriteValue(durations, bigEndian);
        ASSERT_EQ(ReadValue(form, back, bigEndian), VE_OK);
        EXPECT_EQ(WriteValue(back, bigEndian), form);
    }
}

TEST(ArrayValue, TimeStamps) {
    VTime early, late;
    early.FromUTCTime(2001, 2, 3, 4, 5, 6, 7);
    late.FromUTCTime(2024, 12, 31, 23, 59, 59, 999);
    VArrayTime times;
    times.AppendTime(late);
    times.AppendTime(early);
    times.AppendLong(5);  // not a time setter: the stamp 0
    VTime t(late);
    times.GetTime(t, 0);
    EXPECT_EQ(t.CompareTo(late), CR_EQUAL);  // outside: unchanged
    times.GetTime(t, 2);
    EXPECT_EQ(t.CompareTo(early), CR_EQUAL);
    EXPECT_EQ(times.Find(early, 1, 1, CM_EQUAL), 2);
    EXPECT_EQ(times.Find(early, 1, 1, CM_BIGGER), 1);
    EXPECT_EQ(times.Find(early, 3, 0, CM_SMALLER), 3);
    EXPECT_EQ(times.CompareTo(early, false, 1), CR_BIGGER);
    times.Sort(0, 2, 0);  // counted from 0
    times.GetTime(t, 3);
    EXPECT_EQ(t.CompareTo(late), CR_EQUAL);
    VValueSingle* element = times.CloneValue(2);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetValueInfo()->GetKind(), VK_TIME);
    delete element;
    for (bool bigEndian : {false, true}) {
        VArrayTime back;
        Bytes form = WriteValue(times, bigEndian);
        ASSERT_EQ(ReadValue(form, back, bigEndian), VE_OK);
        EXPECT_EQ(WriteValue(back, bigEndian), form);
    }
}
