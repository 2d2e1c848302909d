// The tree model, its JSON and bag forms, and the list archive with its legacy form.
#include <gtest/gtest.h>

#include <cstring>

#include "FileTestSupport.h"
#include "ProcessTestSupport.h"
#include "ResourceHandles.h"
#include "VTree.h"
#include "VTreeCommands.h"
#include "VUniToMacConverter.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VValueBag.h"

using nuxo::VJSONValue;
using nuxo::VRefPtr;
using nuxo::VString;
using nuxo::test::U8;

namespace {

class TreeTest : public nuxo_test::ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        // Legacy texts are read through the staged character sets.
        VUniToMacConverter::SetLanguageSupportFolder(std::string(ZQ_STAGED_RESOURCES) + "Language Support/");
    }
};

std::string Json(const VJSONValue& value) {
    VString text;
    value.Stringify(text, nuxo::kJSONWriteQuoted);
    return U8(text);
}

VJSONValue Parse(const char* text) {
    VJSONValue value;
    nuxo::VJSONImporter::ParseString(VString(text), value);
    return value;
}

std::vector<std::string> Texts(const VTree& tree) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < tree.GetChildrenCount(); ++i) texts.push_back(U8(tree.GetNthChild(i)->GetText()));
    return texts;
}

}  // namespace

TEST_F(TreeTest, ItemsAreInsertedMovedSortedAndDetached) {
    VRefPtr<VTree> tree = VRefPtr<VTree>::Adopt(new VTree(nullptr));
    for (const char* text : {"pear", "Apple", "fig"}) VRefPtr<VTreeItem>::Adopt(tree->NewChild())->SetString(VString(text));
    VRefPtr<VTreeItem> first = VRefPtr<VTreeItem>::Adopt(tree->CreateChild());
    first->SetString(VString("banana"));
    tree->AddChild(first.Get(), 0);
    EXPECT_EQ(Texts(*tree), (std::vector<std::string>{"banana", "pear", "Apple", "fig"}));
    EXPECT_EQ(first->GetIndexInParent(), 0);
    EXPECT_EQ(first->GetParent(), tree.Get());
    tree->SortChildren(true);
    EXPECT_EQ(Texts(*tree), (std::vector<std::string>{"Apple", "banana", "fig", "pear"}));
    tree->SortChildren(false);
    EXPECT_EQ(Texts(*tree), (std::vector<std::string>{"pear", "fig", "banana", "Apple"}));

    // Moving an item into another tree takes it from the first.
    VRefPtr<VTree> other = VRefPtr<VTree>::Adopt(new VTree(nullptr));
    other->AddChild(first.Get(), 5);
    EXPECT_EQ(tree->GetChildrenCount(), 3);
    EXPECT_EQ(first->GetParent(), other.Get());
    other->DetachChild(first.Get());
    EXPECT_EQ(first->GetParent(), nullptr);
    EXPECT_EQ(first->GetIndexInParent(), -1);
    tree->MakeEmpty();
    EXPECT_EQ(tree->GetChildrenCount(), 0);
}

TEST_F(TreeTest, TheJSONFormKeepsWhatADesignerSets) {
    VRefPtr<VTree> tree = VRefPtr<VTree>::Adopt(new VTree(nullptr));
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(tree->NewChild());
    VJSONValue value;
    item->SaveToJSON(value);
    EXPECT_EQ(Json(value), R"({"text":"","ref":0,"editable":false,"collapsed":true})");

    tree->LoadFromJSON(Parse(R"([])"));
    EXPECT_FALSE(tree->IsEditableByUserSet());
    tree->LoadFromJSON(Parse(R"({"lineHeight": 0, "items": ["plain", {"text": "a", "ref": 7.9, "fontWeight": "Bold",
        "fontStyle": "italic", "stroke": "automatic", "subTree": {"items": [{"text": "inner", "collapsed": true}]}}]})"));
    EXPECT_EQ(tree->GetLineHeight(), 0);
    ASSERT_EQ(tree->GetChildrenCount(), 3);
    VTreeItem* plain = tree->GetNthChild(1);
    EXPECT_EQ(U8(plain->GetText()), "plain");
    EXPECT_TRUE(plain->IsEditable());
    EXPECT_EQ(plain->GetTreeItemRef(), 0);
    VTreeItem* a = tree->GetNthChild(2);
    EXPECT_EQ(a->GetTreeItemRef(), 7);
    EXPECT_FALSE(a->IsCollapsedByDefault());
    EXPECT_EQ(a->GetFontStyle(), 2);  // "Bold" is not "bold"
    EXPECT_EQ(a->GetTextColor(), -1);
    ASSERT_TRUE(a->HasChildren());
    EXPECT_TRUE(a->GetChildren()->GetNthChild(0)->IsCollapsedByDefault());

    VJSONValue saved;
    tree->SaveToJSON(saved);
    VRefPtr<VTree> copy = VRefPtr<VTree>::Adopt(new VTree(nullptr));
    copy->LoadFromJSON(saved);
    VJSONValue again;
    copy->SaveToJSON(again);
    EXPECT_EQ(Json(again), Json(saved));
}

TEST_F(TreeTest, TheBagFormLoadsFlagsAsWritten) {
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(new VTreeItem(nullptr));
    VRefPtr<nuxo::VValueBag> bag = VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
    item->SaveToBag_v11(*bag);
    VRefPtr<VTreeItem> back = VRefPtr<VTreeItem>::Adopt(new VTreeItem(nullptr));
    back->LoadFromBag_v11(*bag);
    EXPECT_EQ(back->GetFlags(), item->GetFlags() & ~VTreeItem::kFontSizeDefined & ~VTreeItem::kFontStyleDefined);

    // Only a text: not selectable, not collapsed, expanded on a double click.
    VRefPtr<nuxo::VValueBag> onlyText = VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
    onlyText->SetAttribute(nuxo::StPackedDictionaryKey("String"), VString("x"));
    back->LoadFromBag_v11(*onlyText);
    EXPECT_EQ(back->GetFlags(), VTreeItem::kLocalizable | VTreeItem::kCollapseExpandOnDoubleClick);
}

TEST_F(TreeTest, TheArchiveWritesATaggedBagAndReadsTheLegacyList) {
    VRefPtr<VTree> tree = VRefPtr<VTree>::Adopt(new VTree(nullptr));
    VRefPtr<VTreeItem>::Adopt(tree->NewChild())->SetString(VString("one"));
    Handle archive = nullptr;
    ASSERT_EQ(VTreeCommands::CommandZq_StreamListInNewHandle(tree.Get(), &archive), 0);
    const std::string bytes(*archive, size_t(GetHandleSize(archive)));
    EXPECT_EQ(bytes.substr(0, 8), std::string("TREE\0\0\0\1", 8));
    EXPECT_EQ(bytes.substr(12, 8), std::string("GABV\1\0\0\0", 8));
    VTreeArchiveReader reader{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    ASSERT_EQ(VTreeCommands::LoadArchivingVersion(reader), 1);
    VRefPtr<VTree> back = VRefPtr<VTree>::Adopt(VTreeCommands::LoadVTreeFromBuffer_v11(reader, nullptr));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Texts(*back), (std::vector<std::string>{"one"}));
    DisposeHandle(archive);

    // A legacy list: header, then a marker and a 50-byte record per item; a sublist follows its item.
    auto record = [](std::string& out, int32_t reference, const char* text, bool sublist) {
        out += std::string("\0\1", 2);  // marker
        std::string r(50, '\0');
        r[4] = char(reference >> 24), r[5] = char(reference >> 16), r[6] = char(reference >> 8), r[7] = char(reference);
        r[9] = 1;
        r[10] = char(std::strlen(text));
        std::memcpy(&r[11], text, std::strlen(text));
        r[46] = sublist ? 1 : 0;
        out += r;
    };
    std::string legacy(44, '\0');
    legacy[37] = 1;
    record(legacy, 5, "top", true);
    record(legacy, 6, "inner", false);
    legacy += std::string("\0\0", 2);
    record(legacy, 7, "last", false);  // the list is cut short here: no end marker
    VTreeArchiveReader old{reinterpret_cast<const uint8_t*>(legacy.data()), legacy.size()};
    EXPECT_EQ(VTreeCommands::LoadArchivingVersion(old), 0);
    VTreeArchiveReader again{old.fBytes, old.fSize};
    back = VRefPtr<VTree>::Adopt(VTreeCommands::LoadItemListRecsFromBuffer(again, nullptr));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsEditableByUser());
    EXPECT_EQ(Texts(*back), (std::vector<std::string>{"top", "last"}));
    VTreeItem* top = back->GetNthChild(0);
    EXPECT_FALSE(top->IsCollapsedByDefault());
    int32_t x = 0;
    EXPECT_TRUE(top->GetCustomDataLong("X", x));
    EXPECT_EQ(x, 5);
    ASSERT_TRUE(top->HasChildren());
    EXPECT_EQ(Texts(*top->GetChildren()), (std::vector<std::string>{"inner"}));
    const std::string shortHeader(20, '\0');
    VTreeArchiveReader cut{reinterpret_cast<const uint8_t*>(shortHeader.data()), shortHeader.size()};
    EXPECT_EQ(VTreeCommands::LoadItemListRecsFromBuffer(cut, nullptr), nullptr);
}
