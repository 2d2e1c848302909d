// Array sorting: the typed (1-based) and default (0-based) ranges, booleans, synchronised and
// multi-criteria sorts with companion arrays, both engines against a reference sort, and the
// fixed shuffle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "nuxo/VArrayValue.h"
#include "nuxo/VPictureBytes.h"
#include "nuxo/VString.h"

using namespace nuxo;

namespace {

std::vector<int32_t> Longs(const VArrayLong& a) {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= a.GetCount(); ++i) out.push_back(a.GetLong(i));
    return out;
}

VArrayLong MakeLongs(const std::vector<int32_t>& values) {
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

VArrayString MakeStrings(const std::vector<const char*>& texts) {
    VArrayString a;
    for (const char* t : texts) {
        if (t == nullptr)
            a.Insert(a.GetCount() + 1, 1);
        else
            a.AppendString(VString(t));
    }
    return a;
}

}  // namespace

TEST(ArraySort, TypedRangesCountFromOne) {
    struct Case { int32_t from, to; uint8_t descending; std::vector<int32_t> result; };
    const Case kCases[] = {
        {1, 3, 0, {1, 2, 3}}, {1, 3, 1, {3, 2, 1}}, {0, 3, 0, {3, 1, 2}}, {2, 2, 0, {3, 1, 2}},
        {1, 4, 0, {3, 1, 2}}, {2, 3, 0, {3, 1, 2}}, {1, 2, 0, {1, 3, 2}},
    };
    for (const auto& c : kCases) {
        VArrayLong a = MakeLongs({3, 1, 2});
        a.Sort(c.from, c.to, c.descending);
        EXPECT_EQ(Longs(a), c.result) << c.from << ".." << c.to;
    }
}

TEST(ArraySort, DefaultRangesCountFromZero) {
    VArrayString names = MakeStrings({"B", "A"});
    names.Sort(0, 0, 0);
    EXPECT_EQ(Strings(names), (std::vector<std::string>{"B", "A"}));
    names.Sort(0, 1, 0);
    EXPECT_EQ(Strings(names), (std::vector<std::string>{"A", "B"}));
    names.Sort(0, 5, 1);  // past the end: refused
    EXPECT_EQ(Strings(names), (std::vector<std::string>{"A", "B"}));

    VArrayString withEmpty = MakeStrings({"B", nullptr, "A"});
    withEmpty.Sort(0, 2, 0);
    EXPECT_EQ(Strings(withEmpty), (std::vector<std::string>{"", "A", "B"}));
    withEmpty.Sort(0, 2, 1);
    EXPECT_EQ(Strings(withEmpty), (std::vector<std::string>{"B", "A", ""}));

    VArrayImage pictures(3);
    pictures.FromValue(VPictureBytes("c", 1), 1);
    pictures.FromValue(VPictureBytes("a", 1), 3);
    pictures.Sort(0, 2, 0);
    VValueSingle* first = pictures.CloneValue(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*static_cast<const char*>(static_cast<VPictureBytes*>(first)->GetBytes().GetDataPtr()), 'c');
    delete first;
    EXPECT_EQ(pictures.CloneValue(2), nullptr);
}

TEST(ArraySort, Booleans) {
    struct Case { std::vector<bool> before; int32_t from, to; uint8_t descending; std::vector<bool> after; };
    const Case kCases[] = {
        {{true, false, true, false}, 1, 4, 0, {false, false, true, true}},
        {{true, false, true, false}, 1, 4, 1, {true, true, false, false}},
        {{true, true, false, false}, 2, 4, 0, {true, false, false, true}},
        {{true, true, false, false}, 2, 4, 1, {true, true, false, false}},
        {{true, false}, 0, 2, 0, {true, false}},
    };
    for (const auto& c : kCases) {
        VArrayBoolean a;
        for (bool b : c.before) a.AppendBoolean(b);
        a.Sort(c.from, c.to, c.descending);
        std::vector<bool> got;
        for (int32_t i = 1; i <= a.GetCount(); ++i) got.push_back(a.GetBoolean(i) != 0);
        EXPECT_EQ(got, c.after) << c.from << ".." << c.to;
    }
    // A whole sort over many bytes counts bits.
    VArrayBoolean many;
    for (int i = 0; i < 37; ++i) many.AppendBoolean(i % 4 == 1);
    many.Sort(1, 37, 0);
    for (int32_t i = 1; i <= 37; ++i) EXPECT_EQ(many.GetBoolean(i), i > 37 - 9 ? 1 : 0) << i;
}

TEST(ArraySort, SynchronizedSortMovesTheCompanions) {
    VArrayString names = MakeStrings({"c", "a", "b"});
    VArrayLong ids = MakeLongs({3, 1, 2});
    VArrayValue::SynchronizedSort(0, &names, &ids, nullptr);
    EXPECT_EQ(Strings(names), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Longs(ids), (std::vector<int32_t>{1, 2, 3}));
    VArrayValue::SynchronizedSort(1, &ids, &names, nullptr);
    EXPECT_EQ(Longs(ids), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(Strings(names), (std::vector<std::string>{"c", "b", "a"}));
    // A companion shorter than the first array would be moved past its end: nothing is sorted.
    VArrayLong shorter = MakeLongs({9});
    VArrayValue::SynchronizedSort(0, &ids, &shorter, nullptr);
    EXPECT_EQ(Longs(ids), (std::vector<int32_t>{3, 2, 1}));
}

TEST(ArraySort, MultiCriteriaWithACompanion) {
    // Rows (group, score, id): by group ascending, then score descending; ids follow.
    std::mt19937 random(7);
    const int kRows = 200;
    VArrayString groups;
    VArrayLong scores, ids;
    std::vector<std::tuple<std::string, int32_t, int32_t>> rows;
    for (int32_t i = 0; i < kRows; ++i) {
        std::string group(1, char('a' + random() % 5));
        int32_t score = int32_t(random() % 50);
        groups.AppendString(VString(group.c_str()));
        scores.AppendLong(score);
        ids.AppendLong(i);
        rows.emplace_back(group, score, i);
    }
    ISortable* sortables[] = {&groups, &scores, &ids, nullptr};
    const uint8_t descending[] = {0, 1};
    ISortable::MultiCriteriaQSort(sortables, descending, 2, 0, kRows - 1);
    std::vector<std::string> names = Strings(groups);
    for (int32_t i = 1; i <= kRows; ++i) {
        auto [group, score, id] = rows[size_t(ids.GetLong(i))];
        EXPECT_EQ(names[size_t(i - 1)], group);
        EXPECT_EQ(scores.GetLong(i), score);
        if (i > 1) {
            bool ordered = names[size_t(i - 2)] < names[size_t(i - 1)] ||
                           (names[size_t(i - 2)] == names[size_t(i - 1)] && scores.GetLong(i - 1) >= scores.GetLong(i));
            EXPECT_TRUE(ordered) << i;
        }
    }
}

TEST(ArraySort, BothEnginesSortEverySize) {
    std::mt19937 random(11);
    for (int32_t n : {0, 1, 2, 8, 9, 10, 11, 17, 100, 1000, 5000}) {
        for (int repeat = 0; repeat < 3; ++repeat) {
            std::vector<int32_t> values(static_cast<size_t>(n));
            for (int32_t& v : values) v = int32_t(random() % (repeat == 0 ? 4 : 100000)) - 50;  // with many equal
            for (uint8_t descending : {0, 1}) {
                std::vector<int32_t> expected = values;
                if (descending)
                    std::sort(expected.begin(), expected.end(), std::greater<>());
                else
                    std::sort(expected.begin(), expected.end());
                VArrayLong typed = MakeLongs(values);
                typed.Sort(1, n, descending);
                if (n > 1) {
                    EXPECT_EQ(Longs(typed), expected) << n;
                }

                std::vector<int32_t> block = values;
                QSort(block.data(), n, descending);
                EXPECT_EQ(block, expected) << n;

                VArrayLong viaInterface = MakeLongs(values);
                ISortable* sortables[] = {&viaInterface, nullptr};
                ISortable::MultiCriteriaQSort(sortables, &descending, 1, 0, n - 1);
                EXPECT_EQ(Longs(viaInterface), expected) << n;
            }
        }
    }
    std::vector<double> reals = {2.5, -1.0, std::nan(""), 7.0, 0.0, -3.5, 9.0, 1.0, 4.0, 8.0, 3.0};
    QSort(reals.data(), int32_t(reals.size()), 0);  // a NaN equals everything: the sort still ends
    EXPECT_EQ(reals.size(), 11u);
}

TEST(ArraySort, UnsortIsAFixedShuffle) {
    VArrayLong five = MakeLongs({1, 2, 3, 4, 5});
    five.Unsort();
    EXPECT_EQ(Longs(five), (std::vector<int32_t>{5, 3, 2, 4, 1}));
    VArrayLong again = MakeLongs({1, 2, 3, 4, 5});
    again.Unsort();
    EXPECT_EQ(Longs(again), Longs(five));
    VArrayString two = MakeStrings({"a", "b"});
    two.Unsort();
    EXPECT_EQ(Strings(two), (std::vector<std::string>{"b", "a"}));
    VArrayLong one = MakeLongs({42});
    one.Unsort();
    EXPECT_EQ(Longs(one), (std::vector<int32_t>{42}));
    VArrayBoolean flags;
    for (bool b : {true, false, false, false, false, false, false, false, true}) flags.AppendBoolean(b);
    flags.Unsort();
    EXPECT_EQ(flags.GetBoolean(1), 1);
    EXPECT_EQ(flags.GetBoolean(9), 1);
    // Every element is kept.
    VArrayLong many;
    for (int32_t i = 0; i < 100; ++i) many.AppendLong(i);
    many.Unsort();
    std::vector<int32_t> shuffled = Longs(many);
    std::sort(shuffled.begin(), shuffled.end());
    for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(shuffled[size_t(i)], i);
}
