// The tree model and its two stored forms.
#include "VTree.h"

#include <algorithm>
#include <cmath>

#include "VEnumManager.h"
#include "VZqDatabase.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

using nuxo::VJSONValue;
using nuxo::VString;
using nuxo::VValueBag;

namespace {

// The bag form's names.
namespace BagKeys {
const nuxo::StPackedDictionaryKey kLineHeight("ListLineHeight");
const nuxo::StPackedDictionaryKey kEditableByUser("EditableByUser");
const nuxo::StPackedDictionaryKey kCustomDataLong("CustomDataLong");
const nuxo::StPackedDictionaryKey kCustomData("CustomData");
const nuxo::StPackedDictionaryKey kTreeItem("TreeItem");
const nuxo::StPackedDictionaryKey kString("String");
const nuxo::StPackedDictionaryKey kFontName("FontName");
const nuxo::StPackedDictionaryKey kFontSize("FontSize");
const nuxo::StPackedDictionaryKey kFontStyle("FontStyle");
const nuxo::StPackedDictionaryKey kFontDefined("FontDefined");
const nuxo::StPackedDictionaryKey kFontSizeDefined("FontSizeDefined");
const nuxo::StPackedDictionaryKey kFontStyleDefined("FontStyleDefined");
const nuxo::StPackedDictionaryKey kIconID("IconID");
const nuxo::StPackedDictionaryKey kTreeItemRef("TreeItemRef");
const nuxo::StPackedDictionaryKey kIsSelectable("IsSelectable");
const nuxo::StPackedDictionaryKey kIsEditable("IsEditable");
const nuxo::StPackedDictionaryKey kIsCollapsedByDefault("IsCollapsedByDefault");
const nuxo::StPackedDictionaryKey kIsCollapsed("IsCollapsed");
const nuxo::StPackedDictionaryKey kIsFakeParenthood("IsFakeParenthood");
const nuxo::StPackedDictionaryKey kIsExclusiveExpandable("IsExclusiveExpandable");
const nuxo::StPackedDictionaryKey kIsHideCollapseExpand("IsHideCollapseExpand");
const nuxo::StPackedDictionaryKey kIsCollapseExpandOnFullItem("IsCollapseExpandOnFullItem");
const nuxo::StPackedDictionaryKey kIsSelectOnCollapseExpand("IsSelectOnCollapseExpand");
const nuxo::StPackedDictionaryKey kTree("Tree");
}  // namespace BagKeys

// The JSON form's names.
const VString kJLineHeight("lineHeight"), kJEditable("editable"), kJCollapsed("collapsed"),
    kJCustomDataInteger("customDataInteger"), kJItems("items"), kJText("text"), kJSubTree("subTree"), kJRef("ref"),
    kJAction("action"), kJFontWeight("fontWeight"), kJFontStyle("fontStyle"), kJTextDecoration("textDecoration"),
    kJStroke("stroke");

constexpr char kStandardActionKey[] = "Zq_standard_action_name";

nuxo::VLong Long(int32_t value) {
    nuxo::VLong number;
    number.FromLong(value);
    return number;
}

nuxo::VBoolean Boolean(bool value) {
    nuxo::VBoolean flag;
    flag.FromBoolean(value ? 1 : 0);
    return flag;
}

int32_t BagLong(const VValueBag& bag, const nuxo::StPackedDictionaryKey& key, int32_t otherwise = 0) {
    nuxo::VLong value;
    return bag.GetAttribute(key, value) ? value.GetLong() : otherwise;
}

bool BagBool(const VValueBag& bag, const nuxo::StPackedDictionaryKey& key) {
    nuxo::VBoolean value;
    return bag.GetAttribute(key, value) && value.GetBoolean() != 0;
}

bool BagHas(const VValueBag& bag, const nuxo::StPackedDictionaryKey& key) {
    nuxo::VBoolean value;
    return bag.GetAttribute(key, value);
}

const VValueBag* FirstElement(const VValueBag& bag, const nuxo::StPackedDictionaryKey& key) {
    const nuxo::VBagArray* elements = bag.GetElements(key);
    return elements != nullptr && elements->GetCount() >= 1 ? elements->GetNth(1) : nullptr;
}

// Text form of a JSON scalar for an item given as a plain value.
VString TextOf(const VJSONValue& value) {
    VString text;
    if (value.IsNumber()) {
        text.FromReal(value.GetNumber());
    } else if (value.IsBool()) {
        text = VString(value.GetBool() ? "true" : "false");
    } else if (!value.IsNullOrUndefined()) {
        value.GetString(text);
    }
    return text;
}

// "#RRGGBB" or "RRGGBB" as 0x00RRGGBB; -1 for any other text but an empty one, which changes nothing.
bool ReadColour(const VString& text, int32_t& outColour) {
    if (text.IsEmpty()) return false;
    VString digits = text;
    if (digits.GetUniChar(1) == u'#') digits.Remove(1, 1);
    if (digits.GetLength() == 6) {
        int32_t colour = 0;
        bool ok = true;
        for (int32_t i = 1; i <= 6 && ok; ++i) {
            const UniChar c = digits.GetUniChar(i);
            const int32_t digit = c >= u'0' && c <= u'9'   ? c - u'0'
                                  : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                  : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                           : -1;
            ok = digit >= 0;
            colour = colour * 16 + digit;
        }
        if (ok) {
            outColour = colour;
            return true;
        }
    }
    outColour = -1;
    return true;
}

void LoadTreeFromJSON(VTree& tree, const VJSONValue& value, int32_t depth);
void LoadTreeFromBag(VTree& tree, const VValueBag& bag, int32_t depth);

void LoadItemFromJSON(VTreeItem& item, const VJSONValue& value, int32_t depth) {
    if (!value.IsObject()) {
        item.SetString(TextOf(value));
        item.SetEditable(true);
        return;
    }
    const VJSONValue text = value.GetProperty(kJText);
    if (text.IsString()) {
        VString s;
        text.GetString(s);
        item.SetString(s);
    }
    const VJSONValue ref = value.GetProperty(kJRef);
    if (ref.IsNumber()) {
        const double number = std::trunc(ref.GetNumber());
        item.SetTreeItemRef(number >= INT32_MIN && number <= INT32_MAX ? int32_t(number) : 0);
    }
    const VJSONValue editable = value.GetProperty(kJEditable);
    if (editable.IsBool()) item.SetEditable(editable.GetBool());
    const VJSONValue collapsed = value.GetProperty(kJCollapsed);
    item.SetCollapsedByDefault(collapsed.IsBool() && collapsed.GetBool());
    const VJSONValue action = value.GetProperty(kJAction);
    if (action.IsString()) {
        VString s;
        action.GetString(s);
        item.SetCustomDataString(kStandardActionKey, s);
    }
    int32_t style = item.GetFontStyle();
    bool styled = false;
    auto match = [&](const VString& key, const char* expected, int32_t bit) {
        const VJSONValue v = value.GetProperty(key);
        VString s;
        if (v.IsString() && v.GetString(s) == nuxo::VE_OK && s.EqualToStringRaw(VString(expected))) {
            style |= bit;
            styled = true;
        }
    };
    match(kJTextDecoration, "underline", 4);
    match(kJFontWeight, "bold", 1);
    match(kJFontStyle, "italic", 2);
    if (styled) item.SetFontStyle(style);
    const VJSONValue stroke = value.GetProperty(kJStroke);
    if (stroke.IsString()) {
        VString s;
        stroke.GetString(s);
        int32_t colour = 0;
        if (s.EqualToStringRaw(VString("automatic")))
            item.SetTextColor(-1);
        else if (ReadColour(s, colour))
            item.SetTextColor(colour);
    }
    const VJSONValue sub = value.GetProperty(kJSubTree);
    if (!sub.IsUndefined() && depth < kMaxTreeDepth) LoadTreeFromJSON(*item.GetChildren(), sub, depth + 1);
}

void LoadTreeFromJSON(VTree& tree, const VJSONValue& value, int32_t depth) {
    VJSONValue items;
    if (value.IsArray()) {
        items = value;
    } else if (value.IsObject()) {
        const VJSONValue height = value.GetProperty(kJLineHeight);
        if (height.IsNumber() && height.GetNumber() != 0) tree.SetLineHeight(int32_t(height.GetNumber()));
        const VJSONValue editable = value.GetProperty(kJEditable);
        if (editable.IsBool()) tree.SetEditableByUser(editable.GetBool());
        const VJSONValue custom = value.GetProperty(kJCustomDataInteger);
        if (custom.IsNumber()) {
            const double number = std::trunc(custom.GetNumber());
            tree.SetCustomDataLong(number >= INT32_MIN && number <= INT32_MAX ? int32_t(number) : 0);
        }
        items = value.GetProperty(kJItems);
    }
    nuxo::VJSONArray* array = items.GetArray();
    if (array == nullptr) return;
    for (size_t i = 0; i < array->GetCount(); ++i) {
        nuxo::VRefPtr<VTreeItem> item = nuxo::VRefPtr<VTreeItem>::Adopt(tree.CreateChild());
        tree.AddChild(item.Get(), -1);
        LoadItemFromJSON(*item, array->GetAt(i), depth);
    }
}

void LoadItemFromBag(VTreeItem& item, const VValueBag& bag, int32_t depth) {
    VString text;
    bag.GetAttribute(BagKeys::kString, text);
    item.SetString(text);
    item.SetFontSize(BagLong(bag, BagKeys::kFontSize));
    item.SetFontStyle(BagLong(bag, BagKeys::kFontStyle));
    VString font;
    bag.GetAttribute(BagKeys::kFontName, font);
    item.SetFont(font);
    uint16_t flags = item.GetFlags() & VTreeItem::kLocalizable;
    if (BagBool(bag, BagKeys::kFontDefined) && !font.IsEmpty()) flags |= VTreeItem::kFontNameDefined;
    if (BagBool(bag, BagKeys::kFontSizeDefined)) flags |= VTreeItem::kFontSizeDefined;
    if (BagBool(bag, BagKeys::kFontStyleDefined)) flags |= VTreeItem::kFontStyleDefined;
    item.SetIconID(BagLong(bag, BagKeys::kIconID));
    item.SetTreeItemRef(BagLong(bag, BagKeys::kTreeItemRef));
    if (BagBool(bag, BagKeys::kIsSelectable)) flags |= VTreeItem::kSelectable;
    if (BagBool(bag, BagKeys::kIsEditable)) flags |= VTreeItem::kEditable;
    bool collapsed = BagBool(bag, BagKeys::kIsCollapsedByDefault);
    if (BagHas(bag, BagKeys::kIsCollapsed)) collapsed = BagBool(bag, BagKeys::kIsCollapsed);
    if (collapsed) flags |= VTreeItem::kCollapsedByDefault;
    if (BagBool(bag, BagKeys::kIsFakeParenthood)) flags |= VTreeItem::kFakeParenthood;
    if (BagBool(bag, BagKeys::kIsExclusiveExpandable)) flags |= VTreeItem::kExclusiveExpandable;
    if (BagBool(bag, BagKeys::kIsHideCollapseExpand)) flags |= VTreeItem::kHideCollapseExpand;
    if (BagBool(bag, BagKeys::kIsCollapseExpandOnFullItem)) flags |= VTreeItem::kCollapseExpandOnFullItem;
    if (BagBool(bag, BagKeys::kIsSelectOnCollapseExpand)) flags |= VTreeItem::kSelectOnCollapseExpand;
    flags |= VTreeItem::kCollapseExpandOnDoubleClick;
    item.SetFlags(flags);
    if (bag.GetElements(BagKeys::kCustomData) != nullptr) item.ReplaceCustomData(FirstElement(bag, BagKeys::kCustomData));
    if (const VValueBag* sub = FirstElement(bag, BagKeys::kTree))
        if (depth < kMaxTreeDepth) LoadTreeFromBag(*item.GetChildren(), *sub, depth + 1);
}

void LoadTreeFromBag(VTree& tree, const VValueBag& bag, int32_t depth) {
    const int32_t height = BagLong(bag, BagKeys::kLineHeight);
    if (height != 0) tree.SetLineHeight(height);
    if (BagHas(bag, BagKeys::kEditableByUser)) tree.SetEditableByUser(BagBool(bag, BagKeys::kEditableByUser));
    tree.SetCustomDataLong(BagLong(bag, BagKeys::kCustomDataLong));
    if (bag.GetElements(BagKeys::kCustomData) != nullptr || tree.GetCustomData() != nullptr)
        tree.ReplaceCustomData(FirstElement(bag, BagKeys::kCustomData));
    const nuxo::VBagArray* items = bag.GetElements(BagKeys::kTreeItem);
    for (nuxo::VIndex i = 1; items != nullptr && i <= items->GetCount(); ++i) {
        const VValueBag* element = items->GetNth(i);
        if (element == nullptr) continue;
        nuxo::VRefPtr<VTreeItem> item = nuxo::VRefPtr<VTreeItem>::Adopt(tree.CreateChild());
        tree.AddChild(item.Get(), -1);
        LoadItemFromBag(*item, *element, depth);
    }
}

}  // namespace

// ---- items

VTreeItem::VTreeItem(VZqDatabase* database) : fDatabase(database) {}

VTreeItem::~VTreeItem() {
    if (fChildren != nullptr) {
        auto& parents = fChildren->fParents;
        parents.erase(std::remove(parents.begin(), parents.end(), this), parents.end());
        fChildren->Release();
    }
    if (fCustomData != nullptr) fCustomData->Release();
}

void VTreeItem::SetFontStyle(int32_t style) {
    fFontStyle = style;
    _SetFlag(kFontStyleDefined, true);
}

void VTreeItem::SetFont(const VString& name) {
    fFontName = name;
    _SetFlag(kFontNameDefined, !name.IsEmpty());
}

void VTreeItem::SetFontSize(int32_t size) {
    fFontSize = size;
    _SetFlag(kFontSizeDefined, true);
}

int32_t VTreeItem::GetIndexInParent() const {
    if (fOwner == nullptr) return -1;
    auto& children = fOwner->fChildren;
    auto found = std::find(children.begin(), children.end(), this);
    return found == children.end() ? -1 : int32_t(found - children.begin());
}

bool VTreeItem::HasChildren() const { return fChildren != nullptr && fChildren->GetChildrenCount() > 0; }

VTree* VTreeItem::GetChildren() {
    if (fChildren == nullptr) {
        fChildren = new VTree(fDatabase);
        fChildren->fParents.push_back(this);
    }
    return fChildren;
}

void VTreeItem::SetChildren(VTree* children) {
    if (children == fChildren) return;
    if (children != nullptr) {
        children->Retain();
        children->fParents.push_back(this);
    }
    if (fChildren != nullptr) {
        auto& parents = fChildren->fParents;
        parents.erase(std::remove(parents.begin(), parents.end(), this), parents.end());
        fChildren->Release();
    }
    fChildren = children;
}

namespace {

void CopyBag(const VValueBag* from, VValueBag*& ioTo) {
    if (ioTo != nullptr) ioTo->Release();
    ioTo = from != nullptr ? new VValueBag(*from) : nullptr;
}

}  // namespace

void VTreeItem::ReplaceCustomData(const VValueBag* bag) { CopyBag(bag, fCustomData); }
void VTree::ReplaceCustomData(const VValueBag* bag) { CopyBag(bag, fCustomData); }

VValueBag* VTreeItem::_CustomDataForWrite() {
    if (fCustomData == nullptr) fCustomData = new VValueBag;
    return fCustomData;
}

void VTreeItem::SetCustomDataLong(const char* name, int32_t value) {
    _CustomDataForWrite()->SetAttribute(nuxo::StPackedDictionaryKey(name), Long(value));
}

bool VTreeItem::GetCustomDataLong(const char* name, int32_t& outValue) const {
    nuxo::VLong value;
    if (fCustomData == nullptr || !fCustomData->GetAttribute(nuxo::StPackedDictionaryKey(name), value)) return false;
    outValue = value.GetLong();
    return true;
}

void VTreeItem::SetCustomDataString(const char* name, const VString& value) {
    _CustomDataForWrite()->SetAttribute(nuxo::StPackedDictionaryKey(name), value);
}

bool VTreeItem::GetCustomDataString(const char* name, VString& outValue) const {
    return fCustomData != nullptr && fCustomData->GetAttribute(nuxo::StPackedDictionaryKey(name), outValue);
}

void VTreeItem::SaveToJSON(VJSONValue& outValue) const {
    outValue = VJSONValue(nuxo::kJSONObject);
    outValue.SetProperty(kJText, VJSONValue(fText));
    outValue.SetProperty(kJRef, VJSONValue(double(fReference)));
    VJSONValue editable;
    editable.SetBool(IsEditable());
    outValue.SetProperty(kJEditable, editable);
    if (IsCollapsedByDefault()) {
        VJSONValue yes;
        yes.SetBool(true);
        outValue.SetProperty(kJCollapsed, yes);
    }
    VString action;
    if (GetCustomDataString(kStandardActionKey, action) && !action.IsEmpty())
        outValue.SetProperty(kJAction, VJSONValue(action));
    if ((fFlags & kFontStyleDefined) != 0) {
        if ((fFontStyle & 1) != 0) outValue.SetProperty(kJFontWeight, VJSONValue(VString("bold")));
        if ((fFontStyle & 2) != 0) outValue.SetProperty(kJFontStyle, VJSONValue(VString("italic")));
        if ((fFontStyle & 4) != 0) outValue.SetProperty(kJTextDecoration, VJSONValue(VString("underline")));
    }
    if (fTextColor == -1) {
        outValue.SetProperty(kJStroke, VJSONValue(VString("automatic")));
    } else if (fTextColor != 0) {
        static const char kHex[] = "0123456789abcdef";
        VString colour("#");
        for (int shift = 20; shift >= 0; shift -= 4) colour.AppendUniChar(UniChar(kHex[(fTextColor >> shift) & 0xF]));
        outValue.SetProperty(kJStroke, VJSONValue(colour));
    }
    if (HasChildren()) {
        VJSONValue sub;
        fChildren->SaveToJSON(sub);
        outValue.SetProperty(kJSubTree, sub);
    }
}

void VTreeItem::LoadFromJSON(const VJSONValue& value) { LoadItemFromJSON(*this, value, 0); }

void VTreeItem::SaveToBag_v11(VValueBag& outBag) const {
    outBag.SetAttribute(BagKeys::kString, fText);
    outBag.SetAttribute(BagKeys::kFontName, fFontName);
    outBag.SetAttribute(BagKeys::kFontSize, Long(fFontSize));
    outBag.SetAttribute(BagKeys::kFontStyle, Long(fFontStyle));
    outBag.SetAttribute(BagKeys::kFontDefined, Boolean((fFlags & kFontNameDefined) != 0));
    outBag.SetAttribute(BagKeys::kFontSizeDefined, Boolean((fFlags & kFontSizeDefined) != 0));
    outBag.SetAttribute(BagKeys::kFontStyleDefined, Boolean((fFlags & kFontStyleDefined) != 0));
    if (fIconID != 0) outBag.SetAttribute(BagKeys::kIconID, Long(fIconID));
    outBag.SetAttribute(BagKeys::kTreeItemRef, Long(fReference));
    outBag.SetAttribute(BagKeys::kIsSelectable, Boolean((fFlags & kSelectable) != 0));
    outBag.SetAttribute(BagKeys::kIsEditable, Boolean((fFlags & kEditable) != 0));
    outBag.SetAttribute(BagKeys::kIsCollapsedByDefault, Boolean((fFlags & kCollapsedByDefault) != 0));
    outBag.SetAttribute(BagKeys::kIsFakeParenthood, Boolean((fFlags & kFakeParenthood) != 0));
    outBag.SetAttribute(BagKeys::kIsExclusiveExpandable, Boolean((fFlags & kExclusiveExpandable) != 0));
    outBag.SetAttribute(BagKeys::kIsHideCollapseExpand, Boolean((fFlags & kHideCollapseExpand) != 0));
    outBag.SetAttribute(BagKeys::kIsCollapseExpandOnFullItem, Boolean((fFlags & kCollapseExpandOnFullItem) != 0));
    outBag.SetAttribute(BagKeys::kIsSelectOnCollapseExpand, Boolean((fFlags & kSelectOnCollapseExpand) != 0));
    if (fCustomData != nullptr) {
        nuxo::VRefPtr<VValueBag> copy = nuxo::VRefPtr<VValueBag>::Adopt(new VValueBag(*fCustomData));
        outBag.AddElement(BagKeys::kCustomData, copy.Get());
    }
    if (HasChildren()) {
        nuxo::VRefPtr<VValueBag> sub = nuxo::VRefPtr<VValueBag>::Adopt(new VValueBag);
        fChildren->SaveToBag_v11(*sub);
        outBag.AddElement(BagKeys::kTree, sub.Get());
    }
}

void VTreeItem::LoadFromBag_v11(const VValueBag& bag) { LoadItemFromBag(*this, bag, 0); }

// ---- trees

VTree::VTree(VZqDatabase* database) : fDatabase(database) {}

VTree::~VTree() {
    for (VTreeItem* item : fChildren) {
        item->fOwner = nullptr;
        item->Release();
    }
    if (fCustomData != nullptr) fCustomData->Release();
}

VTreeItem* VTree::GetNthChild(int32_t index) const {
    return index >= 0 && index < GetChildrenCount() ? fChildren[size_t(index)] : nullptr;
}

VTreeItem* VTree::CreateChild() { return new VTreeItem(fDatabase); }

VTreeItem* VTree::NewChild(bool) {
    VTreeItem* item = CreateChild();
    AddChild(item, -1);
    return item;
}

void VTree::AddChild(VTreeItem* item, int32_t position) {
    if (item == nullptr) return;
    item->Retain();
    if (item->fOwner != nullptr) item->fOwner->_Detach(item);
    item->fOwner = this;
    if (position < 0 || position > GetChildrenCount()) position = GetChildrenCount();
    fChildren.insert(fChildren.begin() + position, item);
}

void VTree::_Detach(VTreeItem* item) {
    auto found = std::find(fChildren.begin(), fChildren.end(), item);
    if (found == fChildren.end()) return;
    fChildren.erase(found);
    item->fOwner = nullptr;
    item->Release();
}

void VTree::DetachChild(VTreeItem* item, bool) {
    if (item != nullptr && item->fOwner == this) _Detach(item);
}

void VTree::MakeEmpty(uint32_t) {
    std::vector<VTreeItem*> children;
    children.swap(fChildren);
    for (VTreeItem* item : children) {
        item->fOwner = nullptr;
        item->Release();
    }
}

void VTree::SortChildren(bool ascending) {
    std::stable_sort(fChildren.begin(), fChildren.end(), [ascending](const VTreeItem* a, const VTreeItem* b) {
        const nuxo::CompareResult order = a->GetText().CompareToString(b->GetText(), false);
        return ascending ? order == nuxo::CR_SMALLER : order == nuxo::CR_BIGGER;
    });
}

void VTree::SaveToJSON(VJSONValue& outValue) const {
    outValue = VJSONValue(nuxo::kJSONObject);
    if (fLineHeightSet) outValue.SetProperty(kJLineHeight, VJSONValue(double(fLineHeight)));
    if (fEditableSet) {
        VJSONValue editable;
        editable.SetBool(fEditable);
        outValue.SetProperty(kJEditable, editable);
    }
    if (fCustomNumber != 0) outValue.SetProperty(kJCustomDataInteger, VJSONValue(double(fCustomNumber)));
    if (!fChildren.empty()) {
        nuxo::VRefPtr<nuxo::VJSONArray> items = nuxo::VRefPtr<nuxo::VJSONArray>::Adopt(new nuxo::VJSONArray);
        for (const VTreeItem* item : fChildren) {
            VJSONValue value;
            item->SaveToJSON(value);
            items->Push(value);
        }
        outValue.SetProperty(kJItems, VJSONValue(items.Get()));
    }
}

void VTree::LoadFromJSON(const VJSONValue& value) { LoadTreeFromJSON(*this, value, 0); }

void VTree::SaveToBag_v11(VValueBag& outBag) const {
    outBag.SetAttribute(BagKeys::kLineHeight, Long(fLineHeight));
    outBag.SetAttribute(BagKeys::kEditableByUser, Boolean(fEditable));
    outBag.SetAttribute(BagKeys::kCustomDataLong, Long(fCustomNumber));
    if (fCustomData != nullptr) {
        nuxo::VRefPtr<VValueBag> copy = nuxo::VRefPtr<VValueBag>::Adopt(new VValueBag(*fCustomData));
        outBag.AddElement(BagKeys::kCustomData, copy.Get());
    }
    for (const VTreeItem* item : fChildren) {
        nuxo::VRefPtr<VValueBag> element = nuxo::VRefPtr<VValueBag>::Adopt(new VValueBag);
        item->SaveToBag_v11(*element);
        outBag.AddElement(BagKeys::kTreeItem, element.Get());
    }
}

void VTree::LoadFromBag_v11(const VValueBag& bag) { LoadTreeFromBag(*this, bag, 0); }

VTree* VTree::LoadTreeByID(int32_t number, VZqDatabase* database) {
    VEnumManager* store = database != nullptr ? database->GetEnumManager() : nullptr;
    VTree* tree = store != nullptr ? store->CreateVTreeFromEnum(number) : nullptr;
    if (tree == nullptr) tree = new VTree(database);
    tree->SetCustomDataLong(number);
    return tree;
}
