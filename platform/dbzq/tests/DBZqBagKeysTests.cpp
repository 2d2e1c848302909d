// The catalogue vocabulary: one set of keys, built before any code runs, with the defaults and the
// element order the structure layer relies on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VRefPtr.h"

using namespace nuxo;

namespace {

// Read by this file's own dynamic initialisation, which may run before any other file's: the keys
// must be ready by then, which only constant initialisation guarantees.
struct EarlyRead {
    std::string fName = std::string(DBZqBagKeys::enumeration_id.GetKey(), DBZqBagKeys::enumeration_id.GetKeyLength());
    uint64_t fHash = DBZqBagKeys::enumeration_id.GetHashCode();
    int32_t fDefault = DBZqBagKeys::enumeration_id.Get(nullptr);
    bool fVisible = DBZqBagKeys::visible.Get(nullptr);
    const StPackedDictionaryKey* fFirstOrdered = DBZqBagKeys::ordering[0].fChildren[0];
} const sEarly;

std::string Text(const StPackedDictionaryKey& inKey) { return std::string(inKey.GetKey(), inKey.GetKeyLength()); }

std::string Text(const VString& inText) {
    std::string out;
    for (VIndex i = 0; i < inText.GetLength(); ++i) out += char(inText.GetCPointer()[i]);
    return out;
}

// The texts of every key of a list, in declaration order.
#define COLLECT_PLAIN(name) out.push_back(Text(kSet::name));
#define COLLECT_TYPED(name, type, defaultValue) out.push_back(Text(kSet::name));
#define COLLECT_JSON(name, text) out.push_back(Text(kSet::name));

std::vector<std::string> PlainKeys() {
    namespace kSet = DBZqBagKeys;
    std::vector<std::string> out;
    DBZQ_BAG_PLAIN_KEYS(COLLECT_PLAIN)
    return out;
}
std::vector<std::string> TypedKeys() {
    namespace kSet = DBZqBagKeys;
    std::vector<std::string> out;
    DBZQ_BAG_TYPED_KEYS(COLLECT_TYPED)
    return out;
}
std::vector<std::string> LogFileKeys() {
    namespace kSet = LogFileBagKey;
    std::vector<std::string> out;
    DBZQ_LOG_FILE_KEYS(COLLECT_PLAIN)
    return out;
}
std::vector<std::string> JSONNames() {
    std::vector<std::string> out;
#define COLLECT_NAME(name, text) out.push_back(qzj::name);
    DBZQ_JSON_NAMES(COLLECT_NAME)
#undef COLLECT_NAME
    return out;
}
std::vector<std::string> JSONKeys() {
    namespace kSet = qz;
    std::vector<std::string> out;
    DBZQ_JSON_PLAIN_KEYS(COLLECT_JSON)
    out.push_back(Text(qz::textAsBlob));
    return out;
}

size_t DistinctCount(const std::vector<std::string>& inTexts) { return std::set<std::string>(inTexts.begin(), inTexts.end()).size(); }

}  // namespace

TEST(DBZqBagKeys, ReadyBeforeAnyDynamicInitialisation) {
    EXPECT_EQ(sEarly.fName, "enumeration_id");
    EXPECT_EQ(sEarly.fHash, StPackedDictionaryKey::GetHashCode("enumeration_id", 14));
    EXPECT_EQ(sEarly.fDefault, -1);
    EXPECT_TRUE(sEarly.fVisible);
    EXPECT_EQ(sEarly.fFirstOrdered, &DBZqBagKeys::table);
}

TEST(DBZqBagKeys, EachSetHasItsCountOfDistinctNames) {
    std::vector<std::string> all = PlainKeys();
    std::vector<std::string> typed = TypedKeys();
    EXPECT_EQ(all.size(), 45u);
    EXPECT_EQ(typed.size(), 82u);
    all.insert(all.end(), typed.begin(), typed.end());
    EXPECT_EQ(DistinctCount(all), 127u);
    EXPECT_EQ(DistinctCount(LogFileKeys()), 5u);

    std::vector<std::string> names = JSONNames();
    std::vector<std::string> keys = JSONKeys();
    EXPECT_EQ(names.size(), 132u);
    EXPECT_EQ(DistinctCount(names), 132u);
    EXPECT_EQ(keys.size(), 128u);
    EXPECT_EQ(DistinctCount(keys), 128u);
    // Spelt as the data model writes them, including those C++ cannot name as such.
    EXPECT_EQ(std::string(qzj::KEY_), "__KEY");
    EXPECT_EQ(std::string(qzj::delete_), "delete");
    EXPECT_EQ(Text(qz::deferred_), "__deferred");
    const std::set<std::string> keySet(keys.begin(), keys.end());
    for (const char* queryOnly : {"parameters", "queryPlan", "queryPath", "allowFormulas", "args", "containsFormula"})
        EXPECT_EQ(keySet.count(queryOnly), 0u) << queryOnly;
    EXPECT_EQ(keySet.count("inverseName"), 1u);
    EXPECT_EQ(keySet.count("fieldType"), 1u);
}

TEST(DBZqBagKeys, TypedKeysGiveTheirDefaultWhenTheAttributeOrTheBagIsAbsent) {
    VRefPtr<VValueBag> empty = VRefPtr<VValueBag>::Adopt(new VValueBag);
    for (const VValueBag* bag : {static_cast<const VValueBag*>(nullptr), static_cast<const VValueBag*>(empty.Get())}) {
        EXPECT_EQ(DBZqBagKeys::enumeration_id.Get(bag), -1);
        EXPECT_EQ(DBZqBagKeys::sql_schema_id.Get(bag), 1);
        EXPECT_EQ(DBZqBagKeys::font_size.Get(bag), 10);
        EXPECT_EQ(DBZqBagKeys::choice_field.Get(bag), 0);
        EXPECT_TRUE(DBZqBagKeys::enterable.Get(bag));
        EXPECT_TRUE(DBZqBagKeys::keep_record_stamps.Get(bag));
        EXPECT_FALSE(DBZqBagKeys::trashed.Get(bag));
        EXPECT_EQ(Text(DBZqBagKeys::multi_line.Get(bag)), "default");
        EXPECT_EQ(Text(DBZqBagKeys::integrity.Get(bag)), "none");
        EXPECT_EQ(Text(DBZqBagKeys::sql_schema_name.Get(bag)), "DEFAULT_SCHEMA");
        EXPECT_EQ(Text(DBZqBagKeys::input_form.Get(bag)), "");
        EXPECT_TRUE(DBZqBagKeys::uuid.Get(bag).IsNull());
        EXPECT_EQ(DBZqBagKeys::resman_marker.Get(bag), 0);
        EXPECT_EQ(DBZqBagKeys::source_code_stamp.Get(bag), 0u);
        EXPECT_FALSE(qz::textAsBlob.Get(bag));
    }

    // A present attribute wins, whatever the kind it was stored as.
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    bag->SetAttribute(DBZqBagKeys::enumeration_id, VString("7"));
    bag->SetAttribute(DBZqBagKeys::multi_line, VString("true"));
    bag->SetAttribute(DBZqBagKeys::visible, VString("false"));
    uint32_t stamp = 0xF0000001u;
    int64_t wide = int64_t(stamp);
    bag->SetAttribute(DBZqBagKeys::source_code_stamp, VLong8(&wide, false));
    EXPECT_EQ(DBZqBagKeys::enumeration_id.Get(bag.Get()), 7);
    EXPECT_EQ(Text(DBZqBagKeys::multi_line.Get(bag.Get())), "true");
    EXPECT_FALSE(DBZqBagKeys::visible.Get(bag.Get()));
    EXPECT_EQ(DBZqBagKeys::source_code_stamp.Get(bag.Get()), stamp);
}

TEST(DBZqBagKeys, SortingADefinitionFollowsTheOrderingTable) {
    namespace k = DBZqBagKeys;
    auto add = [](VValueBag* parent, const StPackedDictionaryKey& key, const char* label) {
        auto* child = new VValueBag;
        child->SetAttribute(k::name, VString(label));
        parent->AddElement(key, child);
        child->Release();
        return child;
    };
    VRefPtr<VValueBag> root = VRefPtr<VValueBag>::Adopt(new VValueBag);
    add(root.Get(), k::base_extra, "extra");
    add(root.Get(), k::index, "i1");
    add(root.Get(), k::relation, "r1");
    VValueBag* t = add(root.Get(), k::table, "t1");
    add(root.Get(), k::index, "i2");
    VValueBag* f = add(t, k::field, "f1");
    add(t, k::table_extra, "te");
    VValueBag* fe = add(f, k::field_extra, "fe");
    add(fe, k::comment, "c");
    add(fe, k::tip, "tip");

    root->SortElements(k::base, k::ordering);

    auto names = [](const VValueBag* bag) {
        std::vector<std::string> out;
        for (VIndex i = 1; i <= bag->GetElementNamesCount(); ++i) {
            VString text;
            bag->GetNthElementName(i, &text);
            out.push_back(Text(text));
        }
        return out;
    };
    EXPECT_EQ(names(root.Get()), (std::vector<std::string>{"table", "relation", "index", "base_extra"}));
    EXPECT_EQ(root->GetElements(k::index)->GetCount(), 2);
    EXPECT_EQ(names(t), (std::vector<std::string>{"field", "table_extra"}));
    EXPECT_EQ(names(fe), (std::vector<std::string>{"tip", "comment"}));
}
