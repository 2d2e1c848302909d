// The tree model behind choice lists, hierarchical lists and menus: a tree is an ordered list of
// items, and an item may own a second tree, its children. Trees and items are reference counted:
// a tree holds a reference on each of its items, an item on its children tree; the links back
// (an item's owner, a tree's parent item) are not counted.
// Two stored forms: the value bag of version 11 (every attribute, for the list archive) and the
// JSON form (what a designer can set, for a project's lists file). Loading appends after the
// items already there.
#pragma once

#include <cstdint>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {
class VJSONValue;
class VValueBag;
}  // namespace nuxo

class VTree;
class VZqDatabase;

class VTreeItem : public nuxo::IRefCountable, public nuxo::VObject {
public:
    // Flag bits.
    static constexpr uint16_t kFontNameDefined = 1 << 0;
    static constexpr uint16_t kFontStyleDefined = 1 << 1;
    static constexpr uint16_t kFontSizeDefined = 1 << 2;
    static constexpr uint16_t kSelectable = 1 << 3;
    static constexpr uint16_t kEditable = 1 << 4;
    static constexpr uint16_t kCollapsedByDefault = 1 << 5;
    static constexpr uint16_t kFakeParenthood = 1 << 6;
    static constexpr uint16_t kExclusiveExpandable = 1 << 7;
    static constexpr uint16_t kHideCollapseExpand = 1 << 8;
    static constexpr uint16_t kCollapseExpandOnFullItem = 1 << 9;
    static constexpr uint16_t kSelectOnCollapseExpand = 1 << 10;
    static constexpr uint16_t kLocalizable = 1 << 11;
    static constexpr uint16_t kCollapseExpandOnDoubleClick = 1 << 12;
    static constexpr uint16_t kInitialFlags = 0x1C28;

    explicit VTreeItem(VZqDatabase* database = nullptr);
    ~VTreeItem() override;

    void GetString(nuxo::VString& outText) const { outText = fText; }
    const nuxo::VString& GetText() const { return fText; }
    void SetString(const nuxo::VString& text) { fText = text; }
    int32_t GetTreeItemRef() const { return fReference; }
    void SetTreeItemRef(int32_t reference) { fReference = reference; }
    uint16_t GetFlags() const { return fFlags; }
    void SetFlags(uint16_t flags) { fFlags = flags; }
    bool IsEditable() const { return (fFlags & kEditable) != 0; }
    void SetEditable(bool editable) { _SetFlag(kEditable, editable); }
    bool IsCollapsedByDefault() const { return (fFlags & kCollapsedByDefault) != 0; }
    void SetCollapsedByDefault(bool collapsed) { _SetFlag(kCollapsedByDefault, collapsed); }
    int32_t GetFontStyle() const { return fFontStyle; }
    // Style bits 1 bold, 2 italic, 4 underline; marks the style as defined.
    void SetFontStyle(int32_t style);
    const nuxo::VString& GetFontName() const { return fFontName; }
    void SetFont(const nuxo::VString& name);
    int32_t GetFontSize() const { return fFontSize; }
    void SetFontSize(int32_t size);
    // 0 none, -1 automatic, else 0x00RRGGBB.
    int32_t GetTextColor() const { return fTextColor; }
    void SetTextColor(int32_t color) { fTextColor = color; }
    int32_t GetIconID() const { return fIconID; }
    void SetIconID(int32_t icon) { fIconID = icon; }

    // The tree this item is a child of (not retained), or null.
    VTree* GetParent() const { return fOwner; }
    // The position among its owner's children (from 0), -1 when detached.
    int32_t GetIndexInParent() const;
    // Whether it has a children tree holding at least one item.
    bool HasChildren() const;
    // The children tree, made when needed (not retained).
    VTree* GetChildren();
    VTree* GetChildrenIfAny() const { return fChildren; }
    // Replaces the children tree (retained).
    void SetChildren(VTree* children);

    // Named custom values (null until one is set).
    nuxo::VValueBag* GetCustomData() const { return fCustomData; }
    // A copy of the bag, or none.
    void ReplaceCustomData(const nuxo::VValueBag* bag);
    void SetCustomDataLong(const char* name, int32_t value);
    bool GetCustomDataLong(const char* name, int32_t& outValue) const;
    void SetCustomDataString(const char* name, const nuxo::VString& value);
    bool GetCustomDataString(const char* name, nuxo::VString& outValue) const;

    void SaveToJSON(nuxo::VJSONValue& outValue) const;
    void LoadFromJSON(const nuxo::VJSONValue& value);
    void SaveToBag_v11(nuxo::VValueBag& outBag) const;
    void LoadFromBag_v11(const nuxo::VValueBag& bag);

private:
    friend class VTree;
    void _SetFlag(uint16_t flag, bool on) { fFlags = on ? uint16_t(fFlags | flag) : uint16_t(fFlags & ~flag); }
    nuxo::VValueBag* _CustomDataForWrite();

    nuxo::VValueBag* fCustomData = nullptr;  // owned
    VTree* fOwner = nullptr;
    VTree* fChildren = nullptr;  // retained
    VZqDatabase* fDatabase;
    int32_t fStamp = 0;
    nuxo::VString fText;
    int32_t fTextColor = 0;
    nuxo::VString fFontName;
    int32_t fFontStyle = 0;
    int32_t fFontSize = 0;
    int32_t fIconID = 0;
    int32_t fReference = 0;
    uint16_t fFlags = kInitialFlags;
};

class VTree : public nuxo::IRefCountable, public nuxo::VObject {
public:
    explicit VTree(VZqDatabase* database);
    ~VTree() override;

    VZqDatabase* GetDatabase() const { return fDatabase; }
    int32_t GetChildrenCount() const { return int32_t(fChildren.size()); }
    // From 0; null outside the range. Not retained.
    VTreeItem* GetNthChild(int32_t index) const;
    // A new item of this tree's database, not attached (retained for the caller).
    VTreeItem* CreateChild();
    // A new item appended at the end (retained for the caller).
    VTreeItem* NewChild(bool flag = false);
    // Inserts the item at the position (from 0; outside the range: at the end), taking it from
    // the tree that held it.
    void AddChild(VTreeItem* item, int32_t position);
    // Removes an item of this tree (the tree's reference goes).
    void DetachChild(VTreeItem* item, bool flag = false);
    void MakeEmpty(uint32_t flags = 0);
    // By text, in the default collation (case and accents aside), keeping equal items in order.
    void SortChildren(bool ascending);
    // The items whose children this tree is.
    const std::vector<VTreeItem*>& GetParentItems() const { return fParents; }

    bool IsEditableByUser() const { return fEditable; }
    bool IsEditableByUserSet() const { return fEditableSet; }
    void SetEditableByUser(bool editable) {
        fEditable = editable;
        fEditableSet = true;
    }
    int32_t GetLineHeight() const { return fLineHeight; }
    void SetLineHeight(int32_t height) {
        fLineHeight = height;
        fLineHeightSet = true;
    }
    int32_t GetCustomDataLong() const { return fCustomNumber; }
    void SetCustomDataLong(int32_t value) { fCustomNumber = value; }
    nuxo::VValueBag* GetCustomData() const { return fCustomData; }
    // A copy of the bag, or none.
    void ReplaceCustomData(const nuxo::VValueBag* bag);

    void SaveToJSON(nuxo::VJSONValue& outValue) const;
    void LoadFromJSON(const nuxo::VJSONValue& value);
    void SaveToBag_v11(nuxo::VValueBag& outBag) const;
    void LoadFromBag_v11(const nuxo::VValueBag& bag);

    // The content of the database's choice list of that number (an empty tree when the store
    // gives none), marked with the number as its custom number. Retained for the caller.
    static VTree* LoadTreeByID(int32_t number, VZqDatabase* database);

private:
    friend class VTreeItem;
    void _Detach(VTreeItem* item);

    VZqDatabase* fDatabase;
    std::vector<VTreeItem*> fParents;
    std::vector<VTreeItem*> fChildren;  // retained
    bool fEditable = false;
    bool fEditableSet = false;
    int32_t fLineHeight = 0;
    bool fLineHeightSet = false;
    int32_t fCustomNumber = 0;
    nuxo::VValueBag* fCustomData = nullptr;  // owned
};

// Nesting deeper than this is not read from stored forms: damaged data cannot exhaust the stack.
constexpr int32_t kMaxTreeDepth = 256;
