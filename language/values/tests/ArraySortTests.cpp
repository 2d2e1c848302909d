// Array sort: the order of each key kind in both directions, stability and parallel arrays, several
// criteria, arrays shorter or longer than the key, kinds without an order, yielding during long
// sorts, and memory failures that leave arrays unsorted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ArrayAppend.h"
#include "ArraySort.h"
#include "DialectTestSupport.h"
#include "LegacyHandles.h"
#include "StagedConverters.h"
#include "TaskTestSupport.h"
#include "ValueFixtures.h"
#include "ValuesInternal.h"
#include "nuxo/VCollator.h"
#include "nuxo/VPicture.h"

namespace {

// Elements 1..count as texts, whatever the kind.
std::vector<std::string> Elements(const champvar* array) {
    std::vector<std::string> out;
    for (int32_t i = 1; i <= GetArraySize(array); ++i) {
        const uint8_t* p = GetArrayElementPtr(array, i);
        switch (array->kind) {
            case typkind_arrayReal: {
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "%g", LoadAt<double>(p));
                out.push_back(buffer);
                break;
            }
            case typkind_arrayInteger: out.push_back(std::to_string(LoadAt<int16_t>(p))); break;
            case typkind_arrayLongint:
            case typkind_arrayTime: out.push_back(std::to_string(LoadAt<int32_t>(p))); break;
            case typkind_arrayLong8: out.push_back(std::to_string(LoadAt<int64_t>(p))); break;
            case typkind_arrayDate: {
                datum d = LoadAt<datum>(p);
                out.push_back(std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day));
                break;
            }
            case typkind_arrayBoolean: out.push_back(GetBoolFromArray(array, i) ? "T" : "F"); break;
            case typkind_arrayString: out.push_back(PascalOf(p)); break;
            case typkind_arrayLegacyText: {
                ccrecord r = LoadAt<ccrecord>(p);
                Handle h = r.handle;
                out.push_back(h == nullptr ? "<none>" : std::string(*h, size_t(GetHandleSize(h))));
                break;
            }
            case typkind_arrayText: {
                nuxo::VString s;
                GetStringFromArray(array, i, s);
                std::string utf8;
                for (int32_t k = 0; k < s.GetLength(); ++k) {
                    UniChar c = s.GetCPointer()[k];
                    utf8 += c < 0x80 ? char(c) : '?';
                }
                out.push_back(utf8);
                break;
            }
            default: out.push_back("?");
        }
    }
    return out;
}

using Strings = std::vector<std::string>;

void FillLongs(champvar* array, const std::vector<int32_t>& values, int32_t zero = 99) {
    ASSERT_EQ(NewLongArray(array, 0), 0);
    for (int32_t v : values) ASSERT_EQ(AddLongToArray(array, v), 0);
    SetLongAt(array, 0, zero);
}

// Builds a request over the arrays with the criteria; the caller frees the arrays handle.
sortarraysLink MakeRequest(const std::vector<champvar*>& arrays, const std::vector<sortcriterion>& criteria,
                           nuxo::VCollator* collator = nullptr) {
    Handle h = nouvhandle(int32_t(16 * arrays.size()));
    for (size_t i = 0; i < arrays.size(); ++i) std::memcpy(*h + 16 * i, AsArrayRecord(arrays[i]), 16);
    return sortarraysLink{collator, int32_t(arrays.size()), h, 0, nullptr, int32_t(criteria.size()), criteria.data()};
}

class ArraySort : public ::testing::Test {
protected:
    void SetUp() override { UseStagedConverters(); }
    void TearDown() override { SetHandleFailureCountdown(0); }
};

}  // namespace

TEST_F(ArraySort, EachKeyKindInBothDirections) {
    nuxo::test::StCurrentDialect english(nuxo::DC_ENGLISH_US);
    nuxo::VCollator* collator = english.Get()->GetCollator();
    struct Case {
        uint8_t kind;
        std::function<void(champvar*)> fill;
        Strings ascending;
    };
    const Case cases[] = {
        {typkind_arrayReal, [](champvar* a) { for (double d : {2.5, -1.0, 1e-9, 0.0}) AddRealToArray(a, d); },
         {"-1", "0", "1e-09", "2.5"}},
        {typkind_arrayInteger, [](champvar* a) { for (int16_t v : {300, -300, 0}) AddShortToArray(a, v); },
         {"-300", "0", "300"}},
        {typkind_arrayTime, [](champvar* a) { for (int32_t v : {7200, 60, 3600}) AddTimeToArray(a, v); },
         {"60", "3600", "7200"}},
        {typkind_arrayLong8, [](champvar* a) { for (int64_t v : {INT64_MAX, INT64_MIN, int64_t(0)}) AddLong8ToArray(a, v); },
         {std::to_string(INT64_MIN), "0", std::to_string(INT64_MAX)}},
        {typkind_arrayDate,
         [](champvar* a) { for (datum d : {datum{1, 1, 2001}, datum{31, 12, 1999}, datum{0, 0, 0}, datum{2, 1, 2001}}) AddDateToArray(a, d); },
         {"0-0-0", "1999-12-31", "2001-1-1", "2001-1-2"}},
        {typkind_arrayBoolean, [](champvar* a) { for (bool b : {true, false, true, false}) AddBoolToArray(a, b); },
         {"F", "F", "T", "T"}},
        {typkind_arrayString, [](champvar* a) { for (const char* s : {"b", "", "c", "a"}) AddMacStringToArray(a, s, int32_t(std::strlen(s))); },
         {"", "a", "b", "c"}},
        {typkind_arrayLegacyText,
         [](champvar* a) {
             AddMacStringToArray(a, "b", 1);
             AddMacStringToArray(a, nullptr, 0);  // no handle: before every text
             AddMacStringToArray(a, "a", 1);
             AddMacStringToArray(a, nullptr, 0);
         },
         {"<none>", "<none>", "a", "b"}},
        {typkind_arrayText,
         [](champvar* a) {
             for (const char16_t* s : {u"p\u00eache", u"peach", u"Zebra", u"apple"}) AddStringToArray(a, nuxo::VString(s));
         },
         {"apple", "peach", "p?che", "Zebra"}},  // collation order, not code units (which put Zebra first)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        StValue a;
        ASSERT_EQ(NewArray(a.get(), c.kind, 5, 0), 0);
        c.fill(a.get());
        EXPECT_EQ(SortOneArrayCV(a.get(), true, collator), 0);
        EXPECT_EQ(Elements(a.get()), c.ascending);
        EXPECT_EQ(SortOneArrayCV(a.get(), false, collator), 0);
        Strings descending(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_EQ(Elements(a.get()), descending);
    }
}

TEST_F(ArraySort, ElementZeroAndSmallArraysStay) {
    StValue a;
    FillLongs(a.get(), {3, 1, 2}, 99);
    SetArrayCurrentIndex(a.get(), 2);
    Handle block = a.v.u.array.block;
    EXPECT_EQ(SortOneArrayCV(a.get(), true, nullptr), 0);
    EXPECT_EQ(Elements(a.get()), (Strings{"1", "2", "3"}));
    EXPECT_EQ(SortOneArrayCV(a.get(), false, nullptr), 0);
    EXPECT_EQ(Elements(a.get()), (Strings{"3", "2", "1"}));
    EXPECT_EQ(LongAt(a.get(), 0), 99);
    EXPECT_EQ(GetArrayCurrentIndex(a.get()), 2);
    EXPECT_EQ(Copy(a.v.u.array.block), block);

    for (int32_t n : {0, 1}) {
        StValue small;
        FillLongs(small.get(), std::vector<int32_t>(size_t(n), 5), 42);
        EXPECT_EQ(SortOneArrayCV(small.get(), true, nullptr), 0);
        EXPECT_EQ(GetArraySize(small.get()), n);
        EXPECT_EQ(LongAt(small.get(), 0), 42);
    }
    StValue notArray;
    notArray.v.kind = typkind_longint;
    notArray.v.u.longint = 5;
    EXPECT_EQ(SortOneArrayCV(notArray.get(), true, nullptr), 0);
    EXPECT_EQ(SortTwoArrayCV(a.get(), notArray.get(), true, nullptr), 0);
    EXPECT_EQ(Elements(a.get()), (Strings{"3", "2", "1"})) << "nothing is sorted unless both are arrays";
}

TEST_F(ArraySort, ParallelArraysAreStable) {
    StValue keys, partners;
    FillLongs(keys.get(), {2, 1, 2, 1, 2});
    FillLongs(partners.get(), {1, 2, 3, 4, 5}, 7);
    EXPECT_EQ(SortTwoArrayCV(keys.get(), partners.get(), true, nullptr), 0);
    EXPECT_EQ(Elements(keys.get()), (Strings{"1", "1", "2", "2", "2"}));
    EXPECT_EQ(Elements(partners.get()), (Strings{"2", "4", "1", "3", "5"}));
    EXPECT_EQ(LongAt(partners.get(), 0), 7);
    EXPECT_EQ(SortTwoArrayCV(keys.get(), partners.get(), false, nullptr), 0);
    EXPECT_EQ(Elements(keys.get()), (Strings{"2", "2", "2", "1", "1"}));
    EXPECT_EQ(Elements(partners.get()), (Strings{"1", "3", "5", "2", "4"})) << "equal keys keep their order";
}

TEST_F(ArraySort, TwoCriteria) {
    StValue first, second, third;
    FillLongs(first.get(), {1, 0, 1, 0, 1});
    FillLongs(second.get(), {5, 9, 7, 8, 6});
    FillLongs(third.get(), {1, 2, 3, 4, 5});
    std::vector<sortcriterion> criteria{{0, 1}, {1, 0}};  // first ascending, then second descending
    sortarraysLink request = MakeRequest({first.get(), second.get(), third.get()}, criteria);
    EXPECT_EQ(QuickSortArrayCV(&request), 0);
    EXPECT_EQ(request.elementCount, 5);
    EXPECT_EQ(request.permutation, nullptr) << "freed by the sort";
    EXPECT_EQ(Elements(first.get()), (Strings{"0", "0", "1", "1", "1"}));
    EXPECT_EQ(Elements(second.get()), (Strings{"9", "8", "7", "6", "5"}));
    EXPECT_EQ(Elements(third.get()), (Strings{"2", "4", "3", "5", "1"}));
    effhandle(request.arrays);
}

TEST_F(ArraySort, ArraysShorterOrLongerThanTheKey) {
    StValue key, shorter, longer;
    FillLongs(key.get(), {3, 1, 2});
    FillLongs(shorter.get(), {30, 10});
    FillLongs(longer.get(), {30, 10, 20, 40, 50});
    std::vector<sortcriterion> criteria{{0, 1}};
    sortarraysLink request = MakeRequest({key.get(), shorter.get(), longer.get()}, criteria);
    EXPECT_EQ(QuickSortArrayCV(&request), 0);
    effhandle(request.arrays);
    EXPECT_EQ(Elements(key.get()), (Strings{"1", "2", "3"}));
    EXPECT_EQ(Elements(shorter.get()), (Strings{"30", "10"})) << "a shorter array is left as it is";
    EXPECT_EQ(Elements(longer.get()), (Strings{"10", "20", "30", "40", "50"}));

    // A shorter array as a second criterion decides only where it has elements.
    StValue k2, tie;
    FillLongs(k2.get(), {1, 1, 1});
    FillLongs(tie.get(), {9, 8});
    std::vector<sortcriterion> two{{0, 1}, {1, 1}};
    sortarraysLink second = MakeRequest({k2.get(), tie.get()}, two);
    EXPECT_EQ(QuickSortArrayCV(&second), 0);
    effhandle(second.arrays);
    EXPECT_EQ(Elements(tie.get()), (Strings{"9", "8"}));
}

TEST_F(ArraySort, KindsWithoutOrderMoveWithTheirKeys) {
    StValue pictures, keys;
    ASSERT_EQ(NewPictArray(pictures.get(), 0), 0);
    for (const char* bytes : {"ccc", "a", "bb"}) ASSERT_EQ(AddPictToArray(pictures.get(), nuxo::VPicture(bytes, std::strlen(bytes))), 0);
    std::vector<nuxo::VPicture*> before;
    for (int32_t i = 1; i <= 3; ++i) before.push_back(LoadAt<nuxo::VPicture*>(GetArrayElementPtr(pictures.get(), i)));
    EXPECT_EQ(SortOneArrayCV(pictures.get(), true, nullptr), 0);
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(LoadAt<nuxo::VPicture*>(GetArrayElementPtr(pictures.get(), i)), before[size_t(i - 1)]) << "order kept";
    EXPECT_EQ(SortOneArrayCV(pictures.get(), false, nullptr), 0);
    EXPECT_EQ(LoadAt<nuxo::VPicture*>(GetArrayElementPtr(pictures.get(), 1)), before[0]);

    FillLongs(keys.get(), {3, 1, 2});
    EXPECT_EQ(SortTwoArrayCV(keys.get(), pictures.get(), true, nullptr), 0);
    EXPECT_EQ(LoadAt<nuxo::VPicture*>(GetArrayElementPtr(pictures.get(), 1)), before[1]);
    EXPECT_EQ(LoadAt<nuxo::VPicture*>(GetArrayElementPtr(pictures.get(), 2)), before[2]);
    EXPECT_EQ(LoadAt<nuxo::VPicture*>(GetArrayElementPtr(pictures.get(), 3)), before[0]);
}

TEST_F(ArraySort, RequestsWithoutAUsableCriterionSortNothing) {
    StValue a;
    FillLongs(a.get(), {3, 1, 2});
    std::vector<sortcriterion> none;
    std::vector<sortcriterion> outside{{1, 1}};
    std::vector<sortcriterion> negative{{0, 1}, {-1, 1}};
    for (auto* criteria : {&none, &outside, &negative}) {
        sortarraysLink request = MakeRequest({a.get()}, *criteria);
        EXPECT_EQ(QuickSortArrayCV(&request), 0);
        effhandle(request.arrays);
        EXPECT_EQ(Elements(a.get()), (Strings{"3", "1", "2"}));
    }
}

TEST_F(ArraySort, MemoryFailuresLeaveArraysUnsorted) {
    struct Case {
        int32_t failingAllocation;  // 1 the handle of arrays, 2 the permutation, 3 the merge buffer, 4 and 5 the copies
        Strings keys;
        Strings partners;
    };
    const Case cases[] = {
        {1, {"3", "1", "2"}, {"c", "a", "b"}},
        {2, {"3", "1", "2"}, {"c", "a", "b"}},
        {3, {"3", "1", "2"}, {"c", "a", "b"}},
        {4, {"3", "1", "2"}, {"c", "a", "b"}},
        {5, {"1", "2", "3"}, {"c", "a", "b"}},  // the first array was rearranged before the second failed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingAllocation);
        StValue keys, partners;
        FillLongs(keys.get(), {3, 1, 2});
        ASSERT_EQ(NewStrFixArray(partners.get(), 4, 0), 0);
        for (const char* s : {"c", "a", "b"}) ASSERT_EQ(AddMacStringToArray(partners.get(), s, 1), 0);
        SetHandleFailureCountdown(c.failingAllocation);
        EXPECT_EQ(SortTwoArrayCV(keys.get(), partners.get(), true, nullptr), kMemFullErr);
        SetHandleFailureCountdown(0);
        EXPECT_EQ(Elements(keys.get()), c.keys);
        EXPECT_EQ(Elements(partners.get()), c.partners);
    }
    StValue keys, partners;
    FillLongs(keys.get(), {3, 1, 2});
    ASSERT_EQ(NewStrFixArray(partners.get(), 4, 0), 0);
    for (const char* s : {"c", "a", "b"}) ASSERT_EQ(AddMacStringToArray(partners.get(), s, 1), 0);
    EXPECT_EQ(SortTwoArrayCV(keys.get(), partners.get(), true, nullptr), 0);
    EXPECT_EQ(Elements(partners.get()), (Strings{"a", "b", "c"}));
}

namespace {
class ArraySortFibers : public nuxo_test::FiberTaskTest {};
}  // namespace

TEST_F(ArraySortFibers, LongSortsYieldAndMatchAStableSort) {
    std::atomic<int32_t> turns{0};
    nuxo::VTask* other = StartTask(
        [&] {
            while (!nuxo::VTask::GetCurrent()->IsDying()) {
                ++turns;
                nuxo::VTaskMgr::Yield();
            }
        },
        nuxo::eTaskStyleCooperative);
    while (turns.load() == 0) nuxo::VTaskMgr::Yield();

    std::mt19937 random(28);
    std::vector<std::pair<int32_t, int32_t>> expected;
    StValue keys, partners;
    ASSERT_EQ(NewLongArray(keys.get(), 0), 0);
    ASSERT_EQ(NewLongArray(partners.get(), 0), 0);
    for (int32_t i = 1; i <= 5000; ++i) {
        int32_t key = int32_t(random() % 100);
        ASSERT_EQ(AddLongToArray(keys.get(), key), 0);
        ASSERT_EQ(AddLongToArray(partners.get(), i), 0);
        expected.emplace_back(key, i);
    }
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first > b.first; });
    int32_t before = turns.load();
    ASSERT_EQ(SortTwoArrayCV(keys.get(), partners.get(), false, nullptr), 0);
    // Merges of more than 1001 positions: one of 5000, two of 2500, four of 1250.
    EXPECT_EQ(turns.load() - before, 7);
    for (int32_t i = 1; i <= 5000; ++i) {
        ASSERT_EQ(LongAt(keys.get(), i), expected[size_t(i - 1)].first) << i;
        ASSERT_EQ(LongAt(partners.get(), i), expected[size_t(i - 1)].second) << i;
    }
    other->Release();
}
