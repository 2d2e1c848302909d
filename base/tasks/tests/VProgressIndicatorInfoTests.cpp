// Progress records: message placeholders, copies, the JSON form, the full and delta bag forms,
// and the share of the work done across nested sessions.
#include <gtest/gtest.h>

#include "StringTestSupport.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VProgressIndicatorInfo.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

std::string Text(const VString& inText) { return nuxo::test::ToUTF8(inText); }

VProgressIndicatorInfo Record(const char* inMessage, int64_t inValue, int64_t inMax) {
    VProgressIndicatorInfo record;
    record.SetRawMessage(VString(inMessage));
    record.SetValue(inValue);
    record.SetMax(inMax);
    return record;
}

uint32_t LongAttribute(const VValueBag& inBag, const char* inName) {
    VLong value;
    EXPECT_TRUE(inBag.GetAttribute(inName, value)) << inName;
    return uint32_t(value.GetLong());
}

VLong Long(int32_t inValue) {
    VLong value;
    value.FromLong(inValue);
    return value;
}

}  // namespace

TEST(VProgressIndicatorInfo, MessagePlaceholders) {
    struct Case {
        const char* message;
        int64_t value, max;
        const char* expected;
    };
    static const Case kCases[] = {
        {"Copying {curValue} of {maxValue}", 3, 10, "Copying 3 of 10"},
        {"{rateValue} %", 1, 3, "33 %"},   // the integer part
        {"{rateValue} %", 1, 0, "0 %"},    // no maximum
        {"{rateValue} %", 1, -1, "0 %"},   // undetermined
        {"{rateValue} %", -5, 10, "0 %"},  // never negative
        {"a{unknown}b", 1, 2, "ab"},       // unknown names are removed
    };
    for (const Case& c : kCases) {
        VString out("untouched");
        Record(c.message, c.value, c.max).GetMessage(out);
        EXPECT_EQ(Text(out), c.expected) << c.message;
    }
    VString out("untouched");
    Record("", 1, 2).GetMessage(out);
    EXPECT_EQ(Text(out), "untouched");

    VString withTimes;
    Record("{duration}|{startTime}", 1, 2).GetMessage(withTimes);
    EXPECT_NE(Text(withTimes).find('|'), std::string::npos);
    EXPECT_GT(Text(withTimes).size(), 3u) << "both time placeholders are filled";
}

TEST(VProgressIndicatorInfo, CopiesAndResets) {
    VProgressIndicatorInfo source = Record("m", 4, 8);
    source.SetIsRemote(true);
    source.SetAttribute("k", Long(1));

    VProgressIndicatorInfo copy(source);
    EXPECT_TRUE(copy.IsRemote());
    EXPECT_EQ(copy.GetUUID(), source.GetUUID());

    VProgressIndicatorInfo assigned;
    assigned = source;
    EXPECT_FALSE(assigned.IsRemote()) << "assignment leaves the remote mark";
    EXPECT_EQ(assigned.GetValue(), 4);
    EXPECT_EQ(assigned.GetExtraInfoBagVersion(), source.GetExtraInfoBagVersion());
    // The extra bag is a copy, not shared.
    source.SetAttribute("k", Long(2));
    VLong k;
    VValueBag* extra = assigned.RetainExtraInfoBag();
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(extra->GetAttribute("k", k));
    EXPECT_EQ(k.GetLong(), 1);
    extra->Release();

    const VUUID uuid = assigned.GetUUID();
    assigned = static_cast<const VProgressIndicatorInfo*>(nullptr);
    EXPECT_EQ(assigned.GetValue(), 0);
    EXPECT_EQ(assigned.GetMax(), 0);
    EXPECT_EQ(assigned.GetExtraInfoBagVersion(), 0u);
    EXPECT_EQ(assigned.RetainExtraInfoBag(), nullptr);
    EXPECT_EQ(assigned.GetUUID(), uuid) << "the identity stays";
}

TEST(VProgressIndicatorInfo, ExtraAttributeVersions) {
    VProgressIndicatorInfo record;
    const uint32_t start = record.GetExtraInfoBagVersion();
    record.RemoveAttribute("missing");
    EXPECT_EQ(record.GetExtraInfoBagVersion(), start) << "no bag, nothing happens";
    record.SetAttribute("a", Long(1));
    EXPECT_EQ(record.GetExtraInfoBagVersion(), start + 1);
    record.RemoveAttribute("missing");
    EXPECT_EQ(record.GetExtraInfoBagVersion(), start + 2) << "with a bag, every removal counts";
}

TEST(VProgressIndicatorInfo, JSONForm) {
    VProgressIndicatorInfo record = Record("Copying {curValue} of {maxValue}", 3, 10);
    auto* collected = new VJSONObject;
    auto* nested = new VJSONObject;
    nested->SetProperty("n", VJSONValue(1.0));
    collected->SetProperty("files", VJSONValue(nested));
    nested->Release();
    record.AdoptCollectedInfo(collected);

    auto* object = new VJSONObject;
    object->SetProperty("stale", VJSONValue(1.0));
    record.GetJSONObject(*object);
    std::vector<std::pair<VString, VJSONValue>> properties;
    object->GetOrderedProperties(properties);
    std::vector<std::string> names;
    for (const auto& property : properties) names.push_back(Text(property.first));
    const std::vector<std::string> expected = {"message", "maxValue", "currentValue", "interruptible", "remote",
                                               "uuid", "taskId", "startTime", "duration", "files"};
    EXPECT_EQ(names, expected);
    VString message;
    object->GetProperty("message").GetString(message);
    EXPECT_EQ(Text(message), "Copying 3 of 10");
    EXPECT_EQ(object->GetProperty("maxValue").GetNumber(), 10);

    // The merged information is a copy: changing it leaves the collector's object alone.
    object->GetProperty("files").GetObject()->SetProperty("n", VJSONValue(2.0));
    EXPECT_EQ(nested->GetProperty("n").GetNumber(), 1);
    object->Release();
}

TEST(VProgressIndicatorInfo, FullBagFormRoundTrip) {
    VProgressIndicatorInfo source = Record("Indexing", 7, 70);
    source.SetCanInterrupt(false);
    source.SetStartTime(12345);
    source.SetAttribute("table", VString("People"));

    auto* bag = new VValueBag;
    VString kind;
    source.SaveToBag(*bag, kind, nullptr);
    EXPECT_EQ(Text(kind), "VProgressIndicatorInfo");
    EXPECT_EQ(LongAttribute(*bag, "fUpdateFlags"), 0x400u);
    ASSERT_NE(bag->GetElements("ExtraInfo"), nullptr);

    VProgressIndicatorInfo loaded;
    loaded.SetIsRemote(true);
    const VUUID uuid = loaded.GetUUID();
    const int32_t taskID = loaded.GetTaskID();
    loaded.LoadFromBag(*bag);
    EXPECT_EQ(Text(loaded.GetRawMessage()), "Indexing");
    EXPECT_EQ(loaded.GetValue(), 7);
    EXPECT_EQ(loaded.GetMax(), 70);
    EXPECT_EQ(loaded.GetStartTime(), 12345u);
    EXPECT_FALSE(loaded.GetCanInterrupt());
    EXPECT_EQ(loaded.GetExtraInfoBagVersion(), source.GetExtraInfoBagVersion());
    VValueBag* extra = loaded.RetainExtraInfoBag();
    ASSERT_NE(extra, nullptr);
    VString table;
    EXPECT_TRUE(extra->GetAttribute("table", table));
    EXPECT_EQ(Text(table), "People");
    extra->Release();
    // What the bag never carries keeps the loading record's values.
    EXPECT_EQ(loaded.GetUUID(), uuid);
    EXPECT_EQ(loaded.GetTaskID(), taskID);
    EXPECT_TRUE(loaded.IsRemote());
    bag->Release();
}

TEST(VProgressIndicatorInfo, DeltaBagForm) {
    VProgressIndicatorInfo previous = Record("Copying", 1, 10);
    {
        auto* bag = new VValueBag;
        VString kind;
        VProgressIndicatorInfo(previous).SaveToBag(*bag, kind, &previous);
        EXPECT_EQ(bag->GetAttributesCount(), 1) << "nothing changed: only the flags";
        EXPECT_EQ(LongAttribute(*bag, "fUpdateFlags"), 0u);
        bag->Release();
    }
    struct Case {
        const char* name;
        void (*change)(VProgressIndicatorInfo&);
        uint32_t flags;
    };
    static const Case kCases[] = {
        {"value", [](VProgressIndicatorInfo& r) { r.SetValue(2); }, 0x02},
        {"message and max", [](VProgressIndicatorInfo& r) { r.SetRawMessage(VString("Moving")); r.SetMax(20); }, 0x05},
        {"start and interrupt", [](VProgressIndicatorInfo& r) { r.SetStartTime(r.GetStartTime() + 1); r.SetCanInterrupt(false); }, 0x18},
        {"attributes", [](VProgressIndicatorInfo& r) { r.SetAttribute("x", VString("y")); }, 0x60},
    };
    for (const Case& c : kCases) {
        VProgressIndicatorInfo changed(previous);
        c.change(changed);
        auto* bag = new VValueBag;
        VString kind;
        changed.SaveToBag(*bag, kind, &previous);
        EXPECT_EQ(LongAttribute(*bag, "fUpdateFlags"), c.flags) << c.name;

        // Loading the delta over the previous record reproduces the changed one.
        VProgressIndicatorInfo target(previous);
        target.LoadFromBag(*bag);
        EXPECT_EQ(Text(target.GetRawMessage()), Text(changed.GetRawMessage())) << c.name;
        EXPECT_EQ(target.GetValue(), changed.GetValue()) << c.name;
        EXPECT_EQ(target.GetMax(), changed.GetMax()) << c.name;
        EXPECT_EQ(target.GetStartTime(), changed.GetStartTime()) << c.name;
        EXPECT_EQ(target.GetCanInterrupt(), changed.GetCanInterrupt()) << c.name;
        EXPECT_EQ(target.GetExtraInfoBagVersion(), changed.GetExtraInfoBagVersion()) << c.name;
        bag->Release();
    }
}

TEST(VProgressIndicatorInfo, DeltaWithMissingKeys) {
    VProgressIndicatorInfo record = Record("Copying", 5, 10);
    auto* bag = new VValueBag;
    bag->SetAttribute("fUpdateFlags", Long(0x01 | 0x02));
    record.LoadFromBag(*bag);
    EXPECT_TRUE(record.GetRawMessage().IsEmpty()) << "a flagged message that is absent is cleared";
    EXPECT_EQ(record.GetValue(), 5) << "other absent fields keep their value";
    bag->Release();
}

TEST(VProgressIndicatorInfo, RemoteUpdateKeepsTheLocalClock) {
    VProgressIndicatorInfo local = Record("a", 1, 10);
    local.SetStartTime(100);
    VProgressIndicatorInfo remote = Record("b", 2, 20);
    remote.SetStartTime(999);

    local.UpdateFromRemoteInfo(remote, 0x01 | 0x02 | 0x08);
    EXPECT_EQ(Text(local.GetRawMessage()), "b");
    EXPECT_EQ(local.GetValue(), 2);
    EXPECT_EQ(local.GetMax(), 10) << "not flagged";
    EXPECT_EQ(local.GetStartTime(), 100u) << "the start time never comes from a peer";

    local.UpdateFromRemoteInfo(remote, 0x400);
    EXPECT_EQ(local.GetMax(), 20);
    EXPECT_EQ(local.GetUUID(), remote.GetUUID()) << "a full update takes the whole record";
}

TEST(VProgressIndicatorInfo, SharesOfNestedWork) {
    struct Case {
        std::vector<std::pair<int64_t, int64_t>> sessions;  // value, max; outermost first
        float expected;
    };
    const Case kCases[] = {
        {{}, 0.0f},
        {{{2, 4}, {1, 2}}, 0.625f},  // 2/4 + 1/(4 x 2)
        {{{1, 2}, {2, 4}}, 0.75f},
        {{{3, 4}}, 0.75f},
        {{{1, 2}, {1, 3}, {1, 2}}, 0.5f + 1.0f / 6 + 1.0f / 12},
        {{{0, -1}, {1, 2}}, 0.0f},  // an undetermined outer session
        {{{1, 2}, {7, -1}}, 7.0f},  // an undetermined inner one gives its value
    };
    for (const Case& c : kCases) {
        std::vector<VProgressIndicatorInfo> records;
        for (const auto& session : c.sessions) records.push_back(Record("", session.first, session.second));
        std::vector<const VProgressIndicatorInfo*> pointers;
        for (const auto& record : records) pointers.push_back(&record);
        EXPECT_FLOAT_EQ(ComputeProgressPercentDone(pointers), c.expected) << c.sessions.size();
    }
}

TEST(VProgressSessionInfo, KeepsOuterParentAndInnermost) {
    std::vector<VProgressIndicatorInfo> records;
    for (int i = 1; i <= 4; ++i) records.push_back(Record("", i, 10));
    for (size_t count = 1; count <= 4; ++count) {
        std::vector<const VProgressIndicatorInfo*> pointers;
        for (size_t i = 0; i < count; ++i) pointers.push_back(&records[i]);
        VProgressSessionInfo summary;
        summary._FromRecords(pointers);
        EXPECT_EQ(summary.fSessionCount, int32_t(count));
        EXPECT_EQ(summary.fVisibleCount, std::min<uint32_t>(uint32_t(count), 3));
        EXPECT_EQ(summary.fOuterInfo.GetValue(), 1);
        const int64_t middle = count == 1 ? 0 : count == 2 ? 2 : int64_t(count) - 1;
        const int64_t inner = count >= 3 ? int64_t(count) : 0;
        EXPECT_EQ(summary.fMiddleInfo.GetValue(), middle) << count;
        EXPECT_EQ(summary.fInnerInfo.GetValue(), inner) << count;
    }
}
