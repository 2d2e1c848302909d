// Typed bag keys with and without defaults, and the loader's UUID regeneration and translation.
#include <gtest/gtest.h>

#include "nuxo/VBagLoader.h"
#include "nuxo/VScalars.h"

using namespace nuxo;

namespace {

enum class Mode { kNone = 0, kFast = 2 };

const StBagKeyWithDefault<int32_t, VLong> kCount("count", 5);
const StBagKeyWithDefault<bool, VBoolean> kEnabled("enabled", true);
const StBagKeyWithDefault<Mode, VLong> kMode("mode", Mode::kNone);
const StBagKeyWithDefault<VString, VString> kTitle("settings/window", "title", VString("untitled"));
const StBagKeyNoDefault<double, VReal> kRatio("ratio");

struct BagRef {
    VValueBag* fBag = new VValueBag();
    BagRef() = default;
    BagRef(const BagRef&) = delete;
    ~BagRef() { fBag->Release(); }
};

}  // namespace

TEST(BagKey, ReadsWithAndWithoutDefaults) {
    EXPECT_EQ(kCount.Get(nullptr), 5);
    BagRef bag;
    EXPECT_EQ(kCount.Get(bag.fBag), 5);
    EXPECT_TRUE(kEnabled.Get(bag.fBag));
    VLong twelve;
    twelve.FromLong(12);
    bag.fBag->SetAttribute(kCount, twelve);
    EXPECT_EQ(kCount.Get(bag.fBag), 12);
    // Attributes of other kinds are converted by the value kinds.
    bag.fBag->SetAttribute(kMode, VString("2"));
    EXPECT_EQ(kMode.Get(bag.fBag), Mode::kFast);
    bag.fBag->SetAttribute(kEnabled, VString("false"));
    EXPECT_FALSE(kEnabled.Get(bag.fBag));
    bag.fBag->SetAttribute(kTitle, twelve);
    EXPECT_TRUE(kTitle.Get(bag.fBag).EqualToUSASCIICString("12"));
    EXPECT_EQ(kTitle.GetPath().size(), 2u);
    EXPECT_TRUE(kTitle.GetDefault().EqualToUSASCIICString("untitled"));

    double ratio = -1;
    EXPECT_FALSE(kRatio.Get(nullptr, ratio));
    EXPECT_FALSE(kRatio.Get(bag.fBag, ratio));
    EXPECT_EQ(ratio, -1);
    bag.fBag->SetAttribute(kRatio, VString("0.25"));
    EXPECT_TRUE(kRatio.Get(bag.fBag, ratio));
    EXPECT_EQ(ratio, 0.25);
}

TEST(BagLoader, KeepsOrRegeneratesUUIDs) {
    VUUID original(true);
    BagRef described, other, without;
    described.fBag->SetAttribute(BagKeys::uuid, original);
    other.fBag->SetAttribute(BagKeys::uuid, original);
    EXPECT_TRUE(BagKeys::uuid.Get(without.fBag).IsNull());

    VBagLoader keeping(false, false);
    EXPECT_TRUE(keeping.IsThirdOption() && keeping.IsFourthOption());
    VUUID id;
    EXPECT_TRUE(keeping.GetUUID(*described.fBag, id));
    EXPECT_TRUE(id == original);
    EXPECT_FALSE(keeping.GetUUID(*without.fBag, id));
    EXPECT_FALSE(id.IsNull());
    VUUID any(true);
    VUUID unchanged = any;
    EXPECT_TRUE(keeping.ResolveUUID(any));
    EXPECT_TRUE(any == unchanged);

    VBagLoader regenerating(true, false);
    VUUID unknown = original;
    EXPECT_FALSE(regenerating.ResolveUUID(unknown));
    VUUID first, second;
    EXPECT_TRUE(regenerating.GetUUID(*described.fBag, first));
    EXPECT_TRUE(regenerating.GetUUID(*other.fBag, second));
    EXPECT_FALSE(first == original);
    EXPECT_TRUE(first == second);
    VUUID reference = original;
    EXPECT_TRUE(regenerating.ResolveUUID(reference));
    EXPECT_TRUE(reference == first);
    VUUID fresh;
    EXPECT_FALSE(regenerating.GetUUID(*without.fBag, fresh));
    EXPECT_FALSE(fresh.IsNull());
    BagRef nullUUID;
    nullUUID.fBag->SetAttribute(BagKeys::uuid, VUUID());
    EXPECT_TRUE(regenerating.GetUUID(*nullUUID.fBag, fresh));
    EXPECT_FALSE(fresh.IsNull());
}
